/*
 * Keeps one record per download task in m_itemsInfo, ordered by row id, and builds row widgets for
 * just a stretch of them, which moves when the list is scrolled to either end. Model signals
 * arrive in slots that change the map, add or drop rows, and renumber and recount as needed.
 * refreshRow() carries a task's data to its row, and clicks come back as signals of the row.
 * m_mapMutex guards the map; dropRow() locks it itself, so its callers hold m_rowMutex at most.
 * Records are shared pointers, so a slot can go on using one it has removed from the map.
 */
#include "downloads/DownloadingWd.h"
#include "ui_DownloadingWd.h"

#include "browser/CookiesManage.h"
#include "core/AppInfo.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/DownloadingRules.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/PlaylistLoadMananger.h"

#include <QDebug>
#include <QFontMetrics>
#include <QListWidgetItem>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTimer>

namespace {

// Read when the tip's timer starts in onInsertLibraryItem(), so a new value has no effect on a
// timer already running.
int s_tipDelayMs = 5000;

QString brandIcon(const char *pattern)
{
    return QString::fromLatin1(pattern).arg(brandKey());
}

} // namespace

void DownloadingWd::setTipDelayMs(int ms)
{
    s_tipDelayMs = ms;
}

DownloadingWd::DownloadingWd(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DownloadingWd)
{
    // The row count from which scrolling swaps rows instead of adding them; onInsertLibraryItem()
    // builds no further rows from there on either.
    m_windowSize = 20;
    ui->setupUi(this);

    ui->downloading_line_frame->setFrameShape(QFrame::NoFrame);
    ui->downloading_nofileswd->hide();
    ui->downloading_nofileswd->initGoDownloaded();

    ui->openFileBtn->setToolTip(format_tooltip_text(tr("Open File Location")));
    ui->downloading_emptyAllBtn->setToolTip(format_tooltip_text(tr("Delete All")));

    DownloadBaseListWidget *list = ui->downloading_tab;
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are 100 pixels high, so with per-pixel scrolling one step moves the list by about an
    // eighth of a row.
    list->verticalScrollBar()->setSingleStep(12);
    // Appended to the sheet the list already has, since setStyleSheet() replaces the whole text.
    list->setStyleSheet(list->styleSheet() + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));

    // Stays disabled until tasks arrive: onInsertLibraryItem() and loadAllDbLibraryItemVec()
    // enable it, and onOperateWdRemoveItem() disables it again when no row is left.
    ui->widget->setEnabled(false);
    ui->downloading_speedBtn->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/image/speed_up_disabled.png);}"
                       "QPushButton:checked{border-image:url(:/image/speed_up_enabled_%1.png);}")
            .arg(brandKey()));
    // setChecked() does not emit clicked, so taking over the current setting does not run
    // onHighSpeedBtnClicked().
    if (HightSpeedManage *speed = HightSpeedManage::Instance())
        ui->downloading_speedBtn->setChecked(speed->m_bHightSpeed.load());

    ui->tipBtn->setToolTip(format_tooltip_text(
        tr("For YouTube download: High intensity can improve speed but may lead to a temporary IP block")));
    const QString appName = AppInfo::Instance()->appName();
    if (appName == QLatin1String("Nuvotta") || appName == QLatin1String("Zorvik"))
        ui->tipBtn->hide();

    connect(list, &DownloadBaseListWidget::sScrollBarMax, this, &DownloadingWd::onScrollBarMax);
    connect(list, &DownloadBaseListWidget::sScrollBarMin, this, &DownloadingWd::onScrollBarMin);
    connect(ui->downloading_pausedAllBtn, &QPushButton::clicked, this, &DownloadingWd::onPauseAll);
    connect(ui->downloading_pausedAllBtn, &Button::sEnter, this, [this] {
        ui->downloading_pausedAllBtn->setIcon(QIcon(brandIcon(":/image/download_list_widget/all_pause_h_%1.png")));
    });
    connect(ui->downloading_pausedAllBtn, &Button::sLeave, this, [this] {
        ui->downloading_pausedAllBtn->setIcon(QIcon(QStringLiteral(":/image/download_list_widget/all_pause_n.png")));
    });
    connect(ui->downloading_startallBtn, &QPushButton::clicked, this, &DownloadingWd::onStartall);
    connect(ui->downloading_startallBtn, &Button::sEnter, this, [this] {
        ui->downloading_startallBtn->setIcon(QIcon(brandIcon(":/image/download_list_widget/start_all_h_%1.png")));
    });
    connect(ui->downloading_startallBtn, &Button::sLeave, this, [this] {
        ui->downloading_startallBtn->setIcon(QIcon(QStringLiteral(":/image/download_list_widget/start_all_n.png")));
    });
    connect(ui->downloading_emptyAllBtn, &QPushButton::clicked, this, &DownloadingWd::onEmptyall);
    connect(PlaylistLoadMananger::instance(), &PlaylistLoadMananger::sClearAll, this,
            &DownloadingWd::onEmptyCriticalItem);

    DataManage *model = DataManage::Instance();
    connect(model, &DataManage::sInsertLibraryItem, this, &DownloadingWd::onInsertLibraryItem);
    connect(model, &DataManage::sUpdateLibraryItem, this, &DownloadingWd::onUpdateLibraryItem);
    connect(model, &DataManage::sArchivesLibraryItem, this, &DownloadingWd::onArchivesLibraryItem);
    connect(model, &DataManage::sBatchNewItemCount, this, &DownloadingWd::onBatchNewItemCount);
    // Bound to this page, so a page that goes before the model is never
    // called.
    connect(model, &DataManage::sReparseAllItems, this, [this] { reParseLogin(); });
    connect(model, &DataManage::sRemoVevirtualLibraryItem, this, &DownloadingWd::onRemoveVirtualLibraryItem);
    connect(StoragePath::Instance(), &StoragePath::sUseLocation, this, &DownloadingWd::onUseLocation);
    connect(CookiesManage::Instance(), &CookiesManage::toDownloadingWindow, this,
            &DownloadingWd::onContinueDownload);
    connect(ui->downloading_speedBtn, &QPushButton::clicked, this, &DownloadingWd::onHighSpeedBtnClicked);
    connect(ui->openFileBtn, &QPushButton::clicked, this, [] { StoragePath::openFileFolder(FILE_TYPE(16)); });
    connect(this, &DownloadingWd::sTipChangeSavePath, this, &DownloadingWd::onChangeSavePath);

    maxDownloadTasksCombo();

    ui->downloading_speedUpText->hide();
    if (LinkTranslatorManage::Instance()->currentLanguage() == QLatin1String("it"))
        ui->widget_5->setMinimumWidth(260);
}

