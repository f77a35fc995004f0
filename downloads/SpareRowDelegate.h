#pragma once

#include <QStyledItemDelegate>

// The item delegate of a downloaded list whose row widgets may outlive
// their rows: when a row leaves the list, its row widget is deleted as
// usual unless it was marked spare (markSpare) before, in which case the
// list only hides it and it stays, a hidden child of the list's viewport,
// for another row. Paints as QStyledItemDelegate does. GUI thread.
class SpareRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Marks `widget` spare (or not); a spare widget is one the delegate
    // leaves alone when its row goes.
    static void markSpare(QWidget *widget, bool spare);
    static bool isSpare(const QWidget *widget);

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
};
