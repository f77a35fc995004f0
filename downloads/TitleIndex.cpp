#include "downloads/TitleIndex.h"

#include <QStringMatcher>

#include <cstring>
#include <limits>

namespace {

// Stands for any character beyond ASCII: equal to no byte of an ASCII text.
const char kBeyondAscii = char(0x80);

bool holds(const char *title, int length, const QByteArray &needle)
{
    const int needleLength = needle.size();
    const char first = needle.at(0);
    const char *end = title + length - needleLength + 1;
    for (const char *at = title; at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, first, size_t(end - at)));
        if (!at)
            return false;
        if (std::memcmp(at + 1, needle.constData() + 1, size_t(needleLength - 1)) == 0)
            return true;
    }
    return false;
}

} // namespace

void TitleIndex::clear()
{
    m_text.clear();
    m_ends.clear();
    m_beyondAscii.clear();
}

bool TitleIndex::foldInto(const QString &title, char *to)
{
    bool beyondAscii = false;
    const QChar *from = title.constData();
    for (int i = 0; i < title.size(); ++i) {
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
    int last = qMin(records.size(), first + qMax(0, count));
    // The buffer grows once for all the titles, folded in place; titles
    // beyond what one buffer holds stay unfolded (a search then reads the
    // records themselves).
    const qint64 room = qint64(std::numeric_limits<int>::max() / 2) - m_text.size();
    qint64 length = 0;
    for (int i = first; i < last; ++i) {
        if (length + records.at(i)->title.size() > room) {
            last = i;
            break;
        }
        length += records.at(i)->title.size();
    }
    if (last > first) {
        int end = m_text.size();
        m_text.resize(int(end + length));
        m_ends.reserve(last);
        m_beyondAscii.reserve(last);
        char *text = m_text.data();
        for (int i = first; i < last; ++i) {
            const QString &title = records.at(i)->title;
            const bool beyond = foldInto(title, text + end);
            end += title.size();
            m_ends.append(end);
            m_beyondAscii.append(beyond);
        }
    }
    return last > first && size() < records.size();
}

void TitleIndex::prepend(const LibraryItem &record)
{
    bool beyond = false;
    const QByteArray title = folded(record.title, &beyond);
    m_text.prepend(title);
    for (int &end : m_ends)
        end += title.size();
    m_ends.prepend(title.size());
    m_beyondAscii.prepend(beyond);
}

void TitleIndex::removeAt(int index)
{
    if (index < 0 || index >= size())
        return;
    const int start = index == 0 ? 0 : m_ends.at(index - 1);
    const int length = m_ends.at(index) - start;
    m_text.remove(start, length);
    m_ends.removeAt(index);
    m_beyondAscii.removeAt(index);
    for (int i = index; i < m_ends.size(); ++i)
        m_ends[i] -= length;
}

void TitleIndex::search(const QList<LibraryItemPtr> &records, const QString &text, SearchMatches &matches,
                        bool narrows)
{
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
        if (among)
            places[kept++] = place;
        else
            places.append(place);
    };
    bool beyond = false;
    const QByteArray needle = folded(text, &beyond);
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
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
            const int start = place == 0 ? 0 : m_ends.at(place - 1);
            const int end = m_ends.at(place);
            if ((end - start >= needle.size() && holds(all + start, end - start, needle))
                || (m_beyondAscii.at(place) && matcher.indexIn(records.at(place)->title) >= 0))
                keep(place);
        }
    }
    if (among)
        places.resize(kept);
}
