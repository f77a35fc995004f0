#pragma once

#include "core/GAnalytics.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The queue and the sending of GAnalytics. Lives in the GUI thread with its
// owner; the send timer, the network manager and the replies live there too.
// The queue and the client id are guarded, since events are queued from
// worker threads as well.
class GAnalyticsWorker : public QObject
{
    Q_OBJECT
public:
    // An event waiting to be sent: the complete document and when it was queued.
    struct QueuedEvent
    {
        QJsonObject postQuery;
        QDateTime time;
    };

    // Events older than this when they reach the head are dropped unsent.
    static constexpr qint64 kMaxEventAgeMs = 4 * 60 * 60 * 1000;
    static constexpr int kDefaultPostTimeoutMs = 20000;

    explicit GAnalyticsWorker(GAnalytics *parent);
    ~GAnalyticsWorker() override;

    void enable(bool state);
    bool isEnabled() const { return m_isSending; }
    void setSendInterval(int milliseconds);
    int sendInterval() const;

    QString clientId() const;
    void setClientId(const QString &clientId);

    void enqueQueryWithCurrentTime(const QJsonObject &query);
    QList<QString> persistMessageQueue() const;
    void readMessagesFromFile(const QList<QString> &dataList);

    QString getUserAgent() const;
    QString getScreenResolution() const;
    void getGoogleCookis();
    void logMessage(GAnalytics::LogLevel level, const QString &message);

    // Test seams: the clock that stamps and ages events, and the time a post
    // may take, from its start, before it is aborted and counts as failed.
    void setClock(std::function<QDateTime()> clock);
    void setPostTimeout(int milliseconds) { m_postTimeoutMs = milliseconds; }
    // Test seam: the time limit of the start-up cookie request (which the
    // constructor sends), kDefaultPostTimeoutMs unless set.
    static void setCookieTimeout(int milliseconds);

public slots:
    void postMessage();
    void postMessageFinished();

private:
    friend class GAnalytics;

    QDateTime now() const;
    void wakeRestingTimer();

    GAnalytics *q;
    QNetworkAccessManager *networkManager = nullptr;

    mutable QMutex m_mutex;               // guards the queue, the client id and the clock
    QList<QueuedEvent> m_messageQueue;
    // The timer rests while the queue is empty; the next queued event
    // starts it again (guarded by m_mutex).
    bool m_timerResting = false;
    QTimer *m_timer = nullptr;
    QNetworkRequest m_request;
    GAnalytics::LogLevel m_logLevel = GAnalytics::Error;

    QString m_measurementId;
    QString m_apiSecret;
    QString m_clientID;
    QString m_appName;
    QString m_appVersion;
    QString m_language;
    QString m_screenResolution;
    QString m_viewportSize;
    QString m_googleCookie;

    bool m_anonymizeIPs = false;
    bool m_isSending = false;
    const int m_timerInterval = 30000;
    int m_version = 0;

    QNetworkReply *m_replyInFlight = nullptr;   // compared only, never dereferenced after it is gone
    int m_postTimeoutMs = kDefaultPostTimeoutMs;
    std::function<QDateTime()> m_clock;
};
