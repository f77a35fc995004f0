#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QResizeEvent;
class TabHeadBtnContainerWd;

namespace Ui {
class TabWidget;
}

// The site browser's tabs: the tab strip (TabHeadBtnContainerWd) above a
// stack of content widgets, of which only the current one is visible. The
// strip's buttons and the content widgets share one order. The widget knows
// nothing of web pages: its owner puts titles and icons in and decides what
// becomes of a closed tab's widget (tabWdClosed). Every index-taking
// operation ignores an index out of range. GUI thread.
class TabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent);
    ~TabWidget() override;

    QWidget *getLastTabWidget() const;
    int count() const { return m_widgets.size(); }
    TabHeadBtnContainerWd *headContainer() const;
    // Gives the strip the full width and every content widget the rest
    // below it.
    void resizeAllContainWds();

public slots:
    void addNewTab(QWidget *wd);
    // Takes the widget (a null one is ignored) as the new current tab.
    void addNewTab(QString title, QWidget *wd);
    // Takes the widget out of the list without deleting it; emits
    // tabWidgetIsEmpty() when none is left, then tabWdClosed(widget).
    void removeTab(int index);
    void setTabTitle(int index, QString title);
    void setTabIcon(int index, QIcon icon);
    void setTabTitle(QWidget *wd, QString title);
    void setTabIcon(QWidget *wd, QIcon icon);
    // Shows the widget at the index and hides the others; an index out of
    // range hides them all.
    void setCurrentTab(int index);
    void setCurrentTabWd(QWidget *wd);
    QWidget *currentWidget() const;
    int getTabWidgetIndex(QWidget *wd) const;
    QWidget *getTabWidget(int index) const;

signals:
    void newTab();
    void tabWidgetIsEmpty();
    void currentWidgetChanged(int index);
    void tabWdClosed(QWidget *wd);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect contentRect() const;

    QList<QWidget *> m_widgets;
    Ui::TabWidget *ui;
    int m_current = -1;
};
