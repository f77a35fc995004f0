/*
 * Builds the main window, connects its parts and routes searches, suggestions, log-in retries and
 * pop-up placement between them. setupForm creates the widgets first; the lyrics workspace and the
 * volume pop-up follow, and only then can connectTable link them all. Search requests from the
 * title bar, the middle area, the lyrics workspace, the history list and Pages meet in
 * onSearchKeyword, which chooses site and type and starts Search. Suggestions return from
 * Quarrioutil to showAssociate, which fills the list under the search box. The token log-in runs
 * on a single-shot timer that each check arms again.
 */
#include "mainwindow/MainWindow.h"

#include "account/User.h"
#include "browser/LinkWebBoard.h"
#include "browser/WebBridge.h"
#include "browser/WebCache.h"
#include "core/AppColor.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/IPCClient.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/SystemHelpers.h"
#include "downloads/PlaylistBox.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/Pages.h"
#include "mainwindow/ShutdownSequence.h"
#include "search/page/SearchMusicHistoryList.h"
#include "settings/Upgrade.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/ModalAnswer.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"
#include "workspace/player/VolumeWd.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSslSocket>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

// Null before the window is built and after it is destroyed, so readers have to test it, as
// redBallAnimationEndPoint does. The destructor clears it only if it still points at the window
// being destroyed.
QWidget *g_mainWindow = nullptr;

