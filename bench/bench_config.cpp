// Cost of typed settings reads: views read settings while they build
// themselves and the tag writers per file, so the figure is per 1000 calls
// (getters of each rule), in the GUI thread and on a worker thread. Then a
// million calls of the getters the hot paths use (the download format, the
// lyric file format, the save folder), answered from the rows the database
// keeps in memory, beside a million runs of the statement each of those
// calls ran before the rows were kept (one SELECT of the key's row on the
// calling thread's connection), in the same run.
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "tests/support/TestEnvironment.h"

#include "data/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kCalls = 1000;

// 1000 calls spread over getters of each rule: flags, a clamped number, a
// text with a default, and the two getters that read a second key or walk
// the language table.
double thousandGetterCalls()
{
    Config *c = Config::Instance();
    QElapsedTimer timer;
    timer.start();
    int sink = 0;
    for (int i = 0; i < kCalls / 5; ++i) {
        sink += c->getSaveLyricsAsTag();
        sink += c->getSettingMaxDownloadTasks();
        sink += c->getSettingDownloadFormat().size();
        sink += c->getSettingDownloadQuality();
        sink += c->getSettingSubtitleLanguage().size();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (sink == -1)
        std::printf("unreachable\n");
    return ms;
}

const int kMillion = 1000000;

// The getters the tag writer, the file table and the download rows call per
// record.
double millionHotGetterCalls()
{
    Config *c = Config::Instance();
    QElapsedTimer timer;
    timer.start();
    qint64 sink = 0;
    for (int i = 0; i < kMillion / 4; ++i) {
        sink += c->getSettingDownloadFormat().size();
        sink += c->getSaveLyricsAsLocal();
        sink += c->getSaveLyricsAsTag();
        sink += c->getSettingLocation().size();
    }
    if (sink == -1)
        std::printf("unreachable\n");
    return timer.nsecsElapsed() / 1e6;
}

// The same million reads as one statement each, as the getters ran them
// before the rows were kept: a query prepared on the calling thread's
// connection, the key bound, the first row read.
double millionStatements()
{
    const char *const keys[] = {"settings_download_format", "save_lyrics_local", "save_lyrics_tag",
                                "settings_location"};
    Database *db = Database::Instance();
    QElapsedTimer timer;
    timer.start();
    qint64 sink = 0;
    for (int i = 0; i < kMillion; ++i) {
        QSqlQuery query(db->getConnection());
        query.prepare(QStringLiteral("SELECT value FROM config WHERE param = ?;"));
        query.addBindValue(QLatin1String(keys[i % 4]));
        if (query.exec() && query.next())
            sink += query.value(0).toString().size();
    }
    if (sink == -1)
        std::printf("unreachable\n");
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *where, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("bench_config: %d typed getter calls, %s: median %.2f ms, worst %.2f ms (%zu runs)\n",
                kCalls, where, ms[ms.size() / 2], ms.back(), ms.size());
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    WebBridge::initWebBridge(nullptr);
    Config *c = Config::Instance();
    c->setSettingDownloadFormat(QStringLiteral("mp4"));
    c->setSettingMaxDownloadTasks(3);

    const int runs = 15;
    thousandGetterCalls(); // warm: connection open, pages cached
    std::vector<double> gui;
    for (int i = 0; i < runs; ++i)
        gui.push_back(thousandGetterCalls());
    report("GUI thread", gui);

    std::vector<double> worker;
    QThread *thread = QThread::create([&worker, runs] {
        thousandGetterCalls();
        for (int i = 0; i < runs; ++i)
            worker.push_back(thousandGetterCalls());
    });
    thread->start();
    thread->wait();
    delete thread;
    report("worker thread", worker);

    c->setSaveLyricsAsLocal(true);
    c->setSettingLocation(QStringLiteral("/home/user/Music/"));
    const double kept = millionHotGetterCalls();
    const double statements = millionStatements();
    std::printf("bench_config: a million calls of the hot getters (download format, lyric file options, save "
                "folder): %.0f ms (%.3f us per call) from the rows kept in memory; %.0f ms (%.2f us per call) as "
                "one statement per call before; %.0fx\n",
                kept, kept * 1000.0 / kMillion, statements, statements * 1000.0 / kMillion, statements / kept);
    return 0;
}
