#include "lyrics/LabelIconUtils.h"

#include "core/Formatting.h"

#include <QDebug>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

namespace {

// Kept as the straight-alpha image it is: a premultiplied copy would round the
// colour of every translucent pixel.
QPixmap exactPixmap(const QImage &image)
{
    return QPixmap::fromImage(image, Qt::NoFormatConversion);
}

} // namespace

void updateLabelTextWithElide(QLabel *label, const QString &text)
{
    if (!label) {
        qWarning() << "updateLabelTextWithElide: label is null";
        return;
    }
    if (!label->parent()) {
        qWarning() << "updateLabelTextWithElide: label has no parent widget (may have been deleted)";
        return;
    }
    const QFont font = label->font();
    if (font.family().isEmpty()) {
        qWarning() << "updateLabelTextWithElide: label font invalid";
        return;
    }
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) > label->width()) {
        label->setToolTip(format_tooltip_text(text));
        label->setText(metrics.elidedText(text, Qt::ElideRight, label->width()));
    } else {
        label->setToolTip(QString());
        label->setText(text);
    }
}

QPixmap makeSelfAlphaPixmap(const QPixmap &pixmap, int alpha)
{
    if (pixmap.isNull())
        return QPixmap();
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) > 120)
                line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
        }
    }
    return exactPixmap(image);
}

QPixmap makeDisabledPixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return QPixmap();
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel) / 4);
        }
    }
    return exactPixmap(image);
}

QIcon createIconWithDisabled(const QPixmap &pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    icon.addPixmap(makeDisabledPixmap(pixmap), QIcon::Disabled, QIcon::Off);
    return icon;
}
