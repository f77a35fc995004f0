// The tag writer on a 10 MB MP3: one whole write (tags, cover and lyrics
// changed with TagLib in a working copy beside the file, replace, lyric
// file) against the two ffmpeg runs (strip step, then tags and cover) that
// such a write used to cost, and a plain copy of the file flushed to disk;
// then 100 writes through the writer pool with one thread and with one per
// core; then 1,000 writes of short files queued on the pool one per event
// (as Auto Match queues them, one per match report), with the longest event
// the GUI thread handled meanwhile (queuing and the pool's reports), and the
// same 1,000 queued in one call; beside them, in the same run, the same
// figures of a pool that keeps its writes the way the writer pool kept them
// before (one list in queue order, scanned whole for every write queued and
// every report).
//
// First, side by side, one write (lyrics only, and lyrics with a new cover)
// against a flushed copy of the same file, for MP3 files of 1, 10 and 100 MB
// and a 30 MB FLAC file: the whole write as the writer pool runs it (the
// audio file, the lyric file beside it and the record in the match store),
// and the audio file's write within it.
//
// Then a write of the 10 MB MP3 behind a tag of as many one-byte frames as
// a tag may hold, and behind one of 500,000 (refused), the frames at the
// tag's top level and inside 100 chapters, against a flushed copy, with its
// peak memory.
//
// Targets: a whole write costs at most 2 x the flushed copy of the same file
// (it reads the file and writes it whole once, flushed, with TagLib's work
// on the tags between, and writes the short lyric file); the pool with
// N threads is at least 0.7 x N times faster than with one; with 1,000
// writes queued no GUI event takes 5 ms or more.
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/ToolPath.h"
#include "tags/AudioTagSplices.h"
#include "tags/AudioTagWriter.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Task.h"
#include "lyrics/ID3TaskPool.h"
#include "lyrics/PacketIndex.h"
#include "lyrics/SongReading.h"
#include "tags/Id3v2TagBytes.h"
#include "tests/support/CrowdedTags.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>
#include <QVector>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The longest event the GUI thread handled while timing is on: its
// processor time, less the events handled within it, and its wall-clock time
// (which a busy machine stretches by the time the thread waits for a
// processor).
class TimedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_timing || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        const double start = cpuMs();
        QElapsedTimer wall;
        wall.start();
        m_nested.push_back(0);
        const bool result = QGuiApplication::notify(receiver, event);
        const double inclusive = cpuMs() - start;
        if (m_nested.size() == 1)
            m_longestWall = std::max(m_longestWall, wall.nsecsElapsed() / 1e6);
        const double own = inclusive - m_nested.back();
        m_nested.pop_back();
        if (!m_nested.empty())
            m_nested.back() += inclusive;
        m_longest = std::max(m_longest, own);
        return result;
    }

    void startTiming()
    {
        m_longest = 0;
        m_longestWall = 0;
        m_timing = true;
    }
    double longestWallMs() const { return m_longestWall; }
    double stopTiming()
    {
        m_timing = false;
        return m_longest;
    }

    static double cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    }

private:
    bool m_timing = false;
    double m_longest = 0;
    double m_longestWall = 0;
    std::vector<double> m_nested;
};

