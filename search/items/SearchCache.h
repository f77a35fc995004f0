#pragma once

#include "downloads/DownloadBaseListWidget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QVector>

class ListItemPrivateData;

// Everything one result tab of a search page has received: every search
// hit in arrival order under its uuid, the record of each hit, the hits held
// back beyond the display limit, the tab's next-page link, and the list in
// which the tab's rows are shown. The page lets only a window of rows exist
// as widgets; the cache answers which hit comes before the first or after
// the last shown row, so that the page can slide the window, and counts and
// sets the check states for batch downloads.
//
// Ownership: `list` is made without a parent; the page makes it a child of
// its result area. Row widgets belong to the list. The cache owns the
// records it holds: clear() and the destructor release them by deferred
// deletion, posted after the deferred deletions of the rows they remove, and
// a record offered for a uuid the cache holds already is released at once.
//
// Keys are uuids from the page's running counter, so key order is arrival
// order. Every stored hit carries its key as "uuid" and its 1-based position
// in the tab as "row".
//
// GUI thread only. The mutex guards the record map; it is never held while a
// record emits.
class SearchCache
{
public:
    // Hits a search page shows as rows at most; beyond them it slides.
    static constexpr int kWindowRows = 20;

    SearchCache(const QString &tabKey, int siteType);
    // Releases the records (deferred). A list still without a parent, which
    // nobody else owns, goes as well, by deferred deletion.
    ~SearchCache();

    SearchCache(const SearchCache &) = delete;
    SearchCache &operator=(const SearchCache &) = delete;

    // Stores the hit under `uuid` with "row" = stored hits + 1 (and "uuid" =
    // `uuid`); nothing changes when the uuid is stored already.
    void addItemToMap(int uuid, QJsonObject hit);
    // Takes the record for `uuid`. When the uuid holds a record already, that
    // one stays and `record` is released at once.
    void addItemDataToMap(int uuid, ListItemPrivateData *record);
    // The record of `uuid`; null when there is none.
    ListItemPrivateData *getItemData(int uuid);

    // Replaces the held-back hits.
    void saveExceedLimitItems(const QJsonArray &items);
    // Moves the held-back hits into both maps under the uuids `nextUuid`,
    // `nextUuid` + 1, ... (advancing it) and empties the held-back hits.
    // Their records are not connected to the page's download-state signal.
    void addLimitItemsToMap(int &nextUuid);

    // The hit to show after the last row (`atEnd`) or before the first row;
    // the first stored hit when the list has no row; an empty object when
    // there is no such hit, or when the end row's uuid is not stored.
    QJsonObject getFreeItemByMap(bool atEnd) const;
    // Stored hits after the hit of the last row; all of them when the list
    // has no row; -1 when the last row's uuid is not stored.
    int getFreeItemCnt() const;
    // Stored hits.
    int getItemCnt() const { return m_hitMap.size(); }

    // Removes the last (`atEnd`) or the first row of the list: the row
    // widget goes by deferred deletion, the item at once. Nothing for an
    // empty list.
    void removeItem(bool atEnd);
    // Empties the tab: every row, every hit, the next-page link, the
    // held-back hits and the records (released after the rows). The tab key,
    // site type and post-list flag stay.
    void clear();

    // setChecked on every stored record, in uuid order.
    void setAllChecked(bool checked);
    // setChecked on the record of `uuid`, when stored.
    void setItemChecked(int uuid, bool checked);
    // The record's check state; false when `uuid` has no record.
    bool isCheckedItem(int uuid);
    // Whether at least one stored record is checked.
    bool isExistCheckedItem();
    // Counts the stored records by check state (both overwritten).
    void getCheckedCount(int &checked, int &unchecked);
    // "playlistTitle" of the first stored hit; "" when there is none.
    QString getPlaylistTitle() const;
    // Points "thumbnail" of the stored hit of `uuid` at a local file, so a
    // row made again later shows the downloaded picture.
    void setLocationThumbnail(int uuid, const QString &path);

    // A copy of the uuid-to-record map, taken under the mutex: the records
    // in uuid order, for a walk that may outlast the lock.
    QMap<int, ListItemPrivateData *> recordMap();

    // Read-only views of the stored hits and held-back hits.
    const QMap<int, QJsonObject> &hitMap() const { return m_hitMap; }
    const QJsonArray &heldBackItems() const { return m_heldBackItems; }

    // The uuid of the row widget of the list's row `index`; -1 when the row
    // has no row widget or does not exist.
    int rowUuid(int index) const;

    // The tab's result list; null once its owner destroyed it.
    QPointer<DownloadBaseListWidget> list;
    int siteType;                  // Search::SiteType of the page
    QString tabKey;                // the tab's key in the brand's source configuration
    QString nextPageUrl;           // "next_page" of the tab's last answer
    bool showAll = false;          // the user asked for the hits beyond the limit
    bool isPostList = false;       // the tab shows post rows

private:
    // Rows of the list; 0 without a list.
    int rowCount() const;
    // Position of `uuid` among the stored keys; -1 when not stored.
    int positionOf(int uuid) const;
    // Snapshot of the records, in uuid order, taken under the mutex.
    QList<ListItemPrivateData *> records();
    // Takes the item out of the list and releases its row widget (deferred)
    // and the item.
    void takeRow(int index);

    QMap<int, QJsonObject> m_hitMap;
    // The keys of m_hitMap in ascending order, for positions in O(log n).
    QVector<int> m_order;
    QJsonArray m_heldBackItems;
    QMap<int, ListItemPrivateData *> m_recordMap;
    QMutex m_mutex;
};
