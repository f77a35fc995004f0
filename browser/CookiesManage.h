#pragma once

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QNetworkCookie>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

// The site cookie store: the cookies of each site, whether the user is logged
// in to it, the cookie header of every search and parse, and the operation
// that waits for a site log-in to be repeated.
//
// Sites are filed under their site key, the last two labels of their host
// ("a.b.c", ".b.c" and "https://a.b.c/path" -> "b.c"; "localhost" stays
// itself). The store holds the cookies handed to it
// (getCookieInfo()->pushCookies) and, once loadAllCookies() ran, follows the
// web engine's cookie store; when a site's cookies in memory show no log-in,
// checkCookies reads the engine's cookie file (StoragePath::cookiesPath()).
// Cookies of the maker's own web domain, the host of the script server
// (Endpoints::Script), are never filed.
//
// Threads: lives in the GUI thread, where the engine's reports, the log-in
// requests, the replay and the library's site table arrive. checkCookies,
// isLogin and getCookieInfo are also called from worker threads (the batch
// worker's web-server requests): the site map is guarded by the store's
// mutex, each entry's cookies and pending operation by the entry's mutex,
// and every thread reads the cookie file through a connection of its own.
class CookiesManage : public QObject
{
    Q_OBJECT
public:
    // What a pending operation repeats after the log-in (the values bind;
    // the replay is done by the download library's wrapper).
    enum QuarrioOperate {
        OpNone = 0,
        OpSearch = 1,            // a search of the search page
        OpParse = 2,             // a link parse of a search result row
        OpParseForDownload = 4,  // a parse for download
        OpWebParse = 8,          // a link parse of the web parse panel
        OpReparseItem = 16,      // the re-parse of a downloading item
    };
    Q_ENUM(QuarrioOperate)

    // The operation a site waits to repeat: its target link, its
    // ";"-separated parameters (serail/serialStr), what it is and the
    // library call id it replaces.
    struct PendingOperation
    {
        QString webUrl;
        QString param;
        QuarrioOperate op = OpNone;
        int oldCallbackId = -1;
    };

    // One site: its cookies and its pending operation. Any thread.
    class DomaionInfo
    {
    public:
        explicit DomaionInfo(const QString &key) : siteKey(key) {}

        void pushCookies(const QString &name, const QString &value);
        void removeCookies(const QString &name);
        // name=value pairs, ascending by name, joined by ";"; true when not
        // empty.
        bool cookies(QString &out);
        // Whether some cookie of the site marks a log-in, in the download
        // library's judgement.
        bool isCookiesValid();
        // The header of cookies(), and whether those cookies mark a log-in:
        // both from one look at the cookies, while other threads change
        // them.
        bool loginHeader(QString &out);
        // Replaces its cookies by a copy of the other's.
        void restCookies(QSharedPointer<DomaionInfo> other);

        // A copy of the pending operation.
        PendingOperation operation() const;
        void setOperation(const PendingOperation &operation);
        // A copy of the pending operation, which is cleared: no operation,
        // no parameters, no target (the call id stays).
        PendingOperation takeOperation();

        const QString siteKey;

    private:
        QMap<QString, QString> cookieMap() const;
        static QString headerOf(const QMap<QString, QString> &cookies);
        bool isLoginAmong(const QStringList &names) const;

        mutable QMutex m_mutex;
        QMap<QString, QString> m_cookies;
        PendingOperation m_operation;
    };

    // The web domains the replay after a log-in tells apart: a log-in on
    // Google's pages counts for YouTube, Mixcloud's pages never replay.
    struct SiteDomains
    {
        QString google;
        QString youtube;
        QString mixcloud;
    };
    // Google's, YouTube's and Mixcloud's, from the site host table.
    static SiteDomains defaultSiteDomains();

    // Created once, whichever thread asks first; the argument is not used.
    // Never destroyed.
    static CookiesManage *Instance(QObject *parent = nullptr);
    ~CookiesManage() override;

