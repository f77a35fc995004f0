/*
 * Keeps a tab's hits, their records and its list in step by uuid. A hit enters through
 * addItemToMap() and its record through addItemDataToMap(); m_order mirrors the keys of the hit
 * map, so that positionOf() can lead from the uuid of an end row to the neighbouring hit. To slide
 * the window, getFreeItemByMap() supplies the hit for one end and removeItem() drops a row at the
 * other; the row widgets themselves are made by the caller. Check states are held by the records,
 * not by the rows, so removing a row does not lose them.
 */
#include "search/items/SearchCache.h"

#include "downloads/DownloadBaseListWidget.h"
#include "search/items/BaseSearchItemObject.h"
#include "search/items/ListItemPrivateData.h"

#include <QListWidgetItem>
#include <QMutexLocker>
#include <QScrollBar>

#include <algorithm>

namespace {

const QLatin1String kUuidKey("uuid");
const QLatin1String kRowKey("row");

} // namespace

SearchCache::SearchCache(const QString &tabKey, int siteType)
    : list(new DownloadBaseListWidget)
    , siteType(siteType)
    , tabKey(tabKey)
{
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->verticalScrollBar()->setSingleStep(10);
    list->setSpacing(0);
    list->setProperty("key", QStringLiteral("list"));
    // Appended to the style sheet the list already has, because setStyleSheet() replaces the whole
    // text.
    list->setStyleSheet(list->styleSheet() + QStringLiteral("QListWidget::item{ margin-right: 20px;}"));
    // A widget without a parent would appear as a window of its own if it were shown.
    list->hide();
}

SearchCache::~SearchCache()
{
    // The list goes first, so its rows go before the records as in clear().
    if (list && !list->parent())
        list->deleteLater();
    // records() locks m_mutex itself and the mutex is not recursive, so this copy must be taken
    // before the lock below.
    const QList<ListItemPrivateData *> released = records();
    {
        QMutexLocker locker(&m_mutex);
        m_recordMap.clear();
    }
    for (ListItemPrivateData *record : released)
        record->deleteLater();
}

void SearchCache::addItemToMap(int uuid, QJsonObject hit)
{
    if (m_hitMap.contains(uuid))
        return;
    // The neighbour look-ups go by key; a hit whose "uuid" named another
    // key would be found there and not here.
    hit.insert(kUuidKey, uuid);
    hit.insert(kRowKey, m_hitMap.size() + 1);
    m_hitMap.insert(uuid, hit);
    // m_order must stay ascending without duplicates, as positionOf() searches it by halves. A
    // rising uuid is simply appended; a late one is put in place, so 5 goes between 3 and 7.
    if (m_order.isEmpty() || m_order.last() < uuid)
        m_order.append(uuid);
    else
        m_order.insert(std::lower_bound(m_order.begin(), m_order.end(), uuid), uuid);
}

void SearchCache::addItemDataToMap(int uuid, ListItemPrivateData *record)
{
    if (!record)
        return;
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_recordMap.constFind(uuid);
        if (it == m_recordMap.constEnd()) {
            m_recordMap.insert(uuid, record);
            return;
        }
        if (it.value() == record)
            return;
    }
    // A second record for a stored hit: nothing refers to it but the caller,
    // who hands it over here.
    delete record;
}

ListItemPrivateData *SearchCache::getItemData(int uuid)
{
    QMutexLocker locker(&m_mutex);
    return m_recordMap.value(uuid, nullptr);
}

void SearchCache::saveExceedLimitItems(const QJsonArray &items)
{
    m_heldBackItems = items;
}

void SearchCache::addLimitItemsToMap(int &nextUuid)
{
    const QJsonArray items = m_heldBackItems;
    for (const QJsonValue &value : items) {
        QJsonObject item = value.toObject();
        // `nextUuid` has to lie beyond the stored keys: for a key in use both add calls keep what
        // is there, and this held-back hit would be lost.
        item.insert(kUuidKey, nextUuid);
        addItemToMap(nextUuid, item);
        // The record reads the hit without "row".
        addItemDataToMap(nextUuid, new ListItemPrivateData(item, nullptr));
        ++nextUuid;
    }
    m_heldBackItems = QJsonArray();
}

int SearchCache::rowUuid(int index) const
{
    QListWidgetItem *item = list ? list->item(index) : nullptr;
    if (!item)
        return -1;
    // The cast gives null for a missing widget as well as for one of another class, and both end
    // as -1.
    const auto *row = qobject_cast<const BaseSearchItemObject *>(list->itemWidget(item));
    return row ? row->uuid() : -1;
}

int SearchCache::rowCount() const
{
    return list ? list->count() : 0;
}

int SearchCache::positionOf(int uuid) const
{
    const auto it = std::lower_bound(m_order.cbegin(), m_order.cend(), uuid);
    // lower_bound() stops at the first key not below `uuid`, which may be a different one: with
    // keys 3 and 7, asking for 5 lands on 7, so equality has to be checked.
    if (it == m_order.cend() || *it != uuid)
        return -1;
    return int(it - m_order.cbegin());
}