DownloadingWd::~DownloadingWd()
{
    delete ui;
}

void DownloadingWd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

int DownloadingWd::recordCount()
{
    QMutexLocker locker(&m_mapMutex);
    return m_itemsInfo.size();
}

// The map is copied but the records are shared: a caller sees later changes to a record, while
// tasks added or removed afterwards do not show in its copy.
QMap<int, QSharedPointer<DownloadingWdItemsInfo>> DownloadingWd::recordsCopy()
{
    QMutexLocker locker(&m_mapMutex);
    return m_itemsInfo;
}

// --- the window of rows ------------------------------------------------------

int DownloadingWd::edgeRowId(bool bottom) const
{
    const QListWidget *list = ui->downloading_tab;
    if (list->count() == 0)
        return DownloadingRules::kNoTask;
    const QListWidgetItem *entry = list->item(bottom ? list->count() - 1 : 0);
    return entry->data(FileIdRole).toInt();
}

// Finds the task that would extend the rows by one: after the bottom row (`forward`), before the
// top row, or the first task when there are no rows. With tasks 1 to 30 and rows 5 to 24 it gives
// 25 or 4. Null means there is nothing more that way, or that the edge row's task has left the map
// already, so a removal drops its row before asking here.
LibraryItemPtr DownloadingWd::getFreeLibraryItem(bool forward)
{
    const int edge = edgeRowId(forward);
    QMutexLocker locker(&m_mapMutex);
    if (edge != DownloadingRules::kNoTask && !m_itemsInfo.contains(edge))
        return LibraryItemPtr();
    const int id = DownloadingRules::neighbourTask(m_itemsInfo, edge, forward);
    if (id == DownloadingRules::kNoTask)
        return LibraryItemPtr();
    return m_itemsInfo.value(id)->libraryItem;
}

