// Telling plain, LRC and SubRip lyrics apart and converting between them.
#include "lyrics/LyricTextFormats.h"
#include "tests/support/TestEnvironment.h"

namespace {

// One SubRip cue as convertSyncedLrcToSrt writes it.
QString cue(int number, const QString &start, const QString &end, const QString &text)
{
    return QStringLiteral("%1\n%2 --> %3\n%4\n\n").arg(number).arg(start, end, text);
}

const QString kTwoCues = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nHello\n\n"
                                        "2\n00:00:03,500 --> 00:00:07,500\nWorld\n");

} // namespace

class TestLyricTextFormats : public QObject
{
    Q_OBJECT

private slots:
    // Every function of the four: its input and its result ("true"/"false"
    // for the two tests of a form).
    void textFormats_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        const QString toSrt = QStringLiteral("convertSyncedLrcToSrt");
        QTest::newRow("two lines") << toSrt << "[00:01.00]Hello\n[00:03.50]World" << kTwoCues + "\n";
        QTest::newRow("out of order, CR LF line ends")
            << toSrt << "[00:03.00]Second\r\n[00:01.00]  First \r\n"
            << cue(1, "00:00:01,000", "00:00:03,000", "First") + cue(2, "00:00:03,000", "00:00:07,000", "Second");
        QTest::newRow("equal stamps both last 4000 ms")
            << toSrt << "[00:02.00]One\n[00:02.00]Two"
            << cue(1, "00:00:02,000", "00:00:06,000", "One") + cue(2, "00:00:02,000", "00:00:06,000", "Two");
        QTest::newRow("equal stamps before a later line")
            << toSrt << "[00:02.00]One\n[00:02.00]Two\n[00:03.00]Three"
            << cue(1, "00:00:02,000", "00:00:06,000", "One") + cue(2, "00:00:02,000", "00:00:03,000", "Two")
                + cue(3, "00:00:03,000", "00:00:07,000", "Three");
        // Hundredths below 100, milliseconds from 100 on.
        const QStringList fractions[] = {{"[00:05.5]", "00:00:05,050", "00:00:09,050"},
                                         {"[00:05.05]", "00:00:05,050", "00:00:09,050"},
                                         {"[00:05.50]", "00:00:05,500", "00:00:09,500"},
                                         {"[00:05.500]", "00:00:05,500", "00:00:09,500"},
                                         {"[00:05]", "00:00:05,000", "00:00:09,000"},
                                         {"[00:05.099]", "00:00:05,990", "00:00:09,990"}};
        for (const QStringList &fraction : fractions)
            QTest::addRow("fraction %s", qPrintable(fraction[0]))
                << toSrt << fraction[0] + "x" << cue(1, fraction[1], fraction[2], "x");
        QTest::newRow("minutes above 59") << toSrt << "[75:00.00]Long" << cue(1, "01:15:00,000", "01:15:04,000", "Long");
        QTest::newRow("a day wraps around") << toSrt << "[1440:01.00]Late" << cue(1, "00:00:01,000", "00:00:05,000", "Late");
        QTest::newRow("second stamp stays in the text")
            << toSrt << "[00:01.00][00:20.00]Chorus" << cue(1, "00:00:01,000", "00:00:05,000", "[00:20.00]Chorus");
        QTest::newRow("no text, tag lines and plain lines are dropped")
            << toSrt << "[ti:Song]\n[ar:Someone]\n[00:07.00]\nplain line\n[00:08.00]   \n" << "";
        QTest::newRow("empty") << toSrt << "" << "";

        const QString srt = QStringLiteral("isSrtLyrics");
        QTest::newRow("srt: two cues") << srt << kTwoCues << "true";
        QTest::newRow("srt: blank lines and padding")
            << srt << " 1 \r\n00:00:01,000 --> 00:00:03,500\r\nA\r\n\r\n2\n\n00:00:04,000 --> 00:00:05,000\nB" << "true";
        QTest::newRow("srt: a single cue") << srt << "1\n00:00:01,000 --> 00:00:03,500\nHello\n" << "false";
        QTest::newRow("srt: one-digit hour")
            << srt << "1\n0:00:01,000 --> 00:00:03,500\nA\n\n2\n0:00:04,000 --> 00:00:05,000\nB" << "false";
        QTest::newRow("srt: dot before the milliseconds")
            << srt << "1\n00:00:01.000 --> 00:00:03.500\nA\n\n2\n00:00:04.000 --> 00:00:05.000\nB" << "false";
        QTest::newRow("srt: LRC text") << srt << "[00:01.00]Hello\n[00:03.50]World" << "false";

        const QString synced = QStringLiteral("isSyncedLyrics");
        QTest::newRow("synced: one minute digit") << synced << "text [1:02] more" << "true";
        QTest::newRow("synced: three fraction digits") << synced << "[01:02.345]Hi" << "true";
        QTest::newRow("synced: three minute digits") << synced << "[001:02]Hi" << "false";
        QTest::newRow("synced: one fraction digit") << synced << "[01:02.3]Hi" << "false";
        QTest::newRow("synced: SubRip times only") << synced << kTwoCues << "false";
        QTest::newRow("synced: plain") << synced << "Just words\n[ar:Someone]" << "false";

        const QString strip = QStringLiteral("removeLrcTimestamp");
        QTest::newRow("strip: stamp and blank") << strip << "[00:12.34] Hi" << "Hi";
        QTest::newRow("strip: three fraction digits stay") << strip << "  [00:12.345] Hi " << "[00:12.345] Hi";
        QTest::newRow("strip: only the first of two stamps") << strip << "[00:01.00][00:20.00]Chorus"
                                                             << "[00:20.00]Chorus";
        QTest::newRow("strip: stamp not at the start stays") << strip << "Hi [00:12.34]" << "Hi [00:12.34]";
        QTest::newRow("strip: empty lines are kept") << strip << "[00:01.00]a\n\n  b  \n[00:02.00]\n"
                                                     << "a\n\nb\n\n";
        QTest::newRow("strip: CR LF line ends") << strip << "[00:12.34] Hi\r\n[00:13.00]Yo\r\n" << "Hi\nYo\n";
        QTest::newRow("strip: tag line stays") << strip << "[ar:Someone]" << "[ar:Someone]";
    }

    void textFormats()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);

        const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
        if (function == QLatin1String("convertSyncedLrcToSrt"))
            QCOMPARE(convertSyncedLrcToSrt(input), expected);
        else if (function == QLatin1String("isSrtLyrics"))
            QCOMPARE(text(isSrtLyrics(input)), expected);
        else if (function == QLatin1String("isSyncedLyrics"))
            QCOMPARE(text(isSyncedLyrics(input)), expected);
        else
            QCOMPARE(removeLrcTimestamp(input), expected);
    }

    // What the conversion makes is itself recognised as SubRip and no longer
    // as LRC.
    void convertedTextIsSubRip()
    {
        const QString srt = convertSyncedLrcToSrt(QStringLiteral("[00:01.00]Hello\n[00:03.50]World"));
        QVERIFY(isSrtLyrics(srt));
        QVERIFY(!isSyncedLyrics(srt));
    }
};

SONGVANE_TEST_MAIN(TestLyricTextFormats)
#include "tst_lyrictextformats.moc"
