// Lyrics search: the time from searchLyrics to the first page's
// sSearchResult against a server that answers every request after 200 ms,
// beside the sum of the times of that page's requests ("/songs" and the
// five "/lyrics" fetches, which the first page waits for one after another),
// each measured alone in the same run. The difference is what the client
// adds: parsing, its nested waits and the signal.
#include "core/Endpoints.h"
#include "lyrics/LyricsRecorder.h"
#include "lyrics/LyricsSearcher.h"
#include "lyrics/LyricsServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const int kAnswerDelayMs = 200;
const int kSongsOnPage = 20;
const int kRuns = 5;

// The rows carry the keys "song-1" to "song-20" in song_info; main asks for the first five of them
// again when it times the requests alone, so the two must keep the same form.
QByteArray songsPage()
{
    QJsonArray rows;
    for (int i = 1; i <= kSongsOnPage; ++i) {
        rows.append(QJsonObject{{"id", QString::number(i)},
                                {"title", QStringLiteral("Song %1").arg(i)},
                                {"album", "Album"},
                                {"format duration", "03:25"},
                                {"full_title", QStringLiteral("Song %1 (Live)").arg(i)},
                                {"artist", QJsonArray{"Someone"}},
                                {"duration", 205000},
                                {"song_info", QStringLiteral("song-%1").arg(i)}});
    }
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", rows}}).toJson(QJsonDocument::Compact);
}

QByteArray lyrics()
{
    QString synced;
    for (int line = 0; line < 40; ++line)
        synced += QStringLiteral("[%1:%2.00]Line %3 of the song\n")
                      .arg(line / 6, 2, 10, QLatin1Char('0'))
                      .arg(line * 10 % 60, 2, 10, QLatin1Char('0'))
                      .arg(line);
    // remove() changes the string it is called on, hence the copy: `synced` must keep its time
    // stamps.
    const QString plain = QString(synced).remove(QRegularExpression(QStringLiteral("\\[[^]]*\\]")));
    const QJsonObject data{{"plainLyrics", plain}, {"syncedLyrics", synced}};
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// The delay belongs to the response, so each request served with it waits the full time again.
HttpResponse late(const QByteArray &body)
{
    HttpResponse response = HttpResponse::json(body);
    response.delayMs = kAnswerDelayMs;
    return response;
}

// One GET on its own, waited for; its duration in milliseconds.
double timedGet(QNetworkAccessManager &manager, const QUrl &url)
{
    // The clock starts before the request is made and stops after the body is read, so connecting
    // and reading both count.
    QElapsedTimer clock;
    clock.start();
    // Released on return, when the loop has ended, and so not from within the reply's own finished
    // signal.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->readAll();
    return clock.nsecsElapsed() / 1e6;
}

// Sorts its own copy, so the caller's runs keep their order. `values` must not be empty; of five
// runs it takes the third smallest.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    TestHttpServer server;
    const HttpResponse page = late(songsPage());
    const HttpResponse song = late(lyrics());
    server.route("GET", QStringLiteral("/lyrics/songs"), page);
    server.route("GET", QStringLiteral("/lyrics/lyrics"), song);
    // Answers with no recordings, and as late as the others. Time spent on this route would show
    // up as added time, since the sum below holds only the songs and lyrics requests.
    server.route("GET", QStringLiteral("/musicbrainz/ws/2/recording/"), late(R"({"recordings":[]})"));
    if (!server.listen(true))
        return 1;
    // Must come before the first search and the first LyricsServer address, so that both go to the
    // local server, and after listen(), once the server is up.
    Endpoints::setAllOrigins(server.url());
    // A failed search would ping; none fails here.
    setNetworkProbeAnswer(true);

    std::printf("lyrics search, every answer after %d ms, %d songs on the first page, %d runs\n", kAnswerDelayMs,
                kSongsOnPage, kRuns);
    std::printf("%-5s %14s %16s %12s\n", "run", "search (ms)", "requests (ms)", "added (ms)");

    QVector<double> searches;
    QVector<double> sums;
    for (int run = 1; run <= kRuns; ++run) {
        // A new searcher for each run, so no result or page of an earlier run is left in it.
        LyricsSearcher searcher;
        QEventLoop loop;
        QObject::connect(&searcher, &LyricsSearcher::sSearchResult, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        searcher.searchLyrics(QStringLiteral("song %1").arg(run), false);
        // quit() has no effect on a loop that isn't running yet, so this relies on sSearchResult
        // coming after searchLyrics has returned.
        loop.exec();
        const double search = clock.nsecsElapsed() / 1e6;
        // A time counts only if the whole page of 20 songs came; a shorter answer would make the
        // comparison meaningless.
        if (searcher.getSearchResult()->songs.size() != kSongsOnPage) {
            std::fprintf(stderr, "the search brought %d songs\n", searcher.getSearchResult()->songs.size());
            return 1;
        }

        // The six requests of a run share this manager, and nothing is carried over from the run
        // before.
        QNetworkAccessManager manager;
        double sum = timedGet(manager, LyricsServer::songsUrl(QStringLiteral("song"), 1));
        // One after another, as the search waits for them: with the songs request that makes six
        // delays of 200 ms, so the sum can't fall much below 1200 ms.
        for (int i = 1; i <= 5; ++i)
            sum += timedGet(manager, LyricsServer::lyricsUrl(QStringLiteral("song-%1").arg(i)));

        searches << search;
        sums << sum;
        std::printf("%-5d %14.1f %16.1f %12.1f\n", run, search, sum, search - sum);
    }
    // The last figure is the difference of the two medians, not the median of the column above it.
    // Searches of 1210, 1220 and 1230 ms against sums of 1205, 1212 and 1229 would give 8 here,
    // while the median of the differences 5, 8 and 1 is 5.
    std::printf("%-5s %14.1f %16.1f %12.1f\n", "median", median(searches), median(sums),
                median(searches) - median(sums));
    return 0;
}
