#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

// The product's client configuration, published enciphered by the API server
// at "/cliconf/songvane". Fetched at start-up; until an answer carrying the
// configuration has arrived every getter gives its empty value, and every
// attempt that brings none is repeated 2000 ms later, without limit.
// GUI thread.
class LRCUrlConfig : public QObject
{
    Q_OBJECT
public:
    // Created on the first call (no lock), never freed.
    static LRCUrlConfig *Instance();

    // Tests make their own objects; the application uses Instance().
    explicit LRCUrlConfig(QObject *parent = nullptr);

    // One attempt: POSTs an empty body and waits in a local event loop until
    // the reply finishes or the time limit (3000 ms) passes; the request is
    // not aborted then, and what has arrived so far is taken as the answer.
    // False on a network error; the next attempt is then already arranged.
    bool getUrlConfig();

    // Takes the reply text. Without a non-empty "data" the next attempt is
    // arranged and the configuration kept; otherwise the configuration becomes
    // the deciphered object (empty when the data deciphers to no object).
    void parseConfig(const QString &text);

    QString argProductName() const;
    QString argPlatformName() const;

    // Test seams for the two fixed delays.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setRetryDelayMs(int ms) { m_retryTimer.setInterval(ms); }
    bool isRetryPending() const { return m_retryTimer.isActive(); }

private:
    void scheduleRetry();

    QJsonObject m_config;
    QTimer m_retryTimer;
    int m_timeoutMs = 3000;
};
