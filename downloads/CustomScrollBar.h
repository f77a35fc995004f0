#pragma once

#include <QScrollBar>

class QTimer;

// The vertical scroll bar of the download views and the lyrics file table.
// While its handle is dragged it reports on every pass of the event loop, so
// that a view can page more rows in when the handle reaches an end; it also
// reports when it is shown or hidden, so that a view can lay its columns out
// again. GUI thread.
class CustomScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit CustomScrollBar(QWidget *parent = nullptr);

signals:
    // On every pass of the event loop while the handle is dragged with the
    // mouse and the pointer has moved vertically since the press.
    void sSliderMoving();
    void visibilityChanged(bool isVisible);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_movingTimer = nullptr;
    bool m_dragging = false;
    int m_pressY = 0;
};
