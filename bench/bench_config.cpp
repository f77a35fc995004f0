// Cost of typed settings reads: every getter is one statement on the calling
// thread's connection (two where the default depends on another key), and
// views read settings while they build themselves, so the figure is per
// 1000 calls on a warm connection, in the GUI thread and on a worker thread
// as the tag writers call them.
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    return 0;
}
