// The downloading list's requests and toolbar: start and pause requests of
// its rows, Start All, Pause All, Delete All, the HTTP 403 re-download, the
// restart after a site log-in, the parallel-task combo, the save folder and
// the clean-up of the temporary downloading folder.
#include "downloads/DownloadingWd.h"
#include "ui_DownloadingWd.h"

#include "core/Config.h"
#include "core/Formatting.h"
#include "core/GAnalytics.h"
#include "core/StoragePath.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/DownloadingRules.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "settings/InstallerDownload.h"
#include "widgets/DeleteMessageBox.h"
#include "widgets/FolderChooser.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/MessageDialog.h"

#include <QDebug>
#include <QFont>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Read at the moment Delete All is confirmed, so a changed value applies from the next
// confirmation on.
int s_deleteAllDelayMs = 200;
// While this is empty, deleteAndDownload falls back to makeRedownloadTask. It is static, so every
// page shares it.
DownloadingWd::RedownloadTaskMaker s_redownloadTaskMaker;

// Carries over the title, source link, format, media type and playlist head of the old task and
// leaves the other details blank, since the link is parsed again. The folder is the current save
// location, not the one the old task had.
LibraryItemPtr makeRedownloadTask(const LibraryItemPtr &old)
{
    return DataManage::Instance()->insertLibraryWithSnapshot(
        QString(), QString(), 0, 0, 0, old->title, 0, QString(), QString(), old->sourceUrl, old->format,
        StoragePath::Instance()->locationDir(), FILE_TYPE(old->medialocation), 1, QString(), false,
        old->playlist_head);
}

} // namespace

void DownloadingWd::setDeleteAllDelayMs(int ms)
{
    s_deleteAllDelayMs = ms;
}

void DownloadingWd::setRedownloadTaskMaker(RedownloadTaskMaker maker)
{
    s_redownloadTaskMaker = std::move(maker);
}

// --- requests ----------------------------------------------------------------------

void DownloadingWd::onOprateBtnClicked(int fileId, PROGRESS_STATE type)
{
    // The pointer is null once the task is gone, so a walk over a copy of the records, as in
    // onPauseAll, passes over a task that an earlier step of the same walk removed.
    const QSharedPointer<DownloadingWdItemsInfo> record = getDownloadWdItemsInfo(fileId);
    if (!record)
        return;
    const LibraryItemPtr task = record->libraryItem;
    // The codes fall into two groups: 1, 8, 16 and 32 ask for a start, 2, 256 and 512 for a pause.
    // Another code does nothing.
    switch (int(type)) {
    case 1:
    case 8:
    case 16:
    case 32:
        // The 403 test must stay first: needDeleteAndDownload works on the redownload counter,
        // which a start without a 403 must not touch. When the rule refuses, the same task goes to
        // the model as an ordinary start.
        if (task->httpCode == 403 && needDeleteAndDownload(task)) {
            deleteAndDownload(task);
            return;
        }
        DataManage::Instance()->downloadItem(task);
        break;
    case 2:
    case 256:
    case 512:
        DataManage::Instance()->downloadPause(task);
        break;
    default:
        break;
    }
}

bool DownloadingWd::needDeleteAndDownload(LibraryItemPtr task)
{
    if (!task)
        return false;
    // The key joins link, format and quality, so the same link in another quality has a count of
    // its own.
    return DownloadingRules::countRedownload(
        m_redownloadCounter, DownloadingRules::redownloadKey(task->sourceUrl, task->format, task->spec_quality));
}

