#pragma once

#include <QObject>
#include <QString>

class GAnalyticsWorker;
class QDataStream;
class QNetworkAccessManager;

// Usage analytics: events are queued with their time and posted one at a
// time as measurement-protocol documents to the analytics collector. The
// object lives in the GUI thread (create it there); sendEvent() may be
// called from any thread.
class GAnalytics : public QObject
{
    Q_OBJECT
public:
    enum LogLevel { Debug = 0, Info = 1, Error = 2 };
    Q_ENUM(LogLevel)

    explicit GAnalytics(QObject *parent = nullptr);
    ~GAnalytics() override;

    static GAnalytics *instance();

    void setMeasurementId(const QString &measurementId);
    void setApiSecret(const QString &apiSecret);
    void setClientID(const QString &clientId);

    void enable(bool state = true);
    bool isEnabled() const;

    void setSendInterval(int milliseconds);
    int sendInterval() const;

    void setLogLevel(LogLevel logLevel);
    LogLevel logLevel() const;

    void setLanguage(const QString &language);
    QString language() const;
    void setViewportSize(const QString &viewportSize);
    QString viewportSize() const;
    void setAnonymizeIPs(bool anonymize);
    bool anonymizeIPs() const;
    void setVertion(int version);
    int version() const;

    void setNetworkAccessManager(QNetworkAccessManager *networkAccessManager);
    QNetworkAccessManager *networkAccessManager() const;

public slots:
    // The name sent is `eventName`, or `eventName` + "_" + `eventParamValue`
    // when a value is given. `eventParamName` is not sent.
    void sendEvent(const QString &category, const QString &eventName,
                   const QString &eventParamName = QString(), const QString &eventParamValue = QString());
    void sendEvent(const QString &eventName);

private:
    friend class GAnalyticsWorker;
    friend QDataStream &operator<<(QDataStream &outStream, const GAnalytics &analytics);
    friend QDataStream &operator>>(QDataStream &inStream, GAnalytics &analytics);

    GAnalyticsWorker *d;
};

// The queue in its stored form: a list of two strings per event (document,
// time queued), oldest first.
QDataStream &operator<<(QDataStream &outStream, const GAnalytics &analytics);
QDataStream &operator>>(QDataStream &inStream, GAnalytics &analytics);
