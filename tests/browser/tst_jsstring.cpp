// Texts handed to web pages as script arguments read back as exactly the
// text given, whatever characters they hold, and never become code.
#include "browser/JsString.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// What a script engine reads from the literal: a JSON reader accepts the
// same string literals.
QString readBack(const QString &literal)
{
    const QJsonDocument document = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(literal).toUtf8());
    return document.isArray() ? document.array().at(0).toString() : QStringLiteral("<unreadable>");
}

} // namespace

class TestJsString : public QObject
{
    Q_OBJECT

private slots:
    void quotedTextsReadBackIntact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Café folder/");
        QTest::newRow("empty") << QString();
        QTest::newRow("quotes") << QStringLiteral("it's \"ours\"");
        QTest::newRow("script break-out") << QStringLiteral("');alert(1);//");
        QTest::newRow("backslashes") << QStringLiteral("C:\\music\\\\x\\");
        QTest::newRow("line breaks and tab") << QStringLiteral("a\nb\r\nc\td");
        QTest::newRow("line separators") << QString(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b")
                                                    + QChar(0x2029));
        QTest::newRow("control characters") << QString(QChar(1)) + QChar(0x1f) + QStringLiteral("x");
        QTest::newRow("long") << QString(10000, QLatin1Char('\''));
    }

    void quotedTextsReadBackIntact()
    {
        QFETCH(QString, text);
        const QString literal = JsString::quote(text);
        QVERIFY(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
        // Nothing that ends a line in a script is left raw.
        for (const QChar c : literal)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x2028 && c.unicode() != 0x2029, qPrintable(literal));
        QCOMPARE(readBack(literal), text);
    }

    void answersGoInAsDataOrAsText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("object") << QStringLiteral("{\"a\": [1, 2]}") << QStringLiteral("{\"a\": [1, 2]}");
        QTest::newRow("array") << QStringLiteral("[1]") << QStringLiteral("[1]");
        QTest::newRow("line separator inside") << QString(QStringLiteral("{\"t\":\"a") + QChar(0x2028)
                                                          + QStringLiteral("\"}"))
                                               << QStringLiteral("{\"t\":\"a\\u2028\"}");
        QTest::newRow("not JSON") << QStringLiteral("Too many requests); evil(") << QStringLiteral(
            "\"Too many requests); evil(\"");
        QTest::newRow("bare number") << QStringLiteral("17") << QStringLiteral("\"17\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    }

    void answersGoInAsDataOrAsText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(JsString::jsonOrQuote(answer), expected);
    }
};

SONGVANE_TEST_MAIN(TestJsString)
#include "tst_jsstring.moc"
