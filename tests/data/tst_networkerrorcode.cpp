/*
 * Checks the table that turns numeric transfer, library and HTTP codes into message texts. One
 * test takes rows of a code and its expected text and asks the shared NetworkErrorCode instance;
 * the other sweeps a range of codes and counts the answers. Texts are compared letter by letter,
 * so odd spellings such as ERROY and INTENEL have to stay in the table as they are.
 */
#include "data/NetworkErrorCode.h"
#include "tests/support/TestEnvironment.h"

class TestNetworkErrorCode : public QObject
{
    Q_OBJECT

private slots:
    void messages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        QTest::newRow("first transfer code") << 1 << QStringLiteral("UNSUPPORTED PROTOCOL");
        QTest::newRow("time-out") << 28 << QStringLiteral("OPERATION TIMEDOUT");
        QTest::newRow("odd spelling 92") << 92 << QStringLiteral("HTTP2 STREAM ERROY");
        QTest::newRow("last transfer code") << 98 << QStringLiteral("OPEN FILE ERROR");
        QTest::newRow("library 3006, odd spelling") << 3006 << QStringLiteral("INTENEL ERROR");
        QTest::newRow("library 3008") << 3008 << QStringLiteral("PARSE URL ERROR");
        QTest::newRow("HTTP 403") << 403 << QStringLiteral("HTTP ACCESS FORBIDDEN");
        QTest::newRow("HTTP 501")
            << 501 << QStringLiteral("HTTP SERVER DOES NOT SUPPORT THE REQUEST");
        QTest::newRow("HTTP 503") << 503 << QStringLiteral("HTTP CANNOT GET SERVICE");

        // A code without an entry answers UNKNOWN rather than an empty text, even next to a listed
        // one: 97 has none while 98 does.
        QTest::newRow("0 has none") << 0 << QStringLiteral("UNKNOWN");
        QTest::newRow("97 has none") << 97 << QStringLiteral("UNKNOWN");
        QTest::newRow("success 200") << 200 << QStringLiteral("UNKNOWN");
        QTest::newRow("success 206") << 206 << QStringLiteral("UNKNOWN");
        QTest::newRow("600") << 600 << QStringLiteral("UNKNOWN");
        QTest::newRow("negative") << -1 << QStringLiteral("UNKNOWN");
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << QStringLiteral("UNKNOWN");
    }

    void messages()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QCOMPARE(NetworkErrorCode::Instance()->codeMessage(code), message);
    }

    // Each listed code has its own message: a lost or doubled entry shows
    // here as a wrong count.
    void everyListedCodeHasAMessage()
    {
        NetworkErrorCode *codes = NetworkErrorCode::Instance();
        // A second call has to hand out the same object.
        QCOMPARE(NetworkErrorCode::Instance(), codes);
        QSet<QString> messages;
        int listed = 0;
        for (int code = -10; code <= 10000; ++code) {
            const QString message = codes->codeMessage(code);
            if (message == QLatin1String("UNKNOWN"))
                continue;
            ++listed;
            messages.insert(message);
        }
        // The two counts catch different slips: a lost entry gives 113 for both, while two codes
        // sharing one text leave this at 114 and the set at 113.
        QCOMPARE(listed, 114);
        QCOMPARE(messages.size(), 114);
    }
};

SONGVANE_TEST_MAIN(TestNetworkErrorCode)
#include "tst_networkerrorcode.moc"
