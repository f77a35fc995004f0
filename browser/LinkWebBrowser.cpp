#include "browser/LinkWebBrowser.h"

#include <QPushButton>

namespace {

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

LinkWebBrowser::LinkWebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LinkWebBrowser"));
    resize(670, 425);
    m_helpBtn = new QPushButton(this);
    m_helpBtn->setObjectName(QStringLiteral("link_helpbtn"));
    m_helpBtn->setGeometry(630, 5, 24, 24);
    connect(m_helpBtn, &QPushButton::clicked, this, &LinkWebBrowser::showHelp);
    m_parseBtn = new QPushButton(this);
    m_parseBtn->setObjectName(QStringLiteral("link_parsebtn"));
    m_parseBtn->setGeometry(600, 355, 50, 50);
}

void LinkWebBrowser::loadUrl(const QString &url)
{
    m_url = url;
}

QRect LinkWebBrowser::getHelpBtnRect() const
{
    return globalRect(m_helpBtn);
}

QRect LinkWebBrowser::getParseBtnRect() const
{
    return globalRect(m_parseBtn);
}

void LinkWebBrowser::parseShowFullScreen(bool full)
{
    m_bParseFullScreen = full;
}

void LinkWebBrowser::showParseFloatWd(bool show)
{
    m_bParseShown = show;
}
