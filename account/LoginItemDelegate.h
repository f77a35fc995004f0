#pragma once

#include <QRect>
#include <QStyledItemDelegate>

// Draws the rows of the log-in dialog's remembered-e-mail list with a small
// delete icon at their right end, and reports a press on that icon as
// deleteItem(index). While the pointer moves over the open list it shows a
// pointing hand over the icon and an arrow elsewhere. GUI thread.
class LoginItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LoginItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the icon of a row is drawn: 12 x 12, its left edge 29 pixels
    // left of the row's right coordinate, centred on the row's height
    // (rounded toward the top).
    static QRect iconRect(const QRect &row);
    // Where a press counts as one on the icon: as wide as the icon, one
    // pixel lower when the row's height is even and two when it is odd.
    static QRect hitRect(const QRect &row);

signals:
    void deleteItem(QModelIndex index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
