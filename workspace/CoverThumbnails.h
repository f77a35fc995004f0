#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

class QThreadPool;

// The file table's cover thumbnails (18 x 18), decoded small from the cover
// files on threads of their own, never in the GUI thread: a cover file may be
// a large picture, and a screen of rows holds a score of them. A thumbnail
// lives in the process-wide pixmap cache under its cover path, so repaints
// read no file; a cover that cannot be read is remembered as such and not
// read again until it is forgotten. GUI thread, except the decoding.
class CoverThumbnails : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSize = 18;

    // The process-wide instance, made on first use, owned by the
    // application object.
    static CoverThumbnails *instance();
    ~CoverThumbnails() override;
    // Drops the decodings queued and waits for those under way, where the
    // instance was made, as its destructor would: the process ends without
    // the event loop's return (core/ProcessExit.h). Their results are never
    // delivered. GUI thread.
    static void endDecoding();

    // The thumbnail of `path` when decoded; otherwise false, and its decoding
    // is asked for (once: asking again while it runs, or after the cover was
    // found unreadable, does nothing).
    bool find(const QString &path, QPixmap *thumbnail);
    // Whether the decoding of `path` has ended without a thumbnail: the file
    // is missing, broken, or a picture refused unread (one stating a huge
    // size). Such a cover is shown as no cover.
    bool isUnreadable(const QString &path) const { return m_unreadable.contains(path); }
    // Drops the thumbnail (or the note that the file is unreadable), so that
    // the file is read again when next asked for; a decoding under way for
    // it no longer counts.
    void forget(const QString &path);

    // Whether decodings are under way (for tests and the benchmarks).
    bool isBusy() const { return !m_pending.isEmpty(); }
    // How many times a cover file was read since the process started.
    static int fileReads();

signals:
    // A decoding of `path` has ended: its thumbnail is in the cache, or the
    // file is known to be unreadable.
    void ready(const QString &path);

private:
    explicit CoverThumbnails(QObject *parent);
    void onDecoded(const QString &path, int ticket, const QImage &image);

    QThreadPool *m_threads = nullptr;
    QHash<QString, int> m_pending; // path -> ticket of its decoding
    QSet<QString> m_unreadable;
    int m_nextTicket = 0;
};
