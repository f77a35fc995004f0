/*
 * Reads the names of queued analytics events by streaming the GAnalytics singleton into bytes and
 * parsing those back as a string list.
 */
#include "tests/support/AnalyticsEvents.h"

#include "core/GAnalytics.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QStringList analyticsEvents()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << *GAnalytics::instance();
    }
    QDataStream in(bytes);
    QStringList stored;
    in >> stored;
    QStringList names;
    // Each event takes two strings and the document comes first, so indexes 0, 2, 4 are read.
    for (int i = 0; i < stored.size(); i += 2) {
        const QJsonObject document = QJsonDocument::fromJson(stored.at(i).toUtf8()).object();
        names << document.value(QStringLiteral("events")).toArray().at(0).toObject()
                     .value(QStringLiteral("name")).toString();
    }
    return names;
}
