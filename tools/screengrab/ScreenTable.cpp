#include "tools/screengrab/ScreenTable.h"
#include "tools/screengrab/BatchPageScreens.h"
#include "tools/screengrab/SearchHeaderScreens.h"
#include "tools/screengrab/SearchListScreens.h"
#include "tools/screengrab/BrowserTabScreens.h"
#include "tools/screengrab/SearchPageScreens.h"
#include "tools/screengrab/SearchRowScreens.h"
#include "tools/screengrab/WorkspaceScreens.h"
#include "tools/screengrab/PostRowScreens.h"
#include "tools/screengrab/BrowserParseScreens.h"

#include "account/ActivateAccountWindow.h"
#include "account/ChangeDefaultPasswordWindow.h"
#include "account/ChangeEmailWindow.h"
#include "account/ChangePasswordWindow.h"
#include "account/ForgetpwdWindow.h"
#include "account/LoginWindow.h"
#include "account/SignupWindow.h"
#include "account/UcNormal.h"
#include "account/UcNormalLicense.h"
#include "account/UcPro.h"
#include "account/User.h"
#include "browser/LinkWebBoard.h"
#include "browser/WebBridge.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/LinkHelpers.h"
#include "data/Database.h"
#include "core/StoragePath.h"
#include "mainwindow/HowToDownload10.h"
#include "mainwindow/HowToDownloadForSites10.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedMenu.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadingMenu.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/DownloadingWd.h"
#include "downloads/MusicMoreWd.h"
#include "downloads/MusicOperateWd.h"
#include "downloads/ParseUrlGuid.h"
#include "downloads/ParseWindow.h"
#include "downloads/PasteUrlDialog.h"
#include "downloads/PlaylistBox.h"
#include "downloads/ReportAnIssue.h"
#include "downloads/StopDownloadMessageBox.h"
#include "downloads/VideoMoreWd.h"
#include "downloads/VideoOperateWd.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MusicHomeSite.h"
#include "mainwindow/MusicHomeSitesBlockWd.h"
#include "tools/devserver/DevServerAccounts.h"
#include "tools/devserver/UpdateManifestRoute.h"
#include "mainwindow/MusicHomePage.h"
#include "search/page/FilterList.h"
#include "search/page/RequestLoginWd.h"
#include "search/page/SearchHome.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchMusicHistoryList.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"
#include "search/page/SearchTitleWd.h"
#include "search/page/SourceList.h"
#include "search/page/filterWd.h"
#include "settings/CheckUpdateDlg.h"
#include "settings/Upgrade.h"
#include "settings/Upgrade10Dlg.h"
#include "settings/UpgradeChecking.h"
#include "settings/UpgradeFailed10Dlg.h"
#include "settings/UpgradeForce10Dlg.h"
#include "settings/UpgradeLatestVersion.h"
#include "settings/InstallerDownload.h"
#include "settings/SettingDialog.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "tests/support/AccountRecord.h"
#include "widgets/AboutDialog.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/DownloadCompleteTips.h"
#include "widgets/ImageButton.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdIconDropdown.h"
#include "widgets/StdMessageBox.h"
#include "widgets/OpenFrameWebview.h"
#include "widgets/WebFrameSupport.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QColor>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWebEngineView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// `picture` shown at `size` as a window of its own, gone when closed.
QWidget *shownPicture(const QPixmap &picture, const QSize &size)
{
    auto *shown = new QLabel;
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setPixmap(picture);
    shown->resize(size);
    shown->show();
    return shown;
}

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

// The download client's middle area on one of its pages. Its page of the
// main window is never shown, so it is brought to the front for the picture
// only; the picture comes back as a window of its own and the main window
// returns to the page it showed. `prepare` runs once the page is in front.
QWidget *middleArea(MainWindow &window, int page, const std::function<void(MainMidWidget &)> &prepare = {})
{
    auto *stack = named<QStackedWidget>(window, "stackedWidget");
    MainMidWidget *mid = window.midWidget();
    // The area makes its pages when needed; made now, their web pages wait
    // for their first show.
    mid->makePages();
    QWidget *before = stack->currentWidget();
    // The web pages of the page are made and loaded when it is first shown:
    // the picture waits for the loads the switch starts.
    QSet<int> loading;
    WebBridge *bridge = WebBridge::Instance();
    const QMetaObject::Connection asked = QObject::connect(
        bridge, &WebBridge::toLoadUrl,
        [&loading](QWebEngineView *, int pageId, const QString &url) {
            if (!url.isEmpty())
                loading.insert(pageId);
        });
    const QMetaObject::Connection finished = QObject::connect(
        bridge, &WebBridge::loadFinished, [&loading](int pageId, bool) { loading.remove(pageId); });
    const QList<int> fixed{WebBridge::kSitesBlockPageId, WebBridge::kProductPageId, WebBridge::kExternalPageId};
    QList<int> waiting;
    for (int pageId : fixed) {
        if (bridge->isWaitingForFirstUse(pageId))
            waiting << pageId;
    }
    stack->setCurrentWidget(named(window, "downloader_page"));
    mid->onSwitchToPage(page, true);
    for (int pageId : qAsConst(waiting)) {
        if (!bridge->isWaitingForFirstUse(pageId) && !WebBridge::getUrl(pageId).isEmpty())
            loading.insert(pageId);
    }
    const bool loads = !loading.isEmpty();
    QTest::qWait(200);
    if (!QTest::qWaitFor([&loading] { return loading.isEmpty(); }, 20000))
        std::fprintf(stderr, "songvane-screens: a page of the middle area did not load\n");
    // A page just loaded shows its first frame a moment later.
    if (loads)
        QTest::qWait(1000);
    QObject::disconnect(asked);
    QObject::disconnect(finished);
    if (prepare)
        prepare(*mid);
    const QPixmap picture = mid->grab();
    stack->setCurrentWidget(before);
    auto *shown = new QLabel;
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setPixmap(picture);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shown->resize(mid->size());
    shown->show();
    return shown;
}

// The home page's popular-sites grid, which the page keeps hidden: shown on
// its own, with the list the development server answers and the icons it
// serves.
QWidget *popularSites(MainWindow &window)
{
    auto *stack = named<QStackedWidget>(window, "stackedWidget");
    MainMidWidget *mid = window.midWidget();
    mid->makePages();
    auto *grid = mid->findChild<MusicHomeSitesBlockWd *>();
    if (!grid)
        return nullptr;
    QWidget *before = stack->currentWidget();
    stack->setCurrentWidget(named(window, "downloader_page"));
    mid->onSwitchToPage(MainMidWidget::Home, true);
    grid->show();
    grid->getData();
    if (!QTest::qWaitFor([grid] { return !grid->isRequestPending(); }, 5000))
        std::fprintf(stderr, "songvane-screens: the popular-sites list did not arrive\n");
    // Every tile's icon arrives as a picture of its own request.
    QSet<int> waiting;
    for (MusicHomeSite *tile : grid->findChildren<MusicHomeSite *>())
        waiting.insert(tile->iconRequestId());
    const QMetaObject::Connection arrivals =
        QObject::connect(Search::Instance(), &Search::sUpdateImage, grid,
                         [&waiting](int callbackId, const QImage &) { waiting.remove(callbackId); });
    if (!QTest::qWaitFor([&waiting] { return waiting.isEmpty(); }, 5000))
        std::fprintf(stderr, "songvane-screens: %d popular-site icons did not arrive\n", int(waiting.size()));
    QObject::disconnect(arrivals);
    QTest::qWait(100);
    const QPixmap picture = grid->grab();
    grid->hide();
    stack->setCurrentWidget(before);
    auto *shown = new QLabel;
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setPixmap(picture);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shown->resize(picture.size() / picture.devicePixelRatio());
    shown->show();
    return shown;
}

