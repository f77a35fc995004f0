#pragma once

#include "data/LibraryItem.h"
#include "data/PlaylistItem.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class Database;

// An (index, value) pair of the play queue's ordering helper.
using PlaylistIndex_t = QPair<qint32, qint32>;

// True when b's second value is less than a's: sorts pairs by their second
// value, largest first.
bool playlistIndex_comp_desc(PlaylistIndex_t &a, PlaylistIndex_t &b);

// The play queue's model. The queue lives in the database's `playlist` table,
// one category of entries per queue (category 1 is the application's one
// play queue); the model keeps no list of its own: every operation goes to
// the database and announces its effect through a signal. Views that show the
// queue reload it with getCategoryItems() on sRefreshMusics and sClearMusics
// and fetch single entries with getPlaylistItem() on sAddMusic.
//
// A singleton made on the first Instance() call and never freed. GUI thread
// only; its signals reach receivers there directly.
class Playlist : public QObject
{
    Q_OBJECT

public:
    // Play state carried by the state signals, numbered like the media
    // player's states.
    enum PlaylistState {
        StoppedState = 0,
        PlayingState = 1,
        PausedState = 2,
    };
    Q_ENUM(PlaylistState)

    static Playlist *Instance();

    // The entry with that entry id; null when there is none.
    PlaylistItemPtr getPlaylistItem(int id);
    // The category's entries whose library row is not removed, in entry-id
    // order.
    QVector<PlaylistItemPtr> getCategoryItems(int categoryId);
    // The same from the entry after entry id `afterId` on, at most `limit`
    // of them.
    QVector<PlaylistItemPtr> getCategoryItems(int categoryId, int afterId, int limit);

    // Replaces the category with every finished song of the library, newest
    // first, and makes the first one current. Without any song the queue
    // stays as it is and nothing is announced.
    void playAllLibraryMusic(int categoryId);
    // The songs playAllLibraryMusic() would queue, newest first.
    QVector<LibraryItemPtr> getAllLibraryMusic();

    // Queues the library row (silently when it is queued already) and makes
    // it the current medium. A row id without a present row does nothing.
    void playMusic(int fileId, int categoryId);
    // Queues the item; true when it was added, false when the category held
    // it already (announced with sAlreadyInPlaylist when `notifyWhenPresent`).
    bool addMusic(LibraryItemPtr item, int categoryId, bool notifyWhenPresent);
    // As above for a library row id; false without a signal when there is no
    // present row.
    bool addMusic(int fileId, int categoryId);

    // A row's play (true) or pause (false) button.
    void operateMusicState(int fileId, bool play);
    // The player's notice of its state.
    void notifyMusicPlayState(int fileId, Playlist::PlaylistState state);

    // Takes the library row out of every category.
    void removeMusic(int fileId);
    // The same for several rows: one statement, then one sRemoveMusics with
    // the ids in the order given. A player lets them all go at once: none of
    // them becomes its current song on the way.
    void removeMusics(const QVector<int> &fileIds);
    // Empties the category and hides the player.
    void clearAllMusics(int categoryId);

signals:
    void sCurrentMediaChanged(int fileId, QString title, QString filePath);
    void sCurrentMediaStateChanged(int fileId, Playlist::PlaylistState state);
    void sMediaStateChanged(int fileId, Playlist::PlaylistState state);
    void sAddMusic(int fileId, int playlistId);
    void sRemoveMusic(int fileId);
    void sRemoveMusics(QVector<int> fileIds);
    void sAlreadyInPlaylist(int fileId);
    void sClearMusics(int categoryId);
    void sRefreshMusics(int categoryId);
    void sShowPlayer(bool show);

private:
    Playlist();

    Database *m_db = nullptr;
};
