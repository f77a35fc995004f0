#pragma once

// What the tag writer tests share: a fresh folder for each test's songs, the
// write settings cleared, records made by the real import and a write run on
// the test's thread. A test class derives from it beside QObject.

#include "core/Config.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class ID3TaskFixture
{
protected:
    QScopedPointer<QTemporaryDir> m_dir;
    int m_nextId = 1;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    ID3DataManage *store() const { return ID3DataManage::instance(); }

    // For init(): a new folder and no lyric format, local lyric file or
    // lyrics tag chosen.
    void freshFolderAndSettings()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        for (const char *key : {"settings_download_format", "save_lyrics_local", "save_lyrics_tag"})
            Config::Instance()->setConfigKeyValue(QLatin1String(key), QString());
    }

    // The record the import makes of the file, under an id of its own.
    ID3Info imported(const QString &audio)
    {
        AudioFileParseWork importer;
        QSignalSpy added(&importer, &AudioFileParseWork::sFileAdded);
        importer.getID3Metadata(audio, 1);
        if (added.size() != 1)
            return ID3Info();
        const std::unique_ptr<ID3Info> record(added.first().at(0).value<ID3Info *>());
        ID3Info info = *record;
        info.id = m_nextId++;
        return info;
    }

    // Stores a copy of the record, runs its write on this thread and returns
    // the result the store reported (99 where the task did not report its
    // end and the store this record's result exactly once); `kept`, when
    // given, gets where the write reported keeping the lyrics.
    int write(const ID3Info &info, bool storeIt = true, int *kept = nullptr)
    {
        if (storeIt)
            store()->insertID3Item(new ID3Info(info));
        QSignalSpy reports(store(), &ID3DataManage::sWriteID3Finish);
        ID3Task task;
        task.setAutoDelete(false);
        task.setID3Info(info);
        QSignalSpy finished(&task, &ID3Task::sFinish);
        task.run();
        if (reports.size() != 1 || finished.size() != 1 || reports[0][0].toInt() != info.id)
            return 99;
        if (kept)
            *kept = reports[0][2].toInt();
        return reports[0][1].toInt();
    }
};
