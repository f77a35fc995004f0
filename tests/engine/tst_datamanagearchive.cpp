// Filing finished downloads into the library: the folder of each kind and
// origin, free names, sizes and durations, song tags, moves onto another file
// system and moves that fail; pictures, the batch statistics and the playlist
// header. Real files, real SQLite, the scriptable fake library.
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/AudioFixture.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QThread>
#include <QUrl>

#include <id3v2tag.h>
#include <mpegfile.h>

#include <atomic>
#include <memory>

namespace {

const QString kPage = QStringLiteral("https://page.example/watch?v=1");

// Makes the JSON text a task carries as its playlist header. The type selects the top folder and
// the title names the folder inside it.
QString header(const QString &searchType, const QString &title)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"searchType", searchType}, {"playlistTitle", title}}).toJson());
}

} // namespace

// Most tests have the same course: finishedTask() makes a row, a temporary file and a started
// download, then either a finished report from the fake library or a direct archivesLibrary()
// files it. The test then compares the item in memory, the file on disk and the stored row. The
// fake library's wrapper lives as long as the class; the model and the save folder are renewed for
// every test.
class TestDataManageArchive : public QObject
{
    Q_OBJECT

private:
    // Declared ahead of `fake`, which refers to a member of it; members are initialised in order
    // of declaration.
    FakeLibraryModel m_world;
    FakeQuarrioLibrary &fake = m_world.fake;
    DataManage *m_model = nullptr;
    std::unique_ptr<QTemporaryDir> m_save;
    // Length in seconds the fake reports. The handler reads it when it is called, so a test can
    // change it between two tasks. Zero means no length is known, and the task keeps its "03:00".
    int m_seconds = 0;

    // Ends with a slash, because relative paths such as "video/T.mp4" are appended to it directly.
    QString saveFolder() const { return m_save->path() + QLatin1Char('/'); }

    // A task of the save folder whose library download has finished: its
    // temporary file holds `content`.
    LibraryItemPtr finishedTask(const QString &title, const QString &format, int kind,
                                const QString &playlistHeader = QString(),
                                const QByteArray &content = QByteArray("media bytes"),
                                const QString &meta = QString(), const QString &folder = QString())
    {
        // The size of 1000 and the duration "03:00" are what was known before the download. They
        // differ from the real file on purpose: a test can tell whether filing replaced them.
        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, title, 1000, QStringLiteral("03:00"),
            QStringLiteral("https://media.example/x"), kPage, format,
            folder.isEmpty() ? saveFolder() : folder, FILE_TYPE(kind), 0, meta, false,
            playlistHeader);
        // The content has to be on disk before the item is filed, since the fake library downloads
        // nothing. A null item tells the caller that the write failed.
        if (!writeWholeFile(item->filePath, content))
            return LibraryItemPtr();
        // Starts the download in the fake library and thereby gives the item its
        // downloadCallbackId, which later reports use to name the task.
        m_model->downloadItem(item);
        return item;
    }

    // Reads the row back from the database rather than from the model. Queued writes are flushed
    // first, for up to 30 seconds; without that the row could still show its old values. Null if
    // the flush fails.
    LibraryItemPtr storedRow(int fileId)
    {
        if (!Database::Instance()->flush(30000))
            return LibraryItemPtr();
        return Database::Instance()->libraryGetByFileId(fileId);
    }

    // Lets the reports already fired reach the model before a test looks at the result. A failed
    // QVERIFY leaves only this function: the test is marked as failed, but its remaining lines
    // still run.
    void settle() { QVERIFY(m_world.settle()); }

