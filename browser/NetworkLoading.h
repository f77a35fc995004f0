#pragma once

#include <QWidget>

class QPaintEvent;

// A ring that fills clockwise from 12 o'clock with the percentage, around a
// disc of the window colour that shows the figure ("40%"). The ring is as
// big as the smaller side of the widget and sits at its top left. GUI thread.
class RingsProgressbar : public QWidget
{
    Q_OBJECT
public:
    explicit RingsProgressbar(QWidget *parent = nullptr);

    // Values below 0 count as 0, above 100 as 100; the same value again
    // does not repaint.
    void setPersent(int persent);
    int persent() const { return m_persent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
    int m_persent = 0;
};

// A white loading panel with a percentage ring of at most 100 x 100 pixels.
// GUI thread.
class NetworkLoading : public QWidget
{
    Q_OBJECT
public:
    explicit NetworkLoading(QWidget *parent = nullptr);

    void setPersent(int persent);
    RingsProgressbar *ring() const { return m_ring; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RingsProgressbar *m_ring = nullptr;
};
