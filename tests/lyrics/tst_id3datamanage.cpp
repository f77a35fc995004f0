#include "core/Config.h"
#include "core/Endpoints.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Database.h"
#include "lyrics/ID3SearchTask.h"
#include "lyrics/ID3Task.h"
#include "lyrics/ID3TaskPool.h"
#include "lyrics/metadata/SpotifySearchImpl.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/MatchReports.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QJsonArray>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <flacfile.h>
#include <xiphcomment.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
const QString kSongsMatch = QStringLiteral("/lyrics/songsMatch");
const QString kLyrics = QStringLiteral("/lyrics/lyrics");

QJsonArray oneCandidate()
{
    return QJsonArray{QJsonObject{{QStringLiteral("song_info"), QStringLiteral("key-1")}}};
}
QJsonObject someLyrics()
{
    return QJsonObject{{QStringLiteral("plainLyrics"), QStringLiteral("la la")},
                       {QStringLiteral("syncedLyrics"), QStringLiteral("[00:01.00]la la")}};
}
} // namespace

class TestID3DataManage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    ID3DataManage *store() const { return ID3DataManage::instance(); }

    // Records with ids first, first + 1, ... numbered 1, 2, ... in the table.
    void fill(int first, int count)
    {
        for (int i = 0; i < count; ++i)
            store()->insertID3Item(newRecord(first + i, i + 1, QStringLiteral("Song %1").arg(first + i)));
    }

    void answerAtOnce()
    {
        m_server->route("GET", kSongsMatch, HttpResponse::json(envelope(oneCandidate())));
        m_server->route("GET", kLyrics, HttpResponse::json(envelope(someLyrics())));
    }

