// Downloads of the download library against a loopback file server.
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSharedPointer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace {

// An upper bound in milliseconds, not a delay: the QTRY macros poll and go on as soon as their
// condition holds, so a passing test rarely comes near it.
const int kWait = 60000;

// The seed is fixed, so equal sizes give equal bytes and a shorter result is the beginning of a
// longer one. Tests that need two different contents cannot get them from two calls alone.
QByteArray randomBytes(int size)
{
    // The buffer starts uninitialized, which is fine only because the loop below writes each byte
    // of it.
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(4242);
    for (int i = 0; i < size; ++i)
        data[i] = char(generator.generate() & 0xFF);
    return data;
}

// A file with a validator, so that a partial download of it can continue.
HttpResponse fileResponse(const QByteArray &body, bool ranges, qint64 bytesPerSecond = 0,
                          const QByteArray &etag = "\"v1\"")
{
    // A bytesPerSecond of 0 sends at full speed; tests that must catch a download midway pass a
    // rate. An empty etag leaves the header out, which takes away the validator a resume could
    // name in If-Range.
    HttpResponse response = HttpResponse::text(200, body, "application/octet-stream");
    response.acceptRanges = ranges;
    response.bytesPerSecond = bytesPerSecond;
    if (!etag.isEmpty())
        response.withHeader("ETag", etag);
    return response;
}

// The recorder is one shared instance filled from the library's threads. Tests that look at a
// second phase of the same id clear it first, otherwise has() and first() would still find the
// events of the first phase.
QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

} // namespace

