// The results page's batch downloads and its source and filter pop-ups.
#include "search/page/SearchPage.h"

#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "engine/PendingPicturePaths.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/ResultRowDownload.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/FilterList.h"
#include "search/page/RequestLoginWd.h"
#include "search/page/SearchLoadingWd.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"
#include "search/page/SourceList.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/FolderChooser.h"
#include "widgets/StdLabel.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QMap>
#include <QPointer>

namespace {

// The last pre-parsed entry of a post row; empty when it has none.
QJsonObject lastEntry(const QJsonArray &entries)
{
    // An entry that is not an object also comes back empty, so callers can read "url" or
    // "formatNote" from the result unchecked and get an empty string.
    return entries.isEmpty() ? QJsonObject() : entries.last().toObject();
}

} // namespace

bool SearchPage::isPostTab() const
{
    // An Instagram page always counts as posts; on any other site the answer decides through
    // isPostResult.
    return siteType == Search::SiteInstagram || isPostResult;
}

// The item is built in a local object and copied out only on success, so *item keeps its old
// content when the result is false.
bool SearchPage::batchItemOfRecord(const ListItemPrivateData &record, bool post, int type, const QString &quality,
                                   const QString &path, QJsonObject *item)
{
    QJsonObject built;
    // For posts the record's own bit picks the media kind and `type` is ignored; for other hits
    // the one `type` chosen for the batch applies to all of them.
    if (!ResultRowDownload::batchItem(post ? record.bit : type, record.title, record.url, quality, path,
                                      record.duration, record.thumbnail, &built))
        return false;
    built.insert(QStringLiteral("isInstagram"), post);
    built.insert(QStringLiteral("playlistTitle"), record.playlistTitle);
    built.insert(QStringLiteral("searchType"), record.searchType);
    if (post)
        built.insert(QStringLiteral("downloadUrl"), record.downloadUrl);
    // insert() replaces a value already stored under the key, so the record's duration stands
    // whatever batchItem put there.
    built.insert(QStringLiteral("duration"), record.duration);
    *item = built;
    return true;
}

// The rows are told first, through changeBatchState, and only then does the page itself change
// state; the downloaded tags are refreshed last, from the format checked in the toolbar.
void SearchPage::onShowBatchList(bool bAutoLoad)
{
    searchNoFoundUrl->hide();
    searchNoFound->hide();
    requestLoginWd->hide();
    const BatchState state = isPostTab() ? BatchPosts : BatchFull;
    emit changeBatchState(true);
    switchToBatchState(state);
    pageRequestPending = false;
    loadingWd->hide();
    emit sUpdateRepeatDownState(batchTitleWd->getCheckedFormat());
    if (!bAutoLoad || !currentCache)
        return;
    // With 999 cached hits loading goes on at once (delay 0); with 1000 it stops here and "Show
    // all >" is offered, provided a next page exists.
    if (currentCache->getItemCnt() < kLoopLimitHits)
        startLoopLoading(0);
    else
        showAll->setVisible(!currentCache->nextPageUrl.isEmpty());
}

// The returned state is the batch state even when `isBatch` is false; applying it, or not, is left
// to the caller.
int SearchPage::resetBatchState(bool isBatch)
{
    emit changeBatchState(isBatch);
    return isPostTab() ? BatchPosts : BatchFull;
}

