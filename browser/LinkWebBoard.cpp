#include "browser/LinkWebBoard.h"

#include "browser/LinkWebView.h"
#include "browser/WebBridge.h"

#include <QHBoxLayout>

LinkWebBoard::LinkWebBoard(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LinkWebBoard"));
    resize(400, 300);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LinkWebBoard::ensureView()
{
    if (m_view)
        return;
    m_view = new LinkWebView(this);
    m_view->setObjectName(QStringLiteral("linkWebView"));
    layout()->addWidget(m_view);
    m_view->hide();
    connect(m_view, &LinkWebView::sLoadFinished, this, [this](bool ok) {
        m_view->show();
        if (ok)
            emit loadFinished();
        else
            emit loadFailed();
    });
}

void LinkWebBoard::loadUrl(int pageId)
{
    m_pageId = pageId;
    m_url = WebBridge::getUrl(pageId);
    ensureView();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadUrl(m_view, pageId);
}

void LinkWebBoard::loadUrl(int pageId, const QString &url)
{
    m_pageId = pageId;
    m_url = url;
    ensureView();
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->loadUrl(m_view, pageId, url);
}

void LinkWebBoard::closeCurrentPage()
{
    if (m_pageId == -1)
        return;
    if (WebBridge *bridge = WebBridge::Instance())
        bridge->closePage(m_pageId);
    m_pageId = -1;
    m_url.clear();
}
