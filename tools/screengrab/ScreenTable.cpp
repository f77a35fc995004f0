#include "tools/screengrab/ScreenTable.h"

#include "account/ActivateAccountWindow.h"
#include "account/ChangeDefaultPasswordWindow.h"
#include "account/ChangePasswordWindow.h"
#include "account/ForgetpwdWindow.h"
#include "account/LoginWindow.h"
#include "account/SignupWindow.h"
#include "mainwindow/MainWindow.h"
#include "settings/Upgrade10Dlg.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeForce10Dlg.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "widgets/AboutDialog.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/StdMessageBox.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QtTest>

namespace {

// The widget of that object name (and class) below the main window.
template <typename Widget = QWidget>
Widget *named(MainWindow &window, const char *objectName)
{
    return window.findChild<Widget *>(QLatin1String(objectName));
}

// A page of the main window's stack that is not shown, at its size in the
// window.
QWidget *hiddenPage(MainWindow &window, const char *objectName)
{
    QWidget *page = named(window, objectName);
    if (auto *stack = qobject_cast<QStackedWidget *>(page ? page->parentWidget() : nullptr))
        page->setGeometry(stack->currentWidget()->geometry());
    return page;
}

// Clicks a button of the lyrics workspace's player bar and hands back the
// pop-up it opens.
template <typename Popup>
QWidget *playerPopup(MainWindow &window, const char *button)
{
    auto *player = window.lrcMainWindow()->findChild<PlayerWidget *>();
    QTest::mouseClick(player->findChild<QAbstractButton *>(QLatin1String(button)), Qt::LeftButton);
    QTest::qWait(200);
    return window.lrcMainWindow()->findChild<Popup *>();
}

// A dialog as its opener builds it, shown without running it.
template <typename Dialog, typename... Args>
QWidget *dialog(Args... args)
{
    auto *shown = new Dialog(args...);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
    return shown;
}

// The downloads question of the close sequence.
QWidget *downloadsQuestion(MainWindow &window)
{
    auto *box = new StdMessageBox(&window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMsgText(QCoreApplication::translate(
        "MainWindow", "<html><p>Download in progress.<br/>Are you sure you want to quit? Some files may fail "
                      "to download or retrieve data.</p></html>"));
    box->setDeleteBtnText(QCoreApplication::translate("MainWindow", "Yes"));
    box->setCancelBtnText(QCoreApplication::translate("MainWindow", "No"));
    box->show();
    return box;
}

// One menu of the window's menu bar, opened below the bar.
QWidget *barMenu(MainWindow &window, int index)
{
    QMenuBar *bar = window.sysMenuBar();
    QMenu *menu = bar->actions().value(index)->menu();
    menu->popup(bar->mapToGlobal(bar->actionGeometry(bar->actions().value(index)).bottomLeft()));
    return menu;
}

QWidget *trayMenu(MainWindow &window)
{
    window.trayMenu()->popup(window.mapToGlobal(QPoint(40, 40)));
    return window.trayMenu();
}

} // namespace

const QVector<Screen> &screenTable()
{
    static const QVector<Screen> screens = {
        {"main_window", [](MainWindow &w) -> QWidget * { return &w; }},
        {"download_client_page", [](MainWindow &w) -> QWidget * { return hiddenPage(w, "downloader_page"); }},
        {"player_playlist_popup", [](MainWindow &w) { return playerPopup<PlaylistWd>(w, "playwd_playlistbtn"); }},
        {"player_volume_popup", [](MainWindow &w) { return playerPopup<VolumeWd>(w, "playwd_voicebtn"); }},
        {"close_downloads_question", downloadsQuestion},
        {"close_reminder", [](MainWindow &w) { return dialog<CloseTipDialog>(&w); }},
        {"menu_application", [](MainWindow &w) { return barMenu(w, 0); }},
        {"menu_tools", [](MainWindow &w) { return barMenu(w, 1); }},
        {"menu_help", [](MainWindow &w) { return barMenu(w, 2); }},
        {"tray_menu", trayMenu},
        {"about_box", [](MainWindow &) { return dialog<AboutDialog>(g_mainWindow); }},
        {"low_disk_warning", [](MainWindow &) { return dialog<DiskFullDialog>(nullptr); }},
        {"account_login", [](MainWindow &w) { return dialog<LoginWindow>(&w); }},
        {"account_signup", [](MainWindow &w) { return dialog<SignupWindow>(&w); }},
        {"account_forgot_password", [](MainWindow &w) { return dialog<ForgetpwdWindow>(&w); }},
        {"account_change_password", [](MainWindow &w) { return dialog<ChangePasswordWindow>(&w); }},
        {"account_set_password", [](MainWindow &w) { return dialog<ActivateAccountWindow>(&w); }},
        {"account_replace_default_password", [](MainWindow &w) { return dialog<ChangeDefaultPasswordWindow>(&w); }},
        {"update_offer", [](MainWindow &) { return dialog<Upgrade10Dlg>(g_mainWindow); }},
        {"update_forced", [](MainWindow &) { return dialog<UpgradeForce10Dlg>(nullptr); }},
        {"update_checking", [](MainWindow &w) { return dialog<UpgradeChecking>(0, &w); }},
        {"update_download", [](MainWindow &) { return dialog<UpgradeProgress10Dlg>(nullptr); }},
    };
    return screens;
}
