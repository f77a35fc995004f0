// The settings dialog: opening it (four pages, the download page's 185
// subtitle-language rows among them) and rebuilding the General page's
// cache line over a web cache of 20,000 files, which happens on every
// pointer enter and leave of the line in the GUI thread (a frame is 16 ms).
// The line shows the size measured when the page is built and after each
// clearing; the figures show what a measurement and a rebuild cost.
#include "browser/WebCache.h"
#include "core/InitSkin.h"
#include "data/Database.h"
#include "data/LanguageCode.h"
#include "settings/GeneralSetting.h"
#include "settings/SettingDialog.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

template <typename F>
double medianUs(int runs, F &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e3);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    if (!InitSkin())
        return 1;
    Database::Instance();

    // 20,000 files in 200 folders of the cache folder.
    const QString cache = WebCache::cachePath();
    for (int folder = 0; folder < 200; ++folder) {
        const QString path = cache + QStringLiteral("/Cache/folder%1").arg(folder);
        QDir().mkpath(path);
        for (int i = 0; i < 100; ++i) {
            QFile file(path + QStringLiteral("/file%1").arg(i));
            if (!file.open(QIODevice::WriteOnly) || !file.resize(1000 + i)) {
                std::fprintf(stderr, "bench_settingdialog: cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }

    const double openUs = medianUs(5, [] {
        SettingDialog dialog(nullptr);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.close();
    });
    std::printf("bench_settingdialog: building and showing the dialog (four pages, %d language rows, a cache "
                "of 20,000 files measured once): %.1f ms (median of 5)\n",
                kLanguageCodeRows, openUs / 1e3);

    qint64 size = 0;
    const double measureUs = medianUs(7, [&] { size = WebCache::getCacheSize(); });
    std::printf("bench_settingdialog: measuring the cache of 20,000 files: %.1f ms (median of 7; %lld bytes)\n",
                measureUs / 1e3, static_cast<long long>(size));

    GeneralSetting page;
    page.show();
    auto *line = page.findChild<QLabel *>(QStringLiteral("claear_label"));
    bool enter = true;
    const double rebuildUs = medianUs(101, [&] {
        QEvent event(enter ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(line, &event);
        enter = !enter;
    });
    std::printf("bench_settingdialog: rebuilding the cache line on a pointer enter or leave: %.3f ms (median of "
                "101; target under 16 ms)\n",
                rebuildUs / 1e3);
    return 0;
}
