#include "browser/CookiesManage.h"

#include "browser/WebBridge.h"
#include "core/Endpoints.h"
#include "core/LinkHelpers.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QMutexLocker>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <mutex>

namespace {

const char *const kDriver = "QSQLITE";
// A reader waits this long for the engine to finish writing the file.
const int kCookieFileBusyTimeoutMs = 1000;

// The rows of the host itself, its dotted form and every host under it.
// The key is bound, never written into the statement, and its LIKE
// wildcards match only themselves.
const char *const kSelectSiteRows = "SELECT name, value FROM cookies WHERE host_key = ? OR host_key = ?"
                                    " OR host_key LIKE ? ESCAPE '\\'";
const char *const kDeleteSiteRows = "DELETE FROM cookies WHERE host_key = ? OR host_key = ?"
                                    " OR host_key LIKE ? ESCAPE '\\'";

QString escapeLike(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return text;
}

// The values of kSelectSiteRows and kDeleteSiteRows for a domain.
void bindDomain(QSqlQuery &query, const QString &domain)
{
    const QString key = domain.toLower();
    query.addBindValue(key);
    query.addBindValue(QLatin1Char('.') + key);
    query.addBindValue(QStringLiteral("%.") + escapeLike(key));
}

} // namespace

// ---- the engine's cookie file ----------------------------------------------------

// Read through one connection per thread, opened in that thread, read-only
// (a missing file stays missing) and with a busy time-out. A thread's
// connection goes when the thread finishes, or, when it was opened after
// that, when the thread object is destroyed.
struct CookiesManage::CookieFile
{
    QMutex mutex;
    int counter = 0;
    QHash<QThread *, QString> names;
    QMultiHash<QThread *, QMetaObject::Connection> hooks;

    // Runs on the finishing thread, which owns the connection, or on the
    // thread that destroys the finished thread object.
    void dropThread(QThread *thread)
    {
        QMutexLocker locker(&mutex);
        const QString name = names.take(thread);
        for (const QMetaObject::Connection &hook : hooks.values(thread))
            QObject::disconnect(hook);
        hooks.remove(thread);
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }

    // The calling thread's connection; open when the file could be opened.
    QSqlDatabase connection()
    {
        QThread *thread = QThread::currentThread();
        QMutexLocker locker(&mutex);
        const auto known = names.constFind(thread);
        if (known != names.constEnd()) {
            QSqlDatabase db = QSqlDatabase::database(known.value(), false);
            // A file that was missing before may be there now.
            if (!db.isOpen())
                db.open();
            return db;
        }
        const QString name = QStringLiteral("cookies_") + QString::number(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        db.setDatabaseName(StoragePath::cookiesPath());
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kCookieFileBusyTimeoutMs));
        db.open();
        names.insert(thread, name);
        const auto drop = [this, thread] { dropThread(thread); };
        hooks.insert(thread, QObject::connect(thread, &QThread::finished, drop));
        hooks.insert(thread, QObject::connect(thread, &QObject::destroyed, drop));
        return db;
    }

    // (name, value) of the rows of the site key's hosts, in the file's
    // order; none when the file is missing, locked or no cookie file.
    QVector<QPair<QString, QString>> rows(const QString &siteKey)
    {
        QVector<QPair<QString, QString>> found;
        QSqlDatabase db = connection();
        if (!db.isOpen())
            return found;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QLatin1String(kSelectSiteRows))) {
            qDebug() << "[CookiesManage] cookie file not readable:" << query.lastError().text();
            return found;
        }
        bindDomain(query, siteKey);
        if (!query.exec()) {
            qDebug() << "[CookiesManage] cookie file not readable:" << query.lastError().text();
            return found;
        }
        while (query.next())
            found.append(qMakePair(query.value(0).toString(), query.value(1).toString()));
        return found;
    }
};

// ---- one site ----------------------------------------------------------------------

void CookiesManage::DomaionInfo::pushCookies(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_cookies.insert(name, value);
}

void CookiesManage::DomaionInfo::removeCookies(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_cookies.remove(name);
}

