#include "lyrics/AudioFileParseWork.h"

#include "core/FileHelpers.h"
#include "core/ReaderPool.h"
#include "core/Formatting.h"
#include "core/WorkingFile.h"
#include "tags/ImportedValues.h"
#include "tags/LyricsFrames.h"
#include "core/cjson.h"
#include "lyrics/AudioFileUtils.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "lyrics/LyricFileNames.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/OwnLyricFiles.h"
#include "lyrics/SongReading.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ids of imported records: shared by every import of the process, never reset.
std::atomic<qint64> g_nextId{0};

// The imports under way, for endAll(). Made once and never destroyed: an
// import that outlives the wait at the process's end still finds it.
struct Imports
{
    std::mutex mutex;
    std::condition_variable changed;
    // The imports whose process() runs.
    std::vector<AudioFileParseWork *> running;
    // The threads start() made and nobody freed yet.
    std::vector<QThread *> threads;
    // An end from a thread other than the GUI thread waits for threads the
    // GUI thread may still be freeing: from then on they are left alone.
    bool keepThreads = false;
};

Imports &imports()
{
    static Imports *const all = new Imports;
    return *all;
}

// Lists an import for as long as its process() runs.
class Running
{
public:
    explicit Running(AudioFileParseWork *work) : m_work(work)
    {
        Imports &all = imports();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.running.push_back(work);
    }
    ~Running()
    {
        Imports &all = imports();
        {
            std::lock_guard<std::mutex> lock(all.mutex);
            all.running.erase(std::remove(all.running.begin(), all.running.end(), m_work), all.running.end());
        }
        all.changed.notify_all();
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    AudioFileParseWork *m_work;
};

// Takes an ended import's thread off the list and frees it; GUI thread.
// Nothing when endAll() has it already, or keeps every thread.
void freeEndedThread(QThread *thread)
{
    Imports &all = imports();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        const auto found = std::find(all.threads.begin(), all.threads.end(), thread);
        if (all.keepThreads || found == all.threads.end())
            return;
        all.threads.erase(found);
    }
    // It has said it finished; this waits for the moment it takes to end.
    thread->wait();
    delete thread;
}

bool isAudioFile(const QFileInfo &info)
{
    static const auto &suffixes = *new const QStringList(id3::audio_suffix_list());
    return suffixes.contains(info.suffix().toLower());
}

// The container's whole seconds, truncated toward zero; an unknown duration
// (a large negative number) and anything beyond an int are clamped.
int wholeSeconds(int64_t microseconds)
{
    const double seconds = double(microseconds) / 1000000.0;
    if (seconds <= 0)
        return 0;
    if (seconds >= double(INT_MAX))
        return INT_MAX;
    return int(seconds);
}

QString importedTags(const ID3Info &record)
{
    const QJsonObject tags{
        {QStringLiteral("title"), record.title},
        {QStringLiteral("artist"), record.artist},
        {QStringLiteral("album"), record.album},
        {QStringLiteral("genre"), record.genre},
        {QStringLiteral("date"), record.date},
        {QStringLiteral("trackMin"), record.trackMin},
        {QStringLiteral("trackMax"), record.trackMax},
        {QStringLiteral("localCover"), record.localCover},
    };
    return cjson::json_to_string(tags);
}

// The largest lyric file the import reads; lyrics are a few kilobytes.
constexpr qint64 kMaxLyricFileBytes = 1 << 20;

bool hasLyricSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("lrc") || suffix == QLatin1String("txt") || suffix == QLatin1String("srt");
}

enum class LyricFile { Missing, NoLyricFile, Unreadable, Read };

