/*
 * Paints a cell as the base style plus its display text, which is shortened for the same font and
 * width it is then drawn with, inside a saved painter state.
 */
#include "workspace/TableTextDelegate.h"

#include "workspace/FileTableMetrics.h"

#include <QPainter>

TableTextDelegate::TableTextDelegate(QObject *parent)
    : TableItemDelegate(parent)
{
}

void TableTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    QFont font = option.font;
    drawBaseStyle(painter, option, index, font);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(option.rect, Qt::AlignCenter, FileTableMetrics::cellText(text, font, option.rect.width()));
    painter->restore();
}
