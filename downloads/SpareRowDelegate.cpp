/*
 * Keeps the spare mark as a dynamic property on the widget itself; a widget never marked reads as
 * false, so destroyEditor passes it to the base class.
 */
#include "downloads/SpareRowDelegate.h"

#include <QVariant>
#include <QWidget>

namespace {
const char *const kSpareProperty = "spareRow";
} // namespace

void SpareRowDelegate::markSpare(QWidget *widget, bool spare)
{
    widget->setProperty(kSpareProperty, spare);
}

bool SpareRowDelegate::isSpare(const QWidget *widget)
{
    return widget->property(kSpareProperty).toBool();
}

void SpareRowDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor && isSpare(editor))
        return;
    QStyledItemDelegate::destroyEditor(editor, index);
}
