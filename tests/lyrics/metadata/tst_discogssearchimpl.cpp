// The release-catalogue source: the search request, the release's details
// mapped into the record, the cover, and the answers that end it silently.
#include "core/StoragePath.h"
#include "lyrics/metadata/DiscogsSearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Both paths serve twice, as the route that is answered and as the key under which received
// requests are looked up and counted, so a route and its check cannot drift apart.
const QString kSearch = QStringLiteral("/discogs/database/search");
const QString kRelease = QStringLiteral("/discogs/releases/77");

// The date 1970 is there to be overwritten or kept. It differs from the years the releases carry,
// so a test can tell which of the two happened.
ID3Info fileRecord(const QString &title, const QString &artist)
{
    ID3Info info;
    info.order = 3;
    info.title = title;
    info.artist = artist;
    info.date = QStringLiteral("1970");
    return info;
}

QJsonObject trackEntry(const QString &position, const QString &title)
{
    // The position is the catalogue's own text, such as "2-1". Only its part before the dash
    // matters to the record, as the disc number; the track number comes from the entry's place in
    // the list.
    return QJsonObject{{QStringLiteral("position"), position}, {QStringLiteral("title"), title}};
}

// A release with every key the source reads.
QJsonObject fullRelease(const QString &cover)
{
    // Several keys hold decoys beside the value that is expected: a second artist, the number 7
    // ahead of the first text genre, a "Matrix" identifier and a second barcode. The identifier
    // types vary in case, so a match on exact spelling would miss the ISRC and take the wrong
    // barcode.
    return QJsonObject{
        {QStringLiteral("artists"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("The Band")}},
                                               QJsonObject{{QStringLiteral("name"), QStringLiteral("Guest")}}}},
        {QStringLiteral("title"), QStringLiteral("Greatest")},
        {QStringLiteral("year"), 1998},
        {QStringLiteral("genres"), QJsonArray{7, QStringLiteral("Rock"), QStringLiteral("Pop")}},
        {QStringLiteral("images"), QJsonArray{QJsonObject{{QStringLiteral("uri"), cover}}}},
        {QStringLiteral("tracklist"), QJsonArray{trackEntry(QStringLiteral("2-1"), QStringLiteral("Intro")),
                                                 trackEntry(QStringLiteral("2-2"), QStringLiteral("THE SONG (live)")),
                                                 trackEntry(QStringLiteral("2-3"), QStringLiteral("Song again"))}},
        {QStringLiteral("labels"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Label A")}}}},
        {QStringLiteral("identifiers"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("Matrix")}, {QStringLiteral("value"), QStringLiteral("m")}},
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("isrc")}, {QStringLiteral("value"), QStringLiteral("GB-1")}},
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("BARCODE")}, {QStringLiteral("value"), QStringLiteral("0123")}},
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("Barcode")}, {QStringLiteral("value"), QStringLiteral("9999")}}}},
        {QStringLiteral("country"), QStringLiteral("UK")}};
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The second result points at a port where the test server does not listen. A source that took it
// instead of the first would never reach the release under test.
QByteArray searchAnswer(const QString &resourceUrl)
{
    return json(QJsonObject{{QStringLiteral("results"),
                             QJsonArray{QJsonObject{{QStringLiteral("resource_url"), resourceUrl}},
                                        QJsonObject{{QStringLiteral("resource_url"), QStringLiteral("http://127.0.0.1:1/x")}}}}});
}
} // namespace

// Each test sets its routes first, then builds a source and starts it, because a request may
// arrive as soon as events run. Where an end is expected the test waits for searchFinished; where
// silence is expected it waits for the last request instead. The mapping test needs no request: it
// calls applyRelease directly.
class TestDiscogsSearchImpl : public QObject
{
    Q_OBJECT

private:
    // Made anew for each test and each data row, so request counts start at zero. A test's source
    // is a local and is gone before cleanup() takes the server down.
    std::unique_ptr<CatalogueServer> m_catalogue;

