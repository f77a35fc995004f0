// The acoustic-fingerprint source: the fpcalc step on the thread pool, and
// the lookup chain fingerprint catalogue → recording catalogue → cover archive.
#include "core/StoragePath.h"
#include "core/ToolPath.h"
#include "lyrics/metadata/MusicbrainzSearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/HlsPlaylist.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QRunnable>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {
const QString kLookup = QStringLiteral("/acoustid/v2/lookup");

// A negative duration leaves the key out altogether, while 0 is written, so "no duration" and
// "duration 0" are different answers for the scoring to handle.
QJsonObject recording(const QString &id, const QString &title, double duration = -1)
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    if (duration >= 0)
        object.insert(QStringLiteral("duration"), duration);
    return object;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A recording-catalogue answer with one release and one medium.
QByteArray recordingInfo(const QJsonValue &number, int trackCount, const QString &releaseGroup = QStringLiteral("rg-1"))
{
    QJsonArray tracks;
    // An undefined number gives a medium with an empty track list but still a track count, which
    // is the "no tracks" case of trackNumbers().
    if (!number.isUndefined())
        tracks.append(QJsonObject{{QStringLiteral("number"), number}});
    const QJsonObject medium{{QStringLiteral("track-count"), trackCount}, {QStringLiteral("tracks"), tracks}};
    const QJsonObject release{{QStringLiteral("title"), QStringLiteral("The Album")},
                              {QStringLiteral("date"), QStringLiteral("1999-04-01")},
                              {QStringLiteral("release-group"), QJsonObject{{QStringLiteral("id"), releaseGroup}}},
                              {QStringLiteral("media"), QJsonArray{medium}}};
    const QJsonObject artist{{QStringLiteral("name"), QStringLiteral("The Band")},
                             {QStringLiteral("genres"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("rock")}}}}};
    // The recording's own first-release-date is empty on purpose: the 1999-04-01 that
    // lookupChain() expects can then come only from the release. recordingWithoutReleases() covers
    // the opposite case.
    return json({{QStringLiteral("title"), QStringLiteral("Real Title")},
                 {QStringLiteral("first-release-date"), QString()},
                 {QStringLiteral("releases"), QJsonArray{release}},
                 {QStringLiteral("artist-credit"), QJsonArray{QJsonObject{{QStringLiteral("artist"), artist}}}}});
}

// The track numbers 7 and 8 appear in none of the canned answers, so a test that still reads them
// knows that the lookup left them alone.
ID3Info fileRecord(const QString &path = QString())
{
    ID3Info info;
    info.order = 5;
    info.path = path;
    info.title = QStringLiteral("Song");
    info.album = QStringLiteral("Old Album");
    info.trackMin = QStringLiteral("7");
    info.trackMax = QStringLiteral("8");
    return info;
}

// Holds a pool thread until released.
class Blocker : public QRunnable
{
public:
    explicit Blocker(QSemaphore *release) : m_release(release) {}
    void run() override { m_release->acquire(); }

private:
    QSemaphore *m_release;
};
} // namespace