private slots:
    void initTestCase()
    {
        ID3SearchTask::setRequestTimeoutMs(2000);
    }

    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen(true));
        Endpoints::setAllOrigins(m_server->url());
        answerAtOnce();
    }

    void cleanup()
    {
        store()->clearAll();
        // A task still in flight reports into the next test otherwise.
        QTest::qWait(50);
        m_server.reset();
    }

    // Start-up: the tag cache table, its load and the token request with the
    // built-in credentials (the tag-editor configuration carries none).
    void startUp()
    {
        const QString token = QStringLiteral("/spotifyaccounts/api/token");
        m_server->route("POST", token, HttpResponse::json(R"({"access_token":"t","expires_in":3600})"));
        store()->initID3();
        QVERIFY(ID3Database::isTableExists(QStringLiteral("id3_files")));
        QVERIFY(m_server->waitForRequests(token, 1));
        const QByteArray credentials = (SpotifySearchImpl::builtInClientId() + QLatin1Char(':')
                                        + SpotifySearchImpl::builtInClientSecret()).toUtf8();
        QCOMPARE(m_server->requests(token).first().header("Authorization"), "Basic " + credentials.toBase64());
        QTRY_COMPARE(SpotifySearchImpl::m_token, QStringLiteral("t"));
        SpotifySearchImpl::resetForTest();

        QVERIFY(ID3Database::insertID3Record("Cached", "00:01:00", "", "A", "", "/m/cached.mp3", "", "", "3/12"));
        store()->getAllID3Cache();
        store()->getAllID3Cache();   // a second load replaces the first
        QVERIFY(store()->getID3InfoByCache(QStringLiteral("/m/cached.mp3")));
        QCOMPARE(store()->getID3InfoByCache(QStringLiteral("/m/cached.mp3"))->trackMax, QStringLiteral("12"));
        QVERIFY(!store()->getID3InfoByCache(QStringLiteral("/m/other.mp3")));
    }

    // Only records whose tags differ from the imported ones are kept, and
    // never a handled one.
    void saveChangedTags()
    {
        const QByteArray imported = R"({"title":"Old","artist":"","album":"","genre":"","date":"",)"
                                    R"("trackMin":"","trackMax":"","localCover":""})";
        const QStringList titles{"Old", "New", "New"};
        const ID3_MATCHSA_STATE states[] = {StateMissing, StateMatched, StateHandled};
        for (int i = 0; i < 3; ++i) {
            ID3Info *info = newRecord(i, i + 1, titles[i]);
            info->artist.clear();
            info->importedTags = QString::fromUtf8(imported);
            info->state = states[i];
            info->path = QStringLiteral("/m/changed-%1.mp3").arg(i);
            store()->insertID3Item(info);
        }
        const int before = ID3Database::getID3RecordCount();
        store()->saveUnwriteID3Records();
        QCOMPARE(ID3Database::getID3RecordCount(), before + 1);
        const QMap<QString, ID3Info *> rows = ID3Database::getAllID3Records();
        QVERIFY(rows.contains(QStringLiteral("/m/changed-1.mp3")));
        QCOMPARE(rows.value(QStringLiteral("/m/changed-1.mp3"))->title, QStringLiteral("New"));
        qDeleteAll(rows);
    }

    void neighbours()
    {
        fill(10, 6);
        QCOMPARE(store()->size(), 6);
        QVERIFY(!store()->getPreItem(10));
        QVERIFY(!store()->getNextItem(15));
        QCOMPARE(store()->getNextItem(12)->id, 13);
        QCOMPARE(store()->getPreItem(12)->id, 11);
        QCOMPARE(store()->getNextItem(-100)->id, 10);
        QCOMPARE(store()->getPreItem(1000)->id, 15);
        QVERIFY(!store()->getID3Item(99));

        // An id already stored leaves the stored record in place.
        std::unique_ptr<ID3Info> duplicate(newRecord(12, 9, QStringLiteral("Other")));
        store()->insertID3Item(duplicate.get());
        QCOMPARE(store()->size(), 6);
        QCOMPARE(store()->getID3Item(12)->title, QStringLiteral("Song 12"));
    }

    void removeAndRenumber()
    {
        fill(1, 6);
        ID3Info *removed = store()->getID3Item(3);
        store()->removeID3Item(3);
        store()->resetOrder(3);
        QList<int> orders;
        for (ID3Info *info : store()->getID3Map())
            orders << info->order;
        QCOMPARE(orders, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(store()->getID3Map().keys(), (QList<int>{1, 2, 4, 5, 6}));
        // Whoever still points at the removed record may read it until the
        // next clear (AddressSanitizer watches this).
        QCOMPARE(removed->title, QStringLiteral("Song 3"));
        QVERIFY(!store()->getID3Item(3));
    }

    void totals()
    {
        const ID3_MATCHSA_STATE states[] = {StateHandled, StateMatched, StateWritten, StateMatching,
                                            StateMissing, StateMissing, StateFailed};
        int id = 0;
        for (ID3_MATCHSA_STATE state : states) {
            ID3Info *info = newRecord(id, id + 1, QStringLiteral("S"));
            info->state = state;
            store()->insertID3Item(info);
            ++id;
        }
        int total = 0, missing = 0, matched = 0, failed = 0;
        store()->getSongTotal(total, missing, matched, failed);
        QCOMPARE(total, 7);
        QCOMPARE(missing, 2);
        QCOMPARE(matched, 2);
        QCOMPARE(failed, 1);
        QVERIFY(!store()->isSearchFinish());
        store()->getID3Item(4)->state = StateMatched;
        store()->getID3Item(5)->state = StateFailed;
        QVERIFY(store()->isSearchFinish());
    }

    // Lyrics on their way into a file are not there yet: a record whose
    // write has not reported is not counted matched, whether it was matched
    // or written before; once the write reports it is again.
    void pendingWritesAreNotCountedMatched()
    {
        const ID3_MATCHSA_STATE states[] = {StateMatched, StateWritten, StateMatched};
        QList<ID3Info *> records;
        for (int id = 0; id < 3; ++id) {
            ID3Info *info = newRecord(id, id + 1, QStringLiteral("S"));
            info->state = states[id];
            info->path = QStringLiteral("/nowhere/%1.flac").arg(id); // the write fails at once when let go
            store()->insertID3Item(info);
            records << info;
        }
        auto open = std::make_shared<std::atomic_bool>(false);
        auto held = std::make_shared<std::atomic_int>(0);
        ID3Task::setWriteHook([open, held](const ID3Task &) {
            ++*held;
            while (!*open)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        const auto letGo = qScopeGuard([open] {
            *open = true;
            ID3Task::setWriteHook(nullptr);
        });
        QSignalSpy reports(store(), &ID3DataManage::sWriteID3Finish);
        store()->writeID3Info(records.at(0));
        store()->writeID3Info(records.at(1));
        QTRY_COMPARE(held->load(), 2);

        int total = 0, missing = 0, matched = 0, failed = 0;
        store()->getSongTotal(total, missing, matched, failed);
        QCOMPARE(total, 3);
        QCOMPARE(matched, 1);

        *open = true;
        QTRY_COMPARE(reports.size(), 2);
        total = missing = matched = failed = 0;
        store()->getSongTotal(total, missing, matched, failed);
        QCOMPARE(matched, 3);
    }

    // A handled record is matched only when forced; a single-file match does
    // not start the queue.
    void singleMatch()
    {
        MatchReports reports;
        std::unique_ptr<ID3Info> handled(newRecord(1, 1, QStringLiteral("Handled"), QStringLiteral("/m/a.lrc")));
        std::unique_ptr<ID3Info> missing(newRecord(2, 2, QStringLiteral("Missing")));
        store()->searchID3(handled.get(), false);
        store()->searchID3(missing.get(), false);
        QTRY_COMPARE(reports.count.load(), 1);
        QCOMPARE(reports.reports.first().info.id, 2);
        QCOMPARE(reports.reports.first().info.result, int(ResultFound));
        const QList<HttpRequest> requests = m_server->requests(kSongsMatch);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query.queryItemValue(QStringLiteral("keyword")), QStringLiteral("Missing"));

        store()->searchID3(handled.get(), true);
        QTRY_COMPARE(reports.count.load(), 2);
        QCOMPARE(reports.reports.last().info.id, 1);
    }

    // Of three records one has a lyric file: two matches, the second asked
    // only after the first has reported.
    void serialDispatch()
    {
        MatchReports reports;
        QMutex mutex;
        QList<int> reportsSeenAtRequest;
        HttpResponse slow = HttpResponse::json(envelope(oneCandidate()));
        slow.delayMs = 150;
        m_server->route("GET", kSongsMatch, [&](const HttpRequest &) {
            QMutexLocker locker(&mutex);
            reportsSeenAtRequest << reports.count.load();
            return slow;
        });
        store()->insertID3Item(newRecord(1, 1, QStringLiteral("One")));
        store()->insertID3Item(newRecord(2, 2, QStringLiteral("Two"), QStringLiteral("/m/two.lrc")));
        store()->insertID3Item(newRecord(3, 3, QStringLiteral("Three")));
        store()->searchAllSongID3();

        QTRY_COMPARE(reports.count.load(), 2);
        QTest::qWait(200);
        QCOMPARE(reports.count.load(), 2);
        QCOMPARE(reports.ids(), (QList<int>{1, 3}));
        QCOMPARE(m_server->requestCount(kSongsMatch), 2);
        m_server->clearRoutes();   // the handler refers to this function's locals
        QMutexLocker locker(&mutex);
        QCOMPARE(reportsSeenAtRequest, (QList<int>{0, 1}));
    }

    // Clearing while a match is in flight: the queued ones go without a word,
    // the running one reports and finds no record, and the next Auto Match
    // runs.
    void clearAllWhileRunning()
    {
        MatchReports reports;
        HttpResponse slow = HttpResponse::json(envelope(oneCandidate()));
        slow.delayMs = 300;
        m_server->route("GET", kSongsMatch, slow);
        fill(1, 4);
        store()->searchAllSongID3();
        QVERIFY(m_server->waitForRequests(kSongsMatch, 1));
        store()->clearAll();
        QCOMPARE(store()->size(), 0);

        QTRY_COMPARE(reports.count.load(), 1);
        QCOMPARE(reports.reports.first().info.id, 1);
        QVERIFY(!reports.reports.first().storeHadRecord);
        QTest::qWait(400);
        QCOMPARE(reports.count.load(), 1);
        QCOMPARE(m_server->requestCount(kSongsMatch), 1);

        answerAtOnce();
        fill(20, 3);
        store()->searchAllSongID3();
        QTRY_COMPARE(reports.count.load(), 4);
        QCOMPARE(reports.ids(), (QList<int>{1, 20, 21, 22}));
        QVERIFY(reports.reports.last().storeHadRecord);
        QCOMPARE(reports.reports.last().info.state, StateMatched);
    }

    // A server that answers at once makes the report of one task and the
    // hand-over of the next meet as closely as they can. Every record must
    // report once, in ascending id, round after round.
    // Clearing the list while writes wait: the clear drops none of them and
    // waits for none, whether a write has begun or still waits for a thread.
    // Each goes to its end on its own copy of its record and its report says
    // what happened to the file on the disk.
    void clearAllDuringWrites_data()
    {
        QTest::addColumn<bool>("queuedToo");
        QTest::newRow("a write under way") << false;
        QTest::newRow("writes still queued") << true;
    }

    void clearAllDuringWrites()
    {
        QFETCH(bool, queuedToo);
        const int threads = ID3TaskPool::threadCountFor(std::thread::hardware_concurrency());
        const int writes = queuedToo ? threads + 2 : 1;
        QTemporaryDir dir;
        Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_local"), QString());
        QList<ID3Info *> records;
        for (int i = 0; i < writes; ++i) {
            const QString audio = dir.filePath(QStringLiteral("song%1.flac").arg(i));
            QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
            ID3Info *record = newRecord(5000 + i, i + 1, QStringLiteral("New"));
            record->path = audio;
            record->plainLyrics = QStringLiteral("la la");
            record->state = StateMatched;
            store()->insertID3Item(record);
            records << record;
        }

        // On the writes' threads, as they begin: wait until the clear is done.
        auto cleared = std::make_shared<std::atomic_bool>(false);
        auto entered = std::make_shared<std::atomic_int>(0);
        ID3Task::setWriteHook([cleared, entered](const ID3Task &) {
            ++*entered;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!*cleared && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        const auto letGo = qScopeGuard([cleared] {
            *cleared = true;
            ID3Task::setWriteHook(nullptr);
        });
        QSignalSpy reports(store(), &ID3DataManage::sWriteID3Finish);
        for (ID3Info *record : qAsConst(records))
            store()->writeID3Info(record);
        QTRY_COMPARE(entered->load(), std::min(writes, threads));
        store()->clearAll();
        *cleared = true;
        QCOMPARE(store()->size(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), writes, 30000);
        QSet<int> reported;
        for (const QList<QVariant> &report : qAsConst(reports)) {
            reported.insert(report.at(0).toInt());
            QCOMPARE(report.at(1).toInt(), 0);
        }
        QCOMPARE(reported.size(), writes);
        // Every file has its new tags and the lyric file its "PATH" tag
        // names: each write succeeded, and says so.
        for (int i = 0; i < writes; ++i) {
            const QString audio = dir.filePath(QStringLiteral("song%1.flac").arg(i));
            TagLib::FLAC::File file(QFile::encodeName(audio).constData(), false);
            QVERIFY(file.isValid() && file.xiphComment());
            QCOMPARE(QString::fromStdWString(file.xiphComment()->title().toWString()), QStringLiteral("New"));
            const QString lyricPath = dir.filePath(QStringLiteral("song%1.lrc").arg(i));
            QCOMPARE(QString::fromStdWString(file.xiphComment()->fieldListMap()["PATH"].front().toWString()),
                     lyricPath);
            QCOMPARE(readWholeFile(lyricPath), QByteArray("\xEF\xBB\xBFla la"));
        }
    }

    void handOverUnderLoad()
    {
        const int records = 150;
        for (int round = 0; round < 6; ++round) {
            MatchReports reports;
            fill(1000 * (round + 1), records);
            store()->searchAllSongID3();
            // A round's matches go one after another, each with its own
            // requests: a sanitizer's build beside busy builds took 46 s.
            QTRY_COMPARE_WITH_TIMEOUT(reports.count.load(), records, 120000);
            QTest::qWait(20);
            QCOMPARE(reports.count.load(), records);
            QList<int> expected;
            for (int i = 0; i < records; ++i)
                expected << 1000 * (round + 1) + i;
            QCOMPARE(reports.ids(), expected);
            store()->clearAll();
        }
    }
};

SONGVANE_TEST_MAIN(TestID3DataManage)
#include "tst_id3datamanage.moc"
