/*
 * Wraps a web view that is made late: loadUrl() gets it from ensureView(), while stopBrowse() and
 * resizeEvent() check for null because they may run before any load. The button and the bridge
 * message both end in close(). The page id and background mode of the last load are kept for
 * stopBrowse() and the mouse handlers.
 */
#include "widgets/OpenFrameWebviewClose.h"
#include "ui_OpenFrameWebviewClose.h"

#include "browser/LinkWebView.h"
#include "widgets/WebFrameSupport.h"

#include <QResizeEvent>

namespace {
// Gap between the close button's right edge and the dialog's.
const int kCloseBtnRightGap = 9;
} // namespace

OpenFrameWebviewClose::OpenFrameWebviewClose(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OpenFrameWebViewClose)
{
    ui->setupUi(this);
    WebFrameSupport::makeFrameless(this);

    connect(ui->closeBtn, &QPushButton::clicked, this, &OpenFrameWebviewClose::onCloseBtnClicked);
    // The connection is tried only here: with no bridge at construction, page messages do not
    // reach this dialog later either.
    if (WebBridge *bridge = WebBridge::Instance())
        connect(bridge, &WebBridge::webJsNotify, this, &OpenFrameWebviewClose::onWebJsNotify);
    // Only y = 20 outlasts a resize, which works out x from the right edge and keeps y.
    ui->closeBtn->move(20, 20);
}

OpenFrameWebviewClose::~OpenFrameWebviewClose()
{
    delete ui;
}

LinkWebView *OpenFrameWebviewClose::ensureView()
{
    if (!m_webView) {
        m_webView = new LinkWebView(ui->frame);
        m_webView->setObjectName(QStringLiteral("webView"));
        WebFrameSupport::prepareView(m_webView);
        // The dialog may have its final size already, with no resize event to come, so the new
        // view is fitted here.
        WebFrameSupport::fitToSize(size(), ui->frame, m_webView, ui->openFrameWebNav);
        m_webView->show();
        // A newly made child lies above its older siblings, so openFrameWebNav and then the button
        // are raised again, the button last.
        ui->openFrameWebNav->raise();
        ui->closeBtn->raise();
    }
    return m_webView;
}

void OpenFrameWebviewClose::hideXButton()
{
    ui->closeBtn->setVisible(false);
}

void OpenFrameWebviewClose::stopBrowse()
{
    if (m_webView)
        WebFrameSupport::stopPage(m_webView, m_pageType);
}

void OpenFrameWebviewClose::loadUrl(QString url, bool backgroundTrans, PAGE_TYPE pageType)
{
    m_pageType = pageType;
    m_bBackgroundTrans = backgroundTrans;
    WebFrameSupport::showPage(ensureView(), pageType, url, backgroundTrans);
    WebFrameSupport::applyCardStyle(this, backgroundTrans);
}

void OpenFrameWebviewClose::onCloseBtnClicked()
{
    close();
}

void OpenFrameWebviewClose::onWebJsNotify(QString key, QJsonValue value)
{
    Q_UNUSED(value)
    if (key == QLatin1String("close-exit-ads"))
        close();
    else if (key == QLatin1String("hide-exit-ads-x"))
        ui->closeBtn->setVisible(false);
}

void OpenFrameWebviewClose::mousePressEvent(QMouseEvent *event)
{
    WebFrameSupport::pressToDrag(event, m_bBackgroundTrans, &m_pressPos, &m_bPressed);
}

void OpenFrameWebviewClose::mouseMoveEvent(QMouseEvent *event)
{
    WebFrameSupport::dragTo(this, event, m_bBackgroundTrans, m_pressPos, m_bPressed);
}

void OpenFrameWebviewClose::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    WebFrameSupport::releaseDrag(m_bBackgroundTrans, &m_bPressed);
}

void OpenFrameWebviewClose::resizeEvent(QResizeEvent *event)
{
    if (m_webView)
        WebFrameSupport::fitToSize(event->size(), ui->frame, m_webView, ui->openFrameWebNav);
    else
        ui->frame->setGeometry(0, 0, event->size().width(), event->size().height());
    QPushButton *button = ui->closeBtn;
    // In a dialog 1000 px wide, a button of 24 px goes to x = 1000 - 9 - 24 = 967.
    button->move(event->size().width() - kCloseBtnRightGap - button->width(), button->y());
}
