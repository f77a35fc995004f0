#pragma once

#include <QPoint>
#include <QScrollBar>

class QTimer;

// The vertical scroll bar of the download lists and the lyrics file table.
// From the first vertical mouse move of a press until its release it
// reports on every pass of the event loop (a 0 ms timer), so that a list can
// page in more rows while the user holds the slider at an end; it also
// reports when it is shown or hidden, so that a view can lay its columns out
// again. GUI thread.
class CustomScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit CustomScrollBar(QWidget *parent = nullptr);

    // Whether the drag timer runs.
    bool isActiveTimer() const;

signals:
    void sSliderMoving();
    void visibilityChanged(bool isVisible);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_pressed = false;
    QPoint m_pressPoint;
    QTimer *m_movingTimer = nullptr;
};
