// The account model against a loopback account server, with the real
// configuration store and database: the restore of the cached record, the
// start-up sign-in with its blocking log-in, the user-info request and its
// failures, the background log-in, signing out, the sites page and the log.
// Also the account dialogs' ways out that the main window reads.
#include "account/AccountProtocol.h"
#include "account/ForgetpwdWindow.h"
#include "account/LoginWindow.h"
#include "account/SignupWindow.h"
#include "account/UcNormal.h"
#include "account/User.h"
#include "browser/WebBridge.h"
#include "browser/WebFunctions.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/support/AccountReplies.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/ClientConfigReply.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// The script that hands the sites block the user's record, up to the
// record; only an own document runs it.
QString userInfoScriptStart()
{
    return QStringLiteral("if (location.origin === '%1') window.getUserInfo(").arg(WebBridge::ownPageOrigin());
}

const QString kLoginPath = QStringLiteral("/api/win/songvane/login");
const QString kUserInfoPath = QStringLiteral("/api/win/songvane/getUserInfo");

const char *const kAccountKeys[] = {
    "user_info",     "account_token", "account_email", "member_type", "member_name", "member_remember_login",
    "member_remember_login_account", "member_remember_login_pwd", "register_email", "register_pwd_notice",
};

QByteArray envelope(const QJsonValue &error, const QJsonObject &data = QJsonObject())
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), error},
                                                                          {QStringLiteral("msg"), QStringLiteral("m")}}},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

HttpResponse tokenReply(const QString &token)
{
    return HttpResponse::json(envelope(QStringLiteral("00000"), QJsonObject{{QStringLiteral("token"), token}}));
}

QJsonObject record(const QString &userName, const QString &lastName, const QString &email,
                   const QString &notice = QStringLiteral("none"))
{
    return QJsonObject{{QStringLiteral("id"), 42},
                       {QStringLiteral("username"), userName},
                       {QStringLiteral("lastname"), lastName},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("isAllowChangeEmail"), true},
                       {QStringLiteral("pwd_notice"), notice}};
}

HttpResponse recordReply(const QJsonObject &data)
{
    return HttpResponse::json(envelope(QStringLiteral("00000"), data));
}

QJsonObject cachedAnn(const QString &token = QStringLiteral("cached-token"))
{
    QJsonObject cached = record(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.org"));
    cached.insert(QStringLiteral("token"), token);
    return cached;
}

Config *config()
{
    return Config::Instance();
}

QString stored(const char *key)
{
    return config()->getConfigValue(QLatin1String(key));
}

// What a signed-in run leaves behind for the next start.
void cacheRecord(const QJsonObject &cached)
{
    config()->setUserInfo(QString::fromUtf8(QJsonDocument(cached).toJson()));
    config()->setAccountToken(cached.value(QStringLiteral("token")).toString());
    config()->setAccountEmail(cached.value(QStringLiteral("email")).toString());
    config()->setMemberType(2);
}

void rememberCredentials(const QString &password = QStringLiteral("remembered \"pw\""))
{
    config()->setRememberUserLogin(true);
    config()->setRememberUserAccount(QStringLiteral("ann@example.org"));
    config()->setRememberUserPwd(password);
}

} // namespace

