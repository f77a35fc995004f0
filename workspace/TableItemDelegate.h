#pragma once

#include <QStyledItemDelegate>

class QFont;

// The common base of the file table's cell delegates: the cell size and the
// row background, text colour and font every cell starts from.
class TableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TableItemDelegate(QObject *parent = nullptr);

    // The cell's column width and row height; 100 x 32 outside a view.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Fills the cell by selection and row, sets the 12-pixel "Poppins" font
    // (also handed back in `font`) and the text colour as pen.
    void drawBaseStyle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                       QFont &font) const;
};
