#include "mainwindow/MainMidWidget.h"

MainMidWidget *g_midWindow = nullptr;

MainMidWidget::MainMidWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainMidWd"));
    g_midWindow = this;
}

MainMidWidget::~MainMidWidget()
{
    if (g_midWindow == this)
        g_midWindow = nullptr;
}

void MainMidWidget::onSwitchToPage(int pageId, bool insertQueue)
{
    m_currentPageId = pageId;
    if (insertQueue)
        m_pageHistory.append(pageId);
}
