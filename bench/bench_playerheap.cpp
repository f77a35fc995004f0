// What the player bar keeps of its passing moments: the heap in use and
// the live objects after 300 changes between playing and paused (the play
// button clicked, the bar shown and painted after each), and after 300
// "cannot be played" notes shown and closed. Target: nothing kept, beyond
// the allocator's own noise (under 100 bytes a change or a note).
#include "bench/BenchLoad.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Playlist.h"
#include "tests/data/DatabaseFixtures.h"
#include "tests/support/LiveObjects.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "widgets/AutoCloseFailedBox.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Runs `step` `warmUp` times, then `times` times, and prints what the second
// run kept: heap bytes and live objects per step.
void keptBy(const char *what, int warmUp, int times, const std::function<void()> &step)
{
    for (int i = 0; i < warmUp; ++i)
        step();
    settle();
    const qint64 heapBefore = heapInUse();
    const int objectsBefore = LiveObjects::count();
    for (int i = 0; i < times; ++i)
        step();
    settle();
    const qint64 heapAfter = heapInUse();
    const int objectsAfter = LiveObjects::count();
    std::printf("bench_playerheap: %d %s: heap %+lld bytes (%+.0f bytes each), live objects %+d "
                "(target: nothing kept)\n",
                times, what, heapAfter - heapBefore, double(heapAfter - heapBefore) / times,
                objectsAfter - objectsBefore);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    LiveObjects::start();
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin()) {
        std::fprintf(stderr, "bench_playerheap: the brand resources are missing\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!DatabaseFixtures::build(StoragePath::defaultDBPathName(),
                                 DatabaseFixtures::fileAt(14, dir.filePath(QStringLiteral("Music/")))
                                     << DatabaseFixtures::musicRows(20))) {
        std::fprintf(stderr, "bench_playerheap: could not build the library file\n");
        return 1;
    }
    FakePlayerBackend::install();
    std::printf("bench_playerheap: load %s\n", loadAverage().constData());

    QWidget window;
    window.resize(1200, 700);
    auto *layout = new QVBoxLayout(&window);
    layout->addStretch();
    auto *bar = new PlayerWidget(&window);
    layout->addWidget(bar);
    window.show();
    Playlist::Instance()->playAllLibraryMusic(1);
    settle();
    auto *play = bar->findChild<QPushButton *>(QStringLiteral("playwd_playbtn"));
    FakePlayerBackend *player = FakePlayerBackend::last();
    if (!play || !player || player->state() != QMediaPlayer::PlayingState) {
        std::fprintf(stderr, "bench_playerheap: the bar plays nothing\n");
        return 1;
    }
    keptBy("changes between playing and paused", 100, 300, [play] {
        play->click();
        QCoreApplication::processEvents();
    });

    keptBy("notes shown and closed", 20, 300, [bar] {
        QTimer::singleShot(0, bar, [bar] {
            for (AutoCloseFailedBox *note : bar->findChildren<AutoCloseFailedBox *>()) {
                if (note->isVisible())
                    note->close();
            }
        });
        AutoCloseFailedBox::show(QStringLiteral("This song cannot be played."), bar->geometry(), bar, true);
        QCoreApplication::processEvents();
    });
    return 0;
}
