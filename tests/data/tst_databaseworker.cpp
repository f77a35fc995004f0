#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

const qint64 kNow = 1700000000;

// The library rows as the file holds them, in fileId order, each as a map
// of column name to value; read through a connection of the test's own.
QList<QVariantMap> libraryRows(const QString &path)
{
    const QString name = QStringLiteral("test_reader");
    QList<QVariantMap> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT * FROM library ORDER BY fileId"));
            while (query.next()) {
                QVariantMap row;
                const QSqlRecord record = query.record();
                for (int i = 0; i < record.count(); ++i)
                    row.insert(record.fieldName(i), record.value(i));
                rows << row;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

int queueRow(Database &db, const QString &title, int hideSnapshot = 0,
             const QString &snapshot = QStringLiteral("snap.png"),
             const QString &meta = QStringLiteral("{}"))
{
    return db.libraryWithSnapshotInsert(
        snapshot, QStringLiteral("icon.png"), 7, 0, hideSnapshot, title, 1234,
        QStringLiteral("mp3"), meta, 1, 1, QStringLiteral("music/") + title + QStringLiteral(".mp3"),
        QStringLiteral("03:21"), QStringLiteral("https://media.example/") + title,
        QStringLiteral("https://page.example/") + title, 0, 3, QString());
}

// The child process of exitWithRowsQueuedEndsCleanly: the application's
// database gets rows queued with no pause between them, so its worker is
// busy, and the process ends through exit() with the application object
// never destroyed, as an early way out of start-up does.
const char *const kExitChildArgument = "--exit-with-rows-queued";
const char *const kExitMarker = "exiting with rows queued";
const int kRowsQueuedAtExit = 2000;

[[noreturn]] void exitWithRowsQueued(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Database *db = Database::Instance();
    db->setWorkerTimings(500, 0);
    for (int i = 0; i < kRowsQueuedAtExit; ++i)
        queueRow(*db, QStringLiteral("queued %1").arg(i));
    std::printf("%s\n", kExitMarker);
    std::fflush(stdout);
    std::exit(0);
}

// Runs a statement when it is deleted: objects that are deleted as their
// thread ends (finished connected to deleteLater) do that after the thread's
// finished signal.
class StatementWhenDeleted : public QObject
{
public:
    explicit StatementWhenDeleted(Database *db)
        : m_db(db)
    {
    }
    ~StatementWhenDeleted() override { m_db->configValue(QStringLiteral("any")); }

private:
    Database *m_db;
};

} // namespace

class TestDatabaseWorker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_fileCounter = 0;

    QString newPath()
    {
        return m_dir.filePath(QStringLiteral("db%1/.link.db").arg(++m_fileCounter));
    }

    // A database at a fixed clock; the worker polls and pauses briefly unless
    // a test says otherwise.
    static std::unique_ptr<Database> start(const QString &path, int idlePollMs = 20,
                                           int rowPauseMs = 0)
    {
        auto db = std::make_unique<Database>();
        db->setClock([] { return kNow; });
        db->setWorkerTimings(idlePollMs, rowPauseMs);
        db->init(path);
        return db;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
    }

    void cleanup()
    {
        // Every connection of a database goes away with it.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void firstIdOfARun_data()
    {
        QTest::addColumn<QList<qint64>>("storedIds"); // insert_time in fileId order
        QTest::addColumn<qint64>("firstId");

        QTest::newRow("empty library") << QList<qint64>{} << kNow + 1;
        QTest::newRow("rows from the past") << QList<qint64>{kNow - 90, kNow - 50} << kNow + 1;
        QTest::newRow("last row at now") << QList<qint64>{kNow} << kNow + 2;
        QTest::newRow("last row ahead of the clock") << QList<qint64>{kNow + 1000} << kNow + 1002;
        // The highest id counts, not the id of the row written last: an id
        // must never be handed out twice.
        QTest::newRow("highest id not in the last row")
            << QList<qint64>{kNow + 500, kNow - 7} << kNow + 502;
    }

    void firstIdOfARun()
    {
        QFETCH(QList<qint64>, storedIds);
        QFETCH(qint64, firstId);

        const QString path = newPath();
        QStringList sql = DatabaseFixtures::fileAt(14, m_dir.path() + QLatin1Char('/'));
        sql << QStringLiteral("DELETE FROM library");
        for (qint64 id : storedIds)
            sql << QStringLiteral("INSERT INTO library(title, insert_time) VALUES('x', %1)").arg(id);
        QVERIFY(DatabaseFixtures::build(path, sql));

        auto db = start(path);
        QCOMPARE(qint64(db->getIndexFromQueue()), firstId);
        QCOMPARE(qint64(db->getIndexFromQueue()), firstId + 1);
        QCOMPARE(qint64(queueRow(*db, QStringLiteral("next"))), firstId + 2);
    }

    void queuedRowsAreWrittenInOrder()
    {
        const QString path = newPath();
        auto db = start(path);
        const int first = queueRow(*db, QStringLiteral("one"), 0);
        const int second = queueRow(*db, QStringLiteral("two"), 1, QString(), QString());
        const int third = queueRow(*db, QStringLiteral("three"), 2);
        QCOMPARE(second, first + 1);
        QCOMPARE(third, second + 1);
        QVERIFY(db->flush(5000));

        const QList<QVariantMap> rows = libraryRows(path);
        QCOMPARE(rows.size(), 3);
        const QStringList titles = {QStringLiteral("one"), QStringLiteral("two"),
                                    QStringLiteral("three")};
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap &row = rows.at(i);
            QCOMPARE(row.value(QStringLiteral("insert_time")).toInt(), first + i);
            QCOMPARE(row.value(QStringLiteral("title")).toString(), titles.at(i));
            QCOMPARE(row.value(QStringLiteral("quality")).toInt(), 7);
            QCOMPARE(row.value(QStringLiteral("spec_quality")).toInt(), 7);
            QCOMPARE(row.value(QStringLiteral("filesize")).toLongLong(), 1234);
            QCOMPARE(row.value(QStringLiteral("state")).toInt(), 3);
            QCOMPARE(row.value(QStringLiteral("favicon")).toString(), QStringLiteral("icon.png"));
            QCOMPARE(row.value(QStringLiteral("playlist_head")).toString(), QString(""));
            QCOMPARE(row.value(QStringLiteral("sourceUrl")).toString(),
                     QStringLiteral("https://page.example/") + titles.at(i));
            // The link is stored enciphered and comes back with the key.
            const QString link = QStringLiteral("https://media.example/") + titles.at(i);
            const QString stored = row.value(QStringLiteral("downloadUrl")).toString();
            QVERIFY(stored != link);
            QCOMPARE(aes_decoder(stored, Database::kLinkKey), link);
        }
        // show_snapshot is the inverse of hide_snapshot.
        QCOMPARE(rows.at(0).value(QStringLiteral("show_snapshot")).toInt(), 1);
        QCOMPARE(rows.at(1).value(QStringLiteral("show_snapshot")).toInt(), 0);
        QCOMPARE(rows.at(2).value(QStringLiteral("show_snapshot")).toInt(), 0);
        // An empty snapshot or meta is stored as one blank.
        QCOMPARE(rows.at(1).value(QStringLiteral("snapshot")).toString(), QStringLiteral(" "));
        QCOMPARE(rows.at(1).value(QStringLiteral("meta")).toString(), QStringLiteral(" "));
        QCOMPARE(rows.at(0).value(QStringLiteral("meta")).toString(), QStringLiteral("{}"));
    }

    void enqueueWakesTheIdleWorker()
    {
        // With a poll interval far beyond the test's patience, only the wake
        // on enqueue gets the row written.
        const QString path = newPath();
        auto db = start(path, 60 * 60 * 1000);
        QTest::qWait(50); // let the worker go idle
        queueRow(*db, QStringLiteral("woken"));
        QTRY_COMPARE(libraryRows(path).size(), 1);
    }

    // The idle worker sleeps until another connection commits, and then
    // copies the log into the file one poll interval later. Looking now and
    // then with a doubling sleep instead (from 0.3 s), it would look 2.4 s
    // and 4.8 s after the start and miss this test's patience.
    void commitsWakeTheRestingWorker()
    {
        const QString path = newPath();
        auto db = start(path, 300);
        const auto fileHolds = [&path](const QByteArray &text) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
        };
        QTest::qWait(3000);
        QVERIFY(db->upsertConfig(QStringLiteral("probe"), QStringLiteral("from the test's thread")));
        QVERIFY(!fileHolds("from the test's thread"));
        QTRY_VERIFY_WITH_TIMEOUT(fileHolds("from the test's thread"), 1500);

        // From a thread of its own, while the worker rests again.
        QTest::qWait(1000);
        std::thread([&db] {
            db->upsertConfig(QStringLiteral("probe"), QStringLiteral("from another thread"));
        }).join();
        QTRY_VERIFY_WITH_TIMEOUT(fileHolds("from another thread"), 1500);
    }

    // A caller waiting for one row is woken as soon as the worker is done
    // with it, though the worker would pause for an hour after each row;
    // rows queued after it are not waited for.
    void waitingForOneRow()
    {
        const QString path = newPath();
        auto db = start(path, 20, 60 * 60 * 1000);
        const int first = queueRow(*db, QStringLiteral("first"));
        const int second = queueRow(*db, QStringLiteral("second"));
        queueRow(*db, QStringLiteral("third"));
        QVERIFY(db->waitForRow(second, 30000));
        QList<QVariantMap> rows = libraryRows(path);
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("insert_time")).toInt(), first);
        QCOMPARE(rows.at(1).value(QStringLiteral("insert_time")).toInt(), second);
        // Written already, or never queued: no wait at all.
        QVERIFY(db->waitForRow(first, 0));
        QVERIFY(db->waitForRow(12345, 0));
    }

    void recordsThatAreNeverWritten()
    {
        // The worker pauses for a long time after its first row, so the
        // records queued meanwhile are still waiting when they are dropped.
        const QString path = newPath();
        auto db = start(path, 20, 60 * 60 * 1000);
        queueRow(*db, QStringLiteral("first"));
        QTRY_COMPARE(libraryRows(path).size(), 1);

        queueRow(*db, QStringLiteral("dropped"));
        queueRow(*db, QStringLiteral("dropped too"));
        db->libraryClean();
        // Without a row id nothing could name the row: refused, and said so.
        LibraryInfoStruct noId;
        noId.title = QStringLiteral("no row id");
        noId.sourceUrl = QStringLiteral("https://page.example/no-id");
        QTest::ignoreMessage(QtWarningMsg, "[Database] library row no row id not queued: it has no row id");
        QVERIFY(!db->libraryEnqueue(noId));
        const int last = queueRow(*db, QStringLiteral("last"));
        QVERIFY(db->flush(5000));

        const QList<QVariantMap> rows = libraryRows(path);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("title")).toString(), QStringLiteral("first"));
        QCOMPARE(rows.at(1).value(QStringLiteral("title")).toString(), QStringLiteral("last"));
        QCOMPARE(rows.at(1).value(QStringLiteral("insert_time")).toInt(), last);
        QCOMPARE(db->libraryDequeue().insert_time, 0);
    }

    // A row without a source link (a download asked for by its media link
    // alone) is written like any other, with an empty text there.
    void rowWithoutSourceLinkIsWritten()
    {
        const QString path = newPath();
        auto db = start(path);
        const int id = db->libraryWithSnapshotInsert(
            QString(), QString(), 0, 0, 0, QStringLiteral("media link only"), 0, QStringLiteral("mp4"), QString(), 2,
            1, QStringLiteral("video/clip.mp4"), QString(), QStringLiteral("https://media.example/clip"), QString(),
            0, 3, QString());
        LibraryInfoStruct queued;
        queued.title = QStringLiteral("queued directly");
        queued.insert_time = db->getIndexFromQueue();
        QVERIFY(db->libraryEnqueue(queued));
        QVERIFY(db->flush(5000));
        const QList<QVariantMap> rows = libraryRows(path);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("insert_time")).toInt(), id);
        QCOMPARE(rows.at(1).value(QStringLiteral("title")).toString(), QStringLiteral("queued directly"));
        for (const QVariantMap &row : rows) {
            // An empty text, not NULL: a lookup by link compares texts.
            QVERIFY(!row.value(QStringLiteral("sourceUrl")).isNull());
            QCOMPARE(row.value(QStringLiteral("sourceUrl")).toString(), QString());
        }
    }

    // Dropping given rows leaves the others queued, in their order; the
    // stored rows of given ids that are unfinished downloads are marked
    // removed, the rest stay.
    void droppingGivenRows()
    {
        const QString path = newPath();
        auto db = start(path, 20, 60 * 60 * 1000);
        const int stored = queueRow(*db, QStringLiteral("stored"));
        QTRY_COMPARE(libraryRows(path).size(), 1);

        const int a = queueRow(*db, QStringLiteral("a"));
        const int b = queueRow(*db, QStringLiteral("b"));
        const int c = queueRow(*db, QStringLiteral("c"));
        const int d = queueRow(*db, QStringLiteral("d"));
        db->libraryCleanRows(QSet<int>{a, c, stored});
        db->libraryCleanRows(QSet<int>());
        QVERIFY(db->flush(5000));

        QList<QVariantMap> rows = libraryRows(path);
        QStringList titles;
        for (const QVariantMap &row : qAsConst(rows))
            titles << row.value(QStringLiteral("title")).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("stored"), QStringLiteral("b"), QStringLiteral("d")}));

        // Only "b" is marked an unfinished download.
        QVERIFY(db->exec(QStringLiteral("UPDATE library SET medialocation=%1 WHERE insert_time=%2")
                             .arg(int(FILE_DOWNLOADING_MUSIC))
                             .arg(b)));
        db->libraryRemoveDownloading(QVector<int>{stored, b});
        db->libraryRemoveDownloading(QVector<int>());
        rows = libraryRows(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value(QStringLiteral("state")).toInt(), 3);
        QCOMPARE(rows.at(1).value(QStringLiteral("state")).toInt(), 2);
        QCOMPARE(rows.at(2).value(QStringLiteral("insert_time")).toInt(), d);
        QCOMPARE(rows.at(2).value(QStringLiteral("state")).toInt(), 3);
    }

    void flushWritesEveryQueuedRow()
    {
        // The pause between rows is the real one; flush does not wait it out
        // row by row, and nothing queued before the quit is lost.
        const QString path = newPath();
        auto db = start(path, 500, 50);
        for (int i = 0; i < 60; ++i)
            queueRow(*db, QStringLiteral("row%1").arg(i));
        QVERIFY(db->flush(10000));
        const QList<QVariantMap> rows = libraryRows(path);
        QCOMPARE(rows.size(), 60);
        QCOMPARE(rows.last().value(QStringLiteral("title")).toString(), QStringLiteral("row59"));
        // After the flush the worker goes on taking rows.
        queueRow(*db, QStringLiteral("after"));
        QTRY_COMPARE(libraryRows(path).size(), 61);
    }

    void rowOfALockedFileIsWrittenOnceTheLockGoes()
    {
        const QString path = newPath();
        auto db = std::make_unique<Database>();
        db->setClock([] { return kNow; });
        db->setWorkerTimings(20, 0);
        db->setBusyTimeout(50);
        db->init(path);

        // Another program holds the file locked for writing.
        const QString lockName = QStringLiteral("test_lock");
        {
            QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            locker.setDatabaseName(path);
            QVERIFY(locker.open());
            QVERIFY(QSqlQuery(locker).exec(QStringLiteral("BEGIN EXCLUSIVE")));

            const int first = queueRow(*db, QStringLiteral("while locked"));
            const int second = queueRow(*db, QStringLiteral("behind it"));
            // Nothing could be written, and the flush says so.
            QVERIFY(!db->flush(400));

            QVERIFY(QSqlQuery(locker).exec(QStringLiteral("COMMIT")));
            locker.close();

            QVERIFY(db->flush(5000));
            const QList<QVariantMap> rows = libraryRows(path);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0).value(QStringLiteral("insert_time")).toInt(), first);
            QCOMPARE(rows.at(1).value(QStringLiteral("insert_time")).toInt(), second);
        }
        QSqlDatabase::removeDatabase(lockName);
    }

    void rowTheFileRefusesIsDroppedAndReported()
    {
        const QString path = newPath();
        auto db = start(path);
        QVERIFY(db->exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON library WHEN NEW.title = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        queueRow(*db, QStringLiteral("refused"));
        queueRow(*db, QStringLiteral("accepted"));
        // The refused row holds up no other and is reported once.
        QVERIFY(!db->flush(5000));
        QVERIFY(db->flush(5000));
        const QList<QVariantMap> rows = libraryRows(path);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value(QStringLiteral("title")).toString(), QStringLiteral("accepted"));
    }

    void idQueueIsRefilledWhenUsedUp()
    {
        auto db = start(newPath());
        int previous = db->getIndexFromQueue();
        QCOMPARE(qint64(previous), kNow + 1);
        for (int i = 1; i < 100000; ++i) {
            const int id = db->getIndexFromQueue();
            if (id != previous + 1)
                QFAIL(qPrintable(QStringLiteral("id %1 follows %2").arg(id).arg(previous)));
            previous = id;
        }
        QCOMPARE(qint64(previous), kNow + 100000);
        // The 100001st id of the run, and beyond.
        QCOMPARE(qint64(db->getIndexFromQueue()), kNow + 100001);
        QCOMPARE(qint64(queueRow(*db, QStringLiteral("late"))), kNow + 100002);
        db->addIndex();
        QCOMPARE(qint64(db->getIndexFromQueue()), kNow + 100003);
    }

    void importedRowIsWrittenAtOnce()
    {
        const QString path = newPath();
        auto db = start(path);
        const int fileId = db->libraryInsert(QStringLiteral("old song"), 99, QStringLiteral("mp3"),
                                             QString(), 1, 1, QStringLiteral("music/old.mp3"),
                                             QStringLiteral("01:00"), 3,
                                             QStringLiteral("https://media.example/old"),
                                             QString(), 3);
        QVERIFY(fileId > 0);
        const QList<QVariantMap> rows = libraryRows(path);
        QCOMPARE(rows.size(), 1);
        const QVariantMap &row = rows.first();
        QCOMPARE(row.value(QStringLiteral("spec_quality")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("meta")).toString(), QStringLiteral(" "));
        QCOMPARE(aes_decoder(row.value(QStringLiteral("downloadUrl")).toString(), Database::kLinkKey),
                 QStringLiteral("https://media.example/old"));
        // Named like every other row, by an id of its own, which the caller
        // gets back.
        QCOMPARE(qint64(row.value(QStringLiteral("insert_time")).toInt()), kNow + 1);
        QCOMPARE(qint64(fileId), kNow + 1);
        QCOMPARE(qint64(db->getIndexFromQueue()), kNow + 2);
    }

    void connectionOpenedAsAThreadEndsGoesWithTheThread()
    {
        auto db = start(newPath());
        db->getConnection();
        // The insert worker's connection is there once it has written a row.
        queueRow(*db, QStringLiteral("row"));
        QVERIFY(db->flush(30000));
        const QStringList before = QSqlDatabase::connectionNames();

        auto *thread = new QThread;
        auto *object = new StatementWhenDeleted(db.get());
        object->moveToThread(thread);
        connect(thread, &QThread::finished, object, &QObject::deleteLater);
        QSignalSpy destroyed(object, &QObject::destroyed);
        thread->start();
        thread->quit();
        QVERIFY(thread->wait(30000));
        QCOMPARE(destroyed.count(), 1);
        delete thread;
        // No connection is left behind for a thread that is gone (another
        // thread created at its address would be handed it).
        QCOMPARE(QSqlDatabase::connectionNames(), before);
    }

    void concurrentThreadsGetTheirOwnConnections()
    {
        const QString path = newPath();
        auto db = start(path);
        const QString guiConnection = db->getConnection().connectionName();

        constexpr int kThreads = 3;
        constexpr int kRowsEach = 40;
        QSemaphore borrowed;
        QSemaphore proceed;
        QVector<QString> names(kThreads);
        QVector<QVector<int>> ids(kThreads);
        std::atomic<int> failures{0};

        const auto work = [&](int index) {
            names[index] = db->getConnection().connectionName();
            borrowed.release();
            proceed.acquire(); // all three hold their connection now
            const QString key = QStringLiteral("thread_%1").arg(index);
            for (int i = 0; i < kRowsEach; ++i) {
                db->upsertConfig(key, QString::number(i));
                if (db->configValue(key) != QString::number(i))
                    ++failures;
                if (!db->exec(QStringLiteral("INSERT INTO playlist(fileId, title) VALUES(?, ?)"),
                              {i, key}))
                    ++failures;
                ids[index] << queueRow(*db, QStringLiteral("%1_%2").arg(key).arg(i));
            }
        };

        // Two Qt threads and one plain thread that Qt only adopts.
        std::unique_ptr<QThread> first(QThread::create(work, 0));
        std::unique_ptr<QThread> second(QThread::create(work, 1));
        first->start();
        second->start();
        std::thread third(work, 2);
        QVERIFY(borrowed.tryAcquire(kThreads, 10000));
        proceed.release(kThreads);
        QVERIFY(first->wait(30000));
        QVERIFY(second->wait(30000));
        third.join();

        QCOMPARE(failures.load(), 0);
        const QRegularExpression pattern(QStringLiteral("^Connection_\\d+$"));
        QSet<QString> distinct;
        for (const QString &name : qAsConst(names)) {
            QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
            QVERIFY(name != guiConnection);
            distinct.insert(name);
        }
        QCOMPARE(distinct.size(), kThreads);
        // A thread's connection goes away when the thread ends.
        for (const QString &name : qAsConst(names))
            QVERIFY2(!QSqlDatabase::contains(name), qPrintable(name));
        QVERIFY(QSqlDatabase::contains(guiConnection));

        QSet<int> allIds;
        for (const QVector<int> &list : qAsConst(ids))
            for (int id : list)
                allIds.insert(id);
        QCOMPARE(allIds.size(), kThreads * kRowsEach);
        QVERIFY(db->flush(10000));
        QCOMPARE(libraryRows(path).size(), kThreads * kRowsEach);
    }

    // A process that ends through exit() while the application's database
    // worker writes queued rows ends cleanly: the worker stops before the
    // static objects its connections use are destroyed.
    void exitWithRowsQueuedEndsCleanly()
    {
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kExitChildArgument)});
            QVERIFY(child.waitForStarted(10000));
            QVERIFY(child.waitForFinished(120000));
            const QByteArray errors = child.readAllStandardError().right(3000);
            QVERIFY2(child.readAllStandardOutput().contains(kExitMarker), errors.constData());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
            QVERIFY2(child.exitCode() == 0, errors.constData());
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], kExitChildArgument) == 0)
        exitWithRowsQueued(argc, argv);
    TestEnvironment songvaneTestEnvironment;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDatabaseWorker tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_databaseworker.moc"
