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
// Music tab's window. Then the periodic check for missing files with 100
// files gone (the files looked at on a worker thread, the removals spaced
// out on the GUI thread).
//
// Last, on an X display, the search as a user types it, measured from
// outside: a copy of this program shows the library page (100 records,
// then 100,000, in turn, several rounds; songs, videos and pictures in
// turn, so that each kind tab holds a third), and this process clicks the
// All tab and its search box, types words, takes letters back, clears the
// box and types a word that matches nothing, then does the same in the
// Music, Video and Image tabs, every click and key sent through the X
// server's test extension. Each key is timed from its leaving the sender
// until the window's pixels, read back from the X server, change, and until
// they last changed before a rest; the first key of each tab apart from the
// others.
//
// `bench_downloadedlibrary keys-run [ROUNDS [RECORDS]]` runs only the key
// run (RECORDS in place of 100,000; with 100 both sides are alike, and the
// figures show how far they scatter by themselves); it wants
// QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24".
//
// `bench_downloadedlibrary deletes-run [SIZES...]` runs only the deletes:
// one delete from the All tab's search rows with a search shown, at 100 and
// at 100,000 records, and Delete All of the All tab at each of SIZES
// records (2,000, 30,000 and 100,000 when none are given): the time per
// record, the tabs' share of it, the click's own step (from the answer
// to the question until the click hands the event loop back) and the GUI
// thread's longest stall.
//
// `bench_downloadedlibrary rowdelete-run [LENGTHS...]` runs only one-row
// deletes from the All tab's list, the library page shown with 30,000
// records: the list grown by wheel steps at its end to each of LENGTHS rows
// (20, the rows a load makes, and 1,520 when none are given), then rows
// deleted one at a time through their row's delete request, each from the
// rows that show: a delete's time until the event loop is idle again and
// the GUI thread's longest stall, the median at each length against the
// first length's (target: within 1.3x).
//
// `bench_downloadedlibrary wheel-run [STEPS [SIZES...]]` runs only the wheel
// steps at the end of the All tab's list, the library page shown with each of
// SIZES records (30,000 and 100,000 when none are given): STEPS wheel notches
// (3,000 when not given), each at the bottom of the list, so that each grows
// the list by a row; a step's cost at first against after STEPS steps, the
// row widgets then alive, a tab switch to Music and back, the first step
// after it, the longest stall while the wheel turns fast, and resident
// memory.
#include "bench/BenchLoad.h"
#include "bench/BenchLibrary.h"
#include "bench/BenchXKeys.h"
#include "bench/BenchXScreen.h"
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
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWheelEvent>
#include <QtTest>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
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