// The bytes of the lyric file the "PATH" tag names. The tag comes with the
// audio file, from anywhere: only a regular file (links followed) named as a
// lyric file, under its link's name and its own, of at most 1 MiB, is read.
// It is opened without blocking and looked at again once open, so that a
// pipe or a device swapped in meanwhile never holds the import up.
LyricFile readLyricBytes(const QString &path, QByteArray *bytes)
{
    if (path.isEmpty())
        return LyricFile::Missing;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return LyricFile::Missing;
    if (!S_ISREG(info.st_mode) || !hasLyricSuffix(path) || !hasLyricSuffix(QFileInfo(path).canonicalFilePath())) {
        qWarning().noquote() << "[id3] the \"PATH\" tag names no lyric file, not read:" << path;
        return LyricFile::NoLyricFile;
    }
    const auto tooLarge = [&path]() {
        qWarning().noquote() << "[id3] lyric file larger than 1 MiB, not read:" << path;
        return LyricFile::NoLyricFile;
    };
    if (info.st_size > kMaxLyricFileBytes)
        return tooLarge();

    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return LyricFile::Unreadable;
    LyricFile result = LyricFile::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qWarning().noquote() << "[id3] the \"PATH\" tag names no lyric file, not read:" << path;
        result = LyricFile::NoLyricFile;
    } else {
        // One byte more than allowed tells a file that grew meanwhile.
        bytes->resize(int(kMaxLyricFileBytes) + 1);
        qint64 total = 0;
        while (total < bytes->size()) {
            const ssize_t got = ::read(fd, bytes->data() + total, size_t(bytes->size() - total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = LyricFile::Unreadable;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
        bytes->resize(int(total));
        if (result == LyricFile::Read && total > kMaxLyricFileBytes)
            result = tooLarge();
    }
    ::close(fd);
    return result;
}

// Whether `lyricPath` is a name the tag writer gives the lyric file of the
// song at `songPath`, in any lyric format: beside the song and named after
// it, numbered or not.
bool namesOwnLyricFile(const QString &songPath, const QString &lyricPath)
{
    for (const char *format : {"Lrc", "Txt", "Srt"}) {
        const QString wanted = ID3Task::lyricFilePath(songPath, QLatin1String(format));
        if (!wanted.isEmpty() && isLyricFileNameOf(lyricPath, wanted))
            return true;
    }
    return false;
}

// The record holds `text` as a lyric file holds it: SubRip cues (`srt`), or
// LRC text with its lines without stamps (the lines alone when it has none).
void takeLyrics(ID3Info &record, const QString &text, bool srt)
{
    if (srt) {
        record.plainLyrics.clear();
        record.syncedLyrics.clear();
        record.srtLyrics = text;
        return;
    }
    record.syncedLyrics = text;
    record.plainLyrics = withoutLrcStamps(text);
    if (record.plainLyrics == record.syncedLyrics)
        record.syncedLyrics.clear();
    record.srtLyrics.clear();
}

// The lyrics of the song's own lyrics frame (songsLyricsFrame of its tags
// as read, `values`), for a song without a lyric file of its own: a write
// that kept them in the song alone (lyric files were off), or tags written
// elsewhere. A value as long as the reading keeps may have been cut: it is
// not taken, so that no part of the lyrics stands for them.
bool takeFrameLyrics(ID3Info &record, const ImportedValues &values)
{
    // The song's head is read for it only here, where no lyric file is.
    const QString frameLyrics = songsLyricsFrame(record.path, values);
    if (frameLyrics.trimmed().isEmpty())
        return false;
    if (SongFileReading::mayBeCut(frameLyrics)) {
        qWarning().noquote() << "[id3] lyrics frame longer than the reading keeps, not read:" << record.path;
        return false;
    }
    takeLyrics(record, frameLyrics, isSrtLyrics(frameLyrics));
    record.lyricsInSong = true;
    return true;
}

// The song's lyrics: the lyric file an earlier write recorded in the "PATH"
// tag, unless it is another song's (OwnLyricFiles::anotherSongs); where
// there is none, those of the song's own lyrics frame (takeFrameLyrics),
// whatever the tag names. Lyric files are UTF-8 (a byte-order mark decides
// when there is one), whatever the locale of the process. A write that said
// the lyrics were kept leaves them where this finds them (ID3Task).
void readLyricFile(ID3Info &record, const ImportedValues &values)
{
    QByteArray bytes;
    LyricFile found = readLyricBytes(record.lyricsPath, &bytes);
    if ((found == LyricFile::Read || found == LyricFile::Unreadable)
        && OwnLyricFiles::anotherSongs(record.path, record.lyricsPath)) {
        qDebug().noquote() << "[id3] the \"PATH\" tag names another song's lyric file, not read:" << record.lyricsPath;
        found = LyricFile::NoLyricFile;
    }
    if (found == LyricFile::Unreadable) {
        record.plainLyrics.clear();
        record.syncedLyrics.clear();
        record.srtLyrics.clear();
        return;
    }
    if (found == LyricFile::Read) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream stream(&buffer);
        stream.setCodec("UTF-8");
        stream.setAutoDetectUnicode(true);
        const QString text = stream.readAll();
        takeLyrics(record, text,
                   !record.lyricsPath.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive)
                       && !record.lyricsPath.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive));
        return;
    }
    const QString named = record.lyricsPath;
    record.lyricsPath.clear();
    record.plainLyrics.clear();
    record.syncedLyrics.clear();
    record.srtLyrics.clear();
    // A name the writer gave the song's lyric file, not there, stays the
    // song's: its next lyric file takes it.
    if (takeFrameLyrics(record, values) && found == LyricFile::Missing && namesOwnLyricFile(record.path, named))
        record.lyricsPath = named;
}

