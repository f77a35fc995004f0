#include "downloads/LibraryRecords.h"

#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "engine/DataManage.h"
#include "widgets/DeleteMessageBox.h"

#include <QCoreApplication>
#include <QHash>
#include <QListWidget>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Records that left the tabs, freed a share at a time from the event loop.
// Freed where the last tab let them go, a hundred thousand records held the
// window for a good part of a second: their own freeing, and the allocator
// sorting the freed blocks at the next allocation of any size.
constexpr int kRecordsFreedAtOnce = 4096;
std::vector<LibraryItemPtr> &recordsToFree()
{
    static std::vector<LibraryItemPtr> records;
    return records;
}

// Whole record lists a tab let go of at once, freed from their end.
std::vector<QList<LibraryItemPtr>> &listsToFree()
{
    static std::vector<QList<LibraryItemPtr>> lists;
    return lists;
}

bool nothingToFree()
{
    return recordsToFree().empty() && listsToFree().empty();
}

void freeSomeRecords()
{
    std::vector<LibraryItemPtr> &records = recordsToFree();
    std::vector<QList<LibraryItemPtr>> &lists = listsToFree();
    if (!records.empty()) {
        const size_t count = std::min(records.size(), size_t(kRecordsFreedAtOnce));
        records.erase(records.end() - std::ptrdiff_t(count), records.end());
        if (records.empty())
            records.shrink_to_fit();
    } else if (!lists.empty()) {
        QList<LibraryItemPtr> &list = lists.back();
        // A list someone else still holds a copy of costs nothing to let go;
        // erasing from it would copy it first.
        if (!list.isDetached() || list.size() <= kRecordsFreedAtOnce)
            lists.pop_back();
        else
            list.erase(list.end() - kRecordsFreedAtOnce, list.end());
    }
    if (!nothingToFree())
        QTimer::singleShot(0, QCoreApplication::instance(), freeSomeRecords);
}

// Holds `records` until the event loop frees them in shares; without an
// event loop (tests, the end) they go at once.
void freeInShares(std::vector<LibraryItemPtr> records)
{
    if (records.empty() || !QCoreApplication::instance())
        return;
    std::vector<LibraryItemPtr> &waiting = recordsToFree();
    const bool idle = nothingToFree();
    waiting.insert(waiting.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    if (idle)
        QTimer::singleShot(0, QCoreApplication::instance(), freeSomeRecords);
}

// The same for a whole list, which is not walked here.
void freeInShares(QList<LibraryItemPtr> records)
{
    if (records.isEmpty() || !QCoreApplication::instance())
        return;
    const bool idle = nothingToFree();
    listsToFree().push_back(std::move(records));
    if (idle)
        QTimer::singleShot(0, QCoreApplication::instance(), freeSomeRecords);
}

} // namespace

LibraryRecords::LibraryRecords(int LibraryItem::*position, int LibraryItem::*searchPosition)
    : m_position(position)
    , m_searchPosition(searchPosition)
{
}

void LibraryRecords::setLocks(QMutex *records, QMutex *matches)
{
    m_recordsLock = records;
    m_matchesLock = matches;
}

// ---------------------------------------------------------------------------
// The list

const QList<LibraryItemPtr> &LibraryRecords::records() const
{
    QMutexLocker locker(m_recordsLock);
    number(m_records.size());
    return m_records;
}

QList<LibraryItemPtr> LibraryRecords::copy() const
{
    QMutexLocker locker(m_recordsLock);
    number(m_records.size());
    return m_records;
}

int LibraryRecords::size() const
{
    QMutexLocker locker(m_recordsLock);
    return m_records.size();
}

QVector<int> LibraryRecords::fileIds() const
{
    QMutexLocker locker(m_recordsLock);
    QVector<int> ids;
    ids.reserve(m_records.size());
    for (int i = 0; i < m_records.size(); ++i)
        ids.append(idAt(i));
    return ids;
}

