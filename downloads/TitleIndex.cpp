/*
 * Answers substring searches over a record list from one byte buffer of folded titles, with
 * parallel vectors for each title's start, end, mark and file id. A place in the list is slot
 * m_front + place in those vectors, so code here either adds m_front or calls dropFront() first.
 * Removals only add to m_unused until compact() rewrites the buffer. search() brings the index
 * level with the list, then findPlaces() decides from the bytes where it can and from the records
 * where it can't.
 */
#include "downloads/TitleIndex.h"

#include <QStringMatcher>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Stands for any character beyond ASCII: equal to no byte of an ASCII text.
const char kBeyondAscii = char(0x80);

// Jumps with memchr to each place the first byte occurs and compares the rest there. The needle
// must not be empty, because its first byte is read unconditionally. A title of 5 bytes and a
// needle of 2 leave the starts 0 to 3 to try.
bool holds(const char *title, int length, const QByteArray &needle)
{
    const int needleLength = needle.size();
    const char first = needle.at(0);
    const char *end = title + length - needleLength + 1;
    for (const char *at = title; at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, first, size_t(end - at)));
        if (!at)
            return false;
        // After a failed comparison the loop goes on one byte further, not a whole needle, so
        // overlapping starts count: "aab" in "aaab" fails at 0 and matches at 1.
        if (std::memcmp(at + 1, needle.constData() + 1, size_t(needleLength - 1)) == 0)
            return true;
    }
    return false;
}

} // namespace

void TitleIndex::clear()
{
    m_text.clear();
    m_starts.clear();
    m_ends.clear();
    m_beyondAscii.clear();
    m_ids.clear();
    m_unused = 0;
    m_front = 0;
    m_idCounts.clear();
}

void TitleIndex::countIn(int fileId)
{
    ++m_idCounts[fileId];
}

void TitleIndex::countOut(int fileId)
{
    const auto found = m_idCounts.find(fileId);
    // The decrement happens inside the condition, and only for an id that was found. With two
    // records under one id the first call leaves 1 and returns; the second reaches 0 and goes on
    // to remove the entry.
    if (found == m_idCounts.end() || --found.value() > 0)
        return;
    // Not erase(found): it looks for the next entry, through every empty
    // bucket of a hash that empties.
    m_idCounts.remove(fileId);
}

void TitleIndex::dropFront()
{
    if (m_front == 0)
        return;
    // The vectors are cut by the same amount to stay parallel, and m_front is zeroed last because
    // each cut reads it. size() is the same before and after.
    m_starts.remove(0, m_front);
    m_ends.remove(0, m_front);
    m_beyondAscii.remove(0, m_front);
    m_ids.remove(0, m_front);
    m_front = 0;
}