// Takes a row off the list and clears the pointers to it in its record, so later updates skip it.
// Null is accepted and does nothing. It locks m_mapMutex itself and is called with that mutex
// free; m_rowMutex may be held, which sets the lock order: m_rowMutex before m_mapMutex.
void DownloadingWd::dropRow(QListWidgetItem *entry)
{
    if (!entry)
        return;
    QListWidget *list = ui->downloading_tab;
    const int fileId = entry->data(FileIdRole).toInt();
    {
        QMutexLocker locker(&m_mapMutex);
        const QSharedPointer<DownloadingWdItemsInfo> record = m_itemsInfo.value(fileId);
        // A record that points at another entry keeps its pointers. A record already out of the
        // map is not found here, which is why onOperateWdRemoveItem() clears the pointers by hand.
        if (record && record->listItem == entry) {
            record->operateWd = nullptr;
            record->listItem = nullptr;
        }
    }
    // The row may be the sender of the signal being handled: it is hidden,
    // detached from the list and deleted once control is back in the event
    // loop.
    if (QWidget *row = list->itemWidget(entry)) {
        list->removeItemWidget(entry);
        row->hide();
        row->deleteLater();
    }
    // takeItem() passes ownership to the caller, so the entry has to be deleted here; the caller's
    // pointer is dangling from then on.
    delete list->takeItem(list->row(entry));
}

// Moves the window down by one task. With tasks 1 to 30 and rows 1 to 20, task 21 is found, row 1
// goes, and row 21 is appended and scrolled to. The task is looked up first, so that at the end of
// the map no row is dropped without a replacement.
void DownloadingWd::onScrollBarMax()
{
    const LibraryItemPtr next = getFreeLibraryItem(true);
    if (!next)
        return;
    if (ui->downloading_tab->count() >= m_windowSize) {
        QMutexLocker locker(&m_rowMutex);
        dropRow(ui->downloading_tab->item(0));
    }
    insertLibraryItem(next, true, true);
}

// The mirror of onScrollBarMax(): rows 2 to 21 become 1 to 20, the bottom row going and task 1
// coming in at the top.
void DownloadingWd::onScrollBarMin()
{
    const LibraryItemPtr previous = getFreeLibraryItem(false);
    if (!previous)
        return;
    QListWidget *list = ui->downloading_tab;
    if (list->count() >= m_windowSize) {
        QMutexLocker locker(&m_rowMutex);
        dropRow(list->item(list->count() - 1));
    }
    insertLibraryItem(previous, false, true);
}

// Gives a new row its first values. The picture is requested here without a condition, while
// refreshRow() sets it just when show_snapshot is 1. A quality of 1080 reads "1080P" for a video
// and 320 reads "320K" for music; 0 leaves the badge as the row made it.
void DownloadingWd::fillRow(DownloadingOperateWd *row, const LibraryItemPtr &task)
{
    row->setProgress(task->getDownloadProgress());
    row->setTitle(task->title);
    row->setFileSize(task->getFormatFileSize());
    row->setFormat(task->format);
    row->setDuration(task->duration);
    row->setErrorCode(task->httpCode);
    row->setFavicon(task->favicon);
    row->setSourceUrl(task->sourceUrl);
    row->setRedirectUrl(task->redirectUrl);
    row->setFileType(task->medialocation);
    row->setSnapshot(task->snapshot);
    if (task->isVideo()) {
        if (task->quality != 0) {
            row->showQuality(true);
            row->setQuality(QStringLiteral("%1P").arg(task->quality));
        }
    } else if (task->isMusic()) {
        if (task->quality != 0) {
            row->showQuality(true);
            row->setQuality(QStringLiteral("%1K").arg(task->quality));
        }
    } else if (task->isImage()) {
        row->showQuality(false);
    }
    row->setFavicon(task->favicon);
    if (task->has_cc == 1)
        row->showCC(true);
    if (task->isMusic())
        row->setCCShowLrc();
}

