/*
 * Runs the lyrics client against an HTTP server inside the test process that answers from the
 * development server's catalogue. One test writes small audio files, has a worker thread parse
 * them into the shared record store, starts the automatic match and compares the collected
 * reports, the requests the server saw and the analytics events. The other asks for song search
 * pages and lyrics directly and reads the replies with the client's own parsing functions. Server
 * and endpoints are set up once for both tests, while the request log is cleared before each test
 * and the store after it.
 */
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3SearchTask.h"
#include "lyrics/LyricsServer.h"
#include "tests/lyrics/MatchReports.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {
const QString kSongsMatch = QStringLiteral("/lyrics/songsMatch");

// Compares titles exactly and returns the first hit. An unknown title gives an empty object, which
// importedFilesAreMatched takes as the sign that no match is to be expected.
QJsonObject catalogueSong(const QString &title)
{
    for (const QJsonValue &song : devServerLyricsCatalogue()) {
        if (song.toObject().value(QStringLiteral("title")).toString() == title)
            return song.toObject();
    }
    return QJsonObject();
}

// Makes an asynchronous request look like a plain call: the spy's wait runs an event loop until
// the reply is finished. After 5 seconds without an answer it returns an empty object, whose
// "code" reads as 0 and so fails a comparison with 200.
QJsonObject get(const QUrl &url)
{
    QNetworkAccessManager manager;
    // The manager is the parent of its replies. Declared after it, the reply is destroyed first,
    // so it is not deleted twice.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A spy only sees signals sent after it was made, so a reply that is already finished must not
    // be waited for.
    if (!reply->isFinished() && !finished.wait(5000))
        return QJsonObject();
    QJsonObject envelope;
    LyricsServer::readReply(reply.get(), &envelope);
    return envelope;
}
} // namespace

// The whole road of a lyrics match: audio files made in the four formats,
// imported, matched one at a time against the development server's catalogue.
class TestAutoMatch : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase and shared by the tests, so routes and address stay the same while
    // init clears the recorded requests.
    std::unique_ptr<TestHttpServer> m_server;

    // Imports the files into the match store, as the workspace does.
    bool import(const QStringList &paths)
    {
        QThread thread;
        // Created without a parent, because Qt does not move an object that has one to another
        // thread.
        auto *work = new AudioFileParseWork;
        work->setDir(paths, false);
        work->moveToThread(&thread);
        connect(&thread, &QThread::started, work, &AudioFileParseWork::process);
        // The context object lives in the test's thread, so the lambda is queued there and the
        // store is filled from that thread, not from the worker's.
        connect(work, &AudioFileParseWork::sFileAdded, this,
                [](ID3Info *info) { ID3DataManage::instance()->insertID3Item(info); });
        connect(work, &AudioFileParseWork::sFinish, &thread, &QThread::quit);
        // Qt still carries out deferred deletions when a thread finishes, so the worker is freed
        // even though its event loop has ended.
        connect(&thread, &QThread::finished, work, &QObject::deleteLater);
        // Set up before the thread starts; a very short import could otherwise finish unseen and
        // the wait would run its full 60 seconds.
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        const bool ok = finished.wait(60000);
        QCoreApplication::processEvents();   // the last queued records
        return ok;
    }