// Replaces in a fixed order: make the new task, announce it, remove the old one, select the new
// one, then parse. The old task goes only once its replacement exists.
void DownloadingWd::deleteAndDownload(LibraryItemPtr task)
{
    if (!task)
        return;
    qDebug() << "[Downloading Delete] http 403" << task->sourceUrl << task->downloadUrl() << task->parseUrl;
    // If no replacement can be made, the old task stays with code 200, and its next start request
    // takes the ordinary download path instead of coming back here.
    task->httpCode = 200;
    const LibraryItemPtr fresh = s_redownloadTaskMaker ? s_redownloadTaskMaker(task) : makeRedownloadTask(task);
    // A null task is not announced: the views that hear the announcement
    // expect a task.
    if (!fresh)
        return;
    // The replacement stands for the same choice of quality: the parse
    // below asks for it, and the 403 count goes on under the same key.
    fresh->spec_quality = task->spec_quality;
    // Announced before onSelect looks for the new id, so that the list has had its chance to add
    // the task.
    emit DataManage::Instance()->sInsertLibraryItem(fresh);

    const int oldId = task->fileId;
    const int newId = fresh->fileId;
    onOperateWdRemoveItem(oldId);
    onSelect(newId);
    if (Quarrioutil *library = Quarrioutil::Instance()) {
        // The comparison is case-sensitive: "mp4" gives 2, everything else, "MP4" included, gives
        // 1.
        const int type = task->format == QLatin1String("mp4") ? 2 : 1;
        // The new task's id travels along as text and ties this parse to the replacement rather
        // than to the removed task.
        library->ParseUrl(type, task->sourceUrl, task->spec_quality, QString(), QString(),
                          StoragePath::Instance()->locationDir(), false, QString::number(newId));
    }
}

// --- the toolbar ---------------------------------------------------------------------

void DownloadingWd::onPauseAll()
{
    PlaylistLoadMananger::instance()->setAllPause(true);
    DataManage *model = DataManage::Instance();
    // The model's own pause flag is raised only while tasks are still being prepared or queued;
    // tasks that already have a record are paused one by one below.
    if (model->getPrepareItemSize() > 0 || model->getBatchinfoQueueSize() > 0)
        model->m_allPause = true;

    // Works on a copy because a pause request may make the model emit back into the page and
    // change the records during the walk.
    const auto records = recordsCopy();
    qDebug() << "onPauseAll size:" << records.size();
    for (auto it = records.constBegin(); it != records.constEnd(); ++it)
        onOprateBtnClicked(it.key(), PROGRESS_STATE(DownloadingRules::pauseRequestFor(
                                         it.value()->libraryItem->progressState)));
    if (Quarrioutil *library = Quarrioutil::Instance())
        library->CleanBatchParse();
}

void DownloadingWd::onStartall()
{
    PlaylistLoadMananger::instance()->setAllPause(false);
    const auto records = recordsCopy();
    // Two parallel lists: the same position in both belongs to the same task. The states are all
    // read before the first request goes out, so an early start cannot alter what is decided for a
    // later task.
    QVector<int> ids;
    QVector<int> states;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        ids.append(it.key());
        states.append(it.value()->libraryItem->progressState);
    }
    const QVector<int> codes = DownloadingRules::startAllRequests(states);
    // Relies on one code per state in the same order: with ids 4 and 9, the code at position 1
    // goes to task 9. More codes than ids would read past the end of the list.
    for (int i = 0; i < codes.size(); ++i)
        onOprateBtnClicked(ids.at(i), PROGRESS_STATE(codes.at(i)));
}

void DownloadingWd::onEmptyall()
{
    if (ui->downloading_tab->count() == 0) {
        deleteDownloadingDirIfNoItem();
        return;
    }
    // Stays raised while the question is open and is lowered on either answer, together with the
    // unlock call.
    DataManage::Instance()->m_cleanAllPending = true;
    auto *box = new DeleteMessageBox(tr("Do you really want to delete the list?"), this);
    connect(box, &DeleteMessageBox::sClicked, this, [this, box](bool ok) {
        box->hide();
        DataManage *model = DataManage::Instance();
        if (ok) {
            model->setBatchDownloadState(true);
            if (Quarrioutil *library = Quarrioutil::Instance())
                library->CleanAllSearchCallID();
            model->cleanDownloadingCache();
            model->cleanBatchQueue();
            PlaylistLoadMananger::instance()->clearAll();
            // Runs from the event loop, so even with a delay of 0 the removal comes after the rest
            // of this handler. Tied to the page, it does not fire once the page is destroyed.
            QTimer::singleShot(s_deleteAllDelayMs, this, [this] {
                removeAllTasks();
                // Must follow removeAllTasks, because the clean-up gives up while a row or a
                // record is left.
                deleteDownloadingDirIfNoItem();
                ui->widget->setEnabled(false);
            });
        }
        model->m_cleanAllPending = false;
        model->cleanAllUnlock();
        if (Quarrioutil *library = Quarrioutil::Instance())
            library->CleanBatchParse();
        // The box is still inside its own signal here, so it may only be deleted later.
        box->deleteLater();
    });
    box->show();
}