// Builds the row of a task at the bottom (`append`) or at the top, and adds a record if the map
// has none. Callers choose the end that keeps the rows in id order; nothing here checks it. A null
// task, one that is not a download task and one that already has a row are ignored.
void DownloadingWd::insertLibraryItem(LibraryItemPtr task, bool append, bool scroll)
{
    if (!task || !task->isDownloadTask())
        return;
    {
        // A task has at most one row.
        QMutexLocker locker(&m_mapMutex);
        const QSharedPointer<DownloadingWdItemsInfo> record = m_itemsInfo.value(task->fileId);
        if (record && record->listItem)
            return;
    }
    DataManage::Instance()->saveDownloadingLibraryItem(task);

    QListWidget *list = ui->downloading_tab;
    auto *entry = new QListWidgetItem;
    entry->setSizeHint(QSize(0, 100));
    entry->setData(FileIdRole, task->fileId);
    if (append)
        list->addItem(entry);
    else
        list->insertItem(0, entry);

    auto *row = new DownloadingOperateWd(task->fileId, task->progressState, entry, task, this);
    fillRow(row, task);
    // The entry has to be in the list before a widget can be set on it. The list owns the row from
    // here on, until dropRow() takes it out.
    list->setItemWidget(entry, row);
    connect(row, &DownloadingOperateWd::oprateBtnClicked, this, &DownloadingWd::onOprateBtnClicked);
    connect(row, &DownloadingOperateWd::sRemoveItem, this, &DownloadingWd::onOperateWdRemoveItem);

    QSharedPointer<DownloadingWdItemsInfo> record;
    {
        QMutexLocker locker(&m_mapMutex);
        record = m_itemsInfo.value(task->fileId);
    }
    if (!record) {
        record = QSharedPointer<DownloadingWdItemsInfo>::create();
        record->libraryItem = task;
    }
    // From here on onUpdateLibraryItem() can reach the row through the record.
    record->operateWd = row;
    record->listItem = entry;

    // The row's look and status line; the HTTP 403 rule is not applied
    // again for a task that merely comes into view.
    refreshRow(row, task);

    int records = 0;
    {
        QMutexLocker locker(&m_mapMutex);
        m_itemsInfo.insert(task->fileId, record);
        records = m_itemsInfo.size();
    }
    qDebug() << "insertLibraryItem" << records;

    ui->downloading_stackedWidget->setCurrentIndex(list->count() > 0 ? 1 : 0);
    // Needs the record in the map, because positions are counted over the map and not over the
    // rows.
    updateIndexes();
    if (scroll)
        list->scrollToItem(entry);
}

// Numbers the tasks from 1 in map order, in the tasks themselves and in the rows present. Ids 4, 7
// and 9 get 1, 2 and 3; once 4 is removed, 7 becomes 1, so this has to run again after a change to
// the map.
void DownloadingWd::updateIndexes()
{
    // Collected under the lock, so that the row setters below run without it.
    QHash<int, int> indexes;
    {
        QMutexLocker locker(&m_mapMutex);
        int index = 1;
        for (auto it = m_itemsInfo.constBegin(); it != m_itemsInfo.constEnd(); ++it, ++index) {
            it.value()->libraryItem->index = index;
            indexes.insert(it.key(), index);
        }
    }
    QListWidget *list = ui->downloading_tab;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *entry = list->item(i);
        auto *row = qobject_cast<DownloadingOperateWd *>(list->itemWidget(entry));
        const int fileId = entry->data(FileIdRole).toInt();
        if (row && indexes.contains(fileId))
            row->setIndex(indexes.value(fileId));
    }
}

// The page shown follows the rows, not `count`: a batch announced ahead shows its number while the
// empty page stays until a row exists.
void DownloadingWd::showCount(int count)
{
    ui->downloadingCnt->setText(QString::number(count));
    ui->downloading_stackedWidget->setCurrentIndex(ui->downloading_tab->count() > 0 ? 1 : 0);
    emit sDownloadingCountChanged(count);
}

