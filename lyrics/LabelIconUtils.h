#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;

// Helpers for the lyrics workspace's labels and button pictures. GUI thread
// (they touch widgets and pixmaps).

// Shows `text` in the label, cut at its right end with an ellipsis when it is
// wider than the label, in which case the full text goes into the tooltip;
// a text that fits gets an empty tooltip. A null label, a label without a
// parent or one whose font has no family is logged and left alone.
void updateLabelTextWithElide(QLabel *label, const QString &text);

// The picture with every pixel more opaque than alpha 120 set to `alpha`;
// fainter pixels (soft edges, holes) keep their own.
QPixmap makeSelfAlphaPixmap(const QPixmap &pixmap, int alpha);

// A grey, quarter-opaque copy: each pixel becomes the grey
// (11 red + 16 green + 5 blue) / 32 with a quarter of its alpha.
QPixmap makeDisabledPixmap(const QPixmap &pixmap);

// An icon showing the picture normally and makeDisabledPixmap's copy when
// its button is disabled.
QIcon createIconWithDisabled(const QPixmap &pixmap);
