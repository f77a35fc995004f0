#pragma once

#include <QString>

class QLabel;
class QPixmap;
class QWidget;

// The geometry the two navigation buttons share.
namespace MenuButtonParts {

// The title from x 36 to the right edge, over the whole height.
void placeTitle(QLabel *title, const QWidget *button, const QString &text);

// A 14 x 14 tail image 5 pixels from the right edge, centred vertically.
void placeTail(QLabel *tail, const QWidget *button, const QPixmap &pixmap);

// The count ("99+" above 99) centred in the badge, which keeps its left, top
// and bottom and becomes 24 pixels wide for "99+", 20 otherwise.
void fillNumber(QLabel *number, unsigned int count);

} // namespace MenuButtonParts
