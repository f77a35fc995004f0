#pragma once

#include <QDialog>

class QLabel;
class QSlider;

// The volume pop-up: a frameless white bubble with a vertical slider and the
// volume in percent, its arrow pointing down at the player bar's volume
// button. It hides itself when it loses the focus while the cursor is
// outside it. Without a compositing manager (WindowShadow) it has no shadow
// and no margin for it: it is its white card alone, without the arrow.
// GUI thread.
class VolumeWd : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMargin = 15;
    static constexpr int kRadius = 4;
    static constexpr int kArrowWidth = 12;
    static constexpr int kArrowHeight = 6;

    explicit VolumeWd(QWidget *parent = nullptr);

    void setVolumeText(int volume);

    QSlider *slider() const { return m_slider; }
    QLabel *label() const { return m_label; }

    // The volume of a slider position: 98 and 99 (the top) count as 100.
    static int volumeForSliderValue(int value);
    // The slider value after a wheel turn: five steps up or down, snapping to
    // 100 near the top and 0 near the bottom.
    static int wheelTarget(int value, int deltaY);

public slots:
    void onVolumeChanged(int value);
    void onNotifyHistoryVolume(int volume);

signals:
    void changeCurrentVolume(int val);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSlider *m_slider;
    QLabel *m_label;
    // The room around the card for its shadow (and arrow): kMargin where
    // the shadow shows, else none.
    int m_margin = kMargin;
};
