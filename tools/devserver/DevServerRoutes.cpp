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

    server.setFallback([](const HttpRequest &request) {
        qDebug().noquote() << "[devserver] no answer for" << request.method << request.target;
        return HttpResponse::json(R"({"code":{"error":"404","msg":"not found"},"data":{}})", 404);
    });
}
