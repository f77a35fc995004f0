/*
 * Asks Qt which proxy the system would pick for an https request and uses the first answer that
 * names a host. That answer goes one of two ways: turned into server and credentials texts for the
 * caller, or installed as the application-wide proxy of Qt. Both ways share the same probe address
 * and the same choice of entry, and both write their outcome to the debug log with passwords
 * masked.
 */
#include "core/SystemProxy.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

namespace {

// Any stable public https address serves: only the proxy the system picks
// for such a request matters; nothing is ever sent to it.
const char kProbeAddress[] = "https://www.example.com/";

QList<QNetworkProxy> systemProxies(const QString &address)
{
    return QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(QUrl(address), QNetworkProxyQuery::UrlRequest));
}

// The pointer leads into `proxies`, so it holds only while the caller's list lives unchanged; null
// means that no entry qualifies. An entry for a direct connection has no host name and is passed
// over.
const QNetworkProxy *firstWithHost(const QList<QNetworkProxy> &proxies)
{
    for (const QNetworkProxy &proxy : proxies) {
        if (!proxy.hostName().trimmed().isEmpty())
            return &proxy;
    }
    return nullptr;
}

// Passwords stay out of the log; the log only tells whether there is one.
QString hiddenPassword(const QString &password)
{
    return password.isEmpty() ? QString() : QStringLiteral("<hidden>");
}

} // namespace

bool proxy_server_from_list(const QList<QNetworkProxy> &proxies, QString &server,
                            QString &credentials)
{
    const QNetworkProxy *proxy = firstWithHost(proxies);
    if (!proxy) {
        server.clear();
        credentials.clear();
        return false;
    }

    QString text = proxy->hostName().trimmed();
    if (proxy->type() == QNetworkProxy::Socks5Proxy)
        text.prepend(QLatin1String("socks5h://"));
    if (proxy->port() != 0)
        text += QLatin1Char(':') + QString::number(proxy->port());

    const QString user = proxy->user().trimmed();
    const QString password = proxy->password().trimmed();
    server = text;
    // Half a pair is dropped: a user without a password gives empty credentials, not "user:".
    credentials = (user.isEmpty() || password.isEmpty())
                      ? QString()
                      : user + QLatin1Char(':') + password;
    return true;
}

bool system_proxy_server(QString &server, QString &credentials)
{
    const QList<QNetworkProxy> proxies = systemProxies(QString::fromLatin1(kProbeAddress));
    for (const QNetworkProxy &proxy : proxies) {
        qDebug().noquote() << "[system_proxy_server] list"
                           << "isSocks5:" << (proxy.type() == QNetworkProxy::Socks5Proxy)
                           << "host:" << proxy.hostName() << "port:" << proxy.port()
                           << "user:" << proxy.user()
                           << "password: " << hiddenPassword(proxy.password());
    }

    if (proxy_server_from_list(proxies, server, credentials)) {
        const QString user = credentials.section(QLatin1Char(':'), 0, 0);
        qDebug().noquote() << "[system_proxy_server]" << server
                           << (credentials.isEmpty() ? QString()
                                                     : user + QLatin1String(":<hidden>"));
        return true;
    }
    qDebug() << "[system_proxy_server] failed";
    return false;
}

bool use_system_proxy_server()
{
    QString address = QString::fromLatin1(kProbeAddress);
    address.chop(1);
    const QList<QNetworkProxy> proxies = systemProxies(address);
    const QNetworkProxy *proxy = firstWithHost(proxies);
    if (!proxy) {
        qDebug() << "[use_system_proxy_server] failed";
        return false;
    }
    // The whole entry goes in, with its type, user and password, not the texts that
    // proxy_server_from_list() makes.
    QNetworkProxy::setApplicationProxy(*proxy);
    qDebug().noquote() << "[use_system_proxy_server]" << "type:" << int(proxy->type())
                       << "host:" << proxy->hostName() << "port:" << proxy->port()
                       << "user:" << proxy->user()
                       << "password:" << hiddenPassword(proxy->password());
    return true;
}
