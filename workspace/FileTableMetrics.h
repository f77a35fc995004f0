#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

// The data roles and the arithmetic of the lyrics file table, kept apart from
// its widgets: column widths, the colours of a cell by row, where the title
// cell puts its order number, cover and text, and how far texts are elided.
namespace FileTableMetrics {

// Data roles of a row's column-0 item.
enum Role {
    OrderRole = Qt::UserRole + 1000, // the order number shown (int)
    CoverRole = Qt::UserRole + 1001, // the cover snapshot's path
    IdRole = Qt::UserRole + 1002,    // the record's id in the match store (int)
    PathRole = Qt::UserRole + 1004,  // the audio file's path
};

// Width ratios of columns 0 to 5 (column 6 takes what is left).
QVector<int> columnRatios();

// Widths of columns 0 to 5 for a viewport `viewportWidth` wide: columns 0 to
// 4 by their ratio (integer division by the ratio sum), column 5 the rest
// less 2 pixels, which it keeps while the vertical scroll bar is hidden.
QVector<int> columnWidths(int viewportWidth, bool scrollBarShown);

struct CellColours {
    QColor background;
    QColor text;
};
// Background and text colour of a cell of the given row.
CellColours cellColours(bool selected, int row);
// Colour of the order number in the title cell.
QColor orderColour(bool selected);

// The text of columns 1 to 4: as it is when it fits the cell, else elided on
// the right to the cell width less 15.
QString cellText(const QString &text, const QFont &font, int cellWidth);
// The title of column 0: as it is up to the cell width less 60, else elided
// on the right to the cell width less 75.
QString titleText(const QString &text, const QFont &font, int cellWidth);

// Rectangles and points inside a title cell whose rectangle is `cell`.
QRect orderRect(const QRect &cell);
QRect titleRect(const QRect &cell);
QPoint coverPosition(const QRect &cell);        // an 18 x 18 thumbnail
QPoint defaultCoverPosition(const QRect &cell); // the 22 x 22 default picture

} // namespace FileTableMetrics
