// The download model's answers to the library's reports on running tasks:
// begin (with the one automatic re-parse), progress per thread, operate
// state, conversion and done, against the scriptable fake library.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kPage = QStringLiteral("https://page.example/watch?v=1");
const QString kMedia = QStringLiteral("https://media.example/a.mp4");

} // namespace

// Each test starts a task, lets the fake library fire a report with that task's call id, settles,
// and then checks the task, its database row, the model's signals or the calls the fake recorded.
// The library wrapper lives for the whole class, while the model is started anew for each test, so
// no task map carries over.
class TestDataManageProgress : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    // Refers into m_world, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    FakeQuarrioLibrary &fake = m_world.fake;
    // Valid only between init and cleanup.
    DataManage *m_model = nullptr;
    QTemporaryDir m_folders;

    // A task handed to the library; its download id is its call id.
    LibraryItemPtr startedTask(FILE_TYPE kind = FILE_DOWNLOADING_VIDEO,
                               const QString &format = QStringLiteral("mp4"))
    {
        // The size of 1000 given here is the one begin_data expects wherever a report must leave
        // the size alone.
        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 720, 0, 0, QStringLiteral("Clip"), 1000, QStringLiteral("01:00"),
            kMedia, kPage, format, m_folders.path() + QLatin1Char('/'), kind, 0, QString(), false,
            QString());
        m_model->downloadItem(item);
        return item;
    }

    // Lets every callback the fake fired reach the model.
    void settle() { QVERIFY(m_world.settle()); }

