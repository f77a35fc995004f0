#pragma once

#include "workspace/TableItemDelegate.h"

// Columns 5 and 6 of the file table: only the row background (the match-state
// cell widget lies on top in column 5).
class TableStateDelegate : public TableItemDelegate
{
    Q_OBJECT
public:
    explicit TableStateDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