void SearchPage::onBatchDownload(int type, QString quality, QString path)
{
    const bool post = isPostTab();
    const bool skipDownloaded = Config::Instance()->getSkipDownloaded();
    // QMap iterates in ascending key order, which gives the request its stable order.
    const QMap<int, ListItemPrivateData *> records =
        currentCache ? currentCache->recordMap() : QMap<int, ListItemPrivateData *>();
    QJsonArray items;
    bool checkedButDownloaded = false;
    for (ListItemPrivateData *record : records) {
        if (!record)
            continue;
        // This test comes before the check-box test so that a checked but already downloaded hit
        // is remembered. The flag only matters when nothing else is left, where it selects the
        // message shown.
        if (skipDownloaded && record->isDownloaded) {
            checkedButDownloaded = checkedButDownloaded || record->isChecked;
            qDebug() << "onBatchDownload" << "@skip download title: " << record->title << ",url:" << record->url;
            continue;
        }
        if (!record->isChecked)
            continue;
        QJsonObject item;
        // A hit without a media kind is dropped alone; the rest of the batch goes on.
        if (!batchItemOfRecord(*record, post, type, quality, path, &item)) {
            qWarning() << "[SearchPage::onBatchDownload] skipped, no media kind" << (post ? record->bit : type)
                       << "for" << record->url;
            continue;
        }
        items.append(item);
    }
    if (items.isEmpty()) {
        // A hit of no known kind counts as nothing to download.
        const QRect area(mapToGlobal(pos()), size());
        if (checkedButDownloaded)
            AutoCloseMessageBox::show(tr("Files are already downloaded."), area, this, 0, 0, false, true);
        else
            AutoCloseFailedBox::show(tr("Select to download."), area, this, true);
        return;
    }
    DataManage::Instance()->batchDownload(QJsonObject{{QStringLiteral("url"), items}}, true);
}

// Works in two passes: everything needed is first copied out of the rows into `items` and
// `photos`, then the folder dialog and the downloads follow. No row pointer is used after the
// first pass, so rows may vanish while the dialog is open.
void SearchPage::onBatchTitleDownloadBtnClicked()
{
    StoragePath *storage = StoragePath::Instance();
    const QString location = storage->path(false);
    QJsonArray items;
    QList<ImageDownloadItem> photos;
    const int rows = currentList ? currentList->count() : 0;
    for (int i = 0; i < rows; ++i) {
        // Only post rows take part; any other row of the tab is left alone.
        auto *row = qobject_cast<SearchInsListItemWd *>(rowAt(i));
        // The cast gives null for a row of another type as well as for a missing one, so both are
        // skipped here.
        if (!row || !row->isChecked())
            continue;
        const QJsonObject entry = lastEntry(row->downloadInfo);
        const QString mediaUrl = entry.value(QLatin1String("url")).toString();
        // Kind 4 is the photo route: it bypasses the batch request and needs a direct media
        // address, so a photo without one is skipped.
        if (row->bit == 4) {
            if (mediaUrl.isEmpty()) {
                qWarning() << "[SearchPage::onBatchTitleDownloadBtnClicked] photo without a media address:"
                           << row->url;
                continue;
            }
            photos.append(ImageDownloadItem{mediaUrl, row->getImageSaveFilename(), 0});
            continue;
        }
        QJsonObject item;
        // The quality comes from the entry's formatNote and the target is the general download
        // path, not the photo folder.
        if (!ResultRowDownload::batchItem(row->bit, row->title, row->url,
                                          entry.value(QLatin1String("formatNote")).toString(), location,
                                          row->duration, row->thumbnail, &item)) {
            qWarning() << "[SearchPage::onBatchTitleDownloadBtnClicked] skipped, no media kind" << row->bit << "for"
                       << row->url;
            continue;
        }
        item.insert(QStringLiteral("isInstagram"), true);
        item.insert(QStringLiteral("downloadUrl"), mediaUrl);
        items.append(item);
    }
    if (items.isEmpty() && photos.isEmpty()) {
        batchTitleWd->nothingToDownload();
        return;
    }
    // Built before any dialog opens, so it can still be sent from the local copy if the page is
    // destroyed meanwhile.
    const QJsonObject request{{QStringLiteral("url"), items}};

    if (!photos.isEmpty()) {
        QString folder = storage->imageSaveDir;
        // The user is asked only when no photo folder is stored or the stored one no longer
        // exists.
        if (folder.isEmpty() || !dir_exists(folder)) {
            // Both "/a/b" and "/a/b/" give "/a/b/image" as the starting folder.
            const QString start =
                location + (location.endsWith(QLatin1Char('/')) ? QStringLiteral("image") : QStringLiteral("/image"));
            QPointer<SearchPage> self(this);
            const QString chosen = FolderChooser::getExistingDirectory(this, tr("Change saved Folder"), start);
            if (!self) {
                // The page went while the dialog was open: its photos with it.
                DataManage::Instance()->batchDownload(request, true);
                return;
            }
            // Cancelling leaves the folder empty: the photos are dropped, while the other items
            // still go out at the end.
            folder = chosen.isEmpty() ? QString() : chosen + QLatin1Char('/');
        }
        if (!folder.isEmpty()) {
            // The names below are appended directly to the folder, so it must end in a slash; a
            // stored path may lack one.
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            storage->imageSaveDir = folder;
            // Each photo's name is held from its download's start, so the
            // next photo (of this batch or any other save) takes another.
            PendingPicturePaths *pictures = PendingPicturePaths::Instance();
            for (ImageDownloadItem &photo : photos) {
                // The name is split at its last dot: "a.b.jpg" becomes "a.b" and ".jpg", so the
                // extension stays intact when another base name is picked.
                const QFileInfo named(photo.fileName);
                const QString path =
                    folder + pictures->freeName(folder, named.completeBaseName(), QLatin1Char('.') + named.suffix());
                // The finished path is tested, before its download starts; a refused photo does
                // not stop the others.
                if (!path_is_inside(path, folder)) {
                    qWarning() << "[SearchPage::onBatchTitleDownloadBtnClicked] photo refused: it would lie outside"
                               << folder << ":" << path;
                    continue;
                }
                photo.callbackId = pictures->download(photo.url, path);
            }
            const QString text = tr("Photo Added to local folder: ")
                + format_middle_elide_text(folder, AutoCloseMessageBox::textFont(), 200);
            // The page may be gone once the message returns, so no member is touched after that
            // without this check.
            QPointer<SearchPage> self(this);
            AutoCloseMessageBox::show(text, QRect(mapToGlobal(pos()), size()), this, 0, 0, false, true);
            if (!self) {
                DataManage::Instance()->batchDownload(request, true);
                return;
            }
        }
    }
    DataManage::Instance()->batchDownload(request, true);
}

