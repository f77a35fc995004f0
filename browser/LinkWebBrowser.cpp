/*
 * Runs one browser tab: the address row, the page it holds in the shared web bridge, and the
 * floating parse button, panel and tip. loadUrl() or loadWebPage() gives the tab a page id; the
 * bridge then signals for its pages by id, and the slots here drop those of other tabs before
 * updating arrows, address, progress and the log-in invitation. Showing the tab puts its page back
 * into the view. The floating widgets may live in an outer widget, so their visibility, position
 * and deletion are handled by hand here.
 */
#include "browser/LinkWebBrowser.h"
#include "ui_LinkWebBrowser.h"

#include "browser/JsString.h"
#include "browser/LinkWebEnginePage.h"
#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"
#include "browser/WebParseWd.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkHelpers.h"
#include "core/LinkTranslatorManage.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Pages.h"
#include "widgets/ArrowWidget.h"
#include "widgets/BallWd.h"
#include "widgets/BaseDialog.h"
#include "widgets/OwnedSingleShot.h"

#include <QDebug>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWebEnginePage>

namespace {

// Used both in style sheets and, quoted as a script string, in the log-in invitation, so it must
// stay a colour that both accept.
const char kAccent[] = "rgba(28, 141, 252, 1)";
// The parse button's tool tips, translated when shown.
const char kFastDownloadTip[] = QT_TRANSLATE_NOOP("LinkWebBrowser", "Fast Download button");
const char kCloseTip[] = QT_TRANSLATE_NOOP("LinkWebBrowser", "Close");
const int kShakeDelayMs = 5000;
const int kShakeDurationMs = 2500;
const int kShakeAmplitude = 12;
const int kLoginTipDelayMs = 3000;
// The parse button ends this far left of the tab's right edge, and below
// the tab's bottom edge in the site browser, where the tab begins lower.
const int kParseBtnRightInset = 67;
const int kParseBtnBottomBelow = 14;
const int kTipHalfHeight = 45;
const int kParsePanelWidth = 538;
const int kParsePanelHeight = 475;
const int kParsePanelGap = 15;

const char kParseButtonStyle[] = "QPushButton#link_parsebtn {\n"
                                 "border-radius:28px; \n"
                                 "background-color: transparent; \n"
                                 "border: 0; \n"
                                 "image: url(:/image/%1); \n"
                                 "}\n"
                                 "QPushButton#link_parsebtn:hover\n"
                                 "{\n"
                                 "border-color: #00ffffff; \n"
                                 "border-width: 2px 1px 1px 2px; \n"
                                 "}\n"
                                 "QPushButton#link_parsebtn:pressed\n"
                                 "{\n"
                                 "border-color: #00ffffff; \n"
                                 "border-width: 2px 2px 2px 2px; \n"
                                 "}";

// The log-in invitation beside a site's sign-in elements: %1 the message,
// %2 the colour, %3 the text of its button, each a script string literal.
// The two sites differ only in how their sign-in elements are found.
QString loginTipScript(bool tiktok)
{
    // The selector is pasted into the script as code, so it carries its own single quotes and uses
    // double quotes only inside them.
    const QString selector = tiktok ? QStringLiteral("'[id*=\"header-login-button\"]'")
                                    : QStringLiteral("'[aria-label][href*=\"/ServiceLogin\"]'");
    // The script adds one tip to each element the selector finds and does nothing when it finds
    // none. %2 appears three times, once joined to '6px solid ', so it has to be a string literal.
    // The arrow's offset is half the element's width: an element 100 pixels wide gives "50px".
    return QStringLiteral(R"((function () {
    var font = document.createElement('link');
    font.rel = 'stylesheet';
    font.href = 'https://fonts.googleapis.com/css2?family=Poppins:wght@400;500&display=swap';
    if (document.head)
        document.head.appendChild(font);
    var elements = document.querySelectorAll()")
        + selector + QStringLiteral(R"();
    for (var i = 0; i < elements.length; ++i) {
        var element = elements[i];
        var tip = document.createElement('div');
        tip.innerText = %1;
        tip.style.position = 'absolute';
        tip.style.background = %2;
        tip.style.color = 'white';
        tip.style.borderRadius = '8px';
        tip.style.right = '-13px';
        tip.style.display = 'block';
        tip.style.width = '210px';
        tip.style.padding = '20px 24px 24px 20px';
        tip.style.textAlign = 'center';
        tip.style.wordWrap = 'break-word';
        tip.style.whiteSpace = 'normal';
        tip.style.fontSize = '14px';
        tip.style.fontWeight = '400';
        tip.style.lineHeight = '24px';
        tip.style.fontFamily = 'Poppins';
        var button = document.createElement('button');
        button.innerText = %3;
        button.style.marginTop = '16px';
        button.style.padding = '6px 20px';
        button.style.background = '#FFFFFF';
        button.style.color = %2;
        button.style.border = 'none';
        button.style.borderRadius = '4px';
        button.style.fontFamily = 'Poppins';
        button.style.fontSize = '14px';
        button.style.lineHeight = '16px';
        button.style.fontWeight = '500';
        button.style.cursor = 'pointer';
        button.style.height = '28px';
        button.style.minWidth = '88px';
        tip.appendChild(button);
        var arrow = document.createElement('div');
        arrow.style.position = 'absolute';
        arrow.style.top = '-6px';
        arrow.style.right = (element.offsetWidth / 2) + 'px';
        arrow.style.width = '0';
        arrow.style.height = '0';
        arrow.style.borderLeft = '6px solid transparent';
        arrow.style.borderRight = '6px solid transparent';
        arrow.style.borderBottom = '6px solid ' + %2;
        tip.appendChild(arrow);
        element.style.position = 'relative';
        element.appendChild(tip);
        tip.style.top = '48px';
    }
})();)");
}

