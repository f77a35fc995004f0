#include "widgets/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPoint placeOverParent(const QWidget *parent, const QSize &size)
{
    const QRect area(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    return placeOverArea(area, size, parent->window()->screen());
}

QPoint placeOverArea(const QRect &area, const QSize &size, const QScreen *screen)
{
    QRect placed(QPoint(), size);
    placed.moveCenter(area.center());
    const QScreen *holder = QGuiApplication::screenAt(area.center());
    if (!holder)
        holder = screen ? screen : QGuiApplication::primaryScreen();
    if (!holder)
        return placed.topLeft();
    const QRect available = holder->availableGeometry();
    // Right and bottom first: a dialog larger than the area keeps its
    // top-left corner in it.
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    if (placed.left() < available.left())
        placed.moveLeft(available.left());
    if (placed.top() < available.top())
        placed.moveTop(available.top());
    return placed.topLeft();
}