namespace {

// A window that must never dim the main window carries this dynamic
// property set to true.
const char *const kNoMaskProperty = "m_bNoUseMaskLayer";
const char *const kClearWebCacheKey = "cache/clear_web_cache_flag";
// The version the start-up analytics event names.
const char *const kProductVersion = "3.2.1";
// The token log-in timer looks at the wall clock at least this often
// (seconds), so that a sleep or a clock change delays a due log-in by an
// hour at most.
const qint64 kLongestLoginWaitS = 3600;
// Seconds. The lower bound tokenLoginInterval puts under the configured value.
const int kMinTokenLoginInterval = 10;
const int kPlayerBarHeight = 60;
// The smallest content frame: the title bar's 48 pixels above the lyrics
// workspace's 1184 x 676, with room to spare in width.
const int kFrameMinWidth = 1260;
// 48 + 676 = 724. The width leaves 1260 - 1184 = 76 pixels to spare.
const int kFrameMinHeight = 724;

// An empty function stands for the system clock. A replacement has to return whole seconds, the
// unit of the log-in interval.
std::function<qint64()> s_clock;
// Milliseconds, like the two below. The constructor reads them once, so setStartupShotDelays has
// to run before the window is built.
int s_updateCheckDelayMs = 30000;
int s_versionEventDelayMs = 5000;
int s_tryLoginDelayMs = 10;

// The names matter: the constructor finds "lrc_page" and "mainTitleWd" by them, and the title
// bar's style rule selects by name too.
QWidget *formWidget(const char *name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Giving the owner to the constructor installs the layout on it, so the owner must not have one
// yet. Spacing and margins are zeroed because the style's defaults would leave gaps between the
// parts.
template <typename Layout>
Layout *tightLayout(const char *name, QWidget *owner)
{
    auto *layout = new Layout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

void MainWindow::setClock(std::function<qint64()> clock)
{
    s_clock = std::move(clock);
}

void MainWindow::setStartupShotDelays(int updateCheckMs, int versionEventMs, int tryLoginMs)
{
    s_updateCheckDelayMs = updateCheckMs;
    s_versionEventDelayMs = versionEventMs;
    s_tryLoginDelayMs = tryLoginMs;
}

// Both the time of the last log-in and the timer's wait come from here, so a replaced clock
// governs the two together.
qint64 MainWindow::now()
{
    return s_clock ? s_clock() : QDateTime::currentSecsSinceEpoch();
}

MainWindow::MainWindow(QWidget *parent)
    : BaseDialog(parent, false)
    , m_exitPage(this)
{
    // The native frame and title bar. Set before the form is built: on a
    // window full of widgets, new flags take every one of them through its
    // style again.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    m_exitPage.hide();
    // Stays "1" while the window lives; the destructor then writes the real answer. A run that
    // ends without the destructor therefore leaves "1" behind.
    Config::Instance()->setConfigKeyValue(QLatin1String(kClearWebCacheKey), QStringLiteral("1"));

    setupForm();
    showCaption(false);
    setWindowTitle(AppInfo::Instance()->appName());

    // Found by the name setupForm gave it, so this cannot move above that call.
    QWidget *lrcPage = m_stackedWidget->findChild<QWidget *>(QStringLiteral("lrc_page"));
    m_stackedWidget->setCurrentWidget(lrcPage);
    m_lrcMainWindow = new LRCMainWindow(lrcPage);
    auto *lrcLayout = new QHBoxLayout(lrcPage);
    lrcLayout->setSpacing(0);
    lrcLayout->setContentsMargins(0, 0, 0, 0);
    lrcLayout->addWidget(m_lrcMainWindow);

    // A child of the window but in no layout: movePlaylist has to place it after each resize.
    m_playlistWd = new PlaylistWd(this);
    m_playlistWd->hide();
    m_mainPlayerWd->hide();

    g_mainWindow = this;
    setWindowTitle(AppInfo::Instance()->appName());

    // The selector names the container, so the gradient does not spread to the widgets inside it.
    // The lookup relies on the name given in setupForm.
    findChild<QWidget *>(QStringLiteral("mainTitleWd"))
        ->setStyleSheet(QStringLiteral("QWidget#mainTitleWd { background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,"
                                       "y2:0,stop:0 %1,stop:1 %2); }")
                            .arg(AppColor::Instance()->navGradientBegin(), AppColor::Instance()->navGradientEnd()));

    m_volumeWd = new VolumeWd(this);
    m_volumeWd->hide();
    CustomShadowEffect::showShadow(m_playlistWd);

    // Needs the lyrics workspace and the volume pop-up made above, since it connects both.
    connectTable();
    initSysMenu();
    // The content frame's minimum: the frame's own edges and, where the menu
    // bar sits inside the window (everywhere but macOS), the bar come on top
    // of the room the title bar and the workspace need, so that the
    // workspace keeps its full size.
    baseMainFrame->ensurePolished();
    // frameWidth() is one edge, hence twice. The style has been applied first, as it can change
    // this width and the bar's size hint. With an edge of 1 and a menu bar 22 high, the minimum
    // becomes 1262 x 748.
    const int edges = 2 * baseMainFrame->frameWidth();
    int menuBarHeight = 0;
#ifndef Q_OS_MACOS
    m_menuBar->ensurePolished();
    menuBarHeight = m_menuBar->sizeHint().height();
#endif
    // Replaces the provisional 1024 x 660 that setupForm set.
    baseMainFrame->setMinimumSize(kFrameMinWidth + edges, kFrameMinHeight + edges + menuBarHeight);

    connect(Upgrade::Instance(), &Upgrade::sNeedUpgrade, this, &MainWindow::onNeedUpgrade); // 33
    Upgrade::Instance()->m_dialogParent = this;

    // The window is the context of its single shots: none runs once it is
    // gone.
    QTimer::singleShot(s_updateCheckDelayMs, Qt::CoarseTimer, this, &MainWindow::runAutomaticUpdateCheck);
    QTimer::singleShot(s_versionEventDelayMs, Qt::CoarseTimer, this, [] {
        GAnalytics::instance()->sendEvent(QStringLiteral("product_version_%1").arg(QLatin1String(kProductVersion)));
    });
    // A precise timer suits the short delay; the coarse ones above may be off by about five
    // percent, which does not matter over seconds.
    QTimer::singleShot(s_tryLoginDelayMs, Qt::PreciseTimer, this, [] { User::Instance()->tryLogin(); });

    // Counts the window's start as a log-in, so the first token retry comes a full interval later
    // and does not run into the attempt scheduled above. It has to be set before armTokenLogin
    // reads it.
    m_lastLoginTime = now();

    connect(User::Instance(), &User::sUserResetPwd, this, &MainWindow::onUserResetPwd);          // 34
    connect(User::Instance(), &User::sUserChangePwd, this, &MainWindow::onUserChangePwd);        // 35
    connect(User::Instance(), &User::sShowLoginWindow, this, &MainWindow::onLoginBtnClicked);    // 36
    connect(DataManage::Instance(), &DataManage::sShowLargeDownloadTip, this,
            &MainWindow::onShowLargeDownloadTipWd);                                             // 37
    // The clipboard watch runs whenever the clipboard changes (queued: it
    // may open a modal dialog), and the token log-in timer only when one is
    // due: nothing wakes the idle window.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, m_titleWd, &MainTitleWd::timeOut,
            Qt::QueuedConnection);
    // One shot per wait, since the wait is worked out anew each time; checkTokenLogin arms the
    // timer again.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MainWindow::checkTokenLogin);                     // 38
    armTokenLogin();

    initTrayIcon();
    initShutdown();

    Config::Instance()->storeInstallTime();

    // Asking loads the TLS library, which the first frame does not need.
    QTimer::singleShot(0, this, [] {
        qDebug() << "[QSslSocket::supportsSsl()]" << (QSslSocket::supportsSsl() ? "true" : "false");
        qDebug() << "[QSslSocket::sslLibraryBuildVersionString()]" << QSslSocket::sslLibraryBuildVersionString();
    });

    // The window filters its own events, so eventFilter sees them before event() does.
    installEventFilter(this);

    // Connected before the connection to the server is opened, so that no data arrives unheard.
    connect(IPCClient::instance(), &IPCClient::sDataReceived, this, &MainWindow::onDataReceived); // 41
    IPCClient::instance()->connectToServer(QStringLiteral("Harlune"));
}

MainWindow::~MainWindow()
{
    // A shutdown task still waiting on its pool thread (the loop ended some
    // other way) reads the download model: it ends before the model goes.
    delete m_shutdown;
    m_shutdown = nullptr;
    // As a child it would go only after this body. Deleting it here takes the icon from the tray
    // while the members its slots use still exist.
    delete m_trayIcon;
    m_trayIcon = nullptr;
    m_timer.stop();
    if (m_fullWebBoard) {
        m_fullWebBoard->hide();
        m_fullWebBoard->closeCurrentPage();
    }
    Config::Instance()->setConfigKeyValue(QLatin1String(kClearWebCacheKey), WebCache::needToClearWebCache()
                                                                                   ? QStringLiteral("1")
                                                                                   : QStringLiteral("0"));
    // Dialogs and tips made after the window must not find it.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

// Builds the frame from top to bottom: the title bar's container, then the stack of pages. It
// creates m_titleWd, m_stackedWidget, m_midWidget, m_mainPlayerWd and m_playerWd, which the rest
// of the constructor relies on.
void MainWindow::setupForm()
{
    QFrame *frame = baseMainFrame;
    // The frame bears this name, not the window itself, so a style rule for #MainWindow reaches
    // the frame.
    frame->setObjectName(QStringLiteral("MainWindow"));
    frame->resize(1024, 660);
    frame->setMinimumSize(1024, 660);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMouseTracking(true);
    auto *rootLayout = tightLayout<QVBoxLayout>("verticalLayout", frame);

    QWidget *titleBox = formWidget("mainTitleWd", frame);
    titleBox->setMaximumHeight(48);
    titleBox->setMouseTracking(true);
    // Makes the plain container paint its background from the style sheet, which the gradient set
    // in the constructor needs.
    titleBox->setAttribute(Qt::WA_StyledBackground, true);
    auto *titleLayout = tightLayout<QHBoxLayout>("horizontalLayout", titleBox);
    m_titleWd = new MainTitleWd(titleBox);
    m_titleWd->setObjectName(QStringLiteral("titlewd"));
    // Equal minimum and maximum fix the bar at 48 pixels, the same limit its container has.
    m_titleWd->setMinimumHeight(48);
    m_titleWd->setMaximumHeight(48);
    m_titleWd->setMouseTracking(true);
    titleLayout->addWidget(m_titleWd);
    rootLayout->addWidget(titleBox);

    m_stackedWidget = new QStackedWidget(frame);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    rootLayout->addWidget(m_stackedWidget);

    QWidget *downloaderPage = formWidget("downloader_page", m_stackedWidget);
    auto *downloaderLayout = tightLayout<QVBoxLayout>("verticalLayout_2", downloaderPage);
    // Its pages are made when needed: the download client's page is never
    // shown.
    m_midWidget = new MainMidWidget(downloaderPage, MainMidWidget::PagesBuild::WhenNeeded);
    m_midWidget->setObjectName(QStringLiteral("mainMidWd"));
    m_midWidget->setMinimumSize(0, 0);
    m_midWidget->setMouseTracking(true);
    downloaderLayout->addWidget(m_midWidget);
    m_mainPlayerWd = formWidget("mainPlayerWd", downloaderPage);
    // playlistPosition subtracts the same constant to keep the playlist above this bar, so the two
    // have to change together.
    m_mainPlayerWd->setFixedHeight(kPlayerBarHeight);
    m_mainPlayerWd->setMouseTracking(true);
    auto *playerLayout = tightLayout<QHBoxLayout>("horizontalLayout_4", m_mainPlayerWd);
    m_playerWd = new PlayerWidget(m_mainPlayerWd);
    m_playerWd->setObjectName(QStringLiteral("playerwd"));
    m_playerWd->setMouseTracking(true);
    playerLayout->addWidget(m_playerWd);
    downloaderLayout->addWidget(m_mainPlayerWd);
    m_stackedWidget->addWidget(downloaderPage);

    // Page order is downloader 0, id3 1, lyrics 2. The constructor picks its page by name, so only
    // code that uses indexes depends on this order.
    m_stackedWidget->addWidget(formWidget("id3_page", m_stackedWidget));
    m_stackedWidget->addWidget(formWidget("lrc_page", m_stackedWidget));
}

// Connects the parts made so far. Several signals share a slot: the settings page can be asked for
// from three places, and onSearchKeyword has more sources still, so a change to such a slot
// reaches all of them.
void MainWindow::connectTable()
{
    MainTitleWd *title = m_titleWd;
    MainMidWidget *mid = m_midWidget;
    Pages *pages = Pages::Instance();

    connect(Playlist::Instance(), &Playlist::sShowPlayer, this, &MainWindow::onShowPlayer);          // 1
    connect(this, &MainWindow::sOpenForgetPwdDialog, this, &MainWindow::onOpenForgetPwdDialog);     // 2
    connect(this, &MainWindow::sOpenLoginDialog, this, &MainWindow::onOpenLoginDialog);             // 3
    connect(this, &MainWindow::sOpenSignupDialog, this, &MainWindow::onOpenSignupDialog);           // 4
    connect(title, &MainTitleWd::prePageClicked, mid, &MainMidWidget::onSwitchPrePage);             // 5
    connect(title, &MainTitleWd::backPageCkciked, mid, &MainMidWidget::onSwitchNextPage);           // 6
    connect(title, &MainTitleWd::sLoginBtnClicked, this, &MainWindow::onLoginBtnClicked);           // 7
    connect(title, &MainTitleWd::sShowSettingPage, mid, &MainMidWidget::onSettingPageShow);         // 8
    connect(DataManage::Instance(), &DataManage::sShowSettingPage, mid, &MainMidWidget::onSettingPageShow); // 9
    connect(pages, &Pages::sShowSettingPage, mid, &MainMidWidget::onSettingPageShow);               // 10
    connect(title, &MainTitleWd::sChangePwd, this, &MainWindow::onOpenChangePwdDialog);             // 11
    connect(title, &MainTitleWd::sKillSearchText, mid, &MainMidWidget::onKillSearchText);           // 12
    connect(mid, &MainMidWidget::hasPreQueue, title, &MainTitleWd::onPreBtnEnable);                 // 13
    connect(mid, &MainMidWidget::hasBackQueue, title, &MainTitleWd::onBackBtnEnable);               // 14
    connect(title, &MainTitleWd::searchKeyword, this, &MainWindow::onSearchKeyword);                // 15
    connect(title, &MainTitleWd::showAssociate, this, &MainWindow::onShowAssociate);                // 16
    // Only changes the text in the title bar; the signal that starts a search is the separate one
    // below.
    connect(mid, &MainMidWidget::updateSearchKeyWord, title, &MainTitleWd::onOtherSearchTextChanged); // 17
    connect(mid, &MainMidWidget::searchKeyword, this, &MainWindow::onSearchKeyword);                // 18
    connect(m_lrcMainWindow, &LRCMainWindow::sSearchKeyword, this, &MainWindow::onSearchKeyword);   // 19

    m_historyList = new SearchMusicHistoryList(this);
    // The search box has to keep the keyboard focus while the list is used, since showAssociate
    // drops its answers once the box has lost it.
    m_historyList->setFocusPolicy(Qt::NoFocus);
    // Slots of one signal run in the order of their connections: the search starts and the list
    // hides first, then the title bar takes over the text and gives up the focus.
    connect(m_historyList, &SearchMusicHistoryList::sSearchText, this, &MainWindow::onHistorySearchText); // 20
    connect(m_historyList, &SearchMusicHistoryList::sSearchText, title,
            &MainTitleWd::onOtherSearchTextChanged);                                                // 21
    m_historyList->hide();

    // Without an engine instance there are no suggestions, and the list simply stays hidden.
    if (Quarrioutil *quarrio = Quarrioutil::Instance()) {
        connect(quarrio, &Quarrioutil::sAssociate, this, &MainWindow::onAssociate);                 // 22
        connect(quarrio, &Quarrioutil::sAssociateHistory, this, &MainWindow::onAssociateHistory);   // 23
    }
    connect(m_playerWd, &PlayerWidget::playlistShow, this, &MainWindow::onPlaylistShow);            // 24
    connect(m_playerWd, &PlayerWidget::playlistHide, this, &MainWindow::onPlaylistHide);            // 25
    connect(m_playerWd, &PlayerWidget::sVoiceCtrlClicked, this, &MainWindow::onVoiceCtrlClicked);   // 26
    connect(m_volumeWd, &VolumeWd::changeCurrentVolume, m_playerWd, &PlayerWidget::onChangeCurrentVolume); // 27
    connect(m_playerWd, &PlayerWidget::notifyHistoryVolume, m_volumeWd, &VolumeWd::onNotifyHistoryVolume); // 28
    if (WebBridge *bridge = WebBridge::Instance())
        connect(bridge, &WebBridge::webJsNotify, this, &MainWindow::onWebJsNotify);                 // 29
    connect(pages, &Pages::sOpenFullWebviewUrl, this, &MainWindow::onOpenFullWebviewUrl);           // 30
    connect(pages, &Pages::sSearchPlaylistUrl, this, &MainWindow::onSearchKeyword);                 // 31
    connect(pages, &Pages::sOpenAboutDialog, this, &MainWindow::onOpenAboutDialog);                 // 32
}

void MainWindow::setAutoOpenApp(bool opened)
{
    m_bAutoOpenApp = opened;
}

QRect MainWindow::getRect() const
{
    // Includes the native title bar and border, which geometry() leaves out.
    return BaseDialog::frameGeometry();
}

QPoint MainWindow::redBallAnimationEndPoint()
{
    // Prefers the registered window and falls back to this one. A window whose geometry starts at
    // (100, 50) gives the point (177, 514).
    const QRect geometry = g_mainWindow ? g_mainWindow->geometry() : this->geometry();
    return QPoint(geometry.left() + 77, geometry.top() + 464);
}

void MainWindow::onShowPlayer(bool show)
{
    m_bShowPlayer = show;
    m_mainPlayerWd->setVisible(show);
    m_playerWd->setSnapshot(QPixmap());
}

// A configured 3 becomes 10 and 60 stays 60; zero and negative values also end up at 10, so the
// retries cannot run back to back.
int MainWindow::tokenLoginInterval(int retrySeconds)
{
    return std::max(retrySeconds, kMinTokenLoginInterval);
}

// The result is in the window's own coordinates. A 1260 x 800 window with a 300 x 400 pop-up on a
// 1920 screen has margin 20 and gives (940, 320). A window as wide as the screen counts as filling
// it: at 1920 x 800 the margin is 0 and the result (1620, 340).
QPoint MainWindow::playlistPosition(const QSize &window, const QSize &popup, int primaryScreenWidth)
{
    const int margin = window.width() == primaryScreenWidth ? 0 : 20;
    return QPoint(window.width() - popup.width() - margin,
                  window.height() - popup.height() - kPlayerBarHeight - margin);
}

// The result is in screen coordinates. QRect::right() is left + width - 1, so a 1260 x 800 window
// at (100, 100) has right 1359 and bottom 899: the pop-up goes to (1192, 599), or to (1210, 617)
// when maximised.
QPoint MainWindow::volumePosition(const QRect &windowGlobal, bool maximized)
{
    const int k = maximized ? 0 : 18;
    return QPoint(windowGlobal.right() - 149 - k, windowGlobal.bottom() - 282 - k);
}

void MainWindow::movePlaylist()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, -1 matches no window width, so the margin of 20 applies.
    const int screenWidth = screen ? screen->geometry().width() : -1;
    m_playlistWd->move(playlistPosition(size(), m_playlistWd->size(), screenWidth));
}

void MainWindow::onPlaylistShow()
{
    // Shown first, because the position depends on its size, which may settle only when it is
    // shown.
    m_playlistWd->show();
    movePlaylist();
}

void MainWindow::onPlaylistHide()
{
    m_playlistWd->hide();
}

void MainWindow::onVoiceCtrlClicked()
{
    m_volumeWd->show();
    m_volumeWd->setFocus(Qt::OtherFocusReason);
    // Takes the window's screen geometry, where the playlist is placed by the window's size alone.
    m_volumeWd->move(volumePosition(geometry(), isMaximized()));
    m_volumeWd->setFocus(Qt::OtherFocusReason);
}

void MainWindow::onShowLargeDownloadTipWd(bool visible)
{
    Q_UNUSED(visible)
}

void MainWindow::moveDownloadTipWd()
{
}

void MainWindow::on500Timeout()
{
    // Both calls bear repetition: the clipboard pass keeps its answers while the text is
    // unchanged, and the log-in check looks at the time elapsed.
    m_titleWd->timeOut();
    checkTokenLogin();
}

// Runs when the timer fires, which does not yet mean that a log-in is due: a long wait is cut into
// pieces, so the time elapsed is measured again here.
void MainWindow::checkTokenLogin()
{
    const int interval = tokenLoginInterval(AppInfo::Instance()->userTokenLoginRetrySecond());
    const qint64 current = now();
    // Strictly greater: with a last log-in at 1000 and an interval of 60, nothing happens at 1060
    // and the log-in is due at 1061.
    if (current - m_lastLoginTime > interval) {
        if (User::Instance()->isLogin())
            User::Instance()->tryLogin();
        // Moved on even if nobody is logged in, so the next look comes after a full interval and
        // not a second later.
        m_lastLoginTime = current;
    }
    // Needed on both paths: the timer is single-shot, and without this the checks would end.
    armTokenLogin();
}

// With a last log-in at 1000, an interval of 60 and the time at 1010, the wait is 1000 + 60 + 1 -
// 1010 = 51 s, which ends at 1061. An overdue log-in waits 1 s. Anything longer than an hour waits
// an hour, after which checkTokenLogin finds nothing due and arms the timer again.
void MainWindow::armTokenLogin()
{
    const int interval = tokenLoginInterval(AppInfo::Instance()->userTokenLoginRetrySecond());
    // The first whole second past the interval.
    const qint64 wait = qBound<qint64>(1, m_lastLoginTime + interval + 1 - now(), kLongestLoginWaitS);
    // The wait is at most 3600 s, so the milliseconds fit an int.
    m_timer.start(int(wait * 1000));
}

Search::SiteType MainWindow::getSourceSite(QString link)
{
    return Search::detectSite(link);
}

bool MainWindow::isPlaylistOrChannel(QString type)
{
    return type == QLatin1String("playlist") || type == QLatin1String("yt_channel_videos")
           || type == QLatin1String("yt_channel_shorts") || type == QLatin1String("yt_channel_streams");
}

void MainWindow::onSearchKeyword(QString keyword)
{
    // Converted first, so that the link and playlist tests below see the full address and not the
    // short one.
    const QString text = youtube_short_link_to_watch_url(keyword);
    const QString appName = AppInfo::Instance()->appName();
    GAnalytics *analytics = GAnalytics::instance();
    const QString searchType = m_midWidget ? m_midWidget->getSearchType() : QString();
    if (is_url(text)) {
        analytics->sendEvent(text.contains(site_host(SiteHost::InstagramDomain)) ? QStringLiteral("search_ins")
                                                                                 : QStringLiteral("search_url"));
    } else {
        analytics->sendEvent(QStringLiteral("search_keywords"));
        if (appName == QLatin1String("Nuvotta"))
            analytics->sendEvent(QStringLiteral("search_keywords_TT_Videos"));
        else if (searchType == QLatin1String("Videos") || searchType == QLatin1String("Music")
                 || searchType == QLatin1String("Shorts"))
            analytics->sendEvent(QStringLiteral("search_keywords_YT_%1").arg(searchType));
    }
    // Up to here only analytics events were sent, so an empty keyword leaves the pages and the
    // running search as they are.
    if (text.isEmpty())
        return;

    if (m_midWidget) {
        // Set before the page switch, so that the mode is in place when the page comes up.
        m_midWidget->m_searchMode = 1;
        m_midWidget->onToPage(2);
    }

    QString link = text;
    // Asks whether the whole playlist is wanted. Accepting appends the marker to the link;
    // refusing goes on with the link as it is. A link that already carries the marker is not asked
    // about again.
    if (is_playlist_video_url(link) && !link.contains(QLatin1String("CorvantisList=1"))) {
        PlaylistBox box(this);
        box.setUrl(link);
        if (ModalAnswer::exec(&box) == QDialog::Accepted)
            link += whole_list_marker();
    }
    const bool isLink = is_url(link);
    if (!isLink)
        analytics->sendEvent(QStringLiteral("User"), QStringLiteral("search_source"), QStringLiteral("search_type"),
                             QStringLiteral("youtube"));
    analytics->sendEvent(QStringLiteral("User"), QStringLiteral("search_os"), QStringLiteral("os_type"), os_version());
    analytics->sendEvent(QStringLiteral("User"), QStringLiteral("search_os"), QStringLiteral("app_version"),
                         AppInfo::Instance()->appVersion());

    Search *search = Search::Instance();
    // The old lists are cleared under the source that is current before this search, so this has
    // to come before sChangeSearchType.
    search->isLoopLoading = false;
    emit search->sClearAllList(search->getCurrentSource());

    // The defaults for a link: its site is then detected and the type stays "Videos". Keywords
    // keep YouTube, except for two brands with a site of their own, and take the type chosen in
    // the middle area.
    Search::SiteType site = Search::SiteYouTube;
    QString type = QStringLiteral("Videos");
    if (isLink) {
        site = getSourceSite(link);
    } else {
        if (appName == QLatin1String("Nuvotta"))
            site = Search::SiteTikTok;
        else if (appName == QLatin1String("Zorvik"))
            site = Search::SiteAdult;
        type = searchType;
    }
    // Announced before the search begins, so that listeners know the site and type when results
    // arrive.
    emit search->sChangeSearchType(site, type);
    search->beginSearch(link, site, type);

    // Saves the text without the whole-list marker, which was added only to link. Text made of
    // white space alone is not saved.
    if (!text.simplified().isEmpty()) {
        if (Quarrioutil *quarrio = Quarrioutil::Instance())
            quarrio->SaveAssociateHistory(text);
    }
}

void MainWindow::onAssociate(int callbackId, QString jsonString)
{
    Q_UNUSED(callbackId)
    showAssociate(jsonString, false);
}

void MainWindow::onAssociateHistory(int callbackId, QString jsonString)
{
    Q_UNUSED(callbackId)
    showAssociate(jsonString, true);
}

void MainWindow::showAssociate(QString jsonString, bool isSearchHistory)
{
    // Answers arrive some time after the request, so they count only while the search box still
    // has the focus; otherwise a list would open under a box the user has left.
    QWidget *box = m_titleWd ? m_titleWd->searchEditWd() : nullptr;
    if (!box || QApplication::focusWidget() != box)
        return;
    auto *edit = qobject_cast<QLineEdit *>(box);
    // Suggestions for typed text are dropped if the box has been emptied since. The history is
    // meant for an empty box as well, so it passes.
    if (!isSearchHistory && (!edit || edit->text().simplified().isEmpty()))
        return;
    QJsonArray array;
    // Unreadable or empty answers change nothing: a list that is already open keeps its texts.
    if (parse_json_array(jsonString, &array) < 0 || array.isEmpty())
        return;
    QVector<QString> texts;
    texts.reserve(array.size());
    for (const QJsonValue &value : qAsConst(array))
        texts << value.toString();
    m_historyList->setTexts(isSearchHistory, texts);
    // The list is placed only when it opens; while it is visible, new answers just replace its
    // texts.
    if (m_historyList->isHidden()) {
        // The list is a child of the window, so the box's corner is mapped into the window. A box
        // 30 high at (400, 9) has its last row at y = 38 and puts the list at (400, 43), as wide
        // as the box.
        const QPoint bottomLeft = box->mapTo(this, QPoint(0, box->height() - 1));
        m_historyList->setGeometry(bottomLeft.x(), bottomLeft.y() + 5, box->width(), m_historyList->height());
        m_historyList->show();
        // Siblings created later would otherwise cover it.
        m_historyList->raise();
    }
}

void MainWindow::onShowAssociate(bool show)
{
    // The title bar passes only false; the list opens through showAssociate, once there are texts
    // to show.
    m_historyList->setVisible(show);
}

void MainWindow::onHistorySearchText(QString text)
{
    onSearchKeyword(text);
    m_historyList->hide();
}

bool MainWindow::event(QEvent *event)
{
    // Calls QWidget's version directly, so any event() that BaseDialog has is passed over.
    return QWidget::event(event);
}

// Qt sends WindowBlocked when a modal dialog blocks this window and WindowUnblocked when it is
// free again. Both stop here, so event() does not see them.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
        if (isMaskWanted())
            setMaskLayer(true, false);
        return true;
    case QEvent::WindowUnblocked:
        // Taken off without asking isMaskWanted(): the windows may have changed since the mask was
        // put on, and it must not stay behind.
        setMaskLayer(false, false);
        return true;
    default:
        return BaseDialog::eventFilter(watched, event);
    }
}

