// The download model's everyday questions with a busy downloading list: 500
// tasks in the maps and 10,000 finished items in the downloaded cache.
// Prints per-call costs of the lookups by row id and by call id, of the
// already-downloaded question and of creating a task (which only queues its
// row).
//
// Then a view's Delete All of 2,000, 30,000 and 100,000 finished records
// with their files on disk (every tenth with a subtitle file, the first 500
// in the play queue): the time per record until everything is gone, and
// the longest the GUI thread went without turning its event loop (what a
// key or a paint would wait). Beside each, the removal as the earlier
// version made it (in one call, each file's path resolved folder by folder,
// two statements per record, and the tables without the indexes on their
// record ids); with the argument "quick" the earlier version's removal of
// 100,000 records (minutes) is left out, with "now" every removal of the
// earlier version. The GUI thread's CPU time is printed beside the wall
// time (on a busy machine it is the steadier figure), and the part of it in
// the thread's own code, outside the kernel's file system work.
#include "bench/BenchLoad.h"
#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>
#include <memory>
#include <vector>

namespace {

const int kTasks = 500;
const int kFinished = 10000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

// Microseconds of each of `rounds` calls of `call`.
template <typename Call>
std::vector<double> timed(int rounds, Call call)
{
    std::vector<double> us;
    us.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        call(i);
        us.push_back(timer.nsecsElapsed() / 1e3);
    }
    return us;
}

void report(const char *what, const std::vector<double> &us, const char *target)
{
    std::printf("bench_datamanage: %s: median %.2f us, 99th percentile %.2f us, worst %.2f us "
                "(%zu calls; target %s)\n",
                what, median(us), percentile99(us), maximum(us), us.size(), target);
}

// Writes `records` finished records with ids from `firstId` on, their
// (empty) files under `save` in 20 new folders of three kinds, every tenth with
// a subtitle file and its record, the first 500 queued. Their ids, or
// nothing when something could not be written.
QVector<int> fillRecords(const QString &save, int location, int firstId, int records)
{
    QSqlDatabase db = Database::Instance()->getConnection();
    db.transaction();
    QSqlQuery row(db);
    row.prepare(QStringLiteral(
        "INSERT INTO library(insert_time, title, filesize, downloadUrl, sourceUrl, format, medialocation, "
        "locationId, duration, relativepath, state) VALUES(?, ?, 4000000, '', ?, ?, ?, ?, '03:21', ?, 3)"));
    QSqlQuery subtitle(db);
    subtitle.prepare(QStringLiteral("INSERT INTO downloaded_subtitles(fileId, path) VALUES(?, ?)"));
    QSqlQuery queued(db);
    queued.prepare(QStringLiteral("INSERT INTO playlist(fileId, categoryId, title) VALUES(?, 1, ?)"));
    QVector<int> ids;
    for (int i = 0; i < records; ++i) {
        const int folder = i % 20;
        const bool video = folder % 3 == 1;
        // Folders of their own for each fill: a folder keeps its size on disk
        // after its files go, which would weigh on the next fill's.
        const QString relative = (folder % 3 == 0 ? QStringLiteral("%1/music/list %2/song %3.mp3")
                                      : video     ? QStringLiteral("%1/video/channel %2/clip %3.mp4")
                                                  : QStringLiteral("%1/playlist/Mix %2/song %3.mp3"))
                                     .arg(firstId)
                                     .arg(folder)
                                     .arg(firstId + i);
        const int id = firstId + i;
        row.addBindValue(id);
        row.addBindValue(QStringLiteral("Record %1").arg(id));
        row.addBindValue(QStringLiteral("https://page.example/%1").arg(id));
        row.addBindValue(video ? QStringLiteral("mp4") : QStringLiteral("mp3"));
        row.addBindValue(video ? FILE_VIDEO : FILE_MUSIC);
        row.addBindValue(location);
        row.addBindValue(relative);
        if (!row.exec())
            return {};
        QDir().mkpath(QFileInfo(save + relative).path());
        QFile file(save + relative);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        if (i % 10 == 0) {
            const QString side = save + relative + QStringLiteral(".lrc");
            QFile lyrics(side);
            subtitle.addBindValue(id);
            subtitle.addBindValue(side);
            if (!lyrics.open(QIODevice::WriteOnly) || !subtitle.exec())
                return {};
        }
        if (i < 500) {
            queued.addBindValue(id);
            queued.addBindValue(QStringLiteral("Record %1").arg(id));
            if (!queued.exec())
                return {};
        }
        ids << id;
    }
    return db.commit() ? ids : QVector<int>();
}

