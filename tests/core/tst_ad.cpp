// The advertisement data service: which items an array yields, which are
// ready at once and which after their picture, the picture downloads and
// their restarts, the backend fetch with its retry, and the tear-down.
// Downloads go to a function table of the test's own, where the exact
// signals matter, and to the real download library against our server; the
// service reaches the library through the hooks start-up installs.
#include "core/Ad.h"
#include "core/ClientConfigCipher.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "app/Startup.h"
#include "core/SystemHelpers.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>

namespace {

// Stands in for the download library: it records what the engine asks for and keeps the callbacks
// the engine registers. A test plays the library's part by calling begin, done or state with a
// download id, then runs deliver() so that the service sees the result. Nothing is fetched and no
// timing is involved, so a test decides exactly which signals arrive and in which order.
struct FakeLibrary
{
    // Ids count up from 100 in order of request, and the tests rely on it: the first download of a
    // test is 100, its first restart 101.
    int nextId = 100;
    QList<QPair<QByteArray, QByteArray>> downloads; // url, path
    QuarrioDownloadBeginCallback begin = nullptr;
    QuarrioDownloadDoneCallback done = nullptr;
    QuarrioDownloadOperateStateCallback state = nullptr;
};

// Global because the table's lambdas capture nothing and can reach the record only this way.
// useFakeLibrary() resets it for each test.
FakeLibrary fake;

// Builds a table whose entries write into the global record. Only the three download callbacks
// that the tests fire are kept.
QuarrioFunctions fakeTable()
{
    QuarrioFunctions f;
    f.setDownloadBeginCallback = [](QuarrioDownloadBeginCallback cb) { fake.begin = cb; };
    f.setDownloadDoneCallback = [](QuarrioDownloadDoneCallback cb) { fake.done = cb; };
    f.setDownloadOperateStateCallback = [](QuarrioDownloadOperateStateCallback cb) { fake.state = cb; };
    // The remaining setters accept a callback and drop it, since no test here fires one of them.
    f.setDownloadingCallback = [](QuarrioDownloadingCallback) {};
    f.setParseUtubedlUrlCallback = [](QuarrioParseUtubedlUrlCallback) {};
    f.setRequestFromRemoteWwebServerCallback = [](QuarrioRequestFromRemoteWwebServerCallback) {};
    f.setSearchResultCallback = [](QuarrioSearchResultCallback) {};
    f.setAssociateCallback = [](QuarrioAssociateCallback) {};
    f.setAssociateHistoryCallback = [](QuarrioAssociateHistoryCallback) {};
    f.setPerformRemoteUrlCallback = [](QuarrioPerformRemoteUrlCallback) {};
    f.setConvertProgressCallback = [](QuarrioConvertProgressCallback) {};
    f.setConvertSubtitleToLyricsCallback = [](QuarrioConvertSubtitleToLyricsCallback) {};
    f.setConvertVideoToMp3Callback = [](QuarrioConvertVideoToMp3Callback) {};
    f.setSitesLoginUrlInfoCallback = [](QuarrioSitesLoginUrlInfoCallback) {};
    // The url and path are copied into byte arrays, so the record does not depend on how long the
    // caller's strings live. The id returned is the value before the increment.
    f.downloadFile = [](const char *url, const char *path, int, int, int, const char *) {
        fake.downloads.append({QByteArray(url), QByteArray(path)});
        return fake.nextId++;
    };
    return f;
}

// One well-formed element of the advertisement array.
QJsonObject element(const QString &bar, const QString &picture, const QJsonObject &broadcastExtra = {})
{
    // The click address ends in the item's key, so a test can tell from an item which element it
    // came from.
    QJsonObject broadcast{
        {"Picture", picture},
        {"Text", "Try it " + bar},
        {"Behavior", QJsonObject{{"ClickType", "browse"}, {"Url", "http://127.0.0.1/click/" + bar}}},
    };
    // insert() replaces a member that already exists, so the extra members can override the
    // defaults above as well as add to them.
    for (auto it = broadcastExtra.begin(); it != broadcastExtra.end(); ++it)
        broadcast.insert(it.key(), it.value());
    // Sizes are text while coordinates are numbers, and the values exercise the conversions: "300"
    // becomes 300, "match-parent" becomes 0, and 12.9 becomes 12.
    return QJsonObject{
        {"Broadcasts", QJsonArray{broadcast}},
        {"BroadcastRect",
         QJsonObject{{"Bar", bar},
                     {"Width", "300"},
                     {"Height", "match-parent"},
                     {"Pos", QJsonObject{{"Direction", "RightBottom"},
                                         {"Point", QJsonObject{{"X", 12.9}, {"Y", -4}}}}}}},
    };
}

// Replaces the member at the "/"-separated path ("Broadcasts/0/Behavior/Url");
// an undefined value removes it.
QJsonValue withMember(const QJsonValue &value, QStringList path, const QJsonValue &replacement)
{
    // Each call takes one step off its own copy of the path and returns a changed copy of the
    // value, so the caller's element stays intact. "Broadcasts/0/Behavior/Url" goes through the
    // element, the array at index 0, the broadcast and its Behavior, and each level puts the
    // changed copy back into its parent.
    const QString head = path.takeFirst();
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        // In an array the path step is an index that must already exist. Removal by an undefined
        // value works only for object members.
        const int index = head.toInt();
        array[index] = path.isEmpty() ? replacement : withMember(array[index], path, replacement);
        return array;
    }
    QJsonObject object = value.toObject();
    if (path.isEmpty()) {
        if (replacement.isUndefined())
            object.remove(head);
        else
            object.insert(head, replacement);
    } else {
        object.insert(head, withMember(object.value(head), path, replacement));
    }
    return object;
}

