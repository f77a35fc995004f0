/*
 * Hosts one bridge page in the form's web view and leaves framing, dragging and page switching to
 * WebFrameSupport. loadUrl() fixes the background mode, which the mouse handlers then pass on
 * together with the press state they share. The result of a load comes back through a signal and
 * is kept for the owner to ask.
 */
#include "widgets/OpenFrameWebview.h"
#include "ui_OpenFrameWebview.h"

#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"
#include "widgets/OwnedSingleShot.h"
#include "widgets/WebFrameSupport.h"

#include <QCloseEvent>
#include <QResizeEvent>

OpenFrameWebview::OpenFrameWebview(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OpenFrameWebView)
{
    ui->setupUi(this);
    ui->frame->setFrameShape(QFrame::NoFrame);
    WebFrameSupport::makeFrameless(this);
    WebFrameSupport::prepareView(ui->webView);

    connect(ui->closeBtn, &QPushButton::clicked, this, &OpenFrameWebview::onCloseBtnClicked);
    connect(ui->webView, &LinkWebView::sLoadFinished, this, &OpenFrameWebview::onWebViewLoadFinish);
    // The button is put into the corner once more 300 ms after construction; the timer belongs to
    // this dialog, so the lambda cannot run on a destroyed one.
    startOwnedSingleShot(this, QStringLiteral("openFrameCloseBtnPlacement"), 300,
                         [this] { ui->closeBtn->move(0, 0); });
}

OpenFrameWebview::~OpenFrameWebview()
{
    delete ui;
}

void OpenFrameWebview::closeWindow()
{
    close();
}

void OpenFrameWebview::showXButton()
{
    ui->closeBtn->setVisible(true);
}

void OpenFrameWebview::hideXButton()
{
    ui->closeBtn->setVisible(false);
}

void OpenFrameWebview::loadUrl(QString url, bool backgroundTrans)
{
    m_bBackgroundTrans = backgroundTrans;
    // The former page leaves the bridge before the new one is shown under the same id. Instance()
    // may give null, and then only this step is skipped.
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->closePage(WebFrameSupport::kFramePageId);
    WebFrameSupport::showPage(ui->webView, WebFrameSupport::kFramePageId, url, backgroundTrans);
    WebFrameSupport::applyCardStyle(this, backgroundTrans);
    // This overrides an earlier showXButton() or hideXButton(), so an owner who wants the other
    // state calls them after loadUrl().
    ui->closeBtn->setVisible(!backgroundTrans);
}

void OpenFrameWebview::onCloseBtnClicked()
{
    close();
}

void OpenFrameWebview::onWebViewLoadFinish(bool isSuccess)
{
    // Until this signal comes, lastLoadSucceeded() still tells the result of the load before.
    m_bLoadSucceeded = isSuccess;
}

void OpenFrameWebview::mousePressEvent(QMouseEvent *event)
{
    WebFrameSupport::pressToDrag(event, m_bBackgroundTrans, &m_pressPos, &m_bPressed);
}

void OpenFrameWebview::mouseMoveEvent(QMouseEvent *event)
{
    WebFrameSupport::dragTo(this, event, m_bBackgroundTrans, m_pressPos, m_bPressed);
}

void OpenFrameWebview::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    WebFrameSupport::releaseDrag(m_bBackgroundTrans, &m_bPressed);
}

void OpenFrameWebview::resizeEvent(QResizeEvent *event)
{
    WebFrameSupport::fitToSize(event->size(), ui->frame, ui->webView, ui->openFrameWebNav);
    ui->closeBtn->setGeometry(0, 0, 24, 24);
}

void OpenFrameWebview::closeEvent(QCloseEvent *event)
{
    // The button and closeWindow() both reach this through close(), so the script call needs to
    // stand in this one place only.
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->runJs(WebFrameSupport::kFramePageId, QStringLiteral("window.timeLeft();"));
    QDialog::closeEvent(event);
}
