// The player bar and its play queue on the GUI thread:
// - the last-played record (20 bytes), rewritten on every position
//   notification of the media player, several times a second while music
//   plays: the time per write;
// - the play-queue pop-ups beside the bars, as the application has them
//   (two bars, the main window's and the lyrics window's, each window with a
//   hidden pop-up), for queues of 20, 2,000 and 30,000 songs:
//   * start-up with the queue stored: the time to make the bars, the time
//     to make the pop-ups, and the first showing of a pop-up;
//   * Play All of the library: how long the window is held, with the bars
//     alone, with the hidden pop-ups, and with one pop-up open. Target: the
//     pop-ups add at most 100 ms at 2,000 songs;
//   * a change of the player's state (the current song or play / pause)
//     with the pop-up open: the median cost, painting included. Target: the
//     same at 2,000 as at 20, within 1.3x;
//   * the memory the queue holds: growth of the heap in use over Play All
//     with the pop-ups made and one open, per song. Target: at most 2 KB a
//     song.
// Arguments: the queue sizes (default 20 2000 30000).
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
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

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

// Work the event loop has waiting (layouts, repaints, deferred deletions).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The heap in use, in bytes: what the process holds, whatever it freed
// before (the resident set keeps freed memory for reuse).
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

void recordWrites()
{
    LPlayerList list;
    auto item = QSharedPointer<PlaylistItem>::create();
    item->fileId = 7;
    item->path = QStringLiteral("/music/song.mp3");
    list.setItems({item});
    list.setCurrentIndex(0);

    const int writes = 2000;
    std::vector<double> us;
    us.reserve(writes);
    for (int i = 0; i < writes; ++i) {
        QElapsedTimer timer;
        timer.start();
        list.recordCurrentMediaInfo(i * 250, 200000, 50);
        us.push_back(timer.nsecsElapsed() / 1e3);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double value : us)
        sum += value;
    std::printf("bench_player: last-played record write (%lld bytes, %s): mean %.1f us, median %.1f us, "
                "p99 %.1f us, worst %.1f us (%d writes)\n",
                QFileInfo(StoragePath::defaultCurMusicInfoPath()).size(),
                qPrintable(QFileInfo(StoragePath::defaultCurMusicInfoPath()).absolutePath()),
                sum / writes, us[us.size() / 2], us[us.size() * 99 / 100], us.back(), writes);
    list.close();
}

// The two windows of the application with their bars and pop-ups, hidden.
struct Windows
{
    explicit Windows(bool withPopups)
    {
        for (auto &window : windows) {
            window = std::make_unique<QWidget>();
            window->resize(1200, 700);
            auto *layout = new QVBoxLayout(window.get());
            layout->addStretch();
        }
        // The main window's bar first, then the lyrics window's, which
        // follows the model; the pop-ups after both.
        for (auto &window : windows)
            bars.push_back(new PlayerWidget(window.get()));
        for (int i = 0; i < 2; ++i)
            windows[i]->layout()->addWidget(bars[i]);
        if (withPopups) {
            for (auto &window : windows) {
                auto *popup = new PlaylistWd(window.get());
                popup->hide();
                popups.push_back(popup);
            }
        }
    }
    // The lyrics window shown with its pop-up open.
    void openPopup()
    {
        windows[1]->show();
        popups[1]->show();
        popups[1]->move(700, 100);
        settle();
    }

    std::unique_ptr<QWidget> windows[2];
    std::vector<PlayerWidget *> bars;
    std::vector<PlaylistWd *> popups;
};

void fillLibrary(int songs)
{
    Database &db = *Database::Instance();
    db.exec(QStringLiteral("DELETE FROM playlist"));
    db.exec(QStringLiteral("DELETE FROM library"));
    db.exec(DatabaseFixtures::musicRows(songs));
}

