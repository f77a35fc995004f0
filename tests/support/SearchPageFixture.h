#pragma once

#include "search/items/BaseSearchItemObject.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class ListItemPrivateData;
class QListWidgetItem;
class QVBoxLayout;
class QWebEngineView;
class SearchCache;

// A search page's share of the result-row protocol, for the tests and tools
// that make result rows without the search page: it owns the tabs' caches,
// stamps and caches hits with their records, builds rows in the page's
// order, holds the page-wide BaseItemParam and announces batch mode and
// library changes as the page does. What it does not do: searching,
// answers, the next-page request, the batch toolbar's widgets.
//
// What the page does, and so this fixture:
// - Tabs: one SearchCache per tab; each tab's list becomes a child of the
//   page, and only the current tab's list shows.
// - Hits: before caching a hit the page adds "isShort" (its "url" contains
//   "/shorts", letter case counting), "searchType", "playlistTitle",
//   "isChecked" (the select-all state) and "uuid" (the page's running
//   counter, from 1, one step per cached hit); an item that is no object
//   becomes an empty hit with those keys. Each cached hit gets a record,
//   whose onUpdateRepeatDownState hangs on the page's
//   sUpdateRepeatDownState. With `limit`, hits beyond the 1000th of the tab
//   are held back in the cache.
// - Rows: for a cached hit the page makes a list item (the kind's size
//   hint) and the row (site type, item, record, the page as parent), then
//   in this order: connects changeBatchState to the row's onBatchState and
//   the row's checkStateChanged to its recount (plus the kind's own
//   connections), setUuid, the row's display setters, setBatchState(page in
//   batch mode), the check state (the select-all state while the record
//   follows it, and always for post rows; else the record's), setWebview
//   with the page-wide record, the row index (the hit's "row"),
//   setRepeatDown(true) when the library holds the hit in the current
//   format (rows with that tag only), and QListWidget::setItemWidget.
// - The shared record: one BaseItemParam for every row, with a hidden web
//   view of 688 x 284 pixels. The fixture never loads it (the application
//   loads its player page there) and never shows it; with the offscreen
//   platform nothing may show it, as a web view needs a real display.
// - Signals: changeBatchState(bool) when batch mode changes;
//   sUpdateRepeatDownState(format) from announceLibraryChanged(), with the
//   download-format setting outside batch mode and the batch format inside.
//
// The row classes themselves are described by a RowKind, so each row class
// brings its own setters. GUI thread.
class SearchPageFixture : public QWidget
{
    Q_OBJECT
public:
    // How the page makes and fills one kind of row. Only `create` is
    // required; a missing setter is skipped.
    struct RowKind
    {
        // Size hint of the row's list item (117 for standard rows, 114 for
        // post rows).
        QSize sizeHint = QSize(0, 117);
        // Makes the row: the page's site type, the list item, the hit's
        // record, the page as parent.
        std::function<BaseSearchItemObject *(int siteType, QListWidgetItem *item, ListItemPrivateData *record,
                                             QWidget *page)>
            create;
        // The page's extra connections to the row (the standard row's
        // downloaded tag hangs on sUpdateRepeatDownState).
        std::function<void(SearchPageFixture *page, BaseSearchItemObject *row)> connect;
        // The row's display setters, fed from the cached hit.
        std::function<void(BaseSearchItemObject *row, const QJsonObject &hit)> setDisplay;
        // The row's check state.
        std::function<void(BaseSearchItemObject *row, bool checked)> setChecked;
        // The row's index, the hit's "row".
        std::function<void(BaseSearchItemObject *row, int index)> setRowIndex;
        // The downloaded tag; null for rows without one.
        std::function<void(BaseSearchItemObject *row, bool downloaded)> setRepeatDown;
        // Post rows always take the select-all state.
        bool alwaysTakesSelectAll = false;
    };

