#pragma once

#include <QLineEdit>

// A line edit that reports focus changes, and Return or Enter as sEnter()
// instead of the line edit's own return-pressed and editing-finished
// signals. Escape gives up the focus.
class StdLineedit : public QLineEdit
{
    Q_OBJECT

public:
    explicit StdLineedit(QWidget *parent = nullptr);

signals:
    void sStdLineeditFocusIn();
    void sStdLineeditFocusOut();
    void sEnter();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
