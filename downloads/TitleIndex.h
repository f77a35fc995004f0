#pragma once

#include "data/LibraryItem.h"
#include "downloads/SearchMatches.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// The titles of a view's record list folded once for the title search, so
// that a search over a long library reads no record: ASCII letters in lower
// case, one title after the other in one buffer, any character beyond ASCII
// as a byte no ASCII text can match. Such a title is marked; when its ASCII
// letters do not hold the text its match is decided on the title itself,
// with the full case folding, as DownloadedRows::titleMatches decides it.
//
// The index covers the first size() records of the list it was made from;
// its owner keeps it in step: prepend() for a record put first, removeAt()
// for a record that left (when it was covered), extend() to cover more.
// GUI thread.
class TitleIndex
{
public:
    void clear();
    int size() const { return m_ends.size(); }
    // Covers up to `count` more records of `records`; false once it covers
    // them all (or can take no more).
    bool extend(const QList<LibraryItemPtr> &records, int count);
    void prepend(const LibraryItem &record);
    void removeAt(int index);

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

    QByteArray m_text;
    // The end of each title in m_text (it starts where the one before ends).
    QVector<int> m_ends;
    QVector<bool> m_beyondAscii;
};
