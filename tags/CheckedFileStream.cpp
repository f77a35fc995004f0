/*
 * Carries TagLib's reads and changes to one regular file through a POSIX descriptor. The public
 * methods take offsets in the stream and add m_start to reach the file. Changes then end in
 * writeAt or cut, which refuse to run once m_error is set and which keep m_size at the length the
 * file should have. close() compares that length with the real one and hands out the first
 * recorded reason, so a caller learns the outcome only by calling it after the last change.
 */
#include "tags/CheckedFileStream.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes moved at a time when a change moves the rest of the file.
constexpr qint64 kMoveChunk = 1024 * 1024;

// Reads errno, so it must run before another system call can overwrite the reason.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

CheckedFileStream::CheckedFileStream(const QByteArray &name, qint64 start)
    : m_name(name)
    , m_start(start)
{
    // Without O_CREAT a missing file is an error, not a new empty file.
    m_fd = ::open(m_name.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(m_name), systemError());
        return;
    }
    struct stat info {};
    // A start equal to the file's size passes and gives an empty stream.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || start < 0 || start > qint64(info.st_size)) {
        m_error = QStringLiteral("%1 is no file that holds a stream at %2").arg(QFile::decodeName(m_name)).arg(start);
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = info.st_size;
}

CheckedFileStream::~CheckedFileStream()
{
    // Closes only what close() left open; a failure here reaches nobody.
    if (m_fd >= 0)
        ::close(m_fd);
}

TagLib::FileName CheckedFileStream::name() const
{
    return m_name.constData();
}

bool CheckedFileStream::fail(const QString &what)
{
    // The first reason stays: refusals that follow a failed change would otherwise hide its cause.
    // Returning false lets callers fail and return in one statement.
    if (m_error.isEmpty())
        m_error = what;
    return false;
}

qint64 CheckedFileStream::readAt(qint64 offset, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // The end of the file gives a short count, not an error, so callers compare it with the
        // size they asked for.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool CheckedFileStream::writeAt(qint64 offset, const char *data, qint64 size)
{
    if (m_fd < 0 || failed())
        return fail(QStringLiteral("%1 is not open for writing").arg(QFile::decodeName(m_name)));
    if (size == 0)
        return true;
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that takes nothing is as good as failed: the disk is
            // full or the file may grow no further.
            const QString reason = put < 0 ? systemError() : QStringLiteral("nothing was written");
            return fail(QStringLiteral("writing %1 bytes at %2 of %3 failed after %4: %5")
                            .arg(size)
                            .arg(offset)
                            .arg(QFile::decodeName(m_name))
                            .arg(done)
                            .arg(reason));
        }
        done += put;
    }
    // Writing 50 bytes at 980 of a 1000-byte file makes m_size 1030; a write that ends inside the
    // file leaves it as it is.
    m_size = std::max(m_size, offset + size);
    return true;
}

bool CheckedFileStream::moveTail(qint64 from, qint64 to)
{
    const qint64 length = m_size - from;
    if (from == to || length <= 0)
        return !failed();
    QByteArray buffer(int(std::min(kMoveChunk, length)), Qt::Uninitialized);
    // Forwards the last chunk goes first, backwards the first one.
    for (qint64 moved = 0; moved < length;) {
        const qint64 chunk = std::min<qint64>(buffer.size(), length - moved);
        // Moving 2.5 MiB towards the end copies from tail offsets 1.5, 0.5 and 0 MiB, the last
        // chunk being half size. Starting at 0 would overwrite bytes not yet read when the ranges
        // overlap.
        const qint64 at = to > from ? length - moved - chunk : moved;
        if (readAt(from + at, buffer.data(), chunk) != chunk)
            return fail(QStringLiteral("reading %1 at %2 failed: %3")
                            .arg(QFile::decodeName(m_name))
                            .arg(from + at)
                            .arg(systemError()));
        if (!writeAt(to + at, buffer.constData(), chunk))
            return false;
        moved += chunk;
    }
    return true;
}

