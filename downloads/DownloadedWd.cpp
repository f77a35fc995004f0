/*
 * Keeps the tab of finished downloads in step with the download model and drops records whose
 * files are gone. The base class lists, searches and makes rows; the overrides here choose the
 * kinds that belong, fill rows, mirror changes into the model's cache and pass on the count. The
 * check for gone files has three stages: a worker reads a copy of the records, its finished signal
 * brings the ids to the GUI thread, and a single-shot timer paces the removals. One flag spans all
 * three and keeps a second check from starting.
 */
#include "downloads/DownloadedWd.h"

#include "ui_DownloadedWd.h"

#include "core/FileHelpers.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "data/VanishedFileCheck.h"
#include "engine/DataManage.h"
#include "widgets/BallWd.h"

#include <QDebug>
#include <QEvent>
#include <QStackedWidget>
#include <QtConcurrent>

namespace {

// Shared by all views and read afresh after each removal, so a new value counts from the next
// pause on.
int s_invalidFilePauseMs = 50;

} // namespace

void DownloadedWd::setInvalidFilePauseMs(int ms)
{
    s_invalidFilePauseMs = ms;
}

DownloadedWd::DownloadedWd(QWidget *parent)
    : LibraryTabWd(FILE_DOWNLOADING, &LibraryItem::allListIndex, &LibraryItem::allSearchIndex, true, 20, parent)
    , ui(new Ui::DownloadedWd)
{
    ui->setupUi(this);
    // The record store works with this view's own mutexes, so it must let go of them before they
    // are destroyed; the destructor sees to that.
    m_records.setLocks(&m_libraryMutex, &m_searchMutex);
    // The style sheets' white background is painted by the view itself.
    setAttribute(Qt::WA_StyledBackground, true);
    reportCountAs(0);
    letListsGrow();

    // The base class works on the form's widgets only through these pointers. The Delete All
    // button fills two roles here, the part and the button itself.
    Form form;
    form.list = ui->downloaded_tab;
    form.searchList = ui->downloaded_search_tab;
    form.listArea = ui->widget_2;
    form.stack = ui->stackedWidget;
    form.searchEdit = ui->downloaded_searchEdit;
    form.searchBtn = ui->downloaded_searchBtn;
    form.clearSearchBtn = ui->downloaded_clearSearchBtn;
    form.emptyAllPart = ui->downloaded_emptyallBtn;
    form.topBar = ui->widget;
    form.emptyAllBtn = ui->downloaded_emptyallBtn;
    form.openFolderBtn = ui->downloaded_openfolderBtn;
    setForm(form, QStringLiteral("downloadedSpareRowTimer"));
    showTopBarTips(2);
    followPlayer();

    m_vanishedFiles = std::make_shared<VanishedFileCheck>();
    // Single shot: removeNextInvalidFile starts it again after each removal, so a slow removal
    // never has ticks piling up behind it.
    m_invalidTimer.setSingleShot(true);
    connect(&m_invalidTimer, &QTimer::timeout, this, &DownloadedWd::removeNextInvalidFile);
    connect(&m_invalidCheck, &QFutureWatcher<QVector<int>>::finished, this, &DownloadedWd::onInvalidFilesFound);

    updateDownloadedCount();
}

DownloadedWd::~DownloadedWd()
{
    // The flag goes up before the wait so that the worker can end early. The wait itself is needed
    // because the worker reads m_checkedRecords, m_stopCheck and the check object by address, and
    // these members go right after this body.
    m_stopCheck = true;
    m_invalidCheck.waitForFinished();
    // The locks go before the records they guard.
    m_records.setLocks(nullptr, nullptr);
    delete ui;
}

bool DownloadedWd::holds(const LibraryItem &item) const
{
    return item.isVideo() || item.isMusic() || item.isImage();
}

// ---------------------------------------------------------------------------
// Records and rows

QList<LibraryItemPtr> DownloadedWd::getDownloadedItems()
{
    return m_records.copy();
}


