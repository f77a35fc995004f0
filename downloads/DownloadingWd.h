#pragma once

#include "core/LanguageNotify.h"
#include "data/LibraryItem.h"
#include "downloads/DownloadingWdItemsInfo.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QListWidgetItem;
class QPushButton;

namespace Ui {
class DownloadingWd;
}

// The page of the download client that lists every unfinished download
// task. It follows the download model (DataManage): each new task, change,
// completion and removal arrives as a model signal and becomes, changes or
// drops a row. The page keeps one record per task, keyed by the task's row
// id (map order, the oldest first, is display order), but never more than
// m_windowSize row widgets: reaching an end of the list moves the window of
// rows one task along the records.
//
// The page also carries out its rows' start and pause requests, the toolbar
// (Start All, Pause All, Delete All, open the save folder), the re-download
// of a task that failed with HTTP 403, the restart of tasks after a site
// log-in, the number of parallel downloads, the one-time hint about the save
// folder and the clean-up of the temporary downloading folder.
//
// GUI thread. No lock of the page is held while it emits or calls into the
// model, which may emit back into the page in the same call.
class DownloadingWd : public QWidget, public LanguageNotify
{
    Q_OBJECT

public:
    // The data role under which each list entry carries its task's row id.
    static constexpr int FileIdRole = Qt::UserRole + 1;

    explicit DownloadingWd(QWidget *parent = nullptr);
    ~DownloadingWd() override;

    // The unfinished tasks found at start, oldest first: each is stopped,
    // gets a record, and the first m_windowSize get rows.
    void loadAllDbLibraryItemVec(QList<LibraryItemPtr> const &tasks);
    // Creates the row of a task (downloading tasks only) at the end of the
    // list or at its top, and scrolls to it with `scroll`.
    void insertLibraryItem(LibraryItemPtr task, bool append, bool scroll);
    // The task just outside the window of rows below (forward) or above it;
    // the first task when the list has no rows; null when none.
    LibraryItemPtr getFreeLibraryItem(bool forward);
    // The record of a row id; null without one or when the model no longer
    // knows the task.
    QSharedPointer<DownloadingWdItemsInfo> getDownloadWdItemsInfo(int fileId);
    // Numbers the tasks 1, 2, ... in map order and shows each row's number.
    void updateIndexes();
    // Rewrites the count: the number of records (fromMap), else the number
    // shown plus or minus one, never below 0.
    void updateDownloadingCount(bool increase, bool fromMap);
    void updateNoFilesVisible();
    bool hasDownloadingItem(bool includeLive);
    void adjustButtonWidth(QPushButton *button);

    // The HTTP 403 rule: whether a task failing with 403 is replaced by a
    // new task (the first four times in a row per link, format and quality).
    bool needDeleteAndDownload(LibraryItemPtr task);
    // Replaces a task that failed with HTTP 403 by a new one, parsed anew.
    void deleteAndDownload(LibraryItemPtr task);
    // After a site log-in: restarts the tasks not yet seen by a restart.
    void reParseLogin();
    // Fills the parallel-task combo (1 to 6) from the setting, silently.
    void maxDownloadTasksCombo();
    // Cleans the temporary downloading folder when no task is left.
    void deleteDownloadingDirIfNoItem();
    // Removes the partial files below `folder` (kept: png, json, zip), only
    // inside the application-data folder; see DownloadingRules.
    static void clearDownloadingDir(QString const &folder);

    void onLanguageChangedNotify() override;

    // Test seams: the delay of the save-folder hint after the first task
    // (5000 ms) and of the removal after Delete All is confirmed (200 ms).
    static void setTipDelayMs(int ms);
    static void setDeleteAllDelayMs(int ms);
    // Test seam: how the replacement of a task that failed with HTTP 403 is
    // made (DataManage::insertLibraryWithSnapshot by default; it may give
    // null). An empty function restores the default.
    using RedownloadTaskMaker = std::function<LibraryItemPtr(const LibraryItemPtr &old)>;
    static void setRedownloadTaskMaker(RedownloadTaskMaker maker);

    // The number of task records (all unfinished tasks, shown or not).
    int recordCount();

signals:
    void sDownloadingCountChanged(int count);
    void sTipChangeSavePath();

public slots:
    void onInsertLibraryItem(LibraryItemPtr task);
    void onUpdateLibraryItem(LibraryItemPtr task);
    void onArchivesLibraryItem(LibraryItemPtr task);
    void onRemoveVirtualLibraryItem(LibraryItemPtr task);
    void onSelect(int fileId);
    void onUseLocation(int locationId, QString location);
    void onPauseAll();
    void onStartall();

private slots:
    void onOperateWdRemoveItem(int fileId);
    void onScrollBarMax();
    void onScrollBarMin();
    void onBatchNewItemCount(int count);
    void onOprateBtnClicked(int fileId, PROGRESS_STATE type);
    void onEmptyall();
    void onEmptyCriticalItem();
    void onContinueDownload(QString sourceUrl);
    void onSettingMaxDownloadTasksChange(int count);
    void onMaxDownloadTasksIndexChange(int index);
    void onOpenfolderClicked();
    void onChangeFolder();
    void onChangeSavePath();
    void onHighSpeedBtnClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes a row out of the list: the record forgets it, the row widget is
    // detached and deleted later (it may be inside its own signal), the
    // entry is freed.
    void dropRow(QListWidgetItem *entry);
    // The row id of the row at the top or the bottom of the list; -1 when
    // the list has no rows.
    int edgeRowId(bool bottom) const;
    // Fills a new row from its task.
    void fillRow(DownloadingOperateWd *row, const LibraryItemPtr &task);
    // Shows the task's state, texts and status line in its row.
    void refreshRow(DownloadingOperateWd *row, const LibraryItemPtr &task);
    // Forgets every task record, has the model cancel and remove the tasks,
    // clears the list and shows the count.
    void removeAllTasks();
    // Shows the count and the page that goes with it.
    void showCount(int count);
    // A copy of the records, taken under the lock.
    QMap<int, QSharedPointer<DownloadingWdItemsInfo>> recordsCopy();
    void translateTexts();

    Ui::DownloadingWd *ui;
    QString m_location;
    QMutex m_mapMutex;
    QMutex m_rowMutex;
    QMap<int, QSharedPointer<DownloadingWdItemsInfo>> m_itemsInfo;
    std::map<QString, int> m_redownloadCounter;
    int m_windowSize = 20;
};
