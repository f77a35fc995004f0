/*
 * Holds a downloaded configuration as a JSON object and answers the getters by looking up a key in
 * it at each call. Both ways in, the blocking getConfig() and the slot onReply(), hand their text
 * to parseConfig(), which replaces the object and fills the credential fields. Until a parse has
 * succeeded, the getters return empty texts, zeros or the bare API origin; none of them starts a
 * fetch.
 */
#include "lyrics/metadata/ID3UrlConfig.h"

#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/NulTerminatedText.h"
#include "core/cjson.h"
#include "lyrics/ClientConfigFetch.h"

#include <QDebug>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTimer>

ID3UrlConfig *ID3UrlConfig::s_instance = nullptr;

ID3UrlConfig *ID3UrlConfig::instance()
{
    if (!s_instance)
        s_instance = new ID3UrlConfig;
    return s_instance;
}

ID3UrlConfig::ID3UrlConfig(QObject *parent)
    : QObject(parent)
    , m_apiBase(Endpoints::origin(Endpoints::Api))
{
}

// True speaks for the transfer alone: a reply without usable "data" also returns true and leaves
// the configuration as it was.
bool ID3UrlConfig::getConfig()
{
    QString reply;
    if (!fetchClientConfig(QUrl(m_apiBase + QStringLiteral("/cliconf/tagsmith")), QByteArray(), m_timeoutMs,
                           &reply))
        return false;
    parseConfig(reply);
    return true;
}

void ID3UrlConfig::onReply(QNetworkReply *reply)
{
    // The timer is bound to this object, so the retry is dropped if the object is destroyed first.
    // The result of that getConfig() call is discarded, and its failure arranges nothing more.
    if (reply->error() != QNetworkReply::NoError)
        QTimer::singleShot(m_retryDelayMs, this, &ID3UrlConfig::getConfig);
    else
        parseConfig(utf8UpToNul(reply->readAll()));
    // Deferred because this slot may be running inside a signal of the reply itself.
    reply->deleteLater();
}

void ID3UrlConfig::parseConfig(QString text)
{
    // The reply carries no credential in clear: they are inside "data".
    qDebug().noquote() << "parseConfig:" << text;
    const QString data = cjson::string_to_json(text).value(QLatin1String("data")).toString();
    if (data.isEmpty())
        return;
    m_config = cjson::string_to_json(ClientConfigCipher::decipher(data));

    // A configuration without this list keeps the earlier client pair, whereas the AcoustID key
    // below is overwritten in any case.
    const QJsonArray spotify = m_config.value(QLatin1String("spotify_user")).toArray();
    if (!spotify.isEmpty()) {
        const QJsonObject first = spotify.first().toObject();
        m_spotifyClientId = first.value(QLatin1String("spotify_id")).toString();
        m_spotifyClientSecret = first.value(QLatin1String("spotify_secret")).toString();
    }
    m_acoustIdKey = m_config.value(QLatin1String("acoustid_user")).toString();
}

QString ID3UrlConfig::text(const char *key) const
{
    return m_config.value(QLatin1String(key)).toString();
}

// Joins the two parts with no separator, so the configured path has to bring its own leading
// slash. A missing key gives the origin alone.
QString ID3UrlConfig::accountUrl(const char *key) const
{
    return m_apiBase + text(key);
}

int ID3UrlConfig::integer(const char *key) const
{
    // A number stored as a JSON string also reads as 0, since toInt() does not convert text.
    return m_config.value(QLatin1String(key)).toInt();
}

QString ID3UrlConfig::checkEmail() const { return accountUrl("checkEmail"); }
QString ID3UrlConfig::login() const { return accountUrl("login"); }
QString ID3UrlConfig::getUserInfo() const { return accountUrl("getUserInfo"); }
QString ID3UrlConfig::forgetPasswordEmail() const { return accountUrl("forgetPasswordEmail"); }
QString ID3UrlConfig::setPassword() const { return accountUrl("setPassword"); }
QString ID3UrlConfig::changeEmail() const { return accountUrl("changeEmail"); }
QString ID3UrlConfig::resetPassword() const { return accountUrl("resetPassword"); }
QString ID3UrlConfig::registerUser() const { return accountUrl("registerUser"); }
// The download, upgrade and platform getters read the keys ending in "Mac", so the key differs
// from the getter's name.
QString ID3UrlConfig::exeDownloadPath() const { return text("downloadFileUrlMac"); }
QString ID3UrlConfig::webDownloadPath() const { return text("downloadPageMac"); }
QString ID3UrlConfig::productPage() const { return text("productPage"); }
QString ID3UrlConfig::helpUrl() const { return text("helpUrl"); }
int ID3UrlConfig::argSite() const { return integer("argSite"); }
QString ID3UrlConfig::upgradeJsonUrl() const { return text("upgradeJsonMac"); }
QString ID3UrlConfig::argProductName() const { return text("argProductName"); }
QString ID3UrlConfig::argPlatformName() const { return text("argPlatformNameMac"); }
int ID3UrlConfig::argPlatform() const { return integer("argPlatformMac"); }
int ID3UrlConfig::argProduct() const { return integer("argProduct"); }
QString ID3UrlConfig::supportEmail() const { return text("supportEmail"); }
QString ID3UrlConfig::pageServer() const { return text("pageServer"); }
QString ID3UrlConfig::about() const { return text("about"); }