// Each test drives one source against a fresh local server and enters the chain at the step it is
// about: search() or runFpcalcAndParse() for the fingerprint, getSongIdByAcoustId() for the whole
// lookup, getRecordingInfo() or parseCoverUrl() for its later parts. The network steps are
// asynchronous and end in searchFinished, so the spy is set up before the call. The fpcalc path
// and its timeout are process-wide settings, which cleanup() puts back after each test.
class TestMusicbrainzSearchImpl : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueServer> m_catalogue;
    // Lives as long as the test object, so the scripts written here stay valid across tests; only
    // the path override is dropped after each one.
    QTemporaryDir m_tools;

    QString url(const QString &path) const { return m_catalogue->server->url() + path; }
    TestHttpServer &server() { return *m_catalogue->server; }

    // Points "fpcalc" at a script with this body.
    void fakeFpcalc(const QByteArray &body)
    {
        // The name carries a hash of the body, so scripts with different bodies get different
        // files instead of overwriting one another.
        const QString path = m_tools.filePath(QStringLiteral("fpcalc-%1").arg(qHash(body)));
        // A failed check returns only from this helper, not from the test that called it; the
        // override is then not set.
        QVERIFY(writeScript(path, body));
        set_tool_path_override(QStringLiteral("fpcalc"), path);
    }

    // A source whose fingerprint step ran with fpcalc printing this duration.
    void fingerprinted(MusicbrainzSearchImpl &source, int seconds)
    {
        // The marker is followed by ".9", so 200 becomes a printed duration of 200.9. The check
        // below then holds only if the fraction is cut off; rounding would give 201.
        fakeFpcalc(QStringLiteral("echo '{\"duration\": %1.9, \"fingerprint\": \"AQAAfake\"}'\n").arg(seconds).toUtf8());
        source.runFpcalcAndParse(QStringLiteral("/music/file.flac"));
        QCOMPARE(source.fingerprintDuration(), seconds);
    }

    // The chain's cover steps answering with a stored cover.
    void routeCover(const QString &releaseGroup = QStringLiteral("rg-1"))
    {
        const QString cover = url(QStringLiteral("/covers/front.jpg"));
        // Drops any copy already stored for this address, so the cover steps begin without one.
        QFile::remove(StoragePath::urlSnapshotPath(cover));
        // The next address is in the text of the answer, behind "See: ", so the source has to cut
        // the text at its first "http" to find it.
        server().route("GET", QStringLiteral("/coverart/release-group/") + releaseGroup,
                       HttpResponse::text(307, ("See: " + url(QStringLiteral("/coverart/release/rel-1"))).toUtf8()));
        server().route("GET", QStringLiteral("/coverart/release/rel-1"),
                       HttpResponse::json(json({{QStringLiteral("images"),
                                                 QJsonArray{QJsonObject{{QStringLiteral("image"), cover}}}}})));
        server().route("GET", QStringLiteral("/covers/front.jpg"), HttpResponse::text(200, "jpeg"));
    }