// The home page's search box with its suggestions open.
// The home page's search box with its suggestions open: typed as a user
// types, answered by the download library from the sample site.
void suggestionsOpen(MainMidWidget &mid)
{
    mid.window()->activateWindow();
    QApplication::setActiveWindow(mid.window());
    auto *box = mid.findChild<QLineEdit *>(QStringLiteral("homeSearchEdit"));
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, QStringLiteral("in"));
    auto *home = mid.findChild<MusicHomePage *>();
    QTest::qWaitFor([home] { return home && home->dropDown() && home->dropDown()->isVisible(); }, 10000);
    QTest::qWait(200);
}

// A live recording of the sample site's live page (its row with the LIVE
// badge) beside a clip download, both parsed and started through the
// download library as a pasted link is, in a downloading list of their own
// (the main one holds the rows of earlier pictures).
QWidget *liveRecordingList(MainWindow &)
{
    auto *list = new DownloadingWd;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->resize(1040, 600);
    Config::Instance()->setTipChangeSavePath(true);
    Config::Instance()->setSettingMaxDownloadTasks(2);  // both at once, as the user would choose
    QList<LibraryItemPtr> tasks;
    QObject watcher;
    QObject::connect(DataManage::Instance(), &DataManage::sInsertLibraryItem, &watcher,
                     [&tasks](LibraryItemPtr item) { tasks << item; });
    Quarrioutil *library = Quarrioutil::Instance();
    const QString folder = StoragePath::Instance()->path(false);
    library->ParseUrl(2, QStringLiteral("https://www.youtube.com/watch?v=cafe-nihon&pace=slow"), 360, QString(),
                      QString(), folder, false, QString());
    library->ParseUrl(2, QStringLiteral("https://www.twitch.tv/live/songvane-radio"), 240, QString(), QString(),
                      folder, false, QString());
    LibraryItemPtr live;
    QTest::qWaitFor(
        [&tasks, &live] {
            bool clip = false;
            // ffmpeg writes the recording in blocks of 256 KiB.
            for (const LibraryItemPtr &task : tasks) {
                if (task->isLive && task->downloadedSize > 100000)
                    live = task;
                else if (!task->isLive && task->downloadedSize > 0)
                    clip = true;
            }
            return live && clip;
        },
        30000);
    QTest::qWait(500);
    list->layout()->activate();
    return list;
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
    signInWithRecord(QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org"));
    MainTitleWd *title = window.titleWidget();
    QTest::mouseClick(title->findChild<QAbstractButton *>(QStringLiteral("title_userbtn")), Qt::LeftButton);
    QTest::qWait(200);
    const QList<UcNormal *> popups = title->findChildren<UcNormal *>();
    return popups.isEmpty() ? nullptr : popups.last();
}

// The other two account pop-ups, built and placed as the title bar places
// its own.
template <typename Popup>
QWidget *otherAccountPopup(MainWindow &window)
{
    signInWithRecord(QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org"));
    MainTitleWd *title = window.titleWidget();
    QWidget *button = title->findChild<QWidget *>(QStringLiteral("title_userbtn"));
    auto *popup = new Popup(title);
    popup->show();
    popup->move(MainTitleWd::accountPopupPos(button->mapToGlobal(QPoint(0, 0)), button->height(), popup->width(),
                                             QGuiApplication::primaryScreen()->availableGeometry().width()));
    return popup;
}

// The log-in dialog centred over the main window, as its opener builds it.
LoginWindow *loginDialog(MainWindow &window)
{
    auto *login = new LoginWindow(&window);
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->move(window.mapToGlobal(
        QPoint((window.width() - login->width()) / 2, (window.height() - login->height()) / 2)));
    login->show();
    return login;
}

// The log-in dialog with three remembered addresses and its list open. The
// list is a window of its own, so the picture is the dialog with the list
// drawn where it shows.
QWidget *loginListOpen(MainWindow &window)
{
    for (const char *email : {"grace.hopper@example.org", "o'brien@example.org", "ada@example.org"})
        Database::Instance()->insertLoginEmail(QString::fromUtf8(email), QString());
    LoginWindow *login = loginDialog(window);
    login->activateWindow();
    QTest::qWait(100);
    auto *combo = login->findChild<QComboBox *>(QStringLiteral("loginEmailComboBox"));
    combo->showPopup();
    QTest::qWait(200);
    // The pointer over the second address.
    QAbstractItemView *view = combo->view();
    QTest::mouseMove(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
    QTest::qWait(100);
    QWidget *list = view->window();
    QPixmap picture = login->grab();
    {
        // Under the field, where a screen wide enough shows it (the
        // offscreen screen is narrower than the main window).
        QPainter painter(&picture);
        painter.drawPixmap(login->mapFromGlobal(combo->mapToGlobal(QPoint(0, combo->height()))), list->grab());
    }
    combo->hidePopup();
    login->close();
    return shownPicture(picture, picture.size());
}

// The log-in dialog after a submit with an empty e-mail field, and a
// password too short for its check.
QWidget *loginMessages(MainWindow &window)
{
    LoginWindow *login = loginDialog(window);
    login->activateWindow();
    QTest::qWait(100);
    // The focus on the form itself, as after a click beside the fields.
    if (auto *form = login->findChild<QWidget *>(QStringLiteral("baseMainFrame")))
        form->setFocus();
    login->setEmail(QString());
    login->findChild<QLineEdit *>(QStringLiteral("loginPwdEdit"))->setText(QStringLiteral("abc"));
    login->checkEmail(false);
    login->checkPwd();
    return login;
}

// The paste-link dialog as the paste button builds it, with `clipboard` on
// the clipboard (its links filled in when it begins with one); shown
// without running it.
PasteUrlDialog *pasteDialogWith(MainWindow &window, const QString &clipboard)
{
    MainTitleWd *title = window.titleWidget();
    QWidget *host = title->parentWidget();
    QGuiApplication::clipboard()->setText(clipboard);
    auto *dialog = new PasteUrlDialog(host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAnimationStartPos(title->findChild<QWidget *>(QStringLiteral("title_pasteBtn"))->mapToGlobal(QPoint(50, 15)));
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (contains_url(text))
        dialog->setUrls(text);
    dialog->adjustSize();
    dialog->move(host->mapToGlobal(QPoint(host->width() / 2 - dialog->width() / 2, 315 - dialog->height() / 2)));
    dialog->show();
    return dialog;
}

QWidget *pasteUrlDialog(MainWindow &window)
{
    return pasteDialogWith(window, QStringLiteral("https://www.youtube.com/watch?v=example"));
}

// Typed words without a link: Download stays disabled, the notice is red.
QWidget *pasteUrlDialogNoValidUrl(MainWindow &window)
{
    PasteUrlDialog *dialog = pasteDialogWith(window, QString());
    dialog->setUrls(QStringLiteral("hello world"));
    return dialog;
}

// The playlist question for one clip link, or for several (no link line).
QWidget *playlistQuestion(const QString &link)
{
    auto *box = new PlaylistBox(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setUrl(link);
    box->show();
    return box;
}

DownloadingWd *downloadingList(MainWindow &window);

// The development server's sample song pasted and sent with Download: the
// downloading list with its row as it shows at once, before the library's
// first answer. The picture is taken here, while the row is new; the task is
// removed afterwards, so the library screens stay as they were.
QWidget *pasteUrlDownloadStarted(MainWindow &window)
{
    DownloadingWd *list = downloadingList(window);
    if (!list)
        return nullptr;
    Config::Instance()->setTipChangeSavePath(true);
    const QUrl server = QUrl(Endpoints::origin(Endpoints::Api)).adjusted(QUrl::RemovePath);
    PasteUrlDialog *dialog = pasteDialogWith(window, server.toString() + QStringLiteral("/media/sample.mp3"));
    DataManage *model = DataManage::Instance();
    LibraryItemPtr task;
    QMetaObject::Connection seen = QObject::connect(model, &DataManage::sInsertLibraryItem,
                                                    [&task](LibraryItemPtr item) { task = item; });
    dialog->findChild<QPushButton *>(QStringLiteral("parseDownloadBtn"))->click();
    QObject::disconnect(seen);
    dialog->close();
    if (!task)
        return nullptr;
    list->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *picture = new QLabel;
    picture->setAttribute(Qt::WA_DeleteOnClose);
    picture->setPixmap(list->grab());
    picture->resize(list->size());
    model->removeLibrary(task->fileId);
    return picture;
}

// The search history drop-down under the title bar's search box, as the
// box shows it when it takes the focus (the box itself is hidden in this
// build and shown here for the picture).
QWidget *searchDropDown(MainWindow &window)
{
    QWidget *box = window.titleWidget()->searchEditWd();
    box->show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    QTest::qWait(100);
    window.onAssociateHistory(0, QStringLiteral("[\"Amazing Grace\", \"Scarborough Fair\", \"Greensleeves\"]"));
    QTest::qWait(100);
    SearchMusicHistoryList *list = window.historyList();
    return list->isHidden() ? nullptr : list;
}

// The title bar's drop-down with a history longer than it shows: title
// row, clear button and entries elided to their row.
QWidget *searchDropDownLong(MainWindow &window)
{
    QWidget *box = window.titleWidget()->searchEditWd();
    box->show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    QTest::qWait(100);
    window.onAssociateHistory(
        0, QStringLiteral("[\"Amazing Grace how sweet the sound that saved a wretch like me, I once was lost\", "
                          "\"Scarborough Fair\", \"Greensleeves\", \"Auld Lang Syne\", \"Danny Boy\", "
                          "\"Shenandoah\", \"The Water Is Wide\", \"Londonderry Air\"]"));
    QTest::qWait(100);
    SearchMusicHistoryList *list = window.historyList();
    return list->isHidden() ? nullptr : list;
}

// A widget of the results page on its own, at the given size; closed after
// its picture.
template <typename Widget>
QWidget *searchPart(const QSize &size, std::function<void(Widget *)> prepare = {})
{
    auto *widget = new Widget(nullptr);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->resize(size);
    if (prepare)
        prepare(widget);
    return widget;
}

// The loading overlay over a page with some content beneath it.
QWidget *searchLoadingOverlay(MainWindow &)
{
    auto *page = new QWidget;
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    page->resize(421, 371);
    auto *text = new QLabel(QStringLiteral("Amazing Grace\nScarborough Fair\nGreensleeves"), page);
    text->setGeometry(24, 24, 300, 120);
    text->setStyleSheet(QStringLiteral("font-size: 18px; color: #333333;"));
    auto *overlay = new SearchLoadingWd(page);
    overlay->setGeometry(page->rect());
    return page;
}

// The middle area's downloading list, laid out at its form's size.
DownloadingWd *downloadingList(MainWindow &window)
{
    DownloadingWd *list = window.midWidget() ? window.midWidget()->downloadingWd() : nullptr;
    if (!list)
        return nullptr;
    list->resize(1040, 600);
    list->layout()->activate();
    return list;
}

// The downloading list with no task: its empty state.
QWidget *emptyDownloadingList(MainWindow &window)
{
    DownloadingWd *list = downloadingList(window);
    if (list)
        list->loadAllDbLibraryItemVec({});
    return list;
}

// A task made in memory, as the download model announces it.
LibraryItemPtr memoryTask(int fileId, const QString &title, int kind, const QString &format, int quality)
{
    LibraryItemPtr task(new LibraryItem);
    task->fileId = fileId;
    task->title = title;
    task->medialocation = kind;
    task->format = format;
    task->quality = quality;
    task->spec_quality = quality;
    task->duration = QStringLiteral("03:45");
    task->sourceUrl = QStringLiteral("https://video.example/watch?v=%1").arg(fileId);
    task->filesize = 104857600;
    task->downloadedTotalSize = task->filesize;
    return task;
}

// The downloading list with a running, a paused, a failed (with Retry) and
// a live task.
QWidget *filledDownloadingList(MainWindow &window)
{
    DownloadingWd *list = downloadingList(window);
    if (!list)
        return nullptr;
    // The one-time save-folder hint would stop the pictures.
    Config::Instance()->setTipChangeSavePath(true);

    LibraryItemPtr running = memoryTask(1001, QStringLiteral("Morning Walk in the Park"), FILE_DOWNLOADING_VIDEO,
                                        QStringLiteral("mp4"), 1080);
    running->progressState = PROGRESS_DOWNLOADING;
    running->downloadedSize = 44040192;
    running->downloadSpeed = 1572864;

    LibraryItemPtr paused = memoryTask(1002, QStringLiteral("Evening Piano Practice"), FILE_DOWNLOADING_MUSIC,
                                       QStringLiteral("mp3"), 320);
    paused->progressState = PROGRESS_PAUSED;
    paused->downloadedSize = 73400320;

    LibraryItemPtr failed = memoryTask(1003, QStringLiteral("Harbour Timelapse"), FILE_DOWNLOADING_VIDEO,
                                       QStringLiteral("mp4"), 720);
    failed->progressState = PROGRESS_FAILED;
    failed->httpCode = 35;
    failed->downloadedSize = 10485760;

    LibraryItemPtr live = memoryTask(1004, QStringLiteral("City Council Live Stream"), FILE_DOWNLOADING_VIDEO,
                                     QStringLiteral("mp4"), 720);
    live->progressState = PROGRESS_DOWNLOADING;
    live->isLive = true;
    // Recorded so far; a live task with a duration shows as live on any site.
    live->duration = QStringLiteral("12:30");
    live->filesize = 0;
    live->downloadedTotalSize = 0;
    live->downloadedSize = 26214400;
    live->downloadSpeed = 524288;

    for (const LibraryItemPtr &task : {running, paused, failed, live}) {
        list->onInsertLibraryItem(task);
        list->onUpdateLibraryItem(task);
    }
    list->layout()->activate();
    QTest::qWait(100);
    return list;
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

// Music or video library rows in a list shown over the main window: the
// music rows idle, playing and paused. Their ids have no library record, so
// each keeps its new-entry dot and the title it was given. The list goes when
// it is closed.
QListWidget *libraryRows(MainWindow &window, bool music)
{
    auto *list = new QListWidget;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->resize(1035, 3 * 37 + 4);
    list->move(window.geometry().topLeft() + QPoint(20, 200));
    struct Sample {
        const char *title;
        const char *duration;
        const char *size;
    };
    const Sample samples[] = {{"Morning Rain (Piano Cover)", "03:05", "7.1 MB"},
                              {"Old Road Blues", "05:31", "12.6 MB"},
                              {"Harbour Lights - Evening Session", "04:12", "9.8 MB"}};
    int id = 1700000300;
    for (const Sample &sample : samples) {
        auto *item = new QListWidgetItem(list);
        item->setSizeHint(QSize(0, 35));
        LibraryMediaRow *row = music ? static_cast<LibraryMediaRow *>(new MusicOperateWd(id, item, list))
                                     : new VideoOperateWd(id, item, list);
        ++id;
        row->setTitle(QLatin1String(sample.title));
        row->setDuration(QLatin1String(sample.duration));
        row->setSize(QLatin1String(sample.size));
        row->setDatatime(QStringLiteral("2026/12/0%1 10:30").arg(list->count()));
        list->setItemWidget(item, row);
    }
    if (music) {
        qobject_cast<MusicOperateWd *>(list->itemWidget(list->item(0)))->setIsPlaying(false, false);
        qobject_cast<MusicOperateWd *>(list->itemWidget(list->item(1)))->setIsPlaying(true, true);
        qobject_cast<MusicOperateWd *>(list->itemWidget(list->item(2)))->setIsPlaying(true, false);
    }
    list->show();
    QTest::qWait(50);
    return list;
}

// A row's more pop-up, opened by a right click on the second row. The
// pop-up closes (and frees itself) as soon as it loses the focus, so its
// picture is taken here; the list goes afterwards.
QWidget *libraryMorePopup(MainWindow &window, bool music)
{
    QListWidget *list = libraryRows(window, music);
    QWidget *row = list->itemWidget(list->item(1));
    const QPoint click(700, 17);
    QCursor::setPos(row->mapToGlobal(click));
    QTest::mouseRelease(row, Qt::RightButton, Qt::NoModifier, click);
    QPointer<LibraryMoreWd> popup = row->findChild<LibraryMoreWd *>();
    QTest::qWait(100);
    if (!popup) {
        list->close();
        return nullptr;
    }
    auto *picture = new QLabel;
    picture->setAttribute(Qt::WA_DeleteOnClose);
    const QPixmap shot = popup->grab();
    picture->setPixmap(shot);
    picture->resize(shot.size());
    popup->close();
    list->close();
    return picture;
}

// The older paste-link dialog as an opener sets it up, shown without
// running it.
QWidget *olderPasteDialog(MainWindow &window, const QString &name)
{
    const auto quality = [](const char *label, const char *value) {
        return QJsonObject{{QStringLiteral("name"), QLatin1String(label)},
                           {QStringLiteral("value"), QLatin1String(value)}};
    };
    auto *dialog = new ParseWindow(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFormat(QJsonArray{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("MP4")},
                    {QStringLiteral("type"), QStringLiteral("video")},
                    {QStringLiteral("quality"), QJsonArray{quality("720p", "720"), quality("360p", "360")}}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("MP3")},
                    {QStringLiteral("type"), QStringLiteral("audio")},
                    {QStringLiteral("quality"), QJsonArray{quality("320k", "320"), quality("128k", "128")}}}});
    dialog->setName(name);
    dialog->setTitle(QStringLiteral("Video Downloader"));
    dialog->setNotice(QStringLiteral("How to download videos"), QStringLiteral("https://help.example/"));
    dialog->setUrls(QStringLiteral("https://video.example/watch?v=1001\nhttps://video.example/watch?v=1002"));
    dialog->move(window.geometry().topLeft() + QPoint(300, 60));
    dialog->show();
    QTest::qWait(50);
    return dialog;
}

// The issue report as a failed row's report action builds it, with the
// row's values, where the row places it over the main window; `filled`
// types a description and an address. Shown without running it.
ReportAnIssue *reportDialog(MainWindow &window, bool filled)
{
    auto *report = new ReportAnIssue;
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setErrCodeAndUrl(404, QStringLiteral("https://video.example/watch?v=1003&list=PL7"));
    report->setFormat(QStringLiteral("mp4"));
    report->setQuality(720);
    const QRect main = window.geometry();
    report->move(main.left() + main.width() / 2 - report->width() / 2, main.top() - report->height() / 2 + 280);
    report->findChild<QPlainTextEdit *>(QStringLiteral("questionTextEdit"))
        ->setPlainText(QStringLiteral("The download stops at 35% every time, on two different networks."));
    if (filled)
        report->findChild<QLineEdit *>(QStringLiteral("emailLineEdit"))->setText(QStringLiteral("ada@example.org"));
    report->show();
    QTest::qWait(100);
    return report;
}

// Submit without an address: the error line.
QWidget *reportEmailError(MainWindow &window)
{
    ReportAnIssue *report = reportDialog(window, false);
    report->findChild<QPushButton *>(QStringLiteral("submitBtn"))->click();
    return report;
}

// Submit with an address, taken before the answer can arrive (it would end
// the sending); the picture comes back as a window of its own and the
// dialog goes with its request.
QWidget *reportSending(MainWindow &window)
{
    ReportAnIssue *report = reportDialog(window, true);
    report->findChild<QPushButton *>(QStringLiteral("submitBtn"))->click();
    const QPixmap picture = report->grab();
    const QSize size = report->size();
    delete report;
    return shownPicture(picture, size);
}

// The live-stream stop question as "End Download" asks it, over the main
// window (its overlay is transparent but for the card), with the tick box
// empty or ticked; answered by taking its picture and cancelling.
QWidget *stopLiveQuestion(MainWindow &window, bool ticked)
{
    Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(0);
    QLabel *shown = nullptr;
    ModalAnswer::setAnswerer([&window, &shown, ticked](QDialog *dialog) {
        if (ticked)
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("dontRemindMeAgain")), Qt::LeftButton);
        QTest::qWait(200);
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap(dialog->geometry().topLeft() - window.geometry().topLeft(), dialog->grab());
        painter.end();
        shown = new QLabel;
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setPixmap(picture);
        shown->resize(window.size());
        dialog->reject();
    });
    StopDownloadMessageBox::show(&window);
    ModalAnswer::setAnswerer({});
    if (shown)
        shown->show();
    return shown;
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

// The set-password dialog as the main window opens it after the development
// server's account without a password signed in: the account model has
// stored the notice's address, which the dialog shows.
QWidget *setPasswordDialog(MainWindow &window)
{
    Config::Instance()->setRegisterEmail(DevServerAccounts::noPasswordEmail());
    return dialog<ActivateAccountWindow>(&window);
}

// An update offer as the main window opens it, with the version and the
// release notes of the development server's manifest of that kind. The
// picture comes back as a window of its own and the dialog goes (the
// required one cannot be closed).
template <typename Offer>
QWidget *updateOffer(QWidget *parent, DevServerOptions::UpdateManifest kind)
{
    DevServerOptions options;
    options.updateManifest = kind;
    const QJsonObject manifest = QJsonDocument::fromJson(devServerUpdateManifest(options)).object();
    auto *offer = new Offer(parent);
    offer->setVersion(manifest.value(QStringLiteral("version")).toString());
    offer->setRemark(manifest.value(QStringLiteral("remark")).toString());
    offer->show();
    QTest::qWait(100);
    const QPixmap picture = offer->grab();
    const QSize size = offer->size();
    delete offer;
    return shownPicture(picture, size);
}

// The required update's exit question, asked as its cross asks it, over
// the offer where a user may have moved it: against the screen's left
// edge. The picture is the screen's available area with the two windows
// where they stand, so that the question's place shows.
QWidget *updateForcedExitQuestion(MainWindow &)
{
    DevServerOptions options;
    options.updateManifest = DevServerOptions::UpdateManifest::Required;
    const QJsonObject manifest = QJsonDocument::fromJson(devServerUpdateManifest(options)).object();
    auto *offer = new UpgradeForce10Dlg(nullptr);
    offer->setVersion(manifest.value(QStringLiteral("version")).toString());
    offer->setRemark(manifest.value(QStringLiteral("remark")).toString());
    offer->show();
    const QScreen *screen = offer->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    offer->move(area.left(), area.top() + (area.height() - offer->height()) / 2);
    auto *question = new StdMessageBox(offer);
    question->setMsgText(QCoreApplication::translate(
                             "UpgradeForce10Dlg", "Exit will close %1 and stop update. \nAre you sure you want to exit?")
                             .arg(AppInfo::Instance()->appName()));
    question->setDeleteBtnText(QCoreApplication::translate("UpgradeForce10Dlg", "NO"));
    question->setCancelBtnText(QCoreApplication::translate("UpgradeForce10Dlg", "YES"));
    question->centerWindow(false);
    question->show();
    QTest::qWait(100);
    QPixmap picture(area.size());
    picture.fill(QColor(96, 104, 112));
    {
        QPainter painter(&picture);
        painter.drawPixmap(offer->pos() - area.topLeft(), offer->grab());
        painter.drawPixmap(question->pos() - area.topLeft(), question->grab());
    }
    delete offer; // and the question with it
    return shownPicture(picture, picture.size());
}

// The checking dialog four seconds into its check. It is taken off the
// checker's results, so that the check it started shows nothing over the
// next screens.
QWidget *updateChecking(MainWindow &window)
{
    auto *shown = new UpgradeChecking(0, &window);
    QObject::disconnect(Upgrade::Instance(), nullptr, shown, nullptr);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < 4; ++i)
        shown->onTimeout();
    shown->show();
    return shown;
}

// The update checker's dialog while the manifest downloads, as a check with
// the dialog shows it once the server has answered.
QWidget *updateCheckProgress(MainWindow &window)
{
    auto *shown = new CheckUpdateDlg(&window);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setShowState(CheckUpdateDlg::SHOW_PROGRESS);
    shown->setProgress(35);
    shown->centerWindow();
    shown->show();
    return shown;
}

// The sites page. Its first visit opens the sites guide, a modal window of
// its own: it goes once the page is taken, so no later screen runs behind it.
QWidget *middleAreaBrowse(MainWindow &window)
{
    QWidget *shown = middleArea(window, MainMidWidget::Sites);
    qDeleteAll(window.findChildren<HowToDownloadForSites10 *>());
    return shown;
}

// The checker's tip after a check with the dialog found the application up
// to date (the development server's default manifest).
QWidget *updateCheckTip(MainWindow &window)
{
    Upgrade *upgrade = Upgrade::Instance();
    upgrade->checkUpdate(true);
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        CheckUpdateDlg *check = upgrade->checkDialog();
        if (check && check->isVisible() && check->isTipShown())
            return check;
        QTest::qWait(50);
    }
    return nullptr;
}

// How an installer download window is pictured.
enum class InstallerFace { Downloading, Failed, NotOpened };

// An installer download window as the update dialogs open it, downloading
// the development server's disk image until its progress shows; for
// `Failed` the download library then reports the download failed; for
// `NotOpened` the download runs to its end and the desktop refuses to open
// the disk image. The picture comes back as a window of its own and the
// window goes, cancelling its download (the required window cannot be
// closed).
template <typename Window>
QWidget *installerWindow(InstallerFace face)
{
    if (face == InstallerFace::NotOpened)
        InstallerDownload::setOpener([](const QUrl &) { return false; });
    auto *window = new Window(nullptr);
    window->show();
    InstallerDownload *download = window->installerDownload();
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && download->state() == InstallerDownload::State::Downloading
           && (face == InstallerFace::NotOpened || download->percent() < 20))
        QTest::qWait(50);
    if (face == InstallerFace::NotOpened)
        InstallerDownload::setOpener({});
    const bool reached = face == InstallerFace::NotOpened ? download->state() == InstallerDownload::State::NotOpened
                                                          : download->percent() >= 20;
    if (!reached) {
        std::fprintf(stderr, "songvane-screens: the installer download shows no progress\n");
        delete window;
        return nullptr;
    }
    if (face == InstallerFace::Failed) {
        emit Quarrioutil::Instance()->sDownloadOperateState(download->callbackId(), 64);
        QTest::qWait(50);
    }
    const QPixmap picture = window->grab();
    const QSize size = window->size();
    delete window;
    return shownPicture(picture, size);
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

// A few finished downloads made in memory, their files in a temporary
// folder, newest first.
QVector<LibraryItemPtr> sampleLibrary()
{
    static QTemporaryDir folder;
    struct Sample {
        const char *title;
        int kind;
        const char *format;
        int quality;
        const char *duration;
    };
    const Sample samples[] = {
        {"Harbour Lights - Evening Session", FILE_VIDEO, "mp4", 1080, "04:12"},
        {"Morning Rain (Piano Cover)", FILE_MUSIC, "mp3", 320, "03:05"},
        {"Mountain lake at dawn", FILE_PHOTO, "jpg", 0, ""},
        {"City Lights Timelapse", FILE_VIDEO, "mp4", 720, "02:40"},
        {"Old Road Blues", FILE_MUSIC, "m4a", 128, "05:31"},
        {"Garden in bloom", FILE_PHOTO, "png", 0, ""},
    };
    QVector<LibraryItemPtr> items;
    int id = 1700000100;
    for (const Sample &sample : samples) {
        LibraryItemPtr item(new LibraryItem);
        item->fileId = id--;
        item->title = QLatin1String(sample.title);
        item->medialocation = sample.kind;
        item->format = QLatin1String(sample.format);
        item->quality = sample.quality;
        item->duration = QLatin1String(sample.duration);
        item->createtm = QStringLiteral("2026/12/0%1 10:30").arg(items.size() + 1);
        item->filesize = 3100000 + 1700000 * items.size();
        item->downloadedTotalSize = item->filesize;
        item->state = items.size() < 2 ? FILE_STATE_NEW : FILE_STATE_SEEN;
        item->show_snapshot = sample.kind == FILE_PHOTO ? 1 : 0;
        item->filePath = folder.filePath(item->title + QLatin1Char('.') + item->format);
        if (sample.kind == FILE_PHOTO) {
            QImage picture(320, 180, QImage::Format_RGB32);
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(120, 170, 210));
            painter.fillRect(QRect(0, 110, 320, 70), QColor(70, 120, 80));
            painter.setBrush(QColor(250, 220, 120));
            painter.drawEllipse(QPoint(240, 50), 24, 24);
            painter.end();
            picture.save(item->filePath);
        } else {
            QFile file(item->filePath);
            if (file.open(QIODevice::WriteOnly))
                file.write("media");
        }
        items << item;
    }
    return items;
}