    // The cookie header of the link's site when the user is logged in to it;
    // false and an empty text otherwise. Cookies in memory first; without a
    // log-in among them, the rows of the engine's cookie file whose host is
    // the site key or lies under it join the site's cookies, and all of
    // them decide and make the header.
    bool checkCookies(const QString &url, QString &cookies);
    // Whether the link's site holds a log-in cookie.
    bool isLogin(const QString &url);
    // The entry of the site of a domain, host or link; made empty when new.
    QSharedPointer<DomaionInfo> getCookieInfo(const QString &domain);
    // Records the operation to repeat after a log-in, for the sites of both
    // links, starts following the engine's cookies and asks for the log-in
    // page. GUI thread.
    void openWebLogin(const QString &loginUrl, const QString &webUrl, const QString &param,
                      QuarrioOperate op, int oldCallbackId);

    // On the first call starts following the default web profile's cookie
    // store (cookies added and removed); later calls do nothing. Starts the
    // web engine. GUI thread.
    void loadAllCookies();

    // Append one field to a ";"-separated parameter list; return the list.
    static QString serail(int n, QString &list);
    static QString serialStr(const QString &text, QString &list);

    // The site log-in links the library announced, by site name.
    QMap<QString, QString> siteLoginUrls() const;

    // Every cookie the engine reported (outside the maker's domain) and has
    // not reported removed. GUI thread.
    QVector<QNetworkCookie> allCookies() const;
    // Whether such a cookie of the same name, domain and path is there.
    bool containsCookie(const QNetworkCookie &cookie) const;
    // Asks the engine's cookie store to delete every such cookie whose
    // domain contains `text`; its removal reports then update the sites.
    void deleteCookie(const QString &text);
    // Deletes the rows of Google's web domain (and the hosts under it) from
    // the engine's cookie file, when there is one.
    void clearGoogleCookie();

    // The site key of a cookie domain, host or link (see the class comment).
    static QString siteKeyOf(const QString &domain);
    // Whether the host is the domain or lies under it ("x.b.c" and ".b.c"
    // are in "b.c"; "bb.c" and "b.cc" are not). Letter case aside.
    static bool isInDomain(QString host, const QString &domain);
    // The maker's web domain: the host of the script server.
    static QString makerDomain();

    // Test seams: the pause between a finished load and the replay
    // (2000 ms), and the site domains the replay tells apart.
    void setReplayDelay(int ms);
    void setSiteDomains(const SiteDomains &domains);

public slots:
    // The library's table of site log-in links: [[site, link], ...]. Also
    // follows the engine's cookie store from the engine's start on (at once
    // when it has started).
    void onSitesLoginUrlInfo(QString json);
    // A web view finished loading `url`: when the site (YouTube's for a
    // Google page) is now logged in and has an operation pending, the
    // operation is replayed through toQuarrioOpearate after the replay
    // delay, followed by its page switch. GUI thread.
    void onDownloadComplete(QString url);

signals:
    void toWebLogin(QString url);
    // The middle area's page to show after a replay.
    void toPage(int page);
    // Show the download list after a re-parse was replayed.
    void toDownloadingWindow(QString sourceUrl);
    // Repeat a pending operation with the site's fresh cookies.
    void toQuarrioOpearate(QString webUrl, QString cookies, CookiesManage::QuarrioOperate op, QString param,
                           int oldCallbackId);

private slots:
    void onCookieAdded(const QNetworkCookie &cookie);
    void onCookieRemoved(const QNetworkCookie &cookie);

private:
    struct CookieFile;

    CookiesManage();
    static QString hostOf(const QString &url);
    static bool isMakerCookie(const QNetworkCookie &cookie);
    static QByteArray cookieIdentity(const QNetworkCookie &cookie);
    // Runs a deferred replay of the entry's operation.
    void replay(const QSharedPointer<DomaionInfo> &entry, const QString &header);

    mutable QMutex m_mutex;
    QMap<QString, QSharedPointer<DomaionInfo>> m_siteInfos;
    QMap<QString, QString> m_siteLoginUrls;
    SiteDomains m_siteDomains;
    // By name, domain and path.
    QHash<QByteArray, QNetworkCookie> m_allCookies;
    bool m_storeConnected = false;
    int m_replayDelayMs = 2000;
    std::unique_ptr<CookieFile> m_cookieFile;
};

Q_DECLARE_METATYPE(CookiesManage::QuarrioOperate)
