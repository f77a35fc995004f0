#include "tools/screengrab/ScreenTable.h"

#include "account/UcNormal.h"
#include "account/User.h"
#include "downloads/DownloadedMenu.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadingMenu.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/PasteUrlDialog.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "search/page/SearchMusicHistoryList.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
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

// The paste-link dialog as the paste button builds it, with a link on the
// clipboard; shown without running it.
QWidget *pasteUrlDialog(MainWindow &window)
{
    MainTitleWd *title = window.titleWidget();
    QWidget *host = title->parentWidget();
    QGuiApplication::clipboard()->setText(QStringLiteral("https://www.youtube.com/watch?v=example"));
    auto *dialog = new PasteUrlDialog(host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAnimationStartPos(title->findChild<QWidget *>(QStringLiteral("title_pasteBtn"))->mapToGlobal(QPoint(50, 15)));
    dialog->setUrls(QGuiApplication::clipboard()->text().trimmed());
    dialog->adjustSize();
    dialog->move(host->mapToGlobal(QPoint(host->width() / 2 - dialog->width() / 2, 315 - dialog->height() / 2)));
    dialog->show();
    return dialog;
}

// The search history drop-down under the title bar's search box, as the
// box shows it when it takes the focus (the box itself is hidden in this
// build and shown here for the picture).
QWidget *searchDropDown(MainWindow &window)
{
    QWidget *box = window.titleWidget()->searchEditWd();
    box->show();
    window.activateWindow();
    box->setFocus();
    QTest::qWait(100);
    window.onAssociateHistory(0, QStringLiteral("[\"Amazing Grace\", \"Scarborough Fair\", \"Greensleeves\"]"));
    QTest::qWait(100);
    SearchMusicHistoryList *list = window.historyList();
    return list->isHidden() ? nullptr : list;
}

// A list of one row, shown over the main window for the picture, right
// clicked as a user would; hands back the menu the row opens. The list goes
// when the menu is closed.
template <typename Menu>
QWidget *rowMenu(MainWindow &window, const std::function<QWidget *(QListWidget *, QListWidgetItem *)> &makeRow)
{
    auto *list = new QListWidget;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->resize(980, 120);
    list->move(window.geometry().topLeft() + QPoint(40, 200));
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(QSize(0, 100));
    QWidget *row = makeRow(list, item);
    list->setItemWidget(item, row);
    list->show();
    QTest::qWait(50);
    const QPoint click(420, 50);
    QContextMenuEvent event(QContextMenuEvent::Mouse, click, row->mapToGlobal(click));
    QApplication::sendEvent(row, &event);
    auto *menu = row->findChild<Menu *>();
    if (!menu) {
        list->close();
        return nullptr;
    }
    QObject::connect(menu, &QDialog::finished, list, &QWidget::close);
    return menu;
}

QWidget *downloadingRowMenu(MainWindow &window)
{
    return rowMenu<DownloadingMenu>(window, [](QListWidget *list, QListWidgetItem *item) {
        LibraryItemPtr record(new LibraryItem);
        record->fileId = 1;
        auto *row = new DownloadingOperateWd(1, PROGRESS_DOWNLOADING, item, record, list);
        row->setIndex(1);
        row->setTitle(QStringLiteral("A live concert"));
        row->setSourceUrl(QStringLiteral("https://www.twitch.tv/a-channel"));
        row->setHttpLive(true);
        return row;
    });
}

QWidget *downloadedRowMenu(MainWindow &window)
{
    return rowMenu<DownloadedMenu>(window, [](QListWidget *list, QListWidgetItem *item) {
        auto *row = new DownloadedOperateWd(2, item, list);
        row->setIndex(0);
        row->setFileType(FILE_MUSIC);
        row->setFormat(QStringLiteral("mp3"));
        row->setTitle(QStringLiteral("A downloaded song"));
        return row;
    });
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
        {"paste_url_dialog", pasteUrlDialog},
        {"search_history_dropdown", searchDropDown},
        {"downloading_row_menu", downloadingRowMenu},
        {"downloaded_row_menu", downloadedRowMenu},
    };
    return screens;
}