void DownloadingWd::onEmptyCriticalItem()
{
    removeAllTasks();
}

void DownloadingWd::removeAllTasks()
{
    QVector<int> ids;
    {
        // The lock ends with this block, before the model is called: the mutex is not recursive,
        // and a signal coming back into the page could need it. With the records already cleared,
        // such a signal finds none of the old tasks.
        QMutexLocker locker(&m_mapMutex);
        ids = m_itemsInfo.keys().toVector();
        m_itemsInfo.clear();
    }
    DataManage::Instance()->removeDownloadingLibrarys(ids);
    // The rows go with their entries, deleted later.
    ui->downloading_tab->clear();
    updateDownloadingCount(false, true);
}

// --- restarts -------------------------------------------------------------------------

void DownloadingWd::reParseLogin()
{
    const auto records = recordsCopy();
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        const LibraryItemPtr &task = it.value()->libraryItem;
        // The mark -1 means not yet seen by a restart. Setting it to 0 makes a second log-in pass
        // over the task, even if it was downloading this time and was not restarted.
        if (task->loginWaitMark != -1)
            continue;
        task->loginWaitMark = 0;
        if (!(task->progressState & PROGRESS_DOWNLOADING))
            onOprateBtnClicked(it.key(), PROGRESS_DOWNLOADING);
    }
}

void DownloadingWd::onContinueDownload(QString sourceUrl)
{
    // A link without a scheme, such as "example.com/v", has no host for QUrl and ends the call
    // below.
    const QString host = QUrl(sourceUrl).host(QUrl::FullyDecoded);
    // An empty host is contained in every link.
    if (host.isEmpty())
        return;
    const auto records = recordsCopy();
    for (const QSharedPointer<DownloadingWdItemsInfo> &record : records) {
        // A row taken out by an earlier restart of this walk is skipped.
        QPointer<DownloadingOperateWd> row = record->operateWd;
        if (row && record->libraryItem->sourceUrl.contains(host))
            row->onOperateBtnClicked();
    }
}

// --- parallel downloads ------------------------------------------------------------

void DownloadingWd::maxDownloadTasksCombo()
{
    Config *config = Config::Instance();
    QComboBox *combo = ui->maxDownloadTasksCombo;
    // Both connections are cut while the combo is refilled. Otherwise, with a setting of 4,
    // addItems would select index 0, the slot would store 1, and the 4 would be lost before it is
    // read. Cutting them also avoids double connections on a repeated call.
    disconnect(config, &Config::sSettingMaxDownloadTasksChange, this,
               &DownloadingWd::onSettingMaxDownloadTasksChange);
    disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &DownloadingWd::onMaxDownloadTasksIndexChange);
    combo->clear();
    combo->addItems({tr("1 Task"), tr("2 Tasks"), tr("3 Tasks"), tr("4 Tasks"), tr("5 Tasks"), tr("6 Tasks")});
    const int count = config->getSettingMaxDownloadTasks();
    combo->setCurrentIndex(count - 1);
    if (Quarrioutil *library = Quarrioutil::Instance())
        library->SetDownloadTask(count);
    connect(config, &Config::sSettingMaxDownloadTasksChange, this, &DownloadingWd::onSettingMaxDownloadTasksChange);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DownloadingWd::onMaxDownloadTasksIndexChange);
}

