/*
 * Resolves brand addresses and settings from urlInfo, and can replace that table with one fetched
 * from the API server. Plain getters read a single member, while backend(), logged() and
 * partnerPage() add a base address, a log line or a language choice. getConfig() fetches the reply
 * and hands it to parseConfig(), which swaps the whole table. Getters called before that answer
 * from the old table, so callers should not hold on to addresses across a refresh.
 */
#include "core/AppUrl.h"

#include "core/CappedNetworkAccessManager.h"
#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/NulTerminatedText.h"
#include "core/StoragePath.h"
#include "core/cjson.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
QString urlText(const char *member)
{
    return urlInfo.value(QLatin1String(member)).toString();
}

bool urlFlag(const char *member)
{
    return urlInfo.value(QLatin1String(member)).toBool();
}

// Gives 0 for anything but a whole JSON number: 3.5 and the text "3" both read as 0.
int urlNumber(const char *member)
{
    return urlInfo.value(QLatin1String(member)).toInt();
}

// Sister brands publish their configuration under another name than their
// application's.
QString configurationName()
{
    // Lower-casing first makes the comparisons independent of case: "Ferrowtone" gives
    // "ferrowline", while an unlisted "Abc" gives "abc".
    const QString name = QCoreApplication::applicationName().toLower();
    if (name == QLatin1String("ferrowtone"))
        return QStringLiteral("ferrowline");
    if (name == QLatin1String("dunmaro"))
        return QStringLiteral("dunmaline");
    if (name == QLatin1String("marrowin"))
        return QStringLiteral("harlune");
    return name;
}
} // namespace

AppUrl *AppUrl::Instance()
{
    static AppUrl *instance = nullptr;
    if (!instance)
        instance = new AppUrl;
    return instance;
}

bool AppUrl::showProductTab() const { return urlFlag("showProductTab"); }
// The key differs from the method name here, as it does for the getters that read a "...Mac"
// member; renaming a method must not change its key.
QString AppUrl::productPageUrl() const { return urlText("productTabUrl"); }
QJsonObject AppUrl::homePageAd() const { return urlInfo.value(QLatin1String("homePageAd")).toObject(); }
QString AppUrl::pageServer() const { return urlText("pageServer"); }
bool AppUrl::useOemSitePage() const { return urlFlag("useOemSitePage"); }
bool AppUrl::useSysBrowseOemSitePage() const { return urlFlag("useSysBrowseOemSitePage"); }
QString AppUrl::oemJsServer() const { return urlText("oemJsServer"); }
QString AppUrl::oemApiServer() const { return urlText("oemApiServer"); }
QString AppUrl::downloadPage() const { return urlText("downloadPageMac"); }
QString AppUrl::downloadFileUrl() const { return urlText("downloadFileUrlMac"); }
QString AppUrl::upgradeJson() const { return urlText("upgradeJsonMac"); }
int AppUrl::argSite() const { return urlNumber("argSite"); }
int AppUrl::argProduct() const { return urlNumber("argProduct"); }
int AppUrl::argPlatform() const { return urlNumber("argPlatformMac"); }
QString AppUrl::argProductName() const { return urlText("argProductName"); }
QString AppUrl::argPlatformName() const { return urlText("argPlatformNameMac"); }
QString AppUrl::shareFacebook() const { return urlText("shareFacebook"); }
QString AppUrl::shareTwitter() const { return urlText("shareTwitter"); }
QString AppUrl::shareYoutube() const { return urlText("shareYoutube"); }
QString AppUrl::supportEmail() const { return urlText("supportEmail"); }

QString AppUrl::about() const { return logged("about", "[appUrl about:]"); }
QString AppUrl::productPage() const { return logged("productPage", "[appUrl productPage:]"); }
QString AppUrl::jsServerDirectory() const { return logged("jsServerDirectory", "[appUrl jsServerDirectory:]"); }
QString AppUrl::sitesDefaultUrl() const { return logged("sitesDefaultUrl", "[appUrl sitesDefaultUrl:]"); }

