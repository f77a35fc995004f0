/*
 * Checks the text helpers of core/Formatting.h against exact expected strings. Most slots come in
 * pairs: the _data slot fills a table, and Qt Test runs the slot of the same name once per row,
 * fetching the cells by column name. The rows crowd around the edges where a result changes form,
 * such as a unit, a length limit or an hour. The font and widget tests have no fixed pixel numbers
 * to compare with; they measure with format_text_width and derive the expectation from that, so
 * they hold whatever font is installed.
 */
#include "core/Formatting.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>

#include <climits>

class TestFormatting : public QObject
{
    Q_OBJECT

private slots:
    // The dash flag matters for zero and negative sizes only: one byte with the flag set is still
    // "1B". The other rows sit on both sides of each change of unit.
    void sizes_data()
    {
        QTest::addColumn<qlonglong>("size");
        QTest::addColumn<bool>("dash");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero with dash") << 0LL << true << "--";
        QTest::newRow("zero") << 0LL << false << "0B";
        QTest::newRow("negative with dash") << -5LL << true << "--";
        QTest::newRow("negative") << -5LL << false << "-5B";
        QTest::newRow("one byte with dash") << 1LL << true << "1B";
        QTest::newRow("largest bytes") << 1023LL << false << "1023B";
        QTest::newRow("one KB") << 1024LL << false << "1.00KB";
        QTest::newRow("one and a half KB") << 1536LL << false << "1.50KB";
        // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, which two decimals turn
        // into 1024.00, yet the unit stays KB.
        QTest::newRow("largest KB rounds up") << 1048575LL << false << "1024.00KB";
        QTest::newRow("one MB") << 1048576LL << false << "1.00MB";
        QTest::newRow("largest MB rounds up") << 1073741823LL << false << "1024.00MB";
        QTest::newRow("one GB") << 1073741824LL << false << "1.00GB";
        // GB is the largest unit, so 5 TB reads as 5 * 1024 GB. The leading 5LL makes the whole
        // product 64 bits wide; in int it would overflow.
        QTest::newRow("five TB stays GB") << 5LL * 1024 * 1024 * 1024 * 1024 << true << "5120.00GB";
        // 2^63 bytes divided by 2^30 is 2^33, or 8589934592; the missing one byte is lost in
        // rounding.
        QTest::newRow("largest value") << LLONG_MAX << false << "8589934592.00GB";
    }

    void sizes()
    {
        QFETCH(qlonglong, size);
        QFETCH(bool, dash);
        QFETCH(QString, expected);
        QCOMPARE(format_size_string(size, dash), expected);
    }

