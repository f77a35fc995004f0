#pragma once

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <array>
#include <atomic>
#include <memory>

class PlaylistItem;

// Media-kind bits of a library row (`library.medialocation`). An item
// normally carries one kind bit plus the download and stream bits. The type
// is fixed to int so other headers can declare it without this one.
enum FILE_TYPE : int {
    FILE_MUSIC = 0x1,
    FILE_VIDEO = 0x2,
    FILE_SUBTITLES = 0x4, // has_cc holds the fileId of its video
    FILE_PHOTO = 0x8,
    FILE_DOWNLOADING = 0x10, // unfinished; the file lies below the default storage folder
    FILE_M3U8 = 0x20,
    FILE_MPD = 0x40,
    FILE_DOWNLOADING_MUSIC = FILE_DOWNLOADING | FILE_MUSIC,
    FILE_DOWNLOADING_VIDEO = FILE_DOWNLOADING | FILE_VIDEO,
    FILE_DOWNLOADING_PHOTO = FILE_DOWNLOADING | FILE_PHOTO,
    // A whole playlist loaded page by page; title and sourceUrl hold its link.
    FILE_PLAYLIST_HEAD = 0x70,
};

// The `library.state` column. A row is present while its state is seen or
// new; removed rows stay in the table and no reader finds them.
enum FILE_STATE : int {
    FILE_STATE_SEEN = 1,
    FILE_STATE_REMOVED = 2,
    FILE_STATE_NEW = 3,
};

// State bits of a running task; never stored. 0 means no task state.
// CONVERT_PAUSED and MERGE_PAUSED occur only with PAUSED, CONVERT_QUEUED only
// with CONVERTING, MERGE_QUEUED only with MERGING, PARSING only with WAITING.
enum PROGRESS_STATE : int {
    PROGRESS_DOWNLOADING = 0x1,
    PROGRESS_PAUSED = 0x2,
    PROGRESS_WAITING = 0x8,
    PROGRESS_CONVERTING = 0x10,
    PROGRESS_MERGING = 0x20,
    PROGRESS_FAILED = 0x40,
    PROGRESS_CONVERT_PAUSED = 0x100,
    PROGRESS_MERGE_PAUSED = 0x200,
    PROGRESS_CONVERT_QUEUED = 0x400,
    PROGRESS_MERGE_QUEUED = 0x800,
    PROGRESS_PARSING = 0x1000,
    PROGRESS_STOPPED = 0x2000,
};

// One record of the download library: a row of the `library` table and, while
// the download runs, the live state of its task (progress, call ids, sizes,
// speed, the result code of the last attempt).
//
// Items are created without parent and owned only through LibraryItemPtr.
// The record has no lock: it is built on the GUI thread, on the library
// reader thread (which hands it over and keeps no pointer) or on the
// download engine's batch worker, and its progress fields are written on the
// GUI thread only. The fields are public; the download engine and the views
// read and write them directly. The media link alone goes through
// downloadUrl() and its setters: a record read from the library deciphers
// it at its first read, which any thread may make, several at once.
class LibraryItem : public QObject
{
    Q_OBJECT

public:
    // Download threads a task can report progress for.
    static constexpr int kMaxThreads = 64;

    LibraryItem();
    ~LibraryItem() override;