void DownloadingWd::onMaxDownloadTasksIndexChange(int index)
{
    // An emptied combo reports index -1, which is no choice.
    if (index < 0 || index > 5)
        return;
    const int count = index + 1;
    Config *config = Config::Instance();
    // Ends the echo when the combo merely follows a setting that already holds this number, so
    // nothing is stored or reported twice.
    if (count == config->getSettingMaxDownloadTasks())
        return;
    config->setSettingMaxDownloadTasks(count);
    if (Quarrioutil *library = Quarrioutil::Instance())
        library->SetDownloadTask(count);
    GAnalytics::instance()->sendEvent(QStringLiteral("set_concurrent_dl_%1").arg(count));
}

void DownloadingWd::onSettingMaxDownloadTasksChange(int count)
{
    // A number the setting cannot hold reads as 1, as the setting does.
    if (count < 1 || count > 6)
        count = 1;
    ui->maxDownloadTasksCombo->setCurrentIndex(count - 1);
    if (Quarrioutil *library = Quarrioutil::Instance())
        library->SetDownloadTask(count);
}

// --- the save folder ---------------------------------------------------------------

void DownloadingWd::onOpenfolderClicked()
{
    StoragePath::openFileFolder(FILE_TYPE(16));
}

void DownloadingWd::onChangeFolder()
{
    QString folder = FolderChooser::getExistingDirectory(this, tr("Change file location"),
                                                         StoragePath::Instance()->path(false));
    if (folder.isEmpty())
        return;
    // "D:/Video" becomes "D:/Video/", while a root such as "D:/" already ends in a slash and stays
    // as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    StoragePath::Instance()->useLocationAndGetId(folder);
    AutoCloseMessageBox::show(tr("Changed successfully."), QRect(mapToGlobal(pos()), size()), this, 0, 0, false,
                              true);
    GAnalytics::instance()->sendEvent(QStringLiteral("set_chage_location_Library"));
}

void DownloadingWd::onChangeSavePath()
{
    QFont font(QStringLiteral("Poppins"), 16);
    font.setWeight(50);
    // Shortened first and escaped second, so the width is measured on the visible text and an
    // entity such as "&amp;" cannot be cut in half.
    const QString location =
        format_middle_elide_text(StoragePath::Instance()->locationDir(), font, 280).toHtmlEscaped();
    const QString message =
        QStringLiteral("<div style='text-align:center; font-size:16px; font-weight:400; line-height:26px; "
                       "color:#101417;'>%1<br><span style='color:#797979;'>%2</span><br>%3</div>")
            .arg(tr("Your current download location is"), location, tr("You can change it in the Settings."));
    if (MessageDialog::information(message, tr("Change"), window(), 0, QStringLiteral("firstChangePathDlg"),
                                   QStringLiteral("Cancel"), false))
        onChangeFolder();
}

void DownloadingWd::onHighSpeedBtnClicked()
{
    HightSpeedManage *speed = HightSpeedManage::Instance();
    if (!speed)
        return;
    speed->highSpeedUp();
    // The button shows the engine's flag after the call, whatever the click itself did to it.
    ui->downloading_speedBtn->setChecked(speed->m_bHightSpeed.load());
}

// --- the temporary downloading folder ------------------------------------------------

void DownloadingWd::deleteDownloadingDirIfNoItem()
{
    if (ui->downloading_tab->count() > 0 || recordCount() > 0)
        return;
    // Partial files of tasks the model still runs or is about to add stay.
    DataManage *model = DataManage::Instance();
    if (model->isFilesDownloading() || model->getPrepareItemSize() > 0 || model->getBatchinfoQueueSize() > 0)
        return;
    // The installer of an update shares the folder: while an installer
    // window lives, its file is being written, waits for a retry or waits to
    // be opened again.
    if (InstallerDownload::isAnyInstallerKept())
        return;
    clearDownloadingDir(StoragePath::defaultDownloadingPath());
    qDebug() << "deleteDownloadingDirIfNoItem()";
}

void DownloadingWd::clearDownloadingDir(QString const &folder)
{
    DownloadingRules::clearDownloadingDir(folder, StoragePath::defaultAppDataPath());
}
