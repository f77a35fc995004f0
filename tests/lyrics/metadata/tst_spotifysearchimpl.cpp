// The catalogue-API source: the search request, the choice among the tracks,
// the genre from the recording catalogue, the cover, and the album lookup.
#include "core/StoragePath.h"
#include "lyrics/metadata/SpotifySearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>

namespace {
// These three paths serve as both route keys and request filters on the test server, so each must
// match the path the source asks for.
const QString kSearch = QStringLiteral("/spotify/v1/search");
// The trailing slash is what tells the genre search from the country query in kCountry, so the two
// can be routed and counted apart.
const QString kGenreSearch = QStringLiteral("/musicbrainz/ws/2/recording/");
const QString kCountry = QStringLiteral("/musicbrainz/ws/2/recording");
const QString kFailed = QStringLiteral("id3_auto_match_failed");

// Builds one track as the catalogue would list it. The album id and the ISRC are derived from the
// arguments, so a test can tell which track was chosen: album "Best Of" gives "alb-Best Of", and
// name "My Song" gives "ISRC-My Song". Disc 2, 12 tracks and the release date are the same for
// each track.
QJsonObject track(const QString &name, const QStringList &artists, const QString &album, const QString &cover,
                  int number = 4)
{
    QJsonArray artistList;
    for (const QString &artist : artists)
        artistList.append(QJsonObject{{QStringLiteral("name"), artist}});
    // An empty cover leaves "images" in place as an empty array instead of dropping the member;
    // candidateWithoutImages() depends on that form.
    QJsonArray images;
    if (!cover.isEmpty())
        images.append(QJsonObject{{QStringLiteral("url"), cover}, {QStringLiteral("height"), 640}});
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("artists"), artistList},
        {QStringLiteral("track_number"), number},
        {QStringLiteral("disc_number"), 2},
        {QStringLiteral("external_ids"), QJsonObject{{QStringLiteral("isrc"), QStringLiteral("ISRC-") + name}}},
        {QStringLiteral("album"), QJsonObject{{QStringLiteral("name"), album},
                                              {QStringLiteral("id"), QStringLiteral("alb-") + album},
                                              {QStringLiteral("release_date"), QStringLiteral("2001-05-06")},
                                              {QStringLiteral("total_tracks"), 12},
                                              {QStringLiteral("images"), images}}}};
}

// Wraps the items as "tracks" / "items", the nesting the source reads. With no items it is still a
// well-formed answer, which ends a search with result 2.
QByteArray searchReply(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("tracks"), QJsonObject{{QStringLiteral("items"), items}}}})
        .toJson(QJsonDocument::Compact);
}

// Stands for what is known of a file before the search. The source builds its query from this
// title and artist, and weighs the tracks found against them.
ID3Info fileRecord(const QString &title, const QString &artist)
{
    ID3Info info;
    info.order = 7;
    info.title = title;
    info.artist = artist;
    return info;
}
} // namespace

// Each test sets its routes, builds a source from fileRecord(), spies on searchFinished, starts
// search() or getAlbumLabel() and then reads the outcome from getID3(). One local server plays the
// track catalogue, the recording catalogue and the cover host, so routes must be in place before
// the source starts. The token is static in SpotifySearchImpl and therefore shared by all sources;
// init() and cleanup() set and clear it around each test.
class TestSpotifySearchImpl : public QObject
{
    Q_OBJECT

private:
    // Made anew for each test and each data row, so routes and recorded requests never carry over.
    // It is null outside init() and cleanup(), so url() and server() may only be used in between.
    std::unique_ptr<CatalogueServer> m_catalogue;

    // Cover addresses in the replies must be absolute and point at this server, otherwise the
    // download would leave the test.
    QString url(const QString &path) const { return m_catalogue->server->url() + path; }
    TestHttpServer &server() { return *m_catalogue->server; }

    // A genre search that finds "rec-1", whose artist has the genre given.
    void routeGenre(const QString &genre)
    {
        // Only "rec-1" gets a lookup route below, so the source has to follow the first recording.
        // The second is there to show that it is passed over.
        server().route("GET", kGenreSearch,
                       HttpResponse::json(R"({"recordings":[{"id":"rec-1","title":"x"},{"id":"rec-2"}]})"));
        // The first genre with a name counts.
        QJsonArray genres{QJsonObject{{QStringLiteral("name"), QString()}}};
        // With "synth-pop" the list becomes "", "synth-pop", "later" and the middle one is
        // expected. With an empty argument only the nameless entry stays, so the lookup succeeds
        // but yields no genre.
        if (!genre.isEmpty()) {
            genres.append(QJsonObject{{QStringLiteral("name"), genre}});
            genres.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("later")}});
        }
        // The genres hang on the credited artist, not on the recording itself, so the source has
        // to go through "artist-credit" to reach them.
        const QJsonObject artist{{QStringLiteral("name"), QStringLiteral("A")}, {QStringLiteral("genres"), genres}};
        server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/rec-1"),
                       HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("artist-credit"),
                                                                     QJsonArray{QJsonObject{{QStringLiteral("artist"), artist}}}}})
                                              .toJson()));
    }

