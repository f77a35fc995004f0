// The tag search of one file over the catalogue sources: the tag cache, the
// title and artist prepared before the sources are asked, the fan-out and
// its time-out, the choice of the most complete answer, the genre borrowed
// from another answer, and the text helpers.
#include "core/ToolPath.h"
#include "lyrics/ID3Database.h"
#include "lyrics/ID3SearchTask.h"
#include "lyrics/metadata/DiscogsSearchImpl.h"
#include "lyrics/metadata/MusicbrainzSearchImpl.h"
#include "lyrics/metadata/Similarity.h"
#include "lyrics/metadata/SpotifySearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {
const QString kYouTubeMusic = QStringLiteral("/ytmusic/youtubei/v1/search");
const QString kSilent = QStringLiteral("/silent");

// What a stand-in source answers. Fields are "name" (a default value) or
// "name=value": artist, album, genre, date, cover, min, max, title.
struct Answer
{
    // Silent comes first and is the default, so a source missing from the answer map stays silent
    // instead of failing.
    enum Kind { Silent, Reports, Fails };
    Kind kind = Silent;
    QString fields;
    int delayMs = 0; // -1: inside search()
};

// A successful answer. With the default delay of 0 it arrives through a timer on a later turn of
// the event loop, not inside search().
Answer reports(const QString &fields, int delayMs = 0)
{
    return Answer{Answer::Reports, fields, delayMs};
}

Answer fails()
{
    return Answer{Answer::Fails, QString(), 0};
}

// An answer given as text: "" silent, "fail" a failed search ("fail:fields"
// one that failed with some fields filled), else the fields of a successful
// one.
Answer answerOf(const QString &text)
{
    if (text.isEmpty())
        return Answer{};
    // mid(5) skips "fail" and the colon: "fail:artist,album" leaves "artist,album". For plain
    // "fail" the start lies past the end and the fields stay empty.
    if (text.startsWith(QLatin1String("fail")))
        return Answer{Answer::Fails, text.mid(5), 0};
    return reports(text);
}

// Puts the listed fields into the record and leaves the others as they are. Default values carry
// the source number, so a reported value tells which source it came from: for source 1 they are
// "Artist 1", "2001", track 2 of 11. The tests also use it to build the values they expect. Items
// are split at commas, so a value cannot contain one.
void fill(ID3Info &info, const QString &fields, int source)
{
    for (const QString &item : fields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A name without an equals sign asks for the default value. A name followed by an equals
        // sign and nothing else sets an empty value, which is why the test is on the position and
        // not on whether the value is empty.
        const int equals = item.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? item : item.left(equals);
        const QString value = equals < 0 ? QString() : item.mid(equals + 1);
        auto pick = [&](const QString &fallback) { return equals < 0 ? fallback : value; };
        if (name == QLatin1String("artist"))
            info.artist = pick(QStringLiteral("Artist %1").arg(source));
        else if (name == QLatin1String("album"))
            info.album = pick(QStringLiteral("Album %1").arg(source));
        else if (name == QLatin1String("genre"))
            info.genre = pick(QStringLiteral("Genre %1").arg(source));
        else if (name == QLatin1String("date"))
            info.date = pick(QStringLiteral("200%1").arg(source));
        else if (name == QLatin1String("cover"))
            info.localCover = pick(QStringLiteral("/snapshots/%1.png").arg(source));
        else if (name == QLatin1String("min"))
            info.trackMin = pick(QStringLiteral("%1").arg(source + 1));
        else if (name == QLatin1String("max"))
            info.trackMax = pick(QStringLiteral("1%1").arg(source));
        else if (name == QLatin1String("title"))
            info.title = value;
    }
}

// A source that answers as told. A silent one keeps a request open on the
// test server, as a real source waiting for its catalogue does.
class CannedSource : public ISearchImpl
{
public:
    CannedSource(int source, ID3Info info, Answer answer, QString silentUrl)
        : ISearchImpl(std::move(info)), m_source(source), m_answer(std::move(answer)), m_silentUrl(std::move(silentUrl))
    {
    }

    // Follows one of three paths: an open request with no answer, an answer inside the call, or an
    // answer from a timer. The source number is set first because the report is read for it
    // whichever path is taken.
    void search() override
    {
        m_info.source = m_source;
        if (m_answer.kind == Answer::Silent) {
            get(QNetworkRequest(QUrl(m_silentUrl)));
            return;
        }
        // A negative delay reports before search() returns, which is the case reportsInsideSearch
        // needs. Otherwise the timer has this source as its context, so a source deleted earlier
        // takes its pending answer with it.
        if (m_answer.delayMs < 0)
            answer();
        else
            QTimer::singleShot(m_answer.delayMs, this, [this] { answer(); });
    }

private:
    // Builds the result in the record the source was given, then signals. Result and state must be
    // set before the signal, since a directly connected listener reads them during the emit. The
    // title is not cleared: an answer that names none keeps the title that was searched for.
    void answer()
    {
        // Only what the answer gives counts, as with a real source.
        m_info.artist.clear();
        m_info.album.clear();
        m_info.genre.clear();
        m_info.date.clear();
        m_info.localCover.clear();
        m_info.trackMin.clear();
        m_info.trackMax.clear();
        fill(m_info, m_answer.fields, m_source);
        // A failed answer still carries its fields. The choice has to ignore them, while a genre
        // may be borrowed from them, and both cases have rows below.
        if (m_answer.kind == Answer::Fails) {
            m_info.result = ResultCoverFailed;
            m_info.state = StateFailed;
        } else {
            m_info.result = ResultTagsFound;
            m_info.state = StateMatched;
        }
        emit searchFinished();
    }

