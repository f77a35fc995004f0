// "Play All" of the Music tab over a library of 30,000 songs (or the sizes
// given as arguments), with the application's two player bars (the main
// window's and the lyrics window's) and their hidden play-queue pop-ups:
// - the GUI thread's longest stall from the click until the event loop is
//   idle again (a 2 ms heartbeat's largest gap), beside the time of the call
//   itself with the bars' answer. Target: under 100 ms at 30,000.
// - its parts: the play-queue model's write alone (no bar listening) and
//   the bars' answer to a refresh of the queue (the bar reads the first
//   part of the queue at once, the rest a part per turn of the event loop);
//   and the time from the click until the bar holds the whole queue.
// Each run starts from a queue of the other songs' order (the library
// reversed), so that every run rewrites the whole queue. The queue and the
// current song are checked after every run.
#include "bench/BenchLoad.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Playlist.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/PlaylistWd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int kRuns = 7;
// The fixture's songs have row ids 1700000001 and up.
const int kFirstId = 1700000000;

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A 2 ms timer on the GUI thread: `longest` is the largest gap between two
// beats since start() (a stall counts once a beat follows it).
struct Heartbeat
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;

    Heartbeat()
    {
        beat.setInterval(2);
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        beat.start();
    }
};

// The application's two windows, each with its bar and a hidden pop-up;
// the lyrics window's bar, made last, follows the model.
struct Windows
{
    Windows()
    {
        for (auto &window : windows) {
            window = std::make_unique<QWidget>();
            window->resize(1200, 700);
            auto *layout = new QVBoxLayout(window.get());
            layout->addStretch();
            auto *bar = new PlayerWidget(window.get());
            layout->addWidget(bar);
            bars.push_back(bar);
        }
        for (auto &window : windows)
            (new PlaylistWd(window.get()))->hide();
        windows[1]->show();
        settle();
    }
    std::unique_ptr<QWidget> windows[2];
    std::vector<PlayerWidget *> bars;
};

// The queue in the order a run does not leave it: the library oldest first.
void queueReversed()
{
    Database &db = *Database::Instance();
    db.exec(QStringLiteral("DELETE FROM playlist"));
    db.exec(QStringLiteral("INSERT INTO playlist(fileId, categoryId, path, title, duration) "
                           "SELECT insert_time, 1, relativepath, title, duration FROM library "
                           "WHERE medialocation = 1 ORDER BY fileId ASC"));
}

// What a run must leave: every song queued newest first, the newest current
// in the bar that follows the model.
bool checked(const Windows &windows, int songs)
{
    const QVector<PlaylistItemPtr> queue = Playlist::Instance()->getCategoryItems(1);
    if (queue.size() != songs || queue.first()->fileId != kFirstId + songs
        || queue.last()->fileId != kFirstId + 1) {
        std::fprintf(stderr, "bench_playall: the queue holds %d songs\n", int(queue.size()));
        return false;
    }
    const LPlayerList *list = windows.bars.back()->playList();
    if (list->mediaCount() != songs || list->getCurrentFileId() != kFirstId + songs) {
        std::fprintf(stderr, "bench_playall: the bar holds %d songs, current %d\n", list->mediaCount(),
                     list->getCurrentFileId());
        return false;
    }
    return true;
}

bool measure(int songs)
{
    Database &db = *Database::Instance();
    db.exec(QStringLiteral("DELETE FROM playlist"));
    db.exec(QStringLiteral("DELETE FROM library WHERE insert_time > ?"), {kFirstId});
    if (!db.exec(DatabaseFixtures::musicRows(songs)))
        return false;
    Playlist *model = Playlist::Instance();

    // The model's write alone, no bar listening.
    std::vector<double> writeMs;
    for (int run = 0; run < kRuns; ++run) {
        queueReversed();
        writeMs.push_back(msOf([model] { model->playAllLibraryMusic(1); }));
    }

    Windows windows;
    std::vector<double> callMs, stallMs, readMs, wholeMs;
    Heartbeat heartbeat;
    for (int run = 0; run < kRuns; ++run) {
        queueReversed();
        emit model->sRefreshMusics(1);
        settle();
        heartbeat.start();
        // Let the heartbeat beat before the click.
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        double call = -1;
        QElapsedTimer clicked;
        clicked.start();
        QTimer::singleShot(0, [model, &call] { call = msOf([model] { model->playAllLibraryMusic(1); }); });
        while (call < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const LPlayerList *list = windows.bars.back()->playList();
        while (list->mediaCount() < songs && clicked.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        wholeMs.push_back(clicked.nsecsElapsed() / 1e6);
        // What the call left to the event loop, and beats after it.
        wait.restart();
        while (wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        heartbeat.beat.stop();
        callMs.push_back(call);
        stallMs.push_back(heartbeat.longest / 1e6);
        if (!checked(windows, songs))
            return false;
        readMs.push_back(msOf([model] { emit model->sRefreshMusics(1); }));
    }
    std::printf("bench_playall: Play All of %d songs with two bars and their hidden pop-ups: the GUI thread's "
                "longest stall median %.1f ms, worst %.1f ms (target under 100 ms); the call with the bars' "
                "answer median %.1f ms; the model's write alone median %.1f ms; the bars' answer to a refresh "
                "(the queue's first part) median %.1f ms; the whole queue in the bar %.1f ms after the click "
                "(%d runs)\n",
                songs, median(stallMs), worst(stallMs), median(callMs), median(writeMs), median(readMs),
                median(wholeMs), kRuns);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin()) {
        std::fprintf(stderr, "bench_playall: the brand resources are missing\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!DatabaseFixtures::build(StoragePath::defaultDBPathName(),
                                 DatabaseFixtures::fileAt(14, dir.filePath(QStringLiteral("Music/"))))) {
        std::fprintf(stderr, "bench_playall: could not build the library file\n");
        return 1;
    }
    FakePlayerBackend::install();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {30000};
    std::printf("bench_playall: load %s\n", loadAverage().constData());
    for (int songs : sizes) {
        if (!measure(songs))
            return 1;
    }
    return 0;
}