private slots:
    void initTestCase()
    {
        m_world.startWrapper();
        QVERIFY(m_folders.isValid());
    }

    void init()
    {
        m_model = m_world.startModel();
    }

    void cleanup()
    {
        m_world.stopModel();
        m_model = nullptr;
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    void begin_data()
    {
        QTest::addColumn<int>("storedCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<bool>("reparsed");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("httpCode");
        QTest::addColumn<qlonglong>("filesize");
        QTest::addColumn<qlonglong>("rowSize");

        // A refused link is parsed once more; the code is not kept.
        QTest::newRow("403 on a fresh task") << 200 << 403 << 0LL << true << 8 << 200 << 1000LL << 1000LL;
        // A failed parse left its code: one more parse first.
        QTest::newRow("stored code 7, then 200") << 7 << 200 << 800LL << true << 8 << 7 << 1000LL << 1000LL;
        // The reported total replaces the initial 1000 both in the task and in its row.
        QTest::newRow("200") << 200 << 200 << 4000LL << false << 1 << 200 << 4000LL << 4000LL;
        // The code is kept as reported, 206, and not turned into 200.
        QTest::newRow("206 is success") << 200 << 206 << 3000LL << false << 1 << 206 << 3000LL << 3000LL;
        // The row learns the size, the task keeps its own.
        QTest::newRow("404 with a size") << 200 << 404 << 5000LL << false << 0x40 << 404 << 1000LL << 5000LL;
        // A total of 0 means no size is known, so the row keeps its 1000 too.
        QTest::newRow("404 without a size") << 200 << 404 << 0LL << false << 0x40 << 404 << 1000LL << 1000LL;
    }

    void begin()
    {
        QFETCH(int, storedCode);
        QFETCH(int, code);
        QFETCH(qlonglong, total);
        QFETCH(bool, reparsed);
        QFETCH(int, state);
        QFETCH(int, httpCode);
        QFETCH(qlonglong, filesize);
        QFETCH(qlonglong, rowSize);

        const LibraryItemPtr item = startedTask();
        const int id = item->downloadCallbackId;
        QVERIFY(id >= 2);
        // Lets pending writes of the new row finish before the report, so they cannot land on top
        // of the size it stores.
        QVERIFY(Database::Instance()->flush(30000));
        // Set after the start, on the object the model shares, to stand for a code left by an
        // earlier parse.
        item->httpCode = storedCode;
        fake.clearCalls();
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);

        fake.fireBegin(id, code, total);
        // Reports reach the model only once settled; checks made before this could still see the
        // old state.
        settle();

        QCOMPARE(fake.count("parseUrl"), reparsed ? 1 : 0);
        QCOMPARE(item->isAutoRetryParsed(), reparsed);
        QCOMPARE(item->progressState, state);
        QCOMPARE(item->httpCode, httpCode);
        QCOMPARE(item->filesize, qint64(filesize));
        // One signal on either path: a re-parse must not announce the task twice.
        QCOMPARE(updates.count(), 1);
        if (reparsed) {
            // The refused download is forgotten; the parse call finds the task.
            QCOMPARE(item->downloadCallbackId, -1);
            QCOMPARE(m_model->getLibraryItemPtrByCallbackId(id), LibraryItemPtr());
            QCOMPARE(m_model->getLibraryItemPtrByCallbackId(item->parseCallbackId), item);
        }
        QCOMPARE(Database::Instance()->libraryGetByFileId(item->fileId)->filesize, qint64(rowSize));
    }

    void secondRefusalFails()
    {
        const LibraryItemPtr item = startedTask();
        fake.fireBegin(item->downloadCallbackId, 403, 0);
        settle();
        QVERIFY(item->isAutoRetryParsed());
        const int parseId = item->parseCallbackId;
        QVERIFY(parseId >= 2);

        fake.clearCalls();
        // The parse's call id now leads to the task, so the second refusal is reported under it.
        // The automatic re-parse is already used up, so this 403 fails the task instead of
        // starting another round.
        fake.fireBegin(parseId, 403, 0);
        settle();
        QCOMPARE(fake.count("parseUrl"), 0);
        QCOMPARE(item->progressState, int(PROGRESS_FAILED));
        QCOMPARE(item->httpCode, 403);
    }

    void resumedStreamKeepsItsSize()
    {
        const LibraryItemPtr stream = startedTask(FILE_TYPE(FILE_DOWNLOADING_VIDEO | FILE_M3U8));
        // With 4000 of 9000 bytes present, the 500 reported on resuming must not replace the size.
        // A fresh plain download, as in the "200" row of begin_data, does take the reported total.
        stream->filesize = 9000;
        stream->downloadedSize = 4000;
        fake.fireBegin(stream->downloadCallbackId, 200, 500);
        settle();
        QCOMPARE(stream->progressState, int(PROGRESS_DOWNLOADING));
        QCOMPARE(stream->filesize, qint64(9000));
    }

    void progressPerThread()
    {
        const LibraryItemPtr item = startedTask();
        const int id = item->downloadCallbackId;
        // A leftover code that the first progress report has to replace with 200, since arriving
        // data shows that the link works.
        item->httpCode = 7;

        // The values after the id are the thread index, the file's total, the thread's block size,
        // its downloaded bytes and the speed.
        fake.fireDownloading(id, 3, 8000, 2000, 500, 111);
        settle();
        QCOMPARE(item->progressState, int(PROGRESS_DOWNLOADING));
        QCOMPARE(item->httpCode, 200);
        // A bit mask, not a count: thread 3 sets bit 3, giving 8.
        QCOMPARE(item->threadNumber, 1 << 3);
        QCOMPARE(item->threadBlockSize(3), qint64(2000));
        QCOMPARE(item->threadDownloadedSize(3), qint64(500));
        // One thread's 500 bytes and speed of 111 must not pass for those of the whole file; these
        // two fields wait for a report with index -1.
        QCOMPARE(item->downloadedSize, qint64(0));
        QCOMPARE(item->downloadSpeed, 0);
        QCOMPARE(item->downloadedTotalSize, qint64(8000));

        // Indexes the task has no room for change no thread's sizes.
        const auto blocksOf = [](const LibraryItem &record) {
            // Block size and downloaded size alternate for every index, so comparing two lists
            // finds a stray write to any thread.
            QVector<qint64> sizes;
            for (int i = 0; i < LibraryItem::kMaxThreads; ++i)
                sizes << record.threadBlockSize(i) << record.threadDownloadedSize(i);
            return sizes;
        };
        const QVector<qint64> blocks = blocksOf(*item);
        // Too high and negative indexes. -1 is left out because it stands for the whole file and
        // is tested below.
        for (int index : {64, 100, -2, -1000}) {
            fake.fireDownloading(id, index, 8000, 7777, 7777, 222);
            settle();
        }
        QCOMPARE(blocksOf(*item), blocks);
        QCOMPARE(item->downloadedSize, qint64(0));

        // The whole file: overall size and speed.
        fake.fireDownloading(id, -1, 6000, 0, 3000, 333);
        settle();
        QCOMPARE(item->downloadedSize, qint64(3000));
        QCOMPARE(item->downloadSpeed, 333);
        // The report said 6000, but the larger 8000 from before stays.
        QCOMPARE(item->downloadedTotalSize, qint64(8000)); // only grows
        QCOMPARE(blocksOf(*item), blocks);
    }

    void operateState_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        // A pause is stored with the kind of the task: code 2 becomes 0x102 for music and 0x202
        // for video.
        QTest::newRow("music paused") << int(FILE_DOWNLOADING_MUSIC) << false << 2 << 0x102;
        QTest::newRow("video paused") << int(FILE_DOWNLOADING_VIDEO) << false << 2 << 0x202;
        // A live task takes no pause: it stays in the waiting state it had after the start. Other
        // codes reach it unchanged, as the last row shows.
        QTest::newRow("live not paused") << int(FILE_DOWNLOADING_VIDEO) << true << 2 << int(PROGRESS_WAITING);
        QTest::newRow("other codes as given") << int(FILE_DOWNLOADING_MUSIC) << false << 0x40 << 0x40;
        QTest::newRow("live, other code") << int(FILE_DOWNLOADING_VIDEO) << true << 1 << 1;
    }

    void operateState()
    {
        QFETCH(int, kind);
        QFETCH(bool, live);
        QFETCH(int, code);
        QFETCH(int, state);
        const LibraryItemPtr item = startedTask(FILE_TYPE(kind));
        item->isLive = live;
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);
        fake.fireState(item->downloadCallbackId, code);
        settle();
        QCOMPARE(item->progressState, state);
        // No signal goes out when the report changed nothing, which here is the live task left
        // waiting.
        QCOMPARE(updates.count(), item->progressState == int(PROGRESS_WAITING) ? 0 : 1);
    }

    void conversion_data()
    {
        QTest::addColumn<int>("filetype");
        QTest::addColumn<int>("state");
        QTest::newRow("music") << 1 << 0x10;
        // The file type works as bits: 3 holds both 1 and 2, and the music bit decides, so it
        // gives 0x10 like music alone.
        QTest::newRow("music and video") << 3 << 0x10;
        QTest::newRow("video") << 2 << 0x20;
    }

    void conversion()
    {
        QFETCH(int, filetype);
        QFETCH(int, state);
        const LibraryItemPtr item = startedTask();
        const int id = item->downloadCallbackId;
        // The id and type are captured by value, so the callback stays valid whenever the fake
        // runs it.
        fake.fire([id, filetype](const FakeQuarrioCallbacks &callbacks) {
            callbacks.convertProgress(id, filetype, 42);
        });
        settle();
        QCOMPARE(item->progressState, state);
        QCOMPARE(item->convertProgress, 42);
    }

    void unknownIdsAndLateReports()
    {
        const LibraryItemPtr item = startedTask();
        const int id = item->downloadCallbackId;
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        // No task has the id 9999. Each kind of report must cope with a failed lookup, as reports
        // can arrive after a task is gone.
        fake.fireBegin(9999, 200, 1);
        fake.fireDownloading(9999, -1, 1, 1, 1, 1);
        fake.fireState(9999, 2);
        fake.fireDone(9999, -1);
        settle();
        QCOMPARE(updates.count(), 0);

        // A thread's end is not the file's end.
        fake.fireDone(id, 0);
        fake.fireDone(id, 5);
        settle();
        QCOMPARE(archived.count(), 0);
        // The task is still found under its download id, so a thread's end has not dropped the map
        // entry that later reports need.
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(id), item);
    }

    void reparseAfterSiteLogIn()
    {
        const LibraryItemPtr item = startedTask();
        fake.clearCalls();
        // This request names the task by its row id, not by a call id as the library's reports do.
        emit m_world.wrapper->sReparseDownloadItem(item->fileId);
        settle();
        QCOMPARE(fake.count("parseUrl"), 1);
        // The download is given up at once, while the parse is still running, so its late reports
        // no longer find the task.
        QCOMPARE(item->downloadCallbackId, -1);
        QCOMPARE(item->progressState, int(PROGRESS_WAITING));

        // A row without a task or a present row is ignored.
        emit m_world.wrapper->sReparseDownloadItem(987654);
        settle();
        QCOMPARE(fake.count("parseUrl"), 1);
    }

    // A re-parse gives the task's download up, and the library keeps a
    // failed download with its partial file until it is cancelled. Ten
    // rounds of each way into a re-parse; the parse answers with a new link
    // (the old download is cancelled before the new one starts, so the new
    // one may take the side file's name), with the same link (started first,
    // for the library to carry the partial file on, then cancelled), or the
    // task is removed while the parse runs. In the end every download the
    // library was asked for is either held by its task or cancelled.
    void givenUpDownloadIsCancelled_data()
    {
        QTest::addColumn<bool>("userRetry");
        QTest::addColumn<QString>("ending");
        const QStringList endings{QStringLiteral("new link"), QStringLiteral("same link"),
                                  QStringLiteral("removed")};
        for (const QString &ending : endings) {
            QTest::addRow("403, then the automatic re-parse; %s", qPrintable(ending)) << false << ending;
            QTest::addRow("a failure, then the user's retry; %s", qPrintable(ending)) << true << ending;
        }
    }

    void givenUpDownloadIsCancelled()
    {
        QFETCH(bool, userRetry);
        QFETCH(QString, ending);

        // Keeps every task alive, including those removed from the model, for the count at the
        // end.
        QList<LibraryItemPtr> tasks;
        LibraryItemPtr item;
        for (int round = 0; round < 10; ++round) {
            // The automatic re-parse happens once per task, so that path needs a new task each
            // round. The user's retry goes on with the same task, unless the last round removed
            // it.
            if (!userRetry || !item) {
                item = startedTask(FILE_DOWNLOADING_MUSIC, QStringLiteral("mp3"));
                tasks << item;
            }
            const int given = item->downloadCallbackId;
            QVERIFY(given >= 2);
            // The call log is never cleared in this test, because the final check needs all of it;
            // each round therefore compares with its own starting count.
            const int cancels = fake.count("cancelDownoad");
            if (userRetry) {
                // The transfer broke off; the user starts the task again.
                fake.fireBegin(given, 18, 0);
                fake.fireState(given, 0x40);
                settle();
                QCOMPARE(item->progressState, int(PROGRESS_FAILED));
                // On a failed task this starts a parse rather than a download, which is why the
                // task has no download id afterwards.
                m_model->downloadItem(item);
            } else {
                fake.fireBegin(given, 403, 0);
                settle();
                QVERIFY(item->isAutoRetryParsed());
            }
            QCOMPARE(item->downloadCallbackId, -1);
            const int parseId = item->parseCallbackId;
            QVERIFY(parseId >= 2);
            // Nothing is cancelled before the answer shows whether the
            // partial file can be carried on.
            QCOMPARE(fake.count("cancelDownoad"), cancels);

            const int before = fake.calls().size();
            QStringList expected;
            if (ending == QLatin1String("removed")) {
                // Two calls are open at this point: the running parse and the given-up download
                // whose partial file the library still holds. Both must be cancelled, or the
                // second would be left behind.
                m_model->cancelDownload(item);
                // Makes the next round start a new task; the list above still holds this one.
                item.reset();
                expected = QStringList{QStringLiteral("cancelDownoad %1").arg(parseId),
                                       QStringLiteral("cancelDownoad %1").arg(given)};
            } else {
                // The middle area hands the parse's answer on.
                if (ending == QLatin1String("new link"))
                    item->setDownloadUrl(kMedia + QStringLiteral("?round=%1").arg(round));
                // This time the task has a parse's answer, so the same call starts a download,
                // under an id higher than the parse's.
                m_model->downloadItem(item);
                QVERIFY(item->downloadCallbackId > parseId);
                const QString started = QStringLiteral("downloadFile %1").arg(item->downloadCallbackId);
                const QString cancelled = QStringLiteral("cancelDownoad %1").arg(given);
                expected = ending == QLatin1String("new link") ? QStringList{cancelled, started}
                                                               : QStringList{started, cancelled};
            }
            QStringList made;
            const QList<FakeQuarrioCall> calls = fake.calls();
            for (int i = before; i < calls.size(); ++i) {
                if (calls.at(i).name == "downloadFile")
                    made << QStringLiteral("downloadFile %1").arg(calls.at(i).id);
                else if (calls.at(i).name == "cancelDownoad")
                    made << QStringLiteral("cancelDownoad %1").arg(calls.at(i).number(0));
            }
            QCOMPARE(made, expected);
            // The given-up download's late reports reach no task.
            fake.fireState(given, 0x40);
            settle();
            if (item)
                QCOMPARE(item->progressState, int(PROGRESS_WAITING));
        }

        QSet<int> held;
        for (const LibraryItemPtr &task : qAsConst(tasks)) {
            // Being in the list is not enough: the model must still know the task, or a removed
            // task's download would count as held.
            if (task->downloadCallbackId >= 0 && m_model->getLibraryItemPtr(task->fileId, true))
                held << task->downloadCallbackId;
        }
        QSet<int> cancelled;
        for (const FakeQuarrioCall &call : fake.calls("cancelDownoad"))
            cancelled << call.number(0);
        int started = 0;
        for (const FakeQuarrioCall &call : fake.calls("downloadFile")) {
            ++started;
            // On two bools != means exactly one is true. Neither would be a download left behind
            // in the library; both would be a running task whose download was cancelled.
            QVERIFY2(held.contains(call.id) != cancelled.contains(call.id),
                     qPrintable(QStringLiteral("download %1: held %2, cancelled %3")
                                    .arg(call.id)
                                    .arg(held.contains(call.id))
                                    .arg(cancelled.contains(call.id))));
        }
        // Removed: ten tasks with one download each, 10. User's retry: the first download plus one
        // for each of ten rounds, 11. Automatic re-parse: ten tasks with two downloads each, 20.
        // The count also shows that the loop above did not pass on an empty log.
        QCOMPARE(started, ending == QLatin1String("removed") ? 10 : (userRetry ? 11 : 20));
    }
};

SONGVANE_TEST_MAIN(TestDataManageProgress)
#include "tst_datamanageprogress.moc"
