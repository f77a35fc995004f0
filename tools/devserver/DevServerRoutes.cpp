#include "tools/devserver/DevServerRoutes.h"

#include "tests/support/TestHttpServer.h"

#include "core/ClientConfigCipher.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The product's client configuration, enciphered as the API server sends it.
QByteArray clientConfiguration()
{
    const QJsonObject configuration{
        {QStringLiteral("argProductName"), QStringLiteral("Songvane")},
        {QStringLiteral("argPlatformNameWin"), QStringLiteral("win")},
        {QStringLiteral("argPlatformNameMac"), QStringLiteral("mac")},
    };
    const QJsonObject reply{
        {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")},
                                             {QStringLiteral("msg"), QStringLiteral("success")}}},
        {QStringLiteral("data"), ClientConfigCipher::encipher(QString::fromUtf8(
                                     QJsonDocument(configuration).toJson(QJsonDocument::Compact)))},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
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
    server.route("POST", QStringLiteral("/api/cliconf/songvane"), HttpResponse::json(clientConfiguration()));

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
