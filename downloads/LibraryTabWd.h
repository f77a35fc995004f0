#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"
#include "downloads/LibraryRecords.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <memory>

class DownloadedOperateWd;
class DownloadBaseListWidget;
class NoFilesYet;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class RowWidgetWindow;

// What the four tabs of the downloaded library share: the records a tab
// lists, newest first. The main list shows a window of them (the tab says
// how many rows) that slides one record per scroll signal at either end; a
// search by title fills a second list, windowed the same way, from the
// matches (re-pointing the rows it has at them, and the row widgets of its
// rows that went, before it makes any). The All tab lets both lists grow
// instead (letListsGrow): a row for every record the user scrolled to, a
// row widget only on the rows that show (RowWidgetWindow). The tab keeps
// itself current through the model's
// archive and removal signals, shows the empty-state panel while it holds
// nothing, and reports its count after every change. A tab builds its form,
// then hands its widgets over with setForm; it fills its rows and says which
// records are its own. GUI thread only; the record lists have no lock unless
// the tab gives LibraryRecords its own (the All tab).
class LibraryTabWd : public QWidget, public LanguageNotify
{
    Q_OBJECT
public:
    // The widgets of a tab's form that the shared code works on.
    struct Form {
        DownloadBaseListWidget *list = nullptr;
        DownloadBaseListWidget *searchList = nullptr;
        // Holds both lists; the not-found text and the empty-state panel
        // centre on it.
        QWidget *listArea = nullptr;
        // Page 0 shows the main list, page 1 the search list.
        QStackedWidget *stack = nullptr;
        QLineEdit *searchEdit = nullptr;
        QWidget *searchBtn = nullptr;
        QPushButton *clearSearchBtn = nullptr;
        // Hidden while a search text is typed.
        QWidget *emptyAllPart = nullptr;
        // Disabled while the tab holds no record.
        QWidget *topBar = nullptr;
        QPushButton *emptyAllBtn = nullptr;
        QPushButton *openFolderBtn = nullptr;
    };

    // Replaces the records (finished records of this kind, newest first),
    // shows the first window of them and reports the count.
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
    DownloadBaseListWidget *listWidget() const { return m_form.list; }
    DownloadBaseListWidget *searchListWidget() const { return m_form.searchList; }
    bool isSearching() const { return m_bSearching; }

    // Declared for callers that toggle the search buttons alone.
    void showClearSearchBtn(bool show);
    // Takes the row at `row` out of the search list (`search`) or the main
    // list; no refill.
    void deleteListItem(int row, bool search);

signals:
    // The tab's file type and the number of matches while searching, else
    // of records.
    void sUpdateTableWidgetCount(int fileType, int cnt);
    void sSearchTextChanged(const QString &text);
    // A row of this tab was clicked: the other tabs clear its new mark.
    void sNotNewFile(LibraryItem *item);

public slots:
    // A finished download of this kind goes first; others are ignored.
    void onArchivesLibraryItem(LibraryItemPtr item);
    void onDbRemoveLibraryItem(LibraryItemPtr item);
    void onRemoveLibraryItems(QVector<int> fileIds);

    void onScrollBarMax();
    void onScrollBarMin();
    void onSearchEditChanged(const QString &text);
    void onClearSearchBtnClicked();

    void onOpenfolderClicked();
    void onEmptyallClicked();

    void onOpenFileLocation(int fileId);
    void onCopyLink(int fileId);
    void onOpenLinkInBrowser(int fileId);
    void onClickedItem(int fileId);
    void onRightClickedItem(int fileId);

    // The rows keep the full paths of their records: nothing to do unless
    // the tab keeps the location.
    virtual void onUseLocation(int locationId, const QString &location);
    // Another tab cleared the new mark of a record of this kind.
    void onNotNewFile(LibraryItem *item);

    // The rows of the record read its new mark again (the model changed its
    // state).
    virtual void onChangeFileState(int fileId, FILE_STATE fileState);
    // For the tabs that follow the player (followPlayer): the player's
    // current song becomes the current row; a song already queued says so.
    void onPlayMusic(int fileId);
    void onAlreadyInPlaylist(int fileId);

protected:
    // `fileType` is reported with the count (unless reportCountAs says
    // otherwise) and opens the kind's folder;
    // the records keep their places in `position` and `searchPosition`;
    // `withAddPlaylist` gives the rows the add-to-playlist report; each list
    // shows at most `window` rows.
    LibraryTabWd(FILE_TYPE fileType, int LibraryItem::*position, int LibraryItem::*searchPosition,
                 bool withAddPlaylist, int window, QWidget *parent);
    ~LibraryTabWd() override;