// The record of the song at `path`, of its reading; null for a song that
// gives none (logged).
std::unique_ptr<ID3Info> recordOf(const QString &path, int order, const song_reading::Outcome &read)
{
    if (read.status != song_reading::Status::Read) {
        if (read.status != song_reading::Status::Stopped)
            qWarning().noquote() << "[id3] refused: the song cannot be read (" + read.why + "):" << path;
        return nullptr;
    }
    const SongFileReading &reading = read.reading;
    if (reading.kind == SongFileReading::Kind::CompressedMovie) {
        qWarning().noquote() << "[id3] refused as a song: its movie is compressed (a cmov box), which is never"
                                " inflated:"
                             << path;
        return nullptr;
    }
    if (reading.kind != SongFileReading::Kind::Song) {
        qWarning().noquote() << "[id3] no song, left out:" << path;
        return nullptr;
    }

    std::unique_ptr<ID3Info> record(new ID3Info);
    record->order = order;
    record->path = path;
    record->duration = id3::seconds_to_hms(wholeSeconds(reading.durationMicroseconds));

    const ImportedValues values = ImportedValues::fromTags(reading.tags);
    record->title = values.title;
    record->artist = values.artist;
    record->album = values.album;
    record->genre = values.genre;
    record->date = values.date;
    record->trackMin = values.trackMin;
    record->trackMax = values.trackMax;
    record->lyricsPath = values.lyricPath;
    if (record->title.isEmpty()) {
        const QFileInfo info(path);
        QString title = info.fileName();
        const QString ending = QLatin1Char('.') + info.suffix();
        if (title.endsWith(ending, Qt::CaseInsensitive))
            title.chop(ending.size());
        record->title = shown_text_capped(title);
        record->titleFromTag = false;
    } else {
        record->titleFromTag = true;
    }

    // The cover the workspace shows (and the tag writer compares with the
    // file's pictures).
    const QString coverPath = id3::url_snapshot_path(path);
    if (!reading.cover.isEmpty() && save_cache_file_atomically(coverPath, reading.cover))
        record->localCover = coverPath;

    record->importedTags = importedTags(*record);
    readLyricFile(*record, values);
    record->state = record->hasLyrics() ? StateHandled : StateMissing;
    return record;
}

} // namespace

AudioFileParseWork::AudioFileParseWork(QObject *parent)
    : QObject(parent)
{
    registerID3InfoMetaType();
}

void AudioFileParseWork::setDir(QStringList paths, bool recursive)
{
    m_paths = paths;
    m_recursive = recursive;
}

void AudioFileParseWork::stop()
{
    {
        // Under the lock, so that no waiter misses it between its look at
        // the flag and its wait.
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_stop = true;
    }
    m_readChanged.notify_all();
}

