#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// The product's client configuration, published enciphered by the API server
// at "/cliconf/songvane": the account request URLs, the installer, download,
// product, help, update and about pages, the support address and the
// arguments other components send to the servers.
//
// Fetched at start-up; until an answer carrying the configuration has
// arrived every getter gives its start value (texts empty, argSite() -1, the
// other integers 0), and every attempt that brings none is repeated 2000 ms
// later, without limit. Once an answer carried a non-empty "data" no further
// attempt is made, even when that data was unusable.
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
    // the reply finishes or the time limit (3000 ms) passes; what has arrived
    // by then is taken as the answer. False on a network error; the next
    // attempt is then already arranged.
    bool getUrlConfig();

    // Takes the reply text. Without a non-empty "data" the next attempt is
    // arranged and the fields kept; otherwise every field is overwritten from
    // the deciphered configuration (empty texts and zeros when it deciphers
    // to no object).
    void parseConfig(QString text);

    // Account request URLs: the API server's origin followed by the
    // configured path.
    QString checkEmail() const { return m_checkEmail; }
    QString login() const { return m_login; }
    QString getUserInfo() const { return m_getUserInfo; }
    QString forgetPasswordEmail() const { return m_forgetPasswordEmail; }
    QString setPassword() const { return m_setPassword; }
    QString changeEmail() const { return m_changeEmail; }
    QString resetPassword() const { return m_resetPassword; }
    QString registerUser() const { return m_registerUser; }
    // Texts as configured (the macOS variants where there are two).
    QString exeDownloadPath() const { return m_downloadFileUrlMac; }
    QString webDownloadPath() const { return m_downloadPageMac; }
    QString productPage() const { return m_productPage; }
    QString helpUrl() const { return m_helpUrl; }
    QString upgradeJsonUrl() const { return m_upgradeJsonMac; }
    QString supportEmail() const { return m_supportEmail; }
    QString argProductName() const { return m_argProductName; }
    QString argPlatformName() const { return m_argPlatformNameMac; }
    QString pageServer() const { return m_pageServer; }
    QString about() const { return m_about; }
    int argSite() const { return m_argSite; }
    int argPlatform() const { return m_argPlatformMac; }
    int argProduct() const { return m_argProduct; }

    // Test seams for the two fixed delays.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setRetryDelayMs(int ms) { m_retryTimer.setInterval(ms); }
    bool isRetryPending() const { return m_retryTimer.isActive(); }
    // Back to the start values and the unconfigured state, for tests that
    // share the application's object.
    void resetForTest();

public slots:
    // The same handling for a reply that arrives on its own; the reply is
    // released by deferred deletion. Nothing connects it.
    void onReply(QNetworkReply *reply);

private:
    void scheduleRetry();
    void applyConfig(const QJsonObject &config);

    QString m_apiBase;

    QString m_checkEmail;
    QString m_login;
    QString m_getUserInfo;
    QString m_forgetPasswordEmail;
    QString m_setPassword;
    QString m_changeEmail;
    QString m_resetPassword;
    QString m_registerUser;

    QString m_downloadFileUrlWin;
    QString m_downloadFileUrlMac;
    QString m_downloadPageWin;
    QString m_downloadPageMac;
    QString m_productPage;
    QString m_helpUrl;
    QString m_upgradeJsonWin;
    QString m_upgradeJsonMac;
    QString m_supportEmail;
    QString m_argProductName;
    QString m_argPlatformNameWin;
    QString m_argPlatformNameMac;
    QString m_pageServer;
    QString m_about;

    int m_argSite = -1;
    int m_argPlatformWin = 0;
    int m_argPlatformMac = 0;
    int m_argProduct = 0;

    bool m_configured = false;
    QTimer m_retryTimer;
    int m_timeoutMs = 3000;
};
