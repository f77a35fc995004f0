#pragma once

#include <QColor>
#include <QGraphicsEffect>

// A soft, coloured drop shadow: the source's shape, enlarged by the distance
// on every side, blurred and filled with the colour, drawn under the source.
class CustomShadowEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit CustomShadowEffect(QObject *parent = nullptr);

    // Gives the widget a new light grey shadow (blur 20, distance 6) in place
    // of any graphics effect it had.
    static void showShadow(QWidget *widget);

    void setDistance(qreal distance);
    qreal distance() const { return m_distance; }
    void setBlurRadius(qreal blurRadius);
    qreal blurRadius() const { return m_blurRadius; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_distance = 4.0;
    qreal m_blurRadius = 10.0;
    QColor m_color = QColor(0, 0, 0, 80);
};
