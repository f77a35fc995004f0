// Telling plain, LRC and SubRip lyrics apart and converting between them;
// the SubRip text made is read back by ffmpeg.
#include "lyrics/LyricTextFormats.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Runs tables of lyric texts through the format checks, the two conversions and the stripping
// functions, and compares what comes back with the text written in the row. Each _data method
// fills the rows that the slot of the same name fetches by column name. The conversions are also
// compared with ffmpeg and ffprobe, run as separate processes on a file in a temporary directory,
// so both programs have to be found before the other slots are of use. The cue helper and the
// two-cue constant hold the SubRip layout that the rows share.
QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// One SubRip cue as convertSyncedLrcToSrt writes it.
QString cue(int number, const QString &start, const QString &end, const QString &text)
{
    // The three texts go in with one arg call, so a percent sign and digit inside the lyrics would
    // not be taken for a placeholder and replaced. The blank line ends the last cue too, which
    // lets rows join cues with a plain plus.
    return QStringLiteral("%1\n%2 --> %3\n%4\n\n").arg(number).arg(start, end, text);
}

// Ends with one line end, where the converter writes two; the row that expects converter output
// therefore adds the missing one.
const QString kTwoCues = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nHello\n\n"
                                        "2\n00:00:03,500 --> 00:00:07,500\nWorld\n");

} // namespace

