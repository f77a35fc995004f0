// The file table after an import: building 5,001 rows from the match store
// (addAllItemWidget, a few rows per turn of the event loop, until all are
// there), then scrolling the whole table from top to bottom after its first
// paint, twice, counting the cover files read. Every record has a cover file
// of its own, made from imported fixture files, so the first scroll reads
// each cover once (off the GUI thread), as its row is first painted; the
// second scroll must read none.
#include "lyrics/ID3DataManage.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/FileTableRecords.h"
#include "workspace/CoverThumbnails.h"
#include "workspace/TableTitleDelegate.h"
#include "workspace/TableWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kTemplates = 20;

// Lets the event loop run until the covers asked for are decoded.
void waitForCovers()
{
    while (CoverThumbnails::instance()->isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// Lets the event loop run until every row is built.
void waitForRows(TableWidget &table)
{
    while (table.isBuildingRows())
        QCoreApplication::processEvents();
}
const int kRounds = 3;

struct ScrollFigures {
    double seconds = 0;
    int steps = 0;
    int coverReads = 0;
};

ScrollFigures scrollThrough(TableWidget &table)
{
    QTableWidget *view = table.findChild<QTableWidget *>();
    QScrollBar *bar = view->verticalScrollBar();
    ScrollFigures figures;
    const int readsBefore = TableTitleDelegate::coverFileReads();
    QElapsedTimer timer;
    timer.start();
    for (int value = bar->minimum();; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        view->viewport()->grab();
        ++figures.steps;
        if (value >= bar->maximum())
            break;
    }
    waitForCovers();
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.coverReads = TableTitleDelegate::coverFileReads() - readsBefore;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    const QList<ID3Info *> templates = FileTableRecords::importSongs(dir.path(), kTemplates);
    if (templates.size() != kTemplates) {
        std::fprintf(stderr, "import of the fixture files failed\n");
        return 1;
    }
    QDir(dir.path()).mkpath(QStringLiteral("covers"));
    TableWidget loader;
    for (int i = 0; i < TableWidget::kMaxRecords + 1; ++i) {
        ID3Info *record = FileTableRecords::copyOf(*templates[i % kTemplates], i, i + 1);
        record->localCover = dir.filePath(QStringLiteral("covers/%1.jpg").arg(i));
        QFile::copy(templates[i % kTemplates]->localCover, record->localCover);
        const int before = ID3DataManage::instance()->size();
        loader.addItemWidget(record);
        if (ID3DataManage::instance()->size() == before)
            delete record; // beyond the store's limit
    }
    const int stored = ID3DataManage::instance()->size();

    std::vector<double> builds;
    for (int round = 0; round < kRounds; ++round) {
        TableWidget table;
        QElapsedTimer timer;
        timer.start();
        table.addAllItemWidget();
        waitForRows(table);
        builds.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(builds.begin(), builds.end());

    TableWidget table;
    table.resize(900, 600);
    table.addAllItemWidget();
    waitForRows(table);
    const int readsBefore = TableTitleDelegate::coverFileReads();
    QElapsedTimer firstPaint;
    firstPaint.start();
    table.show();
    QCoreApplication::processEvents();
    table.grab();
    waitForCovers();
    table.grab();
    const double firstPaintMs = firstPaint.nsecsElapsed() / 1e6;
    const int firstPaintReads = TableTitleDelegate::coverFileReads() - readsBefore;
    const ScrollFigures first = scrollThrough(table);
    const ScrollFigures second = scrollThrough(table);

    std::printf("file table: %d records stored of %d offered\n", stored, TableWidget::kMaxRecords + 1);
    std::printf("addAllItemWidget until all %d rows are built: best %.1f ms, median %.1f ms (%d rounds)\n",
                table.tableCount(), builds.front(), builds[builds.size() / 2], kRounds);
    std::printf("show and first paint: %.1f ms, %d cover files read\n", firstPaintMs, firstPaintReads);
    std::printf("first full scroll (%d pages): %.2f s, %d cover files read (rows painted for the first time)\n",
                first.steps, first.seconds, first.coverReads);
    std::printf("second full scroll (%d pages): %.2f s, %d cover files read\n", second.steps, second.seconds,
                second.coverReads);
    ID3DataManage::instance()->clearAll();
    qDeleteAll(templates);
    return 0;
}