// The removal of the earlier version, in one call on the GUI thread.
void removeAsBefore(const QVector<int> &fileIds)
{
    Database *database = Database::Instance();
    const QVector<LibraryItemPtr> rows = database->librarysGet(
        Database::libraryItemHead()
        + QStringLiteral(" AND insert_time IN (%1) ORDER BY fileId ASC").arg(Database::idList(fileIds)));
    for (const LibraryItemPtr &row : rows) {
        if (row->filePath.isEmpty())
            continue;
        if (!path_is_inside(row->filePath, StoragePath::defaultDownloadingPath())
            && !path_is_inside(row->filePath, StoragePath::Instance()->getLocation(row->locationId)))
            continue;
        QFile::remove(row->filePath);
    }
    for (int fileId : fileIds) {
        Playlist::Instance()->removeMusic(fileId);
        for (const QString &path : database->getDownloadedSubtitles(fileId))
            QFile::remove(path);
        database->removeDownloadedSubtitles(fileId);
    }
    database->libraryRemoveFiles(fileIds);
}

// The calling thread's CPU time in its own code, in nanoseconds: what is
// left of its whole CPU time is the kernel's (the file system's) on its
// behalf.
double threadUserNs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) * 1e9 + double(usage.ru_utime.tv_usec) * 1e3;
}

double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

struct Removal
{
    double usPerRecord = 0;
    double cpuUsPerRecord = 0;
    double userUsPerRecord = 0;
    double longestStallMs = 0;
    bool complete = false;
};