    // Each row holds both spellings of one duration. Negative input counts as zero, and the hour
    // field appears from 3600 seconds on.
    void durations_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("units");
        QTest::newRow("negative") << -1 << "00:00" << "00m00s";
        QTest::newRow("zero") << 0 << "00:00" << "00m00s";
        QTest::newRow("seconds") << 59 << "00:59" << "00m59s";
        QTest::newRow("minutes") << 61 << "01:01" << "01m01s";
        QTest::newRow("last before an hour") << 3599 << "59:59" << "59m59s";
        QTest::newRow("one hour") << 3600 << "01:00:00" << "01h00m00s";
        QTest::newRow("mixed") << 3661 << "01:01:01" << "01h01m01s";
        // Two digits are a minimum for the hours, not a limit: 360000 / 3600 is 100.
        QTest::newRow("three-digit hours") << 360000 << "100:00:00" << "100h00m00s";
        // 596523 hours are 2147482800 seconds; the 847 left of INT_MAX are 14 minutes and 7
        // seconds.
        QTest::newRow("largest") << INT_MAX << "596523:14:07" << "596523h14m07s";
    }

    void durations()
    {
        QFETCH(int, seconds);
        QFETCH(QString, clock);
        QFETCH(QString, units);
        QCOMPARE(format_duration_string(seconds), clock);
        QCOMPARE(format_duration_string_use_hms(seconds), units);
    }

    void pathNames_data()
    {
        // One character but two UTF-16 units, so it takes two of the 128 units a name may have.
        const QString grin = QStringLiteral("\U0001F600");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash") << "a/b" << "a b";
        // The slash becomes a blank and its two neighbours stay, which makes three. White space is
        // therefore simplified before the replacement, not after it.
        QTest::newRow("blanks kept around a slash") << "a / b" << "a   b";
        QTest::newRow("leading hash") << "#tag" << " tag";
        QTest::newRow("white space simplified first") << "  x \t\n y  " << "x y";
        QTest::newRow("underscore") << "my_song" << "my song";
        // Thirteen forbidden characters give thirteen blanks: the result is neither trimmed nor
        // empty.
        QTest::newRow("only forbidden") << "#_%'|><\"?*:/\\" << QString(13, QLatin1Char(' '));
        QTest::newRow("kept characters") << QStringLiteral("A-b.c (d) [e] & \u00e9\u6f22") << QStringLiteral("A-b.c (d) [e] & \u00e9\u6f22");
        QTest::newRow("face holding back tears") << QStringLiteral("a\U0001F979b") << "a b";
        QTest::newRow("other emoji kept") << QStringLiteral("a") + grin << QStringLiteral("a") + grin;
        QTest::newRow("long title") << QString(200, QLatin1Char('x')) << QString(128, QLatin1Char('x'));
        // 126 units and the pair make exactly 128, so the pair stays and only "yy" is cut.
        QTest::newRow("pair ends at the limit") << QString(126, QLatin1Char('x')) + grin + "yy"
                                                << QString(126, QLatin1Char('x')) + grin;
        // Unit 128 would be the high half of the pair: the whole pair goes.
        QTest::newRow("pair across the limit") << QString(127, QLatin1Char('x')) + grin + "yy"
                                               << QString(127, QLatin1Char('x'));
        // The face is replaced before the cut: 127 units and one blank fit into 128. Cutting first
        // would drop the pair and leave 127 units without the blank.
        QTest::newRow("tears face counts as one blank") << QString(127, QLatin1Char('x')) + QStringLiteral("\U0001F979")
                                                        << QString(127, QLatin1Char('x')) + ' ';
    }

    void pathNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(format_path_name_string(title), expected);
    }

    // Wherever the pairs fall, the cut name is valid UTF-16 within the limit.
    void pathNameNeverSplitsPairs()
    {
        // Three pairs follow the lead, so the limit falls before, between, inside and after them
        // as it grows. At 118 the title has 124 units and is not cut; at 123 the third pair
        // straddles the limit.
        for (int lead = 118; lead < 134; ++lead) {
            const QString title = QString(lead, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600\U00010348\U0001F600");
            const QString name = format_path_name_string(title);
            QVERIFY2(name.isValidUtf16(), qPrintable(QString::number(lead)));
            QVERIFY(name.size() <= 128);
            // Keeping a pair whole costs at most one unit, hence 127; a shorter title must come
            // back in full.
            QVERIFY(name.size() >= qMin(127, title.size()));
            QVERIFY(title.startsWith(name));
        }
    }

    // An empty path stays empty, since a slash added to it would name the root directory. Other
    // paths end in one slash after the conversion, whichever kind they ended in before.
    void dirPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("backslashes") << "C:\\Music\\Pop" << "C:/Music/Pop/";
        QTest::newRow("already ends with slash") << "/home/u/Music/" << "/home/u/Music/";
        QTest::newRow("ends with backslash") << "\\\\server\\share\\" << "//server/share/";
        // Only backslashes and the end are touched; the path is not normalised as QDir::cleanPath
        // would do.
        QTest::newRow("doubled slashes stay") << "/a//b" << "/a//b/";
    }

    void dirPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(format_dir_path(path), expected);
    }

    // Three functions share this table; the first column names the one a row is for, and
    // plainTexts() sends any name but "sql" and "search" to removeSpacesBeforeSlashes.
    void plainTexts_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sql plain") << "sql" << "no quotes" << "no quotes";
        QTest::newRow("sql one") << "sql" << "it's" << "it''s";
        QTest::newRow("sql two in a row") << "sql" << "''" << "''''";
        // Only the single quote is doubled. The LIKE wildcards % and _ pass through unchanged.
        QTest::newRow("sql others kept") << "sql" << "a\"b\\c%_" << "a\"b\\c%_";
        // Removing the star leaves the blanks on both its sides, so simplifying comes first here
        // too.
        QTest::newRow("search blanks around removed") << "search" << "a * b" << "a  b";
        QTest::newRow("search simplified") << "search" << "  what/is:this? \t" << "what/is:this?";
        QTest::newRow("search all seven") << "search" << "x\\*\"<>|'y" << "xy";
        QTest::newRow("search others kept") << "search" << "#_%&:/?" << "#_%&:/?";
        QTest::newRow("slashes example") << "slashes" << "a /b / c" << "a/b/ c";
        QTest::newRow("slashes none") << "slashes" << "no slash  " << "no slash  ";
        QTest::newRow("slashes only blanks before") << "slashes" << "  /" << "/";
        // Only blanks are removed before a slash, not other white space.
        QTest::newRow("slashes tab kept") << "slashes" << "a\t/b" << "a\t/b";
        QTest::newRow("slashes several") << "slashes" << "a  //  /" << "a///";
        QTest::newRow("slashes non-ASCII") << "slashes" << QStringLiteral("\u00e9  /\U0001F600 /") << QStringLiteral("\u00e9/\U0001F600/");
    }

    void plainTexts()
    {
        QFETCH(QString, function);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (function == QLatin1String("sql"))
            QCOMPARE(format_sqlite_text(text), expected);
        else if (function == QLatin1String("search"))
            QCOMPARE(format_search_text(text), expected);
        else
            QCOMPARE(removeSpacesBeforeSlashes(text), expected);
    }

    void tooltip()
    {
        const QString opening = QStringLiteral(
            "<html><head/><body><p><span style=\" font-family:'PingFangSC-Regular','Open Sans','Arial'; "
            "font-size:12pt; color:#333333;\">");
        // Pins the literal above itself, so that a blank lost where its two pieces join is
        // noticed.
        QCOMPARE(opening.size(), 122);
        // The text goes in unescaped: its tags and its ampersand reach the tooltip as rich text.
        QCOMPARE(format_tooltip_text(QStringLiteral("<b>a & b</b>")),
                 opening + QStringLiteral("<b>a & b</b></span></p></body></html>"));
    }

    void elide()
    {
        QFont font;
        font.setPixelSize(14);
        const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
        const int full = format_text_width(text, font);
        // With a width of zero the comparisons with full / 2 below would say nothing.
        QVERIFY(full > 0);
        QCOMPARE(format_elide_text(text, font, full + 10), text);
        QCOMPARE(format_middle_elide_text(text, font, full + 10), text);

        const QString right = format_elide_text(text, font, full / 2);
        const QString middle = format_middle_elide_text(text, font, full / 2);
        QVERIFY(right.endsWith(QChar(0x2026)));
        // The ellipsis U+2026 is a single UTF-16 unit, so chopping one leaves the kept start of
        // the text.
        QVERIFY(text.startsWith(right.chopped(1)));
        QVERIFY(middle.contains(QChar(0x2026)) && !middle.endsWith(QChar(0x2026)));
        QVERIFY(middle.endsWith(QLatin1String("dog")));
        QVERIFY(format_text_width(right, font) <= full / 2);
        QVERIFY(format_text_width(middle, font) <= full / 2);
    }

    void widgetWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("wider");
        QTest::newRow("narrow text gets the minimum") << "i" << 200 << 8 << false;
        QTest::newRow("wide text gets its width and padding") << "A rather long button caption" << 10 << 8 << true;
        QTest::newRow("no padding") << "A rather long button caption" << 10 << 0 << true;
    }

    void widgetWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, minimum);
        QFETCH(int, padding);
        QFETCH(bool, wider);
        QLabel label;
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        const int textWidth = format_text_width(text, font);
        // Confirms the row's assumption about the font first, so a font with unusual widths fails
        // here and not in the width checks.
        QCOMPARE(textWidth > minimum, wider);

        reset_widget_width(text, minimum, &label, padding);
        // Padding counts on both sides, 2 * 8 = 16 pixels, but is not added to the minimum. Equal
        // minimum and maximum widths below mean that the width is fixed.
        const int expected = wider ? textWidth + 2 * padding : minimum;
        QCOMPARE(label.minimumWidth(), expected);
        QCOMPARE(label.maximumWidth(), expected);
    }

    // A text exactly as wide as the minimum does not count as wider, so the 16 pixels of padding
    // stay out. The last call shows that a null widget is accepted.
    void widgetWidthAtTheMinimum()
    {
        QLabel label;
        const QString text = QStringLiteral("caption");
        const int textWidth = format_text_width(text, label.font());
        reset_widget_width(text, textWidth, &label, 8);
        QCOMPARE(label.maximumWidth(), textWidth);
        reset_widget_width(text, 10, nullptr, 8);
    }
};

SONGVANE_TEST_MAIN(TestFormatting)
#include "tst_formatting.moc"
