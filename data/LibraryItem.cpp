#include "data/LibraryItem.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/QAESEncryption.h"
#include "data/Database.h"
#include "data/NetworkErrorCode.h"
#include "data/PlaylistItem.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>

#include <limits>

namespace {

bool validThreadIndex(int index)
{
    return unsigned(index) < unsigned(LibraryItem::kMaxThreads);
}

// A percentage truncated toward zero. Sizes are 64-bit and may come from a
// misbehaving server, so a quotient beyond int is held at int's limits
// instead of overflowing the conversion.
int truncatedPercent(double quotient)
{
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    if (quotient != quotient) // NaN
        return 0;
    if (quotient <= low)
        return std::numeric_limits<int>::min();
    if (quotient >= high)
        return std::numeric_limits<int>::max();
    return int(quotient);
}

// The local time to the minute, as a new record shows it. It is made again
// only when the minute changes: reading the local time reads the time zone
// again each time, and the library's reader makes a record (and then gives
// it its stored time) for every row at start.
QString currentMinuteText()
{
    thread_local qint64 minute = std::numeric_limits<qint64>::min();
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now / 60000 != minute) {
        text = QDateTime::fromMSecsSinceEpoch(now).toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        minute = now / 60000;
    }
    return text;
}

// Held while a stored link is deciphered: a reader that finds the link
// still stored waits here for another thread deciphering it. One for all
// records; each is deciphered once, in some tens of microseconds.
QBasicMutex s_decipherMutex;

} // namespace

LibraryItem::LibraryItem()
    : createtm(currentMinuteText())
{
}

LibraryItem::~LibraryItem() = default;

QString LibraryItem::downloadUrl() const
{
    if (m_downloadUrlStored.load(std::memory_order_acquire)) {
        QMutexLocker locker(&s_decipherMutex);
        // Acquire again: a thread that waited here for another one reads the
        // link that one wrote by this load alone, whatever the lock does.
        if (m_downloadUrlStored.load(std::memory_order_acquire)) {
            // An empty stored text reads as "", as the decoder gives it.
            m_downloadUrl = m_cipheredDownloadUrl.isEmpty() ? QStringLiteral("")
                                                            : aes_decipher(m_cipheredDownloadUrl, Database::kLinkKey);
            m_cipheredDownloadUrl = QByteArray();
            m_downloadUrlStored.store(false, std::memory_order_release);
        }
    }
    return m_downloadUrl;
}

void LibraryItem::setDownloadUrl(const QString &link)
{
    m_downloadUrl = link;
    m_cipheredDownloadUrl = QByteArray();
    m_downloadUrlStored.store(false, std::memory_order_release);
}

void LibraryItem::setStoredDownloadUrl(const QString &stored)
{
    if (stored.startsWith(QLatin1String("http"))) {
        setDownloadUrl(stored);
        return;
    }
    m_downloadUrl = QString();
    // The cipher's bytes, as the decoder reads them out of the stored
    // base64 text (it skips whatever is not a base64 character, so the
    // text's Latin-1 form reads alike): three bytes for every four
    // characters of the text.
    m_cipheredDownloadUrl = QByteArray::fromBase64(stored.toLatin1());
    m_downloadUrlStored.store(true, std::memory_order_release);
}

void LibraryItem::setNotNewFile()
{
    Database::Instance()->libraryChangeFileState(fileId, FILE_STATE_SEEN);
    state = FILE_STATE_SEEN;
}

void LibraryItem::setPauseState(bool paused)
{
    progressState = paused ? PROGRESS_PAUSED : PROGRESS_WAITING;
}

QString LibraryItem::getFormatFileSize() const
{
    if ((progressState & (PROGRESS_CONVERTING | PROGRESS_MERGING)) || !isDownloading())
        return format_size_string(filesize, false);
    // While data arrives an unknown total shows as "--".
    return format_size_string(downloadedSize, false) + QLatin1Char('/')
        + format_size_string(filesize, downloadSpeed > 0);
}

void LibraryItem::setDownloadedTotalSize(qint64 size)
{
    if (size > downloadedTotalSize)
        downloadedTotalSize = size;
}

