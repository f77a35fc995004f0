// The result row base through a row class that records what the base asks
// of it, in the search-page fixture's lists: the detail-state bits, preview
// heights, batch mode and clicks, the take-over of the one parsing and the
// one playing row, and what a row's destruction leaves of the shared record
// and the shared preview web view.
#include "browser/WebBridge.h"
#include "core/InitSkin.h"
#include "engine/Search.h"
#include "search/items/BaseSearchItemObject.h"
#include "search/items/SearchCache.h"
#include "tests/search/RecordingRow.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Objects passed to deleteLater() normally die only when control returns to the event loop, which
// a test function does not reach between two statements. A null receiver with this one event type
// destroys all objects awaiting deletion in the calling thread, so a test can look at what a row's
// destruction left behind.
void flushDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the mouse releases that reach a widget.
class ReleaseCounter : public QObject
{
public:
    // Grows by one per release seen by the filter and is never reset, so a test that wants a fresh
    // count makes a new counter.
    int releases = 0;

protected:
    // Counts and then hands the event to the base filter, which returns false. The watched widget
    // therefore still receives the release; returning true here would swallow it and change the
    // behaviour under test.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return QObject::eventFilter(watched, event);
    }
};

// A page with one tab showing `count` recording rows, named row1, row2, ...
struct RowsOnAPage
{
    // The order matters: the hits must be cached before fillWindow() can build rows from them, and
    // the row kind is given the address of the log, to which the rows write their calls.
    explicit RowsOnAPage(int count, int siteType = Search::SiteYouTube)
        : page(siteType)
        , tab(page.addTab(QStringLiteral("Videos")))
    {
        QJsonArray hits;
        for (int i = 0; i < count; ++i)
            hits.append(QJsonObject{{"title", QStringLiteral("Hit %1").arg(i + 1)}});
        page.cacheHits(tab, hits, QStringLiteral("Videos"));
        page.fillWindow(tab, RecordingRow::kind(&log));
        // Drops what the rows recorded while they were built, so a test sees an empty log until it
        // calls a row itself.
        log.clear();
    }

    // The cast is unchecked. It holds because fillWindow() above built the tab's rows with the
    // recording kind; an index without a row must not be used.
    RecordingRow *row(int index) const { return static_cast<RecordingRow *>(SearchPageFixture::rowAt(tab, index)); }
    // Hands out the page's own record by reference, not a copy, so a test can both read what the
    // rows wrote and plant a value such as webviewHost before it acts.
    BaseSearchItemObject::BaseItemParam &shared() const { return *page.itemParam(); }
    // Asks each row of the tab, not just the two that took part, so a lock left behind on an
    // unexpected row is found as well.
    bool anyLockHeld() const
    {
        for (int index = 0; index < tab->list->count(); ++index)
            if (row(index)->lockHeld)
                return true;
        return false;
    }

    // Declared before the page on purpose. Members are destroyed in reverse order, so the log
    // outlives the page and its rows, which hold its address and may still record a call while
    // they go.
    QStringList log;
    SearchPageFixture page;
    SearchCache *tab;
};

} // namespace

