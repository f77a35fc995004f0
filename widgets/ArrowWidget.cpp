/*
 * Paints a rounded hint body with a triangular pointer around a label and decides when the hint
 * may be seen. The geometry setters only store numbers that paintEvent() reads at the next
 * repaint. Visibility runs through setVisible(), which show(), hide() and close() all reach, so an
 * owner calls setShowState(true) before show().
 */
#include "widgets/ArrowWidget.h"

#include "core/AppColor.h"
#include "widgets/OwnedSingleShot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
const int kCloseDelay = 3000;
// The painted body leaves this much room on every side.
const int kBodyInset = 15;
} // namespace

ArrowWidget::ArrowWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(AppColor::Instance()->appButtonText()));
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(15, 25, 15, 15);
    m_layout->addWidget(m_label);
    // Hidden until its owner arms and shows it, also when the parent shows.
    hide();
}

void ArrowWidget::setStartPos(int startPos)
{
    m_startPos = startPos;
}

void ArrowWidget::setTriangleInfo(int width, int height)
{
    m_triangleWidth = width;
    m_triangleHeight = height;
}

void ArrowWidget::setRadius(int radius)
{
    m_radius = radius;
}

void ArrowWidget::setDerection(ArrowWidget::Derection direction)
{
    m_direction = direction;
}

void ArrowWidget::setText(QString text)
{
    m_label->setText(text);
}

QString ArrowWidget::text() const
{
    return m_label->text();
}

void ArrowWidget::setTextStyle(QString styleSheet)
{
    m_label->setStyleSheet(styleSheet);
}

void ArrowWidget::setContentsMargins(int left, int top, int right, int bottom)
{
    // The fixed part is the body's inset of 15, plus the default triangle height of 10 at the top.
    // Margins of 10, 5, 10, 5 become 25, 30, 25, 20.
    m_layout->setContentsMargins(left + 15, top + 25, right + 15, bottom + 15);
}

void ArrowWidget::setShowState(bool armed)
{
    // Changes flags only: disarming does not hide a hint that is already up, but the next show
    // request will.
    m_armed = armed;
    if (armed)
        m_closedByClick = false;
}

void ArrowWidget::setVisible(bool visible)
{
    // A hint closed by its timer stays armed and can be shown again; one closed by a click is
    // refused here until it is armed anew.
    if (!visible || m_closedByClick) {
        QWidget::setVisible(false);
        return;
    }
    QWidget::setVisible(m_armed);
    if (m_armed)
        startOwnedSingleShot(this, QStringLiteral("closeTimer"), kCloseDelay, [this]() { close(); });
}

void ArrowWidget::mousePressEvent(QMouseEvent *)
{
    m_closedByClick = true;
    close();
}

void ArrowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(92, 92, 92));

    const int W = width();
    const int H = height();
    const int h = m_triangleHeight;
    const int w = m_triangleWidth;
    const int s = m_startPos;

    QPainterPath path;
    path.addRoundedRect(QRectF(kBodyInset, h + kBodyInset, W - 2 * kBodyInset, H - h - 2 * kBodyInset), m_radius,
                        m_radius);
    QPolygon triangle;
    switch (m_direction) {
    case left:
        triangle << QPoint(h + 3, 43) << QPoint(8, 48 + w / 2) << QPoint(h + 3, w + 39);
        break;
    case right:
        triangle << QPoint(W - 15, 40) << QPoint(W - 15 + h, 48 + w / 2) << QPoint(W - 15, w + 39);
        break;
    case top:
        // With start 50, width 15 and height 10 the points are (50, 25), (57, 15) and (65, 25), so
        // the base lies on the body's upper edge and the tip 10 above it.
        triangle << QPoint(s, h + 15) << QPoint(s + w / 2, 15) << QPoint(s + w, h + 15);
        break;
    case bottom:
        triangle << QPoint(s, 65) << QPoint(s + w / 2, h + 65) << QPoint(s + w, 65);
        break;
    }
    path.addPolygon(QPolygonF(triangle));
    painter.drawPath(path);
}
