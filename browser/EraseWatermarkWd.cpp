#include "browser/EraseWatermarkWd.h"

#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"

#include <QResizeEvent>

EraseWatermarkWd::EraseWatermarkWd(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EraseWatermarkWd"));
    m_view = new LinkWebView(this);
    m_view->removeNetworkError();
    m_view->show();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadUrl(m_view, kPageId);
}

void EraseWatermarkWd::resizeEvent(QResizeEvent *event)
{
    // The view takes the panel's frame geometry, as the panel has always
    // placed it.
    m_view->setGeometry(frameGeometry());
    QWidget::resizeEvent(event);
}
