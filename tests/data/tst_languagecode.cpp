// The subtitle language table and the choice of a subtitle language from
// the system's language.
#include "data/LanguageCode.h"
#include "tests/support/TestEnvironment.h"

#include <QSet>

class TestLanguageCode : public QObject
{
    Q_OBJECT

private slots:
    // systemLanguage() changes the default locale of the whole process. Without this reset the
    // next test or data row would start with the language of the one before it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void tableRowsTheDropDownsRelyOn()
    {
        auto row = [](int i) {
            return QStringList{LanguageCode[i][LanguageCodeName], LanguageCode[i][LanguageCodeCode],
                               LanguageCode[i][LanguageCodeQtLanguage]};
        };
        // The three columns are compared as one list, so a row that has moved or whose number has
        // changed fails here, not just one with a wrong name. A "0" in the last column, as in row
        // 64, means the row has no Qt language number.
        QCOMPARE(row(0), (QStringList{"None", "none", "0"}));
        QCOMPARE(row(1), (QStringList{"English", "en", "31"}));
        QCOMPARE(row(27), (QStringList{"Catalan, Valencian", "ca", "24"}));
        QCOMPARE(row(31), (QStringList{"Chinese", "zh", "25"}));
        QCOMPARE(row(54), (QStringList{"German", "de", "42"}));
        QCOMPARE(row(64), (QStringList{"Hungarian", "hu", "0"}));
        QCOMPARE(row(164), (QStringList{"Tonga (Tonga Islands)", "to", "123"}));
        QCOMPARE(row(170), (QStringList{"Uighur, Uyghur", "ug", "128"}));
        QCOMPARE(row(184), (QStringList{"Zulu", "zu", "140"}));
    }

    void codesAndNumbersAreUnique()
    {
        // Duplicates collapse in a set, so a repeated code or number shows up below as a size that
        // falls short of the row count.
        QSet<QString> codes;
        QSet<int> numbers;
        int unmatched = 0;
        for (const auto &row : LanguageCode) {
            QVERIFY2(!row[LanguageCodeName].isEmpty(), qPrintable(row[LanguageCodeCode]));
            codes.insert(row[LanguageCodeCode]);
            // toInt() also returns 0 for text that is no number, and 0 is a legal entry here. The
            // flag tells the two apart.
            bool ok = false;
            const int number = row[LanguageCodeQtLanguage].toInt(&ok);
            QVERIFY2(ok, qPrintable(row[LanguageCodeName]));
            if (number == 0)
                ++unmatched;
            else
                numbers.insert(number);
        }
        QCOMPARE(codes.size(), kLanguageCodeRows);
        QCOMPARE(unmatched, 56);
        // Rows with 0 were left out of the set, so the remaining rows must each contribute a
        // number of their own.
        QCOMPARE(numbers.size(), kLanguageCodeRows - unmatched);
    }

    // Each number is the Qt language whose locale has the row's code, so a
    // system in that language gets subtitles in it. Languages Qt has no
    // locale data for name no locale and are not checked.
    void numbersNameTheLanguageOfTheirCode()
    {
        for (const auto &row : LanguageCode) {
            const int number = row[LanguageCodeQtLanguage].toInt();
            if (number == 0)
                continue;
            // For a language without data QLocale falls back to the default locale, which
            // cleanup() has set to C after an earlier test. The next check skips such rows.
            const QLocale locale(static_cast<QLocale::Language>(number));
            if (locale.language() == QLocale::C)
                continue;
            const QString name = locale.name();
            // The underscore keeps a short code from matching a longer one: "fi" must not accept
            // "fil_PH", which starts with "fi" but not with "fi_".
            QVERIFY2(name == row[LanguageCodeCode] || name.startsWith(row[LanguageCodeCode] + QLatin1Char('_')),
                     qPrintable(QStringLiteral("%1: %2 is %3").arg(row[LanguageCodeName]).arg(number).arg(name)));
        }
    }

    void systemLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Tells a match from the fallback where the code alone cannot: "en_US" and "C" both give
        // "en", but just the first is announced with a debug message.
        QTest::addColumn<bool>("logged");

        QTest::newRow("German") << "de_DE" << "de" << true;
        QTest::newRow("Swiss German") << "de_CH" << "de" << true;
        QTest::newRow("simplified Chinese") << "zh_CN" << "zh" << true;
        QTest::newRow("traditional Chinese") << "zh_Hant_TW" << "zh" << true;
        QTest::newRow("Hong Kong Chinese") << "zh_HK" << "zh" << true;
        QTest::newRow("English") << "en_US" << "en" << true;
        QTest::newRow("Brazilian Portuguese") << "pt_BR" << "pt" << true;
        QTest::newRow("Norwegian Bokmal") << "nb_NO" << "nb" << true;
        QTest::newRow("Zulu, the last row") << "zu_ZA" << "zu" << true;
        QTest::newRow("Hungarian (row without a number)") << "hu_HU" << "en" << false;
        QTest::newRow("Cornish (row without a number)") << "kw_GB" << "en" << false;
        QTest::newRow("Belarusian (row without a number)") << "be_BY" << "en" << false;
        QTest::newRow("Filipino (no row)") << "fil_PH" << "en" << false;
        QTest::newRow("C locale") << "C" << "en" << false;
    }

    void systemLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QFETCH(bool, logged);

        if (logged)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[SystemLocaleLanguage] ") + expected));
        QCOMPARE(systemLocaleLanguage(QLocale(locale)), expected);

        // Without an argument it asks the default locale.
        QLocale::setDefault(QLocale(locale));
        // One ignoreMessage() call covers one message and fails the test if it does not come, so
        // it is repeated ahead of the second lookup.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[SystemLocaleLanguage] ") + expected));
        QCOMPARE(systemLocaleLanguage(), expected);
    }
};

SONGVANE_TEST_MAIN(TestLanguageCode)
#include "tst_languagecode.moc"