private slots:
    // Runs once, before the first server exists. searchFailures() counts analytics events.
    void initTestCase() { CatalogueServer::enableAnalytics(); }
    void init()
    {
        m_catalogue = std::make_unique<CatalogueServer>();
        // Set before any source is built, because the requests take the token from this static
        // member. queryText() and albumLabel() expect this very value after "Bearer ".
        SpotifySearchImpl::m_token = QStringLiteral("tok-1");
    }
    void cleanup()
    {
        m_catalogue.reset();
        SpotifySearchImpl::m_token.clear();
    }

    // The artist part brings its own leading space, which is why a missing title gives
    // "%20artist:Adele" while a missing artist leaves no trailing space. In "AC/DC & Co" the slash
    // becomes %2F, the ampersand %26 and each space %20, but the colons after "track" and "artist"
    // stay plain.
    void queryText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QByteArray>("q");
        QTest::newRow("title and artist") << "Hello World" << "AC/DC & Co" << QByteArray("track:Hello%20World%20artist:AC%2FDC%20%26%20Co");
        QTest::newRow("no title") << "" << "Adele" << QByteArray("%20artist:Adele");
        QTest::newRow("no artist") << "Song" << "" << QByteArray("track:Song");
        QTest::newRow("neither") << "" << "" << QByteArray("");
        // The letter outside ASCII becomes its two UTF-8 bytes, %C3%A9, while - . _ and ~ stay as
        // they are. The plus must turn into %2B, since a bare plus in a query can be read as a
        // space.
        QTest::newRow("unreserved and UTF-8") << QStringLiteral("a-b.c_d~\u00e9") << "x+y"
                                              << QByteArray("track:a-b.c_d~%C3%A9%20artist:x%2By");
    }

    // The query text is encoded once, never twice, and the token of the
    // moment is sent.
    void queryText()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QByteArray, q);
        // An answer without tracks is enough: only the request matters here, and the failed search
        // still emits searchFinished.
        server().route("GET", kSearch, HttpResponse::json(searchReply({})));

        SpotifySearchImpl source(fileRecord(title, artist));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        // Read before the event loop runs again, so the value cannot come from the answer.
        QCOMPARE(source.getID3().source, 0);
        QVERIFY(waitFinished(finished));
        // The raw target is compared below, not a decoded query. Decoding could hide a double
        // encoding, where a space would arrive as %2520 instead of %20.
        const HttpRequest request = server().requests(kSearch).first();
        // An empty query text goes out as "q" alone.
        QCOMPARE(request.target, "/spotify/v1/search?q" + (q.isEmpty() ? QByteArray() : "=" + q)
                                     + "&limit=5&offset=0&type=track");
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
    }

    // Result 1 stands for a failed transfer or for JSON without a "tracks" object; result 2 for an
    // answer that gives no items. Text that is not JSON at all counts as the second kind, so
    // "<html>" ends with 2 while "[1,2]" ends with 1.
    void searchFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::newRow("no tracks found") << 200 << searchReply({}) << 2;
        QTest::newRow("refused (HTTP 401)") << 401 << QByteArray(R"({"error":{"status":401}})") << 1;
        QTest::newRow("server error") << 500 << QByteArray("oops") << 1;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 2;
        QTest::newRow("no \"tracks\"") << 200 << QByteArray(R"({"albums":{}})") << 1;
        QTest::newRow("JSON array") << 200 << QByteArray("[1,2]") << 1;
        QTest::newRow("\"items\" not an array") << 200 << QByteArray(R"({"tracks":{"items":{}}})") << 2;
        // The padding alone is 5,242,880 bytes, wrapped in an otherwise valid answer with no
        // items. Were it read in full, the result would be 2 as in the first row, so the expected
        // 1 shows that the size stopped it.
        QByteArray big = QByteArray("{\"tracks\":{\"items\":[]},\"padding\":\"") + QByteArray(5 * 1024 * 1024, 'x') + "\"}";
        // Past the cap of an answer: a failed transfer, as a server error.
        QTest::newRow("5 MB of JSON") << 200 << big << 1;
    }

    void searchFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        server().route("GET", kSearch, HttpResponse::json(body, status));

        SpotifySearchImpl source(fileRecord(QStringLiteral("Song"), QStringLiteral("Artist")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, result);
        QCOMPARE(source.getID3().state, StateFailed);
        // Polled, because the event travels to the server on its own and may arrive after
        // searchFinished.
        QTRY_COMPARE(m_catalogue->events(kFailed), 1);
        // Leaves time for a stray second searchFinished to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        // A failed track search must stop there and not go on to the genre step.
        QCOMPARE(server().requestCount(kGenreSearch), 0);
    }

    // An empty token is sent as it is; the refusal ends as a failed request.
    void emptyToken()
    {
        // Undoes the token that init() has just set.
        SpotifySearchImpl::m_token.clear();
        // The refusal comes only if the header is exactly "Bearer". Any other header gets an empty
        // track list and would end with result 2, so the result of 1 below also proves what was
        // sent.
        server().route("GET", kSearch, [](const HttpRequest &request) {
            return request.header("Authorization") == "Bearer" ? HttpResponse::text(401, "no token")
                                                               : HttpResponse::json(searchReply({}));
        });
        SpotifySearchImpl source(fileRecord(QStringLiteral("Song"), QStringLiteral("Artist")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, 1);
    }

    void searchTimesOut()
    {
        // The server never replies, so only the time limit of the source itself can end this
        // search.
        server().route("GET", kSearch, neverAnswers());
        SpotifySearchImpl source(fileRecord(QStringLiteral("Song"), QStringLiteral("Artist")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        QElapsedTimer clock;
        // Started before search(), so the measured time covers the whole limit. The lower bound of
        // nine tenths leaves twice the 5 % by which the timer may be early.
        clock.start();
        source.search();
        // This wait has to be longer than kSearchTimeoutMs, or the test would give up before the
        // limit strikes.
        QVERIFY(waitFinished(finished, 15000));
        // The limit runs on a coarse timer, which may fire up to 5 % early.
        QVERIFY(clock.elapsed() >= SpotifySearchImpl::kSearchTimeoutMs * 9 / 10);
        QCOMPARE(source.getID3().result, 1);
        QCOMPARE(source.getID3().state, StateFailed);
    }

    // The whole road: the best of the tracks, the genre from the second
    // answer of the recording catalogue, the cover downloaded.
    void foundWithGenreAndCover()
    {
        const QString cover = url(QStringLiteral("/covers/best.jpg"));
        // A snapshot left by an earlier run would satisfy the cover step without a download, as
        // albumLabel() does on purpose.
        QFile::remove(StoragePath::urlSnapshotPath(cover));
        // The matching track stands second, so a source that just took the first item would fail
        // the title check. Its track number is 9 instead of the default 4, for the same reason.
        server().route("GET", kSearch,
                       HttpResponse::json(searchReply(
                           {track(QStringLiteral("Another Song"), {QStringLiteral("Nobody")}, QStringLiteral("B-Sides"),
                                  url(QStringLiteral("/covers/other.jpg"))),
                            track(QStringLiteral("My Song"), {QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy")},
                                  QStringLiteral("Best Of"), cover, 9)})));
        routeGenre(QStringLiteral("synth-pop"));
        server().route("GET", QStringLiteral("/covers/best.jpg"), HttpResponse::text(200, "jpeg", "image/jpeg"));

        SpotifySearchImpl source(fileRecord(QStringLiteral("My Song"), QStringLiteral("Ann")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));

        const ID3Info info = source.getID3();
        QCOMPARE(info.title, QStringLiteral("My Song"));
        // The record went in with "Ann" alone; the chosen track replaces that with all its
        // artists, joined by a comma and a space.
        QCOMPARE(info.artist, QStringLiteral("Ann, Bo, Cy"));
        QCOMPARE(info.album, QStringLiteral("Best Of"));
        // Only the year is kept of "2001-05-06".
        QCOMPARE(info.date, QStringLiteral("2001"));
        QCOMPARE(info.trackMin, QStringLiteral("9"));
        QCOMPARE(info.trackMax, QStringLiteral("12"));
        QCOMPARE(info.discNumber, QStringLiteral("2"));
        QCOMPARE(info.catalogAlbumId, QStringLiteral("alb-Best Of"));
        QCOMPARE(info.isrc, QStringLiteral("ISRC-My Song"));
        QCOMPARE(info.cover, cover);
        QCOMPARE(info.genre, QStringLiteral("synth-pop"));
        QCOMPARE(info.result, int(ISearchImpl::ResultTagsFound));
        QCOMPARE(info.state, StateMatched);
        QCOMPARE(info.localCover, StoragePath::urlSnapshotPath(cover));

        // The genre query is built from the chosen track and not from the file: it names all three
        // artists, although the file knew only one. Both values are quoted so that they are
        // searched as phrases.
        const HttpRequest genreSearch = server().requests(kGenreSearch).first();
        QCOMPARE(genreSearch.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded),
                 QStringLiteral("recording:\"My Song\" AND artist:\"Ann, Bo, Cy\""));
        QCOMPARE(genreSearch.query.queryItemValue(QStringLiteral("fmt")), QStringLiteral("json"));
        QVERIFY(genreSearch.header("User-Agent").contains("Chrome/36.0.1985.143"));
        const HttpRequest lookup = server().requests(QStringLiteral("/musicbrainz/ws/2/recording/rec-1")).first();
        // Compared undecoded, because the plus signs between the "inc" values have to reach the
        // server as they are.
        QCOMPARE(lookup.target,
                 QByteArray("/musicbrainz/ws/2/recording/rec-1?inc=artists+releases+release-groups+genres+media&fmt=json"));
        // The cover of the losing track must not be fetched.
        QCOMPARE(server().requestCount(QStringLiteral("/covers/other.jpg")), 0);
        QCOMPARE(finished.count(), 1);
        QFile::remove(info.localCover);
    }

    // Whatever goes wrong while looking for the genre, the cover step runs.
    void genreFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("search fails") << "searchError";
        QTest::newRow("no recordings") << "noRecordings";
        QTest::newRow("empty id") << "emptyId";
        QTest::newRow("lookup fails") << "lookupError";
        QTest::newRow("lookup not JSON") << "lookupHtml";
        QTest::newRow("no genre") << "noGenre";
    }

    // Each row starts from a set of routes that works and then breaks one step of the genre
    // search. The genre stays empty, yet the result is ResultTagsFound, since the cover is still
    // downloaded.
    void genreFailures()
    {
        QFETCH(QString, kind);
        const QString cover = url(QStringLiteral("/covers/g.jpg"));
        QFile::remove(StoragePath::urlSnapshotPath(cover));
        server().route("GET", kSearch,
                       HttpResponse::json(searchReply({track(QStringLiteral("T"), {QStringLiteral("A")},
                                                             QStringLiteral("Al"), cover)})));
        server().route("GET", QStringLiteral("/covers/g.jpg"), HttpResponse::text(200, "jpeg"));
        // In the rows other than "noGenre" a genre is there to be found, so an empty one at the
        // end shows that the broken step took effect.
        routeGenre(kind == QLatin1String("noGenre") ? QString() : QStringLiteral("rock"));
        // A later route for the same path replaces the earlier one, so these overrides must come
        // after routeGenre().
        if (kind == QLatin1String("searchError"))
            server().route("GET", kGenreSearch, HttpResponse::text(503, "busy"));
        if (kind == QLatin1String("noRecordings"))
            server().route("GET", kGenreSearch, HttpResponse::json(R"({"recordings":[]})"));
        // The recording has no "id" member at all, which reads as an empty id.
        if (kind == QLatin1String("emptyId"))
            server().route("GET", kGenreSearch, HttpResponse::json(R"({"recordings":[{"title":"T"}]})"));
        if (kind == QLatin1String("lookupError"))
            server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/rec-1"), HttpResponse::text(500, "x"));
        if (kind == QLatin1String("lookupHtml"))
            server().route("GET", QStringLiteral("/musicbrainz/ws/2/recording/rec-1"), HttpResponse::text(200, "<p>"));

        SpotifySearchImpl source(fileRecord(QStringLiteral("T"), QStringLiteral("A")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().genre, QString());
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultTagsFound));
        QFile::remove(source.getID3().localCover);
    }

    // A chosen track without pictures runs the cover step with an empty
    // address, which fails as a download.
    void candidateWithoutImages()
    {
        // The empty cover makes track() write an empty "images" array.
        server().route("GET", kSearch,
                       HttpResponse::json(searchReply({track(QStringLiteral("T"), {QStringLiteral("A")},
                                                             QStringLiteral("Al"), QString())})));
        routeGenre(QStringLiteral("rock"));
        SpotifySearchImpl source(fileRecord(QStringLiteral("T"), QStringLiteral("A")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().cover, QString());
        // The genre found before the cover step is kept, even though the search as a whole ends in
        // StateFailed.
        QCOMPARE(source.getID3().genre, QStringLiteral("rock"));
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultCoverFailed));
        QCOMPARE(source.getID3().state, StateFailed);
    }

    // Calls the parser directly, without a request. A track with nothing but a name must still be
    // listed, with defaults for the rest.
    void parseJsonMissingMembers()
    {
        SpotifySearchImpl source(fileRecord(QString(), QString()));
        QList<ID3Info> list;
        source.parseJson(QStringLiteral(R"({"tracks":{"items":[{"name":"Bare"}]}})"), list);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().title, QStringLiteral("Bare"));
        QCOMPARE(list.first().cover, QString());
        QCOMPARE(list.first().artist, QString());
        // A missing number becomes "0", not an empty text.
        QCOMPARE(list.first().trackMin, QStringLiteral("0"));
        QCOMPARE(list.first().state, StateMissing);
        QCOMPARE(list.first().id, -1);
    }

    // The album lookup: label and UPC from the catalogue, the country from
    // the recording catalogue's answer, then the cover.
    void albumLabel_data()
    {
        QTest::addColumn<QByteArray>("recordings");
        // Tells whether searchFinished is expected. An empty "recordings" list ends the lookup
        // without a country, while a recording with an empty "releases" list brings no signal at
        // all.
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("country");
        QTest::newRow("country") << QByteArray(R"({"recordings":[{"releases":[{"country":"GB"}]}]})") << true << "GB";
        QTest::newRow("nothing found") << QByteArray(R"({"recordings":[]})") << true << "";
        QTest::newRow("no releases: silent") << QByteArray(R"({"recordings":[{"releases":[]}]})") << false << "";
    }

    void albumLabel()
    {
        QFETCH(QByteArray, recordings);
        QFETCH(bool, ends);
        QFETCH(QString, country);
        server().route("GET", QStringLiteral("/spotify/v1/albums/alb-9"),
                       HttpResponse::json(R"({"label":"Label Co","external_ids":{"upc":"00602"}})"));
        server().route("GET", kCountry, HttpResponse::json(recordings));
        const QString cover = url(QStringLiteral("/covers/album.jpg"));
        const QString snapshot = StoragePath::urlSnapshotPath(cover);
        // An empty file at the snapshot path stands for a cover fetched earlier. The server has no
        // route for this cover, so the cover step can succeed only by finding the file.
        QFile file(snapshot);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        ID3Info info = fileRecord(QStringLiteral("Title"), QStringLiteral("Artist"));
        // The album lookup chooses no track, so the cover for its last step has to be in the
        // record already.
        info.cover = cover;
        SpotifySearchImpl source(info);
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        QSignalSpy answer(&source, &ISearchImpl::sMusicbrainzRecordingId);
        source.getAlbumLabel(QStringLiteral("alb-9"));
        // The country request goes out only after the album answer, so once it is seen the album
        // step is done. It also makes the silent row meaningful, as the quiet time starts after
        // the request has arrived.
        QVERIFY(server().waitForRequests(kCountry));
        if (ends) {
            QVERIFY(waitFinished(finished));
            QCOMPARE(source.getID3().result, int(ISearchImpl::ResultTagsFound));
        } else {
            QTest::qWait(200);
            QCOMPARE(finished.count(), 0);
            QCOMPARE(answer.count(), 0);
        }
        // Label and barcode come from the album answer and are kept in each row, even where no
        // country follows.
        QCOMPARE(source.getID3().label, QStringLiteral("Label Co"));
        QCOMPARE(source.getID3().barcode, QStringLiteral("00602"));
        QCOMPARE(source.getID3().country, country);
        QCOMPARE(server().requests(QStringLiteral("/spotify/v1/albums/alb-9")).first().header("Authorization"),
                 QByteArray("Bearer tok-1"));
        QFile::remove(snapshot);
    }

    // A failed album request ends the lookup without a signal and without the country request. The
    // record has no cover here.
    void albumLookupFails()
    {
        server().route("GET", QStringLiteral("/spotify/v1/albums/alb-9"), HttpResponse::text(404, ""));
        SpotifySearchImpl withoutCover(fileRecord(QStringLiteral("T"), QStringLiteral("A")));
        QSignalSpy silent(&withoutCover, &ISearchImpl::searchFinished);
        withoutCover.getAlbumLabel(QStringLiteral("alb-9"));
        QVERIFY(server().waitForRequests(QStringLiteral("/spotify/v1/albums/alb-9")));
        // Absence can only be shown by waiting: time for a wrong signal or a follow-up request to
        // appear.
        QTest::qWait(200);
        QCOMPARE(silent.count(), 0);
        QCOMPARE(server().requestCount(kCountry), 0);
    }
};

SONGVANE_TEST_MAIN(TestSpotifySearchImpl)
#include "tst_spotifysearchimpl.moc"
