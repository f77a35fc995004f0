/*
 * Takes result rows through the stages of a search page: cacheHits turns items into cached hits
 * with records, and fillWindow or slide later takes hits back out of the cache for showHit to
 * build widgets from. The uuid stamped while caching ties the stages together, as showHit finds
 * the record by it. A tab from addTab comes first, since hits and rows live in its SearchCache and
 * list. Batch mode, select-all and format are read while a row is built; later changes of batch
 * mode or library reach existing rows through signals.
 */
#include "tests/support/SearchPageFixture.h"

#include "core/Config.h"
#include "engine/DataManage.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"

#include <QListWidgetItem>
#include <QVBoxLayout>
#include <QWebEngineView>

SearchPageFixture::SearchPageFixture(int siteType, QWidget *parent)
    : QWidget(parent)
    , m_siteType(siteType)
    , m_itemParam(new BaseSearchItemObject::BaseItemParam)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Made without a parent, so the destructor deletes it; the QPointer turns null if something
    // else did so earlier, and that delete then does nothing.
    m_webview = new QWebEngineView;
    m_webview->setFixedSize(688, 284);
    m_webview->hide();
    m_itemParam->webview = m_webview;
}

SearchPageFixture::~SearchPageFixture()
{
    // Rows first (with their lists, at once), then the caches, which post
    // their records' deletions; a row that held the web view hands it back
    // as it goes.
    for (SearchCache *tab : qAsConst(m_tabs)) {
        // The list is a child of this widget, whose base destructor runs only after this body;
        // deleting it here puts the rows' end ahead of the caches'.
        delete tab->list.data();
        delete tab;
    }
    m_tabs.clear();
    delete m_webview.data();
}

QWebEngineView *SearchPageFixture::webview() const
{
    return m_webview;
}

SearchCache *SearchPageFixture::addTab(const QString &tabKey)
{
    auto *tab = new SearchCache(tabKey, m_siteType);
    tab->list->setParent(this);
    m_layout->addWidget(tab->list);
    tab->list->hide();
    m_tabs.append(tab);
    // Later tabs stay hidden until setCurrentTab picks them.
    if (!m_current)
        setCurrentTab(tab);
    return tab;
}

void SearchPageFixture::setCurrentTab(SearchCache *tab)
{
    // With null every list is hidden, recounts leave the counts alone, and the next addTab makes
    // its tab current.
    m_current = tab;
    for (SearchCache *each : qAsConst(m_tabs))
        each->list->setVisible(each == tab);
}

QList<int> SearchPageFixture::cacheHits(SearchCache *tab, const QJsonArray &items, const QString &searchType,
                                        const QString &playlistTitle, bool limit)
{
    QList<int> uuids;
    QJsonArray heldBack;
    for (const QJsonValue &value : items) {
        QJsonObject hit = value.toObject();
        hit.insert(QStringLiteral("isShort"),
                   hit.value(QLatin1String("url")).toString().contains(QLatin1String("/shorts")));
        hit.insert(QStringLiteral("searchType"), searchType);
        hit.insert(QStringLiteral("playlistTitle"), playlistTitle);
        hit.insert(QStringLiteral("isChecked"), m_selectAll);
        // Asked anew for each item, so one batch can be split: at 998 cached, growing by one per
        // hit, two of five items are cached and three held back. Those three carry the page's
        // stamps but get no record and do not move the counter.
        if (limit && tab->getItemCnt() >= kLimitHits) {
            heldBack.append(hit);
            continue;
        }
        const int uuid = m_nextUuid;
        hit.insert(QStringLiteral("uuid"), uuid);
        // The uuid is both the map key and a value inside the hit, which lets a hit read back from
        // the cache lead to its record.
        tab->addItemToMap(uuid, hit);
        auto *record = new ListItemPrivateData(hit, nullptr);
        connect(this, &SearchPageFixture::sUpdateRepeatDownState, record,
                &ListItemPrivateData::onUpdateRepeatDownState);
        tab->addItemDataToMap(uuid, record);
        uuids << uuid;
        ++m_nextUuid;
    }
    if (!heldBack.isEmpty())
        tab->saveExceedLimitItems(heldBack);
    return uuids;
}

