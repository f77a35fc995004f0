#pragma once

// What the tag-metadata source tests share: a test server standing in for
// every catalogue (optionally also as the HTTP proxy, so that addresses
// rebuilt without their port still reach it), the analytics events it
// collected, and small fake `fpcalc` executables.

#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "lyrics/metadata/ISearchImpl.h"
#include "tests/lyrics/MatchReports.h"
#include "tests/support/AnalyticsQueue.h"
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class CatalogueServer
{
public:
    CatalogueServer()
    {
        server = std::make_unique<TestHttpServer>();
        if (!server->listen(true))
            qFatal("test server did not listen");
        Endpoints::setAllOrigins(server->url());
        server->route("POST", QStringLiteral("/analytics/mp/collect"), HttpResponse::text(204, QByteArray()));
    }

    // An event is taken off the analytics queue only once the collector has
    // answered; a server torn down between counting a post and answering it
    // would get the event again in the next test's server. Let the queue drain.
    ~CatalogueServer()
    {
        if (GAnalytics::instance()->isEnabled()) {
            // Best effort: a queue that does not drain fails the next test.
            const bool drained = QTest::qWaitFor([] { return queuedAnalyticsEvents().isEmpty(); }, 5000);
            Q_UNUSED(drained)
        }
    }
    CatalogueServer(const CatalogueServer &) = delete;
    CatalogueServer &operator=(const CatalogueServer &) = delete;

    // Every request of the source goes through the server as a proxy: an
    // address that lost its port (a rebuilt redirect) still reaches it.
    void proxyFor(ISearchImpl &source)
    {
        source.networkManager()->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server->port()));
    }

    static void enableAnalytics()
    {
        GAnalytics::instance()->setClientID(QStringLiteral("{test}"));
        GAnalytics::instance()->setSendInterval(10);
        GAnalytics::instance()->enable(true);
    }

    int events(const QString &name) const { return analyticsEvents(*server, name); }

    std::unique_ptr<TestHttpServer> server;
};

inline HttpResponse redirectTo(const QByteArray &location)
{
    HttpResponse response = HttpResponse::text(302, QByteArray());
    response.withHeader("Location", location);
    return response;
}

inline HttpResponse neverAnswers()
{
    HttpResponse response;
    response.neverAnswer = true;
    return response;
}

// Waits for the source's end; false when it did not come.
inline bool waitFinished(QSignalSpy &spy, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return spy.count() > 0; }, timeoutMs);
}

// One column of a hit of the music site's search answer (musicSearchAnswer).
inline QJsonObject musicSearchColumn(const QString &text)
{
    return QJsonObject{{QStringLiteral("musicResponsiveListItemFlexColumnRenderer"),
                        QJsonObject{{QStringLiteral("text"),
                                     QJsonObject{{QStringLiteral("runs"),
                                                  QJsonArray{QJsonObject{{QStringLiteral("text"), text}},
                                                             QJsonObject{{QStringLiteral("text"), QStringLiteral("ignored")}}}}}}}}};
}

inline QJsonValue musicSearchHit(const QString &text)
{
    if (text == QLatin1String("!"))
        return QJsonObject{{QStringLiteral("musicTwoRowItemRenderer"), QJsonObject{}}};
    const QStringList parts = text.split(QLatin1Char('|'));
    QJsonArray columns{musicSearchColumn(parts.at(0))};
    if (parts.size() > 1) {
        columns.append(parts.at(1) == QLatin1String("~")
                           ? QJsonValue(QJsonObject{{QStringLiteral("musicResponsiveListItemFlexColumnRenderer"),
                                                     QJsonObject{{QStringLiteral("text"), QJsonObject{}}}}})
                           : QJsonValue(musicSearchColumn(parts.at(1))));
    }
    return QJsonObject{{QStringLiteral("musicResponsiveListItemRenderer"),
                        QJsonObject{{QStringLiteral("flexColumns"), columns}}}};
}

// The music site's search answer, written as text: shelves separated by ";",
// hits by ",". A hit is "title|artist"; "title" alone is a hit with one
// column, "title|~" one whose second column has no runs, "!" an item of
// another kind; a shelf "#" is a section of another kind.
inline QByteArray musicSearchAnswer(const QString &shelves)
{
    QJsonArray sections;
    for (const QString &shelf : shelves.split(QLatin1Char(';'))) {
        if (shelf == QLatin1String("#")) {
            sections.append(QJsonObject{{QStringLiteral("itemSectionRenderer"), QJsonObject{}}});
            continue;
        }
        QJsonArray items;
        for (const QString &text : shelf.split(QLatin1Char(',')))
            items.append(musicSearchHit(text));
        sections.append(QJsonObject{{QStringLiteral("musicShelfRenderer"), QJsonObject{{QStringLiteral("contents"), items}}}});
    }
    const QJsonObject tab{{QStringLiteral("tabRenderer"),
                           QJsonObject{{QStringLiteral("content"),
                                        QJsonObject{{QStringLiteral("sectionListRenderer"),
                                                     QJsonObject{{QStringLiteral("contents"), sections}}}}}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("contents"),
                                      QJsonObject{{QStringLiteral("tabbedSearchResultsRenderer"),
                                                   QJsonObject{{QStringLiteral("tabs"), QJsonArray{tab, QJsonObject{}}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Writes an executable shell script.
inline bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
