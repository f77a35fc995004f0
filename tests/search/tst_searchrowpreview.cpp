// The preview player of the result rows in a real window
// (SONGVANE_TEST_NEEDS_DISPLAY: the shared web view shows inside the playing
// row): play and stop of the standard and the post row, one playing row
// across rows and pages, the scroll that brings the preview into view, the
// picture post's button, the analytics, the post row's player text through
// the media proxy, and the shared web view outliving every row that hosted
// it. The scripts are seen on WebBridge::toRunJs and not run.
#include "browser/JsString.h"
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "engine/Search.h"
#include "search/items/ResultRowDownload.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <memory>

namespace {

// The number goes into title, link and player, so rows can be told apart. The duration 3:05
// returns as the suffix of the analytics event checked in playAndStop.
QJsonObject standardHit(int n)
{
    return QJsonObject{{"title", QStringLiteral("Clip %1").arg(n)},
                       {"url", QStringLiteral("https://www.youtube.com/watch?v=c%1").arg(n)},
                       {"duration", "3:05"},
                       {"bit", 2},
                       {"player", QStringLiteral("<iframe src=\"https://www.youtube.com/embed/c%1\"></iframe>").arg(n)}};
}

// The default bit 2 gives a video post and 4 a picture post, as postKindPictures checks by their
// badges. There is no duration here, and the post row's preview event has no suffix either.
QJsonObject postHit(int n, int bit = 2)
{
    return QJsonObject{{"title", QStringLiteral("Post %1").arg(n)},
                       {"url", QStringLiteral("https://www.instagram.com/p/p%1/").arg(n)},
                       {"bit", bit},
                       {"player", QStringLiteral("<video src=\"https://cdn.example/p%1.mp4\"></video>").arg(n)}};
}

// Numbers start at 1 while row indexes start at 0: row(0) shows hit 1, and row(7) of eight shows
// hit 8.
QJsonArray hits(int count, bool post)
{
    QJsonArray all;
    for (int n = 1; n <= count; ++n)
        all << (post ? postHit(n) : standardHit(n));
    return all;
}

// A shown search page of one tab.
struct Page
{
    // The hits have to be cached before fillWindow builds rows from them, and the rows have to
    // exist before they can take the shared record. A QVERIFY that fails in a constructor marks
    // the test as failed and leaves the constructor, but the caller still gets its Page and goes
    // on.
    Page(const QJsonArray &items, bool post, QSharedPointer<BaseSearchItemObject::BaseItemParam> shared = {})
        : fixture(post ? Search::SiteInstagram : Search::SiteYouTube)
        , tab(fixture.addTab(QStringLiteral("Videos")))
        , post(post)
    {
        fixture.resize(900, 500);
        fixture.cacheHits(tab, items, QStringLiteral("Videos"));
        fixture.fillWindow(tab, post ? insRowKind() : standardRowKind());
        // All pages share one record in the application.
        if (shared) {
            // The record comes from another page's fixture. With it, the rows of both pages read
            // and write the same playingItem and webviewHost, which lets a click on one page stop
            // a row on the other.
            for (int i = 0; i < tab->list->count(); ++i)
                row(i)->setWebview(shared);
        }
        fixture.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture));
    }
    BaseSearchItemObject *row(int index) const { return SearchPageFixture::rowAt(tab, index); }
    // The same button starts and stops: a click on the row that already plays ends its preview, so
    // tests call this twice to stop.
    void play(int index) const
    {
        QTest::mouseClick(row(index)->findChild<QPushButton *>(QStringLiteral("searchItemPlayBtn")), Qt::LeftButton);
    }
    // Declared before tab because members are initialised in declaration order and tab comes from
    // fixture.addTab(). Swapping the two would call addTab() on a fixture that is not yet
    // constructed.
    SearchPageFixture fixture;
    SearchCache *tab;
    bool post;
};

// QIcon has no comparison of its own, so both icons are rendered at 40 by 40 and compared pixel by
// pixel.
bool showsPicture(const BaseSearchItemObject *row, const QString &resource)
{
    const QIcon icon = row->findChild<QPushButton *>(QStringLiteral("searchItemPlayBtn"))->icon();
    return icon.pixmap(40, 40).toImage() == QIcon(resource).pixmap(40, 40).toImage();
}

// Builds the script expected from a row, quoted with the application's own JsString. An empty
// player gives the script a stopping row sends, so playScript(QString()) stands for "stop" in the
// tests below.
QString playScript(const QString &player)
{
    return QStringLiteral("window.setVideoData(%1)").arg(JsString::singleQuote(player));
}

} // namespace

