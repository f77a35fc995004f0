#include "browser/LinkWebView.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

LinkWebView::LinkWebView(QWidget *parent)
    : QWebEngineView(parent)
{
    auto *overlay = new QWidget(this);
    overlay->setObjectName(QStringLiteral("networkError"));
    overlay->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(overlay);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Network error"), overlay), 0, Qt::AlignHCenter);
    auto *retry = new QPushButton(tr("Retry"), overlay);
    retry->setObjectName(QStringLiteral("retryBtn"));
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    overlay->hide();
    m_networkError = overlay;
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_networkError)
            m_networkError->hide();
        reload();
    });
    connect(this, &QWebEngineView::loadFinished, this, &LinkWebView::onLoadFinished);
}

void LinkWebView::removeNetworkError()
{
    delete m_networkError.data();
}

void LinkWebView::setCurrentPage(QWebEnginePage *page)
{
    if (page && page != this->page())
        setPage(page);
}

void LinkWebView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_bNoContextMenu) {
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}

void LinkWebView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    if (m_networkError)
        m_networkError->setGeometry(rect());
}

void LinkWebView::onLoadFinished(bool ok)
{
    if (m_networkError) {
        m_networkError->setGeometry(rect());
        m_networkError->setVisible(!ok);
        if (!ok)
            m_networkError->raise();
    }
    emit sLoadFinished(ok);
}
