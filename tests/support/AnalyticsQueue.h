#pragma once

#include "core/GAnalytics.h"

#include <QByteArray>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// Names of the events waiting in the analytics queue, oldest first (the
// queue is not sent while analytics is not enabled, as in tests).
inline QStringList queuedAnalyticsEvents()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << *GAnalytics::instance();
    }
    QDataStream in(bytes);
    QStringList documentsAndTimes;
    in >> documentsAndTimes;
    QStringList names;
    for (int i = 0; i < documentsAndTimes.size(); i += 2) {
        const QJsonObject document = QJsonDocument::fromJson(documentsAndTimes.at(i).toUtf8()).object();
        names << document.value(QStringLiteral("events")).toArray().first().toObject()
                     .value(QStringLiteral("name")).toString();
    }
    return names;
}