// Copies the record's present state into the row; later changes to the record do not show until a
// row is filled or updated again. `inSearch` only picks which of the record's two stored indexes
// the row gets.
void DownloadedWd::fillRow(DownloadedOperateWd *row, const LibraryItemPtr &record, bool inSearch)
{
    row->setLibraryItemPtr(record);
    row->setIsNew(record->isNewFile());
    row->setDate(record->createtm);
    row->setSize(record->getFormatFileSize());
    row->setFormat(record->format);
    row->setFileType(record->medialocation);
    row->setIndex(inSearch ? record->allSearchIndex : record->allListIndex);
    // A first guess that the kind then corrects: a plain picture with a quality above 0 gets the
    // badge here and loses it again just below, while a record that is also video or music keeps
    // it and gets its text.
    row->showQuality(record->quality > 0);
    if (record->isImage() && !record->isVideo() && !record->isMusic())
        row->showQuality(false);
    else if (record->isVideo() || record->isMusic())
        row->setQuality(DownloadedRows::qualityText(*record));
    row->showCC(record->has_cc == 1);
    row->setDuration(record->duration);
    // For a photo the file itself serves as the thumbnail. Without the snapshot flag no snapshot
    // is set here at all.
    if (record->show_snapshot == 1)
        row->setSnapshot(record->medialocation == FILE_PHOTO ? record->filePath : record->snapshot);
    row->setFavicon(record->favicon);
    if (record->isMusic())
        row->setCCShowLrc();
    row->setTitle(record->title);
}

void DownloadedWd::addFreeItem(bool inSearch)
{
    // The page shown decides, not the caller: when a row leaves the main list while page 1 is up,
    // the base class is still called with true.
    Q_UNUSED(inSearch)
    LibraryTabWd::addFreeItem(ui->stackedWidget->currentIndex() == 1);
}

void DownloadedWd::removeListItemFunc(DownloadBaseListWidget *list, const QVector<int> &sortedIds, bool inSearch)
{
    qDebug() << "removeListItemFunc:" << list->count();
    LibraryTabWd::removeListItemFunc(list, sortedIds, inSearch);
}

bool DownloadedWd::isAllDownloadedItemHidden() const
{
    return noRowShows();
}

// ---------------------------------------------------------------------------
// The model's signals

void DownloadedWd::recordArchived(const LibraryItemPtr &item)
{
    DataManage *model = DataManage::Instance();
    // The cache changes before the signal goes out, so a slot that runs at once already finds the
    // new state.
    model->insertDownloadedItem(item);
    emit model->sUpdateRepeatDownState();
}

void DownloadedWd::recordRemoved(const LibraryItemPtr &item)
{
    DataManage *model = DataManage::Instance();
    model->removeDownloadedItem(item);
    emit model->sUpdateRepeatDownState();
}

void DownloadedWd::recordsRemoved(const QVector<int> &fileIds)
{
    DataManage *model = DataManage::Instance();
    // One signal after the loop covers the whole batch, however many ids it holds.
    for (int fileId : fileIds)
        model->removeDownloadedItem(fileId);
    emit model->sUpdateRepeatDownState();
}

void DownloadedWd::onUseLocation(int locationId, const QString &location)
{
    Q_UNUSED(locationId)
    m_location = location;
}

// ---------------------------------------------------------------------------
// Row actions

void DownloadedWd::onPlayItem(int fileId)
{
    playRecord(fileId);
}

void DownloadedWd::onOperateWdRemoveItem(int fileId)
{
    removeRecordAndRefill(fileId);
}

void DownloadedWd::markListedSeen(int fileId)
{
    const LibraryItemPtr listed = m_records.recordWithId(fileId);
    if (listed)
        listed->setNotNewFile();
    // The matches are places in the view's list, usually the very record
    // just marked; one of a list loaded since is marked too.
    const LibraryItemPtr matched = m_records.matchWithId(fileId);
    // Usually both lookups give the same record, and the comparison then skips a second marking.
    // Either one may be null.
    if (matched && matched != listed)
        matched->setNotNewFile();
}

