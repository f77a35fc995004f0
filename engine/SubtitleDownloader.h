#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

class LibraryFilePlaces;

// Subtitles of a downloaded video or song. The download library fetches them
// into a temporary file beside the requested target; the file gets its final
// name ("<target base>_temp.<suffix>", numbered when taken) only once it is
// complete: a WebVTT file one second after its download is done, any other
// file when the library reports that it has converted it to lyrics. The
// `downloaded_subtitles` rows of the database follow the files when the
// library item's main file moves or is removed.
//
// A singleton created on first use and never freed. GUI thread only: both
// triggering signals arrive queued there and the delay runs on its event
// loop, so the task table needs no lock.
class SubtitleDownloader : public QObject
{
    Q_OBJECT

public:
    static SubtitleDownloader *Instance();

    // Starts the download of `url` for the target `path` (its folder, base
    // name and suffix) on behalf of library row `rowId` (-1: none).
    void download(int rowId, QString url, const QString &path);
    // Gives the finished file of task `id` its final name and records it.
    void doRenameFile(int id);
    // Moves the row's subtitle and lyric files beside `newPath`, named after
    // it with their own suffixes, and records each new path.
    void renameSubtitles(int rowId, const QString &newPath);
    // Deletes the row's subtitle and lyric files and their records. A file
    // another row's record names too is kept, and so is one outside the
    // row's save folder and the downloading folder (LibraryFilePlaces).
    void removeSubtitleOrLrc(int rowId);
    // The same for several rows, with one statement to find their files, one
    // to find which of them other rows name and one to drop their records;
    // `places`, when given, is the removal's look-up of folders.
    void removeSubtitlesOrLrcs(const QVector<int> &rowIds, LibraryFilePlaces *places = nullptr);

    // Test seam: the wait between a WebVTT download's end and its rename
    // (1000 ms).
    void setRenameDelay(int ms) { m_renameDelayMs = ms; }
    // Whether a task of that download id waits for its file.
    bool hasTask(int id) const { return m_tasks.contains(id); }

public slots:
    void onDownloadDone(int callbackId, int threadIdx);
    // The converted file's name is not needed: the task knows its file.
    void onConvertSubtitleToLyric(int callbackId, QString resultfile);

private:
    explicit SubtitleDownloader(QObject *parent = nullptr);

    struct Task
    {
        QString baseName;      // complete base name of the requested target
        QString temporaryPath; // where the library writes the file
        bool waitsForConversion = false; // not WebVTT: renamed on conversion
        int rowId = -1;
    };

    QMap<int, Task> m_tasks;
    int m_renameDelayMs = 1000;
};
