#pragma once

#include <QAbstractListModel>
#include <QMultiHash>
#include <QString>
#include <QVector>

// The rows of the play-queue pop-up: for each queued song the fields a row
// shows (number, title, length) and the ids its commands use, in queue
// order, with the player's current song and whether it plays. A row is found
// by its file id in constant time; rows go in and out in blocks. The
// pop-up's list view draws the rows' backgrounds from it, and row widgets are
// made only for the rows in view. GUI thread.
class PlaylistRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Row
    {
        int entryId = -1; // the queue entry's id (kept, not used)
        int fileId = -1;  // the library row id: the key of every command
        int third = 1;    // copied from the queue entry (kept, not used)
        QString title;
        QString duration;
    };

    static constexpr int kRowHeight = 35;

    explicit PlaylistRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces every row at once.
    void setRows(QVector<Row> rows);
    void append(const Row &row);
    void clear();
    // Takes out every row of these file ids, in blocks of neighbouring rows.
    // Returns how many rows went.
    int removeFileIds(const QVector<int> &fileIds);

    const Row &row(int index) const { return m_rows.at(index); }
    // The first row of that file id; -1 when there is none.
    int rowOfFileId(int fileId) const;

    // The player's current song (-1: none) and whether it plays. Only the
    // rows of the song that was current and of the one that is now change,
    // each told with playStateChangedAt(): the list view draws nothing of
    // the state, and it answers dataChanged() by laying out every row again.
    void setPlayState(int fileId, bool playing);
    int currentFileId() const { return m_currentFileId; }
    bool isPlaying() const { return m_playing; }

signals:
    void playStateChangedAt(int row);

private:
    // The file-id index, made again on the first look-up after rows moved.
    void ensureIndex() const;
    void rowsChangedAt(int fileId);

    QVector<Row> m_rows;
    mutable QMultiHash<int, int> m_index;
    mutable bool m_indexValid = true;
    int m_currentFileId = -1;
    bool m_playing = false;
};
