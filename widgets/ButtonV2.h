#pragma once

#include "widgets/Button.h"

#include <QColor>

// A button that paints its own rounded background: the hover colour while
// the cursor is over it, the normal colour otherwise, with a one-pixel
// border. It reports a click as soon as it is pressed; text and icon are not
// drawn.
class ButtonV2 : public Button
{
    Q_OBJECT

public:
    explicit ButtonV2(QWidget *parent = nullptr);

    void setBgColor(QColor hover, QColor normal);
    void setBorderColor(QColor color);
    void setRadius(int radius);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor = Qt::transparent;
    QColor m_hoverColor = Qt::transparent;
    QColor m_normalColor = Qt::transparent;
    QColor m_background = Qt::transparent;
    int m_radius = 0;
};
