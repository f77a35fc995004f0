/*
 * Checks how stored library rows turn into records when a LibraryData object reads them on a
 * thread of its own. A test first fills a new database file, then sends SQL requests as signals
 * and collects the answers in a receiver that lives in the test's thread, so events have to be
 * processed there before an answer shows up. The records are then compared with the values
 * written, with the database's own row mapper, or with files laid out on disk. Tests share a
 * temporary folder and the clock of the vanished file check, and must leave no database connection
 * open when they end.
 */
#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "data/LibraryData.h"
#include "data/VanishedFileCheck.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

using LibraryFixtures::insertRow;
using LibraryFixtures::musicRow;
using LibraryFixtures::storedValue;

namespace {

// A ceiling, not a delay: the waits end as soon as their condition holds, so a passing run does
// not pay for it and a slow machine still gets its time.
const int kLongWaitMs = 120000;

// Receives the reader's answers in the test's thread, as the download
// model does, and notes whether every record arrived belonging to it.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // onLibrary() appends to this list and to checkedAnswers together, so the same index in both
    // belongs to the same answer.
    QList<QVector<LibraryItemPtr>> libraryAnswers;
    QList<LibraryAtStart> checkedAnswers;
    QList<QVector<LibraryItemPtr>> downloadedAnswers;
    // Once false it stays false, so a single check at the end of a test covers the records of the
    // answers received until then.
    bool itemsInReceiverThread = true;
    // The threads the answers were sent from.
    QList<QThread *> answeringThreads;
    // Held while answeringThreads grows, because that happens on the reader's thread. The other
    // fields are filled by slots that run in this object's thread and need no lock.
    QMutex answeringMutex;

public slots:
    void onLibrary(QVector<LibraryItemPtr> items, LibraryAtStart checked)
    {
        check(items);
        libraryAnswers << items;
        checkedAnswers << checked;
    }
    void onDownloaded(QVector<LibraryItemPtr> items)
    {
        check(items);
        downloadedAnswers << items;
    }

private:
    // A QObject can be pushed to another thread only by the thread it belongs to. The reader
    // therefore has to hand its records over before it sends them; the receiver could not pull
    // them across afterwards.
    void check(const QVector<LibraryItemPtr> &items)
    {
        for (const LibraryItemPtr &item : items)
            itemsInReceiverThread = itemsInReceiverThread && item->thread() == thread();
    }
};

// The reader on its own thread, wired the way the download model wires it:
// requests and answers through queued signals.
class Reader : public QObject
{
    Q_OBJECT

public:
    // The order matters: the path is set while the object still belongs to this thread, the
    // connections exist before the thread starts, and init is emitted last. Since a test can send
    // its requests only once the constructor is done, init is ahead of them in the reader's event
    // queue.
    explicit Reader(const QString &databasePath)
    {
        // Created without a parent, because a QObject with a parent cannot be moved to another
        // thread.
        auto *reader = new LibraryData;
        reader->setDatabasePath(databasePath);
        reader->moveToThread(&m_thread);
        // The deferred deletion is carried out in the ending thread, so the reader is destroyed
        // where it worked and is gone once wait() returns.
        connect(&m_thread, &QThread::finished, reader, &QObject::deleteLater);
        connect(this, &Reader::init, reader, &LibraryData::doInit);
        connect(this, &Reader::getLibrary, reader, &LibraryData::doLibraryGet);
        connect(this, &Reader::getDownloaded, reader, &LibraryData::doDownloadedGet);
        connect(reader, &LibraryData::sLibraryGet, &receiver, &Receiver::onLibrary);
        // A direct connection runs the lambda in whichever thread emits the signal, which is what
        // is to be recorded. An automatic one would switch to the reader's thread first and so
        // hide an answer sent from elsewhere.
        connect(reader, &LibraryData::sLibraryGet, reader, [this] {
            QMutexLocker locker(&receiver.answeringMutex);
            receiver.answeringThreads << QThread::currentThread();
        }, Qt::DirectConnection);
        connect(reader, &LibraryData::sDownloadedGet, &receiver, &Receiver::onDownloaded);
        m_thread.start(QThread::InheritPriority);
        emit init();
    }

    ~Reader() override
    {
        // quit() takes effect only when the running slot has returned to the event loop, so the
        // interruption request comes first to let long work give up early. wait() must follow,
        // since destroying a QThread that still runs aborts the program, and cleanup() expects the
        // reader's connection to be gone.
        m_thread.requestInterruption();
        m_thread.quit();
        m_thread.wait();
    }

    QThread *thread() { return &m_thread; }

    // Belongs to the thread that creates the Reader, which is why answers from the reader's thread
    // reach it as queued events.
    Receiver receiver;

signals:
    void init();
    void getLibrary(QString sql);
    void getDownloaded(QString sql);

private:
    QThread m_thread;
};

