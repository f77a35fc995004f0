// The download model's tasks against the scriptable fake library: creating
// them, starting, resuming and re-parsing them, pausing and cancelling, and
// finding them again by row id and by call id.
#include "core/Config.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// Default links of newTask. kPage goes in as the page address and kMedia as the direct media link.
// A test that passes an empty text instead of kMedia gets a task whose link is still unknown,
// which downloadItem has to parse before it can download.
const QString kPage = QStringLiteral("https://page.example/watch?v=1");
const QString kMedia = QStringLiteral("https://media.example/a.mp3");

// The library functions that start, resume, parse, pause or cancel.
const QList<QByteArray> kTaskFunctions = {"downloadFile", "parseUrl", "requestFromRemoteWwebServer",
                                          "goonDownload", "pauseDownload", "cancelDownoad"};

// Picks the names in kTaskFunctions out of everything the fake recorded and keeps their order and
// repeats. Tests can thus compare an exact sequence, while other library calls the model happens
// to make do not disturb the result.
QStringList taskCalls(FakeQuarrioLibrary &fake)
{
    QStringList names;
    for (const FakeQuarrioCall &call : fake.calls()) {
        if (kTaskFunctions.contains(call.name))
            names << QString::fromLatin1(call.name);
    }
    return names;
}

// Records the model's task signals in the order they came.
class SignalLog : public QObject
{
public:
    // Recording begins here, so tests build the log after newTask and after the setup they do not
    // want to see. Passing this as the context ends the connections with the log, which sits on a
    // test's stack while the model lives on until cleanup(). Both signals go into one list because
    // two separate spies could not show which came first.
    explicit SignalLog(DataManage *model)
    {
        connect(model, &DataManage::sUpdateLibraryItem, this,
                [this](LibraryItemPtr item) { entries << qMakePair(QStringLiteral("update"), item); });
        connect(model, &DataManage::sInsertLibraryItem, this,
                [this](LibraryItemPtr item) { entries << qMakePair(QStringLiteral("insert"), item); });
    }
    QStringList names() const
    {
        QStringList result;
        for (const auto &entry : entries)
            result << entry.first;
        return result;
    }
    // Keeps the shared pointer with each name, so a test can check that a signal carried the very
    // task it started and not a copy of it.
    QList<QPair<QString, LibraryItemPtr>> entries;
};

} // namespace


// Runs the download model against a fake library that records each call and can answer through
// handlers. The fake and the Quarrioutil wrapper serve the whole run, while each test gets a model
// of its own from init() and gives it up in cleanup(). A typical test creates a task with newTask,
// sets its state by hand, clears the recorded calls, calls one model method, and then compares
// library calls, signals, task fields and the lookups by row id and call id.
class TestDataManageTasks : public QObject
{
    Q_OBJECT

private:
    // One fake for the whole run. init() clears just its recorded calls, so a test that sets a
    // handler puts an empty one back itself.
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Borrowed from the DataManage singleton. It is valid from init() to cleanup() and null in
    // between, so it must not be used in initTestCase or cleanupTestCase.
    DataManage *m_model = nullptr;
    QTemporaryDir m_folders;

    // A task as the download request makes it: music by default.
    LibraryItemPtr newTask(const QString &downloadUrl = kMedia, FILE_TYPE kind = FILE_DOWNLOADING_MUSIC,
                           const QString &title = QStringLiteral("Song"),
                           const QString &sourceUrl = kPage)
    {
        // The arguments are positional and several share a type, so take care when changing them.
        // What later tests rely on: quality 128, has_cc 0, format mp3, an empty folder text that
        // means the current save folder, and false near the end, which makes the task count
        // towards the large download tip.
        return m_model->insertLibraryWithSnapshot(
            QStringLiteral("snap.png"), QStringLiteral("icon.ico"), 128, 0, 0, title, 1000,
            QStringLiteral("03:00"), downloadUrl, sourceUrl, QStringLiteral("mp3"), QString(), kind, 0,
            QStringLiteral("{}"), false, QString());
    }

private slots:
    void initTestCase()
    {
        StoragePath::Instance()->setAnnounceDelay(0);
        fake.reset();
        // The function table goes in before the wrapper is built. cleanupTestCase undoes this in
        // the opposite order: first the wrapper goes, then the table.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        HightSpeedManage::Instance();
        QVERIFY(m_folders.isValid());
    }

    // The high speed flag and the tip time live in singletons that outlast a test.
    // downloadArguments switches the flag on and the tip test inserts enough tasks to show the
    // tip, so both values are put back before each test.
    void init()
    {
        fake.clearCalls();
        HightSpeedManage::Instance()->m_bHightSpeed = false;
        Config::Instance()->setLargeDownloadTipTime(0);
        m_model = DataManage::Instance();
    }

    // Waits for the fake to finish before the model is deleted, so that its pending work does not
    // run into a model that is going away. The pointer is cleared because it would dangle until
    // the next init().
    void cleanup()
    {
        fake.waitIdle();
        DataManage::DeleteInstance();
        m_model = nullptr;
    }

