#pragma once

#include "workspace/TableItemDelegate.h"

#include <QPixmap>

// Column 0 of the file table: the order number, the cover thumbnail and the
// title. Thumbnails come from CoverThumbnails, decoded small from the cover
// file off the GUI thread and kept in the process-wide pixmap cache under the
// cover path, so repaints read no file; the place stays empty until the
// thumbnail is there (CoverThumbnails::ready), and the table drops a path's
// entry when it fills that row again.
class TableTitleDelegate : public TableItemDelegate
{
    Q_OBJECT
public:
    explicit TableTitleDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawOrder(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void drawCover(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void drawTitle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const QFont &font) const;

    // How many times a cover file was read since the process started (for
    // tests and the benchmark).
    static int coverFileReads();

private:
    QPixmap m_defaultCover;
};