void SearchPage::onShowSourceList(bool bShow)
{
    // Resized before it shows, so that the pop-up fits its present content.
    sourceList->adjustSize();
    sourceList->setVisible(bShow);
    sourceList->setFocus(Qt::OtherFocusReason);
}

void SearchPage::onShowFilterList(bool bShow)
{
    filterList->setVisible(bShow);
    filterList->setFocus(Qt::OtherFocusReason);
}

void SearchPage::onUseSource(Search::SiteType sourceSite, int filterIndex)
{
    sourceList->hide();
    // Set before the site test, so the pages that hide keep their source list on the same choice.
    sourceList->setIndex(filterIndex);
    if (int(sourceSite) != siteType) {
        hide();
        return;
    }
    show();
    // A page that already has rows is just shown again, without a new search.
    if (currentList && currentList->count() > 0)
        return;
    // One filter is enough: duration 0 with date 2 still searches with both indexes.
    if (siteType == Search::SiteYouTube && (durationIndex > 0 || dateIndex > 0))
        Search::Instance()->searchByFilterDurationAndDate(Search::SiteType(siteType), durationIndex, dateIndex);
    else
        Search::Instance()->searchBySource(sourceSite);
}

void SearchPage::onUseDurationAndDate(int durIndex, int dateIndex)
{
    // Kept so that onUseSource can repeat the filtered search later; `this->` is needed below
    // because the parameter hides the member.
    durationIndex = durIndex;
    this->dateIndex = dateIndex;
    Search::Instance()->searchByFilterDurationAndDate(Search::SiteType(siteType), durIndex, dateIndex);
}

void SearchPage::showSearchPage(int site)
{
    // Changes visibility only; unlike onUseSource it never starts a search.
    setVisible(site == siteType);
}
