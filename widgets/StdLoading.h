#pragma once

#include <QColor>
#include <QPointF>
#include <QTimer>
#include <QVector>
#include <QWidget>

// The busy indicator: a ring of eight dots shrinking around the ring, redrawn
// every 50 ms once started so that the largest dot runs clockwise with a
// shrinking tail. The ring fills the top-left square of the widget and is
// laid out at every resize, so diameters are set before the first show.
// Every paint advances the animation one step. A started spinner ticks only
// while it is visible: hidden (itself or an ancestor, or its window not
// shown) it keeps its started state but wakes nobody. GUI thread.
class StdLoading : public QWidget
{
    Q_OBJECT
public:
    explicit StdLoading(QWidget *parent = nullptr);

    void start();
    void stop();
    // Between start() and stop(), shown or not.
    bool isRunning() const { return m_started; }
    // Started and visible: the frame timer runs.
    bool isAnimating() const { return m_timer.isActive(); }
    void setDotColor(const QColor &color);
    // Dots painted; the next resize sets it back to 8, and no more dots are
    // painted than the last resize laid out.
    void setDotCount(int count);
    void setMaxDiameter(float diameter);
    void setMinDiameter(float diameter);

    // Lays the ring out for the current size.
    void caculate();
    // Draws the dots with `painter` and advances the animation.
    void paintDot(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void refresh();

private:
    // Runs the frame timer exactly while started and visible.
    void followVisibility();

    bool m_started = false;
    qint64 m_frame = 0;
    QColor m_dotColor;
    int m_dotCount = 12;
    float m_minDiameter = 3.0f;
    float m_maxDiameter = 8.0f;
    int m_interval = 50;
    QTimer m_timer;
    float m_side = 0;
    float m_ringRadius = 0;
    QVector<float> m_radii;
    QVector<QPointF> m_centres;
};
