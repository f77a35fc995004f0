// List links read page by page with the scriptable fake library's search,
// each page handed to the real batch worker, and the queue that reads one
// list at a time.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/PlaylistAutoLoad.h"
#include "engine/PlaylistLoadMananger.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModelSignalRelay.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace {

// Most tests queue this link. A placeholder row made for it is expected to use it as its title,
// and a failed row keeps it as its source link unless the answer names another one.
const QString kList = QStringLiteral("https://list.example/p1");

// One unparsed entry of a page. The title is padded and has runs of spaces inside: hit("a")
// carries "  Item   a ", while threePagesThreeBatches expects a task named "Item a", so the spaces
// must be trimmed and collapsed on the way to the row.
QJsonObject hit(const QString &name)
{
    return QJsonObject{{"url", "https://media.example/" + name},
                       {"title", "  Item   " + name + " "},
                       {"isParsed", false},
                       {"duration", "01:00"},
                       {"thumbnail", "https://thumbs.example/" + name + ".jpg"}};
}

// Builds the JSON body of one search answer. "0000" is the code the tests use for a good page. The
// link and the "more" flag are separate arguments, so a page can claim a successor without naming
// one, as nextPageThatLeadsNowhere needs; with both left out the page is the last of its list.
QByteArray page(const QJsonArray &items, const QString &next = QString(), bool more = false,
                const QString &error = QStringLiteral("0000"))
{
    const QJsonObject answer{
        {"code", QJsonObject{{"error", error}}},
        {"data", QJsonObject{{"items", items},
                             {"is_next_page", more},
                             {"next_page", next},
                             {"type", "playlist"},
                             {"header", QJsonObject{{"title", "My list"}}}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test fills m_pages, queues a link with insertPlaylist and then watches signals. The queue
// creates a loader, the loader makes or takes a placeholder row and asks the fake library for a
// page, and the handler set by answerSearches replies from m_pages or parks the call in m_held.
// Items of a good page go to the model's batch, whose size arrives through the relay. Model, queue
// and settings are shared by all tests, so init and cleanup have to bring them back to a known
// state.
class TestPlaylistLoader : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // Built after the fake's function table is installed and destroyed before the table is
    // withdrawn; initTestCase and cleanupTestCase keep that order.
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Borrowed from the singleton; cleanupTestCase ends its life through DeleteInstance, not
    // through this pointer.
    DataManage *m_model = nullptr;
    // Constructed on the model and therefore released before it. The tests read inserted rows and
    // batch sizes from its signals, because a batch runs on a thread of its own.
    std::unique_ptr<ModelSignalRelay> m_relay;
    PlaylistLoadMananger *m_queue = PlaylistLoadMananger::instance();
    TestHttpServer m_server;
    // Answers by page link; a link without one is left unanswered.
    QMap<QString, QPair<int, QByteArray>> m_pages;
    // Search call ids of the unanswered requests, by page link.
    QMap<QString, int> m_held;

    // Looks the link up when the search is made, so a test has to insert a page before the loader
    // asks for it. A link missing from m_pages leaves its call open, and the test can answer it
    // later with fireSearch and the id kept in m_held. A second open request for the same link
    // would replace the first id.
    void answerSearches()
    {
        fake.setHandler("search", [this](const FakeQuarrioCall &call) {
            const QString url = QString::fromUtf8(call.text(0));
            if (m_pages.contains(url))
                fake.fireSearch(call.id, m_pages.value(url).first, m_pages.value(url).second);
            else
                m_held.insert(url, call.id);
            return call.id;
        });
    }

    // Links in the order they were requested since the last clearCalls, which lets a test check
    // the order and the number of requests in one comparison.
    QStringList searchedLinks() const
    {
        QStringList links;
        for (const FakeQuarrioCall &call : fake.calls("search"))
            links << QString::fromUtf8(call.text(0));
        return links;
    }

    // Picks the child with the highest uuid, which works because uuids rise by one with each new
    // loader, as listsLoadInTurn checks. Call it straight after insertPlaylist, while the loader
    // still exists; with no loaders it returns null.
    PlaylistAutoLoad *newestLoader() const
    {
        PlaylistAutoLoad *newest = nullptr;
        for (PlaylistAutoLoad *loader :
             m_queue->findChildren<PlaylistAutoLoad *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!newest || loader->uuid() > newest->uuid())
                newest = loader;
        }
        return newest;
    }

    // Leaves out placeholder rows, so what remains are the downloads made from page items. The
    // kind is read from the row now, not as it was when the signal came, and the order is that of
    // the signals.
    static QList<LibraryItemPtr> tasksOf(const QSignalSpy &inserted)
    {
        QList<LibraryItemPtr> tasks;
        for (const QList<QVariant> &args : inserted) {
            const LibraryItemPtr item = args.at(0).value<LibraryItemPtr>();
            if (item->medialocation != FILE_PLAYLIST_HEAD)
                tasks << item;
        }
        return tasks;
    }

    // Turns the recorded batch signals into their sizes. Pages with 2, 1 and 2 items give {2, 1,
    // 2}.
    static QList<int> counts(const QSignalSpy &spy)
    {
        QList<int> values;
        for (const QList<QVariant> &args : spy)
            values << args.at(0).toInt();
        return values;
    }

private slots:
    // The order matters: the fake's functions are in place before the wrapper is built, and the
    // endpoints point to the local server before the model is first used, so the batch record is
    // posted there. The pauses are cut to 0 and the placeholder delay to 10 ms to keep the tests
    // quick, yet the delay stays above zero so that a test can attach its spies before the first
    // request.
    void initTestCase()
    {
        StoragePath::Instance()->setAnnounceDelay(0);
        fake.reset();
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        HightSpeedManage::Instance();
        m_server.route("POST", QStringLiteral("/batchDownloadRecord"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        DataManage::setBatchPauseMs(0);
        PlaylistAutoLoad::setPlaceholderDelayMs(10);
        m_model = DataManage::Instance();
        m_relay = std::make_unique<ModelSignalRelay>(m_model);
    }

    // Waiting for the fake to go idle comes before clearing its calls, or a late call of the
    // previous test would be counted in this one. The search handler is set again because
    // listsLoadInTurn replaces it, and the skip setting because alreadyDownloadedItemsAreSkipped
    // turns it on.
    void init()
    {
        fake.waitIdle();
        fake.clearCalls();
        m_pages.clear();
        m_held.clear();
        answerSearches();
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP3"));
        Config::Instance()->setPasteUrlQuality(QStringLiteral("192"));
        Config::Instance()->setSkipDownloaded(false);
    }

    // Clearing the queue first keeps further pages from starting new batches while the running one
    // ends. Pause All is lifted because the queue outlives the test. Deferred deletions are sent
    // by hand, since processEvents alone does not promise to deliver them, and leftover loaders
    // would show up in the next test's findChildren.
    void cleanup()
    {
        m_queue->clearAll();
        m_queue->setAllPause(false);
        QTRY_VERIFY(!m_model->isBatchDownload());
        fake.waitIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Takes things down in the reverse order of their dependence: database writes are flushed
    // while the model still exists, the relay goes before the model it was built on, and the
    // wrapper goes before its function table is removed.
    void cleanupTestCase()
    {
        QVERIFY(Database::Instance()->flush(30000));
        m_relay.reset();
        DataManage::DeleteInstance();
        fake.reset();
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
        Endpoints::reset();
    }

    // --- one loader --------------------------------------------------------------

    void threePagesThreeBatches()
    {
        m_pages.insert(kList, {200, page({hit("a"), hit("b")}, "https://list.example/p2", true)});
        m_pages.insert("https://list.example/p2", {200, page({hit("c")}, "https://list.example/p3", true)});
        m_pages.insert("https://list.example/p3", {200, page({hit("d"), hit("e")})});
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        QSignalSpy removed(m_model, &DataManage::sRemoVevirtualLibraryItem);
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);

        m_queue->insertPlaylist(kList, true, QPoint(3, 4), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        // The loader exists only after insertPlaylist, so the spy comes second. Nothing is missed,
        // because the first request waits for the placeholder delay and no event loop has run in
        // between.
        QSignalSpy finished(newestLoader(), &PlaylistAutoLoad::sLoadPageFinish);
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(batches.count(), 3);
        QTRY_VERIFY(!m_model->isBatchDownload());
        // Leaves time for a wrong second finish signal to arrive before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(counts(batches), (QList<int>{2, 1, 2}));
        QCOMPARE(searchedLinks(), (QStringList{kList, "https://list.example/p2", "https://list.example/p3"}));

        // The placeholder row came first, and left after every page.
        const LibraryItemPtr head = inserted.at(0).at(0).value<LibraryItemPtr>();
        QCOMPARE(head->medialocation, int(FILE_PLAYLIST_HEAD));
        QCOMPARE(head->title, kList);
        // One removal signal for each of the three pages, all reported although there was a single
        // placeholder row.
        QCOMPARE(removed.count(), 3);
        QCOMPARE(removed.at(0).at(0).value<LibraryItemPtr>(), head);
        QVERIFY(head->progressState != PROGRESS_FAILED);

        const QList<LibraryItemPtr> tasks = tasksOf(inserted);
        QStringList titles;
        for (const LibraryItemPtr &task : tasks)
            titles << task->title;
        QCOMPARE(titles, (QStringList{"Item a", "Item b", "Item c", "Item d", "Item e"}));
        const LibraryItemPtr first = tasks.at(0);
        QCOMPARE(first->format, QStringLiteral("mp3"));
        QCOMPARE(first->favicon, QStringLiteral("https://media.example/favicon.ico"));
        QCOMPARE(first->snapshot, QStringLiteral("https://thumbs.example/a.jpg"));
        QCOMPARE(first->duration, QStringLiteral("01:00"));
        // The source link carries the choice made for the item: with the paste quality 192 and the
        // format mp3, the item's own link is followed by a quality part of 192k and the type
        // music.
        QVERIFY2(first->sourceUrl.startsWith("https://media.example/a\"quality*192k\"type*music"),
                 qPrintable(first->sourceUrl));
    }

    // The first column is the HTTP status the fake answers with, while "code" is what the row must
    // hold afterwards in its httpCode field. The two differ: a library error sent with HTTP 200
    // ends as 3008 in the row, and an HTTP 500 ends as 0.
    void firstPageFailure_data()
    {
        QTest::addColumn<int>("httpCode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("source");

        const QByteArray login = QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", "10003"},
                                                                               {"redirect_url", "https://login.example/"},
                                                                               {"source_url", "https://src.example/"}}}})
                                     .toJson();
        QByteArray login2 = login;
        // Replacing the digits turns "10003" into "100032" and leaves the rest of the answer
        // alone, so both log-in codes are tested with the same links.
        login2.replace("10003", "100032");
        // For the log-in codes the row's error message is the redirect link and its source becomes
        // the answer's source_url. In the rows further down the message is empty and the source
        // stays the list link.
        QTest::newRow("log-in") << 200 << login << 10003 << "https://login.example/" << "https://src.example/";
        QTest::newRow("log-in, second code") << 200 << login2 << 100032 << "https://login.example/"
                                             << "https://src.example/";
        QTest::newRow("library failure") << 200 << page({}, QString(), false, "3008") << 3008 << "" << kList;
        QTest::newRow("no JSON") << 0 << QByteArray("<html>") << 0 << "" << kList;
        // The body is a good page with an item, which shows that the status decides and the items
        // of a failed request are not used.
        QTest::newRow("HTTP failure") << 500 << page({hit("a")}) << 0 << "" << kList;
        // A good answer without items is still a failure when it is the first page, and has its
        // own code, 10002.
        QTest::newRow("no items") << 200 << page({}) << 10002 << "" << kList;
    }

    // When the first page gives nothing, the placeholder row itself becomes the failed entry that
    // the user sees. The loader must still report that it finished, since the queue depends on
    // that to go on.
    void firstPageFailure()
    {
        QFETCH(int, httpCode);
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, source);

        m_pages.insert(kList, {httpCode, answer});
        QSignalSpy updated(m_model, &DataManage::sUpdateLibraryItem);
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QSignalSpy finished(newestLoader(), &PlaylistAutoLoad::sLoadPageFinish);
        QTRY_COMPARE(finished.count(), 1);

        const LibraryItemPtr head = inserted.at(0).at(0).value<LibraryItemPtr>();
        QCOMPARE(head->progressState, int(PROGRESS_FAILED));
        QCOMPARE(head->httpCode, code);
        QCOMPARE(head->errorMessage, message);
        QCOMPARE(head->sourceUrl, source);
        // The last update announced has to be for the placeholder row, so the failure reaches the
        // views and is not merely stored in the row.
        QCOMPARE(updated.last().at(0).value<LibraryItemPtr>(), head);
        // No batch may have started and none may be left waiting in the model.
        QCOMPARE(batches.count(), 0);
        QCOMPARE(m_model->getBatchinfoQueueSize(), 0);
    }

    void laterPageEndsQuietly_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // This failing page does carry an item, so the single batch expected by the test also
        // proves that "x" was not taken.
        QTest::newRow("failure") << page({hit("x")}, QString(), false, "3008");
        QTest::newRow("no items") << page({});
    }

    // Once one page has been delivered, a later page that fails or is empty just ends the list.
    // The row keeps HTTP code 200 and is not marked as failed, unlike in firstPageFailure, where
    // the same answers produce an error.
    void laterPageEndsQuietly()
    {
        QFETCH(QByteArray, answer);
        m_pages.insert(kList, {200, page({hit("a")}, "https://list.example/p2", true)});
        m_pages.insert("https://list.example/p2", {200, answer});
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        QSignalSpy removed(m_model, &DataManage::sRemoVevirtualLibraryItem);
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QSignalSpy finished(newestLoader(), &PlaylistAutoLoad::sLoadPageFinish);
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(batches.count(), 1);

        const LibraryItemPtr head = inserted.at(0).at(0).value<LibraryItemPtr>();
        QVERIFY(head->progressState != PROGRESS_FAILED);
        QCOMPARE(head->httpCode, 200);
        // One removal for the page that was read and one for the page that ended the list.
        QCOMPARE(removed.count(), 2);
    }

    void nextPageThatLeadsNowhere_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("a page read before") << kList;
        QTest::newRow("no link") << QString();
    }

    // Page two claims there is more, but names either the first page again or nothing. The loader
    // has to stop after two requests; following the repeated link would read the same two pages
    // forever. Both pages still give their batches.
    void nextPageThatLeadsNowhere()
    {
        QFETCH(QString, next);
        m_pages.insert(kList, {200, page({hit("a")}, "https://list.example/p2", true)});
        m_pages.insert("https://list.example/p2", {200, page({hit("b")}, next, true)});
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QSignalSpy finished(newestLoader(), &PlaylistAutoLoad::sLoadPageFinish);
        QTRY_COMPARE(finished.count(), 1);
        // Gives a wrong third request time to go out before the requests are counted.
        QTest::qWait(100);
        QCOMPARE(fake.count("search"), 2);
        QTRY_COMPARE(batches.count(), 2);
        QCOMPARE(finished.count(), 1);
    }

    // With skipping on, an item is left out if the same link was already downloaded as the same
    // kind. Page one holds "a" and "b" and gives a batch of 1; page two holds only "a" and still
    // reports a batch, of size 0.
    void alreadyDownloadedItemsAreSkipped()
    {
        Config::Instance()->setSkipDownloaded(true);
        LibraryItemPtr done(new LibraryItem);
        done->fileId = 1999999;
        // The record holds the plain link of hit("a"), without quality and type parts, and that is
        // enough for a match.
        done->sourceUrl = QStringLiteral("https://media.example/a");
        done->format = QStringLiteral("mp3");
        done->medialocation = FILE_MUSIC;
        m_model->insertDownloadedItem(done);

        m_pages.insert(kList, {200, page({hit("a"), hit("b")}, "https://list.example/p2", true)});
        m_pages.insert("https://list.example/p2", {200, page({hit("a")})});
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QTRY_COMPARE(batches.count(), 2);
        QCOMPARE(counts(batches), (QList<int>{1, 0}));
        QTRY_COMPARE(tasksOf(inserted).size(), 1);
        QCOMPARE(tasksOf(inserted).at(0)->title, QStringLiteral("Item b"));

        // Downloaded as audio only: as a video it is taken.
        m_pages.insert("https://list.example/v", {200, page({hit("a")})});
        m_queue->insertPlaylist("https://list.example/v", false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp4"));
        QTRY_COMPARE(batches.count(), 3);
        QCOMPARE(batches.last().at(0).toInt(), 1);
        // The model is shared by the whole run, so the record is taken out again and "a" counts as
        // new for the tests that follow.
        m_model->removeDownloadedItem(done);
    }

    // The kinds of a page's items: unparsed ones follow the chosen format,
    // parsed ones their own kind; a parsed picture without images is left
    // out, one with images downloads its first image at once.
    void itemKinds()
    {
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP4"));
        // 900 is not a quality the loader accepts for MP4, so 8640p is expected instead; both the
        // picture's and the video's source links below show it.
        Config::Instance()->setPasteUrlQuality(QStringLiteral("900"));
        QJsonObject bare{{"url", "https://pics.example/p/1"}, {"title", "bare"}, {"isParsed", true}, {"bit", 4}};
        QJsonObject picture{{"url", "https://pics.example/p/2"},
                            {"title", "picture"},
                            {"isParsed", true},
                            {"bit", 4},
                            {"download_info", QJsonObject{{"images", QJsonArray{QJsonObject{{"url", "https://img.example/x/2.jpg"}}}}}}};
        m_pages.insert(kList, {200, page({bare, picture, hit("v")})});
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("Mp4"));
        QTRY_COMPARE(batches.count(), 1);
        QTRY_VERIFY(!m_model->isBatchDownload());
        // The batch reports 1 although two task rows appear, while the picture without images
        // leaves no row at all.
        QCOMPARE(batches.at(0).at(0).toInt(), 1);

        // The batch ends on its own thread; its last announcement may still
        // be on its way to this one.
        QTRY_COMPARE(tasksOf(inserted).size(), 2);
        const QList<LibraryItemPtr> tasks = tasksOf(inserted);
        const LibraryItemPtr image = tasks.at(0);
        QCOMPARE(image->format, QStringLiteral("jpg"));
        QCOMPARE(image->downloadUrl(), QStringLiteral("https://img.example/x/2.jpg"));
        // The icon is looked up on the host of the image itself, img.example, not on that of the
        // page the picture came from.
        QCOMPARE(image->favicon, QStringLiteral("https://img.example/favicon.ico"));
        QVERIFY(image->sourceUrl.startsWith(QLatin1String("https://pics.example/p/2\"quality*8640p\"type*image")));
        QCOMPARE(fake.calls("downloadFile").at(0).text(0), QByteArray("https://img.example/x/2.jpg"));

        const LibraryItemPtr video = tasks.at(1);
        QCOMPARE(video->format, QStringLiteral("mp4"));
        QCOMPARE(video->medialocation, int(FILE_DOWNLOADING_VIDEO));
        QCOMPARE(video->quality, 8640);
        QVERIFY2(video->sourceUrl.startsWith(QLatin1String("https://media.example/v\"quality*8640p\"type*video")),
                 qPrintable(video->sourceUrl));
    }

    // MP3 keeps 128 and 192 and turns the rest tested here into 320k; an empty format is handled
    // like MP3. MP4 keeps 720 and 8640, and 900 becomes 8640p. A format that is neither gives an
    // empty text. Upper and lower case are treated alike.
    void qualityFromPasteSettings_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("text");
        QTest::newRow("mp3 128") << "MP3" << "128" << "128k";
        QTest::newRow("mp3 192, lower case") << "mp3" << "192" << "192k";
        QTest::newRow("mp3 other") << "MP3" << "900" << "320k";
        QTest::newRow("no format") << "" << "abc" << "320k";
        QTest::newRow("mp4 720") << "mp4" << "720" << "720p";
        QTest::newRow("mp4 8640") << "MP4" << "8640" << "8640p";
        QTest::newRow("mp4 other") << "MP4" << "900" << "8640p";
        QTest::newRow("other format") << "WEBM" << "720" << "";
    }

    void qualityFromPasteSettings()
    {
        QFETCH(QString, format);
        QFETCH(QString, quality);
        QFETCH(QString, text);
        Config::Instance()->setPasteUrlFormat(format);
        Config::Instance()->setPasteUrlQuality(quality);
        // A loader on the stack, outside the queue and never started. It is given a row of its
        // own, and the settings are stored before it is built.
        PlaylistAutoLoad loader(kList, false, QPoint(), LibraryItemPtr(new LibraryItem));
        QCOMPARE(loader.getQuality(), text);
    }

    // Instagram links and TikTok photo links get the marker, other links go out unchanged. It is
    // added without looking for an earlier one, so a link already marked is expected to carry two.
    void searchMarker_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("searched");
        const QString marker = QStringLiteral("&CorvantisSearch=1");
        QTest::newRow("instagram") << "https://www.instagram.com/someone/" << "https://www.instagram.com/someone/" + marker;
        QTest::newRow("tiktok photo") << "https://www.tiktok.com/@a/photo/1" << "https://www.tiktok.com/@a/photo/1" + marker;
        QTest::newRow("marked already") << "https://www.instagram.com/a/" + marker
                                        << "https://www.instagram.com/a/" + marker + marker;
        QTest::newRow("tiktok account") << "https://www.tiktok.com/@a" << "https://www.tiktok.com/@a";
        QTest::newRow("other site") << kList << kList;
    }

    // No page is stored for these links, so the request stays open and exactly one search, with
    // the link as it was really sent, can be checked.
    void searchMarker()
    {
        QFETCH(QString, link);
        QFETCH(QString, searched);
        m_queue->insertPlaylist(link, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QTRY_COMPARE(fake.count("search"), 1);
        QCOMPARE(searchedLinks().at(0), searched);
    }

    // No page is asked for before the placeholder row exists, and a loader
    // deleted before its row was made makes none.
    void placeholderRowComesFirst()
    {
        // The longer delay opens a window in which the loader already counts as loading but has
        // asked for nothing. With the usual 10 ms the check for zero searches would be less
        // certain on a slow machine.
        PlaylistAutoLoad::setPlaceholderDelayMs(150);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QVERIFY(newestLoader()->isLoading());
        QCOMPARE(fake.count("search"), 0);
        QTRY_COMPARE(fake.count("search"), 1);
        QCOMPARE(inserted.count(), 1);

        auto *early = new PlaylistAutoLoad(kList, false, QPoint(), LibraryItemPtr());
        delete early;
        // Twice the delay, so a timer that had survived the deleted loader would have fired by now
        // and added a second row.
        QTest::qWait(300);
        QCOMPARE(inserted.count(), 1);
        // The delay is static and init does not set it, so it has to be put back here for the
        // tests that follow.
        PlaylistAutoLoad::setPlaceholderDelayMs(10);
    }

    // A row started again from the downloading list is its own placeholder.
    void givenRowWaitsInQueue()
    {
        LibraryItemPtr row(new LibraryItem);
        row->fileId = 1888888;
        row->title = kList;
        row->medialocation = FILE_PLAYLIST_HEAD;
        QSignalSpy updated(m_model, &DataManage::sUpdateLibraryItem);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(kList, false, QPoint(), row, 0, QStringLiteral("mp3"));
        QCOMPARE(row->progressState, int(PROGRESS_WAITING));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(fake.count("search"), 1);
        // Inserting the same row again does nothing.
        m_queue->insertPlaylist(kList, false, QPoint(), row, 0, QStringLiteral("mp3"));
        // The row identifies the entry, so a second loader for it is refused. Loaders without a
        // row are not compared this way; see twoLoadersWithoutARowAreNoRepeat.
        QCOMPARE(m_queue->findChildren<PlaylistAutoLoad *>().size(), 1);
        QCOMPARE(inserted.count(), 0);
    }

    // --- the queue -------------------------------------------------------------------

    void listsLoadInTurn()
    {
        const QStringList links{kList, "https://list.example/q", "https://list.example/r"};
        for (const QString &link : links)
            m_pages.insert(link, {200, page({hit(link.right(1))})});
        // How many lists were being read at each request: always one.
        QList<int> loadingAtSearch;
        int finishes = 0;
        fake.setHandler("search", [&](const FakeQuarrioCall &call) {
            int loading = 0;
            for (PlaylistAutoLoad *loader : m_queue->findChildren<PlaylistAutoLoad *>())
                loading += loader->isLoading() ? 1 : 0;
            loadingAtSearch << loading;
            fake.fireSearch(call.id, 200, m_pages.value(QString::fromUtf8(call.text(0))).second);
            return call.id;
        });

        QList<int> uuids;
        for (const QString &link : links) {
            m_queue->insertPlaylist(link, link == kList, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
            PlaylistAutoLoad *loader = newestLoader();
            uuids << loader->uuid();
            connect(loader, &PlaylistAutoLoad::sLoadPageFinish, this, [&finishes] { ++finishes; });
        }
        QCOMPARE(uuids.at(1), uuids.at(0) + 1);
        QCOMPARE(uuids.at(2), uuids.at(0) + 2);
        // The three lists are queued without running the event loop, so even the first is still
        // waiting for its placeholder row.
        QCOMPARE(fake.count("search"), 0);
        QTRY_COMPARE(finishes, 3);
        QCOMPARE(searchedLinks(), links);
        QCOMPARE(loadingAtSearch, (QList<int>{1, 1, 1}));
        // Finished loaders are removed by deferred deletion, so they can still be children of the
        // queue until those events are delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(m_queue->findChildren<PlaylistAutoLoad *>().isEmpty());
    }

    // Both loaders start with an empty row pointer, which must not make the second look like a
    // repeat of the first. The first search is left open, so the second list stays in line and the
    // count remains 1 after the wait.
    void twoLoadersWithoutARowAreNoRepeat()
    {
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QCOMPARE(m_queue->findChildren<PlaylistAutoLoad *>().size(), 2);
        QTRY_COMPARE(fake.count("search"), 1);
        QTest::qWait(50);
        QCOMPARE(fake.count("search"), 1);
    }

    // A list that fails on its first page must hand its turn on. The one batch seen here can come
    // only from the second list.
    void failureFreesTheQueue()
    {
        m_pages.insert(kList, {200, page({}, QString(), false, "3008")});
        m_pages.insert("https://list.example/q", {200, page({hit("q")})});
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        m_queue->insertPlaylist("https://list.example/q", false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QTRY_COMPARE(batches.count(), 1);
        QCOMPARE(searchedLinks(), (QStringList{kList, "https://list.example/q"}));
    }

    // Page two is held back so that Pause All falls between two batches. The pause does not stop
    // the reading: page two still becomes a batch, but its item is stored as paused and no parse
    // request is made for it, so the count stays at 1.
    void pauseAllReachesTheNextBatch()
    {
        m_pages.insert(kList, {200, page({hit("a")}, "https://list.example/p2", true)});
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        QSignalSpy inserted(m_relay.get(), &ModelSignalRelay::inserted);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QTRY_COMPARE(batches.count(), 1);
        QTRY_VERIFY(m_held.contains("https://list.example/p2"));
        // The first batch has to be over before the pause, otherwise item "a" could be caught by
        // it and the state checked below would depend on timing.
        QTRY_VERIFY(!m_model->isBatchDownload());
        QTRY_COMPARE(tasksOf(inserted).size(), 1);
        QCOMPARE(tasksOf(inserted).at(0)->progressState, int(PROGRESS_PARSING | PROGRESS_WAITING));
        const int parses = fake.count("requestFromRemoteWwebServer");
        QCOMPARE(parses, 1);

        m_queue->setAllPause(true);
        fake.fireSearch(m_held.value("https://list.example/p2"), 200, page({hit("b")}));
        QTRY_COMPARE(batches.count(), 2);
        QTRY_VERIFY(!m_model->isBatchDownload());
        QTRY_COMPARE(tasksOf(inserted).size(), 2);
        QCOMPARE(tasksOf(inserted).last()->title, QStringLiteral("Item b"));
        QCOMPARE(tasksOf(inserted).last()->progressState, int(PROGRESS_PAUSED));
        QCOMPARE(fake.count("requestFromRemoteWwebServer"), parses);

        // A list queued after Pause All starts unpaused.
        m_queue->insertPlaylist("https://list.example/q", false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QVERIFY(!newestLoader()->isPaused());
    }

    // Stopping is done by the file id of the loader's row, so the test waits for the first search,
    // by which time the placeholder row exists. The stopped loader is deleted later, and the
    // QPointer turning null shows it.
    void stopLoadStartsTheNextList()
    {
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QPointer<PlaylistAutoLoad> first = newestLoader();
        m_queue->insertPlaylist("https://list.example/q", false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QTRY_COMPARE(fake.count("search"), 1);
        QVERIFY(first->getItemPtr());

        m_queue->stopLoad(first->getItemPtr()->fileId);
        QTRY_COMPARE(fake.count("search"), 2);
        QCOMPARE(searchedLinks().at(1), QStringLiteral("https://list.example/q"));
        QTRY_VERIFY(first.isNull());

        // The stopped list's late answer is read by no one.
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        fake.fireSearch(m_held.value(kList), 200, page({hit("a")}));
        QTest::qWait(100);
        QCOMPARE(batches.count(), 0);
    }

    // The open request is answered after the queue was cleared, with a page that has an item and
    // names a successor. It must lead to no batch, no finish signal and no request for the second
    // page.
    void clearAllDropsTheRemainingPages()
    {
        QSignalSpy batches(m_relay.get(), &ModelSignalRelay::count);
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        QSignalSpy finished(newestLoader(), &PlaylistAutoLoad::sLoadPageFinish);
        QTRY_VERIFY(m_held.contains(kList));
        m_queue->clearAll();
        QVERIFY(!m_queue->isLoading());
        QCOMPARE(m_queue->getFreePlaylist(), nullptr);
        fake.fireSearch(m_held.value(kList), 200, page({hit("a")}, "https://list.example/p2", true));
        QTest::qWait(150);
        QCOMPARE(batches.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(fake.count("search"), 1);
    }

    // deleteAll is called before the event loop has run. Loaders may still exist as children until
    // their deferred deletion, yet the queue must already refuse to hand one out.
    void nothingIsHandedOutAfterDeleteAll()
    {
        m_queue->insertPlaylist(kList, false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        m_queue->insertPlaylist("https://list.example/q", false, QPoint(), LibraryItemPtr(), 0, QStringLiteral("mp3"));
        m_queue->deleteAll();
        QCOMPARE(m_queue->getFreePlaylist(), nullptr);
        QVERIFY(!m_queue->isLoading());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_queue->findChildren<PlaylistAutoLoad *>().isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestPlaylistLoader)
#include "tst_playlistloader.moc"
