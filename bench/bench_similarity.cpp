// The similarity of two texts: the tag-metadata search scores every
// candidate's title, artist and album of every file against the file's own,
// so one call must stay cheap. Two 200-character texts, equal and unequal in
// length, plus a short title against a long one.
#include "lyrics/metadata/Similarity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString text(QRandomGenerator &random, int length)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz     ");
    QString result;
    for (int i = 0; i < length; ++i)
        result += letters.at(random.bounded(letters.size()));
    return result;
}

// Median time per call in microseconds.
double perCall(const QString &a, const QString &b, int calls)
{
    std::vector<double> runs;
    volatile double sink = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < calls; ++i)
            sink = sink + text_similarity(a, b);
        runs.push_back(double(clock.nsecsElapsed()) / 1000.0 / calls);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QRandomGenerator random(42);
    const QString a = text(random, 200);
    const QString b = text(random, 200);
    const QString shorter = text(random, 150);
    const QString title = text(random, 20);

    std::printf("bench_similarity: median of 7 runs\n");
    std::printf("bench_similarity: 200 vs 200 characters: %.2f us per call\n", perCall(a, b, 2000));
    std::printf("bench_similarity: 150 vs 200 characters: %.2f us per call\n", perCall(shorter, b, 200));
    std::printf("bench_similarity: 20 vs 200 characters: %.2f us per call\n", perCall(title, b, 2000));
    return 0;
}
