/*
 * Tests two sides of IPCClient that need no server: cutting one read into separate JSON messages,
 * and staying quiet when no connection exists. The split cases are rows of raw bytes with the
 * messages expected from them. The other case swaps in a message handler that collects into g_log,
 * so a stray warning shows up as a failure.
 */
#include "core/IPCClient.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonObject>
#include <QSignalSpy>

namespace {

QStringList g_log;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}

} // namespace

class TestIPCClient : public QObject
{
    Q_OBJECT

private slots:
    void splitsOneRead_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("two compact messages")
            << QByteArray(R"({"type":"show"}{"type":"close"})")
            << QStringList{R"({"type":"show"})", R"({"type":"close"})"};
        QTest::newRow("two indented messages")
            << QByteArray("{\n    \"type\": \"show\"\n}\n{\n    \"type\": \"showParsePage\"\n}\n")
            << QStringList{R"({"type":"show"})", R"({"type":"showParsePage"})"};
        // Blanks are dropped inside string values as well, so a path with a blank arrives changed:
        // My Song.mp4 becomes MySong.mp4.
        QTest::newRow("blanks leave string values too")
            << QByteArray(R"({"type":"video_converter","filePath":"/home/me/My Song.mp4"})")
            << QStringList{R"({"type":"video_converter","filePath":"/home/me/MySong.mp4"})"};
        QTest::newRow("three messages keep their order")
            << QByteArray(R"({"n":1}{"n":2}  {"n":3})")
            << QStringList{R"({"n":1})", R"({"n":2})", R"({"n":3})"};
        // The length is given because the literal holds a NUL: 15 bytes, the NUL, then 16 more
        // make 32.
        QTest::newRow("text after a NUL is ignored")
            << QByteArray("{\"type\":\"show\"}\0{\"type\":\"close\"}", 32)
            << QStringList{R"({"type":"show"})"};
        QTest::newRow("UTF-8 text")
            << QByteArray("{\"filePath\":\"/m/\xE6\xAD\x8C.mp3\"}")
            << QStringList{QStringLiteral("{\"filePath\":\"/m/\u6B4C.mp3\"}")};
        // Empty input yields one empty object rather than an empty list.
        QTest::newRow("no bytes") << QByteArray() << QStringList{"{}"};
    }

    void splitsOneRead()
    {
        QFETCH(QByteArray, received);
        QFETCH(QStringList, messages);
        QCOMPARE(IPCClient::splitMessages(received), messages);
    }

    // Without a connection nothing is sent, logged or received.
    void withoutConnectionNothingHappens()
    {
        IPCClient *client = IPCClient::instance();
        QCOMPARE(IPCClient::instance(), client);
        QSignalSpy received(client, &IPCClient::sDataReceived);

        g_log.clear();
        // From here to the restoring call each message of whatever type goes to g_log, which must
        // be empty beforehand.
        QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        client->connectToServer(QStringLiteral("Harlune"));
        client->sendData(QStringLiteral(R"({"type":"show"})"));
        client->sendData(QJsonObject{{"type", "video_trimmer"}, {"filePath", "/tmp/a.mp4"}});
        client->onDataReceived();
        qInstallMessageHandler(previous);

        QCOMPARE(g_log, QStringList());
        QCOMPARE(received.count(), 0);
    }
};

SONGVANE_TEST_MAIN(TestIPCClient)
#include "tst_ipcclient.moc"
