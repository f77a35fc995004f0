/*
 * Holds the queue's rows for a list view and finds them by file id through a hash from id to row
 * numbers, which may list several rows for one id. Appending keeps a valid hash up to date, while
 * replacing or removing rows only marks it stale, and the next look-up rebuilds it. The current
 * song is kept apart from the rows, so it outlasts a reset, and its changes go out by a signal of
 * their own.
 */
#include "workspace/player/PlaylistRowsModel.h"

#include <QSet>
#include <QSize>

#include <algorithm>

namespace {
// Rows scattered over more blocks than this go in one reset: each block
// moves the rows behind it, so many blocks would cost their number times
// the queue.
const int kMaxRemovedBlocks = 16;
} // namespace

PlaylistRowsModel::PlaylistRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PlaylistRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

// Only the size hint is answered; its height of 35 matches the row widget's.
QVariant PlaylistRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // The row widgets show the texts and the state; the list draws only the
    // rows' backgrounds.
    if (role == Qt::SizeHintRole)
        return QSize(0, kRowHeight);
    return {};
}

Qt::ItemFlags PlaylistRowsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void PlaylistRowsModel::setRows(QVector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Marked stale before endResetModel(), since that call notifies receivers which may look up a
    // row at once.
    m_indexValid = false;
    endResetModel();
}

void PlaylistRowsModel::append(const Row &row)
{
    const int at = m_rows.size();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(row);
    // A stale hash is left alone: its rebuild reads m_rows, which already holds the new row.
    if (m_indexValid)
        m_index.insert(row.fileId, at);
    endInsertRows();
}

void PlaylistRowsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    setRows({});
}

int PlaylistRowsModel::removeFileIds(const QVector<int> &fileIds)
{
    ensureIndex();
    QVector<int> rows;
    // The set drops repeated ids. A row listed twice would form a second block of its own and be
    // erased twice.
    for (int fileId : QSet<int>(fileIds.begin(), fileIds.end())) {
        for (auto it = m_index.constFind(fileId); it != m_index.constEnd() && it.key() == fileId; ++it)
            rows << it.value();
    }
    if (rows.isEmpty())
        return 0;
    // The hash gives rows in no set order, and the grouping below needs them ascending.
    std::sort(rows.begin(), rows.end());

    // Blocks of neighbouring rows, first..last.
    QVector<QPair<int, int>> blocks;
    // Rows 2, 3, 4, 8 become the blocks 2..4 and 8..8.
    for (int row : rows) {
        if (!blocks.isEmpty() && blocks.last().second + 1 == row)
            blocks.last().second = row;
        else
            blocks.append({row, row});
    }
    if (blocks.size() > kMaxRemovedBlocks) {
        QVector<Row> kept;
        kept.reserve(m_rows.size() - rows.size());
        int next = 0;
        // Both sequences ascend, so one pass is enough: with rows 1 and 3 of five going, 0, 2 and
        // 4 are kept.
        for (int i = 0; i < m_rows.size(); ++i) {
            if (next < rows.size() && rows.at(next) == i) {
                ++next;
                continue;
            }
            kept.append(m_rows.at(i));
        }
        setRows(std::move(kept));
        return rows.size();
    }
    // From the last block back: the rows before a block keep their places.
    for (int i = blocks.size() - 1; i >= 0; --i) {
        // With blocks 2..4 and 8..8, row 8 goes first; the other way round it would have moved to
        // 5.
        const QPair<int, int> &block = blocks.at(i);
        beginRemoveRows(QModelIndex(), block.first, block.second);
        m_rows.erase(m_rows.begin() + block.first, m_rows.begin() + block.second + 1);
        m_indexValid = false;
        endRemoveRows();
    }
    return rows.size();
}

int PlaylistRowsModel::rowOfFileId(int fileId) const
{
    ensureIndex();
    int first = -1;
    // A song queued more than once has several entries in no promised order, so the smallest row
    // is searched for.
    for (auto it = m_index.constFind(fileId); it != m_index.constEnd() && it.key() == fileId; ++it) {
        if (first < 0 || it.value() < first)
            first = it.value();
    }
    return first;
}

void PlaylistRowsModel::ensureIndex() const
{
    if (m_indexValid)
        return;
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).fileId, i);
    m_indexValid = true;
}

void PlaylistRowsModel::setPlayState(int fileId, bool playing)
{
    if (fileId == m_currentFileId && playing == m_playing)
        return;
    // The new state is stored before any signal, so receivers read it already. Going from song 5
    // to song 9 tells the rows of 5, then those of 9; pausing 9 tells its rows once.
    const int before = m_currentFileId;
    m_currentFileId = fileId;
    m_playing = playing;
    rowsChangedAt(before);
    if (fileId != before)
        rowsChangedAt(fileId);
}

void PlaylistRowsModel::rowsChangedAt(int fileId)
{
    if (fileId == -1)
        return;
    ensureIndex();
    // The loop walks the hash itself, so receivers must not change the rows while it runs.
    for (auto it = m_index.constFind(fileId); it != m_index.constEnd() && it.key() == fileId; ++it)
        emit playStateChangedAt(it.value());
}
