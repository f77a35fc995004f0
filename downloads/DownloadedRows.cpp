#include "downloads/DownloadedRows.h"

#include "downloads/DownloadedOperateWd.h"

#include <QHash>
#include <QListWidget>

namespace DownloadedRows {

namespace {
int rowId(const QListWidget *list, int row)
{
    const auto *widget = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(row)));
    return widget ? widget->fileId() : -1;
}
} // namespace

LibraryItemPtr neighbour(const QListWidget *list, const QList<LibraryItemPtr> &records, bool top)
{
    if (list->count() == 0)
        return records.isEmpty() ? LibraryItemPtr() : records.first();
    const int id = rowId(list, top ? 0 : list->count() - 1);
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i)->fileId != id)
            continue;
        const int next = top ? i - 1 : i + 1;
        return next >= 0 && next < records.size() ? records.at(next) : LibraryItemPtr();
    }
    return LibraryItemPtr();
}

DownloadedOperateWd *insert(QListWidget *list, int fileId, bool atTop, int window)
{
    if (list->count() >= window) {
        QListWidgetItem *leaving = list->item(atTop ? list->count() - 1 : 0);
        if (QWidget *widget = list->itemWidget(leaving)) {
            list->removeItemWidget(leaving);
            widget->deleteLater();
        }
        delete leaving;
    }
    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(0, 100));
    list->insertItem(atTop ? 0 : list->count(), item);
    return new DownloadedOperateWd(fileId, item, list);
}

void place(QListWidget *list, DownloadedOperateWd *row)
{
    list->setItemWidget(row->listItem(), row);
}

void showPositions(const QListWidget *list, const QList<LibraryItemPtr> &records, int LibraryItem::*position)
{
    QHash<int, int> positions;
    for (const LibraryItemPtr &record : records)
        positions.insert(record->fileId, (*record).*position);
    for (int i = 0; i < list->count(); ++i) {
        auto *row = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(i)));
        if (row && positions.contains(row->fileId()))
            row->setIndex(positions.value(row->fileId()));
    }
}

void clearNewMark(const QListWidget *list, int fileId)
{
    for (int i = 0; i < list->count(); ++i) {
        if (rowId(list, i) == fileId)
            qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(i)))->setIsNew(false);
    }
}

} // namespace DownloadedRows
