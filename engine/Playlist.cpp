/*
 * Changes the play queue in the database first and announces the change through signals
 * afterwards, so receivers that read the queue back find the new state. Additions pass through the
 * item overload of addMusic(), which checks for an existing entry before it inserts one. Playing a
 * song builds on that and then names the current medium. The state methods only emit and leave the
 * database alone.
 */
#include "engine/Playlist.h"

#include "data/Database.h"

// Strict comparison: two pairs with equal second values give false both ways, as a sort needs. (1,
// 9) goes before (0, 5) because 5 < 9.
bool playlistIndex_comp_desc(PlaylistIndex_t &a, PlaylistIndex_t &b)
{
    return b.second < a.second;
}

Playlist *Playlist::Instance()
{
    static Playlist *instance = new Playlist;
    return instance;
}

Playlist::Playlist()
    : m_db(Database::Instance())
{
    // Registered under the qualified name the signals use, so the state can travel through queued
    // connections.
    qRegisterMetaType<Playlist::PlaylistState>("Playlist::PlaylistState");
}

PlaylistItemPtr Playlist::getPlaylistItem(int id)
{
    return m_db->getPlaylistItem(id);
}

QVector<PlaylistItemPtr> Playlist::getCategoryItems(int categoryId)
{
    return m_db->playlistGetByCategoryId(categoryId);
}

QVector<PlaylistItemPtr> Playlist::getCategoryItems(int categoryId, int afterId, int limit)
{
    return m_db->playlistGetByCategoryId(categoryId, afterId, limit);
}

QVector<LibraryItemPtr> Playlist::getAllLibraryMusic()
{
    // Finished songs only: seen or new rows whose kind is exactly music.
    return m_db->librarysGet(Database::libraryItemHead()
                             + QStringLiteral(" AND medialocation = 1 ORDER BY fileId DESC"));
}

void Playlist::playAllLibraryMusic(int categoryId)
{
    // The database copies the songs into the queue itself: a library of tens
    // of thousands of songs never passes through this thread row by row.
    const PlaylistItemPtr first = m_db->playlistQueueLibraryMusic(categoryId);
    if (!first)
        return;
    // The copied rows exist by now, so a view that reloads on sRefreshMusics already shows the
    // song that the last signal makes current.
    emit sShowPlayer(true);
    emit sRefreshMusics(categoryId);
    emit sCurrentMediaChanged(first->fileId, first->title, first->path);
}

void Playlist::playMusic(int fileId, int categoryId)
{
    const LibraryItemPtr item = m_db->libraryGetByFileId(fileId);
    if (!item)
        return;
    // The result is ignored: the song becomes current whether it was added now or queued before.
    addMusic(item, categoryId, false);
    emit sCurrentMediaChanged(fileId, item->title, item->playablePath());
}

bool Playlist::addMusic(LibraryItemPtr item, int categoryId, bool notifyWhenPresent)
{
    if (!item)
        return false;
    // Shown even when the song turns out to be queued already.
    emit sShowPlayer(true);
    // A negative id means the category has no entry for this file.
    if (m_db->playlistGetIdByFileIdAndCategoryId(item->fileId, categoryId) < 0) {
        const int entryId = m_db->playlistInsert(item->fileId, categoryId, item->playablePath(),
                                                 item->title, item->duration);
        // Sent after the insert because receivers fetch the entry by entryId.
        emit sAddMusic(item->fileId, entryId);
        return true;
    }
    if (notifyWhenPresent)
        emit sAlreadyInPlaylist(item->fileId);
    return false;
}

bool Playlist::addMusic(int fileId, int categoryId)
{
    const LibraryItemPtr item = m_db->libraryGetByFileId(fileId);
    if (!item)
        return false;
    return addMusic(item, categoryId, true);
}

void Playlist::operateMusicState(int fileId, bool play)
{
    emit sCurrentMediaStateChanged(fileId, play ? PlayingState : PausedState);
}

void Playlist::notifyMusicPlayState(int fileId, Playlist::PlaylistState state)
{
    emit sMediaStateChanged(fileId, state);
}

void Playlist::removeMusic(int fileId)
{
    m_db->playlistRemoveByFileId(fileId);
    emit sRemoveMusic(fileId);
}

void Playlist::removeMusics(const QVector<int> &fileIds)
{
    if (fileIds.isEmpty())
        return;
    m_db->playlistRemoveByFileIds(fileIds);
    emit sRemoveMusics(fileIds);
}

void Playlist::clearAllMusics(int categoryId)
{
    // The rows go first: views reload on sClearMusics and would otherwise read the old entries
    // again.
    m_db->playlistRemoveByCategoryId(categoryId);
    emit sClearMusics(categoryId);
    emit sShowPlayer(false);
}