// The middle area's downloaded library at a readable size, the sample
// library loaded once, on the tab of that button, the search box cleared.
QWidget *downloadedTab(MainWindow &window, const char *button)
{
    auto *library = named<DownloadedMainWd>(window, "main_downloadedwd");
    if (!library)
        return nullptr;
    static bool loaded = false;
    if (!loaded) {
        library->resize(960, 560);
        library->onAllLibraryData(sampleLibrary());
        loaded = true;
    }
    for (auto *edit : library->findChildren<QLineEdit *>())
        edit->clear();
    emit library->findChild<ImageButton *>(QLatin1String(button))->sClicked();
    return library;
}

// A library of its own with nothing in it, on the tab of `button`.
QWidget *emptyDownloadedTab(const char *button)
{
    auto *library = new DownloadedMainWd;
    library->setAttribute(Qt::WA_DeleteOnClose);
    library->resize(960, 560);
    library->onAllLibraryData({});
    emit library->findChild<ImageButton *>(QLatin1String(button))->sClicked();
    return library;
}

// The settings dialog where the middle area opens it (on its download
// page): its modal run is answered by taking its picture, shown in its
// place, and closing it.
QWidget *middleAreaSettings(MainWindow &window, const std::function<void(SettingDialog *)> &turnTo = {})
{
    QLabel *shown = nullptr;
    ModalAnswer::setAnswerer([&shown, &turnTo](QDialog *dialog) {
        if (turnTo) {
            if (auto *settings = qobject_cast<SettingDialog *>(dialog))
                turnTo(settings);
        }
        QTest::qWait(200);
        shown = new QLabel;
        shown->setAttribute(Qt::WA_DeleteOnClose);
        // An open list is a window of its own: drawn over the dialog where
        // it opened.
        QPixmap picture = dialog->grab();
        QPainter painter(&picture);
        for (QWidget *popup : QApplication::topLevelWidgets()) {
            if (popup->isVisible() && popup->windowType() == Qt::Popup)
                painter.drawPixmap(dialog->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        painter.end();
        shown->setPixmap(picture);
        shown->setGeometry(QRect(dialog->pos(), dialog->size()));
        for (QWidget *popup : QApplication::topLevelWidgets()) {
            if (popup->isVisible() && popup->windowType() == Qt::Popup)
                popup->hide();
        }
        dialog->reject();
    });
    window.midWidget()->onSettingPageShow();
    ModalAnswer::setAnswerer({});
    if (shown)
        shown->show();
    return shown;
}

// The how-to-download guide a web page asks for, with the middle area's
// captions.
QWidget *middleAreaDownloadGuide(MainWindow &window)
{
    MainMidWidget *mid = window.midWidget();
    mid->onWebJsNotify(QStringLiteral("download-guide"), QJsonValue());
    const QList<HowToDownload10 *> guides = mid->findChildren<HowToDownload10 *>();
    return guides.isEmpty() ? nullptr : guides.last();
}

// Waits (at most `ms`) until the bridge has finished loading the page id.
// With `moveMs` set, a change of the page's address is enough once that
// long has passed: an address that differs only after its "#" moves within
// the document, with no load to wait for.
bool waitForPage(int pageId, int ms, int moveMs = -1)
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return false;
    bool loaded = false;
    bool moved = false;
    QElapsedTimer since;
    since.start();
    const QMetaObject::Connection load =
        QObject::connect(bridge, &WebBridge::loadFinished, [&loaded, pageId](int page, bool) {
            loaded = loaded || page == pageId;
        });
    const QMetaObject::Connection move =
        QObject::connect(bridge, &WebBridge::urlChanged, [&moved, pageId](int page, const QUrl &) {
            moved = moved || page == pageId;
        });
    const bool done = QTest::qWaitFor(
        [&] { return loaded || (moveMs >= 0 && moved && since.elapsed() > moveMs); }, ms);
    QObject::disconnect(load);
    QObject::disconnect(move);
    return done;
}

// The middle area's web frame over a page of the development server.
QWidget *middleAreaWebFrame(MainWindow &window)
{
    MainMidWidget *mid = window.midWidget();
    mid->openFrame(Endpoints::origin(Endpoints::Script) + QStringLiteral("/user2/#/help-exe"));
    waitForPage(WebFrameSupport::kFramePageId, 20000);
    QTest::qWait(1000);
    return mid->openFrameWidget();
}

// The home page once its sites block (page 32769, an own page of the
// development server) has loaded and reported its size.
QWidget *homeWithSitesBlock(MainWindow &window)
{
    return middleArea(window, MainMidWidget::Home, [&window](MainMidWidget &) {
        WebBridge *bridge = WebBridge::Instance();
        bool sized = false;
        const QMetaObject::Connection connection =
            QObject::connect(bridge, &WebBridge::sContentsSizeChanged, [&sized] { sized = true; });
        // The block may already show the index page the middle area loaded
        // in its first turn; then the new address moves within that page.
        if (auto *board = named<LinkWebBoard>(window, "popularWeb"))
            board->loadUrl(WebBridge::kSitesBlockPageId);
        waitForPage(WebBridge::kSitesBlockPageId, 20000, 2000);
        QTest::qWaitFor([&sized] { return sized; }, 5000);
        QObject::disconnect(connection);
        QTest::qWait(500);
    });
}

// The middle area's product page (a web board) whose page failed to load:
// the network-error page over the board's view.
QWidget *productsPageFailed(MainWindow &window)
{
    return middleArea(window, MainMidWidget::Products, [&window](MainMidWidget &) {
        auto *board = named<LinkWebBoard>(window, "mid_products_page_wd");
        if (!board)
            return;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        probe.close();
        bool failed = false;
        const QMetaObject::Connection connection =
            QObject::connect(board, &LinkWebBoard::loadFailed, [&failed] { failed = true; });
        board->loadUrl(WebBridge::kProductPageId, closed);
        if (!QTest::qWaitFor([&failed] { return failed; }, 20000))
            std::fprintf(stderr, "songvane-screens: the product page's load did not fail\n");
        QObject::disconnect(connection);
        QTest::qWait(500);
    });
}

// The toast that says every download has finished.
QWidget *downloadCompleteTip(MainWindow &window)
{
    Config::Instance()->setSettingShowNotificationWhenDownloaded(true);
    window.midWidget()->onAllTaskFinished();
    for (QWidget *each : QApplication::topLevelWidgets()) {
        if (auto *tip = qobject_cast<DownloadCompleteTips *>(each))
            return tip;
    }
    return nullptr;
}

} // namespace

