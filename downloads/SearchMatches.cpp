#include "downloads/SearchMatches.h"

#include "downloads/TitleIndex.h"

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

namespace {

// The first place from `from` on of a record with that file id; -1 when
// none. The ids of `titles` stand for the records it covers.
int placeOf(const QList<LibraryItemPtr> &records, int fileId, int from, const TitleIndex *titles)
{
    if (titles) {
        const int covered = qMin(titles->size(), records.size());
        if (from < covered) {
            const int found = titles->indexOf(fileId, from);
            if (found >= 0)
                return found;
            from = covered;
        }
    }
    for (int i = qMax(0, from); i < records.size(); ++i) {
        if (records.at(i)->fileId == fileId)
            return i;
    }
    return -1;
}

// Takes the records whose `keep` entry is false out, moving the others up
// in place.
void compactRecords(QList<LibraryItemPtr> &records, const std::vector<bool> &keep)
{
    int kept = 0;
    for (int i = 0; i < records.size(); ++i) {
        if (i < int(keep.size()) && !keep[size_t(i)])
            continue;
        if (kept != i)
            records[kept].swap(records[i]);
        ++kept;
    }
    records.erase(records.begin() + kept, records.end());
}

} // namespace

int SearchMatches::removeFrom(QList<LibraryItemPtr> &records, int fileId, const TitleIndex *titles)
{
    if (!foundIn(records)) {
        removeFirst(fileId);
        const int at = placeOf(records, fileId, 0, titles);
        if (at >= 0)
            records.removeAt(at);
        return at;
    }
    const int at = placeOf(records, fileId, 0, titles);
    if (at < 0)
        return at;
    // No match before the record's place has its id: the first match with
    // it is the record itself when it matched, else the match of a later
    // record with the same id.
    const int from = int(std::lower_bound(m_places.constBegin(), m_places.constEnd(), at) - m_places.constBegin());
    const bool matched = from < m_places.size() && m_places.at(from) == at;
    int later = -1;
    for (int place = matched ? -1 : placeOf(records, fileId, at + 1, titles); place >= 0;
         place = placeOf(records, fileId, place + 1, titles)) {
        const int i = int(std::lower_bound(m_places.constBegin() + from, m_places.constEnd(), place)
                          - m_places.constBegin());
        if (i < m_places.size() && m_places.at(i) == place) {
            later = i;
            break;
        }
    }
    // Let go of the list so that it changes in place instead of being
    // copied for the matches, then follow it.
    m_records = QList<LibraryItemPtr>();
    records.removeAt(at);
    m_records = records;
    if (matched)
        takeOut(from);
    else if (later >= 0)
        takeOut(later);
    for (int i = from; i < m_places.size(); ++i)
        --m_places[i];
    return at;
}

void SearchMatches::removeIds(const QVector<int> &gone)
{
    if (gone.isEmpty())
        return;
    for (int i = size() - 1; i >= 0; --i) {
        if (std::binary_search(gone.constBegin(), gone.constEnd(), at(i)->fileId))
            takeOut(i);
    }
}

void SearchMatches::keepOnly(QList<LibraryItemPtr> &records, const std::vector<bool> &keep, const QVector<int> &gone)
{
    if (!foundIn(records)) {
        removeIds(gone);
        compactRecords(records, keep);
        return;
    }
    QVector<int> places;
    for (int place = 0; place < qMin(records.size(), int(keep.size())); ++place) {
        if (!keep[size_t(place)])
            places.append(place);
    }
    m_records = QList<LibraryItemPtr>();
    followRemoval(places);
    compactRecords(records, keep);
    m_records = records;
}

void SearchMatches::followRemoval(const QVector<int> &places)
{
    if (places.isEmpty())
        return;
    // Only the matches from the first place that goes on move: those whose
    // record goes are numbered among the ones taken out, the others move up
    // by the records that went before theirs.
    const int from = int(std::lower_bound(m_places.constBegin(), m_places.constEnd(), places.first())
                         - m_places.constBegin());
    QVector<int> left;
    int kept = from;
    int removedBefore = 0;
    int before = 0;
    for (int i = from; i < m_places.size(); ++i) {
        const int matchPlace = m_places.at(i);
        while (before < m_left.size() && m_left.at(before) <= i + before)
            ++before;
        while (removedBefore < places.size() && places.at(removedBefore) < matchPlace)
            ++removedBefore;
        if (removedBefore < places.size() && places.at(removedBefore) == matchPlace)
            left.append(i + before);
        else
            m_places[kept++] = matchPlace - removedBefore;
    }
    m_places.resize(kept);
    if (!left.isEmpty()) {
        QVector<int> merged(m_left.size() + left.size());
        std::merge(m_left.constBegin(), m_left.constEnd(), left.constBegin(), left.constEnd(), merged.begin());
        m_left = merged;
    }
}

namespace {

// Takes the records at `places` (ascending) out, each run of neighbouring
// places in one step, from the last run to the first.
void eraseRuns(QList<LibraryItemPtr> &records, const QVector<int> &places)
{
    int end = places.size();
    while (end > 0) {
        int start = end - 1;
        while (start > 0 && places.at(start - 1) == places.at(start) - 1)
            --start;
        records.erase(records.begin() + places.at(start), records.begin() + places.at(end - 1) + 1);
        end = start;
    }
}

} // namespace

void SearchMatches::removePlaces(QList<LibraryItemPtr> &records, const QVector<int> &places, const QVector<int> &gone)
{
    if (places.isEmpty() && foundIn(records))
        return;
    if (!foundIn(records)) {
        removeIds(gone);
        eraseRuns(records, places);
        return;
    }
    m_records = QList<LibraryItemPtr>();
    followRemoval(places);
    eraseRuns(records, places);
    m_records = records;
}
