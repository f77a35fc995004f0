// The downloading list with a very long task list: loading 5,000 unfinished
// tasks found at start (target under 200 ms, 20 row widgets made) and Pause
// All over them (target under 1 s). The real download model over the
// scriptable fake download library; prints the figures.
#include "downloads/DownloadingOperateWd.h"
#include "downloads/DownloadingWd.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

const int kTasks = 5000;

// Consecutive ids from `firstId`, alternating music and video: with `firstId` 1000, i = 3 gives
// file id 1003, an mp4 video of quality 720 and callback id 13, while i = 4 gives an mp3 of
// quality 128.
QList<LibraryItemPtr> unfinishedTasks(int firstId)
{
    QList<LibraryItemPtr> tasks;
    for (int i = 0; i < kTasks; ++i) {
        LibraryItemPtr task(new LibraryItem);
        task->fileId = firstId + i;
        task->medialocation = i % 2 ? FILE_DOWNLOADING_VIDEO : FILE_DOWNLOADING_MUSIC;
        task->format = i % 2 ? QStringLiteral("mp4") : QStringLiteral("mp3");
        task->title = QStringLiteral("Unfinished task number %1").arg(i);
        task->sourceUrl = QStringLiteral("https://video.example/watch?v=%1").arg(i);
        task->setDownloadUrl(QStringLiteral("https://media.example/%1").arg(i));
        task->quality = i % 2 ? 720 : 128;
        task->downloadCallbackId = 10 + i;
        tasks << task;
    }
    return tasks;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    // The fake's function table goes in before the wrapper is constructed and is taken out only
    // after the wrapper has been destroyed at the end of main.
    Quarrioutil::setLibraryFunctions(&fake.table());
    auto wrapper = std::make_unique<Quarrioutil>();
    HightSpeedManage::Instance();
    DataManage::Instance();

    {
        // The rows alone: a list of as many tasks as the window shows.
        DownloadingWd small;
        small.resize(862, 584);
        QElapsedTimer rowsTimer;
        rowsTimer.start();
        small.loadAllDbLibraryItemVec(unfinishedTasks(1000).mid(0, 20));
        std::printf("bench_downloadingwd: loading 20 unfinished tasks (the rows alone): %.1f ms\n",
                    rowsTimer.nsecsElapsed() / 1e6);
    }
    {
        DownloadingWd page;
        page.resize(862, 584);
        // Built before the timer starts, so the figure holds only the page's own loading.
        const QList<LibraryItemPtr> tasks = unfinishedTasks(1000);

        QElapsedTimer timer;
        timer.start();
        page.loadAllDbLibraryItemVec(tasks);
        const double loadMs = timer.nsecsElapsed() / 1e6;
        // findChildren searches the whole widget tree, so rows nested inside the page's list are
        // counted too. It runs after `loadMs` is taken.
        const int rows = page.findChildren<DownloadingOperateWd *>().size();
        std::printf("bench_downloadingwd: loading %d unfinished tasks: %.1f ms, %d row widgets "
                    "(target under 200 ms, 20 rows)\n",
                    kTasks, loadMs, rows);

        // The list holds pointers, so this changes the very items handed to the page.
        for (const LibraryItemPtr &task : tasks)
            task->progressState = PROGRESS_DOWNLOADING;
        // Drops the calls recorded while loading, so the count printed below covers Pause All
        // alone.
        fake.clearCalls();
        timer.restart();
        page.onPauseAll();
        // Taken as soon as onPauseAll returns. No events are processed in between, so work it
        // leaves queued is not in the figure.
        const double pauseMs = timer.nsecsElapsed() / 1e6;
        std::printf("bench_downloadingwd: Pause All over %d tasks: %.1f ms, %d pause requests "
                    "(target under 1000 ms)\n",
                    kTasks, pauseMs, fake.count("pauseDownload"));
    }
    // Both pages are already gone, their blocks having closed. Pending events and the fake's calls
    // are finished before the model is deleted, then the wrapper, then the table.
    QCoreApplication::processEvents();
    fake.waitIdle();
    DataManage::DeleteInstance();
    wrapper.reset();
    Quarrioutil::setLibraryFunctions(nullptr);
    return 0;
}