// An address that would run script in the page shown: what the bridge
// hands the engine is the address as QUrl reads it.
bool isScriptAddress(const QString &url)
{
    // The address is tested as given and trimmed, so leading blanks do not hide the scheme;
    // "JavaScript:x" counts as well as "javascript:x".
    for (const QString &text : {url, url.trimmed()}) {
        if (QUrl(text).scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

LinkWebBrowser::LinkWebBrowser(QWidget *parent)
    : LinkWebBrowser(nullptr, nullptr, parent)
{
}

LinkWebBrowser::LinkWebBrowser(LinkWebView *view, QWidget *second, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LinkWebBrowser)
    , m_view(view)
{
    // The second widget is accepted but not used. setupUi() has to run before the lines below,
    // which read the widgets it makes.
    Q_UNUSED(second)
    ui->setupUi(this);
    ui->llink_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Appended rather than set, so that the rules from the form stay in force.
    ui->link_dw_containwd->setStyleSheet(ui->link_dw_containwd->styleSheet()
                                         + QStringLiteral("QPushButton#link_helpbtn:hover { background: %1; }")
                                               .arg(QLatin1String(kAccent)));
    ui->link_helpbtn->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/image/sites_tabs_help_%1.png)}     "
                       "QPushButton#link_helpbtn:hover {background: %2; }")
            .arg(brandKey(), QLatin1String(kAccent)));

    // The host is looked up from the parents the tab has now, and the floating widgets stay
    // children of it; a tab built without a grandparent hosts them itself.
    QWidget *floating = host();
    m_tip = new ArrowWidget(floating);
    m_tip->setDerection(ArrowWidget::right);
    m_tip->hide();
    m_tip->setText(tr("Click here to download music & video"));

    m_parseWd = new WebParseWd(floating);
    m_parseWd->setVisible(m_bParseShown);

    m_parseBtn = new QPushButton(floating);
    m_parseBtn->setObjectName(QStringLiteral("link_parsebtn"));
    m_parseBtn->setGeometry(504, 290, 56, 56);
    m_parseBtn->setCursor(Qt::PointingHandCursor);
    m_parseBtn->hide();
    m_parseTipText = QLatin1String(kFastDownloadTip);
    m_parseBtn->setToolTip(format_tooltip_text(tr(kFastDownloadTip)));
    m_parseBtn->setProperty("state", QStringLiteral("download"));
    applyParseButtonLook(QStringLiteral("parse_btn_download\\@2x_%1.png").arg(brandKey()));

    // The ball is a child of the main window rather than of the tab, hence its explicit deletion
    // in the destructor.
    m_ball = new BallWd(g_mainWindow);
    m_ball->init(nullptr);

    connect(ui->link_prebtn, &QPushButton::clicked, this, &LinkWebBrowser::onBack);
    connect(ui->link_forwardkbtn, &QPushButton::clicked, this, &LinkWebBrowser::onForward);
    connect(ui->link_refreshbtn, &QPushButton::clicked, this, &LinkWebBrowser::onReload);
    connect(m_parseBtn, &QPushButton::clicked, this, &LinkWebBrowser::onParseBtnClicked);
    connect(ui->llink_input, &QLineEdit::returnPressed, this, &LinkWebBrowser::onReturnPressed);
    connect(ui->llink_input, &FocusLineEdit::clicked, this, &LinkWebBrowser::onLinkEditClicked);
    connect(ui->link_helpbtn, &QPushButton::clicked, this, &LinkWebBrowser::showHelp);
    connect(m_parseWd, &WebParseWd::sHideAndStopParse, this, &LinkWebBrowser::onHideAndStopParse);
    connect(m_parseWd, &WebParseWd::sHideWd, this, &LinkWebBrowser::onHideWebParseWd);

    // These connections are made only here, so the bridge has to exist before the tab does. Its
    // signals carry a page id, which each slot compares with the tab's own.
    if (WebBridge *bridge = WebBridge::Instance()) {
        connect(bridge, &WebBridge::loadFinished, this, &LinkWebBrowser::onLoadFinished);
        connect(bridge, &WebBridge::loadProgress, this, &LinkWebBrowser::onLoadProgress);
        connect(bridge, &WebBridge::loadStarted, this, &LinkWebBrowser::onLoadStarted);
        connect(bridge, &WebBridge::iconChanged, this, &LinkWebBrowser::onIconChanged);
        connect(bridge, &WebBridge::titleChanged, this, &LinkWebBrowser::onTitleChanged);
        connect(bridge, &WebBridge::urlChanged, this, &LinkWebBrowser::onUrlChanged);
    }
}

