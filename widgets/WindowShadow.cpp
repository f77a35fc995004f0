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
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous() && m_window->isWindow()) {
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

        // The layout's margins may go below zero: its items keep their
        // places, now counted from the card's corner.
        if (layout)
            layout->setContentsMargins(layoutMargins - margin);
        QVector<Shift> shifted;
        for (QWidget *child : m_window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || (layout && layout->indexOf(child) >= 0))
                continue;
            shifted.append({child, child->pos()});
            child->move(child->pos() - card.topLeft());
        }
        const QSize cardSize = card.size();
        if (minimum == maximum) {
            m_window->setFixedSize(cardSize);
        } else {
            m_window->setMinimumSize(minimum.boundedTo(cardSize));
            m_window->setMaximumSize(maximum.expandedTo(cardSize));
        }
        setGeometry(QRect(m_window->pos() + card.topLeft(), cardSize));
        if (layout)
            layout->activate();

        // A window that paints its card itself, away from its corner, is
        // left as it was: opaque, with its margin.
        if (cardOf(m_window) == m_window->rect())
            return;
        if (layout)
            layout->setContentsMargins(layoutMargins);
        for (const Shift &shift : qAsConst(shifted))
            shift.child->move(shift.from);
        m_window->setMinimumSize(minimum);
        m_window->setMaximumSize(maximum);
        setGeometry(QRect(m_window->pos() - card.topLeft(), size));
    }

    void setGeometry(const QRect &geometry)
    {
        m_window->setProperty(kReshaping, true);
        m_window->setGeometry(geometry);
        m_window->setProperty(kReshaping, false);
    }

    QWidget *m_window;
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
