// The lyrics workspace end to end, as a user drives it: 50 short files of the
// four formats, titled after the development server's catalogue songs, are
// dropped onto the match tab, imported through the real import dialog,
// matched by "Auto Match" against the catalogue (served by a TestHttpServer
// with the development server's routes on this machine) and written back by
// the real tag writer (TagLib on the writer pool).
//
// Every file carries a 600 x 600 cover (JPEG or PNG), as most music files
// do, which the file table shows as a thumbnail.
//
// Printed: the time of the import, of the match-and-write phase and of the
// whole road, the time per file, and the longest stall of the GUI thread,
// taken from a 2 ms heartbeat timer on that thread. The import dialog's
// nested event loop keeps the heartbeat running, so the figure covers the
// modal import as well. Beside each stall the bench prints how much of it
// the GUI thread spent working (its processor time), which tells a stall of
// ours from one of a machine short of processors; and, from a probe of every
// event the GUI thread handles, what that work was in each round's gap with
// the most work. The first round is the first import of the process (the
// import dialog, the table's rows and the editor are made for the first
// time), so its figure is printed apart as well. Target: within no stall of
// any round does the GUI thread work 50 ms or more.
#include "bench/BenchLoad.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "workspace/LRCMainWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

const int kFiles = 50;
const int kRounds = 3;
const qint64 kStallTargetMs = 100;
const double kWorkTargetMs = 50;

// Processor time of the calling thread, in ms.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The probe: the GUI thread's processor time per event it handles, less the
// events handled within it (a repaint sent from a slot counts as the
// repaint's), by receiver class and event type. The heartbeat cuts the
// record at each of its ticks; the events of the gap with the most work are
// kept, so that the work of the worst stall can be named.
class ProbeApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Kind {
        int count = 0;
        double totalMs = 0;
        double longestMs = 0;
    };
    using Kinds = std::map<std::string, Kind>;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_probing || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // The receiver may be gone afterwards (a deferred deletion).
        const char *className = receiver ? receiver->metaObject()->className() : "?";
        const int type = int(event->type());
        m_stack.push_back({threadCpuMs(), 0});
        const bool result = QApplication::notify(receiver, event);
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        const double inclusive = threadCpuMs() - frame.startMs;
        const double own = inclusive - frame.childMs;
        if (!m_stack.empty())
            m_stack.back().childMs += inclusive;
        std::string name = className;
        name += ' ';
        name += eventName(type);
        add(m_gap[name], own);
        m_gapEventsMs += own;
        return result;
    }

    void setProbing(bool on)
    {
        m_probing = on;
        m_gap.clear();
        m_gapEventsMs = 0;
        m_worst.clear();
        m_worstMs = -1;
    }

    // A heartbeat tick: the events since the last one made a gap in which
    // the GUI thread worked `busyMs`.
    void cut(double busyMs)
    {
        // Work between events: the dispatcher's, and code the benchmark
        // calls directly (the drop that opens the import dialog).
        if (busyMs - m_gapEventsMs >= 0.05)
            add(m_gap["(outside any event)"], busyMs - m_gapEventsMs);
        m_gapEventsMs = 0;
        if (busyMs > m_worstMs) {
            m_worstMs = busyMs;
            m_worst = m_gap;
        }
        m_gap.clear();
    }

    // The heaviest kinds of event of the gap with the most work, at most
    // `count`, one line each.
    std::string worst(int count) const
    {
        std::vector<std::pair<std::string, Kind>> kinds(m_worst.begin(), m_worst.end());
        std::sort(kinds.begin(), kinds.end(),
                  [](const auto &a, const auto &b) { return a.second.totalMs > b.second.totalMs; });
        std::string text;
        char line[200];
        for (int i = 0; i < count && i < int(kinds.size()); ++i) {
            std::snprintf(line, sizeof line, "      %-46s x%-4d %7.1f ms (longest %.1f ms)\n",
                          kinds[i].first.c_str(), kinds[i].second.count, kinds[i].second.totalMs,
                          kinds[i].second.longestMs);
            text += line;
        }
        return text;
    }

private:
    struct Frame {
        double startMs;
        double childMs;
    };

    static void add(Kind &kind, double ms)
    {
        ++kind.count;
        kind.totalMs += ms;
        kind.longestMs = std::max(kind.longestMs, ms);
    }

    static std::string eventName(int type)
    {
        switch (type) {
        case QEvent::MetaCall:
            return "queued call";
        case QEvent::UpdateRequest:
            return "repaint";
        case QEvent::Paint:
            return "paint";
        case QEvent::Timer:
            return "timer";
        case QEvent::LayoutRequest:
            return "layout";
        case QEvent::Polish:
        case QEvent::PolishRequest:
            return "polish";
        case QEvent::DeferredDelete:
            return "deferred delete";
        default:
            return "event " + std::to_string(type);
        }
    }

    bool m_probing = false;
    std::vector<Frame> m_stack;
    Kinds m_gap;
    double m_gapEventsMs = 0;
    Kinds m_worst;
    double m_worstMs = -1;
};