class TestSearchItemRow : public QObject
{
    Q_OBJECT

private:
    QStringList m_scripts;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // The bridge has to exist before its instance is connected below. Each script it wants to
        // run is then kept as "page: script", which lets one comparison check both the target page
        // and the text.
        WebBridge::initWebBridge(this);
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this,
                [this](int page, const QString &script) { m_scripts << QStringLiteral("%1: %2").arg(page).arg(script); });
    }

    // The bridge is shared by all tests of the class, so scripts of an earlier test or data row
    // would otherwise be counted in the next one.
    void init() { m_scripts.clear(); }
    void cleanup() { flushDeferredDeletions(); }

    // The expected state is a sum of bits: 1 parsing, 2 failed, 4 success, 8 banner, 16 player.
    // The first three replace one another, the last two stand alone. Example: "parsing", "player",
    // "none" goes 1, then 17, then 16, because "none" without the player clears the parse bits
    // only.
    void detailBits_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<int>("state");

        QTest::newRow("parsing replaces success") << QStringList{"success", "parsing"} << 1;
        QTest::newRow("parsing off leaves no parse bit") << QStringList{"success", "parsing", "-parsing"} << 0;
        QTest::newRow("failed replaces parsing") << QStringList{"parsing", "failed"} << 2;
        QTest::newRow("success replaces failed") << QStringList{"failed", "success"} << 4;
        // Switching off a bit that is not set must leave the others alone: success gives 4,
        // clearing failed removes bit 2 only, and 4 remains.
        QTest::newRow("clearing another parse bit") << QStringList{"success", "-failed"} << 4;
        QTest::newRow("none keeps the player") << QStringList{"parsing", "player", "none"} << 16;
        QTest::newRow("none with the player") << QStringList{"parsing", "player", "none+player"} << 0;
        QTest::newRow("the banner survives none") << QStringList{"ad", "player", "success", "none"} << 24;
        // The steps give 8, 24, 26 and finally 8: the last operation takes away the player's 16
        // and the failed bit's 2, while the banner is not part of "none".
        QTest::newRow("the banner survives none with player")
            << QStringList{"ad", "player", "failed", "none+player"} << 8;
        QTest::newRow("banner and player independent") << QStringList{"ad", "player", "-ad", "parsing"} << 17;
        QTest::newRow("player off") << QStringList{"player", "success", "-player"} << 4;
    }

    void detailBits()
    {
        QFETCH(QStringList, operations);
        QFETCH(int, state);

        RowsOnAPage rows(1);
        RecordingRow *row = rows.row(0);
        QVERIFY(row->isDetailShowNone());
        // Building the row and asking its state may have recorded calls; the comparison below must
        // count the operations alone.
        row->calls.clear();
        // The keys have to match the operation names of the data table. A name missing here would
        // yield an empty std::function, and calling that throws instead of failing a comparison.
        const QMap<QString, std::function<void()>> apply{
            {"parsing", [row] { row->showParsing(true); }},
            {"-parsing", [row] { row->showParsing(false); }},
            {"failed", [row] { row->showParseFailed(true); }},
            {"-failed", [row] { row->showParseFailed(false); }},
            {"success", [row] { row->showParseSuccess(true); }},
            {"ad", [row] { row->showAd(true); }},
            {"-ad", [row] { row->showAd(false); }},
            {"player", [row] { row->showPlayer(true); }},
            {"-player", [row] { row->showPlayer(false); }},
            {"none", [row] { row->showNone(false); }},
            {"none+player", [row] { row->showNone(true); }},
        };
        for (const QString &operation : operations)
            apply.value(operation)();

        QCOMPARE(row->detailState, state);
        // One resizeItem per operation is expected, even where the state does not change, as with
        // "-failed" after "success". Two operations therefore expect exactly two entries and no
        // other call.
        QStringList resizes;
        for (int i = 0; i < operations.size(); ++i)
            resizes << QStringLiteral("resizeItem");
        QCOMPARE(row->calls, resizes);
        QCOMPARE(row->isDetailShowNone(), state == 0);
        QCOMPARE(row->isDetailShowParsing(), bool(state & 1));
        QCOMPARE(row->isDetailShowParseFailed(), bool(state & 2));
        QCOMPARE(row->isDetailShowParseSuccess(), bool(state & 4));
        QCOMPARE(row->isDetailShowAd(), bool(state & 8));
        QCOMPARE(row->isDetailShowPlayer(), bool(state & 16));
    }

    // Site types 2, 5 and 6 have heights of their own; the others listed, including the unknown
    // 1000, get 296.
    void playerHeight_data()
    {
        QTest::addColumn<int>("siteType");
        QTest::addColumn<int>("height");

        QTest::newRow("none") << 0 << 296;
        QTest::newRow("YouTube") << 1 << 296;
        QTest::newRow("4shared") << 2 << 152;
        QTest::newRow("Internet Archive") << 3 << 296;
        QTest::newRow("SoundCloud") << 4 << 296;
        QTest::newRow("Jamendo") << 5 << 100;
        QTest::newRow("Instagram") << 6 << 284;
        QTest::newRow("TikTok") << 7 << 296;
        QTest::newRow("unknown") << 1000 << 296;
    }

    void playerHeight()
    {
        QFETCH(int, siteType);
        QFETCH(int, height);
        // Built with null pointers instead of a page's objects, so the height has to follow from
        // the site type alone.
        RecordingRow row(siteType, nullptr, nullptr, nullptr);
        QCOMPARE(row.playerHeight(), height);
    }

    void onePlayingRow()
    {
        RowsOnAPage rows(2);
        RecordingRow *first = rows.row(0);
        RecordingRow *second = rows.row(1);

        // Nobody was playing yet, so there is nothing to stop and the call only enters the row in
        // the shared record.
        first->stopOtherPlaying();
        QVERIFY(rows.log.isEmpty());
        QCOMPARE(rows.shared().playingItem, first);

        // The playing row stops itself once and stays the playing row.
        first->stopOtherPlaying();
        QCOMPARE(rows.log, QStringList{"row1.stopPlaying"});
        QCOMPARE(rows.shared().playingItem, first);

        rows.log.clear();
        // The row recorded as playing is stopped, and only that one; the caller then takes its
        // place in the shared record. No row's lock may remain held afterwards.
        second->stopOtherPlaying();
        QCOMPARE(rows.log, QStringList{"row1.stopPlaying"});
        QCOMPARE(rows.shared().playingItem, second);
        QVERIFY(!rows.anyLockHeld());
    }

    void oneParsingRow()
    {
        RowsOnAPage rows(2);
        RecordingRow *first = rows.row(0);
        RecordingRow *second = rows.row(1);

        // Unlike the take-over of the playing row, a second call by the row that is already the
        // parsing row does nothing, so the log stays empty after both.
        first->stopOtherParsing();
        first->stopOtherParsing();
        QVERIFY(rows.log.isEmpty());
        QCOMPARE(rows.shared().parsingItem, first);

        // Brings the first row to 1 + 8 + 16 = 25. When the second row takes over, the parsing bit
        // alone goes and 24 remains, so a banner or a running preview survives the loss of the
        // parsing place.
        first->showParsing(true);
        first->showAd(true);
        first->showPlayer(true);
        rows.log.clear();
        second->stopOtherParsing();
        QCOMPARE(rows.log, (QStringList{"row1.stopParse", "row1.resizeItem"}));
        QCOMPARE(first->detailState, 8 | 16);
        QCOMPARE(rows.shared().parsingItem, second);
        QVERIFY(!rows.anyLockHeld());
    }

    // A row's own operations may start a take-over themselves: no take-over
    // holds the row's lock while it calls them.
    void takeOversNest()
    {
        RowsOnAPage rows(2);
        RecordingRow *first = rows.row(0);
        RecordingRow *second = rows.row(1);
        // Stopping the first row's preview makes it the parsing row.
        first->whenStopPlaying = [](RecordingRow *row) { row->stopOtherParsing(); };

        // The first call enters the row as the playing one. The second finds it recorded, stops it
        // and so runs the hook, which makes the same row the parsing row too.
        first->stopOtherPlaying();
        first->stopOtherPlaying();
        QCOMPARE(rows.shared().parsingItem, first);
        QCOMPARE(rows.shared().playingItem, first);
        rows.log.clear();
        // Both take-overs run in one call. The playing row is stopped first, and its hook asks for
        // the parsing place it already has, which logs nothing. Then the first row's parse is
        // stopped, and last the caller's own.
        second->stopAllDoing();
        QCOMPARE(rows.log, (QStringList{"row1.stopPlaying", "row1.stopParse", "row1.resizeItem", "row2.stopParse",
                                        "row2.resizeItem"}));
        QCOMPARE(rows.shared().parsingItem, second);
        QCOMPARE(rows.shared().playingItem, second);
        QVERIFY(!rows.anyLockHeld());
    }

    void stopAllDoingLeavesOnlyTheBanner()
    {
        RowsOnAPage rows(3);
        RecordingRow *parsing = rows.row(0);
        RecordingRow *playing = rows.row(1);
        RecordingRow *third = rows.row(2);
        parsing->stopOtherParsing();
        parsing->showParsing(true);
        playing->stopOtherPlaying();
        playing->showPlayer(true);
        // The caller starts with 8 + 4 + 16 = 28. After stopAllDoing() only the banner's 8 is
        // left, so its own parse result and player state are reset along with the other rows'
        // work.
        third->showAd(true);
        third->showParseSuccess(true);
        third->showPlayer(true);
        rows.log.clear();

        third->stopAllDoing();
        // The preview of the second row ends before the parse of the first, whatever their order
        // in the list, and the caller resets itself last.
        QCOMPARE(rows.log, (QStringList{"row2.stopPlaying", "row1.stopParse", "row1.resizeItem", "row3.stopParse",
                                        "row3.resizeItem"}));
        QCOMPARE(parsing->detailState, 0);
        QCOMPARE(third->detailState, 8);
        QCOMPARE(rows.shared().parsingItem, third);
        QCOMPARE(rows.shared().playingItem, third);

        // Without the shared record nothing happens.
        RecordingRow alone(1, nullptr, nullptr, nullptr);
        alone.showParsing(true);
        alone.calls.clear();
        // All three calls must return before touching the row itself: no call is recorded and the
        // parsing bit set above stays, so the state is still 1.
        alone.stopAllDoing();
        alone.stopOtherPlaying();
        alone.stopOtherParsing();
        QVERIFY(alone.calls.isEmpty());
        QCOMPARE(alone.detailState, 1);
    }

    // The bits are the detail state the row has when batch mode changes. The start value 16 | 1
    // means a preview and a parse at once; 4 | 8 means a parse result under a banner, neither of
    // which is work to be stopped.
    void batchMode_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("previewStopEndsParse");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("preview and parse end") << (16 | 1) << true << false
                                               << QStringList{"stopPlaying", "stopParse", "refreshBatchState"};
        // Here stopping the preview clears the parsing bit as a side effect. A row that had read
        // its bits beforehand would call stopParse for a parse that is already over.
        QTest::newRow("parse bit read after the preview stopped")
            << (16 | 1) << true << true << QStringList{"stopPlaying", "refreshBatchState"};
        QTest::newRow("parse only") << 1 << true << false << QStringList{"stopParse", "refreshBatchState"};
        QTest::newRow("parse result stays") << (4 | 8) << true << false << QStringList{"refreshBatchState"};
        QTest::newRow("leaving stops nothing") << (16 | 1) << false << false << QStringList{"refreshBatchState"};
    }

    void batchMode()
    {
        QFETCH(int, bits);
        QFETCH(bool, on);
        QFETCH(bool, previewStopEndsParse);
        QFETCH(QStringList, calls);

        RowsOnAPage rows(1);
        RecordingRow *row = rows.row(0);
        // Writes the bits straight into the state, so the combination is exact and does not depend
        // on the show functions.
        row->detailState = bits;
        if (previewStopEndsParse)
            row->whenStopPlaying = [](RecordingRow *self) { self->detailState &= ~1; };
        row->calls.clear();
        row->onBatchState(on);
        QCOMPARE(row->isBatchState(), on);
        // The base must switch the row's batch state before it stops anything, so this call is put
        // in front of each expected list with the value it was given.
        calls.prepend(on ? QStringLiteral("setBatchState(true)") : QStringLiteral("setBatchState(false)"));
        QCOMPARE(row->calls, calls);
    }

    void clicksInBatchMode_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("clicks");

        QTest::newRow("left in batch mode") << int(Qt::LeftButton) << true << 1;
        QTest::newRow("right in batch mode") << int(Qt::RightButton) << true << 0;
        QTest::newRow("left outside batch mode") << int(Qt::LeftButton) << false << 0;
    }

    // A bare release is sent without a press, so itemClicked has to come from the release itself.
    // The viewport must see exactly one release in each case: the row may react, but has to let
    // the event travel on to the list.
    void clicksInBatchMode()
    {
        QFETCH(int, button);
        QFETCH(bool, batch);
        QFETCH(int, clicks);

        RowsOnAPage rows(1);
        rows.page.resize(800, 400);
        rows.page.show();
        rows.page.setBatchMode(batch);
        RecordingRow *row = rows.row(0);
        row->calls.clear();
        // Made after the page and so destroyed before it; Qt drops a destroyed filter object from
        // the widgets it watched.
        ReleaseCounter counter;
        rows.tab->list->viewport()->installEventFilter(&counter);

        QTest::mouseRelease(row, Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(row->calls.count(QStringLiteral("itemClicked")), clicks);
        QCOMPARE(counter.releases, 1);
    }

    void destroyingARowClearsTheSharedRows()
    {
        RowsOnAPage rows(3);
        rows.row(0)->stopOtherParsing();
        rows.row(1)->stopOtherPlaying();
        // A QPointer turns null when its object is deleted, which is how the test can tell that
        // the view survived.
        QPointer<QWebEngineView> view = rows.page.webview();

        rows.tab->removeItem(true);
        flushDeferredDeletions();
        QVERIFY(!rows.shared().parsingItem);
        QVERIFY(!rows.shared().playingItem);
        QVERIFY(view);
        QVERIFY(!view->parent());
        QCOMPARE(rows.shared().webview, view);
        // The second row was the playing one, yet it neither held the view nor was recorded as its
        // host. Its end must therefore not send a stop script to the preview.
        QVERIFY(m_scripts.isEmpty());
    }

    // Whichever way a row came to hold the preview web view, the view
    // outlives the row, and the next preview can use it.
    void theWebViewOutlivesItsRow_data()
    {
        // The stop script is expected when the row is the recorded host, or holds the view, or
        // both. Only a row with neither tie must end without touching the preview.
        QTest::addColumn<bool>("recordedAsHost");
        QTest::addColumn<bool>("holdsView");
        QTest::addColumn<bool>("stopsPreview");

        QTest::newRow("host holding the view") << true << true << true;
        QTest::newRow("holding the view unrecorded") << false << true << true;
        QTest::newRow("recorded host, view moved on") << true << false << true;
        QTest::newRow("neither") << false << false << false;
    }

    void theWebViewOutlivesItsRow()
    {
        QFETCH(bool, recordedAsHost);
        QFETCH(bool, holdsView);
        QFETCH(bool, stopsPreview);

        RowsOnAPage rows(2);
        RecordingRow *doomed = rows.row(1);
        RecordingRow *other = rows.row(0);
        QPointer<QWebEngineView> view = rows.page.webview();
        // Guards the starting point: the shared view has its fixed size and is hidden before a row
        // takes it over.
        QCOMPARE(view->size(), QSize(688, 284));
        QVERIFY(view->isHidden());

        // The preview area is a container inside the row.
        auto *area = new QWidget(holdsView ? static_cast<QWidget *>(doomed) : other);
        (new QVBoxLayout(area))->addWidget(view);
        // A view taken from the destroyed row ends up without a parent; one that had already moved
        // to the other row has to stay exactly where it is.
        QWidget *areaOfOther = holdsView ? nullptr : area;
        if (recordedAsHost)
            rows.shared().webviewHost = doomed;
        doomed->stopOtherPlaying();

        rows.tab->removeItem(true);
        flushDeferredDeletions();
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), areaOfOther);
        QVERIFY(!rows.shared().webviewHost);
        QVERIFY(!rows.shared().playingItem);
        // Stopping the preview means sending an empty text to setVideoData, and it must happen
        // once, not once for each tie the row had to the view.
        QCOMPARE(m_scripts, stopsPreview ? QStringList{"33554432: window.setVideoData('')"} : QStringList());

        // The next preview, in the other row.
        m_scripts.clear();
        // The former container went away with its row, so the view needs a new one. In the
        // remaining cases it already sits inside the other row.
        if (holdsView)
            (new QVBoxLayout(new QWidget(other)))->addWidget(view);
        rows.shared().webviewHost = other;
        other->stopOtherPlaying();
        // The markup contains single quotes and is passed inside a single-quoted script argument,
        // so each of them must arrive escaped; otherwise the string would end at the first src.
        WebBridge::Instance()->playOnline(QStringLiteral("<iframe src='https://video.example/e/1'></iframe>"));
        QCOMPARE(m_scripts, QStringList{"33554432: window.setVideoData('<iframe src=\\'https://video.example/e/1\\'>"
                                        "</iframe>')"});
        QVERIFY(other->isAncestorOf(view));
        QCOMPARE(rows.shared().playingItem, other);
    }
};

SONGVANE_TEST_MAIN(TestSearchItemRow)
#include "tst_searchitemrow.moc"
