// The batch selection page: its rows filled from search hits (ordinary and
// post rows, bad hits included), the select-all button and the counter, the
// batch request "Download" hands to the download model (recorded at the
// model's request tap), rows of unknown kind and nothing checked, the
// thumbnails, and the rows' texts after a language change.
#include "core/Config.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/DataManage.h"
#include "engine/Search.h"
#include "search/page/BatchListInsItemWd.h"
#include "search/page/BatchListItemWd.h"
#include "search/page/BatchMidWd.h"
#include "search/page/BatchPage.h"
#include "search/page/BatchTitleWd.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/Button.h"
#include "widgets/StdIconDropdown.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// One call of the request tap, copied so that a test can check it after the page's call has
// returned.
struct Request
{
    // The flags are kept as the tap got them; download() expects both to be true for a batch.
    bool batch;
    QJsonObject body;
    bool ball;
};

// The values are all strings, the view count too, because rowTexts() shows that a row ignores a
// number there. There is no "bit" key, so a row made from this hit reports bit 0. The default link
// gives a hit that can be downloaded; pass an empty one for a row that must be left out.
QJsonObject videoHit(const QString &title, const QString &url = QStringLiteral("https://www.example.org/watch?v=1"))
{
    return QJsonObject{{"title", title},       {"publishedAt", "1 day ago"}, {"viewCount", "5"},
                       {"thumbnail", QString()}, {"url", url},                 {"duration", "03:25"}};
}

// The title carries the bit, so bit 4 gives "post 4", which postBadge() and languageChange()
// compare with.
QJsonObject postHit(int bit, const QString &url, const QJsonObject &downloadInfo = QJsonObject())
{
    QJsonObject hit{{"title", QStringLiteral("post %1").arg(bit)},
                    {"publishedAt", "2 days ago"},
                    {"url", url},
                    {"duration", "00:12"},
                    {"bit", bit}};
    // With the default argument both keys are missing, not present and empty. The photo rows
    // without a media link in download_data() depend on that difference.
    if (!downloadInfo.isEmpty()) {
        hit.insert(QStringLiteral("isParsed"), true);
        hit.insert(QStringLiteral("download_info"), downloadInfo);
    }
    return hit;
}

// The order of the links is kept, and it matters: of a photo post's images the last one is
// expected in the request.
QJsonArray urls(const QStringList &links)
{
    QJsonArray entries;
    for (const QString &link : links)
        entries.append(QJsonObject{{"url", link}});
    return entries;
}

// Searches the whole tree below the widget by object name. Callers use the result without a null
// check, so the name must exist there.
QLabel *label(QWidget *widget, const char *name)
{
    return widget->findChild<QLabel *>(QLatin1String(name));
}

// The rows' checkboxes share one object name, so the search starts at the row's own widget. The
// row must be below rowCount().
QPushButton *rowBox(BatchPage &page, int row)
{
    return page.rowWidget(row)->findChild<QPushButton *>(QStringLiteral("batchItemCheckbox"));
}

QPushButton *allButton(BatchPage &page)
{
    return page.findChild<QPushButton *>(QStringLiteral("batch_title_all_btn"));
}

// The text has the form "(ticked/rows)", for example "(2/3)".
QString counter(BatchPage &page)
{
    return label(&page, "batch_title_number_label")->text();
}

// QPixmap has no comparison of its own, so both sides become images and are compared by size and
// pixels. A scaled copy of the resource therefore does not match.
bool samePicture(const QPixmap &shown, const QString &resource)
{
    return shown.toImage() == QPixmap(resource).toImage();
}

// The time the toolbar reads in place of the real clock. It stands still within a test and is
// moved on by init() alone.
qint64 g_now = 0;

} // namespace

// The tests share two things, the recorded requests and the fake time, and init() renews both. The
// hooks set in initTestCase() are static or global, so they stay in force for all tests until
// cleanupTestCase() takes them out.
class TestBatchPage : public QObject
{
    Q_OBJECT

