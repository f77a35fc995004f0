#pragma once

#include "data/LibraryItem.h"

#include <QList>
#include <QVector>

#include <vector>

class TitleIndex;

// The matches of a view's title search: their places in the record list
// that was searched, and that list itself (a shared copy, which costs
// nothing while it stays as it was). A search hands back no copy of the
// matched records, however many they are; a record is read only where a
// row needs it.
//
// The matches stay those of the search until the next one: a record that
// arrives in the view's list is not one of them, and one that leaves it
// leaves them too. While the view's list is the one searched, it changes
// through prependTo and removeFrom, which keep the places in step without
// copying it; a list replaced since (a new load) leaves the matches on the
// records searched.
//
// Filled by TitleIndex::search. GUI thread.
class SearchMatches
{
public:
    int size() const { return m_places.size(); }
    bool isEmpty() const { return m_places.isEmpty(); }
    // The match at position `i` (0 for the first).
    const LibraryItemPtr &at(int i) const { return m_records.at(m_places.at(i)); }
    // The first `count` matches (all when fewer).
    QList<LibraryItemPtr> first(int count) const;
    // Every match, in order.
    QList<LibraryItemPtr> toList() const;
    // The position of the first match with that file id; -1 when none.
    int indexOf(int fileId) const;
    // The position the match at `i` had when the search found it: matches
    // that left since do not move the numbers of those after them.
    int foundAt(int i) const;
    // Whether the matches were found in this very list, unchanged since
    // (the same shared storage).
    bool foundIn(const QList<LibraryItemPtr> &records) const;

    // Puts `record` first in `records` (a view's record list); the matches
    // do not take it.
    void prependTo(QList<LibraryItemPtr> &records, const LibraryItemPtr &record);
    // Takes the first record with that file id out of `records` (a view's
    // record list) and the first match with that id out of the matches;
    // the record's place in `records`, -1 when it held none. With `titles`
    // (the index of `records`, still holding the record) the places are
    // found through its file ids, without reading the records; the caller
    // takes the record out of the index afterwards.
    int removeFrom(QList<LibraryItemPtr> &records, int fileId, const TitleIndex *titles = nullptr);
    // Takes every record whose `keep` entry is false (one entry per record)
    // out of `records`, in one pass, and the matches of those records with
    // them. Matches found in a list replaced since leave when their file id
    // is one of `gone` (ascending, each once).
    void keepOnly(QList<LibraryItemPtr> &records, const std::vector<bool> &keep, const QVector<int> &gone);
    // Takes the records at `places` (ascending, each once) out of `records`,
    // a run of neighbouring places at a time, and their matches with them,
    // at a cost of the places and the matches, not of the records. Matches
    // found in a list replaced since leave when their file id is one of
    // `gone` (ascending, each once).
    void removePlaces(QList<LibraryItemPtr> &records, const QVector<int> &places, const QVector<int> &gone);
    // The place in the searched list of the match at position `i`.
    int placeAt(int i) const { return m_places.at(i); }

private:
    friend class TitleIndex;

    // Takes the first match with that file id out, looking only at the
    // matches from position `from` on; false when none.
    bool removeFirst(int fileId, int from = 0);
    // Takes the match at position `i` out.
    void takeOut(int i);
    // Takes the matches whose file id `gone` holds out.
    void removeIds(const QVector<int> &gone);
    // The matches follow the removal of the records at `places` (ascending,
    // each once) from the searched list.
    void followRemoval(const QVector<int> &places);

    QList<LibraryItemPtr> m_records;
    // Ascending places in m_records.
    QVector<int> m_places;
    // The positions, as found, of the matches taken out since, ascending.
    QVector<int> m_left;
};
