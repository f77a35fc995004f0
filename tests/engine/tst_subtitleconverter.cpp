// Subtitles to lyrics, the converter of the download library on its own:
// cue times and what is no time, tags dropped and every other "<" kept,
// entities decoded once, long texts in one pass, and a conversion that stops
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
        QTest::newRow("a stamp of too many digits is text")
            << QByteArray("a <99999999999999999999:00.000>b") << QByteArray("a <99999999999999999999:00.000>b");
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

    // Cue times: a field of more digits than a time has is no time, and its
    // cue is left out (nineteen 9s would overflow into a made-up time).
    void cueTimes_data()
    {
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<QByteArray>("lyrics"); // "" when the cue is left out

        QTest::newRow("hours") << QByteArray("01:02:03.450 --> 01:02:04.000") << QByteArray("[62:03.45]");
        QTest::newRow("minutes only, comma") << QByteArray("02:03,456 --> 02:04,000") << QByteArray("[02:03.45]");
        QTest::newRow("short fields") << QByteArray("1:2:3.4 --> 1:2:4.0") << QByteArray("[62:03.40]");
        QTest::newRow("four hour digits") << QByteArray("1000:00:00.000 --> 1000:00:01.000")
                                          << QByteArray("[60000:00.00]");
        QTest::newRow("nineteen 9s of minutes")
            << QByteArray("9999999999999999999:00.000 --> 9999999999999999999:01.000") << QByteArray();
        QTest::newRow("nineteen 9s of seconds")
            << QByteArray("00:00:9999999999999999999.000 --> 00:00:01.000") << QByteArray();
        QTest::newRow("twenty digits of hours")
            << QByteArray("99999999999999999999:00:00.000 --> 99999999999999999999:00:01.000") << QByteArray();
        QTest::newRow("five hour digits") << QByteArray("10000:00:00.000 --> 10000:00:01.000") << QByteArray();
        QTest::newRow("three minute digits") << QByteArray("00:100:00.000 --> 00:100:01.000") << QByteArray();
        QTest::newRow("three second digits") << QByteArray("00:00:100.000 --> 00:00:101.000") << QByteArray();
        QTest::newRow("nineteen digits of fraction")
            << QByteArray("00:00:01.9999999999999999999 --> 00:00:02.000") << QByteArray();
    }

    void cueTimes()
    {
        QFETCH(QByteArray, timing);
        QFETCH(QByteArray, lyrics);
        // A good cue after it: the conversion goes on past a left-out one.
        const std::string vtt =
            "WEBVTT\n\n" + timing.toStdString() + "\nfirst\n\n00:00:09.000 --> 00:00:10.000\nlast\n";
        std::string lrc;
        QVERIFY(SubtitleConverter::toLrc(vtt, &lrc));
        const QByteArray expected = (lyrics.isEmpty() ? QByteArray() : lyrics + "first\n") + "[00:09.00]last\n";
        QCOMPARE(QByteArray::fromStdString(lrc), expected);
        QCOMPARE(SubtitleConverter::looksLikeSubtitles(timing.toStdString() + "\nfirst\n"), !lyrics.isEmpty());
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
