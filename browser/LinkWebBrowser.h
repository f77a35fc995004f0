#pragma once

#include "core/LanguageNotify.h"

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

class ArrowWidget;
class BallWd;
class LinkWebView;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QWebEnginePage;
class WebParseWd;

namespace Ui {
class LinkWebBrowser;
}

// One tab of the site browser. It holds one page of the web bridge by its
// page id and shows it in the web view all tabs share; it owns no view. Its
// own widget is the address row (back, forward, reload, the address field
// and the help button). Over the shared view it keeps, as children of the
// site browser (its parent's parent), the round parse button, its tip
// bubble and the parse panel; the ball of the fly-to-downloads animation
// lives on the main window. All of them go with the tab.
//
// Every tab hears the bridge's signals of every page and acts only on its
// own page id. 5000 ms after every load the parse button shakes (timer
// "shakeTimer", a child of the tab); 3000 ms after a YouTube or TikTok page
// has loaded, a script puts a log-in invitation beside the site's sign-in
// button (timer "loginTipTimer", a child of the tab, running the script
// only while the page is still the tab's). Pages of the own script server's
// host never show the parse button.
//
// A tab made without a shared view (or without a web bridge) only records
// the address it is asked to load: url() answers it and isBlank() is true
// until one was asked for. GUI thread.
class LinkWebBrowser : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    // `parent` is the site browser's tab container, whose parent is the
    // site browser; `second` is not used.
    LinkWebBrowser(LinkWebView *view, QWidget *second, QWidget *parent);
    explicit LinkWebBrowser(QWidget *parent = nullptr);
    ~LinkWebBrowser() override;

    // Loads the address into the tab's page, making the page first when
    // the tab has none (`newPage` clears the new page's history); returns
    // the page id. A "javascript:" address is never loaded.
    int loadUrl(const QString &url, bool newPage = false);
    // Adopts a page a site opened as a new tab; ignores anything but a page
    // of the bridge. The page the tab showed before (the last tab's, once
    // the browser has all its tabs) is closed: nothing keeps running unseen.
    void loadWebPage(QWebEnginePage *page);
    // Closes the tab's page in the bridge (the id stays) and hides the
    // parse button and the tip bubble.
    void stop();
    // True when the bridge has no address for the tab's page.
    bool isBlank() const;
    // The tab's address: the one last asked for or reached.
    QString url() const { return m_url; }
    int pageId() const { return m_pageId; }

    // Opens or closes the parse panel and gives the parse button its look.
    void showParseFloatWd(bool show);
    bool isParseFloatShown() const { return m_bParseShown; }
    // The parse panel covers the view (true) or floats beside the parse
    // button; nothing while the tab has no address.
    void parseShowFullScreen(bool full);
    bool isParseFullScreen() const { return m_bParseFullScreen; }

    // Screen rectangles of the help and parse buttons, following the main
    // window since the last resize.
    QRect getHelpBtnRect() const;
    QRect getParseBtnRect() const;
    // Places the parse button and its tip bubble, and the parse panel.
    void resizeParseBtn();
    void resizeParseWd();
    // The panel's rectangles in the site browser, floating and full screen.
    QRect parsePanelFloatingRect() const;
    QRect parsePanelFullScreenRect() const;
    // The floating widgets, for the site browser and tests.
    QPushButton *parseButton() const;
    ArrowWidget *tipBubble() const;
    WebParseWd *parsePanel() const;
    // Refreshes the view's loading indicator when `refresh` is set.
    void processLoadingState(bool refresh);

    void onLanguageChangedNotify() override;

    // The host of the own script server: the parse button stays away from
    // its pages.
    static QString vendorHost();
    // Text typed into the address field as the address to load.
    static QString typedTextToUrl(const QString &text);

public slots:
    void onParseBtnClicked();
    void onBallAnimation();
    void setVisible(bool visible) override;
    void onRetry();
    void onHideAndStopParse();
    void onHideWebParseWd();

signals:
    // Declared for the site browser; never emitted.
    void switchToHome();
    void switchToDownloadView();
    void parseUrl(QString url);
    void titleChanged(int page, const QString &title);
    void iconChanged(QIcon url);
    void pageLoaded();
    void backToBlank();
    // The help button was clicked.
    void showHelp();
    // Declared for the site browser; never emitted.
    void searchUrl(QString url);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

protected slots:
    void onReturnPressed();
    void onLinkEditClicked();

private slots:
    void onLoadFinished(int page, bool ok);
    void onLoadProgress(int page, int progress);
    void onLoadStarted(int page);
    void onIconChanged(int page, QIcon icon);
    void onTitleChanged(int page, QString title);
    void onUrlChanged(int page, QUrl url);
    void onBack();
    void onForward();
    void onReload();
    void onShakeWindow();

private:
    // The widget that holds the floating widgets: the site browser, or the
    // tab itself when it has no such grandparent.
    QWidget *host() const;
    bool hasWeb() const;
    bool isVendorUrl(const QString &url) const;
    // True while the bridge holds a page under the tab's id.
    bool pageAlive() const;
    void updateArrows();
    void startShakeTimer();
    void scheduleLoginTip(int page);
    void applyParseButtonLook(const QString &image);

    int m_pageId = -1;
    int m_progress = -1;
    int m_loadState = 0;
    QPointer<BallWd> m_ball;
    QPointer<ArrowWidget> m_tip;
    Ui::LinkWebBrowser *ui;
    QPointer<WebParseWd> m_parseWd;
    QString m_url;
    QString m_parseTipText;
    bool m_bParseFullScreen = false;
    QRect m_helpBtnRect;
    QRect m_parseBtnRect;
    QRect m_mainFrame;
    QPointer<LinkWebView> m_view;
    QPointer<QPushButton> m_parseBtn;
    bool m_bParseShown = false;
};
