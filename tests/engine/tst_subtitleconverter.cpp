// Subtitles to lyrics, the converter of the download library on its own:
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
