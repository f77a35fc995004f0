/*
 * Tests the JSON and base64 helpers of cjson with tables of fixed inputs and with a seeded random
 * run. The tables pin the exact result for each row. fuzz() cannot know its results beforehand, so
 * it passes each text to checkInput(), which tests relations that must hold for whatever text
 * comes: round trips, and agreement between the helpers. The JSON parsers answer bad input with an
 * empty value, so an empty result does not tell "{}" from a failure.
 */
#include "core/cjson.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonDocument>

#include <functional>
#include <random>

class TestCjson : public QObject
{
    Q_OBJECT

private:
    // QJsonObject keeps its keys sorted, so the compact form of equal objects is the same bytes
    // and can be compared directly.
    static QByteArray compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
    static QByteArray compact(const QJsonArray &array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

    // Every parser on one input: nothing may crash, and whatever parses must
    // survive being written and read again.
    static void checkInput(const QString &text)
    {
        const QJsonObject object = cjson::string_to_json(text);
        const QJsonArray array = cjson::string_to_arry(text);
        // A text has one top-level value, so at most one of the two parsers may return something.
        QVERIFY(object.isEmpty() || array.isEmpty());
        // An empty object takes the other branch along with bad input: json_format_output() gives
        // "" for the text "{}" too.
        if (!object.isEmpty()) {
            QCOMPARE(cjson::string_to_json(cjson::json_to_string(object)), object);
            QCOMPARE(cjson::json_format_output(text), cjson::json_to_string(object));
        } else {
            QVERIFY(cjson::json_format_output(text).isEmpty());
        }
        if (!array.isEmpty())
            QCOMPARE(cjson::string_to_arry(cjson::arry_to_string(array)), array);
        // The text is mostly not base64 at all. Decoding stops at the first NUL, so none may show
        // up in the result.
        QVERIFY(!cjson::base64_to_qstring(text).contains(QChar(0)));
    }

private slots:
    // Expected values are compact JSON of what each parser returns; "{}" and
    // "[]" stand for the empty value given to bad or mistyped input.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QByteArray>("array");

        QTest::newRow("empty") << QString() << QByteArray("{}") << QByteArray("[]");
        QTest::newRow("empty object") << "{}" << QByteArray("{}") << QByteArray("[]");
        QTest::newRow("object") << R"({"a":1,"b":"x"})" << QByteArray(R"({"a":1,"b":"x"})") << QByteArray("[]");
        QTest::newRow("array") << R"([1,"x"])" << QByteArray("{}") << QByteArray(R"([1,"x"])");
        QTest::newRow("white space around") << " \n\t{\"a\": [true]}\n " << QByteArray(R"({"a":[true]})")
                                            << QByteArray("[]");
        QTest::newRow("array after blanks") << "\n  [null] " << QByteArray("{}") << QByteArray("[null]");
        // JSON allows no trailing comma, and the whole text is refused: the good member before it
        // is not kept.
        QTest::newRow("trailing comma object") << R"({"a":1,})" << QByteArray("{}") << QByteArray("[]");
        QTest::newRow("trailing comma array") << "[1,2,]" << QByteArray("{}") << QByteArray("[]");
        QTest::newRow("plain words") << "hello world" << QByteArray("{}") << QByteArray("[]");
        // A lone number is neither an object nor an array, so both parsers return their empty
        // value.
        QTest::newRow("scalar") << "42" << QByteArray("{}") << QByteArray("[]");
        QTest::newRow("two values") << "{}{}" << QByteArray("{}") << QByteArray("[]");
        QTest::newRow("unclosed") << R"({"a":[1,2)" << QByteArray("{}") << QByteArray("[]");
        // The three characters take two, three and four bytes in UTF-8, and the last is a
        // surrogate pair in the QString.
        QTest::newRow("non-ASCII") << QStringLiteral("{\"t\":\"\u00e9\u6f22\U0001F600\"}")
                                   << QStringLiteral("{\"t\":\"\u00e9\u6f22\U0001F600\"}").toUtf8()
                                   << QByteArray("[]");
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, object);
        QFETCH(QByteArray, array);
        QCOMPARE(compact(cjson::string_to_json(text)), object);
        QCOMPARE(compact(cjson::string_to_arry(text)), array);
    }

    void write()
    {
        // The writer gives the braces even for an empty object, while json_format_output() on the
        // text "{}" gives "".
        QCOMPARE(cjson::json_to_string(QJsonObject()), QStringLiteral("{\n}\n"));
        // The keys are read as b, a and written as a, b, because QJsonObject sorts them.
        const QJsonObject nested = cjson::string_to_json(R"({"b":{"c":true},"a":[1,"x"]})");
        QCOMPARE(cjson::json_to_string(nested),
                 QStringLiteral("{\n"
                                "    \"a\": [\n"
                                "        1,\n"
                                "        \"x\"\n"
                                "    ],\n"
                                "    \"b\": {\n"
                                "        \"c\": true\n"
                                "    }\n"
                                "}\n"));
        QCOMPARE(cjson::string_to_json(cjson::json_to_string(nested)), nested);

        // Arrays are written compact, unlike objects: blanks between the elements go, the one
        // inside "a b" stays.
        const QJsonArray array = cjson::string_to_arry(R"([ 1, "a b", {"k": null}, [] ])");
        QCOMPARE(cjson::arry_to_string(array), QStringLiteral(R"([1,"a b",{"k":null},[]])"));
        QCOMPARE(cjson::arry_to_string(QJsonArray()), QStringLiteral("[]"));
    }

    void formatOutput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("empty object") << "{}" << QString();
        QTest::newRow("invalid") << "{\"a\":" << QString();
        // An array at the top gives "", even with an object inside it.
        QTest::newRow("array") << "[{\"a\":1}]" << QString();
        QTest::newRow("one member") << "{\"k\":\"v\"}" << "{\n    \"k\": \"v\"\n}\n";
        // A NUL inside a value is written escaped, so nothing is cut there.
        QTest::newRow("NUL in value") << R"({"k":"a\u0000b","z":1})"
                                      << "{\n    \"k\": \"a\\u0000b\",\n    \"z\": 1\n}\n";
    }

    void formatOutput()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cjson::json_format_output(text), expected);
        // The overload taking an object does not blank an empty one: for the row "{}" it gives
        // "{\n}\n", where the text overload above gives "".
        QCOMPARE(cjson::json_format_output(cjson::string_to_json(text)),
                 cjson::json_to_string(cjson::string_to_json(text)));
    }

    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QString();
        // "M" is the byte 01001101: its first six bits are 19, T, the other two filled up with
        // zeros are 16, Q, and two "=" complete the group of four.
        QTest::newRow("padding two") << "M" << "TQ==";
        QTest::newRow("padding one") << "hello" << "aGVsbG8=";
        // Three bytes 0x7e split into 31, 39, 57 and 62, and 62 is "+". The next row reaches 63,
        // "/", so both signs of the standard alphabet are covered.
        QTest::newRow("plus") << "~~~" << "fn5+";
        QTest::newRow("slash") << "???" << "Pz8/";
        QTest::newRow("UTF-8") << QStringLiteral("\u00e9\U0001F600") << "w6nwn5iA";
    }

    void base64()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(cjson::qstring_to_base64(text), encoded);
        QCOMPARE(cjson::base64_to_qstring(encoded), text);
    }

    void base64Decode_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        QTest::newRow("outside alphabet only") << "!!!! ..." << QString();
        QTest::newRow("foreign characters skipped") << "aGV s\nbG8=" << "hello";
        // The decoded bytes are 'a', NUL, 'b'; the text ends before the NUL.
        QTest::newRow("decoded NUL ends the text") << "YQBi" << "a";
        QTest::newRow("input NUL ends the input") << QStringLiteral("aGVsbG8=") + QChar(0) + QStringLiteral("QUJD")
                                                 << "hello";
    }

    void base64Decode()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(cjson::base64_to_qstring(encoded), text);
    }

    // Random bytes, random UTF-16 units, random JSON tokens and valid JSON
    // with a few bytes changed into every parser, with a fixed seed so a
    // failure can be replayed.
    void fuzz()
    {
        // The standard fixes the output of mt19937 for a given seed, but not that of its
        // distributions, hence the plain remainder in below(). Its n must be above 0.
        std::mt19937 random(20240611u);
        auto below = [&random](int n) { return int(random() % unsigned(n)); };
        // Builds valid JSON text: kind 0 is an object, 1 an array, 2 a scalar. Below depth 3 only
        // scalars are made, which ends the recursion. It is a std::function because the lambda
        // calls itself.
        std::function<QByteArray(int)> value = [&](int depth) -> QByteArray {
            static const char *const scalars[] = {"0", "-17", "3.25e-2", "true", "false", "null", "\"\"",
                                                  "\"a\\\"b\"", "\"\\u0000\"", "\"\xc3\xa9\\ud83d\\ude00\""};
            const int kind = depth > 3 ? 2 : below(3);
            QByteArray out;
            if (kind == 2)
                return scalars[below(int(sizeof scalars / sizeof *scalars))];
            out += kind == 0 ? '{' : '[';
            for (int n = below(4); n > 0; --n) {
                // Longer than the opening bracket means that a member is already there, so a comma
                // must come first.
                if (out.size() > 1)
                    out += ',';
                // Three members at most draw from five names, so an object can hold the same name
                // twice.
                if (kind == 0)
                    out += "\"m" + QByteArray::number(below(5)) + "\":";
                out += value(depth + 1);
            }
            out += kind == 0 ? '}' : ']';
            return out;
        };
        int parsed = 0;
        // Some pieces are bad on purpose: a lone surrogate escape, a number too large for a
        // double, a hexadecimal one and a single quote mark.
        static const char *const tokens[] = {"{", "}", "[", "]", ",", ":", "\"k\"", "\"\\u00e9\\n\"", "\"\\ud83d\"",
                                             "1", "-2.5e3", "1e999", "0x1", "true", "false", "null", " ", "\n", "\""};
        const int tokenCount = int(sizeof tokens / sizeof *tokens);

        for (int i = 0; i < 100000; ++i) {
            QString text;
            switch (i % 4) {
            case 0: {
                QByteArray bytes(below(48), Qt::Uninitialized);
                // fromUtf8() replaces malformed bytes, so the text is valid Unicode and must
                // survive base64, unless a NUL would cut it. The random units of the next case may
                // hold lone surrogates, which UTF-8 cannot carry, so no round trip is asked there.
                for (char &b : bytes)
                    b = char(below(256));
                text = QString::fromUtf8(bytes);
                if (!text.contains(QChar(0)))
                    QCOMPARE(cjson::base64_to_qstring(cjson::qstring_to_base64(text)), text);
                break;
            }
            case 1: {
                text.resize(below(32));
                for (QChar &c : text)
                    c = QChar(ushort(below(0x10000)));
                break;
            }
            case 2: {
                QByteArray bytes = value(0);
                // One time in three no byte is changed and the JSON stays valid. The isEmpty()
                // test keeps below() from dividing by 0: removing the single byte of "0" leaves
                // nothing for a second change.
                for (int n = below(3); n > 0 && !bytes.isEmpty(); --n) {
                    const int at = below(bytes.size());
                    switch (below(3)) {
                    case 0: bytes.remove(at, 1); break;
                    case 1: bytes.insert(at, char(below(256))); break;
                    default: bytes[at] = char(below(256)); break;
                    }
                }
                text = QString::fromUtf8(bytes);
                break;
            }
            default: {
                QByteArray bytes;
                for (int n = below(24); n > 0; --n) {
                    // About one piece in sixteen is a random byte, the rest are whole tokens, so
                    // some texts come close to valid JSON.
                    if (below(16) == 0)
                        bytes.append(char(below(256)));
                    else
                        bytes.append(tokens[below(tokenCount)]);
                }
                text = QString::fromUtf8(bytes);
                break;
            }
            }
            checkInput(text);
            // Adds 1 when either parser returned something non-empty; the check after the loop
            // wants more than 5000 of the 100000 inputs.
            parsed += !cjson::string_to_json(text).isEmpty() || !cjson::string_to_arry(text).isEmpty();
            // A failed check in checkInput() returns only from that function, so the loop must ask
            // for itself, then print the input and stop.
            if (QTest::currentTestFailed()) {
                qWarning() << "input" << i << text;
                return;
            }
        }
        // The valid-JSON share must reach the writers, or the round trips
        // above prove nothing.
        QVERIFY2(parsed > 5000, qPrintable(QString::number(parsed)));
    }
};

SONGVANE_TEST_MAIN(TestCjson)
#include "tst_cjson.moc"
