#include "data/VanishedFileCheck.h"

#include "core/FileHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A folder stamped this close to the start of a check may change again
// within the same tick of its file system's clock (two seconds on the
// coarsest): its files are looked at again next time.
const qint64 kSettleMs = 3000;

std::function<qint64()> s_clock;

qint64 nowMs()
{
    return s_clock ? s_clock() : QDateTime::currentMSecsSinceEpoch();
}

bool samePath(const QString &a, const QString &b)
{
    return a.constData() == b.constData() || a == b;
}

} // namespace

qint64 VanishedFileCheck::now()
{
    return nowMs();
}

void VanishedFileCheck::setClock(std::function<qint64()> clock)
{
    s_clock = std::move(clock);
}

bool VanishedFileCheck::isCheckedKind(const LibraryItem &record)
{
    const int kind = record.medialocation;
    return kind == FILE_MUSIC || kind == FILE_VIDEO || kind == FILE_SUBTITLES || kind == FILE_PHOTO;
}

int VanishedFileCheck::folderOf(const QString &filePath, int *nameAt)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    *nameAt = slash + 1;
    const QString path = slash > 0 && QDir::isAbsolutePath(filePath) ? filePath.left(slash)
                                                                      : QFileInfo(filePath).absolutePath();
    const auto known = m_folderIds.constFind(path);
    if (known != m_folderIds.constEnd())
        return known.value();
    Folder folder;
    folder.path = path;
    m_folders.append(folder);
    m_folderIds.insert(path, m_folders.size() - 1);
    return m_folders.size() - 1;
}

void VanishedFileCheck::look(Folder &folder)
{
    folder.round = m_round;
    // QFileInfo's times are local times, and each conversion reads the time
    // zone again: that cost a quiet check over a few hundred folders most
    // of its time.
    const qint64 stamp = folder_stamp_ms(folder.path);
    // A change of kind or of permissions moves the stamp: under the same
    // stamp a usable folder is still usable.
    if (stamp != 0 && folder.usable && stamp == folder.stamp)
        return;
    // The same test as file_known_gone: under a folder that is missing or
    // closed (a drive not mounted) no file is known to be gone.
    const QFileInfo info(folder.path);
    folder.usable = stamp != 0 && info.isReadable() && info.isExecutable();
    folder.stamp = folder.usable ? stamp : 0;
}