// Decides whether the window is dimmed behind a modal dialog. One exception among the top-level
// windows is enough to refuse. A QFileDialog counts even while hidden, whereas a window with the
// property counts only while visible.
bool MainWindow::isMaskWanted()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<QFileDialog *>(window))
            return false;
        if (window->isVisible() && window->property(kNoMaskProperty).toBool())
            return false;
    }
    return true;
}

void MainWindow::syncHiddenPages()
{
    // The stack lays out only its current page; the hidden pages, the live
    // download client's page among them, follow its size so that what they
    // report and show fits the window.
    QWidget *current = m_stackedWidget->currentWidget();
    for (int i = 0; i < m_stackedWidget->count(); ++i) {
        QWidget *page = m_stackedWidget->widget(i);
        // Pages that already have the right geometry are skipped, which saves laying them out
        // again.
        if (page == current || page->geometry() == current->geometry())
            continue;
        page->setGeometry(current->geometry());
        // Qt does not lay out hidden widgets by itself. invalidate() drops the cached sizes and
        // activate() places the children at once, so their geometry can be read right afterwards.
        if (QLayout *layout = page->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, as the steps below work from the new size.
    BaseDialog::resizeEvent(event);
    syncHiddenPages();
    movePlaylist();
    AutoCloseFloatTip::closeHowToDownloadToolTip();
    AutoCloseFloatTip::closeBatchDownloadToolTip();
    // Sent after syncHiddenPages: the middle area sits on a page that may be hidden, and its
    // geometry would otherwise still be the old one.
    emit sMainWindowSizeChange(m_midWidget->geometry());
}

// Uses the brand's logo if the resource exists; otherwise draws a disc in the theme colour with
// the first letter of the application name.
QIcon MainWindow::trayIconPicture()
{
    const QString logo = QStringLiteral(":/image/logo/%1/logo_2x.png").arg(brandKey());
    if (QFile::exists(logo))
        return QIcon(logo);

    QColor theme(AppColor::Instance()->appTheme());
    // An unreadable theme colour would leave the disc without a proper fill, so a fixed blue takes
    // its place.
    if (!theme.isValid())
        theme = QColor(81, 177, 243);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme);
    // A disc of 60 in a picture of 64 leaves 2 pixels on each side for the smoothed edge.
    painter.drawEllipse(QRectF(2, 2, 60, 60));
    QFont font = painter.font();
    font.setPixelSize(38);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, AppInfo::Instance()->appName().left(1));
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    painter.end();
    return QIcon(pixmap);
}

void MainWindow::initTrayIcon()
{
    // Built whether or not the desktop shows a tray: a tray may come later,
    // and the application never quits only because its last window closed.
    m_trayIcon = new QSystemTrayIcon(trayIconPicture(), this);
    m_trayIcon->setToolTip(AppInfo::Instance()->appName());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActived);

    QFont menuFont = QApplication::font();
    menuFont.setPointSizeF(8.0);
    // setContextMenu() does not take ownership of the menu, so the window as parent frees it.
    m_trayMenu = new QMenu(this);
    m_trayMenu->setStyleSheet(QStringLiteral("QMenu { background-color: rgb(255, 255, 255); }"
                                             "QMenu::item:selected { background-color: rgb(40, 40, 40); }"));
    QAction *show = m_trayMenu->addAction(tr("Show Window"), this, &MainWindow::onShowTrayWindow);
    QAction *exit = m_trayMenu->addAction(tr("Exit"), this, &MainWindow::onTrayClose);
    // The font is set on each action, which leaves the application's own font as it is.
    show->setFont(menuFont);
    exit->setFont(menuFont);
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayIcon->show();
    // Applies to the whole application: from here on, ending it takes an explicit quit.
    QApplication::setQuitOnLastWindowClosed(false);
}
