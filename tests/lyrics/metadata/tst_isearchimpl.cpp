// What every tag-metadata source shares: the cover download into the
// snapshot cache, cancelling, and the release-country lookup.
#include "core/StoragePath.h"
#include "lyrics/metadata/ISearchImpl.h"
#include "tests/lyrics/metadata/MetadataTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The two analytics events of a cover download; a test expects exactly one of them for each
// download.
const QString kSuccess = QStringLiteral("id3_auto_match_success");
const QString kFailed = QStringLiteral("id3_auto_match_failed");

// A source that starts nothing of its own.
class PlainSource : public ISearchImpl
{
public:
    explicit PlainSource(ID3Info info = ID3Info()) : ISearchImpl(std::move(info)) {}
    // Empty because the tests call the shared methods of the base class directly.
    void search() override {}
};

// The preset localCover reveals whether a download replaced the path or left it alone, and the
// order number reappears in the debug message of an abort.
ID3Info numbered(int order)
{
    ID3Info info;
    info.order = order;
    info.localCover = QStringLiteral("/imported/cover.png");
    return info;
}
} // namespace

// Each test drives a PlainSource against a fresh catalogue server, then compares the signal count,
// the resulting record, the requests received and the analytics events. The spy is always attached
// before the call, because some paths emit before returning.
class TestISearchImpl : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test, so request and event counts start from zero and no route is left over
    // from another test.
    std::unique_ptr<CatalogueServer> m_catalogue;

    // Usable only between init() and cleanup(), since the server pointer is null outside them.
    QString url(const QString &path) const { return m_catalogue->server->url() + path; }

