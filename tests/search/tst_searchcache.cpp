// The search hit's record, the per-tab result cache and the search page's
// share of the row protocol (through the search-page fixture): reading a
// hit, the record's parse answer and check state, the downloaded flag on a
// real library, the neighbours of the shown window, held-back hits, check
// counts, and who releases records and rows, and when.
#include "core/Config.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "engine/DataManage.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/search/RecordingRow.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidgetItem>
#include <QPointer>
#include <QSignalSpy>

namespace {

// Both links are stored as source addresses in the library that initTestCase fills. A hit with one
// of them can therefore count as downloaded, depending on the format asked for.
const QString kSongLink = QStringLiteral("https://page.example/watch?v=song");
const QString kClipLink = QStringLiteral("https://page.example/watch?v=clip");

// Objects given to deleteLater() stay alive until their deletion event is delivered, and
// processEvents() does not deliver such events by itself. Naming the event type here makes the
// moment of release explicit, so a test can look at the state before and after it.
void flushDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Text that does not parse gives an empty object and no error, so a typing mistake in a table's
// JSON shows up as default field values.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The record's fields by name, as the table below states them.
QVariantMap fieldsOf(const ListItemPrivateData &record)
{
    // The download entries are compared as compact JSON text. QJsonObject keeps its keys sorted,
    // so an entry written as url, ext comes out as ext, url, and an empty array comes out as [].
    return {
        {"isParsed", record.isParsed},
        {"isChecked", record.isChecked},
        {"followsSelectAll", record.followsSelectAll},
        {"isShort", record.isShort},
        {"isDownloaded", record.isDownloaded},
        {"bit", record.bit},
        {"parseCallbackId", record.parseCallbackId},
        {"thumbnail", record.thumbnail},
        {"title", record.title},
        {"duration", record.duration},
        {"url", record.url},
        {"player", record.player},
        {"format", record.format},
        {"downloadUrl", record.downloadUrl},
        {"formatNote", record.formatNote},
        {"fileSize", record.fileSize},
        {"ext", record.ext},
        {"playlistTitle", record.playlistTitle},
        {"searchType", record.searchType},
        {"parseResponse", record.parseResponse},
        {"downloadInfo", QJsonDocument(record.downloadInfo).toJson(QJsonDocument::Compact)},
    };
}

// A cache with the hits 1 .. `count` stored, each with its record.
void storeHits(SearchCache &cache, int count)
{
    // Counting starts at 1 because uuidOf uses 0 for an empty answer. A fresh cache also gives
    // these hits the rows 1 to `count`, so uuid and row agree.
    for (int uuid = 1; uuid <= count; ++uuid) {
        const QJsonObject hit{{"uuid", uuid}, {"title", QStringLiteral("Hit %1").arg(uuid)}};
        cache.addItemToMap(uuid, hit);
        // Hits and records are stored by two separate calls under the same uuid. The cache takes
        // over the record, so the caller must not delete it.
        cache.addItemDataToMap(uuid, new ListItemPrivateData(hit));
    }
}

// A row for `uuid` appended to the cache's list; 0 appends an item without
// a row widget.
void appendRow(SearchCache &cache, int uuid)
{
    // Constructing the item with the list as its parent already appends it, so no addItem call
    // follows.
    auto *item = new QListWidgetItem(cache.list);
    if (uuid == 0)
        return;
    // For a uuid the cache does not hold, such as 99 in the neighbours table, the record is null.
    // The row still carries the uuid through setUuid, and that is what the cache looks up.
    auto *row = new RecordingRow(1, item, cache.getItemData(uuid), nullptr);
    row->setUuid(uuid);
    cache.list->setItemWidget(item, row);
}

int uuidOf(const QJsonObject &hit)
{
    // The cache answers "no neighbour" with an empty object, which becomes 0 here so that the
    // tables can state it as a number.
    return hit.isEmpty() ? 0 : hit.value("uuid").toInt();
}

} // namespace

// Some tests use a bare SearchCache and others go through SearchPageFixture. They share one
// library and one download format setting, prepared once in initTestCase. Tests that change the
// batch mode or batch format do so on a page fixture of their own.
class TestSearchCache : public QObject
{
    Q_OBJECT

private:
    // Handed to DataManage::Instance in initTestCase. As a member it lives as long as the test
    // object, and so through all the test functions.
    QObject m_modelOwner;

private slots:
    void initTestCase()
    {
        // The library: a finished MP3 of the song, a video of the clip.
        Database &db = *Database::Instance();
        // The rows go in before DataManage is asked for the downloaded items, so that the call
        // finds them in the database.
        QVERIFY(LibraryFixtures::insertRow(
            db, LibraryFixtures::musicRow(1, "Song", {{"sourceUrl", kSongLink}, {"format", "mp3"}})));
        QVERIFY(LibraryFixtures::insertRow(
            db, LibraryFixtures::musicRow(
                    2, "Clip", {{"sourceUrl", kClipLink}, {"format", "mp4"}, {"medialocation", FILE_VIDEO}})));
        DataManage::Instance(&m_modelOwner)->getDownloadedItems(false);
        // The page goes by this format outside batch mode. With mp3 the song counts as downloaded
        // and the clip, which is there as a video, does not.
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
    }

    // Qt Test calls this after each test function and each data row, so objects still waiting for
    // deletion do not carry over into the next one.
    void cleanup() { flushDeferredDeletions(); }

    // ---- the record ------------------------------------------------------

