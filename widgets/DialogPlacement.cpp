/*
 * Computes where a dialog goes and keeps it there while its size or the window manager would shift
 * it. The keepOver... and keepOnScreen functions wrap a placement rule in a function and pass it
 * to keepPlaced, which stores it in a PlacementKeeper attached to the window. The keeper filters
 * the window's events and asks the rule again with the current size each time it has to place the
 * window.
 */
#include "widgets/DialogPlacement.h"

#include "widgets/WindowShadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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
    // Without any screen there is nothing to fit into, so the plain centred position is returned.
    if (!holder)
        return placed.topLeft();
    const QRect available = holder->availableGeometry();
    // Right and bottom first: a dialog larger than the area keeps its
    // top-left corner in it.
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    // For a dialog 2000 wide on a screen from 0 to 1919, the right-edge step gives a left of -80
    // and this one brings it back to 0. One 400 wide whose right edge fell at 2049 has already
    // moved to 1520 and stays there.
    if (placed.left() < available.left())
        placed.moveLeft(available.left());
    if (placed.top() < available.top())
        placed.moveTop(available.top());
    return placed.topLeft();
}

namespace {
// How often the window manager's own moves are answered while the window
// is up, so that one that insists is not fought for ever.
const int kManagerMovesAnswered = 3;

// An event filter that lives as a child of the window it places, and so dies with it. Its object
// name is how keeperOf finds it again, which keeps it to one per window. It only observes: the
// filter returns false on every path.
class PlacementKeeper : public QObject
{
public:
    explicit PlacementKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("dialogPlacementKeeper"));
        window->installEventFilter(this);
    }

    bool isKeeping() const { return m_kept; }

    void keep(std::function<QPoint(const QSize &)> where)
    {
        m_where = std::move(where);
        m_kept = true;
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // move() in place() can deliver a Move event before it returns; m_placing keeps that from
        // being taken for someone else's move.
        if (watched != m_window || !m_kept || m_placing)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show comes from the window system, such as a restore after minimising,
            // and is no new opening: the user's touch and the move count stay as they were.
            if (!event->spontaneous()) {
                m_touched = false;
                m_managerMoves = 0;
                place();
            }
            break;
        // While the window is hidden a resize needs no answer, as the next show places it anyway.
        case QEvent::Resize:
            if (m_window->isVisible() && !m_touched)
                place();
            break;
        case QEvent::Move:
            // Its shadow's margin taken off, the window is placed again for
            // its new size (the resize that follows).
            if (m_window->pos() == m_placedAt || WindowShadow::isReshaping(m_window))
                break;
            if (!event->spontaneous()) {
                // The program put the window somewhere of its own.
                m_kept = false;
            } else if (m_window->isVisible() && !m_touched && m_managerMoves < kManagerMovesAnswered) {
                // Counted per opening: three moves by the window manager are answered, the fourth
                // is left to stand.
                ++m_managerMoves;
                place();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
            m_touched = true;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void place()
    {
        if (!m_where)
            return;
        const QPoint at = m_where(m_window->size());
        // Recorded before the move, so that a Move event arriving later with this position is
        // recognised as the keeper's own and ignored.
        m_placedAt = at;
        m_placing = true;
        m_window->move(at);
        m_placing = false;
    }

    QWidget *m_window;
    std::function<QPoint(const QSize &)> m_where;
    QPoint m_placedAt;
    bool m_kept = false;
    bool m_placing = false;
    bool m_touched = false;
    int m_managerMoves = 0;
};
} // namespace

namespace {
// Only direct children are searched, so the keeper of a dialog nested under this window is not
// mistaken for its own. Null when the window was never kept.
PlacementKeeper *keeperOf(const QWidget *window)
{
    return static_cast<PlacementKeeper *>(
        window->findChild<QObject *>(QStringLiteral("dialogPlacementKeeper"), Qt::FindDirectChildrenOnly));
}
} // namespace

bool isKeptPlaced(const QWidget *window)
{
    const PlacementKeeper *keeper = keeperOf(window);
    return keeper && keeper->isKeeping();
}

void keepPlaced(QWidget *window, std::function<QPoint(const QSize &)> where)
{
    PlacementKeeper *keeper = keeperOf(window);
    if (!keeper)
        keeper = new PlacementKeeper(window);
    keeper->keep(std::move(where));
}

void keepOverParent(QWidget *window, const QWidget *parent)
{
    if (!parent)
        return;
    QPointer<const QWidget> guarded(parent);
    // The raw window pointer is good for as long as the rule exists, since the keeper holding the
    // rule is the window's child. Once the parent is gone the rule returns the current position,
    // which leaves the window in place.
    keepPlaced(window, [window, guarded](const QSize &size) {
        return guarded ? placeOverParent(guarded, size) : window->pos();
    });
}

// `area` is called at every later placement too, so whatever it captures must outlive the window
// or be guarded.
void keepOverArea(QWidget *window, std::function<QRect()> area)
{
    keepPlaced(window, [window, area = std::move(area)](const QSize &size) {
        return placeOverArea(area(), size, window->screen());
    });
}

void keepOnScreen(QWidget *window)
{
    keepPlaced(window, [window](const QSize &size) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? placeOverArea(screen->availableGeometry(), size, screen) : window->pos();
    });
}
