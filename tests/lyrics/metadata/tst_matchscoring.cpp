// The similarity of two texts and the rankings built on it.
#include "lyrics/metadata/ID3Matching.h"
#include "lyrics/metadata/Similarity.h"
#include "tests/support/TestEnvironment.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

// The definition written out literally: every window, each with its own
// longest-common-subsequence table.
int lcs(const QByteArray &a, const QByteArray &b)
{
    // The extra row and column stand for the empty prefix and stay 0, so the recurrence can look
    // back from index 1 without a bounds check.
    std::vector<std::vector<int>> table(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1), 0));
    for (int i = 1; i <= a.size(); ++i)
        for (int j = 1; j <= b.size(); ++j)
            table[size_t(i)][size_t(j)] = a[i - 1] == b[j - 1]
                                              ? table[size_t(i - 1)][size_t(j - 1)] + 1
                                              : std::max(table[size_t(i - 1)][size_t(j)], table[size_t(i)][size_t(j - 1)]);
    return table[size_t(a.size())][size_t(b.size())];
}

// Slides the windows over t only, so s must not be empty and must not be longer than t. Each
// window w scores 200 * lcs / (m + size of w), and the best score wins.
double referenceOneWay(const QByteArray &s, const QByteArray &t)
{
    const int m = s.size();
    QList<QByteArray> windows;
    // Windows of the full length m; for sizes 4 and 8 there are five of them.
    for (int start = 0; start + m <= t.size(); ++start)
        windows << t.mid(start, m);
    // Windows cut short by either end of t, with lengths 1 to m - 1. They can win because a
    // shorter window lowers the divisor.
    for (int length = 1; length < m; ++length)
        windows << t.left(length) << t.right(length);
    double best = 0.0;
    for (const QByteArray &w : windows)
        best = std::max(best, 100.0 * 2 * lcs(s, w) / (m + w.size()));
    return best;
}

double reference(const QByteArray &a, const QByteArray &b)
{
    // The empty cases go first, since an empty text would leave no windows to compare.
    if (a.isEmpty() && b.isEmpty())
        return 100.0;
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    // With equal lengths neither text is the natural one to slide, and the two directions can
    // differ, so the better one counts.
    if (a.size() == b.size())
        return std::max(referenceOneWay(a, b), referenceOneWay(b, a));
    return a.size() < b.size() ? referenceOneWay(a, b) : referenceOneWay(b, a);
}

// The letters run from 'a' over the given number of characters; a small alphabet makes common
// subsequences frequent.
QByteArray randomText(QRandomGenerator &random, int length, int letters)
{
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text.append(char('a' + random.bounded(letters)));
    return text;
}

// The path plays no part in the expected ranking; the tests use it as a label to tell otherwise
// equal candidates apart.
ID3Info record(const QString &title, const QString &artist, const QString &album, const QString &path = QString())
{
    ID3Info info;
    info.title = title;
    info.artist = artist;
    info.album = album;
    info.path = path;
    return info;
}

} // namespace

// Checks the scores from the bottom up: fixed similarity values, the fast computation against the
// slow one above, the coarse match score, and finally the two functions that choose a best
// candidate.
class TestMatchScoring : public QObject
{
    Q_OBJECT

private slots:
    void similarity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<double>("expected");

