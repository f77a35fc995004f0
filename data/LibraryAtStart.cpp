/*
 * Sorts library records into the lists the download views start from. split() walks the records
 * backwards for the unfinished tasks, then forwards, looking up each file and passing the records
 * whose file is present to addToShares(). shares() does that last step alone, without looking at
 * files. Positions are written into the shared records themselves, so sharing the same records out
 * again overwrites them.
 */
#include "data/LibraryAtStart.h"

#include "core/FilePresenceCheck.h"
#include "data/VanishedFileCheck.h"

#include <QThread>

namespace {

// The kinds whose rows go when their file is gone.
bool vanishingKind(const LibraryItem &record)
{
    // Compared whole, not bit by bit: a song still downloading is 0x11, not 0x1, so it does not
    // count.
    const int kind = record.medialocation;
    return kind == FILE_MUSIC || kind == FILE_VIDEO || kind == FILE_SUBTITLES;
}

} // namespace

LibraryAtStart LibraryAtStart::split(const QVector<LibraryItemPtr> &records)
{
    LibraryAtStart split;
    // Taken before the first look, so no look is older than this time.
    split.lookedAtMs = VanishedFileCheck::now();
    for (int i = records.size() - 1; i >= 0; --i) {
        if (records.at(i) && records.at(i)->isDownloadTask())
            split.unfinished.append(records.at(i));
    }
    split.existing.reserve(records.size());
    QThread *thread = QThread::currentThread();
    // One look at each file, and one at each folder files are missing from.
    FilePresenceCheck files;
    for (int i = 0; i < records.size(); ++i) {
        const LibraryItemPtr &record = records.at(i);
        // Asked at records 0, 256, 512 and so on; returning here leaves complete false, and
        // LibraryData then emits nothing.
        if (i % 256 == 0 && thread->isInterruptionRequested())
            return split;
        if (!record)
            continue;
        const FilePresenceCheck::State state = files.state(record->filePath);
        if (state == FilePresenceCheck::Present) {
            split.existing.append(record);
            split.addToShares(record);
            continue;
        }
        split.missing.append(record);
        if (state == FilePresenceCheck::KnownGone && vanishingKind(*record))
            split.vanished.append(record);
    }
    split.finished = finishedById(records);
    split.complete = true;
    return split;
}

bool LibraryAtStart::isVanished(const LibraryItem &record)
{
    // The kind is tested first, so other rows cost no file lookup.
    return vanishingKind(record) && record.fileVanished();
}

QMap<int, LibraryItemPtr> LibraryAtStart::finishedById(const QVector<LibraryItemPtr> &records)
{
    QMap<int, LibraryItemPtr> finished;
    for (const LibraryItemPtr &record : records) {
        if (record && !(record->medialocation & FILE_DOWNLOADING))
            finished.insert(record->fileId, record);
    }
    return finished;
}

LibraryAtStart LibraryAtStart::shares(const QVector<LibraryItemPtr> &records)
{
    LibraryAtStart shares;
    for (const LibraryItemPtr &record : records) {
        if (record)
            shares.addToShares(record);
    }
    return shares;
}

void LibraryAtStart::addToShares(const LibraryItemPtr &record)
{
    if (record->isDownloading())
        return;
    // The size before the append is the record's position, 0 for the first.
    record->allListIndex = all.size();
    all.append(record);
    if (record->isMusic()) {
        record->musicListIndex = music.size();
        music.append(record);
    } else if (record->isVideo()) {
        record->videoListIndex = video.size();
        video.append(record);
    } else if (record->isImage()) {
        record->videoListIndex = image.size();
        image.append(record);
    }
}