// m_scripts and m_opened are filled by the two handlers set up in initTestCase and emptied by
// init(), which Qt Test calls before each test function and each of its data rows. The analytics
// events are not emptied there, so tests compare those against a count taken beforehand.
class TestSearchRowPreview : public QObject
{
    Q_OBJECT

private:
    QStringList m_scripts;
    QList<QUrl> m_opened;
    QTemporaryDir m_dir;

public slots:
    // A public slot on purpose: QDesktopServices calls it by name, so it has to be a slot, while a
    // private slot would be taken by Qt Test for a test function.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // A loopback address, so requests built from these origins stay on this machine.
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:9"));
        // Has to come before the disconnect below. That call returns false when it finds nothing
        // to remove, so the check passes only if the bridge has connected toRunJs to itself by
        // then.
        WebBridge::initWebBridge(nullptr);
        // The scripts are noted, not run: no page is made for them.
        QVERIFY(QObject::disconnect(WebBridge::Instance(), &WebBridge::toRunJs, WebBridge::Instance(), nullptr));
        // QCOMPARE returns from the lambda when it fails, so a script for another page fails the
        // running test and is not added to the list.
        connect(WebBridge::Instance(), &WebBridge::toRunJs, this, [this](int page, const QString &script) {
            QCOMPARE(page, WebBridge::kPlayerPageId);
            m_scripts << script;
        });
        // Takes over file links for the whole process, so a picture opened by a row ends up in
        // m_opened and not in a desktop viewer.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void cleanupTestCase()
    {
        // The handler refers to this test object, so it is removed before the object goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        Search::Instance()->stop();
    }

    void init()
    {
        m_scripts.clear();
        m_opened.clear();
    }

