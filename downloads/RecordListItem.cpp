/*
 * Ties list rows to their records; the type tag set at construction is what makes the later
 * downcasts valid.
 */
#include "downloads/RecordListItem.h"

#include "downloads/DownloadedRows.h"

RecordListItem::RecordListItem(const LibraryItemPtr &record)
    : QListWidgetItem(nullptr, kType)
    , m_record(record)
{
    setSizeHint(QSize(0, DownloadedRows::kRowHeight));
}

RecordListItem *RecordListItem::of(QListWidgetItem *item)
{
    return item && item->type() == kType ? static_cast<RecordListItem *>(item) : nullptr;
}

const RecordListItem *RecordListItem::of(const QListWidgetItem *item)
{
    return item && item->type() == kType ? static_cast<const RecordListItem *>(item) : nullptr;
}

void RecordListItem::setRecord(const LibraryItemPtr &record)
{
    m_record = record;
    // A mark kept from the former record would otherwise hide the new one's own.
    m_newMark = Unknown;
}
