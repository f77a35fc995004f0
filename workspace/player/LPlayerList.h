#pragma once

#include "data/PlaylistItem.h"

#include <QMediaContent>
#include <QObject>
#include <QQueue>
#include <QRandomGenerator>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class PlaylistThread;

// The player bar's in-memory play queue: the items in queue order, the
// current item, the playback mode with its rules for the next and previous
// song, the worker that paces automatic steps, and the last-played record
// (a 20-byte file of five big-endian 32-bit integers: file id, position,
// duration, playback mode, volume) that lets the next run show the last song
// where it stopped.
//
// The persistent queue belongs to the play-queue model; this class mirrors
// it and never writes it. GUI thread only; the worker's operations arrive
// here queued.
class LPlayerList : public QObject
{
    Q_OBJECT

public:
    enum PlaybackMode { Loop = 1, Shuffle = 2, Repeat = 3 };
    Q_ENUM(PlaybackMode)

    // The delay after a restore before the restored song is marked paused in
    // the play-queue pop-ups. The timer is a child named kNotifyTimerName.
    static constexpr int kNotifyPlayStateDelayMs = 3000;
    static const char *const kNotifyTimerName;

    explicit LPlayerList(QObject *parent = nullptr);
    // Closes the queue (see close()).
    ~LPlayerList() override;

    void setItems(const QVector<QSharedPointer<PlaylistItem>> &items);
    // Appends the items, as they are (a queue read in parts).
    void appendItems(const QVector<QSharedPointer<PlaylistItem>> &items);
    // True when an item has that file id.
    bool holds(int fileId) const { return indexOfFileId(fileId) >= 0; }
    // Appends without looking for duplicates.
    void addMedia(const QSharedPointer<PlaylistItem> &item);
    // Appends a new item unless one with that file id is queued.
    void addMedia(int fileId, const QString &title, const QString &path);

    // Starts the first item with that file id; false when there is none.
    // Like every pick of the user's, it drops the automatic steps still on
    // their way from the worker.
    bool playMusic(int fileId);
    // True when the first item with that file id is the current one.
    bool pauseMusic(int fileId) const;
    void removeMusic(int fileId);
    void removeMedia(int index);
    // Takes every item with one of these file ids out at once. When the
    // current item is one of them, no other becomes current: the queue is
    // left without one, the automatic steps on their way are dropped and
    // true is returned.
    bool removeMusics(const QVector<int> &fileIds);

    // index >= 0 starts that item (the user's pick: automatic steps on their
    // way are dropped); a negative index restores the last-played record.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }
    int mediaCount() const { return m_items.size(); }
    // The items in queue order.
    const QVector<QSharedPointer<PlaylistItem>> &items() const { return m_items; }
    int getCurrentFileId() const;
    QSharedPointer<PlaylistItem> currentMedia() const;
    // Items whose playable flag is set.
    int validCount() const;

    void setPlaybackMode(LPlayerList::PlaybackMode mode);
    LPlayerList::PlaybackMode playbackMode() const { return m_mode; }

    // A previous step sets the flag; the player clears it once the new
    // media is buffered. While set, the end of a song steps backwards.
    bool isBackward() const { return m_backward; }
    void setBackward(bool backward) { m_backward = backward; }

    void clear();
    void recordCurrentMediaInfo(int position, int duration, int volume);
    // Ends pacing: stops the worker, waits for it to leave its loop and
    // deletes it. mediaEnded() does nothing afterwards, and a step the worker
    // hands back after the stop is dropped.
    void close();

    // The end of a song asks for a step that the worker hands back a pause
    // later. Whatever the user does in that pause (a song picked, next or
    // previous, the song removed, the queue emptied or replaced, play or
    // pause) wins: the steps still on their way are dropped, and so is the
    // restored song's paused mark still to come. The queue drops them itself
    // where its own operations are the user's; the player bar calls this for
    // play and pause, which the queue does not see.
    void dropPendingSteps();
    // Steps asked for and not yet handed back.
    int pendingSteps() const { return m_pendingSteps.size(); }

    PlaylistThread *worker() const { return m_worker; }

    // Test seam: restarts the shuffle generator from a known value. The
    // constructor starts it from the wall clock (msec + 1000 * second).
    void seedRandom(quint32 seed);

    static QMediaContent mediaOf(const QString &path);

public slots:
    void nextMedia(bool manual);
    void nextMedia() { nextMedia(false); }
    void preMedia(bool manual);
    void preMedia() { preMedia(false); }
    void nextMediaByRemove(bool manual);
    void nextMediaByRemove() { nextMediaByRemove(false); }
    // End of a song: queues the next automatic step.
    void mediaEnded();
    void onPlaylistOperate(int op);

signals:
    void playbackModeChanged(LPlayerList::PlaybackMode mode);
    void currentMediaChanged(int fileId, QMediaContent media, QString title);
    void currentMediaShow(QMediaContent media, QString title, int position, int duration,
                          int playMode, int volume);
    void sUpdatePlayerThumbnail(int fileId);

private slots:
    void onNotifyMusicPlayState();

private:
    enum class Step { UserNext, AutoNext, UserPrevious, AutoPrevious, QueuedNext, QueuedPrevious,
                      RemoveUser, RemoveAuto };
    void step(Step kind);
    // Makes item `index` current and announces it (no check of the pending
    // steps: the steps themselves start items through here).
    void startItem(int index);
    int indexOfFileId(int fileId) const;
    int randomIndex(int n);
    void restoreRecord();

    QVector<QSharedPointer<PlaylistItem>> m_items;
    int m_currentIndex = -1;
    PlaybackMode m_mode = Loop;
    PlaylistThread *m_worker = nullptr;
    bool m_backward = false;
    QRandomGenerator m_random;
    // One entry per step handed to the worker, in the order pushed (the
    // worker hands them back in that order): the generation it was asked in.
    // A step whose generation is no longer the current one is dropped.
    QQueue<quint64> m_pendingSteps;
    quint64 m_generation = 0;
};