// `count` finished songs in the database (with `mixed` songs, videos and
// pictures in turn), each with its file under `save`/music (when
// `withFiles`) except the last kGone written (their folder is there).
bool writeLibrary(const QString &save, int location, int count = kRecords, bool withFiles = true,
                  bool mixed = false)
{
    if (!QDir().mkpath(save + QStringLiteral("music")))
        return false;
    QSqlDatabase db = Database::Instance()->getConnection();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(mixed ? benchLibraryInsertOfKind() : benchLibraryInsert());
    static const struct
    {
        int kind;
        const char *format;
    } kinds[] = {{FILE_MUSIC, "mp3"}, {FILE_VIDEO, "mp4"}, {FILE_PHOTO, "jpg"}};
    for (int i = 0; i < count; ++i) {
        const auto &kind = kinds[mixed ? i % 3 : 0];
        const QString relative = QStringLiteral("music/%1.%2").arg(i).arg(QLatin1String(kind.format));
        query.addBindValue(i + 1);
        query.addBindValue(titleOf(i));
        query.addBindValue(QStringLiteral("https://page.example/%1").arg(i));
        if (mixed) {
            query.addBindValue(QLatin1String(kind.format));
            query.addBindValue(kind.kind);
        }
        query.addBindValue(location);
        query.addBindValue(relative);
        if (!query.exec())
            return false;
        if (withFiles && i < count - kGone) {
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

// The key run: the window's copy of this program, the library sizes side by
// side, the rounds of a plain run, the rest that ends a key (no pixel
// changed for so long) and the longest wait for a key's first change.
const char *const kKeysWindow = "keys-window";
const char *const kKeysRun = "keys-run";
const int kKeyRounds = 3;
const qint64 kRestUs = 300000;
const qint64 kLostUs = 5000000;

// The key run's window: `count` records in the database (songs, videos
// and pictures), read as the start-up
// reads them and handed to the library page as the start-up hands them
// (the stepped load), the page shown at a usual size. Once its stepped
// load is done prints "READY" and the window's X id; then answers each
// line "where NAME" on its standard input with "AT x y", the centre of the
// widget of that object name on the screen, and ends at "quit" or when
// its input closes.
int showLibraryForKeys(int argc, char **argv, int count)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    // No blinking cursor changing the screen between two keys.
    QApplication::setCursorFlashTime(0);
    if (!InitSkin())
        return 1;
    DownloadedLibraryFixture fixture;
    fixture.start();
    if (!fixture.begin() || !writeLibrary(fixture.save, fixture.location, count, false, true)) {
        std::fprintf(stderr, "bench_downloadedlibrary: no library\n");
        return 1;
    }
    int status = 0;
    {
        const QList<LibraryItemPtr> read = DownloadedLibraryFixture::library();
        DownloadedMainWd tabs;
        tabs.setGeometry(0, 0, 1100, 760);
        tabs.loadLibraryInSteps(LibraryAtStart::shares(QVector<LibraryItemPtr>(read.begin(), read.end())));
        tabs.show();
        QElapsedTimer waiting;
        waiting.start();
        while ((!tabs.isVisible() || tabs.isLoadingInSteps()) && waiting.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!QTest::qWaitForWindowExposed(&tabs))
            status = 1;
        // The shown All tab's spare search rows, made a turn at a time.
        QTest::qWait(1000);
        tabs.activateWindow();
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &tabs, [&tabs, &input] {
            char line[256];
            const ssize_t got = ::read(STDIN_FILENO, line, sizeof(line) - 1);
            if (got <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            line[got] = '\0';
            for (const QByteArray &request : QByteArray(line).split('\n')) {
                if (request == "quit") {
                    QCoreApplication::quit();
                } else if (request.startsWith("where ")) {
                    const QWidget *widget = tabs.findChild<QWidget *>(QString::fromLatin1(request.mid(6)));
                    const QPoint centre =
                        widget ? widget->mapToGlobal(widget->rect().center()) : QPoint(-1, -1);
                    std::printf("AT %d %d\n", centre.x(), centre.y());
                    std::fflush(stdout);
                }
            }
        });
        if (status == 0) {
            std::printf("READY %llu\n", static_cast<unsigned long long>(tabs.winId()));
            std::fflush(stdout);
            QApplication::exec();
        }
    }
    fixture.end();
    fixture.stop();
    return status;
}

// Reads the window's pixels until they have rested kRestUs (or `limitUs`
// has passed since `fromUs`); `pixels` starts as the picture the wait
// compares with and ends as the last one read. The clock of the first
// change and of the last change into `first` and `last` (-1 without any).
void waitForRest(BenchXScreen &screen, std::string &pixels, qint64 fromUs, qint64 *first, qint64 *last,
                 qint64 limitUs = 15000000)
{
    *first = -1;
    *last = -1;
    std::string now;
    for (;;) {
        QThread::usleep(500);
        if (!screen.grab(now))
            return;
        const qint64 at = benchMonotonicUs();
        if (now != pixels) {
            if (*first < 0)
                *first = at;
            *last = at;
            pixels.swap(now);
        }
        if (*first >= 0 && at - *last > kRestUs)
            return;
        if (*first < 0 && at - fromUs > kLostUs)
            return;
        if (at - fromUs > limitUs)
            return;
    }
}

// One key's times, ms from its leaving the sender: to the first change of
// the window's pixels and to their last change before the rest; -1 when
// nothing changed.
struct KeyTime
{
    double changed = -1;
    double settled = -1;
};

// The keys of one tab in one window, in the order typed: what the box held
// before and after each.
struct TypedKey
{
    QString before;
    QString after;
    KeyTime time;
};

// Clicks the widget of that object name in the window's copy of this
// program, then waits for the screen to rest; false when the copy did not
// say where it is.
bool clickWidget(QProcess &copy, BenchXKeys &keys, BenchXScreen &screen, const char *name)
{
    copy.write(QByteArray("where ") + name + '\n');
    QByteArray answer;
    QElapsedTimer waiting;
    waiting.start();
    while (!answer.contains('\n') && waiting.elapsed() < 30000 && copy.state() == QProcess::Running) {
        copy.waitForReadyRead(200);
        answer += copy.readAllStandardOutput();
    }
    const QList<QByteArray> words = answer.trimmed().split(' ');
    if (words.size() != 3 || words.at(0) != "AT" || words.at(1).toInt() < 0)
        return false;
    std::string pixels;
    screen.grab(pixels);
    const qint64 from = benchMonotonicUs();
    keys.clickAt(words.at(1).toInt(), words.at(2).toInt());
    qint64 first = 0;
    qint64 last = 0;
    waitForRest(screen, pixels, from, &first, &last);
    return true;
}

// The keys a user types into a tab's search box: words typed, letters taken
// back, the box cleared (all selected, then one back-space) and a new word
// begun, and a word that matches nothing.
QVector<TypedKey> typeSearches(BenchXKeys &keys, BenchXScreen &screen)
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
    QVector<TypedKey> typed;
    QString text;
    std::string pixels;
    const auto timed = [&](const char *name, const QString &after) {
        TypedKey key{text, after, {}};
        screen.grab(pixels);
        const qint64 sent = keys.click(name);
        qint64 first = -1;
        qint64 last = -1;
        if (sent >= 0)
            waitForRest(screen, pixels, sent, &first, &last);
        if (first >= 0) {
            key.time.changed = (first - sent) / 1000.0;
            key.time.settled = (last - sent) / 1000.0;
        }
        typed.append(key);
        text = after;
    };
    for (const auto &step : steps) {
        switch (step.kind) {
        case Type:
            for (const char *c = step.text; *c; ++c) {
                static const std::map<char, const char *> named = {
                    {' ', "space"}, {'-', "minus"}, {'(', "parenleft"}, {')', "parenright"}};
                const auto found = named.find(*c);
                const QByteArray letter(1, *c);
                timed(found != named.end() ? found->second : letter.constData(), text + QLatin1Char(*c));
            }
            break;
        case Backspace:
            for (int i = 0; i < step.count; ++i)
                timed("BackSpace", text.left(text.size() - 1));
            break;
        case Clear: {
            // The selection alone changes no text.
            screen.grab(pixels);
            const qint64 from = keys.click("a", "Control_L");
            qint64 first = 0;
            qint64 last = 0;
            waitForRest(screen, pixels, from, &first, &last);
            timed("BackSpace", QString());
            break;
        }
        }
    }
    return typed;
}

const struct
{
    const char *label;
    const char *button;
    const char *edit;
} kKeyTabs[] = {{"All tab", "allButton", "downloaded_searchEdit"},
               {"Music tab", "musicBtn", "music_searchEdit"},
               {"Video tab", "videoBtn", "video_searchEdit"},
               {"Image tab", "imageBtn", "image_searchEdit"}};

// One window of `count` records: the keys typed into each tab (kKeyTabs),
// empty when the window did not come up.
QVector<QVector<TypedKey>> typeIntoLibrary(int count)
{
    QVector<QVector<TypedKey>> tabs;
    QProcess copy;
    copy.setProcessChannelMode(QProcess::SeparateChannels);
    copy.setStandardErrorFile(QProcess::nullDevice());
    copy.start(QCoreApplication::applicationFilePath(), QStringList{QLatin1String(kKeysWindow), QString::number(count)});
    unsigned long window = 0;
    QByteArray out;
    QElapsedTimer waiting;
    waiting.start();
    while (window == 0 && waiting.elapsed() < 600000 && copy.state() != QProcess::NotRunning) {
        copy.waitForReadyRead(200);
        out += copy.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("READY "))
                window = line.mid(6).toULong();
        }
    }
    if (window != 0) {
        BenchXKeys keys;
        keys.focus(window);
        BenchXScreen screen(window);
        for (const auto &tab : kKeyTabs) {
            if (!screen.isOpen() || !clickWidget(copy, keys, screen, tab.button)
                || !clickWidget(copy, keys, screen, tab.edit)) {
                tabs.clear();
                break;
            }
            tabs.append(typeSearches(keys, screen));
        }
    }
    copy.write("quit\n");
    copy.closeWriteChannel();
    if (!copy.waitForFinished(60000)) {
        copy.kill();
        copy.waitForFinished();
    }
    return tabs;
}

