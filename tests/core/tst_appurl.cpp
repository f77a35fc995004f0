/*
 * Checks how AppUrl turns the shared urlInfo table into addresses, numbers and flags, and how an
 * enciphered server reply replaces that table. The tests either assign urlInfo directly or let
 * parseConfig() and getConfig() fill it, then read the result through AppUrl::Instance(). Because
 * the table and the endpoint origins are global state, init() has to set both again before each
 * test. Most tests need no network; the two getConfig tests start a local HTTP server and must
 * point the origins at it before they call AppUrl.
 */
#include "core/AppUrl.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// {"login":"/fixture/login","argSite":7} enciphered by an independent AES
// implementation with the client-configuration key and IV.
const char kFixtureData[] = "JE15FslZ0kUgyg/AYbxnX4xfiH8L4bkqObi0fs2fVYQo4jjyStbSNMmuguydXz1Y";

// Builds a payload parseConfig() can decipher: AES-256 in CBC mode with PKCS7 padding, then
// Base64, so the result is plain ASCII and fits in a JSON string. The key and IV must stay equal
// to the ones parseConfig() uses, or the rows built here fail. kFixtureData covers what this
// helper cannot, since its cipher text was not produced by QAESEncryption.
QString encipher(const QByteArray &plain)
{
    return QString::fromLatin1(
        QAESEncryption::Crypt(QAESEncryption::Aes256, QAESEncryption::ModeCbc, plain,
                              "a3c7e1b9d5f20846c1e9a7b3d5f70a3f5c6a8b0d2f4e6a8c0b2d4f6e8a1c3b57",
                              "7b2c9e4a1f6d3085", QAESEncryption::PaddingPkcs7)
            .toBase64());
}

// Wraps the data string in the envelope a server reply has, next to a code object. A null QString
// becomes an empty JSON string rather than a JSON null, and that is what the "empty data" row
// sends.
QString reply(const QString &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "00000"}}}, {"data", data}})
                                 .toJson(QJsonDocument::Compact));
}

