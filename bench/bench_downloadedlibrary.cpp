// The downloaded library of a long download history: 100,000 songs in a real
// SQLite database, 100 of them with their file gone. First the start-up as
// the middle area runs it, over a database file as the last run's close
// leaves it: the longest the GUI thread is held from the library's load
// until the vanished files have left and the tabs' stepped load is done (a
// 2 ms heartbeat timer's largest gap; beside it the largest gap while the
// GUI thread only waits for the reader, what the machine's load alone
// costs), beside the same file check run on the GUI thread as earlier
// versions ran it, the four tabs' load in one go and resident memory per
// record. Then, over the records read from the database: the All tab's and
// the Music tab's load, the rows' own cost, and one scroll step of the
// Music tab's window. Then the search as a user types it: the library page
// shown at a usual size with the All tab, then the Music tab, open, every
// keystroke a key event into the tab's search box, timed until the window
// has been painted again (words typed, letters taken back, the box cleared
// and a new word begun, a word that matches nothing). Last the periodic
// check for missing files with 100 files gone (the files looked at on a
// worker thread, the removals spaced out on the GUI thread).
#include "bench/BenchLibrary.h"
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
#include <QVector>
#include <QtTest>
#include <unistd.h>

#include <algorithm>
#include <functional>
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
    query.prepare(benchLibraryInsert());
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

// Counts the paint events of the application's widgets.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints;
        return false;
    }
};

// Runs the event loop (with the deferred deletions) until two passes in a
// row paint nothing after one that painted, at most `limitMs`; the time
// from `clock`'s start to the end of the last pass that painted, in ms
// (0 when nothing was painted).
double settle(PaintCount &count, const QElapsedTimer *clock = nullptr, qint64 limitMs = 3000)
{
    QElapsedTimer guard;
    guard.start();
    bool painted = false;
    int quiet = 0;
    double lastPaintMs = 0;
    while (quiet < 2 && guard.elapsed() < limitMs) {
        const int before = count.paints;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (count.paints > before) {
            painted = true;
            quiet = 0;
            if (clock)
                lastPaintMs = clock->nsecsElapsed() / 1e6;
        } else if (painted) {
            ++quiet;
        }
    }
    return lastPaintMs;
}

struct Keystrokes
{
    std::vector<double> all;
    // A text that does not hold the one before: every record searched.
    std::vector<double> full;
    // A text grown from the one before.
    std::vector<double> narrowing;
    // The text emptied: the library list shown again.
    std::vector<double> clearing;
};

// Types words, takes letters back and clears the box, as a user searches a
// library: two rounds of the same keys. Each keystroke is timed from the key
// event until the window has been painted again.
Keystrokes typeInto(QLineEdit *edit, PaintCount &paints)
{
    enum Kind { Type, Backspace, Clear };
    const struct
    {
        Kind kind;
        const char *text;
        int count;
    } steps[] = {{Type, "session - night", 0}, {Backspace, nullptr, 7}, {Clear, nullptr, 0},
                 {Type, "river 7", 0},         {Clear, nullptr, 0},     {Type, "piano theme", 0},
                 {Clear, nullptr, 0},          {Type, "acoustic (cover)", 0}, {Clear, nullptr, 0},
                 {Type, "4711", 0},            {Backspace, nullptr, 2}, {Clear, nullptr, 0},
                 {Type, "zebra", 0},           {Clear, nullptr, 0}};
    Keystrokes keys;
    const auto timed = [&](const std::function<void()> &press) {
        const QString before = edit->text();
        paints.paints = 0;
        QElapsedTimer clock;
        clock.start();
        press();
        const double ms = settle(paints, &clock);
        const QString after = edit->text();
        keys.all.push_back(ms);
        if (after.isEmpty())
            keys.clearing.push_back(ms);
        else if (!before.isEmpty() && after.contains(before, Qt::CaseInsensitive))
            keys.narrowing.push_back(ms);
        else
            keys.full.push_back(ms);
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto &step : steps) {
            switch (step.kind) {
            case Type:
                for (const char *c = step.text; *c; ++c) {
                    const char key = *c;
                    timed([edit, key] { QTest::keyClick(edit, key); });
                }
                break;
            case Backspace:
                for (int i = 0; i < step.count; ++i)
                    timed([edit] { QTest::keyClick(edit, Qt::Key_Backspace); });
                break;
            case Clear:
                // The selection alone changes no text.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                settle(paints);
                timed([edit] { QTest::keyClick(edit, Qt::Key_Backspace); });
                break;
            }
        }
    }
    return keys;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    // No blinking cursor painting between two keystrokes.
    QApplication::setCursorFlashTime(0);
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
        // Shown, as when the user looks at the library during start-up: a
        // hidden one leaves its rows for its first show.
        DownloadedMainWd tabs;
        tabs.resize(1000, 600);
        tabs.show();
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
        // The search as a user meets it: the library page shown with the
        // tab open, every keystroke a key event into the tab's search box.
        DownloadedMainWd tabs;
        tabs.resize(1100, 760);
        tabs.onAllLibraryData(QVector<LibraryItemPtr>(records.begin(), records.end()));
        tabs.show();
        if (!QTest::qWaitForWindowExposed(&tabs)) {
            std::fprintf(stderr, "bench_downloadedlibrary: the library page was never shown\n");
            return 1;
        }
        PaintCount paints;
        app.installEventFilter(&paints);
        const struct
        {
            const char *label;
            const char *button;
            const char *edit;
            int shown;
        } tabsTyped[] = {{"All tab", "allButton", "downloaded_searchEdit", 20},
                         {"Music tab", "musicBtn", "music_searchEdit", 15}};
        for (const auto &tab : tabsTyped) {
            QTest::mouseClick(tabs.findChild<QWidget *>(QLatin1String(tab.button)), Qt::LeftButton);
            auto *edit = tabs.findChild<QLineEdit *>(QLatin1String(tab.edit));
            edit->setFocus();
            settle(paints);
            const Keystrokes keys = typeInto(edit, paints);
            std::printf("bench_downloadedlibrary: %s shown, %d songs, search keystrokes as key events, each until "
                        "the window is painted again (up to %d rows; target median under 30 ms, worst under "
                        "50 ms): all %zu: median %.1f ms, worst %.1f ms %s; full searches (the first letter of a "
                        "word after clearing, a letter taken back) %zu: median %.1f ms, worst %.1f ms; narrowing "
                        "%zu: median %.1f ms, worst %.1f ms; clearing %zu: median %.1f ms, worst %.1f ms\n",
                        tab.label, kRecords, tab.shown, keys.all.size(), median(keys.all), maximum(keys.all),
                        median(keys.all) <= 30 && maximum(keys.all) <= 50 ? "met" : "MISSED", keys.full.size(),
                        median(keys.full), maximum(keys.full), keys.narrowing.size(), median(keys.narrowing),
                        maximum(keys.narrowing), keys.clearing.size(), median(keys.clearing),
                        maximum(keys.clearing));
        }
        app.removeEventFilter(&paints);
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