void printLoadAverage(const char *when)
{
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("  load average %s: %s", when, loadAverage.readLine().constData());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Read, write, flush and fsync: what any rewrite of the file costs at least.
bool flushedCopy(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1024 * 1024);
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush() && fsync(out.handle()) == 0;
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(tool_path(QStringLiteral("ffmpeg")), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

const QString kLyrics = QStringLiteral("[00:01.00]First line\n[00:02.50]Second line\n[00:04.00]Third line\n");

ID3Info record(int id, const QString &path, const QString &cover)
{
    ID3Info info;
    info.id = id;
    info.path = path;
    info.localCover = cover;
    info.title = QStringLiteral("Title");
    info.artist = QStringLiteral("Artist");
    info.album = QStringLiteral("Album");
    info.trackMin = QStringLiteral("3");
    info.trackMax = QStringLiteral("12");
    info.syncedLyrics = kLyrics;
    info.searchKind = SearchKindEditorSave;
    return info;
}

// 100 writes of 100 copies through a pool with `threads` threads, in ms.
double poolRun(const std::vector<QString> &files, const QString &source, const QString &cover, int threads,
               int firstId)
{
    for (const QString &file : files)
        copyFile(source, file);
    ID3TaskPool pool;
    pool.setThreadCount(threads);
    int reported = 0;
    int failed = 0;
    const auto connection = QObject::connect(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish,
                                             &pool, [&](int, int ret) {
                                                 ++reported;
                                                 failed += ret != 0;
                                             }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < files.size(); ++i) {
        ID3Info info = record(firstId + int(i), files[i], cover);
        ID3DataManage::instance()->insertID3Item(new ID3Info(info));
        pool.enqueue(&info);
    }
    while (reported < int(files.size()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    if (failed)
        std::fprintf(stderr, "bench_tagwriter: %d pool writes failed\n", failed);
    return ms;
}

// The baseline: the writer pool's bookkeeping as it was, one list of the
// writes in queue order that every write queued and every report scan whole
// (a write starts when no earlier write of its file is still listed). Same
// thread pool, same tasks, same reports.
class ScanningPool : public QObject
{
public:
    ScanningPool()
        : m_threadPool(new QThreadPool(this))
    {
        m_threadPool->setMaxThreadCount(ID3TaskPool::threadCountFor(std::thread::hardware_concurrency()));
    }
    ~ScanningPool() override
    {
        m_threadPool->clear();
        m_threadPool->waitForDone();
        for (const Entry &entry : qAsConst(m_tasks)) {
            if (!entry.started)
                delete entry.task;
        }
    }

    void enqueue(ID3Info *id3)
    {
        auto *task = new ID3Task(nullptr);
        connect(task, &ID3Task::sFinish, this, [this](ID3Task *finished) { onFinish(finished); });
        task->setAutoDelete(true);
        task->setID3Info(*id3);
        QVector<ID3Task *> startable;
        {
            QMutexLocker locker(&m_mutex);
            m_tasks.append({task, QFileInfo(id3->path).absoluteFilePath(), task->flags(), false});
            startable = takeStartable();
        }
        for (ID3Task *next : startable)
            m_threadPool->start(next, 0);
    }

private:
    struct Entry
    {
        ID3Task *task = nullptr;
        QString file;
        std::shared_ptr<ID3Task::Flags> flags;
        bool started = false;
    };

    void onFinish(ID3Task *task)
    {
        QVector<ID3Task *> startable;
        {
            QMutexLocker locker(&m_mutex);
            for (int i = 0; i < m_tasks.size(); ++i) {
                if (m_tasks[i].started && m_tasks[i].task == task && m_tasks[i].flags->ended) {
                    m_tasks.remove(i);
                    break;
                }
            }
            startable = takeStartable();
        }
        for (ID3Task *next : startable)
            m_threadPool->start(next, 0);
    }

    QVector<ID3Task *> takeStartable()
    {
        QSet<QString> busy;
        QVector<ID3Task *> startable;
        for (int i = 0; i < m_tasks.size();) {
            Entry &entry = m_tasks[i];
            if (entry.started && entry.flags->ended) {
                m_tasks.remove(i);
                continue;
            }
            if (!busy.contains(entry.file)) {
                if (!entry.started) {
                    entry.started = true;
                    startable.append(entry.task);
                }
                busy.insert(entry.file);
            }
            ++i;
        }
        return startable;
    }

    QMutex m_mutex;
    QVector<Entry> m_tasks;
    QThreadPool *m_threadPool;
};

// Stores the record and runs its whole write on this thread; the result
// code, with the time it took in *ms.
int timedWrite(const ID3Info &info, double *ms)
{
    ID3DataManage::instance()->insertID3Item(new ID3Info(info));
    ID3Task task;
    task.setAutoDelete(false);
    task.setID3Info(info);
    int result = -1;
    QObject::connect(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish, &task,
                     [&result](int, int ret) { result = ret; }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    task.run();
    *ms = timer.nsecsElapsed() / 1e6;
    return result;
}

// Writes `length` bytes made of `source`'s audio (its MPEG frames behind its
// ID3v2 tag), repeated, behind that tag.
bool repeatedMp3(const QString &source, const QString &target, qint64 length)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    int head = 0;
    if (bytes.startsWith("ID3") && bytes.size() > 10)
        head = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
    const QByteArray audio = bytes.mid(head);
    QFile out(target);
    if (audio.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes.left(head)) != head)
        return false;
    for (qint64 written = head; written < length; written += audio.size()) {
        if (out.write(audio) != audio.size())
            return false;
    }
    return true;
}

struct SideBySide
{
    double writeMs = 0;    // the whole write (ID3Task: audio file, lyric file, record)
    double audioMs = 0;    // the audio file's write alone, as the task makes it
    double formerMs = 0;   // the same the way it was made before: whole copy, TagLib on it
    double copyMs = 0;
};

TagChanges changesFor(const QString &target, const QString &cover)
{
    TagChanges changes;
    changes.title = QStringLiteral("Title");
    changes.artist = QStringLiteral("Artist");
    changes.album = QStringLiteral("Album");
    changes.trackMin = QStringLiteral("3");
    changes.trackMax = QStringLiteral("12");
    changes.lyricPath = target.left(target.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".lrc");
    changes.lyrics = kLyrics;
    if (!cover.isEmpty()) {
        QFile file(cover);
        if (file.open(QIODevice::ReadOnly))
            changes.cover = file.readAll();
    }
    return changes;
}

// The audio file's write alone, in ms: with the splicer the task uses, or
// without (the whole file copied, then TagLib on the copy).
double timedAudioWrite(const QString &target, const QString &cover, bool spliced)
{
    const TagChanges changes = changesFor(target, cover);
    const QString suffix = QFileInfo(target).suffix();
    QElapsedTimer timer;
    timer.start();
    const bool written = edit_file_atomically(
        target, [&](const QString &copy) { return writeTagChanges(copy, suffix, changes); }, nullptr,
        spliced ? tagWriteSplicer(suffix, changes) : FileSplicer());
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!written)
        std::fprintf(stderr, "bench_tagwriter: a write of %s failed\n", qPrintable(target));
    return ms;
}

// One write of `source`'s copy (lyrics; with `cover`, a new cover too),
// each way, and one flushed copy of the same file, each the median of
// `runs`.
SideBySide writeAndCopy(const QString &dir, const QString &source, const QString &cover, int runs, int firstId)
{
    std::vector<double> writeMs;
    std::vector<double> audioMs;
    std::vector<double> formerMs;
    std::vector<double> copyMs;
    const QString suffix = QFileInfo(source).suffix();
    for (int i = 0; i < runs; ++i) {
        const QString target = QDir(dir).filePath(QStringLiteral("side-%1.%2").arg(i).arg(suffix));
        const QString copy = QDir(dir).filePath(QStringLiteral("side-copy-%1.%2").arg(i).arg(suffix));
        copyFile(source, target);
        double ms = 0;
        if (timedWrite(record(firstId + i, target, cover), &ms) != 0)
            std::fprintf(stderr, "bench_tagwriter: a write of %s failed\n", qPrintable(target));
        writeMs.push_back(ms);
        copyFile(source, target);
        audioMs.push_back(timedAudioWrite(target, cover, true));
        copyFile(source, target);
        formerMs.push_back(timedAudioWrite(target, cover, false));
        QElapsedTimer timer;
        timer.start();
        if (!flushedCopy(source, copy))
            std::fprintf(stderr, "bench_tagwriter: cannot copy %s\n", qPrintable(source));
        copyMs.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(copy);
        QFile::remove(target);
        QFile::remove(QDir(dir).filePath(QStringLiteral("side-%1.lrc").arg(i)));
    }
    return {median(writeMs), median(audioMs), median(formerMs), median(copyMs)};
}

// The side-by-side table; false when a test file could not be made.
bool printSideBySide(const QString &dir, const QString &source10, const QString &cover)
{
    struct File
    {
        const char *label;
        QString path;
        int runs;
    };
    const QString mp3One = QDir(dir).filePath(QStringLiteral("one.mp3"));
    const QString mp3Hundred = QDir(dir).filePath(QStringLiteral("hundred.mp3"));
    const QString flac = QDir(dir).filePath(QStringLiteral("thirty.flac"));
    // 26 s at 320 kbit/s: about 1 MB; 340 s of noise, 16 bit at 44.1 kHz,
    // which FLAC hardly shrinks: about 30 MB.
    if (!runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=26"), QStringLiteral("-c:a"),
                    QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"),
                    QStringLiteral("-y"), mp3One})
        || !repeatedMp3(source10, mp3Hundred, 100 * 1000 * 1000)
        || !runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("anoisesrc=duration=340:sample_rate=44100:amplitude=0.5"),
                       QStringLiteral("-sample_fmt"), QStringLiteral("s16"), QStringLiteral("-c:a"),
                       QStringLiteral("flac"), QStringLiteral("-metadata"), QStringLiteral("title=Noise"),
                       QStringLiteral("-y"), flac}))
        return false;
    // About 10 MB each: AAC with the movie in front of the audio (which a
    // growing tag moves), WMA.
    const QString m4a = QDir(dir).filePath(QStringLiteral("ten.m4a"));
    const QString wma = QDir(dir).filePath(QStringLiteral("ten.wma"));
    const auto noise = [](const QString &codec, const QString &rate, const QStringList &more, const QString &out) {
        return runFfmpeg(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                     QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                     QStringLiteral("-i"), QStringLiteral("anoisesrc=duration=240:amplitude=0.5"),
                                     QStringLiteral("-c:a"), codec, QStringLiteral("-b:a"), rate,
                                     QStringLiteral("-metadata"), QStringLiteral("title=Noise")}
                         + more + QStringList{QStringLiteral("-y"), out});
    };
    if (!noise(QStringLiteral("aac"), QStringLiteral("320k"),
               {QStringLiteral("-movflags"), QStringLiteral("+faststart")}, m4a)
        || !noise(QStringLiteral("wmav2"), QStringLiteral("320k"), {}, wma))
        return false;
    const File files[] = {{"MP3", mp3One, 7},   {"MP3", source10, 7}, {"MP3", mp3Hundred, 3},
                          {"FLAC", flac, 5},    {"M4A", m4a, 5},      {"WMA", wma, 5}};
    std::printf("  one write against a flushed copy of the same file, medians in ms; target: the whole write\n"
                "  (task) <= 2.00 x copy. task: the whole write as the writer pool runs it (audio file, then\n"
                "  lyric file, flushed, and the record); audio: the audio file's write in it; rest: the lyric\n"
                "  file and the record (task - audio); whole copy: the audio file's write the way it was made\n"
                "  before (the file copied whole, TagLib on the copy)\n");
    std::printf("    %-5s %6s  %-21s %8s %8s %8s %8s %8s %7s %7s\n", "", "MB", "", "task", "audio", "rest", "whole",
                "copy", "task/", "audio/");
    std::printf("    %-5s %6s  %-21s %8s %8s %8s %8s %8s %7s %7s\n", "", "", "", "", "", "", "copy", "", "copy",
                "copy");
    int id = 100;
    for (const File &file : files) {
        for (const bool withCover : {false, true}) {
            const SideBySide figures = writeAndCopy(dir, file.path, withCover ? cover : QString(), file.runs, id);
            id += file.runs;
            const double ratio = figures.writeMs / figures.copyMs;
            std::printf("    %-5s %6.1f  %-21s %8.1f %8.1f %8.1f %8.1f %8.1f %7.2f %7.2f %s\n", file.label,
                        QFileInfo(file.path).size() / 1e6, withCover ? "lyrics and new cover" : "lyrics only",
                        figures.writeMs, figures.audioMs, figures.writeMs - figures.audioMs, figures.formerMs,
                        figures.copyMs, ratio, figures.audioMs / figures.copyMs, ratio <= 2.0 ? "met" : "MISSED");
        }
    }
    // The reader's share of a write: the import's reading of the song,
    // asked before the write and of the working copy after it, and for an
    // M4A whose audio the write moves, the demuxer's packet index, asked
    // before and after as the proof of the move.
    std::printf("  the reader's part of a write, medians of 7 in ms (a write asks each twice: before it, and of\n"
                "  the working copy)\n");
    for (const File &file : files) {
        if (file.path == mp3Hundred)
            continue;
        std::vector<double> readingMs;
        std::vector<double> indexMs;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (song_reading::read(file.path).status != song_reading::Status::Read)
                std::fprintf(stderr, "bench_tagwriter: the reader did not read %s\n", qPrintable(file.path));
            readingMs.push_back(timer.nsecsElapsed() / 1e6);
            if (QLatin1String(file.label) == QLatin1String("M4A")) {
                timer.restart();
                if (!packet_index::read(file.path).read)
                    std::fprintf(stderr, "bench_tagwriter: no packet index of %s\n", qPrintable(file.path));
                indexMs.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        std::printf("    %-5s %6.1f MB  import's reading %6.1f", file.label, QFileInfo(file.path).size() / 1e6,
                    median(readingMs));
        if (!indexMs.empty())
            std::printf("  packet index %6.1f (the proof of a move: %.1f)", median(indexMs), 2 * median(indexMs));
        std::printf("\n");
    }
    QFile::remove(mp3One);
    QFile::remove(mp3Hundred);
    QFile::remove(flac);
    QFile::remove(m4a);
    QFile::remove(wma);
    return true;
}