private slots:
    void initTestCase() { CatalogueServer::enableAnalytics(); }
    void init() { m_catalogue = std::make_unique<CatalogueServer>(); }
    void cleanup() { m_catalogue.reset(); }

    void existingSnapshotFinishesAtOnce()
    {
        const QString cover = url(QStringLiteral("/covers/kept.png"));
        const QString path = StoragePath::urlSnapshotPath(cover);
        QFile file(path);
        // Opening the file for writing creates it empty, which is enough: the presence of the
        // snapshot decides, not its content.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        PlainSource source(numbered(4));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.converDownloader(cover);
        // Emitted inside the call, before any event loop runs. Code that connects to
        // searchFinished after starting the download would miss it.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(source.getID3().localCover, path);
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultTagsFound));
        QCOMPARE(source.getID3().state, StateMatched);
        // Gives a stray request time to arrive, so that the zero below means none was sent.
        QTest::qWait(100);
        QCOMPARE(m_catalogue->server->requestCount(QStringLiteral("/covers/kept.png")), 0);
        QFile::remove(path);
    }

    void download_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("stored");

        // The results are written as numbers, so renumbering the enumerators in ISearchImpl makes
        // these rows fail.
        QTest::newRow("stored") << "ok" << 7 << int(StateMatched) << true;
        QTest::newRow("HTTP 404") << "404" << 6 << int(StateFailed) << false;
        QTest::newRow("connection dropped") << "drop" << 6 << int(StateFailed) << false;
        // An empty address is reported as a failed download, with the same result and state as an
        // HTTP error.
        QTest::newRow("empty address") << "empty" << 6 << int(StateFailed) << false;
    }

    void download()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(int, state);
        QFETCH(bool, stored);

        // Not a real picture, only bytes with one outside ASCII. Reading them back unchanged shows
        // that the data is stored raw and is not checked for being an image.
        const QByteArray picture = "\x89PNG picture bytes";
        HttpResponse response = HttpResponse::text(200, picture, "image/png");
        if (kind == QLatin1String("404"))
            response = HttpResponse::text(404, "missing");
        if (kind == QLatin1String("drop"))
            response.dropConnection = true;
        m_catalogue->server->route("GET", QStringLiteral("/covers/a.png"), response);
        const QString cover = kind == QLatin1String("empty") ? QString() : url(QStringLiteral("/covers/a.png"));
        const QString path = StoragePath::urlSnapshotPath(cover);
        // A snapshot left by an earlier run would finish the source at once without a request, so
        // it has to go first.
        QFile::remove(path);

        PlainSource source(numbered(2));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.converDownloader(cover);
        // Unlike with an existing snapshot, the report comes later through the event loop, even
        // for the empty address that needs no server.
        QCOMPARE(finished.count(), 0);
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, result);
        QCOMPARE(int(source.getID3().state), state);
        // A failed download leaves the cover that the record already had; the path changes only
        // once a file is stored.
        QCOMPARE(source.getID3().localCover, stored ? path : QStringLiteral("/imported/cover.png"));
        QCOMPARE(QFileInfo::exists(path), stored);
        if (stored) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), picture);
        }
        // The event reaches the server separately from the signal and possibly after it, hence the
        // retrying comparison. The opposite event is compared afterwards, when one has surely
        // arrived.
        QTRY_COMPARE(m_catalogue->events(stored ? kSuccess : kFailed), 1);
        QCOMPARE(m_catalogue->events(stored ? kFailed : kSuccess), 0);
        // Leaves room for a second searchFinished, which would be an error: a source reports its
        // end once.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QFile::remove(path);
    }

    // A snapshot folder that cannot be written: the download counts as
    // failed, the record stays as it was, and the source still ends.
    void unwritableSnapshotFolder()
    {
        // The name "probe" is irrelevant; it only serves to find the folder that holds the
        // snapshots.
        const QString folder = QFileInfo(StoragePath::urlSnapshotPath(QStringLiteral("probe"))).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        // A plain file takes the place of the folder, so nothing can be created beneath it. This
        // works whatever rights the user running the tests has, which changing permissions would
        // not guarantee.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The server delivers normally, so the failure can only come from storing the file.
        m_catalogue->server->route("GET", QStringLiteral("/covers/b.png"), HttpResponse::text(200, "bytes"));

        PlainSource source(numbered(1));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.converDownloader(url(QStringLiteral("/covers/b.png")));
        QVERIFY(waitFinished(finished));
        // Result and state keep their initial values here, whereas an HTTP error sets 6 and
        // StateFailed. Only the analytics event marks this download as failed.
        QCOMPARE(source.getID3().result, 0);
        QCOMPARE(source.getID3().state, StateMissing);
        QCOMPARE(source.getID3().localCover, QStringLiteral("/imported/cover.png"));
        QTRY_COMPARE(m_catalogue->events(kFailed), 1);

        // Clears the way again; a file left here would block the snapshots of later tests.
        QVERIFY(QFile::remove(folder));
    }

    // A redirect is followed to scheme, host and path only: the port and
    // the query are lost, and the snapshot is named after that address.
    void redirectRebuildsTheAddress()
    {
        // Port, query and fragment are all present, so the rebuilt address below shows that each
        // of them is dropped.
        const QByteArray target = url(QStringLiteral("/covers/target.png?size=500#top")).toUtf8();
        m_catalogue->server->route("GET", QStringLiteral("/covers/start.png"), redirectTo(target));
        m_catalogue->server->route("GET", QStringLiteral("/covers/target.png"), HttpResponse::text(200, "target"));
        const QString rebuilt = QStringLiteral("http://127.0.0.1/covers/target.png");
        QFile::remove(StoragePath::urlSnapshotPath(rebuilt));

        PlainSource source;
        // Without its port the rebuilt address would lead to port 80, where the test server does
        // not listen. Sending the source's requests through the server as a proxy brings them back
        // to it.
        m_catalogue->proxyFor(source);
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.converDownloader(url(QStringLiteral("/covers/start.png")));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultTagsFound));
        QCOMPARE(source.getID3().localCover, StoragePath::urlSnapshotPath(rebuilt));
        const QList<HttpRequest> followed = m_catalogue->server->requests(QStringLiteral("/covers/target.png"));
        QCOMPARE(followed.size(), 1);
        // A proxied request names the full address in its request line, so this compares exactly
        // what the source asked for, not just the path.
        QCOMPARE(followed.first().target, rebuilt.toUtf8());
        QCOMPARE(finished.count(), 1);
        QFile::remove(StoragePath::urlSnapshotPath(rebuilt));
    }

    void redirectCycleFails()
    {
        // The address redirects to itself, so only the limit on redirects can end the download.
        m_catalogue->server->route("GET", QStringLiteral("/covers/loop.png"),
                                   redirectTo(url(QStringLiteral("/covers/loop.png")).toUtf8()));

        PlainSource source;
        // Needed here as well: from the first redirect on, the address has lost its port.
        m_catalogue->proxyFor(source);
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.converDownloader(url(QStringLiteral("/covers/loop.png")));
        QVERIFY(waitFinished(finished));
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultCoverFailed));
        QCOMPARE(source.getID3().state, StateFailed);
        // The first request and ten redirects.
        QCOMPARE(m_catalogue->server->requestCount(QStringLiteral("/covers/loop.png")), 1 + ISearchImpl::kMaxRedirects);
        // The whole chain counts as one failed download, not one for each hop.
        QTRY_COMPARE(m_catalogue->events(kFailed), 1);
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    void abortIdleDoesNothing()
    {
        PlainSource source(numbered(3));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        // With no request running there is nothing to end, so neither a signal nor a change to the
        // record follows.
        source.abort();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(source.getID3().result, 0);
        QCOMPARE(source.getID3().state, StateMissing);
        // Not aborted: a cover download still runs.
        m_catalogue->server->route("GET", QStringLiteral("/covers/c.png"), HttpResponse::text(404, ""));
        source.converDownloader(url(QStringLiteral("/covers/c.png")));
        QVERIFY(waitFinished(finished));
    }

    void abortRunningRequest()
    {
        m_catalogue->server->route("GET", QStringLiteral("/covers/slow.png"), neverAnswers());
        PlainSource source(numbered(9));
        QSignalSpy finished(&source, &ISearchImpl::searchFinished);
        source.converDownloader(url(QStringLiteral("/covers/slow.png")));
        // The request must have reached the server before the abort; otherwise this could exercise
        // the idle case above.
        QVERIFY(m_catalogue->server->waitForRequests(QStringLiteral("/covers/slow.png")));

        // The test fails if this message does not appear. An abort is logged with the same words
        // as a timeout, and the 9 is the order given to numbered().
        QTest::ignoreMessage(QtDebugMsg, "[id3] search error: request timeout order 9");
        source.abort();
        // abort() reports before it returns, so receivers of searchFinished run inside the call.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(source.getID3().result, int(ISearchImpl::ResultAborted));
        QCOMPARE(source.getID3().state, StateFailed);

        // Aborted for good: no further cover download, no second report.
        source.abort();
        // After an abort the source can no longer be used: this call sends no request and emits
        // nothing, so a new search needs a new source.
        source.converDownloader(url(QStringLiteral("/covers/other.png")));
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_catalogue->server->requestCount(QStringLiteral("/covers/other.png")), 0);
    }

    void releaseCountry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("found");

        // The first release decides: "GB" is reported and "US" ignored.
        QTest::newRow("country") << 200 << QByteArray(R"({"recordings":[{"releases":[{"country":"GB"},{"country":"US"}]}]})")
                                 << true << "GB" << true;
        // A release without a country still counts as found: the object then holds an empty
        // "country", whereas the rows with false expect an object without keys.
        QTest::newRow("release without country") << 200 << QByteArray(R"({"recordings":[{"releases":[{}]}]})") << true
                                                 << "" << true;
        // The error state is not looked at: the body decides.
        QTest::newRow("HTTP 503 with a body") << 503 << QByteArray(R"({"recordings":[{"releases":[{"country":"DE"}]}]})")
                                              << true << "DE" << true;
        // With nothing usable in the body an answer is still emitted, so the receiver is not left
        // waiting.
        QTest::newRow("no recordings") << 200 << QByteArray(R"({"recordings":[]})") << true << "" << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << true << "" << false;
        QTest::newRow("JSON array") << 200 << QByteArray("[]") << true << "" << false;
        QTest::newRow("HTTP 503") << 503 << QByteArray("busy") << true << "" << false;
        // Only a first recording without releases stays unanswered.
        QTest::newRow("no releases") << 200 << QByteArray(R"({"recordings":[{"releases":[]}]})") << false << "" << false;
    }

    void releaseCountry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, answers);
        QFETCH(QString, country);
        QFETCH(bool, found);
        const QString path = QStringLiteral("/musicbrainz/ws/2/recording");
        m_catalogue->server->route("GET", path, HttpResponse::json(body, status));

        PlainSource source;
        QSignalSpy answer(&source, &ISearchImpl::sMusicbrainzRecordingId);
        // The ampersand and the slash test the encoding: a raw "&" would end the query value after
        // "Rock ".
        source.getMusicbrainzRecordingId(QStringLiteral("Rock & Roll"), QStringLiteral("AC/DC"));
        QVERIFY(m_catalogue->server->waitForRequests(path));
        if (!answers) {
            // A signal that must not come can only be checked by waiting, and the wait starts once
            // the request has reached the server.
            QTest::qWait(200);
            QCOMPARE(answer.count(), 0);
            return;
        }
        QTRY_COMPARE(answer.count(), 1);
        QCOMPARE(answer.first().at(0).toString(), country);
        // Separates the two cases with an empty country: a found release gives an object with that
        // key, no release gives an empty object.
        const QJsonObject data = found ? QJsonObject{{QStringLiteral("country"), country}} : QJsonObject();
        QCOMPARE(answer.first().at(1).toJsonObject(), data);

        const HttpRequest request = m_catalogue->server->requests(path).first();
        // Compared after decoding, so the test fixes the search expression, with title and artist
        // each in quotes, and not a particular way of escaping it.
        QCOMPARE(request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded),
                 QStringLiteral("recording:\"Rock & Roll\" AND artist:\"AC/DC\""));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("fmt")), QStringLiteral("json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.header("User-Agent").contains("QtWebEngine/5.15.2 Chrome/83.0.4103.122"));
    }

    void redirectAddress_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        // User name, password, port, query and fragment all disappear, and the path comes out
        // decoded: "a%20b" becomes "a b".
        QTest::newRow("absolute") << "https://user:pw@host.example:8443/a%20b/c.png?x=1#f"
                                  << "https://host.example/a b/c.png";
        // A relative target is resolved against the address that redirected, and the base's port
        // 81 is lost as well.
        QTest::newRow("relative") << "/other/d.png?x=2" << "http://base.example/other/d.png";
    }

    void redirectAddress()
    {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        QCOMPARE(ISearchImpl::redirectAddress(QUrl(QStringLiteral("http://base.example:81/a/b.png")), QUrl(target)),
                 expected);
    }
};

SONGVANE_TEST_MAIN(TestISearchImpl)
#include "tst_isearchimpl.moc"