bool CheckedFileStream::cut(qint64 size)
{
    if (m_fd < 0 || failed())
        return fail(QStringLiteral("%1 is not open for writing").arg(QFile::decodeName(m_name)));
    int result = 0;
    do {
        result = ::ftruncate(m_fd, off_t(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return fail(QStringLiteral("cutting %1 to %2 bytes failed: %3")
                        .arg(QFile::decodeName(m_name))
                        .arg(size)
                        .arg(systemError()));
    m_size = size;
    return true;
}

TagLib::ByteVector CheckedFileStream::readBlock(unsigned long length)
{
    const qint64 at = m_start + m_position;
    // A length read from a damaged file may be far beyond its end: only
    // what is there is read.
    const qint64 available = std::min<qint64>(m_size - at, INT_MAX);
    // A position at or past the end, which seek allows, gives an empty block.
    if (m_fd < 0 || length == 0 || available <= 0)
        return TagLib::ByteVector();
    const qint64 wanted = std::min<qint64>(qint64(std::min<unsigned long>(length, INT_MAX)), available);
    TagLib::ByteVector block(static_cast<unsigned int>(wanted));
    const qint64 got = readAt(at, block.data(), wanted);
    if (got < 0)
        return TagLib::ByteVector();
    block.resize(static_cast<unsigned int>(got));
    // Advances by the bytes really read, which may be fewer than asked for.
    m_position += got;
    return block;
}

void CheckedFileStream::writeBlock(const TagLib::ByteVector &data)
{
    if (writeAt(m_start + m_position, data.data(), data.size()))
        m_position += data.size();
}

void CheckedFileStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    const qint64 at = m_start + qint64(start);
    const qint64 size = data.size();
    const qint64 replaced = qint64(replace);
    // Room is made before the data is written, or the longer data would overwrite the bytes behind
    // the replaced ones. With 10 bytes replacing 4, the tail moves from at + 4 to at + 10.
    if (size > replaced && !moveTail(at + replaced, at + size))
        return;
    if (!writeAt(at, data.data(), size))
        return;
    m_position = qint64(start) + size;
    // Shorter data leaves a rest to take out: 4 bytes replacing 10 remove the 6 behind them. The
    // position stays right behind the new data.
    if (size < replaced)
        removeBlock(start + static_cast<unsigned long>(size), static_cast<unsigned long>(replaced - size));
}

void CheckedFileStream::removeBlock(unsigned long start, unsigned long length)
{
    const qint64 at = m_start + qint64(start);
    if (length == 0 || at >= m_size)
        return;
    // A length reaching past the end removes only what is there.
    const qint64 end = std::min(m_size, at + qint64(length));
    // The cut comes only after the whole tail has moved; earlier it would drop bytes still to be
    // copied.
    if (moveTail(end, at))
        cut(m_size - (end - at));
    m_position = qint64(start);
}

bool CheckedFileStream::readOnly() const
{
    // The file is opened for reading and writing or not at all, so only a missing descriptor
    // counts as read-only. A failed change does not alter this answer.
    return m_fd < 0;
}

bool CheckedFileStream::isOpen() const
{
    return m_fd >= 0;
}

void CheckedFileStream::seek(long offset, Position p)
{
    qint64 base = 0;
    if (p == Current)
        base = m_position;
    else if (p == End)
        base = m_size - m_start;
    const qint64 position = base + qint64(offset);
    // A target in front of the stream's start is ignored and the position stays.
    if (position >= 0)
        m_position = position;
}

long CheckedFileStream::tell() const
{
    return long(m_position);
}

long CheckedFileStream::length()
{
    return long(m_size - m_start);
}

void CheckedFileStream::truncate(long length)
{
    // The bytes in front of the stream are added back: with a start of 100, truncating to 50
    // leaves a file of 150 bytes.
    if (length >= 0)
        cut(m_start + qint64(length));
}

bool CheckedFileStream::close(QString *error)
{
    if (m_fd >= 0) {
        struct stat info {};
        // These checks run after an earlier failure too, but fail() then keeps the earlier reason.
        if (::fstat(m_fd, &info) != 0)
            fail(QStringLiteral("cannot look at %1: %2").arg(QFile::decodeName(m_name), systemError()));
        else if (qint64(info.st_size) != m_size)
            fail(QStringLiteral("%1 holds %2 bytes where its changes left %3")
                     .arg(QFile::decodeName(m_name))
                     .arg(qint64(info.st_size))
                     .arg(m_size));
        // Some file systems report a failed write only here.
        if (::close(m_fd) != 0)
            fail(QStringLiteral("closing %1 failed: %2").arg(QFile::decodeName(m_name), systemError()));
        // Cleared even when closing failed, so the destructor does not close the same number
        // again.
        m_fd = -1;
    } else if (m_error.isEmpty()) {
        // A second call returns false even after a first that succeeded; a file that never opened
        // keeps its opening error.
        m_error = QStringLiteral("%1 was closed already").arg(QFile::decodeName(m_name));
    }
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}
