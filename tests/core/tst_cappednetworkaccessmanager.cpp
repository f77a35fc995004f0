// Every reply the application reads whole stops at a cap: a body past it,
// announced or not, ends as a failed transfer with nothing to read, and the
// server gets only a bounded part of it out.
#include "core/CappedNetworkAccessManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

namespace {

// Bits of a deflate stream, first bit lowest.
class DeflateBits
{
public:
    void put(quint32 bits, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_byte |= ((bits >> i) & 1u) << m_used;
            if (++m_used == 8)
                flush();
        }
    }
    // A Huffman code goes out from its highest bit.
    void putCode(quint32 code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            put((code >> i) & 1u, 1);
    }
    void align()
    {
        if (m_used > 0)
            flush();
    }
    QByteArray bytes() const { return m_out; }
    void append(const QByteArray &raw) { m_out += raw; }

private:
    void flush()
    {
        m_out.append(char(m_byte));
        m_byte = 0;
        m_used = 0;
    }
    QByteArray m_out;
    quint32 m_byte = 0;
    int m_used = 0;
};

// A gzip body that inflates about a hundredfold: `runs` × 258 zero bytes
// written as 13 bits each, then `stored` bytes kept as they are. Its trailer
// is never reached here: every transfer of it ends at a cap first.
QByteArray inflatingBody(int runs, int stored)
{
    DeflateBits bits;
    bits.append(QByteArray::fromHex("1f8b08000000000000ff"));
    bits.put(0, 1);         // not the last block
    bits.put(1, 2);         // fixed codes
    bits.putCode(0x30, 8);  // the literal 0
    for (int i = 0; i < runs; ++i) {
        bits.putCode(0xc5, 8);  // length 258
        bits.putCode(0, 5);     // distance 1
    }
    bits.putCode(0, 7);  // end of the block
    const int piece = 65535;
    for (int left = stored; left > 0; left -= piece) {
        const int size = qMin(left, piece);
        bits.put(left <= piece ? 1 : 0, 1);
        bits.put(0, 2);  // stored
        bits.align();
        QByteArray head;
        head.append(char(size & 0xff)).append(char(size >> 8));
        head.append(char(~size & 0xff)).append(char((~size >> 8) & 0xff));
        bits.append(head + QByteArray(size, 'x'));
    }
    bits.align();
    bits.append(QByteArray(8, '\0'));
    return bits.bytes();
}

