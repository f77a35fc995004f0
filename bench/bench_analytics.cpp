// Analytics queue: how long a backlog of 200 events takes to drain against a
// collector that answers 204 at once, and what an idle queue costs.
// On loopback each post costs about 40 ms: the network layer writes a POST's
// header and body separately, and the second write waits for the delayed
// acknowledgement of the first. A GET on the same server takes well under
// a millisecond.
#include "core/Endpoints.h"
#include "core/GAnalytics.h"
#include "core/GAnalyticsWorker.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <cstdio>

namespace {

double cpuMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Runs the event loop (sleeping while there is nothing to do).
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();

    TestHttpServer collector;
    collector.route("POST", QStringLiteral("/analytics/mp/collect"), HttpResponse::text(204, QByteArray()));
    collector.route("GET", QStringLiteral("/analytics/"), HttpResponse::text(200, QByteArray()));
    if (!collector.listen(true))
        return 1;
    Endpoints::setAllOrigins(collector.url());

    const QString collect = QStringLiteral("/analytics/mp/collect");
    const int events = 200;
    {
        GAnalytics analytics;
        analytics.setClientID(QStringLiteral("{bench}"));
        analytics.setMeasurementId(QStringLiteral("G-BENCHMARK0"));
        analytics.setApiSecret(QStringLiteral("secret"));
        for (int i = 0; i < events; ++i)
            analytics.sendEvent(QStringLiteral("User"), QStringLiteral("bench_event"), QString(), QString::number(i));
        analytics.setSendInterval(1);
        QElapsedTimer elapsed;
        elapsed.start();
        analytics.enable(true);
        if (!collector.waitForRequests(collect, events, 60000)) {
            std::printf("analytics drain: only %d of %d events arrived\n", collector.requestCount(collect), events);
            return 1;
        }
        const qint64 ms = elapsed.elapsed();
        std::printf("analytics drain: %d events in %lld ms (%.2f ms per event), %d connections at most\n", events,
                    static_cast<long long>(ms), double(ms) / events, collector.maxOpenConnections());
    }

    {
        collector.clearRequests();
        GAnalytics analytics;
        const int interval = 100;
        const int idleMs = 3000;
        analytics.setSendInterval(interval);
        analytics.enable(true);
        auto *timer = analytics.findChild<GAnalyticsWorker *>()->findChild<QTimer *>(QStringLiteral("GAnalyticsSendTimer"));
        int ticks = 0;
        QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
        spin(100);   // let the start-up cookie request settle
        ticks = 0;
        const double cpuBefore = cpuMilliseconds();
        spin(idleMs);
        const double cpu = cpuMilliseconds() - cpuBefore;
        std::printf("analytics idle: %d ms at a %d ms interval: %d ticks (none expected: an empty queue rests the "
                    "timer), %d posts, %.1f ms CPU\n",
                    idleMs, interval, ticks, collector.requestCount(collect), cpu);
    }
    return 0;
}
