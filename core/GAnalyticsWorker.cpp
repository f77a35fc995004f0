#include "core/GAnalyticsWorker.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/Endpoints.h"
#include "core/QReplyTimeout.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy,MM,dd-hh:mm::ss:zzz");

// Read in the GUI thread, where the workers are made.
int cookieTimeoutMs = GAnalyticsWorker::kDefaultPostTimeoutMs;

} // namespace

GAnalyticsWorker::GAnalyticsWorker(GAnalytics *parent)
    : QObject(parent)
    , q(parent)
    , m_timer(new QTimer(this))
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    getGoogleCookis();

    m_appName = QCoreApplication::applicationName();
    m_appVersion = QCoreApplication::applicationVersion();
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    m_request.setHeader(QNetworkRequest::UserAgentHeader, getUserAgent());

    m_language = QLocale::system().name().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    m_screenResolution = getScreenResolution();

    m_timer->setObjectName(QStringLiteral("GAnalyticsSendTimer"));
    m_timer->setInterval(m_timerInterval);
    connect(m_timer, &QTimer::timeout, this, &GAnalyticsWorker::postMessage);
}

GAnalyticsWorker::~GAnalyticsWorker() = default;

void GAnalyticsWorker::enable(bool state)
{
    if (m_isSending == state)
        return;
    m_isSending = state;
    if (state)
        m_timer->start();
    else
        m_timer->stop();
}

void GAnalyticsWorker::setSendInterval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

int GAnalyticsWorker::sendInterval() const
{
    return m_timer->interval();
}

QString GAnalyticsWorker::clientId() const
{
    QMutexLocker locker(&m_mutex);
    return m_clientID;
}

void GAnalyticsWorker::setClientId(const QString &clientId)
{
    QMutexLocker locker(&m_mutex);
    m_clientID = clientId;
}

void GAnalyticsWorker::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&m_mutex);
    m_clock = std::move(clock);
}

QDateTime GAnalyticsWorker::now() const
{
    // m_mutex is held by the caller.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void GAnalyticsWorker::enqueQueryWithCurrentTime(const QJsonObject &query)
{
    QMutexLocker locker(&m_mutex);
    m_messageQueue.append(QueuedEvent{query, now()});
    wakeRestingTimer();
}

void GAnalyticsWorker::wakeRestingTimer()
{
    // m_mutex is held by the caller, who has just queued an event.
    if (!m_timerResting)
        return;
    m_timerResting = false;
    // Events come from any thread; the timer lives in the worker's.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_isSending && !m_replyInFlight && !m_timer->isActive())
                m_timer->start();
        },
        Qt::QueuedConnection);
}

void GAnalyticsWorker::postMessage()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_replyInFlight)
        return;   // one post at a time; its outcome goes on from there

    QByteArray connection;
    QJsonObject document;
    {
        QMutexLocker locker(&m_mutex);
        for (;;) {
            if (m_messageQueue.isEmpty()) {
                // Nothing to send: rather than wake every interval for an
                // empty queue, the timer rests until an event is queued.
                m_timer->stop();
                m_timerResting = true;
                return;
            }
            m_timer->stop();
            connection = m_messageQueue.size() > 1 ? QByteArrayLiteral("keep-alive") : QByteArrayLiteral("close");
            const QueuedEvent &head = m_messageQueue.first();
            if (head.time.msecsTo(now()) > kMaxEventAgeMs) {
                m_messageQueue.removeFirst();
                continue;
            }
            document = head.postQuery;
            break;
        }
    }

    const QByteArray body = QJsonDocument(document).toJson(QJsonDocument::Compact);
    QNetworkRequest request = m_request;
    request.setRawHeader("Connection", connection);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setUrl(QUrl(Endpoints::origin(Endpoints::Analytics)
                        + QStringLiteral("/mp/collect?measurement_id=%1&api_secret=%2").arg(m_measurementId, m_apiSecret)));

    if (!networkManager)
        networkManager = new CappedNetworkAccessManager(this);
    QNetworkReply *reply = networkManager->post(request, body);
    m_replyInFlight = reply;
    connect(reply, &QNetworkReply::finished, this, &GAnalyticsWorker::postMessageFinished);
    // A collector that never answers, or answers a byte at a time, must
    // count as a failure, or the timer (stopped while the post is out) would
    // never run again. The limit counts from the post, whatever arrives.
    new QReplyTimeout(reply, m_postTimeoutMs);
    // A reply destroyed before it finished (its manager went away) is a failed post.
    connect(reply, &QObject::destroyed, this, [this](QObject *gone) {
        if (gone == m_replyInFlight) {
            m_replyInFlight = nullptr;
            m_timer->start();
        }
    });
}