const QVector<Screen> &screenTable()
{
    static const QVector<Screen> screens = {
        {"main_window", [](MainWindow &w) -> QWidget * { return &w; }},
        // The lyrics workspace, one step after the other.
        {"lyrics_match_imported", workspaceImported},
        {"lyrics_match_writing", workspaceWriting},
        {"lyrics_close_while_writing", workspaceCloseWhileWriting},
        {"lyrics_match_matched", workspaceMatched},
        {"lyrics_editor_view", workspaceEditorView},
        {"lyrics_editor_edit", workspaceEditorEdit},
        {"lyrics_search_from_editor", workspaceSearchFromEditor},
        {"lyrics_preview", workspacePreview},
        {"lyrics_search_instead_for", workspaceSearchSuggestion},
        {"lyrics_search_nothing_found", workspaceSearchNothingFound},
        {"lyrics_player_queue", workspacePlayQueue},
        {"lyrics_player_volume", workspaceVolume},
        {"lyrics_player_missing_song", workspaceMissingSong},
        {"lyrics_close_reminder", workspaceCloseReminder},
        {"lyrics_options_menu", workspaceOptionsMenu},
        {"lyrics_add_menu", workspaceAddMenu},
        {"lyrics_match_not_saved", workspaceLyricsNotSaved},
        {"lyrics_match_own_lyrics_frame", workspaceOwnLyricsFrame},
        {"download_client_page", [](MainWindow &w) -> QWidget * { return hiddenPage(w, "downloader_page"); }},
        {"player_playlist_popup", [](MainWindow &w) { return playerPopup<PlaylistWd>(w, "playwd_playlistbtn"); }},
        {"player_volume_popup", [](MainWindow &w) { return playerPopup<VolumeWd>(w, "playwd_voicebtn"); }},
        {"middle_area_home", [](MainWindow &w) { return middleArea(w, MainMidWidget::Home); }},
        {"middle_area_search_start", [](MainWindow &w) { return middleArea(w, MainMidWidget::Search); }},
        {"middle_area_browse", middleAreaBrowse},
        {"middle_area_downloading", [](MainWindow &w) { return middleArea(w, MainMidWidget::Downloading); }},
        {"middle_area_downloaded", [](MainWindow &w) { return middleArea(w, MainMidWidget::Downloaded); }},
        {"home_page_suggestions", [](MainWindow &w) { return middleArea(w, MainMidWidget::Home, suggestionsOpen); }},
        {"home_popular_sites", popularSites},
        {"middle_area_settings", [](MainWindow &w) { return middleAreaSettings(w); }},
        {"middle_area_settings_notification",
         [](MainWindow &w) {
             return middleAreaSettings(w, [](SettingDialog *d) {
                 QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("settingsNotificationBtn")),
                                   Qt::LeftButton);
             });
         }},
        // The lyric file format's list, open.
        {"middle_area_settings_format_list",
         [](MainWindow &w) {
             return middleAreaSettings(w, [](SettingDialog *d) {
                 d->findChild<StdIconDropdown *>(QStringLiteral("lycFormat"))->showPopup();
             });
         }},
        // The two pages no button leads to, made current for the picture only.
        {"middle_area_settings_general",
         [](MainWindow &w) { return middleAreaSettings(w, [](SettingDialog *d) { d->toGeneralPage(); }); }},
        {"middle_area_settings_account",
         [](MainWindow &w) {
             signInWithRecord(QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org"));
             return middleAreaSettings(w, [](SettingDialog *d) { d->toAccountPage(); });
         }},
        {"middle_area_download_guide", middleAreaDownloadGuide},
        {"middle_area_web_frame", middleAreaWebFrame},
        {"middle_area_home_sites_block", homeWithSitesBlock},
        {"middle_area_products_failed", productsPageFailed},
        // The site browser's tab strip and tab, which the main window does
        // not show in this build.
        {"browser_tab_strip", browserTabStrip},
        {"browser_tab_strip_squeezed", browserTabStripSqueezed},
        {"browser_tab_parse_button", browserTabParseButton},
        {"site_browser_two_tabs", siteBrowserTwoTabs},
        {"network_loading_40", networkLoading40},
        {"download_complete_tip", downloadCompleteTip},
        {"title_options_menu", optionsMenu},
        {"title_account_popup", accountPopup},
        {"title_account_popup_license", otherAccountPopup<UcNormalLicense>},
        {"title_account_popup_pro", otherAccountPopup<UcPro>},
        {"paste_url_dialog", pasteUrlDialog},
        {"paste_url_dialog_empty", [](MainWindow &w) -> QWidget * { return pasteDialogWith(w, QString()); }},
        {"paste_url_dialog_no_valid_url", pasteUrlDialogNoValidUrl},
        {"playlist_question", [](MainWindow &) {
             return playlistQuestion(QStringLiteral("https://www.youtube.com/watch?v=example&list=PLexample"));
         }},
        {"playlist_question_several", [](MainWindow &) { return playlistQuestion(QString()); }},
        {"paste_url_download_started", pasteUrlDownloadStarted},
        {"search_history_dropdown", searchDropDown},
        {"search_history_dropdown_long", searchDropDownLong},
        {"search_loading_overlay", searchLoadingOverlay},
        {"search_home", [](MainWindow &) { return searchPart<SearchHome>(QSize(939, 593)); }},
        {"search_request_login",
         [](MainWindow &) {
             return searchPart<RequestLoginWd>(QSize(600, 553), [](RequestLoginWd *w) { w->showMixcloudLab(false); });
         }},
        {"search_no_access",
         [](MainWindow &) {
             return searchPart<RequestLoginWd>(QSize(600, 553), [](RequestLoginWd *w) { w->switchLoginPage(false); });
         }},
        {"search_list_footer_loading", [](MainWindow &) { return searchPart<SearchListNextWd>(QSize(661, 51)); }},
        {"search_list_footer_retry",
         [](MainWindow &) {
             return searchPart<SearchListNextWd>(QSize(661, 51), [](SearchListNextWd *w) { w->stopLoading(); });
         }},
        {"search_no_results", [](MainWindow &) { return searchPart<SearchNoFound>(QSize(661, 467)); }},
        {"search_no_results_url", [](MainWindow &) { return searchPart<SearchNoFoundUrl>(QSize(661, 467)); }},
        {"search_no_results_channel",
         [](MainWindow &) {
             return searchPart<SearchNoFoundUrl>(
                 QSize(661, 467), [](SearchNoFoundUrl *w) { w->setType(QStringLiteral("yt_channel_videos")); });
         }},
        {"search_filter_list",
         [](MainWindow &) {
             return searchPart<FilterList>(QSize(259, 349), [](FilterList *w) {
                 w->setDurationIndex(2);
                 w->setDateIndex(1);
             });
         }},
        {"search_filter_chips",
         [](MainWindow &) {
             return searchPart<filterWd>(QSize(472, 254), [](filterWd *w) {
                 w->updateConfig(QStringLiteral(
                     "{\"data\":{\"fit\":[{\"label\":{\"simpleText\":\"HD\"},\"status\":\"FILTER_STATUS_SELECTED\","
                     "\"navigationEndpoint\":{\"commandMetadata\":{\"webCommandMetadata\":{\"url\":\"/r\"}}}},"
                     "{\"label\":{\"simpleText\":\"Live\"},\"status\":\"FILTER_STATUS_DISABLED\"}]}}"));
             });
         }},
        {"search_source_list",
         [](MainWindow &) { return searchPart<SourceList>(QSize(144, 194), [](SourceList *w) { w->setIndex(3); }); }},
        {"search_title_bar", [](MainWindow &) { return searchPart<SearchTitleWd>(QSize(605, 56)); }},
        {"search_header_normal", searchHeaderNormal},
        {"search_header_playlist", searchHeaderPlaylist},
        {"search_header_channel", searchHeaderChannel},
        {"search_header_account", searchHeaderAccount},
        {"search_batch_toolbar", batchToolbarFull},
        {"search_batch_toolbar_thin", batchToolbarThin},
        {"downloading_list_empty", emptyDownloadingList},
        {"downloading_list", filledDownloadingList},
        {"downloading_row_menu", downloadingRowMenu},
        {"downloaded_row_menu", downloadedRowMenu},
        {"library_music_rows", [](MainWindow &w) -> QWidget * { return libraryRows(w, true); }},
        {"library_video_rows", [](MainWindow &w) -> QWidget * { return libraryRows(w, false); }},
        {"library_music_more_popup", [](MainWindow &w) { return libraryMorePopup(w, true); }},
        {"library_video_more_popup", [](MainWindow &w) { return libraryMorePopup(w, false); }},
        {"older_paste_dialog", [](MainWindow &w) { return olderPasteDialog(w, QStringLiteral("site")); }},
        {"older_paste_dialog_instagram",
         [](MainWindow &w) { return olderPasteDialog(w, QStringLiteral("instagram")); }},
        {"report_issue_filled", [](MainWindow &w) -> QWidget * { return reportDialog(w, true); }},
        {"report_issue_email_error", reportEmailError},
        {"report_issue_sending", reportSending},
        {"stop_live_download_question", [](MainWindow &w) { return stopLiveQuestion(w, false); }},
        {"stop_live_download_question_ticked", [](MainWindow &w) { return stopLiveQuestion(w, true); }},
        {"downloaded_all", [](MainWindow &w) { return downloadedTab(w, "allButton"); }},
        {"downloaded_music", [](MainWindow &w) { return downloadedTab(w, "musicBtn"); }},
        {"downloaded_video", [](MainWindow &w) { return downloadedTab(w, "videoBtn"); }},
        {"downloaded_image", [](MainWindow &w) { return downloadedTab(w, "imageBtn"); }},
        {"downloaded_search",
         [](MainWindow &w) -> QWidget * {
             QWidget *library = downloadedTab(w, "allButton");
             if (auto *edit = library ? library->findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit"))
                                      : nullptr) {
                 // A search, then another: the second shows its matches in the
                 // rows of the first.
                 edit->setText(QStringLiteral("m"));
                 edit->setText(QStringLiteral("lights"));
             }
             return library;
         }},
        {"downloaded_not_found",
         [](MainWindow &w) -> QWidget * {
             QWidget *library = downloadedTab(w, "allButton");
             if (auto *edit = library ? library->findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit"))
                                      : nullptr)
                 edit->setText(QStringLiteral("<b>50%</b>"));
             return library;
         }},
        {"downloaded_empty",
         [](MainWindow &) -> QWidget * {
             auto *library = new DownloadedMainWd;
             library->setAttribute(Qt::WA_DeleteOnClose);
             library->resize(960, 560);
             library->onAllLibraryData({});
             return library;
         }},
        {"downloaded_music_search",
         [](MainWindow &w) -> QWidget * {
             QWidget *library = downloadedTab(w, "musicBtn");
             if (auto *edit = library ? library->findChild<QLineEdit *>(QStringLiteral("music_searchEdit")) : nullptr)
                 edit->setText(QStringLiteral("<b>Blues & 50%</b>"));
             return library;
         }},
        {"downloaded_music_empty", [](MainWindow &) { return emptyDownloadedTab("musicBtn"); }},
        {"downloaded_video_empty", [](MainWindow &) { return emptyDownloadedTab("videoBtn"); }},
        {"paste_tile",
         [](MainWindow &) -> QWidget * {
             auto *tile = new ParseUrlGuid;
             tile->setAttribute(Qt::WA_DeleteOnClose);
             tile->resize(747, 409);
             return tile;
         }},
        {"close_downloads_question", downloadsQuestion},
        {"close_reminder", [](MainWindow &w) { return dialog<CloseTipDialog>(&w); }},
        {"menu_application", [](MainWindow &w) { return barMenu(w, 0); }},
        {"menu_tools", [](MainWindow &w) { return barMenu(w, 1); }},
        {"menu_help", [](MainWindow &w) { return barMenu(w, 2); }},
        {"tray_menu", trayMenu},
        {"about_box", [](MainWindow &) { return dialog<AboutDialog>(g_mainWindow); }},
        {"low_disk_warning", [](MainWindow &) { return dialog<DiskFullDialog>(nullptr); }},
        // Post result rows, as the fixture of the search page makes them.
        {"search_post_rows", postRows},
        {"search_post_rows_batch", postRowsBatch},
        {"search_post_row_detail", postRowDetail},
        {"search_post_row_quality_list", postRowQualityList},
        {"search_post_row_playing", postRowPlaying},
        {"account_login", [](MainWindow &w) -> QWidget * { return loginDialog(w); }},
        {"account_login_list_open", loginListOpen},
        {"account_login_messages", loginMessages},
        {"account_signup", [](MainWindow &w) { return dialog<SignupWindow>(&w); }},
        {"account_forgot_password", [](MainWindow &w) { return dialog<ForgetpwdWindow>(&w); }},
        {"account_change_password", [](MainWindow &w) { return dialog<ChangePasswordWindow>(&w); }},
        {"account_change_email",
         [](MainWindow &w) {
             // The signed-in account's address shows as the current one.
             signInWithRecord(QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org"));
             return dialog<ChangeEmailWindow>(&w);
         }},
        {"account_set_password", setPasswordDialog},
        {"account_replace_default_password", [](MainWindow &w) { return dialog<ChangeDefaultPasswordWindow>(&w); }},
        {"update_offer",
         [](MainWindow &) {
             return updateOffer<Upgrade10Dlg>(g_mainWindow, DevServerOptions::UpdateManifest::Optional);
         }},
        {"update_forced",
         [](MainWindow &) {
             return updateOffer<UpgradeForce10Dlg>(nullptr, DevServerOptions::UpdateManifest::Required);
         }},
        {"update_forced_exit_question", updateForcedExitQuestion},
        {"update_checking", updateChecking},
        {"update_failed", [](MainWindow &w) { return dialog<UpgradeFailed10Dlg>(&w); }},
        {"update_up_to_date", [](MainWindow &w) { return dialog<UpgradeLatestVersion>(&w); }},
        {"update_download",
         [](MainWindow &) { return installerWindow<UpgradeProgress10Dlg>(InstallerFace::Downloading); }},
        {"update_download_failed",
         [](MainWindow &) { return installerWindow<UpgradeProgress10Dlg>(InstallerFace::Failed); }},
        {"update_download_not_opened",
         [](MainWindow &) { return installerWindow<UpgradeProgress10Dlg>(InstallerFace::NotOpened); }},
        {"update_download_required",
         [](MainWindow &) { return installerWindow<UpgradeProgressForce10Dlg>(InstallerFace::Downloading); }},
        {"update_download_required_failed",
         [](MainWindow &) { return installerWindow<UpgradeProgressForce10Dlg>(InstallerFace::Failed); }},
        {"update_check_progress", updateCheckProgress},
        {"update_check_tip", updateCheckTip},
        // Search result rows, as the fixture of the search page makes them.
        {"search_rows", searchRowsPlain},
        {"search_row_parsing", searchRowParsing},
        {"search_row_parse_failed", searchRowParseFailed},
        {"search_row_parse_failed_login", searchRowParseFailedLogin},
        {"search_row_quality_list", searchRowQualityList},
        {"search_rows_batch", searchRowsBatch},
        {"search_rows_downloaded", searchRowsDownloaded},
        {"search_rows_downloaded_batch", searchRowsDownloadedBatch},
        {"search_row_playing", searchRowPlaying},
        {"search_rows_banner", searchRowsBanner},
        {"search_quality_lines", searchQualityLines},
        // Results pages answered from the search-response fixtures.
        {"search_page_results", searchPageResults},
        {"search_page_nothing_found", searchPageNothingFound},
        {"search_page_nothing_found_link", searchPageNothingFoundLink},
        {"search_page_login", searchPageLogin},
        {"search_page_no_access", searchPageNoAccess},
        {"search_page_retry", searchPageRetry},
        {"search_page_no_more", searchPageNoMore},
        {"search_page_batch", searchPageBatch},
        {"search_page_batch_posts", searchPageBatchPosts},
        // List answers under their heads, and loading all pages for a batch.
        {"search_list_playlist", searchListPlaylist},
        {"search_list_channel", searchListChannel},
        {"search_list_account", searchListAccount},
        {"search_list_hashtag", searchListHashtag},
        {"search_batch_loading", searchBatchLoading},
        {"search_batch_load_failed", searchBatchLoadFailed},
        {"search_batch_show_all", searchBatchShowAll},
        // The batch selection page.
        {"search_batch_page", batchPageThreeRows},
        // The site browser's parse panel.
        {"browser_parse_loading", browserParseLoading},
        {"browser_parse_answer", browserParseAnswer},
        {"browser_parse_failed", browserParseFailed},
        // Last: its downloads go on while the tool ends.
        {"downloading_live_recording", liveRecordingList},
    };
    return screens;
}
