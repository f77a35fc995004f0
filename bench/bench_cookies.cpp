// The site cookie store and the web cache: the cookie header every library
// call asks for, from memory (a logged-in site) and through the engine's
// cookie file (a site without a log-in in memory, over a file of 10,000
// rows), and the web cache's size over 10,000 files, which the settings
// page and the main window measure on the GUI thread. The download
// library's log-in answer comes from a constant-time stand-in, so the
// figures are this code's own work.
#include "browser/CookiesManage.h"
#include "browser/WebCache.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "tests/support/CookieFileFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int loginCookie(const char *, const char *name)
{
    return std::strcmp(name, "SID") == 0 ? 1 : 0;
}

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
    QuarrioFunctions library;
    library.isLoginCookiesTagMatched = loginCookie;
    Quarrioutil::setLibraryFunctions(&library);
    Quarrioutil wrapper;
    CookiesManage *store = CookiesManage::Instance();

    // A logged-in site with the dozen cookies a video site sets.
    const auto site = store->getCookieInfo(QStringLiteral(".memory.example"));
    for (int i = 0; i < 11; ++i)
        site->pushCookies(QStringLiteral("cookie%1").arg(i), QStringLiteral("value-%1-abcdefghijklmnop").arg(i));
    site->pushCookies(QStringLiteral("SID"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    const QString memoryUrl = QStringLiteral("https://www.memory.example/watch?v=abcdefghijk&list=PL123");
    QString header;
    bool loggedIn = false;
    const double memoryUs = medianUs(2001, [&] { loggedIn = store->checkCookies(memoryUrl, header); });
    std::printf("bench_cookies: checkCookies from memory: %.1f us (median of 2001; target under 50 us; %s, %d "
                "characters)\n",
                memoryUs, loggedIn ? "logged in" : "NOT logged in", int(header.size()));

    // 10,000 rows of 1,000 hosts; the site's 8 rows hold no log-in, so
    // every call reads the file.
    QList<CookieFileFixture::Row> rows;
    for (int i = 0; rows.size() < 9992; ++i)
        rows.append({QStringLiteral(".host%1.example").arg(i % 1000), QStringLiteral("c%1").arg(i),
                     QStringLiteral("value-%1").arg(i)});
    for (int i = 0; i < 8; ++i)
        rows.append({i % 2 ? QStringLiteral(".file.example") : QStringLiteral("www.file.example"),
                     QStringLiteral("pref%1").arg(i), QStringLiteral("v%1").arg(i)});
    if (!CookieFileFixture::write(StoragePath::cookiesPath(), rows)) {
        std::fprintf(stderr, "bench_cookies: cannot write the cookie file\n");
        return 1;
    }
    const QString fileUrl = QStringLiteral("https://www.file.example/watch?v=1");
    QElapsedTimer first;
    first.start();
    loggedIn = store->checkCookies(fileUrl, header);
    const double firstUs = first.nsecsElapsed() / 1e3;
    const double fileUs = medianUs(101, [&] { loggedIn = store->checkCookies(fileUrl, header); });
    std::printf("bench_cookies: checkCookies through the cookie file of %d rows: %.2f ms (median of 101; "
                "target under 20 ms; first call with the connection's opening %.2f ms; %s)\n",
                int(rows.size()), fileUs / 1e3, firstUs / 1e3, loggedIn ? "logged in" : "not logged in");

    // 10,000 files in 100 folders of the storage folder.
    const QString storage = WebCache::storagePath();
    for (int folder = 0; folder < 100; ++folder) {
        const QString path = storage + QStringLiteral("/IndexedDB/folder%1").arg(folder);
        QDir().mkpath(path);
        for (int i = 0; i < 100; ++i) {
            QFile file(path + QStringLiteral("/file%1").arg(i));
            if (!file.open(QIODevice::WriteOnly) || !file.resize(1000 + i)) {
                std::fprintf(stderr, "bench_cookies: cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    qint64 size = 0;
    const double sizeUs = medianUs(7, [&] { size = WebCache::getCacheSize(); });
    std::printf("bench_cookies: WebCache::getCacheSize over 10,000 files: %.1f ms (median of 7; target under "
                "300 ms; %lld bytes)\n",
                sizeUs / 1e3, static_cast<long long>(size));
    return 0;
}