double percentileOf(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::max(0.0, std::ceil(share * values.size()) - 1)));
    return values[at];
}

// The figures of a set of keys: median and worst of both times.
QString keyFigures(const std::vector<KeyTime> &times)
{
    std::vector<double> changed;
    std::vector<double> settled;
    int lost = 0;
    for (const KeyTime &time : times) {
        if (time.changed < 0) {
            ++lost;
            continue;
        }
        changed.push_back(time.changed);
        settled.push_back(time.settled);
    }
    QString text = QStringLiteral("%1 keys: changed %2 / %3 ms, settled %4 / %5 ms")
                       .arg(times.size(), 3)
                       .arg(percentileOf(changed, 0.5), 6, 'f', 1)
                       .arg(percentileOf(changed, 1.0), 6, 'f', 1)
                       .arg(percentileOf(settled, 0.5), 6, 'f', 1)
                       .arg(percentileOf(settled, 1.0), 6, 'f', 1);
    if (lost > 0)
        text += QStringLiteral(" (%1 without a change)").arg(lost);
    return text;
}

// The search keys typed from outside into the library page of 100 and of
// `large` songs (100,000; 100 gives what the figures scatter by alone),
// `rounds` windows of each in turn.
void printKeysFromOutside(int rounds, int large = kRecords)
{
    const int keySizes[] = {100, large};
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    BenchXKeys probe;
    if (platform != "xcb" || !probe.isOpen()) {
        std::printf("bench_downloadedlibrary: search keys from outside: no X display with the test extension here "
                    "(run under QT_QPA_PLATFORM=xcb xvfb-run -a -s \"-screen 0 1280x1024x24\", with libxtst-dev "
                    "installed); skipped\n");
        return;
    }
    std::printf("bench_downloadedlibrary: search keys sent through the X server into the shown library page, each "
                "timed from its leaving the sender until the window's pixels on the display change and until "
                "they last changed before %lld ms of rest (median / worst); %d rounds, 100 and %d records in turn "
                "(load %s)\n",
                kRestUs / 1000, rounds, large, loadAverage().constData());
    std::fflush(stdout);
    const int sizes = int(sizeof(keySizes) / sizeof(keySizes[0]));
    const int tabCount = int(sizeof(kKeyTabs) / sizeof(kKeyTabs[0]));
    // [size][tab][round]: the keys in the order typed.
    std::vector<std::vector<std::vector<QVector<TypedKey>>>> runs(sizes, std::vector<std::vector<QVector<TypedKey>>>(tabCount));
    for (int round = 0; round < rounds; ++round) {
        for (int size = 0; size < sizes; ++size) {
            const QVector<QVector<TypedKey>> tabs = typeIntoLibrary(keySizes[size]);
            if (tabs.size() != tabCount) {
                std::printf("  round %d, %d records: the window did not come up on the X display\n", round + 1,
                            keySizes[size]);
                continue;
            }
            for (int tab = 0; tab < tabCount; ++tab)
                runs[size][tab].push_back(tabs.at(tab));
        }
        std::printf("  round %d done (load %s)\n", round + 1, loadAverage().constData());
        std::fflush(stdout);
    }
    for (int tab = 0; tab < tabCount; ++tab) {
        // The median of each key over the rounds, per size: the key at
        // 100,000 songs against the same key at 100.
        std::vector<std::vector<double>> keyMedians(sizes);
        std::vector<std::vector<double>> keyWorsts(sizes);
        QStringList keyNames;
        for (int size = 0; size < sizes; ++size) {
            const std::vector<QVector<TypedKey>> &windows = runs[size][tab];
            if (windows.empty())
                continue;
            std::vector<KeyTime> first;
            std::vector<KeyTime> later;
            std::vector<KeyTime> full;
            std::vector<KeyTime> narrowing;
            std::vector<KeyTime> clearing;
            for (const QVector<TypedKey> &keys : windows) {
                for (int k = 0; k < keys.size(); ++k) {
                    const TypedKey &key = keys.at(k);
                    if (k == 0) {
                        first.push_back(key.time);
                        continue;
                    }
                    later.push_back(key.time);
                    if (key.after.isEmpty())
                        clearing.push_back(key.time);
                    else if (!key.before.isEmpty() && key.after.contains(key.before, Qt::CaseInsensitive))
                        narrowing.push_back(key.time);
                    else
                        full.push_back(key.time);
                }
            }
            const QVector<TypedKey> &keys = windows.front();
            for (int k = 0; k < keys.size(); ++k) {
                std::vector<double> settled;
                for (const QVector<TypedKey> &round : windows) {
                    if (k < round.size())
                        settled.push_back(round.at(k).time.settled);
                }
                keyMedians[size].push_back(percentileOf(settled, 0.5));
                keyWorsts[size].push_back(percentileOf(settled, 1.0));
                if (size == 0)
                    keyNames << QStringLiteral("\"%1\" to \"%2\"").arg(keys.at(k).before, keys.at(k).after);
            }
            std::printf("  %s, %6d records: first key in the tab %s\n", kKeyTabs[tab].label, keySizes[size],
                        qPrintable(keyFigures(first)));
            std::printf("  %s, %6d records: later keys %s\n", kKeyTabs[tab].label, keySizes[size],
                        qPrintable(keyFigures(later)));
            std::printf("      full searches %s; narrowing %s; clearing %s\n", qPrintable(keyFigures(full)),
                        qPrintable(keyFigures(narrowing)), qPrintable(keyFigures(clearing)));
        }
        // Each key's median over the rounds, settled, at the large library
        // against the small one.
        if (keyMedians[0].empty() || keyMedians[sizes - 1].size() != keyMedians[0].size())
            continue;
        double largest = 0;
        int largestAt = 0;
        double largestWorst = 0;
        std::vector<double> ratios;
        for (size_t k = 0; k < keyMedians[0].size(); ++k) {
            if (keyMedians[0][k] <= 0 || keyMedians[sizes - 1][k] < 0)
                continue;
            const double ratio = keyMedians[sizes - 1][k] / keyMedians[0][k];
            ratios.push_back(ratio);
            if (ratio > largest) {
                largest = ratio;
                largestAt = int(k);
            }
            if (keyWorsts[0][k] > 0)
                largestWorst = std::max(largestWorst, keyWorsts[sizes - 1][k] / keyWorsts[0][k]);
        }
        const double firstRatio =
            keyMedians[0][0] > 0 ? keyMedians[sizes - 1][0] / keyMedians[0][0] : 0;
        // The keys furthest from their time at 100 songs.
        std::vector<int> order;
        for (size_t k = 0; k < keyMedians[0].size(); ++k) {
            if (keyMedians[0][k] > 0 && keyMedians[sizes - 1][k] >= 0)
                order.push_back(int(k));
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return keyMedians[sizes - 1][a] / keyMedians[0][a] > keyMedians[sizes - 1][b] / keyMedians[0][b];
        });
        QStringList furthest;
        for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i) {
            const int k = order[i];
            furthest << QStringLiteral("%1 %2 against %3 ms")
                            .arg(keyNames.value(k))
                            .arg(keyMedians[sizes - 1][k], 0, 'f', 1)
                            .arg(keyMedians[0][k], 0, 'f', 1);
        }
        std::printf("  %s, %d against 100 records, each key's median over the rounds until settled: first key %.2fx, "
                    "median key %.2fx, largest %.2fx (%s); each key's worst: largest %.2fx (target every key at "
                    "most 1.3x)\n",
                    kKeyTabs[tab].label, large, firstRatio, percentileOf(ratios, 0.5), largest,
                    qPrintable(keyNames.value(largestAt)), largestWorst);
        std::printf("      furthest: %s\n", qPrintable(furthest.join(QStringLiteral("; "))));
    }
    std::printf("bench_downloadedlibrary: load after the key run: %s\n", loadAverage().constData());
    std::fflush(stdout);
}