bool LibraryItem::offerFileSize(qint64 size)
{
    const bool partialStream =
        isM3u8() && !isLive && isVideo() && filesize != 0 && downloadedSize < filesize;
    if (partialStream)
        return false;
    filesize = size;
    downloadedTotalSize = size;
    return true;
}

QString LibraryItem::getDownloadSpeedString() const
{
    return format_size_string(downloadSpeed, false) + QStringLiteral("/s");
}

int LibraryItem::getThreadNumber() const
{
    return (threadNumber & 0x1) + ((threadNumber >> 1) & 0x1) + ((threadNumber >> 2) & 0x1);
}

void LibraryItem::setThreadBlockAndDownloadSize(int index, qint64 block, qint64 downloaded)
{
    if (!validThreadIndex(index))
        return;
    if (!m_threadReports)
        m_threadReports = std::make_unique<ThreadReports>();
    m_threadReports->flags[index] = 1;
    m_threadReports->blockSizes[index] = block;
    m_threadReports->downloadedSizes[index] = downloaded;
}

void LibraryItem::resetThreadsDownloadedSize()
{
    m_threadReports.reset();
}

int LibraryItem::threadFlag(int index) const
{
    return m_threadReports && validThreadIndex(index) ? m_threadReports->flags[index] : 0;
}

qint64 LibraryItem::threadBlockSize(int index) const
{
    return m_threadReports && validThreadIndex(index) ? m_threadReports->blockSizes[index] : 0;
}

qint64 LibraryItem::threadDownloadedSize(int index) const
{
    return m_threadReports && validThreadIndex(index) ? m_threadReports->downloadedSizes[index] : 0;
}

int LibraryItem::getDownloadProgress() const
{
    if (convertProgress >= 0)
        return convertProgress;
    if (downloadedSize == 0 || downloadedTotalSize == 0)
        return 0;
    const double total = filesize > 0 ? double(filesize) : double(downloadedTotalSize);
    return truncatedPercent(double(downloadedSize) * 100.0 / total);
}

int LibraryItem::getIndexThreadDownloadProgress(int index) const
{
    if (downloadCallbackId < 0 || threadFlag(index) != 1)
        return 0;
    // A thread may report before its block size is known.
    const qint64 block = threadBlockSize(index);
    if (block == 0)
        return 0;
    return truncatedPercent(double(threadDownloadedSize(index)) * 100.0 / double(block));
}

QString LibraryItem::getDownloadingInfo() const
{
    if (isOk())
        return getDownloadSpeedString();
    return tr("Error") + QStringLiteral(": %1").arg(httpCode);
}

QString LibraryItem::getDownloadErrorString() const
{
    if (isOk())
        return QStringLiteral("success");
    return QStringLiteral("Error Code(%1): %2")
        .arg(QString::number(httpCode), NetworkErrorCode::Instance()->codeMessage(httpCode));
}

bool LibraryItem::fileExists() const
{
    return file_exists(filePath);
}

bool LibraryItem::isPlayedLocalSong() const
{
    // A page link always has a scheme; a local path starts at the root. The
    // link is looked at last: it may have to be deciphered.
    return medialocation == FILE_DOWNLOADING_MUSIC && sourceUrl.startsWith(QLatin1Char('/'))
        && downloadUrl().isEmpty();
}

bool LibraryItem::fileVanished() const
{
    return file_known_gone(filePath);
}

QString LibraryItem::playablePath(const QString &filePath, int medialocation, const QString &sourceUrl)
{
    if ((medialocation & FILE_DOWNLOADING_MUSIC) == FILE_DOWNLOADING_MUSIC && !QFileInfo::exists(filePath)) {
        const QFileInfo source(sourceUrl);
        if (!sourceUrl.isEmpty() && source.isAbsolute() && source.isFile())
            return source.absoluteFilePath();
    }
    return filePath;
}

QSharedPointer<PlaylistItem> LibraryItem::playListItemPtr() const
{
    QSharedPointer<PlaylistItem> entry(new PlaylistItem);
    entry->fileId = fileId;
    entry->path = filePath;
    entry->title = title;
    entry->duration = duration;
    return entry;
}
