#pragma once

#include "data/LibraryItem.h"

#include <QList>
#include <QWidget>

class DownloadBaseListWidget;
class NoFilesYet;

// The music tab of the downloaded library: the finished music records,
// newest first, shown as a window of at most 15 rows. This cut keeps the
// records, numbers their positions, builds the first window and reports
// the count; scrolling, search and the row actions come later. GUI thread.
class MusicWd : public QWidget
{
    Q_OBJECT
public:
    explicit MusicWd(QWidget *parent = nullptr);

    // Replaces the records (finished music records, newest first) and
    // reports the count.
    void loadDbLibraryItemVec(const QList<LibraryItemPtr> &records);
    const QList<LibraryItemPtr> &libraryItems() const { return m_libraryItemVec; }
    DownloadBaseListWidget *listWidget() const { return m_list; }

public slots:
    // A finished download of this kind goes first; others are ignored.
    void onArchivesLibraryItem(LibraryItemPtr item);
    // Another tab cleared the new mark of a record of this kind.
    void onNotNewFile(LibraryItem *item);

signals:
    void sNotNewFile(LibraryItem *item);
    // fileType 1: the number of records.
    void sUpdateTableWidgetCount(int fileType, int cnt);

private:
    void insertLibraryItem(const LibraryItemPtr &item, bool atTop);
    void resetLibraryItemVecIndex();
    void updateCount();

    QList<LibraryItemPtr> m_libraryItemVec;
    int m_nShowCount = 15;
    DownloadBaseListWidget *m_list = nullptr;
    NoFilesYet *m_noFilesYet = nullptr;
};