// Qt Test calls the private slots itself, in the order of their declaration, and runs a slot once
// for each row of its _data method.
class TestLyricTextFormats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others and skips them if it fails, so a machine without
    // the two programs reports one clear failure and not one for every row.
    void initTestCase()
    {
        QVERIFY(!tool(QStringLiteral("ffmpeg")).isEmpty());
        QVERIFY(!tool(QStringLiteral("ffprobe")).isEmpty());
    }

    // LRC to SubRip, each result also read by ffmpeg's SubRip reader: it
    // finds every cue, and writing them out again gives the same text.
    void lrcToSrt_data()
    {
        // QFETCH looks columns up by name and type, so a change here has to be made in the
        // fetching slot as well.
        QTest::addColumn<QString>("lrc");
        QTest::addColumn<QString>("expected");

        // A cue lasts until the next one starts, and the last cue gets 4000 ms: 3500 + 4000 =
        // 7500, the 00:00:07,500 of the constant.
        QTest::newRow("two lines") << "[00:01.00]Hello\n[00:03.50]World" << kTwoCues + "\n";
        // Cues are sorted by start before they are numbered, and the blanks and the CR around the
        // text are trimmed.
        QTest::newRow("out of order, CR LF line ends")
            << "[00:03.00]Second\r\n[00:01.00]  First \r\n"
            << cue(1, "00:00:01,000", "00:00:03,000", "First") + cue(2, "00:00:03,000", "00:00:07,000", "Second");
        // A cue ending at the next start would have no length here, so it falls back to the 4000
        // ms of a last cue: 2000 + 4000 = 6000. Equal starts keep the order of their lines.
        QTest::newRow("equal stamps both last 4000 ms")
            << "[00:02.00]One\n[00:02.00]Two"
            << cue(1, "00:00:02,000", "00:00:06,000", "One") + cue(2, "00:00:02,000", "00:00:06,000", "Two");
        // Just the cue directly after counts for the end. One is followed by an equal start and
        // runs to 6000, over Two and into Three, while Two ends at 3000 where Three begins.
        QTest::newRow("equal stamps before a later line")
            << "[00:02.00]One\n[00:02.00]Two\n[00:03.00]Three"
            << cue(1, "00:00:02,000", "00:00:06,000", "One") + cue(2, "00:00:02,000", "00:00:03,000", "Two")
                + cue(3, "00:00:03,000", "00:00:07,000", "Three");
        // Hundredths below 100, milliseconds from 100 on.
        const QStringList fractions[] = {{"[00:05.5]", "00:00:05,050", "00:00:09,050"},
                                         {"[00:05.05]", "00:00:05,050", "00:00:09,050"},
                                         {"[00:05.50]", "00:00:05,500", "00:00:09,500"},
                                         {"[00:05.500]", "00:00:05,500", "00:00:09,500"},
                                         {"[00:05]", "00:00:05,000", "00:00:09,000"},
                                         {"[00:05.099]", "00:00:05,990", "00:00:09,990"}};
        // The number decides and not how many digits it is written with: 5 and 05 are both 5
        // hundredths, or 50 ms; 099 is 99 hundredths, or 990 ms; 500 is 500 ms. The expected end
        // is the start plus 4000 ms.
        for (const QStringList &fraction : fractions)
            QTest::addRow("fraction %s", qPrintable(fraction[0]))
                << fraction[0] + "x" << cue(1, fraction[1], fraction[2], "x");
        // Minutes carry into hours: 75 minutes become 01:15.
        QTest::newRow("minutes above 59") << "[75:00.00]Long" << cue(1, "01:15:00,000", "01:15:04,000", "Long");
        // 1440 minutes are exactly 24 hours, so the hour field is back at 00 and one second is
        // left.
        QTest::newRow("a day wraps around") << "[1440:01.00]Late" << cue(1, "00:00:01,000", "00:00:05,000", "Late");
        // A stamp followed by nothing or by blanks makes no cue, so the result is an empty text
        // and not a cue without words.
        QTest::newRow("no text, tag lines and plain lines are dropped")
            << "[ti:Song]\n[ar:Someone]\n[00:07.00]\nplain line\n[00:08.00]   \n" << "";
        QTest::newRow("empty") << "" << "";

        // Forms of LRC files as they are found.
        QTest::newRow("a line sung twice")
            << "[00:12.00][01:15.30]Chorus\n[00:20.00]Verse"
            << cue(1, "00:00:12,000", "00:00:20,000", "Chorus") + cue(2, "00:00:20,000", "00:01:15,300", "Verse")
                + cue(3, "00:01:15,300", "00:01:19,300", "Chorus");
        // Stamps are spread into cues before the sorting, so a line may end up between two repeats
        // of another: La la at 1 s ends at 2 s, where Oh starts, and its repeat at 3 s ends at its
        // own third stamp, 5 s.
        QTest::newRow("three stamps with blanks between, CR LF")
            << "[00:01.00] [00:03.00]  [00:05.00] La la\r\n[00:02.00]Oh\r\n"
            << cue(1, "00:00:01,000", "00:00:02,000", "La la") + cue(2, "00:00:02,000", "00:00:03,000", "Oh")
                + cue(3, "00:00:03,000", "00:00:05,000", "La la") + cue(4, "00:00:05,000", "00:00:09,000", "La la");
        // Word stamps are taken out without putting a blank in their place, so won and der join to
        // wonder. The blanks left on both sides of a removed stamp shrink to one, as between How
        // and I.
        QTest::newRow("word stamps of enhanced LRC")
            << "[00:12.00]<00:12.00>Twinkle <00:12.50>twinkle <00:13.10>little star\n"
               "[00:15.00] <00:15.00> How <00:15.40> I <00:15.80> won<00:16.10>der <00:16.60>"
            << cue(1, "00:00:12,000", "00:00:15,000", "Twinkle twinkle little star")
                + cue(2, "00:00:15,000", "00:00:19,000", "How I wonder");
        // Once the word stamps are gone the line holds only blanks, and it is dropped like a stamp
        // without text.
        QTest::newRow("a line of word stamps only is dropped") << "[00:01.00]<00:01.00> <00:01.50>" << "";
        // Only brackets holding a time in the form of a stamp are removed; markup, a lone
        // less-than sign and three fields with colons are lyrics.
        QTest::newRow("angle brackets that are no stamp stay")
            << "[00:01.00]I <3 you <b>so</b> <1:2:3>"
            << cue(1, "00:00:01,000", "00:00:05,000", "I <3 you <b>so</b> <1:2:3>");
        // The length tag has a time inside its brackets, but a word stands before it, so it is no
        // stamp and gives no cue.
        QTest::newRow("byte-order mark and metadata")
            << QString(QChar(0xFEFF)) + "[ti:Twinkle]\n[ar:Jane Taylor]\n[al:Rhymes]\n[by:someone]\n"
                   "[length: 03:20]\n[re:Some Editor]\n[ve:1.0]\n[00:01.00]Twinkle\n[00:03.00]Little star"
            << cue(1, "00:00:01,000", "00:00:03,000", "Twinkle")
                + cue(2, "00:00:03,000", "00:00:07,000", "Little star");
        // Both starts stay as written, 1000 and 2000 ms, whichever sign the offset has and
        // wherever its line stands.
        QTest::newRow("offset tag is not applied")
            << "[offset:+500]\n[00:01.00]Hello\n[offset:-2000]\n[00:02.00]World"
            << cue(1, "00:00:01,000", "00:00:02,000", "Hello") + cue(2, "00:00:02,000", "00:00:06,000", "World");

        // Time fields of more digits than a time has are no time: the line
        // goes, whatever the digits would overflow to.
        QTest::newRow("twenty minute digits")
            << "[99999999999999999999:00.00]Huge\n[00:01.00]Real" << cue(1, "00:00:01,000", "00:00:05,000", "Real");
        // 153722867280913 minutes times 60000 is 9223372036854780000 ms, just above the largest
        // signed 64-bit value, 9223372036854775807. Multiplied without a check it could turn
        // negative and sort before Real.
        QTest::newRow("minutes overflowing the milliseconds")
            << "[00:01.00]Real\n[153722867280913:00.00]Early" << cue(1, "00:00:01,000", "00:00:05,000", "Real");
        // Each of the first three lines has one digit too many in one field. Four minute digits
        // are still a time, as the 1440 of the row that wraps around shows.
        QTest::newRow("five minute digits, three second digits, four fraction digits")
            << "[10000:00.00]a\n[00:100.00]b\n[00:01.0000]c\n[00:02.00]Real"
            << cue(1, "00:00:02,000", "00:00:06,000", "Real");
        // The valid first stamp does not save the line: Twice gets no cue at 1 s either.
        QTest::newRow("a bad second stamp drops its line")
            << "[00:01.00][99999999999999999999:00]Twice\n[00:02.00]Real"
            << cue(1, "00:00:02,000", "00:00:06,000", "Real");
    }

    // The string comparison comes first, so that ffprobe and ffmpeg look at a text already known
    // to be the expected one; they then show that another reader understands it the same way.
    void lrcToSrt()
    {
        QFETCH(QString, lrc);
        QFETCH(QString, expected);

        const QString srt = convertSyncedLrcToSrt(lrc);
        QCOMPARE(srt, expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("out.srt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(srt.toUtf8());
        // Closing writes out what is still buffered; the other process would otherwise find a
        // short or empty file.
        out.close();
        QProcess probe;
        // The format is named outright because rows without cues write an empty file, whose
        // content gives nothing to recognise it by. ffprobe prints one line per packet, and a
        // SubRip cue is one packet.
        probe.start(tool(QStringLiteral("ffprobe")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("srt"),
                     QStringLiteral("-i"), file, QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
                     QStringLiteral("-of"), QStringLiteral("csv=p=0")});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        const int cues =
            QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
        // The arrow with its blanks stands once in each cue's time line and in none of the lyrics
        // used above, so counting arrows counts cues.
        QCOMPARE(cues, expected.count(QStringLiteral(" --> ")));
        // Without a cue there is no packet to copy, so the rows expecting an empty text end here.
        if (cues == 0)
            return;
        QProcess copy;
        // Copying leaves the words alone, while ffmpeg writes the numbers, times and blank lines
        // itself. Equal output therefore shows that the layout is the one ffmpeg would write, down
        // to the final blank line.
        copy.start(tool(QStringLiteral("ffmpeg")),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("srt"),
                    QStringLiteral("-i"), file, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                    QStringLiteral("srt"), QStringLiteral("-")});
        QVERIFY(copy.waitForFinished(30000));
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(copy.readAllStandardOutput()), expected);
    }

    // Every function of the other four: its input and its result
    // ("true"/"false" for the two tests of a form).
    void textFormats_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        const QString srt = QStringLiteral("isSrtLyrics");
        QTest::newRow("srt: two cues") << srt << kTwoCues << "true";
        // Padding around the number, and a blank line between the number and its time line, do not
        // stop a cue from being recognised.
        QTest::newRow("srt: blank lines and padding")
            << srt << " 1 \r\n00:00:01,000 --> 00:00:03,500\r\nA\r\n\r\n2\n\n00:00:04,000 --> 00:00:05,000\nB" << "true";
        // One cue is not enough to call a text SubRip, while the two of the first row are.
        QTest::newRow("srt: a single cue") << srt << "1\n00:00:01,000 --> 00:00:03,500\nHello\n" << "false";
        QTest::newRow("srt: one-digit hour")
            << srt << "1\n0:00:01,000 --> 00:00:03,500\nA\n\n2\n0:00:04,000 --> 00:00:05,000\nB" << "false";
        // Recognition wants a comma here, although removeSrtTiming and convertSrtToSyncedLrc also
        // take cues with a dot, as their own rows show.
        QTest::newRow("srt: dot before the milliseconds")
            << srt << "1\n00:00:01.000 --> 00:00:03.500\nA\n\n2\n00:00:04.000 --> 00:00:05.000\nB" << "false";
        QTest::newRow("srt: LRC text") << srt << "[00:01.00]Hello\n[00:03.50]World" << "false";

        const QString synced = QStringLiteral("isSyncedLyrics");
        // The stamp may stand anywhere in the text, with one or two minute digits and without a
        // fraction.
        QTest::newRow("synced: one minute digit") << synced << "text [1:02] more" << "true";
        QTest::newRow("synced: three fraction digits") << synced << "[01:02.345]Hi" << "true";
        // Stricter than convertSyncedLrcToSrt, which takes 1440 minutes and a single fraction
        // digit. A text can thus give cues there and still not be recognised here.
        QTest::newRow("synced: three minute digits") << synced << "[001:02]Hi" << "false";
        QTest::newRow("synced: one fraction digit") << synced << "[01:02.3]Hi" << "false";
        QTest::newRow("synced: SubRip times only") << synced << kTwoCues << "false";
        QTest::newRow("synced: plain") << synced << "Just words\n[ar:Someone]" << "false";

        const QString strip = QStringLiteral("removeLrcTimestamp");
        QTest::newRow("strip: stamp and blank") << strip << "[00:12.34] Hi" << "Hi";
        // A stamp with three fraction digits is not removed, but the line is still trimmed.
        QTest::newRow("strip: three fraction digits stay") << strip << "  [00:12.345] Hi " << "[00:12.345] Hi";
        // One stamp is taken per line, so a line sung twice keeps its second one.
        QTest::newRow("strip: only the first of two stamps") << strip << "[00:01.00][00:20.00]Chorus"
                                                             << "[00:20.00]Chorus";
        QTest::newRow("strip: stamp not at the start stays") << strip << "Hi [00:12.34]" << "Hi [00:12.34]";
        // A line holding just a stamp becomes an empty line, so the number of lines stays the same
        // and the text can be matched to its source line by line.
        QTest::newRow("strip: empty lines are kept") << strip << "[00:01.00]a\n\n  b  \n[00:02.00]\n"
                                                     << "a\n\nb\n\n";
        QTest::newRow("strip: CR LF line ends") << strip << "[00:12.34] Hi\r\n[00:13.00]Yo\r\n" << "Hi\nYo\n";
        QTest::newRow("strip: tag line stays") << strip << "[ar:Someone]" << "[ar:Someone]";

        const QString lines = QStringLiteral("removeSrtTiming");
        QTest::newRow("lines: two cues") << lines << kTwoCues << "Hello\nWorld";
        QTest::newRow("lines: CR LF, BOM, padding and a two-line cue")
            << lines << QString(QChar(0xFEFF)) + "1\r\n00:00:01,000 --> 00:00:03,500\r\n A \r\nB\r\n\r\n2\r\n00:00:04,000 --> 00:00:05,000\r\nC\r\n"
            << "A\nB\nC";
        // The 1 stands before the time line and goes; the 99 stands after it and is kept as words.
        QTest::newRow("lines: a number that is lyrics stays") << lines << "1\n00:00:01,000 --> 00:00:03,500\n99\n"
                                                              << "99";
        QTest::newRow("lines: a cue with dots before the milliseconds")
            << lines << "1\n00:00:01,000 --> 00:00:03,500\nA\n\n2\n00:00:05.500 --> 00:00:07.000\nB\n" << "A\nB";
        // Without a SubRip cue the text comes back as it was, LRC stamps included.
        QTest::newRow("lines: what is no SubRip stays") << lines << "Just words\n[00:01.00]Hi" << "Just words\n[00:01.00]Hi";
    }

    // The function column picks the call. The last branch takes whatever name is not listed before
    // it, so another function needs a branch of its own ahead of that one.
    void textFormats()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);

        // Puts a yes or no into words, so that one text column can hold the expected result of all
        // four functions.
        const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
        if (function == QLatin1String("isSrtLyrics"))
            QCOMPARE(text(isSrtLyrics(input)), expected);
        else if (function == QLatin1String("isSyncedLyrics"))
            QCOMPARE(text(isSyncedLyrics(input)), expected);
        else if (function == QLatin1String("removeSrtTiming"))
            QCOMPARE(removeSrtTiming(input), expected);
        else
            QCOMPARE(removeLrcTimestamp(input), expected);
    }

    // A line's text is repeated for every stamp that leads it: the cues a
    // line gives and the whole SubRip text are bounded, and a text whose
    // cues would pass the bound is not converted at all.
    void boundedSrt_data()
    {
        QTest::addColumn<QString>("lrc");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<int>("cues");

        // Writes count stamps one second apart, ten characters each: 101 of them from 0 run from
        // [00:00.00] to [01:40.00], and one from 200 is [03:20.00].
        const auto stamps = [](int count, int firstSecond) {
            QString text;
            for (int i = 0; i < count; ++i) {
                const int second = firstSecond + i;
                text += QStringLiteral("[%1:%2.00]")
                            .arg(second / 60, 2, 10, QLatin1Char('0'))
                            .arg(second % 60, 2, 10, QLatin1Char('0'));
            }
            return text;
        };
        QTest::newRow("a hundred stamps give a hundred cues")
            << stamps(100, 0) + QStringLiteral("Chorus") << true << 100;
        // The limit is per line and is no refusal: the 101st stamp is passed over, the next line
        // still gives its cue, and 100 + 1 makes 101.
        QTest::newRow("the stamps past a hundred give none")
            << stamps(101, 0) + QStringLiteral("Chorus\n") + stamps(1, 200) + QStringLiteral("Verse") << true << 101;
        // 23 KB of LRC that asked for about ten million characters.
        QTest::newRow("23 KB: 1800 stamps before 5000 characters")
            << stamps(1800, 0) + QString(5000, QLatin1Char('x')) << true << 100;
        // 4 MiB answers that asked for hundreds of millions of characters.
        QTest::newRow("4 MiB: one line's text under a hundred stamps")
            << stamps(100, 0) + QString(4 * 1024 * 1024, QLatin1Char('x')) << false << 0;
        // A line is 100 stamps of 10 characters, 1000 characters of text and a line end, 2001 in
        // all. 2097 such lines pass 4 MiB, and would ask for about 210 million characters of
        // SubRip text.
        QString lines;
        while (lines.size() < 4 * 1024 * 1024)
            lines += stamps(100, 0) + QString(1000, QLatin1Char('x')) + QLatin1Char('\n');
        // One of these lines alone makes about 100000 characters, less than the 500000 accepted in
        // the 23 KB row; it is the sum over the lines that passes the bound.
        QTest::newRow("4 MiB: lines of a hundred stamps each") << lines << false << 0;
    }

    void boundedSrt()
    {
        QFETCH(QString, lrc);
        QFETCH(bool, converted);
        QFETCH(int, cues);

        // Starts as the opposite of the expected value, so the comparison fails if the conversion
        // leaves ok untouched.
        bool ok = !converted;
        const QString srt = convertSyncedLrcToSrt(lrc, &ok);
        QCOMPARE(ok, converted);
        QVERIFY(srt.size() <= kMaxSrtLength);
        QCOMPARE(srt.count(QStringLiteral(" --> ")), cues);
        // A refused text gives nothing at all, not the cues made up to the bound.
        if (!converted)
            QVERIFY(srt.isEmpty());
    }

    // SubRip to LRC: every text line of a cue under the cue's start, as
    // ffmpeg's LRC writer puts the same cues (its header lines aside), and
    // the LRC made gives cues at the same starts again.
    void srtToLrc_data()
    {
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("likeFfmpeg");

        QTest::newRow("two cues") << kTwoCues << "[00:01.00]Hello\n[00:03.50]World" << true;
        // Rounding happens on the whole time, so it can carry: 59,995 becomes 60.00 and is written
        // [01:00.00]. Hours go into the minutes, 01:40 becoming 100, and 009 ms round up to one
        // hundredth.
        QTest::newRow("a two-line cue, rounded hundredths, past 99 minutes")
            << "1\n00:00:01,000 --> 00:00:03,500\nHello\nthere\n\n2\n00:00:59,995 --> 00:01:01,000\nCarried\n\n"
               "3\n00:01:03,456 --> 00:01:07,500\nWorld\n\n4\n01:40:00,009 --> 01:40:01,000\nLate\n"
            << "[00:01.00]Hello\n[00:01.00]there\n[01:00.00]Carried\n[01:03.46]World\n[100:00.01]Late" << true;
        QTest::newRow("CR LF, BOM, padding")
            << QString(QChar(0xFEFF)) + "1\r\n00:00:01,000 --> 00:00:03,500\r\n A \r\n\r\n2\r\n00:00:04,000 --> 00:00:05,000\r\nB\r\n"
            << "[00:01.00]A\n[00:04.00]B" << true;
        // Nothing the user wrote is lost: lines before the first cue stay
        // without a stamp, and a number that is lyrics stays.
        QTest::newRow("lines before the first cue, a number as lyrics")
            << "My song\n1\n00:00:01,000 --> 00:00:03,500\n99\n\n2\n00:00:04,000 --> 00:00:05,000\nB"
            << "My song\n[00:01.00]99\n[00:04.00]B" << false;
        // A hand-edited text mixing both separators: each cue's text under
        // its own start.
        QTest::newRow("a cue with dots before the milliseconds")
            << "1\n00:00:01,000 --> 00:00:03,500\nHello\n\n2\n00:00:05.500 --> 00:00:07.000\nWorld\n\n"
               "3\n00:00:08,000 --> 00:00:09.250\nEnd\n"
            << "[00:01.00]Hello\n[00:05.50]World\n[00:08.00]End" << true;
        // LRC has no use for a stamp without words, so such cues leave no line behind.
        QTest::newRow("cues without text") << "1\n00:00:01,000 --> 00:00:03,500\n\n2\n00:00:04,000 --> 00:00:05,000\n"
                                           << "" << false;
    }

    // Compares the text first, then converts it back and counts the cues, and lastly lets ffmpeg
    // make LRC from the same SubRip text where the row says the two agree.
    void srtToLrc()
    {
        QFETCH(QString, srt);
        QFETCH(QString, expected);
        QFETCH(bool, likeFfmpeg);

        const QString lrc = convertSrtToSyncedLrc(srt);
        QCOMPARE(lrc, expected);
        if (!expected.isEmpty()) {
            // Back to SubRip: the same number of cues, at the same starts.
            const QString again = convertSyncedLrcToSrt(lrc);
            const QStringList lines = lrc.split('\n');
            // In the texts made here a line starting with a bracket is a stamped line. My song has
            // no stamp, gives no cue on the way back and is not counted.
            const auto stamped = std::count_if(lines.cbegin(), lines.cend(),
                                               [](const QString &line) { return line.startsWith('['); });
            QCOMPARE(again.count(QStringLiteral(" --> ")), int(stamped));
        }
        if (!likeFfmpeg)
            return;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cues.srt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(srt.toUtf8());
        out.close();
        QProcess ffmpeg;
        ffmpeg.start(tool(QStringLiteral("ffmpeg")),
                     {"-v", "error", "-i", file, "-f", "lrc", "-"});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(ffmpeg.readAllStandardOutput()).split('\n')) {
            // ffmpeg's LRC writer puts tag lines naming the program before the cues; they and the
            // empty lines are left out so that just the stamped lines are compared.
            if (!line.isEmpty() && !line.startsWith(QLatin1String("[re:")) && !line.startsWith(QLatin1String("[ve:")))
                lines << line;
        }
        QCOMPARE(lrc, lines.join('\n'));
    }

    // What the conversion makes is itself recognised as SubRip and no longer
    // as LRC.
    void convertedTextIsSubRip()
    {
        // Two lines are needed here, since isSrtLyrics does not take a single cue for SubRip.
        const QString srt = convertSyncedLrcToSrt(QStringLiteral("[00:01.00]Hello\n[00:03.50]World"));
        QVERIFY(isSrtLyrics(srt));
        QVERIFY(!isSyncedLyrics(srt));
    }
};

SONGVANE_TEST_MAIN(TestLyricTextFormats)
#include "tst_lyrictextformats.moc"