    void readsTheHit_data()
    {
        // The expected map names just the fields a row is about; readsTheHit leaves the others
        // unchecked.
        QTest::addColumn<QJsonObject>("hit");
        QTest::addColumn<QVariantMap>("expected");

        // The hit does contain a video entry, but without isParsed it is not read. The bit is
        // taken over all the same.
        QTest::newRow("not parsed: no download entries")
            << object(R"({"bit": 2, "download_info": {"videos": [{"url": "a"}]}})")
            << QVariantMap{{"isParsed", false}, {"downloadInfo", "[]"}, {"downloadUrl", ""}, {"bit", 2}};
        // With two images the link comes from the second, i2, and the video's link v plays no
        // part.
        QTest::newRow("bit 4 takes the images")
            << object(R"({"isParsed": true, "bit": 4, "download_info": {"videos": [{"url": "v"}],
                          "images": [{"url": "i1", "ext": "jpg"}, {"url": "i2"}]}})")
            << QVariantMap{{"isParsed", true},
                           {"downloadInfo", R"([{"ext":"jpg","url":"i1"},{"url":"i2"}])"},
                           {"downloadUrl", "i2"}, {"bit", 4}};
        QTest::newRow("bit 2 takes the videos")
            << object(R"({"isParsed": true, "bit": 2, "download_info": {"videos": [{"url": "v"}],
                          "images": [{"url": "i"}]}})")
            << QVariantMap{{"downloadInfo", R"([{"url":"v"}])"}, {"downloadUrl", "v"}};
        // A video entry is there and the hit is parsed, yet bit 1 selects neither images nor
        // videos, so both the entries and the link stay empty.
        QTest::newRow("bit 1 takes no array")
            << object(R"({"isParsed": true, "bit": 1, "download_info": {"videos": [{"url": "v"}]}})")
            << QVariantMap{{"isParsed", true}, {"downloadInfo", "[]"}, {"downloadUrl", ""}, {"bit", 1}};
        QTest::newRow("the last entry's link")
            << object(R"({"isParsed": true, "bit": 2, "download_info": {"videos":
                          [{"url": "a"}, {"url": "b"}, {"url": "c", "fileSize": "1 MB"}]}})")
            << QVariantMap{{"downloadUrl", "c"}};
        // Inside the raw string \t and \n are JSON escapes, so the parser turns them into a real
        // tab and line break. Trimming the ends and reducing each run of white space to one space
        // gives the expected title.
        QTest::newRow("title simplified")
            << object(R"({"title": "  Two \t words   and\n more  "})")
            << QVariantMap{{"title", "Two words and more"}};
        // An empty hit shows the starting values. The callback id -1 is what a record has before
        // setParseCallbackId is called.
        QTest::newRow("no isChecked: unchecked, still following the box")
            << QJsonObject() << QVariantMap{{"isChecked", false}, {"followsSelectAll", true}, {"parseCallbackId", -1}};
        // The hit also has a "player" key, which the record does not take over: its own player
        // field stays empty.
        QTest::newRow("every key")
            << object(R"({"isParsed": false, "isChecked": true, "isShort": true, "bit": 2,
                          "thumbnail": "t", "title": "T", "duration": "3:45", "url": "u", "format": "f",
                          "formatNote": "720p", "fileSize": "2 MB", "ext": "mp4",
                          "playlistTitle": "P", "searchType": "Videos", "player": "ignored"})")
            << QVariantMap{{"isChecked", true}, {"isShort", true}, {"bit", 2}, {"thumbnail", "t"},
                           {"title", "T"}, {"duration", "3:45"}, {"url", "u"}, {"format", "f"},
                           {"formatNote", "720p"}, {"fileSize", "2 MB"}, {"ext", "mp4"},
                           {"playlistTitle", "P"}, {"searchType", "Videos"}, {"player", ""},
                           {"isDownloaded", false}};
        // Values are not converted between types. The number 1 does not count as true, the text
        // "2" gives bit 0, and the number 5 gives an empty title.
        QTest::newRow("keys of the wrong type")
            << object(R"({"isParsed": "true", "isChecked": 1, "isShort": "yes", "bit": "2", "title": 5,
                          "url": true, "thumbnail": {}, "duration": [], "searchType": null})")
            << QVariantMap{{"isParsed", false}, {"isChecked", false}, {"isShort", false}, {"bit", 0},
                           {"title", ""}, {"url", ""}, {"thumbnail", ""}, {"duration", ""},
                           {"searchType", ""}};
        // In this row and the next two, part of the download data has the wrong shape. The record
        // then ends up with no entries and no link, and building it does not fail.
        QTest::newRow("download_info an array")
            << object(R"({"isParsed": true, "bit": 2, "download_info": [{"videos": [{"url": "v"}]}]})")
            << QVariantMap{{"downloadInfo", "[]"}, {"downloadUrl", ""}};
        QTest::newRow("download_info a text")
            << object(R"({"isParsed": true, "bit": 4, "download_info": "images"})")
            << QVariantMap{{"downloadInfo", "[]"}, {"downloadUrl", ""}};
        QTest::newRow("videos not an array")
            << object(R"({"isParsed": true, "bit": 2, "download_info": {"videos": {"url": "v"}}})")
            << QVariantMap{{"downloadInfo", "[]"}, {"downloadUrl", ""}};
        // Entries of other types are kept in the array as they came. The link is looked for in the
        // last entry alone: "b" is no object, so the link is empty and the earlier "a" is not used
        // in its place.
        QTest::newRow("entries that are no objects")
            << object(R"({"isParsed": true, "bit": 2, "download_info": {"videos": [{"url": "a"}, 7, "b"]}})")
            << QVariantMap{{"downloadInfo", R"([{"url":"a"},7,"b"])"}, {"downloadUrl", ""}};
    }

    void readsTheHit()
    {
        QFETCH(QJsonObject, hit);
        QFETCH(QVariantMap, expected);

        // The copy is compared after the record is built, to show that reading a hit leaves the
        // caller's object unchanged.
        const QJsonObject before = hit;
        const ListItemPrivateData record(hit);
        QCOMPARE(hit, before);
        const QVariantMap fields = fieldsOf(record);
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            // Without this check a misspelt field name would give an empty value, which would pass
            // wherever the table expects an empty text.
            QVERIFY2(fields.contains(it.key()), qPrintable(it.key()));
            // Both sides are compared as text, so the table can state flags, numbers and strings
            // alike: bit 2 is compared as "2" and a flag as "false".
            QCOMPARE(fields.value(it.key()).toString(), it.value().toString());
        }
    }

    // An answer is accepted by its callback id. Here the record waits for 7, and the earlier text
    // shows whether a foreign answer has overwritten anything.
    void keepsOnlyTheAnswerToItsOwnCall()
    {
        ListItemPrivateData record(QJsonObject{});
        record.setParseCallbackId(7);
        record.parseResponse = QStringLiteral("earlier");
        QSignalSpy passed(&record, &ListItemPrivateData::sParseUtubedlUrl);

        // This answer would count as a success, but it belongs to call 8. The next one uses -1,
        // the id of a record that has made no call, and it is dropped too because 7 is set.
        record.onParseUtubedlUrl(8, 200, QStringLiteral("{\"code\":{\"error\":\"0000\"}}"), 1, 2);
        record.onParseUtubedlUrl(-1, 200, QStringLiteral("stray"), 1, 2);
        QCOMPARE(record.parseResponse, QStringLiteral("earlier"));
        QCOMPARE(passed.count(), 0);

        // The status does not matter for acceptance. An answer with 404 is stored, and the signal
        // passes on all five arguments unchanged and in order.
        record.onParseUtubedlUrl(7, 404, QStringLiteral("answer"), 3, 4);
        QCOMPARE(record.parseResponse, QStringLiteral("answer"));
        QCOMPARE(passed.count(), 1);
        QCOMPARE(passed.first(), (QVariantList{7, 404, QStringLiteral("answer"), 3, 4}));
    }

    void parseAnswerSucceeded_data()
    {
        // A success needs a JSON object whose "code" is an object with "error" equal to the text
        // "0000". The rows break one of these conditions at a time.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("parsed");

        QTest::newRow("success") << R"({"code": {"error": "0000"}, "data": {}})" << true;
        QTest::newRow("log-in needed") << R"({"code": {"error": "10003"}})" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not JSON") << "<html>0000</html>" << false;
        QTest::newRow("an array") << R"([{"code": {"error": "0000"}}])" << false;
        QTest::newRow("code not an object") << R"({"code": "0000"})" << false;
        QTest::newRow("error a number") << R"({"code": {"error": 0}})" << false;
        // The two leading bytes are not valid UTF-8 and become replacement characters. They stand
        // before the opening brace, so the text is no JSON although a complete success answer
        // follows.
        QTest::newRow("non-UTF-8 bytes")
            << QString::fromUtf8("\xff\xfe{\"code\": {\"error\": \"0000\"}}") << false;
        // Two long texts of 10,485,760 filler characters, one without any JSON and one inside a
        // valid answer, show that length does not decide the result.
        QTest::newRow("10 MB of text") << QString(10 * 1024 * 1024, QLatin1Char('x')) << false;
        QTest::newRow("10 MB answer")
            << QStringLiteral(R"({"code": {"error": "0000"}, "data": "%1"})")
                   .arg(QString(10 * 1024 * 1024, QLatin1Char('d')))
            << true;
    }

    // isParse() is worked out from the stored answer. setParse(true) leaves that answer alone even
    // when it is a failed one, while setParse(false) empties it, after which isParse() is false
    // for every row of the table.
    void parseAnswerSucceeded()
    {
        QFETCH(QString, answer);
        QFETCH(bool, parsed);

        ListItemPrivateData record(QJsonObject{});
        record.parseResponse = answer;
        QCOMPARE(record.isParse(), parsed);
        record.setParse(true);
        QCOMPARE(record.parseResponse, answer);
        record.setParse(false);
        QVERIFY(record.parseResponse.isEmpty());
        QVERIFY(!record.isParse());
    }

    void checkingAlwaysAnnouncesAndEndsFollowingTheBox()
    {
        // A check state that comes with the hit does not end following the select-all box. That
        // takes a call of setChecked.
        ListItemPrivateData record(QJsonObject{{"isChecked", true}});
        QVERIFY(record.followsSelectAll);
        QSignalSpy checked(&record, &ListItemPrivateData::sChecked);

        // The record is already checked, yet the signal is sent and following ends. Skipping calls
        // that change nothing would break both.
        record.setChecked(true);
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.last().first().toBool(), true);
        QVERIFY(!record.followsSelectAll);

        // The second call repeats the first and is announced as well, which brings the count from
        // 1 to 3.
        record.setChecked(false);
        record.setChecked(false);
        QCOMPARE(checked.count(), 3);
        QVERIFY(!record.isChecked);
        QVERIFY(!record.followsSelectAll);
    }

    // The library matches by link and by kind of medium, not by exact format. An m4a request finds
    // the song's mp3 and a mov request finds the clip's mp4, but the song asked for as mp4 is not
    // found.
    void downloadedFlagFollowsTheLibrary_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("downloaded");

        QTest::newRow("song as audio") << kSongLink << "m4a" << true;
        QTest::newRow("song as video") << kSongLink << "mp4" << false;
        QTest::newRow("clip as video") << kClipLink << "mov" << true;
        QTest::newRow("another link") << "https://page.example/watch?v=other" << "mp3" << false;
        QTest::newRow("no link") << "" << "mp3" << false;
    }

    void downloadedFlagFollowsTheLibrary()
    {
        QFETCH(QString, link);
        QFETCH(QString, format);
        QFETCH(bool, downloaded);

        ListItemPrivateData record(QJsonObject{{"url", link}});
        // The flag starts with the opposite of the expected value, so an update that did nothing
        // would fail in each row.
        record.isDownloaded = !downloaded;
        record.onUpdateRepeatDownState(format);
        QCOMPARE(record.isDownloaded, downloaded);
    }

    // ---- the cache -------------------------------------------------------

    void newCacheAndItsList()
    {
        SearchCache cache(QStringLiteral("Videos"), 4);
        QCOMPARE(cache.tabKey, QStringLiteral("Videos"));
        QCOMPARE(cache.siteType, 4);
        // This asks for a null string, which is stricter than an empty one. clear() must bring the
        // same state back.
        QVERIFY(cache.nextPageUrl.isNull());
        QVERIFY(!cache.showAll);
        QVERIFY(!cache.isPostList);
        QVERIFY(cache.list);
        // A new list has no parent and is hidden. Whoever shows it has to give it a parent, and
        // until then the cache is responsible for releasing it.
        QVERIFY(!cache.list->parent());
        QVERIFY(cache.list->isHidden());
        QCOMPARE(cache.list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QCOMPARE(cache.list->spacing(), 0);
        QCOMPARE(cache.list->property("key").toString(), QStringLiteral("list"));
        QVERIFY(cache.list->styleSheet().contains(QStringLiteral("QListWidget::item{ margin-right: 20px;}")));
        QCOMPARE(cache.getItemCnt(), 0);
        QCOMPARE(cache.getPlaylistTitle(), QString());
        QCOMPARE(cache.getFreeItemCnt(), 0);
        QVERIFY(cache.getFreeItemByMap(true).isEmpty());
    }

    void storesHitsInArrivalOrder()
    {
        SearchCache cache(QStringLiteral("Videos"), 1);
        for (int uuid = 1; uuid <= 5; ++uuid)
            cache.addItemToMap(uuid, QJsonObject{{"uuid", uuid}, {"title", QStringLiteral("Hit %1").arg(uuid)}});
        // The row number is the count of stored hits at the time of arrival, starting at 1, so the
        // fifth hit gets row 5.
        for (int uuid = 1; uuid <= 5; ++uuid)
            QCOMPARE(cache.hitMap().value(uuid).value("row").toInt(), uuid);

        // Again under a stored uuid: nothing changes.
        cache.addItemToMap(3, QJsonObject{{"uuid", 3}, {"title", "Other"}});
        // The repeated uuid 3 neither raises the count nor replaces the title, and the hit keeps
        // its place.
        QCOMPARE(cache.getItemCnt(), 5);
        QCOMPARE(cache.hitMap().value(3).value("title").toString(), QStringLiteral("Hit 3"));
        QCOMPARE(cache.hitMap().value(3).value("row").toInt(), 3);

        // A hit without "uuid", or with another one, carries its key.
        cache.addItemToMap(6, QJsonObject{{"title", "No uuid"}});
        // The key wins over the hit's own value: stored under 7 with "uuid" 2, the hit reads 7
        // afterwards. Otherwise two hits would claim uuid 2.
        cache.addItemToMap(7, QJsonObject{{"uuid", 2}, {"title", "Wrong uuid"}});
        QCOMPARE(cache.hitMap().value(6).value("uuid").toInt(), 6);
        QCOMPARE(cache.hitMap().value(7).value("uuid").toInt(), 7);
        QCOMPARE(cache.hitMap().value(7).value("row").toInt(), 7);
        // The first item has no row widget and does not matter when looking downwards, because the
        // last row decides. That row is uuid 2, so the answer is 3. No records were stored here,
        // which shows that the search needs just the uuid and the hits.
        appendRow(cache, 0);
        appendRow(cache, 2);
        QCOMPARE(uuidOf(cache.getFreeItemByMap(true)), 3);
    }

    void neighboursOfTheShownRows_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<QList<int>>("rows"); // uuids top to bottom; 0: an item without row widget
        QTest::addColumn<int>("next");        // 0: an empty answer
        QTest::addColumn<int>("previous");
        // The number of hits below the last shown row. Hits above the window do not count, and -1
        // means that the last row cannot be placed.
        QTest::addColumn<int>("free");

        // The last row is uuid 3, so the next hit is 4 and 5 - 3 = 2 hits remain. Above uuid 1
        // there is nothing.
        QTest::newRow("rows 1-3 of 5") << 5 << QList<int>{1, 2, 3} << 4 << 0 << 2;
        QTest::newRow("rows 1-5 of 5") << 5 << QList<int>{1, 2, 3, 4, 5} << 0 << 0 << 0;
        // Hits 1 and 2 are not shown, yet the free count is 0 because both lie above the window.
        QTest::newRow("rows 3-5 of 5") << 5 << QList<int>{3, 4, 5} << 0 << 2 << 0;
        // With an empty list both directions answer with the first hit, and all 5 hits are free.
        QTest::newRow("no row") << 5 << QList<int>{} << 1 << 1 << 5;
        QTest::newRow("rows 1-3 of 10") << 10 << QList<int>{1, 2, 3} << 4 << 0 << 7;
        QTest::newRow("no row of 10") << 10 << QList<int>{} << 1 << 1 << 10;
        // The last row has a uuid that is not among the hits, so there is no next hit and the
        // count is -1. The first row is uuid 1, which has nothing above it.
        QTest::newRow("last row unknown") << 5 << QList<int>{1, 99} << 0 << 0 << -1;
        // An unknown first row spoils only the upward search. Downwards the last row, uuid 2,
        // still gives 3 as the next hit and 5 - 2 = 3 free ones.
        QTest::newRow("first row unknown") << 5 << QList<int>{99, 2} << 3 << 0 << 3;
        // An item without a row widget behaves like a row with an unknown uuid, at the bottom here
        // and at the top in the row after it.
        QTest::newRow("last item without row") << 5 << QList<int>{1, 0} << 0 << 0 << -1;
        QTest::newRow("first item without row") << 5 << QList<int>{0, 2} << 3 << 0 << 3;
        // Without hits the count is 0 and not -1, since there is no row that could not be placed.
        QTest::newRow("empty tab") << 0 << QList<int>{} << 0 << 0 << 0;
    }

    void neighboursOfTheShownRows()
    {
        QFETCH(int, hits);
        QFETCH(QList<int>, rows);
        QFETCH(int, next);
        QFETCH(int, previous);
        QFETCH(int, free);

        // The rows are appended exactly as listed, gaps and unknown uuids included, so the cache
        // has to work from what the list really shows.
        SearchCache cache(QStringLiteral("Videos"), 1);
        storeHits(cache, hits);
        for (int uuid : rows)
            appendRow(cache, uuid);
        QCOMPARE(uuidOf(cache.getFreeItemByMap(true)), next);
        QCOMPARE(uuidOf(cache.getFreeItemByMap(false)), previous);
        QCOMPARE(cache.getFreeItemCnt(), free);
    }

    void heldBackHitsJoinTheTab()
    {
        SearchCache cache(QStringLiteral("Videos"), 1);
        storeHits(cache, 3);
        // One entry brings a uuid of its own and one is a plain number. Both are held back like
        // the first, and the uuid is replaced when the hits join.
        cache.saveExceedLimitItems(QJsonArray{QJsonObject{{"title", "A"}, {"isChecked", true}},
                                              QJsonObject{{"title", "B"}, {"uuid", 5}}, 17});
        QCOMPARE(cache.heldBackItems().size(), 3);

        int next = 41;
        // The counter is taken by reference and moves on by one for each hit that joins: three
        // hits take 41, 42 and 43 and leave it at 44.
        cache.addLimitItemsToMap(next);
        QCOMPARE(next, 44);
        QVERIFY(cache.heldBackItems().isEmpty());
        QCOMPARE(cache.hitMap().keys(), (QList<int>{1, 2, 3, 41, 42, 43}));
        for (int uuid = 41; uuid <= 43; ++uuid) {
            QCOMPARE(cache.hitMap().value(uuid).value("uuid").toInt(), uuid);
            // Rows go on from the stored count and not from the uuid. Three hits were there
            // already, so uuid 41 gets row 4 and uuid 43 gets row 6.
            QCOMPARE(cache.hitMap().value(uuid).value("row").toInt(), uuid - 37);
            QVERIFY(cache.getItemData(uuid));
        }
        QCOMPARE(cache.getItemData(41)->title, QStringLiteral("A"));
        QVERIFY(cache.getItemData(41)->isChecked);
        QCOMPARE(cache.getItemData(42)->title, QStringLiteral("B"));
        // The number 17 is not dropped. It becomes a hit with a uuid, a row and a record, but
        // without a title.
        QVERIFY(cache.getItemData(43)->title.isEmpty());

        // Nothing held back: nothing moves.
        cache.addLimitItemsToMap(next);
        QCOMPARE(next, 44);
        QCOMPARE(cache.getItemCnt(), 6);
    }

    void countsAndSetsCheckStates()
    {
        SearchCache cache(QStringLiteral("Videos"), 1);
        storeHits(cache, 4);
        // Starting at -1 shows that getCheckedCount writes both results, also when one of them is
        // 0.
        int checked = -1, unchecked = -1;
        cache.getCheckedCount(checked, unchecked);
        QCOMPARE(checked, 0);
        QCOMPARE(unchecked, 4);
        QVERIFY(!cache.isExistCheckedItem());

        cache.setItemChecked(3, true);
        // No hit has uuid 77. The call is ignored and creates no record, so checked and unchecked
        // still add up to 4.
        cache.setItemChecked(77, true);
        cache.getCheckedCount(checked, unchecked);
        QCOMPARE(checked, 1);
        QCOMPARE(unchecked, 3);
        QVERIFY(cache.isExistCheckedItem());
        QVERIFY(cache.isCheckedItem(3));
        QVERIFY(!cache.isCheckedItem(2));
        QVERIFY(!cache.isCheckedItem(77));
        QVERIFY(!cache.getItemData(3)->followsSelectAll);
        QVERIFY(cache.getItemData(2)->followsSelectAll);

        // Every record announces itself, in uuid order, and a receiver may
        // ask the cache again meanwhile (as the page's recount does).
        QList<int> announced;
        // Filled by asking the cache from inside the signal, so it shows which states were already
        // set at each announcement.
        QList<int> countsSeen;
        for (int uuid = 1; uuid <= 4; ++uuid) {
            connect(cache.getItemData(uuid), &ListItemPrivateData::sChecked, this, [&, uuid](bool) {
                announced << uuid;
                int yes = 0, no = 0;
                cache.getCheckedCount(yes, no);
                countsSeen << yes;
            });
        }
        cache.setAllChecked(true);
        QCOMPARE(announced, (QList<int>{1, 2, 3, 4}));
        // Uuid 3 was checked before. Setting uuid 1 makes 2 checked, uuid 2 makes 3, uuid 3
        // announces itself without changing the number, and uuid 4 makes 4. Each record is thus
        // changed before it sends its signal.
        QCOMPARE(countsSeen, (QList<int>{2, 3, 3, 4}));
        cache.setAllChecked(false);
        cache.getCheckedCount(checked, unchecked);
        QCOMPARE(checked, 0);
        QCOMPARE(unchecked, 4);
        QCOMPARE(announced.size(), 8);
    }

    void playlistTitleAndLocalThumbnail()
    {
        SearchCache cache(QStringLiteral("playlist"), 1);
        QCOMPARE(cache.getPlaylistTitle(), QString());
        // The higher uuid is stored first on purpose. The title comes from the hit with the lowest
        // uuid, so "First" wins although it arrived later.
        cache.addItemToMap(5, QJsonObject{{"playlistTitle", "Later"}, {"thumbnail", "https://img.example/5"}});
        cache.addItemToMap(2, QJsonObject{{"playlistTitle", "First"}});
        QCOMPARE(cache.getPlaylistTitle(), QStringLiteral("First"));

        cache.setLocationThumbnail(5, QStringLiteral("/cache/5.jpg"));
        // There is no hit 9, and setting its thumbnail must not create one; the key list below
        // confirms this.
        cache.setLocationThumbnail(9, QStringLiteral("/cache/9.jpg"));
        QCOMPARE(cache.hitMap().value(5).value("thumbnail").toString(), QStringLiteral("/cache/5.jpg"));
        QCOMPARE(cache.hitMap().keys(), (QList<int>{2, 5}));
    }

    void removesRowsAtEitherEnd()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        // On an empty list both calls do nothing.
        tab->removeItem(true);
        tab->removeItem(false);
        QCOMPARE(tab->list->count(), 0);

        page.cacheHits(tab, QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}, QJsonObject{}}, "Videos");
        QCOMPARE(page.fillWindow(tab, RecordingRow::kind()), 4);
        QPointer<BaseSearchItemObject> first = SearchPageFixture::rowAt(tab, 0);
        QPointer<BaseSearchItemObject> last = SearchPageFixture::rowAt(tab, 3);
        // True takes the row at the bottom and false the one at the top, the same directions as in
        // getFreeItemByMap. Of the rows 1 to 4, the rows 2 and 3 remain.
        tab->removeItem(true);
        tab->removeItem(false);
        QCOMPARE(tab->list->count(), 2);
        QCOMPARE(tab->rowUuid(0), 2);
        QCOMPARE(tab->rowUuid(1), 3);
        // Released by deferred deletion; their records stay with the hits.
        QVERIFY(first && last);
        flushDeferredDeletions();
        QVERIFY(!first && !last);
        QVERIFY(tab->getItemData(1) && tab->getItemData(4));
        // The hits of the removed rows are free again, so 4 is the next hit below the window and 1
        // the one above it. A row can be made anew from the record that was kept.
        QCOMPARE(uuidOf(tab->getFreeItemByMap(true)), 4);
        QCOMPARE(uuidOf(tab->getFreeItemByMap(false)), 1);
    }

    // Records go after the rows that show them, and a duplicate at once.
    void clearingReleasesRowsThenRecords()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        // Set together with showAll and nextPageUrl to tell them apart: clear() resets those two
        // but keeps isPostList, the tab key and the site type.
        tab->isPostList = true;
        tab->showAll = true;
        tab->nextPageUrl = QStringLiteral("https://page.example/next");
        page.cacheHits(tab, QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}, QJsonObject{}, QJsonObject{}},
                       "Videos");
        tab->saveExceedLimitItems(QJsonArray{QJsonObject{}});
        page.fillWindow(tab, RecordingRow::kind());

        // Collects names in the order in which the objects are really destroyed.
        QStringList gone;
        QList<QPointer<QObject>> rows, records;
        for (int index = 0; index < 5; ++index) {
            BaseSearchItemObject *row = SearchPageFixture::rowAt(tab, index);
            rows << row;
            records << row->itemData.data();
            connect(row, &QObject::destroyed, this, [&gone, index] { gone << QStringLiteral("row%1").arg(index + 1); });
            connect(row->itemData, &QObject::destroyed, this,
                    [&gone, index] { gone << QStringLiteral("record%1").arg(index + 1); });
        }

        // The cache looks empty as soon as this returns, while the rows and records still exist
        // until the deferred deletions run.
        tab->clear();
        QCOMPARE(tab->list->count(), 0);
        QCOMPARE(tab->getItemCnt(), 0);
        QVERIFY(!tab->getItemData(1));
        QVERIFY(tab->heldBackItems().isEmpty());
        QVERIFY(tab->nextPageUrl.isNull());
        QVERIFY(!tab->showAll);
        QVERIFY(tab->isPostList);
        QCOMPARE(tab->tabKey, QStringLiteral("Videos"));
        QCOMPARE(tab->siteType, 1);
        QVERIFY(gone.isEmpty());

        flushDeferredDeletions();
        // Rows go from the bottom up and records in uuid order. Deletion events are delivered in
        // the order they were posted, so the rows must be released first; otherwise a row would
        // briefly outlive the record it shows.
        QCOMPARE(gone, (QStringList{"row5", "row4", "row3", "row2", "row1", "record1", "record2", "record3",
                                    "record4", "record5"}));
        for (int index = 0; index < 5; ++index)
            QVERIFY(!rows.at(index) && !records.at(index));
    }

    void aSecondRecordForAUuidIsReleasedAtOnce()
    {
        SearchCache cache(QStringLiteral("Videos"), 1);
        QPointer<ListItemPrivateData> kept = new ListItemPrivateData(QJsonObject{{"title", "kept"}});
        QPointer<ListItemPrivateData> second = new ListItemPrivateData(QJsonObject{{"title", "second"}});
        cache.addItemDataToMap(1, kept);
        cache.addItemDataToMap(1, second);
        // No deletion events have been delivered in between, so the second record was deleted
        // inside the call itself. The cache takes ownership even when it does not store the
        // record.
        QVERIFY(!second);
        // Passing the stored record again must not be treated as a duplicate, or the cache would
        // delete the very record it holds.
        cache.addItemDataToMap(1, kept);
        cache.addItemDataToMap(2, nullptr);
        QVERIFY(kept);
        QCOMPARE(cache.getItemData(1), kept.data());
        QVERIFY(!cache.getItemData(2));
    }

    // A row outliving its cache (its list belongs to the page) finds its
    // record gone, and a parse answer queued for a released record reaches
    // nobody.
    void releasedRecordsAreSeenAsGone()
    {
        QWidget area;
        auto *cache = new SearchCache(QStringLiteral("Videos"), 1);
        // With a parent the list no longer goes with the cache, and its row survives too.
        cache->list->setParent(&area);
        storeHits(*cache, 2);
        appendRow(*cache, 1);
        auto *row = qobject_cast<BaseSearchItemObject *>(cache->list->itemWidget(cache->list->item(0)));
        QVERIFY(row && row->itemData);
        ListItemPrivateData *record = cache->getItemData(2);
        // The id matches the answer queued below, so the answer would be accepted if the record
        // were still there.
        record->setParseCallbackId(9);
        int answers = 0;
        connect(record, &ListItemPrivateData::sParseUtubedlUrl, this, [&answers] { ++answers; });

        delete cache;
        // Deleting the cache releases its records by deferred deletion, so at this point the row
        // can still reach its record.
        QVERIFY(row->itemData);
        // The call is posted behind the record's deletion event. Once the record is destroyed, Qt
        // discards the events still waiting for it, so the slot does not run and no answer is
        // counted.
        QMetaObject::invokeMethod(record, "onParseUtubedlUrl", Qt::QueuedConnection, Q_ARG(int, 9),
                                  Q_ARG(int, 200), Q_ARG(QString, QStringLiteral("answer")), Q_ARG(int, 0),
                                  Q_ARG(int, -1));
        flushDeferredDeletions();
        QCoreApplication::processEvents();
        QVERIFY(!row->itemData);
        QCOMPARE(answers, 0);
        QCOMPARE(area.findChildren<BaseSearchItemObject *>().size(), 1);
    }

    void aCacheWithoutOwnerTakesItsListAlong()
    {
        auto *cache = new SearchCache(QStringLiteral("Videos"), 1);
        // This list was given no parent, so the cache has to release it. The pointer turns null
        // once that has happened.
        QPointer<QWidget> list = cache->list.data();
        delete cache;
        flushDeferredDeletions();
        QVERIFY(!list);
    }

    // ---- the page's share (search-page fixture) --------------------------

    void pageStampsAndCachesHits()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        // Set before the hits arrive, because the state of the box is written into them when they
        // are cached.
        page.setSelectAll(true);
        const QList<int> uuids = page.cacheHits(
            tab,
            QJsonArray{QJsonObject{{"url", "https://page.example/shorts/a"}, {"title", "A"}},
                       QJsonObject{{"url", "https://page.example/Shorts/b"}, {"uuid", 70}}, 5,
                       QJsonObject{{"url", kSongLink}}},
            "Videos", "List");
        // New uuids are given in order from the page's counter. The hit's own 70 is replaced, and
        // the plain number 5 gets a uuid as well.
        QCOMPARE(uuids, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(page.nextUuid(), 5);
        // Only the first address contains /shorts/ in small letters; /Shorts/ does not count.
        // Uuids start at 1, hence the index uuid - 1 below.
        const QList<bool> shorts{true, false, false, false};
        for (int uuid : uuids) {
            const QJsonObject hit = tab->hitMap().value(uuid);
            QCOMPARE(hit.value("isShort").toBool(), shorts.at(uuid - 1));
            QCOMPARE(hit.value("searchType").toString(), QStringLiteral("Videos"));
            QCOMPARE(hit.value("playlistTitle").toString(), QStringLiteral("List"));
            QCOMPARE(hit.value("isChecked").toBool(), true);
            QCOMPARE(hit.value("uuid").toInt(), uuid);
            QCOMPARE(hit.value("row").toInt(), uuid);
            ListItemPrivateData *record = tab->getItemData(uuid);
            QVERIFY(record);
            // A check state given by the page still counts as following the box, unlike one set
            // through setChecked.
            QVERIFY(record->isChecked && record->followsSelectAll);
            QCOMPARE(record->isShort, shorts.at(uuid - 1));
        }

        // The page's download-state signal reaches every record it made.
        QVERIFY(!tab->getItemData(4)->isDownloaded);
        // Hit 4 has the song's link and the setting is mp3, so it becomes downloaded. Hit 1 has a
        // link that the library does not know.
        page.announceLibraryChanged();
        QVERIFY(tab->getItemData(4)->isDownloaded);
        QVERIFY(!tab->getItemData(1)->isDownloaded);
        page.setBatchMode(true);
        // In batch mode the batch format replaces the setting. The library has the song as audio
        // only, so asking for mp4 clears the flag again.
        page.setBatchFormat(QStringLiteral("mp4"));
        page.announceLibraryChanged();
        QVERIFY(!tab->getItemData(4)->isDownloaded);
    }

    void pageHoldsBackBeyondTheLimit()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        QJsonArray many;
        // One hit below the limit, which leaves room for exactly one more.
        for (int i = 0; i < SearchPageFixture::kLimitHits - 1; ++i)
            many.append(QJsonObject{});
        page.cacheHits(tab, many, "Videos", QString(), true);
        QCOMPARE(tab->getItemCnt(), 999);
        const QList<int> stored = page.cacheHits(
            tab, QJsonArray{QJsonObject{{"title", "a"}}, QJsonObject{{"title", "b"}}, QJsonObject{{"title", "c"}}},
            "Videos", QString(), true);
        // Of three further hits just the first fits and gets uuid 1000. The returned list leaves
        // out the two that are held back.
        QCOMPARE(stored, QList<int>{1000});
        QCOMPARE(tab->heldBackItems().size(), 2);
        // The cache counts on with the page's own counter, so later hits cannot get the same
        // uuids. The two joining hits take 1001 and 1002, which leaves 1003.
        tab->addLimitItemsToMap(page.uuidCounter());
        QCOMPARE(page.nextUuid(), 1003);
        QCOMPARE(tab->hitMap().value(1002).value("title").toString(), QStringLiteral("c"));
        QCOMPARE(tab->hitMap().value(1002).value("row").toInt(), 1002);
    }

    void pageBuildsRowsInItsOrder()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        page.setSelectAll(true);
        page.cacheHits(tab, QJsonArray{QJsonObject{{"url", kSongLink}, {"title", "Song"}},
                                       QJsonObject{{"url", kClipLink}, {"title", "Clip"}}},
                       "Videos");
        SearchPageFixture::RowKind kind = RecordingRow::kind(nullptr, true);
        // The original step is kept and called at the end of the replacement, so the row still
        // records its index.
        const auto setRowIndex = kind.setRowIndex;
        kind.setRowIndex = [&](BaseSearchItemObject *row, int index) {
            // By now the row has the page-wide record and is no item widget yet.
            QCOMPARE(row->itemParam, page.itemParam());
            QVERIFY(!tab->list->itemWidget(row->listItem));
            setRowIndex(row, index);
        };

        auto *song = static_cast<RecordingRow *>(page.showHit(tab, tab->getFreeItemByMap(true), true, kind));
        // The order is part of the contract: the hit is displayed first, then batch state, check
        // state and row index follow. The song is in the library as mp3, so repeatDown comes last.
        QCOMPARE(song->calls, (QStringList{"constructed", "display", "setBatchState(false)", "refreshBatchState",
                                           "checked(true)", "rowIndex(1)", "repeatDown"}));
        QCOMPARE(song->uuid(), 1);
        QCOMPARE(song->title, QStringLiteral("Song"));
        QCOMPARE(song->siteType, 1);
        QCOMPARE(song->parent(), tab->list->viewport());
        QCOMPARE(tab->list->itemWidget(song->listItem), song);
        QCOMPARE(song->listItem->sizeHint(), QSize(0, 117));
        QCOMPARE(song->itemData.data(), tab->getItemData(1));

        // The clip is downloaded as video only; the setting says mp3.
        auto *clip = static_cast<RecordingRow *>(page.showHit(tab, tab->getFreeItemByMap(true), true, kind));
        QVERIFY(!clip->calls.contains("repeatDown"));
        QCOMPARE(tab->rowUuid(1), 2);

        // A record that was checked by hand keeps its state in a row made
        // again; a post row always takes the box.
        tab->getItemData(2)->setChecked(false);
        // Removing the bottom row makes uuid 2 the next free hit again, so the same record gets a
        // new row.
        tab->removeItem(true);
        clip = static_cast<RecordingRow *>(page.showHit(tab, tab->getFreeItemByMap(true), true, kind));
        QVERIFY(!clip->checked);
        kind.alwaysTakesSelectAll = true;
        tab->removeItem(true);
        clip = static_cast<RecordingRow *>(page.showHit(tab, tab->getFreeItemByMap(true), true, kind));
        QVERIFY(clip->checked);

        // At the top, in batch mode.
        page.setBatchMode(true);
        // The top row has to go first. With the clip as the first row left, the hit above it is
        // uuid 1, and that is the one shown again at the top.
        tab->removeItem(false);
        kind.alwaysTakesSelectAll = false;
        song = static_cast<RecordingRow *>(page.showHit(tab, tab->getFreeItemByMap(false), false, kind));
        QCOMPARE(tab->rowUuid(0), 1);
        QVERIFY(song->calls.contains("setBatchState(true)"));
        QVERIFY(!song->calls.contains("repeatDown"));
        QVERIFY(!song->lockHeld && !clip->lockHeld);
    }

    void batchModeAndCheckBoxesReachThePage()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        page.cacheHits(tab, QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}}, "Videos");
        QStringList log;
        page.fillWindow(tab, RecordingRow::kind(&log));
        // Drops the calls made while the rows were built, so that the log holds just what the
        // batch mode causes.
        log.clear();

        page.setBatchMode(true);
        // Setting the same mode again must not reach the rows: the log has two entries for each of
        // the three rows, not four.
        page.setBatchMode(true);
        QCOMPARE(log, (QStringList{"row1.setBatchState(true)", "row1.refreshBatchState", "row2.setBatchState(true)",
                                   "row2.refreshBatchState", "row3.setBatchState(true)", "row3.refreshBatchState"}));

        // The record is changed before the row reports it, because the page counts the records.
        // One of three is checked by then, which gives 1 and 2.
        tab->getItemData(2)->setChecked(true);
        emit SearchPageFixture::rowAt(tab, 1)->checkStateChanged(true);
        QCOMPARE(page.recounts(), 1);
        QCOMPARE(page.checkedCount(), 1);
        QCOMPARE(page.uncheckedCount(), 2);
    }

    void windowSlidesOverTheHits()
    {
        SearchPageFixture page(1);
        SearchCache *tab = page.addTab(QStringLiteral("Videos"));
        QJsonArray hits;
        for (int i = 0; i < 22; ++i)
            hits.append(QJsonObject{});
        page.cacheHits(tab, hits, "Videos");
        const SearchPageFixture::RowKind kind = RecordingRow::kind();
        // The window takes 20 of the 22 hits. A second call finds it full and adds nothing.
        QCOMPARE(page.fillWindow(tab, kind), 20);
        QCOMPARE(page.fillWindow(tab, kind), 0);
        QCOMPARE(tab->getFreeItemCnt(), 2);

        // A slide moves the window by one hit. Two hits lie below it, so the third attempt has
        // nothing to show and returns false.
        QVERIFY(page.slide(tab, true, kind));
        QVERIFY(page.slide(tab, true, kind));
        QVERIFY(!page.slide(tab, true, kind));
        // A slide adds a row at one end and removes one at the other, so the size stays at 20
        // while the window now covers the uuids 3 to 22.
        QCOMPARE(tab->list->count(), 20);
        QCOMPARE(tab->rowUuid(0), 3);
        QCOMPARE(tab->rowUuid(19), 22);
        QVERIFY(page.slide(tab, false, kind));
        QCOMPARE(tab->rowUuid(0), 2);
        QCOMPARE(tab->rowUuid(19), 21);
        // After one step back the window ends at uuid 21, which leaves hit 22 as the single free
        // one below it.
        QCOMPARE(tab->getFreeItemCnt(), 1);
    }
};

// The test class is declared in a source file, so the code that moc generates for its Q_OBJECT
// macro has to be included here, after the class.
SONGVANE_TEST_MAIN(TestSearchCache)
#include "tst_searchcache.moc"
