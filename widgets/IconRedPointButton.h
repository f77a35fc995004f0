#pragma once

#include <QPixmap>
#include <QPushButton>

// A push button whose icon follows its state (normal, hover, pressed,
// disabled) and which can show a round badge dot near its top right corner.
class IconRedPointButton : public QPushButton
{
public:
    explicit IconRedPointButton(QWidget *parent = nullptr);

    // Stored only; the shown icon changes at the next enter, leave, press,
    // release or enabled change.
    void setNormalIcon(QPixmap pixmap);
    void setHoverIcon(QPixmap pixmap);
    void setDisableIcon(QPixmap pixmap);
    void setClickedIcon(QPixmap pixmap);

    // Sizes the badge to rect, places it at (width - 12, 4) (x 99 before the
    // first resize) and shows or hides it.
    void showRedPoint(bool show, QRect rect);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_normalIcon;
    QPixmap m_hoverIcon;
    QPixmap m_disableIcon;
    QPixmap m_clickedIcon;
    QPixmap m_savedIcon;
    QWidget *m_redPoint = nullptr;
    int m_redPointX = 99;
};