LibraryItemPtr LibraryRecords::recordWithId(int fileId) const
{
    QMutexLocker locker(m_recordsLock);
    const int place = placeOf(fileId);
    return place < 0 ? LibraryItemPtr() : m_records.at(place);
}

int LibraryRecords::idAt(int place) const
{
    return place < m_titles.size() ? m_titles.idAt(place) : m_records.at(place)->fileId;
}

int LibraryRecords::placeOf(int fileId, int from) const
{
    const int covered = qMin(m_titles.size(), m_records.size());
    if (from < covered) {
        const int found = m_titles.indexOf(fileId, from);
        if (found >= 0)
            return found;
        from = covered;
    }
    for (int i = qMax(0, from); i < m_records.size(); ++i) {
        if (m_records.at(i)->fileId == fileId)
            return i;
    }
    return -1;
}

void LibraryRecords::number(int end) const
{
    end = qMin(end, m_records.size());
    for (int i = m_numbered; i < end; ++i)
        (*m_records.at(i)).*m_position = i;
    m_numbered = qMax(m_numbered, end);
}

void LibraryRecords::changedAt(int place)
{
    m_numbered = qMin(m_numbered, qMax(0, place));
    m_matchedText.clear();
}

SearchMatches LibraryRecords::takeMatches()
{
    QMutexLocker locker(m_matchesLock);
    SearchMatches matches;
    std::swap(matches, m_matches);
    return matches;
}

void LibraryRecords::putMatches(SearchMatches matches)
{
    QMutexLocker locker(m_matchesLock);
    m_matches = std::move(matches);
}

// ---------------------------------------------------------------------------
// Loads and changes

void LibraryRecords::take(const QList<LibraryItemPtr> &records, bool searchShown)
{
    {
        QMutexLocker locker(m_recordsLock);
        if (&records != &m_records)
            m_records = records;
        // Null entries would have no row and no id.
        m_records.removeAll(LibraryItemPtr());
        m_titles.clear();
        m_removalHint = 0;
        m_titles.extend(m_records, m_records.size());
        m_numbered = 0;
        number(m_records.size());
    }
    m_matchedText.clear();
    if (!searchShown)
        putMatches(SearchMatches());
}

void LibraryRecords::set(const QList<LibraryItemPtr> &records, bool searchShown)
{
    {
        QMutexLocker locker(m_recordsLock);
        m_records = records;
        m_titles.clear();
        m_removalHint = 0;
        m_numbered = m_records.size();
    }
    m_matchedText.clear();
    if (!searchShown)
        putMatches(SearchMatches());
}

bool LibraryRecords::fold(int count)
{
    QMutexLocker locker(m_recordsLock);
    return m_titles.extend(m_records, count);
}

void LibraryRecords::prepend(const LibraryItemPtr &record)
{
    SearchMatches matches = takeMatches();
    {
        QMutexLocker locker(m_recordsLock);
        matches.prependTo(m_records, record);
        m_titles.prepend(*record);
        ++m_removalHint;
    }
    putMatches(std::move(matches));
    changedAt(0);
}

int LibraryRecords::removeOne(int fileId)
{
    SearchMatches matches = takeMatches();
    int at = -1;
    {
        QMutexLocker locker(m_recordsLock);
        at = matches.removeFrom(m_records, fileId, &m_titles);
        m_titles.removeAt(at);
        if (at >= 0 && at < m_removalHint)
            --m_removalHint;
    }
    putMatches(std::move(matches));
    if (at >= 0)
        changedAt(at);
    return at;
}

int LibraryRecords::removeMany(const QVector<int> &sortedIds)
{
    if (sortedIds.isEmpty())
        return -1;
    SearchMatches matches = takeMatches();
    int first = -1;
    std::vector<LibraryItemPtr> leaving;
    {
        QMutexLocker locker(m_recordsLock);
        if (m_titles.size() == m_records.size())
            first = removeFound(sortedIds, matches, leaving);
        else
            first = removeByWalk(sortedIds, matches, leaving);
    }
    putMatches(std::move(matches));
    if (first >= 0)
        changedAt(first);
    freeInShares(std::move(leaving));
    return first;
}

