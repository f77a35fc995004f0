#pragma once

#include "engine/Search.h"
#include "mainwindow/CloseDecision.h"
#include "widgets/BaseDialog.h"
#include "widgets/OpenFrameWebviewClose.h"

#include <QJsonValue>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

class LRCMainWindow;
class LinkWebBoard;
class MainMidWidget;
class MainTitleWd;
class PlayerWidget;
class PlaylistWd;
class QMenu;
class QMenuBar;
class ShutdownSequence;
class QPushButton;
class QStackedWidget;
class SearchMusicHistoryList;
class VolumeWd;

// The main window (set by its constructor, never cleared). Dialogs, toasts
// and tips use it as parent and for centring.
extern QWidget *g_mainWindow;

// The application's one top-level window, built by start-up on its stack
// and kept until the event loop ends. It hosts the title bar above a stack of
// three pages: the download client's page (the middle area above a 60-pixel
// player bar), an empty page and the lyrics page with the lyrics workspace,
// which is current from construction on; nothing switches the stack, so the
// download client's page is built and live but never shown.
//
// Around the pages it owns the download page's play-queue and volume
// pop-ups, the search suggestion drop-down, the tray icon, the hidden exit
// web page, the title bar's clipboard watch (run at each change of the
// clipboard), a timer for the daily token log-in, three start-up single
// shots and the connections
// between the title bar, the middle area, the workspace, the singletons and
// its own slots. It dims itself while a modal window blocks it.
//
// The window is a frameless-capable dialog used with the native frame and
// title bar. GUI thread.
class MainWindow : public BaseDialog
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Marks the window as opened at log-in. Nothing else reads it.
    void setAutoOpenApp(bool opened);
    bool isAutoOpenApp() const { return m_bAutoOpenApp; }

    // The content frame's rectangle on screen.
    QRect getRect() const;

    MainTitleWd *titleWidget() const { return m_titleWd; }
    MainMidWidget *midWidget() const { return m_midWidget; }
    PlayerWidget *playerWidget() const { return m_playerWd; }
    LRCMainWindow *lrcMainWindow() const { return m_lrcMainWindow; }
    PlaylistWd *playlistWd() const { return m_playlistWd; }
    VolumeWd *volumeWd() const { return m_volumeWd; }
    SearchMusicHistoryList *historyList() const { return m_historyList; }
    OpenFrameWebviewClose *exitPage() { return &m_exitPage; }
    // Built whether or not the desktop shows a tray.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    bool isPlayerShown() const { return m_bShowPlayer; }
    // Epoch seconds of the last token log-in attempt (construction at first).
    qint64 lastLoginTime() const { return m_lastLoginTime; }
    // Single shot, due at the next token log-in (an hour ahead at most).
    QTimer &tokenLoginTimer() { return m_timer; }

    // The tray icon's picture: the brand's logo when the resources carry
    // one, otherwise one drawn in the brand's theme colour.
    static QIcon trayIconPicture();

    // The arithmetic of the window, for tests.
    // Seconds between token log-ins: the brand's setting, at least 10.
    static int tokenLoginInterval(int retrySeconds);
    // The site of a searched link: the first site whose domain the link
    // holds (case-sensitive), SiteNone for any other link.
    static Search::SiteType getSourceSite(QString link);
    // The search types of a playlist or a channel's lists.
    static bool isPlaylistOrChannel(QString type);
    // Top-left of the play-queue pop-up in window coordinates: its right and
    // bottom edges m pixels inside the window's, above the 60-pixel player
    // bar; m is 0 when the window is as wide as the primary screen, else 20.
    static QPoint playlistPosition(const QSize &window, const QSize &popup, int primaryScreenWidth);
    // Global top-left of the volume pop-up from the window's global
    // rectangle: 149 + k left of its right edge and 282 + k above its
    // bottom edge, k being 0 when maximised, else 18.
    static QPoint volumePosition(const QRect &windowGlobal, bool maximized);

    // Test seams. The clock in epoch seconds (the system clock when unset).
    static void setClock(std::function<qint64()> clock);
    // The delays of the start-up single shots: the update check (30000 ms),
    // the version event (5000 ms) and the first token log-in (10 ms).
    static void setStartupShotDelays(int updateCheckMs, int versionEventMs, int tryLoginMs);

    // --- closing -------------------------------------------------------------
    // The downloads question of the close sequence: true means closing goes
    // on. Without `force` a question already put counts as "Yes".
    bool showDownloadingTips(bool force);
    // Starts the shutdown (at most once per process) and returns at once;
    // the event, when there is one, is left accepted so the window closes.
    void processClose(QCloseEvent *event);
    // Ends the application in order without a question and without the
    // exit page (a signal, the session's end, a "close" message): the window
    // hides and the shutdown starts, also while a question is up (its loop
    // ends with the application's). A shutdown under way goes on.
    void quitApplication();
    // The desktop session is to end: true when the application agrees.
    // Without `mayAsk` it agrees at once; with it, the questions of the
    // tray's "Exit" are put (unsaved lyrics, a running match, running
    // downloads; neither the reminder nor the tray), and a declined one
    // answers false. Nothing ends here: the session's last message ends
    // the application (quitApplication()).
    bool agreeToSessionEnd(bool mayAsk);
    // The shutdown of this window; tests replace its steps.
    ShutdownSequence *shutdownSequence() const { return m_shutdown; }
    // A close question is being put (a further close is ignored meanwhile).
    bool isAskingToClose() const { return m_bClosing; }
    bool isTrayExit() const { return m_bTrayExit; }
    // The click address of the "Exit" advertisement, empty when there is
    // none: the page shown while the application quits.
    static QString exitPageUrl();

    // --- menu bar, tray and local-socket messages --------------------------
    QMenuBar *sysMenuBar() const { return m_menuBar; }
    QMenu *trayMenu() const { return m_trayMenu; }
    // Test seam: the wait before a window shown by a "show" message is
    // raised (1000 ms).
    static void setShowRaiseDelayMs(int ms);

    // --- dialogs ---------------------------------------------------------------
    // Test seam: whether a folder's volume has at least 10 % free (the
    // system's answer when unset). Forwards to set_free_space_check, so it
    // answers for every download start's free-space gate.
    static void setFreeSpaceCheck(std::function<bool(const QString &path)> check);