// The gaps between the ticks of a timer on the GUI thread, by phase.
class Heartbeat : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
    }

    void start(const char *phase)
    {
        m_phase = phase;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }

    void setPhase(const char *phase)
    {
        tick();
        m_phase = phase;
    }

    void stop()
    {
        tick();
        m_timer.stop();
    }

    qint64 longest() const { return m_longest; }
    // The GUI thread's processor time within the longest gap.
    double longestBusy() const { return m_longestBusy; }
    // The most processor time the GUI thread spent within any one gap.
    double busiest() const { return m_busiest; }
    const char *longestPhase() const { return m_longestPhase; }
    int over(qint64 ms) const
    {
        int count = 0;
        for (qint64 gap : m_gaps)
            count += gap > ms ? 1 : 0;
        return count;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        const double cpu = threadCpuMs();
        const qint64 gap = now - m_last;
        const double busy = cpu - m_lastCpu;
        m_last = now;
        m_lastCpu = cpu;
        static_cast<ProbeApplication *>(qApp)->cut(busy);
        if (gap > 20)
            m_gaps.push_back(gap);
        if (gap > m_longest) {
            m_longest = gap;
            m_longestBusy = busy;
            m_longestPhase = m_phase;
        }
        m_busiest = std::max(m_busiest, busy);
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    double m_lastCpu = 0;
    double m_longestBusy = 0;
    double m_busiest = 0;
    const char *m_phase = "";
    const char *m_longestPhase = "";
    std::vector<qint64> m_gaps;
};

struct Figures {
    double importSeconds = 0;
    double matchSeconds = 0;
    double totalSeconds = 0;
    qint64 longestStallMs = 0;
    double longestStallBusyMs = 0;
    double busiestMs = 0;
    const char *longestPhase = "";
    int stallsOverTarget = 0;
    int written = 0;
};

void drop(LRCMainWindow &view, const QString &folder)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    view.onFileDropped(&event);
}

// Waits until every record is written or failed, or the time is up; true
// when every record was written.
bool waitForWrites(ID3DataManage *store, int expected, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    int written = 0;
    QObject::connect(&look, &QTimer::timeout, &loop, [&]() {
        written = 0;
        int failed = 0;
        for (ID3Info *record : store->getID3Map()) {
            written += record->state == StateWritten ? 1 : 0;
            failed += record->state == StateFailed ? 1 : 0;
        }
        if (written + failed == expected)
            loop.quit();
    });
    look.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return written == expected;
}

