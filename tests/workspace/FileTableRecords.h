#pragma once

// Records for the file-table tests and benchmark: real audio files made with
// AudioFixture, read by the real import on its own thread.

#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3Info.h"
#include "tests/support/AudioFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>

namespace FileTableRecords {

// Imports the files and returns their records in import order (the caller
// owns them); empty when the import did not finish within a minute.
inline QList<ID3Info *> import(const QStringList &paths)
{
    QList<ID3Info *> records;
    QThread thread;
    auto *work = new AudioFileParseWork;
    work->setDir(paths, false);
    work->moveToThread(&thread);
    QObject receiver;
    QObject::connect(&thread, &QThread::started, work, &AudioFileParseWork::process);
    QObject::connect(work, &AudioFileParseWork::sFileAdded, &receiver,
                     [&records](ID3Info *info) { records.append(info); });
    QObject::connect(work, &AudioFileParseWork::sFinish, &thread, &QThread::quit);
    QObject::connect(&thread, &QThread::finished, work, &QObject::deleteLater);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    const bool done = finished.wait(60000);
    QCoreApplication::processEvents(); // the last queued records
    if (!done) {
        qDeleteAll(records);
        return {};
    }
    std::sort(records.begin(), records.end(), [](ID3Info *a, ID3Info *b) { return a->order < b->order; });
    return records;
}

// `count` short MP3 files "Song 1" ... in `dir`, by "Artist n" on "Album n",
// each with a cover of its own colour, imported.
inline QList<ID3Info *> importSongs(const QString &dir, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("song%1.mp3").arg(i));
        const QColor colour = QColor::fromHsv((i * 47) % 360, 200, 220);
        AudioFixture(AudioFixture::Mp3)
            .tag(QStringLiteral("title"), QStringLiteral("Song %1").arg(i))
            .tag(QStringLiteral("artist"), QStringLiteral("Artist %1").arg(i))
            .tag(QStringLiteral("album"), QStringLiteral("Album %1").arg(i))
            .tag(QStringLiteral("genre"), QStringLiteral("Pop"))
            .attachedCover(AudioFixture::picture("JPEG", QSize(64, 64), colour))
            .writeTo(path);
        paths << path;
    }
    return import(paths);
}

// A copy of `source` under a new id and order number, for the store.
inline ID3Info *copyOf(const ID3Info &source, int id, int order)
{
    auto *copy = new ID3Info(source);
    copy->id = id;
    copy->order = order;
    return copy;
}

} // namespace FileTableRecords