QMap<QString, QString> CookiesManage::DomaionInfo::cookieMap() const
{
    QMutexLocker lock(&m_mutex);
    return m_cookies;
}

QString CookiesManage::DomaionInfo::headerOf(const QMap<QString, QString> &cookies)
{
    QString header;
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it) {
        if (!header.isEmpty())
            header += QLatin1Char(';');
        header += it.key() + QLatin1Char('=') + it.value();
    }
    return header;
}

bool CookiesManage::DomaionInfo::cookies(QString &out)
{
    out = headerOf(cookieMap());
    return !out.isEmpty();
}

bool CookiesManage::DomaionInfo::isLoginAmong(const QStringList &names) const
{
    Quarrioutil *library = Quarrioutil::Instance();
    if (!library)
        return false;
    for (const QString &name : names) {
        if (library->IsLoginCookiesTagMatched(siteKey, name))
            return true;
    }
    return false;
}

bool CookiesManage::DomaionInfo::isCookiesValid()
{
    return isLoginAmong(cookieMap().keys());
}

bool CookiesManage::DomaionInfo::loginHeader(QString &out)
{
    const QMap<QString, QString> snapshot = cookieMap();
    out = headerOf(snapshot);
    return !snapshot.isEmpty() && isLoginAmong(snapshot.keys());
}

void CookiesManage::DomaionInfo::restCookies(QSharedPointer<DomaionInfo> other)
{
    if (!other)
        return;
    // Copied first: the two entries' locks are never held together.
    const QMap<QString, QString> copy = other->cookieMap();
    QMutexLocker lock(&m_mutex);
    m_cookies = copy;
}

CookiesManage::PendingOperation CookiesManage::DomaionInfo::operation() const
{
    QMutexLocker lock(&m_mutex);
    return m_operation;
}

void CookiesManage::DomaionInfo::setOperation(const PendingOperation &operation)
{
    QMutexLocker lock(&m_mutex);
    m_operation = operation;
}

CookiesManage::PendingOperation CookiesManage::DomaionInfo::takeOperation()
{
    QMutexLocker lock(&m_mutex);
    const PendingOperation taken = m_operation;
    m_operation.op = OpNone;
    m_operation.param.clear();
    m_operation.webUrl.clear();
    return taken;
}

// ---- the store ---------------------------------------------------------------------

CookiesManage::CookiesManage()
    : QObject(nullptr)
    , m_siteDomains(defaultSiteDomains())
    , m_cookieFile(new CookieFile)
{
    qRegisterMetaType<CookiesManage::QuarrioOperate>("CookiesManage::QuarrioOperate");
}

CookiesManage::~CookiesManage() = default;

CookiesManage *CookiesManage::Instance(QObject *)
{
    static std::once_flag once;
    static CookiesManage *instance = nullptr;
    std::call_once(once, [] {
        instance = new CookiesManage;
        // Its slots and the replay timer run in the GUI thread, whichever
        // thread asked first.
        if (QCoreApplication *app = QCoreApplication::instance())
            instance->moveToThread(app->thread());
    });
    return instance;
}

CookiesManage::SiteDomains CookiesManage::defaultSiteDomains()
{
    return {site_host(SiteHost::GoogleDomain), site_host(SiteHost::YouTubeDomain),
            site_host(SiteHost::MixcloudDomain)};
}

void CookiesManage::setSiteDomains(const SiteDomains &domains)
{
    QMutexLocker lock(&m_mutex);
    m_siteDomains = domains;
}

void CookiesManage::setReplayDelay(int ms)
{
    m_replayDelayMs = ms;
}

QString CookiesManage::hostOf(const QString &url)
{
    QString host = QUrl::fromEncoded(url.toUtf8()).host(QUrl::FullyDecoded);
    // Only a leading "www.": "newww.b.c" keeps its own label.
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

QString CookiesManage::siteKeyOf(const QString &domain)
{
    // A link: its host's key, whatever its port, path or query hold.
    QString text = domain;
    if (text.contains(QLatin1String("://")))
        text = QUrl::fromEncoded(text.toUtf8()).host(QUrl::FullyDecoded);
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() <= 1)
        return text;
    QString last = parts.last();
    const int slash = last.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        last = last.left(slash);
    return parts.at(parts.size() - 2) + QLatin1Char('.') + last;
}

