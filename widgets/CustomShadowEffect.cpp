/*
 * Renders the shadow in device pixels: the source pixmap is stretched into a transparent image,
 * its alpha is blurred, the result is tinted, and shadow and source are drawn in that order.
 * Distance and blur radius also decide how far the effect reaches beyond the widget, so their
 * setters refresh the bounding rectangle, while the colour needs only a repaint.
 */
#include "widgets/CustomShadowEffect.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

QT_BEGIN_NAMESPACE
// Qt's own image blur, exported by QtWidgets.
extern Q_WIDGETS_EXPORT void qt_blurImage(QPainter *painter, QImage &blurImage, qreal radius, bool quality,
                                          bool alphaOnly, int transposed = 0);
QT_END_NAMESPACE

CustomShadowEffect::CustomShadowEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void CustomShadowEffect::showShadow(QWidget *widget)
{
    if (!widget)
        return;
    // Parented to the widget, which also takes ownership through setGraphicsEffect().
    auto *effect = new CustomShadowEffect(widget);
    effect->setBlurRadius(20);
    effect->setDistance(6);
    effect->setColor(QColor(200, 200, 200, 80));
    // Deletes the effect the widget had before.
    widget->setGraphicsEffect(effect);
}

void CustomShadowEffect::setDistance(qreal distance)
{
    m_distance = distance;
    updateBoundingRect();
}

void CustomShadowEffect::setBlurRadius(qreal blurRadius)
{
    m_blurRadius = blurRadius;
    updateBoundingRect();
}

void CustomShadowEffect::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QRectF CustomShadowEffect::boundingRectFor(const QRectF &rect) const
{
    // The shadow reaches out by the enlargement plus the blur: with distance 6 and blur 20 the
    // rectangle grows by 26 on every side. Uniting with the original keeps a negative sum from
    // shrinking it.
    const qreal delta = m_distance + m_blurRadius;
    return rect.united(rect.adjusted(-delta, -delta, delta, delta));
}

void CustomShadowEffect::draw(QPainter *painter)
{
    if (m_distance + m_blurRadius <= 0) {
        drawSource(painter);
        return;
    }

    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;

    // The pixmap and its offset are in device coordinates, so the painter's transform must be out
    // of the way while they are drawn. Each later return path puts it back.
    const QTransform savedTransform = painter->worldTransform();
    painter->setWorldTransform(QTransform());

    // The source's shape, grown by the distance on every side.
    const int grow = qRound(2 * m_distance);
    // With distance 6 a padded source of 100 x 50 is scaled to 112 x 62 and drawn at (-6, -6), so
    // the growth is spread evenly on both sides.
    const QSize size(source.width() + grow, source.height() + grow);
    if (size.isEmpty()) {
        painter->drawPixmap(offset, source);
        painter->setWorldTransform(savedTransform);
        return;
    }
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    shadow.fill(0);
    QPainter shapePainter(&shadow);
    shapePainter.setCompositionMode(QPainter::CompositionMode_Source);
    shapePainter.drawPixmap(QPointF(-m_distance, -m_distance), source.scaled(size));
    shapePainter.end();

    QImage blurred(size, QImage::Format_ARGB32_Premultiplied);
    blurred.fill(0);
    QPainter blurPainter(&blurred);
    qt_blurImage(&blurPainter, shadow, m_blurRadius, false, true);
    blurPainter.end();
    shadow = blurred;

    // The colour, kept only where the blurred shape is.
    QPainter colourPainter(&shadow);
    // SourceIn scales the fill by the alpha already in the image: a colour of alpha 80 gives 80
    // where the shape is opaque and fades to 0 with the blur.
    colourPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    colourPainter.fillRect(shadow.rect(), m_color);
    colourPainter.end();

    painter->drawImage(offset, shadow);
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(savedTransform);
}
