// Subtitles to lyrics, the converter of the download library on its own:
// tags dropped and every other "<" kept, entities decoded once, long texts in one pass, and a conversion that stops
// when asked.
#include "engine/quarrio/SubtitleConverter.h"
#include "tests/support/TestEnvironment.h"

#include <atomic>

using quarrio::SubtitleConverter;

class TestSubtitleConverter : public QObject
{
    Q_OBJECT

private slots:
    void cueText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("lyrics");
        QTest::newRow("entities") << QByteArray("Tom &amp; Jerry &lt;3 &quot;hi&quot; &#39;x&#39;&nbsp;!")
                                  << QByteArray("Tom & Jerry <3 \"hi\" 'x' !");
        QTest::newRow("escaped entity is decoded once") << QByteArray("a &amp;lt; b &amp;amp; c")
                                                        << QByteArray("a &lt; b &amp; c");
        QTest::newRow("unknown entity and lone ampersand") << QByteArray("&copy; R&B &") << QByteArray("&copy; R&B &");
        QTest::newRow("tags dropped, entities kept") << QByteArray("<i>&lt;b&gt;</i>") << QByteArray("<b>");
        // Only "<", an optional "/" and a letter, closed by ">" on the same
        // line, is a tag (or a cue's time stamp); any other "<" is text.
        QTest::newRow("voice and class tags") << QByteArray("<v Roger Bingham>We <c.loud>are</c> in</v>")
                                              << QByteArray("We are in");
        QTest::newRow("upper-case tag") << QByteArray("<B>Bold</B> move") << QByteArray("Bold move");
        QTest::newRow("time stamp tag") << QByteArray("one <00:00:01.500>two <01:02.250>three")
                                        << QByteArray("one two three");
        QTest::newRow("heart") << QByteArray("I <3 you") << QByteArray("I <3 you");
        QTest::newRow("comparisons") << QByteArray("if 5 < 6 and 7 > 3 then") << QByteArray("if 5 < 6 and 7 > 3 then");
        QTest::newRow("arrow") << QByteArray("a <- b <= c") << QByteArray("a <- b <= c");
        QTest::newRow("letter but no closing bracket") << QByteArray("x <y and more") << QByteArray("x <y and more");
        QTest::newRow("closing slash then no letter") << QByteArray("</ 3> and </>") << QByteArray("</ 3> and </>");
        QTest::newRow("empty brackets") << QByteArray("<> <<i>x</i>>") << QByteArray("<> <x>");
        QTest::newRow("bracket at the end") << QByteArray("more <") << QByteArray("more <");
        QTest::newRow("not a time stamp") << QByteArray("<1:2:3:4> <9>") << QByteArray("<1:2:3:4> <9>");
    }

    void cueText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, lyrics);
        const std::string vtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n" + text.toStdString() + "\n";
        std::string lrc;
        QVERIFY(SubtitleConverter::toLrc(vtt, &lrc));
        QCOMPARE(QByteArray::fromStdString(lrc), "[00:01.00]" + lyrics + "\n");
    }

    void longCueIsConvertedInOnePass()
    {
        // 400,000 entities on one line: a search from the start after every
        // replacement would take hours.
        std::string line;
        for (int i = 0; i < 400000; ++i)
            line += "&amp;";
        std::string lrc;
        QVERIFY(SubtitleConverter::toLrc("00:00:01,000 --> 00:00:02,000\n" + line + "\n", &lrc));
        QCOMPARE(lrc.size(), size_t(10 + 400000 + 1));
        QCOMPARE(lrc.substr(10, 3), std::string("&&&"));

        // 200,000 "<" that open no tag, one ">" at the end: each "<" is
        // looked at once, not read up to the ">" again.
        std::string brackets;
        for (int i = 0; i < 200000; ++i)
            brackets += "<0";
        brackets += ">";
        QVERIFY(SubtitleConverter::toLrc("00:00:01,000 --> 00:00:02,000\n" + brackets + "\n", &lrc));
        QCOMPARE(lrc, "[00:01.00]" + brackets + "\n");
    }

    void conversionStopsWhenAsked()
    {
        std::string subtitles;
        for (int i = 0; i < 10000; ++i)
            subtitles += "00:00:01,000 --> 00:00:02,000\nline\n\n";
        std::atomic<int> asked{0};
        std::string lrc;
        QVERIFY(!SubtitleConverter::toLrc(subtitles, &lrc, [&asked] { return ++asked > 100; }));
        QVERIFY(lrc.empty());
        QCOMPARE(asked.load(), 101);
        QVERIFY(SubtitleConverter::toLrc(subtitles, &lrc, [] { return false; }));
    }
};

SONGVANE_TEST_MAIN(TestSubtitleConverter)
#include "tst_subtitleconverter.moc"