// Each test sets routes on the loopback server, calls the library through its function table and
// polls the recorder, because results arrive as events on library threads. Begin carries the HTTP
// status or an error code in a and the full size in b, with -1 for an unknown size. Progress
// carries the size in b and the bytes so far in c. A run ends with Done, or with State, where a is
// 2 after a pause and 64 after a failure.
class TestQuarrioDownload : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test function and each data row, so server routes, the temporary folder
    // and the library's id counter do not carry over.
    std::unique_ptr<QuarrioTestRun> m_run;
    // Filled once in initTestCase() and only read afterwards; tests also take prefixes of it as
    // smaller bodies.
    QByteArray m_big;

    QString path(const QString &name) const { return m_run->dir.filePath(name); }
    QByteArray url(const QString &route) const { return (m_run->server.url() + route).toUtf8(); }

    // The strings handed over are temporaries that die when the call returns, so this works only
    // while the library does not keep the pointers. A kinds of 0 asks for a plain file; most tests
    // here that pause, resume or queue pass 2, a media download.
    int download(const QString &route, const QString &target, int kinds = 0, int quality = 0,
                 const char *extra = "")
    {
        return m_run->lib.f.downloadFile(url(route).constData(), target.toLocal8Bit().constData(), 0, kinds, quality,
                                    extra);
    }

    // The side files the library may have left beside a target.
    QStringList leftovers(const QString &target) const
    {
        // For big.bin the pattern is "big.bin.*", which finds big.bin.part but not the finished
        // big.bin. A folder that does not exist gives an empty list, so an empty result alone does
        // not show that a download ever ran.
        const QFileInfo info(target);
        return QDir(info.absolutePath()).entryList({info.fileName() + ".*"}, QDir::Files | QDir::Hidden);
    }

    // Every event of the id came from a library thread.
    static bool allOffTestThread(int id)
    {
        // An id without events also gives true, so callers first wait for an event of the id.
        for (const QuarrioEvent &e : rec().events(id)) {
            if (e.onTestThread)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so a missing library shows up as
        // one clear message instead of a timeout in each test.
        QVERIFY2(QFile::exists(QuarrioTestLibrary::path()), "the download library is not built");
        // 5 MiB is 5242880 bytes: long enough to be interrupted at the rates used below, short
        // enough to finish well within kWait.
        m_big = randomBytes(5 * 1024 * 1024);
    }

    void init()
    {
        m_run.reset(new QuarrioTestRun);
        QString error;
        QVERIFY2(m_run->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        // Runs after a failed check as well, so the server and library of one test are gone before
        // init() builds the next pair.
        m_run.reset();
    }

    // Checks the whole event sequence of an undisturbed download: one Begin first, Progress that
    // never goes backwards, one Done last, and no side file beside the result.
    void fiveMegabytesArriveInOrder()
    {
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true));
        const QString target = path("out/big.bin");  // the folder does not exist yet
        const int id = download("/big.bin", target);
        // A fresh library hands out ids from 2 upward.
        QVERIFY(id >= 2);

        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);
        QTest::qWait(300);  // anything that would follow the end would show now
        const QList<QuarrioEvent> events = rec().events(id);
        QVERIFY(events.size() >= 2);
        QCOMPARE(events.first().kind, QuarrioEvent::Begin);
        QCOMPARE(events.first().a, 200LL);
        QCOMPARE(events.first().b, qint64(m_big.size()));
        QCOMPARE(events.last().kind, QuarrioEvent::Done);
        QCOMPARE(events.last().a, -1LL);
        QCOMPARE(rec().count(id, QuarrioEvent::Done), 1);
        QCOMPARE(rec().count(id, QuarrioEvent::Begin), 1);
        // The byte count in c is a running total, not the size of a chunk. Equal neighbours are
        // allowed, a step back or a value above the full size is not.
        long long previous = 0;
        for (const QuarrioEvent &e : events) {
            if (e.kind != QuarrioEvent::Progress)
                continue;
            QCOMPARE(e.a, -1LL);
            QCOMPARE(e.b, qint64(m_big.size()));
            QVERIFY(e.c >= previous && e.c <= m_big.size());
            previous = e.c;
        }
        QVERIFY(allOffTestThread(id));
        QVERIFY(readFile(target) == m_big);
        QVERIFY(leftovers(target).isEmpty());
    }

    void pauseAndResume_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::newRow("server continues") << true;
        QTest::newRow("server ignores the range") << false;
    }

    // The resume asks for a range in both rows. If the server answers 206 the rest is appended; if
    // it answers 200 it sends the file from byte 0, and the part already stored must not stay in
    // front of it. Comparing the whole file catches both a gap and a doubled beginning.
    void pauseAndResume()
    {
        QFETCH(bool, ranges);
        // At 1 MiB per second the 5 MiB take about five seconds, so a pause after the first MiB
        // falls in the middle of the transfer.
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, ranges, 1024 * 1024));
        const QString target = path("big.bin");
        const int id = download("/big.bin", target, 2, 0);

        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) >= 1024 * 1024, kWait);
        m_run->lib.f.pauseDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::State).a, 2LL);
        const QString side = target + ".part";
        // Read only after the State event, when the pause has taken effect. The same number is
        // expected in the Range header of the resume.
        const qint64 pausedSize = QFileInfo(side).size();
        QVERIFY(pausedSize > 0 && pausedSize < m_big.size());
        QTest::qWait(500);
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::State);
        QCOMPARE(QFileInfo(side).size(), pausedSize);  // nothing arrives while paused
        QVERIFY(!QFile::exists(target));

        m_run->server.clearRequests();
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, ranges));  // full speed now
        // Drops the Begin and State of the first phase, so the checks below see only what follows
        // the resume.
        rec().clear();
        m_run->lib.f.goonDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);

        const QList<HttpRequest> requests = m_run->server.requests("/big.bin");
        QVERIFY(!requests.isEmpty());
        // The range starts at the size of the side file. With 1500000 bytes on disk the header is
        // "bytes=1500000-", as byte positions count from 0.
        QCOMPARE(requests.first().header("range"), "bytes=" + QByteArray::number(pausedSize) + "-");
        const QuarrioEvent begin = rec().first(id, QuarrioEvent::Begin);
        QCOMPARE(begin.a, ranges ? 206LL : 200LL);
        // The full size is expected even for a 206, whose body is only the remainder: with 1500000
        // bytes kept, 3742880 are sent but Begin still reports 5242880.
        QCOMPARE(begin.b, qint64(m_big.size()));
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::Done);
        QVERIFY(readFile(target) == m_big);
        QVERIFY(leftovers(target).isEmpty());
    }

    void fileChangedWhilePaused_data()
    {
        // How the server answers the resume of a file that changed meanwhile.
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<bool>("honoursIfRange");
        QTest::addColumn<bool>("rangeAsked");
        // The three rows are the ways a changed file can come to light: the server compares the
        // validator and sends the new file whole, the server sends a range of the new file anyway,
        // or there is no validator and the library is expected not to ask for a range.
        QTest::newRow("validator, server honours If-Range") << QByteArray("\"v1\"") << true << true;
        QTest::newRow("validator, server ignores If-Range") << QByteArray("\"v1\"") << false << true;
        QTest::newRow("no validator") << QByteArray() << false << false;
    }

    // Bytes of the old file must never end up in front of bytes of the new one. However the server
    // answers, the result has to be the new file from its first byte.
    void fileChangedWhilePaused()
    {
        QFETCH(QByteArray, etag);
        QFETCH(bool, honoursIfRange);
        QFETCH(bool, rangeAsked);
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true, 1024 * 1024, etag));
        const QString target = path("big.bin");
        const int id = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) >= 512 * 1024, kWait);
        m_run->lib.f.pauseDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        const qint64 pausedSize = QFileInfo(target + ".part").size();
        QVERIFY(pausedSize > 0);

        // The server now has another, longer file under the same link.
        const QByteArray changed = randomBytes(m_big.size() + 4096).toBase64().left(m_big.size() + 4096);
        // The new content is Base64 text because plain randomBytes() would begin with the very
        // bytes of m_big, and a wrongly joined file would then look right. It is 4096 bytes
        // longer, 5246976 against 5242880, so the total size differs as well as the tag.
        const QByteArray newTag = etag.isEmpty() ? QByteArray() : QByteArray("\"v2\"");
        m_run->server.clearRequests();
        m_run->server.route("GET", "/big.bin", [&](const HttpRequest &request) {
            // A server that ignores If-Range answers the range of the new file.
            const QByteArray ifRange = request.header("if-range");
            // Echoing the request's own If-Range value as the ETag makes the validators match, so
            // the range is served although the file is another one. The different total size is
            // then what still tells the two files apart.
            return fileResponse(changed, true, 0, !honoursIfRange && !ifRange.isEmpty() ? ifRange : newTag);
        });
        rec().clear();
        m_run->lib.f.goonDownload(id);
        // Waiting for either end lets a failed download stop the wait at once instead of after the
        // full kWait; the next line then decides which end it was.
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QVERIFY(rec().has(id, QuarrioEvent::Done));

        const QList<HttpRequest> requests = m_run->server.requests("/big.bin");
        // Only the first request after the resume is looked at, because a library that notices the
        // change may have to ask a second time for the whole file.
        QCOMPARE(requests.first().header("range").isEmpty(), !rangeAsked);
        if (rangeAsked)
            QCOMPARE(requests.first().header("if-range"), etag);
        // The size must be that of the new file, not the one remembered from before the pause.
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).b, qint64(changed.size()));
        QVERIFY(readFile(target) == changed);
        QVERIFY(leftovers(target).isEmpty());
    }

    void resumeRightAfterPause()
    {
        // A resume that arrives while the pause is still taking effect is
        // not lost: the pause ends with state 2, then the download goes on.
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true, 2 * 1024 * 1024));
        const QString target = path("big.bin");
        const int id = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) > 0, kWait);

        // No wait between the two calls: the resume has to arrive before the worker has finished
        // pausing. At 2 MiB per second most of the file is still to come at this point.
        m_run->lib.f.pauseDownload(id);
        m_run->lib.f.goonDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::Done);
        // A resume that started a second worker beside the pausing one could report the end twice,
        // so the count matters as well as the last event.
        QCOMPARE(rec().count(id, QuarrioEvent::Done), 1);
        QVERIFY(readFile(target) == m_big);
        QVERIFY(leftovers(target).isEmpty());
    }

    // Cancelling is expected to be complete when the call returns: the side file is gone, the
    // target was never made and no event follows.
    void cancelStopsEverything()
    {
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true, 512 * 1024));
        const QString target = path("big.bin");
        const int id = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) > 0, kWait);

        m_run->lib.f.cancelDownoad(id);
        // Counted right after the call and without waiting, so an event that slips out later makes
        // the comparison below fail.
        const int eventsAtCancel = rec().events(id).size();
        QVERIFY(leftovers(target).isEmpty());
        QVERIFY(!QFile::exists(target));
        // At 512 KiB per second the file would need about ten seconds, so a transfer that still
        // ran would show progress during this second.
        QTest::qWait(1000);
        QCOMPARE(rec().events(id).size(), eventsAtCancel);
        QVERIFY(leftovers(target).isEmpty());

        // A second cancel and controls of the cancelled id change nothing.
        m_run->lib.f.cancelDownoad(id);
        m_run->lib.f.goonDownload(id);
        m_run->lib.f.pauseDownload(id);
        QTest::qWait(200);
        QCOMPARE(rec().events(id).size(), eventsAtCancel);
    }

    void cancelFromInsideCallback()
    {
        // A receiver that cancels while being called must not hang.
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true, 1024 * 1024));
        const QString target = path("big.bin");
        // A copy of the function table, so the hook holds nothing of this test's locals or of
        // m_run while it runs on a library thread.
        QuarrioFunctions f = m_run->lib.f;
        rec().setHook([f](const QuarrioEvent &e) {
            if (e.kind == QuarrioEvent::Progress)
                f.cancelDownoad(e.id);
        });
        const int id = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Progress), kWait);
        // This has to be polled, unlike in cancelStopsEverything(): a cancel made inside the
        // callback cannot wait for the worker it is running on, so the side file may go a little
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(leftovers(target).isEmpty(), kWait);
        QTest::qWait(500);
        // The cancel takes effect with the event that triggered it: not even one more Progress may
        // be delivered.
        QCOMPARE(rec().count(id, QuarrioEvent::Progress), 1);
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::Progress);
        QVERIFY(!QFile::exists(target));
    }

    // With one slot the second download has to queue, so it can be paused before it has sent
    // anything. Resuming must put it back in line, not start it past the limit.
    void pauseWhileQueued()
    {
        m_run->lib.f.setDownloadTask(1);
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true, 2 * 1024 * 1024));
        m_run->server.route("GET", "/small.bin", fileResponse("small", true));
        const int running = download("/big.bin", path("big.mp4"), 2, 0);
        const int queued = download("/small.bin", path("small.mp4"), 2, 0);
        m_run->lib.f.pauseDownload(queued);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(queued, QuarrioEvent::State), kWait);
        // The State is its only event. A Begin would mean that the request had gone out in spite
        // of the pause.
        QCOMPARE(rec().events(queued).size(), 1);
        QCOMPARE(rec().first(queued, QuarrioEvent::State).a, 2LL);

        m_run->lib.f.goonDownload(queued);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(queued, QuarrioEvent::Done), kWait);
        // It waited for its turn behind the running download.
        QVERIFY(rec().has(running, QuarrioEvent::Done));
        QCOMPARE(readFile(path("small.mp4")), QByteArray("small"));
        // One request in all shows that neither the pause nor the resume caused a transfer of its
        // own.
        QCOMPARE(m_run->server.requestCount("/small.bin"), 1);
    }

    // An error page is not file content: its 14 bytes must appear neither as a size nor as
    // progress nor in the target, and a file that was already there stays as it was.
    void httpErrorLeavesTargetAlone()
    {
        m_run->server.route("GET", "/missing.bin", HttpResponse::text(404, "nope, not here"));
        const QString target = path("kept.bin");
        QVERIFY(writeFile(target, "what was there before"));
        const int id = download("/missing.bin", target);

        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        QTest::qWait(300);
        const QList<QuarrioEvent> events = rec().events(id);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).kind, QuarrioEvent::Begin);
        QCOMPARE(events.at(0).a, 404LL);
        // The size is reported as 0 although the 404 has a body.
        QCOMPARE(events.at(0).b, 0LL);
        QCOMPARE(events.at(1).kind, QuarrioEvent::State);
        QCOMPARE(events.at(1).a, 64LL);
        QCOMPARE(readFile(target), QByteArray("what was there before"));
        QVERIFY(leftovers(target).isEmpty());
    }

    void transferErrors_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("code");
        QTest::newRow("refused connection") << QString() << 7;
        QTest::newRow("stalled transfer") << QString("/stall") << 28;
    }

    void transferErrors()
    {
        QFETCH(QString, route);
        QFETCH(int, code);
        QByteArray link;
        if (route.isEmpty()) {
            // Listening for a moment finds a free port, and closing it again leaves an address
            // that refuses connections. The port must be read before close(), since a closed
            // QTcpServer reports 0.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            link = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/file.bin";
            closed.close();
        } else {
            HttpResponse stall;
            stall.neverAnswer = true;
            m_run->server.route("GET", route, stall);
            link = url(route);
        }
        const QString target = path("file.bin");
        // Called directly because download() would put the test server's address in front of the
        // link. The options are name=value pairs separated by semicolons; the short stall time
        // lets the silent route fail after about a second.
        const int id = m_run->lib.f.downloadFile(link.constData(), target.toLocal8Bit().constData(), 0, 0, 0,
                                            "stall_timeout=1;connect_timeout=5");
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        // No HTTP answer exists in these cases, so Begin carries the transfer's error code in the
        // place of the status.
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).a, qint64(code));
        QCOMPARE(rec().first(id, QuarrioEvent::State).a, 64LL);
        QVERIFY(!rec().has(id, QuarrioEvent::Done));
        QVERIFY(!QFile::exists(target));
    }

    // A failed id stays usable: resuming it sends the request again under the same id, and the
    // body of the earlier 503 must not turn up in the file.
    void failedDownloadCanBeRetried()
    {
        m_run->server.route("GET", "/later.bin", HttpResponse::text(503, "busy"));
        const QString target = path("later.bin");
        const int id = download("/later.bin", target);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        m_run->server.route("GET", "/later.bin", fileResponse("now it is here", false));
        // Without this the first Begin found below would still be the one with 503.
        rec().clear();
        m_run->lib.f.goonDownload(id);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).a, 200LL);
        QCOMPARE(readFile(target), QByteArray("now it is here"));
    }

    void newStartContinuesAFailedDownload()
    {
        // The first attempt breaks off half-way: the server announces the
        // whole size, sends half and closes.
        const int half = m_big.size() / 2;
        HttpResponse broken = fileResponse(m_big.left(half), true);
        // The automatic length is switched off so that the header set below stands alone. The
        // server then announces 5242880 bytes, sends 2621440 and closes.
        broken.omitContentLength = true;
        broken.withHeader("Content-Length", QByteArray::number(m_big.size()));
        m_run->server.route("GET", "/big.bin", broken);
        const QString target = path("big.mp4");
        const int failed = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(failed, QuarrioEvent::State), kWait);
        QCOMPARE(rec().first(failed, QuarrioEvent::State).a, 64LL);
        // A connection that breaks keeps what has arrived, down to the last byte; this is what the
        // second start builds on.
        QCOMPARE(QFileInfo(target + ".part").size(), qint64(half));

        // A new start of the same link and target continues that file.
        m_run->server.clearRequests();
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true));
        // The same link and target give a new id, but the side file is found again: the expected
        // header is "bytes=2621440-" and the answer 206.
        const int again = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(again, QuarrioEvent::Done), kWait);
        QCOMPARE(m_run->server.requests("/big.bin").first().header("range"),
                 "bytes=" + QByteArray::number(half) + "-");
        QCOMPARE(rec().first(again, QuarrioEvent::Begin).a, 206LL);
        QVERIFY(readFile(target) == m_big);
        QVERIFY(leftovers(target).isEmpty());

        // The failed id is forgotten: controls of it touch nothing.
        m_run->lib.f.goonDownload(failed);
        // Cancelling normally removes files. The old id shares its target with the finished
        // download, so a cancel that still acted on it could delete the good file.
        m_run->lib.f.cancelDownoad(failed);
        QTest::qWait(300);
        QVERIFY(!rec().has(failed, QuarrioEvent::Done));
        QVERIFY(readFile(target) == m_big);
    }

    // Four downloads with two slots: the server's highest number of open connections shows whether
    // the limit was kept, and the four requests show that none was dropped or sent twice.
    void parallelLimit()
    {
        m_run->lib.f.setDownloadTask(2);
        const QByteArray body = randomBytes(256 * 1024);
        // 256 KiB at 256 KiB per second take about a second each, long enough for downloads beyond
        // the limit to overlap visibly.
        m_run->server.route("GET", "/part.bin", fileResponse(body, true, 256 * 1024));
        QList<int> ids;
        for (int i = 0; i < 4; ++i)
            ids << download("/part.bin", path(QString("part%1.mp4").arg(i)), 2, 720);
        for (int id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);
        QCOMPARE(m_run->server.requestCount("/part.bin"), 4);
        QVERIFY2(m_run->server.maxOpenConnections() <= 2, qPrintable(QString::number(m_run->server.maxOpenConnections())));
        for (int i = 0; i < 4; ++i)
            QVERIFY(readFile(path(QString("part%1.mp4").arg(i))) == body);
    }

    void downloadsStartedTogetherRunTogether()
    {
        // A worker left idle by an earlier download must not make a batch of
        // new downloads run one after the other.
        m_run->server.route("GET", "/small.bin", fileResponse("small", true));
        // Finished before the batch starts, so that the batch meets a worker with nothing to do.
        const int earlier = download("/small.bin", path("small.mp4"), 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(earlier, QuarrioEvent::Done), kWait);

        const QByteArray body = randomBytes(512 * 1024);
        // About two seconds for each file, so in a run one after the other the first Done would
        // come long before the last Begin.
        m_run->server.route("GET", "/part.bin", fileResponse(body, true, 256 * 1024));
        QList<int> ids;
        for (int i = 0; i < 3; ++i)
            ids << download("/part.bin", path(QString("part%1.mp4").arg(i)), 2, 0);
        for (int id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);

        // Every one of them began before the first of them was done.
        const QList<QuarrioEvent> events = rec().all();
        // Positions in the common event list serve as a clock. Running together gives for example
        // Begin at 2, 3 and 4 and the first Done at 15, so 4 < 15. One after the other gives Begin
        // at 2, 8 and 14 and the first Done at 7, and 14 < 7 fails.
        int lastBegin = -1, firstDone = events.size();
        for (int i = 0; i < events.size(); ++i) {
            // Skips the earlier download, whose Done comes before the batch and would be taken for
            // the first one.
            if (!ids.contains(events.at(i).id))
                continue;
            if (events.at(i).kind == QuarrioEvent::Begin)
                lastBegin = qMax(lastBegin, i);
            else if (events.at(i).kind == QuarrioEvent::Done)
                firstDone = qMin(firstDone, i);
        }
        QVERIFY2(lastBegin < firstDone, qPrintable(QString("%1 %2").arg(lastBegin).arg(firstDone)));
        for (int i = 0; i < 3; ++i)
            QVERIFY(readFile(path(QString("part%1.mp4").arg(i))) == body);
    }

    // Two running downloads of one target must not write into the same side file, or the result
    // would be a mix of both. Whichever finishes last, the content is the same.
    void sameTargetTwice()
    {
        // Two pictures of one link into one cache file, as the thumbnail
        // loader may ask: both finish, the file is whole.
        const QByteArray body = randomBytes(300 * 1024);
        m_run->server.route("GET", "/pic.png", fileResponse(body, true, 600 * 1024));
        const QString target = path("pic.png");
        const int first = download("/pic.png", target);
        const int second = download("/pic.png", target);
        QVERIFY(second > first);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(first, QuarrioEvent::Done) && rec().has(second, QuarrioEvent::Done), kWait);
        QVERIFY(readFile(target) == body);
        QVERIFY(leftovers(target).isEmpty());
    }

    // A file takes the target's name while the download runs: asked to keep
    // it ("keep_existing=1", as picture saves ask), the library fails the
    // download and leaves the file alone; otherwise the finished download
    // replaces it.
    void fileTakesTheNameMeanwhile_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept when asked") << true;
        QTest::newRow("replaced otherwise") << false;
    }

    void fileTakesTheNameMeanwhile()
    {
        QFETCH(bool, keep);
        const QByteArray body = randomBytes(64 * 1024);
        // The answer waits until the test has put its file there.
        const QSharedPointer<QSemaphore> gate(new QSemaphore);
        // The handler blocks on the server's side until the test opens the gate. It holds the
        // semaphore through a shared pointer, so a test that returns early does not destroy it
        // under a waiting handler.
        m_run->server.route("GET", "/pic.jpg", [gate, body](const HttpRequest &) {
            gate->tryAcquire(1, kWait);
            return fileResponse(body, true);
        });
        const QString target = path("pic.jpg");
        const int id = download("/pic.jpg", target, 0, 0, keep ? "keep_existing=1" : "");
        QVERIFY(id >= 2);
        // The request has arrived, so the download is under way with the name still free; only now
        // does the user's file appear.
        QVERIFY(m_run->server.waitForRequests("/pic.jpg", 1, kWait));
        QVERIFY(writeFile(target, "the user's own picture"));
        // More permits than the one request needs, so a repeated request would not be left hanging
        // at the gate.
        gate->release(10);

        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        if (keep) {
            QVERIFY(!rec().has(id, QuarrioEvent::Done));
            QCOMPARE(rec().events(id).last().kind, QuarrioEvent::State);
            QCOMPARE(rec().events(id).last().a, 64LL);
            // The whole list is searched because a Begin with status 200 may come before the one
            // that reports the write error 23.
            bool writeError = false;
            for (const QuarrioEvent &e : rec().events(id))
                writeError = writeError || (e.kind == QuarrioEvent::Begin && e.a == 23);
            QVERIFY(writeError);
            QCOMPARE(readFile(target), QByteArray("the user's own picture"));
        } else {
            QVERIFY(!rec().has(id, QuarrioEvent::State));
            QVERIFY(readFile(target) == body);
        }
        QVERIFY(leftovers(target).isEmpty());
    }

    void cancelOfFinishedDownloadKeepsSideFilesApart()
    {
        // While the first download reports done, two more of the same target
        // start and the finished one is cancelled (which is ignored): the two
        // newer ones still write side files of their own.
        const QByteArray body = randomBytes(600 * 1024);
        m_run->server.route("GET", "/pic.png", fileResponse(body, true, 1024 * 1024));
        const QString target = path("pic.png");
        const QByteArray link = url("/pic.png");
        // Named variables instead of temporaries, because the hook uses both pointers again later
        // from a library thread.
        const QByteArray targetPath = target.toLocal8Bit();
        QuarrioFunctions f = m_run->lib.f;
        // Guards first and later, which the test thread and the hook on a library thread both use.
        std::mutex idsMutex;
        QList<int> later;
        int first = 0;
        // The hook refers to locals of this function, so it has to be removed on each way out,
        // including a failed check. Declared after those locals, the guard is destroyed before
        // them.
        const auto unhook = qScopeGuard([] { rec().setHook({}); });
        rec().setHook([&](const QuarrioEvent &e) {
            std::lock_guard<std::mutex> lock(idsMutex);
            // Only the first download's Done passes, and only once: the two downloads started
            // below report Done as well and would otherwise start more.
            if (e.kind != QuarrioEvent::Done || e.id != first || !later.isEmpty())
                return;
            later << f.downloadFile(link.constData(), targetPath.constData(), 0, 0, 0, "");
            f.cancelDownoad(e.id);
            later << f.downloadFile(link.constData(), targetPath.constData(), 0, 0, 0, "");
        });
        {
            // The lock is held until first has its value. A Done arriving before that waits in the
            // hook instead of being compared with 0 and missed.
            std::lock_guard<std::mutex> lock(idsMutex);
            first = m_run->lib.f.downloadFile(link.constData(), targetPath.constData(), 0, 0, 0, "");
        }
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(first, QuarrioEvent::Done), kWait);
        QList<int> ids;
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            ids = later;
        }
        QCOMPARE(ids.size(), 2);
        for (int id : ids) {
            QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
            // A State here would mean that one of the two lost its side file to the other or to
            // the ignored cancel.
            QVERIFY2(!rec().has(id, QuarrioEvent::State), qPrintable(QString::number(id)));
        }
        QVERIFY(readFile(target) == body);
        QVERIFY(leftovers(target).isEmpty());
    }

    void semicolonInTargetIsPartOfTheName_data()
    {
        // A single link's target is used whole: a ";" in a name or a folder
        // does not send the file to the path before it.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<int>("kinds");
        QTest::newRow("picture name") << "image/Cover; Front.jpg" << "image/Cover" << 0;
        QTest::newRow("save folder") << "Rock;Pop/video/clip.mp4" << "Rock" << 2;
        QTest::newRow("name that looks like two targets") << "a.mp4;a.mp4.mp3" << "a.mp4" << 2;
    }

    // The user's file lies exactly where a name cut at the semicolon would lead. It must come
    // through unchanged while the full name receives the download.
    void semicolonInTargetIsPartOfTheName()
    {
        QFETCH(QString, target);
        QFETCH(QString, cut);
        QFETCH(int, kinds);
        const QByteArray body = randomBytes(64 * 1024);
        m_run->server.route("GET", "/file.bin", fileResponse(body, true));
        const QByteArray users = "a file of the user's, not to be touched";
        // In the row "save folder" the cut path is a plain file named Rock, lying beside the
        // folder "Rock;Pop" that the library has to create.
        QVERIFY(QDir().mkpath(QFileInfo(path(cut)).path()));
        QVERIFY(writeFile(path(cut), users));

        const int id = download("/file.bin", path(target), kinds, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QVERIFY(rec().has(id, QuarrioEvent::Done));
        QVERIFY(readFile(path(target)) == body);
        QCOMPARE(readFile(path(cut)), users);
        QVERIFY(leftovers(path(target)).isEmpty());
        // For the cut name a.mp4 this pattern also matches a.mp4.mp3, so it notices the second
        // half of a name that was split in two.
        QVERIFY(leftovers(path(cut)).isEmpty());
    }

    void plainFileStopsAtItsLimit_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::addColumn<int>("bodySize");  // of a body that ends
        QTest::addColumn<int>("kinds");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<qint64>("limit");   // 0: the download finishes
        const qint64 mebibyte = 1024 * 1024;
        const QByteArray oneMebibyte = "max_size=1048576";
        QTest::newRow("endless body, the default limit")
            << true << 0 << 0 << QByteArray() << qint64(QUARRIO_PLAIN_FILE_LIMIT);
        QTest::newRow("endless body, limit of the request") << true << 0 << 0 << oneMebibyte << mebibyte;
        QTest::newRow("announced size above the limit")
            << false << int(2 * mebibyte) << 0 << oneMebibyte << mebibyte;
        // The limit is inclusive: a body of exactly 1048576 bytes is finished.
        QTest::newRow("size of the limit") << false << int(mebibyte) << 0 << oneMebibyte << qint64(0);
        // The option is passed here too but must have no effect, since the limit applies to plain
        // files only.
        QTest::newRow("a media download has none") << false << int(2 * mebibyte) << 2 << oneMebibyte << qint64(0);
    }

    // An endless body has no size to check in advance, so the limit must work on the bytes
    // received; an announced size above it can be refused early. Both have to end in the same
    // failure.
    void plainFileStopsAtItsLimit()
    {
        QFETCH(bool, endless);
        QFETCH(int, bodySize);
        QFETCH(int, kinds);
        QFETCH(QByteArray, extra);
        QFETCH(qint64, limit);
        const QByteArray body = endless ? QByteArray() : m_big.left(bodySize);
        HttpResponse response = fileResponse(body, true);
        response.endlessBody = endless;
        m_run->server.route("GET", "/picture.png", response);
        const QString target = path("pictures/picture.png");
        const int id = m_run->lib.f.downloadFile(url("/picture.png").constData(), target.toLocal8Bit().constData(), 0,
                                                 kinds, 0, extra.constData());
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QTest::qWait(200);
        if (limit == 0) {
            QVERIFY(rec().has(id, QuarrioEvent::Done));
            QVERIFY(readFile(target) == body);
            return;
        }
        QVERIFY(!rec().has(id, QuarrioEvent::Done));
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::State);
        QCOMPARE(rec().first(id, QuarrioEvent::State).a, 64LL);
        const QList<QuarrioEvent> events = rec().events(id);
        // Taken from the end of the list, because an endless body may already have produced a
        // Begin with status 200 before the limit was reached.
        QCOMPARE(events.at(events.size() - 2).kind, QuarrioEvent::Begin);
        QCOMPARE(events.at(events.size() - 2).a, 63LL);  // the file is larger than allowed
        QVERIFY(rec().progressBytes(id) <= limit);
        QVERIFY(!QFile::exists(target));
        // Unlike a broken connection, a file that is too large leaves no part to continue from.
        QVERIFY(leftovers(target).isEmpty());
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::newRow("null link") << QByteArray() << "a.bin" << 3;
        QTest::newRow("file link") << QByteArray("file:///etc/hostname") << "a.bin" << 1;
        QTest::newRow("ftp link") << QByteArray("ftp://127.0.0.1/a.bin") << "a.bin" << 1;
        QTest::newRow("garbage") << QByteArray("::not a link::") << "a.bin" << 3;
        // This row and the next must fail with the write error 23 and not with the 7 of a refused
        // connection, so the bad target is reported ahead of the link.
        QTest::newRow("no target") << QByteArray("http://127.0.0.1:1/a.bin") << QString() << 23;
        QTest::newRow("target below a file") << QByteArray("http://127.0.0.1:1/a.bin") << "plain/a.bin" << 23;
    }

    // Bad arguments do not fail the call itself: it returns an ordinary id, and the failure
    // follows as Begin and State from a library thread, just as for a failed transfer.
    void badInput()
    {
        QFETCH(QByteArray, link);
        QFETCH(QString, target);
        QFETCH(int, code);
        QVERIFY(writeFile(path("plain"), "a file, not a folder"));
        const QByteArray targetPath = target.isEmpty() ? QByteArray() : path(target).toLocal8Bit();
        // The null pointers are passed explicitly, because constData() of a null QByteArray points
        // to an empty string and would test a different case.
        const int id = m_run->lib.f.downloadFile(link.isNull() ? nullptr : link.constData(),
                                            target.isEmpty() ? nullptr : targetPath.constData(), 0, 0, 0, nullptr);
        QVERIFY(id >= 2);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::State), kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).a, qint64(code));
        QCOMPARE(rec().first(id, QuarrioEvent::State).a, 64LL);
        QVERIFY(allOffTestThread(id));
        QCOMPARE(m_run->server.requests().size(), 0);
    }

    void controlsOfUnknownIdsAreIgnored()
    {
        m_run->server.route("GET", "/small.bin", fileResponse("small", false));
        const int id = download("/small.bin", path("small.bin"));
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);
        // Parsing takes its ids from the same counter as downloads, so this is a real id that
        // belongs to no download.
        const int parseId = m_run->lib.f.associate("x");
        // The list mixes ids never given out, one of a finished download and one of a parse. The
        // repeated cancel covers an id that the first cancel may have removed.
        for (int unknown : {0, 1, -1, 999999, id, parseId}) {
            m_run->lib.f.pauseDownload(unknown);
            m_run->lib.f.goonDownload(unknown);
            m_run->lib.f.stopDownload(unknown);
            m_run->lib.f.cancelDownoad(unknown);
            m_run->lib.f.cancelDownoad(unknown);
        }
        QTest::qWait(300);
        QCOMPARE(rec().count(id, QuarrioEvent::Done), 1);
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::Done);
    }

    void terminationKeepsPartialFilesResumable()
    {
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true, 1024 * 1024));
        const QString target = path("big.bin");
        const int id = download("/big.bin", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) >= 512 * 1024, kWait);

        m_run->lib.f.terminationAll();
        // No events may come after terminationAll() has returned, so the count is taken at once
        // and compared after the late requests.
        const int eventsAtEnd = rec().all().size();
        const qint64 kept = QFileInfo(target + ".part").size();
        QVERIFY(kept > 0);
        // Requests after the end get an id and no answer.
        const int late = download("/big.bin", path("late.bin"));
        QVERIFY(late > id);
        QVERIFY(m_run->lib.f.associate("late") > late);
        QTest::qWait(500);
        QCOMPARE(rec().all().size(), eventsAtEnd);
        QVERIFY(!QFile::exists(path("late.bin")));

        // A new run of the library continues the file.
        QVERIFY(m_run->lib.load(m_run->dir.filePath("data")));
        // The reloaded library starts again at id 2, so events of the first run could be taken for
        // those of the new download.
        rec().clear();
        m_run->server.clearRequests();
        m_run->server.route("GET", "/big.bin", fileResponse(m_big, true));
        const int again = download("/big.bin", target, 2, 0);
        QCOMPARE(again, 2);  // a fresh library counts from 2 again
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(again, QuarrioEvent::Done), kWait);
        QVERIFY(m_run->server.requests("/big.bin").first().header("range").startsWith("bytes="));
        // The 206 shows that the side file outlived the library that wrote it and was continued,
        // not fetched anew.
        QCOMPARE(rec().first(again, QuarrioEvent::Begin).a, 206LL);
        QVERIFY(readFile(target) == m_big);
    }

    void stopEndsLiveRecording()
    {
        // A stream without a size counts as live: stopping keeps what came.
        HttpResponse live = fileResponse(m_big, false, 256 * 1024);
        // Without the length the size is unknown and Begin reports -1. At 256 KiB per second the
        // body would last about twenty seconds, so the stop comes well before its end.
        live.omitContentLength = true;
        m_run->server.route("GET", "/live", live);
        const QString target = path("live.ts");
        const int id = download("/live", target, 2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rec().progressBytes(id) > 0, kWait);
        QCOMPARE(rec().first(id, QuarrioEvent::Begin).b, -1LL);
        m_run->lib.f.stopDownload(id);
        // Stopping ends in Done with a usable file, while pausing ends in State 2 and keeps only
        // the side file.
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done), kWait);
        const QByteArray kept = readFile(target);
        QVERIFY(kept.size() > 0 && kept.size() < m_big.size());
        // What is kept has to be an unbroken beginning of the stream; its exact length depends on
        // timing and is not checked.
        QVERIFY(m_big.startsWith(kept));
    }

    // A stream's playlist held back by its server: the library's end stops
    // the request instead of waiting for the server's answer or the
    // request's time limit (30 s).
    void terminationDuringStreamPlaylist_data()
    {
        QTest::addColumn<QString>("silent");
        QTest::newRow("playlist") << "/stream.m3u8";
        QTest::newRow("variant of a master playlist") << "/variant.m3u8";
    }

    void terminationDuringStreamPlaylist()
    {
        QFETCH(QString, silent);
        HttpResponse never;
        never.neverAnswer = true;
        m_run->server.route("GET", silent, never);
        m_run->server.route("GET", "/master.m3u8",
                            HttpResponse::text(200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nvariant.m3u8\n",
                                               "application/vnd.apple.mpegurl"));
        // In the first row the silent playlist is asked for directly. In the second the master
        // playlist is answered, and its relative entry variant.m3u8 leads to the route that stays
        // silent.
        const QString route = silent == "/stream.m3u8" ? silent : QStringLiteral("/master.m3u8");
        const QString target = path("live.mp4");
        const int id = download(route, target, 2 | 4, 0);
        // The request must be in flight before the library ends, otherwise the test would pass
        // without interrupting anything.
        QVERIFY(m_run->server.waitForRequests(silent, 1, kWait));

        QElapsedTimer ending;
        ending.start();
        m_run->lib.f.terminationAll();
        // Five seconds is generous for a slow machine yet far below the 30 s limit, so waiting the
        // request out cannot pass.
        QVERIFY2(ending.elapsed() < 5000, qPrintable(QString::number(ending.elapsed())));
        QVERIFY(!rec().has(id, QuarrioEvent::Begin));
        QCOMPARE(leftovers(target), QStringList());
        // No process started for the stream may outlive the library.
        QCOMPARE(childProcesses(), QList<int>());
    }
};

// The class is defined in a source file, so the moc output included below has to be compiled into
// this same unit.
SONGVANE_TEST_MAIN(TestQuarrioDownload)
#include "tst_quarriodownload.moc"