void AudioFileParseWork::start(AudioFileParseWork *work)
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("import"));
    work->moveToThread(thread);
    // Direct: the thread ends its loop as process() returns. Queued to the
    // GUI thread, the quit would wait for an event loop that may have ended
    // (the application quitting), and the thread would run on.
    connect(work, &AudioFileParseWork::sFinish, thread, &QThread::quit, Qt::DirectConnection);
    connect(work, &AudioFileParseWork::sStopped, thread, &QThread::quit, Qt::DirectConnection);
    // The worker's last signals are queued before its thread ends, so it is
    // freed (in its thread, as the thread ends) only once they are on their
    // way.
    connect(thread, &QThread::finished, work, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, [thread] { freeEndedThread(thread); }, Qt::QueuedConnection);
    connect(thread, &QThread::started, work, &AudioFileParseWork::process);
    {
        Imports &all = imports();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.threads.push_back(thread);
    }
    thread->start();
}

bool AudioFileParseWork::endAll(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    const QCoreApplication *application = QCoreApplication::instance();
    const bool guiThread = application && QThread::currentThread() == application->thread();
    Imports &all = imports();
    std::vector<QThread *> threads;
    std::unique_lock<std::mutex> lock(all.mutex);
    if (!guiThread)
        all.keepThreads = true;
    for (AudioFileParseWork *work : all.running)
        work->stop();
    const bool returned = all.changed.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())),
                                               [&all] { return all.running.empty(); });
    threads = all.threads;
    lock.unlock();

    bool ended = returned;
    for (QThread *thread : threads) {
        if (!thread->wait(deadline)) {
            ended = false;
            continue;
        }
        if (!guiThread)
            continue;
        lock.lock();
        all.threads.erase(std::remove(all.threads.begin(), all.threads.end(), thread), all.threads.end());
        lock.unlock();
        delete thread;
    }
    return ended;
}

void AudioFileParseWork::process()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const Running running(this);
    m_found.clear();
    m_count = 0;

    for (const QString &entry : qAsConst(m_paths)) {
        const QFileInfo info(entry);
        if (info.isFile()) {
            if (isAudioFile(info)) {
                m_found.append(entry);
                countFound();
            }
        } else if (info.isDir()) {
            m_found += findAudioFiles(entry, m_recursive);
        }
        if (m_stop) {
            emit sStopped();
            return;
        }
    }
    emit sFileAllCount(m_found.size());

    // Working files a killed write left beside the songs (a song's size
    // each) go, unless a write running now holds them.
    QSet<QString> folders;
    for (const QString &file : qAsConst(m_found)) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder)) {
            folders.insert(folder);
            remove_stale_working_files(folder);
        }
    }

    if (!readFound()) {
        emit sStopped();
        return;
    }
    {
        // A breath before the end, as the window expects; a stop cuts it short.
        std::unique_lock<std::mutex> lock(m_readMutex);
        if (m_readChanged.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop.load(); })) {
            lock.unlock();
            emit sStopped();
            return;
        }
    }
    emit sFinish();
}