void queueFigures(int songs)
{
    fillLibrary(songs);
    const int runs = songs > 5000 ? 1 : 9;

    // Play All, the window held: bars alone, with hidden pop-ups, with one
    // open, in turn. Each run starts from an empty queue.
    const auto playAll = [&](bool withPopups, bool open) {
        Playlist::Instance()->clearAllMusics(1);
        Windows windows(withPopups);
        if (open)
            windows.openPopup();
        settle();
        return msOf([] {
            Playlist::Instance()->playAllLibraryMusic(1);
            settle();
        });
    };
    std::vector<double> alone, withHidden, withOpen;
    for (int run = 0; run < runs; ++run) {
        alone.push_back(playAll(false, false));
        withHidden.push_back(playAll(true, false));
        withOpen.push_back(playAll(true, true));
    }
    const double barsAlone = median(alone);
    const double hidden = median(withHidden);
    const double open = median(withOpen);
    std::printf("bench_player: Play All of %d songs holds the window %.1f ms with the bars alone, %.1f ms "
                "(+%.1f) with the hidden pop-ups, %.1f ms (+%.1f) with one open (median of %d; target at "
                "2,000: at most +100 ms)\n",
                songs, barsAlone, hidden, hidden - barsAlone, open, open - barsAlone, runs);

    // Start-up with the queue stored.
    {
        std::vector<double> barsMs, popupsMs, showMs;
        for (int run = 0; run < runs; ++run) {
            std::unique_ptr<Windows> windows;
            double bars = 0;
            double popups = 0;
            bars = msOf([&] { windows = std::make_unique<Windows>(false); });
            popups = msOf([&] {
                for (auto &window : windows->windows) {
                    auto *popup = new PlaylistWd(window.get());
                    popup->hide();
                    windows->popups.push_back(popup);
                }
                settle();
            });
            windows->windows[1]->show();
            settle();
            showMs.push_back(msOf([&] {
                windows->popups[1]->show();
                settle();
            }));
            barsMs.push_back(bars);
            popupsMs.push_back(popups);
        }
        std::printf("bench_player: start-up with %d songs stored: the bars %.1f ms, the two hidden pop-ups "
                    "%.1f ms (target: at most 50 ms more than with none); the first showing of a pop-up "
                    "%.1f ms\n",
                    songs, median(barsMs), median(popupsMs), median(showMs));
    }

    // A change of state with the pop-up open, painting included.
    {
        Playlist::Instance()->playAllLibraryMusic(1);
        Windows windows(true);
        windows.openPopup();
        const QVector<PlaylistItemPtr> queue = Playlist::Instance()->getCategoryItems(1);
        const int first = queue.value(0)->fileId;
        const int second = queue.value(1)->fileId;
        const int changes = 400;
        std::vector<double> us;
        for (int i = 0; i < changes; ++i) {
            const int fileId = i % 2 ? second : first;
            const auto state = i % 4 < 2 ? Playlist::PlayingState : Playlist::PausedState;
            us.push_back(1000 * msOf([&] {
                Playlist::Instance()->notifyMusicPlayState(fileId, state);
                settle();
            }));
        }
        std::sort(us.begin(), us.end());
        std::printf("bench_player: a change of the player's state with the pop-up open, %d songs: median "
                    "%.0f us, fastest tenth %.0f us (%d changes; target: at 2,000 within 1.3x of 20)\n",
                    songs, median(us), us[us.size() / 10], changes);
    }

    // Memory: from an empty queue to Play All with the pop-ups made and one
    // open.
    {
        Playlist::Instance()->clearAllMusics(1);
        settle();
        Windows windows(true);
        windows.openPopup();
        const qint64 before = heapInUse();
        Playlist::Instance()->playAllLibraryMusic(1);
        settle();
        const qint64 after = heapInUse();
        std::printf("bench_player: memory of a queue of %d songs (bars and pop-ups, one open): +%.1f MB in "
                    "use, %.2f KB a song (target: at most 2 KB)\n",
                    songs, (after - before) / 1048576.0, double(after - before) / 1024 / songs);
    }
    Playlist::Instance()->clearAllMusics(1);
    settle();
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin()) {
        std::fprintf(stderr, "bench_player: the brand resources are missing\n");
        return 1;
    }

    recordWrites();

    QTemporaryDir dir;
    if (!DatabaseFixtures::build(StoragePath::defaultDBPathName(),
                                 DatabaseFixtures::fileAt(14, dir.filePath(QStringLiteral("Music/"))))) {
        std::fprintf(stderr, "bench_player: could not build the library file\n");
        return 1;
    }
    FakePlayerBackend::install();
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {20, 2000, 30000};
    for (int songs : sizes)
        queueFigures(songs);

    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("  load average: %s", loadAverage.readLine().constData());
    return 0;
}
