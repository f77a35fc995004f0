#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"
#include "downloads/LibraryRecords.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

class DownloadBaseListWidget;
class DownloadedOperateWd;
class NoFilesYet;
class QLabel;

namespace Ui {
class VideoWd;
}

// The video tab of the downloaded library: the music tab's design without
// the play queue. The finished video records, newest first; the main list
// shows a window of at most 15 of them that slides one record per scroll
// signal at either end; a search by title fills a second list, windowed the
// same way, from the matches (re-pointing the rows it has at them, and the
// row widgets of its rows that went, before it makes any). The tab keeps
// itself current through the
// model's archive and removal signals, shows the empty-state panel while it
// holds nothing, and reports its count (file type 2) after every change.
// Rows play by opening the file. GUI thread only; the record lists have no
// lock.
class VideoWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    explicit VideoWd(QWidget *parent = nullptr);
    ~VideoWd() override;

    // Replaces the records (finished video records, newest first), shows
    // the first window of them and reports the count.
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
    const QList<LibraryItemPtr> &libraryItems() const { return m_records.records(); }
    // The matches of the last non-empty search, in order (a copy).
    QList<LibraryItemPtr> searchItems() const { return m_records.matches(); }
    DownloadBaseListWidget *listWidget() const;
    DownloadBaseListWidget *searchListWidget() const;
    bool isSearching() const { return m_bSearching; }

    // Declared for callers that toggle the search buttons alone.
    void showClearSearchBtn(bool show);
    // Takes the row at `row` out of the search list (`search`) or the main
    // list; no refill.
    void deleteListItem(int row, bool search);
    // True when no row widget of the main list is visible (also when empty).
    bool isAllVideoItemHidden() const;

    void onLanguageChangedNotify() override;

signals:
    // fileType 2: the number of matches while searching, else of records.
    void sUpdateTableWidgetCount(int fileType, int cnt);
    void sSearchTextChanged(const QString &text);
    // A row of this tab was clicked: the other tabs clear its new mark.
    void sNotNewFile(LibraryItem *item);

public slots:
    // A finished download of this kind goes first; others are ignored.
    void onArchivesLibraryItem(LibraryItemPtr item);
    void onDbRemoveLibraryItem(LibraryItemPtr item);
    void onRemoveLibraryItems(QVector<int> fileIds);
    void onVideoCountChange();

    void onScrollBarMax();
    void onScrollBarMin();
    void onSearchEditChanged(const QString &text);
    void onClearSearchBtnClicked();

    void onOpenfolderClicked();
    void onEmptyallClicked();

    void onPlayItem(int fileId);
    void onOpenFileLocation(int fileId);
    void onCopyLink(int fileId);
    void onOpenLinkInBrowser(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onOperateWdRemoveItem(int fileId, int row);
    void onClickedItem(int fileId);
    void onRightClickedItem(int fileId);
    // Opens the file and marks it seen everywhere; nothing connects it.
    void onPlayVideo(int fileId);

    void onChangeFileState(int fileId, FILE_STATE fileState);
    void onUseLocation(int locationId, const QString &location);
    // Another tab cleared the new mark of a record of this kind.
    void onNotNewFile(LibraryItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The record next to the run the search (`search`) or main list shows;
    // a match gets its position as the search found it in videoSearchIndex.
    LibraryItemPtr getFreeLibraryItem(bool top, bool search);
    void insertLibraryItem(const LibraryItemPtr &item, bool search, bool atTop, bool scrollTo);
    // A new row of `item` at row `place` of the search (`search`) or main
    // list, the window left as it is.
    void insertRowAt(const LibraryItemPtr &item, bool search, int place);
    // Fills a new row with its record and puts it in its list.
    void showRecord(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search, bool scrollTo);
    // Fills a new (or rebound) row with its record.
    void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search);
    // The rows show their records' places again.
    void resetLibraryItemVecIndex();
    // Fills the window of the search list (`search`) or of the main list
    // that lost a row: the record after its last row, or at the end of the
    // records the one before its first row.
    void addFreeItem(bool search);
    // The list of the current mode.
    void addFreeItem();
    // The place the record left in the record list; -1 when it held none.
    int removeLibraryItemInVec(int fileId);
    // The records of a load in place and numbered; no row, no count.
    void takeRecords(const QList<LibraryItemPtr> &records);
    void searchText(const QString &text);
    void showCouldNotFindText(bool show, const QString &text);
    void onScrollEnd(bool top);

    Ui::VideoWd *ui;
    // The records, newest first, and the matches of the last non-empty
    // search.
    LibraryRecords m_records{&LibraryItem::videoListIndex, &LibraryItem::videoSearchIndex};
    bool m_bSearching = false;
    QString m_searchText;
    int m_nShowCount = 15;
    // Makes the search list's spare rows while the view is shown.
    QTimer m_spareTimer;
    QLabel *m_notFindLabel = nullptr;
    NoFilesYet *m_noFilesYet = nullptr;
};
