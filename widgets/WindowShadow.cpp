#include "widgets/WindowShadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QObject>
#include <QPainter>
#include <QVariant>
#include <QVector>
#include <QWidget>

#ifdef SONGVANE_HAS_X11EXTRAS
#include <QX11Info>
#endif

namespace {
// A pixel at least this opaque belongs to the window's card; the shadow's
// pixels, and the outer edge of an antialiased corner, are fainter.
const int kOpaqueAlpha = 224;
const char *const kReshaping = "windowShadowReshaping";

WindowShadow::Compositing &compositing()
{
    static WindowShadow::Compositing answer = WindowShadow::Compositing::AskTheScreen;
    return answer;
}

// The rectangle of the pixels `window` paints (nearly) opaque, its own
// background left out: its card.
QRect cardOf(QWidget *window)
{
    const QSize size = window->size();
    if (size.isEmpty())
        return QRect();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    window->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = size.width(), top = size.height(), right = -1, bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(line[x]) < kOpaqueAlpha)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Where no compositing manager runs: takes the margin off a window the
// first time it is shown (its layout has run then, and it is not mapped
// yet), so that the window is its card.
class MarginRemover : public QObject
{
public:
    explicit MarginRemover(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("windowShadowMarginRemover"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (m_layingOut) {
            if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
                layOutOverMargin();
            return false;
        }
        if (event->type() == QEvent::Show && !event->spontaneous() && m_window->isWindow()) {
            m_window->removeEventFilter(this);
            removeMargin();
        }
        return false;
    }

private:
    struct Shift {
        QWidget *child;
        QPoint from;
    };

    void removeMargin()
    {
        // A shadow drawn around the whole window has nowhere to go.
        m_window->setGraphicsEffect(nullptr);
        const QSize size = m_window->size();
        const QRect card = cardOf(m_window);
        if (card.isEmpty() || card == m_window->rect())
            return;
        const QMargins margin(card.left(), card.top(), size.width() - 1 - card.right(),
                              size.height() - 1 - card.bottom());
        const QSize minimum = m_window->minimumSize();
        const QSize maximum = m_window->maximumSize();
        QLayout *layout = m_window->layout();
        const QMargins layoutMargins = layout ? layout->contentsMargins() : QMargins();

        // The layout's items keep their places, now counted from the card's
        // corner: its margins lose the card's where they are as wide. A
        // top-level layout takes no margin below zero (nor a place above or
        // left of the window), so one whose items draw the margin themselves
        // (a background picture with its shadow in it) is laid out by hand
        // at every resize and layout request: over the window grown by the
        // margin, then moved up and left by it.
        const QMargins lessMargins = layoutMargins - margin;
        const bool byHand = layout
            && (lessMargins.left() < 0 || lessMargins.top() < 0 || lessMargins.right() < 0 || lessMargins.bottom() < 0);
        if (byHand) {
            m_outset = margin;
            layout->setEnabled(false);
            m_layingOut = true;
            m_window->installEventFilter(this);
        } else if (layout) {
            layout->setContentsMargins(lessMargins);
        }
        QVector<Shift> shifted;
        const QVector<QWidget *> laidOut = layout ? widgetsOf(layout) : QVector<QWidget *>();
        for (QWidget *child : m_window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || laidOut.contains(child))
                continue;
            shifted.append({child, child->pos()});
            child->move(child->pos() - card.topLeft());
        }
        // The bounds let both sizes in while the window moves and resizes
        // in one step: a bound that resized it on its own would have it
        // placed again for its new size (DialogPlacement) before its move,
        // which would then push it off that place. A fixed size is fixed
        // again once the card is the window.
        const QSize cardSize = card.size();
        m_window->setMinimumSize(minimum.boundedTo(cardSize));
        m_window->setMaximumSize(maximum.expandedTo(cardSize));
        setGeometry(QRect(m_window->pos() + card.topLeft(), cardSize));
        if (byHand)
            layOutOverMargin();
        else if (layout)
            layout->activate();

        // A window that paints its card itself, away from its corner, is
        // left as it was: opaque, with its margin.
        if (cardOf(m_window) == m_window->rect()) {
            if (minimum == maximum)
                m_window->setFixedSize(cardSize);
            return;
        }
        if (byHand) {
            m_window->removeEventFilter(this);
            m_layingOut = false;
            for (QWidget *widget : widgetsOf(layout))
                widget->move(widget->pos() + QPoint(margin.left(), margin.top()));
            layout->setEnabled(true);
        } else if (layout) {
            layout->setContentsMargins(layoutMargins);
        }
        for (const Shift &shift : qAsConst(shifted))
            shift.child->move(shift.from);
        setGeometry(QRect(m_window->pos() - card.topLeft(), size));
        m_window->setMinimumSize(minimum);
        m_window->setMaximumSize(maximum);
    }

    // The widgets `layout` places, in its own items and its nested layouts'.
    static QVector<QWidget *> widgetsOf(QLayout *layout)
    {
        QVector<QWidget *> widgets;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QWidget *widget = item->widget())
                widgets.append(widget);
            else if (QLayout *inner = item->layout())
                widgets += widgetsOf(inner);
        }
        return widgets;
    }

    // The window's layout over its size grown by the margin it lost, its
    // widgets then moved up and left by that margin. A layout given the
    // rectangle it had places nothing, so its widgets go back to where it
    // put them first.
    void layOutOverMargin()
    {
        QLayout *layout = m_window->layout();
        if (!layout)
            return;
        const QPoint corner(m_outset.left(), m_outset.top());
        const QVector<QWidget *> widgets = widgetsOf(layout);
        if (m_laidOut) {
            for (QWidget *widget : widgets)
                widget->move(widget->pos() + corner);
        }
        layout->setGeometry(QRect(QPoint(), (m_window->rect() + m_outset).size()));
        for (QWidget *widget : widgets)
            widget->move(widget->pos() - corner);
        m_laidOut = true;
    }

    void setGeometry(const QRect &geometry)
    {
        m_window->setProperty(kReshaping, true);
        m_window->setGeometry(geometry);
        m_window->setProperty(kReshaping, false);
    }

    QWidget *m_window;
    QMargins m_outset;
    bool m_layingOut = false;
    bool m_laidOut = false;
};
} // namespace

bool WindowShadow::prepare(QWidget *window)
{
    if (isShown()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return true;
    }
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    if (!window->findChild<QObject *>(QStringLiteral("windowShadowMarginRemover"), Qt::FindDirectChildrenOnly))
        new MarginRemover(window);
    return false;
}

bool WindowShadow::isShown()
{
    switch (compositing()) {
    case Compositing::Running:
        return true;
    case Compositing::NotRunning:
        return false;
    case Compositing::AskTheScreen:
        break;
    }
#ifdef SONGVANE_HAS_X11EXTRAS
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return QX11Info::isCompositingManagerRunning();
#endif
    return true;
}

bool WindowShadow::isReshaping(const QWidget *window)
{
    return window->property(kReshaping).toBool();
}

int WindowShadow::margin(int width)
{
    return isShown() ? width : 0;
}

void WindowShadow::setCompositing(Compositing answer)
{
    compositing() = answer;
}
