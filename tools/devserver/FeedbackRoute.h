#pragma once

// The development server's feedback address, where the issue report of a
// failed download is posted. Kept apart from the other routes:
// DevServerRoutes.cpp installs it.

#include "core/Endpoints.h"
#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QPair>
#include <QString>

// The path of the feedback address on this server (the brand's
// "addFeedback" path under the backend).
inline QString devServerFeedbackPath()
{
    return QLatin1Char('/') + Endpoints::prefix(Endpoints::Backend) + QStringLiteral("/feedback/addFeedback");
}

// The fields of an application/x-www-form-urlencoded body, in their order,
// decoded as a form is: "+" is a blank, "%XX" a byte, the bytes UTF-8.
inline QList<QPair<QString, QString>> devServerFormFields(const QByteArray &body)
{
    const auto decoded = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &pair : body.split('&')) {
        const int equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decoded(pair), QString()});
        else
            fields.append({decoded(pair.left(equals)), decoded(pair.mid(equals + 1))});
    }
    return fields;
}

// Takes every report and writes its decoded fields to the log.
inline void installFeedbackRoute(TestHttpServer &server)
{
    server.route("POST", devServerFeedbackPath(), [](const HttpRequest &request) {
        qDebug().noquote() << "[devserver] feedback";
        for (const auto &field : devServerFormFields(request.body))
            qDebug().noquote() << "  " << field.first + QLatin1Char(':') << field.second;
        return HttpResponse::json(R"({"code":{"error":"00000","msg":""},"data":{}})");
    });
}
