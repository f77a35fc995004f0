// The tag-editor client configuration: getters read on demand, the catalogue
// credentials, and the development server's answer.
#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "lyrics/metadata/ID3UrlConfig.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>

namespace {
// Loopback port 1, where nothing is expected to listen, so a request to this origin fails quickly
// without leaving the machine. It also serves as a recognisable prefix in the expected addresses.
const QString kRefused = QStringLiteral("http://127.0.0.1:1");
const QString kPath = QStringLiteral("/api/cliconf/tagsmith");

// Builds the envelope that parseConfig reads: an object whose "data" field holds the enciphered
// JSON. Tests of broken envelopes pass their text directly instead of going through here.
QString reply(const QByteArray &json)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"data", ClientConfigCipher::encipher(QString::fromUtf8(json))}})
                                 .toJson(QJsonDocument::Compact));
}

// Turns the numeric getters into text as well, so one loop can look at all values; a number that
// was not set then appears as "0".
QStringList everyGetter(const ID3UrlConfig &c)
{
    return {c.checkEmail(), c.login(), c.getUserInfo(), c.forgetPasswordEmail(), c.setPassword(),
            c.changeEmail(), c.resetPassword(), c.registerUser(), c.exeDownloadPath(), c.webDownloadPath(),
            c.productPage(), c.helpUrl(), c.upgradeJsonUrl(), c.argProductName(), c.argPlatformName(),
            c.supportEmail(), c.pageServer(), c.about(), QString::number(c.argSite()),
            QString::number(c.argPlatform()), QString::number(c.argProduct())};
}

// The order is identifier, secret, AcoustID key, and the expected lists below rely on it.
QStringList credentialsOf(const ID3UrlConfig &c)
{
    return {c.m_spotifyClientId, c.m_spotifyClientSecret, c.m_acoustIdKey};
}
} // namespace

