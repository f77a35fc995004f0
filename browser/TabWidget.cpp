/*
 * Keeps a list of content widgets in step with the buttons of the tab strip and shows the one that
 * is current. Changes start in the strip: its signals call setCurrentTab() and removeTab() here,
 * which update the list and pass the news on to the owner. To close a tab, go through the strip's
 * removeTab(), as removeTab() here touches the content list alone.
 */
#include "browser/TabWidget.h"
#include "ui_TabWidget.h"

#include "browser/TabHeadBtnContainerWd.h"

TabWidget::TabWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TabWidget)
{
    ui->setupUi(this);
    connect(ui->headContainerWd, &TabHeadBtnContainerWd::currentIndexChanged, this, &TabWidget::setCurrentTab);
    connect(ui->headContainerWd, &TabHeadBtnContainerWd::removeTabWd, this, &TabWidget::removeTab);
    connect(ui->headContainerWd, &TabHeadBtnContainerWd::newTab, this, &TabWidget::newTab);
}

TabWidget::~TabWidget()
{
    delete ui;
}

TabHeadBtnContainerWd *TabWidget::headContainer() const
{
    return ui->headContainerWd;
}

QWidget *TabWidget::getLastTabWidget() const
{
    return m_widgets.isEmpty() ? nullptr : m_widgets.last();
}

QRect TabWidget::contentRect() const
{
    // QRect's bottom() is the last row inside, hence the 1: a strip at y 0 and 38 high has its
    // bottom at 37, and the content starts at 38.
    const int top = ui->headContainerWd->geometry().bottom() + 1;
    return QRect(0, top, width(), height() - top);
}

void TabWidget::resizeAllContainWds()
{
    QRect head = ui->headContainerWd->geometry();
    head.setWidth(width());
    ui->headContainerWd->setGeometry(head);
    const QRect content = contentRect();
    for (QWidget *wd : qAsConst(m_widgets))
        wd->setGeometry(content);
}

void TabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeAllContainWds();
}

void TabWidget::addNewTab(QWidget *wd)
{
    addNewTab(QString(), wd);
}

void TabWidget::addNewTab(QString title, QWidget *wd)
{
    if (!wd)
        return;
    wd->setParent(this);
    // Added before the strip's button: the strip emits currentIndexChanged while adding, and
    // setCurrentTab() must find the widget at that index.
    m_widgets.append(wd);
    // Makes the new tab current, which shows its widget.
    ui->headContainerWd->addNewTab(title);
    wd->setGeometry(contentRect());
    update();
}

void TabWidget::removeTab(int index)
{
    if (index < 0 || index >= m_widgets.size())
        return;
    // Taken out before the signals, so listeners already see the smaller count().
    QWidget *wd = m_widgets.takeAt(index);
    if (m_widgets.isEmpty())
        emit tabWidgetIsEmpty();
    // Nothing here hides or deletes the widget, and it is still a child of this one; the receiver
    // has to deal with it.
    emit tabWdClosed(wd);
}

void TabWidget::setTabTitle(int index, QString title)
{
    ui->headContainerWd->setTabTitle(index, title);
}

void TabWidget::setTabIcon(int index, QIcon icon)
{
    ui->headContainerWd->setTabIcon(index, icon);
}

void TabWidget::setTabTitle(QWidget *wd, QString title)
{
    // A widget that is not in the list gives -1, which the strip ignores.
    ui->headContainerWd->setTabTitle(getTabWidgetIndex(wd), title);
}

void TabWidget::setTabIcon(QWidget *wd, QIcon icon)
{
    ui->headContainerWd->setTabIcon(getTabWidgetIndex(wd), icon);
}

void TabWidget::setCurrentTab(int index)
{
    m_current = index;
    for (int i = 0; i < m_widgets.size(); ++i)
        m_widgets.at(i)->setVisible(i == index);
    // Passes false because this slot usually answers the strip's own currentIndexChanged; a second
    // signal would lead straight back here.
    ui->headContainerWd->setCurrentIndex(m_current, false);
    emit currentWidgetChanged(m_current);
}

void TabWidget::setCurrentTabWd(QWidget *wd)
{
    for (int i = 0; i < m_widgets.size(); ++i) {
        if (m_widgets.at(i) == wd) {
            m_current = i;
            wd->show();
            ui->headContainerWd->setCurrentIndex(i, false);
        } else {
            m_widgets.at(i)->hide();
        }
    }
    emit currentWidgetChanged(m_current);
}

QWidget *TabWidget::currentWidget() const
{
    return getTabWidget(m_current);
}

int TabWidget::getTabWidgetIndex(QWidget *wd) const
{
    return m_widgets.indexOf(wd);
}

QWidget *TabWidget::getTabWidget(int index) const
{
    return index >= 0 && index < m_widgets.size() ? m_widgets.at(index) : nullptr;
}
