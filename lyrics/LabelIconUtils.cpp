/*
 * Fits label texts to their width and derives faded and greyed pictures for icons. Both picture
 * functions pass a per-pixel rule to mapPixels, which does the conversion and the walk;
 * createIconWithDisabled builds on makeDisabledPixmap. Nothing is kept between calls, and the
 * source pixmap stays unchanged.
 */
#include "lyrics/LabelIconUtils.h"

#include "core/Formatting.h"
#include "widgets/OutsideText.h"

#include <QDebug>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

namespace {

// Every pixel of the picture, as straight (not premultiplied) ARGB, replaced
// by `change` of it. The result keeps that format: a premultiplied copy would
// round the colour of every translucent pixel.
template<typename Change>
QPixmap mapPixels(const QPixmap &pixmap, Change change)
{
    if (pixmap.isNull())
        return QPixmap();
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The cast relies on Format_ARGB32 storing each pixel as one 32-bit QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = change(line[x]);
    }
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
    if (format_text_width(text, font) > label->width()) {
        label->setToolTip(OutsideText::styledToolTip(text));
        OutsideText::setLabel(label, format_elide_text(text, font, label->width()));
    } else {
        // Clears the tooltip that an earlier, longer text may have left.
        label->setToolTip(QString());
        OutsideText::setLabel(label, text);
    }
}

QPixmap makeSelfAlphaPixmap(const QPixmap &pixmap, int alpha)
{
    return mapPixels(pixmap, [alpha](QRgb pixel) {
        // With `alpha` 60, a pixel of alpha 121 becomes 60 while one of 120 stays at 120.
        return qAlpha(pixel) > 120 ? qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha) : pixel;
    });
}

QPixmap makeDisabledPixmap(const QPixmap &pixmap)
{
    return mapPixels(pixmap, [](QRgb pixel) {
        // The weights add up to 32, so white stays 255; pure red gives 11 * 255 / 32 = 87.
        const int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
        // Integer division: alpha 255 becomes 63, and anything below 4 becomes 0.
        return qRgba(grey, grey, grey, qAlpha(pixel) / 4);
    });
}

QIcon createIconWithDisabled(const QPixmap &pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    icon.addPixmap(makeDisabledPixmap(pixmap), QIcon::Disabled, QIcon::Off);
    return icon;
}