bool VanishedFileCheck::listedIn(Folder &folder, const Seen &seen)
{
    if (!folder.listed) {
        folder.listed = true;
        // Every kind of entry, broken links too: no entry is looked at on
        // its own here.
        const QStringList names = QDir(folder.path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        folder.names = QSet<QString>(names.begin(), names.end());
    }
    return folder.names.contains(seen.path.mid(seen.nameAt));
}

bool VanishedFileCheck::lookAt(const LibraryItem &record, Seen &seen)
{
    Folder &folder = m_folders[seen.folder];
    if (folder.round != m_round)
        look(folder);
    if (!folder.usable) {
        seen.present = false;
        return false;
    }
    const bool unchanged = folder.settled && folder.stamp == folder.settledStamp;
    if (seen.present && unchanged)
        return false;
    ++m_filesLookedAt;
    // A changed folder is listed once for all its files; a new record in
    // an unchanged one is looked at alone.
    seen.present = (!unchanged && listedIn(folder, seen)) || QFileInfo::exists(record.filePath);
    return !seen.present && record.fileVanished();
}

QVector<int> VanishedFileCheck::goneFilesOfSameList(const QList<LibraryItemPtr> &records)
{
    QVector<int> places = m_missingAt;
    for (Folder &folder : m_folders) {
        if (folder.members.isEmpty())
            continue;
        look(folder);
        if (!(folder.settled && folder.stamp == folder.settledStamp))
            places += folder.members;
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    m_missingAt.clear();
    QVector<int> gone;
    for (int at : qAsConst(places)) {
        const LibraryItem &record = *records.at(at);
        Seen &seen = m_seen[record.fileId];
        seen.round = m_round;
        if (lookAt(record, seen))
            gone.append(record.fileId);
        if (!seen.present)
            m_missingAt.append(at);
    }
    return gone;
}

QVector<int> VanishedFileCheck::goneFiles(const QList<LibraryItemPtr> &records, const std::atomic_bool &stop)
{
    if (stop.load())
        return QVector<int>();
    ++m_round;
    m_roundStart = nowMs();
    m_filesLookedAt = 0;
    if (!records.isEmpty() && records.isSharedWith(m_lastList)) {
        const QVector<int> gone = goneFilesOfSameList(records);
        settleFolders();
        return gone;
    }
    m_lastList.clear();
    m_missingAt.clear();
    for (Folder &folder : m_folders)
        folder.members.clear();
    QVector<int> gone;
    int seenNow = 0;
    for (int i = 0; i < records.size(); ++i) {
        if (i % 256 == 0 && stop.load()) {
            // Nothing settles: the folders looked at are looked at again.
            for (Folder &folder : m_folders) {
                folder.listed = false;
                folder.names = QSet<QString>();
                if (folder.round == m_round)
                    folder.settled = false;
            }
            return QVector<int>();
        }
        const LibraryItem &record = *records.at(i);
        if (!isCheckedKind(record) || record.filePath.isEmpty())
            continue;
        Seen &seen = m_seen[record.fileId];
        if (seen.round == 0 || !samePath(seen.path, record.filePath)) {
            seen.path = record.filePath;
            seen.folder = folderOf(record.filePath, &seen.nameAt);
            seen.present = false;
        }
        if (seen.round != m_round)
            ++seenNow;
        seen.round = m_round;
        m_folders[seen.folder].members.append(i);
        if (lookAt(record, seen))
            gone.append(record.fileId);
        if (!seen.present)
            m_missingAt.append(i);
    }
    m_lastList = records;
    settleFolders();
    // Records that left the list.
    if (m_seen.size() > seenNow) {
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            if (it->round != m_round)
                it = m_seen.erase(it);
            else
                ++it;
        }
    }
    return gone;
}

void VanishedFileCheck::trustPresent(const QList<LibraryItemPtr> &present, qint64 sinceMs)
{
    ++m_round;
    m_roundStart = sinceMs;
    m_filesLookedAt = 0;
    m_missingAt.clear();
    for (Folder &folder : m_folders)
        folder.members.clear();
    for (int i = 0; i < present.size(); ++i) {
        const LibraryItemPtr &record = present.at(i);
        if (!record || !isCheckedKind(*record) || record->filePath.isEmpty())
            continue;
        Seen &seen = m_seen[record->fileId];
        seen.path = record->filePath;
        seen.folder = folderOf(record->filePath, &seen.nameAt);
        seen.round = m_round;
        Folder &folder = m_folders[seen.folder];
        if (folder.round != m_round)
            look(folder);
        folder.members.append(i);
        // A folder gone since is looked at again anyway.
        seen.present = folder.usable;
        if (!seen.present)
            m_missingAt.append(i);
    }
    // A null record would stop the next check of the same list.
    m_lastList = present.contains(LibraryItemPtr()) ? QList<LibraryItemPtr>() : present;
    settleFolders();
}

void VanishedFileCheck::settleFolders()
{
    // Every file of a folder looked at in this round was seen under its
    // present stamp (an unchanged folder's files under the same stamp
    // before); a stamp from the round's start or later may hide a change
    // the round did not see.
    for (Folder &folder : m_folders) {
        if (folder.round != m_round)
            continue;
        folder.settled = folder.usable && folder.stamp < m_roundStart - kSettleMs;
        folder.settledStamp = folder.stamp;
        folder.listed = false;
        folder.names = QSet<QString>();
    }
}
