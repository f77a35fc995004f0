// The song lookup in the lyrics server's song list: the keyword, the
// candidates compared with the file, the best title, and the answers that
// change nothing.
#include "lyrics/ID3SearchTask.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>

namespace {
const QString kSongs = QStringLiteral("/lyrics/songs");

// The id of 5 differs from the -1 that a found song carries, so the file's record and the best
// match cannot be mistaken for each other.
ID3Info fileRecord(const QString &artist)
{
    ID3Info info;
    info.id = 5;
    info.title = QStringLiteral("Blue Moon");
    info.artist = artist;
    info.album = QStringLiteral("Night Songs");
    return info;
}

// The artists are a list of two, of which the lookup is expected to keep only the first.
QJsonObject song(const QString &title, const QString &artist, const QString &album)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("artist"), QJsonArray{artist, QStringLiteral("Second Artist")}},
                       {QStringLiteral("album"), album},
                       {QStringLiteral("cover"), QStringLiteral("http://127.0.0.1:1/") + title + QStringLiteral(".jpg")},
                       {QStringLiteral("date"), QStringLiteral("2011-02-03")}};
}

QByteArray songList(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

// requestDEZE() blocks until the answer has come or the wait is over, so the tests read its
// outputs right after the call and need no signal spy. It has two outputs: the record in
// bestSongInfo() and the text passed by reference, which is the best title without its bracketed
// parts. The tests check both, since an answer may replace them or has to leave them alone.
class TestSongLookup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CatalogueServer> m_catalogue;
    TestHttpServer &server() { return *m_catalogue->server; }

private slots:
    void init()
    {
        m_catalogue = std::make_unique<CatalogueServer>();
        ID3SearchTask::setSongLookupWaitMs(5000);
    }
    // The wait is shared by all tasks and nothingChanges() shortens it to 300 ms, so it is put
    // back even when a check there has failed.
    void cleanup()
    {
        m_catalogue.reset();
        ID3SearchTask::setSongLookupWaitMs(5000);
    }

    void keyword_data()
    {
        QTest::addColumn<QString>("recordArtist");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("keyword");
        // The artist in the record decides only whether an artist is added at all; the one that is
        // added comes from the argument. With an empty argument the dash remains, giving "Blue-".
        QTest::newRow("artist in the record") << "Band" << "Other Band" << "Blue-Other Band";
        QTest::newRow("empty artist argument") << "Band" << "" << "Blue-";
        QTest::newRow("no artist in the record: the title alone") << "" << "Other Band" << "Blue";
    }

    void keyword()
    {
        QFETCH(QString, recordArtist);
        QFETCH(QString, artist);
        QFETCH(QString, keyword);
        // The list is empty because only the request matters here.
        server().route("GET", kSongs, HttpResponse::json(songList(QJsonArray())));
        ID3SearchTask task(fileRecord(recordArtist));
        QString text = QStringLiteral("Blue");
        task.requestDEZE(QStringLiteral("Blue"), artist, text);

        // Can be read without waiting, as the lookup has already had its answer.
        const HttpRequest request = server().requests(kSongs).first();
        const auto items = request.query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first(), qMakePair(QStringLiteral("keyword"), keyword));
    }

    // Only the first six objects of "data" are candidates; elements that are
    // not objects do not count.
    void firstSixCompared()
    {
        // These two elements shift the songs: song 4 is the sixth element and song 8 the tenth.
        // Counted as objects, song 4 is among the first six and song 8 is not.
        QJsonArray data{QStringLiteral("not a song"), 42};
        for (int i = 1; i <= 10; ++i) {
            if (i == 4)
                data.append(song(QStringLiteral("Blue Moon (Live)"), QStringLiteral("Band"), QStringLiteral("Day")));
            else if (i == 8)
                data.append(song(QStringLiteral("Blue Moon"), QStringLiteral("Band"), QStringLiteral("Night Songs")));
            else
                data.append(song(QStringLiteral("Track %1").arg(i), QStringLiteral("Nobody %1").arg(i),
                                 QStringLiteral("Album %1").arg(i)));
        }
        server().route("GET", kSongs, HttpResponse::json(songList(data)));

        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        QString text = QStringLiteral("Blue Moon");
        task.requestDEZE(QStringLiteral("Blue Moon"), QStringLiteral("Band"), text);

        const ID3Info best = task.bestSongInfo();
        // The best title keeps its bracketed part; only the text loses it, which turns "Blue Moon
        // (Live)" into "Blue Moon".
        QCOMPARE(best.title, QStringLiteral("Blue Moon (Live)"));
        QCOMPARE(best.artist, QStringLiteral("Band"));
        QCOMPARE(best.album, QStringLiteral("Day"));
        QCOMPARE(best.cover, QStringLiteral("http://127.0.0.1:1/Blue Moon (Live).jpg"));
        QCOMPARE(best.date, QStringLiteral("2011-02-03"));
        // A found song gets 1 for both track numbers, although the answer has none. An empty list
        // leaves them empty, as bestText() checks.
        QCOMPARE(best.trackMin, QStringLiteral("1"));
        QCOMPARE(best.trackMax, QStringLiteral("1"));
        QCOMPARE(best.id, -1);
        QCOMPARE(text, QStringLiteral("Blue Moon"));
        // The task's own record is not touched.
        QCOMPARE(task.record().title, QStringLiteral("Blue Moon"));
        QCOMPARE(task.record().album, QStringLiteral("Night Songs"));
    }

    void bestText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bestTitle");

        // An empty list is still a valid answer and clears the text, unlike the answers in
        // nothingChanges().
        QTest::newRow("empty data: default record and empty text") << QByteArray("[]") << "" << "";
        QTest::newRow("bracketed part and blanks removed")
            << QByteArray(R"([{"title":"Song (Live Version) "}])") << "Song" << "Song (Live Version) ";
        // Removing both brackets leaves blanks at the start and two in the middle. Only the outer
        // ones are trimmed, so "Song  x" keeps its double blank.
        QTest::newRow("every bracketed part")
            << QByteArray(R"([{"title":" (Intro) Song (Live) x"}])") << "Song  x" << " (Intro) Song (Live) x";
        // An artist given as a plain string is ignored, but the song itself still counts.
        QTest::newRow("artist not an array")
            << QByteArray(R"([{"title":"Song","artist":"Band"}])") << "Song" << "Song";
    }

    void bestText()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QFETCH(QString, bestTitle);
        server().route("GET", kSongs, HttpResponse::json(songList(QJsonDocument::fromJson(data).array())));
        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        QString out = QStringLiteral("Song");
        task.requestDEZE(QStringLiteral("Song"), QStringLiteral("Band"), out);
        QCOMPARE(out, text);
        QCOMPARE(task.bestSongInfo().title, bestTitle);
        QCOMPARE(task.bestSongInfo().artist, QString());
        if (bestTitle.isEmpty())
            QCOMPARE(task.bestSongInfo().trackMin, QString());
    }

    // After a first lookup found a song, answers that are no song list leave
    // both outputs as they were.
    void nothingChanges_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        // The body would be a valid find, so only the status can keep it from being used.
        QTest::newRow("HTTP 500 with a song list") << 500 << songList(QJsonArray{song("X", "Y", "Z")}) << 0;
        QTest::newRow("HTTP 404") << 404 << QByteArray("{}") << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0;
        QTest::newRow("JSON array") << 200 << QByteArray("[]") << 0;
        QTest::newRow("no data") << 200 << QByteArray(R"({"code":200})") << 0;
        QTest::newRow("data an object") << 200 << QByteArray(R"({"code":200,"data":{"title":"X"}})") << 0;
        QTest::newRow("answers after the wait") << 200 << songList(QJsonArray{song("X", "Y", "Z")}) << 60000;
    }

    void nothingChanges()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        // The first lookup fills the outputs with known values; without it, unchanged could not be
        // told from empty.
        server().route("GET", kSongs, HttpResponse::json(songList(QJsonArray{song("Blue Moon", "Band", "Night")})));
        ID3SearchTask task(fileRecord(QStringLiteral("Band")));
        QString text = QStringLiteral("Blue Moon");
        task.requestDEZE(QStringLiteral("Blue Moon"), QStringLiteral("Band"), text);
        QCOMPARE(task.bestSongInfo().album, QStringLiteral("Night"));

        HttpResponse response = HttpResponse::json(body, status);
        response.delayMs = delayMs;
        server().route("GET", kSongs, response);
        // The lookup waits for an answer that comes at once; one that comes
        // only after its wait is not waited for. A busy machine may take
        // a while to send the request: the late answer is a minute away,
        // and the lookup must end well before its usual wait (5 s).
        if (delayMs > 0)
            ID3SearchTask::setSongLookupWaitMs(300);
        // Differs from the title and from an empty text, so both a new find and a clearing would
        // show.
        text = QStringLiteral("kept");
        QElapsedTimer clock;
        clock.start();
        task.requestDEZE(QStringLiteral("Blue Moon"), QStringLiteral("Band"), text);
        // Ending before 4 s shows that the shortened wait was used and not the usual 5 s. The
        // other rows count two requests, the first lookup and this one; the late row does not, as
        // its request may not have arrived yet.
        if (delayMs > 0)
            QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        else
            QCOMPARE(server().requestCount(kSongs), 2);
        QCOMPARE(text, QStringLiteral("kept"));
        QCOMPARE(task.bestSongInfo().album, QStringLiteral("Night"));
        QCOMPARE(task.bestSongInfo().title, QStringLiteral("Blue Moon"));
    }
};

SONGVANE_TEST_MAIN(TestSongLookup)
#include "tst_songlookup.moc"
