// Importing a large music folder: 3,000 short files of the four formats in
// nested folders, one in ten with a 300 x 300 cover, read by the import
// worker on its thread into a receiver on this (the GUI) thread, timed from
// process() to the last record received. For scale, over the same files: a
// bare libavformat loop doing the same work per file (open, probe, read the
// metadata dictionary, copy the attached picture, close), and a bare TagLib
// tag-read loop. Then 2,000 small MP3 files, against the same loop. The
// machine's load average is printed beside each: the import reads with
// several readers at once, the loops on one thread.
#include "bench/BenchLoad.h"
#include "core/ReaderPool.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3Info.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <fileref.h>
#include <tag.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

// The folder layout below is worked out for this number: at 300 files per artist folder, 3000
// files fill artists 0 to 9. A larger number adds artist folders and leaves 30 files in each
// album.
const int kFiles = 3000;
const int kMp3Files = 2000;
// Must be at least 1, since best() needs a value to choose from.
const int kRounds = 3;

// Seconds for one import of `folder`, from process() to the last record.
double timeImport(const QString &folder, int expected)
{
    QThread thread;
    auto *worker = new AudioFileParseWork;
    worker->setDir({folder}, true);
    // The worker is set up while it still belongs to this thread. From here on its slots run in
    // `thread`, so process() leaves the GUI thread free to take the records.
    worker->moveToThread(&thread);
    QObject receiver;
    int received = 0;
    QElapsedTimer timer;
    double seconds = -1;
    // `receiver` lives on this thread, so a signal emitted on another thread arrives here as a
    // queued call. That lets the counters be plain variables. Each record belongs to this handler,
    // which frees it at once, so 3,000 of them never pile up.
    QObject::connect(worker, &AudioFileParseWork::sFileAdded, &receiver, [&](ID3Info *record) {
        delete record;
        // The time is taken at the record that completes the expected number, so whatever the
        // worker does between that record and sFinish is not counted.
        if (++received == expected)
            seconds = timer.nsecsElapsed() / 1e9;
    });
    bool ended = false;
    QObject::connect(worker, &AudioFileParseWork::sFinish, &receiver, [&] { ended = true; });
    QObject::connect(&thread, &QThread::started, worker, &AudioFileParseWork::process);
    // Started before the thread, so the figure includes starting the thread as well as the
    // reading.
    timer.start();
    thread.start();
    // Sleeps until an event arrives instead of spinning, which would take CPU time from the
    // readers being measured. Only sFinish ends the loop; the number of records does not.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    thread.quit();
    thread.wait();
    // The worker may be deleted from this thread only because its own thread has finished by now.
    delete worker;
    // Too few records, or too many, give -1, which main() takes as a failed run. Without this an
    // import that dropped files would look fast.
    return received == expected ? seconds : -1;
}

