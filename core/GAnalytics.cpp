/*
 * Builds analytics events as JSON documents and hands them to a GAnalyticsWorker, which holds the
 * settings, the network manager and the message queue. The setters and getters pass straight
 * through to that worker, so this class keeps no copy that could fall out of step. sendEvent()
 * copies the client id into each document as it is built, so the id has to be set before the first
 * event. The stream operators save the worker's queued messages and hand them back to it on
 * reading.
 */
#include "core/GAnalytics.h"

#include "core/GAnalyticsWorker.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>

GAnalytics::GAnalytics(QObject *parent)
    : QObject(parent)
    , d(new GAnalyticsWorker(this))
{
}

GAnalytics::~GAnalytics()
{
    delete d;
}

GAnalytics *GAnalytics::instance()
{
    // Created on first use and never deleted, so the destructor does not run for this instance at
    // exit.
    static GAnalytics *const analytics = new GAnalytics();
    return analytics;
}

void GAnalytics::setMeasurementId(const QString &measurementId)
{
    d->m_measurementId = measurementId;
}

void GAnalytics::setApiSecret(const QString &apiSecret)
{
    d->m_apiSecret = apiSecret;
}

void GAnalytics::setClientID(const QString &clientId)
{
    d->setClientId(clientId);
}

void GAnalytics::enable(bool state)
{
    d->enable(state);
}

bool GAnalytics::isEnabled() const
{
    return d->isEnabled();
}

void GAnalytics::setSendInterval(int milliseconds)
{
    d->setSendInterval(milliseconds);
}

int GAnalytics::sendInterval() const
{
    return d->sendInterval();
}

void GAnalytics::setLogLevel(LogLevel logLevel)
{
    d->m_logLevel = logLevel;
}

GAnalytics::LogLevel GAnalytics::logLevel() const
{
    return d->m_logLevel;
}

void GAnalytics::setLanguage(const QString &language)
{
    d->m_language = language;
}

QString GAnalytics::language() const
{
    return d->m_language;
}

void GAnalytics::setViewportSize(const QString &viewportSize)
{
    d->m_viewportSize = viewportSize;
}

QString GAnalytics::viewportSize() const
{
    return d->m_viewportSize;
}

void GAnalytics::setAnonymizeIPs(bool anonymize)
{
    d->m_anonymizeIPs = anonymize;
}

bool GAnalytics::anonymizeIPs() const
{
    return d->m_anonymizeIPs;
}

void GAnalytics::setVertion(int version)
{
    d->m_version = version;
}

int GAnalytics::version() const
{
    return d->m_version;
}

void GAnalytics::setNetworkAccessManager(QNetworkAccessManager *networkAccessManager)
{
    // Without this return, setting the same manager again would schedule the one in use for
    // deletion.
    if (d->networkManager == networkAccessManager)
        return;
    // Only a manager parented to this object is deleted; one with another parent, or none, stays
    // with its owner. deleteLater() puts the deletion off to the event loop, so a signal handler
    // of the old manager may make this call.
    if (d->networkManager && d->networkManager->parent() == this)
        d->networkManager->deleteLater();
    d->networkManager = networkAccessManager;
}

QNetworkAccessManager *GAnalytics::networkAccessManager() const
{
    return d->networkManager;
}

void GAnalytics::sendEvent(const QString &category, const QString &eventName, const QString &eventParamName,
                           const QString &eventParamValue)
{
    Q_UNUSED(eventParamName)
    const QString clientId = d->clientId();

    QJsonObject params;
    params.insert(QStringLiteral("category"), category);
    params.insert(QStringLiteral("engagement_time_msec"), 100);
    // The client id doubles as the session id, so events are not told apart by program run.
    params.insert(QStringLiteral("session_id"), clientId);
    params.insert(QStringLiteral("operation_system"), QStringLiteral("Mac"));

    QJsonObject event;
    // The value becomes part of the event's name: "play" with "mp3" gives "play_mp3", with an
    // empty value just "play".
    event.insert(QStringLiteral("name"),
                 eventParamValue.isEmpty() ? eventName : eventName + QLatin1Char('_') + eventParamValue);
    event.insert(QStringLiteral("params"), params);

    QJsonObject document;
    document.insert(QStringLiteral("client_id"), clientId);
    document.insert(QStringLiteral("events"), QJsonArray{event});
    d->enqueQueryWithCurrentTime(document);
}

void GAnalytics::sendEvent(const QString &eventName)
{
    sendEvent(QString(), eventName, QString(), QString());
}

QDataStream &operator<<(QDataStream &outStream, const GAnalytics &analytics)
{
    outStream << analytics.d->persistMessageQueue();
    return outStream;
}

QDataStream &operator>>(QDataStream &inStream, GAnalytics &analytics)
{
    // Read as the stream writes a string list, but string by string: a
    // damaged count must not make room for billions of strings, and a list
    // that breaks off part way is dropped whole.
    quint32 count = 0;
    inStream >> count;
    QList<QString> dataList;
    for (quint32 i = 0; i < count && inStream.status() == QDataStream::Ok; ++i) {
        QString text;
        inStream >> text;
        if (inStream.status() != QDataStream::Ok)
            break;
        dataList.append(text);
    }
    // With a count of 3 but only two strings in the data, the third read fails and the two good
    // ones are dropped too. The worker is then not called, and the caller can tell from the
    // stream's status.
    if (inStream.status() != QDataStream::Ok)
        return inStream;
    analytics.d->readMessagesFromFile(dataList);
    return inStream;
}