LinkWebBrowser::~LinkWebBrowser()
{
    // These widgets may belong to the host or the main window and would outlive the tab. A pointer
    // whose widget its parent has already destroyed reads null, and deleting null does nothing.
    delete m_parseBtn.data();
    delete m_parseWd.data();
    delete m_tip.data();
    delete m_ball.data();
    delete ui;
}

QWidget *LinkWebBrowser::host() const
{
    // Goes two parents up. As children of that widget the button, tip and panel can reach beyond
    // the tab's edges, where children of the tab would be clipped.
    QWidget *container = parentWidget();
    QWidget *siteBrowser = container ? container->parentWidget() : nullptr;
    return siteBrowser ? siteBrowser : const_cast<LinkWebBrowser *>(this);
}

QPushButton *LinkWebBrowser::parseButton() const
{
    return m_parseBtn;
}

ArrowWidget *LinkWebBrowser::tipBubble() const
{
    return m_tip;
}

WebParseWd *LinkWebBrowser::parsePanel() const
{
    return m_parseWd;
}

bool LinkWebBrowser::hasWeb() const
{
    return m_view && WebBridge::Instance();
}

QString LinkWebBrowser::vendorHost()
{
    return QUrl(Endpoints::origin(Endpoints::Script)).host();
}

bool LinkWebBrowser::isVendorUrl(const QString &url) const
{
    // Without the empty test a missing host would match every address, because an empty text is
    // found at position 0.
    const QString host = vendorHost();
    return !host.isEmpty() && url.indexOf(host) >= 0;
}

bool LinkWebBrowser::pageAlive() const
{
    // The id can outlast its page: stop() closes the page but leaves m_pageId as it was. Code that
    // reloads the page, runs script in it or switches to it asks here first.
    WebBridge *bridge = WebBridge::Instance();
    return bridge && m_pageId != -1 && bridge->getPage(m_pageId, false);
}

QString LinkWebBrowser::typedTextToUrl(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return WebBridge::getUrl(WebBridge::kSitesPageId);
    // Typed script is text like any other, not an address to run.
    if (!typed.contains(QLatin1String("://")) || isScriptAddress(typed))
        return tr("http://") + typed;
    return typed;
}

bool LinkWebBrowser::isBlank() const
{
    // With a web view the bridge's address for the page decides; m_url counts only without one.
    if (!hasWeb())
        return m_url.isEmpty();
    return WebBridge::Instance()->url(m_pageId).isEmpty();
}

