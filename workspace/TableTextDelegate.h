#pragma once

#include "workspace/TableItemDelegate.h"

// Columns 1 to 4 of the file table: the text centred, elided when it does not
// fit the cell.
class TableTextDelegate : public TableItemDelegate
{
    Q_OBJECT
public:
    explicit TableTextDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
