// The results header: its four faces and their heights, the keyword tabs
// read from the brand's source configuration and kept in step across
// headers, the channel and account tabs that rewrite the search link, the
// filter pill, the pictures it asks the search controller for, and the
// widths of its download buttons after a language change.
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/SouceInfo.h"
#include "core/StoragePath.h"
#include "engine/Search.h"
#include "search/page/SearchTitlesWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "tests/workspace/PlayerFixtures.h"
#include "workspace/player/PlayerWidget.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

// The name is the object name set in the UI. findChild returns null when no child carries it, and
// callers use the result unchecked, so renaming a widget in the header means renaming it here as
// well.
QPushButton *button(QWidget &header, const char *name)
{
    return header.findChild<QPushButton *>(QLatin1String(name));
}

QLabel *label(QWidget &header, const char *name)
{
    return header.findChild<QLabel *>(QLatin1String(name));
}

// The keyword tabs in their order, by their search type, with "*" after
// the checked one.
QStringList keywordTabs(SearchTitlesWd &header)
{
    QStringList tabs;
    QWidget *strip = header.findChild<QWidget *>(QStringLiteral("tabs_wd"));
    // The strip has no layout until tabs have been built, so a header that never got any reads as
    // an empty list.
    if (!strip->layout())
        return tabs;
    for (int i = 0; i < strip->layout()->count(); ++i) {
        // Reading through the layout gives the order on screen. Layout items without a widget,
        // such as spacers, yield null here and are left out of the list.
        auto *tab = qobject_cast<QPushButton *>(strip->layout()->itemAt(i)->widget());
        if (!tab)
            continue;
        // A tab whose search type is missing or empty adds an empty string, not nothing, so the
        // list still counts it. The broken configuration with a tab that is not an object relies
        // on this.
        tabs << tab->property("searchType").toString() + (tab->isChecked() ? QStringLiteral("*") : QString());
    }
    return tabs;
}

QPushButton *keywordTab(SearchTitlesWd &header, const QString &searchType)
{
    // This searches the strip's children, not its layout, and returns the first match or null. The
    // tests use the result unchecked, so they ask only for types the built tabs should hold.
    for (QPushButton *tab : header.findChild<QWidget *>(QStringLiteral("tabs_wd"))->findChildren<QPushButton *>()) {
        if (tab->property("searchType").toString() == searchType)
            return tab;
    }
    return nullptr;
}

// Every column of the picture has its own red value (its x modulo 256).
QImage columns(int width, int height)
{
    // The red value identifies a column only up to 255; column 300, for instance, has red 44 just
    // like column 44. Blue stays at 200 throughout, which tells picture from ground wherever the
    // column does not matter.
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, QColor(x % 256, 40, 200));
    return image;
}

// A picture in the thumbnail cache under the link, as if fetched before.
QString cachedPicture(const QString &name, const QImage &image)
{
    const QString link = QStringLiteral("http://127.0.0.1:9/%1.png").arg(name);
    // The file is found again by the link alone, so the header must be given exactly the string
    // returned here. Saving does not create folders; initTestCase has made the one needed.
    image.save(StoragePath::urlSnapshotPath(link));
    return link;
}

QImage shownImage(QLabel *shown)
{
    // A label without a pixmap gives a null image, which is how the tests recognise a cleared
    // picture.
    return shown->pixmap(Qt::ReturnByValue).toImage();
}

// Loads a source configuration of the test's own into the brand's table.
bool useSourceConfiguration(const QByteArray &json)
{
    // Being static, the folder outlives the call and is removed when the program ends. Later calls
    // write the same file again, and Truncate keeps the tail of a longer earlier configuration
    // from surviving.
    static QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("source_%1.json").arg(brandKey())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
        return false;
    // Closing flushes the buffered bytes to disk; the parser opens the file by itself and could
    // otherwise read an empty or partial one.
    file.close();
    // The table belongs to a shared instance, so this configuration stays in force for all headers
    // built later, until parse() is called without a folder.
    SouceInfo::instance()->parse(folder.path());
    return true;
}

