// The library reader's look at every record's file at start
// (LibraryAtStart::split) over 100,000 songs in 200 folders, one in ten of
// them missing (half of those under a folder that is gone): the time per
// record of the look as the earlier version made it (QFile's exists() per
// record and, for a missing file, QFileInfo's look at its folder) and of the
// present one (one lstat() per record, one look per folder files are missing
// from), and of the whole split. Run with "before" or "now" for one look
// only (to count its system calls from outside, e.g. with strace -c).
#include "bench/BenchLoad.h"
#include "core/FilePresenceCheck.h"
#include "data/LibraryAtStart.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRecords = 100000;
const int kFolders = 200;

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();

    const QString save = environment.home() + QStringLiteral("/Music/Songvane/");
    QVector<LibraryItemPtr> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const int folder = i % kFolders;
        const QString folderPath = save + QStringLiteral("list %1/").arg(folder);
        // The last five folders are gone (a drive not mounted).
        const bool folderGone = folder >= kFolders - 5;
        if (i < kFolders && !folderGone)
            QDir().mkpath(folderPath);
        LibraryItemPtr record(new LibraryItem);
        record->fileId = i + 1;
        record->medialocation = FILE_MUSIC;
        record->filePath = folderPath + QStringLiteral("song %1.mp3").arg(i);
        const bool missing = folderGone || i % 20 == 7;
        if (!missing) {
            QFile file(record->filePath);
            if (!file.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "bench_libraryatstart: could not write the files\n");
                return 1;
            }
        }
        records << record;
    }

    const auto lookAsBefore = [&records] {
        int present = 0;
        int vanished = 0;
        for (const LibraryItemPtr &record : qAsConst(records)) {
            if (record->fileExists())
                ++present;
            else if (LibraryAtStart::isVanished(*record))
                ++vanished;
        }
        return present * 1000003 + vanished;
    };
    const auto lookNow = [&records] {
        int present = 0;
        int vanished = 0;
        FilePresenceCheck files;
        for (const LibraryItemPtr &record : qAsConst(records)) {
            const FilePresenceCheck::State state = files.state(record->filePath);
            present += state == FilePresenceCheck::Present;
            vanished += state == FilePresenceCheck::KnownGone;
        }
        return present * 1000003 + vanished;
    };
    if (only == "before")
        return lookAsBefore() > 0 ? 0 : 1;
    if (only == "now")
        return lookNow() > 0 ? 0 : 1;

    std::vector<double> beforeUs;
    std::vector<double> nowUs;
    std::vector<double> splitUs;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const int before = lookAsBefore();
        beforeUs.push_back(timer.nsecsElapsed() / 1e3 / kRecords);
        timer.restart();
        const int now = lookNow();
        nowUs.push_back(timer.nsecsElapsed() / 1e3 / kRecords);
        if (before != now) {
            std::fprintf(stderr, "bench_libraryatstart: the two looks disagree\n");
            return 1;
        }
        timer.restart();
        const LibraryAtStart split = LibraryAtStart::split(records);
        splitUs.push_back(timer.nsecsElapsed() / 1e3 / kRecords);
        if (split.existing.size() + split.missing.size() != kRecords) {
            std::fprintf(stderr, "bench_libraryatstart: the split lost records\n");
            return 1;
        }
    }
    const auto best = [](const std::vector<double> &us) { return *std::min_element(us.begin(), us.end()); };
    std::printf("bench_libraryatstart: files of %d records in %d folders: as before %.2f us a record, now %.2f us a "
                "record; the whole split now %.2f us a record (best of 5 rounds, load %s)\n",
                kRecords, kFolders, best(beforeUs), best(nowUs), best(splitUs), loadAverage().constData());
    return 0;
}
