#pragma once

#include <QMap>
#include <QMutex>
#include <QNetworkCookie>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// The site cookie store: the cookies of each site, whether the user is logged
// in to it, the cookie header of every search and parse, and the operation
// that waits for a site log-in to be repeated.
//
// Sites are filed under their last two host labels ("a.b.c" -> "b.c").
// The store holds the cookies handed to it (getCookieInfo()->pushCookies)
// and, once loadAllCookies() ran, follows the web engine's cookie store.
//
// Threads: lives in the GUI thread; checkCookies, isLogin and getCookieInfo
// are also called from worker threads.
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

    // One site: its cookies and its pending operation.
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

        int oldCallbackId = -1;
        QString webUrl;
        QString param;
        QuarrioOperate op = OpNone;
        const QString siteKey;

    private:
        QMutex m_mutex;
        QMap<QString, QString> m_cookies;
    };

    // Created once, whichever thread asks first; the argument is not used.
    static CookiesManage *Instance(QObject *parent = nullptr);

    // The cookie header of the link's site when the user is logged in to it;
    // false and an empty text otherwise.
    bool checkCookies(const QString &url, QString &cookies);
    // Whether the link's site holds a log-in cookie.
    bool isLogin(const QString &url);
    // The entry of the site of a domain, host or link; made empty when new.
    QSharedPointer<DomaionInfo> getCookieInfo(const QString &domain);
    // Records the operation to repeat after a log-in, for the sites of both
    // links, and asks for the log-in page.
    void openWebLogin(const QString &loginUrl, const QString &webUrl, const QString &param,
                      QuarrioOperate op, int oldCallbackId);

    // On the first call starts following the default web profile's cookie
    // store (cookies added and removed); later calls do nothing. Starts the
    // web engine.
    void loadAllCookies();

    // Append one field to a ";"-separated parameter list; return the list.
    static QString serail(int n, QString &list);
    static QString serialStr(const QString &text, QString &list);

    // The site log-in links the library announced, by site name.
    QMap<QString, QString> siteLoginUrls() const;

public slots:
    // The library's table of site log-in links: [[site, link], ...].
    void onSitesLoginUrlInfo(QString json);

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
    CookiesManage();
    static QString hostOf(const QString &url);

    mutable QMutex m_mutex;
    QMap<QString, QSharedPointer<DomaionInfo>> m_siteInfos;
    QMap<QString, QString> m_siteLoginUrls;
    bool m_storeConnected = false;
};

Q_DECLARE_METATYPE(CookiesManage::QuarrioOperate)
