// Taking links out of a large paste: the paste-link dialog runs
// format_urls_text over whatever the user pastes. The download library's
// answers come from a table of constant-time stand-ins, so the figures are
// this code's own work.
#include "core/LinkHelpers.h"
#include "app/Startup.h"
#include "engine/Quarrioutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Looks for "/playlist?" anywhere in the link, so it says 1 only for the links that link() builds
// for ids with id % 40 == 7.
int answerList(const char *url)
{
    return std::strstr(url, "/playlist?") ? 1 : 0;
}

// The '&' matters: a playlist link carries "?list=" and gives 0 here, so no link of this paste is
// both list and mixed.
int answerMixed(const char *url)
{
    return std::strstr(url, "&list=") ? 1 : 0;
}

// Of every 40 ids one is a list, one is mixed and 38 are single links with percent escapes. Id 47
// gives playlist?list=PL47; id 61 gives watch?v=61&list=PL9, as 61 % 13 is 9.
QString link(int id)
{
    const QString number = QString::number(id);
    if (id % 40 == 7)
        return QStringLiteral("https://media.example.com/playlist?list=PL") + number;
    if (id % 40 == 21)
        return QStringLiteral("https://media.example.com/watch?v=") + number
               + QStringLiteral("&list=PL") + QString::number(id % 13);
    return QStringLiteral("https://media.example.com/watch?v=") + number + QStringLiteral("&t=")
           + QString::number(id % 60) + QStringLiteral("s&q=a%20b%2Fc");
}

// Every tenth link repeats an earlier one; a few are list and mixed links.
QString paste(int count)
{
    const QStringList separators{QStringLiteral("\n"), QStringLiteral(" "), QStringLiteral("|"),
                                 QStringLiteral(","), QStringLiteral("\uFF0C"),
                                 QStringLiteral("\r\n"), QStringLiteral("; ")};
    QString text;
    // Index 19 writes link(14) again, five places after the first. Repeated ids end in 4 and
    // replaced ones in 9, so neither is ever a list or mixed link: 5000 links hold 125 of each.
    for (int i = 0; i < count; ++i)
        text += link(i % 10 == 9 ? i - 5 : i) + separators.at(i % separators.size());
    return text;
}

// Only work() is inside the timed span. `runs` must be at least 1; with 15 runs the result is the
// eighth smallest time.
template <typename F>
double medianMs(int runs, F &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QuarrioFunctions library;
    library.isSearchlistUrl = answerList;
    library.isSearchMixedUlr = answerMixed;
    // The table is a local of main and so outlives every measured call below.
    Quarrioutil::setLibraryFunctions(&library);
    Quarrioutil wrapper;
    connectCoreToDownloadLibrary();

    const int count = 5000;
    const QString text = paste(count);
    const int runs = 15;

    int single = 0;
    const double firstListMs = medianMs(runs, [&] {
        QString first;
        // Overwritten in each run, so the figure printed is one run's count and not a sum.
        single = format_urls_text(text, &first).size();
    });
    int lists = 0, mixed = 0;
    const double threeWayMs = medianMs(runs, [&] {
        // New lists for each run, so that links don't pile up from one run to the next and the
        // counts stay those of one paste.
        QStringList listUrls, mixedUrls;
        format_urls_text(text, listUrls, mixedUrls);
        lists = listUrls.size();
        mixed = mixedUrls.size();
    });
    // The result is dropped; only the time is reported.
    const double keepAllMs = medianMs(runs, [&] { format_urls_text_keepall(text); });

    std::printf("bench_links: paste of %d links (%d characters), median of %d runs\n", count,
                int(text.size()), runs);
    std::printf("bench_links: format_urls_text(text, first): %.2f ms (%d single links)\n",
                firstListMs, single);
    std::printf("bench_links: format_urls_text(text, lists, mixed): %.2f ms (%d list, %d mixed)\n",
                threeWayMs, lists, mixed);
    std::printf("bench_links: format_urls_text_keepall: %.2f ms\n", keepAllMs);
    return 0;
}