void DownloadedWd::onAddPlaylist(int fileId)
{
    if (!DataManage::Instance()->getLibraryItemPtr(fileId, false))
        return;
    const QRect area = rect();
    // The point lies outside the view, near its lower right corner. For a view of 800 x 600,
    // right() is 799 and bottom() is 599, which gives (749, 629) before the mapping to the screen.
    BallWd::showAnimation(mapToGlobal(QPoint(area.right() - 50, area.bottom() + 30)), this);
}

void DownloadedWd::onPlayVideo(int fileId)
{
    const LibraryItemPtr record = DataManage::Instance()->getLibraryItemPtr(fileId, false);
    if (record)
        open_file(record->filePath);
}

// ---------------------------------------------------------------------------
// Files that vanished

void DownloadedWd::CheckInvalidFiles()
{
    if (m_checkingFiles)
        return;
    // Stays set until the last found id has been dealt with, not just until the worker answers, so
    // calls made during the pauses between removals do nothing either.
    m_checkingFiles = true;
    // The worker reads this copy (paths and kinds of finished records, which
    // stay as they are) and holds no record of its own, so none ends on its
    // thread; the copy stays untouched here until it answers. It looks only
    // at the files of new records and of folders that changed since.
    m_checkedRecords = getDownloadedItems();
    const QList<LibraryItemPtr> *records = &m_checkedRecords;
    const std::atomic_bool *stop = &m_stopCheck;
    VanishedFileCheck *check = m_vanishedFiles.get();
    // The lambda captures plain pointers and not the view. They stay valid because the copy is
    // cleared only after the answer, the check object is not swapped while the flag is set, and
    // the destructor waits.
    m_invalidCheck.setFuture(
        QtConcurrent::run([records, stop, check] { return check->goneFiles(*records, *stop); }));
}

void DownloadedWd::takeFilesSeen(const std::shared_ptr<VanishedFileCheck> &check)
{
    // The worker holds the present check by its address until it answers.
    if (check && !m_checkingFiles)
        m_vanishedFiles = check;
}

void DownloadedWd::onInvalidFilesFound()
{
    // The future has finished by now, so result() does not block. Clearing the copy here lets go
    // of its records on the GUI thread.
    m_invalidWaiting = m_invalidCheck.result();
    m_checkedRecords.clear();
    removeNextInvalidFile();
}

// Removes at most one record per call and skips stale ids without a pause. With 4, 7 and 9 waiting
// and the file of 7 back, the first call removes 4, the next tick passes over 7 and removes 9, and
// the tick after that finds nothing left and ends the check.
void DownloadedWd::removeNextInvalidFile()
{
    while (!m_invalidWaiting.isEmpty()) {
        const int fileId = m_invalidWaiting.takeFirst();
        const LibraryItemPtr record = m_records.recordWithId(fileId);
        // Gone from the list meanwhile, or its file is back: no removal and
        // no pause.
        if (!record || !VanishedFileCheck::isCheckedKind(*record) || !record->fileVanished())
            continue;
        DataManage::Instance()->removeLibrary(record);
        // A negative pause counts as 0, and even 0 goes through the event loop, so the removals
        // never run in one unbroken stretch.
        m_invalidTimer.start(qMax(0, s_invalidFilePauseMs));
        return;
    }
    m_checkingFiles = false;
}

// ---------------------------------------------------------------------------
// The count and the language

void DownloadedWd::updateDownloadedCount()
{
    reportCount();
}

void DownloadedWd::countReported(int count)
{
    m_count = count;
    emit sDownloadedCountChange(m_count);
}

void DownloadedWd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Puts the form's own texts back in the new language, so the tips and the count, which are
        // set from code, have to follow it.
        ui->retranslateUi(this);
        showTopBarTips(2);
        updateDownloadedCount();
        return;
    }
    LibraryTabWd::changeEvent(event);
}

void DownloadedWd::onLanguageChangedNotify()
{
    ui->retranslateUi(this);
}
