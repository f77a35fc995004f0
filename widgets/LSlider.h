#pragma once

#include <QSlider>

// A slider that, whenever the mouse button is released over it, reports the
// value under the cursor: maximum * x / width, x taken from the cursor's
// position at that moment. The value is neither offset by the minimum nor
// limited to the range (left of the slider it is negative). A slider without
// width reports nothing.
class LSlider : public QSlider
{
    Q_OBJECT

public:
    explicit LSlider(QWidget *parent = nullptr);
    explicit LSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

signals:
    void clickvValueChanged(int val);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