// `fromMap` takes the number of records and ignores `increase`. Otherwise the number on the label
// moves by one, which keeps what onBatchNewItemCount() added for tasks without a record: with 3
// records and 13 shown, a removal gives 12. The result does not go below 0.
void DownloadingWd::updateDownloadingCount(bool increase, bool fromMap)
{
    int count = 0;
    if (fromMap) {
        count = recordCount();
    } else {
        count = ui->downloadingCnt->text().toInt() + (increase ? 1 : -1);
        count = qMax(0, count);
    }
    showCount(count);
}

void DownloadingWd::onBatchNewItemCount(int count)
{
    const int records = recordCount();
    // -1 falls back to the number of records; any other value is added to it, so 3 records and a
    // count of 10 show 13.
    showCount(count == -1 ? records : records + count);
}

void DownloadingWd::updateNoFilesVisible()
{
    ui->downloading_stackedWidget->setCurrentIndex(ui->downloading_tab->count() > 0 ? 1 : 0);
}

bool DownloadingWd::hasDownloadingItem(bool includeLive)
{
    QMutexLocker locker(&m_mapMutex);
    for (const QSharedPointer<DownloadingWdItemsInfo> &record : qAsConst(m_itemsInfo)) {
        const LibraryItemPtr &task = record->libraryItem;
        if (!includeLive && task->isLive)
            continue;
        // Compared for equality, not tested as a bit: a downloading state with a further bit set
        // does not count.
        if (task->progressState == PROGRESS_DOWNLOADING)
            return true;
    }
    return false;
}

// Looks up the record of a task that the model still holds, and returns null when either side
// lacks it. On the way the model's callback id is copied into the record's task, unless it is -1,
// which leaves the record's own id in place. The map lock is released before the model is called.
QSharedPointer<DownloadingWdItemsInfo> DownloadingWd::getDownloadWdItemsInfo(int fileId)
{
    QSharedPointer<DownloadingWdItemsInfo> record;
    {
        QMutexLocker locker(&m_mapMutex);
        record = m_itemsInfo.value(fileId);
    }
    if (!record)
        return record;
    const LibraryItemPtr held = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (!held)
        return QSharedPointer<DownloadingWdItemsInfo>();
    if (held->downloadCallbackId != -1)
        record->libraryItem->setDownloadCallbackId(held->downloadCallbackId);
    return record;
}

// --- model signals -------------------------------------------------------------

void DownloadingWd::loadAllDbLibraryItemVec(QList<LibraryItemPtr> const &tasks)
{
    // The rows are made again from the records afterwards, so that they
    // stay one run in row-id order even when a task was announced before.
    {
        QMutexLocker locker(&m_rowMutex);
        QListWidget *list = ui->downloading_tab;
        while (list->count() > 0)
            dropRow(list->item(0));
    }
    // The order of `tasks` does not matter: the records go into the map, which sorts by id, and
    // the rows are built from the map further down.
    for (const LibraryItemPtr &task : tasks) {
        if (!task || !task->isDownloadTask())
            continue;
        int records = 0;
        bool known = false;
        {
            QMutexLocker locker(&m_mapMutex);
            known = m_itemsInfo.contains(task->fileId);
            if (!known) {
                // A new task starts as stopped, whatever state it came with. One that is already
                // in the map may be running, so its state is left alone.
                task->progressState = PROGRESS_STOPPED;
                auto record = QSharedPointer<DownloadingWdItemsInfo>::create();
                record->libraryItem = task;
                m_itemsInfo.insert(task->fileId, record);
            }
            records = m_itemsInfo.size();
        }
        qDebug() << "loadAllDbLibraryItemVec" << records;
        // A task announced already keeps its live record.
        if (!known)
            DataManage::Instance()->saveDownloadingLibraryItem(task);
    }
    // The first tasks in id order are gathered under the lock and shown after it is released,
    // since insertLibraryItem() locks m_mapMutex itself.
    QVector<LibraryItemPtr> shown;
    {
        QMutexLocker locker(&m_mapMutex);
        for (auto it = m_itemsInfo.constBegin(); it != m_itemsInfo.constEnd() && shown.size() < m_windowSize; ++it)
            shown.append(it.value()->libraryItem);
    }
    for (const LibraryItemPtr &task : qAsConst(shown))
        insertLibraryItem(task, true, false);

    updateDownloadingCount(true, true);
    if (!tasks.isEmpty())
        ui->widget->setEnabled(true);
    // Counts the list as passed in, entries skipped above included: 300 gives no warning, 301
    // does.
    if (tasks.size() > 300)
        DataManage::Instance()->bulkDownloadWarning();
}