// The process's resident memory in bytes ("VmRSS" or "VmHWM", the peak);
// -1 when unknown.
qint64 memoryFigure(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Starts the peak over from the present; false where the system cannot.
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

class TestCappedNetworkAccessManager : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.listen(true)); }

    void init()
    {
        m_server.clearRoutes();
        m_server.clearBytesSent();
    }

    void bodyAgainstTheCap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("requestCap"); // 0: the manager's
        QTest::addColumn<bool>("passes");
        const qint64 cap = 64 * 1024;
        QTest::newRow("below") << cap - 1 << true << qint64(0) << true;
        QTest::newRow("exactly the cap") << cap << true << qint64(0) << true;
        QTest::newRow("exactly the cap, no length") << cap << false << qint64(0) << true;
        QTest::newRow("one byte over") << cap + 1 << true << qint64(0) << false;
        QTest::newRow("one byte over, no length") << cap + 1 << false << qint64(0) << false;
        QTest::newRow("far over, no length") << 64 * cap << false << qint64(0) << false;
        QTest::newRow("over, the request's cap is larger") << 2 * cap << true << 4 * cap << true;
        QTest::newRow("under, the request's cap is smaller") << cap / 2 << false << cap / 4 << false;
    }

    void bodyAgainstTheCap()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(qint64, requestCap);
        QFETCH(bool, passes);
        HttpResponse answer = HttpResponse::text(200, "x");
        answer.padding = size - 1;
        answer.omitContentLength = !announced;
        m_server.route("GET", "/body", answer);

        CappedNetworkAccessManager manager(nullptr, 64 * 1024);
        QNetworkRequest request(QUrl(m_server.url() + QStringLiteral("/body")));
        if (requestCap > 0)
            CappedNetworkAccessManager::setReplyCap(request, requestCap);
        QNetworkReply *reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        if (passes) {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll().size(), int(size));
            QVERIFY(!CappedNetworkAccessManager::wasTooLarge(reply));
        } else {
            QVERIFY(reply->error() != QNetworkReply::NoError);
            QVERIFY(CappedNetworkAccessManager::wasTooLarge(reply));
            QCOMPARE(reply->readAll(), QByteArray());
        }
        delete reply;
    }

    // 64 MiB trickled as the client takes it: the transfer ends at the
    // default cap; the server got far less than the whole body out.
    void endlessAnswerStopsAtTheDefaultCap()
    {
        const qint64 whole = 64 * 1024 * 1024;
        HttpResponse answer = HttpResponse::json("{}");
        answer.padding = whole;
        answer.omitContentLength = true;
        m_server.route("GET", "/big", answer);
        CappedNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(m_server.url() + QStringLiteral("/big"))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(60000));
        QVERIFY(CappedNetworkAccessManager::wasTooLarge(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
        QTRY_COMPARE_WITH_TIMEOUT(m_server.paddedBodiesInFlight(), 0, 20000);
        QVERIFY2(m_server.bytesSent() < whole / 4, qPrintable(QString::number(m_server.bytesSent())));
    }

    // A compressed answer is counted as it arrives, never inflated: about
    // 1.6 MB that would inflate to 250 MiB, then 3 MiB as they are. The
    // transfer ends at the cap, and the process never holds much more.
    void compressedAnswerIsCountedAsItArrives()
    {
        const qint64 cap = CappedNetworkAccessManager::kMaxReplyBytes;
        const QByteArray body = inflatingBody(1000 * 1000, 3 * 1024 * 1024);
        QVERIFY(body.size() > cap);
        HttpResponse answer = HttpResponse::json(body);
        answer.withHeader("Content-Encoding", "gzip");
        answer.omitContentLength = true;
        m_server.route("GET", "/packed", answer);

        if (!resetPeakMemory() || memoryFigure("VmHWM") < 0)
            QSKIP("the peak memory of the process cannot be measured here");
        const qint64 before = memoryFigure("VmRSS");
        CappedNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(m_server.url() + QStringLiteral("/packed"))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(30000));
        const qint64 rise = memoryFigure("VmHWM") - before;
        QVERIFY(CappedNetworkAccessManager::wasTooLarge(reply));
        QCOMPARE(reply->readAll(), QByteArray());
        delete reply;
        QVERIFY2(rise < 4 * cap, qPrintable(QStringLiteral("peak rose by %1 bytes").arg(rise)));
        QCOMPARE(m_server.requests(QStringLiteral("/packed")).last().header("Accept-Encoding"),
                 QByteArray("identity"));
    }

    // 64 MiB sent at 8 MiB/s, with or without its length, which the server
    // would go on sending for 8 s: a reply stopped at its cap closes its
    // connection at once, so that no connection of ours is open 4 s after
    // the request, and the repeat that follows (as the account model makes
    // one) is stopped the same way.
    void answerStoppedAtTheCapClosesItsConnection_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length") << false;
    }

    void answerStoppedAtTheCapClosesItsConnection()
    {
        QFETCH(bool, announced);
        TestHttpServer server;
        QVERIFY(server.listen(true));
        HttpResponse answer = HttpResponse::json("{}");
        answer.body = QByteArray(64 * 1024 * 1024, ' ');
        answer.bytesPerSecond = 8 * 1024 * 1024;
        answer.omitContentLength = !announced;
        server.route("POST", "/api/user/info", answer);

        CappedNetworkAccessManager manager;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QNetworkRequest request(QUrl(server.url() + QStringLiteral("/api/user/info")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QElapsedTimer sinceRequest;
            sinceRequest.start();
            QNetworkReply *reply = manager.post(request, QByteArray("{}"));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            QVERIFY(finished.wait(20000));
            QVERIFY(CappedNetworkAccessManager::wasTooLarge(reply));
            delete reply;
            QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, int(qMax<qint64>(1, 4000 - sinceRequest.elapsed())));
            QCOMPARE(server.requestCount(QStringLiteral("/api/user/info")), attempt);
        }
    }
};

SONGVANE_TEST_MAIN(TestCappedNetworkAccessManager)
#include "tst_cappednetworkaccessmanager.moc"
