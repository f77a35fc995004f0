#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QNetworkReply;

// The client configuration the API server publishes for the tag-editor
// sister product at "/cliconf/tagsmith", enciphered as the product's own
// (LRCUrlConfig). Unlike that one it keeps the deciphered object and reads
// every getter from it at the moment of the call, and it carries the client
// credentials of the online tag-metadata sources.
//
// Nothing starts a fetch in this application: getConfig() runs only from the
// retry of onReply(), which nothing connects, so the credentials normally
// stay empty and the start-up token request falls back to the built-in ones.
// GUI thread.
class ID3UrlConfig : public QObject
{
    Q_OBJECT
public:
    // Created on the first call (no lock), kept in s_instance, never freed.
    static ID3UrlConfig *instance();
    static ID3UrlConfig *s_instance;

    // Tests make their own objects; the application uses instance().
    explicit ID3UrlConfig(QObject *parent = nullptr);

    // One blocking attempt (at most 3000 ms); true when it ended without a
    // network error. Makes no further attempt of its own.
    bool getConfig();
    // Deciphers a reply: without a non-empty "data" nothing changes;
    // otherwise the configuration object is replaced (empty when the data
    // deciphers to no object), the catalogue credentials are taken from the
    // first element of "spotify_user" when there is one, and the AcoustID key
    // from "acoustid_user" (empty when missing).
    void parseConfig(QString text);

    // Account request URLs: the API origin followed by the configured path.
    QString checkEmail() const;
    QString login() const;
    QString getUserInfo() const;
    QString forgetPasswordEmail() const;
    QString setPassword() const;
    QString changeEmail() const;
    QString resetPassword() const;
    QString registerUser() const;
    // Texts as configured; integers 0 when missing.
    QString exeDownloadPath() const;
    QString webDownloadPath() const;
    QString productPage() const;
    QString helpUrl() const;
    int argSite() const;
    QString upgradeJsonUrl() const;
    QString argProductName() const;
    QString argPlatformName() const;
    int argPlatform() const;
    int argProduct() const;
    QString supportEmail() const;
    QString pageServer() const;
    QString about() const;

    // Test seams for the fixed time limit and the delay of onReply's retry.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setRetryDelayMs(int ms) { m_retryDelayMs = ms; }

public slots:
    // A reply that arrives on its own: a network error arranges one further
    // getConfig() 2000 ms later; otherwise the reply is parsed. Released by
    // deferred deletion. Nothing connects it.
    void onReply(QNetworkReply *reply);

private:
    QString text(const char *key) const;
    QString accountUrl(const char *key) const;
    int integer(const char *key) const;

    QString m_apiBase;

public:
    // Read directly by the match store's start-up.
    QString m_spotifyClientId;
    QString m_spotifyClientSecret;
    QString m_acoustIdKey;

private:
    QJsonObject m_config;
    int m_timeoutMs = 3000;
    int m_retryDelayMs = 2000;
};