// The 10 MB MP3 behind a tag of one-byte frames no reader knows: as many
// as a tag may hold (with the two a write adds), and 500,000 (refused),
// at the tag's top level and shared out among 100 chapters: one write's
// audio file and its peak memory beside a flushed copy of the song.
void printCrowdedTags(const QString &dir, const QString &source10)
{
    std::printf("  a 10 MB MP3 behind a tag of one-byte frames, medians of 3 in ms; targets: the write (or its\n"
                "  refusal) <= 2.00 x copy, its peak growth <= 4 x the tag + 16 MB\n");
    QFile in(source10);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray song = in.readAll();
    const int chapters = 100;
    const struct
    {
        int frames;
        bool inChapters;
    } cases[] = {{Id3v2TagBytes::kMostFrames - 2, false},
                 {500000, false},
                 {Id3v2TagBytes::kMostFrames - 2 - chapters, true},
                 {500000, true}};
    for (const auto &each : cases) {
        const QString crowded = QDir(dir).filePath(QStringLiteral("crowded.mp3"));
        const QByteArray bytes = each.inChapters
            ? crowded_tags::mp3WithTag(song, crowded_tags::id3v2ChapterTag(each.frames, chapters))
            : crowded_tags::mp3(song, each.frames);
        QFile out(crowded);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return;
        out.close();
        // The tag, its header included: what stands in front of the audio.
        const qint64 tag = bytes.size() - (crowded_tags::mp3(song, 0).size() - 10);
        std::vector<double> writeMs;
        std::vector<double> copyMs;
        qint64 growth = 0;
        bool written = false;
        for (int i = 0; i < 3; ++i) {
            const QString target = QDir(dir).filePath(QStringLiteral("crowded-%1.mp3").arg(i));
            copyFile(crowded, target);
            PeakMemory peak;
            peak.start();
            const TagChanges changes = changesFor(target, QString());
            QElapsedTimer timer;
            timer.start();
            written = edit_file_atomically(
                target, [&](const QString &copy) { return writeTagChanges(copy, QStringLiteral("mp3"), changes); },
                nullptr, tagWriteSplicer(QStringLiteral("mp3"), changes));
            writeMs.push_back(timer.nsecsElapsed() / 1e6);
            growth = std::max(growth, peak.growthBytes());
            const QString copy = QDir(dir).filePath(QStringLiteral("crowded-copy-%1.mp3").arg(i));
            timer.restart();
            flushedCopy(crowded, copy);
            copyMs.push_back(timer.nsecsElapsed() / 1e6);
            QFile::remove(copy);
            QFile::remove(target);
        }
        const double ratio = median(writeMs) / median(copyMs);
        const bool met = ratio <= 2.0 && growth <= 4 * tag + (16 << 20);
        std::printf("    %7d frames%-16s (tag %5.1f MB) %-9s %8.1f  copy %8.1f  %5.2f x  peak growth %6.1f MB %s\n",
                    each.frames, each.inChapters ? " in 100 chapters" : "", tag / 1e6,
                    written ? "written" : "refused", median(writeMs), median(copyMs), ratio, growth / 1e6,
                    met ? "met" : "MISSED");
        QFile::remove(crowded);
    }
}

