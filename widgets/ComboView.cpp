/*
 * Starts from QListView's own item options, so fonts, palette and state stay as the base sets
 * them, and changes only alignment and icon side.
 */
#include "widgets/ComboView.h"

ComboView::ComboView(QWidget *parent)
    : QListView(parent)
{
}

QStyleOptionViewItem ComboView::viewOptions() const
{
    QStyleOptionViewItem options = QListView::viewOptions();
    options.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.decorationAlignment = Qt::AlignRight | Qt::AlignCenter;
    options.decorationPosition = QStyleOptionViewItem::Right;
    return options;
}
