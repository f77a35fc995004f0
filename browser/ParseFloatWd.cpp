/*
 * Shows a framed web view and keeps one page loading ahead of need, so that a link can be parsed
 * without waiting for a page to start. The constructor starts the first page; the caller takes its
 * id from load() and passes that id to parseUrl(), setCurrentPage() and close(). Page work goes
 * through WebBridge: while there is no bridge, ids are -1 and scripts are dropped. Load results
 * come back from the view to onLoadFinished(), which plans the retries.
 */
#include "browser/ParseFloatWd.h"

#include "browser/JsString.h"
#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"
#include "engine/Quarrioutil.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/OwnedSingleShot.h"

#include <QFrame>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

ParseFloatWd::ParseFloatWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ParseFloatWd"));
    resize(525, 302);
    setWindowTitle(tr("ParseFloatWd"));
    setStyleSheet(QStringLiteral("QFrame#float_bgframe {\n\tborder-width: 1px 1px 1px 1px;\n\tbackground-color: "
                                 "#ffffff;\n\tborder-style: solid;\n\tborder-color: #cccccc;\n\tborder-radius:6px;"
                                 "\n\tfont-size: 12px;\n}\n"));
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("float_bgframe"));
    m_frame->setGeometry(QRect(0, 0, 525, 300));
    m_view = new LinkWebView(this);
    m_view->setObjectName(QStringLiteral("float_webwd"));
    m_view->setGeometry(QRect(30, 1, 421, 281));

    CustomShadowEffect::showShadow(m_frame);
    m_view->showLoadingState(false);
    m_frame->setFrameShape(QFrame::NoFrame);
    m_preloadedId = loadNewPage();
    connect(m_view, &QWebEngineView::loadFinished, this, &ParseFloatWd::onLoadFinished);
}

int ParseFloatWd::loadNewPage()
{
    WebBridge *bridge = WebBridge::Instance();
    if (!bridge)
        return -1;
    return bridge->loadUrl(m_view, WebBridge::getUrl(WebBridge::kDiscoverPageId), true, false);
}

int ParseFloatWd::load()
{
    QMutexLocker locker(&m_mutex);
    // Kept before the next load overwrites it: with page 7 preloaded and page 8 started here, the
    // caller gets 7 and m_preloadedId becomes 8.
    const int handedOut = m_preloadedId;
    m_preloadedId = loadNewPage();
    return handedOut;
}

void ParseFloatWd::runJs(int page, const QString &js)
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(page, js);
}

bool ParseFloatWd::parseUrl(int page, const QString &url)
{
    Quarrioutil *library = Quarrioutil::Instance();
    if (library && library->IsSearchlistUrl(url)) {
        emit searchUrl(url);
        return false;
    }
    runJs(page, QStringLiteral("window.quickDownload.finder(%1)").arg(JsString::singleQuote(url)));
    if (library)
        library->ParseUtubedlUrl(QUrl::fromEncoded(url.toUtf8()).toString(), page, -1, false);
    return true;
}

void ParseFloatWd::setCurrentPage(int page)
{
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->setCurrentWebPage(m_view, page);
}

int ParseFloatWd::currentPageId()
{
    WebBridge *bridge = WebBridge::Instance();
    return bridge ? bridge->currentPage(m_view) : -1;
}

void ParseFloatWd::close(int page)
{
    hide();
    runJs(page, QStringLiteral("window.downloadClose();"));
}

void ParseFloatWd::onLoadFinished(bool ok)
{
    if (ok) {
        m_retries = 0;
        return;
    }
    // A failed load is tried again a few times, each time later; offline
    // it would otherwise reload without end.
    if (m_retryTimer || m_retries >= kMaxRetries)
        return;
    // Doubles with each failure: 1000 shifted by 0, 1 and 2 gives 1000, 2000 and 4000 ms. The
    // count goes up after this line, or the first wait would already be 2000 ms.
    const int delay = kRetryDelayMs << m_retries;
    ++m_retries;
    m_retryTimer = startOwnedSingleShot(this, QStringLiteral("retryTimer"), delay, [this] {
        // Cleared before the reload, so that a failure of this very reload finds no pending timer
        // and can plan the next one.
        m_retryTimer = nullptr;
        m_view->reload();
    });
}

void ParseFloatWd::resizeEvent(QResizeEvent *event)
{
    const int w = width();
    const int h = height();
    // A widget of 525 by 302 gets a frame of 505 by 281 at (10, 10) and a view of 493 by 279 at
    // (16, 10), 6 pixels inside the frame on the left and right.
    m_frame->setGeometry(QRect(10, 10, w - 20, h - 21));
    m_view->setGeometry(QRect(16, 10, w - 32, h - 23));
    QWidget::resizeEvent(event);
}
