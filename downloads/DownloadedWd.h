#pragma once

#include "downloads/LibraryTabWd.h"

#include <QFutureWatcher>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <memory>

class VanishedFileCheck;

namespace Ui {
class DownloadedWd;
}

// The "All" tab of the downloaded library: every finished download, newest
// first, as downloaded rows over a record list of its own. Rows are made
// lazily (20 at load and per search, then one per end signal of a list
// widget); the main list widget grows as the user scrolls, rows leave only
// with their records, and only the rows that show (a window of 20 at least)
// carry row widgets. A search shows its first matches in the search rows
// there, re-pointed at them; it makes rows only where the search list has
// none, taking the row widgets of search rows that went before (kept
// hidden, a window of them at most). Follows the download model: finished downloads join,
// removed records go, state changes and the player's current track show in
// the rows. Above the list: Delete All, the download folder and a search over
// the titles; an empty-state panel when nothing is listed and a not-found
// line when a search matches nothing. The records are kept, searched and
// shown as LibraryTabWd does, with lists that grow; this tab also keeps the
// model's downloaded cache in step, reports its count a second time and
// looks for files that vanished.
//
// GUI thread. The two record lists have a lock each, taken alone and only
// around reading, copying or changing the list: never while rows are made or
// while the model is called, whose signals come back here in the same call.
class DownloadedWd : public LibraryTabWd
{
    Q_OBJECT

public:
    explicit DownloadedWd(QWidget *parent = nullptr);
    ~DownloadedWd() override;

    // Removes the records of songs, videos, subtitles and pictures whose file
    // is gone. The files are looked at on a worker thread, each again only
    // when its folder changed since it was last seen; the records found
    // leave from the event loop one at a time, a pause (50 ms) apart, each
    // only if its file is still gone by then. A call while a check is under
    // way does nothing; the view's end stops and waits for the worker.
    void CheckInvalidFiles();
    bool isCheckingInvalidFiles() const { return m_checkingFiles; }
    // The next checks start from what the library's reader saw of the
    // files (LibraryAtStart::filesSeen); ignored while a check is under way
    // or when null.
    void takeFilesSeen(const std::shared_ptr<VanishedFileCheck> &check);

    // A copy of the records.
    QList<LibraryItemPtr> getDownloadedItems();
    // True when no row widget of the main list widget is visible.
    bool isAllDownloadedItemHidden() const;

    void onLanguageChangedNotify() override;

    // Test seam: the pause after each removal of CheckInvalidFiles (50 ms),
    // for every view.
    static void setInvalidFilePauseMs(int ms);

signals:
    void sDownloadedCountChange(int count);

public slots:
    void onUseLocation(int locationId, const QString &location) override;

    void onPlayItem(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onAddPlaylist(int fileId);
    void onPlayVideo(int fileId);

    void updateDownloadedCount();

protected:
    bool holds(const LibraryItem &item) const override;
    void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch) override;
    // Refills go to the list of the page shown, whichever list lost the row.
    void addFreeItem(bool inSearch) override;
    // Logs the list's size before the rows go.
    void removeListItemFunc(DownloadBaseListWidget *list, const QVector<int> &sortedIds, bool inSearch) override;
    // The model's downloaded cache follows the tab's records.
    void recordArchived(const LibraryItemPtr &item) override;
    void recordRemoved(const LibraryItemPtr &item) override;
    void recordsRemoved(const QVector<int> &fileIds) override;
    // The record and the match of that id are marked seen too.
    void markListedSeen(int fileId) override;
    // m_count, and sDownloadedCountChange after the tab's count.
    void countReported(int count) override;

    void changeEvent(QEvent *event) override;

private:
    void onInvalidFilesFound();
    void removeNextInvalidFile();

    Ui::DownloadedWd *ui;
    int m_count = 0;
    // Guard the records (m_records' list and titles) and the matches of the
    // last non-empty search.
    QMutex m_libraryMutex;
    QMutex m_searchMutex;
    QString m_location;
    // The check for vanished files: the records the worker reads (a copy
    // left alone here until it answers), its answer (file ids), the ids still
    // to remove and the pause between two removals.
    bool m_checkingFiles = false;
    QList<LibraryItemPtr> m_checkedRecords;
    std::atomic_bool m_stopCheck{false};
    std::shared_ptr<VanishedFileCheck> m_vanishedFiles;
    QFutureWatcher<QVector<int>> m_invalidCheck;
    QVector<int> m_invalidWaiting;
    QTimer m_invalidTimer;
};
