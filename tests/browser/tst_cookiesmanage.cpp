// The cookie store: site keys, the web engine's cookie reports filed by
// site (the maker's own domain left out), the cookie header from memory and
// from the engine's cookie file, and pending operations with their replay
// after a log-in, end to end through the download library's wrapper.
//
// The download library (a fake) knows "SID" as the log-in cookie of every
// site. Each test uses sites of its own: the store is one for the process.
#include "browser/CookiesManage.h"
#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "tests/support/CookieFileFixture.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

using Row = CookieFileFixture::Row;
// QTest::addColumn keeps its values in a QVariant, so the row lists in cookieFile_data() need a
// declared meta type. The macro specialises a Qt template and so stands at file scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(QList<CookieFileFixture::Row>)

namespace {

// What one checkCookies() call gave, carried from the thread that made it back to the test.
struct Answer
{
    bool loggedIn = false;
    QString header;
    // True if the list of database connection names differed after the call. headerFromMemory()
    // uses it to show that a log-in held in memory is answered without opening the cookie file.
    bool openedConnection = false;
};

// checkCookies on a thread of its own, which opens the cookie file anew.
Answer checkInNewThread(const QString &url)
{
    Answer answer;
    // The lambda holds answer and url by reference. That works only because this function waits
    // for the thread to end before it returns.
    QThread *thread = QThread::create([&] {
        // Connection names are shared by the whole process, so the list is taken right before and
        // right after the call. A connection opened and removed again within the call would not
        // show.
        const QStringList before = QSqlDatabase::connectionNames();
        answer.loggedIn = CookiesManage::Instance()->checkCookies(url, answer.header);
        answer.openedConnection = QSqlDatabase::connectionNames() != before;
    });
    thread->start();
    // The answer is complete only after this wait. It also has to come before the delete, as a
    // QThread must not be destroyed while it runs.
    thread->wait();
    delete thread;
    return answer;
}

// Path and domain matter to the tests: containsCookie() tells cookies apart by path, and the
// domain decides the site a cookie is filed under, with or without a leading dot.
QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, const QString &domain,
                      const QString &path = QStringLiteral("/"))
{
    QNetworkCookie made(name, value);
    made.setDomain(domain);
    made.setPath(path);
    return made;
}

// The tests emit this store's signals themselves in place of loading pages. defaultProfile()
// creates the profile on first use, so the first test calls this only after its checks that the
// engine has not started.
QWebEngineCookieStore *engineStore()
{
    return QWebEngineProfile::defaultProfile()->cookieStore();
}

// Asks the site's entry and not checkCookies(), so it also shows cookies held without a log-in.
// For the row "no log-in among them", checkCookies() gives an empty header while this gives
// "pref=2".
QString cookiesOf(const QString &site)
{
    QString header;
    CookiesManage::Instance()->getCookieInfo(site)->cookies(header);
    return header;
}

} // namespace

