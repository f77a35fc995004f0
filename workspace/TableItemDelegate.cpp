/*
 * Gives derived delegates a common start: drawBaseStyle paints the background and leaves font and
 * pen set on the painter for the text that follows. It does not save the painter, so a caller that
 * needs the old settings must save and restore them itself.
 */
#include "workspace/TableItemDelegate.h"

#include "workspace/FileTableMetrics.h"

#include <QPainter>
#include <QTableView>

TableItemDelegate::TableItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize TableItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const auto *view = qobject_cast<const QTableView *>(option.widget))
        return QSize(view->columnWidth(index.column()), view->rowHeight(index.row()));
    return QSize(100, 32);
}

void TableItemDelegate::drawBaseStyle(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index, QFont &font) const
{
    const FileTableMetrics::CellColours colours =
        FileTableMetrics::cellColours(option.state & QStyle::State_Selected, index.row());
    painter->fillRect(option.rect, colours.background);
    font.setFamily(QStringLiteral("Poppins"));
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(colours.text);
}
