// The cookie store over its in-memory cookies: site keys, the cookie header
// of a logged-in site, the web engine's cookie reports, and the parameter
// lists of pending operations.
#include "browser/CookiesManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

class TestCookiesManage : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
        fake.reset();
        // The library knows "SID" as the log-in cookie of every site.
        fake.setHandler("isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) { return call.text(1) == "SID"; });
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = new Quarrioutil;
    }

    void cleanupTestCase()
    {
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void siteKeys_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("key");
        QTest::newRow("cookie domain") << ".b.c" << "b.c";
        QTest::newRow("host") << "a.b.c" << "b.c";
        QTest::newRow("link") << "https://a.b.c/path/x" << "b.c";
        QTest::newRow("no dot") << "localhost" << "localhost";
    }

    void siteKeys()
    {
        QFETCH(QString, domain);
        QFETCH(QString, key);
        QCOMPARE(CookiesManage::Instance()->getCookieInfo(domain)->siteKey, key);
        QCOMPARE(CookiesManage::Instance()->getCookieInfo(domain), CookiesManage::Instance()->getCookieInfo(key));
    }

    void headerOnlyForALoggedInSite()
    {
        CookiesManage *store = CookiesManage::Instance();
        const auto site = store->getCookieInfo(".video.example");
        site->pushCookies("pref", "1");
        QString header = "stale";
        QVERIFY(!store->checkCookies("https://www.video.example/watch?v=1", header));
        QVERIFY(header.isEmpty());
        QVERIFY(!store->isLogin("https://www.video.example/"));

        site->pushCookies("SID", "abc");
        site->pushCookies("pref", "2");
        QVERIFY(store->checkCookies("https://m.video.example/watch?v=1", header));
        QCOMPARE(header, QString("SID=abc;pref=2"));
        QVERIFY(store->isLogin("https://www.video.example/"));

        site->removeCookies("SID");
        QVERIFY(!store->isLogin("https://www.video.example/"));
        QVERIFY(!store->isLogin("https://never.seen.example/"));
    }

    // Once following the web engine's store, its cookies reach the sites.
    void followsTheWebEnginesCookies()
    {
        CookiesManage *store = CookiesManage::Instance();
        store->loadAllCookies();
        store->loadAllCookies();
        QNetworkCookie cookie("SID", "xyz");
        cookie.setDomain(QStringLiteral(".engine.example"));
        cookie.setPath(QStringLiteral("/"));
        // The store reports what its pages set and drop.
        QWebEngineCookieStore *engineStore = QWebEngineProfile::defaultProfile()->cookieStore();
        emit engineStore->cookieAdded(cookie);
        QVERIFY(store->isLogin(QStringLiteral("https://www.engine.example/")));
        emit engineStore->cookieRemoved(cookie);
        QVERIFY(!store->isLogin(QStringLiteral("https://www.engine.example/")));
    }

    void pendingOperationOnBothSites()
    {
        CookiesManage *store = CookiesManage::Instance();
        QSignalSpy login(store, &CookiesManage::toWebLogin);
        QString param;
        CookiesManage::serail(5, param);
        CookiesManage::serialStr("a", param);
        QCOMPARE(CookiesManage::serail(-1, param), QString("5;a;-1"));
        store->openWebLogin("https://accounts.login.example/signin", "https://www.media.example/v/1", param,
                            CookiesManage::OpWebParse, 12);
        QCOMPARE(login.count(), 1);
        QCOMPARE(login.first().first().toString(), QString("https://accounts.login.example/signin"));
        for (const char *site : {"login.example", "media.example"}) {
            const auto entry = store->getCookieInfo(site);
            QCOMPARE(entry->op, CookiesManage::OpWebParse);
            QCOMPARE(entry->param, QString("5;a;-1"));
            QCOMPARE(entry->webUrl, QString("https://www.media.example/v/1"));
            QCOMPARE(entry->oldCallbackId, 12);
        }
    }
};

SONGVANE_TEST_MAIN(TestCookiesManage)
#include "tst_cookiesmanage.moc"