QJsonObject SearchCache::getFreeItemByMap(bool atEnd) const
{
    if (m_order.isEmpty())
        return QJsonObject();
    const int rows = rowCount();
    if (rows == 0)
        return m_hitMap.value(m_order.first());
    // rowUuid() may answer -1 here, which positionOf() reports as not stored as long as no hit is
    // kept under the key -1.
    const int position = positionOf(rowUuid(atEnd ? rows - 1 : 0));
    if (position < 0)
        return QJsonObject();
    // With keys 10 to 13 and rows for 11 and 12, the end gives position 2 + 1, the hit 13, and the
    // start gives 1 - 1, the hit 10.
    const int neighbour = atEnd ? position + 1 : position - 1;
    if (neighbour < 0 || neighbour >= m_order.size())
        return QJsonObject();
    return m_hitMap.value(m_order.at(neighbour));
}

int SearchCache::getFreeItemCnt() const
{
    const int rows = rowCount();
    if (rows == 0)
        return m_order.size();
    const int position = positionOf(rowUuid(rows - 1));
    if (position < 0)
        return -1;
    // Of five hits with the last row at position 2, 5 - 2 - 1 = 2 are still to come.
    return m_order.size() - position - 1;
}

void SearchCache::takeRow(int index)
{
    QListWidgetItem *item = list ? list->item(index) : nullptr;
    if (!item)
        return;
    // Fetched before removeItemWidget(), after which the list can no longer name the widget.
    QWidget *row = list->itemWidget(item);
    list->removeItemWidget(item);
    list->takeItem(index);
    if (row)
        row->deleteLater();
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete item;
}

void SearchCache::removeItem(bool atEnd)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    takeRow(atEnd ? rows - 1 : 0);
}

void SearchCache::clear()
{
    showAll = false;
    // Runs from the last row to the first, so a removal does not shift the indexes still to be
    // visited.
    for (int index = rowCount() - 1; index >= 0; --index)
        takeRow(index);
    if (list)
        list->clear();
    m_hitMap.clear();
    m_order.clear();
    nextPageUrl = QString();
    m_heldBackItems = QJsonArray();

    // Posted after the rows' deletions: a row that is still handling a
    // signal of its record, or that waits for its own deletion, never sees
    // its record go first; rows hold them through guarded pointers anyway.
    const QList<ListItemPrivateData *> released = records();
    {
        QMutexLocker locker(&m_mutex);
        m_recordMap.clear();
    }
    for (ListItemPrivateData *record : released)
        record->deleteLater();
}

QMap<int, ListItemPrivateData *> SearchCache::recordMap()
{
    QMutexLocker locker(&m_mutex);
    // Only the map is copied; the pointers lead to the cache's own records, which clear()
    // releases, so a copy should not be kept across a return to the event loop.
    return m_recordMap;
}

QList<ListItemPrivateData *> SearchCache::records()
{
    QMutexLocker locker(&m_mutex);
    return m_recordMap.values();
}

void SearchCache::setAllChecked(bool checked)
{
    // A receiver of sChecked may ask the cache again (the page recounts);
    // the lock is not held while the records emit.
    for (ListItemPrivateData *record : records())
        record->setChecked(checked);
}

void SearchCache::setItemChecked(int uuid, bool checked)
{
    // getItemData() has let go of the mutex before setChecked() runs, so a receiver of the change
    // may call the cache again.
    if (ListItemPrivateData *record = getItemData(uuid))
        record->setChecked(checked);
}

bool SearchCache::isCheckedItem(int uuid)
{
    QMutexLocker locker(&m_mutex);
    const ListItemPrivateData *record = m_recordMap.value(uuid, nullptr);
    return record && record->isChecked;
}

bool SearchCache::isExistCheckedItem()
{
    QMutexLocker locker(&m_mutex);
    // The records are read without a null check because addItemDataToMap(), the one place that
    // inserts them, turns null away.
    return std::any_of(m_recordMap.cbegin(), m_recordMap.cend(),
                       [](const ListItemPrivateData *record) { return record->isChecked; });
}

void SearchCache::getCheckedCount(int &checked, int &unchecked)
{
    QMutexLocker locker(&m_mutex);
    checked = 0;
    unchecked = 0;
    // qAsConst() keeps the loop from detaching the map when a copy from recordMap() still shares
    // its data.
    for (const ListItemPrivateData *record : qAsConst(m_recordMap)) {
        if (record->isChecked)
            ++checked;
        else
            ++unchecked;
    }
}

QString SearchCache::getPlaylistTitle() const
{
    if (m_order.isEmpty())
        return QString();
    return m_hitMap.value(m_order.first()).value(QLatin1String("playlistTitle")).toString();
}

void SearchCache::setLocationThumbnail(int uuid, const QString &path)
{
    const auto it = m_hitMap.find(uuid);
    // Only the stored hit is changed, in place; the record of the same uuid is not touched.
    if (it != m_hitMap.end())
        it->insert(QLatin1String("thumbnail"), path);
}