class TestUser : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    User::Waits m_waits;
    QStringList m_sitesScripts;
    // Arrival times of requests on the server's thread, by path.
    QMutex m_timesMutex;
    QMap<QString, QList<qint64>> m_arrivals;
    QElapsedTimer m_clock;

    // Answers `response` on `path` and notes when each request arrived.
    void timedRoute(const QString &path, std::function<HttpResponse(const HttpRequest &)> answer)
    {
        m_server.route("POST", path, [this, path, answer](const HttpRequest &request) {
            {
                QMutexLocker locker(&m_timesMutex);
                m_arrivals[path] << m_clock.elapsed();
            }
            return answer(request);
        });
    }

    // Each gap between arrivals is at least `wait`: a resend leaves after
    // the answer to the one before it came back, which is after that one
    // arrived, and timers never fire early. Only for requests the server
    // answers.
    void verifyGaps(const QString &path, int wait)
    {
        QMutexLocker locker(&m_timesMutex);
        const QList<qint64> times = m_arrivals.value(path);
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= wait,
                     qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(times.at(i) - times.at(i - 1))));
    }

    // Waits long enough for anything the model would still send or emit.
    void settle(int multiple = 1) { QTest::qWait(multiple * (m_waits.announceState + 8 * m_waits.userInfoRetry)); }

    // A user-info request that ends with `response`, sent without changing
    // the stored token first (as the start-up sign-in sends it).
    void askUserInfo(User *user, const QString &token) { emit user->sUseUserToken(token); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_clock.start();
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        LRCUrlConfig::Instance()->parseConfig(clientConfigReply(QJsonObject{
            {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
            {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
            {QStringLiteral("argSite"), 18},
            {QStringLiteral("argProduct"), 1},
            {QStringLiteral("argPlatformMac"), 2}}));
        QCOMPARE(LRCUrlConfig::Instance()->getUserInfo(), m_server.url() + kUserInfoPath);

        WebBridge::initWebBridge(nullptr);
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this, [this](int page, const QString &script) {
            // The record goes to the home page's sites block first, then to
            // the help page: the block's copy stands for both.
            if (page == WebBridge::kSitesBlockPageId)
                m_sitesScripts << script;
        });

        FakeQuarrioLibrary::instance().reset();
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        new Quarrioutil(this);

        m_waits.announceRestored = 30;
        m_waits.notice = 30;
        m_waits.tokenLogin = 400;
        m_waits.announceState = 60;
        m_waits.userInfoTimeout = 1000;
        m_waits.userInfoRetry = 20;
        m_waits.loginRetry = 20;
        m_waits.backgroundLogin = 20000;
        User::setWaits(m_waits);
        installLogCapture();
    }

    void cleanupTestCase()
    {
        removeLogCapture();
        User::DeleteInstance();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // Each case starts the program afresh over its own configuration.
    void init()
    {
        User::DeleteInstance();
        for (const char *key : kAccountKeys)
            config()->setConfigKeyValue(QLatin1String(key), QString());
        for (const QString &email : Database::Instance()->allLoginEmailList())
            Database::Instance()->deleteLoginEmail(email);
        m_server.clearRoutes();
        m_server.clearRequests();
        {
            QMutexLocker locker(&m_timesMutex);
            m_arrivals.clear();
        }
        m_sitesScripts.clear();
        WebFunctions::setSitesPageReady(false);
        FakeQuarrioLibrary::instance().clearCalls();
        clearCapturedLog();
    }

    // --- start-up -----------------------------------------------------------------

    void emptyConfigurationStartsSignedOut()
    {
        User *user = User::Instance();
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QElapsedTimer clock;
        clock.start();
        user->tryLogin();
        QVERIFY(updates.isEmpty());
        QTRY_COMPARE(updates.count(), 1);
        QVERIFY(clock.elapsed() >= m_waits.announceState);
        QCOMPARE(updates.at(0).at(0).toInt(), 0);
        QCOMPARE(user->accountState(), 0);
        QVERIFY(!user->isLogin());
        QVERIFY(success.isEmpty());
        QVERIFY(m_server.requests().isEmpty());
    }

    void unusableCacheStartsSignedOut_data()
    {
        QTest::addColumn<QString>("cached");
        QTest::newRow("cut short") << "{";
        QTest::newRow("array") << "[]";
        QTest::newRow("empty") << "";
    }

    void unusableCacheStartsSignedOut()
    {
        QFETCH(QString, cached);
        config()->setUserInfo(cached);
        User *user = User::Instance();
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QTest::qWait(3 * m_waits.announceRestored);
        QVERIFY(updates.isEmpty());
        QVERIFY(success.isEmpty());
        QCOMPARE(user->accountState(), 0);
        QCOMPARE(user->userName(), QString());
    }

    // "Remember password" off: the cached account is signed in without a
    // request, and the sites page is handed "{}" by the start-up sign-in.
    void cachedRecordSignsInWithoutARequest()
    {
        cacheRecord(cachedAnn());
        QElapsedTimer clock;
        clock.start();
        User *user = User::Instance();
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QCOMPARE(user->userName(), QStringLiteral("Ann Lee"));
        QCOMPARE(user->accountState(), 0);
        QTRY_COMPARE(updates.count(), 1);
        QVERIFY(clock.elapsed() >= m_waits.announceRestored);
        QCOMPARE(updates.at(0).at(0).toInt(), 2);
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toBool(), true);
        QCOMPARE(user->email(), QStringLiteral("ann@example.org"));
        QCOMPARE(stored("member_type"), QStringLiteral("2"));
        QCOMPARE(stored("member_name"), QStringLiteral("Ann"));

        WebFunctions::setSitesPageReady(true);
        user->sitePageReady();
        QVERIFY(m_sitesScripts.last().startsWith(userInfoScriptStart() + QLatin1Char('{')));
        user->tryLogin();
        QCOMPARE(m_sitesScripts.last(), userInfoScriptStart() + QStringLiteral("{})"));
        QTRY_COMPARE(updates.count(), 2);
        QCOMPARE(updates.at(1).at(0).toInt(), 2);
        QVERIFY(m_server.requests().isEmpty());
    }

    // The record waits for the sites page without a timer knocking (the
    // page may never be made); the page's ready report hands over the
    // current record once.
    void recordWaitsForTheSitesPage()
    {
        cacheRecord(cachedAnn());
        User *user = User::Instance();
        QSignalSpy info(user, &User::sUserInfo);
        QTRY_COMPARE(user->accountState(), 2);
        user->tryLogin(); // no remembered password: offers "{}"
        const int waiting = info.count();
        QTest::qWait(1200); // longer than any re-offer would wait
        QCOMPARE(info.count(), waiting);
        QVERIFY(m_sitesScripts.isEmpty());
        WebFunctions::setSitesPageReady(true);
        user->sitePageReady();
        QCOMPARE(m_sitesScripts, QStringList{userInfoScriptStart() + QStringLiteral("{})")});
        const int offered = info.count();
        QTest::qWait(200);
        QCOMPARE(info.count(), offered);
    }

    // A silent server: the blocking log-in gives up at its bound, timers run
    // meanwhile, and the account stays signed in from the cache.
    void silentServerEndsTheBlockingLogInAtItsBound()
    {
        cacheRecord(cachedAnn());
        rememberCredentials();
        HttpResponse silent;
        silent.neverAnswer = true;
        m_server.route("POST", kLoginPath, silent);
        User *user = User::Instance();
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy success(user, &User::sTokenLoginSuccess);

        QElapsedTimer clock;
        clock.start();
        user->tryLogin();
        QVERIFY(clock.elapsed() >= m_waits.tokenLogin);
        // The cached record was announced during the wait.
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), 2);
        QCOMPARE(success.count(), 1);

        QCOMPARE(m_server.requestCount(kLoginPath), 1);
        const HttpRequest login = m_server.requests(kLoginPath).first();
        QCOMPARE(login.header("content-type"), QByteArray("application/json"));
        QCOMPARE(bodyOf(login).value("email").toString(), QStringLiteral("ann@example.org"));
        QCOMPARE(bodyOf(login).value("password").toString(), QStringLiteral("remembered \"pw\""));

        QTRY_COMPARE(updates.count(), 2);
        QCOMPARE(updates.at(1).at(0).toInt(), 2);
        QCOMPARE(user->accountState(), 2);
        QCOMPARE(m_server.requestCount(kUserInfoPath), 0);
    }

    // A log-out while the blocking log-in waits: its token is not used.
    void logoutDuringTheBlockingLogInCancelsTheRest()
    {
        cacheRecord(cachedAnn());
        rememberCredentials();
        HttpResponse late = tokenReply(QStringLiteral("late-token"));
        late.delayMs = 150;
        m_server.route("POST", kLoginPath, late);
        m_server.route("POST", kUserInfoPath, recordReply(record("Ann", "Lee", "ann@example.org")));
        User *user = User::Instance();
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QTimer::singleShot(5, user, [user] { user->logout(); });
        user->tryLogin();
        QCOMPARE(m_server.requestCount(kLoginPath), 1);
        settle();
        QCOMPARE(m_server.requestCount(kUserInfoPath), 0);
        QCOMPARE(user->accountState(), 0);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), 0);
        QCOMPARE(stored("account_token"), QString());
    }

    // A stored password notice raises its dialog's signal instead of
    // signing in.
    void storedNoticeTakesThePlaceOfTheSignIn_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::newRow("default password") << "reset";
        QTest::newRow("no password") << "password";
    }

    void storedNoticeTakesThePlaceOfTheSignIn()
    {
        QFETCH(QString, notice);
        cacheRecord(cachedAnn());
        rememberCredentials();
        config()->setRegisterEmail(QStringLiteral("ann@example.org"));
        config()->setRegisterPwdNotice(notice);
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("fresh")));
        User *user = User::Instance();
        QTRY_COMPARE(user->accountState(), 2);
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy change(user, &User::sUserChangePwd);
        QSignalSpy reset(user, &User::sUserResetPwd);
        QElapsedTimer clock;
        clock.start();
        user->tryLogin();
        QVERIFY(change.isEmpty() && reset.isEmpty());
        QSignalSpy &raised = notice == QLatin1String("reset") ? change : reset;
        QTRY_COMPARE(raised.count(), 1);
        QVERIFY(clock.elapsed() >= m_waits.notice);
        settle();
        QCOMPARE(change.count() + reset.count(), 1);
        QVERIFY(updates.isEmpty());
        QVERIFY(m_server.requests().isEmpty());
    }

    // --- user info by token ------------------------------------------------------

    // Only the text "00000" is success; a refusal is not repeated and
    // changes nothing stored.
    void onlyTheSuccessTextSignsIn_data()
    {
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("00000") << QJsonValue(QStringLiteral("00000")) << true;
        QTest::newRow("number 0") << QJsonValue(0) << false;
        QTest::newRow("0000") << QJsonValue(QStringLiteral("0000")) << false;
        QTest::newRow("refusal") << QJsonValue(QStringLiteral("20002")) << false;
    }

    void onlyTheSuccessTextSignsIn()
    {
        QFETCH(QJsonValue, code);
        QFETCH(bool, accepted);
        cacheRecord(cachedAnn());
        const QString cachedInfo = stored("user_info");
        m_server.route("POST", kUserInfoPath,
                       HttpResponse::json(envelope(code, record("Bob", "", "bob@example.org"))));
        User *user = User::Instance();
        QTRY_COMPARE(user->accountState(), 2);
        QSignalSpy success(user, &User::sTokenLoginSuccess);

        askUserInfo(user, QStringLiteral("probe-token"));
        QTRY_COMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toBool(), accepted);
        const HttpRequest request = m_server.requests(kUserInfoPath).first();
        QCOMPARE(bodyOf(request), (QJsonObject{{"token", "probe-token"}}));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("user-agent"), AccountProtocol::userInfoUserAgent());
        settle();
        QCOMPARE(m_server.requestCount(kUserInfoPath), 1);
        QCOMPARE(user->accountState(), 2);
        if (accepted) {
            QCOMPARE(user->userName(), QStringLiteral("Bob"));
            QCOMPARE(stored("account_token"), QStringLiteral("probe-token"));
            QJsonObject expected = record("Bob", "", "bob@example.org");
            expected.insert(QStringLiteral("token"), QStringLiteral("probe-token"));
            QCOMPARE(stored("user_info"), QString::fromUtf8(QJsonDocument(expected).toJson()));
        } else {
            QCOMPARE(user->userName(), QStringLiteral("Ann Lee"));
            QCOMPARE(stored("account_token"), QStringLiteral("cached-token"));
            QCOMPARE(stored("user_info"), cachedInfo);
        }
    }

    // Failures in transport are repeated six times, userInfoRetry apart;
    // then the start-up sign-in falls back to the cache and a dialog's token
    // fails.
    void transportFailuresAreRepeatedSixTimes_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("fromTryLogin");
        for (const char *failure : {"HTTP 500", "dropped connection", "not JSON"}) {
            QTest::addRow("%s, start-up sign-in", failure) << failure << true;
            QTest::addRow("%s, dialog's token", failure) << failure << false;
        }
    }

    void transportFailuresAreRepeatedSixTimes()
    {
        QFETCH(QString, failure);
        QFETCH(bool, fromTryLogin);
        cacheRecord(cachedAnn());
        rememberCredentials();
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("fresh-token")));
        HttpResponse failed = HttpResponse::text(500, "busy");
        if (failure == QLatin1String("dropped connection")) {
            failed = HttpResponse();
            failed.dropConnection = true;
        } else if (failure == QLatin1String("not JSON")) {
            failed = HttpResponse::text(200, "<html>busy</html>", "text/html");
        }
        timedRoute(kUserInfoPath, [failed](const HttpRequest &) { return failed; });
        User *user = User::Instance();
        QTRY_COMPARE(user->accountState(), 2);
        QSignalSpy success(user, &User::sTokenLoginSuccess);

        if (fromTryLogin)
            user->tryLogin();
        else
            user->setUserToken(QStringLiteral("dialog-token"));
        QTRY_COMPARE(success.count(), 1);
        // Sent seven times. The network layer itself sends a request once
        // more on a connection closed without an answer, so the server may
        // see more of those.
        QCOMPARE(capturedLog().count(QLatin1String("[Token User Info]")), 7);
        if (failure == QLatin1String("dropped connection")) {
            QVERIFY(m_server.requestCount(kUserInfoPath) >= 7);
        } else {
            QCOMPARE(m_server.requestCount(kUserInfoPath), 7);
            verifyGaps(kUserInfoPath, m_waits.userInfoRetry);
        }
        const int sent = m_server.requestCount(kUserInfoPath);
        for (const HttpRequest &request : m_server.requests(kUserInfoPath))
            QCOMPARE(bodyOf(request).value("token").toString(),
                     fromTryLogin ? QStringLiteral("fresh-token") : QStringLiteral("dialog-token"));
        // Signed in from the cache, or a failure for the dialog.
        QCOMPARE(success.at(0).at(0).toBool(), fromTryLogin);
        QCOMPARE(user->accountState(), 2);
        QCOMPARE(user->userName(), QStringLiteral("Ann Lee"));
        settle();
        QCOMPARE(m_server.requestCount(kUserInfoPath), sent);
        QCOMPARE(success.count(), 1);
    }

    // The time-out aborts the request; that counts as one failure, and one
    // repeat follows.
    void timeOutUsesOneRepeat()
    {
        const auto answered = std::make_shared<std::atomic<int>>(0);
        timedRoute(kUserInfoPath, [answered](const HttpRequest &) {
            if ((*answered)++ == 0) {
                HttpResponse silent;
                silent.neverAnswer = true;
                return silent;
            }
            return recordReply(record("Ann", "", "ann@example.org"));
        });
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->setUserToken(QStringLiteral("dialog-token"));
        QTRY_COMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toBool(), true);
        // Two requests, in order; their gap is not checked: the time-out
        // runs from the moment the first was sent, and on a loaded machine
        // the server may see it arrive well after that.
        QCOMPARE(m_server.requestCount(kUserInfoPath), 2);
        settle(2);
        QCOMPARE(m_server.requestCount(kUserInfoPath), 2);
        QCOMPARE(success.count(), 1);
        QCOMPARE(user->accountState(), 2);
    }

    // Two requests in flight: the reply to the one a newer request replaced
    // is dropped, whichever arrives first.
    void supersededReplyIsDropped_data()
    {
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        // Both within the request's time limit.
        QTest::newRow("older answers first") << 100 << 250;
        QTest::newRow("newer answers first") << 250 << 0;
    }

    void supersededReplyIsDropped()
    {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        m_server.route("POST", kUserInfoPath, [=](const HttpRequest &request) {
            const bool first = bodyOf(request).value("token").toString() == QLatin1String("first-token");
            HttpResponse response = recordReply(first ? record("First", "", "first@example.org")
                                                      : record("Second", "", "second@example.org"));
            response.delayMs = first ? firstDelay : secondDelay;
            return response;
        });
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        askUserInfo(user, QStringLiteral("first-token"));
        QVERIFY(m_server.waitForRequests(kUserInfoPath, 1));
        user->setUserToken(QStringLiteral("second-token"));
        QTRY_COMPARE(success.count(), 1);
        settle(4);
        QCOMPARE(success.count(), 1);
        QCOMPARE(user->userName(), QStringLiteral("Second"));
        QCOMPARE(stored("account_token"), QStringLiteral("second-token"));
        QVERIFY(stored("user_info").contains(QLatin1String("second-token")));
        QCOMPARE(m_server.requestCount(kUserInfoPath), 2);
    }

    // Bodies the reader cannot use: no crash, no empty token stored.
    void unusableUserInfoReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("empty") << QByteArray() << 7 << false;
        QTest::newRow("not JSON") << QByteArray("Bad Gateway") << 7 << false;
        QTest::newRow("array") << QByteArray(R"([{"code":{"error":"00000"}}])") << 7 << false;
        QTest::newRow("NUL inside") << QByteArray("{\"code\":{\"error\":\"000\0" "00\"}}", 27) << 7 << false;
        QTest::newRow("non-text code") << QByteArray(R"({"code":{"error":["00000"]},"data":{}})") << 1 << false;
        QTest::newRow("without data") << QByteArray(R"({"code":{"error":"00000","msg":"ok"}})") << 1 << true;
        QTest::newRow("token in the record") << QByteArray(R"({"code":{"error":"00000"},"data":{"token":""}})") << 1
                                             << true;
    }

    void unusableUserInfoReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        QFETCH(bool, signedIn);
        config()->setAccountToken(QStringLiteral("stored-token"));
        m_server.route("POST", kUserInfoPath, HttpResponse::json(body));
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        askUserInfo(user, QStringLiteral("probe-token"));
        QTRY_COMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toBool(), signedIn);
        settle();
        QCOMPARE(m_server.requestCount(kUserInfoPath), requests);
        QCOMPARE(user->accountState(), signedIn ? 2 : 0);
        // The record's token is always the one sent.
        QCOMPARE(stored("account_token"), signedIn ? QStringLiteral("probe-token") : QStringLiteral("stored-token"));
        if (signedIn)
            QCOMPARE(QJsonDocument::fromJson(stored("user_info").toUtf8()).object().value("token").toString(),
                     QStringLiteral("probe-token"));
        else
            QCOMPARE(stored("user_info"), QString());
    }

    // --- records -------------------------------------------------------------------

    void recordsTakenOver_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("storedNotice");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("registerNotice");
        QTest::addColumn<QString>("registerEmail");
        QTest::newRow("first and last name") << "Last" << "none" << "" << "First Last" << "" << "" << "";
        QTest::newRow("empty last name") << "" << "" << "" << "First" << "" << "" << "";
        QTest::newRow("default password")
            << "Last" << "reset" << "" << "First Last" << "change" << "reset" << "first@example.org";
        QTest::newRow("no password") << "" << "password" << "" << "First" << "reset" << "password"
                                     << "first@example.org";
        QTest::newRow("none re-raises a stored notice")
            << "" << "none" << "reset" << "First" << "change" << "reset" << "old@example.org";
        QTest::newRow("empty re-raises a stored notice")
            << "" << "" << "password" << "First" << "reset" << "password" << "old@example.org";
    }

    void recordsTakenOver()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, notice);
        QFETCH(QString, storedNotice);
        QFETCH(QString, displayName);
        QFETCH(QString, raised);
        QFETCH(QString, registerNotice);
        QFETCH(QString, registerEmail);
        if (!storedNotice.isEmpty()) {
            config()->setRegisterEmail(QStringLiteral("old@example.org"));
            config()->setRegisterPwdNotice(storedNotice);
        }
        m_server.route("POST", kUserInfoPath,
                       recordReply(record(QStringLiteral("First"), lastName, QStringLiteral("first@example.org"), notice)));
        User *user = User::Instance();
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QSignalSpy change(user, &User::sUserChangePwd);
        QSignalSpy reset(user, &User::sUserResetPwd);
        QSignalSpy info(user, &User::sUserInfo);
        user->setUserToken(QStringLiteral("dialog-token"));
        QTRY_COMPARE(success.count(), 1);
        QVERIFY(success.at(0).at(0).toBool());
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), 2);
        QCOMPARE(user->accountState(), 2);
        QCOMPARE(user->userName(), displayName);
        QCOMPARE(user->email(), QStringLiteral("first@example.org"));
        QCOMPARE(stored("member_type"), QStringLiteral("2"));
        QCOMPARE(stored("member_name"), QStringLiteral("First"));
        QCOMPARE(stored("account_email"), QStringLiteral("first@example.org"));
        QCOMPARE(Database::Instance()->allLoginEmailList().value(0), QStringLiteral("first@example.org"));
        QCOMPARE(change.count(), raised == QLatin1String("change") ? 1 : 0);
        QCOMPARE(reset.count(), raised == QLatin1String("reset") ? 1 : 0);
        QCOMPARE(stored("register_pwd_notice"), registerNotice);
        QCOMPARE(stored("register_email"), registerEmail);
        QVERIFY(!info.isEmpty());
        QCOMPARE(info.at(0).at(0).toString(), stored("user_info"));
    }

    // --- background log-in ------------------------------------------------------

    void refusedBackgroundLogInIsSentSevenTimes()
    {
        const int events = analyticsEvents().count(QStringLiteral("user_login_20001"));
        timedRoute(kLoginPath, [](const HttpRequest &) {
            return HttpResponse::json(envelope(QStringLiteral("20001")));
        });
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        user->login(QStringLiteral("ann@example.org"), QStringLiteral("wrong"));
        QVERIFY(m_server.waitForRequests(kLoginPath, 7));
        settle();
        QCOMPARE(m_server.requestCount(kLoginPath), 7);
        verifyGaps(kLoginPath, m_waits.loginRetry);
        for (const HttpRequest &request : m_server.requests(kLoginPath)) {
            QCOMPARE(bodyOf(request).value("email").toString(), QStringLiteral("ann@example.org"));
            QCOMPARE(bodyOf(request).value("password").toString(), QStringLiteral("wrong"));
        }
        QVERIFY(success.isEmpty());
        QVERIFY(updates.isEmpty());
        QCOMPARE(m_server.requestCount(kUserInfoPath), 0);
        QCOMPARE(analyticsEvents().count(QStringLiteral("user_login_20001")), events + 7);
    }

    void acceptedBackgroundLogInSignsIn_data()
    {
        QTest::addColumn<bool>("rememberPassword");
        QTest::newRow("password remembered") << true;
        QTest::newRow("password not remembered") << false;
    }

    void acceptedBackgroundLogInSignsIn()
    {
        QFETCH(bool, rememberPassword);
        config()->setRememberUserLogin(rememberPassword);
        const int events = analyticsEvents().count(QStringLiteral("user_login_00000"));
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("bg-token")));
        m_server.route("POST", kUserInfoPath, recordReply(record("Ann", "Lee", "ann@example.org")));
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->login(QStringLiteral("Ann@Example.org"), QStringLiteral("new \"pw\" \\ %1"));
        QTRY_COMPARE(success.count(), 1);
        QVERIFY(success.at(0).at(0).toBool());
        QCOMPARE(m_server.requestCount(kLoginPath), 1);
        QCOMPARE(bodyOf(m_server.requests(kLoginPath).first()).value("password").toString(),
                 QStringLiteral("new \"pw\" \\ %1"));
        QCOMPARE(bodyOf(m_server.requests(kUserInfoPath).first()).value("token").toString(), QStringLiteral("bg-token"));
        QCOMPARE(user->accountState(), 2);
        QCOMPARE(stored("account_token"), QStringLiteral("bg-token"));
        QCOMPARE(stored("member_remember_login_account"), QStringLiteral("Ann@Example.org"));
        QCOMPARE(stored("member_remember_login_pwd"), rememberPassword ? QStringLiteral("new \"pw\" \\ %1") : QString());
        QCOMPARE(analyticsEvents().count(QStringLiteral("user_login_00000")), events + 1);
    }

    // A log-in "00000" without a token counts as a failure.
    void backgroundLogInWithoutTokenIsRepeated()
    {
        config()->setAccountToken(QStringLiteral("stored-token"));
        m_server.route("POST", kLoginPath, HttpResponse::json(envelope(QStringLiteral("00000"))));
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->login(QStringLiteral("ann@example.org"), QStringLiteral("pw"));
        QVERIFY(m_server.waitForRequests(kLoginPath, 7));
        settle();
        QCOMPARE(m_server.requestCount(kLoginPath), 7);
        QVERIFY(success.isEmpty());
        QCOMPARE(stored("account_token"), QStringLiteral("stored-token"));
        QCOMPARE(m_server.requestCount(kUserInfoPath), 0);
    }

    // An answer that does not end (64 MiB of it, trickled as the client
    // takes it) to the background log-in and to the user-info request: the
    // transfer stops at the cap and counts as a failure, though the body is
    // a success. The first answer is the big one, the repeats are refused.
    // (How much the transfer reads before it stops is counted by the
    // network manager's own test.)
    void oversizedAnswersFail_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("announced");
        QTest::newRow("log-in, length announced") << kLoginPath << true;
        QTest::newRow("log-in, no length") << kLoginPath << false;
        QTest::newRow("user info, length announced") << kUserInfoPath << true;
        QTest::newRow("user info, no length") << kUserInfoPath << false;
    }

    void oversizedAnswersFail()
    {
        QFETCH(QString, path);
        QFETCH(bool, announced);
        const bool login = path == kLoginPath;
        // A success whose blanks make it huge; still valid JSON.
        HttpResponse huge = login ? tokenReply(QStringLiteral("huge-token"))
                                  : recordReply(record("Ann", "Lee", "ann@example.org"));
        huge.padding = 64 * 1024 * 1024;
        huge.omitContentLength = !announced;
        auto answered = std::make_shared<std::atomic<int>>(0);
        m_server.route("POST", path, [huge, answered, login](const HttpRequest &) {
            if (answered->fetch_add(1) == 0)
                return huge;
            return login ? HttpResponse::json(envelope(QStringLiteral("20001")))
                         : HttpResponse::json(QByteArray("Bad Gateway"));
        });
        config()->setAccountToken(QStringLiteral("stored-token"));
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        if (login)
            user->login(QStringLiteral("ann@example.org"), QStringLiteral("pw"));
        else
            askUserInfo(user, QStringLiteral("probe-token"));
        // Seven transfers, counted as the model sends or answers them: the
        // connection the cap cut off may take the next request down with it
        // before it reaches the server.
        const QString sent = login ? QStringLiteral("[Login] callbackId") : QStringLiteral("[Token User Info]");
        QTRY_COMPARE_WITH_TIMEOUT(capturedLog().count(sent), 7, 60000);
        settle();
        QCOMPARE(capturedLog().count(sent), 7);
        QVERIFY(m_server.requestCount(path) <= 7);
        QCOMPARE(stored("account_token"), QStringLiteral("stored-token"));
        QCOMPARE(user->accountState(), 0);
        if (login) {
            QVERIFY(success.isEmpty());
            QCOMPARE(m_server.requestCount(kUserInfoPath), 0);
        } else {
            QCOMPARE(success.count(), 1);
            QCOMPARE(success.at(0).at(0).toBool(), false);
        }
    }

    // A background log-in the server never answers ends at its bound and is
    // repeated like any failed transfer.
    void silentServerEndsTheBackgroundLogInAtItsBound()
    {
        User::Waits waits = m_waits;
        waits.backgroundLogin = 300;
        User::setWaits(waits);
        HttpResponse silent;
        silent.neverAnswer = true;
        m_server.route("POST", kLoginPath, silent);
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->login(QStringLiteral("ann@example.org"), QStringLiteral("pw"));
        QVERIFY(m_server.waitForRequests(kLoginPath, 7, 60000));
        settle();
        User::setWaits(m_waits);
        QCOMPARE(m_server.requestCount(kLoginPath), 7);
        QVERIFY(success.isEmpty());
    }

    // --- signing out -----------------------------------------------------------

    void logoutKeepsWhatIsRemembered()
    {
        cacheRecord(cachedAnn());
        rememberCredentials();
        config()->setRegisterEmail(QStringLiteral("ann@example.org"));
        config()->setRegisterPwdNotice(QStringLiteral("none"));
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("fresh")));
        User *user = User::Instance();
        QTRY_COMPARE(user->accountState(), 2);
        QCOMPARE(Database::Instance()->allLoginEmailList(), QStringList{QStringLiteral("ann@example.org")});

        QSignalSpy updates(user, &User::sUserInfoUpdate);
        QSignalSpy info(user, &User::sUserInfo);
        user->logout();
        QCOMPARE(user->accountState(), 0);
        QCOMPARE(user->userName(), QString());
        QCOMPARE(user->email(), QString());
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), 0);
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("{}"));
        QCOMPARE(stored("user_info"), QString());
        QCOMPARE(stored("account_token"), QString());
        QCOMPARE(stored("account_email"), QString());
        QCOMPARE(stored("member_type"), QStringLiteral("0"));
        QCOMPARE(stored("member_remember_login_account"), QStringLiteral("ann@example.org"));
        QCOMPARE(stored("member_remember_login_pwd"), QStringLiteral("remembered \"pw\""));
        QCOMPARE(stored("register_pwd_notice"), QStringLiteral("none"));
        QCOMPARE(stored("register_email"), QStringLiteral("ann@example.org"));
        QCOMPARE(Database::Instance()->allLoginEmailList(), QStringList{QStringLiteral("ann@example.org")});

        // Nothing signs in again in this run but a dialog's token.
        const int tries = user->tryLoginCount();
        user->tryLogin();
        QCOMPARE(user->tryLoginCount(), tries + 1);
        settle();
        QCOMPARE(updates.count(), 1);
        QVERIFY(m_server.requests().isEmpty());
        QCOMPARE(user->accountState(), 0);
    }

    // Answers to requests of the session that a log-out ended neither sign
    // the user in again nor change what is stored.
    void logoutEndsRequestsInFlight_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("user info") << "user info";
        QTest::newRow("background log-in accepted") << "log-in accepted";
        QTest::newRow("background log-in refused") << "log-in refused";
    }

    void logoutEndsRequestsInFlight()
    {
        QFETCH(QString, request);
        config()->setRememberUserAccount(QStringLiteral("kept@example.org"));
        HttpResponse login = request == QLatin1String("log-in refused")
                                 ? HttpResponse::json(envelope(QStringLiteral("20001")))
                                 : tokenReply(QStringLiteral("late-token"));
        login.delayMs = 100;
        HttpResponse info = recordReply(record("Bob", "", "bob@example.org"));
        info.delayMs = 100;
        m_server.route("POST", kLoginPath, login);
        m_server.route("POST", kUserInfoPath, info);
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QSignalSpy updates(user, &User::sUserInfoUpdate);
        if (request == QLatin1String("user info"))
            user->setUserToken(QStringLiteral("dialog-token"));
        else
            user->login(QStringLiteral("bob@example.org"), QStringLiteral("pw"));
        user->logout();
        QTest::qWait(300);
        settle();
        QVERIFY(success.isEmpty());
        QCOMPARE(updates.count(), 1);
        QCOMPARE(user->accountState(), 0);
        QCOMPARE(stored("user_info"), QString());
        QCOMPARE(stored("account_token"), QString());
        QCOMPARE(stored("member_remember_login_account"), QStringLiteral("kept@example.org"));
        QCOMPARE(m_server.requestCount(kLoginPath), request == QLatin1String("user info") ? 0 : 1);
        QCOMPARE(m_server.requestCount(kUserInfoPath), request == QLatin1String("user info") ? 1 : 0);
    }

    // --- sound behaviour where a failure could pass for a sign-in ------------

    // After a refused user-info reply of the start-up sign-in, a dialog's
    // token that fails in transport is a failure, not a sign-in from the
    // cache.
    void refusalEndsTheStartUpRequest()
    {
        cacheRecord(cachedAnn());
        rememberCredentials();
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("startup-token")));
        m_server.route("POST", kUserInfoPath, [](const HttpRequest &request) {
            if (bodyOf(request).value("token").toString() == QLatin1String("startup-token"))
                return HttpResponse::json(envelope(QStringLiteral("20002")));
            return HttpResponse::text(500, "busy");
        });
        User *user = User::Instance();
        QTRY_COMPARE(user->accountState(), 2);
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->tryLogin();
        QTRY_COMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toBool(), false);

        user->setUserToken(QStringLiteral("dialog-token"));
        QTRY_COMPARE(success.count(), 2);
        QCOMPARE(success.at(1).at(0).toBool(), false);
        QCOMPARE(m_server.requestCount(kUserInfoPath), 1 + 7);
        settle();
        QCOMPARE(success.count(), 2);
    }

    // The fall-back of a start-up sign-in that finds no usable cached
    // record reports the failure.
    void fallBackWithoutUsableCacheFails()
    {
        config()->setUserInfo(QStringLiteral("{"));
        config()->setAccountToken(QStringLiteral("stored-token"));
        rememberCredentials();
        m_server.route("POST", kLoginPath, tokenReply(QStringLiteral("fresh-token")));
        m_server.route("POST", kUserInfoPath, HttpResponse::text(500, "busy"));
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        user->tryLogin();
        QTRY_COMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toBool(), false);
        QCOMPARE(m_server.requestCount(kUserInfoPath), 7);
        QCOMPARE(user->accountState(), 0);
        QCOMPARE(stored("account_token"), QStringLiteral("stored-token"));
    }

    // --- the log -------------------------------------------------------------------

    // A sign-in, the user info, a background log-in and a log-out: the tags
    // are there, passwords, tokens, the key and the proxy credentials not.
    void logHoldsTheTagsButNoSecret()
    {
        qputenv("https_proxy", "http://proxyuser:proxy-Zq7x-789@127.0.0.1:3128");
        cacheRecord(cachedAnn(QStringLiteral("cached-Zq7x-token")));
        rememberCredentials(QStringLiteral("remembered-Zq7x-123"));
        const auto logins = std::make_shared<std::atomic<int>>(0);
        m_server.route("POST", kLoginPath, [logins](const HttpRequest &) {
            return tokenReply((*logins)++ == 0 ? QStringLiteral("fresh-Zq7x-token") : QStringLiteral("bg-Zq7x-token"));
        });
        m_server.route("POST", kUserInfoPath, recordReply(record("Ann", "Lee", "ann@example.org")));
        User *user = User::Instance();
        QSignalSpy success(user, &User::sTokenLoginSuccess);
        QTRY_COMPARE(success.count(), 1);
        user->tryLogin();
        QTRY_COMPARE(success.count(), 2);
        user->login(QStringLiteral("ann@example.org"), QStringLiteral("typed-Zq7x-456"));
        QTRY_COMPARE(success.count(), 3);
        QCOMPARE(m_server.requestCount(kUserInfoPath), 2);
        user->logout();
        qunsetenv("https_proxy");

        // The proxy and its credentials went to the download library.
        const QList<FakeQuarrioCall> proxies = FakeQuarrioLibrary::instance().calls("setProxyServer");
        QVERIFY(!proxies.isEmpty());
        QCOMPARE(proxies.last().text(0), QByteArray("127.0.0.1:3128"));
        QCOMPARE(proxies.last().text(1), QByteArray("proxyuser:proxy-Zq7x-789"));

        const QString log = capturedLog();
        for (const char *tag : {"[tryLogin]", "[token test]", "[use Token]", "[Token User Info]", " [with token]",
                                "[User::processResponse]", "[UserInfo Detail save to JS]", "[Login]", "log out"})
            QVERIFY2(log.contains(QLatin1String(tag)), tag);
        QVERIFY(!log.contains(QLatin1String("Zq7x"), Qt::CaseInsensitive));
        QVERIFY(!log.contains(AccountProtocol::encryptionKey()));
    }

    // --- the dialogs' ways out ---------------------------------------------------

    // Each link sets its flag and ends the run as rejected.
    void dialogLinksSetTheirFlags_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::newRow("log-in: forgot") << "login" << "loginForgetBtn";
        QTest::newRow("log-in: sign up") << "login" << "loginSignupBtn";
        QTest::newRow("sign-up: log in") << "signup" << "signupToLoginBtn";
        QTest::newRow("forgotten: log in") << "forget" << "signupToLoginBtn";
    }

    void dialogLinksSetTheirFlags()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        LoginWindow login;
        SignupWindow signup;
        ForgetpwdWindow forget;
        QDialog *shown = dialog == QLatin1String("login")    ? static_cast<QDialog *>(&login)
                         : dialog == QLatin1String("signup") ? static_cast<QDialog *>(&signup)
                                                             : static_cast<QDialog *>(&forget);
        QSignalSpy rejected(shown, &QDialog::rejected);
        shown->show();
        // The log-in dialog's "Forgot password >" is a label that takes
        // clicks; the other links are push buttons.
        QWidget *link = shown->findChild<QWidget *>(button);
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(login.m_bToForgetPwd, button == QLatin1String("loginForgetBtn"));
        QCOMPARE(login.m_bToSignup, button == QLatin1String("loginSignupBtn"));
        QCOMPARE(signup.m_bToLogin, dialog == QLatin1String("signup"));
        QCOMPARE(forget.m_bToLogin, dialog == QLatin1String("forget"));
    }

    void loginTakesAnEmail()
    {
        LoginWindow login;
        login.setEmail(QStringLiteral("a@example.org"));
        QCOMPARE(login.email(), QStringLiteral("a@example.org"));
    }

    void accountPopupAsksForThePasswordChange()
    {
        QWidget owner;
        QPointer<UcNormal> popup = new UcNormal(&owner);
        QSignalSpy change(popup.data(), &UcNormal::sChangePwd);
        popup->show();
        popup->findChild<QPushButton *>(QStringLiteral("changePwdBtn"))->click();
        QCOMPARE(change.count(), 1);
        QVERIFY(!popup->isVisible());
        // Closed and freed.
        QTRY_VERIFY(popup.isNull());
        QVERIFY(!owner.findChild<UcNormal *>());
    }
};

SONGVANE_TEST_MAIN(TestUser)
#include "tst_user.moc"
