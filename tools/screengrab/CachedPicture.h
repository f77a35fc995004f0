#pragma once

// The made-up thumbnails of the screens: pictures of our own, saved in the
// thumbnail cache under a link as if they had been fetched before.

#include "core/StoragePath.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>
#include <QString>

// Saves a diagonal gradient from `from` to `to` with a sun and a hill under
// `url` and returns `url`. The sun stands at `sunX` of the width and 0.38 of
// the height, its radius `sunRadius` of the height.
inline QString cacheSunAndHill(const QString &url, QSize size, QColor from, QColor to, qreal sunX, qreal sunRadius)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, from);
    sky.setColorAt(1, to);
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 170));
    painter.drawEllipse(QPointF(size.width() * sunX, size.height() * 0.38), size.height() * sunRadius,
                        size.height() * sunRadius);
    painter.setBrush(QColor(20, 40, 60, 150));
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.1), size.width() * 0.5, size.height() * 0.45);
    painter.end();
    const QString path = StoragePath::urlSnapshotPath(url);
    QDir().mkpath(QFileInfo(path).path());
    picture.save(path);
    return url;
}