BaseSearchItemObject *SearchPageFixture::showHit(SearchCache *tab, const QJsonObject &hit, bool atEnd,
                                                 const RowKind &kind)
{
    const int uuid = hit.value(QLatin1String("uuid")).toInt();
    auto *item = new QListWidgetItem(nullptr, 0);
    item->setSizeHint(kind.sizeHint);
    if (atEnd)
        tab->list->addItem(item);
    else
        tab->list->insertItem(0, item);

    ListItemPrivateData *record = tab->getItemData(uuid);
    BaseSearchItemObject *row = kind.create(m_siteType, item, record, this);
    connect(this, &SearchPageFixture::changeBatchState, row, &BaseSearchItemObject::onBatchState);
    connect(row, &BaseSearchItemObject::checkStateChanged, this, &SearchPageFixture::onItemCheckStateChanged);
    if (kind.connect)
        kind.connect(this, row);

    row->setUuid(uuid);
    if (kind.setDisplay)
        kind.setDisplay(row, hit);
    row->setBatchState(m_batchMode);
    if (kind.setChecked) {
        // Without a record the row takes the select-all state, so the record is read below only
        // when there is one.
        const bool followsBox = kind.alwaysTakesSelectAll || !record || record->followsSelectAll;
        kind.setChecked(row, followsBox ? m_selectAll : record->isChecked);
    }
    row->setWebview(m_itemParam);
    if (kind.setRowIndex)
        kind.setRowIndex(row, hit.value(QLatin1String("row")).toInt());
    if (kind.setRepeatDown
        && DataManage::Instance()->isFilesDownloaded(hit.value(QLatin1String("url")).toString(),
                                                     downloadStateFormat()))
        kind.setRepeatDown(row, true);
    // The list takes over the row here, which until now was the page's child; deleting the list
    // then deletes the row too.
    tab->list->setItemWidget(item, row);
    return row;
}

int SearchPageFixture::fillWindow(SearchCache *tab, const RowKind &kind)
{
    int made = 0;
    // Each pass adds one list item, so the loop ends: from 18 rows it makes two, from 20 none.
    while (tab->list->count() < kWindowRows) {
        const QJsonObject hit = tab->getFreeItemByMap(true);
        if (hit.isEmpty())
            break;
        showHit(tab, hit, true, kind);
        ++made;
    }
    return made;
}

BaseSearchItemObject *SearchPageFixture::slide(SearchCache *tab, bool atEnd, const RowKind &kind)
{
    // Fetched before any row is removed, so a slide past the last hit leaves the window as it was.
    const QJsonObject hit = tab->getFreeItemByMap(atEnd);
    if (hit.isEmpty())
        return nullptr;
    if (tab->list->count() >= kWindowRows)
        tab->removeItem(!atEnd);
    return showHit(tab, hit, atEnd, kind);
}

BaseSearchItemObject *SearchPageFixture::rowAt(SearchCache *tab, int index)
{
    QListWidgetItem *item = tab->list->item(index);
    return item ? qobject_cast<BaseSearchItemObject *>(tab->list->itemWidget(item)) : nullptr;
}

void SearchPageFixture::setBatchMode(bool on)
{
    if (m_batchMode == on)
        return;
    // Set before the signal, so slots that ask the page already see the new mode.
    m_batchMode = on;
    emit changeBatchState(on);
}

QString SearchPageFixture::downloadStateFormat() const
{
    return m_batchMode ? m_batchFormat : Config::Instance()->getSettingDownloadFormat();
}

void SearchPageFixture::announceLibraryChanged()
{
    emit sUpdateRepeatDownState(downloadStateFormat());
}

// The new state is ignored because the whole current tab is counted again; m_recounts rises even
// without a current tab.
void SearchPageFixture::onItemCheckStateChanged(bool)
{
    ++m_recounts;
    if (m_current)
        m_current->getCheckedCount(m_checked, m_unchecked);
}