// QTest runs the private slots in the order of their declaration, and the cookie store keeps its
// contents from one to the next. A new test therefore needs site names that no earlier test has
// filled, and nothing that starts the web engine may go before the first one.
class TestCookiesManage : public QObject
{
    Q_OBJECT

private:
    // Made once the fake's functions are in place and deleted before they are taken out. It also
    // answers the store's replay signal, which wrapperRepeatsTheSearch() depends on.
    Quarrioutil *m_wrapper = nullptr;
    FakeQuarrioLibrary &fake() { return FakeQuarrioLibrary::instance(); }
    CookiesManage *store() { return CookiesManage::Instance(); }

private slots:
    void initTestCase()
    {
        fake().reset();
        // Argument 1 is the cookie's name. Only an exact "SID" counts as a log-in, so "HSID" or
        // "pref" alone never makes a site logged in.
        fake().setHandler("isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) { return call.text(1) == "SID"; });
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        // Replays need no waiting time in these tests. They still arrive through the event loop,
        // which is why the tests wait for them.
        store()->setReplayDelay(0);
        // googleRowsCleared() depends on google.test being set here, and the last row of
        // replay_data() on mixcloud.test.
        store()->setSiteDomains({QStringLiteral("google.test"), QStringLiteral("youtube.test"),
                                 QStringLiteral("mixcloud.test")});
        // A cookie file already present would be read by any check that finds no log-in in memory,
        // and would change the expected headers.
        QVERIFY(!QFile::exists(StoragePath::cookiesPath()));
    }

    void cleanupTestCase()
    {
        // The wrapper goes first, so that any library call made while it is destroyed still finds
        // the fake's functions.
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // Runs after every test function and every data row, so rows written for one case are not read
    // by the next. Removing a file that is not there does no harm.
    void cleanup() { QFile::remove(StoragePath::cookiesPath()); }

    // First in this process, before anything starts the web engine: the
    // library's site table does not start it (that costs the GUI thread a
    // stall nothing shown needs); the store is followed from the engine's
    // start on, whoever starts it, and hears the cookies it reports from
    // then on.
    void theSiteTableLeavesTheEngineForWhoeverNeedsIt()
    {
        QVERIFY(!WebBridge::isWebProfileReady());
        store()->onSitesLoginUrlInfo(QStringLiteral("[[\"early\", \"https://early.test/login\"]]"));
        // Gives work queued by the site table a chance to run. Without it, a start of the engine
        // that was only put off would escape the next check.
        QCoreApplication::processEvents();
        QVERIFY(!WebBridge::isWebProfileReady());
        QCOMPARE(store()->siteLoginUrls().value(QStringLiteral("early")), QStringLiteral("https://early.test/login"));

        // Starts the engine, and with it the store's listening. The cookie is added and removed
        // again below, so early.test ends empty.
        WebBridge::webProfile();
        emit engineStore()->cookieAdded(cookie("SID", "started", ".early.test"));
        QCOMPARE(cookiesOf("early.test"), QStringLiteral("SID=started"));
        emit engineStore()->cookieRemoved(cookie("SID", "started", ".early.test"));
        QCOMPARE(cookiesOf("early.test"), QString());
    }

    void siteKeys_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("key");
        QTest::newRow("cookie domain") << ".b.c" << "b.c";
        QTest::newRow("host") << "a.b.c" << "b.c";
        QTest::newRow("link") << "https://a.b.c/path/x" << "b.c";
        QTest::newRow("link with port and dotted query") << "http://a.b.c:8080/p?next=x.y.z" << "b.c";
        QTest::newRow("no dot") << "localhost" << "localhost";
        QTest::newRow("link to a name without dot") << "http://localhost:47800/x.html" << "localhost";
        QTest::newRow("empty") << "" << "";
    }

    void siteKeys()
    {
        QFETCH(QString, domain);
        QFETCH(QString, key);
        QCOMPARE(CookiesManage::siteKeyOf(domain), key);
        QCOMPARE(store()->getCookieInfo(domain)->siteKey, key);
        // Compares the entries themselves and not their contents: a link and its key must lead to
        // one shared entry, or cookies filed under one would be missing under the other. The empty
        // name has an entry too.
        QCOMPARE(store()->getCookieInfo(domain), store()->getCookieInfo(key));
    }

    // A host is inside when it is the domain or ends with a dot and the domain, whatever the
    // letter case. "xb.c" ends with the letters "b.c" but has no dot before them, so it is
    // outside.
    void domainMatch_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("inside");
        QTest::newRow("the domain") << "b.c" << true;
        QTest::newRow("dotted") << ".b.c" << true;
        QTest::newRow("a host under it") << "x.y.b.c" << true;
        QTest::newRow("letter case") << "X.B.C" << true;
        QTest::newRow("longer label") << "xb.c" << false;
        QTest::newRow("longer top") << "b.cc" << false;
        QTest::newRow("containing it") << "b.c.evil" << false;
        QTest::newRow("empty") << "" << false;
    }

