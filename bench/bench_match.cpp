// Auto Match against a lyrics server that answers at once: 300 matches (one
// song match and one lyrics request each) through the match queue, against a
// bare loop that sends the same requests one after another through one
// network manager. The difference is what the queue costs: a task object per
// file, the hand-over through the dispatcher thread, the time limit on each
// request and the format setting read from the database per find. Target:
// the queue takes at most 1.2 times the bare loop. On a busy machine the
// hand-over waits for a free processor twice per match, so compare the
// fastest rounds.
// With a network manager per task (a new connection per file) the queue took
// about 6.5 times the bare loop (2.3 ms against 0.36 ms per match).
#include "core/Endpoints.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/LyricsServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const int kMatches = 300;

// Processor time of the whole process (every thread, the server's included).
double cpuMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double s_cpuMs = 0;   // processor time of the last measured run

QByteArray envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "success"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

ID3Info *record(int id)
{
    auto *info = new ID3Info;
    info->id = id;
    info->order = id + 1;
    info->title = QStringLiteral("Song %1").arg(id);
    info->artist = QStringLiteral("Artist");
    info->duration = QStringLiteral("00:03:25");
    return info;
}

// Milliseconds for kMatches matches through the match queue.
qint64 autoMatch(int round)
{
    ID3DataManage *store = ID3DataManage::instance();
    for (int i = 0; i < kMatches; ++i)
        store->insertID3Item(record(round * kMatches + i));
    int reports = 0;
    QEventLoop loop;
    const QMetaObject::Connection connection =
        QObject::connect(store, &ID3DataManage::sSearchID3Finish, &loop, [&](ID3Info *, int) {
            if (++reports == kMatches)
                loop.quit();
        });
    const double cpu = cpuMilliseconds();
    QElapsedTimer elapsed;
    elapsed.start();
    store->searchAllSongID3();
    loop.exec();
    const qint64 ms = elapsed.elapsed();
    s_cpuMs = cpuMilliseconds() - cpu;
    QObject::disconnect(connection);
    store->clearAll();
    return ms;
}

// Milliseconds for the same requests, one after another, through one manager.
qint64 bareLoop()
{
    QNetworkAccessManager manager;
    auto fetch = [&manager](const QUrl &url) {
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QJsonObject envelope;
        LyricsServer::readReply(reply, &envelope);
        reply->deleteLater();
        return envelope;
    };
    const double cpu = cpuMilliseconds();
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < kMatches; ++i) {
        const QJsonObject match = fetch(LyricsServer::songsMatchUrl(QStringLiteral("Song %1").arg(i),
                                                                   QStringLiteral("Artist"), QStringLiteral("00:03:25")));
        const QString key = LyricsServer::candidateKey(match.value(QStringLiteral("data")).toArray().at(0));
        fetch(LyricsServer::lyricsUrl(key));
    }
    const qint64 ms = elapsed.elapsed();
    s_cpuMs = cpuMilliseconds() - cpu;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    TestHttpServer server;
    server.route("GET", QStringLiteral("/lyrics/songsMatch"),
                 HttpResponse::json(envelope(QJsonArray{QJsonObject{{"song_info", "key+1"}}})));
    server.route("GET", QStringLiteral("/lyrics/lyrics"),
                 HttpResponse::json(envelope(QJsonObject{{"plainLyrics", "la la la"},
                                                         {"syncedLyrics", "[00:01.00]la la la"}})));
    if (!server.listen(true))
        return 1;
    Endpoints::setAllOrigins(server.url());

    // Warm up both paths once, then alternate so that both see the same
    // machine load. The fastest round of each is the least disturbed by
    // other work on the machine; the median is printed beside it.
    bareLoop();
    autoMatch(0);
    const int rounds = 15;
    std::vector<qint64> queue;
    std::vector<qint64> bare;
    double queueCpu = 0;
    double bareCpu = 0;
    for (int round = 1; round <= rounds; ++round) {
        bare.push_back(bareLoop());
        bareCpu += s_cpuMs;
        queue.push_back(autoMatch(round));
        queueCpu += s_cpuMs;
    }
    std::sort(queue.begin(), queue.end());
    std::sort(bare.begin(), bare.end());
    const auto line = [](const char *name, const std::vector<qint64> &ms) {
        std::printf("%s %d matches: fastest %lld ms (%.3f ms per match), median %lld ms (%.3f ms per match)\n", name,
                    kMatches, static_cast<long long>(ms.front()), double(ms.front()) / kMatches,
                    static_cast<long long>(ms[ms.size() / 2]), double(ms[ms.size() / 2]) / kMatches);
    };
    line("auto match:", queue);
    line("bare loop: ", bare);
    const double fastest = double(queue.front()) / double(std::max<qint64>(1, bare.front()));
    const double median = double(queue[queue.size() / 2]) / double(std::max<qint64>(1, bare[bare.size() / 2]));
    std::printf("overhead:    %.3f ms per match (fastest rounds); ratio %.2f fastest, %.2f median"
                " (target at most 1.20)\n",
                double(queue.front() - bare.front()) / kMatches, fastest, median);
    // Processor time does not wait for a free processor, so it shows the work
    // the queue adds even on a busy machine.
    std::printf("processor:   %.3f ms per match through the queue, %.3f ms in the bare loop (ratio %.2f)\n",
                queueCpu / rounds / kMatches, bareCpu / rounds / kMatches, bareCpu > 0 ? queueCpu / bareCpu : 0.0);
    return 0;
}
