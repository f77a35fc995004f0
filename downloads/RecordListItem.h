#pragma once

#include "data/LibraryItem.h"

#include <QListWidgetItem>

// A row of a downloaded list: the list item that carries the row's widget,
// when it has one, and knows the record it shows, so that the list reads
// its rows' records without their widgets. A list that keeps row widgets on
// only the rows that show (RowWidgetWindow) also keeps here what the row's
// widget showed of its own beyond the record (the new mark cleared) while
// the row has none. GUI thread.
class RecordListItem : public QListWidgetItem
{
public:
    static constexpr int kType = QListWidgetItem::UserType + 1;

    // A row of `record` (not null), 100 px high.
    explicit RecordListItem(const LibraryItemPtr &record);

    // The row as a record row; null for another list item or null.
    static RecordListItem *of(QListWidgetItem *item);
    static const RecordListItem *of(const QListWidgetItem *item);

    const LibraryItemPtr &record() const { return m_record; }
    int fileId() const { return m_record->fileId; }
    // The row shows `record` (not null) now, as a new row shows it.
    void setRecord(const LibraryItemPtr &record);

    // The new mark the row's widget showed when it left the row, or as
    // changed since; unknown (the record's own mark holds) for a row made
    // or re-pointed since.
    bool hasNewMark() const { return m_newMark != Unknown; }
    bool newMark() const { return m_newMark == New; }
    void setNewMark(bool isNew) { m_newMark = isNew ? New : Seen; }

private:
    enum Mark : unsigned char { Unknown, New, Seen };

    LibraryItemPtr m_record;
    Mark m_newMark = Unknown;
};