bool TitleIndex::foldInto(const QString &title, char *to)
{
    bool beyondAscii = false;
    const QChar *from = title.constData();
    for (int i = 0; i < title.size(); ++i) {
        // Each UTF-16 unit gives exactly one byte, so a folded title is title.size() bytes long
        // and a surrogate pair takes two. Callers rely on this when they reserve room and set the
        // ends.
        const ushort c = from[i].unicode();
        if (c >= 0x80) {
            beyondAscii = true;
            to[i] = kBeyondAscii;
        } else {
            to[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    return beyondAscii;
}

QByteArray TitleIndex::folded(const QString &title, bool *beyondAscii)
{
    QByteArray text(title.size(), Qt::Uninitialized);
    *beyondAscii = foldInto(title, text.data());
    return text;
}

bool TitleIndex::extend(const QList<LibraryItemPtr> &records, int count)
{
    const int first = size();
    // A negative count covers nothing more, and a list shorter than the index leaves last below
    // first, so nothing is added.
    int last = qMin(records.size(), first + qMax(0, count));
    // The buffer grows once for all the titles, folded in place; titles
    // beyond what one buffer holds stay unfolded (a search then reads the
    // records themselves).
    const qint64 room = qint64(std::numeric_limits<int>::max() / 2) - m_text.size();
    qint64 length = 0;
    for (int i = first; i < last; ++i) {
        // Stops at the first title that doesn't fit instead of skipping it, since the index must
        // cover an unbroken beginning of the list.
        if (length + records.at(i)->title.size() > room) {
            last = i;
            break;
        }
        length += records.at(i)->title.size();
    }
    if (last > first) {
        int end = m_text.size();
        m_text.resize(int(end + length));
        m_starts.reserve(m_front + last);
        m_ends.reserve(m_front + last);
        m_beyondAscii.reserve(m_front + last);
        m_ids.reserve(m_front + last);
        char *text = m_text.data();
        for (int i = first; i < last; ++i) {
            const LibraryItem &record = *records.at(i);
            const bool beyond = foldInto(record.title, text + end);
            m_starts.append(end);
            end += record.title.size();
            m_ends.append(end);
            m_beyondAscii.append(beyond);
            m_ids.append(record.fileId);
            countIn(record.fileId);
        }
    }
    // Also false when no title could be added although records remain, so a caller repeating the
    // call until false comes to an end.
    return last > first && size() < records.size();
}

void TitleIndex::prepend(const LibraryItem &record)
{
    // The title goes to the end of the buffer; only the places move.
    bool beyond = false;
    const QByteArray title = folded(record.title, &beyond);
    if (qint64(m_text.size()) + title.size() > qint64(std::numeric_limits<int>::max() / 2))
        compact();
    // Read only after a possible compact(), which moves the end of the buffer and also sets
    // m_front to 0.
    const int start = m_text.size();
    m_text.append(title);
    countIn(record.fileId);
    if (m_front > 0) {
        --m_front;
        m_starts[m_front] = start;
        m_ends[m_front] = start + title.size();
        m_beyondAscii[m_front] = beyond;
        m_ids[m_front] = record.fileId;
        return;
    }
    m_starts.prepend(start);
    m_ends.prepend(start + title.size());
    m_beyondAscii.prepend(beyond);
    m_ids.prepend(record.fileId);
}

void TitleIndex::removeAt(int index)
{
    removeRun(index, 1);
}

namespace {

// Moves the first `count` entries of `values` from `front` on `by` places
// towards the end.
template<typename T>
void moveUp(QVector<T> &values, int front, int count, int by)
{
    T *data = values.data() + front;
    // The ranges overlap when `by` is less than `count`, so the copy runs from the back: a b c x
    // with count 3 and by 1 becomes a a b c, where a forward copy would spread a over everything.
    std::move_backward(data, data + count, data + count + by);
}

} // namespace

void TitleIndex::removeRun(int index, int count)
{
    // A run that reaches outside the covered records is ignored as a whole, not cut to fit.
    if (index < 0 || count <= 0 || index + count > size())
        return;
    // Must come before the places move, which overwrites the starts, ends and ids read here.
    for (int i = m_front + index; i < m_front + index + count; ++i) {
        m_unused += m_ends.at(i) - m_starts.at(i);
        countOut(m_ids.at(i));
    }
    const int after = size() - index - count;
    // Of 10 places, removing 3 from index 2 leaves 5 after the run, so the 2 before it move;
    // removing 3 from index 6 leaves 1 after it, so the tail closes up instead.
    if (index < after) {
        // The places before the run move up over it; the room they leave
        // at the front is used by the next prepend or dropped once large.
        moveUp(m_starts, m_front, index, count);
        moveUp(m_ends, m_front, index, count);
        moveUp(m_beyondAscii, m_front, index, count);
        moveUp(m_ids, m_front, index, count);
        m_front += count;
        if (m_front > qMax(1024, size()))
            dropFront();
    } else {
        m_starts.remove(m_front + index, count);
        m_ends.remove(m_front + index, count);
        m_beyondAscii.remove(m_front + index, count);
        m_ids.remove(m_front + index, count);
    }
    // A buffer of 100,000 bytes is compacted once more than 65,536 are unused, one of 1,000,000
    // once more than 500,000 are. The floor spares small buffers repeated rewriting.
    if (m_unused > qMax<qint64>(64 * 1024, m_text.size() / 2))
        compact();
}

void TitleIndex::removePlaces(const QVector<int> &places)
{
    // Works from the last run to the first, so that the places still to be removed keep their
    // numbers. For 2, 3, 4, 7 it removes one place at 7, then three from 2.
    int end = places.size();
    while (end > 0) {
        int run = end - 1;
        while (run > 0 && places.at(run - 1) == places.at(run) - 1)
            --run;
        removeRun(places.at(run), places.at(end - 1) - places.at(run) + 1);
        end = run;
    }
}

void TitleIndex::keepOnly(const std::vector<bool> &keep)
{
    // With the front room gone, place and slot are the same number in the loop below.
    dropFront();
    int kept = 0;
    for (int i = 0; i < size(); ++i) {
        // Places beyond the end of `keep` stay covered.
        if (i < int(keep.size()) && !keep[size_t(i)]) {
            m_unused += m_ends.at(i) - m_starts.at(i);
            countOut(m_ids.at(i));
            continue;
        }
        // `kept` never passes i, so the entries are closed up in place without overwriting one not
        // yet read.
        m_starts[kept] = m_starts.at(i);
        m_ends[kept] = m_ends.at(i);
        m_beyondAscii[kept] = m_beyondAscii.at(i);
        m_ids[kept] = m_ids.at(i);
        ++kept;
    }
    m_starts.resize(kept);
    m_ends.resize(kept);
    m_beyondAscii.resize(kept);
    m_ids.resize(kept);
    if (m_unused > qMax<qint64>(64 * 1024, m_text.size() / 2))
        compact();
}

void TitleIndex::compact()
{
    dropFront();
    QByteArray text;
    qint64 length = 0;
    for (int i = 0; i < size(); ++i)
        length += m_ends.at(i) - m_starts.at(i);
    text.resize(int(length));
    char *to = text.data();
    int end = 0;
    for (int i = 0; i < size(); ++i) {
        const int titleLength = m_ends.at(i) - m_starts.at(i);
        // Copies from the old buffer into a separate one before the title's start is overwritten.
        // Texts end up in list order, even those prepend() had put at the end.
        std::memcpy(to + end, m_text.constData() + m_starts.at(i), size_t(titleLength));
        m_starts[i] = end;
        end += titleLength;
        m_ends[i] = end;
    }
    m_text = text;
    m_unused = 0;
}

int TitleIndex::indexOf(int fileId, int from) const
{
    const int *ids = m_ids.constData() + m_front;
    // A negative `from` starts at the first place; one past the end finds nothing.
    for (int i = qMax(0, from); i < size(); ++i) {
        if (ids[i] == fileId)
            return i;
    }
    return -1;
}

int TitleIndex::lastIndexOf(int fileId) const
{
    const int *ids = m_ids.constData() + m_front;
    for (int i = size() - 1; i >= 0; --i) {
        if (ids[i] == fileId)
            return i;
    }
    return -1;
}

void TitleIndex::search(const QList<LibraryItemPtr> &records, const QString &text, SearchMatches &matches,
                        bool narrows)
{
    // The caller's word is not enough: unless the matches confirm they were found in these
    // records, the whole list is searched.
    narrows = narrows && matches.foundIn(records);
    if (!narrows) {
        // Every record: through the folded titles, folding those left.
        extend(records, records.size());
        matches.m_records = records;
    }
    findPlaces(records, text, matches.m_places, narrows);
    matches.m_left.clear();
}

void TitleIndex::findPlaces(const QList<LibraryItemPtr> &records, const QString &text, QVector<int> &places,
                            bool among) const
{
    // The places are written over those they are taken from (`among`), or
    // over the last search's, in the room it left.
    const int count = among ? places.size() : records.size();
    if (!among)
        places.clear();
    int kept = 0;
    const auto keep = [&places, &kept, among](int place) {
        // Each place is read before keep() writes, and at most one is written per place read, so
        // writing over the same vector loses none.
        if (among)
            places[kept++] = place;
        else
            places.append(place);
    };
    bool beyond = false;
    const QByteArray needle = folded(text, &beyond);
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    // The sizes can differ even after search() has called extend(), which stops when the buffer is
    // full. An empty text matches every title looked at.
    if (text.isEmpty() || beyond || size() != records.size()) {
        // A text beyond ASCII, or an index out of step, is looked for in the
        // titles themselves.
        for (int i = 0; i < count; ++i) {
            const int place = among ? places.at(i) : i;
            if (text.isEmpty() || matcher.indexIn(records.at(place)->title) >= 0)
                keep(place);
        }
    } else {
        const char *all = m_text.constData();
        for (int i = 0; i < count; ++i) {
            const int place = among ? places.at(i) : i;
            const int start = m_starts.at(m_front + place);
            const int end = m_ends.at(m_front + place);
            // The length check guards holds(). A marked title that fails on its bytes still gets
            // the full comparison, because an ASCII text can match beyond ASCII: the Kelvin sign
            // folds to k.
            if ((end - start >= needle.size() && holds(all + start, end - start, needle))
                || (m_beyondAscii.at(m_front + place) && matcher.indexIn(records.at(place)->title) >= 0))
                keep(place);
        }
    }
    if (among)
        places.resize(kept);
}
