#include "tools/screengrab/ScreenTable.h"

#include "account/UcNormal.h"
#include "account/User.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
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

// The title bar's options menu, as a click on the options button opens it.
QWidget *optionsMenu(MainWindow &window)
{
    MainTitleWd *title = window.titleWidget();
    QTest::mouseClick(title->findChild<QAbstractButton *>(QStringLiteral("title_optbtn")), Qt::LeftButton);
    QTest::qWait(200);
    return title->optionMenu();
}

// The account pop-up of a signed-in user, as the account button opens it.
QWidget *accountPopup(MainWindow &window)
{
    User::Instance()->updateUserInfo(2, QStringLiteral("Ada Lovelace"));
    MainTitleWd *title = window.titleWidget();
    QTest::mouseClick(title->findChild<QAbstractButton *>(QStringLiteral("title_userbtn")), Qt::LeftButton);
    QTest::qWait(200);
    const QList<UcNormal *> popups = title->findChildren<UcNormal *>();
    return popups.isEmpty() ? nullptr : popups.last();
}

} // namespace

const QVector<Screen> &screenTable()
{
    static const QVector<Screen> screens = {
        {"main_window", [](MainWindow &w) -> QWidget * { return &w; }},
        {"download_client_page", [](MainWindow &w) -> QWidget * { return hiddenPage(w, "downloader_page"); }},
        {"player_playlist_popup", [](MainWindow &w) { return playerPopup<PlaylistWd>(w, "playwd_playlistbtn"); }},
        {"player_volume_popup", [](MainWindow &w) { return playerPopup<VolumeWd>(w, "playwd_voicebtn"); }},
        {"title_options_menu", optionsMenu},
        {"title_account_popup", accountPopup},
    };
    return screens;
}
