/*
 * Paints a cell as the base class's background alone, so item text there is not drawn.
 */
#include "workspace/TableStateDelegate.h"

TableStateDelegate::TableStateDelegate(QObject *parent)
    : TableItemDelegate(parent)
{
}

void TableStateDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont font = option.font;
    drawBaseStyle(painter, option, index, font);
}