// ---- loading ----------------------------------------------------------------

int LinkWebBrowser::loadUrl(const QString &url, bool newPage)
{
    // Addresses come from our pages, results, servers and the address
    // field: only web addresses load into a tab (an empty one gives it a
    // blank page). A script address would run in the page shown, a file
    // address would show a file of this machine.
    if (!url.isEmpty() && !is_web_address(url)) {
        // Only the scheme, cut to 32 characters, is logged, not the address. A refusal leaves the
        // tab's page and state untouched.
        qWarning() << "[LinkWebBrowser] only web addresses are loaded; refused the scheme"
                   << QUrl(url).scheme().left(32);
        return m_pageId;
    }
    // Progress -1 means none reported yet. The load state runs 0 for requested, 1 for started, 2
    // for progress received, 3 for finished.
    m_progress = -1;
    m_loadState = 0;
    // The home page appears as an empty address field.
    ui->llink_input->setText(url == WebBridge::getUrl(WebBridge::kHomePageId) ? QString() : url);
    showParseFloatWd(false);
    m_tip->hide();
    // Stored before the bridge is called, so that a urlChanged with the same address finds nothing
    // to update.
    m_url = url;
    if (hasWeb()) {
        WebBridge *bridge = WebBridge::Instance();
        // A page the tab closed is not loaded into (nor made again under
        // its id): the tab takes a new one.
        if (m_pageId != -1 && !pageAlive())
            m_pageId = -1;
        if (m_pageId == -1) {
            // Until this call returns, m_pageId is -1 and the slots drop the bridge's signals. The
            // parse button is not touched on this path; the shake timer or setVisible() brings it
            // up.
            m_pageId = bridge->loadUrl(m_view, url, false, newPage);
        } else {
            m_parseBtn->setVisible(!isVendorUrl(m_url));
            bridge->loadUrl(m_view, m_pageId, url);
        }
    }
    // Sent once the load has been requested, not when it has finished, and also when there is no
    // web view.
    emit pageLoaded();
    if (hasWeb())
        startShakeTimer();
    return m_pageId;
}

void LinkWebBrowser::loadWebPage(QWebEnginePage *page)
{
    // A null page or one of another class is ignored, because only a LinkWebEnginePage carries a
    // bridge page id.
    auto *linkPage = qobject_cast<LinkWebEnginePage *>(page);
    if (!linkPage)
        return;
    m_progress = -1;
    m_loadState = 0;
    showParseFloatWd(false);
    m_tip->hide();
    if (m_pageId != -1)
        m_parseBtn->show();
    // The old id is kept aside because m_pageId has to name the new page before its signals can
    // get through. The address field follows when the bridge reports the new page's address.
    const int previous = m_pageId;
    m_pageId = linkPage->getPageId();
    if (m_view)
        m_view->setCurrentPage(linkPage);
    // The previous page may be the very page whose window.open is being
    // answered (the engine adopts the new page once this returns): it goes
    // later, not now.
    if (previous != -1 && previous != m_pageId) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->deleteLater(previous);
    }
    startShakeTimer();
}

void LinkWebBrowser::stop()
{
    // The id is not reset here; onBack() does that itself, and other callers rely on pageAlive()
    // to notice the closed page.
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->closePage(m_pageId);
    m_parseBtn->hide();
    m_tip->hide();
    qDebug() << "[link_parsebtn stop]";
}

void LinkWebBrowser::startShakeTimer()
{
    // The delay counts from the request, so the button may shake before the page has finished
    // loading.
    startOwnedSingleShot(this, QStringLiteral("shakeTimer"), kShakeDelayMs, [this] { onShakeWindow(); });
}

void LinkWebBrowser::onReturnPressed()
{
    const QString url = typedTextToUrl(ui->llink_input->text());
    // The flag is cleared as well as the panel hidden, because onLoadFinished() and setVisible()
    // restore the panel from it.
    m_bParseShown = false;
    showParseFloatWd(false);
    m_parseWd->hide();
    loadUrl(url, false);
    // loadUrl() returns before its own signal when it refuses an address; this one is sent in that
    // case too.
    emit pageLoaded();
}

void LinkWebBrowser::onLinkEditClicked()
{
}

