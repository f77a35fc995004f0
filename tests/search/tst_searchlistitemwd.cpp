// The standard result row, made through the search-page fixture as the
// search page makes it, offscreen with the brand fonts: row number,
// duration and LIVE badge, views line, thumbnails (real picture files in
// the thumbnail cache, answers from Search's loader thread or another
// thread), the one-click tooltip, heights by state, the new-product banner
// of row 1 (its picture served by our HTTP server and fetched by the real
// download library), batch mode, the title click, the Download button by
// language and the one library connection per record.
#include "account/User.h"
#include "core/Ad.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/OutsidePicture.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/ButtonV2.h"
#include "widgets/StdLabel.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <thread>

#include <zlib.h>

namespace {

// Destroys what deleteLater() has put aside in this thread. Tests need it before they build a row
// again or count on an old one being gone.
void flushDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes the picture in memory, so a test can compare a cache file with exactly the bytes it put
// there.
QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Replaces an existing file and is true only if all bytes were accepted. The folder must exist
// already, since QFile does not create it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so comparing with non-empty bytes also
// proves that the file is still there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The format has no alpha channel. Any transparent pixel found later in a shown picture must
// therefore come from the rounding of the corners.
QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Three distinct plain colours, so that a cut in the wrong place or a shrink that mixes in a
// neighbouring strip changes a pixel measurably.
const QColor kTop(220, 0, 0);
const QColor kBand(0, 200, 0);
const QColor kBottom(0, 0, 220);

// 640 x 480: rows 0-58 red, 59-419 green (the 640 x 361 band), 420-479 blue.
QImage bandedPicture()
{
    // Starts all green and paints over the two strips, so the band is what is left: 480 - 59 - 60
    // = 361 rows.
    QImage image = solid(640, 480, kBand);
    QPainter painter(&image);
    painter.fillRect(0, 0, 640, 59, kTop);
    painter.fillRect(0, 420, 640, 60, kBottom);
    return image;
}

// PNG chunks of our own, for pictures no painter should have to make.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // Puts the length in front as four bytes, highest first, then the type with its data, then the
    // checksum. With no data, as for IEND, that makes 4 + 4 + 0 + 4 = 12 bytes.
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((length >> shift) & 0xff));
    QByteArray body = QByteArray(type) + data;
    chunk.append(body);
    // The checksum covers the type and the data but not the length. It has to be right, or the
    // reader would refuse the picture for the checksum and not for the property the test is about.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((crc >> shift) & 0xff));
    return chunk;
}

// The header data come to 4 + 4 + 1 + 1 + 3 = 13 bytes. Width and height are written as given,
// without a check, which is what lets a test state a size that no image object could have.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr;
    for (quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char((value >> shift) & 0xff));
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(2)); // RGB
    ihdr.append(3, char(0));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// A PNG whose header says 16 pixels wide and 0 high.
QByteArray zeroHeightPng()
{
    // qCompress() puts four bytes with the original length before the zlib stream, which PNG does
    // not know; mid(4) cuts them off.
    return pngHeader(16, 0) + pngChunk("IDAT", qCompress(QByteArray(1, char(0))).mid(4))
        + pngChunk("IEND", QByteArray());
}

// Finds the row's picture label by name and returns a copy. It is a null pixmap when the label
// shows no picture, which some tests expect.
QPixmap shownPicture(const SearchListItemWd *row)
{
    return row->findChild<QLabel *>(QStringLiteral("searchItemSnapshot"))->pixmap(Qt::ReturnByValue);
}

// Compares the contents, since two pixmaps loaded from the same resource need not be the same
// object.
bool isPlaceholder(const QPixmap &picture)
{
    return picture.toImage() == QPixmap(QStringLiteral(":/image/downloading_picture.png")).toImage();
}

bool shows(const QLabel *label, const QString &resource)
{
    return label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(resource).toImage();
}

// Lets the pictures the rows handed to the shared picture thread be decoded
// and handed back.
void settlePictures()
{
    // The order is essential. First the pool's threads finish and post their results, then this
    // thread delivers them; the other way round the last results would still be waiting in the
    // queue.
    OutsidePicture::pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Waits until Search's loader has answered every request asked before
// (it serves them in turn: an answer to a later one of its own says so) and
// the rows have handled those answers, so that no answer of the loader's
// comes after one a test hands in.
void drainThumbnailLoader()
{
    const QString url = QStringLiteral("https://thumbnails.example/drain.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // The picture is stored under the link's cache name before the request, so the loader has a
    // file to answer with.
    QVERIFY(picture.save(StoragePath::urlSnapshotPath(url), "PNG"));
    // Serves as the context of the connection below. It dies when the function returns, which ends
    // the connection before the local variables captured by reference are gone.
    QObject receiver;
    bool answered = false;
    int id = -1;
    // Connected first: the answer reaches this thread queued, after the id
    // is known.
    QObject::connect(Search::Instance(), &Search::sUpdateImageV2, &receiver,
                     [&answered, &id](int callbackId) { answered = answered || callbackId == id; });
    // Answers to the rows' earlier requests may arrive while waiting; they carry other ids and do
    // not end the wait. Once seen, the right answer stays noted, even if further ones follow.
    id = Search::Instance()->downloadThumbnail(url);
    QTRY_VERIFY(answered);
    // The loader's answers may have made rows hand pictures to the picture thread, so these have
    // to be finished too before a test goes on.
    settlePictures();
}

// Delivers a thumbnail answer as Search's loader thread does: emitted on
// another thread, queued to the rows; then lets the row's picture settle.
void answerFromAnotherThread(int callbackId, const QString &path)
{
    // Comes first, so that a late answer from the loader cannot overwrite the effect of the one
    // emitted here.
    drainThumbnailLoader();
    // The signal leaves a thread other than the one the rows live in, so Qt queues it. join()
    // makes sure it is in the queue, sendPostedEvents() lets the rows take it, and only then is
    // there a picture to settle.
    std::thread([callbackId, path] { emit Search::Instance()->sUpdateImageV2(callbackId, path); }).join();
    QCoreApplication::sendPostedEvents();
    settlePictures();
}

// One element of the advertisement data for the search result list.
QJsonObject bannerElement(const QString &banner, const QString &width, const QString &height, double x, double y,
                          const QString &clickType = QStringLiteral("browse"),
                          const QString &clickUrl = QStringLiteral("http://127.0.0.1/new-product"))
{
    // The ordinary picture stays empty; the address that matters here is the new-product banner's.
    // The behaviour part says how a click opens the link.
    QJsonObject broadcast{
        {"Picture", QString()},
        {"Text", "New"},
        {"Behavior", QJsonObject{{"ClickType", clickType}, {"Url", clickUrl}}},
        {"showBanner", true},
        {"newProductBannerUrl", banner},
    };
    // Width and height are texts while the position is given in numbers, which lets tests pass
    // "match-parent" or a text that is no number as a size.
    return QJsonObject{
        {"Broadcasts", QJsonArray{broadcast}},
        {"BroadcastRect",
         QJsonObject{{"Bar", "SearchResultList"},
                     {"Width", width},
                     {"Height", height},
                     {"Pos", QJsonObject{{"Direction", "LeftTop"}, {"Point", QJsonObject{{"X", x}, {"Y", y}}}}}}},
    };
}

// The element with its banner link replaced by another JSON value.
QJsonObject withBanner(QJsonObject element, const QJsonValue &banner)
{
    // JSON values are copies, so a change does not reach the element by itself. The broadcast is
    // put back into the array and the array into the element, which is itself a copy of the
    // caller's.
    QJsonArray broadcasts = element.value(QLatin1String("Broadcasts")).toArray();
    QJsonObject broadcast = broadcasts.first().toObject();
    broadcast.insert(QStringLiteral("newProductBannerUrl"), banner);
    broadcasts[0] = broadcast;
    element.insert(QStringLiteral("Broadcasts"), broadcasts);
    return element;
}

// A search page with one tab of standard rows for the given hits.
struct Rows
{
    // The page gets its size before the rows are made, so they are laid out for a known width. The
    // hits are cached before the window is filled from them.
    explicit Rows(const QJsonArray &hits, int siteType = Search::SiteYouTube)
        : page(siteType)
        , tab(page.addTab(QStringLiteral("Videos")))
    {
        page.resize(900, 700);
        page.cacheHits(tab, hits, QStringLiteral("Videos"));
        page.fillWindow(tab, standardRowKind());
    }

    // An unchecked cast that relies on the constructor having filled the tab with standard rows
    // only.
    SearchListItemWd *row(int index) const { return static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(tab, index)); }
    // Builds the row of the first hit again, as the page does when its
    // window comes back to it.
    SearchListItemWd *rebuildFirst()
    {
        // The old row must be gone before the new one is made, and any pointer to it is invalid
        // from here on. The new row's pictures are settled before it is returned, so a caller can
        // look at them at once.
        tab->removeItem(false);
        flushDeferredDeletions();
        auto *row = static_cast<SearchListItemWd *>(page.showHit(tab, tab->hitMap().first(), false, standardRowKind()));
        settlePictures();
        return row;
    }

    // Must stay before the tab, which the constructor gets from it in the initialiser list.
    SearchPageFixture page;
    SearchCache *tab;
};

QJsonObject hit(const QString &title, const QString &url = QStringLiteral("https://www.youtube.com/watch?v=a1"),
                const QString &duration = QStringLiteral("3:45"), const QString &thumbnail = QString())
{
    // With the default arguments the thumbnail link is empty and the duration is not, so a plain
    // hit shows neither a picture of its own nor the LIVE badge.
    return QJsonObject{{"title", title}, {"url", url}, {"duration", duration}, {"thumbnail", thumbnail},
                       {"viewCount", "104M"}, {"publishedAt", "2 years ago"}};
}

template <typename Widget = QLabel>
Widget *child(const QWidget *row, const char *name)
{
    // Gives a null pointer if the row has no such widget. Callers use the result directly, so name
    // and type must fit the form.
    return row->findChild<Widget *>(QLatin1String(name));
}

// A widget of the row's parse panel, which must be built.
template <typename Widget>
Widget *part(const SearchListItemWd *row, const char *name)
{
    // Looks below the panel only, so a widget of the same name in the row's main block is not
    // taken by mistake. A missing part ends the program with its name instead of handing out a
    // null pointer.
    QWidget *panel = row->findChild<QWidget *>(QStringLiteral("searchItemDetailInfo"));
    Widget *found = panel ? panel->findChild<Widget *>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("the parse panel has no %s", name);
    return found;
}

} // namespace

