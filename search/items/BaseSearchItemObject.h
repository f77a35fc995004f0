#pragma once

#include "search/items/ListItemPrivateData.h"

#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QListWidgetItem;
class QMouseEvent;
class QWebEngineView;

// The base of the row widgets of the search result lists (the standard row
// and the post row). A row is the item widget of one QListWidgetItem of a
// result tab's list. The base keeps what the search page and the tab cache
// need of every row: its uuid (the key of its hit in the tab's cache), its
// record, its batch (check-box) mode and its detail state, which decides the
// row's height and which of its panels show.
//
// Detail-state bits: 1 parsing, 2 parse failed, 4 parse success (quality
// list shown) exclude one another; 8 advertisement and 16 preview player
// are independent.
//
// All rows of all search pages share one BaseItemParam: at most one row
// parses and at most one row plays a preview at a time, in the one hidden
// preview web view. Starting a parse or a preview in a row first stops the
// row named there (the take-over operations).
//
// Rows are destroyed by deferred deletion when the list's window slides or
// the tab is cleared; what must outlive a row lives in its record. A row
// holds its record through a guarded pointer: the cache may release the
// record while the row waits for its deferred deletion.
//
// GUI thread only.
class BaseSearchItemObject : public QWidget
{
    Q_OBJECT
public:
    // The page-wide record shared by every row of every search page. It owns
    // nothing: the rows and the web view belong to their parents.
    struct BaseItemParam
    {
        // The row whose parse runs or ran last.
        BaseSearchItemObject *parsingItem = nullptr;
        // The row whose preview plays or played last.
        BaseSearchItemObject *playingItem = nullptr;
        // The one hidden web view that plays previews; it moves into the
        // preview area of the playing row.
        QPointer<QWebEngineView> webview;
        // The row into which the web view was placed.
        BaseSearchItemObject *webviewHost = nullptr;
    };

    // Detail-state bits.
    enum DetailState {
        DetailParsing = 1,
        DetailParseFailed = 2,
        DetailParseSuccess = 4,
        DetailAd = 8,
        DetailPlayer = 16,
    };

    BaseSearchItemObject(int siteType, QListWidgetItem *item, ListItemPrivateData *data, QWidget *parent);
    // Leaves the shared web view alive: when it lies inside this row it is
    // taken out (after the preview is stopped), and the row no longer counts
    // as its host. Then clears the shared parsing and playing rows,
    // whichever rows they name.
    ~BaseSearchItemObject() override;

    // Sets batch mode; entering it ends a running preview, then a running
    // parse. Always ends with refreshBatchState().
    virtual void setBatchState(bool on);
    virtual bool isBatchState() const { return batchState; }
    // End the row's preview.
    virtual void stopPlaying() = 0;
    // End the row's parse display.
    virtual void stopParse() = 0;
    // Build the row's detail panel on first need; later calls do nothing.
    virtual void initUiDetail() = 0;
    // Set the list item's height from the detail state and lay out again.
    virtual void resizeItem() = 0;
    // The row was clicked in batch mode.
    virtual void itemClicked() = 0;
    // Stops the shared playing row's preview (this row's too) and names
    // this row as the playing one.
    virtual void stopOtherPlaying();
    // Stops another row's parse (clearing its bits 1, 2 and 4 and laying it
    // out again) and names this row as the parsing one.
    virtual void stopOtherParsing();
    // Ends every preview and parse and shows this row with no parse and no
    // player panel (the advertisement stays). Nothing without the shared
    // record.
    virtual void stopAllDoing();
    // Show or hide the check box after a change of batch mode.
    virtual void refreshBatchState() = 0;

    // true sets the bit and clears the other two of 1, 2, 4; false clears
    // only the bit. Then resizeItem().
    void showParsing(bool on);
    void showParseFailed(bool on);
    void showParseSuccess(bool on);
    // Set or clear bit 8 or 16, then resizeItem().
    void showAd(bool on);
    void showPlayer(bool on);
    // Clears bits 1, 2 and 4, and 16 as well when `withPlayer`; bit 8 stays.
    // Then resizeItem().
    void showNone(bool withPlayer);

    bool isDetailShowNone() const { return detailState == 0; }
    bool isDetailShowParsing() const { return detailState & DetailParsing; }
    bool isDetailShowParseFailed() const { return detailState & DetailParseFailed; }
    bool isDetailShowParseSuccess() const { return detailState & DetailParseSuccess; }
    bool isDetailShowAd() const { return detailState & DetailAd; }
    bool isDetailShowPlayer() const { return detailState & DetailPlayer; }

    // Shares the page-wide record (the previous reference is released).
    void setWebview(QSharedPointer<BaseItemParam> param);

    void setUuid(int uuid) { m_uuid = uuid; }
    int uuid() const { return m_uuid; }

    // Preview height in pixels by site type: 2 → 152, 5 → 100, 6 → 284,
    // every other type (3 and 4 among them) 296.
    int playerHeight() const;

    // Local file of the downloaded thumbnail of a hit, by uuid; filled by
    // the standard row, for the whole run.
    static QMap<int, QString> m_thumbnailMap;

public slots:
    // The page's changeBatchState(bool) lands here.
    void onBatchState(bool isBatchState);

signals:
    // The row's check box changed.
    void checkStateChanged(bool ischeck);

protected:
    // A left release in batch mode is the row's click (itemClicked()); every
    // release then travels on to the list.
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The row's own lock. It brackets reads and writes of the shared record
    // in the take-over operations and is never held while a row's virtual
    // operation runs, so those may start a take-over of their own.
    QMutex *takeOverMutex() { return &m_mutex; }

public:
    int siteType;                             // Search::SiteType of the owning page
    int detailState = 0;                      // detail-state bits
    bool batchState = false;                  // the row shows its check box
    QSharedPointer<BaseItemParam> itemParam;  // page-wide record, set by setWebview
    QListWidgetItem *listItem;                // the list item that carries the row
    // Height of the row's parse-result panel; the rows' resizeItem() adds it
    // while bit 4 is set.
    int detailHeight = 0;
    // The row's record, not owned; null once the cache released it.
    QPointer<ListItemPrivateData> itemData;

private:
    void setParseBit(int bit, bool on);
    void setFlag(int bit, bool on);

    int m_uuid = -1;
    QMutex m_mutex;
};
