#pragma once

#include "lyrics/ID3Info.h"

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// One tag write of the lyrics workspace, run on a writer-pool thread. First
// the lyric file is written beside the audio file when the settings ask for
// it: a lyric file of the wanted name (or numbered after it) that an earlier
// write made for this song and that still holds what it wrote, or the one
// the record names, otherwise a name no file has yet (OwnLyricFiles), so
// that a lyric file or notes of the user's beside the song are never
// replaced.
// Then the audio file's title, artist, album, genre, date, track, cover,
// lyrics and the "PATH" tag (naming that lyric file) are changed with TagLib
// in a working copy beside the file, which then takes the place of the
// user's file in one rename. Every other tag, frame and picture of the file
// stays as it was, and so does the audio. So a song never names a lyric file
// that is not there, wherever the write stops.
//
// The user's audio file is never changed in place: on every failure it stays
// byte-identical with its permissions, the working copy is removed, a lyric
// file this write made is removed again, one it rewrote gets back what it
// held, and the result is -1. A symbolic link in the lyric file's place is
// never written through: the lyric file takes the link's place (and the link
// comes back if the write fails). The task works
// on its own copy of the record; it touches shared state only through the
// match store: it asks before the lyric step whether a match waits for this
// write, and records the lyric file's path once the audio file names it
// (unless the settings kept the lyrics in no place: see lyricsKept()).
class ID3Task : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // What the writer pool and the task share: the pool keeps these after
    // the thread pool has deleted the task, so it never follows a pointer
    // to a task that may be gone.
    struct Flags
    {
        std::atomic_bool stop{false};  // set before run(): the task does nothing
        std::atomic_bool ended{false}; // run() has done everything it will do
    };

    explicit ID3Task(QObject *parent = nullptr);

    void setID3Info(const ID3Info &info) { m_info = info; }
    const ID3Info &id3Info() const { return m_info; }

    void setStop(bool stop) { m_flags->stop = stop; }
    bool isStopped() const { return m_flags->stop; }
    std::shared_ptr<Flags> flags() const { return m_flags; }

    // The whole write, then sWriteID3Finish (through the match store) and
    // sFinish; nothing at all when stopped before it began.
    void run() override;

    // The whole write of the file at `path` (see the class comment): 0, or
    // -1 when the file was left as it was. With `clear`, empty values remove
    // their tags; otherwise only non-empty values are written. Where the
    // write kept the lyrics is lyricsKept() then.
    int setID3Tags(const QString &path, const QString &cover, const QString &title, const QString &artist,
                   const QString &album, const QString &genre, const QString &date, const QString &trackMin,
                   const QString &trackMax, bool clear);

    // Test seam: runs in every write on its thread as the write begins
    // (after the stop flag was looked at).
    static void setWriteHook(std::function<void(const ID3Task &)> hook);
    // Test seam: runs in every write on its thread between its two file
    // steps, where a stopped application would leave the files. What it
    // throws of std::bad_alloc fails the write as an allocation failing in
    // the audio step does.
    static void setBetweenStepsHook(std::function<void(const ID3Task &)> hook);

    // The lyric step of a write no match follows (matchFollows): writes
    // `text` (the record's lyrics in the form of the file's name) into the
    // lyric file at `lyricPath` when `toFile` (lyrics are saved beside the
    // audio file, or the song's lyric file there is kept in step with its
    // lyrics frame). False when the file could not be written; *isNew
    // tells whether this write made it (nothing was at the path before),
    // and *written, when given, gets the bytes written (null when none were).
    bool saveLrc(const QString &lyricPath, const QString &text, bool toFile, bool *isNew,
                 QByteArray *written = nullptr);
    // Whether a match follows this write, so that it writes no lyric file:
    // the store record waits for a match after it, or, the record gone from
    // the store, the task's own record did. Such a write leaves the song's
    // "PATH" tag and lyrics frame as they are: only the write that puts the
    // lyrics into a lyric file names that file.
    bool matchFollows() const;

    // The lyric file of an audio file: its final suffix (if any) replaced by
    // the extension of the lyric format ("Lrc", "Txt", "Srt"; anything else
    // counts as "Lrc"). Empty when that would name the audio file itself.
    static QString lyricFilePath(const QString &audioPath, const QString &format);
    // The audio path without its final suffix: the name its lyric file
    // gets, in every format, and the numbered names beside it.
    static QString lyricFileBase(const QString &audioPath);

    // The lyric format this record's lyric file gets: the setting, except
    // that "Srt" becomes "Lrc" when the record has neither SubRip text nor
    // synchronised text to convert (plain lyrics are never a subtitle file),
    // or when that text is too large to convert: it is kept as LRC then.
    QString lyricFormat() const;

    // The text that goes into the lyric file at `lyricPath`, by its ending,
    // and into the lyrics tag of the audio file that names it.
    QString lyricFileText(const QString &lyricPath) const;

    // Where the last setID3Tags() that succeeded kept the record's lyrics
    // (ID3_LYRICS_KEPT flags), as run() reports it: with lyric files off
    // (and, for a song that holds a lyrics frame, lyrics tags off too) the
    // tags are written and the lyrics kept in no place.
    int lyricsKept() const { return m_lyricsKept; }

signals:
    void sFinish(ID3Task *task);

private:
    ID3Info m_info;
    int m_lyricsKept = LyricsKeptNowhere;
    std::shared_ptr<Flags> m_flags;
};
