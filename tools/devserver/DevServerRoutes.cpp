#include "tools/devserver/DevServerRoutes.h"

#include "tests/support/TestHttpServer.h"

#include <QDebug>

void installDevServerRoutes(TestHttpServer &server)
{
    // Analytics collector: accepts everything, answers nothing.
    server.route("POST", QStringLiteral("/analytics/mp/collect"), HttpResponse::text(204, QByteArray()));

    server.setFallback([](const HttpRequest &request) {
        qDebug().noquote() << "[devserver] no answer for" << request.method << request.target;
        return HttpResponse::json(R"({"code":{"error":"404","msg":"not found"},"data":{}})", 404);
    });
}