    void cleanupTestCase()
    {
        // Pending row writes are finished before the fake, the wrapper and the function table are
        // taken down.
        QVERIFY(Database::Instance()->flush(30000));
        fake.reset();
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // --- creating tasks ------------------------------------------------------

    void newTaskAndItsRow()
    {
        const QString folder = m_folders.filePath(QStringLiteral("new save folder/"));
        // -1 means that the folder has no row yet. Without this check the later comparison of
        // location ids could not show that inserting the task created the row.
        QCOMPARE(Database::Instance()->locationGetId(folder), -1);

        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QStringLiteral("snap.png"), QStringLiteral("icon.ico"), 128, 1, 0,
            QStringLiteral("Rock 'n' Roll"), 1234, QStringLiteral("03:21"), kMedia, kPage,
            QStringLiteral("m4a"), folder, FILE_DOWNLOADING_MUSIC, 1, QStringLiteral("{\"a\":1}"), false,
            QStringLiteral("head"));
        QVERIFY(item);
        QVERIFY(item->fileId > 0);
        // The apostrophes are there on purpose: a title put into SQL text without care would break
        // the statement or come back changed. The title is compared here in memory and again below
        // in the row read from the database.
        QCOMPARE(item->title, QStringLiteral("Rock 'n' Roll"));
        QCOMPARE(item->quality, 128);
        QCOMPARE(item->spec_quality, 128);
        QCOMPARE(item->has_cc, 1);
        QCOMPARE(item->filesize, qint64(1234));
        // The total starts out as the size given at the insert, before the library has reported
        // one.
        QCOMPARE(item->downloadedTotalSize, qint64(1234));
        QCOMPARE(item->state, int(FILE_STATE_NEW));
        QCOMPARE(item->progressState, int(PROGRESS_WAITING));
        QVERIFY(item->countOnInsert);
        QCOMPARE(item->show_snapshot, 1);

        // The temporary file lies in the downloading folder.
        QVERIFY(item->relativepath.startsWith(QLatin1String("../.10c5d0172/5a869/58bb80/downloading/")));
        QVERIFY(item->relativepath.endsWith(QLatin1String(".m4a")));
        QCOMPARE(item->filePath, StoragePath::defaultStoragePath() + item->relativepath);
        // The task's path runs through "..", so both folders are brought to canonical form before
        // they are compared. The folder part is taken first because the file itself need not exist
        // yet, and canonicalFilePath returns an empty text for a missing file.
        QCOMPARE(QFileInfo(QFileInfo(item->filePath).absolutePath()).canonicalFilePath(),
                 QFileInfo(StoragePath::defaultDownloadingPath()).canonicalFilePath());

        // A new save folder got its row.
        QVERIFY(item->locationId > 0);
        QCOMPARE(Database::Instance()->locationGetId(folder), item->locationId);

        // Known by row id; nothing announced yet.
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true), item);

        // The row holds the title as given.
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(item->fileId);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("Rock 'n' Roll"));
        QCOMPARE(row->filesize, qint64(1234));
        QCOMPARE(row->locationId, item->locationId);
    }

    void negativeSizeIsStoredAsZero()
    {
        // The ignored message is also a check: Qt Test fails the function if an expected message
        // never comes. The text must match exactly, including the -5 passed below.
        QTest::ignoreMessage(QtDebugMsg, "[Download insertLibrary] filesize(-5) < 0");
        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 0, 0, 0, QStringLiteral("sized"), -5, QString(), kMedia, kPage,
            QStringLiteral("mp3"), QString(), FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
        // The size is corrected in the task as well as in the row, so the two do not disagree
        // after a restart.
        QCOMPARE(item->filesize, qint64(0));
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(Database::Instance()->libraryGetByFileId(item->fileId)->filesize, qint64(0));
    }

    void pauseAllAndUncountedTasks()
    {
        // With this flag set a new task starts as PROGRESS_PAUSED, where newTaskAndItsRow sees
        // PROGRESS_WAITING.
        m_model->m_allPause = true;
        // The true near the end is the argument that newTask passes as false. It turns
        // countOnInsert off.
        const LibraryItemPtr paused = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 0, 0, 0, QStringLiteral("paused"), 1, QString(), kMedia, kPage,
            QStringLiteral("mp3"), QString(), FILE_DOWNLOADING_MUSIC, 1, QString(), true, QString());
        QCOMPARE(paused->progressState, int(PROGRESS_PAUSED));
        QVERIFY(!paused->countOnInsert);
        // The current save folder is taken for an empty folder text.
        QCOMPARE(paused->locationId, StoragePath::Instance()->locationId(QString()));
    }

    void largeDownloadTipFromThe301stTask()
    {
        // A fixed clock, together with the tip time of 0 from init(), keeps the result independent
        // of the time at which the test runs.
        m_model->setClock([] { return qint64(1700000000); });
        QSignalSpy tip(m_model, &DataManage::sShowLargeDownloadTip);
        // The limit is tested from both sides: 300 counted tasks give no tip, and the next one
        // gives exactly one. The count starts afresh because init() supplies a new model.
        for (int i = 0; i < 300; ++i)
            newTask();
        QCOMPARE(tip.count(), 0);
        newTask();
        QCOMPARE(tip.count(), 1);
        QCOMPARE(tip.at(0).at(0).toBool(), true);
    }

    // --- starting tasks --------------------------------------------------------

    void downloadItem_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<int>("progressState");
        QTest::addColumn<int>("downloadCallbackId");
        QTest::addColumn<int>("parseCallbackId");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("signalNames");
        QTest::addColumn<int>("stateAfter");

        const int music = FILE_DOWNLOADING_MUSIC;
        // An active task is left alone: no library call, no signal, and the combined state bits
        // stay as they were.
        QTest::newRow("active") << music << (PROGRESS_DOWNLOADING | PROGRESS_CONVERTING) << 7 << -1
                                << kMedia << QStringList() << QStringList()
                                << (PROGRESS_DOWNLOADING | PROGRESS_CONVERTING);
        // A paused task that still has its download id is continued under that id and not started
        // again. It goes back to waiting without a signal.
        QTest::newRow("paused with a call id")
            << music << int(PROGRESS_PAUSED) << 7 << -1 << kMedia
            << QStringList{QStringLiteral("goonDownload")} << QStringList() << int(PROGRESS_WAITING);
        // Without a link the task is parsed first. The signal order differs from the "link known"
        // row: here insert comes before update, there update comes before insert.
        QTest::newRow("no link, no parse")
            << music << int(PROGRESS_WAITING) << -1 << -1 << QString()
            << QStringList{QStringLiteral("parseUrl")}
            << QStringList{QStringLiteral("insert"), QStringLiteral("update")}
            << (PROGRESS_PARSING | PROGRESS_WAITING);
        // A parse id that is already set means an answer is still to come. A second request is not
        // sent, and just the update signal goes out.
        QTest::newRow("no link, parse pending")
            << music << int(PROGRESS_WAITING) << -1 << 9 << QString() << QStringList()
            << QStringList{QStringLiteral("update")} << int(PROGRESS_WAITING);
        QTest::newRow("link known")
            << music << int(PROGRESS_WAITING) << -1 << -1 << kMedia
            << QStringList{QStringLiteral("downloadFile")}
            << QStringList{QStringLiteral("update"), QStringLiteral("insert")} << int(PROGRESS_WAITING);
    }

    void downloadItem()
    {
        QFETCH(int, medialocation);
        QFETCH(int, progressState);
        QFETCH(int, downloadCallbackId);
        QFETCH(int, parseCallbackId);
        QFETCH(QString, downloadUrl);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, signalNames);
        QFETCH(int, stateAfter);

        const LibraryItemPtr item = newTask(downloadUrl, FILE_TYPE(medialocation));
        item->progressState = progressState;
        // The ids 7 and 9 from the table are written into the fields alone. The model's call maps
        // do not know them, so these rows test decisions made from the task's own fields.
        item->downloadCallbackId = downloadCallbackId;
        item->parseCallbackId = parseCallbackId;
        SignalLog log(m_model);

        m_model->downloadItem(item);

        QCOMPARE(taskCalls(fake), calls);
        QCOMPARE(log.names(), signalNames);
        for (const auto &entry : log.entries)
            QCOMPARE(entry.second, item);
        QCOMPARE(item->progressState, stateAfter);
        // The library must get the id stored in the task, which is 7 in this row.
        if (calls == QStringList{QStringLiteral("goonDownload")})
            QCOMPARE(fake.calls("goonDownload").at(0).number(0), 7);
        // A parse request carries the page address as argument 1 and the row id as text in
        // argument 8. The id that the call returns must end up both in the task and in the call
        // map, because the library's answers name nothing but that id.
        if (calls == QStringList{QStringLiteral("parseUrl")}) {
            const FakeQuarrioCall parse = fake.calls("parseUrl").at(0);
            QCOMPARE(parse.number(0), int(Quarrioutil::Music));
            QCOMPARE(parse.text(1), kPage.toUtf8());
            QCOMPARE(parse.text(8), QByteArray::number(item->fileId));
            QCOMPARE(item->parseCallbackId, parse.id);
            QCOMPARE(m_model->getLibraryItemPtrByCallbackId(parse.id), item);
        }
        if (calls == QStringList{QStringLiteral("downloadFile")}) {
            const FakeQuarrioCall download = fake.calls("downloadFile").at(0);
            QCOMPARE(item->downloadCallbackId, download.id);
            QCOMPARE(m_model->getLibraryItemPtrByCallbackId(download.id), item);
        }
    }

    // Each entry point that takes a task must return early on a null one, before it calls the
    // library or sends a signal.
    void nullItemIsIgnored()
    {
        SignalLog log(m_model);
        m_model->downloadItem(LibraryItemPtr());
        m_model->downloadBeforeParse(LibraryItemPtr());
        m_model->reparseDownloadItem(LibraryItemPtr());
        m_model->downloadPause(LibraryItemPtr());
        m_model->cancelDownload(LibraryItemPtr());
        QVERIFY(taskCalls(fake).isEmpty());
        QVERIFY(log.entries.isEmpty());
    }

    void requestWithoutAnIdFilesNothing()
    {
        // A library that cannot take a request answers -1.
        fake.setHandler("parseUrl", [](const FakeQuarrioCall &) { return -1; });
        fake.setHandler("downloadFile", [](const FakeQuarrioCall &) { return -1; });
        const LibraryItemPtr parsed = newTask(QString());
        const LibraryItemPtr downloaded = newTask();
        m_model->downloadItem(parsed);
        m_model->downloadItem(downloaded);
        // An empty handler gives the fake its default answers back. The fake is shared, so leaving
        // the -1 handlers in place would spoil the tests that follow.
        fake.setHandler("parseUrl", FakeQuarrioLibrary::Handler());
        fake.setHandler("downloadFile", FakeQuarrioLibrary::Handler());
        QCOMPARE(parsed->parseCallbackId, -1);
        QCOMPARE(downloaded->downloadCallbackId, -1);
        // -1 is also the value of a task without a call. If failed requests were filed under it, a
        // lookup of -1 would return some unrelated failed task.
        QVERIFY(!m_model->getLibraryItemPtrByCallbackId(-1));
    }

    // Both values travel in the task's httpCode field, although just 403 is an HTTP status. The
    // model treats the two alike.
    void refusedTaskIsReparsedOnceThenDownloaded_data()
    {
        QTest::addColumn<int>("httpCode");
        QTest::newRow("forbidden") << 403;
        QTest::newRow("connection refused") << 7;
    }

    void refusedTaskIsReparsedOnceThenDownloaded()
    {
        QFETCH(int, httpCode);
        const LibraryItemPtr item = newTask();
        m_model->downloadItem(item);
        // Remembered here because the retry resets the task's field to -1, while the library still
        // has to be told to cancel this id later on.
        const int firstDownload = item->downloadCallbackId;
        QVERIFY(firstDownload > 0);

        // The download failed; the user retries.
        item->httpCode = httpCode;
        item->progressState = PROGRESS_FAILED;
        fake.clearCalls();
        SignalLog log(m_model);
        m_model->downloadItem(item);
        QCOMPARE(taskCalls(fake), QStringList{QStringLiteral("parseUrl")});
        // Setting the code back to 200 is what limits this to one re-parse. With 403 still in
        // place the next downloadItem would send the task to the parser again and it would never
        // download.
        QCOMPARE(item->httpCode, 200);
        QCOMPARE(item->downloadCallbackId, -1);
        QCOMPARE(item->progressState, int(PROGRESS_WAITING));
        QCOMPARE(log.names(), QStringList{QStringLiteral("update")});
        // The old id is forgotten at once, so a late answer for the refused download cannot reach
        // the task while it is being parsed again.
        QVERIFY(!m_model->getLibraryItemPtrByCallbackId(firstDownload));
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(item->parseCallbackId), item);

        // The parse's answer leads back here: now it downloads. The link
        // came again, so the refused download is given up only after the
        // new one has started (the library carries its partial file on).
        fake.clearCalls();
        m_model->downloadItem(item);
        QCOMPARE(taskCalls(fake), (QStringList{QStringLiteral("downloadFile"), QStringLiteral("cancelDownoad")}));
        QVERIFY(item->downloadCallbackId > 0);
        // The model has kept the refused id apart from the task, whose downloadCallbackId already
        // holds the new one. Cancelling by the task's field would stop the new download.
        QCOMPARE(fake.calls("cancelDownoad").at(0).number(0), firstDownload);
    }

    // Each row gives a task and the arguments downloadFile must receive for it. The expected kinds
    // add up from bits: 1 for audio, 2 for video, 4 for HLS and 8 for DASH. HLS video is thus 2 +
    // 4 = 6 and DASH audio 1 + 8 = 9.
    void downloadArguments_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<int>("hasCc");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<int>("kinds");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("highSpeed");
        QTest::addColumn<bool>("audioBeside");

        const QString pair = QStringLiteral("https://media.example/v.mp4;https://media.example/a.m4a");
        QTest::newRow("music") << int(FILE_DOWNLOADING_MUSIC) << 0 << kMedia << 1 << 128 << true << false;
        QTest::newRow("video") << int(FILE_DOWNLOADING_VIDEO) << 0 << kMedia << 2 << 128 << true << false;
        QTest::newRow("video and audio streams")
            << int(FILE_DOWNLOADING_VIDEO) << 0 << pair << 2 << 128 << true << true;
        // A ";" alone does not make two streams. What follows it here is not a link, so the
        // address stays whole and a single path is passed.
        QTest::newRow("one link with a \";\" in it")
            << int(FILE_DOWNLOADING_VIDEO) << 0 << QStringLiteral("https://media.example/v.mp4;session=1") << 2
            << 128 << true << false;
        QTest::newRow("HLS video") << int(FILE_DOWNLOADING_VIDEO | FILE_M3U8) << 0 << kMedia << 6 << 128
                                   << true << false;
        QTest::newRow("DASH audio") << int(FILE_DOWNLOADING_MUSIC | FILE_MPD) << 0 << kMedia << 9 << 128
                                    << true << false;
        // Plain subtitles go out with kinds 0, quality -1 and no high speed. Adding the HLS flag,
        // as in the next row, changes this to 1 + 4 = 5 with the usual quality and high speed.
        QTest::newRow("subtitles of the link")
            << int(FILE_DOWNLOADING | FILE_SUBTITLES) << 0 << kMedia << 0 << -1 << false << false;
        QTest::newRow("HLS subtitles") << int(FILE_DOWNLOADING | FILE_SUBTITLES | FILE_M3U8) << 0 << kMedia
                                       << 5 << 128 << true << false;
        // The large has_cc value decides here, although the task is marked as video: kinds and
        // quality both become 0 and high speed is off.
        QTest::newRow("subtitle file of a video")
            << int(FILE_DOWNLOADING_VIDEO) << 1700000123 << kMedia << 0 << 0 << false << false;
    }

    void downloadArguments()
    {
        QFETCH(int, medialocation);
        QFETCH(int, hasCc);
        QFETCH(QString, downloadUrl);
        QFETCH(int, kinds);
        QFETCH(int, quality);
        QFETCH(bool, highSpeed);
        QFETCH(bool, audioBeside);

        // Switched on for each row, so that a row expecting false shows the model leaving high
        // speed out for that kind of task. init() switches it off again.
        HightSpeedManage::Instance()->m_bHightSpeed = true;
        const LibraryItemPtr item = newTask(downloadUrl, FILE_TYPE(medialocation));
        item->has_cc = hasCc;
        m_model->downloadItem(item);

        const QList<FakeQuarrioCall> downloads = fake.calls("downloadFile");
        QCOMPARE(downloads.size(), 1);
        const FakeQuarrioCall &call = downloads.at(0);
        // downloadFile(url, path, highSpeed, kinds, quality, extra)
        const QString path = audioBeside
            ? item->filePath + QLatin1Char(';') + item->filePath + QStringLiteral(".mp3")
            : item->filePath;
        // The path is passed in the local 8-bit encoding, unlike the page addresses of the parse
        // requests, which are compared as UTF-8.
        QCOMPARE(QString::fromLocal8Bit(call.text(1)), path);
        QCOMPARE(call.number(2) != 0, highSpeed);
        QCOMPARE(call.number(3), kinds);
        QCOMPARE(call.number(4), quality);
        QCOMPARE(call.text(5), QByteArray(""));
    }

    void sharedTaskAcrossTheMaps()
    {
        const LibraryItemPtr item = newTask();
        m_model->downloadItem(item);
        const int downloadId = item->downloadCallbackId;

        // One object: a change made through the call id is seen by row id.
        m_model->getLibraryItemPtrByCallbackId(downloadId)->downloadedSize = 4321;
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true)->downloadedSize, qint64(4321));

        // An id in both call maps resolves to the download's task.
        const LibraryItemPtr other = newTask(QString());
        // Files a second task under an id that a download already uses. The lookup must prefer the
        // download, or progress meant for it would land on the wrong task.
        m_model->saveParseItemInfo(downloadId, other);
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(downloadId), item);
        QVERIFY(!m_model->getLibraryItemPtrByCallbackId(123456));

        // A task shown by the downloading list replaces the entry of its row.
        const LibraryItemPtr restored(new LibraryItem);
        // A different object with the same row id. After the save the row id leads to this object
        // and no longer to the one inserted earlier.
        restored->fileId = item->fileId;
        m_model->saveDownloadingLibraryItem(restored);
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true), restored);
        m_model->saveDownloadingLibraryItem(LibraryItemPtr());
    }

    void finishedRowIsReadFromTheDatabase()
    {
        const LibraryItemPtr item = newTask();
        // The row has to be written before the lookups with false below can find it there.
        QVERIFY(Database::Instance()->flush(30000));
        // Cancelling takes the task out of memory but leaves its row, so from here on the two
        // kinds of lookup give different results.
        m_model->cancelDownload(item);
        QVERIFY(!m_model->getLibraryItemPtr(item->fileId, true));
        const LibraryItemPtr first = m_model->getLibraryItemPtr(item->fileId, false);
        const LibraryItemPtr second = m_model->getLibraryItemPtr(item->fileId, false);
        QVERIFY(first && second);
        // Each read from the database builds a new object. A change made to one is not seen
        // through the other, unlike with tasks held in memory.
        QVERIFY(first != second);
        QCOMPARE(first->fileId, item->fileId);
        QVERIFY(!m_model->getLibraryItemPtr(-77, false));
    }

    void downloadStartedOffTheGuiThreadIsFoundByItsFirstAnswer()
    {
        // The library answers while the request is still on the worker's
        // stack, and the GUI thread handles the answer at once.
        QSemaphore handled;
        // Runs on the worker, inside the model's request. It announces the begin before it returns
        // the id, so the model cannot have learned the id from the return value yet. The wait
        // gives the GUI thread time to handle the answer in that gap. It is limited to 500 ms
        // because a lookup may itself have to wait until the worker has filed the id, and without
        // a limit both threads would then stand still.
        fake.setHandler("downloadFile", [this, &handled](const FakeQuarrioCall &call) {
            fake.fireBegin(call.id, 200, 1000);
            handled.tryAcquire(1, 500);
            return call.id;
        });
        LibraryItemPtr found;
        bool answered = false;
        // The test object is the context, so the lookup runs on the GUI thread even though the
        // answer is fired from the worker.
        QMetaObject::Connection watch = connect(
            m_wrapper.get(), &Quarrioutil::sDownloadBegin, this, [&](int callbackId) {
                found = m_model->getLibraryItemPtrByCallbackId(callbackId);
                answered = true;
                handled.release();
            });

        const LibraryItemPtr item = newTask();
        QThread *worker = QThread::create([this, item] { m_model->downloadItem(item); });
        worker->start();
        // Has to be a waiting check: it runs the event loop, and without that the queued answer
        // would never reach the lambda above.
        QTRY_VERIFY(answered);
        // The thread must have ended before it is deleted, since destroying a running QThread
        // aborts the program.
        QVERIFY(worker->wait(5000));
        delete worker;
        // The lambda and the handler refer to local variables of this function. Both are removed
        // before it returns, or a later download would write to variables that are gone.
        disconnect(watch);
        fake.setHandler("downloadFile", FakeQuarrioLibrary::Handler());
        // The answer came while the request was still under way, and the lookup must nevertheless
        // return the task and not null.
        QCOMPARE(found, item);
    }

    // --- task control -----------------------------------------------------------

    void batchServerLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("beforeParse");

        // The markers after the address send the task to the batch server instead of the parser.
        // In the next row nothing stands before the first marker, so the text is not taken as a
        // batch link.
        QTest::newRow("batch parser link")
            << QStringLiteral("https://page.example/v\"quality*128\"type*audio\"subtitleLan*\"param*")
            << QStringLiteral("requestFromRemoteWwebServer");
        QTest::newRow("marker at the start")
            << QStringLiteral("\"quality*128\"type*audio") << QStringLiteral("parseUrl");
    }

    void batchServerLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, beforeParse);

        const LibraryItemPtr item = newTask(QString(), FILE_DOWNLOADING_MUSIC, QStringLiteral("x"), link);
        m_model->downloadBeforeParse(item);
        QCOMPARE(taskCalls(fake), QStringList{beforeParse});
        const FakeQuarrioCall first = fake.calls().last();
        // The row id is added straight to the end of the link, so a task with row id 12 sends a
        // text ending in "param*12".
        if (beforeParse == QLatin1String("requestFromRemoteWwebServer"))
            QCOMPARE(QString::fromUtf8(first.text(0)), link + QString::number(item->fileId));
        QCOMPARE(item->parseCallbackId, first.id);
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(first.id), item);

        // A re-parse always goes to the parser.
        fake.clearCalls();
        // The same link that went to the batch server now goes to parseUrl, unchanged and without
        // the row id.
        m_model->reparseDownloadItem(item);
        QCOMPARE(taskCalls(fake), QStringList{QStringLiteral("parseUrl")});
        QCOMPARE(QString::fromUtf8(fake.calls("parseUrl").at(0).text(1)), link);
    }

    void subtitleSettingsGoWithAParseThatAsksForThem()
    {
        Config::Instance()->setSettingSubtitleFormat(QStringLiteral("srt"));
        Config::Instance()->setSettingSubtitleLanguage(QStringLiteral("de"));
        const LibraryItemPtr plain = newTask(QString(), FILE_DOWNLOADING_VIDEO);
        const LibraryItemPtr withSubtitles = newTask(QString(), FILE_DOWNLOADING_VIDEO);
        // has_cc alone tells the two tasks apart. The settings are the same for both, yet the
        // parse of the plain task must carry an empty subtitle format.
        withSubtitles->has_cc = 1;
        m_model->downloadBeforeParse(plain);
        m_model->downloadBeforeParse(withSubtitles);
        const QList<FakeQuarrioCall> parses = fake.calls("parseUrl");
        QCOMPARE(parses.size(), 2);
        QCOMPARE(parses.at(0).number(0), int(Quarrioutil::Video));
        QCOMPARE(parses.at(0).text(3), QByteArray(""));
        QCOMPARE(parses.at(1).text(3), QByteArray("srt"));
        QCOMPARE(parses.at(1).text(4), QByteArray("de"));
        // The save folder of the task.
        QCOMPARE(QString::fromUtf8(parses.at(1).text(5)),
                 StoragePath::Instance()->getLocation(withSubtitles->locationId));
    }

    void pause()
    {
        // A live recording cannot be paused.
        const LibraryItemPtr live = newTask();
        m_model->downloadItem(live);
        live->isLive = true;
        // Set by hand, because after downloadItem the task is still waiting. The refusal to pause
        // must come from isLive and not from the task being idle.
        live->progressState = PROGRESS_DOWNLOADING;
        fake.clearCalls();
        SignalLog log(m_model);
        m_model->downloadPause(live);
        QVERIFY(taskCalls(fake).isEmpty());
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(live->progressState, int(PROGRESS_DOWNLOADING));

        // A running download is paused by its download id.
        live->isLive = false;
        m_model->downloadPause(live);
        QCOMPARE(taskCalls(fake), QStringList{QStringLiteral("pauseDownload")});
        // The download id stays in the task after the pause. downloadItem needs it to continue the
        // download instead of starting a new one.
        QCOMPARE(fake.calls("pauseDownload").at(0).number(0), live->downloadCallbackId);
        QCOMPARE(live->progressState, int(PROGRESS_PAUSED));
        // The log has been running since before the refused pause, so a single entry also confirms
        // that the first attempt sent nothing.
        QCOMPARE(log.names(), QStringList{QStringLiteral("update")});

        // Not downloading yet: the parse is paused and its id let go.
        const LibraryItemPtr parsing = newTask(QString());
        m_model->downloadItem(parsing);
        const int parseId = parsing->parseCallbackId;
        fake.clearCalls();
        m_model->downloadPause(parsing);
        // The library has one pause function for both kinds of call. Without a download id the
        // parse id is passed to it.
        QCOMPARE(fake.calls("pauseDownload").at(0).number(0), parseId);
        QCOMPARE(parsing->parseCallbackId, -1);
        // The task's field is reset, but the call map keeps the entry, so an answer that is
        // already on its way still finds its task.
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(parseId), parsing);

        // Neither id: shown as paused, nothing asked of the library.
        const LibraryItemPtr idle = newTask(QString());
        fake.clearCalls();
        m_model->downloadPause(idle);
        QVERIFY(taskCalls(fake).isEmpty());
        QCOMPARE(idle->progressState, int(PROGRESS_PAUSED));
    }

    void cancel()
    {
        const LibraryItemPtr item = newTask();
        m_model->downloadItem(item);
        const int id = item->downloadCallbackId;
        // Gives the task a parse id as well, made up by hand. Cancelling then has two ids to
        // clear, while the library is asked just once, with the download id.
        m_model->saveParseItemInfo(77, item);
        item->parseCallbackId = 77;
        fake.clearCalls();
        m_model->cancelDownload(item);
        QCOMPARE(taskCalls(fake), QStringList{QStringLiteral("cancelDownoad")});
        QCOMPARE(fake.calls("cancelDownoad").at(0).number(0), id);
        // The task must be gone from each of the three lookups: by download id, by parse id and by
        // row id. An entry left behind would let a late answer revive a cancelled task.
        QVERIFY(!m_model->getLibraryItemPtrByCallbackId(id));
        QVERIFY(!m_model->getLibraryItemPtrByCallbackId(77));
        QVERIFY(!m_model->getLibraryItemPtr(item->fileId, true));

        // Neither id: nothing asked of the library, the task forgotten.
        const LibraryItemPtr idle = newTask(QString());
        fake.clearCalls();
        m_model->cancelDownload(idle);
        QVERIFY(taskCalls(fake).isEmpty());
        QVERIFY(!m_model->getLibraryItemPtr(idle->fileId, true));
    }

    void batchParseFailures()
    {
        const LibraryItemPtr item = newTask(QString());
        m_model->downloadItem(item);
        const int parseId = item->parseCallbackId;
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);

        m_model->batchParseError(parseId, 99, 404);
        QCOMPARE(item->httpCode, 404);
        QCOMPARE(item->progressState, int(PROGRESS_FAILED));
        // The failed parse gives up its id, so a retry is not mistaken for a task with a parse
        // still pending.
        QCOMPARE(item->parseCallbackId, -1);
        QCOMPARE(updates.count(), 1);

        // Finds the task by row id, which still works after the call id has been given up above.
        m_model->batchParseErrorByFileId(item->fileId, 500, QStringLiteral("PARSE URL ERROR"));
        QCOMPARE(item->httpCode, 500);
        QCOMPARE(item->errorMessage, QStringLiteral("PARSE URL ERROR"));
        QCOMPARE(updates.count(), 2);

        // Rows in neither memory nor the database, and unknown call ids.
        m_model->batchParseError(987654, 0, 404);
        m_model->batchParseErrorByFileId(-5, 500);
        m_model->batchParseErrorByFileId(-5, 500, QStringLiteral("x"));
        // Still 2: an unknown call id or row id is ignored, with or without a message, and sends
        // no update.
        QCOMPARE(updates.count(), 2);

        // Forgetting a parse call.
        const LibraryItemPtr other = newTask(QString());
        m_model->downloadItem(other);
        const int otherId = other->parseCallbackId;
        m_model->removeParseItemInfo(otherId);
        QCOMPARE(other->parseCallbackId, -1);
        QVERIFY(!m_model->getLibraryItemPtrByCallbackId(otherId));
        // The id is already forgotten. Removing it a second time must do no harm.
        m_model->removeParseItemInfo(otherId);
    }

    void isDownloading()
    {
        const LibraryItemPtr item = newTask();
        m_model->downloadItem(item);
        // Either link is enough to recognise the task, but format and quality must match too.
        // Quality 0 is no wildcard: the last check expects no match for a task of 128.
        QVERIFY(m_model->isDownloading(QString(), kMedia, QStringLiteral("mp3"), 128));
        QVERIFY(m_model->isDownloading(kPage, QString(), QStringLiteral("mp3"), 128));
        QVERIFY(!m_model->isDownloading(kPage, QString(), QStringLiteral("mp3"), 320));
        QVERIFY(!m_model->isDownloading(kPage, QString(), QStringLiteral("srt"), 128));
        QVERIFY(!m_model->isDownloading(kPage, QString(), QStringLiteral("mp3"), 0));
    }

    void runningQuestion()
    {
        // Only paused tasks and refused ones: nothing is running.
        const LibraryItemPtr paused = newTask(QString());
        m_model->downloadItem(paused);
        m_model->downloadPause(paused);
        const LibraryItemPtr refused = newTask();
        m_model->downloadItem(refused);
        // The state is not touched and is still waiting, so it is the code 403 that keeps this
        // task from counting as running.
        refused->httpCode = 403;
        QVERIFY(!m_model->isFilesDownloading());

        const LibraryItemPtr running = newTask();
        m_model->downloadItem(running);
        // This task is waiting just like the refused one but has no error code, and that alone
        // makes the answer true.
        QVERIFY(m_model->isFilesDownloading());
    }

    void batchEntry()
    {
        QSignalSpy ball(m_model, &DataManage::sShowBallAnimation);
        // Never queued: no stop can be asked for.
        m_model->setBatchDownloadState(true);
        QVERIFY(!m_model->isBatchStopRequested());

        // A request without "url" is queued like any other. While the model
        // quits, the worker leaves the queue alone.
        m_model->m_runFlag = 0;
        m_model->batchDownload(QJsonObject{{QStringLiteral("type"), QStringLiteral("audio")}}, true);
        QCOMPARE(ball.count(), 1);
        // No point was passed, so the animation starts from the default (0, 0).
        QCOMPARE(ball.at(0).at(0).toPoint(), QPoint(0, 0));
        QCOMPARE(m_model->getBatchinfoQueueSize(), 1);
        m_model->cleanBatchQueue();
        QCOMPARE(m_model->getBatchinfoQueueSize(), 0);
        m_model->m_runFlag = 1;

        QSignalSpy count(m_model, &DataManage::sBatchNewItemCount);
        const QJsonArray entries{
            QJsonObject{{QStringLiteral("checkedType"), QStringLiteral("video")}},
            QJsonObject{{QStringLiteral("checkedType"), QStringLiteral("image")},
                        {QStringLiteral("isInstagram"), true},
                        {QStringLiteral("downloadUrl"), QStringLiteral("https://cdn.example/p.jpg")}},
            QJsonObject{{QStringLiteral("checkedType"), QStringLiteral("image")},
                        {QStringLiteral("isInstagram"), true}},
        };
        m_model->batchDownloadUpdateCnt(QJsonObject{{QStringLiteral("url"), entries}});
        m_model->batchDownloadUpdateCnt(QJsonObject());
        QCOMPARE(count.count(), 2);
        // The video entry counts, and so does the Instagram image with a downloadUrl. The
        // Instagram image without one does not, which gives 2 out of 3.
        QCOMPARE(count.at(0).at(0).toInt(), 2);
        // An object without "url" is still announced, with a count of 0.
        QCOMPARE(count.at(1).at(0).toInt(), 0);
    }

    void prepareListAndDeleteAllWait()
    {
        const LibraryItemPtr a = newTask();
        const LibraryItemPtr b = newTask();
        m_model->insertPrepareItem(a);
        m_model->insertPrepareItem(b);
        QCOMPARE(m_model->getPrepareItemSize(), 2);
        // The task inserted first comes out first. Once the list is empty the same call returns
        // null, as checked below.
        QCOMPARE(m_model->getPrepareItem(), a);
        m_model->cleanDownloadingCache();
        QCOMPARE(m_model->getPrepareItemSize(), 0);
        QVERIFY(!m_model->getPrepareItem());

        // A thread waiting for a delete-all goes on when it is unlocked.
        std::atomic_bool released{false};
        QThread *waiter = QThread::create([this, &released] {
            m_model->cleanAllLock();
            released = true;
        });
        waiter->start();
        // Gives the waiter time to reach the lock. That it has not gone on by then shows that
        // cleanAllLock really blocks.
        QTest::qWait(50);
        QVERIFY(!released);
        // The comma expression unlocks again on each poll. A single unlock could come before the
        // waiter has begun to wait and be lost, leaving it blocked.
        QTRY_VERIFY_WITH_TIMEOUT((m_model->cleanAllUnlock(), released.load()), 5000);
        QVERIFY(waiter->wait(5000));
        delete waiter;
    }

    void placeholderOfAList()
    {
        QSignalSpy ball(m_model, &DataManage::sShowBallAnimation);
        QSignalSpy inserted(m_model, &DataManage::sInsertLibraryItem);
        const QString list = QStringLiteral("https://page.example/playlist?list=PL1");
        const LibraryItemPtr item = m_model->virtualDownlaod(list, true, QPoint(3, 4));
        QCOMPARE(ball.count(), 1);
        QCOMPARE(ball.at(0).at(0).toPoint(), QPoint(3, 4));
        QCOMPARE(inserted.count(), 1);
        // This kind marks the task as standing for a whole list. Until the list has been read, its
        // address serves as the title as well.
        QCOMPARE(item->medialocation, int(FILE_PLAYLIST_HEAD));
        QCOMPARE(item->title, list);
        QCOMPARE(item->sourceUrl, list);
        QCOMPARE(item->format, QStringLiteral("mp3"));

        // Started again, it goes to the list loader, not to the library.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[PlaylistLoadMananger::insertPlaylist\\] ")
                                                + QRegularExpression::escape(list)));
        fake.clearCalls();
        // The message announced above must appear during this call, or the test fails. It shows
        // that the list loader took the address, while the check below shows that the library was
        // not asked.
        m_model->downloadItem(item);
        QVERIFY(taskCalls(fake).isEmpty());

        QSignalSpy removed(m_model, &DataManage::sRemoVevirtualLibraryItem);
        m_model->remoVevirtualLibraryItem(item);
        QCOMPARE(removed.count(), 1);
    }

    // The states are bit sums. Music uses 0x10 and video 0x20; waiting adds 0x400 or 0x800, so
    // music that waits is 0x410. Pausing gives 2 with 0x100 for music or 0x200 for video.
    void conversionStates_data()
    {
        QTest::addColumn<int>("medialocation");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<int>("stateAfter");

        const int music = FILE_DOWNLOADING_MUSIC;
        const int video = FILE_DOWNLOADING_VIDEO;
        QTest::newRow("music waits") << music << "waiting" << 8 << 0x410;
        QTest::newRow("video waits") << video << "waiting" << 8 << 0x820;
        QTest::newRow("music converts") << music << "progress" << 8 << 0x10;
        QTest::newRow("video merges") << video << "progress" << 8 << 0x20;
        // A video task on purpose: the music progress slot sets the music state 0x10 whatever kind
        // the task is, where the plain progress slot would give 0x20.
        QTest::newRow("music progress") << video << "music progress" << 8 << 0x10;
        QTest::newRow("music pauses") << music << "pause" << 2 << 0x102;
        QTest::newRow("video pauses") << video << "pause" << 2 << 0x202;
    }

    void conversionStates()
    {
        QFETCH(int, medialocation);
        QFETCH(QString, slot);
        QFETCH(int, stateBefore);
        QFETCH(int, stateAfter);

        const LibraryItemPtr item = newTask(kMedia, FILE_TYPE(medialocation));
        item->progressState = stateBefore;
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);
        if (slot == QLatin1String("waiting"))
            m_model->onConvertForWaiting(item->fileId);
        else if (slot == QLatin1String("progress"))
            m_model->onConvertProgress(item->fileId, 40);
        else if (slot == QLatin1String("music progress"))
            m_model->onConvertMusicProgress(item->fileId, 40);
        else
            m_model->onConvertPause(item->fileId);
        QCOMPARE(item->progressState, stateAfter);
        // Matches both "progress" and "music progress", the two slots that are called with a
        // percentage.
        if (slot.contains(QLatin1String("progress")))
            QCOMPARE(item->convertProgress, 40);
        QCOMPARE(updates.count(), 1);

        // A row id without a task changes nothing.
        m_model->onConvertPause(-1);
        // The count stays at 1, so the unknown row id sent no update.
        QCOMPARE(updates.count(), 1);
    }
};

// The test class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after
// it for the signals, slots and test functions to link.
SONGVANE_TEST_MAIN(TestDataManageTasks)
#include "tst_datamanagetasks.moc"
