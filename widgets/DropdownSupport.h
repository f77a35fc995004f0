#pragma once

#include <QStyleOptionComboBox>

class QComboBox;
class QWidget;

// What the drop-downs of the widget library share.
namespace DropdownSupport {

// Makes the box's list window a frameless, shadowless, translucent pop-up
// and switches the opening animation of combo boxes off application-wide.
void preparePopupWindow(QComboBox *box);

// Gives the box's list window the minimum height
// rowHeight * min(item count, 8) + extra.
void setPopupMinimumHeight(QComboBox *box, int rowHeight, int extra);

// Paints the closed box like a plain combo box, but without the current
// item's icon. option comes from the box's initStyleOption.
void paintWithoutItemIcon(QComboBox *box, QStyleOptionComboBox option);

} // namespace DropdownSupport