// Most tests feed parseConfig directly and compare getters; the later ones run a local HTTP server
// to exercise getConfig and onReply, where waiting, retrying and releasing the reply matter.
class TestID3UrlConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so an origin pointing at a server from an
    // earlier test, already destroyed, never carries over.
    void init() { Endpoints::setAllOrigins(kRefused); }

    void beforeAnyConfiguration()
    {
        ID3UrlConfig config;
        // An address whose path is not configured is the bare API base, not an empty string.
        // Callers therefore cannot detect a missing entry with isEmpty().
        QCOMPARE(config.login(), kRefused + "/api");
        QCOMPARE(config.registerUser(), kRefused + "/api");
        QCOMPARE(config.argSite(), 0);
        QCOMPARE(config.supportEmail(), QString());
        QCOMPARE(credentialsOf(config), QStringList({"", "", ""}));
    }

    void getters()
    {
        ID3UrlConfig config;
        // Both platform variants are supplied with different values, so the comparisons below show
        // which one is picked: 2, "d.dmg" and "mac" are the Mac entries. The unknown key must not
        // disturb the rest.
        config.parseConfig(reply(R"({"login": "/t/login", "checkEmail": "/t/check", "argSite": 19,)"
            R"("argPlatformMac": 2, "argPlatformWin": 1, "argProduct": 5, "downloadFileUrlMac": "d.dmg",)"
            R"("downloadFileUrlWin": "d.exe", "argPlatformNameMac": "mac", "argPlatformNameWin": "win",)"
            R"("about": "/about/", "unknown": 1})"));
        QCOMPARE(config.login(), kRefused + "/api/t/login");
        QCOMPARE(config.checkEmail(), kRefused + "/api/t/check");
        // userInfo is absent from the text, so only the base remains, as before any configuration.
        QCOMPARE(config.getUserInfo(), kRefused + "/api");
        QCOMPARE(config.argSite(), 19);
        QCOMPARE(config.argPlatform(), 2);
        QCOMPARE(config.argProduct(), 5);
        QCOMPARE(config.exeDownloadPath(), QStringLiteral("d.dmg"));
        QCOMPARE(config.argPlatformName(), QStringLiteral("mac"));
        // Returned as configured, without the API base in front; helpUrl likewise gives an empty
        // string when absent, not the base.
        QCOMPARE(config.about(), QStringLiteral("/about/"));
        QCOMPARE(config.helpUrl(), QString());
    }

    // Each case starts from a configuration that set all three credentials.
    void credentials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Only the first array element counts, so "id3" and "s3" are ignored. Its missing secret
        // clears the earlier "s1" instead of leaving it beside a new identifier.
        QTest::newRow("identifier without secret")
            << reply(R"({"spotify_user": [{"spotify_id": "id2"}, {"spotify_id": "id3", "spotify_secret": "s3"}],)"
            R"("acoustid_user": "ak2"})")
            << QStringList{"id2", "", "ak2"};
        // With no first element to read, the pair stays as it was, while the AcoustID key is still
        // replaced on its own.
        QTest::newRow("empty array keeps the pair")
            << reply(R"({"spotify_user": [], "acoustid_user": "ak2"})") << QStringList{"id1", "s1", "ak2"};
        QTest::newRow("no acoustid key empties it")
            << reply(R"({"spotify_user": [{"spotify_id": "id2", "spotify_secret": "s2"}]})")
            << QStringList{"id2", "s2", ""};
        // A string in first place acts like an object without fields, so identifier and secret are
        // both emptied. The key stays "ak1" because this text supplies it again.
        QTest::newRow("first element not an object")
            << reply(R"({"spotify_user": ["id2"], "acoustid_user": "ak1"})") << QStringList{"", "", "ak1"};
        // Data that yields no configuration acts like an empty one: without a spotify_user array
        // the pair is kept, and without acoustid_user the key is emptied.
        QTest::newRow("garbage data") << R"({"data": "Z2FyYmFnZSBnYXJiYWdlIGdhcmJhZ2U="})"
                                      << QStringList{"id1", "s1", ""};
        // An empty "data" value stops the parse before anything is replaced, so even the AcoustID
        // key survives, unlike in the garbage row.
        QTest::newRow("empty data changes nothing") << R"({"data": ""})" << QStringList{"id1", "s1", "ak1"};
        QTest::newRow("not json changes nothing") << "<html>" << QStringList{"id1", "s1", "ak1"};
    }

    void credentials()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        ID3UrlConfig config;
        config.parseConfig(reply(R"({"spotify_user": [{"spotify_id": "id1", "spotify_secret": "s1"}],)"
            R"("acoustid_user": "ak1", "argSite": 7})"));
        // Confirms the starting values, so that a kept "id1" or an emptied field below can only
        // result from the second parse.
        QCOMPARE(credentialsOf(config), QStringList({"id1", "s1", "ak1"}));
        config.parseConfig(text);
        QCOMPARE(credentialsOf(config), expected);
    }

    // Without credentials the Spotify fields stay empty from the start.
    void emptySpotifyUser()
    {
        ID3UrlConfig config;
        config.parseConfig(reply(R"({"spotify_user": []})"));
        QCOMPARE(config.m_spotifyClientId, QString());
        QCOMPARE(config.m_spotifyClientSecret, QString());
    }

    // Garbage data empties the configuration: the getters give their empty values.
    void garbageEmptiesConfiguration()
    {
        ID3UrlConfig config;
        // A valid configuration goes in first; otherwise the bare base and the 0 below could
        // simply be the initial values.
        config.parseConfig(reply(R"({"login": "/t/login", "argSite": 19})"));
        config.parseConfig(R"({"data": "AAAA"})");
        QCOMPARE(config.login(), kRefused + "/api");
        QCOMPARE(config.argSite(), 0);
    }

    void fetch()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", kPath, HttpResponse::json(reply(R"({"argSite": 19})").toUtf8()));
        ID3UrlConfig config;
        // getConfig returns only after the answer has been applied, which is why argSite can be
        // compared next without waiting.
        QVERIFY(config.getConfig());
        QCOMPARE(config.argSite(), 19);
        QCOMPARE(server.requestCount(kPath), 1);
        // The request is a POST without body and without a Content-Type header.
        QVERIFY(server.requests(kPath).first().body.isEmpty());
        QCOMPARE(server.requests(kPath).first().header("Content-Type"), QByteArray());

        // A failed attempt makes no further one of its own.
        server.route("POST", kPath, HttpResponse::json("{}", 503));
        QVERIFY(!config.getConfig());
        // Leaves time for an unwanted repeat to reach the server before the requests are counted.
        QTest::qWait(100);
        // One request from the successful call and one from the failed call; the counter runs
        // across both.
        QCOMPARE(server.requestCount(kPath), 2);
        // The 503 leaves the earlier configuration in force.
        QCOMPARE(config.argSite(), 19);
    }

    void silentServer()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("POST", kPath, silent);
        ID3UrlConfig config;
        config.setTimeoutMs(200);
        // Running into the 200 ms limit still returns true, unlike the 503 in fetch(). A true
        // result therefore does not prove that a configuration was loaded, and argSite is still 0.
        QVERIFY(config.getConfig());
        QCOMPARE(config.argSite(), 0);
    }

    // A failed reply arranges exactly one further attempt.
    void onReply()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        // Serves the repeated attempt. It fails too, so an attempt that arranged yet another would
        // raise the count checked at the end.
        server.route("POST", kPath, HttpResponse::json("{}", 503));
        ID3UrlConfig config;
        // Short enough that the 300 ms wait below would leave room for several further attempts.
        config.setRetryDelayMs(50);
        QNetworkAccessManager manager;

        server.route("POST", "/api/good", HttpResponse::json(reply(R"({"argProduct": 2})").toUtf8()));
        QNetworkReply *good = manager.post(QNetworkRequest(QUrl(server.url() + "/api/good")), QByteArray());
        // onReply is handed a reply that has already finished, so the test waits for it first.
        QVERIFY(QSignalSpy(good, &QNetworkReply::finished).wait(5000));
        // Becomes null when the reply is destroyed. onReply takes over releasing the reply, and
        // the check retries because the deletion may need the event loop.
        QPointer<QNetworkReply> released(good);
        config.onReply(good);
        QCOMPARE(config.argProduct(), 2);
        QTRY_VERIFY(released.isNull());

        QNetworkReply *failed = manager.post(QNetworkRequest(QUrl(kRefused + "/x")), QByteArray());
        QVERIFY(QSignalSpy(failed, &QNetworkReply::finished).wait(5000));
        config.onReply(failed);
        // The further attempt goes to the configuration path, not to the address of the reply that
        // failed.
        QVERIFY(server.waitForRequests(kPath, 1, 5000));
        QTest::qWait(300);
        QCOMPARE(server.requestCount(kPath), 1);
    }

    void developmentServerAnswer()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        ID3UrlConfig config;
        QVERIFY(config.getConfig());
        // An unset value shows as an empty string, "0" or the bare API base, so ruling out all
        // three proves that the development server fills each getter.
        for (const QString &value : everyGetter(config)) {
            QVERIFY2(!value.isEmpty() && value != "0" && value != server.url() + "/api",
                     qPrintable(everyGetter(config).join(" | ")));
        }
        QCOMPARE(config.login(), server.url() + "/api/win/tagsmith/login");
        // Only the form of the Spotify credentials is checked, 32 lowercase hexadecimal digits, so
        // their values may change freely.
        QRegularExpression hex32("^[0-9a-f]{32}$");
        QVERIFY(hex32.match(config.m_spotifyClientId).hasMatch());
        QVERIFY(hex32.match(config.m_spotifyClientSecret).hasMatch());
        QVERIFY(!config.m_acoustIdKey.isEmpty());
    }

    void singleton()
    {
        // Holds only while nothing in the process has called instance(). The tests above construct
        // their own objects, so this also shows that constructing one does not register it.
        QCOMPARE(ID3UrlConfig::s_instance, static_cast<ID3UrlConfig *>(nullptr));
        ID3UrlConfig *first = ID3UrlConfig::instance();
        QCOMPARE(ID3UrlConfig::s_instance, first);
        QCOMPARE(ID3UrlConfig::instance(), first);
    }
};

SONGVANE_TEST_MAIN(TestID3UrlConfig)
#include "tst_id3urlconfig.moc"