// The service stores fetched data as indented JSON, and the tests compare the stored text exactly,
// so this format has to match the service's.
QString indented(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// Wraps data in the backend's envelope, where code.error must be "00000" for the data to be used.
// Another code gives a well-formed reply that reports an error.
QByteArray answer(const QJsonValue &data, const QString &code = QStringLiteral("00000"))
{
    return QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", code}, {"msg", ""}}}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Lets HttpResponse travel through a QVariant, which the data column of fetchOutcome_data() and
// its QFETCH need.
Q_DECLARE_METATYPE(HttpResponse)

class TestAd : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    // A member and not a local, because setLibraryFunctions() is given its address and the engine
    // works with the table for the whole test.
    QuarrioFunctions m_table;
    Quarrioutil *m_engine = nullptr;

    QString pictureUrl(const QString &name) const { return m_server.url() + QStringLiteral("/pictures/") + name; }

    // The order matters. The old engine goes before the record and table it used are replaced, and
    // the new table is installed before the next engine is made, so that the engine registers its
    // callbacks in the fresh record.
    void useFakeLibrary()
    {
        delete m_engine;
        fake = FakeLibrary();
        m_table = fakeTable();
        Quarrioutil::setLibraryFunctions(&m_table);
        m_engine = new Quarrioutil;
    }

    // A null table selects the built download library again. The engine init() made on the fake
    // table has to be replaced, since the choice is made before an engine is constructed.
    void useRealLibrary()
    {
        delete m_engine;
        Quarrioutil::setLibraryFunctions(nullptr);
        m_engine = new Quarrioutil;
        QVERIFY2(m_engine->isLibraryLoaded(), "the download library is built beside the tests");
    }

    // A fresh service with the given stored copy and a short retry.
    Ad *freshAd(const QString &stored = QString())
    {
        // The old service must go first, or Instance() would hand it back. The stored copy is set
        // before the new one is made because the service reads it at creation.
        Ad::KillInstance();
        Config::Instance()->setAdData(stored);
        Ad *ad = Ad::Instance();
        // With 50 ms between attempts, a test can see several retries, or be sure of their
        // absence, within a fraction of a second.
        ad->setRetryDelayMs(50);
        return ad;
    }

    // Lets the queued signals of the download engine arrive.
    static void deliver() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        QVERIFY(Config::Instance());
        // Installs the hooks through which the service asks for pictures and product arguments.
        // They are set once for all tests, so a test that removes them has to put them back.
        connectCoreToDownloadLibrary();
    }

    // Each test starts on the fake library and with a server that has no routes and no recorded
    // requests, so ids start at 100 and request counts at zero.
    void init()
    {
        useFakeLibrary();
        m_server.clearRoutes();
        m_server.clearRequests();
    }

    // The service goes before the engine, so no running download or retry of the service meets a
    // deleted engine. The table is reset last, when no engine uses it.
    void cleanup()
    {
        Ad::KillInstance();
        delete m_engine;
        m_engine = nullptr;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // With an empty stored copy the service is usable but has no items: lookups give null, no
    // picture is requested, and isSearchKeyword is true from the start.
    void nothingReadyBeforeData()
    {
        Ad *ad = freshAd();
        QVERIFY(!ad->getAdByType(QStringLiteral("Home")));
        QVERIFY(ad->isSearchKeyword);
        QVERIFY(fake.downloads.isEmpty());
    }

    // Follows one element through the parser and checks every field it fills. The picture text is
    // no link, which does not matter for "Exit": it is kept as it is and never requested.
    void elementBecomesItem()
    {
        Ad *ad = freshAd();
        QJsonObject exit = element(QStringLiteral("Exit"), QStringLiteral("not used"),
                                   QJsonObject{{"showBanner", false},
                                               {"bannerUrl", "http://127.0.0.1/banner"},
                                               {"bannerUrlText", "More"}});
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        QVERIFY(ad->useAdData(QJsonArray{exit}));

        const std::shared_ptr<AdItem> item = ad->getAdByType(QStringLiteral("Exit"));
        QVERIFY(item);
        QCOMPARE(item->type, QStringLiteral("Exit"));
        QCOMPARE(item->position, int(AdItem::RightBottom));
        // Fractions are cut off, not rounded: 12.9 gives 12. The negative -4 is kept as an offset.
        QCOMPARE(item->x, 12);
        QCOMPARE(item->y, -4);
        QCOMPARE(item->width, 300);
        // "match-parent" is not a number and reads as 0.
        QCOMPARE(item->height, 0);
        QCOMPARE(item->pictureUrl, QStringLiteral("not used"));
        QCOMPARE(item->text, QStringLiteral("Try it Exit"));
        QCOMPARE(item->clickType, int(AdItem::Browse));
        QCOMPARE(item->clickUrl, QStringLiteral("http://127.0.0.1/click/Exit"));
        QCOMPARE(item->showBanner, false);
        QCOMPARE(item->bannerUrl, QStringLiteral("http://127.0.0.1/banner"));
        QCOMPARE(item->bannerUrlText, QStringLiteral("More"));
        // newProductBannerUrl is absent from the element and reads as an empty string, not as an
        // error.
        QCOMPARE(item->newProductBannerUrl, QString());
        // callbackId holds the id of a running download; -1 means that the item waits for none.
        QCOMPARE(item->callbackId, -1);
        // "Exit" is ready without a picture and without a signal.
        QVERIFY(fake.downloads.isEmpty());
        QCOMPARE(updates.count(), 0);
    }

    // Each row changes one member of an otherwise valid "Exit" element, so a wrong result can only
    // come from that conversion.
    void conversions_data()
    {
        QTest::addColumn<QString>("member"); // path below the element
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");

        QTest::newRow("width match-parent") << "BroadcastRect/Width" << QJsonValue("match-parent") << "width" << 0;
        QTest::newRow("width abc") << "BroadcastRect/Width" << QJsonValue("abc") << "width" << 0;
        // Text must be a number as a whole: "12px" gives 0, not 12.
        QTest::newRow("width 12px") << "BroadcastRect/Width" << QJsonValue("12px") << "width" << 0;
        QTest::newRow("width 640") << "BroadcastRect/Width" << QJsonValue("640") << "width" << 640;
        QTest::newRow("x 12.9") << "BroadcastRect/Pos/Point/X" << QJsonValue(12.9) << "x" << 12;
        // Truncation goes toward zero, so -3.7 becomes -3 and not -4.
        QTest::newRow("x -3.7") << "BroadcastRect/Pos/Point/X" << QJsonValue(-3.7) << "x" << -3;
        // A value beyond the int range stops at INT_MAX instead of wrapping.
        QTest::newRow("x huge") << "BroadcastRect/Pos/Point/X" << QJsonValue(1e300) << "x" << INT_MAX;
        QTest::newRow("LeftTop") << "BroadcastRect/Pos/Direction" << QJsonValue("LeftTop") << "position" << 0;
        QTest::newRow("LeftBottom") << "BroadcastRect/Pos/Direction" << QJsonValue("LeftBottom") << "position" << 1;
        QTest::newRow("RightTop") << "BroadcastRect/Pos/Direction" << QJsonValue("RightTop") << "position" << 2;
        // Names are matched with their case. An unknown direction or click type gives -1 and does
        // not reject the array.
        QTest::newRow("lefttop is unknown") << "BroadcastRect/Pos/Direction" << QJsonValue("lefttop") << "position" << -1;
        QTest::newRow("explorer") << "Broadcasts/0/Behavior/ClickType" << QJsonValue("explorer") << "clickType" << 0;
        QTest::newRow("boxdialog") << "Broadcasts/0/Behavior/ClickType" << QJsonValue("boxdialog") << "clickType" << 2;
        QTest::newRow("Browse is unknown") << "Broadcasts/0/Behavior/ClickType" << QJsonValue("Browse") << "clickType" << -1;
    }

    void conversions()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, field);
        QFETCH(int, expected);

        Ad *ad = freshAd();
        const QJsonValue exit = withMember(element(QStringLiteral("Exit"), QString()),
                                           member.split(QLatin1Char('/')), value);
        QVERIFY(ad->useAdData(QJsonArray{exit}));
        const std::shared_ptr<AdItem> item = ad->getAdByType(QStringLiteral("Exit"));
        QVERIFY(item);
        // Picks the field named by the row; any name other than width, x or position falls through
        // to clickType.
        const int actual = field == QLatin1String("width") ? item->width
            : field == QLatin1String("x")                  ? item->x
            : field == QLatin1String("position")           ? item->position
                                                           : item->clickType;
        QCOMPARE(actual, expected);
    }

    // A member missing or of the wrong type rejects the whole array; the
    // elements before it are parsed, but nothing is fetched or published.
    void wrongMemberRejectsArray_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed

        // withMember() treats an undefined value as a request to remove the member, so a missing
        // member can share the table with wrong types.
        const QJsonValue removed(QJsonValue::Undefined);
        QTest::newRow("no BroadcastRect") << "BroadcastRect" << removed;
        QTest::newRow("BroadcastRect array") << "BroadcastRect" << QJsonValue(QJsonArray{});
        QTest::newRow("Broadcasts object") << "Broadcasts" << QJsonValue(QJsonObject{});
        QTest::newRow("Broadcasts empty") << "Broadcasts" << QJsonValue(QJsonArray{});
        QTest::newRow("Broadcasts[0] text") << "Broadcasts/0" << QJsonValue("x");
        QTest::newRow("Picture number") << "Broadcasts/0/Picture" << QJsonValue(5);
        QTest::newRow("Text null") << "Broadcasts/0/Text" << QJsonValue(QJsonValue::Null);
        QTest::newRow("Behavior text") << "Broadcasts/0/Behavior" << QJsonValue("browse");
        QTest::newRow("ClickType number") << "Broadcasts/0/Behavior/ClickType" << QJsonValue(1);
        QTest::newRow("Url array") << "Broadcasts/0/Behavior/Url" << QJsonValue(QJsonArray{});
        QTest::newRow("Bar number") << "BroadcastRect/Bar" << QJsonValue(3);
        // A number is refused where text is expected, even though the text "300" would be
        // accepted; the parser does not convert between JSON types.
        QTest::newRow("Width number") << "BroadcastRect/Width" << QJsonValue(300);
        QTest::newRow("Height bool") << "BroadcastRect/Height" << QJsonValue(true);
        QTest::newRow("Pos text") << "BroadcastRect/Pos" << QJsonValue("LeftTop");
        QTest::newRow("Direction number") << "BroadcastRect/Pos/Direction" << QJsonValue(0);
        QTest::newRow("Point array") << "BroadcastRect/Pos/Point" << QJsonValue(QJsonArray{1, 2});
        // The reverse case: coordinates must be numbers, so the text "12" is refused.
        QTest::newRow("X text") << "BroadcastRect/Pos/Point/X" << QJsonValue("12");
        QTest::newRow("Y missing") << "BroadcastRect/Pos/Point/Y" << removed;
    }

    void wrongMemberRejectsArray()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);

        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        // The broken element comes last on purpose. "Exit" would be ready at once and "Home", with
        // its banner shown, would be published at once, so either one turning up would mean that
        // the service acted before it had checked the whole array.
        const QJsonArray array{
            element(QStringLiteral("Exit"), QString()),
            element(QStringLiteral("Home"), pictureUrl(QStringLiteral("home.png")), {{"showBanner", true}}),
            withMember(element(QStringLiteral("Music"), pictureUrl(QStringLiteral("music.png"))),
                       member.split(QLatin1Char('/')), value),
        };
        QVERIFY(!ad->useAdData(array));
        QVERIFY(fake.downloads.isEmpty());
        QCOMPARE(updates.count(), 0);
        QVERIFY(!ad->getAdByType(QStringLiteral("Exit")));
        QVERIFY(!ad->getAdByType(QStringLiteral("Home")));
    }

    // A number, null and a nested array are each refused as elements, while an empty array is
    // valid data that yields no items and no downloads.
    void elementsThatAreNoObjectsAreRejected()
    {
        Ad *ad = freshAd();
        QVERIFY(!ad->useAdData(QJsonArray{1}));
        QVERIFY(!ad->useAdData(QJsonArray{QJsonValue::Null}));
        QVERIFY(!ad->useAdData(QJsonArray{QJsonArray{}}));
        QVERIFY(ad->useAdData(QJsonArray{}));
        QVERIFY(fake.downloads.isEmpty());
    }

    // Optional members of the wrong type read as their defaults.
    void optionalMembersOfWrongType()
    {
        Ad *ad = freshAd();
        const QJsonObject exit = element(QStringLiteral("Exit"), QString(),
                                         QJsonObject{{"showBanner", "yes"},
                                                     {"bannerUrl", 7},
                                                     {"bannerUrlText", QJsonObject{}},
                                                     {"newProductBannerUrl", QJsonArray{}}});
        QVERIFY(ad->useAdData(QJsonArray{exit}));
        const std::shared_ptr<AdItem> item = ad->getAdByType(QStringLiteral("Exit"));
        QVERIFY(item);
        QCOMPARE(item->showBanner, false);
        QCOMPARE(item->bannerUrl, QString());
        QCOMPARE(item->bannerUrlText, QString());
        QCOMPARE(item->newProductBannerUrl, QString());
    }

    // Two elements share the key "Exit" and differ only in their text. The lookup must return the
    // text of the first, so a later duplicate neither replaces it nor makes the array invalid.
    void firstElementOfAKeyWins()
    {
        Ad *ad = freshAd();
        QJsonObject second = element(QStringLiteral("Exit"), QString());
        second = withMember(second, {"Broadcasts", "0", "Text"}, "second").toObject();
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Exit"), QString()), second}));
        QCOMPARE(ad->getAdByType(QStringLiteral("Exit"))->text, QStringLiteral("Try it Exit"));
    }

    // A picture item is ready once its download is complete, and only then.
    void pictureDownloadPublishesItem()
    {
        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        const QString url = pictureUrl(QStringLiteral("home.png"));
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Home"), url)}));

        QCOMPARE(fake.downloads.size(), 1);
        QCOMPARE(QString::fromUtf8(fake.downloads[0].first), url);
        // The target path follows from the link alone, which lets a test compute it, and lets the
        // service find a picture from an earlier run. The library receives it in the local 8-bit
        // encoding.
        QCOMPARE(QString::fromLocal8Bit(fake.downloads[0].second), StoragePath::urlSnapshotPath(url));
        QVERIFY(!ad->getAdByType(QStringLiteral("Home")));

        fake.begin(100, 200, 5000000000LL); // a size beyond 32 bits
        fake.done(100, 0);                  // a part, not the whole file
        deliver();
        QVERIFY(!ad->getAdByType(QStringLiteral("Home")));
        QCOMPARE(updates.count(), 0);

        // The second argument tells the parts from the whole: 0 above stood for one part and left
        // the item unready, while -1 means that the file is complete.
        fake.done(100, -1);
        deliver();
        const std::shared_ptr<AdItem> item = ad->getAdByType(QStringLiteral("Home"));
        QVERIFY(item);
        // The id is cleared on completion. This is why the late signals for 100 below no longer
        // match an item.
        QCOMPARE(item->callbackId, -1);
        QCOMPARE(item->picturePath, StoragePath::urlSnapshotPath(url));
        QCOMPARE(updates.count(), 1);

        // A late signal of the finished download changes nothing.
        fake.done(100, -1);
        // State 64 is the failure state and would start a second download if the item still
        // belonged to id 100.
        fake.state(100, 64);
        deliver();
        QCOMPARE(updates.count(), 1);
        QCOMPARE(fake.downloads.size(), 1);
    }

    // Two separate conditions make an item ready without waiting: "Home" has showBanner set, while
    // "LeftBar" has it off but carries a banner link. Each is published once straight away, and
    // the pictures are still fetched in the background.
    void bannerItemsAreReadyAtOnce()
    {
        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        const QString banner = pictureUrl(QStringLiteral("banner.png"));
        QVERIFY(ad->useAdData(QJsonArray{
            element(QStringLiteral("Home"), pictureUrl(QStringLiteral("a.png")), {{"showBanner", true}}),
            element(QStringLiteral("LeftBar"), pictureUrl(QStringLiteral("b.png")),
                    {{"showBanner", false}, {"newProductBannerUrl", banner}}),
        }));
        QVERIFY(ad->getAdByType(QStringLiteral("Home")));
        QVERIFY(ad->getAdByType(QStringLiteral("LeftBar")));
        QCOMPARE(updates.count(), 2);

        // The banner picture is the one fetched, and its local file replaces
        // the link.
        QCOMPARE(fake.downloads.size(), 2);
        QCOMPARE(QString::fromUtf8(fake.downloads[0].first), pictureUrl(QStringLiteral("a.png")));
        QCOMPARE(QString::fromUtf8(fake.downloads[1].first), banner);
        QCOMPARE(ad->getAdByType(QStringLiteral("LeftBar"))->newProductBannerUrl,
                 StoragePath::urlSnapshotPath(banner));
        // The file fetched for "LeftBar" is the banner, so its path goes into newProductBannerUrl
        // and picturePath stays empty.
        QCOMPARE(ad->getAdByType(QStringLiteral("LeftBar"))->picturePath, QString());

        // Published again when the picture is there.
        fake.done(100, -1);
        deliver();
        QCOMPARE(updates.count(), 3);
    }

    // A file at the right path is not enough. Empty files and files that do not decode as a
    // picture are downloaded again, so a broken cache entry is replaced instead of shown.
    void cachedPictureIsNotDownloaded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("cached");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("valid PNG") << "valid.png" << encodedPicture("PNG") << false;
        QTest::newRow("0-byte file") << "empty.png" << QByteArray() << true;
        QTest::newRow("not a picture") << "html.png" << QByteArray("<html>") << true;
    }

    void cachedPictureIsNotDownloaded()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, cached);
        QFETCH(bool, downloaded);

        const QString url = pictureUrl(QStringLiteral("cached/") + name);
        // The file is put where the service will look for the link, before the data arrives; the
        // check for a cached picture happens inside useAdData().
        QVERIFY(writeWholeFile(StoragePath::urlSnapshotPath(url), cached));
        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Music"), url)}));
        QCOMPARE(fake.downloads.size(), downloaded ? 1 : 0);
        // The two outcomes exclude each other: either the item is ready with one update and no
        // request, or a request is made and the item has to wait.
        QCOMPARE(bool(ad->getAdByType(QStringLiteral("Music"))), !downloaded);
        QCOMPARE(updates.count(), downloaded ? 0 : 1);
    }

    // None of these texts may reach the download library: local paths, other schemes and addresses
    // with a blank count as no link, just like an empty string.
    void pictureLinksThatAreNoLinks_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("empty") << QString();
        QTest::newRow("words") << QStringLiteral("a picture");
        QTest::newRow("file path") << QStringLiteral("/etc/passwd");
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
        QTest::newRow("blank inside") << QStringLiteral("http://127.0.0.1/a b.png");
    }

    void pictureLinksThatAreNoLinks()
    {
        QFETCH(QString, picture);
        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        // A bad link does not reject the array. The item is accepted but never becomes ready,
        // because "Video" needs a picture and none can be requested.
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Video"), picture)}));
        QVERIFY(fake.downloads.isEmpty());
        QVERIFY(!ad->getAdByType(QStringLiteral("Video")));
        QCOMPARE(updates.count(), 0);
    }

    // The codes sit on both sides of the limits: 498 restarts but 499 does not, and neither does
    // 500. Small codes such as 7, which are no HTTP status, and large ones such as 10404 restart
    // as well.
    void failedPictureIsRestarted_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("404") << 404 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("498") << 498 << true;
        QTest::newRow("499") << 499 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("302") << 302 << true;
        QTest::newRow("200") << 200 << false;
        QTest::newRow("connection refused (7)") << 7 << true;
        QTest::newRow("live 10404") << 10404 << true;
    }

    void failedPictureIsRestarted()
    {
        QFETCH(int, code);
        QFETCH(bool, restarted);

        Ad *ad = freshAd();
        const QString url = pictureUrl(QStringLiteral("home.png"));
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Home"), url)}));
        // The begin callback carries the id, the result code and the size; a code that counts as a
        // failure restarts the download without waiting for a failure state.
        fake.begin(100, code, 0);
        deliver();
        QCOMPARE(fake.downloads.size(), restarted ? 2 : 1);
        if (restarted) {
            // The restart asks for the same link and the same target path, only under a new id.
            QCOMPARE(fake.downloads[1], fake.downloads[0]);
            // The library follows a failed begin with the failure state;
            // that does not start a second download.
            fake.state(100, 64);
            deliver();
            QCOMPARE(fake.downloads.size(), 2);
            // The new download completes the item.
            fake.done(101, -1);
            deliver();
            QVERIFY(ad->getAdByType(QStringLiteral("Home")));
        }
    }

    // A download can also fail without a failing begin code. The state callback alone must then
    // trigger the restart, and only for 64; state 2 leaves the download as it is.
    void failureStateRestartsPicture()
    {
        Ad *ad = freshAd();
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Home"), pictureUrl(QStringLiteral("h.png")))}));
        fake.state(100, 2); // paused: not a failure
        deliver();
        QCOMPARE(fake.downloads.size(), 1);
        fake.state(100, 64);
        deliver();
        QCOMPARE(fake.downloads.size(), 2);
    }

    void restartsAreLimited()
    {
        Ad *ad = freshAd();
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Home"), pictureUrl(QStringLiteral("h.png")))}));
        // Six rounds are more than the allowance. Each round fails the next id twice, by code and
        // by state, and still uses up one restart. Once the allowance is spent, the later ids
        // belong to no download and are ignored.
        for (int attempt = 0; attempt < 6; ++attempt) {
            fake.begin(100 + attempt, 404, 0);
            fake.state(100 + attempt, 64);
            deliver();
        }
        QCOMPARE(fake.downloads.size(), 1 + Ad::kMaxPictureRestarts);
        QVERIFY(!ad->getAdByType(QStringLiteral("Home")));

        // Each new array starts its pictures with a fresh allowance.
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Home"), pictureUrl(QStringLiteral("h.png")))}));
        // nextId is the id to be given next, so the newest download has the one before it.
        const int id = fake.nextId - 1;
        fake.begin(id, 404, 0);
        deliver();
        // The first array made one request plus its restarts. The second adds one request and one
        // restart, which are the 2 here; with three restarts allowed that makes 6.
        QCOMPARE(fake.downloads.size(), 2 + 1 + Ad::kMaxPictureRestarts);
    }

    // Through the real download library: a picture from our server lands in
    // the thumbnail cache and the item becomes ready; a missing picture is
    // tried four times in all.
    void realLibraryDownloadsPicture()
    {
        useRealLibrary();
        // Only two of the three pictures have a route. "gone.png" is left out so that the server's
        // answer for an unknown path drives the restarts.
        m_server.route("GET", QStringLiteral("/pictures/real.png"), HttpResponse::text(200, encodedPicture("PNG"), "image/png"));
        m_server.route("GET", QStringLiteral("/pictures/empty.png"), HttpResponse::text(200, QByteArray(), "image/png"));
        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        const QString url = pictureUrl(QStringLiteral("real.png"));
        QVERIFY(ad->useAdData(QJsonArray{
            element(QStringLiteral("Home"), url),
            element(QStringLiteral("Music"), pictureUrl(QStringLiteral("gone.png"))),
            element(QStringLiteral("Video"), pictureUrl(QStringLiteral("empty.png"))),
        }));
        QTRY_VERIFY_WITH_TIMEOUT(ad->getAdByType(QStringLiteral("Home")), 10000);
        QCOMPARE(QFileInfo(StoragePath::urlSnapshotPath(url)).size(), qint64(encodedPicture("PNG").size()));
        // A 0-byte picture completes like any other file.
        QTRY_VERIFY_WITH_TIMEOUT(ad->getAdByType(QStringLiteral("Video")), 10000);

        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/pictures/gone.png")),
                                  1 + Ad::kMaxPictureRestarts, 10000);
        // Reaching the expected count does not show that the restarts stop there. The pause gives
        // one request too many the time to arrive before the count is compared again.
        QTest::qWait(300);
        QCOMPARE(m_server.requestCount(QStringLiteral("/pictures/gone.png")), 1 + Ad::kMaxPictureRestarts);
        QVERIFY(!ad->getAdByType(QStringLiteral("Music")));
    }

    // The last row puts a valid "Exit" before an element that is refused. It must not become
    // ready, so the all-or-nothing rule holds for stored data as well as for fetched data.
    void storedCopyIsUsedAtCreation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("exitReady");
        QTest::newRow("array") << indented(QJsonArray{element(QStringLiteral("Exit"), QString())}) << true;
        QTest::newRow("object") << QStringLiteral("{\"Exit\": 1}") << false;
        QTest::newRow("not JSON") << QStringLiteral("[{") << false;
        QTest::newRow("rejected array")
            << indented(QJsonArray{element(QStringLiteral("Exit"), QString()), QJsonObject{}}) << false;
    }

    void storedCopyIsUsedAtCreation()
    {
        QFETCH(QString, stored);
        QFETCH(bool, exitReady);
        Ad *ad = freshAd(stored);
        QCOMPARE(bool(ad->getAdByType(QStringLiteral("Exit"))), exitReady);
        // A stored copy is never sent for, fixed or dropped.
        QVERIFY(!ad->isRetryPending());
        QCOMPARE(m_server.requests().size(), 0);
        // Even text that is not JSON stays in the configuration unchanged; reading it at creation
        // neither repairs nor clears it.
        QCOMPARE(Config::Instance()->getAdData(), stored);
    }

    void fetchSendsProductAndPlatform()
    {
        const QJsonArray data{element(QStringLiteral("Exit"), QString())};
        m_server.route("GET", QStringLiteral("/backend"), HttpResponse::json(answer(data)));
        Ad *ad = freshAd();
        QSignalSpy updates(ad, &Ad::sAdInfoUpdate);
        ad->getHttpAdData();
        QTRY_VERIFY(ad->getAdByType(QStringLiteral("Exit")));

        const QList<HttpRequest> requests = m_server.requests(QStringLiteral("/backend"));
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0].query.hasQueryItem(QStringLiteral("product")));
        QVERIFY(requests[0].query.hasQueryItem(QStringLiteral("platform")));
        // Compares the raw request target, not the decoded query, so the order of the arguments
        // and their spelling on the wire are checked too.
        QCOMPARE(QString::fromLatin1(requests[0].target),
                 QStringLiteral("/backend?") + Ad::adUrlData());
        // The data array alone is stored, without the envelope, in the form that a new service
        // reads at creation.
        QCOMPARE(Config::Instance()->getAdData(), indented(data));
        QVERIFY(!ad->isRetryPending());
        // The reply is a child of the service and may be deleted only when the event loop runs
        // again, hence the wait. One left behind would pile up with every refresh.
        QTRY_COMPARE(ad->findChildren<QNetworkReply *>().size(), 0);
    }

    // The product and platform come from the client configuration, as
    // they are.
    void adUrlDataPutsValuesAsTheyAre()
    {
        QCOMPARE(Ad::adUrl(), Endpoints::origin(Endpoints::Backend));
        // The client configuration is shared by the whole process, so the current values are kept
        // here and put back at the end.
        LRCUrlConfig *client = LRCUrlConfig::Instance();
        const QString product = client->argProductName();
        const QString platform = client->argPlatformName();
        // Goes through the same entry as a real reply: the settings are turned into JSON,
        // enciphered, and wrapped in an envelope with code "00000" before parseConfig() reads
        // them.
        const auto configure = [client](const QString &product, const QString &platform) {
            const QJsonObject configuration{{QStringLiteral("argProductName"), product},
                                            {QStringLiteral("argPlatformNameMac"), platform}};
            const QJsonObject reply{
                {QStringLiteral("code"), QJsonObject{{QStringLiteral("error"), QStringLiteral("00000")}}},
                {QStringLiteral("data"), ClientConfigCipher::encipher(QString::fromUtf8(
                                             QJsonDocument(configuration).toJson(QJsonDocument::Compact)))}};
            client->parseConfig(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        };
        // A blank and a percent sign would both change under URL encoding. Finding them unchanged
        // in the result shows that adUrlData() inserts the values without escaping them.
        configure(QStringLiteral("Song vane%"), QStringLiteral("mac os"));
        QCOMPARE(Ad::adUrlData(), QStringLiteral("product=Song vane%&platform=mac os"));
        // Restores the saved values, and the check after it confirms that later tests see the
        // configuration they started with.
        configure(product, platform);
        QCOMPARE(Ad::adUrlData(), QStringLiteral("product=%1&platform=%2").arg(product, platform));
    }

    // Without start-up's hooks (the base layer alone) the service still
    // works: no picture is downloaded, so items that need one stay
    // unready, banners are ready at once, and the product arguments are
    // empty.
    void withoutHooksNoPictureIsDownloaded()
    {
        // The hooks are static, so they can be removed before a service exists. The new one then
        // runs without them from its creation on.
        Ad::setHooks({});
        Ad *ad = freshAd();
        QVERIFY(ad->useAdData(QJsonArray{
            element(QStringLiteral("Home"), pictureUrl(QStringLiteral("home.png"))),
            element(QStringLiteral("LeftBar"), pictureUrl(QStringLiteral("b.png")), {{"showBanner", true}}),
        }));
        deliver();
        QCOMPARE(fake.downloads.size(), 0);
        QVERIFY(!ad->getAdByType(QStringLiteral("Home")));
        QVERIFY(ad->getAdByType(QStringLiteral("LeftBar")));
        QCOMPARE(Ad::adUrlData(), QStringLiteral("product=&platform="));
        // The service made without hooks is deleted before they are installed again for the tests
        // that follow.
        Ad::KillInstance();
        connectCoreToDownloadLibrary();
    }

    // The rows split by what a retry could change. A reply that carries a code other than "00000",
    // or a code of the wrong shape, is final. Transport failures, unreadable bodies and data that
    // the service refuses are tried again.
    void fetchOutcome_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<bool>("retried");

        const QJsonArray good{element(QStringLiteral("Exit"), QString())};
        QTest::newRow("good") << HttpResponse::json(answer(good)) << false;
        QTest::newRow("error code") << HttpResponse::json(answer(good, QStringLiteral("10001"))) << false;
        QTest::newRow("code text, not object")
            << HttpResponse::json(R"({"code":"00000","data":[]})") << false;
        QTest::newRow("data object") << HttpResponse::json(answer(QJsonObject{})) << true;
        QTest::newRow("data missing") << HttpResponse::json(R"({"code":{"error":"00000"}})") << true;
        QTest::newRow("rejected array") << HttpResponse::json(answer(QJsonArray{QJsonObject{}})) << true;
        QTest::newRow("empty body") << HttpResponse::json(" \n ") << true;
        QTest::newRow("not JSON") << HttpResponse::json("<html>busy</html>") << true;
        QTest::newRow("array at top") << HttpResponse::json("[]") << true;
        // The body would be accepted on its own; the HTTP status 500 is what makes this reply a
        // failure.
        QTest::newRow("server error") << HttpResponse::json(answer(good), 500) << true;
        HttpResponse dropped;
        dropped.dropConnection = true;
        QTest::newRow("connection dropped") << dropped << true;
        // A server that accepts and never answers: the request's time limit
        // ends it, and the refresh goes on.
        HttpResponse silent;
        silent.neverAnswer = true;
        QTest::newRow("never answers") << silent << true;
        // One that sends a byte every 100 ms: the limit counts from the
        // request, not from the last byte.
        QTest::newRow("trickles") << HttpResponse::trickle() << true;
    }

    void fetchOutcome()
    {
        QFETCH(HttpResponse, response);
        QFETCH(bool, retried);

        m_server.route("GET", QStringLiteral("/backend"), response);
        Ad *ad = freshAd();
        // Shorter than the 300 ms pause below, and it lets the silent and trickling servers time
        // out quickly enough for three requests to be seen.
        ad->setRequestTimeoutMs(200);
        ad->getHttpAdData();
        if (retried) {
            // Three requests are the first one and two retries, which shows that a failed retry
            // schedules the next one and that it does not end after a single attempt.
            QVERIFY(m_server.waitForRequests(QStringLiteral("/backend"), 3));
        } else {
            QVERIFY(m_server.waitForRequests(QStringLiteral("/backend"), 1));
            // Six times the retry delay of 50 ms, so a retry scheduled by mistake would have
            // reached the server by now.
            QTest::qWait(300);
            QCOMPARE(m_server.requestCount(QStringLiteral("/backend")), 1);
            QVERIFY(!ad->isRetryPending());
        }
        // Stops the service here, since in the retried rows it would go on sending requests.
        Ad::KillInstance();
    }

    // Storing and accepting are separate steps. The array is written to the configuration even
    // though the service refuses it, and the refusal still schedules a retry.
    void rejectedFetchedArrayIsStored()
    {
        const QJsonArray rejected{QJsonObject{{"Broadcasts", 1}}};
        m_server.route("GET", QStringLiteral("/backend"), HttpResponse::json(answer(rejected)));
        Ad *ad = freshAd();
        ad->getHttpAdData();
        QTRY_VERIFY(ad->isRetryPending());
        QCOMPARE(Config::Instance()->getAdData(), indented(rejected));
    }

    // The retry belongs to the service: once it is gone nothing is sent.
    void noRetryAfterKillInstance()
    {
        m_server.route("GET", QStringLiteral("/backend"), HttpResponse::json("not json"));
        Ad *ad = freshAd();
        // Longer than the usual 50 ms, so that the service can be deleted while the retry is still
        // waiting. The 500 ms pause after that covers the moment when it would have fired.
        ad->setRetryDelayMs(200);
        ad->getHttpAdData();
        QTRY_VERIFY(ad->isRetryPending());
        Ad::KillInstance();
        QTest::qWait(500);
        QCOMPARE(m_server.requestCount(QStringLiteral("/backend")), 1);
    }

    void killWhileRequestAndDownloadsRun()
    {
        HttpResponse silent;
        silent.neverAnswer = true;
        m_server.route("GET", QStringLiteral("/backend"), silent);
        Ad *ad = freshAd();
        QVERIFY(ad->useAdData(QJsonArray{element(QStringLiteral("Home"), pictureUrl(QStringLiteral("h.png")))}));
        ad->getHttpAdData();
        // Waits until the server has the request, so that the service is deleted with a request
        // under way and not before it was sent.
        QVERIFY(m_server.waitForRequests(QStringLiteral("/backend")));
        QPointer<Ad> watched(ad);
        Ad::KillInstance();
        QVERIFY(watched.isNull());
        // The engine's signals for the picture find nobody.
        fake.begin(100, 404, 0);
        fake.done(100, -1);
        deliver();
        QCOMPARE(fake.downloads.size(), 1);
        Ad::KillInstance(); // nothing left to delete
    }

    // The application's tear-down reaches the service through a step in Config. The guarded
    // pointer turns null only if that step really deletes the object.
    void killAppDeletesTheService()
    {
        QPointer<Ad> ad(freshAd());
        Config::defaultKillAppSteps().deleteAdData();
        QVERIFY(ad.isNull());
    }

    // What the development server answers is data the service takes, with
    // a picture the server serves too.
    void developmentServerAnswer()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        // The origins move to this test's own server, which lives only as long as the function.
        // They are set before the refresh, so the request goes there.
        Endpoints::setAllOrigins(server.url());
        Ad *ad = freshAd();
        ad->getHttpAdData();
        // One download means that the answer was accepted and that it holds exactly one item whose
        // picture has to be fetched.
        QTRY_COMPARE(fake.downloads.size(), 1);
        QVERIFY(!ad->isRetryPending());
        const QString picture = QString::fromUtf8(fake.downloads[0].first);
        QCOMPARE(picture, server.url() + QStringLiteral("/backend/ad/home.png"));
        QString path;
        // The fake library fetches nothing, so the picture is loaded directly here to show that
        // the link in the data leads to a real PNG. The service learns of the completion only
        // through the callback below.
        QVERIFY(download_image_sync(picture, path));
        QVERIFY(is_png_file(path));
        fake.done(100, -1);
        deliver();
        QVERIFY(ad->getAdByType(QStringLiteral("Home")));
        // Without the option the server's data has no "Exit" item, which is the other half of
        // developmentServerExitItem().
        QVERIFY(!ad->getAdByType(QStringLiteral("Exit")));
        // Later tests expect the shared server, and initTestCase() set its address only once.
        Endpoints::setAllOrigins(m_server.url());
    }

    // With its option the development server adds an "Exit" item, ready at
    // once, whose click address is a page it serves.
    void developmentServerExitItem()
    {
        TestHttpServer server;
        DevServerOptions options;
        options.exitAdvertisement = true;
        installDevServerRoutes(server, options);
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        Ad *ad = freshAd();
        ad->getHttpAdData();
        QTRY_VERIFY(ad->getAdByType(QStringLiteral("Exit")));
        const std::shared_ptr<AdItem> exit = ad->getAdByType(QStringLiteral("Exit"));
        QCOMPARE(exit->clickUrl, server.url() + QStringLiteral("/backend/ad/exit.html"));
        // Follows the click address as a browser would, so the item is checked together with the
        // page it leads to.
        const FetchResult page = fetchWaiting(QUrl(exit->clickUrl), 10000);
        QCOMPARE(page.error, QNetworkReply::NoError);
        QVERIFY(page.body.contains("<html>"));
        // Points the origins back at the shared server before this one goes out of scope.
        Endpoints::setAllOrigins(m_server.url());
    }
};

SONGVANE_TEST_MAIN(TestAd)
#include "tst_ad.moc"
