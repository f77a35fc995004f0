/*
 * Draws the header sections by itself instead of calling the base painting, so nothing of the
 * style's own section look, such as a sort arrow, appears.
 */
#include "workspace/TableHeader.h"

#include <QPainter>

TableHeader::TableHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

QSize TableHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), 24);
}

void TableHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, Qt::white);
    // A one-pixel outline reaches one pixel past the size given to drawRect, hence the width less
    // 1: a section 100 wide from x = 0 gets its right edge at x = 99.
    painter->setPen(QColor(QStringLiteral("#EFEFEF")));
    // The outline's bottom edge lies one pixel above the section's bottom.
    painter->drawRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 2));
    painter->setPen(QColor(QStringLiteral("#333333")));
    const QString label = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                  : QString();
    if (logicalIndex == 0)
        painter->drawText(rect.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    else
        painter->drawText(rect, Qt::AlignCenter, label);
    painter->restore();
}