    // Valid only between init() and cleanup(). Qt Test runs a _data function before init(), when
    // there is no server yet, so rows cannot contain an address built here.
    QString url(const QString &path) const { return m_catalogue->server->url() + path; }
    TestHttpServer &server() { return *m_catalogue->server; }

private slots:
    // Analytics stays on for the whole run, which is why taking down each server may first wait
    // for the queued events to be delivered.
    void initTestCase() { CatalogueServer::enableAnalytics(); }
    void init() { m_catalogue = std::make_unique<CatalogueServer>(); }
    void cleanup() { m_catalogue.reset(); }

    void builtInToken()
    {
        // Checks the shape only, forty letters from end to end, so a different token of the same
        // form passes without a change here.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z]{40}$")).match(DiscogsSearchImpl::accessToken()).hasMatch());
    }

    // The expected q is artist, space, title. Without an artist there is no leading space; without
    // a title the artist is dropped too and q is empty. In the last row an unescaped "&" would
    // split q and add a fourth parameter.
    void searchRequest_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("q");
        QTest::newRow("artist and title") << "Song" << "Band" << "Band Song";
        QTest::newRow("no artist") << "Song" << "" << "Song";
        QTest::newRow("no title: the title alone") << "" << "Band" << "";
        QTest::newRow("reserved characters") << "A&B=C" << "X+Y" << "X+Y A&B=C";
    }

    void searchRequest()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, q);
        // An empty result list gives the source no release to follow, so the search is the only
        // catalogue request in this test.
        server().route("GET", kSearch, HttpResponse::json(R"({"results":[]})"));

        DiscogsSearchImpl source(fileRecord(title, artist));
        source.search();
        // Checked before any wait for an answer: search() itself marks the record with its source
        // number, whatever the catalogue says later.
        QCOMPARE(source.getID3().source, 2);
        QVERIFY(server().waitForRequests(kSearch));
        const HttpRequest request = server().requests(kSearch).first();
        // Decoding turns percent escapes back into plain characters but leaves "+" as it is. The
        // artist "X+Y" therefore compares as typed, and a space sent as "+" would not pass for a
        // space.
        const auto items = request.query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), qMakePair(QStringLiteral("q"), q));
        QCOMPARE(items.at(1), qMakePair(QStringLiteral("type"), QStringLiteral("release")));
        QCOMPARE(items.at(2), qMakePair(QStringLiteral("token"), DiscogsSearchImpl::accessToken()));
        // The search goes out under this browser identity; the details request does not, as
        // releaseFound() checks.
        QCOMPARE(request.header("User-Agent"),
                 QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/36.0.1985.143 Safari/537.36"));
    }

    // The whole road: search, the first release's details, the cover.
    void releaseFound()
    {
        const QString cover = url(QStringLiteral("/covers/release.jpg"));
        // The cached file's name follows from the cover's address, so one left there earlier is
        // removed to start without a cached cover.
        QFile::remove(StoragePath::urlSnapshotPath(cover));
        server().route("GET", kSearch, HttpResponse::json(searchAnswer(url(kRelease))));
        server().route("GET", kRelease, HttpResponse::json(json(fullRelease(cover))));
        server().route("GET", QStringLiteral("/covers/release.jpg"), HttpResponse::text(200, "jpeg", "image/jpeg"));

        // The lower-case title has to match "THE SONG (live)", the second of three entries. The
        // third, "Song again", does not contain "the song", so the expected track is 2 of 3.
        DiscogsSearchImpl source(fileRecord(QStringLiteral("the song"), QStringLiteral("Band")));
        // The spy is attached before search() so that no end can be missed, however early it
        // comes.
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));

        const ID3Info info = source.getID3();
        // The record keeps its own title; the matched entry's "THE SONG (live)" serves only to
        // find the track number.
        QCOMPARE(info.title, QStringLiteral("the song"));
        QCOMPARE(info.artist, QStringLiteral("The Band"));
        QCOMPARE(info.album, QStringLiteral("Greatest"));
        QCOMPARE(info.date, QStringLiteral("1998"));
        QCOMPARE(info.genre, QStringLiteral("Rock"));
        QCOMPARE(info.cover, cover);
        // This 2 is the entry's place in the tracklist counted from one, not a part of its
        // position "2-2"; the 3 below is the length of the list.
        QCOMPARE(info.trackMin, QStringLiteral("2"));
        QCOMPARE(info.trackMax, QStringLiteral("3"));
        QCOMPARE(info.label, QStringLiteral("Label A"));
        QCOMPARE(info.barcode, QStringLiteral("0123"));
        QCOMPARE(info.isrc, QStringLiteral("GB-1"));
        QCOMPARE(info.country, QStringLiteral("UK"));
        // Taken from the first entry's position: "2-1" gives disc 2.
        QCOMPARE(info.discNumber, QStringLiteral("2"));
        QCOMPARE(info.source, 2);
        QCOMPARE(info.result, int(ISearchImpl::ResultTagsFound));
        QCOMPARE(info.state, StateMatched);
        QCOMPARE(info.localCover, StoragePath::urlSnapshotPath(cover));

        // The details go to the address exactly as received: no token, only
        // the first result.
        const HttpRequest details = server().requests(kRelease).first();
        QCOMPARE(details.target, QByteArray("/discogs/releases/77"));
        QVERIFY(!details.header("User-Agent").contains("Chrome/36"));
        QCOMPARE(server().requestCount(kSearch), 1);
        QCOMPARE(server().requestCount(kRelease), 1);
        QCOMPARE(finished.count(), 1);
        QFile::remove(info.localCover);
    }

    // A symbolic link planted in the thumbnail cache under the cover's name,
    // leading out of it to nothing yet: the cover takes the link's place,
    // and nothing is made where the link leads.
    void coverIsNeverWrittenThroughALink()
    {
        const QString cover = url(QStringLiteral("/covers/linked.jpg"));
        const QString cached = StoragePath::urlSnapshotPath(cover);
        // The link can be made only where no file has the name, so an earlier cached cover has to
        // go first.
        QFile::remove(cached);
        QTemporaryDir outside;
        const QString elsewhere = outside.filePath(QStringLiteral("planted.jpg"));
        QVERIFY(QFile::link(elsewhere, cached));
        server().route("GET", kSearch, HttpResponse::json(searchAnswer(url(kRelease))));
        server().route("GET", kRelease, HttpResponse::json(json(fullRelease(cover))));
        server().route("GET", QStringLiteral("/covers/linked.jpg"), HttpResponse::text(200, "jpeg", "image/jpeg"));

        DiscogsSearchImpl source(fileRecord(QStringLiteral("the song"), QStringLiteral("Band")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(waitFinished(finished));

        QCOMPARE(source.getID3().localCover, cached);
        // This looks at the entry itself and not at what it leads to. Without it, reading the file
        // below would succeed through a link as well.
        QVERIFY(!QFileInfo(cached).isSymLink());
        QFile file(cached);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("jpeg"));
        // Hidden and System widen the listing to dot files and special entries such as broken
        // links, so a leftover temporary file would show up too.
        QVERIFY(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
        // The cached cover lies outside the temporary folder and is not removed with it.
        QFile::remove(cached);
    }

    // The mapping of a release's keys, one key at a time, onto a record that
    // starts with title "Song", date "1970" and a filled label and cover.
    void releaseMapping_data()
    {
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");

        // Zero counts as a year and is written. Only a missing year, one given as text, or -1
        // leaves the old date.
        QTest::newRow("year 0") << QByteArray(R"({"year":0})") << "date" << "0";
        QTest::newRow("no year keeps the date") << QByteArray(R"({})") << "date" << "1970";
        QTest::newRow("year as text keeps the date") << QByteArray(R"({"year":"1999"})") << "date" << "1970";
        QTest::newRow("year -1 keeps the date") << QByteArray(R"({"year":-1})") << "date" << "1970";
        QTest::newRow("disc 2-5") << QByteArray(R"({"tracklist":[{"position":"2-5"}]})") << "disc" << "2";
        // The disc is the number just before the dash, so letters ahead of it are passed over:
        // "CD1-3" gives 1. "A1" has no dash and empties the disc number, replacing the 9 the
        // record starts with.
        QTest::newRow("disc CD1-3") << QByteArray(R"({"tracklist":[{"position":"CD1-3"}]})") << "disc" << "1";
        QTest::newRow("disc A1") << QByteArray(R"({"tracklist":[{"position":"A1"}]})") << "disc" << "";
        QTest::newRow("disc of the first entry only")
            << QByteArray(R"({"tracklist":[{"position":"A1"},{"position":"3-1"}]})") << "disc" << "";
        QTest::newRow("no title matches: track 1")
            << QByteArray(R"({"tracklist":[{"title":"One"},{"title":"Two"},{"title":"Three"},{"title":"Four"}]})")
            << "track" << "1/4";
        // The first entry that contains the title wins, even over a later exact match: "my SONG"
        // in place 2 is taken before "Song" in place 3.
        QTest::newRow("title contained, any case")
            << QByteArray(R"({"tracklist":[{"title":"One"},{"title":"my SONG"},{"title":"Song"}]})") << "track" << "2/3";
        // The track fields are written even without a list: the track falls back to 1 and the
        // total is the list's length, 0.
        QTest::newRow("no tracklist") << QByteArray(R"({})") << "track" << "1/0";
        QTest::newRow("artists not objects") << QByteArray(R"({"artists":["The Band"]})") << "artist" << "";
        QTest::newRow("artist without name") << QByteArray(R"({"artists":[{"id":1}]})") << "artist" << "";
        QTest::newRow("no string genre keeps it") << QByteArray(R"({"genres":[1,{"a":2}]})") << "genre" << "Jazz";
        QTest::newRow("image without uri") << QByteArray(R"({"images":[{"type":"primary"}]})") << "cover" << "";
        // Cover and label follow one rule: an entry that is an object but lacks the key empties
        // the field, while a list without such an object leaves the old value. Artist and barcode
        // differ, as they are emptied whenever nothing is found.
        QTest::newRow("images not objects keep it") << QByteArray(R"({"images":["x"]})") << "cover" << "old.jpg";
        QTest::newRow("no labels keeps it") << QByteArray(R"({"labels":[]})") << "label" << "Old Label";
        QTest::newRow("label without name") << QByteArray(R"({"labels":[{"id":3}]})") << "label" << "";
        QTest::newRow("no barcode") << QByteArray(R"({"identifiers":[{"type":"ISRC","value":"X"}]})") << "barcode" << "";
    }

    void releaseMapping()
    {
        QFETCH(QByteArray, release);
        QFETCH(QString, field);
        QFETCH(QString, value);
        ID3Info info = fileRecord(QStringLiteral("Song"), QStringLiteral("Band"));
        // The fields below start filled with values no release contains, so a kept value and an
        // emptied one look different in the result.
        info.genre = QStringLiteral("Jazz");
        info.cover = QStringLiteral("old.jpg");
        info.label = QStringLiteral("Old Label");
        info.barcode = QStringLiteral("old barcode");
        info.discNumber = QStringLiteral("9");
        DiscogsSearchImpl::applyRelease(QJsonDocument::fromJson(release).object(), info);

        // A row's field must be one of these keys. An unknown key yields an empty text, which
        // would agree with a row that expects an empty value.
        const QMap<QString, QString> fields{{QStringLiteral("date"), info.date},
                                            {QStringLiteral("disc"), info.discNumber},
                                            {QStringLiteral("track"), info.trackMin + QLatin1Char('/') + info.trackMax},
                                            {QStringLiteral("artist"), info.artist},
                                            {QStringLiteral("genre"), info.genre},
                                            {QStringLiteral("cover"), info.cover},
                                            {QStringLiteral("label"), info.label},
                                            {QStringLiteral("barcode"), info.barcode}};
        QCOMPARE(fields.value(field), value);
    }

    // Every answer that names no usable release, or a release without a
    // cover, leaves the source silent: the owner's time-out ends it.
    void endsSilently_data()
    {
        QTest::addColumn<int>("searchStatus");
        QTest::addColumn<QByteArray>("searchBody");
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<bool>("detailsAsked");

        // A placeholder, since the server and its port do not exist while the rows are built;
        // endsSilently() puts the real search answer in its place.
        const QByteArray toRelease = "@release";
        QTest::newRow("no results") << 200 << QByteArray(R"({"results":[]})") << QByteArray() << false;
        QTest::newRow("results not an array") << 200 << QByteArray(R"({"results":{"a":1}})") << QByteArray() << false;
        QTest::newRow("no resource_url") << 200 << QByteArray(R"({"results":[{"id":77}]})") << QByteArray() << false;
        QTest::newRow("resource_url not a URL") << 200 << QByteArray(R"({"results":[{"resource_url":"::not a url::"}]})")
                                                << QByteArray() << false;
        QTest::newRow("resource_url a local file")
            << 200 << QByteArray("{\"results\":[{\"resource_url\":\"file:///etc/hostname\"}]}") << QByteArray() << false;
        QTest::newRow("search not JSON") << 200 << QByteArray("<html>") << QByteArray() << false;
        QTest::newRow("search HTTP 500") << 500 << QByteArray("{}") << QByteArray() << false;
        QTest::newRow("release without images")
            << 200 << toRelease << QByteArray(R"({"artists":[{"name":"The Band"}],"title":"Greatest"})") << true;
        QTest::newRow("release not JSON") << 200 << toRelease << QByteArray("oops") << true;
        // Here "404" is not a body but a marker that makes endsSilently() answer the details
        // request with that status.
        QTest::newRow("release HTTP 404") << 200 << toRelease << QByteArray("404") << true;
    }

    void endsSilently()
    {
        QFETCH(int, searchStatus);
        QFETCH(QByteArray, searchBody);
        QFETCH(QByteArray, release);
        QFETCH(bool, detailsAsked);
        if (searchBody == "@release")
            searchBody = searchAnswer(url(kRelease));
        server().route("GET", kSearch, HttpResponse::json(searchBody, searchStatus));
        server().route("GET", kRelease,
                       release == "404" ? HttpResponse::text(404, "gone") : HttpResponse::json(release));

        DiscogsSearchImpl source(fileRecord(QStringLiteral("Song"), QStringLiteral("Band")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        QVERIFY(server().waitForRequests(detailsAsked ? kRelease : kSearch));
        // Silence gives no signal to wait for. This time lets the last answer be processed, so
        // that a wrong end or an unwanted details request would show in the counts below.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(server().requestCount(kRelease), detailsAsked ? 1 : 0);
        QVERIFY(source.getID3().result != ISearchImpl::ResultTagsFound);
        if (release.startsWith("{\"artists\"")) {
            // The details are written to the record as soon as the release is read; only the
            // missing cover keeps the source from reporting an end.
            QCOMPARE(source.getID3().artist, QStringLiteral("The Band"));
            QCOMPARE(source.getID3().album, QStringLiteral("Greatest"));
        } else if (detailsAsked) {
            // A release that could not be read empties what is always written.
            QCOMPARE(source.getID3().artist, QString());
            QCOMPARE(source.getID3().trackMin, QStringLiteral("1"));
            QCOMPARE(source.getID3().trackMax, QStringLiteral("0"));
        }
        // Silent, but still abortable while nothing runs: nothing happens.
        source.abort();
        QCOMPARE(finished.count(), 0);
    }

    // The owner's time-out cancels a running details request.
    void abortWhileFetching()
    {
        server().route("GET", kSearch, HttpResponse::json(searchAnswer(url(kRelease))));
        server().route("GET", kRelease, neverAnswers());
        DiscogsSearchImpl source(fileRecord(QStringLiteral("Song"), QStringLiteral("Band")));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.search();
        // The abort must meet the details request. Without this wait it could strike while the
        // search was still running.
        QVERIFY(server().waitForRequests(kRelease));
        source.abort();
        // Read with no wait in between: abort() reports the end before it returns, and does so
        // once.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultAborted));
        QCOMPARE(source.getID3().state, StateFailed);
    }
};

SONGVANE_TEST_MAIN(TestDiscogsSearchImpl)
#include "tst_discogssearchimpl.moc"
