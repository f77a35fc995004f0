#include "data/LibraryAtStart.h"

#include "data/VanishedFileCheck.h"

#include <QThread>


LibraryAtStart LibraryAtStart::split(const QVector<LibraryItemPtr> &records)
{
    LibraryAtStart split;
    split.lookedAtMs = VanishedFileCheck::now();
    for (int i = records.size() - 1; i >= 0; --i) {
        if (records.at(i) && records.at(i)->isDownloadTask())
            split.unfinished.append(records.at(i));
    }
    split.existing.reserve(records.size());
    QThread *thread = QThread::currentThread();
    for (int i = 0; i < records.size(); ++i) {
        const LibraryItemPtr &record = records.at(i);
        if (i % 256 == 0 && thread->isInterruptionRequested())
            return split;
        if (!record)
            continue;
        if (record->fileExists()) {
            split.existing.append(record);
            split.addToShares(record);
            continue;
        }
        split.missing.append(record);
        if (isVanished(*record))
            split.vanished.append(record);
    }
    split.finished = finishedById(records);
    split.complete = true;
    return split;
}

bool LibraryAtStart::isVanished(const LibraryItem &record)
{
    const int kind = record.medialocation;
    if (kind != FILE_MUSIC && kind != FILE_VIDEO && kind != FILE_SUBTITLES)
        return false;
    return record.fileVanished();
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