QString AppUrl::getAdvertisement() const { return backend("getAdvertisement", "[appUrl getAdvertisement:]"); }
QString AppUrl::getOnlineSearch() const { return backend("getOnlineSearch"); }
QString AppUrl::downloadRecord() const { return backend("downloadRecord"); }
QString AppUrl::addFeedback() const { return backend("addFeedback"); }
QString AppUrl::homeSitesData() const { return backend("homeSitesData", "[appUrl homeSitesData:]"); }
QString AppUrl::registerUser() const { return backend("registerUser"); }
QString AppUrl::resetPassword() const { return backend("resetPassword"); }
QString AppUrl::changeEmail() const { return backend("changeEmail"); }
QString AppUrl::checkEmail() const { return backend("checkEmail"); }
QString AppUrl::login() const { return backend("login"); }
QString AppUrl::getUserInfo() const { return backend("getUserInfo"); }
QString AppUrl::forgetPasswordEmail() const { return backend("forgetPasswordEmail"); }
QString AppUrl::setPassword() const { return backend("setPassword"); }

QString AppUrl::jsServer() const
{
    // In partner mode an absent "oemJsServer" yields an empty text; there is no fallback to the
    // built-in script server.
    return useOemSitePage() ? oemJsServer() : Endpoints::origin(Endpoints::Script);
}

QJsonObject AppUrl::getAdvertisementObj() const
{
    const QJsonObject target = urlInfo.value(QLatin1String("target")).toObject();
    if (target.isEmpty())
        return QJsonObject();
    return target.value(QLatin1String("downloaded")).toObject();
}

QString AppUrl::oemHelpCenterPage() const { return partnerPage("oemHelpCenterPage"); }
QString AppUrl::oemProductPage() const { return partnerPage("oemProductPage"); }
QString AppUrl::oemProductsRecommendPage() const { return partnerPage("oemProductsRecommendPage"); }

// Joins base and path as they are, without adding a slash, so the table's path has to supply the
// separator if the base lacks one. A null logTag keeps the address out of the log.
QString AppUrl::backend(const char *member, const char *logTag) const
{
    const QString base = useOemSitePage() ? oemApiServer() : Endpoints::origin(Endpoints::Backend);
    const QString url = base + urlText(member);
    if (logTag)
        qDebug().noquote() << logTag << url;
    return url;
}

QString AppUrl::logged(const char *member, const char *logTag) const
{
    const QString value = urlText(member);
    qDebug().noquote() << logTag << value;
    return value;
}

// With language "de", "oemHelpCenterPage" is looked up as "oemHelpCenterPage_de" first, then as
// "oemHelpCenterPage" if that is missing or empty.
QString AppUrl::partnerPage(const char *member) const
{
    QString lang = StoragePath::lan(QString());
    // Without a language code the key would end in a bare underscore, so English is used.
    if (lang.isEmpty())
        lang = QStringLiteral("en");
    const QString name = QLatin1String(member);
    const QString localized = urlInfo.value(name + QLatin1Char('_') + lang).toString();
    return localized.isEmpty() ? urlText(member) : localized;
}

// Other events of the thread are still handled while the local loop waits, so slots can run, and
// read the old table, before this returns.
bool AppUrl::getConfig()
{
    CappedNetworkAccessManager manager;
    QNetworkRequest request(QUrl(Endpoints::origin(Endpoints::Api) + QStringLiteral("/cliconf/")
                                 + configurationName()));
    QNetworkReply *reply = manager.post(request, QByteArray());

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Timer and reply both end the same loop; whichever comes first lets the code go on.
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_configTimeoutMs);
    // A reply that has already finished will not emit finished() again, so entering the loop then
    // would wait for the full time limit.
    if (!reply->isFinished())
        loop.exec();
    // Still unfinished means the loop ended without an answer. Aborting sets an error on the
    // reply, so the check below yields false and the table stays as it is.
    if (!reply->isFinished())
        reply->abort();

    // Reflects the transfer only: the result is true even if parseConfig() finds no data and keeps
    // the old table.
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok) {
        parseConfig(utf8UpToNul(reply->readAll()));
    }
    // Deleted directly, since this code does not run inside one of the reply's own signals, and
    // before the local manager, its parent, goes out of scope.
    delete reply;
    return ok;
}

void AppUrl::parseConfig(QString reply)
{
    // A "data" member that is missing or not a string also reads as empty and leaves the table
    // alone.
    const QString data = cjson::string_to_json(reply).value(QLatin1String("data")).toString();
    if (data.isEmpty())
        return;
    const QString text = ClientConfigCipher::decipher(data);
    // This replaces the table and does not merge: a member absent from the new object is gone,
    // even if the old table had it.
    urlInfo = cjson::string_to_json(text);
    qDebug().noquote() << "parseConfig:" << text;
}
