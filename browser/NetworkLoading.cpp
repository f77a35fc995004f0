/*
 * Paints a percentage as a ring inside a plain panel. The panel hands the figure to the ring,
 * which clamps it and schedules a repaint only on a change. Painting works in layers: a full disc
 * for the track, a pie in the theme colour for the share done, then a smaller disc that covers the
 * middle and carries the text.
 */
#include "browser/NetworkLoading.h"

#include "core/AppColor.h"

#include <QHBoxLayout>
#include <QPainter>

RingsProgressbar::RingsProgressbar(QWidget *parent)
    : QWidget(parent)
{
}

void RingsProgressbar::setPersent(int persent)
{
    persent = qBound(0, persent, 100);
    if (persent == m_persent)
        return;
    m_persent = persent;
    update();
}

void RingsProgressbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int side = qMin(width(), height());
    // Whole degrees, rounded down: 33 gives 118, and 100 gives exactly 360.
    m_angle = m_persent * 360 / 100;
    const QRectF outer(0, 0, side, side);
    // Ten pixels in from each edge: a side of 100 leaves an inner disc of 80 and a ring 10 thick.
    const QRectF inner(10, 10, side - 20, side - 20);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(97, 117, 118));
    painter.drawEllipse(outer);

    if (m_angle > 0) {
        int r = 0, g = 0, b = 0, a = 255;
        AppColor::Instance()->appThemeRGBA(&r, &g, &b, &a);
        painter.setBrush(QColor(r, g, b, a));
        // Qt counts sixteenths of a degree anticlockwise from 3 o'clock, so 1440 is 12 o'clock.
        // Starting one span before it makes the pie end there and grow clockwise: 25% is 90
        // degrees, start 0, span 1440.
        painter.drawPie(outer, 1440 - 16 * m_angle, 16 * m_angle);
    }

    painter.setBrush(palette().color(QPalette::Window));
    painter.drawEllipse(inner);

    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(15);
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#555555")));
    painter.drawText(inner, Qt::AlignCenter, QStringLiteral("%1%").arg(m_persent));
}

NetworkLoading::NetworkLoading(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NetworkLoading"));
    resize(400, 300);
    setWindowTitle(tr("NetworkLoading"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_ring = new RingsProgressbar(this);
    m_ring->setObjectName(QStringLiteral("networkLoading"));
    m_ring->setMaximumSize(100, 100);
    layout->addWidget(m_ring);
}

void NetworkLoading::setPersent(int persent)
{
    m_ring->setPersent(persent);
}

void NetworkLoading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#fff")));
}