signals:
    // After every resize, with the middle area's geometry in its page.
    void sMainWindowSizeChange(QRect rect);
    void sOpenLoginDialog(QString email);
    void sOpenSignupDialog();
    void sOpenForgetPwdDialog();
    // Declared for the full-frame web page dialog; nothing emits it yet.
    void sCloseGiftWindow();

public slots:
    // Where the download fly-ball ends: the window's left + 77, top + 464.
    QPoint redBallAnimationEndPoint();
    // Shows or hides the download page's player bar and clears its
    // thumbnail.
    void onShowPlayer(bool show);
    void onPlaylistShow();
    void onPlaylistHide();
    void onVoiceCtrlClicked();
    // This build shows no large-download tip.
    void onShowLargeDownloadTipWd(bool visible);
    void moveDownloadTipWd();
    // One pass of the clipboard watch, then the token log-in when due.
    void on500Timeout();
    // The token log-in when it is due; then the timer is set for the next.
    void checkTokenLogin();

    // Account, update, about and web-page dialogs.
    void onLoginBtnClicked();
    void onOpenLoginDialog(QString email = QString());
    void onOpenSignupDialog();
    void onOpenForgetPwdDialog();
    void onOpenChangePwdDialog();
    void onUserResetPwd();
    void onUserChangePwd();
    void onOpenAboutDialog();
    // Opens the update offer once no question holds the input.
    void onNeedUpgrade();
    // The automatic update check, once per run.
    void onCheckUpdate();
    // The interactive update check of the menu.
    void onShowUpgradeChecking();
    void onWebJsNotify(QString key, QJsonValue value);
    void onOpenFullWebviewUrl(QString url);
    // A web page over the whole window, run modally until it is closed.
    void showFullWindowWebViewAndLoadUrl(QString url);
    // Hides the full-window web board and closes its page (there is none in
    // this build).
    void hideFullWindowWebView();
    // A close button for the full-window web board.
    QPushButton *newCloseButton();
    // The low-disk warning, when the download folder's volume has less than
    // 10 % free and the user has not turned it off.
    void showNoFreeDiskTips();

    // Search routing and the suggestion list. Every keyword or link
    // searched in the application: usage events, the middle area's search
    // page, the site search and the search history.
    void onSearchKeyword(QString text);
    void onShowAssociate(bool show);
    void onHistorySearchText(QString text);
    // Suggestions for the typed text, and the search history.
    void onAssociate(int callbackId, QString arrayJson);
    void onAssociateHistory(int callbackId, QString historyArrayJson);
    // Fills the drop-down under the title bar's search box and shows it
    // there, while the box has the focus.
    void showAssociate(QString jsonString, bool isSearchHistory);

    // A JSON message of the sister application: "show", "close" or
    // "showParsePage"; anything else is ignored.
    void onDataReceived(QString message);

    void onTrayActived(QSystemTrayIcon::ActivationReason reason);
    void onShowTrayWindow();
    // Tray "Exit": closes the window as the user's explicit wish to quit.
    void onTrayClose();
    // Shows the tray icon and minimises the window.
    void onShowTrayIcon();

    // Menu entries and links.
    void onHelpCenter();
    void onEmail();
    void onPasteLink();
    void onPauseAll();
    void onStartAll();
    void onOpenFileLocation();
    void onAbout();
    void onTwitter();
    void onFacebook();
    void onYoutube();
    void onCheckForUpdates();
    // Refreshes the script version shown in the title bar from the data
    // folder's ".link/version3.json", at once and six times more, 5000 ms
    // apart.
    void updatePyVersion();

