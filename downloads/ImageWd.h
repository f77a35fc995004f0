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
class image_wdClass;
}

// The "Image" tab of the downloaded library: the finished pictures, newest
// first, as downloaded rows. Unlike the All tab each list widget holds a
// sliding window of at most 10 rows: an end signal adds the row of the next
// record and drops the row at the far end. The count (file type 8) is
// published after every change; the model's downloaded cache is left alone.
// GUI thread only; the record lists have no lock.
class ImageWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    explicit ImageWd(QWidget *parent = nullptr);
    ~ImageWd() override;

    // Replaces the records with the tab's pictures (newest first) and makes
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
    const QList<LibraryItemPtr> &libraryItems() const { return m_records.records(); }
    // The matches of the last non-empty search, in order (a copy).
    QList<LibraryItemPtr> searchItems() const { return m_records.matches(); }

    // True when no row widget of the main list widget is visible.
    bool isAllVideoItemHidden() const;
    void showClearSearchBtn(bool show);
    void deleteListItem(int row, bool inSearch);

    void onLanguageChangedNotify() override;

signals:
    void sSearchTextChanged(QString text);
    void sNotNewFile(LibraryItem *item);
    void sUpdateTableWidgetCount(int fileType, int cnt);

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
    void onUseLocation(int locationId, QString location);

    void onPlayItem(int fileId);
    void onOpenFileLocation(int fileId);
    void onCopyLink(int fileId);
    void onOpenLinkInBrowser(int fileId);
    void onOperateWdRemoveItem(int fileId);
    void onOperateWdRemoveItem(int fileId, int row);
    void onClickedItem(int fileId);
    void onRightClickedItem(int fileId);
    void onPlayVideo(int fileId);

    void onNotNewFile(LibraryItem *item);
    void onVideoCountChange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The record next to the run the search (inSearch) or main list shows;
    // a match gets its position as the search found it in videoSearchIndex.
    LibraryItemPtr getFreeLibraryItem(bool atTop, bool inSearch);
    void insertLibraryItem(const LibraryItemPtr &record, bool inSearch, bool atTop, bool scrollTo);
    // The row of `record` inserted at row `place` of the search (inSearch)
    // or main list widget, the window left as it is.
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
    void searchText(QString text);
    void showCouldNotFindText(bool show, QString text);
    void onScrollEnd(bool atTop);

    Ui::image_wdClass *ui;
    QString m_searchText;
    QLabel *m_notFoundLabel = nullptr;
    NoFilesYet *m_noFilesYet = nullptr;
    int m_windowSize = 10;
    // Makes the search list's spare rows while the view is shown.
    QTimer m_spareTimer;
    // The pictures, newest first, and the matches of the last non-empty
    // search.
    LibraryRecords m_records{&LibraryItem::videoListIndex, &LibraryItem::videoSearchIndex};
    bool m_isSearching = false;
};
