/*
 * Computes the file table's column widths, cell colours, elided texts and the places inside a
 * title cell. The functions keep no state, so each result depends only on the arguments. Positions
 * are offsets from the given cell's rectangle.
 */
#include "workspace/FileTableMetrics.h"

#include "core/Formatting.h"

namespace FileTableMetrics {

QVector<int> columnRatios()
{
    return {260, 80, 100, 136, 100, 86};
}

QVector<int> columnWidths(int viewportWidth, bool scrollBarShown)
{
    const QVector<int> ratios = columnRatios();
    int sum = 0;
    for (int ratio : ratios)
        sum += ratio;
    QVector<int> widths;
    int taken = 0;
    for (int column = 0; column < 5; ++column) {
        const int width = viewportWidth * ratios[column] / sum;
        widths.append(width);
        taken += width;
    }
    // Column 5 takes what rounding down left over: at 800 wide the others take 272, 83, 104, 142
    // and 104, leaving 95, or 93 with the scroll bar.
    widths.append(viewportWidth - 2 - taken + (scrollBarShown ? 0 : 2));
    return widths;
}

CellColours cellColours(bool selected, int row)
{
    if (selected)
        return {QColor(240, 240, 240), QColor(QStringLiteral("#1C8DFC"))};
    return {QColor(row % 2 == 1 ? QStringLiteral("#F7F7F7") : QStringLiteral("#FFFFFF")),
            QColor(QStringLiteral("#101417"))};
}

QColor orderColour(bool selected)
{
    return QColor(selected ? QStringLiteral("#1C8DFC") : QStringLiteral("#9C9C9C"));
}

QString cellText(const QString &text, const QFont &font, int cellWidth)
{
    if (format_text_width(text, font) > cellWidth)
        return format_elide_text(text, font, cellWidth - 15);
    return text;
}

QString titleText(const QString &text, const QFont &font, int cellWidth)
{
    // In a cell 260 wide, a title up to 200 stays whole and a longer one is cut to 185.
    if (format_text_width(text, font) > cellWidth - 60)
        return format_elide_text(text, font, cellWidth - 75);
    return text;
}

QRect orderRect(const QRect &cell)
{
    return QRect(cell.left(), cell.top(), 31, cell.height());
}

QRect titleRect(const QRect &cell)
{
    return QRect(cell.left() + 68, cell.top(), cell.width() + 7 - 68, cell.height());
}

QPoint coverPosition(const QRect &cell)
{
    // bottom() is top + height - 1, so a cell 40 high puts the 18-pixel thumbnail 11 down, with 11
    // left below.
    return QPoint(cell.left() + 41, cell.top() + (cell.bottom() - cell.top() - 19) / 2 + 1);
}

QPoint defaultCoverPosition(const QRect &cell)
{
    return QPoint(cell.left() + 39, cell.top() + (cell.bottom() - cell.top() - 19) / 2 - 1);
}

} // namespace FileTableMetrics
