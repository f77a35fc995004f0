#pragma once

// What the account tests share: every message the process logs, kept so a
// test can look for what must (or must not) be in the log, and the account
// server's reply envelope and request bodies.

#include "tests/support/TestHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace AccountRepliesDetail {

struct Log
{
    QMutex mutex;
    QStringList lines;
    QtMessageHandler previous = nullptr;
};

inline Log &log()
{
    static Log instance;
    return instance;
}

inline void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&log().mutex);
        log().lines << message;
    }
    if (log().previous)
        log().previous(type, context, message);
}

} // namespace AccountRepliesDetail

// Starts keeping every message; the handler before it still gets each one.
inline void installLogCapture()
{
    AccountRepliesDetail::log().previous = qInstallMessageHandler(AccountRepliesDetail::capture);
}

inline void removeLogCapture()
{
    qInstallMessageHandler(AccountRepliesDetail::log().previous);
}

inline void clearCapturedLog()
{
    QMutexLocker locker(&AccountRepliesDetail::log().mutex);
    AccountRepliesDetail::log().lines.clear();
}

// The messages kept so far, one per line.
inline QString capturedLog()
{
    QMutexLocker locker(&AccountRepliesDetail::log().mutex);
    return AccountRepliesDetail::log().lines.join(QLatin1Char('\n'));
}

// The account server's reply: {"code":{"error":…,"msg":…},"data":…}.
inline HttpResponse accountReply(const QString &error, const QString &msg, const QJsonObject &data = QJsonObject())
{
    return HttpResponse::json(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), error},
                                                                       {QStringLiteral("msg"), msg}}},
                                  {QStringLiteral("data"), data}})
            .toJson(QJsonDocument::Compact));
}

// A request's JSON body; an empty object when it is not a JSON object.
inline QJsonObject bodyOf(const HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}