protected:
    bool event(QEvent *event) override;
    // Dims the window when a modal window blocks it (unless a file dialog
    // exists among the top-level widgets, or a visible one asks not to dim
    // it) and clears it when the block ends. Both events are consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The close sequence: the workspace's unsaved edits and running match,
    // a running batch download, running downloads and the close reminder
    // decide between staying open, the tray and quitting.
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    // The required or the optional offer, as the update check found.
    void showUpgradeOffer();
    void connectTable();
    // Sets the token log-in timer for the next due log-in.
    void armTokenLogin();
    void initSysMenu();
    void initTrayIcon();
    void initShutdown();
    // The answers the close sequence works from, asked of this window.
    CloseDecision::Answers closeAnswers();
    // The finishing step's first part: the exit page over the window, when
    // the advertisement data has one and it can be shown.
    void runExitPage();
    bool readPyVersion();
    // The 30000 ms shot: the automatic check, then the version event.
    void runAutomaticUpdateCheck();
    // Moves a dialog so that it is centred over the window, within the
    // available area of its screen.
    void centreOver(QWidget *dialog) const;
    // Runs the dialog centred over the window unless `open` says one runs.
    template <typename Dialog>
    void runCentredOnce(bool &open);
    void movePlaylist();
    void syncHiddenPages();
    static bool isMaskWanted();
    static qint64 now();

    MainTitleWd *m_titleWd = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    MainMidWidget *m_midWidget = nullptr;
    QWidget *m_mainPlayerWd = nullptr;
    PlayerWidget *m_playerWd = nullptr;
    LRCMainWindow *m_lrcMainWindow = nullptr;
    PlaylistWd *m_playlistWd = nullptr;
    VolumeWd *m_volumeWd = nullptr;
    SearchMusicHistoryList *m_historyList = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QMenuBar *m_menuBar = nullptr;
    ShutdownSequence *m_shutdown = nullptr;
    QTimer m_timer;
    OpenFrameWebviewClose m_exitPage;
    LinkWebBoard *m_fullWebBoard = nullptr;
    QPushButton *m_closeButton = nullptr;
    // 64-bit: epoch seconds outgrow 32 bits in 2038.
    qint64 m_lastLoginTime = 0;
    bool m_bUpdateChecked = false;
    bool m_bUpgradeOfferWaiting = false;
    bool m_bDownloadAsked = false;
    bool m_bTrayExit = false;
    // quitApplication(): the shutdown shows no exit page.
    bool m_bQuitWithoutPage = false;
    // A close question is up.
    bool m_bClosing = false;
    bool m_bAutoOpenApp = false;
    bool m_bShowPlayer = false;
    bool m_bResetPwdOpen = false;
    bool m_bChangePwdOpen = false;
};