Q_DECLARE_METATYPE(QJsonObject)

class TestSearchListItemWd : public QObject
{
    Q_OBJECT

private:
    // Serves the banner pictures and is set as the origin of all endpoints, so that no test talks
    // to a real host.
    TestHttpServer m_server;
    Quarrioutil *m_library = nullptr;
    // Filled by the openUrl slot in place of the desktop's browser and emptied before each test.
    QList<QUrl> m_openedUrls;
    // Rises through the whole run and is never reset, so that no test finds the cache file of an
    // earlier one.
    int m_pictureCounter = 0;

    QString thumbnailUrl(const QString &name)
    {
        // The number is raised before use: if the first request is for "wide", the link ends in
        // wide-1.png. The same name asked for again gives a different link and so a different
        // cache file.
        return m_server.url() + QStringLiteral("/thumbs/%1-%2.png").arg(name).arg(++m_pictureCounter);
    }

    Ad *freshAd()
    {
        // The old object goes first, then the stored advertisement data are emptied, and only then
        // is the new one made, so it cannot start with what a previous test left.
        Ad::KillInstance();
        Config::Instance()->setAdData(QString());
        return Ad::Instance();
    }

    void setLanguage(const QString &code)
    {
        // Widgets are told of a new language through events, some of them posted, so these are
        // delivered before a test reads any text. A failed comparison here returns from this
        // helper only, not from the calling test.
        LinkTranslatorManage::Instance()->changeLanguage(code);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), code);
    }