// The same per-file work on libavformat alone.
double timeBareLibavformat(const QStringList &files, const QString &coverFolder)
{
    QElapsedTimer timer;
    timer.start();
    int index = 0;
    for (const QString &file : files) {
        AVFormatContext *input = nullptr;
        // A failed open leaves nothing to close, so skipping the rest of the loop body leaks
        // nothing.
        if (avformat_open_input(&input, file.toUtf8().constData(), nullptr, nullptr) < 0)
            continue;
        if (avformat_find_stream_info(input, nullptr) >= 0) {
            size_t characters = 0;
            const AVDictionaryEntry *entry = nullptr;
            // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the
            // previous entry back moves on to the next, so this walks the whole dictionary.
            while ((entry = av_dict_get(input->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
                characters += std::strlen(entry->key) + std::strlen(entry->value);
            (void)characters;
            for (unsigned i = 0; i < input->nb_streams; ++i) {
                const AVStream *stream = input->streams[i];
                if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                    continue;
                // The names start again at 0 on each call, so later rounds overwrite the covers of
                // earlier ones and the folder does not grow with the rounds.
                const QByteArray cover = (coverFolder + QStringLiteral("/%1.jpg").arg(index)).toUtf8();
                if (FILE *out = std::fopen(cover.constData(), "wb")) {
                    // The picture's bytes belong to the stream, so they have to be written out
                    // before the input is closed.
                    std::fwrite(stream->attached_pic.data, 1, size_t(stream->attached_pic.size), out);
                    std::fclose(out);
                }
            }
        }
        // Also reached when the stream information could not be read, so every opened input is
        // closed.
        avformat_close_input(&input);
        ++index;
    }
    return timer.nsecsElapsed() / 1e9;
}

double timeBareTagLib(const QStringList &files)
{
    QElapsedTimer timer;
    timer.start();
    size_t characters = 0;
    for (const QString &file : files) {
        // The `false` leaves out the audio properties (length, bit rate), so that only the tags
        // are read.
        const TagLib::FileRef ref(file.toUtf8().constData(), false);
        if (ref.isNull() || !ref.tag())
            continue;
        const TagLib::Tag *tag = ref.tag();
        // Adding up the sizes makes the loop fetch each field; the sum itself is not used.
        characters += tag->title().size() + tag->artist().size() + tag->album().size()
            + tag->genre().size() + tag->year() + tag->track();
    }
    (void)characters;
    return timer.nsecsElapsed() / 1e9;
}

// The fastest round is the one least disturbed by other load. `values` must not be empty, as the
// result of min_element is dereferenced unchecked.
double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QGuiApplication app(argc, argv);
    testEnvironmentApplicationReady();
    silenceDebugOutput();
    av_log_set_level(AV_LOG_QUIET);

    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("music"));

    // The few originals: each format plain and with a cover.
    const QList<AudioFixture::Format> formats{AudioFixture::Mp3, AudioFixture::M4a,
                                              AudioFixture::Flac, AudioFixture::Wma};
    const QByteArray cover = AudioFixture::picture("JPEG", QSize(300, 300), Qt::darkCyan);
    // Both lists follow the order of `formats`, so one index names the same format in either.
    QStringList plain;
    QStringList covered;
    for (AudioFixture::Format format : formats) {
        const QString suffix = AudioFixture::suffix(format);
        AudioFixture fixture(format);
        fixture.seconds(2).tag(QStringLiteral("title"), QStringLiteral("Bench Song"))
            .tag(QStringLiteral("artist"), QStringLiteral("Bench Artist"))
            .tag(QStringLiteral("album"), QStringLiteral("Bench Album"))
            .tag(QStringLiteral("track"), QStringLiteral("3/9"));
        plain << dir.filePath(QStringLiteral("plain.") + suffix);
        covered << dir.filePath(QStringLiteral("covered.") + suffix);
        // The plain file is written before the cover is attached to the same fixture; && keeps
        // that order.
        if (!fixture.writeTo(plain.last()) || !fixture.attachedCover(cover).writeTo(covered.last())) {
            std::fprintf(stderr, "bench_import: could not make the audio files\n");
            return 1;
        }
    }

    // 3,000 copies in three levels of folders: 10 x 10 folders of 30 files.
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        // File 1234 goes to artist 4 (1234 / 300) and album 1 (1234 / 30 = 41, 41 % 10), together
        // with files 1230 to 1259.
        const QString folder = QStringLiteral("%1/artist %2/album %3")
                                   .arg(root).arg(i / 300).arg(i / 30 % 10);
        QDir().mkpath(folder);
        const QStringList &sources = i % 10 == 0 ? covered : plain;
        // The index picks the format in the order of `formats`: file 1233 is a plain M4A, as 1233
        // % 4 is 1 and 1233 % 10 is not 0.
        const QString &source = sources.at(i % 4);
        const QString target =
            QStringLiteral("%1/%2 track.%3").arg(folder).arg(i).arg(QFileInfo(source).suffix());
        if (!QFile::copy(source, target)) {
            std::fprintf(stderr, "bench_import: could not copy %s\n", qPrintable(target));
            return 1;
        }
        files << target;
    }
    // Kept beside the music folder, not in it, so that the covers written by one round do not turn
    // up in the folder the next import reads.
    const QString bareCovers = dir.filePath(QStringLiteral("bare covers"));
    QDir().mkpath(bareCovers);

    std::vector<double> import;
    std::vector<double> bare;
    std::vector<double> taglib;
    // The three readings take turns within a round, so a change in the machine's load is less
    // likely to fall on one of them alone.
    for (int round = 0; round < kRounds; ++round) {
        const double seconds = timeImport(root, kFiles);
        if (seconds <= 0) {
            std::fprintf(stderr, "bench_import: the import did not deliver %d records\n", kFiles);
            return 1;
        }
        import.push_back(seconds);
        bare.push_back(timeBareLibavformat(files, bareCovers));
        taglib.push_back(timeBareTagLib(files));
    }

    const double importBest = best(import);
    const double bareBest = best(bare);
    const double taglibBest = best(taglib);
    // As an example, a best import of 0.6 s against 0.5 s for the loop prints 5000 files/s and
    // 1.20 x.
    std::printf("bench_import: %d files (mp3, m4a, flac, wma; 1 in 10 with a 300x300 cover), "
                "best of %d rounds, load average %s\n",
                kFiles, kRounds, loadAverage().constData());
    std::printf("  import worker   %8.0f files/s  (%.3f s)  %.2f x the libavformat loop's time\n",
                kFiles / importBest, importBest, importBest / bareBest);
    std::printf("  bare libavformat %7.0f files/s  (%.3f s)\n", kFiles / bareBest, bareBest);
    std::printf("  bare TagLib      %7.0f files/s  (%.3f s)  %.2f x the libavformat loop's time\n",
                kFiles / taglibBest, taglibBest, taglibBest / bareBest);
    // The targets are printed for the reader to compare; missing them does not change the exit
    // code.
    std::printf("  targets: import at least 2000 files/s and at most 1.5 x the libavformat loop\n");

    // 2,000 small MP3 files in one folder: every song read by a reader
    // process, against the same loop in this process.
    const QString mp3Root = dir.filePath(QStringLiteral("mp3"));
    QDir().mkpath(mp3Root);
    QStringList mp3Files;
    for (int i = 0; i < kMp3Files; ++i) {
        const QString target = QStringLiteral("%1/%2 track.mp3").arg(mp3Root).arg(i);
        // The first plain file is the MP3 one because `formats` begins with Mp3; reordering that
        // list would change what is copied here.
        if (!QFile::copy(plain.first(), target)) {
            std::fprintf(stderr, "bench_import: could not copy %s\n", qPrintable(target));
            return 1;
        }
        mp3Files << target;
    }
    std::vector<double> mp3Import;
    std::vector<double> mp3Bare;
    for (int round = 0; round < kRounds; ++round) {
        const double seconds = timeImport(mp3Root, kMp3Files);
        if (seconds <= 0) {
            std::fprintf(stderr, "bench_import: the import did not deliver %d records\n", kMp3Files);
            return 1;
        }
        mp3Import.push_back(seconds);
        // These copies carry no cover, so here the loop opens, probes and reads metadata but
        // writes no pictures.
        mp3Bare.push_back(timeBareLibavformat(mp3Files, bareCovers));
    }
    std::printf("bench_import: %d small MP3 files, best of %d rounds, load average %s\n", kMp3Files, kRounds,
                loadAverage().constData());
    std::printf("  import worker   %8.0f files/s  (%.3f s)  %.2f x the libavformat loop's time\n",
                kMp3Files / best(mp3Import), best(mp3Import), best(mp3Import) / best(mp3Bare));
    std::printf("  bare libavformat %7.0f files/s  (%.3f s)\n", kMp3Files / best(mp3Bare), best(mp3Bare));
    std::printf("  targets: import at least 2000 files/s and at most 1.5 x the libavformat loop\n");
    // Asked after both sets of imports, so it shows what the shared pool still holds once the work
    // is over. The shift by 20 turns bytes into whole MiB, rounding down: 5,000,000 bytes print as
    // 4.
    std::printf("  idle readers after the imports: %zu, %llu MB resident together\n",
                reader::ReaderPool::shared().idleCount(),
                static_cast<unsigned long long>(reader::ReaderPool::shared().idleResidentBytes() >> 20));
    return 0;
}
