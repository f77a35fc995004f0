// The cookie store used from two threads at once, as the batch worker does:
// one thread asks for cookie headers (from memory and from the engine's
// cookie file) while the GUI thread files and drops the engine's cookies,
// records log-in requests and replays them. Built for the sanitizer builds
// too (-DSONGVANE_SANITIZE=address or thread), where a race or a freed
// entry shows.
#include "browser/CookiesManage.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "tests/support/CookieFileFixture.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QLoggingCategory>
#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <atomic>

namespace {

// Path "/" makes a cookie apply to a whole host, so the pages asked for below differ by domain
// only.
QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, const QString &domain)
{
    QNetworkCookie made(name, value);
    made.setDomain(domain);
    made.setPath(QStringLiteral("/"));
    return made;
}

} // namespace

class TestCookieThreads : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        // Every look-up writes a debug line.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
        // Reset comes first, so that it cannot drop the handler set next.
        fake.reset();
        fake.setHandler("isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) { return call.text(1) == "SID"; });
        Quarrioutil::setLibraryFunctions(&fake.table());
        // Made only once the function table is in place; clean-up goes the other way round.
        m_wrapper = new Quarrioutil;
        CookiesManage::Instance()->setReplayDelay(0);
        QVERIFY(CookieFileFixture::write(StoragePath::cookiesPath(),
                                         {{".file.test", "SID", "f"}, {"x.file.test", "pref", "p"}}));
    }

    void cleanupTestCase()
    {
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void workerAsksWhileTheGuiThreadChanges()
    {
        CookiesManage *store = CookiesManage::Instance();
        QWebEngineCookieStore *engine = QWebEngineProfile::defaultProfile()->cookieStore();
        store->loadAllCookies();

        std::atomic<bool> stop(false);
        std::atomic<int> rounds(0);
        std::atomic<int> wrongHeaders(0);
        // The lambda holds references to this function's locals, so the thread has to end before
        // they go out of scope.
        QThread *worker = QThread::create([&] {
            while (!stop.load()) {
                QString header;
                // No answer is fine here, as SID may just have been removed; an answer without SID
                // counts as wrong.
                if (store->checkCookies(QStringLiteral("https://www.race.test/v"), header)
                    && !header.contains(QLatin1String("SID=")))
                    ++wrongHeaders;
                // The GUI thread changes only race.test cookies, so the file's SID must be found
                // in every round.
                if (!store->checkCookies(QStringLiteral("https://www.file.test/v"), header)
                    || !header.startsWith(QLatin1String("SID=f")))
                    ++wrongHeaders;
                store->isLogin(QStringLiteral("https://other.race.test/"));
                // Works on one copy of the pending operation, so that op and webUrl are compared
                // from the same moment.
                const CookiesManage::PendingOperation pending = store->getCookieInfo("race.test")->operation();
                if (pending.op != CookiesManage::OpNone && pending.webUrl.isEmpty())
                    ++wrongHeaders;
                ++rounds;
            }
        });
        worker->start();

        // Goes on until both limits are met: after 1500 passes with only 30 rounds done by the
        // worker, it keeps changing cookies until round 50.
        for (int i = 0; i < 1500 || rounds.load() < 50; ++i) {
            const QByteArray n = QByteArray::number(i % 40);
            emit engine->cookieAdded(cookie("c" + n, "v" + n, QStringLiteral("h%1.race.test").arg(i % 7)));
            emit engine->cookieAdded(cookie("SID", QByteArray::number(i), QStringLiteral(".race.test")));
            // Passes 0, 3, 6 and so on drop the SID just filed; the others leave it for the next
            // pass to replace.
            if (i % 3 == 0)
                emit engine->cookieRemoved(cookie("SID", QByteArray::number(i), QStringLiteral(".race.test")));
            // Same name and host as the cookie added above, so no "c" cookie outlives its pass.
            emit engine->cookieRemoved(cookie("c" + n, "v" + n, QStringLiteral("h%1.race.test").arg(i % 7)));
            store->openWebLogin(QStringLiteral("https://login.race.test/"), QStringLiteral("https://www.race.test/v"),
                                QString::number(i), CookiesManage::OpReparseItem, i);
            if (i % 50 == 0) {
                store->onDownloadComplete(QStringLiteral("https://login.race.test/done"));
                QCoreApplication::processEvents();
            }
        }
        // The flag ends the worker's loop, wait() lets its last round finish, and only then may
        // the thread object be deleted.
        stop = true;
        worker->wait();
        delete worker;
        QCoreApplication::processEvents();

        QVERIFY(rounds.load() >= 50);
        QCOMPARE(wrongHeaders.load(), 0);
        QString header;
        // The loop may end with or without a SID, so a known one is filed before the exact
        // comparison.
        emit engine->cookieAdded(cookie("SID", "last", QStringLiteral(".race.test")));
        QVERIFY(store->checkCookies(QStringLiteral("https://www.race.test/"), header));
        QCOMPARE(header, QStringLiteral("SID=last"));
    }
};

SONGVANE_TEST_MAIN(TestCookieThreads)
#include "tst_cookiethreads.moc"
