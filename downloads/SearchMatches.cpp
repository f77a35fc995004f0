#include "downloads/SearchMatches.h"

#include "downloads/DownloadedRows.h"

#include <algorithm>

QList<LibraryItemPtr> SearchMatches::first(int count) const
{
    QList<LibraryItemPtr> records;
    const int end = qMin(qMax(0, count), size());
    records.reserve(end);
    for (int i = 0; i < end; ++i)
        records.append(at(i));
    return records;
}

QList<LibraryItemPtr> SearchMatches::toList() const
{
    return first(size());
}

int SearchMatches::indexOf(int fileId) const
{
    for (int i = 0; i < size(); ++i) {
        if (at(i)->fileId == fileId)
            return i;
    }
    return -1;
}

int SearchMatches::foundAt(int i) const
{
    int before = 0;
    while (before < m_left.size() && m_left.at(before) <= i + before)
        ++before;
    return i + before;
}

void SearchMatches::takeOut(int i)
{
    const int found = foundAt(i);
    m_left.insert(std::lower_bound(m_left.begin(), m_left.end(), found), found);
    m_places.remove(i);
}

bool SearchMatches::removeFirst(int fileId, int from)
{
    for (int i = qMax(0, from); i < size(); ++i) {
        if (at(i)->fileId == fileId) {
            takeOut(i);
            return true;
        }
    }
    return false;
}

LibraryItemPtr SearchMatches::neighbour(const QListWidget *list, bool atTop, int *position, int *endRowFileId) const
{
    const int found = DownloadedRows::neighbourPlace(
        list, size(), [this](int i) { return at(i)->fileId; }, atTop, endRowFileId);
    if (position)
        *position = found;
    return found < 0 ? LibraryItemPtr() : at(found);
}

bool SearchMatches::foundIn(const QList<LibraryItemPtr> &records) const
{
    return records.size() == m_records.size() && records.constBegin() == m_records.constBegin();
}

void SearchMatches::prependTo(QList<LibraryItemPtr> &records, const LibraryItemPtr &record)
{
    if (!foundIn(records)) {
        records.prepend(record);
        return;
    }
    // Let go of the list so that it changes in place instead of being
    // copied for the matches, then follow it.
    m_records = QList<LibraryItemPtr>();
    records.prepend(record);
    for (int &place : m_places)
        ++place;
    m_records = records;
}

int SearchMatches::removeFrom(QList<LibraryItemPtr> &records, int fileId)
{
    if (!foundIn(records)) {
        removeFirst(fileId);
        return DownloadedRows::removeFirstRecord(records, fileId);
    }
    // Let go of the list so that it changes in place instead of being
    // copied for the matches, then follow it.
    m_records = QList<LibraryItemPtr>();
    const int at = DownloadedRows::removeFirstRecord(records, fileId);
    m_records = records;
    if (at < 0)
        return at;
    // No match before the record's place has its id: the first match with
    // it is the record itself when it matched, else a later record with
    // the same id.
    const int from = int(std::lower_bound(m_places.constBegin(), m_places.constEnd(), at) - m_places.constBegin());
    const bool matched = from < m_places.size() && m_places.at(from) == at;
    if (matched)
        takeOut(from);
    for (int i = from; i < m_places.size(); ++i)
        --m_places[i];
    if (!matched)
        removeFirst(fileId, from);
    return at;
}
