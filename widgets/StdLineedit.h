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

    // For the destructor of a form whose fields report to it: a form
    // destroyed while shown hides itself on the way out, which takes the
    // focus from a field, and that field's focus-out must not reach the form
    // already gone. Disconnects every StdLineedit inside `form` from it.
    static void detachFieldsFrom(QWidget *form);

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