    void domainMatch()
    {
        QFETCH(QString, host);
        QFETCH(bool, inside);
        QCOMPARE(CookiesManage::isInDomain(host, QStringLiteral("b.c")), inside);
    }

    // The engine's reports: a site's domains share one entry, a removal
    // goes by name whatever its path, the maker's domain is never filed.
    void engineCookiesFiledBySite()
    {
        Endpoints::setOrigin(Endpoints::Script, QStringLiteral("http://maker.test:8080/script"));
        QCOMPARE(CookiesManage::makerDomain(), QStringLiteral("maker.test"));
        store()->loadAllCookies();
        // Loading again must not file later reports twice: the header below has SID and pref once
        // each.
        store()->loadAllCookies();
        emit engineStore()->cookieAdded(cookie("SID", "1", ".filed.test"));
        emit engineStore()->cookieAdded(cookie("pref", "2", "x.filed.test", "/deep"));
        QCOMPARE(cookiesOf("filed.test"), QStringLiteral("SID=1;pref=2"));
        QVERIFY(store()->isLogin(QStringLiteral("https://www.filed.test/")));
        // The value plays no part in the match but the path does: "other value" under "/deep" is
        // found, the right value under "/" is not.
        QVERIFY(store()->containsCookie(cookie("pref", "other value", "x.filed.test", "/deep")));
        QVERIFY(!store()->containsCookie(cookie("pref", "2", "x.filed.test", "/")));

        // SID was filed with the path "/" and is removed with "/elsewhere". Only the name counts,
        // and with SID gone the site is no longer logged in.
        emit engineStore()->cookieRemoved(cookie("SID", "1", ".filed.test", "/elsewhere"));
        QCOMPARE(cookiesOf("filed.test"), QStringLiteral("pref=2"));
        QVERIFY(!store()->isLogin(QStringLiteral("https://www.filed.test/")));
        emit engineStore()->cookieRemoved(cookie("pref", "2", "x.filed.test", "/deep"));
        QVERIFY(!store()->containsCookie(cookie("pref", "2", "x.filed.test", "/deep")));

        const int before = store()->allCookies().size();
        // ".test" is left out as well, since a cookie of that parent domain would also apply to
        // maker.test. "notmaker.test" below merely ends in the same letters and is filed, which
        // makes the count grow by exactly one.
        for (const char *domain : {".maker.test", "maker.test", "web.maker.test", ".test"})
            emit engineStore()->cookieAdded(cookie("SID", "maker", domain));
        QCOMPARE(store()->allCookies().size(), before);
        QCOMPARE(cookiesOf("maker.test"), QString());
        emit engineStore()->cookieAdded(cookie("SID", "other", "notmaker.test"));
        QCOMPARE(cookiesOf("notmaker.test"), QStringLiteral("SID=other"));
        QCOMPARE(store()->allCookies().size(), before + 1);
        // The origin belongs to the whole process, so it is put back for the tests that follow.
        Endpoints::reset();
    }

    // Cookie bytes reach the library as they came; bytes that are no
    // UTF-8 break nothing.
    void cookieBytesReachTheLibrary()
    {
        emit engineStore()->cookieAdded(cookie("SID", "caf\xc3\xa9", ".bytes.test"));
        emit engineStore()->cookieAdded(cookie("z", "\xff\xfe", ".bytes.test"));
        // Drops calls recorded earlier, so that the count of 1 below is this parse alone.
        fake().clearCalls();
        m_wrapper->ParseUtubedlUrl(QStringLiteral("https://www.bytes.test/v/1"), 0, 0, false);
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
        const QByteArray sent = fake().calls("parseUtubedlUrl").first().text(1);
        // Only the start is compared. The two bytes of the accented letter must arrive unchanged,
        // while the form in which the invalid bytes after "z=" arrive is left open.
        QVERIFY2(sent.startsWith("SID=caf\xc3\xa9;z="), sent.constData());
    }