// One Delete All of `records` fresh records, the new way or the earlier one.
Removal timedRemoval(DataManage *model, const QString &save, int location, int firstId, int records, bool before)
{
    Removal result;
    const QVector<int> ids = fillRecords(save, location, firstId, records);
    if (ids.size() != records)
        return result;
    // As the idle insert worker leaves the file: the log copied in.
    Database::Instance()->checkpoint();
    const char *const indexes[][2] = {
        {"DROP INDEX IF EXISTS playlist_file", "CREATE INDEX IF NOT EXISTS playlist_file ON playlist(fileId)"},
        {"DROP INDEX IF EXISTS downloaded_subtitles_file",
         "CREATE INDEX IF NOT EXISTS downloaded_subtitles_file ON downloaded_subtitles(fileId)"},
    };
    if (before) {
        for (const auto &index : indexes)
            Database::Instance()->exec(QLatin1String(index[0]));
    }

    QElapsedTimer clock;
    qint64 lastTurnNs = 0;
    qint64 longestNs = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestNs = qMax(longestNs, now - lastTurnNs);
        lastTurnNs = now;
    });
    turns.start(0);
    const double cpuStartNs = threadCpuNs();
    const double userStartNs = threadUserNs();
    clock.start();
    if (before)
        removeAsBefore(ids);
    else
        model->removeLibraryItems(ids, false);
    while (model->libraryItemsWaiting() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 totalNs = clock.nsecsElapsed();
    const double cpuNs = threadCpuNs() - cpuStartNs;
    const double userNs = threadUserNs() - userStartNs;
    longestNs = qMax(longestNs, totalNs - lastTurnNs);
    turns.stop();

    if (before) {
        for (const auto &index : indexes)
            Database::Instance()->exec(QLatin1String(index[1]));
    }
    result.usPerRecord = totalNs / 1e3 / records;
    result.cpuUsPerRecord = cpuNs / 1e3 / records;
    result.userUsPerRecord = userNs / 1e3 / records;
    result.longestStallMs = longestNs / 1e6;
    const QString ofThisRun =
        QStringLiteral(" insert_time BETWEEN %1 AND %2").arg(firstId).arg(firstId + records - 1);
    int left =
        Database::Instance()->librarysGet(Database::libraryItemHead() + QStringLiteral(" AND") + ofThisRun).size();
    for (QDirIterator files(save, QDir::Files, QDirIterator::Subdirectories); files.hasNext(); files.next())
        ++left;
    result.complete = left == 0;
    // Each size starts from the same table: the removed rows of this run go.
    Database::Instance()->exec(QStringLiteral("DELETE FROM library WHERE") + ofThisRun);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    fake.reset();
    Quarrioutil::setLibraryFunctions(&fake.table());
    auto wrapper = std::make_unique<Quarrioutil>();
    HightSpeedManage::Instance();
    DataManage *model = DataManage::Instance();
    // No large-download tip from the many tasks.
    model->setClock([] { return qint64(0); });

    const auto newTask = [model](int i, const QString &downloadUrl) {
        return model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("Task %1").arg(i), 1000, QStringLiteral("03:00"),
            downloadUrl, QStringLiteral("https://page.example/task/%1").arg(i), QStringLiteral("mp3"),
            QString(), FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
    };

    // Creating tasks: the row is only queued.
    std::vector<LibraryItemPtr> tasks;
    const std::vector<double> insertUs = timed(kTasks, [&](int i) {
        tasks.push_back(newTask(i, i % 2 ? QStringLiteral("https://media.example/%1.mp3").arg(i) : QString()));
    });
    // Half download at once, half are parsed first.
    std::vector<int> callIds;
    for (const LibraryItemPtr &task : tasks) {
        model->downloadItem(task);
        callIds.push_back(task->downloadCallbackId >= 0 ? task->downloadCallbackId : task->parseCallbackId);
    }

    // 10,000 finished items, four formats over 5,000 links.
    for (int i = 0; i < kFinished; ++i) {
        LibraryItemPtr item(new LibraryItem);
        item->fileId = 1000000 + i;
        item->sourceUrl = QStringLiteral("https://page.example/done/%1").arg(i / 2);
        item->format = (i % 4 == 0) ? QStringLiteral("mp3")
            : (i % 4 == 1)          ? QStringLiteral("mp4")
            : (i % 4 == 2)          ? QStringLiteral("m4a")
                                    : QStringLiteral("jpg");
        item->medialocation = FILE_MUSIC;
        model->insertDownloadedItem(item);
    }

    const int rounds = 20000;
    QRandomGenerator *random = QRandomGenerator::global();
    report("getLibraryItemPtr by row id (500 tasks)",
           timed(rounds,
                 [&](int) { model->getLibraryItemPtr(tasks[random->bounded(kTasks)]->fileId, true); }),
           "under 5 us");
    report("getLibraryItemPtrByCallbackId (500 tasks)",
           timed(rounds, [&](int) { model->getLibraryItemPtrByCallbackId(callIds[random->bounded(kTasks)]); }),
           "under 5 us");

    const int questions = 500;
    report("isFilesDownloaded, link cached (10,000 items)",
           timed(questions,
                 [&](int) {
                     model->isFilesDownloaded(
                         QStringLiteral("https://page.example/done/%1").arg(random->bounded(kFinished / 2)),
                         QStringLiteral("mp3"));
                 }),
           "under 2000 us");
    report("isFilesDownloaded, link not cached (10,000 items)",
           timed(questions,
                 [&](int) {
                     model->isFilesDownloaded(QStringLiteral("https://page.example/never"),
                                              QStringLiteral("mp3"));
                 }),
           "under 2000 us");
    report("insertLibraryWithSnapshot", insertUs, "under 200 us");

    // Delete All: the earlier removal and the present one on records of the
    // same shape, one after the other at each size.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool quick = mode == "quick";
    const bool onlyNow = mode == "now";
    const QString save = environment.home() + QStringLiteral("/Downloads/Songvane/");
    QDir().mkpath(save);
    const int location = StoragePath::Instance()->useLocationAndGetId(save);
    int firstId = 2000000;
    const auto report = [&](int records, bool before, const std::vector<Removal> &runs) {
        std::vector<double> us;
        std::vector<double> cpuUs;
        std::vector<double> userUs;
        double stallMs = 0;
        bool complete = true;
        for (const Removal &run : runs) {
            us.push_back(run.usPerRecord);
            cpuUs.push_back(run.cpuUsPerRecord);
            userUs.push_back(run.userUsPerRecord);
            stallMs = std::max(stallMs, run.longestStallMs);
            complete = complete && run.complete;
        }
        std::printf("bench_datamanage: Delete All of %d records %s: %.1f us a record (best %.1f; GUI thread's CPU "
                    "%.1f us, best %.1f, %.1f us of it in its own code), longest GUI-thread stall %.1f ms%s (median "
                    "of %zu, load %s)\n",
                    records, before ? "as before (one call)" : "in steps", median(us),
                    *std::min_element(us.begin(), us.end()), median(cpuUs),
                    *std::min_element(cpuUs.begin(), cpuUs.end()), median(userUs), stallMs,
                    complete ? "" : ", NOT EVERYTHING REMOVED", runs.size(), loadAverage().constData());
        std::fflush(stdout);
    };
    // The first statements and folders of a run cost more; not counted.
    timedRemoval(model, save, location, firstId, 1000, false);
    firstId += 1000;
    for (int records : {2000, 30000, 100000}) {
        if (onlyNow || (quick && records > 30000)) {
            std::printf("bench_datamanage: Delete All of %d records as before: left out (%s)\n", records,
                        mode.constData());
        } else {
            report(records, true, {timedRemoval(model, save, location, firstId, records, true)});
            firstId += records;
        }
        std::vector<Removal> runs;
        for (int round = 0; round < (records > 30000 ? 2 : 5); ++round) {
            runs.push_back(timedRemoval(model, save, location, firstId, records, false));
            firstId += records;
        }
        report(records, false, runs);
    }

    fake.waitIdle();
    DataManage::DeleteInstance();
    Database::Instance()->flush(30000);
    wrapper.reset();
    Quarrioutil::setLibraryFunctions(nullptr);
    return 0;
}
