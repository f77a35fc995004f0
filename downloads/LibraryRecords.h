#pragma once

#include "data/LibraryItem.h"
#include "downloads/SearchMatches.h"
#include "downloads/TitleIndex.h"

#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class DownloadedOperateWd;
class QListWidget;
class QMutex;
class QWidget;

// The records of one tab of the downloaded library and their title search,
// as all four tabs keep them: the record list (newest first), its titles
// folded for the search with each record's file id beside (TitleIndex),
// the matches of the last search (SearchMatches) and the text they
// matched. Records are found by their file id through the index, and a
// change costs what it changes: a record that leaves moves the places on
// its shorter side, many that leave at once are found through the index's
// ids and go a run of neighbouring records at a time, from the list, the
// index and the matches.
//
// Each record carries its place in the list in the tab's `position` field,
// which the rows show. A change numbers the records again only as far as
// the rows need: records() and copy() number the whole list first, the
// rows (showPositions, neighbour) as far as they reach.
//
// GUI thread. With locks (the All tab), the list and the index are read and
// changed under the first, the matches under the second, never both held at
// once.
class LibraryRecords
{
public:
    using RowFill = std::function<void(DownloadedOperateWd *, const LibraryItemPtr &, int)>;
    using RowMake = std::function<void(const LibraryItemPtr &, int)>;

    LibraryRecords(int LibraryItem::*position, int LibraryItem::*searchPosition);

    void setLocks(QMutex *records, QMutex *matches);

    // The records, every one numbered.
    const QList<LibraryItemPtr> &records() const;
    // A copy of the records (shared storage), every one numbered.
    QList<LibraryItemPtr> copy() const;
    int size() const;
    bool isEmpty() const { return size() == 0; }
    // The file ids of the records, in order.
    QVector<int> fileIds() const;
    // The first record with that file id; null when none.
    LibraryItemPtr recordWithId(int fileId) const;

    // A load: the records (null entries left out), numbered and folded for
    // the search. The last search's matches go unless `searchShown`:
    // otherwise they would keep the records of the list they searched alive
    // beside the new list's.
    void take(const QList<LibraryItemPtr> &records, bool searchShown);
    // A load whose records come numbered already; folded later (fold).
    void set(const QList<LibraryItemPtr> &records, bool searchShown);
    // Folds up to `count` more titles; false once every title is folded.
    bool fold(int count);

    // Puts `record` first; the matches do not take it.
    void prepend(const LibraryItemPtr &record);
    // Takes the first record with that file id out, and its first match;
    // its place, -1 when there was none.
    int removeOne(int fileId);
    // Takes every record with one of `sortedIds` (DownloadedRows::
    // sortedIds) out, and their matches. The records are looked for from
    // where the last such removal ended, and only until all of them are
    // found, and each run of neighbouring ones leaves in one step: a Delete
    // All, whose removals follow the list's order, costs each removal its
    // own records, not the list's length. The place of the first record
    // that went, -1 when none did.
    int removeMany(const QVector<int> &sortedIds);
    // How many records removeMany has looked at so far.
    qint64 recordsVisited() const { return m_recordsVisited; }

    // Takes every record out, with their titles and matches, at no cost in
    // the number of records: they are freed from the event loop.
    void letAllGo();

    // Delete All of a tab: nothing for an empty tab (no question asked);
    // once the user confirms `question` (over `view`), the rows of `list`
    // go, the tab lets all its records go and the model removes every
    // record listed then, files included. The other tabs let those records
    // go as the model's removal signals reach them, a group at a time in
    // step with the database. False when nothing was removed.
    bool deleteAll(QWidget *view, const QString &question, QListWidget *list);

    // Each row of `list` shows its record's place again (rows of ids that
    // are not listed keep theirs); the records are numbered as far as the
    // rows reach.
    void showPositions(const QListWidget *list) const;

    // The record next to the run of records `list` shows
    // (DownloadedRows::neighbour), numbered; the file id of the list's end
    // row into `endRowFileId`.
    LibraryItemPtr neighbour(const QListWidget *list, bool atTop, int *endRowFileId = nullptr) const;

    // The title search: the matches of `text` (only among the last ones
    // when it grew from the text they matched), and the first `window` of
    // them shown in `list` as if made afresh (DownloadedRows::showWindow;
    // `fill` fills a row re-pointed or taken from the spares, `make` makes
    // one), each with its match position in the search position field.
    // False when nothing matched.
    bool search(const QString &text, QListWidget *list, int window, const RowFill &fill, const RowMake &make);
    // The search was left: the next one looks at every record.
    void leaveSearch();
    int matchCount() const;
    // Every match, in order.
    QList<LibraryItemPtr> matches() const;
    // The first match with that file id; null when none.
    LibraryItemPtr matchWithId(int fileId) const;
    // The match next to the run of matches `list` shows, its position as
    // the search found it in the search position field.
    LibraryItemPtr matchNeighbour(const QListWidget *list, bool atTop, int *endRowFileId = nullptr);

private:
    int idAt(int place) const;
    int placeOf(int fileId, int from = 0) const;
    // Numbers the records before `end`.
    void number(int end) const;
    SearchMatches takeMatches();
    void putMatches(SearchMatches matches);
    // removeMany once every title is folded: the records found through the
    // index's ids and counts; otherwise by a walk over the whole list.
    int removeFound(const QVector<int> &sortedIds, SearchMatches &matches, std::vector<LibraryItemPtr> &leaving);
    int removeByWalk(const QVector<int> &sortedIds, SearchMatches &matches, std::vector<LibraryItemPtr> &leaving);
    // A change of the list at `place`: numbered only before it, and the
    // next search looks at every record.
    void changedAt(int place);

    int LibraryItem::*m_position;
    int LibraryItem::*m_searchPosition;
    QMutex *m_recordsLock = nullptr;
    QMutex *m_matchesLock = nullptr;
    QList<LibraryItemPtr> m_records;
    TitleIndex m_titles;
    SearchMatches m_matches;
    // The text m_matches was matched against; empty when the records
    // changed since or the search was left.
    QString m_matchedText;
    // The records before this place carry their place.
    mutable int m_numbered = 0;
    // Where removeMany starts looking: after the records the last one took.
    int m_removalHint = 0;
    qint64 m_recordsVisited = 0;
};
