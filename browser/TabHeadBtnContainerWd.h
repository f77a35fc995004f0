#pragma once

#include "core/LanguageNotify.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;
class QPaintEvent;
class QResizeEvent;
class TabHeaderBtnWd;

namespace Ui {
class TabHeadBtnContainerWd;
}

// The painted tab strip of the site browser, 38 pixels high: a grey bar
// with one TabHeaderBtnWd per tab and the add button after them. A thin
// separator ends every tab; the hovered tab is light grey and the current
// one white, its bottom flaring into the content below. Tabs are 125
// pixels wide and share the bar equally once they no longer fit.
//
// Indexes: adding makes the new tab current; removing the current last tab
// makes the one before it current, removing a tab before the current one
// makes the tab that slides into the current position current. A removed
// tab button is deleted 200 ms later (timer "tabBtnDeleteTimer", a child
// of the strip). Every index-taking operation ignores an index out of
// range. GUI thread.
class TabHeadBtnContainerWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit TabHeadBtnContainerWd(QWidget *parent);
    ~TabHeadBtnContainerWd() override;

    void onLanguageChangedNotify() override;

    // The tab button at the index, or null.
    TabHeaderBtnWd *getHeaderBtn(int index) const;
    int count() const { return m_btns.size(); }
    int currentIndex() const { return m_current; }
    int hoverIndex() const { return m_hover; }
    // Draws the tab's hover or current shape in the colour.
    void drawHeaderBtnState(QPainter &painter, TabHeaderBtnWd *btn, const QColor &color);
    // Places the tab buttons and the add button.
    void resizeAllBtns();

public slots:
    // Makes the index current (when it is within the list); emits
    // currentIndexChanged only when `sendSinal` is set.
    void setCurrentIndex(int index, bool sendSinal);
    void setCurrentIndex(int index);
    // A new tab button, made current; returns its index.
    int addNewTab(QString title);
    // Removes the tab button; returns the index, or -1 out of range.
    int removeTab(int index);
    void currentHover(int index);
    void setTabTitle(int index, QString title);
    void setTabIcon(int index, QIcon icon);

signals:
    void currentIndexChanged(int index);
    void removeTabWd(int index);
    void newTab();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onTabBtnHover();
    void onTabBtnLeave();
    void onTabBtnClose();
    void onTabBtnClicked();

private:
    // The index of the TabHeaderBtnWd that sent the signal; -1 for any
    // other sender.
    int getSenderBtnIndex() const;
    bool inRange(int index) const { return index >= 0 && index < m_btns.size(); }

    Ui::TabHeadBtnContainerWd *ui;
    int m_current = -1;
    int m_hover = -1;
    QList<TabHeaderBtnWd *> m_btns;
};
