#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless update window with the left mouse button: a press while
// not dragging and not maximised starts a drag and records the cursor's
// global position minus the window's position; each move while dragging
// puts the window at the cursor minus that offset and records it again; a
// release ends the drag. The window passes each event on to its base class
// afterwards. GUI thread.
class UpgradeWindowDrag
{
public:
    explicit UpgradeWindowDrag(QWidget *window);

    void press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);

    bool isDragging() const { return m_bDragging; }

private:
    QWidget *m_window;
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
