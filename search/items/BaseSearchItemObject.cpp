/*
 * Keeps a result row's detail state and lets a row take over the one preview and the one parse
 * from another row. A take-over copies the row named in the shared record under the lock, stops it
 * unlocked, then locks again to name itself. The show functions change bits of detailState and
 * leave the layout to the subclass's resizeItem().
 */
#include "search/items/BaseSearchItemObject.h"

#include "browser/WebBridge.h"
#include "engine/Search.h"

#include <QMouseEvent>
#include <QMutexLocker>
#include <QWebEngineView>

namespace {

// 1 | 2 | 4 = 7, the bits of which at most one may be set.
constexpr int kParseBits = BaseSearchItemObject::DetailParsing | BaseSearchItemObject::DetailParseFailed
    | BaseSearchItemObject::DetailParseSuccess;

} // namespace

QMap<int, QString> BaseSearchItemObject::m_thumbnailMap;

BaseSearchItemObject::BaseSearchItemObject(int siteType, QListWidgetItem *item, ListItemPrivateData *data,
                                           QWidget *parent)
    : QWidget(parent)
    , siteType(siteType)
    , listItem(item)
    , itemData(data)
{
}

BaseSearchItemObject::~BaseSearchItemObject()
{
    // The row lets go of the shared record first: whatever the bridge's
    // listeners do while the preview stops, they find this row without it,
    // and the row's lock is not held while the bridge emits.
    QSharedPointer<BaseItemParam> param;
    {
        QMutexLocker locker(&m_mutex);
        // The swap leaves itemParam null, while param keeps the record alive until the destructor
        // ends.
        param.swap(itemParam);
    }
    if (!param)
        return;
    QWebEngineView *view = param->webview;
    const bool hosts = param->webviewHost == this;
    // A row may hold the view without having recorded itself as its host;
    // either way the view must not die with the row.
    const bool holds = view && isAncestorOf(view);
    if (hosts || holds) {
        if (WebBridge *bridge = WebBridge::Instance())
            bridge->playOnline(QString());
    }
    // Tested again through the guarded pointer, because the bridge's listeners may have deleted
    // the view meanwhile. A view still parented inside this row would be deleted along with the
    // row's children.
    if (holds && param->webview)
        param->webview->setParent(nullptr);
    if (hosts)
        param->webviewHost = nullptr;
    param->parsingItem = nullptr;
    param->playingItem = nullptr;
}

void BaseSearchItemObject::setBatchState(bool on)
{
    batchState = on;
    if (on) {
        if (isDetailShowPlayer())
            stopPlaying();
        // Read after the preview stopped: stopping it may end the parse too.
        if (isDetailShowParsing())
            stopParse();
    }
    refreshBatchState();
}

void BaseSearchItemObject::stopOtherPlaying()
{
    BaseSearchItemObject *playing = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (!itemParam)
            return;
        // Only copied here: the mutex is not recursive, so a stopPlaying() that came back to this
        // row's take-over with the lock held would deadlock.
        playing = itemParam->playingItem;
    }
    if (playing)
        playing->stopPlaying();
    QMutexLocker locker(&m_mutex);
    // Checked again, as the record could have been changed while the lock was released.
    if (itemParam)
        itemParam->playingItem = this;
}

void BaseSearchItemObject::stopOtherParsing()
{
    BaseSearchItemObject *parsing = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (!itemParam)
            return;
        parsing = itemParam->parsingItem;
    }
    // This row is passed over, so a row that starts a parse does not first stop itself.
    if (parsing && parsing != this) {
        parsing->stopParse();
        // The player bit stays, since only the parse is taken from that row and its preview may go
        // on.
        parsing->showNone(false);
    }
    QMutexLocker locker(&m_mutex);
    if (itemParam)
        itemParam->parsingItem = this;
}

void BaseSearchItemObject::stopAllDoing()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!itemParam)
            return;
    }
    stopOtherPlaying();
    stopOtherParsing();
    // stopOtherParsing() skips this row, so its own parse has to be ended separately.
    stopParse();
    BaseSearchItemObject *parsing = nullptr;
    BaseSearchItemObject *playing = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (!itemParam)
            return;
        parsing = itemParam->parsingItem;
        playing = itemParam->playingItem;
    }
    // Both name this row now, unless a row's stopParse() changed them.
    if (parsing)
        parsing->showNone(true);
    // When both name the same row, the first showNone(true) has already cleared it.
    if (playing && playing != parsing)
        playing->showNone(true);
}

// Turning a bit on replaces whichever parse bit was set: with advertisement and parsing (8 | 1 =
// 9), success gives (9 & ~7) | 4 = 12. Turning a bit off leaves the other two, so hiding a state
// that is not shown changes no bit.
void BaseSearchItemObject::setParseBit(int bit, bool on)
{
    if (on)
        detailState = (detailState & ~kParseBits) | bit;
    else
        detailState &= ~bit;
    resizeItem();
}

// Leaves the other bits alone: showing the player (16) beside a parse success (4) gives 20.
void BaseSearchItemObject::setFlag(int bit, bool on)
{
    if (on)
        detailState |= bit;
    else
        detailState &= ~bit;
    resizeItem();
}

void BaseSearchItemObject::showParsing(bool on)
{
    setParseBit(DetailParsing, on);
}

void BaseSearchItemObject::showParseFailed(bool on)
{
    setParseBit(DetailParseFailed, on);
}

void BaseSearchItemObject::showParseSuccess(bool on)
{
    setParseBit(DetailParseSuccess, on);
}

void BaseSearchItemObject::showAd(bool on)
{
    setFlag(DetailAd, on);
}

void BaseSearchItemObject::showPlayer(bool on)
{
    setFlag(DetailPlayer, on);
}

void BaseSearchItemObject::showNone(bool withPlayer)
{
    // From 4 | 8 | 16 = 28 this leaves 24, and clearing the player as well leaves 8.
    detailState &= ~kParseBits;
    if (withPlayer)
        detailState &= ~DetailPlayer;
    resizeItem();
}

void BaseSearchItemObject::setWebview(QSharedPointer<BaseItemParam> param)
{
    QMutexLocker locker(&m_mutex);
    itemParam = param;
}

int BaseSearchItemObject::playerHeight() const
{
    switch (siteType) {
    case Search::SiteFourShared:
        return 152;
    case Search::SiteJamendo:
        return 100;
    case Search::SiteInstagram:
        return 284;
    default:
        // The Internet Archive (3), SoundCloud (4) and every other site.
        return 296;
    }
}

void BaseSearchItemObject::onBatchState(bool isBatchState)
{
    setBatchState(isBatchState);
}

void BaseSearchItemObject::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && batchState) {
        itemClicked();
        event->ignore();
    }
    // QWidget's own handler ignores the event, and so Qt offers it to the parent widget.
    QWidget::mouseReleaseEvent(event);
}
