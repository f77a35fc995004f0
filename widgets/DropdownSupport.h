#pragma once

#include <QMargins>
#include <QSize>
#include <QStyleOptionComboBox>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPixmap;
class QWidget;

// What the drop-downs of the widget library share.
namespace DropdownSupport {

// The small layout laid over the closed box.
struct BoxParts
{
    QHBoxLayout *layout = nullptr;
    QLabel *icon = nullptr;
    QLabel *tail = nullptr;
};

// Lays over the box a layout (spacing 0, the given margins) holding a hidden
// leading icon label (scaled contents), a stretch and a visible tail label.
BoxParts buildBoxLayout(QComboBox *box, const QMargins &margins, const QSize &iconSize, const QSize &tailSize,
                        bool scaledTail);

// Makes the box translucent with at most six visible rows, its list window a
// frameless, shadowless, translucent pop-up, and switches the opening
// animation of combo boxes off application-wide.
void prepareBox(QComboBox *box);

// A press on the box: when the list was marked open, marks it closed and
// takes the keyboard focus off the box; otherwise marks it open and, given a
// tail label, shows the open arrow in it.
void notePress(QComboBox *box, bool *popupOpen, QLabel *tail, const QPixmap &openArrow);

// Gives the box's list window the minimum height
// rowHeight * min(item count, 8) + extra.
void setPopupMinimumHeight(QComboBox *box, int rowHeight, int extra);

// Paints the closed box like a plain combo box, but without the current
// item's icon. option comes from the box's initStyleOption.
void paintWithoutItemIcon(QComboBox *box, QStyleOptionComboBox option);

} // namespace DropdownSupport
