#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSystemTrayIcon>

class LRCMainWindow;
class MainMidWidget;
class QMenu;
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

private slots:
    void onTrayActived(QSystemTrayIcon::ActivationReason reason);
    void onShowTrayWindow();
    void onTrayClose();

private:
    void initTrayIcon();
    void setMaskLayer(bool on);
    static bool isMaskWanted();

    QStackedWidget *m_stackedWidget = nullptr;
    LRCMainWindow *m_lrcMainWindow = nullptr;
    MainMidWidget *m_midWidget = nullptr;
    QWidget *m_maskLayer = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    bool m_bAutoOpenApp = false;
};
