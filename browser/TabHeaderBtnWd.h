#pragma once

#include "core/LanguageNotify.h"

#include <QIcon>
#include <QString>
#include <QWidget>

class QEvent;
class QMouseEvent;
class QResizeEvent;

namespace Ui {
class TabHeaderBtnWd;
}

// One tab of the site browser's tab strip: icon, title and close button.
// The strip (TabHeadBtnContainerWd) places and paints it; the tab only
// reports hover, leave, click and close. A press and its release make a
// click wherever the release happens, as the release goes to the pressed
// widget. GUI thread.
class TabHeaderBtnWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit TabHeaderBtnWd(QWidget *parent);
    ~TabHeaderBtnWd() override;

    void onLanguageChangedNotify() override;

    // The title as last given ("Title" stored as "All Sites").
    QString title() const { return m_title; }

public slots:
    // Shows the title and makes it the tab's tool tip. "Title" shows as
    // "All Sites"; an empty title shows the translated "All Sites", elided
    // to 78 pixels. Titles are shown as plain text.
    void setTitle(QString title);
    void setIcon(QIcon icon);

signals:
    void hover();
    void leave();
    void close();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::TabHeaderBtnWd *ui;
    bool m_pressed = false;
    QString m_title;
};
