#include "downloads/TitleIndex.h"

#include "downloads/DownloadedRows.h"

#include <QStringMatcher>

#include <cstring>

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

QByteArray TitleIndex::folded(const QString &title, bool *beyondAscii)
{
    QByteArray text(title.size(), Qt::Uninitialized);
    *beyondAscii = false;
    const QChar *from = title.constData();
    for (int i = 0; i < title.size(); ++i) {
        const ushort c = from[i].unicode();
        if (c >= 0x80) {
            *beyondAscii = true;
            text[i] = kBeyondAscii;
        } else {
            text[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    return text;
}

bool TitleIndex::extend(const QList<LibraryItemPtr> &records, int count)
{
    const int last = qMin(records.size(), size() + qMax(0, count));
    for (int i = size(); i < last; ++i) {
        bool beyond = false;
        m_text += folded(records.at(i)->title, &beyond);
        m_ends.append(m_text.size());
        m_beyondAscii.append(beyond);
    }
    return size() < records.size();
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

QList<LibraryItemPtr> TitleIndex::matches(const QList<LibraryItemPtr> &records, const QString &text) const
{
    bool beyond = false;
    const QByteArray needle = folded(text, &beyond);
    // A text beyond ASCII, or an index out of step, takes the plain search.
    if (text.isEmpty() || beyond || size() != records.size())
        return DownloadedRows::titleMatches(records, text);
    QList<LibraryItemPtr> found;
    const QStringMatcher matcher(text, Qt::CaseInsensitive);
    const char *all = m_text.constData();
    int start = 0;
    for (int i = 0; i < m_ends.size(); ++i) {
        const int end = m_ends.at(i);
        if ((end - start >= needle.size() && holds(all + start, end - start, needle))
            || (m_beyondAscii.at(i) && matcher.indexIn(records.at(i)->title) >= 0))
            found.append(records.at(i));
        start = end;
    }
    return found;
}
