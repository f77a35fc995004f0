#include "widgets/WindowShadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QVector>
#include <QWidget>

#ifdef SONGVANE_HAS_X11EXTRAS
#include <QX11Info>
#endif

namespace {
// A pixel at least this opaque belongs to the window's card; the shadow's
// pixels, and the outer edge of an antialiased corner, are fainter.
const int kOpaqueAlpha = 224;

WindowShadow::Compositing &compositing()
{
    static WindowShadow::Compositing answer = WindowShadow::Compositing::AskTheScreen;
    return answer;
}

// Cuts the window to its painted pixels while translucency does not show,
// and gives it its whole rectangle back when it does.
class ShadowFollower : public QObject
{
public:
    explicit ShadowFollower(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("windowShadowFollower"));
        m_again.setSingleShot(true);
        m_again.setInterval(0);
        connect(&m_again, &QTimer::timeout, this, [this] {
            if (m_window->isVisible())
                follow();
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        // At once when shown, so that the window is mapped with its shape;
        // again once the window's own show and resize handling (its layout,
        // children it places itself) has run.
        if (event->type() == QEvent::Show) {
            follow();
            m_again.start();
        } else if (event->type() == QEvent::Resize && m_window->isVisible()) {
            m_again.start();
        }
        return false;
    }

private:
    void follow()
    {
        // A widget made a child of another window is drawn by that window.
        if (!m_window->isWindow() || WindowShadow::isShown()) {
            if (m_masked) {
                m_window->clearMask();
                m_masked = false;
            }
            return;
        }
        const QRegion painted = WindowShadow::paintedRegion(m_window);
        // A window that paints nothing yet keeps its rectangle: an empty
        // mask would be no mask at all.
        if (painted.isEmpty())
            return;
        m_window->setMask(painted);
        m_masked = true;
    }

    QWidget *m_window;
    QTimer m_again;
    bool m_masked = false;
};
} // namespace

void WindowShadow::prepare(QWidget *window)
{
    window->setAttribute(Qt::WA_TranslucentBackground);
    if (!window->findChild<QObject *>(QStringLiteral("windowShadowFollower"), Qt::FindDirectChildrenOnly))
        new ShadowFollower(window);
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
    // The other platforms compose every window (or draw into images).
    return true;
}

void WindowShadow::setCompositing(Compositing answer)
{
    compositing() = answer;
}

QRegion WindowShadow::paintedRegion(QWidget *window)
{
    const QSize size = window->size();
    if (size.isEmpty())
        return QRegion();
    // Drawn as a grab draws it: its background and its children. A grab
    // draws only what the window's mask holds (moved to the picture's
    // corner), so the mask of an earlier size is lifted meanwhile.
    const QRegion mask = window->mask();
    if (!mask.isEmpty())
        window->clearMask();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (!mask.isEmpty())
        window->setMask(mask);

    // The opaque runs of each row; a row whose runs are those of the row
    // above lengthens that row's rectangles, so that a plain card is one
    // rectangle.
    QVector<QRect> rects;
    QVector<QPair<int, int>> above;
    int aboveFirst = 0; // index of the row above's first rectangle
    for (int y = 0; y < size.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        QVector<QPair<int, int>> runs;
        for (int x = 0; x < size.width();) {
            if (qAlpha(line[x]) < kOpaqueAlpha) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < size.width() && qAlpha(line[x]) >= kOpaqueAlpha)
                ++x;
            runs.append({start, x - start});
        }
        if (!runs.isEmpty() && runs == above) {
            for (int i = aboveFirst; i < rects.size(); ++i)
                rects[i].setBottom(y);
            continue;
        }
        aboveFirst = rects.size();
        for (const auto &run : runs)
            rects.append(QRect(run.first, y, run.second, 1));
        above = runs;
    }
    QRegion painted;
    for (const QRect &rect : qAsConst(rects))
        painted += rect;

    // What OpenGL or a native window of its own draws is not in the picture.
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->isVisibleTo(window)
            && (child->inherits("QOpenGLWidget") || child->testAttribute(Qt::WA_NativeWindow)))
            painted += QRect(child->mapTo(window, QPoint(0, 0)), child->size());
    }
    return painted;
}