// Records a new task and, while there is room, builds one more row. A task whose id is already in
// the map is ignored, so a repeated signal neither counts it twice nor replaces its record.
void DownloadingWd::onInsertLibraryItem(LibraryItemPtr task)
{
    if (!task || !task->isDownloadTask())
        return;
    {
        QMutexLocker locker(&m_mapMutex);
        if (m_itemsInfo.contains(task->fileId))
            return;
    }
    ui->widget->setEnabled(true);
    DataManage::Instance()->saveDownloadingLibraryItem(task);

    const QString format = task->format.toLower();
    if (format == QLatin1String("mp3"))
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_format_mp3"));
    else if (format == QLatin1String("mp4"))
        GAnalytics::instance()->sendEvent(QStringLiteral("dl_format_mp4"));

    auto record = QSharedPointer<DownloadingWdItemsInfo>::create();
    record->libraryItem = task;
    Config *config = Config::Instance();
    if (!config->getTipChangeSavePath()) {
        // The flag is set before the timer starts, so tasks arriving during the delay do not start
        // a second one. The timer is bound to this page and does not fire once the page is gone.
        config->setTipChangeSavePath(true);
        QTimer::singleShot(s_tipDelayMs, this, [this] { emit sTipChangeSavePath(); });
    }
    int records = 0;
    {
        QMutexLocker locker(&m_mapMutex);
        m_itemsInfo.insert(task->fileId, record);
        records = m_itemsInfo.size();
    }
    qDebug() << "onInsertLibraryItem" << records;

    // Tasks with countOnInsert unset leave the shown number as it is.
    if (task->countOnInsert)
        updateDownloadingCount(true, false);

    if (ui->downloading_tab->count() < m_windowSize) {
        // The row goes to the task after the bottom row, which need not be `task`; that keeps the
        // rows in id order. A task left without a row can get one when scrolling reaches it.
        const LibraryItemPtr next = getFreeLibraryItem(true);
        if (next)
            insertLibraryItem(next, true, false);
    }
}

void DownloadingWd::onUpdateLibraryItem(LibraryItemPtr task)
{
    if (!task || !task->isDownloadTask())
        return;
    // Comes before the refresh: a task that is deleted and downloaded again does not get its 403
    // shown in the row. needDeleteAndDownload() is not asked for other codes.
    if (task->httpCode == 403 && needDeleteAndDownload(task)) {
        deleteAndDownload(task);
        return;
    }
    const QSharedPointer<DownloadingWdItemsInfo> record = getDownloadWdItemsInfo(task->fileId);
    DownloadingOperateWd *row = nullptr;
    {
        QMutexLocker locker(&m_rowMutex);
        if (record)
            row = record->operateWd;
    }
    // A task outside the window has no row to refresh. Its row is filled from the record's task
    // when insertLibraryItem() builds it.
    if (!row)
        return;
    refreshRow(row, task);
}

