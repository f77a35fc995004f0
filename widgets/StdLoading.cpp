/*
 * Animates a ring of dots with a timer that repaints the widget. start() and stop() only record
 * the wish; followVisibility() combines it with the widget's visibility and switches the timer. A
 * resize computes the dot centres and a list of falling radii, and each paint shifts those radii
 * by one place around the fixed centres.
 */
#include "widgets/StdLoading.h"

#include "core/SystemHelpers.h"

#include <QPainter>
#include <QtMath>

namespace {
const int kRingDots = 8;
const double kDegreesToRadians = 0.017453292;
} // namespace

StdLoading::StdLoading(QWidget *parent)
    : QWidget(parent)
    , m_dotColor(rgba_to_qcolor(QStringLiteral("rgba(28, 141, 252, 1)")))
{
    connect(&m_timer, &QTimer::timeout, this, &StdLoading::refresh);
}

void StdLoading::start()
{
    // Kept even while hidden, so that showEvent() can start the timer later. The frame count is
    // not reset, and the ring goes on from where it stopped.
    m_started = true;
    m_timer.setInterval(m_interval);
    followVisibility();
}

void StdLoading::stop()
{
    m_started = false;
    followVisibility();
}

void StdLoading::followVisibility()
{
    if (!m_started || !isVisible())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void StdLoading::setDotColor(const QColor &color)
{
    m_dotColor = color;
}

void StdLoading::setDotCount(int count)
{
    m_dotCount = count;
}

void StdLoading::setMaxDiameter(float diameter)
{
    m_maxDiameter = diameter;
}

void StdLoading::setMinDiameter(float diameter)
{
    m_minDiameter = diameter;
}

void StdLoading::refresh()
{
    // Paints at once, whereas update() could merge several ticks into one paint.
    repaint();
}

void StdLoading::caculate()
{
    m_side = float(qMin(width(), height()));
    const float centre = m_side * 0.5f;
    // Leaves one pixel between the largest dot and the edge: side 40 and diameter 8 give 20 - 4 -
    // 1 = 15.
    m_ringRadius = m_side * 0.5f - m_maxDiameter * 0.5f - 1;
    m_dotCount = kRingDots;
    // Eight radii have seven gaps. Diameters 8 and 3 give a step of about 0.36, so the radii run
    // from 4 down to 1.5.
    const float step = (m_maxDiameter - m_minDiameter) / 7 * 0.5f;
    m_radii.clear();
    m_centres.clear();
    for (int i = 0; i < m_dotCount; ++i) {
        m_radii.append(m_maxDiameter * 0.5f - step * i);
        // Negative angles go clockwise on the screen: with side 40, dot 0 lies at (35, 20) and dot
        // 2 at (20, 35), below the centre.
        const double angle = -45.0 * i * kDegreesToRadians;
        m_centres.append(QPointF(float(centre + m_ringRadius * qCos(angle)),
                                 float(centre - m_ringRadius * qSin(angle))));
    }
}

void StdLoading::paintDot(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_dotColor);
    painter.setBrush(QBrush(m_dotColor, Qt::SolidPattern));
    // Never more dots than the last resize laid out.
    const int count = qMin(m_dotCount, m_radii.size());
    for (int i = 0; i < count; ++i) {
        painter.setPen(m_dotColor);
        // With 8 dots, frame 0 gives dot 0 the largest radius and dot 7 the second largest; in
        // frame 1 dot 1 is the largest and dot 0 follows.
        const float r = m_radii.at(int((m_frame + count - i) % count));
        const QPointF &c = m_centres.at(i);
        painter.drawEllipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    }
    ++m_frame;
}

void StdLoading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDot(painter);
}

void StdLoading::resizeEvent(QResizeEvent *)
{
    caculate();
}

void StdLoading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followVisibility();
}

void StdLoading::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Also a window minimised, which leaves the widget "visible".
    m_timer.stop();
}
