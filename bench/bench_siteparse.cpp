// Site pages read by the download library beside the site engine alone on
// the same pages, side by side in one run, on the development server's
// sample site (a loopback server of this program): the parse of a clip page
// (call to callback) beside "yt-dlp -J", a search page of 24 entries (its
// first 20 hits) and the first page of a 500-entry list beside
// "yt-dlp -J --flat-playlist", and the last page of that list. Target: at
// most 1.2 times the engine alone.
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kRounds = 9;
const char kEngine[] = "/usr/bin/yt-dlp";

QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds of one request, call to callback.
double timeRequest(const std::function<int()> &request, QuarrioEvent::Kind kind, QByteArray *answer)
{
    QElapsedTimer timer;
    timer.start();
    const int id = request();
    while (!rec().has(id, kind)) {
        if (timer.elapsed() > 120000)
            return -1;
        QThread::usleep(200);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    *answer = rec().first(id, kind).text;
    return ms;
}

// Milliseconds of the engine alone on a page, as the library would run it.
double timeEngine(const QStringList &options, const QString &url, QByteArray *output)
{
    QProcess engine;
    QElapsedTimer timer;
    timer.start();
    engine.start(QString::fromLatin1(kEngine),
                 QStringList{"-J", "--ignore-config", "--no-warnings", "--no-cache-dir", "--socket-timeout", "20",
                             "--proxy", "", "--use-extractors", "generic,html5"}
                     + options + QStringList{"--", url});
    if (!engine.waitForFinished(120000) || engine.exitCode() != 0)
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    *output = engine.readAllStandardOutput();
    return ms;
}

void report(const char *what, const std::vector<double> &library, const std::vector<double> &engine)
{
    const double l = median(library);
    const double e = median(engine);
    std::printf("bench_siteparse: %s: library %.1f ms, engine alone %.1f ms, %.2fx (median of %d; target at most "
                "1.2x)\n",
                what, l, e, e > 0 ? l / e : 0.0, kRounds);
}

int itemsOf(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value("data").toObject().value("items").toArray().size();
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    silenceDebugOutput();

    QuarrioTestRun run;
    installSampleSiteRoutes(run.server);
    QString error;
    if (!run.start(&error)) {
        std::fprintf(stderr, "bench_siteparse: %s\n", qPrintable(error));
        return 1;
    }
    QProcess version;
    version.start(QString::fromLatin1(kEngine), {"--version"});
    version.waitForFinished(30000);
    std::printf("bench_siteparse: site engine yt-dlp %s\n", version.readAllStandardOutput().trimmed().constData());

    const QString origin = run.sitesOrigin();
    const QByteArray clip = "https://www.youtube.com/watch?v=cafe-nihon";
    const QByteArray search = "https://www.youtube.com/results?search_query=sample";
    const QByteArray list = "https://www.youtube.com/playlist?list=PLfive-hundred";
    QByteArray answer;
    QByteArray output;
    // One run each first, so that no figure carries a cold start.
    timeEngine({"--no-playlist"}, origin + "/www.youtube.com/watch?v=cafe-nihon", &output);
    timeRequest([&] { return run.lib.f.parseUtubedlUrl(clip.constData(), ""); }, QuarrioEvent::Parse, &answer);

    std::vector<double> libraryClip, engineClip, librarySearch, engineSearch, libraryFirst, engineList, libraryLast;
    QByteArray lastPage;
    for (int round = 0; round < kRounds; ++round) {
        // Which of the two runs first alternates, so that neither always
        // meets the other's leftovers (a shared machine, the server's cache).
        const bool engineFirst = round % 2 == 0;
        const auto both = [engineFirst](const std::function<void()> &engine, const std::function<void()> &library) {
            if (engineFirst) {
                engine();
                library();
            } else {
                library();
                engine();
            }
        };
        both([&] { engineClip.push_back(timeEngine({"--no-playlist"}, origin + "/www.youtube.com/watch?v=cafe-nihon",
                                                   &output)); },
             [&] { libraryClip.push_back(timeRequest([&] { return run.lib.f.parseUtubedlUrl(clip.constData(), ""); },
                                                     QuarrioEvent::Parse, &answer)); });
        both([&] { engineSearch.push_back(timeEngine({"--flat-playlist", "--playlist-items", "1:100", "--yes-playlist"},
                                                     origin + "/www.youtube.com/results?search_query=sample",
                                                     &output)); },
             [&] {
                 librarySearch.push_back(timeRequest([&] { return run.lib.f.search(search.constData(), ""); },
                                                     QuarrioEvent::Search, &answer));
                 if (itemsOf(answer) != 20)
                     std::fprintf(stderr, "bench_siteparse: the search page answered %d hits\n", itemsOf(answer));
             });
        QByteArray firstPage;
        both([&] { engineList.push_back(timeEngine({"--flat-playlist", "--playlist-items", "1:5000", "--yes-playlist"},
                                                   origin + "/www.youtube.com/playlist?list=PLfive-hundred",
                                                   &output)); },
             [&] { libraryFirst.push_back(timeRequest([&] { return run.lib.f.search(list.constData(), ""); },
                                                      QuarrioEvent::Search, &firstPage)); });
        // The last page: follow "next_page" to page 10 and time that one.
        QByteArray page = firstPage;
        for (int n = 2; n <= 10; ++n) {
            const QByteArray next =
                QJsonDocument::fromJson(page).object()["data"].toObject()["next_page"].toString().toUtf8();
            const double ms =
                timeRequest([&] { return run.lib.f.search(next.constData(), ""); }, QuarrioEvent::Search, &page);
            if (n == 10)
                libraryLast.push_back(ms);
        }
        lastPage = page;
    }

    // The quick queries the clipboard watch asks for every link it finds.
    std::vector<QByteArray> links;
    for (int i = 0; i < 10000; ++i)
        links.push_back(QStringLiteral("https://unsupported.example/item/%1?ref=abcdefghij").arg(i).toUtf8());
    QElapsedTimer timer;
    timer.start();
    int supported = 0;
    for (const QByteArray &link : links)
        supported += run.lib.f.isUrlInSupportedSites(link.constData()) + run.lib.f.isSearchlistUrl(link.constData());
    const double queriesMs = timer.nsecsElapsed() / 1e6;

    report("parse of a clip page (call to callback)", libraryClip, engineClip);
    report("search page of 24 entries, first 20 hits", librarySearch, engineSearch);
    report("500-entry list, first page of 50", libraryFirst, engineList);
    std::printf("bench_siteparse: 500-entry list, last page (page 10 of 50 entries, from what was read): %.2f ms, "
                "%d hits\n",
                median(libraryLast), itemsOf(lastPage));
    std::printf("bench_siteparse: 10000 links of unknown sites, isUrlInSupportedSites and isSearchlistUrl each: "
                "%.2f ms in all (%d supported)\n",
                queriesMs, supported);
    return 0;
}