int LibraryRecords::removeFound(const QVector<int> &sortedIds, SearchMatches &matches,
                                std::vector<LibraryItemPtr> &leaving)
{
    // How many records go, from the index's counts; then their places,
    // looked for from where the last removal ended: the removals of a Delete
    // All follow the list's order, so that each looks at its own records
    // and the few that stay between them, wrapping round to the start only
    // for records found elsewhere.
    int wanted = 0;
    for (int id : sortedIds)
        wanted += m_titles.countOf(id);
    QVector<int> places;
    places.reserve(wanted);
    const int size = m_records.size();
    const int start = qBound(0, m_removalHint, size);
    int wrapped = -1;
    int step = 0;
    for (; step < size && places.size() < wanted; ++step) {
        const int i = start + step < size ? start + step : start + step - size;
        if (i == 0 && step > 0)
            wrapped = places.size();
        if (DownloadedRows::holdsId(sortedIds, m_titles.idAt(i)))
            places.append(i);
    }
    m_recordsVisited += step;
    // The places found after wrapping round come before the others.
    if (wrapped > 0)
        std::rotate(places.begin(), places.begin() + wrapped, places.end());
    if (places.isEmpty()) {
        matches.removePlaces(m_records, places, sortedIds);
        return -1;
    }
    leaving.reserve(size_t(places.size()));
    for (int place : qAsConst(places))
        leaving.push_back(m_records.at(place));
    // The index follows the list: its entries first, while they still stand
    // beside the records they cover.
    m_titles.removePlaces(places);
    matches.removePlaces(m_records, places, sortedIds);
    m_removalHint = places.last() + 1 - places.size();
    return places.first();
}

int LibraryRecords::removeByWalk(const QVector<int> &sortedIds, SearchMatches &matches,
                                 std::vector<LibraryItemPtr> &leaving)
{
    // Titles not folded yet: one pass over the whole list.
    int first = -1;
    std::vector<bool> keep(size_t(m_records.size()), true);
    for (int i = 0; i < m_records.size(); ++i) {
        if (DownloadedRows::holdsId(sortedIds, idAt(i))) {
            keep[size_t(i)] = false;
            leaving.push_back(m_records.at(i));
            if (first < 0)
                first = i;
        }
    }
    m_recordsVisited += m_records.size();
    if (first >= 0 || !matches.foundIn(m_records)) {
        // The index follows the list: its entries first, while they still
        // stand beside the records they cover.
        m_titles.keepOnly(keep);
        matches.keepOnly(m_records, keep, sortedIds);
    }
    m_removalHint = qMax(0, first);
    return first;
}

void LibraryRecords::letAllGo()
{
    SearchMatches matches = takeMatches();
    QList<LibraryItemPtr> leaving;
    {
        QMutexLocker locker(m_recordsLock);
        std::swap(leaving, m_records);
        m_titles.clear();
        m_removalHint = 0;
        m_numbered = 0;
    }
    m_matchedText.clear();
    freeInShares(std::move(leaving));
}

bool LibraryRecords::deleteAll(QWidget *view, const QString &question, QListWidget *list)
{
    if (isEmpty() || !DeleteMessageBox::show(question, view))
        return false;
    // The ids as the list holds them once the question is answered.
    const QVector<int> ids = fileIds();
    DownloadedRows::clearRows(list);
    // This tab is empty at once, whatever the library's size; the model's
    // removal signals, a group at a time, find nothing more of it here.
    letAllGo();
    DataManage::Instance()->removeLibraryItems(ids, false);
    return true;
}

// ---------------------------------------------------------------------------
// Rows

