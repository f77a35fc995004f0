/*
 * Runs a web page in a frameless dialog from load to close. loadUrl() records the page id and
 * background and hands the page to the view; a failed load, a web message or the close button can
 * then close the layer. The recorded id is what stopBrowse() and the close message use to name the
 * page, and the recorded background is passed to the helpers behind the three mouse handlers.
 */
#include "widgets/FullFrameWebview.h"
#include "ui_FullFrameWebview.h"

#include "browser/LinkWebView.h"
#include "core/LinkTranslatorManage.h"
#include "widgets/WebFrameSupport.h"

#include <QResizeEvent>
#include <QTimer>

namespace {
// How long after a load the pages are given the interface language.
const int kLanguageDelayMs = 500;
} // namespace

FullFrameWebview::FullFrameWebview(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FullFrameWebview)
{
    ui->setupUi(this);
    ui->frame->setFrameShape(QFrame::NoFrame);
    WebFrameSupport::makeFrameless(this);
    WebFrameSupport::prepareView(ui->webView);

    connect(ui->closeBtn, &QPushButton::clicked, this, &FullFrameWebview::onCloseBtnClicked);
    // Without a bridge at this point the layer gets no web messages later either, as the
    // connection is tried only here.
    if (WebBridge *bridge = WebBridge::Instance())
        connect(bridge, &WebBridge::webJsNotify, this, &FullFrameWebview::onWebJsNotify);
    connect(ui->webView, &LinkWebView::sLoadFinished, this, &FullFrameWebview::onWebviewLoadFinish);

    ui->closeBtn->move(20, 20);
}

FullFrameWebview::~FullFrameWebview()
{
    delete ui;
}

void FullFrameWebview::hideXButton()
{
    ui->closeBtn->setVisible(false);
}

void FullFrameWebview::stopBrowse()
{
    WebFrameSupport::stopPage(ui->webView, m_pageType);
}

void FullFrameWebview::loadUrl(QString url, bool backgroundTrans, PAGE_TYPE pageType)
{
    m_pageType = pageType;
    m_bBackgroundTrans = backgroundTrans;
    WebFrameSupport::showPage(ui->webView, pageType, url, backgroundTrans);
    // Not tied to the layer: the pages learn the language even when it has
    // gone by then.
    QTimer::singleShot(kLanguageDelayMs, [] {
        // Looked up when the timer fires, not when it is set, so a null bridge at that moment just
        // skips the step.
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->changeLanguage(LinkTranslatorManage::Instance()->currentLanguage());
    });
    WebFrameSupport::applyCardStyle(this, backgroundTrans);
}

void FullFrameWebview::onCloseBtnClicked()
{
    close();
}

void FullFrameWebview::onWebJsNotify(QString key, QJsonValue value)
{
    Q_UNUSED(value)
    if (key == QLatin1String("main-full-page-close")) {
        // A layer that never loaded owns no page; id 0 may be another's.
        WebBridge *bridge = WebBridge::Instance();
        if (bridge && m_pageType != 0)
            bridge->closePage(m_pageType);
        close();
    } else if (key == QLatin1String("hide-webview-close")) {
        ui->closeBtn->setVisible(false);
    }
}

void FullFrameWebview::onWebviewLoadFinish(bool ok)
{
    if (ok)
        ui->closeBtn->setVisible(false);
    else
        close();
}

void FullFrameWebview::onCloseGiftWindow()
{
    close();
}

void FullFrameWebview::onMainWindowSizeChange(QRect geo)
{
    setGeometry(geo);
}

void FullFrameWebview::mousePressEvent(QMouseEvent *event)
{
    // The position and the flag are passed by pointer because they carry the drag from this press
    // to mouseMoveEvent().
    WebFrameSupport::pressToDrag(event, m_bBackgroundTrans, &m_pressPos, &m_bPressed);
}

void FullFrameWebview::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    WebFrameSupport::releaseDrag(m_bBackgroundTrans, &m_bPressed);
}

void FullFrameWebview::mouseMoveEvent(QMouseEvent *event)
{
    WebFrameSupport::dragTo(this, event, m_bBackgroundTrans, m_pressPos, m_bPressed);
}

void FullFrameWebview::resizeEvent(QResizeEvent *event)
{
    WebFrameSupport::fitToSize(event->size(), ui->frame, ui->webView, ui->openFrameWebNav);
    // Keeps the button at the same offset from the top left corner whatever size the layer takes.
    ui->closeBtn->move(20, 20);
}
