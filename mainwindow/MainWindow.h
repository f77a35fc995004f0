#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSystemTrayIcon>

#include "mainwindow/CloseDecision.h"

class LRCMainWindow;
class MainMidWidget;
class OpenFrameWebviewClose;
class QMenu;
class QMenuBar;
class ShutdownSequence;
class QStackedWidget;
class QWidget;

// The main window while it exists (set by its constructor, cleared by its
// destructor), null otherwise. Float tips take it as their parent.
extern QWidget *g_mainWindow;

// The application's one top-level window. start-up constructs it after
// every service exists, installs it as an event filter on the application
// object (so it sees which windows a modal dialog blocks) and shows it, or,
// for a start at log-in, leaves only its tray icon visible.
//
// This first cut carries the page stack (the current lyrics page holds the
// lyrics workspace; the hidden download client's page holds the middle area,
// which owns the download model), the modal mask, the tray icon and the
// workspace's two questions before closing. GUI thread.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Marks the window as opened at log-in. Nothing else changes with it.
    void setAutoOpenApp(bool opened);
    bool isAutoOpenApp() const { return m_bAutoOpenApp; }

    // The lyrics workspace in the "lrc_page" page.
    LRCMainWindow *lrcMainWindow() const { return m_lrcMainWindow; }
    // The download client's middle area in the hidden "downloader_page".
    MainMidWidget *midWidget() const { return m_midWidget; }

    // Null when the desktop offers no system tray.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

    // The layer that dims the window while a modal window blocks it.
    QWidget *maskLayer() const { return m_maskLayer; }

    // Dims the window when a modal window blocks it (unless the blocking
    // window is a file dialog or a window that asks not to dim it) and
    // clears it when the block ends. Both events are consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The tray icon's picture: the brand's logo when the resources carry
    // one, otherwise one drawn in the brand's theme colour.
    static QIcon trayIconPicture();

    // --- closing -------------------------------------------------------------
    // The downloads question of the close sequence: true means closing goes
    // on. Without `force` a question already put counts as "Yes".
    bool showDownloadingTips(bool force);
    // Starts the shutdown (at most once per process) and returns at once;
    // the event, when there is one, is left accepted so the window closes.
    void processClose(QCloseEvent *event);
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

signals:
    // After every resize, with the geometry of the download client's page.
    void sMainWindowSizeChange(const QRect &rect);
    // Declared for the full-frame web page dialog; nothing emits it yet.
    void sCloseGiftWindow();

public slots:
    // A keyword searched on the lyrics search page enters the shared search
    // history when it holds more than white space.
    void onSearchKeyword(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Asks the workspace about unsaved lyrics, then about a running match;
    // either answer may keep the window open.
    void closeEvent(QCloseEvent *event) override;

public slots:
    // The download model asks for the large-download tip; this build shows
    // none.
    void onShowLargeDownloadTipWd(bool visible);

public slots:
    void onTrayActived(QSystemTrayIcon::ActivationReason reason);
    void onShowTrayWindow();
    // Tray "Exit": closes the window as the user's explicit wish to quit.
    void onTrayClose();
    // Shows the tray icon and minimises the window.
    void onShowTrayIcon();

    // A JSON message of the sister application: "show", "close" or
    // "showParsePage"; anything else is ignored.
    void onDataReceived(QString message);

    // Menu entries and links.
    void onOpenAboutDialog();
    void onShowUpgradeChecking();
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

private:
    void initTrayIcon();
    void initSysMenu();
    void initShutdown();
    // The answers the close sequence works from, asked of this window.
    CloseDecision::Answers closeAnswers();
    // The finishing step's first part: the exit page over the window, when
    // the advertisement data has one and it can be shown.
    void runExitPage();
    bool readPyVersion();
    // The version text of the title bar.
    void setShownVersion(const QString &text);
    void setMaskLayer(bool on);
    static bool isMaskWanted();

    QStackedWidget *m_stackedWidget = nullptr;
    LRCMainWindow *m_lrcMainWindow = nullptr;
    MainMidWidget *m_midWidget = nullptr;
    QWidget *m_maskLayer = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QMenuBar *m_menuBar = nullptr;
    ShutdownSequence *m_shutdown = nullptr;
    // Made when an exit page is to be shown.
    OpenFrameWebviewClose *m_exitPage = nullptr;
    bool m_bAutoOpenApp = false;
    bool m_bDownloadAsked = false;
    bool m_bTrayExit = false;
    bool m_bClosing = false;
};
