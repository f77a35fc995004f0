#pragma once

// What the match tests share: records to store, the reports of the match
// store's sSearchID3Finish kept as copies, the lyrics server's envelope and
// the analytics events the server collected.

#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "tests/support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>

#include <atomic>

inline ID3Info *newRecord(int id, int order, const QString &title, const QString &lyricsPath = QString())
{
    auto *info = new ID3Info;
    info->id = id;
    info->order = order;
    info->title = title;
    info->artist = QStringLiteral("Artist %1").arg(id);
    info->duration = QStringLiteral("00:03:25");
    info->lyricsPath = lyricsPath;
    info->state = lyricsPath.isEmpty() ? StateMissing : StateHandled;
    return info;
}

// The lyrics server's reply envelope.
inline QByteArray envelope(const QJsonValue &data, int code = 200)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), code},
                                     {QStringLiteral("msg"), QStringLiteral("success")},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// How many analytics events of this name reached the server's collector.
inline int analyticsEvents(const TestHttpServer &server, const QString &name)
{
    int count = 0;
    for (const HttpRequest &request : server.requests(QStringLiteral("/analytics/mp/collect"))) {
        const QJsonObject event = QJsonDocument::fromJson(request.body)
                                      .object()
                                      .value(QStringLiteral("events"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
        count += event.value(QStringLiteral("name")).toString() == name;
    }
    return count;
}

// Copies of every match report, in the order they arrived. The report's
// record is the task's own copy, valid only while the slot runs.
class MatchReports : public QObject
{
public:
    struct Report
    {
        ID3Info info;
        int ret = 0;
        bool storeHadRecord = false;
    };

    MatchReports()
    {
        connect(ID3DataManage::instance(), &ID3DataManage::sSearchID3Finish, this,
                [this](ID3Info *id3, int ret) {
                    reports.append(Report{*id3, ret, ID3DataManage::instance()->getID3Item(id3->id) != nullptr});
                    ++count;
                });
    }

    QList<int> ids() const
    {
        QList<int> ids;
        for (const Report &report : reports)
            ids << report.info.id;
        return ids;
    }

    QList<Report> reports;
    std::atomic<int> count{0};
};