    // A log-in among the cookies in memory: the header, names ascending,
    // without the cookie file (which the test leaves absent).
    void headerFromMemory()
    {
        const auto site = store()->getCookieInfo(".memory.test");
        site->pushCookies("b", "2");
        Answer answer = checkInNewThread("https://www.memory.test/watch?v=1");
        // The site holds "b", yet the header stays empty: without a log-in cookie no cookies are
        // handed out.
        QVERIFY(!answer.loggedIn);
        QVERIFY(answer.header.isEmpty());
        QVERIFY(!store()->isLogin("https://www.memory.test/"));

        site->pushCookies("SID", "1");
        site->pushCookies("a", "1");
        answer = checkInNewThread("https://m.memory.test/watch?v=1");
        QVERIFY(answer.loggedIn);
        // Order of insertion was b, SID, a. The header is sorted by name, and capitals come before
        // small letters, hence SID, a, b.
        QCOMPARE(answer.header, QStringLiteral("SID=1;a=1;b=2"));
        QVERIFY(!answer.openedConnection);
        QVERIFY(!QFile::exists(StoragePath::cookiesPath()));

        QVERIFY(!store()->isLogin("https://never.seen.test/"));
    }

    // Without a log-in in memory, the rows of the site's hosts in the
    // engine's cookie file join the site and decide.
    void cookieFile_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("held"); // the site's cookies afterwards
        QTest::addColumn<QString>("inMemory"); // a cookie the site holds before
        // Hosts that resemble f1.c without belonging to it. Each carries SID, so one wrongly taken
        // in would change the header from "SID=1" to its own value.
        const QList<Row> around{{"bb.other", "SID", "other"}, {"f1.cc", "SID", "longer top"},
                                {"xf1.c", "SID", "longer label"}, {"f1.c.evil", "SID", "containing"}};
        QTest::newRow("the site's rows") << "https://a.f1.c/path"
                                         << (QList<Row>{{"x.f1.c", "SID", "1"}, {".f1.c", "pref", "2"}} + around)
                                         << true << "SID=1;pref=2" << "SID=1;pref=2" << "";
        // The site's own row has no log-in cookie. It still joins the entry, so the site holds
        // "pref=2" afterwards although the answer is no log-in and an empty header.
        QTest::newRow("no log-in among them") << "https://a.f2.c/"
                                              << (QList<Row>{{".f2.c", "pref", "2"}, {"bb.other", "SID", "x"},
                                                             {"f2.cc", "SID", "y"}})
                                              << false << "" << "pref=2" << "";
        QTest::newRow("host is the key") << "http://f3.c:8080/" << QList<Row>{{"f3.c", "SID", "3"}} << true << "SID=3"
                                         << "SID=3" << "";
        QTest::newRow("with the cookies in memory") << "https://f4.c/" << QList<Row>{{".f4.c", "SID", "4"}} << true
                                                    << "SID=4;a=0" << "SID=4;a=0" << "a=0";
        // In an SQL LIKE pattern "_" matches any one character, so an unescaped "my_site.test"
        // would also match "x.myxsite.test" and take its SID for a log-in.
        QTest::newRow("underscore is no wildcard")
            << "https://www.my_site.test/" << QList<Row>{{"x.myxsite.test", "SID", "1"}, {"my_site.test", "p", "1"}}
            << false << "" << "p=1" << "";
        // A text without a host must not select the row whose host is empty, nor fall back on all
        // rows.
        QTest::newRow("no host") << "not a link" << QList<Row>{{"x.y", "SID", "1"}, {"", "SID", "2"}} << false << ""
                                 << "" << "";
    }

    void cookieFile()
    {
        QFETCH(QString, url);
        QFETCH(QList<Row>, rows);
        QFETCH(bool, loggedIn);
        QFETCH(QString, header);
        QFETCH(QString, held);
        QFETCH(QString, inMemory);
        // Split at the first "=" only, so a value may contain further ones. The cookie is in place
        // before the check, which has to merge it with the rows of the file.
        if (!inMemory.isEmpty())
            store()->getCookieInfo(url)->pushCookies(inMemory.section('=', 0, 0), inMemory.section('=', 1));
        QVERIFY(CookieFileFixture::write(StoragePath::cookiesPath(), rows));
        const Answer answer = checkInNewThread(url);
        QCOMPARE(answer.loggedIn, loggedIn);
        QCOMPARE(answer.header, header);
        QCOMPARE(cookiesOf(CookiesManage::siteKeyOf(url)), held);
    }

    void unreadableCookieFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("corrupt") << "corrupt";
        QTest::newRow("no cookie table") << "no table";
        QTest::newRow("locked") << "locked";
    }

    void unreadableCookieFile()
    {
        QFETCH(QString, kind);
        const QString path = StoragePath::cookiesPath();
        // The key keeps two labels, so all four kinds share the site "unreadable.test". A cookie
        // taken in by one of them would show up in the next.
        const QString url = QStringLiteral("https://www.%1.unreadable.test/").arg(QString(kind).remove(' '));
        const QString site = CookiesManage::siteKeyOf(url);
        // The file starts out valid and holds a log-in. An empty answer below therefore comes from
        // the damage done to it, not from a lack of rows.
        QVERIFY(CookieFileFixture::write(path, {{"." + site, "SID", "1"}}));
        const QString lock = QStringLiteral("locker");
        {
            // The block ends the lives of the connection object and the query before
            // removeDatabase(), which must not be called while either still exists.
            QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lock);
            locker.setDatabaseName(path);
            QVERIFY(locker.open());
            QSqlQuery query(locker);
            if (kind == "missing") {
                QVERIFY(QFile::remove(path));
            } else if (kind == "corrupt") {
                locker.close();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // ReadWrite does not truncate, so this overwrites the first 4096 bytes, SQLite's
                // file header among them, and the file is no longer a database.
                QVERIFY(file.write(QByteArray(4096, '\x5a')) == 4096);
            } else if (kind == "no table") {
                QVERIFY(query.exec("DROP TABLE cookies"));
            } else {
                // The transaction stays open during the check, so the other thread meets a locked
                // file. The rollback after the check restores the deleted row.
                QVERIFY(query.exec("BEGIN EXCLUSIVE"));
                QVERIFY(query.exec("DELETE FROM cookies"));
            }
            const Answer answer = checkInNewThread(url);
            QVERIFY(!answer.loggedIn);
            QCOMPARE(answer.header, QString());
            QCOMPARE(cookiesOf(site), QString());
            if (kind == "locked")
                QVERIFY(query.exec("ROLLBACK"));
            locker.close();
        }
        QSqlDatabase::removeDatabase(lock);
        // Opening a missing SQLite file for writing would create an empty one. The check must
        // leave no such file behind.
        if (kind == "missing")
            QVERIFY(!QFile::exists(path));
    }

    // A thread's connection opened while the file was missing reads it once
    // it is there.
    void fileThatAppearsLater()
    {
        QString header;
        // Called on the test's own thread and not through checkInNewThread(), because both checks
        // have to use the same thread's connection.
        QVERIFY(!store()->checkCookies(QStringLiteral("https://later.test/"), header));
        QVERIFY(!QFile::exists(StoragePath::cookiesPath()));
        QVERIFY(CookieFileFixture::write(StoragePath::cookiesPath(), {{".later.test", "SID", "9"}}));
        QVERIFY(store()->checkCookies(QStringLiteral("https://later.test/"), header));
        QCOMPARE(header, QStringLiteral("SID=9"));
    }

    // Google's rows, and only those, leave the cookie file.
    void googleRowsCleared()
    {
        // "accounts.google.test" lies under the domain and goes. "notgoogle.test" has the same
        // ending but no dot before it, and stays.
        QVERIFY(CookieFileFixture::write(StoragePath::cookiesPath(),
                                         {{".google.test", "SID", "1"}, {"accounts.google.test", "SID", "2"},
                                          {"notgoogle.test", "SID", "3"}, {".youtube.test", "SID", "4"}}));
        store()->clearGoogleCookie();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        QStringList left;
        {
            db.setDatabaseName(StoragePath::cookiesPath());
            QVERIFY(db.open());
            QSqlQuery query(QStringLiteral("SELECT host_key FROM cookies ORDER BY host_key"), db);
            while (query.next())
                left << query.value(0).toString();
            db.close();
        }
        // The variable was declared outside the block and still refers to the connection, so it is
        // emptied before the connection is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        QCOMPARE(left, (QStringList{".youtube.test", "notgoogle.test"}));

        QFile::remove(StoragePath::cookiesPath());
        store()->clearGoogleCookie();
        QVERIFY(!QFile::exists(StoragePath::cookiesPath()));
    }

    void pendingOperationOnBothSites()
    {
        QSignalSpy login(store(), &CookiesManage::toWebLogin);
        QString param;
        // Each call appends to param and returns the whole text, with ";" before every part but
        // the first: "3", then "3;a", then "3;a;-1".
        QCOMPARE(CookiesManage::serail(3, param), QStringLiteral("3"));
        CookiesManage::serialStr("a", param);
        QCOMPARE(CookiesManage::serail(-1, param), QStringLiteral("3;a;-1"));
        store()->openWebLogin("https://accounts.login.test/signin", "https://www.media.test/v/1", param,
                              CookiesManage::OpWebParse, 12);
        QCOMPARE(login.count(), 1);
        QCOMPARE(login.first().first().toString(), QStringLiteral("https://accounts.login.test/signin"));
        // The operation is noted under the log-in page's site and under the target's, since the
        // log-in cookie may land on either.
        for (const char *site : {"login.test", "media.test"}) {
            const CookiesManage::PendingOperation pending = store()->getCookieInfo(site)->operation();
            QCOMPARE(pending.op, CookiesManage::OpWebParse);
            QCOMPARE(pending.param, QStringLiteral("3;a;-1"));
            QCOMPARE(pending.webUrl, QStringLiteral("https://www.media.test/v/1"));
            QCOMPARE(pending.oldCallbackId, 12);
        }
    }

    // After a log-in, a finished load replays the pending operation once,
    // then switches the page its kind asks for.
    void replay_data()
    {
        // Each row needs a site without a log-in so far, or the first finished load in replay()
        // would replay at once. The op numbers are cast to QuarrioOperate, and an empty event list
        // means that no signal may come.
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("webUrl");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("loginSite");  // where the log-in cookie lands
        QTest::addColumn<QString>("loaded");     // the finished load
        QTest::addColumn<QStringList>("events"); // after the replay
        QTest::newRow("search, log-in on Google")
            << "https://accounts.google.test/signin?continue=https://www.youtube.test/"
            << "https://www.youtube.test/results?search_query=a" << 1 << "5;0;1"
            << "youtube.test" << "https://accounts.google.test/done"
            << QStringList{"operate https://www.youtube.test/results?search_query=a|SID=1|1|5;0;1|-1", "page 2"};
        QTest::newRow("result row's parse") << "https://login.row.test/" << "https://www.row.test/v/1" << 2 << "4;6"
                                            << "row.test" << "https://www.row.test/v/1"
                                            << QStringList{"operate https://www.row.test/v/1|SID=1|2|4;6|-1",
                                                           "page 2"};
        // The log-in lands on panel-login.test while the target belongs to panel.test. The replay
        // still carries "SID=1", so the cookies of the log-in have to be passed on to the target's
        // site.
        QTest::newRow("parse panel, log-in on another site")
            << "https://accounts.panel-login.test/" << "https://media.panel.test/v/2" << 8 << "1;2"
            << "panel-login.test" << "https://accounts.panel-login.test/ok"
            << QStringList{"operate https://media.panel.test/v/2|SID=1|8|1;2|-1", "page 4"};
        QTest::newRow("downloading item") << "https://login.item.test/" << "https://www.item.test/v/3" << 16 << "41"
                                          << "item.test" << "https://login.item.test/ok"
                                          << QStringList{"operate https://www.item.test/v/3|SID=1|16|41|-1",
                                                         "downloading https://www.item.test/v/3"};
        QTest::newRow("Mixcloud never replays") << "https://www.mixcloud.test/login" << "https://www.mixcloud.test/a"
                                                << 1 << "1;2;3" << "mixcloud.test"
                                                << "https://www.mixcloud.test/done" << QStringList();
    }

    void replay()
    {
        QFETCH(QString, loginUrl);
        QFETCH(QString, webUrl);
        QFETCH(int, op);
        QFETCH(QString, param);
        QFETCH(QString, loginSite);
        QFETCH(QString, loaded);
        QFETCH(QStringList, events);
        QStringList seen;
        QList<QMetaObject::Connection> hooks;
        // All three signals write into one list, so the test checks their order as well: first the
        // operation, then the switch of page or window.
        hooks << connect(store(), &CookiesManage::toQuarrioOpearate, this,
                         [&](QString url, QString cookies, CookiesManage::QuarrioOperate operate, QString list,
                             int oldId) {
                             seen << QStringLiteral("operate %1|%2|%3|%4|%5")
                                         .arg(url, cookies, QString::number(operate), list, QString::number(oldId));
                         });
        hooks << connect(store(), &CookiesManage::toPage, this,
                         [&](int page) { seen << QStringLiteral("page %1").arg(page); });
        hooks << connect(store(), &CookiesManage::toDownloadingWindow, this,
                         [&](QString url) { seen << QStringLiteral("downloading %1").arg(url); });

        store()->openWebLogin(loginUrl, webUrl, param, CookiesManage::QuarrioOperate(op), -1);
        // Not logged in yet: a finished load replays nothing.
        store()->onDownloadComplete(loaded);
        QTest::qWait(20);
        QCOMPARE(seen, QStringList());

        store()->getCookieInfo(loginSite)->pushCookies("SID", "1");
        store()->setReplayDelay(10);
        store()->onDownloadComplete(loaded);
        QCOMPARE(seen, QStringList());  // after the delay
        // A second load within the delay finds the operation taken.
        store()->onDownloadComplete(loaded);
        store()->setReplayDelay(0);
        if (events.isEmpty()) {
            // There is no event to wait for here, so the wait is simply longer than the delay of
            // 10 ms set above.
            QTest::qWait(50);
            QCOMPARE(seen, QStringList());
        } else {
            QTRY_COMPARE(seen.size(), 3);
            QCOMPARE(seen.mid(0, 2), events);
            // The second load's own event: the operation was already taken, so link, kind and
            // parameters are blank and only the cookies are left. It switches no page, which makes
            // three events in all.
            QCOMPARE(seen.at(2), QStringLiteral("operate |SID=1|0||-1"));
            const CookiesManage::PendingOperation cleared = store()->getCookieInfo(loginSite)->operation();
            QCOMPARE(cleared.op, CookiesManage::OpNone);
            QCOMPARE(cleared.param, QString());
            QCOMPARE(cleared.webUrl, QString());
            QCOMPARE(cleared.oldCallbackId, -1);
            // The target's site has the log-in's cookies.
            QCOMPARE(cookiesOf(webUrl), QStringLiteral("SID=1"));
        }
        for (const QMetaObject::Connection &hook : hooks)
            disconnect(hook);
    }

    // The other site marked by the log-in request keeps its operation.
    void otherSiteKeepsItsOperation()
    {
        store()->openWebLogin("https://accounts.google.test/x", "https://www.youtube.test/watch?v=9", "1;2;3",
                              CookiesManage::OpSearch, 7);
        // Only youtube.test gets the log-in cookie, though the finished load is on google.test.
        // The operation of the logged-in site is replayed and cleared, and the copy on google.test
        // stays.
        store()->getCookieInfo("youtube.test")->pushCookies("SID", "1");
        QSignalSpy operate(store(), &CookiesManage::toQuarrioOpearate);
        store()->onDownloadComplete("https://accounts.google.test/y");
        QTRY_COMPARE(operate.count(), 1);
        QCOMPARE(store()->getCookieInfo("youtube.test")->operation().op, CookiesManage::OpNone);
        const CookiesManage::PendingOperation kept = store()->getCookieInfo("google.test")->operation();
        QCOMPARE(kept.op, CookiesManage::OpSearch);
        QCOMPARE(kept.webUrl, QStringLiteral("https://www.youtube.test/watch?v=9"));
        QCOMPARE(kept.oldCallbackId, 7);
    }

    // End to end: the wrapper repeats the search with the new cookies.
    void wrapperRepeatsTheSearch()
    {
        fake().clearCalls();
        store()->openWebLogin("https://accounts.google.test/signin", "https://www.youtube.test/results?q=x",
                              "5;0;1", CookiesManage::OpSearch, -1);
        // youtube.test still holds "SID=1" from earlier tests. The report replaces that value, so
        // the header below has SID once, with "fresh", after HSID in name order.
        emit engineStore()->cookieAdded(cookie("SID", "fresh", ".youtube.test"));
        emit engineStore()->cookieAdded(cookie("HSID", "h", ".youtube.test"));
        store()->onDownloadComplete("https://accounts.google.test/signin/done");
        QTRY_COMPARE(fake().count("search"), 1);
        const FakeQuarrioCall search = fake().calls("search").first();
        QCOMPARE(search.text(0), QByteArray("https://www.youtube.test/results?q=x"));
        QCOMPARE(search.text(1), QByteArray("HSID=h;SID=fresh"));
    }

    // The library's site table; anything but an array of pairs is passed
    // over.
    void siteLoginTable_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("sites");
        QTest::newRow("pairs") << R"([["alpha", "https://a.test/login"], ["beta", "https://b.test/login"]])"
                               << QStringList{"alpha", "beta"};
        // Entries are judged one by one. The pair "gamma" is kept, while arrays of one or three
        // elements, the number and the object are skipped without spoiling the rest.
        QTest::newRow("mixed") << R"([["gamma", "https://g.test/"], ["odd"], ["x", "y", "z"], 5, {"a": 1}])"
                               << QStringList{"gamma"};
        QTest::newRow("object") << R"({"delta": "https://d.test/"})" << QStringList();
        QTest::newRow("broken") << R"([["epsilon", )" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }

    void siteLoginTable()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, sites);
        // The store still has sites from earlier tests and rows, so only keys that are new after
        // the call are compared. Each row has to use names not used before.
        const QMap<QString, QString> before = store()->siteLoginUrls();
        store()->onSitesLoginUrlInfo(json);
        QStringList added;
        const QMap<QString, QString> after = store()->siteLoginUrls();
        // QMap runs through its keys in ascending order, so the expected names in the table must
        // be sorted too, as "alpha" before "beta".
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()))
                added << it.key();
        }
        QCOMPARE(added, sites);
    }
};

// The .moc file included next holds the meta-object code for the Q_OBJECT class above, which needs
// it here because it is declared in a source file and not in a header.
SONGVANE_TEST_MAIN(TestCookiesManage)
#include "tst_cookiesmanage.moc"
