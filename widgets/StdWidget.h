#pragma once

#include <QWidget>

// A plain widget that reports the cursor entering and leaving, the focus
// going away and releases of any mouse button.
class StdWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StdWidget(QWidget *parent = nullptr);

signals:
    void sEnter();
    void sLeave();
    void sFocusOut();
    void sClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