    QList<Request> m_requests;

private slots:
    void initTestCase()
    {
        StoragePath::Instance()->setAnnounceDelay(0);
        BatchTitleWd::setClock([] { return g_now; });
        // The check passes for any path, so the results don't depend on the disk of the machine
        // that runs the tests.
        set_free_space_check([](const QString &) { return true; });
        // Taken at the model's door: nothing is downloaded.
        DataManage::setRequestTap([this](bool batch, const QJsonObject &body, bool ball) {
            // The lambda holds this object's pointer, so the tap must be removed before the object
            // goes away; cleanupTestCase() does so.
            m_requests << Request{batch, body, ball};
            return true;
        });
    }

    // Passing an empty function in each case takes out what initTestCase() put in, the tap that
    // points to this object included.
    void cleanupTestCase()
    {
        DataManage::setRequestTap({});
        BatchTitleWd::setClock({});
        set_free_space_check({});
    }

    // Qt Test calls this before each test function and again before each of its data rows. A
    // request count of 1 therefore speaks of the current row alone, and the toolbar's clock is
    // 5000 further on than in the row before.
    void init()
    {
        m_requests.clear();
        g_now += 5000;
    }

    void form()
    {
        BatchPage page;
        page.show();
        // Sizes and positions are settled once the window is up, so the geometry is read after
        // this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.findChild<BatchTitleWd *>(QStringLiteral("batchTitleFrame"))->height(), 165);
        auto *mid = page.findChild<BatchMidWd *>(QStringLiteral("batchMidFrame"));
        QCOMPARE(mid->height(), 40);
        QCOMPARE(label(mid, "label")->text(), QStringLiteral("Selected"));
        QJsonArray hits{videoHit("a"), videoHit("b")};
        page.setData(&hits);
        auto *list = page.findChild<QListView *>(QStringLiteral("batchListView"));
        // The second row is measured because the first would start at 0 whatever its height. A top
        // of 78 equals one row height, so the rows follow each other without a gap.
        QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), 78);
        QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(), 78);

        // The toolbar's close buttons close the page.
        QSignalSpy closed(&page, &BatchPage::sClose);
        page.findChild<Button *>(QStringLiteral("batch_title_close_btn"))->click();
        QCOMPARE(closed.count(), 1);
    }

    // One long run in which each step starts from the ticks the step before left behind, so steps
    // can't be moved or dropped alone.
    void counterFollowsTheRows()
    {
        BatchPage page;
        QJsonArray none;
        page.setData(&none);
        QCOMPARE(page.rowCount(), 0);
        QCOMPARE(counter(page), QStringLiteral("(0/0)"));
        // A null pointer is accepted like an empty array, and the counter still has its two zeros.
        page.setData(nullptr);
        QCOMPARE(counter(page), QStringLiteral("(0/0)"));

        QJsonArray hits{videoHit("a"), videoHit("b"), videoHit("c")};
        page.setData(&hits);
        QCOMPARE(page.rowCount(), 3);
        QCOMPARE(counter(page), QStringLiteral("(0/3)"));

        // One click on select-all has to reach each row's checkbox as well as the counter.
        allButton(page)->click();
        for (int row = 0; row < 3; ++row)
            QVERIFY(rowBox(page, row)->isChecked());
        QCOMPARE(counter(page), QStringLiteral("(3/3)"));

        // One unticked: the others stay, select-all goes off.
        rowBox(page, 1)->click();
        QCOMPARE(counter(page), QStringLiteral("(2/3)"));
        QVERIFY(!allButton(page)->isChecked());
        // When select-all goes off because of one row, it must not untick the others; rows 0 and 2
        // show that it doesn't.
        QVERIFY(rowBox(page, 0)->isChecked());
        QVERIFY(!rowBox(page, 1)->isChecked());
        QVERIFY(rowBox(page, 2)->isChecked());

        // The last one ticked again: select-all comes back on by itself.
        rowBox(page, 1)->click();
        QCOMPARE(counter(page), QStringLiteral("(3/3)"));
        QVERIFY(allButton(page)->isChecked());

        // Select-all is on at this point, so the click clears the rows. Had it not come back on by
        // itself, the same click would tick them again.
        allButton(page)->click();
        QCOMPARE(counter(page), QStringLiteral("(0/3)"));
        for (int row = 0; row < 3; ++row)
            QVERIFY(!rowBox(page, row)->isChecked());

        // Leaves one row ticked and select-all off, a mixed state for the next click to start
        // from.
        rowBox(page, 2)->click();
        QCOMPARE(counter(page), QStringLiteral("(1/3)"));

        // New rows start unticked, and so does select-all.
        allButton(page)->click();
        // From one ticked row out of three the click ticks the rest and does not clear the one, so
        // the rows are replaced while select-all is on.
        QVERIFY(allButton(page)->isChecked());
        QJsonArray two{videoHit("d"), videoHit("e")};
        // The second call replaces the rows and does not add to them: the counter reads (0/2), not
        // (3/5).
        page.setData(&two);
        QCOMPARE(counter(page), QStringLiteral("(0/2)"));
        QVERIFY(!allButton(page)->isChecked());
        QVERIFY(!rowBox(page, 0)->isChecked());
    }

    void rowTexts_data()
    {
        // The column holds a QJsonValue, not an object, so that the last data row can pass a bare
        // string as a hit.
        QTest::addColumn<QJsonValue>("hit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("duration");

        // The views text joins two keys: viewCount "5" and publishedAt "1 day ago" give "5 views -
        // 1 day ago".
        QTest::newRow("ordinary") << QJsonValue(videoHit("Harbour song")) << "Harbour song"
                                  << "5 views - 1 day ago"
                                  << "03:25";
        QTest::newRow("separators") << QJsonValue(videoHit("../x/y \\ z:*")) << "../x/y \\ z:*"
                                    << "5 views - 1 day ago"
                                    << "03:25";
        // The line feed and the tab each show as a space, and the carriage return at the end
        // leaves nothing behind, so the label stays on one line.
        QTest::newRow("control characters, one line")
            << QJsonValue(videoHit(QStringLiteral("one\ntwo\tthree\r"))) << "one two three"
            << "5 views - 1 day ago"
            << "03:25";
        QTest::newRow("markup stays text") << QJsonValue(videoHit("<b>bold</b>")) << "<b>bold</b>"
                                           << "5 views - 1 day ago"
                                           << "03:25";
        // Each value has the wrong JSON type and is read as missing, not converted: the number 5
        // does not become "5". With count and date both empty, the views text shrinks to "views -"
        // without outer spaces. The string "4" does not count as a bit either, and rowTexts()
        // expects 0.
        QTest::newRow("mistyped keys") << QJsonValue(QJsonObject{{"title", 7},
                                                                 {"viewCount", 5},
                                                                 {"publishedAt", QJsonArray()},
                                                                 {"duration", true},
                                                                 {"bit", "4"}})
                                       << ""
                                       << "views -"
                                       << "";
        // A hit that is no object still takes up a row with empty texts, so row numbers keep
        // matching positions in the array.
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("hit")) << ""
                                       << "views -"
                                       << "";
    }

    void rowTexts()
    {
        QFETCH(QJsonValue, hit);
        QFETCH(QString, title);
        QFETCH(QString, views);
        QFETCH(QString, duration);
        BatchPage page;
        page.show();
        QJsonArray hits{hit};
        page.setData(&hits);
        QCOMPARE(page.rowCount(), 1);
        // The page was not switched to posts, so the cast must find the ordinary row type.
        auto *row = qobject_cast<BatchListItemWd *>(page.rowWidget(0));
        QVERIFY(row);
        QCOMPARE(label(row, "batchItemTitle")->text(), title);
        QCOMPARE(label(row, "batchItemViews")->text(), views);
        QCOMPARE(label(row, "batchItemDuration")->text(), duration);
        // text() returns the markup unchanged whether or not it is rendered, so this line is what
        // proves that tags are shown as text. QLabel's default format would detect "<b>bold</b>"
        // and draw it bold.
        QCOMPARE(label(row, "batchItemTitle")->textFormat(), Qt::PlainText);
        // Holds for the whole table: the hits have no bit, or have it as a string.
        QCOMPARE(row->bit(), 0);
    }

    // The row keeps two forms of its title: title() returns all 300 characters, while the label
    // shows a cut one. The page is up before the row is filled, so there is a real width to cut
    // to.
    void longTitleIsCut()
    {
        BatchPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QString title(300, QLatin1Char('w'));
        QJsonArray hits{videoHit(title)};
        page.setData(&hits);
        auto *row = qobject_cast<BatchListItemWd *>(page.rowWidget(0));
        QCOMPARE(row->title(), title);
        const QString shown = label(row, "batchItemTitle")->text();
        // 0x2026 is the single ellipsis character, not three dots. The size limit below makes sure
        // that the text was really shortened, from 300 characters to under 100.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.size() < 100);
        // The row keeps the list's width: no sideways scrolling.
        QVERIFY(row->minimumSizeHint().width() <= page.width());
        QVERIFY(row->width() <= page.width());

        // The whole title goes to the download.
        rowBox(page, 0)->click();
        // Calls the slot directly and passes by the toolbar. Type 3 asks for video, and an empty
        // path means the default folder.
        page.onDownload(3, QStringLiteral("720p"), QString());
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.at(0).body.value("url").toArray().at(0).toObject().value("checkedTitle").toString(),
                 title);
    }

    void postBadge_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("picture");
        // Bit 4 gets the photo picture; 2 and the unknown 9 both get the video one. This concerns
        // the badge alone: download_data() shows that posts of unknown kind are not downloaded.
        QTest::newRow("photo") << 4 << ":/image/ins_picture_sm@2x.png";
        QTest::newRow("video") << 2 << ":/image/ins_video_sm@2x.png";
        QTest::newRow("unknown") << 9 << ":/image/ins_video_sm@2x.png";
    }

    void postBadge()
    {
        QFETCH(int, bit);
        QFETCH(QString, picture);
        BatchPage page;
        // Set before setData(), because the page then builds post rows from the hits; the cast
        // below fails on an ordinary row.
        page.setIsInstagram(true);
        QJsonArray hits{postHit(bit, QStringLiteral("https://www.instagram.com/p/a/"))};
        page.setData(&hits);
        auto *row = qobject_cast<BatchListInsItemWd *>(page.rowWidget(0));
        QVERIFY(row);
        QVERIFY(samePicture(label(row, "bitTypeLabel")->pixmap(Qt::ReturnByValue), picture));
        QCOMPARE(label(row, "batchItemTitle")->text(), QStringLiteral("post %1").arg(bit));
        // A post row shows the date alone, without the count and the dash of an ordinary row.
        QCOMPARE(label(row, "batchItemViews")->text(), QStringLiteral("2 days ago"));
        QCOMPARE(row->duration(), QStringLiteral("00:12"));
    }

    // What "Download" hands over: each row's item, or nothing at all.
    void download_data()
    {
        QTest::addColumn<bool>("posts");
        QTest::addColumn<QJsonArray>("hits");
        // Row numbers to tick, not hits: {1} ticks the second row.
        QTest::addColumn<QList<int>>("checked");
        // The toolbar's type: in the ordinary rows below 1 gives music as mp3, 3 gives video as
        // mp4, and 5 gives nothing.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("path");
        // One line per item: type, ext, url, favicon.
        QTest::addColumn<QStringList>("items");

        const QString watch = QStringLiteral("https://www.example.org/watch?v=1");
        const QString favicon = QStringLiteral("https://www.example.org/favicon.ico");
        const QString post = QStringLiteral("https://www.instagram.com/p/abc/");
        const QString postIcon = QStringLiteral("https://www.instagram.com/favicon.ico");
        const QString media = QStringLiteral("https://cdn.example.net/a/photo.jpg");
        const QString mediaIcon = QStringLiteral("https://cdn.example.net/favicon.ico");

        QTest::newRow("video, default folder")
            << false << QJsonArray{videoHit("a", watch), videoHit("b", watch)} << QList<int>{1} << 3 << "1080p" << ""
            << QStringList{"video|mp4|" + watch + "|" + favicon};
        QTest::newRow("music, own folder")
            << false << QJsonArray{videoHit("a", watch), videoHit("b", watch)} << QList<int>{0, 1} << 1 << "320k"
            << "/tmp/music/" << QStringList{"music|mp3|" + watch + "|" + favicon, "music|mp3|" + watch + "|" + favicon};
        QTest::newRow("favicon needs a slash at or after index 9")
            << false << QJsonArray{videoHit("a", "http://a/b"), videoHit("b", "https://host")} << QList<int>{0, 1}
            << 3 << "720p" << "" << QStringList{"video|mp4|http://a/b|", "video|mp4|https://host|"};
        // Of the two images the second is sent, and the favicon comes from that media link's host,
        // not from the post's. The toolbar asks for video here, but the post's kind decides: the
        // item is an image with jpg.
        QTest::newRow("photo post downloads its last media link")
            << true
            << QJsonArray{postHit(4, post, QJsonObject{{"images", urls({"https://cdn.example.net/first.jpg", media})}})}
            << QList<int>{0} << 3 << "8640p" << "" << QStringList{"image|jpg|" + media + "|" + mediaIcon};
        // The toolbar asks for music, yet the item stays a video. Its link is the post's own; the
        // media link in the download info is not used.
        QTest::newRow("video post downloads the post")
            << true << QJsonArray{postHit(2, post, QJsonObject{{"videos", urls({media})}})} << QList<int>{0} << 1
            << "320k" << "" << QStringList{"video|mp4|" + post + "|" + postIcon};
        // Bits 0 and 7 drop out, so four ticked rows give two items. The second item comes from
        // row 3 and must have jpg, not the mp4 of the item before it.
        QTest::newRow("unknown kinds left out, the next row's extension its own")
            << true
            << QJsonArray{postHit(2, post), postHit(0, post), postHit(7, post),
                          postHit(4, post, QJsonObject{{"images", urls({media})}})}
            << QList<int>{0, 1, 2, 3} << 1 << "320k" << ""
            << QStringList{"video|mp4|" + post + "|" + postIcon, "image|jpg|" + media + "|" + mediaIcon};
        // Three ways of lacking an image link: no download info, an empty image list, and a list
        // under "videos" alone. Each such photo is dropped, and the video post after them is still
        // sent.
        QTest::newRow("photo without a media link left out")
            << true
            << QJsonArray{postHit(4, post), postHit(4, post, QJsonObject{{"images", QJsonArray()}}),
                          postHit(4, post, QJsonObject{{"videos", urls({media})}}), postHit(2, post)}
            << QList<int>{0, 1, 2, 3} << 3 << "720p" << "" << QStringList{"video|mp4|" + post + "|" + postIcon};
        QTest::newRow("row without a link left out")
            << false << QJsonArray{videoHit("a", QString()), videoHit("b", watch)} << QList<int>{0, 1} << 3 << "720p"
            << "" << QStringList{"video|mp4|" + watch + "|" + favicon};
        QTest::newRow("unknown toolbar type") << false << QJsonArray{videoHit("a", watch)} << QList<int>{0} << 5
                                              << "720p" << "" << QStringList();
        QTest::newRow("nothing checked") << false << QJsonArray{videoHit("a", watch), videoHit("b", watch)}
                                         << QList<int>() << 3 << "720p" << "" << QStringList();
        // Row 2 could be downloaded but is not ticked, so the page must not fall back on it when
        // the ticked rows yield nothing.
        QTest::newRow("only unknown kinds checked")
            << true << QJsonArray{postHit(0, post), postHit(5, post), postHit(4, post, QJsonObject{{"images", urls({media})}})}
            << QList<int>{0, 1} << 3 << "720p" << "" << QStringList();
        QTest::newRow("no rows") << false << QJsonArray() << QList<int>() << 3 << "720p" << "" << QStringList();
    }

    void download()
    {
        QFETCH(bool, posts);
        QFETCH(QJsonArray, hits);
        QFETCH(QList<int>, checked);
        QFETCH(int, type);
        QFETCH(QString, quality);
        QFETCH(QString, path);
        QFETCH(QStringList, items);

        BatchPage page;
        page.setIsInstagram(posts);
        page.setData(&hits);
        for (int row : checked)
            rowBox(page, row)->click();
        // The tap is called before onDownload() returns, so the recorded requests can be checked
        // straight away without waiting.
        page.onDownload(type, quality, path);

        if (items.isEmpty()) {
            // No {"url": []}, and so no ball for a download that is not there.
            QCOMPARE(m_requests.size(), 0);
            return;
        }
        // However many rows are ticked, they go out as one request with a list.
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(m_requests.at(0).batch);
        QVERIFY(m_requests.at(0).ball);
        const QJsonObject body = m_requests.at(0).body;
        QCOMPARE(body.keys(), QStringList{"url"});
        const QJsonArray sent = body.value("url").toArray();
        QCOMPARE(sent.size(), items.size());
        for (int i = 0; i < sent.size(); ++i) {
            const QJsonObject item = sent.at(i).toObject();
            const QStringList expected = items.at(i).split(QLatin1Char('|'));
            QCOMPARE(item.value("checkedType").toString(), expected.at(0));
            QCOMPARE(item.value("checkedExt").toString(), expected.at(1));
            QCOMPARE(item.value("checkedUrl").toString(), expected.at(2));
            QCOMPARE(item.value("checkedFavicon").toString(), expected.at(3));
            QCOMPARE(item.value("checkedQuality").toString(), quality);
            // The flag follows from the path: "/tmp/music/" gives true and is sent as the
            // location, while an empty path gives false and an empty location.
            QCOMPARE(item.value("needChangeLocation").toBool(), !path.isEmpty());
            QCOMPARE(item.value("checkedLocation").toString(), path);
            // Compared as a JSON value, because toBool() would return false for a missing key as
            // well.
            QCOMPARE(item.value("checkedNeedSubtitles"), QJsonValue(false));
            // The eight keys checked above plus the title, duration and thumbnail, which
            // downloadItemCarriesTheRow() checks. A key added to the item has to be counted here
            // too.
            QCOMPARE(item.keys().size(), 11);
        }
    }

    void downloadItemCarriesTheRow()
    {
        BatchPage page;
        QJsonObject hit = videoHit("Harbour song");
        // Only the text of the link is compared, so no picture has to exist behind it.
        hit.insert("thumbnail", "http://127.0.0.1:9/thumb.png");
        QJsonArray hits{hit};
        page.setData(&hits);
        rowBox(page, 0)->click();
        page.onDownload(1, QStringLiteral("128k"), QString());
        QCOMPARE(m_requests.size(), 1);
        const QJsonObject item = m_requests.at(0).body.value("url").toArray().at(0).toObject();
        QCOMPARE(item.value("checkedTitle").toString(), QStringLiteral("Harbour song"));
        QCOMPARE(item.value("checkedDuration").toString(), QStringLiteral("03:25"));
        QCOMPARE(item.value("checkedThumbnail").toString(), QStringLiteral("http://127.0.0.1:9/thumb.png"));
    }

    // "Download" in the toolbar on MP4 "Best": every row a video of 8640p.
    void toolbarDownload()
    {
        BatchPage page;
        QJsonArray hits{videoHit("a"), videoHit("b"), videoHit("c")};
        page.setData(&hits);
        // Ticks the three rows and takes the middle one out again, so the request must hold "a"
        // and "c", in row order.
        allButton(page)->click();
        rowBox(page, 1)->click();
        auto *formats = page.findChild<StdIconDropdown *>(QStringLiteral("fmtCombox"));
        formats->setCurrentIndex(1);
        // The format is set first, since this text belongs to the quality list that goes with it.
        // The row items below must have "8640p" in place of the word "Best".
        QCOMPARE(page.findChild<StdIconDropdown *>(QStringLiteral("qualityCombox"))->currentText(),
                 QStringLiteral("Best"));
        // Clicks the real button, so the way from the toolbar to the page's download is tested
        // too, unlike in download().
        page.findChild<Button *>(QStringLiteral("batch_title_download_btn"))->click();
        QCOMPARE(m_requests.size(), 1);
        const QJsonArray sent = m_requests.at(0).body.value("url").toArray();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject().value("checkedTitle").toString(), QStringLiteral("a"));
        QCOMPARE(sent.at(1).toObject().value("checkedTitle").toString(), QStringLiteral("c"));
        for (const QJsonValue &value : sent) {
            QCOMPARE(value.toObject().value("checkedType").toString(), QStringLiteral("video"));
            QCOMPARE(value.toObject().value("checkedExt").toString(), QStringLiteral("mp4"));
            QCOMPARE(value.toObject().value("checkedQuality").toString(), QStringLiteral("8640p"));
            QCOMPARE(value.toObject().value("needChangeLocation").toBool(), false);
        }
    }

    void thumbnail()
    {
        const QString link = QStringLiteral("http://127.0.0.1:9/batch-thumb.png");
        QImage picture(QSize(160, 90), QImage::Format_RGB32);
        picture.fill(QColor(20, 160, 90));
        // The picture is stored where the snapshot of this link is looked up, before setData()
        // asks for it, so no server is needed. PNG keeps colours exactly, which allows the exact
        // pixel comparison below.
        QVERIFY(picture.save(StoragePath::urlSnapshotPath(link)));

        BatchPage page;
        QJsonObject hit = videoHit("a");
        hit.insert("thumbnail", link);
        QJsonArray hits{hit, videoHit("b")};
        page.setData(&hits);
        QLabel *snapshot = label(page.rowWidget(0), "batchItemSnapshot");
        QLabel *other = label(page.rowWidget(1), "batchItemSnapshot");
        // The picture arrives later through the event loop, so the test waits up to five seconds
        // for its colour to show.
        QVERIFY(QTest::qWaitFor(
            [snapshot] { return snapshot->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5) == QColor(20, 160, 90); },
            5000));
        // The second hit has an empty thumbnail link and must keep the placeholder, even though
        // its neighbour got a picture.
        QVERIFY(samePicture(other->pixmap(Qt::ReturnByValue), QStringLiteral(":/image/downloading_picture.png")));

        // A picture for another request leaves the rows alone.
        QImage stranger(QSize(16, 16), QImage::Format_RGB32);
        stranger.fill(Qt::red);
        // A fresh callback id belongs to none of the rows, so this answer must be ignored by both
        // the filled row and the waiting one.
        emit Search::Instance()->sUpdateImage(Search::Instance()->newCallbackId(), stranger);
        QCOMPARE(snapshot->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(20, 160, 90));
        QVERIFY(samePicture(other->pixmap(Qt::ReturnByValue), QStringLiteral(":/image/downloading_picture.png")));
    }

    // A picture larger than the row is kept at the row's size; a PNG of
    // half a megabyte stating 12000 x 12000 pixels is refused unread, and its
    // row keeps the placeholder.
    void thumbnailsAreKeptSmall_data()
    {
        QTest::addColumn<bool>("posts");
        QTest::newRow("video rows") << false;
        QTest::newRow("post rows") << true;
    }

    void thumbnailsAreKeptSmall()
    {
        QFETCH(bool, posts);
        // Checked before any large file is written, as the memory limit below means nothing
        // without a reset peak.
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        // Each data row gets its own file names, such as "batch-large-video-rows.png", so the
        // second run can't be served a picture left by the first.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString largeLink = QStringLiteral("http://127.0.0.1:9/batch-large-%1.png").arg(tag);
        const QString wideLink = QStringLiteral("http://127.0.0.1:9/batch-wide-%1.png").arg(tag);
        QVERIFY(LargePng::writeTo(StoragePath::urlSnapshotPath(largeLink)));
        QImage wide(QSize(1600, 900), QImage::Format_RGB32);
        wide.fill(QColor(20, 160, 90));
        QVERIFY(wide.save(StoragePath::urlSnapshotPath(wideLink)));

        // Started after both files are written, so the memory used to make them is not counted as
        // the page's.
        PeakMemory peak;
        peak.start();
        BatchPage page;
        page.setIsInstagram(posts);
        QJsonObject large = posts ? postHit(2, QStringLiteral("https://www.instagram.com/p/a/")) : videoHit("a");
        large.insert("thumbnail", largeLink);
        QJsonObject shown = posts ? postHit(2, QStringLiteral("https://www.instagram.com/p/b/")) : videoHit("b");
        shown.insert("thumbnail", wideLink);
        // The loader serves the requests in turn: once the second row shows
        // its picture, the first one's answer has been given.
        QJsonArray hits{large, shown};
        page.setData(&hits);
        QLabel *largeSnapshot = label(page.rowWidget(0), "batchItemSnapshot");
        QLabel *snapshot = label(page.rowWidget(1), "batchItemSnapshot");
        QTRY_VERIFY(!samePicture(snapshot->pixmap(Qt::ReturnByValue), QStringLiteral(":/image/downloading_picture.png")));
        // Lets events still in the queue run before the memory and the first row are checked.
        QCoreApplication::processEvents();

        // Decoded at four bytes a pixel, 12000 x 12000 pixels would take about 549 MiB, far above
        // this limit of 64 MiB. The shift by 20 prints the growth in MiB.
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        const QPixmap kept = snapshot->pixmap(Qt::ReturnByValue);
        // The stored pixmap itself must have the label's size. Keeping 1600 x 900 and shrinking it
        // while painting would look the same but hold more memory in each row.
        QCOMPARE(kept.size(), snapshot->size());
        QCOMPARE(kept.toImage().pixelColor(5, 5), QColor(20, 160, 90));
        QVERIFY(samePicture(largeSnapshot->pixmap(Qt::ReturnByValue), QStringLiteral(":/image/downloading_picture.png")));
    }

    // The rows set their form again on a language change and show their
    // own texts at once, not the form's placeholders.
    void languageChange()
    {
        BatchPage page;
        page.show();
        QJsonArray hits{videoHit("Harbour song")};
        page.setData(&hits);
        // A second page is needed because ordinary rows and post rows are separate classes, and
        // each must restore its own texts.
        BatchPage posts;
        posts.setIsInstagram(true);
        posts.show();
        QJsonArray postHits{postHit(4, QStringLiteral("https://www.instagram.com/p/a/"))};
        posts.setData(&postHits);
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        // Widgets get the language change through the event loop, so the events must run before
        // the texts are read.
        QCoreApplication::processEvents();
        // This pointer is used again after the switch back to English, so the rows have to survive
        // a language change and not be rebuilt.
        QWidget *row = page.rowWidget(0);
        QCOMPARE(label(row, "batchItemTitle")->text(), QStringLiteral("Harbour song"));
        QCOMPARE(label(row, "batchItemViews")->text(), QStringLiteral("5 views - 1 day ago"));
        QCOMPARE(label(row, "batchItemDuration")->text(), QStringLiteral("03:25"));
        QWidget *post = posts.rowWidget(0);
        QCOMPARE(label(post, "batchItemTitle")->text(), QStringLiteral("post 4"));
        QCOMPARE(label(post, "batchItemViews")->text(), QStringLiteral("2 days ago"));
        auto *mid = page.findChild<BatchMidWd *>(QStringLiteral("batchMidFrame"));
        // The expected text is looked up in the same translation context, so the check holds for
        // whatever wording the German translation has.
        QCOMPARE(label(mid, "label")->text(), BatchMidWd::tr("Selected"));

        // The language applies to the whole process, so it is put back, and the same rows must
        // follow this second change too.
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        QCOMPARE(label(row, "batchItemViews")->text(), QStringLiteral("5 views - 1 day ago"));
        QCOMPARE(label(post, "batchItemTitle")->text(), QStringLiteral("post 4"));
        QCOMPARE(label(mid, "label")->text(), QStringLiteral("Selected"));
    }
};

SONGVANE_TEST_MAIN(TestBatchPage)
#include "tst_batchpage.moc"
