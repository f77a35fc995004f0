/*
 * Presents a file with splices applied, reading the original only on demand. open() turns the
 * splices into a list of pieces that follow each other without gaps, and readData() finds the
 * piece at pos() by binary search and copies on from there. The pieces and the size exist only
 * while the device is open.
 */
#include "core/SplicedFile.h"

#include <algorithm>

SplicedFile::SplicedFile(const QString &path, const QVector<FileSplice> &splices, QObject *parent)
    : QIODevice(parent)
    , m_file(path)
    , m_splices(splices)
{
}

SplicedFile::~SplicedFile()
{
    close();
}

bool SplicedFile::open(OpenMode mode)
{
    if ((mode & ~QIODevice::Unbuffered) != QIODevice::ReadOnly || isOpen())
        return false;
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = m_file.size();
    QVector<Piece> pieces;
    qint64 at = 0; // in the file
    qint64 start = 0;
    const auto addFile = [&](qint64 from, qint64 length) {
        // Empty runs add no piece, so no two pieces share a start and the search in readData() has
        // one answer.
        if (length > 0)
            pieces.append({start, length, from, QByteArray()});
        start += length;
    };
    for (const FileSplice &splice : qAsConst(m_splices)) {
        // Comparing with `fileSize - splice.offset` avoids a sum that could overflow. An offset
        // past the end makes that difference negative, so it is refused too.
        if (splice.offset < at || splice.removed < 0 || splice.removed > fileSize - splice.offset) {
            m_file.close();
            return false;
        }
        // In a 10-byte file, offset 4, removed 2 and inserted "abc" give file bytes 0-3 at start
        // 0, "abc" at 4 and file bytes 6-9 at 7: size 11.
        addFile(at, splice.offset - at);
        if (!splice.inserted.isEmpty())
            pieces.append({start, splice.inserted.size(), -1, splice.inserted});
        start += splice.inserted.size();
        at = splice.offset + splice.removed;
    }
    addFile(at, fileSize - at);
    m_pieces = pieces;
    m_size = start;
    // Unbuffered, as a buffer is: every read starts at pos().
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void SplicedFile::close()
{
    if (!isOpen())
        return;
    QIODevice::close();
    m_file.close();
    m_pieces.clear();
    m_size = 0;
}

qint64 SplicedFile::readData(char *data, qint64 maxSize)
{
    qint64 position = pos();
    qint64 done = 0;
    // The piece holding `position`: the last one starting at or before it.
    auto piece = std::upper_bound(m_pieces.cbegin(), m_pieces.cend(), position,
                                  [](qint64 value, const Piece &p) { return value < p.start; });
    if (piece != m_pieces.cbegin())
        --piece;
    // One read may cross pieces: in that example, 6 bytes from position 3 take one file byte,
    // "abc" and two file bytes from offset 6. At the end nothing matches and the result is 0.
    for (; piece != m_pieces.cend() && done < maxSize; ++piece) {
        const qint64 inside = position - piece->start;
        if (inside < 0 || inside >= piece->length)
            continue;
        const qint64 count = std::min(maxSize - done, piece->length - inside);
        if (piece->fileOffset < 0) {
            std::copy_n(piece->bytes.constData() + inside, count, data + done);
        } else {
            if (!m_file.seek(piece->fileOffset + inside))
                return done > 0 ? done : -1;
            const qint64 read = m_file.read(data + done, count);
            if (read < 0)
                return done > 0 ? done : -1;
            done += read;
            position += read;
            if (read < count)
                break; // the file became shorter
            continue;
        }
        done += count;
        position += count;
    }
    return done;
}

qint64 SplicedFile::writeData(const char *, qint64)
{
    return -1;
}
