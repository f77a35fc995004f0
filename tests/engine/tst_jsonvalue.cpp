// The download library's JSON reader on its own, with the inputs a site
// engine's answer may hold: objects of very many keys read with work in
// proportion to their size, repeated keys, and a parse that stops when asked.
#include "engine/quarrio/JsonValue.h"
#include "tests/support/TestEnvironment.h"

#include <string>

using quarrio::JsonValue;

namespace {

// {"k0":0,"k1":1,...}: about 1.1 MB for 100,000 keys.
std::string objectOfKeys(int count, int distinct)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i % distinct) + "\":" + std::to_string(i);
    return text + "}";
}

} // namespace

class TestJsonValue : public QObject
{
    Q_OBJECT

private slots:
    // Each key is compared with a few others at most, not with every earlier
    // one (which for 100,000 keys is five thousand million comparisons).
    void manyKeysTakeLinearWork_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinct");
        QTest::newRow("100,000 keys") << 100000 << 100000;
        QTest::newRow("100,000 pairs, 1,000 keys repeated") << 100000 << 1000;
    }

    void manyKeysTakeLinearWork()
    {
        QFETCH(int, count);
        QFETCH(int, distinct);
        const std::string text = objectOfKeys(count, distinct);
        const unsigned long long before = JsonValue::keyComparisons();
        JsonValue value;
        QVERIFY(JsonValue::parse(text, &value));
        const unsigned long long compared = JsonValue::keyComparisons() - before;
        QVERIFY2(compared <= 2ULL * unsigned(count), qPrintable(QString::number(compared)));
        QCOMPARE(int(value.members().size()), distinct);
        // The last value of a repeated key, in the place of its first.
        QCOMPARE(value.members().front().first, std::string("k0"));
        QCOMPARE(value.members().front().second.toNumber(), double(count - distinct));
        QCOMPARE(value.members().back().first, "k" + std::to_string(distinct - 1));
        QCOMPARE(value.members().back().second.toNumber(), double(count - 1));
    }

    void repeatedKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("dumped");
        QTest::newRow("later value, first place") << QByteArray(R"({"a":1,"b":2,"a":3})")
                                                  << QByteArray(R"({"a":3,"b":2})");
        QTest::newRow("other type") << QByteArray(R"({"a":{"x":1},"b":null,"a":[2]})")
                                    << QByteArray(R"({"a":[2],"b":null})");
        QTest::newRow("in a nested object") << QByteArray(R"({"o":{"k":1,"k":2},"k":0})")
                                            << QByteArray(R"({"o":{"k":2},"k":0})");
        QTest::newRow("escaped spelling of the same key") << QByteArray(R"({"a":1,"\u0061":2})")
                                                          << QByteArray(R"({"a":2})");
    }

    void repeatedKeys()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, dumped);
        JsonValue value;
        QVERIFY(JsonValue::parse(text.toStdString(), &value));
        QCOMPARE(QByteArray::fromStdString(value.dump()), dumped);
    }

    // The abort check is asked as the parse goes through a big text; once it
    // says stop, the parse ends as a failure.
    void abortStopsTheParse()
    {
        const std::string text = objectOfKeys(100000, 100000);
        int asked = 0;
        JsonValue value;
        QVERIFY(JsonValue::parse(text, &value, [&asked] { ++asked; return false; }));
        QVERIFY2(asked >= int(text.size() / (64 * 1024)), qPrintable(QString::number(asked)));

        asked = 0;
        QVERIFY(!JsonValue::parse(text, &value, [&asked] { return ++asked == 3; }));
        QCOMPARE(asked, 3);
        QVERIFY(value.isNull());
    }
};

SONGVANE_TEST_MAIN(TestJsonValue)
#include "tst_jsonvalue.moc"
