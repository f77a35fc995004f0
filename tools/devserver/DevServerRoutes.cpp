#include "tools/devserver/DevServerRoutes.h"

#include "tests/support/TestHttpServer.h"

#include "core/ClientConfigCipher.h"
#include "core/Endpoints.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray configurationReply(const QJsonObject &configuration)
{
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), ClientConfigCipher::encipher(QString::fromUtf8(
                                     QJsonDocument(configuration).toJson(QJsonDocument::Compact)))},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// "http://HOST/PREFIX": the origin of one server on this development server,
// at the address the request came to.
QString originOf(const HttpRequest &request, Endpoints::Server server)
{
    return QStringLiteral("http://%1/%2").arg(QString::fromLatin1(request.header("host")),
                                              Endpoints::prefix(server));
}

// The product's client configuration, enciphered as the API server sends it:
// account paths (below the API origin), pages on this server, a support
// address on a reserved domain and the brand's request arguments.
QByteArray clientConfiguration(const HttpRequest &request)
{
    const QString site = originOf(request, Endpoints::ProductSite);
    const QString download = originOf(request, Endpoints::Download);
    const QString update = originOf(request, Endpoints::Update);
    const QJsonObject configuration{
        {QStringLiteral("checkEmail"), QStringLiteral("/win/songvane/checkEmail")},
        {QStringLiteral("login"), QStringLiteral("/win/songvane/login")},
        {QStringLiteral("getUserInfo"), QStringLiteral("/win/songvane/getUserInfo")},
        {QStringLiteral("forgetPasswordEmail"), QStringLiteral("/win/songvane/password/email")},
        {QStringLiteral("setPassword"), QStringLiteral("/win/songvane/setPassword")},
        {QStringLiteral("changeEmail"), QStringLiteral("/win/songvane/changeEmail")},
        {QStringLiteral("resetPassword"), QStringLiteral("/win/songvane/reset")},
        {QStringLiteral("registerUser"), QStringLiteral("/win/songvane/register")},
        {QStringLiteral("downloadFileUrlWin"), download + QStringLiteral("/download-software/songvane-win.exe")},
        {QStringLiteral("downloadFileUrlMac"), download + QStringLiteral("/download-software/songvane-mac.dmg")},
        {QStringLiteral("downloadPageWin"), site + QStringLiteral("/download/lyric-finder-for-windows/")},
        {QStringLiteral("downloadPageMac"), site + QStringLiteral("/download/lyric-finder-for-mac/")},
        {QStringLiteral("productPage"), site + QStringLiteral("/lyric-finder/")},
        {QStringLiteral("helpUrl"), site + QStringLiteral("/guide/")},
        {QStringLiteral("argSite"), 18},
        {QStringLiteral("upgradeJsonWin"), update + QStringLiteral("/download-software/updates/Songvane-win.json")},
        {QStringLiteral("upgradeJsonMac"), update + QStringLiteral("/download-software/updates/Songvane-mac.json")},
        {QStringLiteral("supportEmail"), QStringLiteral("support@songvane.example.org")},
        {QStringLiteral("argProductName"), QStringLiteral("Songvane")},
        {QStringLiteral("argPlatformNameWin"), QStringLiteral("win")},
        {QStringLiteral("argPlatformNameMac"), QStringLiteral("mac")},
        {QStringLiteral("argPlatformWin"), 1},
        {QStringLiteral("argPlatformMac"), 2},
        {QStringLiteral("argProduct"), 1},
        {QStringLiteral("pageServer"), site + QStringLiteral("/lyric-finder")},
        {QStringLiteral("about"), QStringLiteral("/about-us/")},
    };
    return configurationReply(configuration);
}

// The tag-editor product's client configuration, with placeholder catalogue
// credentials of the right form.
QByteArray tagEditorConfiguration(const HttpRequest &request)
{
    const QString site = originOf(request, Endpoints::ProductSite);
    const QJsonObject configuration{
        {QStringLiteral("checkEmail"), QStringLiteral("/win/tagsmith/checkEmail")},
        {QStringLiteral("login"), QStringLiteral("/win/tagsmith/login")},
        {QStringLiteral("getUserInfo"), QStringLiteral("/win/tagsmith/getUserInfo")},
        {QStringLiteral("forgetPasswordEmail"), QStringLiteral("/win/tagsmith/password/email")},
        {QStringLiteral("setPassword"), QStringLiteral("/win/tagsmith/setPassword")},
        {QStringLiteral("changeEmail"), QStringLiteral("/win/tagsmith/changeEmail")},
        {QStringLiteral("resetPassword"), QStringLiteral("/win/tagsmith/reset")},
        {QStringLiteral("registerUser"), QStringLiteral("/win/tagsmith/register")},
        {QStringLiteral("downloadFileUrlMac"), originOf(request, Endpoints::Download)
                                                  + QStringLiteral("/download-software/tagsmith-mac.dmg")},
        {QStringLiteral("downloadPageMac"), site + QStringLiteral("/download/tagsmith-for-mac/")},
        {QStringLiteral("productPage"), site + QStringLiteral("/tagsmith/")},
        {QStringLiteral("helpUrl"), site + QStringLiteral("/guide/")},
        {QStringLiteral("argSite"), 19},
        {QStringLiteral("upgradeJsonMac"), originOf(request, Endpoints::Update)
                                              + QStringLiteral("/download-software/updates/Tagsmith-mac.json")},
        {QStringLiteral("argProductName"), QStringLiteral("Tagsmith")},
        {QStringLiteral("argPlatformNameMac"), QStringLiteral("mac")},
        {QStringLiteral("argPlatformMac"), 2},
        {QStringLiteral("argProduct"), 2},
        {QStringLiteral("supportEmail"), QStringLiteral("support@tagsmith.example.org")},
        {QStringLiteral("pageServer"), site + QStringLiteral("/tagsmith")},
        {QStringLiteral("about"), QStringLiteral("/about-us/")},
        {QStringLiteral("spotify_user"),
         QJsonArray{QJsonObject{{QStringLiteral("spotify_id"), QStringLiteral("00112233445566778899aabbccddeeff")},
                                {QStringLiteral("spotify_secret"), QStringLiteral("ffeeddccbbaa99887766554433221100")}}}},
        {QStringLiteral("acoustid_user"), QStringLiteral("devAcoustIdKey")},
    };
    return configurationReply(configuration);
}