public slots:
    // A public slot for two reasons: setUrlHandler() finds it by its name, and Qt Test would run
    // it as a test if it were among the private slots.
    void openUrl(const QUrl &url) { m_openedUrls << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // Texts are elided and measured with these fonts, so a font that does not load should stop
        // the run here and not surface as a wrong width later.
        for (const QString &file : startupFontFiles())
            QVERIFY(!loadFontFamilyFromFiles(QStringLiteral(":/font/") + file).isEmpty());
        // The server must be listening before its address is asked for and passed on to the
        // endpoints.
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        Quarrioutil::setLibraryFunctions(nullptr);
        // Made before the core is connected to it. The tests that fetch a banner need the real
        // library, so the run ends here if it could not be loaded.
        m_library = new Quarrioutil;
        QVERIFY2(m_library->isLibraryLoaded(), "the download library is built beside the tests");
        // The advertisement pictures reach the library as start-up wires them.
        connectCoreToDownloadLibrary();
        // Only links with the http scheme are diverted to the slot, so the banner links in these
        // tests must use it.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        // The settings the tooltip and button tests start from; cleanup() puts back the same two
        // values.
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
        Config::Instance()->setSettingDownloadQuality(320);
        setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase()
    {
        // Takes back the handler while this object still exists, then stops the loader and removes
        // the advertisement object. The library goes last, after the parts that may still use it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        Search::Instance()->stop();
        Ad::KillInstance();
        delete m_library;
    }

    void init()
    {
        // The map is shared by all pages and its keys begin again at 1 with each page. Without
        // this a new test's first row would meet the entry of an earlier test's first row.
        BaseSearchItemObject::m_thumbnailMap.clear();
        freshAd();
        m_openedUrls.clear();
    }

    void cleanup()
    {
        // Rows that are only waiting for deletion would otherwise still react to the language and
        // settings changes below.
        flushDeferredDeletions();
        if (LinkTranslatorManage::Instance()->currentLanguage() != QLatin1String("en"))
            setLanguage(QStringLiteral("en"));
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
        Config::Instance()->setSettingDownloadQuality(320);
    }

    // ---- row number, duration, views, titles ------------------------------

    void rowNumber_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("1") << 1 << "01";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("125") << 125 << "125";
    }

    void rowNumber()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        Rows rows({hit("a")});
        // Sets the number by hand, so values can be tried that one row in a tab would not get. The
        // label shows the padded text, while both ways of reading the number give the plain value.
        rows.row(0)->setRow(row);
        QCOMPARE(child(rows.row(0), "searchItemIndex")->text(), shown);
        QCOMPARE(rows.row(0)->rowNumber, row);
        QCOMPARE(rows.row(0)->row(), row);
    }

    // The page's rows are numbered by their place in the tab.
    void rowsOfAPageAreNumbered()
    {
        // Counting starts at 1 for the reader: the row at index 0 shows 01, the one at index 2
        // shows 03.
        Rows rows({hit("a"), hit("b"), hit("c")});
        QCOMPARE(child(rows.row(0), "searchItemIndex")->text(), QStringLiteral("01"));
        QCOMPARE(child(rows.row(2), "searchItemIndex")->text(), QStringLiteral("03"));
    }

    // The rule behind the table: without a duration, links of certain sites count as live, except
    // YouTube shorts, and the others hide the label. With a duration the text is shown for each
    // site. The domain is matched in small letters only, so the address in capitals is not
    // recognised.
    void duration_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("expected"); // "live", "hidden" or the text shown

        QTest::newRow("YouTube, no duration") << "https://www.youtube.com/watch?v=x" << "" << "live";
        QTest::newRow("YouTube short, no duration") << "https://www.youtube.com/shorts/x" << "" << "hidden";
        QTest::newRow("Facebook, no duration") << "https://www.facebook.com/watch/?v=1" << "" << "live";
        QTest::newRow("TikTok, no duration") << "https://www.tiktok.com/@a/live" << "" << "live";
        QTest::newRow("Twitch, no duration") << "https://www.twitch.tv/somebody" << "" << "live";
        QTest::newRow("SoundCloud, no duration") << "https://soundcloud.com/a/b" << "" << "hidden";
        QTest::newRow("Chaturbate, no duration") << "https://chaturbate.com/somebody/" << "" << "hidden";
        QTest::newRow("domain in capitals") << "https://www.YOUTUBE.COM/watch?v=x" << "" << "hidden";
        QTest::newRow("YouTube, 3:45") << "https://www.youtube.com/watch?v=x" << "3:45" << "3:45";
        QTest::newRow("SoundCloud, 3:45") << "https://soundcloud.com/a/b" << "3:45" << "3:45";
        QTest::newRow("YouTube short, 0:31") << "https://www.youtube.com/shorts/x" << "0:31" << "0:31";
    }

    void duration()
    {
        QFETCH(QString, url);
        QFETCH(QString, duration);
        QFETCH(QString, expected);
        Rows rows({hit(QStringLiteral("a"), url, duration)});
        QLabel *label = child(rows.row(0), "searchItemDuration");
        if (expected == QLatin1String("live")) {
            // isHidden() is used because this page is never shown; isVisible() would be false for
            // the label in any case.
            QVERIFY(!label->isHidden());
            // Size, minimum and maximum are all checked, since a badge that is fixed in only one
            // of them could still be stretched or squeezed by the layout.
            QCOMPARE(label->size(), QSize(48, 20));
            QCOMPARE(label->minimumSize(), QSize(48, 20));
            QCOMPARE(label->maximumSize(), QSize(48, 20));
            QVERIFY(label->styleSheet().contains(QLatin1String("border-image:url(:/image/download_list_widget/live.png)")));
            QCOMPARE(label->text(), QString());
            // A style sheet that names a missing picture just draws nothing, so the resource is
            // loaded separately.
            QVERIFY(!QPixmap(QStringLiteral(":/image/download_list_widget/live.png")).isNull());
        } else if (expected == QLatin1String("hidden")) {
            QVERIFY(label->isHidden());
        } else {
            QVERIFY(!label->isHidden());
            QCOMPARE(label->text(), expected);
            QVERIFY(!label->styleSheet().contains(QLatin1String("live.png")));
        }
        // The row keeps the duration it was given, empty for a live hit; the badge is a matter of
        // display alone.
        QCOMPARE(rows.row(0)->duration, duration);
    }

    // The single answer of a link search sets the duration before the URL:
    // an empty duration then hides the label, whatever the site.
    void durationBeforeUrlHidesTheLabel()
    {
        // The hit has neither link nor duration, so both can be set by hand in the order under
        // test. The link arrives after the label was hidden and must not bring back a LIVE badge.
        Rows rows({QJsonObject{{"title", "a"}}});
        SearchListItemWd *row = rows.row(0);
        row->setDuration(QString(), false);
        row->setUrl(QStringLiteral("https://www.youtube.com/watch?v=x"));
        QVERIFY(child(row, "searchItemDuration")->isHidden());
    }

    // Only the word "views" at the very start, after any blanks, is dropped; what surrounds it
    // stays. So "  views - now" keeps its two blanks and the one after the word, three in all.
    // With a count or a creator in front, or with a capital V, the text is left alone.
    void views_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no count") << "views - 2 years ago" << " - 2 years ago";
        QTest::newRow("no count, blanks before") << "  views - now" << "   - now";
        QTest::newRow("count") << "104M views - 2 years ago" << "104M views - 2 years ago";
        QTest::newRow("creator first") << "Ann - 3 views - today" << "Ann - 3 views - today";
        QTest::newRow("capital Views") << "Views - today" << "Views - today";
        QTest::newRow("empty") << "" << "";
    }

    void views()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Rows rows({hit("a")});
        rows.row(0)->setViewLabel(text);
        // The row has two views labels, one for each layout, and both must get the text, since
        // either may be on show.
        QCOMPARE(child(rows.row(0), "searchViewsLabel")->text(), shown);
        QCOMPARE(child(rows.row(0), "searchViewsLabel_2")->text(), shown);
    }

    // Titles and views come from sites: they show as typed, never as markup.
    void siteTextsArePlain()
    {
        const QString title = QStringLiteral("<b>x</b> <img src=\"file:///etc/passwd\">");
        Rows rows({hit(title)});
        SearchListItemWd *row = rows.row(0);
        row->setViewLabel(QStringLiteral("<i>3</i> views"));
        for (const char *name : {"searchItemTitle", "searchItemTitle_2", "searchViewsLabel", "searchViewsLabel_2",
                                 "searchItemDuration", "searchItemIndex"})
            QCOMPARE(child(row, name)->textFormat(), Qt::PlainText);
        // Wide enough that 2000 - 280 = 1720 pixels are left for the title. It is then not elided,
        // and the whole markup text can be compared.
        row->resize(2000, row->height());
        QCOMPARE(child(row, "searchItemTitle")->text(), title);
        QCOMPARE(child(row, "searchViewsLabel")->text(), QStringLiteral("<i>3</i> views"));
    }

    // A resize elides the title to the row's width less 280 pixels.
    void titleIsElidedOnResize()
    {
        const QString title = QString(60, QLatin1Char('W'));
        Rows rows({hit(title)});
        rows.page.show();
        // Qt holds back the resize event of a widget that is not shown, so the page has to be on
        // screen for the elision to happen right after resize().
        QVERIFY(QTest::qWaitForWindowExposed(&rows.page));
        SearchListItemWd *row = rows.row(0);
        row->resize(600, row->height());
        QLabel *label = child(row, "searchItemTitle");
        // 600 pixels less the 280 kept for the rest of the row leave 320. The next check makes
        // sure that the title really was too long, otherwise the comparison would prove nothing.
        QCOMPARE(label->text(), format_elide_text(title, label->font(), 320));
        QVERIFY(label->text() != title);
        QCOMPARE(child(row, "searchItemTitle_2")->text(), label->text());
        // Only the labels are shortened; the row keeps the full title.
        QCOMPARE(row->title, title);
    }

    // Each part between colons is filled up to two digits and no part is added: "3:5" becomes
    // "03:05", a lone "7" becomes "07", and an empty time stays empty.
    void formatTime_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("3:5") << "3:5" << "03:05";
        QTest::newRow("1:2:03") << "1:2:03" << "01:02:03";
        QTest::newRow("10:02:03") << "10:02:03" << "10:02:03";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("7") << "7" << "07";
    }

    void formatTime()
    {
        QFETCH(QString, time);
        QFETCH(QString, formatted);
        QCOMPARE(SearchListItemWd::formatTime(time), formatted);
    }

    // ---- thumbnails -------------------------------------------------------

    // A wide picture of a YouTube row, from Search's loader thread: rounded,
    // cut to the band at y 59 (640 x 361), shrunk to 124 x 70, written back
    // whole and remembered; a second row of the hit asks for nothing and
    // shows the written file.
    void wideThumbnailIsCutAndWrittenBack()
    {
        const QString url = thumbnailUrl(QStringLiteral("wide"));
        const QString path = StoragePath::urlSnapshotPath(url);
        // The picture is in the cache before the row is built, so the loader can answer the row's
        // request from the file.
        QVERIFY(writeFile(path, encoded(bandedPicture())));
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://www.youtube.com/watch?v=a"),
                       QStringLiteral("3:45"), url)});
        SearchListItemWd *row = rows.row(0);
        QVERIFY(row->thumbnailCallbackId >= 0);
        // The entry in the map is the sign that the answer was handled, so the file and the label
        // are examined only after it appears.
        QTRY_VERIFY(BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()));
        QCOMPARE(BaseSearchItemObject::m_thumbnailMap.value(row->uuid()), path);

        const QImage written(path);
        QCOMPARE(written.size(), QSize(124, 70));
        // Checks each pixel, corners included. The rounded corners lay in the strips that were cut
        // away, so nothing but the band's colour may be left.
        for (int y = 0; y < written.height(); ++y)
            for (int x = 0; x < written.width(); ++x)
                QCOMPARE(written.pixelColor(x, y), kBand);
        // Both sides are brought to one format, because images of different formats do not compare
        // equal even when they look the same.
        QCOMPARE(shownPicture(row).toImage().convertToFormat(QImage::Format_ARGB32),
                 written.convertToFormat(QImage::Format_ARGB32));
        // Looks, hidden files included, for names that begin with the cache file's name: writing
        // back must leave no half-finished companion behind.
        QVERIFY(QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*")},
                                                       QDir::Files | QDir::Hidden).isEmpty());

        const QByteArray bytes = readFile(path);
        const int uuid = row->uuid();
        // The new row has the same uuid and so finds the remembered path. The id -1 shows that it
        // asked for nothing, and the unchanged bytes show that a picture already cut is not cut
        // again.
        SearchListItemWd *again = rows.rebuildFirst();
        QCOMPARE(again->uuid(), uuid);
        QCOMPARE(again->thumbnailCallbackId, -1);
        QCOMPARE(shownPicture(again).size(), QSize(124, 70));
        QCOMPARE(shownPicture(again).toImage().pixelColor(62, 35), kBand);
        QCOMPARE(readFile(path), bytes);
    }

    // A picture no taller than the band is shown rounded, and its file is
    // neither cut nor written.
    void smallThumbnailIsNotRewritten()
    {
        const QString url = thumbnailUrl(QStringLiteral("small"));
        const QString path = StoragePath::urlSnapshotPath(url);
        // At 320 wide the band would be 320 x 361 / 640 = 180.5 high, so a picture 180 high has
        // nothing to cut.
        const QByteArray bytes = encoded(solid(320, 180, kBand));
        QVERIFY(writeFile(path, bytes));
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://soundcloud.com/a/b"), QStringLiteral("1:00"), url)});
        SearchListItemWd *row = rows.row(0);
        QTRY_VERIFY(BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()));
        const QImage shown = shownPicture(row).toImage();
        QCOMPARE(shown.size(), QSize(320, 180));
        // The source has no transparency, so a clear corner pixel proves the rounding, and the
        // centre shows that the picture itself is intact.
        QCOMPARE(shown.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(shown.pixelColor(160, 90), kBand);
        QCOMPARE(readFile(path), bytes);
    }

    // A TikTok picture is boxed at height 90 on the light background and
    // its file stays as it was.
    void tiktokThumbnailIsBoxed()
    {
        const QString url = thumbnailUrl(QStringLiteral("tiktok"));
        const QString path = StoragePath::urlSnapshotPath(url);
        // Scaled to 90 high, 360 x 640 becomes 360 x 90 / 640 = 50.6, that is 50 wide.
        const QByteArray bytes = encoded(solid(360, 640, kTop));
        QVERIFY(writeFile(path, bytes));
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://www.tiktok.com/@a/video/1"), QStringLiteral("0:15"),
                       url)},
                  Search::SiteTikTok);
        SearchListItemWd *row = rows.row(0);
        QTRY_VERIFY(BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()));
        const QImage shown = shownPicture(row).toImage();
        QCOMPARE(shown.size(), QSize(160, 90));
        const QColor background(QStringLiteral("#F7F7F7"));
        // The 50 columns are centred in 160: (160 - 50) / 2 = 55, so they run from 55 to 104. The
        // columns just outside, 54 and 105, must show the ground.
        QCOMPARE(shown.pixelColor(54, 45), background);
        QCOMPARE(shown.pixelColor(55, 0), kTop);
        QCOMPARE(shown.pixelColor(104, 89), kTop);
        QCOMPARE(shown.pixelColor(105, 45), background);
        QCOMPARE(readFile(path), bytes);

        // The row built again boxes the remembered file without a request.
        SearchListItemWd *again = rows.rebuildFirst();
        QCOMPARE(again->thumbnailCallbackId, -1);
        QCOMPARE(shownPicture(again).toImage(), shown);
    }

    // Two search pages count their uuids each from 1, while the remembered
    // thumbnails are shared: a row of the second page shows its own picture,
    // not the one of the first page's row with its uuid.
    void sameUuidOnAnotherPage()
    {
        const QString firstUrl = thumbnailUrl(QStringLiteral("first-page"));
        const QString secondUrl = thumbnailUrl(QStringLiteral("second-page"));
        QVERIFY(writeFile(StoragePath::urlSnapshotPath(firstUrl), encoded(solid(320, 180, kTop))));
        QVERIFY(writeFile(StoragePath::urlSnapshotPath(secondUrl), encoded(solid(320, 180, kBottom))));
        // This page stays alive to the end, so its row and its entry in the shared map exist while
        // the second page is built.
        Rows first({hit(QStringLiteral("a"), QStringLiteral("https://www.youtube.com/watch?v=1"), QStringLiteral("1:00"),
                        firstUrl)});
        QTRY_VERIFY(BaseSearchItemObject::m_thumbnailMap.contains(first.row(0)->uuid()));
        Rows second({hit(QStringLiteral("b"), QStringLiteral("https://soundcloud.com/a/b"), QStringLiteral("1:00"),
                         secondUrl)},
                    Search::SiteSoundCloud);
        SearchListItemWd *row = second.row(0);
        QCOMPARE(row->uuid(), first.row(0)->uuid());
        // The map already has an entry under this uuid. An id of 0 or more proves that the row did
        // not take it for its own and asked for its own link.
        QVERIFY(row->thumbnailCallbackId >= 0);
        QTRY_COMPARE(shownPicture(row).toImage().pixelColor(160, 90), kBottom);
        // The second row's answer replaces the entry, so from here on the map names the second
        // page's file.
        QCOMPARE(BaseSearchItemObject::m_thumbnailMap.value(row->uuid()), StoragePath::urlSnapshotPath(secondUrl));
    }

    // Only the answer to the row's latest request counts.
    void foreignAnswerChangesNothing()
    {
        const QString path = StoragePath::urlSnapshotPath(thumbnailUrl(QStringLiteral("foreign")));
        QVERIFY(writeFile(path, encoded(bandedPicture())));
        const QByteArray bytes = readFile(path);
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://www.youtube.com/watch?v=a"), QStringLiteral("1:00"),
                       QString())});
        SearchListItemWd *row = rows.row(0);
        QVERIFY(row->thumbnailCallbackId >= 0);
        // A pixmap's cache key changes when the label is given another one, so equality later
        // shows that the label was not touched, not even with an equal picture.
        const qint64 before = shownPicture(row).cacheKey();
        answerFromAnotherThread(row->thumbnailCallbackId + 1000, path);
        // A row without a request has the id -1, so an answer carrying that number must not be
        // taken for one that matches.
        answerFromAnotherThread(-1, path);
        QCOMPARE(shownPicture(row).cacheKey(), before);
        QVERIFY(isPlaceholder(shownPicture(row)));
        QVERIFY(!BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()));
        QCOMPARE(readFile(path), bytes);
    }

    // Six contents, each tried on a YouTube and a TikTok page, make twelve rows. The flag tells
    // whether the file counts as a picture: only the JPEG under a .png name does, because it is
    // its content that is read.
    void badThumbnailFiles_data()
    {
        QTest::addColumn<int>("siteType");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("remembered");

        const QByteArray png = encoded(solid(200, 100, kBand));
        const QByteArray huge = LargePng::bytes(QSize(10000, 10000));
        for (int site : {int(Search::SiteYouTube), int(Search::SiteTikTok)}) {
            const char *name = site == Search::SiteTikTok ? "TikTok" : "YouTube";
            QTest::addRow("%s: 0 bytes", name) << site << QByteArray() << false;
            QTest::addRow("%s: truncated", name) << site << png.left(png.size() / 2) << false;
            QTest::addRow("%s: not a picture", name) << site << QByteArray("<html>404</html>") << false;
            QTest::addRow("%s: height 0", name) << site << zeroHeightPng() << false;
            QTest::addRow("%s: 10000 x 10000, past the pixel limit", name) << site << huge << false;
            QTest::addRow("%s: JPEG named .png", name) << site << encoded(bandedPicture(), "JPEG") << true;
        }
    }

    // Files that do not load leave no trace: not remembered, the placeholder
    // on a TikTok row and an empty picture on any other; a picture that
    // loads under the wrong name is handled as any other.
    void badThumbnailFiles()
    {
        QFETCH(int, siteType);
        QFETCH(QByteArray, content);
        QFETCH(bool, remembered);

        // The cache file of the hit's (empty) thumbnail link.
        const QString path = StoragePath::urlSnapshotPath(QString());
        QFile::remove(path);
        QVERIFY(writeFile(path, content));
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://www.example.org/a"), QStringLiteral("1:00"), QString())},
                  siteType);
        SearchListItemWd *row = rows.row(0);
        answerFromAnotherThread(row->thumbnailCallbackId, path);

        QCOMPARE(BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()), remembered);
        const QPixmap shown = shownPicture(row);
        if (remembered) {
            QVERIFY(!shown.isNull());
            QVERIFY(!isPlaceholder(shown));
        } else if (siteType == Search::SiteTikTok) {
            QVERIFY(isPlaceholder(shown));
        } else {
            QVERIFY(shown.isNull());
        }
        if (remembered && siteType != Search::SiteTikTok) {
            // Cut and written back in the format its name says.
            QCOMPARE(QImage(path, "PNG").size(), QSize(124, 70));
        } else {
            // Holds in two cases: the file did not load, or the row is a TikTok one, which boxes
            // the picture for display and leaves the file as it is.
            QCOMPARE(readFile(path), content);
        }

        // A row built again asks afresh unless the picture was remembered.
        SearchListItemWd *again = rows.rebuildFirst();
        // A failure must not be remembered, so that a later row can try again, while a remembered
        // picture spares the request.
        QCOMPARE(again->thumbnailCallbackId == -1, remembered);
    }

    void largeThumbnailIsRefusedUnread_data()
    {
        QTest::addColumn<int>("siteType");
        QTest::newRow("YouTube") << int(Search::SiteYouTube);
        QTest::newRow("TikTok") << int(Search::SiteTikTok);
    }

    // A PNG of half a megabyte stating 12000 x 12000 pixels is refused
    // unread: the peak memory stays where it was, the row shows no picture
    // (a TikTok row its placeholder), and nothing is remembered or written.
    void largeThumbnailIsRefusedUnread()
    {
        QFETCH(int, siteType);
        // The test is about memory, so where the peak cannot be reset it is skipped and not
        // passed.
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        const QString path = StoragePath::urlSnapshotPath(thumbnailUrl(QStringLiteral("large")));
        QVERIFY(LargePng::writeTo(path));
        // The hit has no thumbnail link: the loader finds no file of its own
        // to answer with, and the only answer is the large picture's.
        QFile::remove(StoragePath::urlSnapshotPath(QString()));
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://www.example.org/a"), QStringLiteral("1:00"), QString())},
                  siteType);
        SearchListItemWd *row = rows.row(0);

        // Measuring starts after the row is built, so only the handling of the answer counts.
        PeakMemory peak;
        peak.start();
        answerFromAnotherThread(row->thumbnailCallbackId, path);
        // Decoded at four bytes per pixel, 12000 x 12000 would need 576,000,000 bytes, about 549
        // MiB, so a limit of 64 MiB separates refusing from reading clearly. The message gives the
        // growth in MiB.
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QVERIFY(!BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()));
        if (siteType == Search::SiteTikTok)
            QVERIFY(isPlaceholder(shownPicture(row)));
        else
            QVERIFY(shownPicture(row).isNull());
        QCOMPARE(readFile(path), LargePng::bytes());
    }

    // A cache file without write permission keeps its bytes; the row shows
    // the cut picture from memory and says why the file was not written.
    void readOnlyThumbnailIsShownFromMemory()
    {
        const QString path = StoragePath::urlSnapshotPath(thumbnailUrl(QStringLiteral("readonly")));
        const QByteArray bytes = encoded(bandedPicture());
        QVERIFY(writeFile(path, bytes));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        Rows rows({hit(QStringLiteral("a"), QStringLiteral("https://www.youtube.com/watch?v=a"), QStringLiteral("1:00"),
                       QString())});
        SearchListItemWd *row = rows.row(0);
        // Has to be announced before the answer is handled. Qt Test also fails the test if the
        // message never comes, so the warning itself is being checked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("thumbnail not written back .*read-only")));
        answerFromAnotherThread(row->thumbnailCallbackId, path);
        QCOMPARE(shownPicture(row).size(), QSize(124, 70));
        QCOMPARE(shownPicture(row).toImage().pixelColor(62, 35), kBand);
        QCOMPARE(readFile(path), bytes);
        // The picture counts as fetched even though its cut form could not be stored.
        QVERIFY(BaseSearchItemObject::m_thumbnailMap.contains(row->uuid()));
    }

    // A cut picture that cannot be written in the format its file name
    // names keeps the old file whole; the row shows it from memory.
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir folder;
        // Qt can read GIF but has no writer for it, so saving under this name must fail. The
        // content is a PNG, which loads all the same because it is recognised by its bytes.
        const QString path = folder.filePath(QStringLiteral("t.gif"));
        const QByteArray bytes = encoded(bandedPicture());
        QVERIFY(writeFile(path, bytes));
        // Starts as true, so that finding false afterwards proves the function set it.
        bool written = true;
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("thumbnail not written back .*t\\.gif")));
        const QImage shown = SearchThumbnail::prepareFetched(path, &written, &error);
        QCOMPARE(shown.size(), QSize(124, 70));
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), bytes);
        // Lists hidden files too: the failed attempt must not leave a temporary file beside the
        // old one.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.gif")});
    }

    // The band's height is the width times 361 / 640, rounded down. For 1920 that is 1083, more
    // than 1080, so nothing is cut; for 400 it is 225, cut but too small to be shrunk to 124 x 70.
    // For a width of 1 it is 0, which must not produce an empty picture.
    void thumbnailArithmetic_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QSize>("result");
        QTest::newRow("640 x 480") << QSize(640, 480) << true << QSize(124, 70);
        QTest::newRow("1920 x 1080, band 1083 high") << QSize(1920, 1080) << false << QSize(1920, 1080);
        QTest::newRow("1920 x 1440") << QSize(1920, 1440) << true << QSize(124, 70);
        QTest::newRow("320 x 180") << QSize(320, 180) << false << QSize(320, 180);
        QTest::newRow("400 x 300, small band kept") << QSize(400, 300) << true << QSize(400, 225);
        QTest::newRow("1 x 1, no band") << QSize(1, 1) << false << QSize(1, 1);
        QTest::newRow("wide strip") << QSize(2000, 10) << false << QSize(2000, 10);
    }

    void thumbnailArithmetic()
    {
        QFETCH(QSize, size);
        QFETCH(bool, cut);
        QFETCH(QSize, result);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(kBand);
        // Works on the picture in place and returns whether it was cut, so the size is checked in
        // both cases: changed after true, as before after false.
        QCOMPARE(SearchThumbnail::cutToBand(picture), cut);
        QCOMPARE(picture.size(), result);
    }

    // The width follows from scaling to 90 high: 1080 x 1350 gives 1080 x 90 / 1350 = 72. Smaller
    // pictures are enlarged, 40 x 60 to 60 x 90. For 1000 x 300 the result is 300, wider than the
    // box, so the sides are lost.
    void boxedFile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("width"); // of the picture in the box
        QTest::newRow("portrait") << QSize(360, 640) << 50;
        QTest::newRow("portrait, higher than 1024") << QSize(1080, 1350) << 72;
        QTest::newRow("square") << QSize(300, 300) << 90;
        QTest::newRow("smaller than the box") << QSize(40, 60) << 60;
        QTest::newRow("landscape, the box's shape") << QSize(640, 360) << 160;
        QTest::newRow("wide, cut at the sides") << QSize(1000, 300) << 300;
    }

    // A thumbnail file read for the box gives the box of the whole picture.
    void boxedFile()
    {
        QFETCH(QSize, size);
        QFETCH(int, width);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("t.png"));
        const QImage picture = solid(size.width(), size.height(), kTop);
        QVERIFY(writeFile(path, encoded(picture)));
        const QImage box = SearchThumbnail::boxedFromFile(path);
        // Reading from the file may take a shorter way than loading the full picture, but the
        // result must be the same pixel for pixel.
        QCOMPARE(box, SearchThumbnail::boxed(picture));
        const QColor ground(QStringLiteral("#F7F7F7"));
        // Negative for a picture wider than the box: (160 - 300) / 2 = -70. Each of the 160
        // columns then lies between -70 and 230 and must show the picture.
        const int left = (160 - width) / 2;
        for (int x = 0; x < 160; ++x) {
            const bool inside = x >= left && x < left + width;
            QCOMPARE(box.pixelColor(x, 45), inside ? kTop : ground);
        }
        QVERIFY(SearchThumbnail::boxedFromFile(folder.filePath(QStringLiteral("missing.png"))).isNull());
    }

    void boxedArithmetic()
    {
        QVERIFY(SearchThumbnail::boxed(QPixmap()).isNull());
        // Scaled to 90 high this picture would be less than one pixel wide. The box must still
        // have its full size and simply show the ground.
        QPixmap tall(1, 100000);
        tall.fill(kTop);
        const QPixmap box = SearchThumbnail::boxed(tall);
        QCOMPARE(box.size(), QSize(160, 90));
        QCOMPARE(box.toImage().pixelColor(80, 45), QColor(QStringLiteral("#F7F7F7")));
        // Already 90 high, so it is only cut at the sides, and even the corner pixel belongs to
        // the picture.
        QPixmap wide(1600, 90);
        wide.fill(kTop);
        QCOMPARE(SearchThumbnail::boxed(wide).toImage().pixelColor(0, 0), kTop);
    }

    // ---- tooltip and buttons ------------------------------------------------

    void tooltip_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("text");
        QTest::newRow("mp3 320") << "mp3" << 320 << "Download MP3 320k";
        QTest::newRow("mp3 128") << "mp3" << 128 << "Download MP3 128k";
        QTest::newRow("mp3 256") << "mp3" << 256 << "Download MP3 ";
        QTest::newRow("mp4 720") << "mp4" << 720 << "Download MP4 720p";
        QTest::newRow("mp4 1440") << "mp4" << 1440 << "Download MP4 2K";
        QTest::newRow("mp4 2160") << "mp4" << 2160 << "Download MP4 4K";
        QTest::newRow("mp4 4320") << "mp4" << 4320 << "Download MP4 8K";
        QTest::newRow("mp4 8640") << "mp4" << 8640 << "Download MP4 Best";
        QTest::newRow("mp4 999") << "mp4" << 999 << "Download MP4 ";
        QTest::newRow("lyrics format") << "Lrc" << 320 << "Download LRC ";
    }

    void tooltip()
    {
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(QString, text);
        // Set before the row is made, so the tooltip checked here is the one the row is built
        // with.
        Config::Instance()->setSettingDownloadFormat(format);
        Config::Instance()->setSettingDownloadQuality(quality);
        Rows rows({hit("a")});
        QCOMPARE(child<ButtonV2>(rows.row(0), "searchItemQuickDownloadBtn")->toolTip(), format_tooltip_text(text));
        QCOMPARE(child(rows.row(0), "mp3BtnText")->text(), format.toUpper());
    }

    // The tooltip follows both settings and the interface language.
    void tooltipIsRebuilt()
    {
        Rows rows({hit("a")});
        auto *button = child<ButtonV2>(rows.row(0), "searchItemQuickDownloadBtn");
        QCOMPARE(button->toolTip(), format_tooltip_text(QStringLiteral("Download MP3 320k")));
        // For a moment the new format meets the old quality 320, which is no video quality, so the
        // text ends after the format until the quality is changed as well.
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp4"));
        QCOMPARE(button->toolTip(), format_tooltip_text(QStringLiteral("Download MP4 ")));
        Config::Instance()->setSettingDownloadQuality(720);
        QCOMPARE(button->toolTip(), format_tooltip_text(QStringLiteral("Download MP4 720p")));
        {
            // With the signals held back the row cannot learn of the new quality. The tooltip
            // stays at 720p until the language change rebuilds it from the settings, and then it
            // shows 1080p.
            const QSignalBlocker quiet(Config::Instance());
            Config::Instance()->setSettingDownloadQuality(1080);
        }
        QCOMPARE(button->toolTip(), format_tooltip_text(QStringLiteral("Download MP4 720p")));
        setLanguage(QStringLiteral("de"));
        QCOMPARE(button->toolTip(),
                 format_tooltip_text(QCoreApplication::translate("SearchListItemWd", "Download")
                                     + QStringLiteral(" MP4 1080p")));
    }

    // Entering and leaving the Download button shows the up arrow while a
    // parse state shows and the down arrow otherwise.
    void downloadButtonArrow()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        auto *button = child<ButtonV2>(row, "searchItemDownloadBtn");
        QLabel *arrow = child(row, "downloadBtnIcon");
        const QString down = QStringLiteral(":/image/download_list_widget/arrow_down_songvane.png");
        const QString up = QStringLiteral(":/image/download_list_widget/arrow_up_songvane.png");
        QVERIFY(shows(arrow, down));
        row->initUiDetail();
        row->showParseFailed(true);
        // The button's own signals are emitted directly, so the test does not depend on a real
        // mouse pointer, which would be unreliable offscreen.
        emit button->sEnter();
        QVERIFY(shows(arrow, up));
        emit button->sLeave();
        // Leaving gives the same arrow as entering: the parse state decides, not the pointer.
        QVERIFY(shows(arrow, up));
        row->showNone(false);
        emit button->sEnter();
        QVERIFY(shows(arrow, down));
        QVERIFY(shows(child(row, "mp3BtnIcon"), QStringLiteral(":/image/download_list_widget/download_arrow_songvane.png")));
    }

    // The width depends on how the language was reached. In German a button is built 150 wide but
    // gets 145 when the language changes under it; in Spanish it is 145 and then 135. Both numbers
    // are therefore listed.
    void downloadButtonWidth_data()
    {
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<int>("built");
        QTest::addColumn<QString>("changedTo");
        QTest::addColumn<int>("changed");
        QTest::newRow("de") << "de" << 150 << "de" << 145;
        QTest::newRow("es") << "es" << 145 << "es" << 135;
        QTest::newRow("fr") << "fr" << 145 << "fr" << 145;
        QTest::newRow("ja") << "ja" << 145 << "nl" << 145;
        QTest::newRow("en") << "en" << 135 << "it" << 135;
        QTest::newRow("zh-cn") << "zh-cn" << 135 << "de" << 145;
    }

    void downloadButtonWidth()
    {
        QFETCH(QString, builtIn);
        QFETCH(int, built);
        QFETCH(QString, changedTo);
        QFETCH(int, changed);
        setLanguage(builtIn);
        Rows rows({hit("a")});
        auto *button = child<ButtonV2>(rows.row(0), "searchItemDownloadBtn");
        QCOMPARE(button->minimumWidth(), built);
        QCOMPARE(button->maximumWidth(), built);
        // Choosing the current language again would be no change, so the test goes through English
        // first to reach the code that handles one.
        if (changedTo == builtIn)
            setLanguage(QStringLiteral("en"));
        setLanguage(changedTo);
        QCOMPARE(button->maximumWidth(), changed);
    }

    // After a language change the Download button reads Cancel while a
    // parse state shows, and Download otherwise; the one-click button shows
    // the format again.
    void downloadButtonTextAfterLanguageChange()
    {
        Rows rows({hit("a"), hit("b")});
        SearchListItemWd *parsing = rows.row(0);
        SearchListItemWd *idle = rows.row(1);
        parsing->initUiDetail();
        parsing->showParsing(true);
        {
            // Holds back the settings signal, so the new format on the one-click button can only
            // come from the language change.
            const QSignalBlocker quiet(Config::Instance());
            Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp4"));
        }
        setLanguage(QStringLiteral("es"));
        QCOMPARE(child(parsing, "downloadBtnTitle")->text(), QCoreApplication::translate("SearchListItemWd", "Cancel"));
        QCOMPARE(child(idle, "downloadBtnTitle")->text(), QCoreApplication::translate("SearchListItemWd", "Download"));
        QCOMPARE(child(parsing, "mp3BtnText")->text(), QStringLiteral("MP4"));
        QCOMPARE(part<QLabel>(parsing, "label_3")->text(),
                 QCoreApplication::translate("searchItemDetailInfo", "Loading..."));
        // Clearing the parse state and then changing the language again must bring back the normal
        // title, so the text is worked out afresh and not merely translated.
        parsing->showNone(false);
        setLanguage(QStringLiteral("en"));
        QCOMPARE(child(parsing, "downloadBtnTitle")->text(), QStringLiteral("Download"));
    }

    // ---- layout by state ----------------------------------------------------

    void heights_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("hint");
        QTest::newRow("none") << "none" << 114 << 117;
        QTest::newRow("parsing") << "parsing" << 199 << 202;
        QTest::newRow("failed") << "failed" << 362 << 365;
        QTest::newRow("success") << "success" << 114 + 150 << 267;
        QTest::newRow("player") << "player" << 114 + 296 << 413;
        QTest::newRow("batch") << "batch" << 96 << 96;
        QTest::newRow("batch over parsing") << "parsing+batch" << 96 << 96;
    }

    void heights()
    {
        QFETCH(QString, state);
        QFETCH(int, height);
        QFETCH(int, hint);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QCOMPARE(row->height(), 114);
        QCOMPARE(row->listItem->sizeHint().height(), 117);
        row->initUiDetail();
        // The prefix test also catches "parsing+batch", which then goes through both steps: the
        // parse state first, batch mode on top.
        if (state.startsWith(QLatin1String("parsing")))
            row->showParsing(true);
        if (state == QLatin1String("failed"))
            row->showParseFailed(true);
        if (state == QLatin1String("success")) {
            // Has to be set before the success state is shown, because the row's new height is
            // worked out from it at that moment. The block itself gets 10 less than the 150.
            row->detailHeight = 150;
            row->showParseSuccess(true);
            QCOMPARE(part<QFrame>(row, "detailBlock")->height(), 140);
        }
        if (state == QLatin1String("player"))
            row->showPlayer(true);
        if (state.endsWith(QLatin1String("batch")))
            rows.page.setBatchMode(true);
        QCOMPARE(row->height(), height);
        QCOMPARE(row->minimumHeight(), height);
        QCOMPARE(row->listItem->sizeHint().height(), hint);

        const SearchListItemWd *panel = row;
        const bool batch = state.endsWith(QLatin1String("batch"));
        // Each of these four blocks may be open in its own state only. With batch mode over
        // parsing the loading block must be closed, although the parse goes on in the row's state.
        QCOMPARE(!part<QWidget>(panel, "loadingBlock")->isHidden(), state == QLatin1String("parsing"));
        QCOMPARE(!part<QWidget>(panel, "retryBlock")->isHidden(), state == QLatin1String("failed"));
        QCOMPARE(!part<QWidget>(panel, "detailBlock")->isHidden(), state == QLatin1String("success"));
        QCOMPARE(!part<QWidget>(panel, "moviePlayerBlock")->isHidden(), state == QLatin1String("player"));
        QVERIFY(part<QWidget>(panel, "descBlock")->isHidden());
        QCOMPARE(child(row, "searchItemSnapshot")->size(), batch ? QSize(128, 72) : QSize(160, 90));
        QCOMPARE(child<QWidget>(row, "headConWd")->maximumWidth(), batch ? 70 : 40);
    }

    // The parse panel is built once, with its pictures and the save folder.
    void parsePanelIsBuiltOnce()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        // The panel is made on demand: a new row has none, and a second initUiDetail() must return
        // to the same one instead of stacking another on top.
        QVERIFY(!row->detailForm());
        row->initUiDetail();
        const auto *panel = row->detailForm();
        QVERIFY(panel);
        row->initUiDetail();
        QCOMPARE(row->detailForm(), panel);
        QCOMPARE(row->findChildren<QWidget *>(QStringLiteral("searchItemDetailInfo")).size(), 1);
        QVERIFY(shows(part<QLabel>(row, "label_6"), QStringLiteral(":/image/parse_failed@2x.png")));
        QVERIFY(shows(part<QLabel>(row, "mp3BtnTitle_3"), QStringLiteral(":/image/parse_retry.png")));
        QVERIFY(shows(part<QLabel>(row, "mp3BtnTitle_2"), QStringLiteral(":/image/Download@2x.png")));
        QCOMPARE(row->savePath, StoragePath::Instance()->path(false));
        QVERIFY(!part<QLabel>(row, "searchItemPathLabel")->text().isEmpty());
        // The panel starts with all blocks closed; opening one is left to the row's state.
        for (const char *block : {"retryBlock", "loadingBlock", "detailBlock", "adBlock", "moviePlayerBlock", "descBlock"})
            QVERIFY2(part<QWidget>(row, block)->isHidden(), block);
    }

    // A row without a list item is left as it is.
    void rowWithoutListItem()
    {
        Rows rows({hit("a")});
        // The page is only the parent here and no list item is given. Changing the state must then
        // leave the height alone and must not reach for the missing item.
        SearchListItemWd row(Search::SiteYouTube, nullptr, nullptr, &rows.page);
        const int before = row.height();
        row.showParsing(true);
        QCOMPARE(row.height(), before);
    }

    // ---- banner -------------------------------------------------------------

    void banner_data()
    {
        QTest::addColumn<bool>("keyword");
        QTest::addColumn<QString>("event");
        QTest::newRow("keyword search") << true << "ad_view_search_keywords_result_banner";
        QTest::newRow("link search") << false << "ad_view_search_url_result_banner";
    }

    // Row 1 shows the new-product banner under its main block once the
    // banner picture (from our server, through the download library) is
    // there; row 2 shows none.
    void banner()
    {
        QFETCH(bool, keyword);
        QFETCH(QString, event);
        // A path of its own per data row, so the picture cannot already be in the cache and has to
        // be fetched.
        const QString bannerPath = QStringLiteral("/banner/%1.png").arg(++m_pictureCounter);
        m_server.route("GET", bannerPath, HttpResponse::text(200, encoded(solid(600, 80, kBottom)), "image/png"));
        Ad *ad = Ad::Instance();
        // Set before the rows exist, because the name of the view event depends on it.
        ad->isSearchKeyword = keyword;
        Rows rows({hit("a"), hit("b")});
        SearchListItemWd *first = rows.row(0);
        SearchListItemWd *second = rows.row(1);
        // Events pile up over the whole run, so the test can only ask for more than there were.
        const int before = analyticsEvents().count(event);

        QVERIFY(ad->useAdData(QJsonArray{bannerElement(m_server.url() + bannerPath, QStringLiteral("300"),
                                                       QStringLiteral("80"), 12, 10)}));
        // The room for the banner is made at once, before the picture has arrived: 114 + 10 above
        // the picture + 80 for it = 204, and 3 more for the list item.
        QVERIFY(first->isDetailShowAd());
        QCOMPARE(first->height(), 204);
        QCOMPARE(first->listItem->sizeHint().height(), 207);
        // Goes through the library and the server, so it gets a longer limit than the usual five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!part<StdLabel>(first, "adPic")->pixmap(Qt::ReturnByValue).isNull(), 10000);
        StdLabel *picture = part<StdLabel>(first, "adPic");
        QCOMPARE(picture->geometry(), QRect(12, 10, 300, 80));
        QCOMPARE(part<QFrame>(first, "adBlock")->height(), 90);
        QVERIFY(!part<QFrame>(first, "adBlock")->isHidden());
        // The picture's arrival must not change the height a second time.
        QCOMPARE(first->height(), 204);
        QTRY_VERIFY(analyticsEvents().count(event) > before);

        // Not even the parse panel may be built for the second row, since it has no banner to
        // hold.
        QVERIFY(!second->isDetailShowAd());
        QVERIFY(!second->detailForm());
        QCOMPARE(second->height(), 114);

        // The banner comes on top of a parse state.
        first->showParseFailed(true);
        QCOMPARE(first->height(), 362 + 90);
    }

    // A banner item 0 wide spans the row from its x on; one without a
    // banner picture takes the banner away.
    void bannerWidthAndRemoval()
    {
        const QString bannerPath = QStringLiteral("/banner/%1.png").arg(++m_pictureCounter);
        m_server.route("GET", bannerPath, HttpResponse::text(200, encoded(solid(600, 80, kBottom)), "image/png"));
        Rows rows({hit("a")});
        rows.page.show();
        // The banner's width is taken from the row's width, which is settled only once the page is
        // laid out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&rows.page));
        SearchListItemWd *row = rows.row(0);
        Ad *ad = Ad::Instance();
        QVERIFY(ad->useAdData(QJsonArray{bannerElement(m_server.url() + bannerPath, QStringLiteral("match-parent"),
                                                       QStringLiteral("60"), 20, 4)}));
        QTRY_VERIFY_WITH_TIMEOUT(!part<StdLabel>(row, "adPic")->pixmap(Qt::ReturnByValue).isNull(), 10000);
        // From x = 20 to the right edge, so 20 less than the row. The height grows by the banner's
        // 60 and the 4 above it: 114 + 64 = 178.
        QCOMPARE(part<StdLabel>(row, "adPic")->width(), row->width() - 20);
        QCOMPARE(row->height(), 114 + 64);

        // The same kind of item with an empty banner address: the row must close the block and
        // fall back to its normal height.
        QVERIFY(ad->useAdData(QJsonArray{bannerElement(QString(), QStringLiteral("300"), QStringLiteral("60"), 0, 0)}));
        QVERIFY(!row->isDetailShowAd());
        QCOMPARE(row->height(), 114);
        QVERIFY(part<QFrame>(row, "adBlock")->isHidden());
    }

    void odditiesOfBannerData_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<int>("height");
        const QString banner = QStringLiteral("http://127.0.0.1:9/cached-odd.png");
        QTest::newRow("banner link of another type")
            << withBanner(bannerElement(banner, "300", "80", 0, 10), QJsonArray{}) << 114;
        QTest::newRow("negative height") << bannerElement(banner, "300", "-500", 0, 10) << 114;
        // The sum of offset and height is limited to 10000, which also keeps the addition from
        // overflowing: 114 + 10000 = 10114.
        QTest::newRow("huge height") << bannerElement(banner, "300", "2147483647", 0, 2147483647.0) << 114 + 10000;
        QTest::newRow("huge x, width 0") << bannerElement(banner, "0", "80", -2147483648.0, 0) << 114 + 80;
        // A text that is no number counts as 0, so only the offset of 10 is added: 124.
        QTest::newRow("size that is no number") << bannerElement(banner, "wide", "tall", 0, 10) << 114 + 10;
    }

    // Advertisement data of the wrong shape never breaks the row.
    void odditiesOfBannerData()
    {
        QFETCH(QJsonObject, element);
        QFETCH(int, height);
        // The picture is put into the cache under the link's name, so the cases do not depend on a
        // server at that address.
        QVERIFY(writeFile(StoragePath::urlSnapshotPath(QStringLiteral("http://127.0.0.1:9/cached-odd.png")),
                          encoded(solid(600, 80, kBottom))));
        Rows rows({hit("a")});
        // The return value is not examined; what counts is the row's height, whether the data were
        // taken or refused.
        Ad::Instance()->useAdData(QJsonArray{element});
        QCOMPARE(rows.row(0)->height(), height);
        // Without a banner there may be no panel, and part() would end the program. Where there is
        // one, the width must stay within what Qt allows for a widget, even with an extreme x.
        if (rows.row(0)->detailForm()) {
            QVERIFY(part<StdLabel>(rows.row(0), "adPic")->width() >= 0);
            QVERIFY(part<StdLabel>(rows.row(0), "adPic")->width() <= QWIDGETSIZE_MAX);
        }
    }

    // A banner address that is no web address (a local path, a file
    // address) gives the item no banner: the row never reads the file it
    // names (a FIFO here) and shows no banner.
    void bannerThatNamesALocalFile_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("path") << "path";
        QTest::newRow("file address") << "file";
        QTest::newRow("file address in capitals, blanks before") << "FILE";
    }

    void bannerThatNamesALocalFile()
    {
        QFETCH(QString, form);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Reading a FIFO is noticeable to its other end, so the probe can tell whether anything
        // opened it; with an ordinary file that would go unseen.
        TestSupport::FifoProbe fifo(folder.path(), QStringLiteral("banner.png"));
        QVERIFY(fifo.made());
        QString banner = fifo.path();
        if (form == QLatin1String("file"))
            banner = QUrl::fromLocalFile(fifo.path()).toString();
        else if (form == QLatin1String("FILE"))
            banner = QStringLiteral("  FILE://") + fifo.path();
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);

        // The data as a whole are accepted; only the banner address is dropped from the item.
        QVERIFY(Ad::Instance()->useAdData(QJsonArray{bannerElement(banner, "300", "80", 0, 10)}));
        QVERIFY(!fifo.opened());
        QVERIFY(!row->isDetailShowAd());
        QCOMPARE(row->height(), 114);
        // Two outcomes are fine: no item for the list at all, or one whose banner address was
        // emptied.
        const std::shared_ptr<AdItem> item = Ad::Instance()->getAdByType(QStringLiteral("SearchResultList"));
        QVERIFY(!item || item->newProductBannerUrl.isEmpty());
    }

    // Each click type may reach one goal: the desktop's browser, the built-in browser or the frame
    // dialog. An unknown type opens nothing, yet its events are still expected.
    void bannerClick_data()
    {
        QTest::addColumn<QString>("clickType");
        QTest::addColumn<bool>("keyword");
        QTest::addColumn<QString>("where");
        QTest::newRow("explorer") << "explorer" << true << "desktop";
        QTest::newRow("browse") << "browse" << false << "browser";
        QTest::newRow("boxdialog") << "boxdialog" << true << "frame";
        QTest::newRow("unknown") << "popup" << false << "nowhere";
    }

    // A click on the banner opens its link by the click type, then sends
    // the conversion and the click events.
    void bannerClick()
    {
        QFETCH(QString, clickType);
        QFETCH(bool, keyword);
        QFETCH(QString, where);
        const QString link = QStringLiteral("http://127.0.0.1:9/product?from=banner");
        // Stored in the cache beforehand, so the banner can be clicked without waiting for a
        // download.
        const QString bannerFile = StoragePath::urlSnapshotPath(m_server.url() + QStringLiteral("/cached-banner.png"));
        QVERIFY(writeFile(bannerFile, encoded(solid(600, 80, kBottom))));
        Ad *ad = Ad::Instance();
        ad->isSearchKeyword = keyword;
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QVERIFY(ad->useAdData(QJsonArray{bannerElement(m_server.url() + QStringLiteral("/cached-banner.png"),
                                                       QStringLiteral("300"), QStringLiteral("80"), 0, 10, clickType,
                                                       link)}));
        QVERIFY(row->isDetailShowAd());
        // Both spies are made before the click, and the counts of the events are taken before it
        // too, since earlier data rows have already sent some.
        QSignalSpy browsed(Pages::Instance(), &Pages::sBrowseUrl);
        QSignalSpy framed(Pages::Instance(), &Pages::sOpenFrameUrl);
        const QString click = keyword ? QStringLiteral("ad_click_search_keywords_result_banner")
                                      : QStringLiteral("ad_click_search_url_result_banner");
        const QString conversion = QStringLiteral("ad_click_search_result_banner");
        const int conversions = analyticsEvents().count(conversion);
        const int clicks = analyticsEvents().count(click);
        QTest::mouseClick(part<StdLabel>(row, "adPic"), Qt::LeftButton);

        // All three goals are checked in each case, so a click that opens the right one and
        // another besides fails as well.
        QCOMPARE(m_openedUrls, where == QLatin1String("desktop") ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        QCOMPARE(browsed.count(), where == QLatin1String("browser") ? 1 : 0);
        // first() must not be called on an empty list, hence the test before it. The second
        // argument is false here, while a click on the title sends true.
        if (!browsed.isEmpty())
            QCOMPARE(browsed.first(), (QVariantList{link, false}));
        QCOMPARE(framed.count(), where == QLatin1String("frame") ? 1 : 0);
        if (!framed.isEmpty())
            QCOMPARE(framed.first(), (QVariantList{link}));
        QTRY_COMPARE(analyticsEvents().count(conversion), conversions + 1);
        QTRY_COMPARE(analyticsEvents().count(click), clicks + 1);
        const QStringList events = analyticsEvents();
        // The last positions are compared, so that events from earlier clicks in the same list do
        // not disturb the order of these two.
        QVERIFY(events.lastIndexOf(conversion) < events.lastIndexOf(click));
    }

    // In batch mode a click on the banner first toggles the check box.
    void bannerClickInBatchMode()
    {
        const QString url = m_server.url() + QStringLiteral("/cached-banner-2.png");
        QVERIFY(writeFile(StoragePath::urlSnapshotPath(url), encoded(solid(600, 80, kBottom))));
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QVERIFY(Ad::Instance()->useAdData(QJsonArray{bannerElement(url, "300", "80", 0, 10)}));
        rows.page.setBatchMode(true);
        auto *box = child<QPushButton>(row, "batchItemCheckbox");
        // The start state is read and not assumed; the test only claims that the click turns it
        // round.
        const bool before = box->isChecked();
        QSignalSpy browsed(Pages::Instance(), &Pages::sBrowseUrl);
        emit part<StdLabel>(row, "adPic")->sClicked();
        QCOMPARE(box->isChecked(), !before);
        // Toggling the box does not replace the banner's own action: the link is opened all the
        // same, once.
        QCOMPARE(browsed.count(), 1);
    }

    // The account's change re-evaluates the banner.
    void userInfoUpdateReevaluatesTheBanner()
    {
        const QString url = m_server.url() + QStringLiteral("/cached-banner-3.png");
        QVERIFY(writeFile(StoragePath::urlSnapshotPath(url), encoded(solid(600, 80, kBottom))));
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        {
            // With the signals held back the row does not hear of the new data, which the next
            // check confirms. The account's signal alone must then bring the banner.
            const QSignalBlocker quiet(Ad::Instance());
            QVERIFY(Ad::Instance()->useAdData(QJsonArray{bannerElement(url, "300", "40", 0, 10)}));
        }
        QVERIFY(!row->isDetailShowAd());
        emit User::Instance()->sUserInfoUpdate(1);
        QVERIFY(row->isDetailShowAd());
        // 114 for the row, 10 for the offset and 40 for the banner.
        QCOMPARE(row->height(), 164);
    }

    // ---- batch mode and clicks ----------------------------------------------

    // In batch mode a click toggles the box, sets the record and tells the
    // page once; the title then is no link.
    void batchClick()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        // The record belongs to the tab and is found by the row's uuid, so the test can see
        // whether the click reached the data behind the row.
        ListItemPrivateData *record = rows.tab->getItemData(row->uuid());
        rows.page.setBatchMode(true);
        auto *box = child<QPushButton>(row, "batchItemCheckbox");
        QVERIFY(!box->isHidden());
        QVERIFY(child<QWidget>(row, "downloadedData")->isHidden());
        QVERIFY(child<QPushButton>(row, "searchItemPlayBtn")->isHidden());
        QVERIFY(!child(row, "searchItemTitle")->isEnabled());
        QCOMPARE(child<QStackedWidget>(row, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page2"));

        const bool before = box->isChecked();
        QSignalSpy changed(row, &BaseSearchItemObject::checkStateChanged);
        QSignalSpy browsed(Pages::Instance(), &Pages::sBrowseUrl);
        // One click has to change three places, the box, the record and isChecked(), and send one
        // signal with the new value.
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(box->isChecked(), !before);
        QCOMPARE(record->isChecked, !before);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), !before);
        QCOMPARE(row->isChecked(), !before);

        // The title is disabled in batch mode, so the click falls through to the row. It turns the
        // box back to its first state, sends a second signal and opens nothing.
        QTest::mouseClick(child(row, "searchItemTitle"), Qt::LeftButton);
        QCOMPARE(browsed.count(), 0);
        QCOMPARE(box->isChecked(), before);
        QCOMPARE(changed.count(), 2);

        rows.page.setBatchMode(false);
        QVERIFY(box->isHidden());
        // Outside batch mode the row answers false, so code that asks it for a selection does not
        // have to check the mode itself.
        QVERIFY(!row->isChecked());
        QCOMPARE(child<QStackedWidget>(row, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page"));
    }

    // The record's check state reaches the box with its signals held back.
    void recordSetsTheBoxQuietly()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        rows.page.setBatchMode(true);
        auto *box = child<QPushButton>(row, "batchItemCheckbox");
        const bool before = box->isChecked();
        QSignalSpy toggled(box, &QPushButton::toggled);
        QSignalSpy changed(row, &BaseSearchItemObject::checkStateChanged);
        // The change comes from the record, as when a whole list is ticked. If the box or the row
        // signalled it, the page would be told of a change it made itself, so both counts must
        // stay 0.
        rows.tab->getItemData(row->uuid())->setChecked(!before);
        QCOMPARE(box->isChecked(), !before);
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // Outside batch mode a click on the title opens the hit's page in the
    // built-in site browser, in a new tab.
    void titleClickBrowses()
    {
        const QString url = QStringLiteral("https://www.youtube.com/watch?v=title");
        Rows rows({hit(QStringLiteral("a"), url)});
        // Listens before the click; the link must arrive exactly as the hit gave it, together with
        // true for the new tab.
        QSignalSpy browsed(Pages::Instance(), &Pages::sBrowseUrl);
        QTest::mouseClick(child(rows.row(0), "searchItemTitle"), Qt::LeftButton);
        QCOMPARE(browsed.count(), 1);
        QCOMPARE(browsed.first(), (QVariantList{url, true}));
    }

    // ---- the record's library connection -------------------------------------

    // However often the page builds its row again, the record hears one
    // parse answer once.
    void oneParseAnswerPerRecord()
    {
        Rows rows({hit("a")});
        ListItemPrivateData *record = rows.tab->getItemData(rows.row(0)->uuid());
        // Each turn destroys the row and builds it again for the same record. If each row
        // connected the record to the library anew, the answer below would be passed on several
        // times.
        for (int i = 0; i < 3; ++i)
            QVERIFY(rows.rebuildFirst());
        // Gives the record a known id, so the answer emitted below with the same number is taken
        // as its own.
        record->setParseCallbackId(77);
        QSignalSpy passedOn(record, &ListItemPrivateData::sParseUtubedlUrl);
        // Sent from the library object by hand, so no real parse is needed. The count of 1 shows
        // that a single connection is in place after four rows for the one record.
        emit m_library->sParseUtubedlUrl(77, 200, QStringLiteral("{\"code\":{\"error\":\"0000\"}}"), 0, 0);
        QCOMPARE(passedOn.count(), 1);
        QVERIFY(record->isParse());
    }
};

SONGVANE_TEST_MAIN(TestSearchListItemWd)
#include "tst_searchlistitemwd.moc"