void LinkWebBrowser::updateArrows()
{
    // Both arrows are disabled when there is no bridge.
    WebBridge *bridge = WebBridge::Instance();
    ui->link_prebtn->setEnabled(bridge && bridge->canGoBack(m_pageId));
    ui->link_forwardkbtn->setEnabled(bridge && bridge->canGoForward(m_pageId));
}

void LinkWebBrowser::onBack()
{
    WebBridge *bridge = WebBridge::Instance();
    if (bridge && bridge->canGoBack(m_pageId)) {
        bridge->back(m_pageId);
    } else {
        // Nothing to go back to: the tab is blank again.
        stop();
        // Reset only after stop(), which needs the id to close the page. From here on the slots
        // ignore the bridge's signals until the tab gets a new page.
        m_pageId = -1;
        ui->llink_input->clear();
        ui->link_prebtn->setEnabled(false);
        ui->link_forwardkbtn->setEnabled(false);
        m_parseBtn->hide();
        emit backToBlank();
    }
    m_bParseShown = false;
    showParseFloatWd(false);
}

void LinkWebBrowser::onForward()
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->forward(m_pageId);
    m_bParseShown = false;
    showParseFloatWd(false);
}

void LinkWebBrowser::onReload()
{
    // A tab without a page reloads whatever the view holds; a tab with a live page goes through
    // the bridge below. The two cases exclude each other, since pageAlive() is false for -1.
    if (m_pageId == -1 && m_view)
        m_view->reload();
    m_bParseShown = false;
    showParseFloatWd(false);
    m_parseWd->hide();
    // A page the tab closed is not made again.
    if (pageAlive())
        WebBridge::Instance()->reload(m_pageId);
}

void LinkWebBrowser::onRetry()
{
    // A tab in the background leaves its page alone.
    if (isVisible() && pageAlive())
        WebBridge::Instance()->reload(m_pageId);
}

// ---- the bridge's signals -------------------------------------------------------

void LinkWebBrowser::onLoadStarted(int page)
{
    // The second test is needed because a tab without a page also has the id -1 and would
    // otherwise accept a signal carrying -1.
    if (page != m_pageId || page == -1)
        return;
    m_loadState = 1;
    // Loading is shown for progress 0 to 98. Right after loadUrl() progress is -1, so nothing is
    // shown until the first report; 99 and 100 count as done.
    if (isVisible() && m_view)
        m_view->showLoading(m_progress >= 0 && m_progress < 99, m_progress);
}

void LinkWebBrowser::onLoadProgress(int page, int progress)
{
    if (page != m_pageId || page == -1)
        return;
    // Recorded for a hidden tab too, so that setVisible() can show the right state later; only the
    // visible tab may draw on the view.
    m_progress = progress;
    m_loadState = 2;
    if (isVisible() && m_view)
        m_view->showLoading(m_progress >= 0 && m_progress < 99, m_progress);
}

void LinkWebBrowser::onLoadFinished(int page, bool ok)
{
    Q_UNUSED(ok)
    if (page != m_pageId || page == -1)
        return;
    // A failed load is treated like a successful one, the log-in invitation included.
    updateArrows();
    showParseFloatWd(m_bParseShown);
    // State 3 overrides the last progress value: a load that ended at 40 is not shown as still
    // loading when the tab is shown again.
    m_loadState = 3;
    if (isVisible() && m_view)
        m_view->showLoading(false, m_progress);
    scheduleLoginTip(page);
}

void LinkWebBrowser::onTitleChanged(int page, QString title)
{
    if (page != m_pageId || page == -1)
        return;
    emit titleChanged(page, title);
}

void LinkWebBrowser::onIconChanged(int page, QIcon icon)
{
    if (page != m_pageId || page == -1)
        return;
    emit iconChanged(icon);
}

void LinkWebBrowser::onUrlChanged(int page, QUrl url)
{
    // The product page's own rule is the bridge's, applied once per change.
    if (page != m_pageId || page == -1)
        return;
    updateArrows();
    m_tip->hide();
    const QString text = url.toString();
    // A change in letter case alone leaves both the stored address and the text in the field as
    // they are.
    if (text.compare(m_url, Qt::CaseInsensitive) != 0) {
        m_url = text;
        ui->llink_input->setText(m_url);
    }
}

// ---- log-in invitation ----------------------------------------------------------