// Pushes the task's present values into its row and chooses between the status line and the data
// line. It runs for new rows as well as for updates, so it may be repeated for a task that has not
// changed.
void DownloadingWd::refreshRow(DownloadingOperateWd *row, const LibraryItemPtr &task)
{
    row->setHttpLive(task->isLive);
    row->setDuration(task->duration);
    row->setTitle(task->title);
    // The last branch below overrides this: a task that is neither video nor music shows no badge,
    // even with a quality above 0.
    row->showQuality(task->quality > 0);
    if (task->isVideo())
        row->setQuality(QStringLiteral("%1P").arg(task->quality));
    else if (task->isMusic())
        row->setQuality(QStringLiteral("%1K").arg(task->quality));
    else
        row->showQuality(false);
    row->showCC(task->has_cc != 0);
    row->setSpeed(task->getDownloadSpeedString());
    row->setFileSize(task->getFormatFileSize());
    row->setFormat(task->format);
    row->setProgress(task->getDownloadProgress());
    row->setState(task->progressState);
    row->setSourceUrl(task->sourceUrl);
    row->setErrorCode(task->httpCode);
    row->setRedirectUrl(task->redirectUrl);
    if (task->show_snapshot == 1)
        row->setSnapshot(task->snapshot);
    row->setFavicon(task->favicon);

    using DownloadingRules::StatusLine;
    const StatusLine line = DownloadingRules::statusLineFor(task->progressState);
    switch (line) {
    case StatusLine::Hidden:
        row->showStatusText(false);
        break;
    case StatusLine::Failed: {
        // Reported once per task and run, however often it fails again.
        static QSet<int> reportedFailures;
        if (!reportedFailures.contains(task->fileId)) {
            reportedFailures.insert(task->fileId);
            GAnalytics::instance()->sendEvent(QStringLiteral("dl_downloads_failed"));
        }
        // A failed state whose task reports isOk() shows the data line instead of an error text.
        if (task->isOk()) {
            row->showStatusText(false);
        } else {
            row->setStatusText(task->getDownloadErrorString(), true);
            row->showStatusText(true);
        }
        break;
    }
    default: {
        // The text was marked for translation in the context "DownloadingWd", the one tr() uses in
        // this class. The two have to match, or the line stays untranslated.
        const char *text = DownloadingRules::statusLineText(line);
        row->setStatusText(tr(text), false);
        row->setStatusSourceText(QString::fromLatin1(text));
        row->showStatusText(true);
        break;
    }
    }
}

// Takes a task out of the list and refills from below. The row goes while the record is still in
// the map, so that dropRow() finds the record and clears its pointers.
void DownloadingWd::onArchivesLibraryItem(LibraryItemPtr task)
{
    if (!task)
        return;
    const QSharedPointer<DownloadingWdItemsInfo> record = getDownloadWdItemsInfo(task->fileId);
    if (!record)
        return;
    QListWidgetItem *entry = nullptr;
    {
        QMutexLocker locker(&m_mapMutex);
        if (record->listItem && record->operateWd)
            entry = record->listItem;
    }
    dropRow(entry);
    {
        QMutexLocker locker(&m_mapMutex);
        m_itemsInfo.remove(task->fileId);
    }
    // Asked for after the record is gone: with no rows left the first task of the map is taken,
    // which could otherwise be the one just removed.
    const LibraryItemPtr next = getFreeLibraryItem(true);
    if (next)
        insertLibraryItem(next, true, false);
    deleteDownloadingDirIfNoItem();
    updateDownloadingCount(false, false);
    updateIndexes();
    // Checked after the refill, so an empty list means that no further task was found to show.
    if (ui->downloading_tab->count() == 0)
        emit DataManage::Instance()->sAllTaskComplete();
}

// Reads the map directly and not through getDownloadWdItemsInfo(), so it also works for a task
// that the model no longer holds.
void DownloadingWd::onRemoveVirtualLibraryItem(LibraryItemPtr task)
{
    if (!task)
        return;
    QSharedPointer<DownloadingWdItemsInfo> record;
    {
        QMutexLocker locker(&m_mapMutex);
        record = m_itemsInfo.value(task->fileId);
    }
    if (!record)
        return;
    dropRow(record->listItem);
    {
        QMutexLocker locker(&m_mapMutex);
        m_itemsInfo.remove(task->fileId);
    }
    DataManage::Instance()->removeLibrary(task);
    updateIndexes();
    updateDownloadingCount(false, false);
}