void GAnalyticsWorker::postMessageFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply != m_replyInFlight)
        return;
    m_replyInFlight = nullptr;

    // A post cut off at its limit after the status line came is no success.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300 && reply->error() == QNetworkReply::NoError) {
        {
            QMutexLocker locker(&m_mutex);
            if (!m_messageQueue.isEmpty())
                m_messageQueue.removeFirst();
        }
        postMessage();
    } else {
        // The event stays at the head and is tried again at the next tick.
        m_timer->start();
    }
}

QList<QString> GAnalyticsWorker::persistMessageQueue() const
{
    QMutexLocker locker(&m_mutex);
    QList<QString> dataList;
    for (const QueuedEvent &event : m_messageQueue) {
        dataList << QString::fromUtf8(QJsonDocument(event.postQuery).toJson(QJsonDocument::Indented));
        dataList << event.time.toString(kTimeFormat);
    }
    return dataList;
}

void GAnalyticsWorker::readMessagesFromFile(const QList<QString> &dataList)
{
    QList<QueuedEvent> events;
    // Whole pairs only: a trailing single string has no time to go with it.
    for (int i = 0; i + 1 < dataList.size(); i += 2) {
        const QString &text = dataList.at(i);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        QJsonObject query;
        if (error.error == QJsonParseError::NoError && document.isObject())
            query = document.object();
        else
            qDebug().noquote().nospace() << "===> please check the string " << text;
        events.append(QueuedEvent{query, QDateTime::fromString(dataList.at(i + 1), kTimeFormat)});
    }

    QMutexLocker locker(&m_mutex);
    const QDateTime readAt = now();
    for (QueuedEvent &event : events) {
        // A time that cannot be read ages from now instead of never.
        if (!event.time.isValid())
            event.time = readAt;
        m_messageQueue.append(event);
    }
    if (!events.isEmpty())
        wakeRestingTimer();
}

QString GAnalyticsWorker::getUserAgent() const
{
    return QStringLiteral("%1/%2").arg(m_appName, m_appVersion);
}

QString GAnalyticsWorker::getScreenResolution() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QString();
    const QSize size = screen->size();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

void GAnalyticsWorker::getGoogleCookis()
{
    auto *manager = new CappedNetworkAccessManager(this);
    auto *jar = new QNetworkCookieJar(manager);
    manager->setCookieJar(jar);
    const QUrl url(Endpoints::origin(Endpoints::Analytics) + QLatin1Char('/'));
    QNetworkReply *reply = manager->get(QNetworkRequest(url));
    // A collector that never answers must not hold the request (and its
    // manager) for the run: the abort finishes it as a failed one.
    new QReplyTimeout(reply, cookieTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, manager, jar, url] {
        if (reply->error() != QNetworkReply::NoError) {
            qDebug().noquote().nospace() << "[GAnalyticsWorker get cookie error]: " << reply->errorString();
        } else {
            QString joined;
            for (const QNetworkCookie &cookie : jar->cookiesForUrl(url))
                joined += QString::fromUtf8(cookie.toRawForm(QNetworkCookie::Full)) + QLatin1Char(';');
            m_googleCookie = joined;
            const QStringList parts = joined.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                if (part.contains(QLatin1String("NID"))) {
                    m_googleCookie = part;
                    break;
                }
            }
        }
        reply->deleteLater();
        manager->deleteLater();
    });
}

void GAnalyticsWorker::setCookieTimeout(int milliseconds)
{
    cookieTimeoutMs = milliseconds;
}

void GAnalyticsWorker::logMessage(GAnalytics::LogLevel level, const QString &message)
{
    Q_UNUSED(level)
    Q_UNUSED(message)
}