void LinkWebBrowser::scheduleLoginTip(int page)
{
    // Found by plain text search in the address; one that contains both names is treated as
    // TikTok.
    const bool tiktok = m_url.contains(QLatin1String("tiktok"));
    if (!tiktok && !m_url.contains(QLatin1String("youtube")))
        return;
    const QString loginText = tr("Log in");
    const QString message =
        tiktok ? tr("Authorize TikTok to unlock downloads of Favorites, Liked, and private videos.")
               : tr("Authorize YouTube to unlock downloads of age-restricted videos, watch later, liked videos, and "
                    "private content.");
    // One pass: a text holding "%2" stays text.
    const QString script = loginTipScript(tiktok).arg(JsString::singleQuote(message),
                                                      JsString::singleQuote(QLatin1String(kAccent)),
                                                      JsString::singleQuote(loginText));
    // The timer goes with the tab; the script runs only in the tab's page
    // as long as the bridge holds it.
    startOwnedSingleShot(this, QStringLiteral("loginTipTimer"), kLoginTipDelayMs, [this, page, script] {
        // Three seconds later the tab may hold another page or have closed this one, so both are
        // checked. The script was built beforehand and captured by value.
        if (page == m_pageId && pageAlive())
            WebBridge::Instance()->runJs(page, script);
    });
    // Set when the invitation is scheduled, for either site, whether or not the script runs later.
    Config::Instance()->setYtTip(true);
}

// ---- visibility and layout ------------------------------------------------------

void LinkWebBrowser::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // The floating widgets may go first when the site browser is torn down.
    if (!m_parseBtn || !m_parseWd)
        return;
    // The view may still show another tab's loading state, so this tab's own is put in its place.
    if (visible && m_view)
        m_view->showLoading(m_progress >= 0 && m_progress < 99 && m_loadState != 3, m_progress);
    WebBridge *bridge = WebBridge::Instance();
    // hasWeb() comes first because it also proves the bridge pointer is not null; pageAlive() does
    // the same for the switch below.
    const bool hasAddress = hasWeb() && !bridge->url(m_pageId).isEmpty();
    m_parseBtn->setVisible(visible && hasAddress && !isVendorUrl(m_url));
    if (visible) {
        // A page the tab closed is not made again.
        if (m_view && pageAlive())
            bridge->setCurrentWebPage(m_view, m_pageId);
        // Hiding the tab leaves m_bParseShown alone, so a panel that was open comes back with its
        // tab.
        m_parseWd->setVisible(m_bParseShown);
    } else {
        m_parseWd->hide();
    }
}

void LinkWebBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void LinkWebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row is laid out from the right: the button container first, then the address field up to
    // it. In a tab 1000 wide with a container 200 wide, the container spans 799 to 998 and the
    // field ends at 788.
    const int right = width() - 1;
    QRect background = ui->link_bgwd->geometry();
    background.setRight(right);
    ui->link_bgwd->setGeometry(background);
    QRect container = ui->link_dw_containwd->geometry();
    container.moveRight(right - 1);
    ui->link_dw_containwd->setGeometry(container);
    // The main window's frame at layout time is the reference point from which getHelpBtnRect()
    // and getParseBtnRect() work out later moves.
    if (auto *mainWindow = qobject_cast<BaseDialog *>(g_mainWindow))
        m_mainFrame = mainWindow->frameGeometry();
    m_helpBtnRect = QRect(mapToGlobal(container.topLeft()), ui->link_helpbtn->size());
    QRect address = ui->llink_input->geometry();
    address.setRight(container.left() - 11);
    ui->llink_input->setGeometry(address);
    // The button goes first, because the floating panel is placed from the button's geometry.
    resizeParseBtn();
    resizeParseWd();
}

void LinkWebBrowser::resizeParseBtn()
{
    QRect button = m_parseBtn->geometry();
    // In a tab of 1000 by 600 the 56 pixel button gets its bottom right corner at (933, 614) and
    // so its top left at (878, 559).
    button.moveBottomRight(QPoint(width() - kParseBtnRightInset, height() + kParseBtnBottomBelow));
    m_parseBtn->setGeometry(button);
    // The button's coordinates are relative to its host, so the host has to do the mapping, not
    // the tab.
    m_parseBtnRect = QRect(host()->mapToGlobal(button.topLeft()), button.size());

    const QString language = LinkTranslatorManage::Instance()->currentLanguage();
    int tipWidth = 500;
    if (language == QLatin1String("fr") || language == QLatin1String("ja"))
        tipWidth = 600;
    else if (language == QLatin1String("pl"))
        tipWidth = 700;
    // The tip's right side meets the button at any width; a wider tip only reaches further left. A
    // button at (878, 559) with width 500 puts the tip at (378, 514), 90 high.
    m_tip->setGeometry(button.x() - tipWidth, button.y() - kTipHalfHeight, tipWidth, 2 * kTipHalfHeight);
}

