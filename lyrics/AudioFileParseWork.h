#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class ID3Info;

// Turns the files and folders a user added to the lyrics workspace into one
// `ID3Info` per audio file: folders are expanded into the audio files inside
// them, then every file's tags, duration and cover are read by a reader
// process (lyrics/SongReading.h: libavformat never reads a user's file in the
// application), together with the lyric file its "PATH" tag names (only a
// regular file named as a lyric file, of at most 1 MiB; the tag comes with
// the file and may name anything, a pipe or a device included). Where the
// tag names the song's own lyric file and that file is not there, the lyrics
// the song's lyrics frame holds are taken instead (a write with lyric files
// off keeps them there alone). One worker
// serves one import and lives on a thread of its own: setDir() first, then
// start() runs process() on a thread it makes (a test may run process() on
// a thread of its own instead).
// The songs are read by kReadersAtOnce readers at once, each sent the next
// songs before it answered the one it is on, and the next ones are asked for
// while a record is made and emitted; the records come in the order of the
// files found all the same.
//
// The import ends with exactly one of two signals: sFinish() once every record
// was emitted, or sStopped() when stop() cut it short.
class AudioFileParseWork : public QObject
{
    Q_OBJECT

public:
    explicit AudioFileParseWork(QObject *parent = nullptr);

    // Readers reading at once (core/ReaderPool), and the songs each is
    // sent at a time: a reader goes from one song to the next without
    // waiting for this process.
    static constexpr int kReadersAtOnce = 3;
    static constexpr int kSongsPerReader = 3;
    // How far the reading may run ahead of the last record emitted, in
    // songs and in bytes: each song asked for and not yet emitted may hold
    // its cover in memory, which is at most the song's size and
    // SongFileReading::kMaxCoverBytes. The next song in order is always
    // asked for. Room for many small songs lets the readers go on while
    // this thread waits for its turn on a busy machine.
    static constexpr int kMostReadAhead = 32;
    static constexpr qint64 kMostReadAheadBytes = qint64(64) << 20;

    // The files and folders to import; `recursive` searches folders in their
    // sub-folders too. Called once, before the thread starts.
    void setDir(QStringList paths, bool recursive);

    // The audio files in `dir` by absolute path, sorted by name ignoring case;
    // with `recursive` those of its sub-folders follow, depth first. Folders
    // reached through symbolic links are followed, but every real folder is
    // scanned once, so a link to an ancestor cannot loop. Emits
    // sFileAllCount() for every file found.
    QStringList findAudioFiles(const QString &dir, bool recursive);

    // Reads one file and emits its record; emits nothing for a file that is
    // no song (see isSongFile()), nor for one the reader could not read (it
    // crashed or passed a limit on it), which is logged. Texts a row shows
    // are kept at most kMaxShownTextCharacters long (core/Formatting.h).
    void getID3Metadata(QString path, int order);

    // Whether the file is a song to the import: read by one of the
    // single-file formats that FFmpeg's libraries know (core/MediaFormats.h)
    // and holding sound. Nothing the file names is opened: a playlist or a
    // concat script under a song's name is no song. Any thread.
    static bool isSongFile(const QString &path);

    // Runs `work` (given its paths with setDir() and its signals connected)
    // on a thread of its own, started here: process() as the thread starts.
    // The thread ends as soon as process() returns, from the thread itself,
    // so that no event loop has to turn for it; the worker is freed as it
    // ends, the thread afterwards in the GUI thread (or by endAll()). GUI
    // thread.
    static void start(AudioFileParseWork *work);

    // Stops every import that runs and waits up to `waitMs` for their
    // process() to return (their reading threads joined, their readers
    // ended) and for the threads start() made to end. The application's
    // end calls it, by the event loop's return or by an exit() under it
    // (core/ProcessExit.h), before static objects go; what a late import
    // touches is never destroyed all the same. Called in the GUI thread it
    // frees the threads that ended. True when none runs any more. Any
    // thread but an import's own.
    static bool endAll(int waitMs);

public slots:
    // The whole import, on the worker's thread.
    void process();
    // Any thread. Takes effect at once: a file being read is given up.
    void stop();

signals:
    // The number of audio files found so far: once per file found while the
    // inputs are scanned, then once more with the total.
    void sFileAllCount(int cnt);
    // One finished record; the receiver owns it.
    void sFileAdded(ID3Info *id3);
    // Every record was emitted.
    void sFinish();
    // The import was stopped; no sFinish() follows.
    void sStopped();

private:
    QStringList scanFolder(const QString &dir, bool recursive, QSet<QString> &scanned);
    void countFound();
    // Reads every file found and emits their records in order; false when
    // stop() ended it first.
    bool readFound();
    // Gives the record its id and emits it.
    void emitRecord(std::unique_ptr<ID3Info> record);

    QStringList m_paths;
    bool m_recursive = false;
    std::atomic<bool> m_stop{false};
    // Wakes the import and its reading threads: a song read, a record
    // emitted, stop().
    std::mutex m_readMutex;
    std::condition_variable m_readChanged;
    QStringList m_found;
    int m_count = 0;
};
