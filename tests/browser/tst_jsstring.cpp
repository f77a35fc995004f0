// Texts handed to web pages as script arguments read back as exactly the
// text given, whatever characters they hold, and never become code.
#include "browser/JsString.h"
#include "tests/support/TestEnvironment.h"

#include <QJSEngine>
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

// What a script engine makes of `literal` as the argument of a call; a text
// that breaks out of the literal runs and leaves its mark in "escaped".
QString evaluated(const QString &literal)
{
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("escaped"), false);
    const QJSValue result = engine.evaluate(QStringLiteral("(function (a) { return a; })(%1);").arg(literal));
    if (result.isError() || engine.globalObject().property(QStringLiteral("escaped")).toBool())
        return QStringLiteral("<ran as code: %1>").arg(result.toString());
    return result.toString();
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
        QCOMPARE(evaluated(literal), text);
    }

    // The single-quoted form: the same escaping with "'" around it, read back
    // by a script engine as exactly the text.
    void singleQuotedTextsReadBackIntact_data() { quotedTextsReadBackIntact_data(); }

    void singleQuotedTextsReadBackIntact()
    {
        QFETCH(QString, text);
        const QString literal = JsString::singleQuote(text);
        QVERIFY(literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\'')));
        for (const QChar c : literal)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x2028 && c.unicode() != 0x2029, qPrintable(literal));
        QCOMPARE(evaluated(literal), text);
    }

    // Page text that tries to end the literal and run its own code.
    void breakOutStaysText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("single quote") << QStringLiteral("en'); escaped = true; ('");
        QTest::newRow("double quote") << QStringLiteral("en\"); escaped = true; (\"");
        QTest::newRow("backslash before quote") << QStringLiteral("en\\'); escaped = true; ('");
        QTest::newRow("line separator") << QStringLiteral("en") + QChar(0x2028) + QStringLiteral("escaped = true");
    }

    void breakOutStaysText()
    {
        QFETCH(QString, text);
        QCOMPARE(evaluated(JsString::singleQuote(text)), text);
        QCOMPARE(evaluated(JsString::quote(text)), text);
    }

    // Plain texts keep the form the pages got before.
    void plainTextsKeepTheirForm()
    {
        QCOMPARE(JsString::singleQuote(QStringLiteral("de")), QStringLiteral("'de'"));
        QCOMPARE(JsString::singleQuote(QStringLiteral("lib_downloading")), QStringLiteral("'lib_downloading'"));
        QCOMPARE(JsString::singleQuote(QString()), QStringLiteral("''"));
        QCOMPARE(JsString::quote(QStringLiteral("de")), QStringLiteral("\"de\""));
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