QRect LinkWebBrowser::parsePanelFloatingRect() const
{
    const QRect button = m_parseBtn->geometry();
    // The +1 terms are there because QRect's right and bottom are the last pixels inside. With the
    // button at x 878 and bottom 614 the panel starts at (326, 140) and ends at (863, 614): 15
    // left of the button and level with its bottom.
    return QRect(button.x() - kParsePanelGap - kParsePanelWidth + 1, button.bottom() - kParsePanelHeight + 1,
                 kParsePanelWidth, kParsePanelHeight);
}

QRect LinkWebBrowser::parsePanelFullScreenRect() const
{
    // Covers an area of the view's size from the host's origin; without a view the rectangle is
    // empty.
    return QRect(QPoint(0, 0), m_view ? m_view->size() : QSize());
}

void LinkWebBrowser::resizeParseWd()
{
    m_parseWd->setGeometry(m_bParseFullScreen ? parsePanelFullScreenRect() : parsePanelFloatingRect());
}

QRect LinkWebBrowser::getHelpBtnRect() const
{
    if (m_helpBtnRect.isNull()) {
        // Not laid out yet: where the button is now.
        return QRect(ui->link_helpbtn->mapToGlobal(QPoint(0, 0)), ui->link_helpbtn->size());
    }
    QRect rect = m_helpBtnRect;
    // Moving the main window does not resize the tab, so the stored screen position is shifted by
    // the distance the frame has moved: from (100, 50) to (300, 80) adds (200, 30).
    if (auto *mainWindow = qobject_cast<BaseDialog *>(g_mainWindow); mainWindow && !m_mainFrame.isNull())
        rect.translate(mainWindow->frameGeometry().topLeft() - m_mainFrame.topLeft());
    return rect;
}

QRect LinkWebBrowser::getParseBtnRect() const
{
    QRect rect = m_parseBtnRect;
    if (auto *mainWindow = qobject_cast<BaseDialog *>(g_mainWindow); mainWindow && !m_mainFrame.isNull())
        rect.translate(mainWindow->frameGeometry().topLeft() - m_mainFrame.topLeft());
    return rect;
}

void LinkWebBrowser::processLoadingState(bool refresh)
{
    // Redraws the loading state from the stored values; false does nothing.
    if (refresh && m_view)
        m_view->showLoading(m_progress >= 0 && m_progress < 99 && m_loadState != 3, m_progress);
}

// ---- parse button and panel -------------------------------------------------------

void LinkWebBrowser::applyParseButtonLook(const QString &image)
{
    m_parseBtn->setStyleSheet(QString::fromLatin1(kParseButtonStyle).arg(image));
    // m_parseTipText holds the untranslated text, so each call translates it into the language in
    // use at that moment.
    m_parseBtn->setToolTip(format_tooltip_text(tr(m_parseTipText.toUtf8().constData())));
}

void LinkWebBrowser::showParseFloatWd(bool show)
{
    // Sets flag, panel, button picture, tool tip and "state" together. The state property is what
    // onParseBtnClicked() reads to tell an opening click from a closing one, so it must not be
    // changed apart from the panel.
    m_bParseShown = show;
    QString image;
    if (show) {
        image = QStringLiteral("parse_btn_close\\@2x.png");
        m_parseWd->show();
        m_parseBtn->setProperty("state", QStringLiteral("close"));
        m_parseTipText = QLatin1String(kCloseTip);
    } else {
        image = QStringLiteral("parse_btn_download\\@2x_%1.png").arg(brandKey());
        m_parseWd->hide();
        m_parseTipText = QLatin1String(kFastDownloadTip);
        m_parseBtn->setProperty("state", QStringLiteral("download"));
    }
    // Comes last, because it builds the tool tip from the text chosen above.
    applyParseButtonLook(image);
}