    // Rows the page keeps shown at most.
    static constexpr int kWindowRows = 20;
    // Hits a tab caches during loop loading before it holds the rest back.
    static constexpr int kLimitHits = 1000;

    explicit SearchPageFixture(int siteType, QWidget *parent = nullptr);
    // Destroys the tabs (rows before records) and the web view.
    ~SearchPageFixture() override;

    int siteType() const { return m_siteType; }
    QSharedPointer<BaseSearchItemObject::BaseItemParam> itemParam() const { return m_itemParam; }
    QWebEngineView *webview() const;

    // ---- tabs ------------------------------------------------------------
    // A new tab; the first one becomes current.
    SearchCache *addTab(const QString &tabKey);
    // Shows the tab's list and hides the others.
    void setCurrentTab(SearchCache *tab);
    SearchCache *currentTab() const { return m_current; }
    QList<SearchCache *> tabs() const { return m_tabs; }

    // ---- hits ------------------------------------------------------------
    // Stamps and caches the items into the tab with their records; returns
    // the uuids given (held-back items get none).
    QList<int> cacheHits(SearchCache *tab, const QJsonArray &items, const QString &searchType,
                         const QString &playlistTitle = QString(), bool limit = false);
    // The uuid the next cached hit gets; the counter is the page's, from 1.
    int nextUuid() const { return m_nextUuid; }
    int &uuidCounter() { return m_nextUuid; }

    // ---- rows ------------------------------------------------------------
    // Builds the row of a cached hit, appended (`atEnd`) or at the top.
    BaseSearchItemObject *showHit(SearchCache *tab, const QJsonObject &hit, bool atEnd, const RowKind &kind);
    // Appends rows for the next hits after the last row until the window
    // holds kWindowRows rows or no hit is left; returns the rows made.
    int fillWindow(SearchCache *tab, const RowKind &kind);
    // One step of the sliding window: the hit after the last row (`atEnd`)
    // or before the first one gets a row at that end, and at kWindowRows
    // rows the row at the other end goes. Null when there is no such hit.
    BaseSearchItemObject *slide(SearchCache *tab, bool atEnd, const RowKind &kind);
    // The row widget of the tab's list row `index`; null when none.
    static BaseSearchItemObject *rowAt(SearchCache *tab, int index);

    // ---- page state ------------------------------------------------------
    // Enters or leaves batch mode; a change emits changeBatchState.
    void setBatchMode(bool on);
    bool isBatchMode() const { return m_batchMode; }
    // The select-all box of the batch toolbar.
    void setSelectAll(bool checked) { m_selectAll = checked; }
    bool isSelectAll() const { return m_selectAll; }
    // The format chosen in the batch toolbar.
    void setBatchFormat(const QString &format) { m_batchFormat = format; }
    // The format the downloaded tags follow: the download-format setting
    // outside batch mode, the batch toolbar's format inside.
    QString downloadStateFormat() const;
    // The download library changed: emits sUpdateRepeatDownState with
    // downloadStateFormat().
    void announceLibraryChanged();

    // The page's recount after a row's check box changed: the counts of the
    // current tab, and how many recounts ran.
    int checkedCount() const { return m_checked; }
    int uncheckedCount() const { return m_unchecked; }
    int recounts() const { return m_recounts; }

signals:
    void changeBatchState(bool isBatchState);
    void sUpdateRepeatDownState(QString format);

private slots:
    void onItemCheckStateChanged(bool checked);

private:
    int m_siteType;
    QSharedPointer<BaseSearchItemObject::BaseItemParam> m_itemParam;
    QPointer<QWebEngineView> m_webview;
    QVBoxLayout *m_layout = nullptr;
    QList<SearchCache *> m_tabs;
    SearchCache *m_current = nullptr;
    int m_nextUuid = 1;
    bool m_batchMode = false;
    bool m_selectAll = false;
    QString m_batchFormat = QStringLiteral("mp4");
    int m_checked = 0;
    int m_unchecked = 0;
    int m_recounts = 0;
};
