#include "widgets/ButtonV2.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

ButtonV2::ButtonV2(QWidget *parent)
    : Button(parent)
{
}

void ButtonV2::setBgColor(QColor hover, QColor normal)
{
    m_hoverColor = hover;
    m_normalColor = normal;
    m_background = normal;
    update();
}

void ButtonV2::setBorderColor(QColor color)
{
    m_borderColor = color;
}

void ButtonV2::setRadius(int radius)
{
    m_radius = radius;
}

void ButtonV2::mousePressEvent(QMouseEvent *event)
{
    // The click is the press itself: no pressed look, no click on release.
    event->accept();
    emit clicked(false);
}

void ButtonV2::enterEvent(QEvent *event)
{
    emit sEnter();
    m_background = m_hoverColor;
    update();
    QWidget::enterEvent(event);
}

void ButtonV2::leaveEvent(QEvent *event)
{
    emit sLeave();
    m_background = m_normalColor;
    update();
    QWidget::leaveEvent(event);
}

void ButtonV2::paintEvent(QPaintEvent *)
{
    QPainter painter(this);

    // The widget's own background first, so that style sheets still apply.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const QRect contents = contentsRect();
    if (contents.width() < 1 || contents.height() < 1)
        return;

    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(contents.x() + 0.5, contents.y() + 0.5, contents.width() - 1, contents.height() - 1),
                        m_radius, m_radius);

    // A colour that was never valid paints nothing rather than black.
    if (m_background.isValid())
        painter.fillPath(path, m_background);
    if (m_borderColor.isValid()) {
        painter.setPen(QPen(m_borderColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}