bool AudioFileParseWork::readFound()
{
    // Reading threads take the files in order, each sending the next ones
    // to a reader of its own, kSongsPerReader at a time, within the
    // read-ahead bound past the last record emitted; this thread makes the
    // records of their answers and emits them in order. A stop ends the
    // readers' requests at once (each ends its reader) and drops what was
    // read and not yet emitted.
    const int total = m_found.size();
    std::vector<std::unique_ptr<song_reading::Outcome>> outcomes(static_cast<std::size_t>(total));
    // Each song's size as it is taken, and what the readings taken and not
    // emitted may hold together.
    std::vector<std::uint64_t> sizes(static_cast<std::size_t>(total));
    const auto holds = [&sizes](int i) {
        return qint64(qMin<std::uint64_t>(sizes[std::size_t(i)], SongFileReading::kMaxCoverBytes));
    };
    qint64 held = 0;
    int next = 0;
    int emitted = 0;
    const auto stopped = [this] { return m_stop.load(); };
    // Under the lock.
    const auto mayTake = [&] {
        return next < total
            && (next == emitted || (next - emitted < kMostReadAhead && held < kMostReadAheadBytes));
    };
    const auto readNext = [&] {
        reader::ReaderPool::Series series(reader::ReaderPool::shared());
        std::deque<int> sent;
        for (;;) {
            std::vector<int> taken;
            {
                std::unique_lock<std::mutex> lock(m_readMutex);
                if (sent.empty())
                    m_readChanged.wait(lock, [&] { return m_stop || next >= total || mayTake(); });
                while (!m_stop && int(sent.size()) < kSongsPerReader && mayTake()) {
                    const int i = next++;
                    sizes[std::size_t(i)] = song_reading::songBytes(m_found.at(i));
                    held += holds(i);
                    sent.push_back(i);
                    taken.push_back(i);
                }
                if (m_stop || sent.empty())
                    return;
            }
            for (int i : taken)
                series.send(song_reading::request(m_found.at(i), false), sizes[std::size_t(i)]);
            std::unique_ptr<song_reading::Outcome> outcome(
                new song_reading::Outcome(song_reading::outcomeOf(series.next(stopped))));
            {
                std::lock_guard<std::mutex> lock(m_readMutex);
                outcomes[std::size_t(sent.front())] = std::move(outcome);
            }
            sent.pop_front();
            m_readChanged.notify_all();
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < kReadersAtOnce && i < total; ++i) {
        try {
            readers.emplace_back(readNext);
        } catch (const std::system_error &) {
            break;
        }
    }
    if (readers.empty()) {
        // No thread to read with: one song at a time, here.
        for (int i = 0; i < total; ++i) {
            if (m_stop)
                return false;
            getID3Metadata(m_found.at(i), i + 1);
        }
        return true;
    }

    bool whole = true;
    for (int i = 0; i < total; ++i) {
        std::unique_ptr<song_reading::Outcome> outcome;
        {
            std::unique_lock<std::mutex> lock(m_readMutex);
            m_readChanged.wait(lock, [&] { return m_stop || outcomes[std::size_t(i)]; });
            if (m_stop) {
                whole = false;
                break;
            }
            outcome = std::move(outcomes[std::size_t(i)]);
            emitted = i + 1;
            held -= holds(i);
        }
        m_readChanged.notify_all();
        if (std::unique_ptr<ID3Info> record = recordOf(m_found.at(i), i + 1, *outcome))
            emitRecord(std::move(record));
    }
    for (std::thread &reader : readers)
        reader.join();
    return whole;
}

void AudioFileParseWork::emitRecord(std::unique_ptr<ID3Info> record)
{
    record->id = int(g_nextId.fetch_add(1));
    emit sFileAdded(record.release());
}

void AudioFileParseWork::countFound()
{
    ++m_count;
    emit sFileAllCount(m_count);
}

QStringList AudioFileParseWork::findAudioFiles(const QString &dir, bool recursive)
{
    QSet<QString> scanned;
    return scanFolder(dir, recursive, scanned);
}

QStringList AudioFileParseWork::scanFolder(const QString &dir, bool recursive, QSet<QString> &scanned)
{
    if (dir.isEmpty())
        return {};
    const QDir folder(dir);
    if (!folder.exists()) {
        qDebug() << "Directory does not exist:" << dir;
        return {};
    }
    // Links may lead back to a folder already scanned, an ancestor included.
    QString real = folder.canonicalPath();
    if (real.isEmpty())
        real = folder.absolutePath();
    if (scanned.contains(real))
        return {};
    scanned.insert(real);

    QStringList found;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        if (isAudioFile(file)) {
            found.append(file.absoluteFilePath());
            countFound();
        }
    }
    if (recursive) {
        const QFileInfoList folders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &sub : folders) {
            // A stop ends a long scan between two folders.
            if (m_stop)
                break;
            found += scanFolder(sub.absoluteFilePath(), true, scanned);
        }
    }
    return found;
}

bool AudioFileParseWork::isSongFile(const QString &path)
{
    return song_reading::isSong(path);
}

void AudioFileParseWork::getID3Metadata(QString path, int order)
{
    if (std::unique_ptr<ID3Info> record = recordOf(path, order, song_reading::read(path, [this] { return m_stop.load(); })))
        emitRecord(std::move(record));
}