    // Objects released with deleteLater() are otherwise deleted only when control returns to an
    // event loop. The null receiver covers all objects of this thread, so rows left by one test do
    // not reach into the next.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void playAndStop_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("standard row") << false;
        QTest::newRow("post row") << true;
    }

    void playAndStop()
    {
        QFETCH(bool, post);
        Page page(hits(3, post), post);
        BaseSearchItemObject *row = page.row(0);
        // The standard row sends the duration with its event.
        const QString event = post ? QStringLiteral("search_result_preview") : QStringLiteral("search_result_preview_3:05");
        // Events of earlier tests may already be in the list, so the checks below look for a
        // growth of one and not for a total.
        const int events = analyticsEvents().count(event);
        page.play(0);
        QVERIFY(row->isDetailShowPlayer());
        QCOMPARE(row->itemParam->playingItem, row);
        // Two separate facts: playingItem is the row whose preview runs, webviewHost the row that
        // holds the shared web view. After a start both have to be the clicked row.
        QCOMPARE(row->itemParam->webviewHost, row);
        QWebEngineView *view = page.fixture.webview();
        QVERIFY(row->isAncestorOf(view));
        QCOMPARE(view->parentWidget()->objectName(), QStringLiteral("moviePlayerBlock"));
        QTRY_VERIFY(view->isVisible());
        QVERIFY(showsPicture(row, QStringLiteral(":/image/downloaded_stop@2x.png")));
        // Read from the row and not from the hit, because the post row's setPlayer can rewrite the
        // text for the media proxy. The member is declared per row class, hence the two casts.
        const QString player = post ? static_cast<SearchInsListItemWd *>(row)->player
                                    : static_cast<SearchListItemWd *>(row)->player;
        QVERIFY(!player.isEmpty());
        QCOMPARE(m_scripts.last(), playScript(player));
        QCOMPARE(analyticsEvents().count(event), events + 1);
        // The row grew by the preview.
        QCOMPARE(row->listItem->sizeHint().height(), 117 + row->playerHeight());

        m_scripts.clear();
        page.play(0);
        QVERIFY(!row->isDetailShowPlayer());
        // Stopping has to send exactly one script, the one with an empty player. The height then
        // falls back to the plain 117, and the event count stays where the start left it: a stop
        // is not reported.
        QCOMPARE(m_scripts, QStringList{playScript(QString())});
        QVERIFY(showsPicture(row, QStringLiteral(":/image/downloaded_play@2x.png")));
        QCOMPARE(row->listItem->sizeHint().height(), 117);
        QCOMPARE(analyticsEvents().count(event), events + 1);
    }

    // One row plays at a time, on one page or across pages.
    void oneRowPlays_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("otherPage");
        QTest::newRow("standard, same page") << false << false;
        QTest::newRow("standard, other page") << false << true;
        QTest::newRow("post, same page") << true << false;
        QTest::newRow("post to standard, other page") << true << true;
    }

    void oneRowPlays()
    {
        QFETCH(bool, post);
        QFETCH(bool, otherPage);
        Page first(hits(3, post), post);
        // Declared after first and therefore destroyed before it, while the page whose record and
        // web view it uses still exists.
        std::unique_ptr<Page> second;
        if (otherPage)
            second = std::make_unique<Page>(hits(2, false), false, first.fixture.itemParam());
        BaseSearchItemObject *a = first.row(0);
        BaseSearchItemObject *b = otherPage ? second->row(1) : first.row(2);
        first.play(0);
        // Drops the script of the first start, so the two counted below both come from the switch
        // between the rows.
        m_scripts.clear();
        if (otherPage)
            second->play(1);
        else
            first.play(2);
        QVERIFY(!a->isDetailShowPlayer());
        QVERIFY(showsPicture(a, QStringLiteral(":/image/downloaded_play@2x.png")));
        QVERIFY(b->isDetailShowPlayer());
        QVERIFY(showsPicture(b, QStringLiteral(":/image/downloaded_stop@2x.png")));
        QCOMPARE(a->itemParam->playingItem, b);
        // The view is reached through the first page's fixture, yet it has to sit inside b even
        // when b belongs to the other page.
        QVERIFY(b->isAncestorOf(first.fixture.webview()));
        // A stops, then B plays.
        QCOMPARE(m_scripts.size(), 2);
        QCOMPARE(m_scripts.first(), playScript(QString()));
        QVERIFY(m_scripts.last() != playScript(QString()));
    }

    // The standard row brings the row after it to the bottom of the view,
    // the last row itself; the post row makes itself visible.
    void scrollsThePreviewIntoView_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("atBottom"); // the row whose bottom meets the view's, -1: only visible
        // Eight rows have the indexes 0 to 7. Playing 0 or 3 brings 1 or 4 to the bottom edge; 7
        // has no row after it, so it is its own target.
        QTest::newRow("standard, first row") << false << 0 << 1;
        QTest::newRow("standard, middle row") << false << 3 << 4;
        QTest::newRow("standard, last row") << false << 7 << 7;
        QTest::newRow("post, middle row") << true << 5 << -1;
    }

    void scrollsThePreviewIntoView()
    {
        QFETCH(bool, post);
        QFETCH(int, index);
        QFETCH(int, atBottom);
        // Eight rows of at least 117 pixels make 936, more than the 500 of the window, so the list
        // really has to scroll for the later rows.
        Page page(hits(8, post), post);
        QListWidget *list = page.tab->list;
        list->scrollToTop();
        page.play(index);
        QCoreApplication::processEvents();
        // The played row's size hint has just grown and the list may still hold the old positions.
        // Laying out now makes the rectangles read below include the preview.
        list->doItemsLayout();
        const int viewHeight = list->viewport()->height();
        const QRect played = list->visualItemRect(page.row(index)->listItem);
        if (atBottom >= 0) {
            const QRect target = list->visualItemRect(list->item(atBottom));
            // QRect::bottom() is top + height - 1, so a view 400 high ends at 399. One pixel of
            // difference is allowed: 398, 399 and 400 would pass.
            QVERIFY2(qAbs(target.bottom() - (viewHeight - 1)) <= 1,
                     qPrintable(QStringLiteral("%1 against %2").arg(target.bottom()).arg(viewHeight)));
        } else {
            // The lower bound is loose, since a row with its preview may not fit the view. As
            // bottom is top + height - 1, the condition amounts to top <= viewHeight; the
            // intersection check below then rules out a row that starts just under the view.
            QVERIFY(played.top() >= 0 && played.bottom() < viewHeight + played.height());
            QVERIFY(list->viewport()->rect().intersects(played));
        }
        QVERIFY(list->viewport()->rect().intersects(played));
    }

    // A picture post opens its fetched picture or does nothing; it never
    // previews.
    void picturePost_data()
    {
        QTest::addColumn<bool>("fetched");
        QTest::newRow("fetched thumbnail") << true;
        QTest::newRow("no thumbnail") << false;
    }

    void picturePost()
    {
        QFETCH(bool, fetched);
        // Bit 4 makes this a picture post. The hit still carries a player text, so it is the row's
        // kind, not a missing player, that has to prevent the preview.
        Page page({postHit(1, 4)}, true);
        auto *row = static_cast<SearchInsListItemWd *>(page.row(0));
        QVERIFY(showsPicture(row, QStringLiteral(":/image/downloaded_photo@2x.png")));
        QVERIFY(row->findChild<QLabel *>(QStringLiteral("downloadBtnIcon"))->isHidden());
        const QString picture = m_dir.filePath(QStringLiteral("picture.jpg"));
        // Set by hand in place of a finished thumbnail fetch. The file is not written, because
        // just the address handed to openUrl is compared.
        row->localThumbnail = fetched ? picture : QString();
        // Counts by prefix, so an event with a duration suffix such as search_result_preview_3:05
        // would be noticed as well.
        const auto previews = [] {
            int count = 0;
            for (const QString &name : analyticsEvents())
                count += name.startsWith(QLatin1String("search_result_preview")) ? 1 : 0;
            return count;
        };
        const int events = previews();
        page.play(0);
        QCOMPARE(m_opened, fetched ? QList<QUrl>{QUrl::fromLocalFile(picture)} : QList<QUrl>{});
        QVERIFY(!row->isDetailShowPlayer());
        QVERIFY(m_scripts.isEmpty());
        QVERIFY(!row->isAncestorOf(page.fixture.webview()));
        QCOMPARE(previews(), events);
        // A stop keeps the photo look.
        row->stopPlaying();
        QVERIFY(showsPicture(row, QStringLiteral(":/image/downloaded_photo@2x.png")));
        QVERIFY(row->findChild<QLabel *>(QStringLiteral("downloadBtnIcon"))->isHidden());
    }

    void postKindPictures()
    {
        Page page({postHit(1, 2), postHit(2, 4)}, true);
        // The label's pixmap is compared as an image, pixel by pixel, against the resource for the
        // post's kind.
        const auto badge = [](BaseSearchItemObject *row) {
            return row->findChild<QLabel *>(QStringLiteral("searchItemTypeIcon"))->pixmap(Qt::ReturnByValue).toImage();
        };
        QCOMPARE(badge(page.row(0)), QPixmap(QStringLiteral(":/image/ins_video_sm@2x.png")).toImage());
        QCOMPARE(badge(page.row(1)), QPixmap(QStringLiteral(":/image/ins_picture_sm@2x.png")).toImage());
        QVERIFY(showsPicture(page.row(0), QStringLiteral(":/image/downloaded_play@2x.png")));
        QVERIFY(!page.row(0)->findChild<QLabel *>(QStringLiteral("downloadBtnIcon"))->isHidden());
    }

    // Batch mode and stopAllDoing end the preview.
    void batchModeStopsThePreview()
    {
        Page page(hits(2, false), false);
        page.play(0);
        m_scripts.clear();
        // Batch mode is set on the page and not on the row, so this also checks that it reaches a
        // playing row. The list was emptied just before, so exactly one stop script may appear.
        page.fixture.setBatchMode(true);
        QVERIFY(!page.row(0)->isDetailShowPlayer());
        QCOMPARE(m_scripts, QStringList{playScript(QString())});
    }

    // The shared web view outlives every row that hosted it: the row that
    // plays, the row that played before, of either kind, and the next
    // preview plays in it.
    void webViewOutlivesItsHost_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("stoppedFirst");
        QTest::newRow("standard, playing") << false << false;
        QTest::newRow("standard, played before") << false << true;
        QTest::newRow("post, playing") << true << false;
        QTest::newRow("post, played before") << true << true;
    }

    void webViewOutlivesItsHost()
    {
        QFETCH(bool, post);
        QFETCH(bool, stoppedFirst);
        Page page(hits(3, post), post);
        // While a row hosts the view, the view is a child widget inside it, and Qt deletes
        // children along with their parent. The row therefore has to give the view up before it
        // goes; this QPointer turns null if it does not.
        QPointer<QWebEngineView> view = page.fixture.webview();
        page.play(0);
        // The second click stops the preview, so the row that is deleted next is one that played
        // before and no longer plays.
        if (stoppedFirst)
            page.play(0);
        // Guards the row as well, so the test can prove that the row was really deleted and not
        // merely taken out of the list.
        QPointer<BaseSearchItemObject> host = page.row(0);
        // The window slides away from the row: it is deleted deferred.
        page.tab->removeItem(false);
        // processEvents() would not carry out a deleteLater() issued at this loop level, so the
        // deferred deletion is asked for by its event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!host);
        QVERIFY(view);
        // The shared record must not keep pointing at the deleted row, since the next start works
        // with the same record.
        QVERIFY(!page.fixture.itemParam()->webviewHost);
        m_scripts.clear();
        // The window has moved on, so index 0 is now a different row. It has to be able to take
        // the view over and play in it.
        BaseSearchItemObject *next = page.row(0);
        QVERIFY(next);
        page.play(0);
        QVERIFY(next->isDetailShowPlayer());
        QVERIFY(next->isAncestorOf(view));
        QTRY_VERIFY(view->isVisible());
        QVERIFY(!m_scripts.isEmpty());
        QVERIFY(m_scripts.last().startsWith(QLatin1String("window.setVideoData(")));
        QVERIFY(m_scripts.last() != playScript(QString()));
    }

    // A player text of a megabyte with quotes, backslashes and line breaks
    // reaches the page as it is.
    void bigPlayerTextArrivesIntact()
    {
        QString text;
        // Each part would damage a plain single-quoted literal: the quote ends it, a backslash
        // starts an escape, and line breaks may not stand inside it. U+2028 is there because older
        // JavaScript treats it as a line break too.
        const QString piece = QStringLiteral("<video poster='a\"b' src=\"x\\y\">\n</video>\r\n\u2028');alert(1);//");
        while (text.size() < 1024 * 1024)
            text += piece;
        Page page({standardHit(1)}, false);
        auto *row = static_cast<SearchListItemWd *>(page.row(0));
        row->setPlayer(text);
        page.play(0);
        QCOMPARE(m_scripts.size(), 1);
        const QString script = m_scripts.first();
        // A raw line feed would split the literal, so line breaks have to arrive in the script as
        // escapes.
        QVERIFY(!script.contains(QLatin1Char('\n')));
        QJSEngine engine;
        // A small window object replaces the page: its setVideoData keeps its argument. Evaluating
        // the script then undoes the quoting with a real JavaScript parser, and the received text
        // has to equal the original of over 1,048,576 characters.
        engine.evaluate(QStringLiteral("var received = null; var window = { setVideoData: function (d) { received = d; } };"));
        const QJSValue result = engine.evaluate(script);
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        QCOMPARE(engine.globalObject().property(QStringLiteral("received")).toString(), text);
    }

    void postPlayerThroughTheProxy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // %1: the proxy prefix
        // The sample names three addresses on two domains, one in the poster and two in the
        // sources. All three are expected to get the prefix, with the original address kept whole
        // behind it.
        const QString video = QStringLiteral(
            "<video poster=\"https://scontent.cdninstagram.com/p.jpg\"><source src=\"https://video.instagram.com/v.mp4\">"
            "<source src=\"https://video.instagram.com/w.webm\"></video>");
        QTest::newRow("poster and sources") << video
                                            << QStringLiteral(
                                                   "<video poster=\"%1https://scontent.cdninstagram.com/p.jpg\"><source "
                                                   "src=\"%1https://video.instagram.com/v.mp4\"><source "
                                                   "src=\"%1https://video.instagram.com/w.webm\"></video>");
        QTest::newRow("poster first") << QStringLiteral("poster=\"https://www.instagram.com/p.jpg\" source src=\"x\"")
                                      << QStringLiteral("poster=\"https://www.instagram.com/p.jpg\" source src=\"x\"");
        QTest::newRow("no domain") << QStringLiteral("<video poster=\"https://cdn.example/p.jpg\"></video>")
                                   << QStringLiteral("<video poster=\"https://cdn.example/p.jpg\"></video>");
        // The domain is matched with regard to case, so capitals leave the text as it was.
        QTest::newRow("domain in capitals") << QStringLiteral("<video poster=\"https://INSTAGRAM.COM/p.jpg\"></video>")
                                            << QStringLiteral("<video poster=\"https://INSTAGRAM.COM/p.jpg\"></video>");
        // The domain alone is not enough: without a poster attribute the video's address stays
        // direct.
        QTest::newRow("no poster") << QStringLiteral("<video src=\"https://www.instagram.com/v.mp4\"></video>")
                                   << QStringLiteral("<video src=\"https://www.instagram.com/v.mp4\"></video>");
        QTest::newRow("poster without quote") << QStringLiteral("<video poster=https://www.instagram.com/p.jpg>")
                                              << QStringLiteral("<video poster=https://www.instagram.com/p.jpg>");
        QTest::newRow("empty") << QString() << QString();
    }

    void postPlayerThroughTheProxy()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString prefix = ResultRowDownload::mediaProxyPrefix();
        QCOMPARE(prefix, Endpoints::origin(Endpoints::MediaProxy) + QLatin1Char('/'));
        // QString::arg() warns when a text has no place marker, so the unchanged cases skip it.
        // One call is enough for the first case, because arg() replaces all three occurrences of
        // the lowest marker.
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(prefix);
        Page page({postHit(1)}, true);
        auto *row = static_cast<SearchInsListItemWd *>(page.row(0));
        row->setPlayer(text);
        QCOMPARE(row->player, expected);
    }
};

SONGVANE_TEST_MAIN(TestSearchRowPreview)
#include "tst_searchrowpreview.moc"
