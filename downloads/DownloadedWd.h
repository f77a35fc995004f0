#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"
#include "downloads/LibraryRecords.h"

#include <QFutureWatcher>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <memory>

class DownloadBaseListWidget;
class DownloadedOperateWd;
class NoFilesYet;
class VanishedFileCheck;
class QLabel;

namespace Ui {
class DownloadedWd;
}

// The "All" tab of the downloaded library: every finished download, newest
// first, as downloaded rows over a record list of its own. Rows are made
// lazily (20 at load and per search, then one per end signal of a list
// widget); the main list widget grows as the user scrolls, rows leave only
// with their records. A search shows its first matches in the search rows
// there, re-pointed at them; it makes rows only where the search list has
// none, taking the row widgets of search rows that went before (kept
// hidden, a window of them at most). Follows the download model: finished downloads join,
// removed records go, state changes and the player's current track show in
// the rows. Above the list: Delete All, the download folder and a search over
// the titles; an empty-state panel when nothing is listed and a not-found
// line when a search matches nothing.
//
// GUI thread. The two record lists have a lock each, taken alone and only
// around reading, copying or changing the list: never while rows are made or
// while the model is called, whose signals come back here in the same call.
class DownloadedWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    explicit DownloadedWd(QWidget *parent = nullptr);
    ~DownloadedWd() override;

    // Replaces the records with the tab's library (newest first) and makes
    // rows for the first window of them.
    void loadDbLibraryItemVec(const QList<LibraryItemPtr> &records);
    // loadDbLibraryItemVec in parts, for a load spread over turns of the
    // event loop: the records (and the count) at once, then the rows of the
    // first window `rows` at a time; addWindowRows is false once that window
    // is full or every record shows. The records come without null entries
    // and with their positions in this view written already (the shares of
    // LibraryAtStart): taking them costs nothing however many they are.
    void setLibraryRecords(const QList<LibraryItemPtr> &records);
    bool addWindowRows(int rows);
    // Folds up to `records` more titles for the title search (a search
    // folds those left itself); false once every title is folded.
    bool indexTitles(int records);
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
    // Shows the clear button and hides the search icon and Delete All (false:
    // the reverse).
    void showClearSearchBtn(bool show);
    // Removes the row at `row` of the search (inSearch) or main list widget.
    void deleteListItem(int row, bool inSearch);

    void onLanguageChangedNotify() override;

    // Test seam: the pause after each removal of CheckInvalidFiles (50 ms),
    // for every view.
    static void setInvalidFilePauseMs(int ms);

signals:
    void sSearchTextChanged(QString text);
    void sDownloadedCountChange(int count);
    void sUpdateTableWidgetCount(int fileType, int cnt);
    void sNotNewFile(LibraryItem *item);

public slots:
    void onScrollBarMax();
    void onScrollBarMin();
    void onOpenfolderClicked();
    void onEmptyallClicked();
    void onSearchEditChanged(QString text);
    void onClearSearchBtnClicked();

    void onArchivesLibraryItem(LibraryItemPtr item);
    void onDbRemoveLibraryItem(LibraryItemPtr item);
    void onRemoveLibraryItems(QVector<int> fileIds);
    void onChangeFileState(int fileId, FILE_STATE fileState);
    void onPlayMusic(int fileId);
    void onAlreadyInPlaylist(int fileId);
    void onUseLocation(int locationId, QString location);

    void onPlayItem(int fileId);
    void onOpenFileLocation(int fileId);
    void onCopyLink(int fileId);
    void onOpenLinkInBrowser(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onClickedItem(int fileId);
    void onRightClickedItem(int fileId);
    void onAddPlaylist(int fileId);
    void onPlayVideo(int fileId);

    void onNotNewFile(LibraryItem *_item);
    void updateDownloadedCount();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The record next to the run the search (inSearch) or main list shows;
    // a match gets its position as the search found it in allSearchIndex.
    LibraryItemPtr getFreeLibraryItem(bool atTop, bool inSearch);
    void insertLibraryItem(const LibraryItemPtr &record, bool inSearch, bool atTop, bool scrollTo);
    // The row of `record` inserted at row `place` of the search (inSearch)
    // or main list widget.
    void insertRowAt(const LibraryItemPtr &record, bool inSearch, int place, bool scrollTo);
    // Fills a new (or rebound) row with its record.
    void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch);
    void addFreeItem();
    // The rows show their records' places again.
    void resetLibraryItemVecIndex();
    // The place the record left in the record list; -1 when it held none.
    int removeLibraryItemInVec(int fileId);
    // The records of a load in place and numbered; no row, no count.
    void takeRecords(const QList<LibraryItemPtr> &records);
    // The rows of those ids leave `list` (DownloadedRows::removeRowsOf).
    void removeListItemFunc(DownloadBaseListWidget *list, const QVector<int> &sortedIds, bool inSearch);
    void searchText(QString text);
    void showCouldNotFindText(bool show, QString text);
    void setTooltips();
    void onScrollEnd(bool atTop);
    void onInvalidFilesFound();
    void removeNextInvalidFile();

    Ui::DownloadedWd *ui;
    int m_count = 0;
    QString m_searchText;
    QLabel *m_notFoundLabel = nullptr;
    NoFilesYet *m_noFilesYet = nullptr;
    int m_windowSize = 20;
    // Makes the search list's spare rows while the view is shown.
    QTimer m_spareTimer;
    QMutex m_libraryMutex;
    QMutex m_searchMutex;
    // The records, newest first, under m_libraryMutex, and the matches of
    // the last non-empty search, under m_searchMutex.
    LibraryRecords m_records{&LibraryItem::allListIndex, &LibraryItem::allSearchIndex};
    bool m_isSearching = false;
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
