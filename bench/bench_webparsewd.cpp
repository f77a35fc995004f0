// The site browser's parse panel showing a large answer: fillData with 50
// video rows, 50 audio rows and 100 subtitles, into one panel again and again
// as a user parsing page after page in one tab (each answer replaces the
// previous columns). Prints the median and the slowest time (target: under
// 100 ms).
#include "browser/WebParseWd.h"
#include "core/InitSkin.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

// Builds a synthetic answer per round, hands it to a single panel and times only that call. The
// panel lives in a shown host widget and is kept across rounds, so the first round fills an empty
// panel and the later ones replace earlier content. Between rounds the event loop is drained,
// which keeps one round's clean-up out of the next one's time. The times are sorted at the end for
// the median and the maximum.
const int kRounds = 20;

// The round number goes into the media addresses, so successive answers differ there while their
// shape and size stay equal.
QJsonObject bigAnswer(int round)
{
    QJsonArray videos;
    QJsonArray audios;
    QJsonArray subtitles;
    for (int i = 0; i < 50; ++i) {
        // Heights run from 144p to 2104p in steps of 40. The flags vary over the rows: 31 to 49
        // are marked hd, and the even ones have audio.
        videos.append(QJsonObject{{"ext", "mp4"},
                                  {"fileSize", QString("%1.2MB").arg(i)},
                                  {"formatNote", QString("%1p").arg(144 + i * 40)},
                                  {"url", QString("https://media.example/%1/v%2").arg(round).arg(i)},
                                  {"hd", i > 30},
                                  {"audio_exist", i % 2 == 0},
                                  {"orgin_audio_url", "https://media.example/a"}});
        // Every third row, from 0 to 48, is webm, which makes 17 webm and 33 m4a rows; rows 41 to
        // 49 are marked hd.
        audios.append(QJsonObject{{"ext", i % 3 ? "m4a" : "webm"},
                                  {"fileSize", QString("%1.1MB").arg(i)},
                                  {"formatNote", QString("%1k").arg(32 + i * 8)},
                                  {"url", QString("https://media.example/%1/a%2").arg(round).arg(i)},
                                  {"hd", i > 40}});
    }
    for (int i = 0; i < 100; ++i)
        subtitles.append(QJsonObject{{"abbr", QString("l%1").arg(i)},
                                     {"showname", i == 60 ? QString("English") : QString("Language %1").arg(i)},
                                     {"url", QString("https://subs.example/%1.vtt").arg(i)}});
    return QJsonObject{{"videos", videos},
                       {"audios", audios},
                       {"images", QJsonArray()},
                       {"subtitles", subtitles},
                       {"info", QJsonObject{{"title", "A long title of a long concert recording"},
                                            {"thumbnail", "https://img.example/t.jpg"},
                                            {"duration", "1:02:03"},
                                            {"view_count", "123456"},
                                            {"publishedAt", "3 years ago"}}},
                       {"meta", QJsonObject{{"artist", "Someone"}}}};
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
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    Quarrioutil wrapper;

    QWidget host;
    host.resize(600, 800);
    // The host owns the panel and deletes it. It is declared after the application, so both
    // widgets are gone before the application is.
    auto *panel = new WebParseWd(&host);
    host.show();
    panel->show();

    QList<double> times;
    for (int round = 0; round < kRounds; ++round) {
        // Built before the timer starts, so that making the JSON is not counted.
        const QJsonObject answer = bigAnswer(round);
        QElapsedTimer timer;
        timer.start();
        panel->fillData(answer);
        times << timer.nsecsElapsed() / 1e6;
        // The previous columns are deleted in the event loop, as in the
        // application, outside the measured call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Called outside a running event loop, processEvents leaves deferred deletions alone,
        // hence the explicit call before it. This one handles the remaining pending events, which
        // could otherwise run into later rounds.
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf("parse panel fillData: 50 video rows, 50 audio rows, 100 subtitles, %d rounds\n", kRounds);
    // With 20 sorted times, index 10 is the upper of the two middle values, and the last is the
    // slowest. The target is only printed: a slow run still returns 0.
    std::printf("  median %.1f ms, slowest %.1f ms (target: under 100 ms)\n", times.at(times.size() / 2),
                times.last());
    return 0;
}