QString backend()
{
    return Endpoints::origin(Endpoints::Backend);
}
} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data supplies the rows for the slot of the same name without that ending.
class TestAppUrl : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a test may
    // overwrite urlInfo or the origins without putting them back. If the check in here fails, the
    // test itself is not run.
    void init()
    {
        // Port 1 on the loopback address normally has no listener, so a request sent by mistake
        // fails at once and stays on this machine.
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
        // Fills urlInfo with the brand's own table. tableReaders() and parseConfig() read that
        // table without setting it first.
        QVERIFY(InitSkin());
    }

    void backendBuilders()
    {
        AppUrl *url = AppUrl::Instance();
        // Pairs pointers to member functions with the path each one adds to the backend base. Only
        // const methods that take no argument and return QString fit the list. The two builders
        // that also log are checked separately, because their messages must be announced first.
        const QList<QPair<QString (AppUrl::*)() const, QString>> builders{
            {&AppUrl::addFeedback, "/feedback/addFeedback"},
            {&AppUrl::registerUser, "/win/songvane/register"},
            {&AppUrl::resetPassword, "/win/songvane/reset"},
            {&AppUrl::changeEmail, "/win/songvane/changeEmail"},
            {&AppUrl::checkEmail, "/win/songvane/checkEmail"},
            {&AppUrl::login, "/win/songvane/login"},
            {&AppUrl::getUserInfo, "/win/songvane/getUserInfo"},
            {&AppUrl::forgetPasswordEmail, "/win/songvane/password/email"},
            {&AppUrl::setPassword, "/win/songvane/setPassword"},
            // This brand has no member for these: the bare base.
            {&AppUrl::getOnlineSearch, ""},
            {&AppUrl::downloadRecord, ""},
        };
        for (const auto &builder : builders)
            QCOMPARE((url->*builder.first)(), backend() + builder.second);
        // The loop takes its expected base from Endpoints, so a wrong base would go unnoticed
        // there. Spelling out one whole address pins the base as well.
        QCOMPARE(url->addFeedback(), QStringLiteral("http://127.0.0.1:1/backend/feedback/addFeedback"));

        // Has to come before the call that logs. It also acts as a check, since Qt Test fails a
        // test whose announced message never arrives.
        QTest::ignoreMessage(QtDebugMsg, "[appUrl getAdvertisement:] http://127.0.0.1:1/backend");
        QCOMPARE(url->getAdvertisement(), backend());
        QTest::ignoreMessage(QtDebugMsg, "[appUrl homeSitesData:] http://127.0.0.1:1/backend");
        QCOMPARE(url->homeSitesData(), backend());
        QCOMPARE(url->jsServer(), Endpoints::origin(Endpoints::Script));
    }

    void tableReaders()
    {
        AppUrl *url = AppUrl::Instance();
        QCOMPARE(url->downloadPage(), urlInfo.value("downloadPageMac").toString());
        // Compares only the end of the address, so the host may change without breaking the test.
        QVERIFY(url->downloadPage().endsWith(QLatin1String("/download/lyric-finder-for-mac/")));
        QVERIFY(url->downloadFileUrl().endsWith(QLatin1String("/download-software/songvane-mac.dmg")));
        QVERIFY(url->upgradeJson().endsWith(QLatin1String("/download-software/updates/Songvane-mac.json")));
        QVERIFY(url->pageServer().endsWith(QLatin1String("/lyric-finder")));
        QCOMPARE(url->argSite(), 18);
        QCOMPARE(url->argProduct(), 1);
        QCOMPARE(url->argPlatform(), 2);
        QCOMPARE(url->argProductName(), QStringLiteral("Songvane"));
        QCOMPARE(url->argPlatformName(), QStringLiteral("mac"));
        QVERIFY(url->supportEmail().contains('@'));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[appUrl productPage:\\] .*/lyric-finder/$"));
        QVERIFY(url->productPage().endsWith(QLatin1String("/lyric-finder/")));

        // Members this brand does not have.
        QVERIFY(!url->showProductTab());
        // A member missing from the table reads as false, an empty string or an empty object,
        // depending on the return type, and never as an error.
        QVERIFY(!url->useOemSitePage());
        QVERIFY(!url->useSysBrowseOemSitePage());
        QCOMPARE(url->productPageUrl(), QString());
        QCOMPARE(url->homePageAd(), QJsonObject());
        QCOMPARE(url->oemJsServer(), QString());
        QCOMPARE(url->oemApiServer(), QString());
        QCOMPARE(url->shareFacebook(), QString());
        QCOMPARE(url->shareTwitter(), QString());
        QCOMPARE(url->shareYoutube(), QString());
        QCOMPARE(url->getAdvertisementObj(), QJsonObject());
        // The announced text must match exactly, including the space after the colon, because the
        // address that would follow it is empty.
        QTest::ignoreMessage(QtDebugMsg, "[appUrl about:] ");
        QCOMPARE(url->about(), QString());
        QTest::ignoreMessage(QtDebugMsg, "[appUrl jsServerDirectory:] ");
        QCOMPARE(url->jsServerDirectory(), QString());
        QTest::ignoreMessage(QtDebugMsg, "[appUrl sitesDefaultUrl:] ");
        QCOMPARE(url->sitesDefaultUrl(), QString());
    }

    void partnerServers()
    {
        AppUrl *url = AppUrl::Instance();
        // Assigning a new object drops everything InitSkin() loaded. That is why addFeedback(),
        // which has no path in this table, gives the partner's server alone, while login() gives
        // the server plus /p/login.
        urlInfo = QJsonObject{{"useOemSitePage", true},
                              {"oemApiServer", "https://partner.example.org:8443"},
                              {"oemJsServer", "https://pages.example.org"},
                              {"login", "/p/login"}};
        QCOMPARE(url->login(), QStringLiteral("https://partner.example.org:8443/p/login"));
        QCOMPARE(url->addFeedback(), QStringLiteral("https://partner.example.org:8443"));
        QCOMPARE(url->jsServer(), QStringLiteral("https://pages.example.org"));

        // Partner pages asked for, but the partner's server not given: the
        // builders give the path alone.
        urlInfo.remove("oemApiServer");
        // useOemSitePage is still true here, so the missing servers do not bring back the
        // application's own origins.
        urlInfo.remove("oemJsServer");
        QCOMPARE(url->login(), QStringLiteral("/p/login"));
        QCOMPARE(url->jsServer(), QString());
    }

    void wrongTypes()
    {
        AppUrl *url = AppUrl::Instance();
        // Values of the wrong JSON type count as absent; nothing is converted. The string "18"
        // gives 0 for argSite() rather than 18, "yes" does not count as true, and a numeric login
        // leaves just the bare backend base.
        urlInfo = QJsonObject{{"useOemSitePage", "yes"},
                              {"login", 12},
                              {"argSite", "18"},
                              {"homePageAd", QJsonArray{1}},
                              {"target", "x"},
                              {"supportEmail", QJsonValue::Null}};
        QVERIFY(!url->useOemSitePage());
        QCOMPARE(url->login(), backend());
        QCOMPARE(url->argSite(), 0);
        QCOMPARE(url->homePageAd(), QJsonObject());
        QCOMPARE(url->getAdvertisementObj(), QJsonObject());
        QCOMPARE(url->supportEmail(), QString());
    }

    // The advertisement sits two levels down, at target.downloaded. A step that is missing or is
    // not an object gives an empty object, and only the last row has the full path.
    void advertisementTarget_data()
    {
        QTest::addColumn<QJsonObject>("table");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject downloaded{{"img", "a.png"}};
        QTest::newRow("no target") << QJsonObject() << QJsonObject();
        QTest::newRow("target without downloaded")
            << QJsonObject{{"target", QJsonObject{{"other", 1}}}} << QJsonObject();
        QTest::newRow("downloaded not an object")
            << QJsonObject{{"target", QJsonObject{{"downloaded", "x"}}}} << QJsonObject();
        QTest::newRow("downloaded") << QJsonObject{{"target", QJsonObject{{"downloaded", downloaded}}}} << downloaded;
    }

    void advertisementTarget()
    {
        QFETCH(QJsonObject, table);
        QFETCH(QJsonObject, expected);
        urlInfo = table;
        QCOMPARE(AppUrl::Instance()->getAdvertisementObj(), expected);
    }

    // The page is looked up under oemProductPage plus an underscore and the language first, then
    // under the plain key. The plain key is used when the localized one is missing, as for "de",
    // and also when it is present but empty.
    void partnerPageByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("table");
        QTest::addColumn<QString>("expected");
        const QJsonObject both{{"oemProductPage", "https://p/base"}, {"oemProductPage_pt", "https://p/pt"},
                               {"oemProductPage_en", "https://p/en"}};
        QTest::newRow("localized") << "pt" << both << "https://p/pt";
        QTest::newRow("localized empty") << "pt"
                                         << QJsonObject{{"oemProductPage", "https://p/base"}, {"oemProductPage_pt", ""}}
                                         << "https://p/base";
        QTest::newRow("no localized member") << "de" << both << "https://p/base";
        // English is stored as an empty language file.
        QTest::newRow("stored english") << "en" << both << "https://p/en";
        QTest::newRow("nothing") << "pt" << QJsonObject() << "";
    }

    void partnerPageByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QJsonObject, table);
        QFETCH(QString, expected);
        // oemProductPage() takes no argument and picks up the stored language, so this must come
        // before the call.
        StoragePath::lan(language);
        urlInfo = table;
        QCOMPARE(AppUrl::Instance()->oemProductPage(), expected);
    }

    // The same lookup serves the other partner pages, each under its own key. With "fr" stored,
    // the help page comes from its _fr member, while the recommendation page has none and falls
    // back to the plain key.
    void partnerPagesOfEachKind()
    {
        StoragePath::lan(QStringLiteral("fr"));
        urlInfo = QJsonObject{{"oemHelpCenterPage_fr", "https://help/fr"}, {"oemProductsRecommendPage", "https://rec"}};
        QCOMPARE(AppUrl::Instance()->oemHelpCenterPage(), QStringLiteral("https://help/fr"));
        QCOMPARE(AppUrl::Instance()->oemProductsRecommendPage(), QStringLiteral("https://rec"));
    }

    // The rows fall into two groups. Without a non-empty data string the reply is ignored and the
    // old table stays. With one, the table is replaced even if the text does not decipher to a
    // JSON object, and it then ends up empty.
    void parseConfig_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("keepsTable");
        QTest::addColumn<QJsonObject>("expected");  // when the table is replaced

        const QJsonObject replacement{{"login", "/fixture/login"}, {"argSite", 7}};
        QTest::newRow("known payload") << reply(kFixtureData) << false << replacement;
        QTest::newRow("payload enciphered here")
            << reply(encipher(R"({"addFeedback": "/new/feedback", "useOemSitePage": false})")) << false
            << QJsonObject{{"addFeedback", "/new/feedback"}, {"useOemSitePage", false}};
        QTest::newRow("empty data") << reply(QString()) << true << QJsonObject();
        QTest::newRow("data not a string") << R"({"data": {"login": "/x"}})" << true << QJsonObject();
        QTest::newRow("not json") << "<html>oops</html>" << true << QJsonObject();
        QTest::newRow("empty reply") << "" << true << QJsonObject();
        QTest::newRow("deciphers to an array") << reply(encipher("[1, 2]")) << false << QJsonObject();
        QTest::newRow("deciphers to garbage") << reply(QStringLiteral("bm90IGNpcGhlcg==")) << false << QJsonObject();
        QTest::newRow("plain text data") << reply(QStringLiteral("%%%")) << false << QJsonObject();
    }

    void parseConfig()
    {
        // This local variable hides the helper function of the same name for the rest of the test.
        QFETCH(QString, reply);
        QFETCH(bool, keepsTable);
        QFETCH(QJsonObject, expected);

        // Must not be empty, or the rows that keep the table could not tell a kept table from a
        // cleared one.
        const QJsonObject before = urlInfo;
        QVERIFY(!before.isEmpty());
        AppUrl::Instance()->parseConfig(reply);
        QCOMPARE(urlInfo, keepsTable ? before : expected);
    }

    // A new configuration replaces the table and is not merged into it. The payload has no
    // addFeedback, so that path from the brand's table is gone and only the base is left.
    void parseConfigDrivesTheBuilders()
    {
        AppUrl::Instance()->parseConfig(reply(kFixtureData));
        QCOMPARE(AppUrl::Instance()->login(), backend() + "/fixture/login");
        QCOMPARE(AppUrl::Instance()->argSite(), 7);
        QCOMPARE(AppUrl::Instance()->addFeedback(), backend());
    }

    void getConfig()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        server.route("POST", "/api/cliconf/songvane", HttpResponse::json(reply(kFixtureData).toUtf8()));

        AppUrl *url = AppUrl::Instance();
        // getConfig() returns only after the reply has been handled, so urlInfo can be read on the
        // next line without running an event loop.
        QVERIFY(url->getConfig());
        QCOMPARE(urlInfo.value("login").toString(), QStringLiteral("/fixture/login"));
        const QList<HttpRequest> requests = server.requests("/api/cliconf/songvane");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QVERIFY(requests.first().body.isEmpty());

        // Sister brands publish under another name.
        server.route("POST", "/api/cliconf/ferrowline", HttpResponse::json("{}"));
        // The last part of the request path is chosen from the application name at the time of the
        // call. The {} reply carries no data and the call still returns true, so true does not
        // mean that a payload came.
        QCoreApplication::setApplicationName("Ferrowtone");
        QVERIFY(url->getConfig());
        // The application name is global, so it is put back before the count is compared; a failed
        // comparison would otherwise leave the wrong name to later tests.
        QCoreApplication::setApplicationName("Songvane");
        QCOMPARE(server.requestCount("/api/cliconf/ferrowline"), 1);
    }

    // Goes through three ways to fail: a server that never answers, an error status and no server
    // at all. After each one getConfig() must return false and leave the table as it was.
    void getConfigFailures()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        HttpResponse silent;
        silent.neverAnswer = true;
        server.route("POST", "/api/cliconf/songvane", silent);

        AppUrl *url = AppUrl::Instance();
        const QJsonObject before = urlInfo;
        url->setConfigTimeoutMs(200);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!url->getConfig());
        // The limit leaves slow machines plenty of room above the 200 ms timeout, yet stays below
        // 3000 ms, so a call that waited that long would fail here.
        QVERIFY(elapsed.elapsed() < 2500);
        url->setConfigTimeoutMs(3000);
        QCOMPARE(urlInfo, before);

        // Takes over the route that never answered. The body is valid JSON, so it is the 500
        // status that makes the call fail.
        server.route("POST", "/api/cliconf/songvane", HttpResponse::json("{}", 500));
        QVERIFY(!url->getConfig());
        QCOMPARE(urlInfo, before);

        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(!url->getConfig());
        QCOMPARE(urlInfo, before);
    }
};

SONGVANE_TEST_MAIN(TestAppUrl)
#include "tst_appurl.moc"
