/*
 * Puts a delete icon on each list row and turns a press on it into a signal. Painting and hit
 * testing both start from the row rectangle the view passes in, so nothing is stored per row. The
 * removal itself is left to the receiver of deleteItem().
 */
#include "account/LoginItemDelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
const char kDeleteIcon[] = ":/image/download_tips_close.png";
const int kIconSize = 12;
// From the row's right coordinate to the icon's left edge.
const int kIconRightOffset = 29;
} // namespace

LoginItemDelegate::LoginItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect LoginItemDelegate::iconRect(const QRect &row)
{
    // bottom() is top + height - 1: a row of height 30 at top 0 has bottom 29, so the icon starts
    // at (29 - 11) / 2 = 9 and leaves 9 pixels above and below.
    return QRect(row.right() - kIconRightOffset, row.top() + (row.bottom() - row.top() - 11) / 2, kIconSize,
                 kIconSize);
}

QRect LoginItemDelegate::hitRect(const QRect &row)
{
    // For the same row (29 - 8) / 2 gives 10, one pixel below the icon's top.
    return QRect(row.right() - kIconRightOffset, row.top() + (row.bottom() - row.top() - 8) / 2, kIconSize,
                 kIconSize);
}

void LoginItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // No focus frame around the row.
    QStyleOptionViewItem row(option);
    row.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, row, index);
    // Drawn after the row, whose background would otherwise cover it.
    painter->drawPixmap(iconRect(option.rect), QPixmap(QLatin1String(kDeleteIcon)));
}

bool LoginItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
        // pos() is the position taken to the nearest whole pixel.
        const bool onIcon = hitRect(option.rect).contains(static_cast<QMouseEvent *>(event)->pos());
        if (type == QEvent::MouseButtonPress) {
            if (onIcon)
                emit deleteItem(index);
        } else if (auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
            // The list's own pointer: it goes with the list.
            view->viewport()->setCursor(onIcon ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
