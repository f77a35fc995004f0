#include "core/SystemProxy.h"
#include "tests/support/TestEnvironment.h"

#include <QNetworkProxy>

namespace {

QStringList g_log;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}

using ProxyList = QList<QNetworkProxy>;

QNetworkProxy proxy(QNetworkProxy::ProxyType type, const QString &host, quint16 port,
                    const QString &user = QString(), const QString &password = QString())
{
    return QNetworkProxy(type, host, port, user, password);
}

} // namespace

class TestSystemProxy : public QObject
{
    Q_OBJECT

private:
    static void clearProxyEnvironment()
    {
        for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy",
                                 "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                                 "NO_PROXY"})
            qunsetenv(name);
    }

private slots:
    void init() { clearProxyEnvironment(); }
    void cleanup()
    {
        clearProxyEnvironment();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    }

    void choosesAndFormats_data()
    {
        QTest::addColumn<ProxyList>("proxies");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("credentials");

        const QString none;
        QTest::newRow("socks5 without auth")
            << ProxyList{proxy(QNetworkProxy::Socks5Proxy, "proxy.lan", 1080)}
            << true << QStringLiteral("socks5h://proxy.lan:1080") << none;
        QTest::newRow("http host with trailing blank")
            << ProxyList{proxy(QNetworkProxy::HttpProxy, "proxy.lan ", 3128)}
            << true << QStringLiteral("proxy.lan:3128") << none;
        QTest::newRow("port 0 has no colon")
            << ProxyList{proxy(QNetworkProxy::HttpProxy, "proxy.lan", 0)}
            << true << QStringLiteral("proxy.lan") << none;
        QTest::newRow("socks5 port 0")
            << ProxyList{proxy(QNetworkProxy::Socks5Proxy, "10.0.0.1", 0)}
            << true << QStringLiteral("socks5h://10.0.0.1") << none;
        QTest::newRow("caching proxy gets no scheme")
            << ProxyList{proxy(QNetworkProxy::HttpCachingProxy, "cache.lan", 8080)}
            << true << QStringLiteral("cache.lan:8080") << none;
        QTest::newRow("user and password")
            << ProxyList{proxy(QNetworkProxy::HttpProxy, "proxy.lan", 8080, "ann", "p%1ss")}
            << true << QStringLiteral("proxy.lan:8080") << QStringLiteral("ann:p%1ss");
        QTest::newRow("user without password")
            << ProxyList{proxy(QNetworkProxy::HttpProxy, "proxy.lan", 8080, "ann", " ")}
            << true << QStringLiteral("proxy.lan:8080") << none;
        QTest::newRow("password without user")
            << ProxyList{proxy(QNetworkProxy::Socks5Proxy, "proxy.lan", 1080, "", "secret")}
            << true << QStringLiteral("socks5h://proxy.lan:1080") << none;
        QTest::newRow("entries without host are skipped")
            << ProxyList{QNetworkProxy(QNetworkProxy::NoProxy),
                         proxy(QNetworkProxy::HttpProxy, "  ", 80),
                         proxy(QNetworkProxy::HttpProxy, "second.lan", 81, "bo", "pw")}
            << true << QStringLiteral("second.lan:81") << QStringLiteral("bo:pw");
        QTest::newRow("only the first with a host counts")
            << ProxyList{proxy(QNetworkProxy::HttpProxy, "first.lan", 80),
                         proxy(QNetworkProxy::HttpProxy, "second.lan", 81, "bo", "pw")}
            << true << QStringLiteral("first.lan:80") << none;
        QTest::newRow("direct connection only")
            << ProxyList{QNetworkProxy(QNetworkProxy::NoProxy)} << false << none << none;
        QTest::newRow("empty list") << ProxyList{} << false << none << none;
    }

    void choosesAndFormats()
    {
        QFETCH(ProxyList, proxies);
        QFETCH(bool, found);
        QFETCH(QString, server);
        QFETCH(QString, credentials);

        QString gotServer = QStringLiteral("stale server");
        QString gotCredentials = QStringLiteral("stale:credentials");
        QCOMPARE(proxy_server_from_list(proxies, gotServer, gotCredentials), found);
        QCOMPARE(gotServer, server);
        QCOMPARE(gotCredentials, credentials);
    }

    // The system proxy on this platform comes from the usual environment
    // variables; the password must reach the library but never the log.
    void readsSystemProxyWithoutLoggingThePassword()
    {
        qputenv("https_proxy", "http://ann:Sup3rSecret@127.0.0.1:3128");
        g_log.clear();
        QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        QString server, credentials;
        const bool found = system_proxy_server(server, credentials);
        const bool used = use_system_proxy_server();
        qInstallMessageHandler(previous);

        QVERIFY(found);
        QCOMPARE(server, QStringLiteral("127.0.0.1:3128"));
        QCOMPARE(credentials, QStringLiteral("ann:Sup3rSecret"));
        QVERIFY(used);
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("Sup3rSecret"));

        QVERIFY(!g_log.isEmpty());
        QVERIFY(g_log.first().startsWith(QLatin1String("[system_proxy_server] list")));
        for (const QString &line : qAsConst(g_log))
            QVERIFY2(!line.contains(QLatin1String("Sup3rSecret")), qPrintable(line));
    }

    void socksFromEnvironment()
    {
        qputenv("https_proxy", "socks5://127.0.0.1:1080");
        QString server, credentials;
        QVERIFY(system_proxy_server(server, credentials));
        QCOMPARE(server, QStringLiteral("socks5h://127.0.0.1:1080"));
        QCOMPARE(credentials, QString());
    }

    void noSystemProxyClearsAndKeepsApplicationProxy()
    {
        const QNetworkProxy before(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9);
        QNetworkProxy::setApplicationProxy(before);
        QString server = QStringLiteral("old"), credentials = QStringLiteral("old:old");
        QVERIFY(!system_proxy_server(server, credentials));
        QVERIFY(server.isEmpty());
        QVERIFY(credentials.isEmpty());
        QVERIFY(!use_system_proxy_server());
        QCOMPARE(QNetworkProxy::applicationProxy(), before);
    }
};

SONGVANE_TEST_MAIN(TestSystemProxy)
#include "tst_systemproxy.moc"
