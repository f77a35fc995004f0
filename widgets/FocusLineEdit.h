#pragma once

#include <QLineEdit>

// A line edit that reports gaining and losing the focus and every mouse
// release, and draws no platform focus ring.
class FocusLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FocusLineEdit(QWidget *parent = nullptr);

signals:
    void sFocus();
    void sUnfocus();
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