void LibraryRecords::showPositions(const QListWidget *list) const
{
    QMutexLocker locker(m_recordsLock);
    // The rows' file ids, each with the place of its first record once met
    // (-1 before).
    QHash<int, int> places;
    for (int row = 0; row < list->count(); ++row) {
        const int id = DownloadedRows::fileIdOfRow(list, row);
        if (id != -1)
            places.insert(id, -1);
    }
    int unmet = places.size();
    int deepest = -1;
    for (int i = 0; i < m_records.size() && unmet > 0; ++i) {
        const auto found = places.find(idAt(i));
        if (found != places.end() && found.value() == -1) {
            found.value() = i;
            deepest = i;
            --unmet;
        }
    }
    number(deepest + 1);
    for (int row = 0; row < list->count(); ++row) {
        DownloadedOperateWd *widget = DownloadedRows::rowWidget(list, row);
        const int place = widget ? places.value(widget->fileId(), -1) : -1;
        if (place != -1)
            widget->setIndex(place);
    }
}

LibraryItemPtr LibraryRecords::neighbour(const QListWidget *list, bool atTop, int *endRowFileId) const
{
    QMutexLocker locker(m_recordsLock);
    const int place = DownloadedRows::neighbourPlace(
        list, m_records.size(), [this](int i) { return idAt(i); }, atTop, endRowFileId);
    if (place < 0)
        return {};
    number(place + 1);
    return m_records.at(place);
}

// ---------------------------------------------------------------------------
// The search

bool LibraryRecords::search(const QString &text, QListWidget *list, int window, const RowFill &fill,
                            const RowMake &make)
{
    // A title that holds the new text holds the text matched last when that
    // is part of the new one: a grown text looks only at the last matches,
    // through their places in the folded titles.
    const bool narrows = !m_matchedText.isEmpty() && text.contains(m_matchedText, Qt::CaseInsensitive);
    m_matchedText = text;
    SearchMatches matches = takeMatches();
    {
        QMutexLocker locker(m_recordsLock);
        m_titles.search(m_records, text, matches, narrows);
    }
    const QList<LibraryItemPtr> shown = matches.first(window);
    putMatches(std::move(matches));
    // The rows of the first matches, as if made afresh: the rows there
    // show them (a row that shows its place's record already takes only
    // its new place and new mark); rows are made only where the list has
    // none yet. Each match shown has its position written to its record
    // first: rows that get their widgets later read it from there.
    for (int place = 0; place < shown.size(); ++place)
        (*shown.at(place)).*m_searchPosition = place;
    DownloadedRows::showWindow(
        list, shown,
        [](DownloadedOperateWd *row, const LibraryItemPtr &record, int place) {
            row->setIndex(place);
            row->setIsNew(record->isNewFile());
        },
        fill, make, window);
    return !shown.isEmpty();
}

void LibraryRecords::leaveSearch()
{
    m_matchedText.clear();
}

int LibraryRecords::matchCount() const
{
    QMutexLocker locker(m_matchesLock);
    return m_matches.size();
}

QList<LibraryItemPtr> LibraryRecords::matches() const
{
    QMutexLocker locker(m_matchesLock);
    return m_matches.toList();
}

LibraryItemPtr LibraryRecords::matchWithId(int fileId) const
{
    QMutexLocker locker(m_matchesLock);
    const int found = m_matches.indexOf(fileId);
    return found < 0 ? LibraryItemPtr() : m_matches.at(found);
}

LibraryItemPtr LibraryRecords::matchNeighbour(const QListWidget *list, bool atTop, int *endRowFileId)
{
    SearchMatches matches = takeMatches();
    int position = -1;
    {
        QMutexLocker locker(m_recordsLock);
        // The matches of this very list are read through the index's ids.
        const bool here = matches.foundIn(m_records);
        position = DownloadedRows::neighbourPlace(
            list, matches.size(),
            [this, &matches, here](int i) { return here ? idAt(matches.placeAt(i)) : matches.at(i)->fileId; },
            atTop, endRowFileId);
    }
    LibraryItemPtr next;
    if (position >= 0) {
        next = matches.at(position);
        (*next).*m_searchPosition = matches.foundAt(position);
    }
    putMatches(std::move(matches));
    return next;
}
