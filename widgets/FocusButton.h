#pragma once

#include <QPushButton>

// A push button that reports gaining and losing the keyboard focus. While the
// cursor is over the user panel (a widget named "mid_user_wd" or
// "mid_user_frame", or inside one), losing the focus is undone: the button
// takes it back and re-activates its window shortly after.
class FocusButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FocusButton(QWidget *parent = nullptr);

    // The delay before the window is activated again.
    static constexpr int kReactivateDelayMs = 500;

signals:
    void sFocus();
    void sUnfocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool cursorOverUserPanel() const;
};