// The catalogue's token service (client-credentials grant).
HttpResponse catalogueToken(const HttpRequest &request)
{
    if (!request.header("authorization").startsWith("Basic ")
        || request.body != QByteArrayLiteral("grant_type=client_credentials"))
        return HttpResponse::json(R"({"error":"invalid_request"})", 400);
    return HttpResponse::json(R"({"access_token":"devserver-access-token","token_type":"Bearer","expires_in":3600})");
}

// The advertisement data: one home-page item whose picture this server
// serves as well, at the address the request came to.
QByteArray advertisement(const HttpRequest &request)
{
    const QString picture = QStringLiteral("http://%1/backend/ad/home.png")
                                .arg(QString::fromLatin1(request.header("host")));
    const QJsonObject item{
        {QStringLiteral("Broadcasts"),
         QJsonArray{QJsonObject{
             {QStringLiteral("Picture"), picture},
             {QStringLiteral("Text"), QStringLiteral("Songvane")},
             {QStringLiteral("Behavior"), QJsonObject{{QStringLiteral("ClickType"), QStringLiteral("explorer")},
                                                     {QStringLiteral("Url"), QStringLiteral("http://127.0.0.1/")}}},
         }}},
        {QStringLiteral("BroadcastRect"),
         QJsonObject{{QStringLiteral("Bar"), QStringLiteral("Home")},
                     {QStringLiteral("Width"), QStringLiteral("match-parent")},
                     {QStringLiteral("Height"), QStringLiteral("60")},
                     {QStringLiteral("Pos"),
                      QJsonObject{{QStringLiteral("Direction"), QStringLiteral("LeftBottom")},
                                  {QStringLiteral("Point"), QJsonObject{{QStringLiteral("X"), 0}, {QStringLiteral("Y"), 0}}}}}}},
    };
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), QJsonArray{item}},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray advertisementPicture()
{
    QImage image(320, 60, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x6c, 0xb0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

void installDevServerRoutes(TestHttpServer &server)
{
    server.route("POST", QStringLiteral("/api/cliconf/songvane"),
                 [](const HttpRequest &request) { return HttpResponse::json(clientConfiguration(request)); });

    server.route("POST", QStringLiteral("/api/cliconf/tagsmith"),
                 [](const HttpRequest &request) { return HttpResponse::json(tagEditorConfiguration(request)); });
    server.route("POST", QStringLiteral("/spotifyaccounts/api/token"), catalogueToken);

    // Advertisement data: the brand's address is the backend base itself.
    server.route("GET", QStringLiteral("/backend"),
                 [](const HttpRequest &request) { return HttpResponse::json(advertisement(request)); });
    // The backend base also takes the download record and the search log of
    // pasted links: this brand names no paths of their own for them.
    server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
    server.route("GET", QStringLiteral("/backend/ad/home.png"),
                 HttpResponse::text(200, advertisementPicture(), "image/png"));

    // Analytics collector: accepts everything, answers nothing.
    server.route("POST", QStringLiteral("/analytics/mp/collect"), HttpResponse::text(204, QByteArray()));
    // The analytics provider's home page, fetched once at start-up for its cookie.
    server.route("GET", QStringLiteral("/analytics/"),
                 HttpResponse::text(200, QByteArray()).withHeader("Set-Cookie", "NID=devserver; Path=/"));

    // IP information of the public address (city lookup for issue reports).
    server.route("GET", QStringLiteral("/ipinfo/json"), HttpResponse::json(R"({"ip":"127.0.0.1","city":"Springfield",)"
                                                                           R"("region":"Oregon","country":"US",)"
                                                                           R"("loc":"44.0462,-123.0220",)"
                                                                           R"("timezone":"America/Los_Angeles"})"));

    server.setFallback([](const HttpRequest &request) {
        qDebug().noquote() << "[devserver] no answer for" << request.method << request.target;
        return HttpResponse::json(R"({"code":{"error":"404","msg":"not found"},"data":{}})", 404);
    });
}
