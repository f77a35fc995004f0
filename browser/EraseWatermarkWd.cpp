#include "browser/EraseWatermarkWd.h"

#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"

#include <QResizeEvent>
#include <QShowEvent>

EraseWatermarkWd::EraseWatermarkWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EraseWatermarkWd"));
    m_view = new LinkWebView(this);
    m_view->removeNetworkError();
    m_view->show();
    // Loaded when the panel is first shown or the page first asked for.
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadUrlOnFirstUse(m_view, kPageId);
}

void EraseWatermarkWd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadIfWaiting(kPageId);
}

void EraseWatermarkWd::resizeEvent(QResizeEvent *event)
{
    // The view takes the panel's frame geometry, as the panel has always
    // placed it.
    m_view->setGeometry(frameGeometry());
    QWidget::resizeEvent(event);
}