    int m_source;
    Answer m_answer;
    QString m_silentUrl;
};

// A record as the file list would hand it over. The path names no existing file, so the real
// fingerprint source has nothing to run on unless a test sets another path. The id 41 lets a test
// check that the report belongs to this record.
ID3Info fileRecord(const QString &title, const QString &artist)
{
    ID3Info info;
    info.id = 41;
    info.order = 2;
    info.path = QStringLiteral("/music/not-there.mp3");
    info.title = title;
    info.artist = artist;
    info.duration = QStringLiteral("00:03:10");
    return info;
}

} // namespace

// Each test runs against a fresh local server and, unless it sets another factory, canned sources.
// The usual course is to fill m_answers, start an ID3SearchTask and read what MatchReports
// collected. Factory, time-outs and tool path are static settings shared by all tasks, so init()
// and cleanup() put them back around each test and a test may change them freely.
class TestMetadataSearch : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test, so the request log and the routes start afresh. cacheHit relies on
    // this when it expects no requests at all.
    std::unique_ptr<CatalogueServer> m_catalogue;
    QTemporaryDir m_tools;
    // The stand-ins' answers by source identifier, and the sources built.
    QMap<int, Answer> m_answers;
    // Source identifiers in the order the factory was asked for them, which is the order that sets
    // the weights.
    QList<int> m_built;
    // Guarded pointers turn null when a source is deleted. That lets a test watch sources it does
    // not own being freed.
    QList<QPointer<ISearchImpl>> m_sources;

    TestHttpServer &server() { return *m_catalogue->server; }

    // Installs a factory that notes each source it builds. The answer is looked up when the source
    // is built, so m_answers must be filled before the search starts. The address is copied into
    // the lambda, and the server must therefore exist before this call.
    void useCannedSources()
    {
        const QString silentUrl = server().url() + kSilent;
        ID3SearchTask::setSourceFactory([this, silentUrl](int source, const ID3Info &record) -> ISearchImpl * {
            m_built << source;
            auto *impl = new CannedSource(source, record, m_answers.value(source), silentUrl);
            m_sources << impl;
            return impl;
        });
    }

    // Runs a search of `record` to its report.
    MatchReports::Report search(const ID3Info &record, int timeoutMs = 10000)
    {
        // The collector is made before the task starts, since a report may come inside searchAll()
        // itself. On a wait that runs out an empty report is returned, and the caller's
        // comparisons then fail. The task is a local, so it is destroyed when this returns.
        MatchReports reports;
        ID3SearchTask task(record);
        task.searchAll();
        if (!QTest::qWaitFor([&] { return reports.count.load() > 0; }, timeoutMs))
            return {};
        return reports.reports.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tools.isValid());
        CatalogueServer::enableAnalytics();
        // The table has to exist before cacheHit inserts a row and before cleanup() empties it.
        QVERIFY(ID3Database::createID3Table());
    }

    void init()
    {
        m_catalogue = std::make_unique<CatalogueServer>();
        // The music site answers 404 by default, so the title is only cleaned and the artist is
        // kept. Tests that want a hit set this route again.
        server().route("POST", kYouTubeMusic, HttpResponse::text(404, "no"));
        server().route("GET", kSilent, neverAnswers());
        // Long enough that a test whose sources all answer ends well before it. Tests about the
        // time-out set a much shorter one.
        ID3SearchTask::setSearchAllTimeoutMs(5000);
        ID3SearchTask::setYouTubeMusicWaitMs(3000);
        m_answers.clear();
        m_built.clear();
        m_sources.clear();
        useCannedSources();
    }

    void cleanup()
    {
        // The sources are freed on a later turn of the event loop.
        QTRY_VERIFY(std::all_of(m_sources.cbegin(), m_sources.cend(), [](const QPointer<ISearchImpl> &p) { return p.isNull(); }));
        // A null factory brings back the real sources, as noAnswersUntilTimeout uses it. The
        // lambda installed by a test may hold references to its locals, so it must not stay in
        // place after the test.
        ID3SearchTask::setSourceFactory(nullptr);
        ID3SearchTask::setSearchAllTimeoutMs(15000);
        ID3SearchTask::setYouTubeMusicWaitMs(3000);
        set_tool_path_override(QStringLiteral("fpcalc"), QString());
        MusicbrainzSearchImpl::setFpcalcTimeoutMs(5000);
        // Emptying the table alone is not enough: the cache is loaded again from it, so that a
        // file cached by one test is not answered from the cache in the next.
        QVERIFY(ID3Database::removeAllID3Records());
        ID3DataManage::instance()->getAllID3Cache();
        // The server goes last, after the sources with open requests to it have been freed above.
        m_catalogue.reset();
    }

    // --- the choice ------------------------------------------------------------

    void choice_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("spotify");
        QTest::addColumn<QString>("musicbrainz");
        QTest::addColumn<QString>("discogs");
        QTest::addColumn<int>("chosen"); // -1: none

        // Points that fit the rows: artist 10, album 8, genre, date and cover 5 each, track number
        // and track count 2 each, 37 in all. The first source built weighs 1.0, the second 0.8 and
        // the third 0.6, and the product is cut to a whole number.
        const QString complete = QStringLiteral("artist,album,genre,date,cover,min,max");
        QTest::newRow("first answer of 23 beats a complete third (37 x 0.6 = 22)")
            << "Song" << "Band" << "artist,album,cover" << "fail" << complete << 0;
        // Artist and cover give 10 + 5 = 15, below the 22 of the complete third answer. With the
        // album's 8 the row above reaches 23 and wins.
        QTest::newRow("first answer of 15 loses to it")
            << "Song" << "Band" << "artist,cover" << "fail" << complete << 2;
        QTest::newRow("title and cover alone (3) can be chosen")
            << "Song" << "Band" << "fail" << "fail" << "cover" << 2;
        // If they counted, artist and album would give 18 and beat the 3 points of the last
        // source's cover.
        QTest::newRow("fields of a failed answer do not count")
            << "Song" << "Band" << "fail:artist,album" << "fail" << "cover" << 2;
        // Cutting to a whole number decides this row: 12 x 0.8 is 9.6 and becomes 9, a tie with
        // the first answer's 5 + 2 + 2. Compared as fractions, the second answer would win.
        QTest::newRow("equal scores keep the earlier (9 and 12 x 0.8)")
            << "Song" << "Band" << "cover,min,max" << "cover,date,min" << "fail" << 0;
        // Here both products are exactly 12, so only the order in which the sources were built
        // separates them.
        QTest::newRow("equal scores keep the earlier (15 x 0.8 and 20 x 0.6)")
            << "Song" << "Band" << "fail" << "artist,cover" << "artist,cover,date" << 1;
        QTest::newRow("no answer found: state 5") << "Song" << "Band" << "fail" << "fail" << "fail" << -1;
        // Without an artist the fingerprint source comes first and weighs 1.0.
        QTest::newRow("no artist: second-listed source first")
            << "Song" << "" << "artist,cover" << "artist,cover" << "fail" << 1;
        QTest::newRow("no title: second-listed source first")
            << "" << "Band" << "artist,cover" << "artist,cover" << "fail" << 1;
        QTest::newRow("with both, the catalogue-API source first")
            << "Song" << "Band" << "artist,cover" << "artist,cover" << "fail" << 0;
    }

    void choice()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, spotify);
        QFETCH(QString, musicbrainz);
        QFETCH(QString, discogs);
        QFETCH(int, chosen);
        // Each source gets an answer here. One left out would be silent and hold the search until
        // the time-out.
        m_answers = {{ID3SearchTask::SourceSpotify, answerOf(spotify)},
                     {ID3SearchTask::SourceMusicbrainz, answerOf(musicbrainz)},
                     {ID3SearchTask::SourceDiscogs, answerOf(discogs)}};

        ID3Info record = fileRecord(title, artist);
        // Old values that differ from what a source would set. They show that a search without a
        // result leaves the record's result and album alone.
        record.result = 2;
        record.album = QStringLiteral("Old Album");
        QElapsedTimer clock;
        clock.start();
        const MatchReports::Report report = search(record);
        QCOMPARE(report.ret, 0);
        QCOMPARE(report.info.id, 41);
        // Every source answered: no waiting for the time-out.
        QVERIFY(clock.elapsed() < 4000);

        // Title and artist must both be there for the first listed source to lead. If one is
        // empty, the fingerprint source, which works from the audio, is built first. The third
        // stays last in both cases.
        const bool complete = !title.isEmpty() && !artist.isEmpty();
        const QList<int> order = complete ? QList<int>{0, 1, 2} : QList<int>{1, 0, 2};
        QCOMPARE(m_built, order);
        if (chosen < 0) {
            QCOMPARE(report.info.state, StateFailed);
            QCOMPARE(report.info.result, 2);
            QCOMPARE(report.info.album, QStringLiteral("Old Album"));
            return;
        }
        QCOMPARE(report.info.state, StateMatched);
        QCOMPARE(report.info.result, int(ISearchImpl::ResultTagsFound));
        QCOMPARE(report.info.source, chosen);
        // The cover path contains the source number, so this ties the copied fields to the
        // reported source and not just to its identifier.
        QCOMPARE(report.info.localCover, QStringLiteral("/snapshots/%1.png").arg(chosen));
        ID3Info expected;
        // Only the chosen answer's fields are filled in, the rest stay empty. An answer of "cover"
        // alone must therefore report an empty album, not "Old Album": the chosen tags replace the
        // record's even where they are empty.
        fill(expected, (QStringList{spotify, musicbrainz, discogs}).at(chosen), chosen);
        QCOMPARE(report.info.artist, expected.artist);
        QCOMPARE(report.info.album, expected.album);
        QCOMPARE(report.info.date, expected.date);
        QCOMPARE(report.info.trackMin, expected.trackMin);
        QCOMPARE(report.info.trackMax, expected.trackMax);
    }

    // The chosen answer's title is taken; its other fields beyond the tags
    // (remote cover, label, ...) are not.
    void chosenTitleTaken()
    {
        // The source gives "Artist 0" as artist, while importedArtist must still show "Band", the
        // artist the file came with.
        m_answers = {{0, reports(QStringLiteral("title=Song (Remaster),artist,cover"))}, {1, fails()}, {2, fails()}};
        ID3Info record = fileRecord(QStringLiteral("Song"), QStringLiteral("Band"));
        record.cover = QStringLiteral("http://127.0.0.1:1/keep.jpg");
        const MatchReports::Report report = search(record);
        QCOMPARE(report.info.title, QStringLiteral("Song (Remaster)"));
        QCOMPARE(report.info.cover, record.cover);
        QCOMPARE(report.info.importedArtist, QStringLiteral("Band"));
    }

    // A genre comes from another answer only when its title and artist are
    // close enough (the two similarities add up to more than 130), compared
    // as they are; the last qualifying answer wins.
    void genreBorrowing_data()
    {
        QTest::addColumn<QString>("spotify");
        QTest::addColumn<QString>("musicbrainz");
        QTest::addColumn<QString>("discogs");
        QTest::addColumn<QString>("genre");

        // Scores 10 + 8 + 5 = 23 without a genre. An answer with artist and genre has 15 points
        // before weighting, so this one stays the chosen answer and only the genre is open.
        const QString best = QStringLiteral("title=Song,artist=Band,album,cover");
        QTest::newRow("same title and artist")
            << best << "title=Song,artist=Band,genre=Pop" << "fail" << "Pop";
        QTest::newRow("a later qualifying answer replaces the first")
            << best << "title=Song,artist=Band,genre=Pop" << "title=Song,artist=Band,genre=Rock" << "Rock";
        QTest::newRow("an unqualified later answer does not")
            << best << "title=Song,artist=Band,genre=Pop" << "title=Other,artist=Nobody,genre=Rock" << "Pop";
        QTest::newRow("just close enough (57.1 + 75)") << best << "title=Sxnx,artist=Bxnd,genre=Pop" << "fail" << "Pop";
        QTest::newRow("not close enough (85.7 + 40)") << best << "title=Sonx,artist=Bxxx,genre=Pop" << "fail" << "";
        // Letters that differ only in case count as different here, so a match in all but case
        // lends no genre.
        QTest::newRow("case is not folded") << best << "title=SONG,artist=BAND,genre=Pop" << "fail" << "";
        QTest::newRow("even from a failed answer")
            << best << "fail" << "fail:title=Song,artist=Band,genre=Rock" << "Rock";
        // Borrowing only fills an empty genre. The other answer matches fully and is still passed
        // over.
        QTest::newRow("the chosen answer's own genre stays")
            << best + ",genre=Jazz" << "title=Song,artist=Band,genre=Pop" << "fail" << "Jazz";
        QTest::newRow("nothing borrowed when nothing was chosen")
            << "fail" << "fail:title=Song,artist=Band,genre=Pop" << "fail" << "";
    }

    void genreBorrowing()
    {
        QFETCH(QString, spotify);
        QFETCH(QString, musicbrainz);
        QFETCH(QString, discogs);
        QFETCH(QString, genre);
        // Checks the similarity sums the two border rows rest on: 132 lies just above the limit of
        // 130 and 126 just below. If the similarity measure changes, this fails first and shows
        // that the rows need new words, not that the borrowing is broken.
        QCOMPARE(qRound(text_similarity(QStringLiteral("Sxnx"), QStringLiteral("Song"))
                        + text_similarity(QStringLiteral("Bxnd"), QStringLiteral("Band"))), 132);
        QCOMPARE(qRound(text_similarity(QStringLiteral("Sonx"), QStringLiteral("Song"))
                        + text_similarity(QStringLiteral("Bxxx"), QStringLiteral("Band"))), 126);

        m_answers = {{0, answerOf(spotify)}, {1, answerOf(musicbrainz)}, {2, answerOf(discogs)}};
        const MatchReports::Report report = search(fileRecord(QStringLiteral("Song"), QStringLiteral("Band")));
        QCOMPARE(report.info.genre, genre);
    }

    // --- the orchestration -------------------------------------------------------

    // A file in the tag cache is answered from it at once: no request, no
    // source.
    void cacheHit_data()
    {
        QTest::addColumn<QString>("lyricsPath");
        QTest::addColumn<int>("state");
        QTest::newRow("without lyrics") << "" << int(StateMissing);
        QTest::newRow("with lyrics") << "/music/song.lrc" << int(StateMatched);
    }

    void cacheHit()
    {
        QFETCH(QString, lyricsPath);
        QFETCH(int, state);
        // The row holds track number and count as one text, "4/11", which the report must give
        // back as two fields. Path, not title or artist, links the row to the record below, whose
        // tags are different on purpose.
        QVERIFY(ID3Database::insertID3Record(QStringLiteral("Cached Title"), QStringLiteral("00:03:10"), QStringLiteral("1999"),
                                             QStringLiteral("Cached Artist"), QStringLiteral("Cached Album"),
                                             QStringLiteral("/music/cached.mp3"), QStringLiteral("/snapshots/c.png"),
                                             QStringLiteral("Soul"), QStringLiteral("4/11")));
        // The row was written to the table directly, so the cache is loaded again before the
        // search looks for it.
        ID3DataManage::instance()->getAllID3Cache();

        ID3Info record = fileRecord(QStringLiteral("Title (Live)"), QStringLiteral("Artist"));
        record.path = QStringLiteral("/music/cached.mp3");
        record.lyricsPath = lyricsPath;
        MatchReports reports;
        ID3SearchTask task(record);
        task.searchAll();
        // Checked with no turn of the event loop in between: the report must come inside
        // searchAll().
        QCOMPARE(reports.count.load(), 1);
        const ID3Info info = reports.reports.first().info;
        QCOMPARE(info.title, QStringLiteral("Cached Title"));
        QCOMPARE(info.artist, QStringLiteral("Cached Artist"));
        QCOMPARE(info.album, QStringLiteral("Cached Album"));
        QCOMPARE(info.date, QStringLiteral("1999"));
        QCOMPARE(info.genre, QStringLiteral("Soul"));
        QCOMPARE(info.localCover, QStringLiteral("/snapshots/c.png"));
        QCOMPARE(info.trackMin, QStringLiteral("4"));
        QCOMPARE(info.trackMax, QStringLiteral("11"));
        QCOMPARE(info.result, int(ResultFound));
        QCOMPARE(int(info.state), state);
        // The imported artist is set on the way to the sources, which a cache hit does not take.
        QCOMPARE(info.importedArtist, QString());

        // Gives a wrongly started search time to build a source, send a request or report twice
        // before the checks below.
        QTest::qWait(100);
        QCOMPARE(reports.count.load(), 1);
        QVERIFY(m_built.isEmpty());
        QCOMPARE(server().requests().size(), 0);
    }

    // With the real sources and no answer from any catalogue, the choice runs
    // once, at the time-out, and every request still out is cancelled. The
    // title and artist prepared before the fan-out are reported all the same.
    void noAnswersUntilTimeout()
    {
        ID3SearchTask::setSourceFactory(nullptr);
        ID3SearchTask::setSearchAllTimeoutMs(400);
        server().route("POST", kYouTubeMusic,
                       HttpResponse::json(musicSearchAnswer(QStringLiteral("Real Song [Official Video]|The Band"))));
        server().route("GET", QStringLiteral("/spotify/v1/search"), neverAnswers());
        server().route("GET", QStringLiteral("/discogs/database/search"), neverAnswers());
        // Points the tool at a file that does not exist, so an fpcalc installed on the machine
        // cannot take part.
        set_tool_path_override(QStringLiteral("fpcalc"), m_tools.filePath(QStringLiteral("no-such-fpcalc")));
        // The record names no audio file: the fingerprint step gives up at once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[id3\\] no song to fingerprint:")));

        MatchReports reports;
        ID3SearchTask task(fileRecord(QStringLiteral("real song (live)"), QStringLiteral("the band")));
        // Started before searchAll(), so the time spent on the music site can only lengthen the
        // measured span and not make the lower bound below fail.
        QElapsedTimer clock;
        clock.start();
        task.searchAll();
        QCOMPARE(reports.count.load(), 0);
        QVERIFY(server().waitForRequests(QStringLiteral("/spotify/v1/search")));
        QVERIFY(server().waitForRequests(QStringLiteral("/discogs/database/search")));
        QCOMPARE(reports.count.load(), 0);
        QVERIFY(QTest::qWaitFor([&] { return reports.count.load() > 0; }, 10000));
        // A coarse timer may fire up to 5 % early.
        QVERIFY(clock.elapsed() >= 370);

        const ID3Info info = reports.reports.first().info;
        QCOMPARE(info.state, StateFailed);
        QCOMPARE(info.result, int(ResultNone));
        // The found title is cleaned too: the bracketed part goes and the space before it stays.
        // The artist takes the found spelling, and the imported one keeps the file's.
        QCOMPARE(info.title, QStringLiteral("Real Song "));
        QCOMPARE(info.artist, QStringLiteral("The Band"));
        QCOMPARE(info.importedArtist, QStringLiteral("the band"));
        QCOMPARE(task.record().state, StateFailed);

        // The two requests that were out are cancelled; nothing reports again.
        QTRY_COMPARE(server().openConnections(), 0);
        QTest::qWait(300);
        QCOMPARE(reports.count.load(), 1);
        const QList<HttpRequest> asked = server().requests(kYouTubeMusic);
        QCOMPARE(asked.size(), 1);
        // The site is asked with the cleaned title, trailing space included, and not with "real
        // song (live)".
        QCOMPARE(QJsonDocument::fromJson(asked.first().body).object().value(QStringLiteral("query")).toString(),
                 QStringLiteral("real song "));
    }

    // Sources that report after the time-out (an aborted source reports at
    // once) are no longer heard; a late call of the slot changes nothing.
    void reportsAfterTimeout()
    {
        ID3SearchTask::setSearchAllTimeoutMs(300);
        m_answers = {{0, reports(QStringLiteral("artist,cover"))}, {1, Answer{}}, {2, Answer{}}};
        // Shared pointers because a QSignalSpy cannot be copied into a list. Each spy is attached
        // in the factory, before search() runs, so it cannot miss a report.
        QList<std::shared_ptr<QSignalSpy>> spies;
        const QString silentUrl = server().url() + kSilent;
        ID3SearchTask::setSourceFactory([&](int source, const ID3Info &record) -> ISearchImpl * {
            auto *impl = new CannedSource(source, record, m_answers.value(source), silentUrl);
            m_sources << impl;
            spies << std::make_shared<QSignalSpy>(impl, &ISearchImpl::searchFinished);
            return impl;
        });

        MatchReports reports;
        ID3SearchTask task(fileRecord(QStringLiteral("Song"), QStringLiteral("Band")));
        task.searchAll();
        QVERIFY(QTest::qWaitFor([&] { return reports.count.load() > 0; }, 10000));
        QCOMPARE(spies.size(), 3);
        // One signal each: source 0 from its answer, the two silent ones from having their
        // requests aborted at the time-out.
        for (const auto &spy : spies)
            QCOMPARE(spy->count(), 1);
        const ID3Info reported = reports.reports.first().info;
        QCOMPARE(reported.source, 0);
        QCOMPARE(reported.artist, QStringLiteral("Artist 0"));

        // Three more calls are as many as there are sources, so a task that went on counting would
        // see a complete set and choose again. The call of onTimeout() tries the other way to a
        // second choice.
        task.onSearchFinished();
        task.onSearchFinished();
        task.onSearchFinished();
        task.onTimeout();
        QTest::qWait(100);
        QCOMPARE(reports.count.load(), 1);
        QCOMPARE(task.record().artist, reported.artist);
        QCOMPARE(task.record().state, StateMatched);
    }

    // Sources that all report inside search() end the search there; the
    // time-out is never armed.
    void reportsInsideSearch()
    {
        m_answers = {{0, Answer{Answer::Reports, QStringLiteral("artist,cover"), -1}},
                     {1, Answer{Answer::Fails, QString(), -1}},
                     {2, Answer{Answer::Fails, QString(), -1}}};
        ID3SearchTask::setSearchAllTimeoutMs(200);
        MatchReports reports;
        ID3SearchTask task(fileRecord(QStringLiteral("Song"), QStringLiteral("Band")));
        task.searchAll();
        QVERIFY(QTest::qWaitFor([&] { return reports.count.load() > 0; }, 5000));
        // Twice the time-out, so a timer that had been armed would have fired by now and shown up
        // as a second report.
        QTest::qWait(400);
        QCOMPARE(reports.count.load(), 1);
        QCOMPARE(reports.reports.first().info.source, 0);
    }

    // The fingerprint source deleted at the time-out while its fpcalc run is
    // still going is freed only after the run.
    void fingerprintRunningAtTimeout()
    {
        ID3SearchTask::setSearchAllTimeoutMs(200);
        // Well above the script's 2 seconds, so the run ends by itself and is not stopped by its
        // own limit.
        MusicbrainzSearchImpl::setFpcalcTimeoutMs(8000);
        // Both network sources end early without a match, which leaves the fingerprint run as the
        // only thing still going at the time-out.
        server().route("GET", QStringLiteral("/spotify/v1/search"), HttpResponse::text(500, "busy"));
        server().route("GET", QStringLiteral("/discogs/database/search"), HttpResponse::json(R"({"results":[]})"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("song.mp3"));
        // The file has to exist, otherwise the fingerprint step gives up before it starts the
        // script.
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(file));
        const QString ended = file + QStringLiteral(".ended");
        const QString fpcalc = m_tools.filePath(QStringLiteral("slow-fpcalc"));
        // The script marks its end by creating a file named after its second argument, the audio
        // path, which is the name held in "ended". The mark is made only after the sleep, so its
        // presence shows that the run had finished.
        QVERIFY(writeScript(fpcalc, "sleep 2\ntouch \"$2.ended\"\necho '{\"duration\": 9, \"fingerprint\": \"AQAA\"}'\n"));
        set_tool_path_override(QStringLiteral("fpcalc"), fpcalc);

        // The real sources, watched as they are freed.
        int freed = 0;
        bool endedBeforeFree = false;
        ID3SearchTask::setSourceFactory([&](int source, const ID3Info &record) -> ISearchImpl * {
            ISearchImpl *impl = nullptr;
            if (source == ID3SearchTask::SourceSpotify)
                impl = new SpotifySearchImpl(record);
            else if (source == ID3SearchTask::SourceMusicbrainz)
                impl = new MusicbrainzSearchImpl(record);
            else
                impl = new DiscogsSearchImpl(record);
            // Looks for the mark at the moment the source is destroyed. The lambda refers to
            // locals of this test, which is why the test waits for all three to be freed before it
            // returns.
            connect(impl, &QObject::destroyed, this, [&, source] {
                ++freed;
                if (source == ID3SearchTask::SourceMusicbrainz)
                    endedBeforeFree = QFile::exists(ended);
            });
            m_sources << impl;
            return impl;
        });

        MatchReports reports;
        bool endedAtReport = true;
        // Context of the connection below. It is destroyed with the test's other locals and ends
        // the connection, so a later report does not reach a variable that is gone.
        QObject context;
        connect(ID3DataManage::instance(), &ID3DataManage::sSearchID3Finish, &context,
                [&] { endedAtReport = QFile::exists(ended); });
        ID3Info record = fileRecord(QStringLiteral("Song"), QStringLiteral("Band"));
        record.path = file;
        ID3SearchTask task(record);
        task.searchAll();
        QVERIFY(QTest::qWaitFor([&] { return reports.count.load() > 0; }, 10000));
        QCOMPARE(reports.reports.first().info.state, StateFailed);
        // At the report, about 200 ms in, the script is still asleep: the time-out does not wait
        // for the run.
        QVERIFY(!endedAtReport);
        QTRY_COMPARE_WITH_TIMEOUT(freed, 3, 15000);
        QVERIFY(endedBeforeFree);
        // The worker must have left the thread pool too, so that nothing of this run goes on into
        // the next test.
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    }

    // A task deleted while its sources are out frees them.
    void taskDeletedMidSearch()
    {
        // Two sources with open requests and one with a pending timer, so both kinds of unfinished
        // work are present when the task is deleted.
        m_answers = {{0, Answer{}}, {1, Answer{}}, {2, reports(QStringLiteral("artist,cover"), 5000)}};
        MatchReports reports;
        auto *task = new ID3SearchTask(fileRecord(QStringLiteral("Song"), QStringLiteral("Band")));
        task->searchAll();
        // The sources are built only after the music site has answered, hence the wait. The two
        // requests must also have reached the server, or the check for closed connections would
        // prove nothing.
        QTRY_COMPARE(m_sources.size(), 3);
        QVERIFY(server().waitForRequests(kSilent, 2));
        delete task;
        QTRY_VERIFY(std::all_of(m_sources.cbegin(), m_sources.cend(), [](const QPointer<ISearchImpl> &p) { return p.isNull(); }));
        QTRY_COMPARE(server().openConnections(), 0);
        QCOMPARE(reports.count.load(), 0);
    }

    // --- title and artist before the fan-out ----------------------------------

    void preparedTitleAndArtist_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("hitTitle"); // empty: the music site fails
        QTest::addColumn<QString>("hitArtist");
        QTest::addColumn<QString>("reportedTitle");
        QTest::addColumn<QString>("reportedArtist");

        QTest::newRow("nothing found: cleaned title, artist kept")
            << "Song (Live) [Remix]" << "A - & B" << "" << "" << "Song  " << "A - & B";
        QTest::newRow("nothing found, no artist") << "Song" << "" << "" << "" << "Song" << "";
        // Tags and brackets are removed with what is inside them: "Song <b>Live</b> (2019)"
        // becomes "Song Live " with the last space kept.
        QTest::newRow("found title cleaned again, found artist taken when there was none")
            << "song" << "" << "Song <b>Live</b> (2019)" << "Band" << "Song Live " << "Band";
        QTest::newRow("close artist replaced by the found one")
            << "Song" << "the band" << "Song" << "The Band" << "Song" << "The Band";
        QTest::newRow("unlike artist kept") << "Song" << "Zed" << "Song" << "Quux" << "Song" << "Zed";
        // The artist as a whole is too unlike the found one, but its middle part is close enough.
        // That part is reported in the file's spelling, not the found one.
        QTest::newRow("one part of a far artist matching the found one")
            << "Song" << "Zzzzzzzzzzzz&Abc&Zzzzzzzzzzzz" << "Song" << "ABCdefghijkl" << "Song" << "Abc";
    }

    void preparedTitleAndArtist()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, hitTitle);
        QFETCH(QString, hitArtist);
        QFETCH(QString, reportedTitle);
        QFETCH(QString, reportedArtist);
        if (!hitTitle.isEmpty())
            server().route("POST", kYouTubeMusic, HttpResponse::json(musicSearchAnswer(hitTitle + QLatin1Char('|') + hitArtist)));
        // With every source failing no answer overwrites the tags, so the report shows title and
        // artist just as they were prepared.
        m_answers = {{0, fails()}, {1, fails()}, {2, fails()}};

        const MatchReports::Report report = search(fileRecord(title, artist));
        QCOMPARE(report.info.title, reportedTitle);
        QCOMPARE(report.info.artist, reportedArtist);
        QCOMPARE(report.info.importedArtist, artist);
        QCOMPARE(report.info.state, StateFailed);
    }

    // --- text helpers --------------------------------------------------------------

    void formatTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("brackets") << "Song (Live) [Remix]" << "Song  ";
        QTest::newRow("angle brackets") << "Caf\u00e9 <b>Ol\u00e9</b>" << "Caf Ol";
        // The match runs from the first opening bracket to the nearest closing one, so "((a)" goes
        // and "b) c" is left. The stray bracket then falls to the removal of punctuation.
        QTest::newRow("shortest bracket") << "((a)b) c" << "b c";
        QTest::newRow("unclosed bracket") << "Song (Live" << "Song Live";
        QTest::newRow("punctuation") << "Don't Stop-Me, Now!" << "Dont StopMe Now";
        QTest::newRow("ASCII white space kept") << "a\tb\nc  d\r" << "a\tb\nc  d\r";
        QTest::newRow("Hangul and kana removed") << QStringLiteral("Hangul \uB178\uB798 \u3046\u305F") << "Hangul  ";
        QTest::newRow("CJK ideographs kept") << QStringLiteral("\u6B4C\u66F2 01") << QStringLiteral("\u6B4C\u66F2 01");
        // The last ideograph kept is U+9FA5; the next code point is removed.
        QTest::newRow("beyond the ideograph range") << QStringLiteral("\u4E00\u9FA5\u9FA6") << QStringLiteral("\u4E00\u9FA5");
        QTest::newRow("non-breaking space and emoji") << QStringLiteral("a\u00A0b \U0001F3B5") << "ab ";
        QTest::newRow("under_score") << "snake_case" << "snake_case";
    }

    void formatTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, cleaned);
        // Changes the string it is given, so the test compares the same variable afterwards.
        ID3SearchTask::formatTitle(title);
        QCOMPARE(title, cleaned);
    }

    void normalizeArtist_data()
    {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("normalized");
        // Each separator becomes a comma, giving ",A,,B,". Runs are then joined and the comma at
        // each end is dropped, which leaves "A,B".
        QTest::newRow("separators at both ends") << "-A&&B/" << "A,B";
        QTest::newRow("spaces kept") << "A / B" << "A , B";
        QTest::newRow("wide separators") << QStringLiteral("A\u3001B\uFF0CC|D") << "A,B,C,D";
        QTest::newRow("comma runs") << "A,,,B" << "A,B";
        // The outer spaces are trimmed before the commas. The next row shows the result of that
        // order: spaces that come to light once the commas are gone stay.
        QTest::newRow("one comma trimmed each end") << " ,A, " << "A";
        QTest::newRow("spaces inside the ends stay") << ", A ," << " A ";
        QTest::newRow("empty") << "" << "";
    }

    void normalizeArtist()
    {
        QFETCH(QString, artist);
        QFETCH(QString, normalized);
        QCOMPARE(ID3SearchTask::normalizeArtist(artist), normalized);
    }

    void calculateID3Score_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<float>("weight");
        QTest::addColumn<int>("score");
        const QString complete = QStringLiteral("artist,album,genre,date,cover,min,max");
        QTest::newRow("complete x 0.6") << complete << 0.6f << 22;
        QTest::newRow("complete x 1.0") << complete << 1.0f << 37;
        // 10 + 8 + 5, the sum the first row of choice relies on.
        QTest::newRow("artist, album, cover") << "artist,album,cover" << 1.0f << 23;
        QTest::newRow("cover x 0.8") << "cover" << 0.8f << 4;
        QTest::newRow("cover x 0.6") << "cover" << 0.6f << 3;
        QTest::newRow("title does not count") << "title=Song" << 1.0f << 0;
        // 37 x -0.6 is -22.2. Cutting gives -22, where rounding down would give -23.
        QTest::newRow("towards zero, not down") << complete << -0.6f << -22;
    }

    void calculateID3Score()
    {
        QFETCH(QString, fields);
        QFETCH(float, weight);
        QFETCH(int, score);
        ID3Info info;
        // The values do not matter, only which fields are filled, so any source number would do.
        fill(info, fields, 1);
        QCOMPARE(ID3SearchTask::calculateID3Score(info, weight), score);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code is included here,
// after the full declaration.
SONGVANE_TEST_MAIN(TestMetadataSearch)
#include "tst_metadatasearch.moc"