        QTest::newRow("first empty") << "" << "abc" << 0.0;
        QTest::newRow("second empty") << "abc" << "" << 0.0;
        QTest::newRow("both empty") << "" << "" << 100.0;
        QTest::newRow("substring") << "bc" << "abcd" << 100.0;
        // The arguments may come in either order; the shorter text is the one searched for.
        QTest::newRow("substring, longer first") << "xx love yy" << "love" << 100.0;
        QTest::newRow("nothing shared") << "abc" << "xyz" << 0.0;
        QTest::newRow("no case folding") << "hello" << "HELLO" << 0.0;
        // Full-length windows alone give 50 ("xbcy"); the prefix "xbc" gives 2·2/7.
        QTest::newRow("window cut short at the end") << "abcd" << "xbcy" << 400.0 / 7;
        // The full window shares the four bytes "abde", giving 2·4/10. The shorter windows stay
        // lower, for example "abxd" with 2·3/9.
        QTest::newRow("one byte differs") << "abcde" << "abxde" << 80.0;
        // The best full window "zabc" gives 75, the suffix "abc" 2·3/7.
        QTest::newRow("suffix window") << "abcd" << "zzzzzabc" << 600.0 / 7;
        // The mirror image of the row above: the full window "bcdz" gives 75, the prefix "bcd"
        // 2·3/7.
        QTest::newRow("prefix window") << "abcd" << "bcdzzzzz" << 600.0 / 7;
        // Equal lengths compare both ways; each way a one-byte window wins.
        QTest::newRow("equal lengths") << "ab" << "ba" << 200.0 / 3;
        // "é" is C3 A9 and "è" C3 A8: they share their first byte.
        QTest::newRow("multi-byte character as bytes") << QStringLiteral("\u00e9") << QStringLiteral("\u00e8")
                                                       << 200.0 / 3;
        // Each of these characters takes three bytes, so a six-byte window covers the shorter text
        // exactly.
        QTest::newRow("multi-byte substring") << QStringLiteral("\u6674\u5929")
                                              << QStringLiteral("\u5468\u6770\u4f26 \u6674\u5929") << 100.0;
    }

    void similarity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(double, expected);
        // Values such as 400/7 have no exact binary form, so a small tolerance takes the place of
        // equality.
        QVERIFY2(qAbs(text_similarity(a, b) - expected) < 1e-9,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(text_similarity(a, b)).arg(expected)));
    }

    // The fast computation agrees with the definition written out, also for
    // texts longer than one machine word of the bit-parallel table.
    void similarityAgreesWithDefinition()
    {
        // The fixed seed produces the same texts in each run, so a failure can be repeated.
        QRandomGenerator random(20261212);
        for (int round = 0; round < 600; ++round) {
            const int letters = 2 + random.bounded(4);
            // The bound is exclusive: 500 rounds use 0 to 11 bytes, the last 100 up to 149. Length
            // 0 can occur, which brings in the empty cases, and the long texts pass the 64 bits of
            // a machine word.
            const QByteArray a = randomText(random, random.bounded(round < 500 ? 12 : 150), letters);
            const QByteArray b = randomText(random, random.bounded(round < 500 ? 12 : 150), letters);
            const double expected = reference(a, b);
            const double actual = partial_ratio(a, b);
            QVERIFY2(qAbs(actual - expected) < 1e-9,
                     qPrintable(QStringLiteral("'%1' '%2': %3 instead of %4")
                                    .arg(QString::fromLatin1(a), QString::fromLatin1(b))
                                    .arg(actual)
                                    .arg(expected)));
        }
    }

    void calculateMatchScore_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // Case, spaces and punctuation are removed before comparing. Equal remainders score 3, one
        // containing the other 2, and unrelated texts 0.
        QTest::newRow("equal once reduced") << "Hello, World!" << "helloworld" << 3;
        QTest::newRow("one contains the other") << "Hello" << "hello world" << 2;
        QTest::newRow("either direction") << "hello world" << "Hello" << 2;
        // An empty text is formally contained in any other, so it has to be ruled out before the
        // containment test to score 0 and not 2.
        QTest::newRow("first empty") << "" << "anything" << 0;
        QTest::newRow("second empty") << "anything" << "" << 0;
        // Nothing is left after the reduction, so this must count as empty too.
        QTest::newRow("only punctuation") << "?!-" << "abc" << 0;
        QTest::newRow("different") << "abc" << "xyz" << 0;
        QTest::newRow("other scripts kept") << QStringLiteral("\u5468\u6770\u4f26 - \u6674\u5929")
                                            << QStringLiteral("\u6674\u5929") << 2;
        // The accented letter is kept as a letter, while the capital and the exclamation mark make
        // no difference.
        QTest::newRow("accented letters") << QStringLiteral("Caf\u00e9") << QStringLiteral("caf\u00e9!") << 3;
    }

    void calculateMatchScore()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(id3::calculateMatchScore(a, b), expected);
    }

    void matcheBestID3()
    {
        // Without candidates a default record comes back, and its id of -1 tells the caller that
        // nothing was chosen.
        const ID3Info none = id3::matcheBestID3(record("Song", "Alice", "Album"), {});
        QCOMPARE(none.id, -1);
        QCOMPARE(none.title, QString());
        QCOMPARE(none.state, StateMissing);

        // The artist weighs 0.5, the title 0.3: a matching artist beats a
        // matching title.
        const ID3Info info = record("Song", "Alice", "Album");
        // Both candidates have an empty album, so only title and artist can decide.
        QCOMPARE(id3::matcheBestID3(info, {record("Song", "Bob", ""), record("Other", "Alice", "")}).title,
                 QStringLiteral("Other"));
        // The album decides between otherwise equal candidates.
        QCOMPARE(id3::matcheBestID3(info, {record("Song", "Alice", "Live"), record("Song", "Alice", "Album")}).album,
                 QStringLiteral("Album"));
        // Equal scores keep the first.
        QCOMPARE(id3::matcheBestID3(info, {record("Song", "Alice", "Album", "first"),
                                           record("Song", "Alice", "Album", "second")})
                     .path,
                 QStringLiteral("first"));
        // Even a candidate that matches nothing is better than none.
        QCOMPARE(id3::matcheBestID3(info, {record("zzz", "qqq", "jjj", "only")}).path, QStringLiteral("only"));
    }

    void matcheBestText()
    {
        // An empty list gives an empty string.
        QCOMPARE(id3::matcheBestText(QStringLiteral("love"), {}), QString());
        QCOMPARE(id3::matcheBestText(QStringLiteral("love"), {QStringLiteral("xyz"), QStringLiteral("I love you")}),
                 QStringLiteral("I love you"));
        // Both candidates contain the whole word and tie, so the first one is kept.
        QCOMPARE(id3::matcheBestText(QStringLiteral("love"), {QStringLiteral("lovely"), QStringLiteral("glove")}),
                 QStringLiteral("lovely"));
        // There is no minimum score: a candidate that shares nothing is still returned, so a
        // caller that needs a real match must check the similarity itself.
        QCOMPARE(id3::matcheBestText(QStringLiteral("love"), {QStringLiteral("qqq")}), QStringLiteral("qqq"));
    }
};

SONGVANE_TEST_MAIN(TestMatchScoring)
#include "tst_matchscoring.moc"
