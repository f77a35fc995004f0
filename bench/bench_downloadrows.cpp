// The download rows and their list control: building one downloaded row
// whose pictures are cached (target under 2 ms), one download-begin report
// reaching 100 live downloading rows (target under 1 ms), and the process's
// CPU use while the list's slider is held in the middle and at the bottom.
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "downloads/CustomScrollBar.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadingOperateWd.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// User plus system time of the whole process, all threads together, so work done off the GUI
// thread counts as well. For example, 1 s 250000 µs of user time and 0 s 500000 µs of system time
// give 1.75.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sorts its own copy, so the caller's order survives; main relies on that when it reads
// `builds.front()` as the first row built. With an even count it takes the upper of the two middle
// values: for 300 values, index 150. The vector must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The option is filled by hand because QScrollBar::initStyleOption is protected. The point
// returned is in the bar's own coordinates and holds only for its current value and range.
QPoint handleCentre(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
}

// Holds the slider for `ms` after a vertical move; returns CPU use in
// percent of one core and the end reports received.
QPair<double, int> holdSlider(DownloadBaseListWidget &list, bool atBottom, int ms)
{
    QScrollBar *bar = list.verticalScrollBar();
    // Moved before the signal is connected, so end reports caused by this jump are not counted.
    bar->setValue(atBottom ? bar->maximum() : bar->maximum() / 2);
    int reports = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&list, &DownloadBaseListWidget::sScrollBarMax, [&]() {
            ++reports;
            // The downloading list's answer: one row in at the end, one out
            // at the top, so that its window keeps its size.
            auto *item = new QListWidgetItem(QStringLiteral("row"));
            // The same height as the rows main adds, so swapping one for another leaves the
            // content height as it was.
            item->setSizeHint(QSize(100, 96));
            list.addItem(item);
            // takeItem hands the item over to the caller, so it has to be deleted here.
            delete list.takeItem(0);
        });
    // Worked out after setValue, since the handle has moved with the value and the press must land
    // on it.
    const QPoint press = handleCentre(bar);
    QMouseEvent down(QEvent::MouseButtonPress, press, bar->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &down);
    const QPoint moved = press + QPoint(0, 1);
    // A move event names no button as its cause, but lists the left one as held; that is what
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, moved, bar->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // Read after the press and the move, and again before the release, so only the holding itself
    // is measured.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < ms)
        QCoreApplication::processEvents();
    const double cpu = cpuSeconds() - cpuBefore;
    // The loop can overrun `ms` by the length of its last round of events, so the share is taken
    // over the time that really passed: 0.5 s of CPU in 1.25 s gives 40 percent.
    const double seconds = wall.nsecsElapsed() / 1e9;
    // Ends the drag, so the next call on the same list starts with no button down.
    QMouseEvent up(QEvent::MouseButtonRelease, moved, bar->mapToGlobal(moved), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(bar, &up);
    // The lambda refers to `reports`, a local of this call, while the list lives on and is used
    // again; left connected, a later signal would write to a dead variable.
    QObject::disconnect(connection);
    return {100.0 * cpu / seconds, reports};
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    InitSkin();
    FakeQuarrioLibrary::instance().reset();
    Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
    // Made after the fake's table is set. Being declared before the lists, it is also destroyed
    // after them.
    Quarrioutil wrapper;

    // --- one downloaded row with cached pictures ---
    const QString thumbnail = QStringLiteral("https://img.corvantis.example/thumb.jpg");
    const QString favicon = QStringLiteral("https://www.corvantis.example/favicon.ico");
    QImage picture(480, 360, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Saved under the path derived from the address, which puts the picture in place before any
    // row asks for it. The format is named outright, so it does not depend on the file's ending.
    picture.save(StoragePath::urlSnapshotPath(thumbnail), "JPG");
    // The explicit format decides the encoding: a file ending in .ico that holds PNG data.
    QImage(32, 32, QImage::Format_ARGB32).save(StoragePath::urlSnapshotPath(favicon) + ".ico", "PNG");
    QListWidget owner;
    owner.resize(1000, 600);
    std::vector<double> builds;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto *item = new QListWidgetItem(&owner);
        auto *row = new DownloadedOperateWd(i, item, &owner);
        row->setIndex(i);
        row->setDate(QStringLiteral("2026/12/12 09:00"));
        row->setSize(QStringLiteral("12.40MB"));
        row->setFormat(QStringLiteral("mp4"));
        row->setFileType(FILE_VIDEO);
        row->showQuality(true);
        row->setQuality(QStringLiteral("1080P"));
        row->showCC(false);
        row->setDuration(QStringLiteral("03:15"));
        row->setSnapshot(thumbnail);
        row->setFavicon(favicon);
        row->setTitle(QStringLiteral("A downloaded video with a title of ordinary length"));
        item->setSizeHint(QSize(0, 100));
        owner.setItemWidget(item, row);
        // Stopped before the events are processed, so the figure covers the row's construction,
        // its setters and its placing in the list, but not the painting that follows.
        builds.push_back(timer.nsecsElapsed() / 1e6);
        // Back to the event loop between rows, as a list is between the
        // user's scroll steps; the posted events would pile up otherwise.
        QCoreApplication::processEvents();
    }
    std::printf("downloaded row with cached pictures: median %.3f ms, worst %.3f ms over %zu rows (target < 2 ms)\n",
                median(builds), *std::max_element(builds.begin(), builds.end()), builds.size());
    std::printf("  the first of them, its pictures not yet drawn in this run: %.3f ms\n", builds.front());
    // Counts every downloadFile call since the fake was reset at the start, so it shows whether
    // the rows went to the library in spite of the saved pictures.
    std::printf("  picture downloads started: %d\n", FakeQuarrioLibrary::instance().count("downloadFile"));
    owner.clear();

    // --- one download-begin report reaching 100 live downloading rows ---
    QListWidget downloads;
    for (int i = 0; i < 100; ++i) {
        LibraryItemPtr record(new LibraryItem);
        // File ids 1000 to 1099, one for each row.
        record->fileId = 1000 + i;
        auto *row = new DownloadingOperateWd(record->fileId, PROGRESS_DOWNLOADING, nullptr, record, &downloads);
        row->setSourceUrl(QStringLiteral("https://www.twitch.tv/channel%1").arg(i));
        row->setHttpLive(true);
        row->setSnapshot(QStringLiteral("http://127.0.0.1:1/pending%1.jpg").arg(i));
    }
    std::vector<double> reports;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The ids sent, 50000 to 50199, match none of the rows' file ids. Directly connected slots
        // run inside the emit, so their work falls within the timed span.
        emit wrapper.sDownloadBegin(50000 + i, 200, 1 << 20, true);
        reports.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("one download-begin report to 100 live rows: median %.4f ms, worst %.4f ms (target < 1 ms)\n",
                median(reports), *std::max_element(reports.begin(), reports.end()));

    // --- CPU use while the slider is held ---
    DownloadBaseListWidget list;
    list.resize(900, 600);
    // Makes the bar's range count pixels instead of rows, so half the maximum is a point halfway
    // down the content.
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // 30 rows of 96 pixels make 2880 pixels in a list 600 high, which leaves plenty to scroll.
    for (int i = 0; i < 30; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("row %1").arg(i), &list);
        item->setSizeHint(QSize(100, 96));
    }
    list.show();
    // Lets the shown list lay itself out, as holdSlider reads the bar's maximum and handle
    // position straight away.
    QCoreApplication::processEvents();
    const auto middle = holdSlider(list, false, 1000);
    const auto bottom = holdSlider(list, true, 1000);
    std::printf("slider held in the middle for 1 s: CPU %.0f%% of one core, %d end reports\n", middle.first,
                middle.second);
    std::printf("slider held at the bottom for 1 s: CPU %.0f%% of one core, %d end reports\n", bottom.first,
                bottom.second);
    return 0;
}
