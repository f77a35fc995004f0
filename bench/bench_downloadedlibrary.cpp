// The downloaded library of a long download history: 100,000 songs in a real
// SQLite database, 100 of them with their file gone. First the start-up as
// the middle area runs it, over a database file as the last run's close
// leaves it: the longest the GUI thread is held from the library's load
// until the vanished files have left and the tabs' stepped load is done (a
// 2 ms heartbeat timer's largest gap; beside it the largest gap while the
// GUI thread only waits for the reader, what the machine's load alone
// costs), beside the same file check run on the GUI thread as earlier
// versions ran it, the four tabs' load in one go and resident memory per
// record. Then, over the records read from the database, the All tab:
// loading them, a search over them per keystroke (beside a plain
// case-insensitive title scan of the same records), and the periodic check
// for missing files with 100 files gone (the files looked at on a worker
// thread, the removals spaced out on the GUI thread). Then the Music tab with 10,000 songs in the same run: the
// load, a search keystroke beside the title search alone and the rows it
// builds, and one scroll step of its window.
#include "core/InitSkin.h"
#include "data/Database.h"
#include "data/LibraryAtStart.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedRows.h"
#include "downloads/DownloadedWd.h"
#include "downloads/MusicWd.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRecords = 100000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

const int kGone = 100;

// Titles as a download history has them: site, artist and song words.
QString titleOf(int i)
{
    static const char *const words[] = {"Live", "Session", "Official", "Video", "Remix", "Acoustic",
                                        "Cover", "Night", "River", "Summer", "Piano", "Theme"};
    return QStringLiteral("%1 %2 - %3 %4 (%5)")
        .arg(QLatin1String(words[i % 12]), QLatin1String(words[(i / 12) % 12]))
        .arg(QLatin1String(words[(i / 144) % 12]))
        .arg(i)
        .arg(QLatin1String(words[(i * 7) % 12]));
}