bool CookiesManage::isInDomain(QString host, const QString &domain)
{
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    if (host.isEmpty() || domain.isEmpty())
        return false;
    return host.compare(domain, Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

QString CookiesManage::makerDomain()
{
    return QUrl(Endpoints::origin(Endpoints::Script)).host(QUrl::FullyDecoded);
}

bool CookiesManage::isMakerCookie(const QNetworkCookie &cookie)
{
    const QString maker = makerDomain();
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    // A cookie of the maker's host or a host under it, or one its host
    // receives (set for a domain above it).
    return isInDomain(domain, maker) || isInDomain(maker, domain);
}

QSharedPointer<CookiesManage::DomaionInfo> CookiesManage::getCookieInfo(const QString &domain)
{
    qDebug() << "getCookieInfo: " << domain;
    const QString key = siteKeyOf(domain);
    QMutexLocker lock(&m_mutex);
    QSharedPointer<DomaionInfo> &entry = m_siteInfos[key];
    if (!entry)
        entry.reset(new DomaionInfo(key));
    return entry;
}

bool CookiesManage::checkCookies(const QString &url, QString &cookies)
{
    const QSharedPointer<DomaionInfo> entry = getCookieInfo(hostOf(url));
    if (entry->loginHeader(cookies))
        return true;
    cookies.clear();
    // No host, no site: nothing in the file is this site's.
    if (entry->siteKey.isEmpty())
        return false;

    const auto rows = m_cookieFile->rows(entry->siteKey);
    if (rows.isEmpty())
        return false;
    for (const auto &row : rows)
        entry->pushCookies(row.first, row.second);
    QString header;
    if (!entry->loginHeader(header))
        return false;
    cookies = header;
    return true;
}

bool CookiesManage::isLogin(const QString &url)
{
    return getCookieInfo(hostOf(url))->isCookiesValid();
}

void CookiesManage::openWebLogin(const QString &loginUrl, const QString &webUrl, const QString &param,
                                 QuarrioOperate op, int oldCallbackId)
{
    PendingOperation pending;
    pending.webUrl = webUrl;
    pending.param = param;
    pending.op = op;
    pending.oldCallbackId = oldCallbackId;
    for (const QString &link : {loginUrl, webUrl})
        getCookieInfo(hostOf(link))->setOperation(pending);
    loadAllCookies();
    emit toWebLogin(loginUrl);
}

void CookiesManage::onDownloadComplete(QString url)
{
    SiteDomains domains;
    {
        QMutexLocker lock(&m_mutex);
        domains = m_siteDomains;
    }
    const QString host = hostOf(url);
    if (isInDomain(host, domains.mixcloud))
        return;
    // The log-in for YouTube happens on Google's pages.
    const QString source = isInDomain(host, domains.google) ? domains.youtube : host;
    const QSharedPointer<DomaionInfo> entry = getCookieInfo(source);
    const PendingOperation pending = entry->operation();
    if (pending.op == OpNone || pending.webUrl.isEmpty() || !entry->isCookiesValid())
        return;

    QString header;
    entry->cookies(header);
    getCookieInfo(pending.webUrl)->restCookies(entry);
    QTimer::singleShot(m_replayDelayMs, Qt::CoarseTimer, this, [this, entry, header] { replay(entry, header); });
}

void CookiesManage::replay(const QSharedPointer<DomaionInfo> &entry, const QString &header)
{
    // Read and cleared at once: a second finished load within the delay
    // finds nothing left to replay.
    const PendingOperation taken = entry->takeOperation();
    emit toQuarrioOpearate(taken.webUrl, header, taken.op, taken.param, taken.oldCallbackId);
    if (taken.op & (OpSearch | OpParse | OpParseForDownload))
        emit toPage(2);
    else if (taken.op & OpWebParse)
        emit toPage(4);
    else if (taken.op & OpReparseItem)
        emit toDownloadingWindow(taken.webUrl);
}

QString CookiesManage::serail(int n, QString &list)
{
    return serialStr(QString::number(n), list);
}

QString CookiesManage::serialStr(const QString &text, QString &list)
{
    if (!list.isEmpty())
        list += QLatin1Char(';');
    list += text;
    return list;
}

QMap<QString, QString> CookiesManage::siteLoginUrls() const
{
    QMutexLocker lock(&m_mutex);
    return m_siteLoginUrls;
}

void CookiesManage::onSitesLoginUrlInfo(QString json)
{
    qDebug() << "[CookiesManage] onSitesLoginUrlInfo";
    // The download library tells this at start. Following the store would
    // start the web engine, which nothing else may need: the store is
    // followed from the engine's start on, whoever starts it (until then
    // the cookie file answers for the sites).
    WebBridge::whenWebProfileStarts(this, [this] { loadAllCookies(); });
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return;
    QMutexLocker lock(&m_mutex);
    for (const QJsonValue &value : document.array()) {
        const QJsonArray pair = value.toArray();
        if (value.isArray() && pair.size() == 2)
            m_siteLoginUrls.insert(pair.at(0).toVariant().toString(), pair.at(1).toVariant().toString());
    }
}

void CookiesManage::loadAllCookies()
{
    if (m_storeConnected)
        return;
    m_storeConnected = true;
    QWebEngineCookieStore *store = WebBridge::webProfile()->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookiesManage::onCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CookiesManage::onCookieRemoved);
}

QByteArray CookiesManage::cookieIdentity(const QNetworkCookie &cookie)
{
    return cookie.domain().toUtf8() + '\n' + cookie.path().toUtf8() + '\n' + cookie.name();
}

void CookiesManage::onCookieAdded(const QNetworkCookie &cookie)
{
    // Names only: a cookie's value may be a session token.
    qDebug() << "[CookiesManage] onCookieAdded" << cookie.domain() << ":" << cookie.name();
    if (isMakerCookie(cookie))
        return;
    getCookieInfo(cookie.domain())->pushCookies(QString::fromUtf8(cookie.name()), QString::fromUtf8(cookie.value()));
    m_allCookies.insert(cookieIdentity(cookie), cookie);
}

void CookiesManage::onCookieRemoved(const QNetworkCookie &cookie)
{
    m_allCookies.remove(cookieIdentity(cookie));
    if (isMakerCookie(cookie))
        return;
    getCookieInfo(cookie.domain())->removeCookies(QString::fromUtf8(cookie.name()));
}

QVector<QNetworkCookie> CookiesManage::allCookies() const
{
    QVector<QNetworkCookie> cookies;
    cookies.reserve(m_allCookies.size());
    for (const QNetworkCookie &cookie : m_allCookies)
        cookies.append(cookie);
    return cookies;
}

bool CookiesManage::containsCookie(const QNetworkCookie &cookie) const
{
    return m_allCookies.contains(cookieIdentity(cookie));
}

void CookiesManage::deleteCookie(const QString &text)
{
    QWebEngineCookieStore *store = WebBridge::webProfile()->cookieStore();
    for (const QNetworkCookie &cookie : allCookies()) {
        if (cookie.domain().contains(text))
            store->deleteCookie(cookie);
    }
}

void CookiesManage::clearGoogleCookie()
{
    const QString path = StoragePath::cookiesPath();
    // Opening for writing would make the file when it is missing.
    if (!QFile::exists(path))
        return;
    QString google;
    {
        QMutexLocker lock(&m_mutex);
        google = m_siteDomains.google;
    }
    const QString name = QStringLiteral("cookies_clear");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kCookieFileBusyTimeoutMs));
        if (db.open()) {
            QSqlQuery query(db);
            if (!query.prepare(QLatin1String(kDeleteSiteRows)))
                qDebug() << "[CookiesManage] clearGoogleCookie:" << query.lastError().text();
            else {
                bindDomain(query, google);
                if (!query.exec())
                    qDebug() << "[CookiesManage] clearGoogleCookie:" << query.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