private slots:
    void initTestCase()
    {
        m_world.startWrapper();
    }

    void init()
    {
        // Assigning the new folder deletes the one of the test before, with all its files, so
        // names such as "T.mp4" are free again.
        m_save = std::make_unique<QTemporaryDir>();
        QVERIFY(m_save->isValid());
        m_seconds = 0;
        m_model = m_world.startModel();
        // Installed anew for each test, so a test that puts in a handler of its own does not
        // affect the next one.
        fake.setHandler("getMediaDuration", [this](const FakeQuarrioCall &) { return m_seconds; });
    }

    void cleanup()
    {
        // Ends the model while the save folder still exists, then clears the pointer so that
        // nothing uses it between tests.
        m_world.stopModel();
        m_model = nullptr;
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    // --- where finished files go -------------------------------------------

    void folders_data()
    {
        // Each row is a task and the place it must be filed. `head` is the playlist header, empty
        // for a single download; `storedKind` is the kind with its downloading bits taken off: 1
        // music, 2 video, 4 subtitles, 8 picture.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("storedKind");

        const int music = FILE_DOWNLOADING_MUSIC;
        const int video = FILE_DOWNLOADING_VIDEO;
        // Tagging these fails (they are no MP3 audio); they are filed anyway.
        QTest::newRow("song") << "a/b:c" << "mp3" << music << "" << "music/a b c.mp3" << 1;
        QTest::newRow("video") << "T" << "mp4" << video << "" << "video/T.mp4" << 2;
        // The flag for an HLS stream goes together with the downloading bit, so the stored kind is
        // again plain video, 2.
        QTest::newRow("HLS video") << "T" << "mp4" << (video | FILE_M3U8) << "" << "video/T.mp4" << 2;
        QTest::newRow("picture") << "P" << "jpg" << int(FILE_DOWNLOADING_PHOTO) << "" << "image/P.jpg" << 8;
        // Lyrics and subtitles share one kind. The format decides the folder: lrc goes to the
        // music, vtt to the videos.
        QTest::newRow("lyrics") << "S" << "lrc" << (FILE_DOWNLOADING | FILE_SUBTITLES) << ""
                                << "music/S.lrc" << 4;
        QTest::newRow("subtitles") << "S" << "vtt" << (FILE_DOWNLOADING | FILE_SUBTITLES) << ""
                                   << "video/S.vtt" << 4;
        // With a header the folder comes from the list and no longer from the kind: this mp3 goes
        // to playlist/Mix and not to music.
        QTest::newRow("playlist") << "T" << "mp3" << music << header("playlist", "Mix")
                                  << "playlist/Mix/T.mp3" << 1;
        QTest::newRow("liked of an account") << "T" << "mp4" << video
                                             << header("tiktok_account_liked", "P") << "account/P/T.mp4" << 2;
        QTest::newRow("tag") << "T" << "mp4" << video << header("tiktok_tag", "P") << "hashtag/P/T.mp4" << 2;
        // A type that is neither a playlist, an account nor a tag falls through to the channel
        // folder.
        QTest::newRow("any other list") << "T" << "mp4" << video << header("user", "P") << "channel/P/T.mp4" << 2;
        QTest::newRow("list name cleaned") << "T" << "mp4" << video << header("playlist", " My/List ")
                                           << "playlist/My List/T.mp4" << 2;
        // A header that is no JSON object is no header.
        QTest::newRow("broken header") << "T" << "mp4" << video << "{not json" << "video/T.mp4" << 2;
        // Valid JSON, but an array, so it is treated like the broken text above and the kind
        // chooses the folder.
        QTest::newRow("header array") << "T" << "mp4" << video << "[1,2]" << "video/T.mp4" << 2;
    }

    void folders()
    {
        QFETCH(QString, title);
        QFETCH(QString, format);
        QFETCH(int, kind);
        QFETCH(QString, head);
        QFETCH(QString, expected);
        QFETCH(int, storedKind);

        const LibraryItemPtr item = finishedTask(title, format, kind, head);
        QVERIFY(item);
        // Copied now, because filing changes the item in place and its filePath then names the new
        // file.
        const QString temporary = item->filePath;
        const int id = item->downloadCallbackId;
        QVERIFY(id >= 2);
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        QSignalSpy complete(m_model, &DataManage::sDownloadComplete);

        // The whole way through the model: the finished report leads to the filing, which sends
        // both signals. Most other tests call archivesLibrary() directly instead.
        fake.fireDone(id, -1);
        settle();

        QCOMPARE(archived.count(), 1);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(item->relativepath, expected);
        QCOMPARE(item->filePath, saveFolder() + expected);
        QCOMPARE(item->medialocation, storedKind);
        QCOMPARE(item->progressState, 0);
        QCOMPARE(readWholeFile(item->filePath), QByteArray("media bytes"));
        QVERIFY(!QFile::exists(temporary));
        // The task is gone from every map.
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(id), LibraryItemPtr());
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true), LibraryItemPtr());

        const LibraryItemPtr row = storedRow(item->fileId);
        QVERIFY(row);
        QCOMPARE(row->relativepath, expected);
        QCOMPARE(row->medialocation, storedKind);
        // "media bytes" has 11 bytes, so the size measured on disk has replaced the 1000 the task
        // began with. The duration stays as it was because m_seconds is 0.
        QCOMPARE(row->filesize, qint64(11));
        QCOMPARE(row->duration, QStringLiteral("03:00"));
        QVERIFY(row->fileExists());
    }

    // Two tasks with one title: the second gets a number. The first also learns its length and
    // size from the file, while the second, empty and without a length, keeps the values it had.
    void takenNamesAndSizes()
    {
        // 125 seconds are 2 minutes and 5 seconds, hence "02:05" below.
        m_seconds = 125;
        const LibraryItemPtr first = finishedTask("T", "mp4", FILE_DOWNLOADING_VIDEO);
        const LibraryItemPtr second = finishedTask("T", "mp4", FILE_DOWNLOADING_VIDEO);
        QVERIFY(first && second);
        QCOMPARE(m_model->archivesLibrary(first->fileId), first);
        // The library's length replaces the text, once it is read.
        QTRY_COMPARE(first->duration, QStringLiteral("02:05"));
        // Set only after the first length has arrived. The length is read after the filing, so
        // changing the value earlier could give the first task 0 as well.
        m_seconds = 0;
        // Empties the second temporary file. It is still filed, but its measured size of 0 does
        // not replace the 1000.
        QVERIFY(writeWholeFile(second->filePath, QByteArray()));
        QCOMPARE(m_model->archivesLibrary(second->fileId), second);

        QCOMPARE(first->relativepath, QStringLiteral("video/T.mp4"));
        QCOMPARE(second->relativepath, QStringLiteral("video/T(1).mp4"));
        // No length keeps the text.
        QCOMPARE(second->duration, QStringLiteral("03:00"));
        // An empty file keeps the size known before.
        QCOMPARE(first->filesize, qint64(11));
        QCOMPARE(second->filesize, qint64(1000));
        QCOMPARE(storedRow(second->fileId)->filesize, qint64(1000));
        QCOMPARE(storedRow(first->fileId)->duration, QStringLiteral("02:05"));
    }

    void lengthLearnedAfterTheRowChanged()
    {
        // The length is read only once the test lets it: the row changes in
        // between, as a rename and conversion would change it.
        auto gate = std::make_shared<QSemaphore>();
        // Opens the gate on every way out of the test, including a failed check that returns
        // early. Otherwise the reading thread would sit in the handler for up to a minute while
        // the model is being stopped.
        const auto openGate = qScopeGuard([gate] { gate->release(100); });
        // Captures the gate by shared pointer, so it stays valid if a read is still inside the
        // handler when the test function has returned.
        fake.setHandler("getMediaDuration", [gate](const FakeQuarrioCall &) {
            gate->tryAcquire(1, 60000);
            return 125;
        });
        const LibraryItemPtr item = finishedTask("T", "mp4", FILE_DOWNLOADING_VIDEO);
        QVERIFY(item);
        QSignalSpy updated(m_model, &DataManage::sUpdateLibraryItem);
        // Returns although the length cannot be read yet: filing does not wait for it.
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        QCOMPARE(item->relativepath, QStringLiteral("video/T.mp4"));

        // A known creation time, so that one set anew shows even within the
        // same minute.
        QVERIFY(Database::Instance()->exec(
            QStringLiteral("UPDATE library SET createtm='2001-02-03 04:05:06', "
                           "relativepath='music/Renamed.mp3', medialocation=?, filesize=77 "
                           "WHERE insert_time=?"),
            {int(FILE_MUSIC), item->fileId}));
        // Lets exactly one read through, now that the row differs from the item that was filed.
        gate->release();

        // Searches all updates so far for one of this row that has the new length, since others
        // may be sent too. The null pointer it returns until then counts as false for the waiting
        // check below.
        const auto learned = [&] {
            for (const QList<QVariant> &args : updated) {
                const LibraryItemPtr sent = args.at(0).value<LibraryItemPtr>();
                if (sent && sent->fileId == item->fileId && sent->duration == QLatin1String("02:05"))
                    return sent;
            }
            return LibraryItemPtr();
        };
        QTRY_VERIFY_WITH_TIMEOUT(learned(), 30000);
        // The item announced is the row as it is now, with its length.
        const LibraryItemPtr sent = learned();
        // The filed item said video/T.mp4. Seeing the renamed path here shows that the row was
        // read again before the announcement, not that the old item was sent with a new duration.
        QCOMPARE(sent->relativepath, QStringLiteral("music/Renamed.mp3"));
        QCOMPARE(sent->medialocation, int(FILE_MUSIC));
        QCOMPARE(sent->filesize, qint64(77));
        // The stored "2001-02-03 04:05:06" is shown with slashes and without its seconds. A
        // creation time set anew would show today's date.
        QCOMPARE(sent->createtm, QStringLiteral("2001/02/03 04:05"));

        // Only the length was written.
        const LibraryItemPtr row = storedRow(item->fileId);
        QVERIFY(row);
        QCOMPARE(row->duration, QStringLiteral("02:05"));
        QCOMPARE(row->createtm, QStringLiteral("2001/02/03 04:05"));
        QCOMPARE(row->relativepath, QStringLiteral("music/Renamed.mp3"));
        QCOMPARE(row->medialocation, int(FILE_MUSIC));
        QCOMPARE(row->filesize, qint64(77));
    }

    // The lengths still waiting to be read when the model ends are not
    // read: its end waits only for the reads under way, which end with it.
    void queuedLengthsAreDroppedAtTheEnd_data()
    {
        QTest::addColumn<bool>("exitWithoutEventLoop");
        QTest::newRow("model destroyed") << false;
        QTest::newRow("threads stopped by exit()") << true;
    }

    // Runs once for each way of ending: destroying the model, or first stopping its threads as
    // exit() does and then destroying it.
    void queuedLengthsAreDroppedAtTheEnd()
    {
        QFETCH(bool, exitWithoutEventLoop);
        // A read lasts until the model ends, as one whose reader the
        // download library's end stops would; bounded, for a model that
        // never ends it.
        auto reading = std::make_shared<std::atomic_int>(0);
        // A copy for the handler, which runs on the reading threads and must not depend on the
        // member that this test sets to null.
        DataManage *model = m_model;
        // `reading` counts the reads under way: up on entry, down on exit. The loop ends once the
        // model's run flag is 0, or after 5 seconds, so a read cannot end early and make room for
        // a third one while the model is running.
        fake.setHandler("getMediaDuration", [model, reading](const FakeQuarrioCall &) {
            ++*reading;
            QDeadlineTimer bound(5000);
            while (model->m_runFlag != 0 && !bound.hasExpired())
                QThread::msleep(2);
            --*reading;
            return 60;
        });
        // Twelve filings, each asking for a length. None waits for its read, so ten requests are
        // still queued once two have begun.
        for (int i = 0; i < 12; ++i) {
            const LibraryItemPtr item = finishedTask(QStringLiteral("T%1").arg(i), "mp4", FILE_DOWNLOADING_VIDEO);
            QVERIFY(item);
            QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        }
        // Two are read at once; the others wait their turn.
        QTRY_COMPARE(reading->load(), 2);
        QCOMPARE(fake.count("getMediaDuration"), 2);

        if (exitWithoutEventLoop) {
            // Has to return with no read under way and none of the ten queued ones begun: the
            // count of calls stays at 2.
            DataManage::stopThreads(5000);
            QCOMPARE(reading->load(), 0);
            QCOMPARE(fake.count("getMediaDuration"), 2);
        }
        // Stopped here rather than left to cleanup(), so the counters can be checked afterwards.
        // cleanup() then calls stopModel() a second time.
        m_world.stopModel();
        m_model = nullptr;
        QCOMPARE(reading->load(), 0);
        // Still the two calls from the start. A queue worked off during the shutdown would bring
        // this up to 12.
        QCOMPARE(fake.count("getMediaDuration"), 2);
    }

    void whatIsNotArchived()
    {
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        // Music and video at once is no kind of its own.
        const LibraryItemPtr mixed = finishedTask("M", "mp4", FILE_DOWNLOADING | FILE_MUSIC | FILE_VIDEO);
        QCOMPARE(m_model->archivesLibrary(mixed->fileId), mixed);
        // 0x10 for downloading, 1 for music and 2 for video: the kind is unchanged, downloading
        // bit included. The item is returned all the same, so the return value alone does not
        // prove a filing; the path below still leads to the temporary file.
        QCOMPARE(mixed->medialocation, 0x13);
        QVERIFY(mixed->relativepath.startsWith(QLatin1String("../")));

        // Twice: filed once.
        const LibraryItemPtr item = finishedTask("Once", "mp4", FILE_DOWNLOADING_VIDEO);
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        // After the first filing the task is no longer known by its row id, so the second call
        // gets null. The same holds for an id that never existed, at the end of this test.
        QCOMPARE(m_model->archivesLibrary(item->fileId), LibraryItemPtr());
        m_model->onConvertFinish(item->fileId, QStringLiteral("ignored"));
        // One signal for two tasks: neither the mixed one nor the second call has sent any.
        QCOMPARE(archived.count(), 1);

        // Late reports for the filed task change nothing.
        const int id = item->downloadCallbackId;
        // Begin, progress and finish, each with the call id of a task already filed. If the model
        // still knew the id, the 404 would replace the item's code of 200.
        fake.fireBegin(id, 404, 1);
        fake.fireDownloading(id, -1, 5, 5, 5, 5);
        fake.fireDone(id, -1);
        settle();
        QCOMPARE(archived.count(), 1);
        QCOMPARE(item->progressState, 0);
        QCOMPARE(item->httpCode, 200);

        QCOMPARE(m_model->archivesLibrary(123456789), LibraryItemPtr());
    }

    void longTitlesFitTheFileSystem()
    {
        // 128 CJK characters take 384 bytes: more than a name may have.
        const QString title = QString(128, QChar(0x6B4C));
        const LibraryItemPtr first = finishedTask(title, "mp4", FILE_DOWNLOADING_VIDEO);
        const LibraryItemPtr second = finishedTask(title, "mp4", FILE_DOWNLOADING_VIDEO);
        QCOMPARE(m_model->archivesLibrary(first->fileId), first);
        QCOMPARE(m_model->archivesLibrary(second->fileId), second);
        QVERIFY(QFile::exists(first->filePath));
        QVERIFY(QFile::exists(second->filePath));
        // Each of these characters takes 3 bytes in UTF-8, so 80 of them are 240. With "(1).mp4"
        // that makes 247, still under the limit of 255. The title may keep a few more, as only its
        // beginning is compared.
        QVERIFY(first->relativepath.startsWith(QLatin1String("video/") + QString(80, QChar(0x6B4C))));
        // The number has to survive the shortening. If the finished name were cut instead, both
        // files would end up with the same one.
        QVERIFY(second->relativepath.endsWith(QLatin1String("(1).mp4")));
        for (const LibraryItemPtr &item : {first, second})
            QVERIFY(QFileInfo(item->filePath).fileName().toUtf8().size() <= 255);
        QCOMPARE(storedRow(second->fileId)->relativepath, second->relativepath);
    }

    void saveFolderThatCannotBeMade()
    {
        // A file where the folder should be: the default folder takes over.
        const QString blocked = m_save->filePath(QStringLiteral("blocked"));
        // A plain file named "blocked" makes it impossible to create "blocked/sub/" below it,
        // whatever rights the test runs with.
        QVERIFY(writeWholeFile(blocked, "x"));
        const LibraryItemPtr item = finishedTask("T", "mp4", FILE_DOWNLOADING_VIDEO, QString(),
                                                 "media bytes", QString(), blocked + "/sub/");
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        const QString fallback = StoragePath::defaultDownloadedPath();
        QCOMPARE(item->filePath, fallback + QStringLiteral("video/T.mp4"));
        QVERIFY(QFile::exists(item->filePath));
        // The item moves to the location of the default folder, and so does its stored row. With
        // the old location, the stored relative path would lead to a file that does not exist.
        QCOMPARE(item->locationId, StoragePath::Instance()->locationId(fallback));
        QCOMPARE(storedRow(item->fileId)->locationId, item->locationId);
        // The default folder is outside the test's own temporary folder and is not removed with
        // it. A file left there would make the next one "T(1).mp4".
        QFile::remove(item->filePath);
    }

    // --- song tags --------------------------------------------------------

    void songTags()
    {
        const QString source = m_save->filePath(QStringLiteral("tone.mp3"));
        // Real audio of one second, since the tags are written into the file itself and the plain
        // text used elsewhere cannot take them.
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1).writeTo(source));
        const LibraryItemPtr item =
            finishedTask(QStringLiteral("Song"), QStringLiteral("mp3"), FILE_DOWNLOADING_MUSIC, QString(),
                         readWholeFile(source), QStringLiteral("{\"title\":\"t\",\"artist\":\"a\"}"));
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        QCOMPARE(item->relativepath, QStringLiteral("music/Song.mp3"));

        // Opens the filed song again with TagLib, independent of the model. encodeName() gives the
        // path in the bytes the file system uses.
        TagLib::MPEG::File file(QFile::encodeName(item->filePath).constData());
        QVERIFY(file.isValid());
        QVERIFY(file.ID3v2Tag());
        // The title is "t" from the meta data, not "Song", which is the task's title and only
        // names the file.
        QCOMPARE(QString::fromStdString(file.ID3v2Tag()->title().to8Bit(true)), QStringLiteral("t"));
        QCOMPARE(QString::fromStdString(file.ID3v2Tag()->artist().to8Bit(true)), QStringLiteral("a"));
    }

    void songWithBrokenMeta()
    {
        // Both inputs are bad: the bytes are no audio and the meta data is no JSON. The capital
        // "MP3" is kept as the extension of the filed name.
        const LibraryItemPtr item = finishedTask(QStringLiteral("Song"), QStringLiteral("MP3"),
                                                 FILE_DOWNLOADING_MUSIC, QString(), "not audio",
                                                 QStringLiteral("{broken"));
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        // Tagging failed; the download is filed as it came.
        QCOMPARE(readWholeFile(item->filePath), QByteArray("not audio"));
        QCOMPARE(item->relativepath, QStringLiteral("music/Song.MP3"));
    }

    // --- moves --------------------------------------------------------------

    void anotherFileSystem()
    {
        // A rename cannot cross file systems, so this move has to copy the bytes and then remove
        // the source. The test is skipped where /dev/shm is missing or shares its root with the
        // downloading folder.
        QTemporaryDir otherVolume(QStringLiteral("/dev/shm/songvane-test-XXXXXX"));
        if (!otherVolume.isValid()
            || QStorageInfo(otherVolume.path()).rootPath()
                == QStorageInfo(StoragePath::defaultDownloadingPath()).rootPath())
            QSKIP("needs a second file system at /dev/shm");

        // 3145745 bytes: several megabytes to need more than one block, and 17 more so that the
        // last block is a partial one.
        QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // Multiplying by 7 gives 256 different values before the pattern repeats, so a lost or
        // doubled byte shifts everything after it and shows in the comparison.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        const LibraryItemPtr item = finishedTask("Far", "mp4", FILE_DOWNLOADING_VIDEO, QString(), content,
                                                 QString(), otherVolume.path() + QLatin1Char('/'));
        const QString temporary = item->filePath;
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        QCOMPARE(archived.count(), 1);
        QCOMPARE(item->filePath, otherVolume.path() + QStringLiteral("/video/Far.mp4"));
        QCOMPARE(readWholeFile(item->filePath), content);
        QVERIFY(!QFile::exists(temporary));
        // No copy in the making is left behind.
        QCOMPARE(QDir(otherVolume.path() + "/video").entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Far.mp4")});
    }

    // Another download filed under the chosen name between the choice and
    // the move: this one takes the next free name, and the other file keeps
    // its bytes.
    void nameTakenDuringTheMove()
    {
        const LibraryItemPtr item = finishedTask("Race", "mp4", FILE_DOWNLOADING_VIDEO);
        const QString temporary = item->filePath;
        int calls = 0;
        // Stands in for the step that moves the file. On its first call it creates a file at the
        // chosen target, as another download would, and then runs the real move, which has to
        // refuse a target that exists. On the second call it only moves.
        m_model->setArchiveMover([&calls](const QString &source, const QString &target, QString *error) {
            if (++calls == 1) {
                QFile other(target);
                if (!other.open(QIODevice::WriteOnly) || other.write("the other download") < 0)
                    return false;
                other.close();
            }
            return move_file_checked(source, target, error);
        });
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        QCOMPARE(m_model->archivesLibrary(item->fileId), item);
        // The mover holds a reference to `calls`, a local variable, so it is taken out before the
        // test ends.
        m_model->setArchiveMover(nullptr);

        // First video/Race.mp4, refused, then video/Race(1).mp4. The refusal makes the model
        // choose a name again instead of giving up.
        QCOMPARE(calls, 2);
        QCOMPARE(archived.count(), 1);
        QCOMPARE(item->relativepath, QStringLiteral("video/Race(1).mp4"));
        QCOMPARE(readWholeFile(item->filePath), QByteArray("media bytes"));
        QCOMPARE(readWholeFile(saveFolder() + "video/Race.mp4"), QByteArray("the other download"));
        QVERIFY(!QFile::exists(temporary));
    }

    // A move that fails for good must leave everything as it was: the temporary file, the item's
    // path and kind, and the stored row. The task changes only in its state and its code, and is
    // announced as an update, not as filed or complete.
    void moveThatFails()
    {
        const LibraryItemPtr item = finishedTask("Kept", "mp4", FILE_DOWNLOADING_VIDEO);
        const LibraryItemPtr before = storedRow(item->fileId);
        QVERIFY(before);
        const QString temporary = item->filePath;
        const QString relative = item->relativepath;
        const int id = item->downloadCallbackId;
        // Fails on every call and creates nothing at the target, so unlike in the test above there
        // is no taken name that a new choice could get round.
        m_model->setArchiveMover([](const QString &, const QString &, QString *error) {
            *error = QStringLiteral("refused by the test");
            return false;
        });
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        QSignalSpy complete(m_model, &DataManage::sDownloadComplete);
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);

        fake.fireDone(id, -1);
        settle();

        QCOMPARE(archived.count(), 0);
        QCOMPARE(complete.count(), 0);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(item->progressState, int(PROGRESS_FAILED));
        // The code whose error text names a write error, as the next check shows. The same failure
        // is named kWriteErrorCode in the test of stray extensions.
        QCOMPARE(item->httpCode, 23);
        QVERIFY(item->getDownloadErrorString().contains(QLatin1String("WRITE ERROR")));
        QCOMPARE(item->filePath, temporary);
        QCOMPARE(item->relativepath, relative);
        QCOMPARE(item->medialocation, int(FILE_DOWNLOADING_VIDEO));
        QCOMPARE(readWholeFile(temporary), QByteArray("media bytes"));
        // The folder may have been made before the move was tried; what must not be there is a
        // file.
        QVERIFY(!QDir(saveFolder() + "video").exists()
                || QDir(saveFolder() + "video").entryList(QDir::Files).isEmpty());
        // Still a task, known by its row id.
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true), item);

        const LibraryItemPtr row = storedRow(item->fileId);
        QCOMPARE(row->relativepath, before->relativepath);
        QCOMPARE(row->medialocation, before->medialocation);
        QCOMPARE(row->filesize, before->filesize);
    }

    // Tasks as an older version may have stored them, with an extension
    // that holds folders: one whose temporary file would lie outside the
    // downloading folder is not started and fails; one that finished is
    // filed inside the save folder and nowhere else.
    void extensionLeadingOut()
    {
        // A name of its own, so what another program left in the shared
        // temporary folder is never taken for an escape.
        const QString escapeName = QStringLiteral("songvane-stray-") + QUuid::createUuid().toString(QUuid::Id128);
        // Appended to a file name, the first ".." only cancels the part ending in "mp3"; the three
        // others climb out of the folder the file should be in.
        const QString stray = QStringLiteral("mp3/../../../../") + escapeName;
        const LibraryItemPtr unstarted = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("Out"), 1000, QStringLiteral("03:00"),
            QStringLiteral("https://media.example/x"), kPage, stray, saveFolder(), FILE_DOWNLOADING_MUSIC, 0,
            QString(), false, QString());
        // Checks the premise: the path made from this extension does lie outside the downloading
        // folder. Otherwise the refusal below would prove nothing.
        QVERIFY(!path_is_inside(unstarted->filePath, StoragePath::defaultDownloadingPath()));
        // Forgets the calls so far, so the count of zero below speaks for this one task.
        fake.clearCalls();
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);
        m_model->downloadItem(unstarted);
        QCOMPARE(fake.count("downloadFile"), 0);
        QCOMPARE(unstarted->progressState, int(PROGRESS_FAILED));
        QCOMPARE(unstarted->httpCode, DataManage::kWriteErrorCode);
        QCOMPARE(updates.count(), 1);

        const LibraryItemPtr item = finishedTask("Filed", "mp3", FILE_DOWNLOADING_MUSIC);
        QVERIFY(item);
        // Changed only after the temporary file was written and the download begun, so that the
        // filing, and not the start, is what meets this extension.
        item->format = stray;
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        fake.fireDone(item->downloadCallbackId, -1);
        settle();
        QCOMPARE(archived.count(), 1);
        QVERIFY2(path_is_inside(item->filePath, saveFolder() + QStringLiteral("music")), qPrintable(item->filePath));
        QCOMPARE(readWholeFile(item->filePath), QByteArray("media bytes"));
        // The save folder holds the music folder and nothing beside it, so no file or folder was
        // made next to it on the way.
        QCOMPARE(QDir(m_save->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"music"});
        QVERIFY(!QFileInfo::exists(QDir(m_save->path()).filePath(QStringLiteral("../") + escapeName)));
    }

    // --- pictures -----------------------------------------------------------

    void pictureNames()
    {
        const QString folder = saveFolder() + QStringLiteral("image/");
        QVERIFY(QDir().mkpath(folder));
        QStringList targets;
        // Records the target path and returns the call's id as a started download would, but
        // writes no file. The model therefore has to remember names it has just given out; looking
        // at the disk would give "cat.jpg" three times.
        fake.setHandler("downloadFile", [&targets](const FakeQuarrioCall &call) {
            targets << QString::fromLocal8Bit(call.text(1));
            return call.id;
        });
        // Back to back: nothing is on disk yet.
        for (int i = 0; i < 3; ++i)
            m_model->downloadImage(folder, QStringLiteral("cat"), QStringLiteral("jpg"), "https://img.example/c");
        m_model->downloadImage(folder, QStringLiteral("a/b:c"), QStringLiteral("jpg"), "https://img.example/d");
        QCOMPARE(targets, (QStringList{folder + "cat.jpg", folder + "cat(1).jpg", folder + "cat(2).jpg",
                                       folder + "a b c.jpg"}));
        QCOMPARE(fake.calls("downloadFile").first().number(2), 0); // no high speed
        QCOMPARE(fake.calls("downloadFile").first().number(3), 0); // a plain file
        QCOMPARE(fake.calls("downloadFile").first().number(4), 0);

        // Files on disk are skipped as well.
        QVERIFY(writeWholeFile(folder + "dog.png", "x"));
        QVERIFY(writeWholeFile(folder + "dog(1).png", "x"));
        m_model->downloadImage(folder, QStringLiteral("dog"), QStringLiteral("png"), "https://img.example/e");
        QCOMPARE(targets.last(), folder + "dog(2).png");

        // A long name is cut to 128 characters, and the extension is added after the cut.
        const QString longName(300, QLatin1Char('x'));
        m_model->downloadImage(folder, longName, QStringLiteral("jpg"), "https://img.example/f");
        QCOMPARE(targets.last(), folder + QString(128, QLatin1Char('x')) + ".jpg");

        // A picture never lands outside its folder.
        const int before = targets.size();
        // Here the extension contains the way out. No download is started, so the list of targets
        // does not grow.
        m_model->downloadImage(folder, QStringLiteral("cat"), QStringLiteral("jpg/../../x"), "https://img.example/g");
        QCOMPARE(targets.size(), before);
        // Removes the handler, which refers to the local list of targets and must not be called
        // after this test.
        fake.setHandler("downloadFile", FakeQuarrioLibrary::Handler());
    }

    void pictureRows()
    {
        const QString folder = m_save->filePath(QStringLiteral("new place/"));
        QVERIFY(QDir().mkpath(folder + "image"));
        // Quotes in the path and in the title below: both have to reach the row unchanged, which
        // they would not if they were pasted into the SQL text.
        const QString picture = folder + QStringLiteral("image/It's.jpg");
        QVERIFY(writeWholeFile(picture, QByteArray(321, 'j')));
        // The folder is not a known location yet. insertLibraryImage() has to register it, which
        // the positive id further down confirms.
        QCOMPARE(StoragePath::Instance()->locationId(folder), -1);

        const LibraryItemPtr item = m_model->insertLibraryImage(
            picture, QString(), QStringLiteral("It's a 'cat'"), QString(), kPage, QStringLiteral("JPG"),
            folder, QStringLiteral("image/It's.jpg"));
        QVERIFY(item && item->fileId > 0);
        QCOMPARE(item->medialocation, int(FILE_PHOTO));
        // No snapshot was given; the picture serves as its own.
        QCOMPARE(item->snapshot, picture);
        QCOMPARE(item->filesize, qint64(321));
        QVERIFY(item->locationId > 0);
        QCOMPARE(StoragePath::Instance()->locationId(folder), item->locationId);
        // A picture's row is complete from the start, so it is not kept among the running tasks.
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true), LibraryItemPtr());

        const LibraryItemPtr row = storedRow(item->fileId);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("It's a 'cat'"));
        QCOMPARE(row->filesize, qint64(321));
        QCOMPARE(row->state, int(FILE_STATE_NEW));
        QVERIFY(row->fileExists());

        // A missing file has no size; the same folder keeps its location.
        const LibraryItemPtr missing = m_model->insertLibraryImage(
            folder + "image/none.jpg", QString(), "none", QString(), kPage, "JPG", folder, "image/none.jpg");
        QCOMPARE(missing->filesize, qint64(0));
        QCOMPARE(missing->locationId, item->locationId);
    }

    // --- statistics and playlist header ------------------------------------

    void batchStatistics()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        server.route("POST", "/statistics/batchDownloadRecord", HttpResponse::json("{}"));
        Endpoints::setOrigin(Endpoints::Statistics, server.url() + "/statistics");

        // Called from a worker thread, as the batch worker does.
        QThread *worker = QThread::create([this] {
            m_model->getBatchDownloadRecordData({QStringLiteral("128k"), QStringLiteral("720p"),
                                                 QStringLiteral("0p")});
        });
        worker->start();
        // The worker thread has ended before the request is looked for, so sending it must not
        // depend on an object or event loop of that thread.
        QVERIFY(worker->wait(10000));
        delete worker;

        QTRY_COMPARE_WITH_TIMEOUT(server.requests("/statistics/batchDownloadRecord").size(), 1, 10000);
        const HttpRequest request = server.requests("/statistics/batchDownloadRecord").first();
        const QJsonArray records = QJsonDocument::fromJson(request.body).object().value("records").toArray();
        QCOMPARE(records.size(), 3);
        QStringList qualities;
        for (const QJsonValue &value : records)
            qualities << value.toObject().value("quality").toString();
        // All three qualities travel in one request, in the order given, and "0p" is passed on
        // like any other.
        QCOMPARE(qualities, (QStringList{"128k", "720p", "0p"}));
        const QJsonObject first = records.first().toObject();
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            for (const char *key : {"product", "system", "application"})
                QCOMPARE(record.value(key), first.value(key));
        }
        const QString system = first.value("system").toString();
        QVERIFY(!system.isEmpty());
        // Decoding and encoding again gives the same text only if the value was percent-encoded
        // already; a space in it, for example, has to be sent as %20.
        QCOMPARE(QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromPercentEncoding(system.toLatin1()))),
                 system);
        QVERIFY(!system.contains(QLatin1Char(' ')));
        // The origin is shared by the whole program. Without the reset, later tests would send to
        // a server that no longer exists.
        Endpoints::reset();
    }

    // A statistics server that takes the record and never answers: the
    // request ends at its time limit and lets go of its connection.
    void statisticsEndAtTheirTimeLimit()
    {
        TestHttpServer server;
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("POST", "/statistics/batchDownloadRecord", silent);
        QVERIFY(server.listen(true));
        Endpoints::setOrigin(Endpoints::Statistics, server.url() + "/statistics");
        // Short enough for the test to see the limit pass; the 10000 set at the end is the usual
        // value again.
        m_model->setStatisticsTimeoutMs(200);

        m_model->getBatchDownloadRecordData({QStringLiteral("128k")});
        // The request has to have arrived first. Before that there may be no connection at all,
        // and the check for zero open connections would pass without any time limit.
        QVERIFY(server.waitForRequests(QStringLiteral("/statistics/batchDownloadRecord"), 1, 10000));
        QTRY_COMPARE(server.openConnections(), 0);
        m_model->setStatisticsTimeoutMs(10000);
        Endpoints::reset();
    }

    void playlistHeader_data()
    {
        // An empty expected title means that no header is made at all, not a header with an empty
        // title.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expectedTitle");
        // Outer spaces go and inner runs shrink to one space; characters unfit for a folder name,
        // as in the next row, become spaces.
        QTest::newRow("account") << "tiktok_account_liked" << "  My   List " << "My List";
        QTest::newRow("playlist") << "playlist" << "a/b:c" << "a b c";
        QTest::newRow("channel") << "yt_channel_shorts" << "C" << "C";
        QTest::newRow("tag") << "tiktok_tag" << "fun:day" << "fun day";
        QTest::newRow("video") << "video" << "V" << "";
        QTest::newRow("no type") << "" << "V" << "";
        // Types are compared with their case, so "Playlist" is not a list, and neither is "video"
        // or a missing type.
        QTest::newRow("case differs") << "Playlist" << "V" << "";
    }

    void playlistHeader()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, expectedTitle);
        QJsonObject item{{"playlistTitle", title}};
        // Left out rather than set to an empty text, so that the row "no type" tests an entry
        // without the key.
        if (!type.isEmpty())
            item.insert("searchType", type);
        // Despite its name the method returns the header as JSON text and not a folder; the path
        // passed in does not show up in the result.
        const QString text = m_model->createPlaylistSaveDir(item, QStringLiteral("/ignored/"));
        if (expectedTitle.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        const QJsonObject header = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(header.value("playlistTitle").toString(), expectedTitle);
        QCOMPARE(header.value("searchType").toString(), type);
    }
};

SONGVANE_TEST_MAIN(TestDataManageArchive)
#include "tst_datamanagearchive.moc"