private slots:
    // The scripts of every fake fpcalc go into m_tools, so nothing below can work without that
    // directory.
    void initTestCase()
    {
        QVERIFY(m_tools.isValid());
        CatalogueServer::enableAnalytics();
    }
    void init() { m_catalogue = std::make_unique<CatalogueServer>(); }
    // Runs after each data row too, and also when a check has failed, which is why the settings
    // are restored here and not at the end of the tests that change them. An empty path removes
    // the override, so tool_path() looks for the real fpcalc again.
    void cleanup()
    {
        m_catalogue.reset();
        set_tool_path_override(QStringLiteral("fpcalc"), QString());
        MusicbrainzSearchImpl::setFpcalcTimeoutMs(5000);
    }

    // The expected values follow 0.6 * title similarity + 0.4 * closeness in time, where closeness
    // falls from 1 at the same length to 0 at 10 s. For a title of 80 and a gap of 4 s that is 0.6
    // * 0.8 + 0.4 * 0.6 = 0.48 + 0.24 = 0.72.
    void recordingScore_data()
    {
        QTest::addColumn<QJsonObject>("recording");
        QTest::addColumn<double>("expected");
        // "abcde" against "abxde" is 80 similar; the target lasts 200 s.
        QTest::newRow("4 s longer, title 80") << recording("r", "ABXDE", 204) << 0.72;
        // The gap counts the same in both directions. The row above has its title in capitals and
        // still scores 0.72, so case does not lower the similarity.
        QTest::newRow("4 s shorter") << recording("r", "abxde", 196) << 0.72;
        QTest::newRow("same length, same title") << recording("r", "abcde", 200) << 1.0;
        // Half of the 10 s are used up, so half of the time share is left: 0.6 + 0.4 * 0.5 = 0.8.
        QTest::newRow("5 s away") << recording("r", "abcde", 205) << 0.8;
        QTest::newRow("exactly 10 s away") << recording("r", "abcde", 210) << 0.6;
        // The time share stops at 0. Without that floor a gap of 30 s would count as 1 - 3 = -2
        // and pull the score down to 0.6 - 0.8 = -0.2.
        QTest::newRow("more than 10 s away") << recording("r", "abcde", 230) << 0.6;
        // Without a duration only the title counts: 0.6 * 0.8 = 0.48.
        QTest::newRow("no duration") << recording("r", "abxde") << 0.48;
        // A duration of 0 is 200 s away from the target and earns no time share, so it ends up
        // like a missing one.
        QTest::newRow("duration 0") << recording("r", "abcde", 0) << 0.6;
        QTest::newRow("nothing alike") << recording("r", "zzz", 300) << 0.0;
    }

    void recordingScore()
    {
        QFETCH(QJsonObject, recording);
        QFETCH(double, expected);
        // The margin is absolute because the weighted sums are not exact in binary, and because a
        // relative comparison is of no use for the row that expects 0.0.
        QVERIFY(qAbs(MusicbrainzSearchImpl::recordingScore(recording, QStringLiteral("abcde"), 200.0) - expected) < 1e-9);
    }

    void findBestId()
    {
        MusicbrainzSearchImpl source(fileRecord());
        // With no recordings the id is empty, and the chain takes an empty id as a failed lookup.
        QCOMPARE(source.findBestId({}, QStringLiteral("Song"), 200), QString());
        // The title is lower-cased before it is compared.
        QCOMPARE(source.findBestId(QJsonArray{recording("a", "zzz", 200), recording("b", "song", 230)},
                                   QStringLiteral("SONG"), 200),
                 QStringLiteral("b"));
        // On equal scores the earlier recording stays, so the catalogue's order decides.
        QCOMPARE(source.findBestId(QJsonArray{recording("first", "Song", 200), recording("second", "Song", 200)},
                                   QStringLiteral("Song"), 200),
                 QStringLiteral("first"));
        // The best recording is chosen even if it has no id; the result is then an empty string.
        QCOMPARE(source.findBestId(QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Song")}}},
                                   QStringLiteral("Song"), 200),
                 QString());
    }

    void realFpcalcOnAFixture()
    {
        const QString fpcalc = tool_path(QStringLiteral("fpcalc"));
        // A missing fpcalc fails this test instead of skipping it, since the fake scripts used
        // elsewhere cannot show that the real output is understood.
        QVERIFY2(!fpcalc.isEmpty(), "fpcalc is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tone.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).seconds(12).writeTo(file));

        MusicbrainzSearchImpl source(fileRecord(file));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        // The source number is already set when search() returns, before the fingerprint step on
        // the pool has ended.
        QCOMPARE(source.getID3().source, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!source.isFingerprinting(), 15000);
        QVERIFY(!source.fingerprint().isEmpty());
        // One second either way is accepted, because the duration is kept in whole seconds with
        // the fraction cut off.
        QVERIFY2(qAbs(source.fingerprintDuration() - 12) <= 1, qPrintable(QString::number(source.fingerprintDuration())));
        // Nothing follows the fingerprint yet.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(server().requests().size(), 0);
    }

    // fpcalc reads what its libraries take a file for: a playlist or a
    // concat script under a song's name is never handed to it, and nothing
    // such a file names is opened.
    void noFingerprintOfPlaylistsInDisguise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        // "hls" is only a marker: the playlist has to name the probe's full path, which is not
        // known until the test has made its directory. The concat row can name segment.ts
        // directly, as it lies next to the script.
        QTest::newRow("HLS as .mp3") << "list.mp3" << "hls";
        QTest::newRow("HLS as .flac") << "list.flac" << "hls";
        QTest::newRow("concat as .m4a") << "list.m4a" << "ffconcat version 1.0\nfile segment.ts\n";
    }

    void noFingerprintOfPlaylistsInDisguise()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        // Without an installed fpcalc the fingerprint would be empty anyway, and the checks below
        // would pass without showing anything.
        QVERIFY2(!tool_path(QStringLiteral("fpcalc")).isEmpty(), "fpcalc is not installed");
        QTemporaryDir dir;
        // Stands in for the media segment that the disguised file names; opened() tells whether
        // anything tried to read it.
        const TestSupport::FifoProbe segment(dir.path(), QStringLiteral("segment.ts"));
        QVERIFY(segment.made());
        const QString file = dir.filePath(name);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content == QLatin1String("hls") ? hlsPlaylist({segment.path()}) : content.toUtf8());
        // Closing writes out the buffered content, which must be on disk before the source looks
        // at the file.
        out.close();

        MusicbrainzSearchImpl source(fileRecord(file));
        source.search();
        // The file is judged only after the step has ended; checked earlier, the fingerprint would
        // be empty for any file.
        QTRY_VERIFY_WITH_TIMEOUT(!source.isFingerprinting(), 15000);
        QCOMPARE(source.fingerprint(), QString());
        QVERIFY(!segment.opened());
    }

    void fpcalcFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("too slow") << "slow";
        QTest::newRow("not JSON") << "text";
    }

    void fpcalcFailures()
    {
        QFETCH(QString, kind);
        // A program that cannot be started gives the same warning as one that is too slow. Each
        // expected message is also a check: the test fails if it does not appear.
        if (kind == QLatin1String("missing")) {
            set_tool_path_override(QStringLiteral("fpcalc"), m_tools.filePath(QStringLiteral("no-such-fpcalc")));
            QTest::ignoreMessage(QtWarningMsg, "fpcalc did not finish in time.");
        } else if (kind == QLatin1String("slow")) {
            // The script needs 3 s and is given 200 ms. It does print a valid answer at its end,
            // so an empty fingerprint shows that late output is not used.
            fakeFpcalc("sleep 3\necho '{\"duration\": 9, \"fingerprint\": \"late\"}'\n");
            MusicbrainzSearchImpl::setFpcalcTimeoutMs(200);
            QTest::ignoreMessage(QtWarningMsg, "fpcalc did not finish in time.");
        } else {
            fakeFpcalc("echo 'ERROR: could not open the file'\n");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to parse JSON:"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Raw output: \"ERROR: could not open the file"));
        }
        MusicbrainzSearchImpl source(fileRecord(QStringLiteral("/music/file.flac")));
        QElapsedTimer clock;
        clock.start();
        source.runFpcalcAndParse(QStringLiteral("/music/file.flac"));
        // The limit lies below the 3 s sleep of the slow script, so this fails if the step waits
        // for the script to end instead of giving up at its timeout.
        QVERIFY(clock.elapsed() < 2500);
        QCOMPARE(source.fingerprint(), QString());
        QCOMPARE(source.fingerprintDuration(), 0);
    }

    // The fake fpcalc writes each argument it gets on a line of its own. The path with a blank
    // must come out as one line, which shows that it is passed as a single argument and not split
    // by a shell.
    void fpcalcArguments()
    {
        const QString log = m_tools.filePath(QStringLiteral("arguments.txt"));
        fakeFpcalc(QStringLiteral("printf '%s\\n' \"$@\" > '%1'\necho '{\"file\": \"x\", \"duration\": 3.99, \"fingerprint\": \"AQAB\"}'\n")
                       .arg(log)
                       .toUtf8());
        MusicbrainzSearchImpl source(fileRecord());
        source.runFpcalcAndParse(QStringLiteral("/music/a b.mp3"));
        QCOMPARE(source.fingerprint(), QStringLiteral("AQAB"));
        // 3.99 is cut to 3, not rounded to 4.
        QCOMPARE(source.fingerprintDuration(), 3);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("-json\n/music/a b.mp3\n"));
    }

    // The source is never freed under its running fingerprint step: the
    // destructor waits for it.
    void deletedWhileFingerprinting()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(file));
        // fpcalc is called with "-json" and then the path, so $2 is the song file and the marker
        // files appear beside it. The 2 s sleep stays below the 5 s timeout, so the script can
        // reach its end.
        fakeFpcalc("touch \"$2.started\"\nsleep 2\ntouch \"$2.ended\"\necho '{\"duration\": 5, \"fingerprint\": \"F\"}'\n");
        auto *source = new MusicbrainzSearchImpl(fileRecord(file));
        source->search();
        // Deleting has to wait for this marker: before it, the step might still be queued, and
        // would be cancelled instead of waited for.
        QTRY_VERIFY(QFile::exists(file + QStringLiteral(".started")));
        QVERIFY(source->isFingerprinting());
        QTest::ignoreMessage(QtDebugMsg, "~MusicbrainzSearchImpl");
        delete source;
        // fpcalc ran to its end before the source was gone.
        QVERIFY(QFile::exists(file + QStringLiteral(".ended")));
    }

    // A step still waiting for a pool thread is cancelled and never runs.
    void deletedBeforeFingerprinting()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(file));
        fakeFpcalc("touch \"$2.started\"\necho '{}'\n");
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // With a single thread, and that one held by the Blocker, the fingerprint step can only
        // queue. The old limit is kept, as the global pool is shared with the other tests.
        pool->setMaxThreadCount(1);
        QSemaphore release;
        pool->start(new Blocker(&release));

        auto *source = new MusicbrainzSearchImpl(fileRecord(file));
        source->search();
        // A step that is only queued already counts as fingerprinting.
        QVERIFY(source->isFingerprinting());
        // The Blocker still holds the only thread here, so a destructor that waited for the queued
        // step to run would never return.
        delete source;
        // The order matters: the Blocker must be released first or waitForDone() would not return.
        // After that wait anything still queued would have run, so the missing marker proves that
        // the step was cancelled.
        release.release();
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        QVERIFY(!QFile::exists(file + QStringLiteral(".started")));
    }

    // The whole chain, from the fingerprint catalogue to the stored cover.
    void lookupChain()
    {
        MusicbrainzSearchImpl source(fileRecord());
        fingerprinted(source, 200);
        // The worse match comes first, so taking the first recording would fail. Both titles are
        // equal: r-far is 60 s off and gets 0.6, r-near is 3 s off and gets 0.6 + 0.4 * 0.7 =
        // 0.88.
        server().route("GET", kLookup,
                       HttpResponse::json(json({{QStringLiteral("results"),
                                                 QJsonArray{QJsonObject{{QStringLiteral("recordings"),
                                                                         QJsonArray{recording("r-far", "Song", 260),
                                                                                    recording("r-near", "Song", 203)}}}}}})));
        // Only the better recording has a route. Its track number 5 is above the count of 3, so
        // the two come out swapped as trackMin 3 and trackMax 5.
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/r-near"),
                       HttpResponse::json(recordingInfo(QStringLiteral("5"), 3)));
        routeCover();

        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        // The fingerprint contains "+", "/" and "=", which have a meaning of their own in URLs;
        // the decoded query below must give them back unchanged.
        source.getSongIdByAcoustId(QStringLiteral("AQAA+/=fp"), 200, QStringLiteral("key-1"));
        QVERIFY(waitFinished(finished));

        const ID3Info info = source.getID3();
        QCOMPARE(info.title, QStringLiteral("Real Title"));
        QCOMPARE(info.album, QStringLiteral("The Album"));
        QCOMPARE(info.artist, QStringLiteral("The Band"));
        QCOMPARE(info.genre, QStringLiteral("rock"));
        QCOMPARE(info.date, QStringLiteral("1999-04-01"));
        QCOMPARE(info.trackMin, QStringLiteral("3"));
        QCOMPARE(info.trackMax, QStringLiteral("5"));
        QCOMPARE(info.result, int(ISearchImpl::ResultTagsFound));
        QCOMPARE(info.state, StateMatched);
        QCOMPARE(info.localCover, StoragePath::urlSnapshotPath(url(QStringLiteral("/covers/front.jpg"))));
        QCOMPARE(finished.count(), 1);

        const HttpRequest lookup = server().requests(kLookup).first();
        const auto items = lookup.query.queryItems(QUrl::FullyDecoded);
        // The query is compared pair by pair, so the order of the parameters is fixed as well as
        // their values.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(0), qMakePair(QStringLiteral("client"), QStringLiteral("key-1")));
        QCOMPARE(items.at(1), qMakePair(QStringLiteral("duration"), QStringLiteral("200")));
        QCOMPARE(items.at(2), qMakePair(QStringLiteral("fingerprint"), QStringLiteral("AQAA+/=fp")));
        QCOMPARE(items.at(3), qMakePair(QStringLiteral("meta"), QStringLiteral("recordings")));
        QVERIFY(lookup.header("User-Agent").contains("Chrome/36.0.1985.143"));
        QCOMPARE(server().requests(QStringLiteral("/coverart/release/rel-1")).first().header("Content-Type"),
                 QByteArray("application/json"));
        // The stored cover lies outside the test's temporary directories and has to be removed by
        // hand.
        QFile::remove(info.localCover);
    }

    // The smaller of track number and track count becomes trackMin and the larger trackMax,
    // whichever is which. A number that cannot be parsed counts as 0, and a missing track as 1.
    void trackNumbers_data()
    {
        QTest::addColumn<QJsonValue>("number");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("trackMin");
        QTest::addColumn<QString>("trackMax");
        QTest::newRow("number above the count") << QJsonValue("5") << 3 << "3" << "5";
        QTest::newRow("number below the count") << QJsonValue("2") << 9 << "2" << "9";
        QTest::newRow("equal") << QJsonValue("4") << 4 << "4" << "4";
        QTest::newRow("not a number") << QJsonValue("A1") << 3 << "0" << "3";
        QTest::newRow("no tracks") << QJsonValue(QJsonValue::Undefined) << 6 << "1" << "6";
    }

    void trackNumbers()
    {
        QFETCH(QJsonValue, number);
        QFETCH(int, count);
        QFETCH(QString, trackMin);
        QFETCH(QString, trackMax);
        // The cover archive has no route here, so only the track numbers are checked and not the
        // result; they are set from the recording before the search finishes.
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/r-1"),
                       HttpResponse::json(recordingInfo(number, count)));
        MusicbrainzSearchImpl source(fileRecord());
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.getRecordingInfo(QStringLiteral("r-1"));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().trackMin, trackMin);
        QCOMPARE(source.getID3().trackMax, trackMax);
    }

    // Without releases the album empties, the track numbers stay, and the
    // cover archive is asked for an empty release group.
    void recordingWithoutReleases()
    {
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/r-1"),
                       HttpResponse::json(R"({"title":"Bare","first-release-date":"2004","releases":[]})"));
        server().route("GET", QStringLiteral("/coverart/release-group/"), HttpResponse::text(404, "no"));
        MusicbrainzSearchImpl source(fileRecord());
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.getRecordingInfo(QStringLiteral("r-1"));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().title, QStringLiteral("Bare"));
        QCOMPARE(source.getID3().album, QString());
        QCOMPARE(source.getID3().date, QStringLiteral("2004"));
        QCOMPARE(source.getID3().trackMin, QStringLiteral("7"));
        QCOMPARE(source.getID3().trackMax, QStringLiteral("8"));
        QCOMPARE(server().requestCount(QStringLiteral("/coverart/release-group/")), 1);
        // The missing cover makes the whole search count as failed, although the title, album and
        // date from the recording stay in the record.
        QCOMPARE(source.getID3().result, MusicbrainzSearchImpl::ResultLookupFailed);
        QCOMPARE(source.getID3().state, StateFailed);
    }

    // A failed recording lookup leaves the source silent.
    void recordingLookupFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTTP 500") << 500 << QByteArray("{}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }

    void recordingLookupFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/r-1"), HttpResponse::json(body, status));
        MusicbrainzSearchImpl source(fileRecord());
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.getRecordingInfo(QStringLiteral("r-1"));
        // Silence can be shown only by waiting: first until the request has arrived, then a little
        // longer, in which neither a signal nor a cover request may follow.
        QVERIFY(server().waitForRequests(QStringLiteral("/musicbrainz/ws/2/recording/r-1")));
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);
        // The result is still 0 and not the failure value, so the record looks as if no lookup had
        // ended.
        QCOMPARE(source.getID3().result, 0);
        QCOMPARE(source.getID3().title, QStringLiteral("Song"));
        QCOMPARE(server().requests(QStringLiteral("/coverart/release-group/rg-1")).size(), 0);
    }

    // Every other failure of the chain is the failure step: result 4.
    void chainFailures_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A usable answer, so that the 503 row can fail through its status alone.
        const QByteArray found = R"({"results":[{"recordings":[{"id":"r-1","title":"Song"}]}]})";
        QTest::newRow("lookup HTTP error") << "lookup" << 503 << found;
        QTest::newRow("lookup not JSON") << "lookup" << 200 << QByteArray("<html>");
        QTest::newRow("lookup no results") << "lookup" << 200 << QByteArray(R"({"results":[]})");
        QTest::newRow("lookup no recordings") << "lookup" << 200 << QByteArray(R"({"results":[{"recordings":[]}]})");
        QTest::newRow("lookup best has no id") << "lookup" << 200 << QByteArray(R"({"results":[{"recordings":[{"title":"Song"}]}]})");
        // Padded with 5 * 1,048,576 = 5,242,880 bytes around an empty result list; the large
        // answer has to end in the failure step just as the short empty one does.
        QTest::newRow("lookup 5 MB of JSON") << "lookup" << 200
                                             << QByteArray("{\"results\":[],\"padding\":\"") + QByteArray(5 << 20, 'x') + "\"}";
        QTest::newRow("archive HTTP error") << "archive" << 404 << QByteArray("not found");
        QTest::newRow("archive body not an address") << "archive" << 307 << QByteArray("nothing here");
        // This text has no "http" to cut at, so all of it is taken as the address, and the ftp
        // scheme is then refused.
        QTest::newRow("archive body another scheme") << "archive" << 307 << QByteArray("ftp://127.0.0.1/cover");
        QTest::newRow("address HTTP error") << "address" << 500 << QByteArray(R"({"images":[{"image":"x"}]})");
        QTest::newRow("address not JSON") << "address" << 200 << QByteArray("<html>");
        QTest::newRow("address no images") << "address" << 200 << QByteArray(R"({"images":[]})");
        QTest::newRow("address empty image") << "address" << 200 << QByteArray(R"({"images":[{"image":""}]})");
    }

    void chainFailures()
    {
        QFETCH(QString, step);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server().route("GET", kLookup,
                       step == QLatin1String("lookup")
                           ? HttpResponse::json(body, status)
                           : HttpResponse::json(R"({"results":[{"recordings":[{"id":"r-1","title":"Song"}]}]})"));
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/r-1"),
                       HttpResponse::json(recordingInfo(QStringLiteral("1"), 1)));
        // The good routes go in first and the step under test then replaces its own, so the
        // failure can come from that step only.
        routeCover();
        if (step == QLatin1String("archive"))
            server().route("GET", QStringLiteral("/coverart/release-group/rg-1"), HttpResponse::text(status, body));
        if (step == QLatin1String("address"))
            server().route("GET", QStringLiteral("/coverart/release/rel-1"), HttpResponse::json(body, status));

        MusicbrainzSearchImpl source(fileRecord());
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.getSongIdByAcoustId(QStringLiteral("fp"), 200, QStringLiteral("key"));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, MusicbrainzSearchImpl::ResultLookupFailed);
        QCOMPARE(source.getID3().state, StateFailed);
        // Leaves time for a second signal: one failed step must report exactly once. The cover
        // picture itself must not have been requested by then.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(server().requestCount(QStringLiteral("/covers/front.jpg")), 0);
    }

    // The archive's answer is cut before its first "http"; without one the
    // whole text is the address (here with its scheme in capitals).
    void archiveBodyTakenWhole()
    {
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/r-1"),
                       HttpResponse::json(recordingInfo(QStringLiteral("1"), 1)));
        routeCover();
        // The capitals keep the search for "http" from matching, which is case-sensitive, while
        // the address stays valid because URL schemes ignore case.
        const QByteArray address = url(QStringLiteral("/coverart/release/rel-1")).toUtf8().replace("http://", "HTTP://");
        server().route("GET", QStringLiteral("/coverart/release-group/rg-1"), HttpResponse::text(200, address));
        MusicbrainzSearchImpl source(fileRecord());
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.getRecordingInfo(QStringLiteral("r-1"));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultTagsFound));
        QFile::remove(source.getID3().localCover);
    }

    // The cover address follows redirects rebuilt without port and query,
    // and gives up on a cycle.
    void coverAddressRedirects()
    {
        server().route("GET", QStringLiteral("/coverart/loop"),
                       redirectTo(url(QStringLiteral("/coverart/loop?x=1")).toUtf8()));
        MusicbrainzSearchImpl source(fileRecord());
        // A rebuilt address without its port would no longer reach the test server, so the
        // source's requests are sent through it as a proxy.
        m_catalogue->proxyFor(source);
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.parseCoverUrl(url(QStringLiteral("/coverart/loop")));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, MusicbrainzSearchImpl::ResultLookupFailed);
        const QList<HttpRequest> requests = server().requests(QStringLiteral("/coverart/loop"));
        // The first request plus one for each redirect allowed; the address that keeps pointing to
        // itself is then given up.
        QCOMPARE(requests.size(), 1 + ISearchImpl::kMaxRedirects);
        // Requests through a proxy carry the full address, so it can be seen here that both the
        // port and "?x=1" are gone.
        QCOMPARE(requests.last().target, QByteArray("http://127.0.0.1/coverart/loop"));
    }
};

SONGVANE_TEST_MAIN(TestMusicbrainzSearchImpl)
#include "tst_musicbrainzsearchimpl.moc"