void LinkWebBrowser::parseShowFullScreen(bool full)
{
    WebBridge *bridge = WebBridge::Instance();
    // Needs an address, taken from the bridge or, without web, from m_url. A call that changes
    // nothing returns early, so the button's visibility is not touched.
    const bool hasAddress = hasWeb() ? !bridge->url(m_pageId).isEmpty() : !m_url.isEmpty();
    if (!hasAddress || full == m_bParseFullScreen)
        return;
    m_parseBtn->setVisible(!full);
    m_bParseFullScreen = full;
    resizeParseWd();
}

void LinkWebBrowser::onParseBtnClicked()
{
    m_tip->hide();
    // The address is checked only when the click would open the panel; in the "close" state the
    // panel can be closed whatever the address is.
    if (m_parseBtn->property("state").toString() == QLatin1String("download")) {
        if (!is_url_can_parse_local(m_url)) {
            m_tip->setText(tr("Nothing to parse. Please play videos or audio files first."));
            m_tip->setShowState(true);
            // Places the tip beside the button again before it is shown.
            resizeParseBtn();
            m_tip->show();
            return;
        }
        // Lists, accounts, hashtags and searches go to the search page instead, and the panel
        // stays closed.
        if (is_playlist_url(m_url) || is_playlist_by_tiktok(m_url) || is_account_by_tiktok(m_url)
            || is_hashtag_by_tiktok(m_url) || is_search_by_tiktok(m_url)) {
            Pages::Instance()->searchPlaylistUrl(m_url);
            return;
        }
    }
    m_bParseShown = !m_bParseShown;
    m_parseWd->setVisible(m_bParseShown);
    showParseFloatWd(m_bParseShown);
    // The address is handed over only on opening, after the panel has been shown; closing passes
    // nothing on.
    if (m_bParseShown)
        m_parseWd->setUrl(m_url);
}

void LinkWebBrowser::onHideAndStopParse()
{
    // While the panel is open the button's state is "close", so this acts as a closing click and
    // skips the address checks.
    onParseBtnClicked();
}

void LinkWebBrowser::onHideWebParseWd()
{
    // Closes without toggling, so calling it with the panel already closed changes nothing.
    m_parseWd->hide();
    showParseFloatWd(false);
}

// ---- shake, ball, language ---------------------------------------------------------

void LinkWebBrowser::onShakeWindow()
{
    // A tab in the background keeps its button and bubble hidden.
    if (isHidden())
        return;
    // The vendor's own pages get neither tip nor button.
    const bool offerParse = !isVendorUrl(m_url);
    m_tip->setShowState(Config::Instance()->showParseBtnDownloadTip());
    m_tip->setVisible(offerParse);
    if (m_pageId != -1)
        m_parseBtn->setVisible(offerParse);

    const QPoint start = m_parseBtn->pos();
    // The animation is a child of the button, so it goes when the button does, and otherwise
    // deletes itself at the end.
    auto *shake = new QPropertyAnimation(m_parseBtn, "pos", m_parseBtn);
    shake->setDuration(kShakeDurationMs);
    shake->setLoopCount(1);
    for (int step = 0; step < 10; ++step) {
        // Ten key values 250 ms apart alternate 12 below and 12 above the start: from y 559 the
        // button goes to 571, 547, 571 and so on. The value at 1.0 brings it back to where it
        // began.
        const int dy = step % 2 == 0 ? kShakeAmplitude : -kShakeAmplitude;
        shake->setKeyValueAt(step / 10.0, start + QPoint(0, dy));
    }
    shake->setKeyValueAt(1.0, start);
    shake->start(QAbstractAnimation::DeleteWhenStopped);
}

void LinkWebBrowser::onBallAnimation()
{
    if (!g_mainWindow || !m_ball)
        return;
    const QRect g = g_mainWindow->geometry();
    // A fixed offset from the main window's top left corner: a window at (100, 50) gives the
    // target (262, 370).
    m_ball->animation(QPoint(g.x() + 162, g.y() + 320));
}

void LinkWebBrowser::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
    // retranslateUi() covers only the widgets of the form; the parse button is made in code, so
    // its tool tip is translated here.
    m_parseBtn->setToolTip(format_tooltip_text(tr(m_parseTipText.toUtf8().constData())));
}