struct QueueFigures {
    double longestEventMs = 0;
    double longestEventWallMs = 0;
    double seconds = 0;
    double oneCallMs = 0;
    int failed = 0;
};

// Two runs of one pool: the longest events of both, the mean times.
QueueFigures bothRuns(const QueueFigures &first, const QueueFigures &second)
{
    QueueFigures both;
    both.longestEventMs = std::max(first.longestEventMs, second.longestEventMs);
    both.longestEventWallMs = std::max(first.longestEventWallMs, second.longestEventWallMs);
    both.seconds = (first.seconds + second.seconds) / 2;
    both.oneCallMs = (first.oneCallMs + second.oneCallMs) / 2;
    both.failed = first.failed + second.failed;
    return both;
}

// 1,000 writes of copies of a short file: queued one per event, every
// report awaited; then queued again in one call (the pool's threads start on
// them meanwhile) and awaited.
template <typename Pool>
QueueFigures queueRun(TimedApplication &app, const QString &dir, const QString &source, const QString &cover)
{
    const int count = 1000;
    std::vector<QString> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(QDir(dir).filePath(QStringLiteral("queued-%1.mp3").arg(i, 4, 10, QLatin1Char('0'))));
        copyFile(source, files.back());
    }
    QueueFigures figures;
    Pool pool;
    int reported = 0;
    const auto connection = QObject::connect(ID3DataManage::instance(), &ID3DataManage::sWriteID3Finish,
                                             &pool, [&](int, int ret) {
                                                 ++reported;
                                                 figures.failed += ret != 0;
                                             }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    app.startTiming();
    for (int i = 0; i < count; ++i) {
        const ID3Info info = record(5000 + i, files[size_t(i)], cover);
        ID3DataManage::instance()->insertID3Item(new ID3Info(info));
        QMetaObject::invokeMethod(&pool, [&pool, info]() { ID3Info copy = info; pool.enqueue(&copy); }, Qt::QueuedConnection);
    }
    while (reported < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    figures.longestEventMs = app.stopTiming();
    figures.longestEventWallMs = app.longestWallMs();
    figures.seconds = timer.nsecsElapsed() / 1e9;

    reported = 0;
    std::vector<ID3Info> infos;
    for (int i = 0; i < count; ++i)
        infos.push_back(record(7000 + i, files[size_t(i)], cover));
    const double before = TimedApplication::cpuMs();
    for (ID3Info &info : infos)
        pool.enqueue(&info);
    figures.oneCallMs = TimedApplication::cpuMs() - before;
    while (reported < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(connection);
    for (const QString &file : files)
        QFile::remove(file);
    // The next run starts with an empty store, as this one did.
    ID3DataManage::instance()->clearAll();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    TimedApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp3"));
    // 262 s at 320 kbit/s: about 10 MB.
    if (!runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=262"), QStringLiteral("-c:a"),
                    QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"),
                    QStringLiteral("-y"), source})) {
        std::fprintf(stderr, "bench_tagwriter: ffmpeg could not make the test file\n");
        return 1;
    }

    // A 600 x 600 JPEG cover, as the import's cover cache holds it.
    const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
    QImage picture(600, 600, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int y = 0; y < 600; y += 20)
        painter.fillRect(0, y, 600, 20, QColor::fromHsv((y * 3) % 360, 200, 220));
    painter.end();
    if (!picture.save(cover, "JPEG", 90)) {
        std::fprintf(stderr, "bench_tagwriter: cannot write the cover\n");
        return 1;
    }
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(cacheFolder);

    std::printf("bench_tagwriter\n");
    printLoadAverage("at start");
    if (!printSideBySide(dir.path(), source, cover)) {
        std::fprintf(stderr, "bench_tagwriter: ffmpeg could not make the test files\n");
        return 1;
    }
    printCrowdedTags(dir.path(), source);
    printLoadAverage("after the side-by-side writes");

    const int runs = 7;
    std::vector<double> writeMs;
    std::vector<double> bareMs;
    std::vector<double> copyMs;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        // The whole write.
        const QString target = dir.filePath(QStringLiteral("write-%1.mp3").arg(i));
        copyFile(source, target);
        double ms = 0;
        const int result = timedWrite(record(i + 1, target, cover), &ms);
        writeMs.push_back(ms);
        if (result != 0) {
            std::fprintf(stderr, "bench_tagwriter: the write failed\n");
            return 1;
        }

        // The two ffmpeg runs of the earlier route, started alone.
        const QString bare = dir.filePath(QStringLiteral("bare-%1.mp3").arg(i));
        copyFile(source, bare);
        const QString stripped = cacheFolder + QLatin1Char('/') + QUuid::createUuid().toString() + ".mp3";
        const QString output = cacheFolder + QLatin1Char('/') + QUuid::createUuid().toString() + ".mp3";
        const QString lrc = dir.filePath(QStringLiteral("bare-%1.lrc").arg(i));
        timer.start();
        const bool ran =
            runFfmpeg({"-i", bare, "-vn", "-metadata", "title=", "-metadata", "artist=", "-metadata", "genre=",
                       "-metadata", "track=", "-map", "0:a", "-c", "copy", stripped})
            && runFfmpeg({"-i", stripped, "-i", cover, "-map", "0", "-map", "1", "-c:v:1", "mjpeg", "-c:a",
                          "copy", "-metadata", "title=Title", "-metadata", "artist=Artist", "-metadata",
                          "album=Album", "-metadata", "PATH=" + lrc, "-metadata", "track=3/12",
                          "-id3v2_version", "3", "-metadata:s:v", "title=Album cover", "-metadata:s:v",
                          "comment=Cover (front)", "-y", output});
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(stripped);
        QFile::remove(output);
        if (!ran) {
            std::fprintf(stderr, "bench_tagwriter: the bare ffmpeg runs failed\n");
            return 1;
        }

        const QString copy = dir.filePath(QStringLiteral("copy-%1.mp3").arg(i));
        timer.start();
        if (!flushedCopy(source, copy)) {
            std::fprintf(stderr, "bench_tagwriter: cannot copy the test file\n");
            return 1;
        }
        copyMs.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(copy);
        QFile::remove(target);
        QFile::remove(bare);
    }

    const double write = median(writeMs);
    const double bare = median(bareMs);
    std::printf("bench_tagwriter: file %.1f MB, median of %d runs\n", QFileInfo(source).size() / 1e6, runs);
    // Figures from a busy machine say little about the pool; say how busy.
    printLoadAverage("before the 10 MB writes");
    const double copy = median(copyMs);
    std::printf("  one whole write (audio file, lyric file, record):            %8.1f ms\n", write);
    std::printf("  the earlier route's two ffmpeg runs (strip, then tag):       %8.1f ms\n", bare);
    std::printf("  plain copy of the file, flushed to disk:                     %8.1f ms\n", copy);
    std::printf("  whole write / flushed copy: %.2f (target <= 2.00) %s\n", write / copy,
                write <= 2.0 * copy ? "met" : "MISSED");
    std::printf("  write / earlier ffmpeg route: %.2f\n", write / bare);

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("  processor cores (hardware threads) of this machine: %d\n", cores);
    std::vector<QString> files;
    for (int i = 0; i < 100; ++i)
        files.push_back(dir.filePath(QStringLiteral("pool-%1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
    const double one = poolRun(files, source, cover, 1, 1000);
    const double many = poolRun(files, source, cover, cores, 2000);
    std::printf("  100 writes through the pool, 1 thread:   %9.1f ms\n", one);
    std::printf("  100 writes through the pool, %d threads: %9.1f ms\n", cores, many);
    std::printf("  speed-up %.2f with %d threads (target >= %.2f) %s\n", one / many, cores, 0.7 * cores,
                one / many >= 0.7 * cores ? "met" : "MISSED");

    // A short file (2 s) for the 1,000 queued writes.
    const QString shortSource = dir.filePath(QStringLiteral("short.mp3"));
    if (!runFfmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
                    QStringLiteral("libmp3lame"), QStringLiteral("-y"), shortSource})) {
        std::fprintf(stderr, "bench_tagwriter: ffmpeg could not make the short file\n");
        return 1;
    }
    // Each pool twice, in the order baseline, pool, pool, baseline: a later
    // run meets the disk still writing back what the earlier ones wrote, so
    // each pool gets one earlier and one later run. The load average is
    // printed again because these take a while.
    QueueFigures before = queueRun<ScanningPool>(app, dir.path(), shortSource, cover);
    QueueFigures queued = queueRun<ID3TaskPool>(app, dir.path(), shortSource, cover);
    queued = bothRuns(queued, queueRun<ID3TaskPool>(app, dir.path(), shortSource, cover));
    before = bothRuns(before, queueRun<ScanningPool>(app, dir.path(), shortSource, cover));
    if (before.failed || queued.failed)
        std::fprintf(stderr, "bench_tagwriter: %d + %d queued writes failed\n", before.failed, queued.failed);
    printLoadAverage("after the queued writes");
    std::printf("  1,000 writes of a short file queued one per event, %d threads:\n", cores);
    std::printf("    %-44s %8s %8s\n", "", "pool", "baseline");
    std::printf("    (each figure over two runs: the longer event, the mean time)\n");
    std::printf("    %-44s %8.2f %8.2f\n", "all written (s)", queued.seconds, before.seconds);
    std::printf("    %-44s %8.2f %8.2f\n", "longest GUI event, GUI thread's processor (ms)", queued.longestEventMs,
                before.longestEventMs);
    std::printf("    %-44s %8.2f %8.2f\n", "longest GUI event by the clock (ms)", queued.longestEventWallMs,
                before.longestEventWallMs);
    std::printf("    %-44s %8.1f %8.1f\n", "1,000 writes queued in one call (ms)", queued.oneCallMs, before.oneCallMs);
    std::printf("    longest GUI event under 5 ms (processor time): %s\n",
                queued.longestEventMs < 5.0 ? "met" : "MISSED");
    ID3DataManage::instance()->clearAll();
    return 0;
}