    bool isLive = false;          // a live stream: always takes a newly reported size
    bool autoRetryParsed = false; // re-parsed once already after HTTP 403
    int quality = 0;
    int spec_quality = 0; // the quality the user chose
    int has_cc = 0;       // a subtitle row: the fileId of its video
    int show_snapshot = 1;
    int is_batch = 0;
    qint64 filesize = 0;
    QString snapshot;
    QString favicon;
    QString downloadExtra;
    QString meta;
    int fileId = -1; // the row id (insert_time); -1 until the row is queued
    QString duration;
    int medialocation = 0; // FILE_TYPE bits
    int state = FILE_STATE_NEW;
    int locationId = 0;
    QString createtm; // "yyyy/MM/dd hh:mm"
    QString title;
    QString sourceUrl;
    QString redirectUrl; // site log-in page of a login-required parse answer
    QString standbyUrls; // other download links of the chosen quality, ";"-separated
    QString errorMessage; // why the last parse failed, shown with httpCode
    QString format;      // extension without the dot
    QString relativepath;
    QString parseResult;
    QString filePath;
    int progressState = 0; // PROGRESS_STATE bits
    int threadNumber = 0;
    int convertProgress = -1;
    int downloadCallbackId = -1;
    int parseCallbackId = -1;
    // The download the task gave up when its link was parsed again, with
    // the link and target it ran on. It stays in the download library until
    // the task's next download starts: that one either carries on its
    // partial file (same link, same target) or it is cancelled, which takes
    // its side files away.
    int replacedDownloadId = -1;
    QString replacedDownloadUrl;
    QString replacedDownloadPath;
    qint64 downloadedSize = 0;
    qint64 downloadedTotalSize = 0; // only grows, see setDownloadedTotalSize
    int downloadSpeed = 0;          // bytes per second
    // Each download thread's last report (0 for a thread that has not
    // reported): its flag (1 once it reported), its block and what it
    // fetched of it. Out-of-range indexes read 0.
    int threadFlag(int index) const;
    qint64 threadBlockSize(int index) const;
    qint64 threadDownloadedSize(int index) const;
    bool countOnInsert = true;
    QString playlist_head;
    int loginWaitMark = -1;
    int httpCode = 200;

    // Kept by the download views only, never stored.
    int index = 0;    // position among unfinished tasks, 1 for the oldest
    QString parseUrl; // the page link the task was parsed from
    // 0-based positions in the downloaded tabs' lists, as last numbered
    // (the image tab shares the video pair).
    int allListIndex = 0;
    int allSearchIndex = 0;
    int musicListIndex = 0;
    int musicSearchIndex = 0;
    int videoListIndex = 0;
    int videoSearchIndex = 0;

    // The media link the download library downloads, in plain text. The
    // library's column holds it enciphered; a record read from there with
    // setStoredDownloadUrl deciphers it here, at the first call, and keeps
    // the plain text. Any thread may call it, several at once.
    QString downloadUrl() const;
    // Sets the plain link. Like any field, it is written while no other
    // thread reads the record.
    void setDownloadUrl(const QString &link);
    // Takes the link column's text as the library holds it: enciphered, or
    // plain when it begins with "http" (rows stored without the cipher).
    // It is deciphered when downloadUrl() is first called: reading a long
    // library deciphers none of the links nobody asks for.
    void setStoredDownloadUrl(const QString &stored);

    bool isAutoRetryParsed() const { return autoRetryParsed; }
    void setAutoRetryParsed() { autoRetryParsed = true; }

    bool isNewFile() const { return state == FILE_STATE_NEW; }
    // Marks the row seen in the database, then this item.
    void setNotNewFile();

    bool isMusic() const { return hasBits(FILE_MUSIC); }
    bool isVideo() const { return hasBits(FILE_VIDEO); }
    bool isSubtitles() const { return hasBits(FILE_SUBTITLES); }
    bool isImage() const { return hasBits(FILE_PHOTO); }
    bool isDownloading() const { return hasBits(FILE_DOWNLOADING); }
    bool isM3u8() const { return hasBits(FILE_M3U8); }
    bool isMPD() const { return hasBits(FILE_MPD); }
    bool isDownloadingMusic() const { return hasBits(FILE_DOWNLOADING_MUSIC); }
    bool isDownloadingVideo() const { return hasBits(FILE_DOWNLOADING_VIDEO); }
    bool isDownloadingSubtitles() const { return hasBits(FILE_DOWNLOADING | FILE_SUBTITLES); }
    // A song of the user's played from the lyrics workspace: its row has the
    // kind of music being downloaded (so rows of every version read alike),
    // no download link and the song's own absolute path as its source. It
    // is no download task: the downloading list neither lists nor starts it.
    bool isPlayedLocalSong() const;
    // A row the downloading list takes: unfinished, and not a played song.
    bool isDownloadTask() const { return isDownloading() && !isPlayedLocalSong(); }

    int getProgressState() const { return progressState; }
    // Paused or waiting; every other bit is dropped.
    void setPauseState(bool paused);

