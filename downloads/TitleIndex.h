#pragma once

#include "data/LibraryItem.h"
#include "downloads/SearchMatches.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <vector>

// The titles of a view's record list folded once for the title search, so
// that a search over a long library reads no record: ASCII letters in lower
// case, each title a run of one buffer, any character beyond ASCII as a
// byte no ASCII text can match. Such a title is marked; when its ASCII
// letters do not hold the text its match is decided on the title itself,
// with the full case folding.
// Beside each title the index keeps its record's file id, so that a record
// is found by its id without reading the records.
//
// The index covers the first size() records of the list it was made from;
// its owner keeps it in step: prepend() for a record put first, removeAt()
// for a record that left (when it was covered), removeRun() for a run of
// them, keepOnly() for many that left anywhere at once, extend() to cover
// more. A record that leaves costs the index no more than moving the places
// on its shorter side: its text stays in the buffer, unused, until the
// unused text outweighs the used, and places that left from the front stay
// as room before the first until they outnumber the covered records.
// GUI thread.
class TitleIndex
{
public:
    void clear();
    int size() const { return m_ends.size() - m_front; }
    // Covers up to `count` more records of `records`; false once it covers
    // them all (or can take no more).
    bool extend(const QList<LibraryItemPtr> &records, int count);
    void prepend(const LibraryItem &record);
    void removeAt(int index);
    // Takes the `count` covered records from `index` on out.
    void removeRun(int index, int count);
    // Takes the covered records at `places` (ascending, each once) out, a
    // run of neighbouring places at a time.
    void removePlaces(const QVector<int> &places);
    // Keeps the covered records whose `keep` entry is true (one entry per
    // covered record), in order; the others leave.
    void keepOnly(const std::vector<bool> &keep);

    // The file id of the covered record at `index`.
    int idAt(int index) const { return m_ids.at(m_front + index); }
    // How many covered records carry that file id.
    int countOf(int fileId) const { return m_idCounts.value(fileId); }
    // The place of the first covered record with that id from `from` on;
    // -1 when none.
    int indexOf(int fileId, int from = 0) const;
    // The place of the last covered record with that id; -1 when none.
    int lastIndexOf(int fileId) const;

    // Finds the records of `records` whose title contains `text`,
    // compared without regard to case, and keeps their places (in list
    // order) in `matches`, reusing its room: no record is copied. A search
    // that `narrows` the last one (`matches` holding its matches, found in
    // this very list, unchanged since) looks only at those; any other
    // first covers every record of `records`.
    void search(const QList<LibraryItemPtr> &records, const QString &text, SearchMatches &matches, bool narrows);

private:
    // The places of the matches into `places`, ascending: only among the
    // places it holds (ascending places in `records`) when `among`, so that
    // a text grown from the last one looks only at the titles it matched.
    void findPlaces(const QList<LibraryItemPtr> &records, const QString &text, QVector<int> &places,
                    bool among) const;
    static QByteArray folded(const QString &title, bool *beyondAscii);
    // Folds the title into `to` (room for title.size() bytes); true when it
    // holds a character beyond ASCII.
    static bool foldInto(const QString &title, char *to);
    // The buffer holds only the titles in use again.
    void compact();
    // The room before the first place goes.
    void dropFront();
    void countIn(int fileId);
    void countOut(int fileId);

    QByteArray m_text;
    // Where each title starts and ends in m_text.
    QVector<int> m_starts;
    QVector<int> m_ends;
    QVector<bool> m_beyondAscii;
    QVector<int> m_ids;
    // Bytes of m_text that no title uses.
    qint64 m_unused = 0;
    // The places before this one in the vectors above are unused room.
    int m_front = 0;
    // How many covered records carry each file id.
    QHash<int, int> m_idCounts;
};
