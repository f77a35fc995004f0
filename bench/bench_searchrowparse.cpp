// A parse answer with 100 video variants and 100 subtitle tracks, handled by
// a standard result row on the GUI thread (quality list and subtitle choice
// built), beside reading the same text as JSON alone (target under 100 ms
// for the row).
#include "core/InitSkin.h"
#include "core/SystemHelpers.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its own copy, so sorting leaves the caller's order alone. It needs at least one value; the
// nine rounds of main give index 4, the true middle, while an even count would give the upper of
// the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The variants differ so that the row meets mixed input: extensions alternate, labels run from
// 144p to 2124p, "hd" starts at the 52nd video, and every third video, starting with the first,
// has no audio of its own. Each also carries three standby links, 300 in all.
QString bigAnswer()
{
    QJsonArray videos;
    for (int i = 0; i < 100; ++i) {
        QJsonArray standby;
        for (int j = 0; j < 3; ++j)
            standby.append(QJsonObject{{"url", QStringLiteral("https://media.example/v%1/standby%2.webm").arg(i).arg(j)}});
        videos.append(QJsonObject{{"ext", i % 2 ? "mp4" : "webm"},
                                  {"fileSize", QStringLiteral("%1.4m").arg(i + 10)},
                                  {"formatNote", QStringLiteral("%1p").arg(144 + i * 20)},
                                  {"url", QStringLiteral("https://media.example/v%1.mp4").arg(i)},
                                  {"hd", i > 50},
                                  {"audio_exist", i % 3 != 0},
                                  {"orgin_audio_url", "https://media.example/a.m4a"},
                                  {"standby_items", standby}});
    }
    QJsonArray subtitles;
    // Only the track at index 60 is called "English"; the others are "Language 0", "Language 1"
    // and so on. A search by that name from the front passes 60 tracks first.
    for (int i = 0; i < 100; ++i)
        subtitles.append(QJsonObject{{"abbr", QStringLiteral("l%1").arg(i)},
                                     {"showname", i == 60 ? QStringLiteral("English") : QStringLiteral("Language %1").arg(i)},
                                     {"url", QStringLiteral("https://media.example/sub%1.vtt").arg(i)}});
    const QJsonObject answer{
        {"code", QJsonObject{{"error", "0000"}, {"msg", ""}, {"source_url", "https://www.youtube.com/watch?v=x"}}},
        {"data", QJsonObject{{"audios", QJsonArray{QJsonObject{{"ext", "m4a"}, {"formatNote", "128k"}, {"url", "a"}}}},
                             {"videos", videos},
                             {"images", QJsonArray()},
                             {"subtitles", subtitles},
                             {"meta", QJsonObject{{"title", "T"}, {"artist", "A"}}},
                             {"info", QJsonObject{{"title", "T"}}}}},
    };
    // Compact output keeps indentation out of the text, so the parsing time reflects the data and
    // not white space.
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    InitSkin();
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // The fake's functions are installed before the wrapper is created, so no real library is
    // needed for this run.
    Quarrioutil::setLibraryFunctions(&fake.table());
    Quarrioutil library;
    QObject modelOwner;
    // Done ahead of the rounds, so its cost stays out of every timing. The owner is a local of
    // main and outlives all the pages.
    DataManage::Instance(&modelOwner)->getDownloadedItems(false);

    const QString text = bigAnswer();
    std::vector<double> parseOnly, handled;
    for (int round = 0; round < 9; ++round) {
        QElapsedTimer timer;
        timer.start();
        QJsonObject object;
        // The baseline: the same text the row receives, read into a fresh object each round.
        parse_json(text, &object);
        parseOnly.push_back(timer.nsecsElapsed() / 1e6);

        // A new page, tab and row for each round, so the quality list is built from nothing every
        // time and not refreshed.
        SearchPageFixture page(Search::SiteYouTube);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        page.cacheHits(tab, {QJsonObject{{"title", "clip"}, {"url", "https://www.youtube.com/watch?v=x"}}},
                       QStringLiteral("Videos"));
        page.fillWindow(tab, standardRowKind());
        // The cast is unchecked, so standardRowKind() has to produce rows of this class.
        auto *row = static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        // The row is prepared as if its parse request were under way. The id set here must equal
        // the first argument of onParseUtubedlUrl, 7 in both places, for the answer to belong to
        // this row. The clock restarts only after these steps.
        row->initUiDetail();
        row->showParsing(true);
        row->parseId = 7;
        timer.restart();
        row->onParseUtubedlUrl(7, 200, text, 0, 0);
        handled.push_back(timer.nsecsElapsed() / 1e6);
        // An answer the row turned down would give a short but meaningless time. The message goes
        // to stderr; the round's value is still kept and the exit code stays 0.
        if (!row->isDetailShowParseSuccess())
            std::fprintf(stderr, "the answer did not build the quality list\n");
        // Clears widgets queued for deletion after the timing, so one round's leftovers are not
        // carried into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // size() counts UTF-16 units; that equals the number of bytes here because the generated text
    // is plain ASCII.
    std::printf("answer of %d bytes, 100 videos, 100 subtitles (median of 9):\n", int(text.size()));
    std::printf("  parse_json alone:          %8.2f ms\n", median(parseOnly));
    std::printf("  row handles the answer:    %8.2f ms (target under 100 ms)\n", median(handled));
    Search::Instance()->stop();
    return 0;
}