// kRecords finished songs in the database, each with its file under
// `save`/music except the last kGone written (their folder is there).
bool writeLibrary(const QString &save, int location)
{
    if (!QDir().mkpath(save + QStringLiteral("music")))
        return false;
    QSqlDatabase db = Database::Instance()->getConnection();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, createtm, relativepath, state, quality, show_snapshot, meta, playlist_head) "
        "VALUES(?, ?, 4000000, '', ?, 'mp3', 1, ?, '03:21', '2024/05/01 10:00', ?, 3, 320, 0, '{}', '')"));
    for (int i = 0; i < kRecords; ++i) {
        const QString relative = QStringLiteral("music/%1.mp3").arg(i);
        query.addBindValue(i + 1);
        query.addBindValue(titleOf(i));
        query.addBindValue(QStringLiteral("https://page.example/%1").arg(i));
        query.addBindValue(location);
        query.addBindValue(relative);
        if (!query.exec())
            return false;
        if (i < kRecords - kGone) {
            QFile file(save + relative);
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    if (!db.commit())
        return false;
    // As the last run's close leaves the file: its log moved into it.
    return QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

int presentRows()
{
    QSqlQuery query(Database::Instance()->getConnection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM library WHERE state = 1 OR state = 3")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin())
        return 1;

    DownloadedLibraryFixture fixture;
    fixture.start();
    if (!fixture.begin() || !writeLibrary(fixture.save, fixture.location)) {
        std::fprintf(stderr, "bench_downloadedlibrary: no library\n");
        return 1;
    }

    {
        // The start-up as the middle area wires it (without its web pages):
        // the library asked for, the tabs loaded with the files that are
        // there, the vanished files removed as soon as it arrived.
        DataManage *model = fixture.model;
        model->setInvalidFilePauseMs(50);
        const double residentBefore = residentMb();
        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = 0;
        qint64 longestGap = 0;
        // The longest gap while the reader still works and the GUI thread
        // has nothing of the library to do: what the machine's load alone
        // costs the heartbeat.
        qint64 idleGap = 0;
        bool arrived = false;
        QTimer heartbeat;
        heartbeat.setInterval(2);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastBeat);
            if (!arrived)
                idleGap = std::max(idleGap, now - lastBeat);
            lastBeat = now;
        });
        DownloadedMainWd tabs;
        QObject::connect(model, &DataManage::sLibraryChecked, &tabs, [&tabs, model, &arrived](const LibraryAtStart &checked) {
            arrived = true;
            const QVector<LibraryItemPtr> vanished = checked.vanished;
            QTimer::singleShot(0, model, [model, vanished] { model->removeInvalidFilesInSteps(vanished); });
            tabs.loadLibraryInSteps(checked);
        });
        heartbeat.start();
        lastBeat = clock.nsecsElapsed();
        longestGap = 0;
        const qint64 started = lastBeat;
        model->allLibrarys();
        while ((presentRows() > kRecords - kGone || tabs.isLoadingInSteps())
               && clock.nsecsElapsed() - started < 120000000000LL)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const double doneMs = (clock.nsecsElapsed() - started) / 1e6;
        const int shown = tabs.musicPage()->libraryItems().size();
        const double resident = residentMb();
        std::printf("bench_downloadedlibrary: start-up with %d songs (%d files gone): the GUI thread's longest "
                    "stall %.0f ms (target under 50 ms; before the library arrived, with nothing of it to do: "
                    "%.0f ms); %d songs listed, the vanished gone after %.0f ms; resident %.0f MB more, "
                    "%.2f KB per record\n",
                    kRecords, kGone, longestGap / 1e6, idleGap / 1e6, shown, doneMs, resident - residentBefore,
                    (resident - residentBefore) * 1024.0 / kRecords);
        heartbeat.stop();

        // What earlier versions did on the GUI thread at this point: the
        // library sorted by its files there.
        const QList<LibraryItemPtr> read = DownloadedLibraryFixture::library();
        const QVector<LibraryItemPtr> library(read.begin(), read.end());
        std::vector<double> checkMs;
        std::vector<double> tabsMs;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            const LibraryAtStart split = LibraryAtStart::split(library);
            checkMs.push_back(timer.nsecsElapsed() / 1e6);
            DownloadedMainWd tabs;
            timer.restart();
            tabs.onAllLibraryData(split.existing);
            tabsMs.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("bench_downloadedlibrary: the file check over %d records on the calling thread (earlier "
                    "versions ran it on the GUI thread): median %.0f ms, worst %.0f ms; loading the four tabs: "
                    "median %.0f ms, worst %.0f ms\n",
                    library.size(), median(checkMs), maximum(checkMs), median(tabsMs), maximum(tabsMs));
    }

    // The records as the database gives them, all songs.
    const QList<LibraryItemPtr> records = DownloadedLibraryFixture::library();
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
        const QList<LibraryItemPtr> &songs = records;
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

                // A title search over every song, as a first keystroke runs it.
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
        // The first keystroke of each round searches every song; the
        // others search the matches of the one before.
        std::vector<double> firstMs;
        for (size_t i = 0; i < searchMs.size(); i += size_t(typed.size()))
            firstMs.push_back(searchMs[i]);
        std::printf("bench_downloadedlibrary: Music tab, search per keystroke over %d songs (up to 15 rows): "
                    "median %.2f ms, worst %.2f ms (target median under 30 ms, worst under 50 ms; %zu keystrokes); "
                    "first keystrokes: worst %.2f ms; a title search over every song alone: median %.2f ms, "
                    "worst %.2f ms; the All tab's keystroke in this run: median %.2f ms\n",
                    kRecords, median(searchMs), maximum(searchMs), searchMs.size(), maximum(firstMs),
                    median(matchMs), maximum(matchMs), allKeystrokeMedian);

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
            const int listed = view.getDownloadedItems().size();
            QElapsedTimer timer;
            qint64 last = 0;
            qint64 longest = 0;
            QTimer beat;
            beat.setInterval(2);
            QObject::connect(&beat, &QTimer::timeout, [&] {
                const qint64 now = timer.nsecsElapsed();
                longest = std::max(longest, now - last);
                last = now;
            });
            timer.start();
            beat.start();
            view.CheckInvalidFiles();
            const double callMs = timer.nsecsElapsed() / 1e6;
            while (view.isCheckingInvalidFiles() && timer.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::printf("bench_downloadedlibrary: missing-file check over %d records, %d files gone, %d ms between "
                        "removals: the call holds the GUI thread %.1f ms, its longest stall until the last removal "
                        "%.0f ms, done after %.0f ms (%d records left)\n",
                        listed, missing, pause, callMs, longest / 1e6, timer.nsecsElapsed() / 1e6,
                        view.getDownloadedItems().size());
        }
        DownloadedWd::setInvalidFilePauseMs(50);
    }

    fixture.end();
    fixture.stop();
    return 0;
}
