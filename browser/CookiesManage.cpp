#include "browser/CookiesManage.h"

#include "engine/Quarrioutil.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <mutex>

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

bool CookiesManage::DomaionInfo::cookies(QString &out)
{
    QStringList pairs;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_cookies.cbegin(); it != m_cookies.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
    }
    out = pairs.join(QLatin1Char(';'));
    return !out.isEmpty();
}

bool CookiesManage::DomaionInfo::isCookiesValid()
{
    QStringList names;
    {
        QMutexLocker lock(&m_mutex);
        names = m_cookies.keys();
    }
    Quarrioutil *library = Quarrioutil::Instance();
    if (!library)
        return false;
    for (const QString &name : qAsConst(names)) {
        if (library->IsLoginCookiesTagMatched(siteKey, name))
            return true;
    }
    return false;
}

CookiesManage::CookiesManage()
    : QObject(nullptr)
{
    qRegisterMetaType<CookiesManage::QuarrioOperate>("CookiesManage::QuarrioOperate");
}

CookiesManage *CookiesManage::Instance(QObject *)
{
    static std::once_flag once;
    static CookiesManage *instance = nullptr;
    std::call_once(once, [] { instance = new CookiesManage; });
    return instance;
}

QString CookiesManage::hostOf(const QString &url)
{
    QString host = QUrl::fromEncoded(url.toUtf8()).host(QUrl::FullyDecoded);
    host.remove(QLatin1String("www."));
    return host;
}

QSharedPointer<CookiesManage::DomaionInfo> CookiesManage::getCookieInfo(const QString &domain)
{
    qDebug() << "getCookieInfo: " << domain;
    const QStringList parts = domain.split(QLatin1Char('.'));
    QString key = domain;
    if (parts.size() > 1) {
        QString last = parts.last();
        const int slash = last.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            last = last.left(slash);
        key = parts.at(parts.size() - 2) + QLatin1Char('.') + last;
    }
    QMutexLocker lock(&m_mutex);
    QSharedPointer<DomaionInfo> &entry = m_siteInfos[key];
    if (!entry)
        entry.reset(new DomaionInfo(key));
    return entry;
}

bool CookiesManage::checkCookies(const QString &url, QString &cookies)
{
    const QSharedPointer<DomaionInfo> entry = getCookieInfo(hostOf(url));
    if (entry->cookies(cookies) && entry->isCookiesValid())
        return true;
    cookies.clear();
    return false;
}

bool CookiesManage::isLogin(const QString &url)
{
    return getCookieInfo(hostOf(url))->isCookiesValid();
}

void CookiesManage::openWebLogin(const QString &loginUrl, const QString &webUrl, const QString &param,
                                 QuarrioOperate op, int oldCallbackId)
{
    for (const QString &link : {loginUrl, webUrl}) {
        const QSharedPointer<DomaionInfo> entry = getCookieInfo(hostOf(link));
        entry->webUrl = webUrl;
        entry->param = param;
        entry->op = op;
        entry->oldCallbackId = oldCallbackId;
    }
    emit toWebLogin(loginUrl);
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
    QWebEngineCookieStore *store = QWebEngineProfile::defaultProfile()->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookiesManage::onCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CookiesManage::onCookieRemoved);
}

void CookiesManage::onCookieAdded(const QNetworkCookie &cookie)
{
    getCookieInfo(cookie.domain())->pushCookies(QString::fromUtf8(cookie.name()), QString::fromUtf8(cookie.value()));
}

void CookiesManage::onCookieRemoved(const QNetworkCookie &cookie)
{
    getCookieInfo(cookie.domain())->removeCookies(QString::fromUtf8(cookie.name()));
}