Figures runOnce(const QString &folder)
{
    Figures figures;
    ID3DataManage *store = ID3DataManage::instance();
    LRCMainWindow view;
    view.resize(1273, 676);
    view.show();
    view.findChild<QPushButton *>(QStringLiteral("matchBtn"))->click();
    QCoreApplication::processEvents();

    Heartbeat heartbeat;
    QElapsedTimer total;
    total.start();
    heartbeat.start("import");
    drop(view, folder);
    figures.importSeconds = total.nsecsElapsed() / 1e9;
    if (store->size() != kFiles) {
        std::fprintf(stderr, "bench_workspace: the import stored %d of %d files\n", store->size(), kFiles);
        heartbeat.stop();
        return figures;
    }

    heartbeat.setPhase("match and write");
    QElapsedTimer match;
    match.start();
    view.findChild<QPushButton *>(QStringLiteral("autoMatchBtn"))->click();
    const bool done = waitForWrites(store, kFiles, 120000);
    figures.matchSeconds = match.nsecsElapsed() / 1e9;
    figures.totalSeconds = total.nsecsElapsed() / 1e9;
    heartbeat.stop();
    for (ID3Info *record : store->getID3Map())
        figures.written += record->state == StateWritten ? 1 : 0;
    if (!done || view.btnState() != LRCMainWindow::BtnAllDone)
        std::fprintf(stderr, "bench_workspace: %d of %d files written, button state %d\n", figures.written,
                     kFiles, int(view.btnState()));
    figures.longestStallMs = heartbeat.longest();
    figures.longestStallBusyMs = heartbeat.longestBusy();
    figures.busiestMs = heartbeat.busiest();
    figures.longestPhase = heartbeat.longestPhase();
    figures.stallsOverTarget = heartbeat.over(kStallTargetMs);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    ProbeApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin())
        return 1;
    registerID3InfoMetaType();

    TestHttpServer server;
    installDevServerRoutes(server);
    if (!server.listen(true))
        return 1;
    Endpoints::setAllOrigins(server.url());
    GAnalytics::instance()->setClientID(QStringLiteral("{bench}"));
    GAnalytics::instance()->enable(true);
    Config::Instance()->setSettingDownloadFormat(QStringLiteral("Lrc"));

    // One original per format and catalogue title; the files of a round are
    // fresh copies of them, since a round writes into its files.
    QStringList titles;
    for (const QJsonValue &value : devServerLyricsCatalogue()) {
        const QJsonObject song = value.toObject();
        // Only songs with lyrics: every file is to be written.
        if (!song.value(QStringLiteral("plainLyrics")).toString().isEmpty()
            || !song.value(QStringLiteral("syncedLyrics")).toString().isEmpty())
            titles << song.value(QStringLiteral("title")).toString();
    }
    const QList<AudioFixture::Format> formats{AudioFixture::Mp3, AudioFixture::M4a, AudioFixture::Flac,
                                              AudioFixture::Wma};

    const QByteArray loadAtStart = loadAverage();
    std::vector<Figures> rounds;
    std::vector<std::string> probes;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir dir;
        for (int i = 0; i < kFiles; ++i) {
            const AudioFixture::Format format = formats.at(i % formats.size());
            AudioFixture fixture(format);
            fixture.seconds(2).tag(QStringLiteral("title"), titles.at(i % titles.size()));
            fixture.attachedCover(AudioFixture::picture(i % 2 ? "JPEG" : "PNG", QSize(600, 600),
                                                        QColor::fromHsv((i * 37) % 360, 160, 200)));
            const QString path =
                dir.filePath(QStringLiteral("%1 song.%2").arg(i, 2, 10, QLatin1Char('0')).arg(AudioFixture::suffix(format)));
            if (!fixture.writeTo(path)) {
                std::fprintf(stderr, "bench_workspace: could not make %s\n", qPrintable(path));
                return 1;
            }
        }
        app.setProbing(true);
        rounds.push_back(runOnce(dir.path()));
        probes.push_back(app.worst(6));
        app.setProbing(false);
        ID3DataManage::instance()->clearAll();
        QCoreApplication::processEvents();
    }

    std::printf("bench_workspace: %d files (mp3, m4a, flac, wma; catalogue titles), dropped, imported, "
                "Auto Match, written; %d rounds\n",
                kFiles, kRounds);
    std::printf("  load average (1, 5, 15 min) at start: %s; at the end: %s; %d hardware threads\n",
                loadAtStart.constData(), loadAverage().constData(), QThread::idealThreadCount());
    std::printf("  round   import s   match+write s   total s   ms/file   written   longest GUI stall (phase, "
                "GUI thread busy)   stalls > %lld ms   most GUI work in one stall\n",
                kStallTargetMs);
    qint64 worst = 0;
    double worstBusy = 0;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const Figures &f = rounds[i];
        std::printf("  %5zu   %8.2f   %13.2f   %7.2f   %7.1f   %4d/%d   %5lld ms (%s, %.0f ms)   %d   %.0f ms\n", i + 1,
                    f.importSeconds, f.matchSeconds, f.totalSeconds, f.totalSeconds * 1000.0 / kFiles, f.written,
                    kFiles, f.longestStallMs, f.longestPhase, f.longestStallBusyMs, f.stallsOverTarget, f.busiestMs);
        worst = std::max(worst, f.longestStallMs);
        worstBusy = std::max(worstBusy, f.busiestMs);
    }
    std::printf("  longest GUI-thread stall over all rounds: %lld ms; most GUI-thread work within one stall: %.0f ms "
                "(target: under %.0f ms) %s\n",
                worst, worstBusy, kWorkTargetMs, worstBusy < kWorkTargetMs ? "met" : "MISSED");
    std::printf("  round 1 (the process's first import) alone: most GUI-thread work within one stall %.0f ms, longest "
                "stall %lld ms\n",
                rounds.front().busiestMs, rounds.front().longestStallMs);
    std::printf("  (a stall much longer than the GUI thread's work in it is time spent waiting for a processor)\n");
    for (size_t i = 0; i < probes.size(); ++i)
        std::printf("  round %zu, the GUI thread's work in the gap with the most of it, by receiver and event:\n%s", i + 1,
                    probes[i].c_str());
    return 0;
}
