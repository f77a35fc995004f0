#pragma once

#include <QPushButton>

// A push button that reports toggling, the cursor entering and leaving, the
// focus going away and changes of its enabled state as signals. Its event
// handling skips the push-button layers: the enabled change is reported and
// every event then goes to QWidget.
class Button : public QPushButton
{
    Q_OBJECT

public:
    explicit Button(QWidget *parent = nullptr);

signals:
    void sToggled(bool flag);
    void sEnter();
    void sLeave();
    void sFocusOut();
    void sEnable(bool enbale);

public slots:
    void onToggled(bool checked);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
