// The All tab of the downloaded library with a long download history:
// loading 10,000 records, a search over them per keystroke (beside a plain
// case-insensitive title scan of the same records), and the check for
// missing files with 100 files gone, whose pause after each removal freezes
// the GUI thread. Then the Music tab with 10,000 songs in the same run: the
// load, a search keystroke beside the title search alone and the rows it
// builds, and one scroll step of its window.
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedRows.h"
#include "downloads/DownloadedWd.h"
#include "downloads/MusicWd.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRecords = 10000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

// Titles as a download history has them: site, artist and song words; every
// third a song unless `allMusic`.
QList<LibraryItemPtr> makeRecords(bool allMusic = false)
{
    static const char *const words[] = {"Live", "Session", "Official", "Video", "Remix", "Acoustic",
                                        "Cover", "Night", "River", "Summer", "Piano", "Theme"};
    QList<LibraryItemPtr> records;
    for (int i = 0; i < kRecords; ++i) {
        LibraryItemPtr record(new LibraryItem);
        record->fileId = 1700000000 + kRecords - i;
        record->title = QStringLiteral("%1 %2 - %3 %4 (%5)")
                            .arg(QLatin1String(words[i % 12]), QLatin1String(words[(i / 12) % 12]))
                            .arg(QLatin1String(words[(i / 144) % 12]))
                            .arg(i)
                            .arg(QLatin1String(words[(i * 7) % 12]));
        const bool song = allMusic || i % 3 == 0;
        record->medialocation = song ? FILE_MUSIC : FILE_VIDEO;
        record->format = song ? QStringLiteral("mp3") : QStringLiteral("mp4");
        record->quality = song ? 320 : 1080;
        record->createtm = QStringLiteral("2024/05/01 10:00");
        record->duration = QStringLiteral("03:21");
        record->show_snapshot = 0;
        records << record;
    }
    return records;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    DownloadedLibraryFixture fixture;
    fixture.start();
    if (!fixture.begin()) {
        std::fprintf(stderr, "bench_downloadedlibrary: no save folder\n");
        return 1;
    }

    const QList<LibraryItemPtr> records = makeRecords();
    double allKeystrokeMedian = 0;
    {
        std::vector<double> loadMs;
        for (int i = 0; i < 5; ++i) {
            DownloadedWd view;
            QElapsedTimer timer;
            timer.start();
            view.loadDbLibraryItemVec(records);
            loadMs.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        std::printf("bench_downloadedlibrary: loading %d records (20 rows): median %.1f ms, worst %.1f ms "
                    "(target under 100 ms)\n",
                    kRecords, median(loadMs), maximum(loadMs));
    }

    {
        // What the rows themselves cost: 20 rows made and filled alone.
        std::vector<double> rowsMs;
        for (int round = 0; round < 5; ++round) {
            QWidget owner;
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 20; ++i) {
                auto *row = new DownloadedOperateWd(records.at(i)->fileId, nullptr, &owner);
                row->setLibraryItemPtr(records.at(i));
                row->setTitle(records.at(i)->title);
            }
            rowsMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("bench_downloadedlibrary: 20 downloaded rows made alone: median %.1f ms\n",
                    median(rowsMs));
    }

    {
        DownloadedWd view;
        view.loadDbLibraryItemVec(records);
        auto *edit = view.findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit"));
        const QString typed = QStringLiteral("session - night");
        std::vector<double> searchMs;
        std::vector<double> scanMs;
        for (int round = 0; round < 3; ++round) {
            for (int length = 1; length <= typed.size(); ++length) {
                const QString text = typed.left(length);
                QElapsedTimer timer;
                timer.start();
                edit->setText(text);
                searchMs.push_back(timer.nsecsElapsed() / 1e6);

                timer.restart();
                int matches = 0;
                for (const LibraryItemPtr &record : records)
                    matches += record->title.contains(text, Qt::CaseInsensitive) ? 1 : 0;
                scanMs.push_back(timer.nsecsElapsed() / 1e6);
                if (matches < 0)
                    return 1;
                // The event loop runs between two keystrokes.
                QCoreApplication::processEvents();
            }
            edit->clear();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("bench_downloadedlibrary: search per keystroke over %d records (up to 20 rows): "
                    "median %.2f ms, worst %.2f ms (target under 30 ms); plain title scan: median "
                    "%.2f ms, worst %.2f ms (%zu keystrokes)\n",
                    kRecords, median(searchMs), maximum(searchMs), median(scanMs), maximum(scanMs),
                    searchMs.size());
        allKeystrokeMedian = median(searchMs);
    }

    {
        const QList<LibraryItemPtr> songs = makeRecords(true);
        std::vector<double> loadMs;
        for (int i = 0; i < 5; ++i) {
            MusicWd view;
            QElapsedTimer timer;
            timer.start();
            view.loadDbLibraryItemVec(songs);
            loadMs.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("bench_downloadedlibrary: Music tab, loading %d songs (15 rows): median %.1f ms, worst %.1f ms "
                    "(target under 200 ms)\n",
                    kRecords, median(loadMs), maximum(loadMs));

        MusicWd view;
        view.loadDbLibraryItemVec(songs);
        auto *edit = view.findChild<QLineEdit *>(QStringLiteral("music_searchEdit"));
        const QString typed = QStringLiteral("session - night");
        std::vector<double> searchMs;
        std::vector<double> matchMs;
        for (int round = 0; round < 3; ++round) {
            for (int length = 1; length <= typed.size(); ++length) {
                const QString text = typed.left(length);
                QElapsedTimer timer;
                timer.start();
                edit->setText(text);
                searchMs.push_back(timer.nsecsElapsed() / 1e6);

                // The title search alone, as the tab runs it.
                timer.restart();
                const int matches = DownloadedRows::titleMatches(songs, text).size();
                matchMs.push_back(timer.nsecsElapsed() / 1e6);
                if (matches < 0)
                    return 1;
                QCoreApplication::processEvents();
            }
            edit->clear();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const double searchMedian = median(searchMs);
        const double matchMedian = median(matchMs);
        std::printf("bench_downloadedlibrary: Music tab, search per keystroke over %d songs (up to 15 rows): "
                    "median %.2f ms, worst %.2f ms (target under 30 ms); of that the title search alone: median "
                    "%.2f ms, worst %.2f ms; the rows and the rest: median %.2f ms (%zu keystrokes); the All tab's "
                    "keystroke in this run: median %.2f ms\n",
                    kRecords, searchMedian, maximum(searchMs), matchMedian, maximum(matchMs),
                    searchMedian - matchMedian, searchMs.size(), allKeystrokeMedian);

        // One step of the window: the next song comes in, the first row goes.
        auto *list = view.findChild<DownloadBaseListWidget *>(QStringLiteral("music_tab"));
        std::vector<double> stepMs;
        for (int step = 0; step < 200; ++step) {
            QElapsedTimer timer;
            timer.start();
            if (step % 50 < 40)
                emit list->sScrollBarMax();
            else
                emit list->sScrollBarMin();
            stepMs.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("bench_downloadedlibrary: Music tab, one scroll step of the 15-row window: median %.2f ms, "
                    "worst %.2f ms (target under 5 ms; %zu steps)\n",
                    median(stepMs), maximum(stepMs), stepMs.size());
    }

    {
        const int missing = 100;
        for (int i = 0; i < missing; ++i)
            fixture.add(QStringLiteral("Gone %1").arg(i), FILE_VIDEO, QString(), false);
        fixture.add(QStringLiteral("Here"), FILE_MUSIC);
        DownloadedWd view;
        view.loadDbLibraryItemVec(DownloadedLibraryFixture::library());
        for (int pause : {50, 0}) {
            if (pause == 0) {
                for (int i = 0; i < missing; ++i)
                    fixture.add(QStringLiteral("Gone again %1").arg(i), FILE_VIDEO, QString(), false);
                view.loadDbLibraryItemVec(DownloadedLibraryFixture::library());
            }
            DownloadedWd::setInvalidFilePauseMs(pause);
            QElapsedTimer timer;
            timer.start();
            view.CheckInvalidFiles();
            const double ms = timer.nsecsElapsed() / 1e6;
            std::printf("bench_downloadedlibrary: missing-file check, %d files gone, pause %d ms after "
                        "each removal: the GUI thread is blocked %.0f ms (%d records left)\n",
                        missing, pause, ms, view.getDownloadedItems().size());
        }
        DownloadedWd::setInvalidFilePauseMs(50);
    }

    fixture.end();
    fixture.stop();
    return 0;
}