// Removes a task at the request of its row. The record leaves the map first, so the refill below
// cannot choose it again; `record` keeps it alive until the slot returns.
void DownloadingWd::onOperateWdRemoveItem(int fileId)
{
    const QSharedPointer<DownloadingWdItemsInfo> record = getDownloadWdItemsInfo(fileId);
    if (!record)
        return;
    {
        QMutexLocker locker(&m_mapMutex);
        m_itemsInfo.remove(fileId);
    }
    if (record->listItem) {
        QMutexLocker locker(&m_rowMutex);
        dropRow(record->listItem);
        // dropRow() could not clear these, the record being out of the map already, and they would
        // be left pointing at an entry and a row that are going away.
        record->operateWd = nullptr;
        record->listItem = nullptr;
    }
    const LibraryItemPtr task = record->libraryItem;
    DataManage::Instance()->removeLibrary(task);
    if (task->medialocation == FILE_PLAYLIST_HEAD)
        PlaylistLoadMananger::instance()->stopLoad(fileId);

    // Refills from below and, when the bottom row is the last task, from above. With 30 tasks and
    // rows 11 to 30, deleting 15 finds nothing after 30, so task 10 is put on top.
    if (const LibraryItemPtr next = getFreeLibraryItem(true))
        insertLibraryItem(next, true, false);
    else if (const LibraryItemPtr previous = getFreeLibraryItem(false))
        insertLibraryItem(previous, false, false);

    updateDownloadingCount(false, false);
    updateIndexes();
    deleteDownloadingDirIfNoItem();
    // Evaluated after the refill, so the controls are switched off when neither direction had a
    // task left to show.
    if (ui->downloading_tab->count() == 0)
        ui->widget->setEnabled(false);
}

// Searches the rows present: a task outside the window has no entry, and the selection then stays
// as it was.
void DownloadingWd::onSelect(int fileId)
{
    QListWidget *list = ui->downloading_tab;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *entry = list->item(i);
        if (entry->data(FileIdRole).toInt() == fileId) {
            list->scrollToItem(entry);
            list->setCurrentItem(entry);
            return;
        }
    }
}

void DownloadingWd::onUseLocation(int locationId, QString location)
{
    Q_UNUSED(locationId)
    m_location = location;
}

// --- language ------------------------------------------------------------------

void DownloadingWd::translateTexts()
{
    // The number stands in its own label, downloadingCnt, which updateDownloadingCount() reads
    // back, so a change of language must leave that label alone.
    ui->downloading_title->setText(tr("Downloading("));
    ui->downloading_maxTasksLabel->setText(tr("Max download tasks:"));
    ui->downloading_startallBtn->setText(tr("Start All"));
    ui->downloading_pausedAllBtn->setText(tr("Pause All"));
    ui->label_5->setText(tr("Boost Speed"));
}

void DownloadingWd::onLanguageChangedNotify()
{
    translateTexts();
    ui->tipBtn->setToolTip(format_tooltip_text(
        tr("For YouTube download: High intensity can improve speed but may lead to a temporary IP block")));
    ui->openFileBtn->setToolTip(format_tooltip_text(tr("Open File Location")));
    ui->downloading_emptyAllBtn->setToolTip(format_tooltip_text(tr("Delete All")));
    maxDownloadTasksCombo();
    // The widths are measured from the button texts, so this has to follow translateTexts().
    adjustButtonWidth(ui->downloading_startallBtn);
    adjustButtonWidth(ui->downloading_pausedAllBtn);
    if (LinkTranslatorManage::Instance()->currentLanguage() == QLatin1String("it")) {
        ui->maxDownloadTasksCombo->setFixedWidth(160);
        ui->widget_5->setMinimumWidth(260);
    }
}

void DownloadingWd::adjustButtonWidth(QPushButton *button)
{
    if (!button)
        return;
    const QFontMetrics metrics(button->font());
    // The width of the text plus 50 pixels: a text 80 pixels wide gives a button of 130. The width
    // is fixed, so it does not follow a later change of text unless this runs again.
    button->setFixedWidth(metrics.horizontalAdvance(button->text()) + 50);
}
