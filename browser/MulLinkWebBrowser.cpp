#include "browser/MulLinkWebBrowser.h"

#include "browser/LinkWebBrowser.h"

#include <QStackedWidget>
#include <QVBoxLayout>

MulLinkWebBrowser::MulLinkWebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MulLinkWebBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    // The first tab shows the sites start page.
    newWebWd();
}

LinkWebBrowser *MulLinkWebBrowser::newWebWd()
{
    if (m_tabs.size() >= kMaxTabs) {
        m_stack->setCurrentWidget(m_tabs.last());
        return m_tabs.last();
    }
    auto *tab = new LinkWebBrowser(m_stack);
    connect(tab, &LinkWebBrowser::showHelp, this, &MulLinkWebBrowser::showHelp);
    m_tabs.append(tab);
    m_stack->addWidget(tab);
    m_stack->setCurrentWidget(tab);
    return tab;
}

void MulLinkWebBrowser::loadUrl(const QString &url, bool newTab)
{
    LinkWebBrowser *tab = currentWebWd();
    if (newTab || !tab || !tab->isBlank())
        tab = newWebWd();
    tab->loadUrl(url);
}

LinkWebBrowser *MulLinkWebBrowser::currentWebWd() const
{
    return qobject_cast<LinkWebBrowser *>(m_stack->currentWidget());
}

void MulLinkWebBrowser::parseShowFullScreen(bool full)
{
    if (LinkWebBrowser *tab = currentWebWd())
        tab->parseShowFullScreen(full);
}

void MulLinkWebBrowser::deleteLaters()
{
    if (LinkWebBrowser *tab = currentWebWd())
        tab->showParseFloatWd(false);
}