// A 2 ms timer on the GUI thread from start() on: `longest` is the largest
// gap between two of its beats (the longest the thread was held; a stall
// counts once a beat follows it), `clock` runs from start().
struct Heartbeat
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;

    Heartbeat()
    {
        beat.setInterval(2);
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

// The CPU time of this process so far, all threads.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The library page of `count` records (songs, videos and pictures in
// turn, their files written) loaded and shown; null when it could not be
// made. The answer of the fixture's model's removal signal is timed around
// the tabs: `viewsNs` gathers the time the four tabs take over it.
struct ShownLibrary
{
    std::unique_ptr<DownloadedMainWd> tabs;
    qint64 viewsNs = 0;
    qint64 enteredNs = 0;
    QElapsedTimer clock;
    QMetaObject::Connection before;
    QMetaObject::Connection after;
    QMetaObject::Connection beforeOne;
    QMetaObject::Connection afterOne;

    bool make(DownloadedLibraryFixture &fixture, int count)
    {
        if (!fixture.begin() || !writeLibrary(fixture.save, fixture.location, count, true, true))
            return false;
        clock.start();
        before = QObject::connect(fixture.model, &DataManage::sRemoveLibraryItems,
                                  [this](const QVector<int> &) { enteredNs = clock.nsecsElapsed(); });
        beforeOne = QObject::connect(fixture.model, &DataManage::sRemoveLibraryItem,
                                     [this](const LibraryItemPtr &) { enteredNs = clock.nsecsElapsed(); });
        tabs = std::make_unique<DownloadedMainWd>();
        after = QObject::connect(fixture.model, &DataManage::sRemoveLibraryItems,
                                 [this](const QVector<int> &) { viewsNs += clock.nsecsElapsed() - enteredNs; });
        afterOne = QObject::connect(fixture.model, &DataManage::sRemoveLibraryItem,
                                    [this](const LibraryItemPtr &) { viewsNs += clock.nsecsElapsed() - enteredNs; });
        const QList<LibraryItemPtr> read = DownloadedLibraryFixture::library();
        tabs->onAllLibraryData(QVector<LibraryItemPtr>(read.begin(), read.end()));
        tabs->resize(1100, 760);
        tabs->show();
        QTest::qWait(200);
        return tabs->allPage()->getDownloadedItems().size() == count;
    }

    // make(), or else a line that says so (`what` before the count) and the
    // fixture left ready for the next library.
    bool makeOrSay(DownloadedLibraryFixture &fixture, int count, const char *what = "")
    {
        if (make(fixture, count))
            return true;
        std::printf("  %s%d records: no library\n", what, count);
        drop(fixture);
        return false;
    }

    void drop(DownloadedLibraryFixture &fixture)
    {
        for (const QMetaObject::Connection &connection : {before, after, beforeOne, afterOne})
            QObject::disconnect(connection);
        tabs.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fixture.end();
    }
};

// One delete from the All tab's search rows while a search is shown, at 100
// and at 100,000 records; then Delete All of the All tab at each of
// `sizes` records: the time per record, the tabs' share of it and the
// longest the GUI thread was held (a 2 ms heartbeat's largest gap) until the
// records are gone from the tabs and the database.
void printDeletes(const std::vector<int> &sizes)
{
    DownloadedLibraryFixture fixture;
    fixture.start();
    std::printf("bench_downloadedlibrary: deletes (load %s)\n", loadAverage().constData());
    for (int count : {100, kRecords}) {
        ShownLibrary shown;
        if (!shown.makeOrSay(fixture, count))
            continue;
        DownloadedWd *all = shown.tabs->allPage();
        // A text every title holds: each delete refills the search rows at
        // either size.
        all->findChild<QLineEdit *>(QStringLiteral("downloaded_searchEdit"))->setText(QStringLiteral(" - "));
        auto *search = all->findChild<QListWidget *>(QStringLiteral("downloaded_search_tab"));
        QTest::qWait(100);
        std::vector<double> deleteMs;
        std::vector<double> tabsMs;
        for (int i = 0; i < 21 && search->count() > 0; ++i) {
            auto *row = qobject_cast<DownloadedOperateWd *>(search->itemWidget(search->item(i % search->count())));
            QElapsedTimer timer;
            timer.start();
            shown.viewsNs = 0;
            QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, row->fileId()));
            deleteMs.push_back(timer.nsecsElapsed() / 1e6);
            tabsMs.push_back(shown.viewsNs / 1e6);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (deleteMs.size() > 1) {
            const double first = deleteMs.front();
            const double firstTabs = tabsMs.front();
            deleteMs.erase(deleteMs.begin());
            tabsMs.erase(tabsMs.begin());
            std::printf("  one delete from the All tab's search rows (a search every title matches shown), %6d records: first "
                        "%.1f ms (the tabs' answer to the removal %.1f ms), the next %zu median %.1f ms, worst %.1f ms "
                        "(the tabs' answer: median %.1f ms, worst %.1f ms)\n",
                        count, first, firstTabs, deleteMs.size(), median(deleteMs), maximum(deleteMs),
                        median(tabsMs), maximum(tabsMs));
        }
        shown.drop(fixture);
    }
    for (int count : sizes) {
        if (count <= 0)
            continue;
        ShownLibrary shown;
        if (!shown.makeOrSay(fixture, count, "Delete All, "))
            continue;
        DownloadedWd *all = shown.tabs->allPage();
        Heartbeat heartbeat;
        const QElapsedTimer &clock = heartbeat.clock;
        // The click's own step: from the answer to the question until the
        // click hands the event loop back.
        qint64 answered = 0;
        qint64 clickEnded = 0;
        TestSupport::ModalAnswerer answer([&answered, &clock](QWidget *box) {
            if (auto *button = box->findChild<QPushButton *>(QStringLiteral("deleteMsgBox_deleteBtn"))) {
                answered = clock.nsecsElapsed();
                button->click();
            }
        });
        // Timed from the click on Delete All; the question is answered
        // within 5 ms.
        const double cpuBefore = processCpuMs();
        heartbeat.start();
        QTimer::singleShot(0, all, [all, &clickEnded, &clock] {
            all->onEmptyallClicked();
            clickEnded = clock.nsecsElapsed();
        });
        QElapsedTimer polled;
        polled.start();
        int present = count;
        while (clock.elapsed() < 900000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (polled.elapsed() >= 200 || all->getDownloadedItems().isEmpty()) {
                polled.restart();
                present = presentRows();
                if (present == 0 && all->getDownloadedItems().isEmpty())
                    break;
            }
        }
        const double totalMs = clock.nsecsElapsed() / 1e6;
        const double cpuMs = processCpuMs() - cpuBefore;
        // A stall counts once the heartbeat beats after it.
        QTest::qWait(50);
        heartbeat.beat.stop();
        std::printf("  Delete All of the All tab, %6d records: CPU %.0f ms, %.1f us a record (the tabs' answer to the "
                    "removal %.1f us a record); %.0f ms until gone from the tabs and the database; the click's own "
                    "step %.1f ms; the GUI thread's longest stall %.0f ms; %d rows left in the database, %d in the tab\n",
                    count, cpuMs, cpuMs * 1000.0 / count, shown.viewsNs / 1e3 / count, totalMs,
                    (clickEnded - answered) / 1e6, heartbeat.longest / 1e6, present, all->getDownloadedItems().size());
        std::fflush(stdout);
        shown.drop(fixture);
    }
    // The tabs' answer alone, to the model's removal signal for every record
    // of the largest library: in one signal, and in steps of 2,000 ids with
    // the event loop between (the files and rows stay; only the tabs change).
    const int largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    for (int step : {largest, 2000}) {
        if (largest <= 0)
            break;
        ShownLibrary shown;
        if (!shown.make(fixture, largest)) {
            shown.drop(fixture);
            continue;
        }
        const QList<LibraryItemPtr> records = shown.tabs->allPage()->getDownloadedItems();
        QVector<int> ids;
        for (const LibraryItemPtr &record : records)
            ids << record->fileId;
        std::vector<double> stepMs;
        const double cpuBefore = processCpuMs();
        for (int from = 0; from < ids.size(); from += step) {
            QElapsedTimer timer;
            timer.start();
            emit fixture.model->sRemoveLibraryItems(ids.mid(from, step));
            stepMs.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        const double cpuMs = processCpuMs() - cpuBefore;
        std::printf("  the tabs' answer to the removal of all %d records in %zu signal(s) of %d ids: CPU %.1f us a "
                    "record; the longest signal %.0f ms, median %.1f ms; %d records left in the All tab\n",
                    largest, stepMs.size(), step, cpuMs * 1000.0 / largest, maximum(stepMs), median(stepMs),
                    shown.tabs->allPage()->getDownloadedItems().size());
        std::fflush(stdout);
        shown.drop(fixture);
    }
    fixture.stop();
}

// One wheel notch down in the middle of `list`.
void turnWheel(QListWidget *list)
{
    QWidget *viewport = list->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent notch(at, QPointF(viewport->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &notch);
}

// One wheel notch down over `list`, timed until the event loop has laid out
// and painted what it changed.
double wheelStep(QListWidget *list)
{
    QElapsedTimer timer;
    timer.start();
    turnWheel(list);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// The median of the steps [from, to) of `steps`.
double medianOf(const std::vector<double> &steps, size_t from, size_t to)
{
    to = std::min(to, steps.size());
    if (from >= to)
        return 0;
    return median(std::vector<double>(steps.begin() + std::ptrdiff_t(from), steps.begin() + std::ptrdiff_t(to)));
}

// Wheel steps at the end of the All tab's list, the library page shown with
// `count` records (songs, videos and pictures in turn): each step at the
// bottom grows the list by a row. A step's cost at first (the median of the
// first 20) against after `steps` steps (the median of the last 20), the
// row widgets alive then, a tab switch to Music and back, the first wheel
// step after it, the GUI thread's longest stall while the wheel turns fast
// (a notch every 8 ms for 2 s) and resident memory when ready and after.
void printWheelSteps(int steps, const std::vector<int> &sizes)
{
    DownloadedLibraryFixture fixture;
    fixture.start();
    std::printf("bench_downloadedlibrary: wheel steps at the end of the All tab (load %s)\n",
                loadAverage().constData());
    for (int count : sizes) {
        if (count <= 0)
            continue;
        ShownLibrary shown;
        if (!shown.makeOrSay(fixture, count))
            continue;
        DownloadedWd *all = shown.tabs->allPage();
        auto *list = all->findChild<QListWidget *>(QStringLiteral("downloaded_tab"));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // What the page still does after its load (pictures, the search
        // list's spare rows) is done before the first step.
        QTest::qWait(1000);
        const double residentReady = residentMb();
        std::vector<double> stepMs;
        stepMs.reserve(size_t(steps));
        for (int i = 0; i < steps; ++i)
            stepMs.push_back(wheelStep(list));
        const size_t n = stepMs.size();
        const double first = medianOf(stepMs, 0, 20);
        const double last = medianOf(stepMs, n >= 20 ? n - 20 : 0, n);
        const int widgets = all->findChildren<DownloadedOperateWd *>().size();
        const double residentSteps = residentMb();
        std::printf("  %6d records, %d steps: a step at first median %.2f ms, after %d steps median %.2f ms (%.2fx), "
                    "worst %.1f ms; %d rows in the list, %d row widgets alive, the scroll range %d px; resident "
                    "%.0f MB when ready, %.0f MB after the steps\n",
                    count, steps, first, steps, last, first > 0 ? last / first : 0.0, maximum(stepMs),
                    list->count(), widgets, list->verticalScrollBar()->maximum(), residentReady, residentSteps);
        std::fflush(stdout);

        auto *toMusic = shown.tabs->findChild<ImageButton *>(QStringLiteral("musicBtn"));
        auto *toAll = shown.tabs->findChild<ImageButton *>(QStringLiteral("allButton"));
        std::vector<double> switchMs;
        std::vector<double> afterSwitchMs;
        for (int round = 0; round < 5 && toMusic && toAll; ++round) {
            QElapsedTimer timer;
            timer.start();
            emit toMusic->sClicked();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            emit toAll->sClicked();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            switchMs.push_back(timer.nsecsElapsed() / 1e6);
            afterSwitchMs.push_back(wheelStep(list));
        }

        Heartbeat heartbeat;
        QTimer wheel;
        wheel.setInterval(8);
        int turned = 0;
        QObject::connect(&wheel, &QTimer::timeout, [list, &turned] {
            turnWheel(list);
            ++turned;
        });
        heartbeat.start();
        wheel.start();
        while (heartbeat.clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        wheel.stop();
        QTest::qWait(50);
        heartbeat.beat.stop();
        std::printf("  %6d records: a tab switch to Music and back median %.1f ms, worst %.1f ms; the first wheel "
                    "step after it median %.2f ms; fast wheeling (%d notches in 2 s): the GUI thread's longest "
                    "stall %.0f ms; %d rows, %d row widgets alive; resident %.0f MB\n",
                    count, switchMs.empty() ? 0.0 : median(switchMs), switchMs.empty() ? 0.0 : maximum(switchMs),
                    afterSwitchMs.empty() ? 0.0 : median(afterSwitchMs), turned, heartbeat.longest / 1e6,
                    list->count(), all->findChildren<DownloadedOperateWd *>().size(), residentMb());
        std::fflush(stdout);
        shown.drop(fixture);
    }
    fixture.stop();
}

// One-row deletes from the All tab's list grown by wheel steps to each of
// `lengths` rows, the library page shown with 30,000 records: each delete
// of a row that shows, through its row's request, timed until the event
// loop is idle again, with the GUI thread's longest stall meanwhile.
void printRowDeletes(const std::vector<int> &lengths)
{
    const int records = 30000;
    const int deletes = 15;
    DownloadedLibraryFixture fixture;
    fixture.start();
    std::printf("bench_downloadedlibrary: one-row deletes from the All tab's list, %d records (load %s)\n",
                records, loadAverage().constData());
    double baseline = 0;
    for (int length : lengths) {
        ShownLibrary shown;
        if (!shown.makeOrSay(fixture, records))
            continue;
        DownloadedWd *all = shown.tabs->allPage();
        auto *list = all->findChild<QListWidget *>(QStringLiteral("downloaded_tab"));
        QTest::qWait(500);
        for (int step = 0; list->count() < length && step < 4 * length; ++step) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            wheelStep(list);
        }
        const int grown = list->count();
        QTest::qWait(200);
        std::vector<double> deleteMs;
        std::vector<double> stallMs;
        Heartbeat heartbeat;
        for (int i = 0; i < deletes; ++i) {
            // The lowest row that shows with its widget.
            DownloadedOperateWd *row = nullptr;
            for (int at = list->count() - 1; at >= 0 && !row; --at) {
                auto *widget = qobject_cast<DownloadedOperateWd *>(list->itemWidget(list->item(at)));
                if (widget && widget->isVisible())
                    row = widget;
            }
            if (!row)
                break;
            const int fileId = row->fileId();
            heartbeat.start();
            QTest::qWait(10);
            QElapsedTimer timer;
            timer.start();
            QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, fileId));
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            deleteMs.push_back(timer.nsecsElapsed() / 1e6);
            QTest::qWait(10);
            heartbeat.beat.stop();
            stallMs.push_back(heartbeat.longest / 1e6);
        }
        if (deleteMs.empty()) {
            std::printf("  %5d rows: no row to delete\n", grown);
            shown.drop(fixture);
            continue;
        }
        const double typical = median(deleteMs);
        if (baseline <= 0)
            baseline = typical;
        std::printf("  list grown to %5d rows (asked %d): a delete median %.1f ms, the first %.1f ms, worst %.1f "
                    "ms (median %.2fx the first length's; target within 1.3x); the GUI thread's longest stall "
                    "median %.1f ms, worst %.1f ms; %zu deletes, %d rows after, %d row widgets alive\n",
                    grown, length, typical, deleteMs.front(), maximum(deleteMs), typical / baseline, median(stallMs),
                    maximum(stallMs), deleteMs.size(), list->count(),
                    all->findChildren<DownloadedOperateWd *>().size());
        std::printf("    each delete (ms):");
        for (double ms : deleteMs)
            std::printf(" %.1f", ms);
        std::printf("\n");
        std::fflush(stdout);
        shown.drop(fixture);
    }
    fixture.stop();
}

} // namespace