// Gives the newest rows first. The fileId sorted by here is the table's column, whereas the fileId
// of a record carries the row's insert_time, the id the tests pass to musicRow() and get back from
// the insert calls.
QString allPresentRows()
{
    return Database::libraryItemHead() + QStringLiteral(" ORDER BY fileId DESC");
}

// A second record with the same id would replace the first, so a map smaller than the list it was
// made from reveals a row delivered twice. The order of the list is lost.
QHash<int, LibraryItemPtr> byRowId(const QVector<LibraryItemPtr> &items)
{
    QHash<int, LibraryItemPtr> map;
    for (const LibraryItemPtr &item : items)
        map.insert(item->fileId, item);
    return map;
}

} // namespace

class TestLibraryData : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_fileCounter = 0;

    // Each call counts up and names a new file, db1/.link.db first, so a test keeps the result in
    // a variable to open the same file again. The numbered folder is not created here.
    QString newPath()
    {
        return m_dir.filePath(QStringLiteral("db%1/.link.db").arg(++m_fileCounter));
    }

    // Sends one request for every present row and waits for its answer.
    static QVector<LibraryItemPtr> loadAll(const QString &path)
    {
        // Destroyed on return, which ends the reader's thread. The records survive because the
        // returned list shares ownership of them.
        Reader reader(path);
        emit reader.getLibrary(allPresentRows());
        // A timeout looks like an empty library to the caller, so callers compare the number or
        // the ids of the records before using them.
        if (!QTest::qWaitFor([&] { return !reader.receiver.libraryAnswers.isEmpty(); }, kLongWaitMs))
            return {};
        return reader.receiver.libraryAnswers.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
        // What the download model registers when it starts.
        qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
        // A queued connection copies its arguments by their registered type name. Without the
        // registration Qt would refuse to queue the signal and the answer would not arrive.
        qRegisterMetaType<QVector<LibraryItemPtr>>("QVector<LibraryItemPtr>");
    }

    void cleanup()
    {
        // The clock is static and fileCheckAtStart() sets it an hour ahead. It is put back here,
        // not in that test, because cleanup() also runs after a failed check.
        VanishedFileCheck::setClock(nullptr);
        // The reader's connection goes with the reader.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void storedLinks_data()
    {
        // A QVariant column, so that NULL and the empty text can be told apart when the row is
        // written.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("delivered");

        // The apostrophe and the query part are there on purpose: they must come through storing,
        // enciphering and deciphering unchanged.
        const QString link = QStringLiteral("https://media.example/Don't Stop.mp3?x=1");
        QTest::newRow("plain link") << QVariant(link) << link;
        QTest::newRow("plain http link") << QVariant(QStringLiteral("http://a.example/b"))
                                         << QStringLiteral("http://a.example/b");
        QTest::newRow("enciphered") << QVariant(aes_encoder(link, Database::kLinkKey)) << link;
        QTest::newRow("enciphered, not a web link")
            << QVariant(aes_encoder(QStringLiteral("ftp://x/é"), Database::kLinkKey))
            << QStringLiteral("ftp://x/é");
        // Whatever the cipher makes of them: the row is still delivered.
        const QString random = QStringLiteral("q83vEjRWeJq8zb7vASNFZ4mrze8BI0VniavN7w==");
        // The expected text is computed with the decoder itself. The row thus asks that the reader
        // agrees with the decoder, without fixing what these bytes decipher to.
        QTest::newRow("random base64") << QVariant(random) << aes_decoder(random, Database::kLinkKey);
        QTest::newRow("not base64") << QVariant(QStringLiteral("%%%'\"")) << QString();
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << QString();
        QTest::newRow("NULL") << QVariant() << QString();
        // The decoder skips what is not base64, letters beyond Latin-1 too.
        QString spaced = aes_encoder(link, Database::kLinkKey);
        // Puts a blank, a line break, letters outside base64 and a character that takes two UTF-16
        // units into the middle of the cipher text. The original link must still come out.
        spaced.insert(8, QStringLiteral(" é\n€𝄞"));
        QTest::newRow("enciphered, other letters among it") << QVariant(spaced) << link;
        const QString mixed = random.left(10) + QStringLiteral("ü€") + random.mid(10);
        QTest::newRow("random base64, other letters among it")
            << QVariant(mixed) << aes_decoder(mixed, Database::kLinkKey);
        // Only a lower-case "http" marks a plain link.
        QTest::newRow("HTTP in capitals") << QVariant(QStringLiteral("HTTPS://a.example/b"))
                                          << aes_decoder(QStringLiteral("HTTPS://a.example/b"), Database::kLinkKey);
    }

    void storedLinks()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, delivered);

        const QString path = newPath();
        {
            // The block closes this database before loadAll() opens the file, so the reader
            // depends on nothing but what the file holds.
            auto db = LibraryFixtures::openDatabase(path);
            QVERIFY(insertRow(*db, musicRow(70, QStringLiteral("Linked"),
                                            {{QStringLiteral("downloadUrl"), stored}})));
        }
        const QVector<LibraryItemPtr> items = loadAll(path);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->fileId, 70);
        QCOMPARE(items.first()->downloadUrl(), delivered);
    }

    void rowsWrittenByTheInsertWorker()
    {
        const QString path = newPath();
        QVector<int> ids;
        {
            auto db = LibraryFixtures::openDatabase(path);
            // The ids are handed out at once, while the rows themselves are written later by the
            // worker.
            for (int i = 0; i < 3; ++i)
                ids << db->libraryWithSnapshotInsert(
                    QStringLiteral("snap.png"), QString(), 0, 0, 0, QStringLiteral("Song %1").arg(i),
                    100 + i, QStringLiteral("mp3"), QStringLiteral("{\"m\":1}"), FILE_MUSIC, 1,
                    QStringLiteral("Song %1.mp3").arg(i), QStringLiteral("01:00"),
                    QStringLiteral("https://media.example/%1").arg(i),
                    QStringLiteral("https://page.example/%1").arg(i), 0, FILE_STATE_NEW,
                    QStringLiteral("https://list.example/%1").arg(i));
            // Without the flush the file could hold fewer than three rows when the reader opens
            // it.
            QVERIFY(db->flush(kLongWaitMs));
            // Makes sure the link really is enciphered in the file. Otherwise the comparison of
            // links below would also pass for a reader that deciphers nothing.
            QVERIFY(!storedValue(*db, ids.first(), QStringLiteral("downloadUrl"))
                         .toString()
                         .startsWith(QLatin1String("http")));
        }

        const QVector<LibraryItemPtr> items = loadAll(path);
        QCOMPARE(items.size(), 3);
        // Newest first.
        for (int i = 0; i < 3; ++i) {
            // Songs were queued oldest first and arrive newest first: song 0 is at index 2, song 2
            // at index 0.
            const LibraryItemPtr &item = items.at(2 - i);
            QCOMPARE(item->fileId, ids.at(i));
            QCOMPARE(item->downloadUrl(), QStringLiteral("https://media.example/%1").arg(i));
            QCOMPARE(item->playlist_head, QStringLiteral("https://list.example/%1").arg(i));
            QCOMPARE(item->meta, QString()); // not read by this reader
            QCOMPARE(item->filesize, qint64(100 + i));
        }
    }

    // Every record the reader delivers holds what reading the rows with the
    // database's own mapper and deciphering each link at once gives: every
    // field, the link included, for rows of every kind and every form of
    // stored link.
    void recordsAsReadAndDecipheredAtOnce()
    {
        const QString path = newPath();
        auto db = LibraryFixtures::openDatabase(path);
        const int folder = db->insertLocation(QStringLiteral("/srv/Media"));
        // Seven kinds, five forms of link and three folder cases repeat with periods that share no
        // factor, so the full set of combinations takes 7 * 5 * 3 = 105 rows. The 140 rows cover
        // it.
        const int kinds[] = {FILE_MUSIC, FILE_VIDEO, FILE_SUBTITLES, FILE_PHOTO, FILE_DOWNLOADING_MUSIC,
                             FILE_DOWNLOADING_VIDEO | FILE_M3U8, FILE_PLAYLIST_HEAD};
        QSqlDatabase connection = db->getConnection();
        QVERIFY(connection.transaction());
        for (int i = 0; i < 140; ++i) {
            const QString link = QStringLiteral("https://media.example/%1/Don't Stop é.mp3?sig=%2").arg(i).arg(i * 7919);
            QVariant stored;
            // Row 0 holds an enciphered web link, row 1 a plain one, row 2 NULL, row 3 an empty
            // text and row 4 an enciphered link that does not start with "http". Row 5 starts
            // over.
            switch (i % 5) {
            case 0: stored = aes_encoder(link, Database::kLinkKey); break;
            case 1: stored = link; break; // stored plain
            case 2: stored = QVariant(); break;
            case 3: stored = QStringLiteral(""); break;
            default: stored = aes_encoder(QStringLiteral("ftp://x/%1/€").arg(i), Database::kLinkKey); break;
            }
            QVERIFY(insertRow(*db, musicRow(i + 1, QStringLiteral("Song %1 ü").arg(i),
                                            {{QStringLiteral("downloadUrl"), stored},
                                             {QStringLiteral("medialocation"), kinds[i % 7]},
                                             {QStringLiteral("locationId"), i % 3 ? folder : 1},
                                             {QStringLiteral("filesize"), 1000LL * i},
                                             {QStringLiteral("snapshot"), QStringLiteral("snap%1.png").arg(i)},
                                             {QStringLiteral("favicon"), QStringLiteral("icon%1").arg(i % 4)},
                                             {QStringLiteral("quality"), 128 + i},
                                             {QStringLiteral("spec_quality"), i % 2},
                                             {QStringLiteral("has_cc"), i % 4},
                                             {QStringLiteral("show_snapshot"), i % 2},
                                             {QStringLiteral("is_batch"), i % 3},
                                             {QStringLiteral("meta"), QStringLiteral("{\"m\":%1}").arg(i)},
                                             {QStringLiteral("playlist_head"), QStringLiteral("https://list.example/%1").arg(i)}})));
        }
        // The reader has a connection of its own and sees only committed rows, so this must come
        // before loadAll().
        QVERIFY(connection.commit());

        // Puts the fields to compare into one list, so a single comparison covers a whole record.
        // A field added to LibraryItem is checked only once it is listed here too.
        const auto fields = [](const LibraryItem &item) {
            return QVariantList{item.relativepath, item.filePath, item.format, item.sourceUrl, item.downloadUrl(),
                                item.title, item.medialocation, item.filesize, item.downloadedTotalSize, item.fileId,
                                item.state, item.locationId, item.duration, item.createtm, item.snapshot,
                                item.favicon, item.quality, item.spec_quality, item.has_cc, item.show_snapshot,
                                item.is_batch, item.meta, item.playlist_head};
        };
        const QHash<int, LibraryItemPtr> read = byRowId(loadAll(path));
        const QVector<LibraryItemPtr> rows = db->librarysGet(allPresentRows());
        QCOMPARE(read.size(), 140);
        QCOMPARE(rows.size(), 140);
        for (const LibraryItemPtr &row : rows) {
            // The database's mapper takes the link as stored.
            const QString stored = row->downloadUrl();
            // Applies to the mapper's raw text the rule the reader follows: text starting with
            // "http" is the link itself, anything else goes through the decoder.
            row->setDownloadUrl(stored.startsWith(QLatin1String("http")) ? stored
                                                                         : aes_decoder(stored, Database::kLinkKey));
            // The reader leaves meta empty although the file holds a text, so the mapper's value
            // is cleared to match.
            row->meta.clear();
            // Taken straight from the column, so the reader's value is compared with what the file
            // holds.
            row->playlist_head = storedValue(*db, row->fileId, QStringLiteral("playlist_head")).toString();
            QVERIFY(read.contains(row->fileId));
            QCOMPARE(fields(*read.value(row->fileId)), fields(*row));
        }
    }

    // Records cross threads: the links of the records of one load, read
    // from two threads at once, each for the first time, come out the same
    // on both and as deciphered at once.
    void linksReadFromTwoThreadsAtOnce()
    {
        // Enough records that the two threads are likely to meet on the same ones while they read.
        const int count = 2000;
        const QString path = newPath();
        QStringList links;
        {
            auto db = LibraryFixtures::openDatabase(path);
            QSqlDatabase connection = db->getConnection();
            QVERIFY(connection.transaction());
            for (int i = 0; i < count; ++i) {
                links << QStringLiteral("https://media.example/videoplayback/%1?itag=140&sig=%2").arg(i).arg(i * 31);
                QVERIFY(insertRow(*db, musicRow(i + 1, QStringLiteral("Song %1").arg(i),
                                                {{QStringLiteral("downloadUrl"),
                                                  aes_encoder(links.last(), Database::kLinkKey)}})));
            }
            QVERIFY(connection.commit());
        }
        const QVector<LibraryItemPtr> records = loadAll(path);
        QCOMPARE(records.size(), count);

        // Holds the other thread back until this one is ready to read as well. Otherwise it could
        // be through the list before the comparison thread has begun.
        std::atomic_bool go{false};
        // Both threads walk the same records but write to a list of their own, so only the records
        // are contended. Nothing may call downloadUrl() on them earlier in the test, because the
        // first read is the one being tested.
        const auto readAll = [&records, &go](QStringList *out) {
            while (!go.load())
                QThread::yieldCurrentThread();
            for (const LibraryItemPtr &record : records)
                *out << record->downloadUrl();
        };
        QStringList there;
        QStringList here;
        std::unique_ptr<QThread> other(QThread::create(readAll, &there));
        other->start();
        go = true;
        readAll(&here);
        // Also makes "there" fit to read: until the thread has ended it may still be appending.
        QVERIFY(other->wait(kLongWaitMs));

        QStringList expected;
        // Rows were numbered from 1 and links from 0, so the record with id 1 expects links.at(0).
        // Going through the records gives the expected list their order, newest first.
        for (const LibraryItemPtr &record : records)
            expected << links.at(record->fileId - 1);
        QCOMPARE(here, expected);
        QCOMPARE(there, expected);
    }

    void answersKeepTheRowMappersRules()
    {
        const QString path = newPath();
        {
            auto db = LibraryFixtures::openDatabase(path);
            const int folder = db->insertLocation(QStringLiteral("/srv/Media"));
            // A size of 8000000000 does not fit into 32 bits, so a narrowing anywhere on the way
            // would show.
            QVERIFY(insertRow(*db, musicRow(1, QStringLiteral("filed"),
                                            {{QStringLiteral("locationId"), folder},
                                             {QStringLiteral("filesize"), 8000000000LL},
                                             {QStringLiteral("createtm"), QStringLiteral("2024-03-01 18:30:00")}})));
            // Assigned to the same folder as row 1, yet expected in the default storage path: an
            // unfinished download is not looked for in its final folder.
            QVERIFY(insertRow(*db, musicRow(2, QStringLiteral("downloading"),
                                            {{QStringLiteral("locationId"), folder},
                                             {QStringLiteral("medialocation"), int(FILE_DOWNLOADING_MUSIC)}})));
            // State 2 marks a removed row, and location 77 of the next row has no entry. Both are
            // expected to be absent from the answer.
            QVERIFY(insertRow(*db, musicRow(3, QStringLiteral("removed"), {{QStringLiteral("state"), 2}})));
            QVERIFY(insertRow(*db, musicRow(4, QStringLiteral("no folder"), {{QStringLiteral("locationId"), 77}})));
            // NULL columns must not cost the row its place: it is delivered with empty texts.
            QVERIFY(insertRow(*db, musicRow(5, QStringLiteral("nulls"),
                                            {{QStringLiteral("title"), QVariant()},
                                             {QStringLiteral("filesize"), QVariant()},
                                             {QStringLiteral("createtm"), QVariant()},
                                             {QStringLiteral("relativepath"), QVariant()}})));
        }

        const QHash<int, LibraryItemPtr> items = byRowId(loadAll(path));
        const QList<int> ids = items.keys();
        // The keys of a hash come in no fixed order, so they are compared as sets.
        QCOMPARE(QSet<int>(ids.begin(), ids.end()), QSet<int>({1, 2, 5}));
        QCOMPARE(items[1]->filePath, QStringLiteral("/srv/Media/filed.mp3"));
        QCOMPARE(items[1]->filesize, 8000000000LL);
        QCOMPARE(items[1]->createtm, QStringLiteral("2024/03/01 18:30"));
        QCOMPARE(items[2]->filePath, StoragePath::defaultStoragePath() + QStringLiteral("downloading.mp3"));
        QCOMPARE(items[5]->title, QString());
        QCOMPARE(items[5]->createtm, QString());
    }

    // The creation time as the views show it, whatever the column holds:
    // the text QDateTime makes of it, read by the reader and by the
    // database's own queries alike.
    void creationTimeTexts()
    {
        // Besides regular times the list has a T separator, a day that does not exist, hour 24,
        // missing seconds, a date alone, milliseconds, a month of one digit, a letter O in place
        // of a zero, plain words and an empty text.
        const QStringList stored{QStringLiteral("2024-03-01 18:30:59"), QStringLiteral("1999-12-31 00:00:00"),
                                 QStringLiteral("2024-03-01T18:30:00"), QStringLiteral("2024-02-30 10:00:00"),
                                 QStringLiteral("2024-03-01 24:00:00"), QStringLiteral("2024-03-01 18:30"),
                                 QStringLiteral("2024-03-01"),          QStringLiteral("2024-03-01 18:30:00.250"),
                                 QStringLiteral("2024-3-01 18:30:00"),  QStringLiteral("2O24-03-01 18:30:00"),
                                 QStringLiteral("not a date"),          QString()};
        const QString path = newPath();
        {
            auto db = LibraryFixtures::openDatabase(path);
            for (int i = 0; i < stored.size(); ++i) {
                QVERIFY(insertRow(*db, musicRow(i + 1, QStringLiteral("song %1").arg(i),
                                                {{QStringLiteral("createtm"), stored.at(i)}})));
            }
        }
        const QHash<int, LibraryItemPtr> items = byRowId(loadAll(path));
        QCOMPARE(items.size(), stored.size());
        auto db = LibraryFixtures::openDatabase(path);
        for (int i = 0; i < stored.size(); ++i) {
            // Where QDateTime cannot read the text, the result is invalid and its text empty, so
            // an empty creation time is the expected answer for such rows.
            const QString expected = QVariant(stored.at(i)).toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
            QCOMPARE(items.value(i + 1)->createtm, expected);
            QCOMPARE(db->libraryGetByFileId(i + 1)->createtm, expected);
        }
        // One literal result anchors the comparisons above, which derive their expectation by
        // conversion. From 18:30:59 the seconds are cut off, not rounded up to 18:31.
        QCOMPARE(items.value(1)->createtm, QStringLiteral("2024/03/01 18:30"));
    }

    void emptyAndFailingRequestsAreAnswered()
    {
        const QString path = newPath();
        // Creates the file with its tables and closes it again at once, as the returned object is
        // not kept.
        LibraryFixtures::openDatabase(path);

        Reader reader(path);
        emit reader.getLibrary(allPresentRows());
        // The table does not exist, so the query fails. The request must be answered all the same,
        // with an empty list, or whoever sent it would go on waiting.
        emit reader.getLibrary(QStringLiteral("SELECT * FROM nowhere"));
        emit reader.getDownloaded(allPresentRows());
        QTRY_COMPARE_WITH_TIMEOUT(reader.receiver.libraryAnswers.size(), 2, kLongWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(reader.receiver.downloadedAnswers.size(), 1, kLongWaitMs);
        QVERIFY(reader.receiver.libraryAnswers.at(0).isEmpty());
        QVERIFY(reader.receiver.libraryAnswers.at(1).isEmpty());
        QVERIFY(reader.receiver.downloadedAnswers.at(0).isEmpty());
    }

    void fileThatCannotBeOpened()
    {
        // A folder where the file should be.
        const QString path = m_dir.filePath(QStringLiteral("folder.db"));
        // SQLite cannot open a directory as a database file, which makes opening fail on any
        // platform without touching access rights.
        QVERIFY(QDir().mkpath(path));
        Reader reader(path);
        emit reader.getLibrary(allPresentRows());
        QTRY_COMPARE_WITH_TIMEOUT(reader.receiver.libraryAnswers.size(), 1, kLongWaitMs);
        QVERIFY(reader.receiver.libraryAnswers.first().isEmpty());
    }

    // Requests sent while the thread is still starting wait behind the init
    // request and are answered in the order they were sent; the records
    // arrive belonging to the receiving thread and outlive the reader.
    // With the records, the reader sorts them by their files on its own
    // thread: a file that is there, a file gone from a folder that is
    // there (removed at start unless a picture or a task) and a file whose
    // folder is missing (kept: a drive not mounted yet).
    void fileCheckAtStart_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("makeFolder");
        QTest::addColumn<bool>("makeFile");
        // Names the lists the record has to appear in: "existing" only there, "vanished" in
        // missing and vanished, "missing" in missing alone, and "task" in missing and unfinished.
        QTest::addColumn<QString>("expected");

        QTest::newRow("song, file there") << "here.mp3" << int(FILE_MUSIC) << true << true << "existing";
        QTest::newRow("song, file gone") << "gone.mp3" << int(FILE_MUSIC) << true << false << "vanished";
        QTest::newRow("video, file gone") << "gone.mp4" << int(FILE_VIDEO) << true << false << "vanished";
        QTest::newRow("subtitles, file gone") << "gone.srt" << int(FILE_SUBTITLES) << true << false << "vanished";
        QTest::newRow("song, folder gone") << "unplugged/gone.mp3" << int(FILE_MUSIC) << false << false << "missing";
        QTest::newRow("video in a folder, file there") << "list/here.mp4" << int(FILE_VIDEO) << true << true << "existing";
        QTest::newRow("picture, file gone") << "gone.png" << int(FILE_PHOTO) << true << false << "missing";
        QTest::newRow("task, file gone") << "task.mp3" << int(FILE_DOWNLOADING_MUSIC) << true << false << "task";
    }

    void fileCheckAtStart()
    {
        QFETCH(QString, relativePath);
        QFETCH(int, kind);
        QFETCH(bool, makeFolder);
        QFETCH(bool, makeFile);
        QFETCH(QString, expected);

        const QString path = newPath();
        {
            auto db = LibraryFixtures::openDatabase(path);
            QVERIFY(insertRow(*db, musicRow(5, QStringLiteral("Checked"),
                                            {{QStringLiteral("relativepath"), relativePath},
                                             {QStringLiteral("medialocation"), kind},
                                             {QStringLiteral("state"), kind & FILE_DOWNLOADING ? 1 : 3}})));
        }
        // This first load just tells where the reader expects the file, so the test can arrange
        // that folder without rebuilding the path itself.
        const QVector<LibraryItemPtr> before = loadAll(path);
        QCOMPARE(before.size(), 1);
        const QFileInfo file(before.first()->filePath);
        // Guards the recursive removal that follows: a relative path would be resolved against the
        // working directory and could delete something unrelated.
        QVERIFY(file.isAbsolute());
        QDir(file.absolutePath()).removeRecursively();
        if (makeFolder)
            QVERIFY(QDir().mkpath(file.absolutePath()));
        if (makeFile) {
            QFile made(file.absoluteFilePath());
            QVERIFY(made.open(QIODevice::WriteOnly));
        }

        // As an hour after the files were written: their folders are
        // settled by the time the reader looks.
        VanishedFileCheck::setClock([] { return QDateTime::currentMSecsSinceEpoch() + 3600 * 1000; });
        // Started only after the clock is replaced and the files are in place, because the check
        // runs on this reader's thread as soon as the request is taken up.
        Reader reader(path);
        emit reader.getLibrary(allPresentRows());
        QTRY_COMPARE_WITH_TIMEOUT(reader.receiver.checkedAnswers.size(), 1, kLongWaitMs);
        const LibraryItemPtr record = reader.receiver.libraryAnswers.first().first();
        const LibraryAtStart checked = reader.receiver.checkedAnswers.first();
        QVERIFY(checked.complete);
        // A generic lambda, so it works for whichever container type the answer uses for its
        // lists.
        const auto ids = [](const auto &records) {
            QList<int> out;
            for (const LibraryItemPtr &item : records)
                out << item->fileId;
            return out;
        };
        const QList<int> one{5};
        // For "gone.mp3" these four lines expect an empty existing list, the record in both
        // missing and vanished, and nothing in unfinished.
        QCOMPARE(ids(checked.existing), expected == QLatin1String("existing") ? one : QList<int>());
        QCOMPARE(ids(checked.missing), expected == QLatin1String("existing") ? QList<int>() : one);
        QCOMPARE(ids(checked.vanished), expected == QLatin1String("vanished") ? one : QList<int>());
        QCOMPARE(ids(checked.unfinished), expected == QLatin1String("task") ? one : QList<int>());
        // Shared out for the downloaded views, numbered there; every finished
        // record in the download model's cache.
        const bool listed = expected == QLatin1String("existing");
        QCOMPARE(ids(checked.all), listed ? one : QList<int>());
        QCOMPARE(ids(checked.music), listed && kind == FILE_MUSIC ? one : QList<int>());
        QCOMPARE(ids(checked.video), listed && kind == FILE_VIDEO ? one : QList<int>());
        QVERIFY(checked.image.isEmpty());
        if (listed)
            QCOMPARE(record->allListIndex, 0);
        // Whether a record counts as finished depends on its kind, not on its file: a song whose
        // file is gone is still expected here, a task is not.
        QCOMPARE(checked.finished.keys(), kind & FILE_DOWNLOADING ? QList<int>() : one);
        // The same records the answer carries, sorted on the reader's thread.
        QCOMPARE(checked.missing.value(0, record), record);
        // A single entry, so the answer was sent exactly once, and from the reader's thread.
        QCOMPARE(reader.receiver.answeringThreads, QList<QThread *>{reader.thread()});

        // The periodic check for vanished files starts from this look: with
        // nothing changed, a file seen here is not looked at again, and the
        // check finds what a check of its own finds.
        QVERIFY(checked.filesSeen);
        std::atomic_bool stop{false};
        const QList<LibraryItemPtr> records{record};
        // Starts without any knowledge of the files and therefore serves as the reference for the
        // check that was handed over.
        VanishedFileCheck own;
        QCOMPARE(checked.filesSeen->goneFiles(records, stop), own.goneFiles(records, stop));
        // Read after goneFiles() has run, so 0 means that call answered for the file from what the
        // reader had already seen.
        if (listed)
            QCOMPARE(checked.filesSeen->filesLookedAt(), 0);
        // The folder lies in the shared storage path, so it is cleared for the data row that
        // follows.
        QDir(file.absolutePath()).removeRecursively();
    }

    // A reader asked to end while it reads and checks a large library ends
    // without answering or with the whole answer, never with part of it.
    void quittingDuringTheCheck()
    {
        // A large count makes it likely that the interruption falls into the reading or the check.
        // The expectations below hold wherever it falls.
        const int rows = 20000;
        const QString path = newPath();
        {
            auto db = LibraryFixtures::openDatabase(path);
            QVERIFY(LibraryFixtures::insertManyRows(*db, rows, 0, QStringLiteral("https://media.example/x")));
        }
        Reader reader(path);
        emit reader.getLibrary(allPresentRows());
        // Interrupts without waiting for anything first, so the reader may not even have begun
        // with the request.
        reader.thread()->requestInterruption();
        reader.thread()->quit();
        QVERIFY(reader.thread()->wait(kLongWaitMs));
        // No event loop has run in this thread since the request, so an answer that was sent is
        // still queued here and has to be delivered by hand.
        QCoreApplication::sendPostedEvents(&reader.receiver);
        QVERIFY(reader.receiver.checkedAnswers.size() <= 1);
        for (const LibraryAtStart &checked : qAsConst(reader.receiver.checkedAnswers)) {
            QVERIFY(checked.complete);
            // Each row has to be sorted into one of the two lists. A smaller sum would mean that a
            // partly checked library was passed off as complete.
            QCOMPARE(checked.existing.size() + checked.missing.size(), rows);
        }
    }

    void requestsRightAfterStart()
    {
        const QString path = newPath();
        {
            auto db = LibraryFixtures::openDatabase(path);
            QVERIFY(insertRow(*db, musicRow(1, QStringLiteral("one"))));
            QVERIFY(insertRow(*db, musicRow(2, QStringLiteral("two"))));
        }

        QVector<LibraryItemPtr> kept;
        {
            // Nothing waits between the start of the thread and the requests. Init and both
            // requests go into the same event queue, so the answer with two rows must come first
            // and the one with a single row second.
            Reader reader(path);
            emit reader.getLibrary(allPresentRows());
            // The head of the statement already contains its conditions, so a further one is added
            // with AND.
            emit reader.getLibrary(Database::libraryItemHead() + QStringLiteral(" AND insert_time = 1"));
            QTRY_COMPARE_WITH_TIMEOUT(reader.receiver.libraryAnswers.size(), 2, kLongWaitMs);
            QCOMPARE(reader.receiver.libraryAnswers.at(0).size(), 2);
            QCOMPARE(reader.receiver.libraryAnswers.at(1).size(), 1);
            QVERIFY(reader.receiver.itemsInReceiverThread);
            // Copied out of the block so that the records outlive the Reader, its receiver and its
            // thread.
            kept = reader.receiver.libraryAnswers.at(0);
        }
        // The reader's thread is gone; the records still work here.
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.first()->thread(), QThread::currentThread());
        QCOMPARE(kept.first()->title, QStringLiteral("two"));
    }

    // The reader loads a large library while the insert worker writes new
    // rows and the GUI thread files finished downloads: every write lands.
    void writesDuringALoadAreApplied()
    {
        const int rows = 5000;
        const int firstId = 1000000;
        const QString path = newPath();
        // Stays open for the whole test, so its insert worker and this thread write to the file
        // while the reader uses another connection to it.
        auto db = LibraryFixtures::openDatabase(path);
        QVERIFY(LibraryFixtures::insertManyRows(
            *db, rows, firstId,
            aes_encoder(QStringLiteral("https://media.example/some/long/path/to/a/song.mp3?sig=abcdef"),
                        Database::kLinkKey)));

        Reader reader(path);
        emit reader.getLibrary(allPresentRows());

        QVector<int> queued;
        int updated = 0;
        // Keep writing while the load runs; at least a few writes of each
        // kind, and a bounded number on a fast machine or a slow one.
        while (updated < 300 && (updated < 20 || reader.receiver.libraryAnswers.isEmpty())) {
            // This row goes through the queue of the insert worker, while the update below is made
            // from this thread, so two writers compete with the load. Both use names with an
            // apostrophe, which must reach the file unchanged.
            queued << db->libraryWithSnapshotInsert(
                QString(), QString(), 0, 0, 0, QStringLiteral("New %1").arg(updated), 1,
                QStringLiteral("mp3"), QString(), FILE_MUSIC, 1,
                QStringLiteral("New's %1.mp3").arg(updated), QStringLiteral("00:01"),
                QStringLiteral("https://media.example/new/%1").arg(updated),
                QStringLiteral("https://page.example/new/%1").arg(updated), 0, FILE_STATE_NEW,
                QString());
            // The bulk rows are numbered from firstId + 1, and at most 300 of the 5000 are
            // updated, so the id belongs to an existing row.
            const int id = firstId + 1 + updated;
            db->libraryUpdateFileSizeTypeAndRelativePath(
                id, 5000000000LL + updated, FILE_VIDEO,
                QStringLiteral("Don't Stop %1.mp4").arg(updated), QStringLiteral("04:00"));
            ++updated;
            // Delivers the reader's answer to the receiver. Without it the list of answers would
            // stay empty and the loop would run to its limit of 300.
            QCoreApplication::processEvents();
        }

        QTRY_COMPARE_WITH_TIMEOUT(reader.receiver.libraryAnswers.size(), 1, kLongWaitMs);
        const QVector<LibraryItemPtr> loaded = reader.receiver.libraryAnswers.first();
        qDebug() << "writes while loading:" << updated << "loaded" << loaded.size();
        // How many of the new rows the load catches depends on timing, so anything from 5000 to
        // 5000 plus the queued ones is right. Fewer would mean that stored rows were lost.
        QVERIFY2(loaded.size() >= rows && loaded.size() <= rows + queued.size(),
                 qPrintable(QString::number(loaded.size())));
        QCOMPARE(byRowId(loaded).size(), loaded.size());
        QVERIFY(reader.receiver.itemsInReceiverThread);
        // Newest first puts the first bulk row last. It is also the first one updated during the
        // load; the update is given no link, so the link must read as it was stored.
        const LibraryItemPtr oldest = loaded.last();
        QCOMPARE(oldest->fileId, firstId + 1);
        QCOMPARE(oldest->downloadUrl(),
                 QStringLiteral("https://media.example/some/long/path/to/a/song.mp3?sig=abcdef"));

        // The last queued rows may still be waiting, and the checks below read them from the file.
        QVERIFY(db->flush(kLongWaitMs));
        for (int i = 0; i < updated; ++i) {
            const int id = firstId + 1 + i;
            QCOMPARE(storedValue(*db, id, QStringLiteral("relativepath")).toString(),
                     QStringLiteral("Don't Stop %1.mp4").arg(i));
            QCOMPARE(storedValue(*db, id, QStringLiteral("medialocation")).toInt(), int(FILE_VIDEO));
            QCOMPARE(storedValue(*db, id, QStringLiteral("filesize")).toLongLong(), 5000000000LL + i);
            QCOMPARE(storedValue(*db, queued.at(i), QStringLiteral("relativepath")).toString(),
                     QStringLiteral("New's %1.mp3").arg(i));
        }
        // Updates change rows in place, so the total grows by the queued rows alone.
        QCOMPARE(db->librarysGet(allPresentRows()).size(), rows + queued.size());
    }
};

SONGVANE_TEST_MAIN(TestLibraryData)
#include "tst_librarydata.moc"