private slots:
    void initTestCase()
    {
        // Comes before any import, since Qt can only queue a signal to another thread when its
        // argument types are registered.
        registerID3InfoMetaType();
        GAnalytics::instance()->setClientID(QStringLiteral("{test}"));
        GAnalytics::instance()->setSendInterval(10);
        // importedFilesAreMatched waits for an analytics event to arrive at the server, so sending
        // has to be switched on here.
        GAnalytics::instance()->enable(true);
        m_server = std::make_unique<TestHttpServer>();
        installDevServerRoutes(*m_server);
        QVERIFY(m_server->listen(true));
        Endpoints::setAllOrigins(m_server->url());
        QVERIFY(!devServerLyricsCatalogue().isEmpty());
    }

    // Request counts are compared exactly, so requests of an earlier test must not be left in the
    // log.
    void init() { m_server->clearRequests(); }

    // The store is a single object that outlives each test; records left in it would be counted
    // and matched by the next one.
    void cleanup() { ID3DataManage::instance()->clearAll(); }

    // Six files go in: five to be matched and one that already has its lyric file. The store must
    // hold six records, but only five are asked for and reported, four with lyrics and one without
    // a match.
    void importedFilesAreMatched()
    {
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        struct File
        {
            AudioFixture::Format format;
            QString title;
            QString artist;
        };
        // The four formats are each covered by a catalogue title. "Oh! Susanna" has no artist and
        // must be found by its title alone, and the last title is one the catalogue lacks.
        const QList<File> files{
            {AudioFixture::Mp3, QStringLiteral("Amazing Grace"), QStringLiteral("John Newton")},
            {AudioFixture::M4a, QStringLiteral("Auld Lang Syne"), QStringLiteral("Robert Burns")},
            {AudioFixture::Flac, QStringLiteral("Oh! Susanna"), QString()},
            {AudioFixture::Wma, QStringLiteral("Twinkle, Twinkle, Little Star"), QStringLiteral("Jane Taylor")},
            {AudioFixture::Mp3, QStringLiteral("A Song Nobody Wrote"), QStringLiteral("Nobody")},
        };
        QStringList paths;
        for (int i = 0; i < files.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.%2").arg(i).arg(AudioFixture::suffix(files[i].format)));
            AudioFixture fixture(files[i].format);
            fixture.tag(QStringLiteral("title"), files[i].title);
            // Without an artist the tag is left out altogether, not written as an empty one.
            if (!files[i].artist.isEmpty())
                fixture.tag(QStringLiteral("artist"), files[i].artist);
            QVERIFY(fixture.writeTo(path));
            paths << path;
        }
        // A file written before: its "PATH" tag names a lyric file that exists.
        const QString lyricFile = dir.filePath(QStringLiteral("home.lrc"));
        QFile lrc(lyricFile);
        QVERIFY(lrc.open(QIODevice::WriteOnly));
        lrc.write("[00:01.00]Home, home, sweet, sweet home!\n");
        lrc.close();
        const QString handled = dir.filePath(QStringLiteral("handled.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac)
                    .tag(QStringLiteral("title"), QStringLiteral("Home! Sweet Home!"))
                    .tag(QStringLiteral("PATH"), lyricFile)
                    .writeTo(handled));
        paths << handled;

        QVERIFY(import(paths));
        ID3DataManage *store = ID3DataManage::instance();
        QCOMPARE(store->size(), files.size() + 1);

        // Created before the search starts, so that the first report cannot be missed.
        MatchReports reports;
        store->searchAllSongID3();
        QTRY_COMPARE_WITH_TIMEOUT(reports.count.load(), files.size(), 20000);
        // The wait above ends as soon as the fifth report is in. This pause gives a surplus one
        // time to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(reports.count.load(), files.size());
        // One request for each record, the unmatched one included: no record is asked for twice.
        QCOMPARE(m_server->requestCount(kSongsMatch), files.size());

        // Records are matched one after another, so the ids in order of arrival must already be
        // ascending.
        QList<int> ids = reports.ids();
        QList<int> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(ids, sorted);
        for (const MatchReports::Report &report : qAsConst(reports.reports)) {
            QVERIFY2(report.info.path != handled, "a file with a lyric file is never queued");
            const QJsonObject song = catalogueSong(report.info.title);
            // Guards the fixtures too: a misspelt title would also be absent from the catalogue,
            // and only the invented song may be.
            if (song.isEmpty()) {
                QCOMPARE(report.info.title, QStringLiteral("A Song Nobody Wrote"));
                QCOMPARE(report.info.result, int(ResultNoMatch));
                QCOMPARE(report.info.state, StateFailed);
                continue;
            }
            QCOMPARE(report.info.result, int(ResultFound));
            QCOMPARE(report.info.state, StateMatched);
            QCOMPARE(report.ret, 0);
            QCOMPARE(report.info.plainLyrics, song.value(QStringLiteral("plainLyrics")).toString());
            QCOMPARE(report.info.syncedLyrics, song.value(QStringLiteral("syncedLyrics")).toString());
        }
        // The loop above looks at reports only; this one makes sure that no request went out for
        // the handled file either.
        for (const HttpRequest &request : m_server->requests(kSongsMatch))
            QVERIFY(request.query.queryItemValue(QStringLiteral("keyword")) != QLatin1String("Home! Sweet Home!"));
        // One title out of five has no match, hence one event. It is sent apart from the match
        // report, so it may need waiting for.
        QTRY_COMPARE(analyticsEvents(*m_server, QStringLiteral("lyrics_auto_match_no_result")), 1);
    }

    // The catalogue's song search pages and rows, read as the search client
    // reads them.
    void songSearch()
    {
        // The odd capitals show that the search ignores case: the rows come back with the artist
        // as "Stephen Foster".
        const QJsonObject first = get(LyricsServer::songsUrl(QStringLiteral("stephen FOSTER"), 1));
        QCOMPARE(first.value(QStringLiteral("code")).toInt(), 200);
        const QJsonArray rows = first.value(QStringLiteral("data")).toArray();
        QCOMPARE(rows.size(), 2);
        const _SONG_INFO song = LyricsServer::songFromRow(rows.at(0));
        QCOMPARE(song.fullTitle, QStringLiteral("Oh! Susanna"));
        QCOMPARE(song.artists, QStringLiteral("Stephen Foster"));
        QCOMPARE(song.durationSec, 148);
        QVERIFY(song.id > 0);
        QVERIFY(!song.songInfo.isEmpty());

        const QJsonObject next = get(LyricsServer::songsUrl(QStringLiteral("stephen FOSTER"), 2));
        QCOMPARE(next.value(QStringLiteral("code")).toInt(), 200);
        // A page past the end is an empty list, not an error. The type is checked first because
        // toArray() turns a missing value into an empty array as well.
        QVERIFY(next.value(QStringLiteral("data")).isArray());
        QVERIFY(next.value(QStringLiteral("data")).toArray().isEmpty());

        // A key with a plus sign comes back as sent; a changed one is unknown.
        const QJsonObject lyrics = get(LyricsServer::lyricsUrl(song.songInfo));
        QCOMPARE(lyrics.value(QStringLiteral("code")).toInt(), 200);
        // The last request below depends on this: without a plus sign the replacement would change
        // nothing and the key would still be known.
        QVERIFY(song.songInfo.contains(QLatin1Char('+')));
        QString plain, synced;
        LyricsServer::readLyrics(lyrics.value(QStringLiteral("data")), &plain, &synced);
        QVERIFY(plain.startsWith(QStringLiteral("I come from Alabama")));
        QVERIFY(synced.startsWith(QStringLiteral("[00:05.00]I come from Alabama")));
        // replace() changes the string it is called on, so it works on a copy and the song keeps
        // its key.
        const QJsonObject unknown = get(LyricsServer::lyricsUrl(QString(song.songInfo).replace('+', ' ')));
        QVERIFY(unknown.value(QStringLiteral("code")).toInt() != 200);
    }
};

SONGVANE_TEST_MAIN(TestAutoMatch)
#include "tst_automatch.moc"