int main(int argc, char **argv)
{
    const bool deletesRun = argc > 1 && qstrcmp(argv[1], "deletes-run") == 0;
    const bool wheelRun = argc > 1 && qstrcmp(argv[1], "wheel-run") == 0;
    const bool rowDeleteRun = argc > 1 && qstrcmp(argv[1], "rowdelete-run") == 0;
    if (deletesRun || wheelRun || rowDeleteRun) {
        TestEnvironment environment;
        QApplication app(argc, argv);
        testEnvironmentApplicationReady();
        silenceDebugOutput();
        if (!InitSkin())
            return 1;
        // The library sizes named from argument `first` on, else `otherwise`.
        const auto sizesFrom = [argc, argv](int first, std::vector<int> otherwise) {
            std::vector<int> sizes;
            for (int i = first; i < argc; ++i)
                sizes.push_back(std::atoi(argv[i]));
            return sizes.empty() ? otherwise : sizes;
        };
        if (deletesRun)
            printDeletes(sizesFrom(2, {2000, 30000, kRecords}));
        else if (rowDeleteRun)
            printRowDeletes(sizesFrom(2, {20, 1520}));
        else
            printWheelSteps(argc > 2 ? qMax(20, std::atoi(argv[2])) : 3000, sizesFrom(3, {30000, kRecords}));
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[1], kKeysWindow) == 0)
        return showLibraryForKeys(argc, argv, std::atoi(argv[2]));
    if (argc > 1 && qstrcmp(argv[1], kKeysRun) == 0) {
        QCoreApplication app(argc, argv);
        printKeysFromOutside(argc > 2 ? qMax(1, std::atoi(argv[2])) : kKeyRounds,
                             argc > 3 ? qMax(1, std::atoi(argv[3])) : kRecords);
        return 0;
    }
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
            Heartbeat heartbeat;
            const QElapsedTimer &timer = heartbeat.clock;
            heartbeat.start();
            view.CheckInvalidFiles();
            const double callMs = timer.nsecsElapsed() / 1e6;
            while (view.isCheckingInvalidFiles() && timer.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::printf("bench_downloadedlibrary: missing-file check over %d records, %d files gone, %d ms between "
                        "removals: the call holds the GUI thread %.1f ms, its longest stall until the last removal "
                        "%.0f ms, done after %.0f ms (%d records left)\n",
                        listed, missing, pause, callMs, heartbeat.longest / 1e6, timer.nsecsElapsed() / 1e6,
                        view.getDownloadedItems().size());
        }
        DownloadedWd::setInvalidFilePauseMs(50);
    }

    fixture.end();
    fixture.stop();
    printKeysFromOutside(kKeyRounds);
    return 0;
}
