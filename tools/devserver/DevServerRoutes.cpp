#include "tools/devserver/DevServerRoutes.h"

#include "tests/support/TestHttpServer.h"

#include "core/ClientConfigCipher.h"

#include <QDebug>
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
} // namespace

void installDevServerRoutes(TestHttpServer &server)
{
    server.route("POST", QStringLiteral("/api/cliconf/songvane"), HttpResponse::json(clientConfiguration()));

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