// Clicks the tab twice on a header of that page type holding `link`; each
// click announces `key` with `expected`: twice, because the stored link is
// rewritten afresh each time.
void clickTabTwice(SearchTitlesWd::SEACH_PAGE_TYPE page, const QString &link, const QString &tab, const QString &key,
                   const QString &expected)
{
    SearchTitlesWd header;
    header.switchPage(page);
    // The link has to be stored before the clicks, since each click builds its announcement from
    // the stored one. A second result equal to the first shows that tab words do not pile up, as
    // in /videos/videos.
    header.setSearchUrl(link);
    QSignalSpy changes(&header, &SearchTitlesWd::sChannelSearchTypeChange);
    header.findChild<QPushButton *>(tab)->click();
    header.findChild<QPushButton *>(tab)->click();
    // A failing QCOMPARE returns only from this helper, not from the test that called it. A caller
    // with more steps to run must look at QTest::currentTestFailed() first.
    QCOMPARE(changes.count(), 2);
    for (const QList<QVariant> &change : changes) {
        QCOMPARE(change.at(0).toString(), key);
        QCOMPARE(change.at(1).toString(), expected);
    }
}

} // namespace

// Each test builds its own headers, but the search controller, the source table, the brand in
// jsInfo and the language are shared by the whole program. A test that replaces one of the last
// three puts it back, because later tests count on the usual values.
class TestSearchResultsHeader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        Search::Instance()->setDeliveryDelayMs(0);
        // The path of a sample link supplies the folder in which cachedPicture saves its images.
        // The file name in the link does not matter here, as only the directory part is created.
        QDir().mkpath(QFileInfo(StoragePath::urlSnapshotPath(QStringLiteral("http://127.0.0.1:9/x.png"))).path());
    }

    // ---- faces ----

    void heightsOfTheFaces()
    {
        SearchTitlesWd header;
        QCOMPARE(header.height(), 60);
        QVERIFY(!header.isShowVideoFilter());
        // The filter row doubles the height of the normal face, from 60 to 120.
        header.showVideoFilter(true);
        QCOMPARE(header.height(), 120);
        QVERIFY(header.isShowVideoFilter());
        // The filter row is still switched on while the other faces are visited. They have fixed
        // heights of their own, and the return to the normal face below gives 120 and not 60, so
        // the setting survives the page changes.
        header.switchPage(SearchTitlesWd::PLAYLIST_PAGE);
        QCOMPARE(header.height(), 122);
        QCOMPARE(header.findChild<QStackedWidget *>(QStringLiteral("stack_widget"))->currentIndex(), 1);
        header.switchPage(SearchTitlesWd::CHANNEL_PAGE);
        QCOMPARE(header.height(), 168);
        header.switchPage(SearchTitlesWd::ACCOUNT_PAGE);
        QCOMPARE(header.height(), 168);
        // Channel and account faces are both 168 high, so the height alone cannot show that the
        // page really changed; the name of the current page does.
        QCOMPARE(header.findChild<QStackedWidget *>(QStringLiteral("stack_widget"))->currentWidget()->objectName(),
                 QStringLiteral("account_search_page"));
        header.switchPage(SearchTitlesWd::NORMAL_PAGE);
        QCOMPARE(header.height(), 120);
        header.showVideoFilter(false);
        QCOMPARE(header.height(), 60);
    }

    void channelAndAccountTabIndexes()
    {
        SearchTitlesWd header;
        QVERIFY(button(header, "account_videos_btn")->isChecked());
        header.switchChannelTabIndex(1);
        QVERIFY(button(header, "channel_short_btn")->isChecked());
        // The channel has three tabs, indexes 0 to 2. Both 5 and -1 lie outside and must leave the
        // short tab checked, without clearing the group or falling back to the first tab.
        header.switchChannelTabIndex(5);
        header.switchChannelTabIndex(-1);
        QVERIFY(button(header, "channel_short_btn")->isChecked());
        QVERIFY(!button(header, "channel_video_btn")->isChecked());
        QVERIFY(!button(header, "channel_live_btn")->isChecked());
        header.switchAccountTabIndex(2);
        QVERIFY(button(header, "account_favorites_btn")->isChecked());
        QVERIFY(!button(header, "account_videos_btn")->isChecked());
        // Index 3 is the first one past the three account tabs, so the favorites tab chosen with
        // index 2 stays checked.
        header.switchAccountTabIndex(3);
        QVERIFY(button(header, "account_favorites_btn")->isChecked());
    }

    void downloadButtonsAndTheirEvents_data()
    {
        QTest::addColumn<QString>("name");
        // The number is cast to SEACH_PAGE_TYPE in the test, so these values must follow the
        // enum's order: normal 0, playlist 1, channel 2, account 3.
        QTest::addColumn<int>("face");
        QTest::addColumn<bool>("autoLoad");
        QTest::addColumn<QString>("event");
        QTest::newRow("normal") << "normal_batch_down" << 0 << false << "dl_batch_button_normal";
        QTest::newRow("playlist") << "playlist_batch_down" << 1 << true << "dl_batch_button_playlist";
        QTest::newRow("channel") << "channel_batch_down" << 2 << true << "dl_batch_button_channel";
        QTest::newRow("account") << "account_batch_down" << 3 << true << "dl_batch_button_account";
    }

    void downloadButtonsAndTheirEvents()
    {
        QFETCH(QString, name);
        QFETCH(int, face);
        QFETCH(bool, autoLoad);
        QFETCH(QString, event);
        SearchTitlesWd header;
        QSignalSpy batch(&header, &SearchTitlesWd::sShowBatchList);
        auto *download = header.findChild<QPushButton *>(name);
        // The event list may already hold entries from earlier rows, so the test remembers its
        // length and compares only what the click appended.
        const QStringList before = analyticsEvents();
        download->click();
        QCOMPARE(batch.count(), 1);
        QCOMPARE(batch.at(0).at(0).toBool(), autoLoad);
        QCOMPARE(analyticsEvents().mid(before.size()), QStringList{event});

        header.setBatchDownBtnEnable(SearchTitlesWd::SEACH_PAGE_TYPE(face), false);
        QVERIFY(!download->isEnabled());
        // Enabling the next face must not touch this button. The modulo wraps the last one round:
        // for the account, (3 + 1) % 4 is 0, the normal face.
        header.setBatchDownBtnEnable(SearchTitlesWd::SEACH_PAGE_TYPE((face + 1) % 4), true);
        QVERIFY(!download->isEnabled());
        header.setBatchDownBtnEnable(SearchTitlesWd::SEACH_PAGE_TYPE(face), true);
        QVERIFY(download->isEnabled());
    }

    // ---- keyword tabs ----

    void keywordTabsFromTheBrand_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("YouTube") << 1 << "Songvane" << QStringList{"Music", "Videos*", "Shorts"};
        QTest::newRow("TikTok") << 7 << "Songvane" << QStringList{"tiktok_videos*", "tiktok_live"};
        // A single tab without a star: the tab is built but not checked, so a header does not
        // check its first tab by itself.
        QTest::newRow("SoundCloud") << 4 << "Songvane" << QStringList{"Videos"};
        QTest::newRow("site 8") << 8 << "Songvane" << QStringList();
        QTest::newRow("unknown site") << 42 << "Songvane" << QStringList();
        // Same site as the first row but another brand, whose source configuration yields no
        // keyword tabs. The tabs therefore depend on brand and site together.
        QTest::newRow("Nuvotta") << 1 << "Nuvotta" << QStringList();
    }

    void keywordTabsFromTheBrand()
    {
        QFETCH(int, site);
        QFETCH(QString, brand);
        QFETCH(QStringList, tabs);
        // The brand is swapped only while the header is built and filled. It is restored before
        // the first comparison, because a failing QCOMPARE leaves the test at once and would carry
        // the foreign brand into the following tests.
        const QJsonObject saved = jsInfo;
        jsInfo.insert(QStringLiteral("appName"), brand);
        SearchTitlesWd header;
        header.createKeywordSearchTabs(site);
        jsInfo = saved;
        QCOMPARE(keywordTabs(header), tabs);
        for (QPushButton *tab : header.findChild<QWidget *>(QStringLiteral("tabs_wd"))->findChildren<QPushButton *>()) {
            QCOMPARE(tab->property("key").toString(), QStringLiteral("tabs"));
            QCOMPARE(tab->property("searchSiteType").toInt(), site);
            QVERIFY(tab->isCheckable());
        }
    }

    void keywordTabsRebuilt()
    {
        SearchTitlesWd header;
        header.createKeywordSearchTabs(1);
        header.createKeywordSearchTabs(7);
        // Widgets removed with deleteLater stay children until their deferred delete event is
        // delivered, which does not happen by itself while the test runs without an event loop.
        // Without this line the child count below could find the three old tabs beside the two new
        // ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(keywordTabs(header), (QStringList{"tiktok_videos*", "tiktok_live"}));
        QCOMPARE(header.findChild<QWidget *>(QStringLiteral("tabs_wd"))->findChildren<QPushButton *>().size(), 2);
        header.showTabs(false);
        // The header itself is not shown, so isVisible() would be false either way. isHidden()
        // reports whether the tab was hidden explicitly, which is what showTabs changes.
        QVERIFY(keywordTab(header, QStringLiteral("tiktok_live"))->isHidden());
        header.showTabs(true);
        QVERIFY(!keywordTab(header, QStringLiteral("tiktok_live"))->isHidden());
    }

    void pressingAKeywordTab()
    {
        SearchTitlesWd header;
        SearchTitlesWd other;
        SearchTitlesWd tiktok;
        header.createKeywordSearchTabs(1);
        other.createKeywordSearchTabs(1);
        tiktok.createKeywordSearchTabs(7);
        // The signal comes from the shared search controller, not from the header that was
        // clicked. This is how the second YouTube header learns of the change below.
        QSignalSpy changes(Search::Instance(), &Search::sChangeSearchType);

        // Videos is already the checked tab, yet pressing it still announces the search type and
        // opens the filter row, so the height goes from 60 to 120.
        keywordTab(header, QStringLiteral("Videos"))->click();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 1);
        QCOMPARE(changes.at(0).at(1).toString(), QStringLiteral("Videos"));
        QVERIFY(header.isShowVideoFilter());
        QCOMPARE(header.height(), 120);

        keywordTab(header, QStringLiteral("Music"))->click();
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(1).toString(), QStringLiteral("Music"));
        QVERIFY(!header.isShowVideoFilter());
        QCOMPARE(header.height(), 60);
        // Every header of the site checks the tab; another site's keeps its own.
        QCOMPARE(keywordTabs(other), (QStringList{"Music*", "Videos", "Shorts"}));
        QCOMPARE(keywordTabs(tiktok), (QStringList{"tiktok_videos*", "tiktok_live"}));

        // TikTok's videos are no YouTube videos: no filter row.
        keywordTab(tiktok, QStringLiteral("tiktok_live"))->click();
        QVERIFY(!tiktok.isShowVideoFilter());
        QCOMPARE(tiktok.height(), 60);

        // A header whose tabs were never built ignores the change.
        SearchTitlesWd bare;
        bare.onSearchTypeChange(1, QStringLiteral("Videos"));
        QVERIFY(keywordTabs(bare).isEmpty());
    }

    void brokenSourceConfigurations_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("site");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("keywordSerch missing") << QByteArray(R"([{"searchSiteType": 1}])") << 1 << QStringList();
        QTest::newRow("keywordSerch an object")
            << QByteArray(R"([{"searchSiteType": 1, "keywordSerch": {"key": "Videos"}}])") << 1 << QStringList();
        QTest::newRow("keywordSerch a text")
            << QByteArray(R"([{"searchSiteType": 1, "keywordSerch": "Videos"}])") << 1 << QStringList();
        // The number 7 still takes a place in the strip, as a tab with an empty search type. It
        // does not stop the valid entry after it from being read.
        QTest::newRow("tab not an object")
            << QByteArray(R"([{"searchSiteType": 1, "keywordSerch": [7, {"key": "Music", "name": "Music"}]}])") << 1
            << QStringList{"", "Music"};
        // The mere presence of isCheck marks the tab, whatever its value: A is checked although it
        // says false, while B, which lacks the key, is not.
        QTest::newRow("isCheck false still marks")
            << QByteArray(R"([{"searchSiteType": 1, "keywordSerch": [{"key": "A", "isCheck": false}, {"key": "B"}]}])")
            << 1 << QStringList{"A*", "B"};
        // The site must be a JSON number. The text "1" is not converted, so no entry matches site
        // 1 and no tab is built.
        QTest::newRow("searchSiteType a text")
            << QByteArray(R"([{"searchSiteType": "1", "keywordSerch": [{"key": "A"}]}])") << 1 << QStringList();
        QTest::newRow("not an array") << QByteArray(R"({"searchSiteType": 1})") << 1 << QStringList();
        QTest::newRow("not JSON") << QByteArray("[{") << 1 << QStringList();
    }

    void brokenSourceConfigurations()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, site);
        QFETCH(QStringList, tabs);
        QVERIFY(useSourceConfiguration(json));
        SearchTitlesWd header;
        header.createKeywordSearchTabs(site);
        // Calling parse() without a folder loads the usual table again. It comes before the
        // comparison because a failing QCOMPARE would leave the test and keep the broken table for
        // the tests that follow.
        SouceInfo::instance()->parse();
        QCOMPARE(keywordTabs(header), tabs);
    }

    // ---- channel and account tabs ----

    void channelTabs_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString c = QStringLiteral("https://www.youtube.com");
        QTest::newRow("live on a bare handle") << c + "/@name" << "channel_live_btn" << "yt_channel_streams"
                                               << c + "/@name/streams";
        // Only a whole last path segment counts as a tab word. The handle @myvideos contains
        // "videos" and must come through unchanged while /videos after it becomes /shorts.
        QTest::newRow("handle holding a tab word")
            << c + "/@myvideos/videos" << "channel_short_btn" << "yt_channel_shorts" << c + "/@myvideos/shorts";
        QTest::newRow("trailing slash") << c + "/@name/" << "channel_video_btn" << "yt_channel_videos"
                                        << c + "/@name/videos";
        // The four marker rows cover both spellings, each with and without a slash before the
        // ampersand. The marker goes first, then a tab word at the end is replaced; otherwise
        // /streams in the next row would not be at the end and the result would hold two tab
        // words.
        QTest::newRow("/&corvantissearch=1") << c + "/@name/&corvantissearch=1" << "channel_video_btn"
                                             << "yt_channel_videos" << c + "/@name/videos";
        QTest::newRow("/&CorvantisSearch=1") << c + "/@name/streams/&CorvantisSearch=1" << "channel_short_btn"
                                             << "yt_channel_shorts" << c + "/@name/shorts";
        QTest::newRow("&corvantissearch=1") << c + "/@name/shorts&corvantissearch=1" << "channel_live_btn"
                                            << "yt_channel_streams" << c + "/@name/streams";
        QTest::newRow("&CorvantisSearch=1") << c + "/channel/UC123/videos&CorvantisSearch=1" << "channel_live_btn"
                                            << "yt_channel_streams" << c + "/channel/UC123/streams";
        // An empty link is not refused; the result is just the tab's path.
        QTest::newRow("empty") << "" << "channel_video_btn" << "yt_channel_videos" << "/videos";
        QTest::newRow("no slash") << "@name" << "channel_short_btn" << "yt_channel_shorts" << "@name/shorts";
        // Backslashes are neither turned into slashes nor taken as separators; the tab's path is
        // appended with a forward slash.
        QTest::newRow("backslashes") << "https:\\\\www.youtube.com\\@name" << "channel_live_btn"
                                     << "yt_channel_streams" << "https:\\\\www.youtube.com\\@name/streams";
    }

    void channelTabs()
    {
        QFETCH(QString, link);
        QFETCH(QString, tab);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        clickTabTwice(SearchTitlesWd::CHANNEL_PAGE, link, tab, key, expected);
        // The helper's failed comparisons do not end this function, so it has to stop here itself.
        if (QTest::currentTestFailed())
            return;
        // The static function must give, from the original link and the key alone, the same
        // address that the clicks announced.
        QCOMPARE(SearchTitlesWd::channelTabUrl(link, key), expected);
    }

    void accountTabs_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString t = QStringLiteral("https://www.tiktok.com");
        // The tab's path belongs before the query: /@name?lang=en turns into /@name/like?lang=en.
        // The marker at the end of the query is dropped while the language stays.
        QTest::newRow("liked, language and marker") << t + "/@name?lang=en&CorvantisSearch=1" << "account_liked_btn"
                                                    << "tiktok_account_liked" << t + "/@name/like?lang=en";
        QTest::newRow("videos, trailing slash") << t + "/@name/" << "account_videos_btn" << "tiktok_account_videos"
                                                << t + "/@name/videos";
        // A tab word already there is replaced, not extended, so the result is /@name/favorites
        // and not /@name/like/favorites.
        QTest::newRow("favorites over liked") << t + "/@name/like" << "account_favorites_btn"
                                              << "tiktok_account_favorites" << t + "/@name/favorites";
        QTest::newRow("videos over favorites, language")
            << t + "/@name/favorites?lang=de" << "account_videos_btn" << "tiktok_account_videos"
            << t + "/@name/videos?lang=de";
        QTest::newRow("/&corvantissearch=1") << t + "/@name/videos/&corvantissearch=1" << "account_liked_btn"
                                             << "tiktok_account_liked" << t + "/@name/like";
        QTest::newRow("empty") << "" << "account_liked_btn" << "tiktok_account_liked" << "/like";
        QTest::newRow("no slash") << "@name" << "account_favorites_btn" << "tiktok_account_favorites"
                                  << "@name/favorites";
        QTest::newRow("backslashes") << "https:\\\\www.tiktok.com\\@name?lang=en" << "account_liked_btn"
                                     << "tiktok_account_liked" << "https:\\\\www.tiktok.com\\@name/like?lang=en";
    }

    void accountTabs()
    {
        QFETCH(QString, link);
        QFETCH(QString, tab);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        clickTabTwice(SearchTitlesWd::ACCOUNT_PAGE, link, tab, key, expected);
    }

    void accountTabCheckedAMomentLater()
    {
        SearchTitlesWd header;
        header.setSearchUrl(QStringLiteral("https://www.tiktok.com/@name"));
        QPushButton *liked = button(header, "account_liked_btn");
        QSignalSpy changes(&header, &SearchTitlesWd::sChannelSearchTypeChange);
        // The slot is called directly, so the button does not check itself as it would on a real
        // click. The announcement is made within the call, but the check follows only once the
        // event loop runs, which QTRY_VERIFY sees to.
        header.onAccountSearchTypeClicked(liked);
        QCOMPARE(changes.count(), 1);
        QVERIFY(!liked->isChecked());
        QTRY_VERIFY(liked->isChecked());
        QVERIFY(!button(header, "account_videos_btn")->isChecked());
    }

    void modifyUrl()
    {
        // The path goes in before the first ?lang= and everything from there on is kept, even a
        // second ?lang=.
        QCOMPARE(SearchTitlesWd::modifyUrl(QStringLiteral("a/@n?lang=en?lang=de"), QStringLiteral("/like")),
                 QStringLiteral("a/@n/like?lang=en?lang=de"));
        // The search for ?lang= is case sensitive. With ?Lang=en no place is found, so the path
        // lands at the very end, after the query.
        QCOMPARE(SearchTitlesWd::modifyUrl(QStringLiteral("a/@n?Lang=en"), QStringLiteral("/like")),
                 QStringLiteral("a/@n?Lang=en/like"));
    }

    // ---- filter pill ----

    void filterPill()
    {
        SearchTitlesWd header;
        header.showVideoFilter(true);
        QWidget *pill = header.findChild<QWidget *>(QStringLiteral("filter_btn"));
        QLabel *icon = label(header, "filterIcon");
        QLabel *text = label(header, "normal_filter_text");
        QCOMPARE(text->text(), QStringLiteral("Filters"));
        // Icon and text lie on top of the pill. If they took mouse events themselves, a press on
        // them would not arrive at the pill as its own.
        QVERIFY(icon->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(text->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QImage normal = QPixmap(QStringLiteral(":/image/filter_n.png")).toImage();
        const QImage hover = QPixmap(QStringLiteral(":/image/filter_h_songvane.png")).toImage();
        // Two null images compare equal, so a missing resource could let the icon comparisons
        // below pass without any picture.
        QVERIFY(!normal.isNull());
        QVERIFY(!hover.isNull());
        QCOMPARE(shownImage(icon), normal);

        QSignalSpy shown(&header, &SearchTitlesWd::sShowFilterWd);
        QSignalSpy left(&header, &SearchTitlesWd::sFilterLeave);
        // The events are sent by hand because no real pointer moves over the pill. sendEvent
        // delivers them before it returns, so the results can be checked on the next line and the
        // event may live on the stack.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(pill, &enter);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shownImage(icon), hover);
        QVERIFY(text->styleSheet().contains(QLatin1String("rgba(28, 141, 252, 1)")));
        // A press asks for the filter panel again even though entering already did, so the count
        // rises to 2. Leaving, further down, must not raise it.
        QTest::mousePress(pill, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(shown.count(), 2);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(pill, &leave);
        QCOMPARE(left.count(), 1);
        QCOMPARE(shownImage(icon), normal);
        QVERIFY(!text->styleSheet().contains(QLatin1String("rgba(28, 141, 252, 1)")));
        QCOMPARE(shown.count(), 2);
    }

    // ---- pictures ----

    void playlistThumbnailPlacement_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("left");   // where the picture starts on the canvas
        QTest::addColumn<int>("firstColumn");  // the picture's column shown at x 0
        // The picture is centred on the 180 wide canvas: (180 - 90) / 2 = 45, leaving ground on
        // both sides.
        QTest::newRow("narrow, 90 x 100") << QSize(90, 100) << 45 << 0;
        // The same sum turns negative for a wide picture: (180 - 400) / 2 = -110. The first 110
        // columns are cut off, so column 110 appears at x 0.
        QTest::newRow("wide, 400 x 100") << QSize(400, 100) << -110 << 110;
        QTest::newRow("exact, 180 x 100") << QSize(180, 100) << 0 << 0;
    }

    void playlistThumbnailPlacement()
    {
        QFETCH(QSize, picture);
        QFETCH(int, left);
        QFETCH(int, firstColumn);
        const QImage canvas = SearchTitlesWd::playlistThumbnail(columns(picture.width(), picture.height()));
        QCOMPARE(canvas.size(), QSize(180, 100));
        const QColor ground(0xF5, 0xF6, 0xF7);
        if (left > 0) {
            // For the narrow picture these are x 44 and x 135, the columns just outside its 45 to
            // 134.
            QCOMPARE(canvas.pixelColor(left - 1, 50), ground);
            QCOMPARE(canvas.pixelColor(left + picture.width(), 50), ground);
            QCOMPARE(canvas.pixelColor(left + 1, 50).blue(), 200);
        } else {
            QCOMPARE(canvas.pixelColor(0, 50).blue(), 200);
            QCOMPARE(canvas.pixelColor(179, 50).blue(), 200);
            // Red equals the column number here because 110 is below 256. One step of tolerance
            // allows for rounding in the drawing.
            QVERIFY(qAbs(canvas.pixelColor(0, 50).red() - firstColumn) <= 1);
        }
        // A null picture gives a null result, not an empty canvas in the ground colour.
        QVERIFY(SearchTitlesWd::playlistThumbnail(QImage()).isNull());
    }

    void picturesOfTheThreeFaces()
    {
        SearchTitlesWd header;
        QLabel *playlist = label(header, "playlist_avatar");
        QLabel *channel = label(header, "channel_avatar");
        QLabel *account = label(header, "account_avatar");
        QSignalSpy arrived(Search::Instance(), &Search::sUpdateImage);

        header.updatePlaylistInfo(true, QStringLiteral("Harbour Songs"), cachedPicture("cover", columns(90, 100)),
                                  QStringLiteral("12"));
        // The placeholder until the picture comes.
        QVERIFY(!shownImage(playlist).isNull());
        QTRY_COMPARE(shownImage(playlist).size(), QSize(180, 100));
        // Column 44 is the last one of ground before the 90 wide picture starts at 45, so this
        // shows that the new picture is in place and centred.
        QTRY_COMPARE(shownImage(playlist).pixelColor(44, 50), QColor(0xF5, 0xF6, 0xF7));
        QCOMPARE(shownImage(playlist).pixelColor(46, 50).blue(), 200);
        // The id is read before the next picture is requested, so the last arrival is still the
        // playlist's. It is needed below to send pictures under the header's own ids.
        const int playlistId = arrived.last().at(0).toInt();

        QImage face(64, 64, QImage::Format_RGB32);
        // One flat colour makes the round cut easy to test: the corner must be transparent, and
        // the centre must keep the colour exactly.
        face.fill(QColor(10, 120, 30));
        header.updatePlaylistInfo(false, QStringLiteral("Channel"), cachedPicture("channel", face), QStringLiteral("3"));
        QTRY_COMPARE(shownImage(channel).size(), QSize(64, 64));
        QCOMPARE(shownImage(channel).pixelColor(0, 0).alpha(), 0);
        QCOMPARE(shownImage(channel).pixelColor(32, 32), QColor(10, 120, 30));
        const int channelId = arrived.last().at(0).toInt();

        face.fill(QColor(200, 20, 90));
        header.updateAccountInfo(QStringLiteral("Account"), cachedPicture("account", face), QStringLiteral("8"));
        QTRY_COMPARE(shownImage(account).pixelColor(32, 32), QColor(200, 20, 90));
        QCOMPARE(shownImage(account).pixelColor(0, 0).alpha(), 0);

        // Pictures asked for by others, empty pictures: nothing changes.
        const QImage before = shownImage(playlist);
        const QImage channelBefore = shownImage(channel);
        // The sum plus 1000 is larger than both remembered ids, so it stands for another widget's
        // request. -1 covers an id that was not handed out, and the remaining lines use the right
        // ids with empty pictures.
        emit Search::Instance()->sUpdateImage(playlistId + channelId + 1000, columns(400, 100));
        emit Search::Instance()->sUpdateImage(-1, columns(400, 100));
        emit Search::Instance()->sUpdateImage(playlistId, QImage());
        emit Search::Instance()->sUpdateImage(playlistId, QImage(0, 0, QImage::Format_RGB32));
        emit Search::Instance()->sUpdateImage(channelId, QImage());
        QCOMPARE(shownImage(playlist), before);
        QCOMPARE(shownImage(channel), channelBefore);

        // This clears the playlist and channel pictures but leaves the account's, so code that
        // resets a header must not expect the account picture to go as well.
        header.setDefaultPixmap();
        QVERIFY(shownImage(playlist).isNull());
        QVERIFY(shownImage(channel).isNull());
        QVERIFY(!shownImage(account).isNull());
    }

    void playlistTextsAndCount()
    {
        SearchTitlesWd header;
        QLabel *count = label(header, "playlist_video_cnt");
        QLabel *title = label(header, "playlist_title_text");
        // Asking for an id uses one up. If the update drew none in between, the next call returns
        // exactly one more; a picture request would make the gap larger.
        const int before = Search::Instance()->newCallbackId();
        header.updatePlaylistInfo(true, QStringLiteral("Only a title"), QString(), QString());
        QCOMPARE(Search::Instance()->newCallbackId(), before + 1);  // no picture asked for
        QVERIFY(count->isHidden());
        QCOMPARE(title->text(), QStringLiteral("Only a title"));

        // A later list with a count shows it again.
        header.updatePlaylistInfo(true, QStringLiteral("Second"), QString(), QStringLiteral("27"));
        QVERIFY(!count->isHidden());
        QCOMPARE(count->text(), QStringLiteral("27  videos"));

        const QString longTitle = QString(200, QLatin1Char('w'));
        header.updatePlaylistInfo(false, longTitle, QString(), QString());
        QLabel *channelTitle = label(header, "channel_title_text");
        // The 200 letters do not fit, so the label holds a shortened text with an ellipsis and the
        // tooltip keeps the whole title.
        QVERIFY(channelTitle->text().contains(QChar(0x2026)));
        QVERIFY(channelTitle->toolTip().contains(longTitle));
        QVERIFY(label(header, "channel_video_cnt")->isHidden());
        header.updatePlaylistInfo(false, longTitle, QString(), QStringLiteral("4"));
        QVERIFY(!label(header, "channel_video_cnt")->isHidden());

        header.updateAccountInfo(QStringLiteral("Account"), QString(), QString());
        // Unlike the playlist and channel faces, the account face keeps its count label when the
        // count is empty, leaving only the two spaces and the word.
        QVERIFY(!label(header, "account_video_cnt")->isHidden());
        QCOMPARE(label(header, "account_video_cnt")->text(), QStringLiteral("  videos"));
    }

    // Each player bar takes the picture signal over from every receiver
    // connected before it; the header asks later.
    void headerBuiltBeforeThePlayerBars()
    {
        // The backend must be in place before the first PlayerWidget is built, so that the bars
        // run on the fake one.
        FakePlayerBackend::install();
        SearchTitlesWd header;
        {
            PlayerWidget first;
            PlayerWidget second;
            header.updatePlaylistInfo(true, QStringLiteral("After the bars"),
                                      cachedPicture("after-bars", columns(180, 100)), QStringLiteral("1"));
            // The wait sits inside the block because both bars must still exist when the picture
            // arrives; after the block they would be gone and their takeover of the signal
            // untested.
            QTRY_COMPARE(shownImage(label(header, "playlist_avatar")).size(), QSize(180, 100));
            QTRY_VERIFY(shownImage(label(header, "playlist_avatar")).pixelColor(179, 50).blue() == 200);
        }
    }

    // ---- language ----

    void languageChange()
    {
        SearchTitlesWd header;
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        // Work queued by the language change has to run before texts and widths are read.
        QCoreApplication::processEvents();
        struct Expected { const char *name; int width; } rules[] = {
            {"normal_batch_down", 125}, {"channel_batch_down", 159}, {"playlist_batch_down", 159}};
        for (const Expected &rule : rules) {
            QPushButton *download = button(header, rule.name);
            const int text = format_text_width(download->text(), download->font());
            // The given width is a minimum that longer text exceeds with 16 pixels to spare. With
            // 125, a text of 120 or exactly 125 gives 125, and one of 140 gives 156. Equal minimum
            // and maximum mean that the button is fixed at that width.
            const int width = text > rule.width ? text + 16 : rule.width;
            QCOMPARE(download->minimumWidth(), width);
            QCOMPARE(download->maximumWidth(), width);
        }
        // The account button is not given a fixed width; its maximum stays at Qt's default.
        QCOMPARE(button(header, "account_batch_down")->maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(button(header, "channel_video_btn")->text(), QStringLiteral("Videos"));
        QCOMPARE(button(header, "channel_short_btn")->text(), QStringLiteral("Shorts"));
        QCOMPARE(button(header, "channel_live_btn")->text(), QStringLiteral("Live"));
        QCOMPARE(button(header, "account_liked_btn")->text(), QStringLiteral("Liked"));
        QCOMPARE(button(header, "account_favorites_btn")->text(), QStringLiteral("Favorites"));
        // The translator is shared, so the language goes back to English. The last check also
        // shows that an existing header follows a second change.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        QCOMPARE(button(header, "normal_batch_down")->text(), QStringLiteral("Bulk Download"));
    }
};

SONGVANE_TEST_MAIN(TestSearchResultsHeader)
#include "tst_searchresultsheader.moc"