    // The size column of the lists: the total alone once finished or while
    // converting or merging, else "downloaded/total".
    QString getFormatFileSize() const;

    qint64 getDownloadedSize() const { return downloadedSize; }
    void setDownloadedSize(qint64 size) { downloadedSize = size; }
    qint64 getDownloadedTotalSize() const { return downloadedTotalSize; }
    // Takes only a size larger than the current one.
    void setDownloadedTotalSize(qint64 size);

    // Offers a newly known file size (from a row or a download's answer).
    // It replaces filesize and downloadedTotalSize, except for a non-live
    // HLS video whose known size has not been reached yet: its segments
    // report partial sizes. Returns whether the size was taken.
    bool offerFileSize(qint64 size);

    int getDownloadSpeed() const { return downloadSpeed; }
    void setDownloadSpeed(int speed) { downloadSpeed = speed; }
    QString getDownloadSpeedString() const;

    int getCallbackId() const { return downloadCallbackId; }
    void setDownloadCallbackId(int id) { downloadCallbackId = id; }
    void resetParseCallbackId(int id) { parseCallbackId = id; }
    bool isParseValid() const { return parseCallbackId != -1; }

    void setConvertProgress(int percent) { convertProgress = percent; }

    int getHttpCode() const { return httpCode; }
    void setHttpCode(int code) { httpCode = code; }
    // 200 and 206 are success.
    bool isOk() const { return httpCode == 200 || httpCode == 206; }

    void setThreadNumber(int bits) { threadNumber = bits; }
    // How many of the three lowest thread bits are set (0 to 3).
    int getThreadNumber() const;

    // An index outside 0..63 is ignored.
    void setThreadBlockAndDownloadSize(int index, qint64 block, qint64 downloaded);
    void resetThreadsDownloadedSize();

    // Percent of the whole task: the conversion's while one runs, else the
    // bytes downloaded of the file size (of the reported total while the
    // size is unknown). Not clamped at 100.
    int getDownloadProgress() const;
    // Percent of one thread's block; 0 without a running download, for an
    // index outside 0..63, a thread that has not reported or an empty block.
    int getIndexThreadDownloadProgress(int index) const;

    // The speed while the task is fine, else "Error: <code>".
    QString getDownloadingInfo() const;
    // "success", or "Error Code(<code>): <message>" (not translated).
    QString getDownloadErrorString() const;

    bool fileExists() const;
    // The file is missing while its folder is there and can be listed; a
    // file under a missing folder (a drive not mounted) is not known to be
    // gone. The checks for vanished files remove only such rows.
    bool fileVanished() const;

    // The file the player opens for this row: `filePath`, except for a song
    // of the lyrics workspace, which enters the library as music being
    // downloaded with its own local file as the source link; its temporary
    // file never exists, so it plays the source file.
    QString playablePath() const { return playablePath(filePath, medialocation, sourceUrl); }
    static QString playablePath(const QString &filePath, int medialocation, const QString &sourceUrl);

    // A new play-queue entry for this file (not stored): row id, full path,
    // title and duration.
    QSharedPointer<PlaylistItem> playListItemPtr() const;

private:
    bool hasBits(int bits) const { return (medialocation & bits) == bits; }

    struct ThreadReports
    {
        std::array<int, kMaxThreads> flags{};
        std::array<qint64, kMaxThreads> blockSizes{};
        std::array<qint64, kMaxThreads> downloadedSizes{};
    };
    // Made at a download's first thread report: the library's finished
    // records, most of them, carry none (1.3 KB each otherwise).
    std::unique_ptr<ThreadReports> m_threadReports;

    // The plain link, once known. Until then the stored link waits in
    // m_cipheredDownloadUrl as the cipher's bytes: the stored text is them
    // in base64 and takes nearly twice the link's length, and the bytes
    // take less room than the plain link would (a long library holds
    // 100,000 of them). m_downloadUrlStored says which of the two holds
    // the link; it is cleared, with release order, only after m_downloadUrl
    // is written.
    mutable QString m_downloadUrl;
    mutable QByteArray m_cipheredDownloadUrl;
    mutable std::atomic<bool> m_downloadUrlStored{false};
};

using LibraryItemPtr = QSharedPointer<LibraryItem>;