    // Takes the tab's form widgets, styles the shared ones and connects
    // them and the model's signals. `spareTimerName` names the timer that
    // makes the search list's spare rows.
    void setForm(const Form &form, const QString &spareTimerName);
    // Before setForm, for the All tab: its count goes out as `countType`
    // (its folder is still the constructor's file type).
    void reportCountAs(int countType);
    // Before setForm, for the All tab: the lists grow as the user scrolls,
    // rows leave only with their records, and a new row reports no count;
    // row widgets stay on the rows that show and a margin around them, a
    // window of the tab's size at least, and move along with them.
    void letListsGrow();
    // Connects the model's state changes, the player's current song and the
    // play queue's already-queued report to the slots above.
    void followPlayer();

    // True for the records this tab lists.
    virtual bool holds(const LibraryItem &item) const = 0;
    // Fills a new (or rebound) row with its record.
    virtual void fillRow(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search) = 0;

    // The tool tips of the Delete All and folder buttons, again after a
    // change of language, wrapped `wraps` times (the All and image tabs
    // wrap theirs twice).
    void showTopBarTips(int wraps = 1);
    // Shows the empty-state panel and the top bar for the count and reports it.
    void reportCount();
    // After each count report: the All tab keeps and reports it once more.
    virtual void countReported(int count);
    // The row action's record leaves the library; the window moves on.
    void removeRecordAndRefill(int fileId);
    // A row's play for the tabs that open the file: the record, marked seen,
    // opens with the system's program.
    void openRecord(int fileId);
    // A row's play for the tabs that hold music: the record, marked seen
    // here and in the database, plays through the play queue when it is
    // music and opens with the system's program otherwise.
    void playRecord(int fileId);
    // The same from outside the rows: the file opens, then the record is
    // marked seen everywhere.
    void openRecordAndMarkSeen(int fileId);
    // True when no row widget of the main list is visible (also when empty).
    bool noRowShows() const;
    // Fills the window of the search list (`search`) or of the main list
    // that lost a row: the record after its last row, or at the end of the
    // records the one before its first row.
    virtual void addFreeItem(bool search);
    // The record next to the run the search (`search`) or main list shows;
    // a match gets its position as the search found it.
    virtual LibraryItemPtr getFreeLibraryItem(bool top, bool search);
    // getFreeLibraryItem's answer, with the file id of the list's end row
    // (-1 without one) into `endRowFileId`.
    LibraryItemPtr neighbourOf(bool top, bool search, int *endRowFileId);
    // Takes the rows of those ids (DownloadedRows::sortedIds) out of the
    // search (`search`) or main list, for the model's removal of many.
    virtual void removeListItemFunc(DownloadBaseListWidget *list, const QVector<int> &sortedIds, bool search);

    // The model's record signals, as this tab takes them: a finished
    // download it holds, before it is listed; a record that left, before
    // its rows go; records that left together, once their rows and records
    // are gone.
    virtual void recordArchived(const LibraryItemPtr &item);
    virtual void recordRemoved(const LibraryItemPtr &item);
    virtual void recordsRemoved(const QVector<int> &fileIds);
    // A click on a row marked the library's record seen; a tab that keeps
    // records of its own marks those too.
    virtual void markListedSeen(int fileId);

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    LibraryRecords m_records;

private:
    void insertLibraryItem(const LibraryItemPtr &item, bool search, bool atTop, bool scrollTo);
    // A new row of `item` at row `place` of the search (`search`) or main
    // list, the window left as it is.
    void insertRowAt(const LibraryItemPtr &item, bool search, int place);
    // Fills a new row with its record and puts it in its list.
    void showRecord(DownloadedOperateWd *row, const LibraryItemPtr &item, bool search, bool scrollTo);
    // The rows show their records' places again.
    void resetLibraryItemVecIndex();
    // The record leaves the records and the matches; its place, -1 when
    // there was none.
    int removeLibraryItemInVec(int fileId);
    // The records of a load in place and numbered; no row, no count.
    void takeRecords(const QList<LibraryItemPtr> &records);
    void searchText(const QString &text);
    void showCouldNotFindText(bool show, const QString &text);
    void onScrollEnd(bool top);
    DownloadBaseListWidget *listOf(bool search) const { return search ? m_form.searchList : m_form.list; }
    // `text` in the translations of the tab's own class.
    QString tabText(const char *text) const;

    const FILE_TYPE m_fileType;
    int m_countType;
    const bool m_withAddPlaylist;
    // The lists keep every row they make (letListsGrow), with row widgets
    // on those that show; gone before the lists.
    bool m_listsGrow = false;
    std::unique_ptr<RowWidgetWindow> m_listRows;
    std::unique_ptr<RowWidgetWindow> m_searchRows;
    Form m_form;
    bool m_bSearching = false;
    QString m_searchText;
    const int m_nShowCount;
    // Makes the search list's spare rows while the view is shown.
    QTimer m_spareTimer;
    QLabel *m_notFindLabel = nullptr;
    NoFilesYet *m_noFilesYet = nullptr;
};
