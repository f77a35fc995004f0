// The popular-sites grid against a loopback server: tiles eight to a row,
// the cached list as the fallback, one request at a time, and the tiles'
// icons and clicks.
#include "core/AppUrl.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/MusicHomeSite.h"
#include "mainwindow/MusicHomeSitesBlockWd.h"
#include "mainwindow/Pages.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

// Runs the popular-sites grid through its whole cycle: a test installs an answer on the loopback
// server, shows the grid, hands it an address and waits until no request is pending. It then
// compares the laid-out tiles, the two network-error signals and the cached list held by Config.
// Config, the interface language, the server and the library wrapper outlive a single test, so
// init() resets the cache, the language and the request log and builds a new grid. Showing comes
// before asking, because a hidden grid sends no request. The metatype declaration lets a whole
// server answer be a column in a data-driven test.
Q_DECLARE_METATYPE(HttpResponse)

namespace {

// Numbering starts at 0, so sites(17) ends with "Site 16". The prefix lets a test tell tiles built
// from the cache from tiles built from the server's answer.
QJsonArray sites(int count, const QString &prefix = QStringLiteral("Site"))
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"name", QStringLiteral("%1 %2").arg(prefix).arg(i)},
                                {"url", QStringLiteral("https://site%1.example/").arg(i)},
                                {"icon", QStringLiteral("https://site%1.example/icon.png").arg(i)}});
    return list;
}

// Wraps the per-language lists in the envelope the server sends. The cache holds only the inner
// data object, which is why tests compare it with indented() and not with this.
QByteArray reply(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"code", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// QJsonDocument writes indented text by default and QJsonObject keeps its keys sorted, so the
// result can be compared with the cached text character for character.
QString indented(const QJsonObject &data)
{
    return QString::fromUtf8(QJsonDocument(data).toJson());
}

// The tiles by their row in the grid, in column order.
QList<QStringList> rowsOf(MusicHomeSitesBlockWd &grid)
{
    auto *layout = grid.findChild<QGridLayout *>(QStringLiteral("horizontalLayout_2"));
    QList<QStringList> rows;
    for (int i = 0; i < layout->count(); ++i) {
        // A spacer item has no widget, so the cast gives null and the item is skipped. Only tiles
        // count towards the rows.
        auto *tile = qobject_cast<MusicHomeSite *>(layout->itemAt(i)->widget());
        if (!tile)
            continue;
        int row, column, rowSpan, columnSpan;
        layout->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // Grows the result until the tile's row exists. The ninth tile, at row 1 and column 0,
        // adds a second list before its name is appended.
        while (rows.size() <= row)
            rows.append(QStringList());
        // The column must equal the number of tiles already collected in that row. A gap or a tile
        // out of order gives an empty result, which cannot match a comparison that expects tiles.
        if (rows[row].size() != column)
            return {};
        rows[row].append(tile->name());
    }
    return rows;
}

} // namespace

class TestMusicHomeSitesBlockWd : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase() to cleanupTestCase(). Emitting its sPerformRemoteUrl signal lets a
    // test hand the grid a library result directly, without the server.
    Quarrioutil *m_wrapper = nullptr;
    TestHttpServer m_server;
    std::unique_ptr<MusicHomeSitesBlockWd> m_grid;

    QString address() const { return m_server.url() + QStringLiteral("/sites"); }

    // A shown grid that has asked for the list and got its answer.
    void fetch(const HttpResponse &response)
    {
        // The route has to be in place before showData() sends the request, and show() has to
        // precede it because a hidden grid would not ask at all.
        m_server.route("GET", QStringLiteral("/sites"), response);
        m_grid->show();
        // The spies start just before the request, so signals from an earlier fetch() on the same
        // grid are not counted.
        QSignalSpy shown(m_grid.get(), &MusicHomeSitesBlockWd::sShowNetworkError);
        QSignalSpy hidden(m_grid.get(), &MusicHomeSitesBlockWd::sHideNetworkError);
        m_grid->showData(address());
        // The request must already be marked as pending when showData() returns. Otherwise the
        // wait below could end at once, before there was an answer to look at.
        QVERIFY(m_grid->isRequestPending());
        QTRY_VERIFY_WITH_TIMEOUT(!m_grid->isRequestPending(), 10000);
        // A finished request reports exactly one outcome, either showing the error or hiding it.
        // Callers that care which one add a spy of their own.
        QCOMPARE(shown.size() + hidden.size(), 1);
    }

    // Counts the writes of the cached list from now on, in the database.
    int m_writes = 0;
    // Lets SQLite do the counting: triggers on the config table add a row to sites_writes whenever
    // the cached list is written, through whichever connection. Config::Instance() is called
    // first, since a trigger cannot be created on a table that does not exist.
    void watchCacheWrites()
    {
        // The connection has its own name, so it does not replace the default one, and
        // cacheWrites() finds it again by that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("watch"));
        db.setDatabaseName(StoragePath::defaultDBPathName());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE IF NOT EXISTS sites_writes (n INTEGER)"));
        // The table and the triggers are stored in the database file, so rows left from an earlier
        // run are removed before counting starts.
        QVERIFY(query.exec("DELETE FROM sites_writes"));
        // A write may insert the row or update it, so both events need a trigger. The marker is
        // replaced in the name and in the event alike, giving sites_INSERT AFTER INSERT and
        // sites_UPDATE AFTER UPDATE.
        for (const char *when : {"INSERT", "UPDATE"})
            QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sites_%1 AFTER %1 ON config "
                                              "WHEN NEW.param = 'home_sites_data' "
                                              "BEGIN INSERT INTO sites_writes VALUES (1); END")
                                   .arg(QLatin1String(when))));
    }
    // Gives the running total since initTestCase(), not per test, so callers compare two readings.
    // A failed query gives -1, which no real count can be.
    int cacheWrites()
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("watch")));
        return query.exec("SELECT count(*) FROM sites_writes") && query.next() ? query.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakeQuarrioLibrary::instance().reset();
        // The fake function table is installed before the wrapper is created and removed after it
        // is deleted, so the wrapper never outlives it.
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
        QVERIFY(m_server.listen(true));
        Config::Instance();
        watchCacheWrites();
    }

    void init()
    {
        // Some tests fill the cache or switch the language to "de". Without this reset their
        // values would decide what the next grid lays out.
        Config::Instance()->setHomeSitesData(QString());
        StoragePath::lan(QStringLiteral("en"));
        // Several tests compare exact request counts, so the log has to start empty.
        m_server.clearRequests();
        m_grid = std::make_unique<MusicHomeSitesBlockWd>();
        m_grid->resize(800, 400);
    }

    void cleanup()
    {
        // The grid goes first, so it is no longer there to ask once its routes are removed.
        m_grid.reset();
        m_server.clearRoutes();
    }

    void cleanupTestCase()
    {
        Search::Instance()->stop();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void refreshesEverySixMinutes()
    {
        // The timer runs from construction: this grid has been neither shown nor given an address.
        // The interval is 6 * 60 * 1000 = 360000 ms.
        QVERIFY(m_grid->refreshTimer().isActive());
        QCOMPARE(m_grid->refreshTimer().interval(), 360000);
        QVERIFY(!m_grid->refreshTimer().isSingleShot());
    }

    void seventeenSitesMakeRowsOfEight()
    {
        // Seventeen is 2 * 8 + 1, the smallest count that fills two rows and starts a third. The
        // last tile, index 16, lands at row 2, column 0.
        const QJsonObject data{{"en", sites(17)}};
        fetch(HttpResponse::json(reply(data)));
        const QList<QStringList> rows = rowsOf(*m_grid);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).size(), 8);
        QCOMPARE(rows.at(1).size(), 8);
        QCOMPARE(rows.at(2), QStringList{"Site 16"});
        QCOMPARE(Config::Instance()->getHomeSitesData(), indented(data));

        // The same list again rebuilds the tiles but leaves the cache alone.
        const int writes = cacheWrites();
        // Proves that the triggers fire and the query works. Without it, the equality check
        // further down could pass on two readings of 0 or of -1.
        QVERIFY(writes > 0);
        // QPointer turns null when its object is destroyed, which shows that the old tiles are
        // really deleted and not just taken out of the layout.
        QPointer<MusicHomeSite> oldTile = m_grid->findChild<MusicHomeSite *>();
        fetch(HttpResponse::json(reply(data)));
        // Waits with the event loop running, so a deferred deletion can take place before the
        // tiles are counted. Leftover tiles would make the count 34 instead of 17.
        QTRY_VERIFY(oldTile.isNull());
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 17);
        QCOMPARE(cacheWrites(), writes);
        // A second layout leaves one spacer below the tiles, not two.
        auto *layout = m_grid->findChild<QGridLayout *>(QStringLiteral("horizontalLayout_2"));
        // Seventeen tiles and one spacer make 18 items; a second spacer would make 19.
        QCOMPARE(layout->count(), 18);
    }

    // Answers that bring no list: the cached list is laid out, or the error
    // is reported when there is none.
    void answersWithoutAList_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<bool>("cached");
        const QJsonObject emptyData;
        const QByteArray noObject = QJsonDocument(QJsonObject{{"data", QJsonArray{1, 2}}}).toJson();
        // 5,242,880 opening braces: a large body that can never parse as JSON.
        HttpResponse huge = HttpResponse::json(QByteArray(5 * 1024 * 1024, '{'));
        for (bool cached : {true, false}) {
            const char *tag = cached ? "cached" : "no cache";
            QTest::addRow("empty data, %s", tag) << HttpResponse::json(reply(emptyData)) << cached;
            QTest::addRow("data no object, %s", tag) << HttpResponse::json(noObject) << cached;
            QTest::addRow("no data, %s", tag) << HttpResponse::json("{\"code\":0}") << cached;
            // The body holds a good list of three sites, so the status alone must make the answer
            // count as failed. If the body were used, "Site" tiles would appear.
            QTest::addRow("http 500, %s", tag) << HttpResponse::json(reply({{"en", sites(3)}}), 500) << cached;
            QTest::addRow("5 MB of garbage, %s", tag) << huge << cached;
            QTest::addRow("list of wrong types, %s", tag) << HttpResponse::json("[\"en\"]") << cached;
        }
    }

    void answersWithoutAList()
    {
        QFETCH(HttpResponse, response);
        QFETCH(bool, cached);
        const QJsonObject cache{{"en", sites(2, QStringLiteral("Cached"))}};
        // Must happen before showData(), and after init() has emptied the cache.
        if (cached)
            Config::Instance()->setHomeSitesData(indented(cache));
        m_server.route("GET", QStringLiteral("/sites"), response);
        m_grid->show();
        QSignalSpy shown(m_grid.get(), &MusicHomeSitesBlockWd::sShowNetworkError);
        QSignalSpy hidden(m_grid.get(), &MusicHomeSitesBlockWd::sHideNetworkError);
        m_grid->showData(address());
        QTRY_VERIFY_WITH_TIMEOUT(!m_grid->isRequestPending(), 10000);

        // Falling back to the cached list counts as success, so the error is hidden. It is shown
        // only when there is nothing to lay out.
        QCOMPARE(hidden.size(), cached ? 1 : 0);
        QCOMPARE(shown.size(), cached ? 0 : 1);
        const QList<QStringList> expected =
            cached ? QList<QStringList>{{"Cached 0", "Cached 1"}} : QList<QStringList>{};
        QCOMPARE(rowsOf(*m_grid), expected);
        // A failed answer must leave the cached text exactly as it was, and must not create one
        // where there was none.
        QCOMPARE(Config::Instance()->getHomeSitesData(), cached ? indented(cache) : QString());
    }

    void sitesOfWrongTypesAreNoCrash()
    {
        // A number, a string and an object with wrongly typed fields. Each entry still gets a
        // tile, so the expected count is 3: bad entries are not filtered out.
        const QJsonObject data{{"en", QJsonArray{42, "text", QJsonObject{{"name", 7}, {"icon", "no link"}}}}};
        fetch(HttpResponse::json(reply(data)));
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 3);
        // A language that holds no list shows nothing, but is still a list.
        fetch(HttpResponse::json(reply({{"en", "no list"}})));
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 0);
    }

    void libraryFailureLeavesTilesAndCache()
    {
        const QJsonObject data{{"en", sites(3)}};
        fetch(HttpResponse::json(reply(data)));
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 3);

        // The next request hangs; its answer comes as the library's code 6.
        HttpResponse never;
        never.neverAnswer = true;
        m_server.route("GET", QStringLiteral("/sites"), never);
        // Asks again at the address that showData() received inside fetch().
        m_grid->getData();
        QVERIFY(m_grid->isRequestPending());
        QSignalSpy shown(m_grid.get(), &MusicHomeSitesBlockWd::sShowNetworkError);
        QSignalSpy hidden(m_grid.get(), &MusicHomeSitesBlockWd::sHideNetworkError);

        // Someone else's answer changes nothing.
        emit m_wrapper->sPerformRemoteUrl(m_grid->callbackId() + 1000, 200, QString::fromUtf8(reply({{"en", sites(1)}})));
        // The foreign answer carries a valid list of one site under another id. Had the grid
        // accepted it, the request would have ended and the three tiles would have become one.
        QVERIFY(m_grid->isRequestPending());
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 3);

        // The emit reaches the grid directly, so the state can be checked on the next line without
        // waiting.
        emit m_wrapper->sPerformRemoteUrl(m_grid->callbackId(), 6, QString());
        QVERIFY(!m_grid->isRequestPending());
        // Unlike an HTTP 500 with a cached list, a failure reported by the library shows the error
        // even though the cache holds three sites. The tiles on screen simply stay.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(hidden.size(), 0);
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 3);
        QCOMPARE(Config::Instance()->getHomeSitesData(), indented(data));
    }

    // A server that never answers: the request ends at its time limit as a
    // failed one, and the next refresh asks again.
    void silentServerEndsTheRequest()
    {
        HttpResponse never;
        never.neverAnswer = true;
        m_server.route("GET", QStringLiteral("/sites"), never);
        // The limit is static and so shared by all grids. It is shortened to keep the test quick
        // and set to 10000 again at the end, or later tests would run with 200 ms.
        MusicHomeSitesBlockWd::setRequestTimeoutMs(200);
        m_grid->show();
        QSignalSpy shown(m_grid.get(), &MusicHomeSitesBlockWd::sShowNetworkError);
        m_grid->showData(address());
        QVERIFY(m_grid->isRequestPending());
        QTRY_VERIFY(!m_grid->isRequestPending());
        QCOMPARE(shown.size(), 1);
        m_grid->getData();
        QVERIFY(m_grid->isRequestPending());
        // The second request reaches the server through the event loop, so the count is waited
        // for. Two requests show that the timed-out one does not block the next.
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/sites")), 2);
        QTRY_VERIFY(!m_grid->isRequestPending());
        MusicHomeSitesBlockWd::setRequestTimeoutMs(10000);
    }

    void listOfTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QStringList>("names");
        const QJsonObject both{{"en", sites(1, "English")}, {"de", sites(1, "Deutsch")}};
        QTest::newRow("de") << "de" << both << QStringList{"Deutsch 0"};
        QTest::newRow("de without a list") << "de" << QJsonObject{{"en", sites(1, "English")}}
                                           << QStringList{"English 0"};
        // An empty list is treated like a missing one: English is used instead.
        QTest::newRow("de with an empty list") << "de" << QJsonObject{{"en", sites(1, "English")}, {"de", QJsonArray()}}
                                               << QStringList{"English 0"};
        // With neither German nor English there is no further fallback, so the French list is
        // ignored and no tile appears.
        QTest::newRow("neither") << "de" << QJsonObject{{"fr", sites(1, "Français")}} << QStringList{};
    }

    void listOfTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QJsonObject, data);
        QFETCH(QStringList, names);
        StoragePath::lan(language);
        QSignalSpy hidden(m_grid.get(), &MusicHomeSitesBlockWd::sHideNetworkError);
        fetch(HttpResponse::json(reply(data)));
        // Holds for the row without tiles too: an answer with data but no usable language still
        // hides the error.
        QCOMPARE(hidden.size(), 1);
        QStringList shown;
        for (const QStringList &row : rowsOf(*m_grid))
            shown += row;
        QCOMPARE(shown, names);
    }

    void hiddenGridSendsNothing()
    {
        // The route exists although no request is expected at first, so one sent by mistake would
        // be logged and answered normally.
        m_server.route("GET", QStringLiteral("/sites"), HttpResponse::json(reply({{"en", sites(1)}})));
        const QJsonObject cache{{"en", sites(4, QStringLiteral("Cached"))}};
        Config::Instance()->setHomeSitesData(indented(cache));
        // A cached list is still laid out in the hidden grid.
        m_grid->showData(address());
        QVERIFY(!m_grid->isRequestPending());
        QCOMPARE(m_grid->findChildren<MusicHomeSite *>().size(), 4);
        m_grid->getData();
        QVERIFY(!m_grid->isRequestPending());

        // Inside a page that was never shown, the grid is not hidden in
        // Qt's sense, and fetches nothing all the same.
        QWidget page;
        // The page owns this grid and deletes it when the test function ends.
        auto *inPage = new MusicHomeSitesBlockWd(&page);
        QVERIFY(!inPage->isHidden());
        inPage->showData(address());
        QVERIFY(!inPage->isRequestPending());

        // Nor does a grid hidden after it was shown.
        m_grid->show();
        m_grid->hide();
        m_grid->getData();
        QVERIFY(!m_grid->isRequestPending());
        // Gives a request sent by mistake time to reach the server, so that the count of 0 means
        // something.
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(QStringLiteral("/sites")), 0);

        // A grid in a page that was shown once fetches, even while that page
        // is hidden again.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.hide();
        // Hiding the page does not mark its child as explicitly hidden, whereas m_grid->hide()
        // above marked that grid itself. That difference is why this grid may ask and the other
        // may not.
        inPage->getData();
        QVERIFY(inPage->isRequestPending());
        QTRY_VERIFY_WITH_TIMEOUT(!inPage->isRequestPending(), 10000);
        QCOMPARE(m_server.requestCount(QStringLiteral("/sites")), 1);
    }

    void oneRequestAtATime()
    {
        HttpResponse slow = HttpResponse::json(reply({{"en", sites(1)}}));
        // Keeps the first request open for 300 ms, so that both calls after showData() arrive
        // while it is pending.
        slow.delayMs = 300;
        m_server.route("GET", QStringLiteral("/sites"), slow);
        m_grid->show();
        m_grid->showData(address());
        m_grid->getData();
        // Calls the refresh slot by name instead of waiting six minutes for the timer. Three
        // attempts in total must lead to one request.
        QMetaObject::invokeMethod(m_grid.get(), "onTimeout");
        QTRY_VERIFY_WITH_TIMEOUT(!m_grid->isRequestPending(), 10000);
        QCOMPARE(m_server.requestCount(QStringLiteral("/sites")), 1);
        QCOMPARE(m_server.requests(QStringLiteral("/sites")).first().method, QByteArray("GET"));
    }

    void nonAsciiNamesArriveIntact()
    {
        const QString name = QStringLiteral("Müsik 音楽 Ωmega");
        QJsonArray list{QJsonObject{{"name", name}, {"url", "https://x.example/"}, {"icon", ""}}};
        fetch(HttpResponse::json(reply({{"en", list}})));
        QCOMPARE(rowsOf(*m_grid), QList<QStringList>{{name}});
        // QJsonDocument writes non-ASCII characters as they are, not as escapes, so the name can
        // be searched for directly in the cached text.
        QVERIFY(Config::Instance()->getHomeSitesData().contains(name));
    }

    // The development server answers the grid's own address (the backend
    // base) with a list the grid lays out, whose icons it serves too.
    void developmentServerFillsTheGrid()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        // Has to follow listen(), because the server's address is used as the base from which
        // homeSitesData() is built.
        Endpoints::setAllOrigins(server.url());
        m_grid->show();
        QSignalSpy shown(m_grid.get(), &MusicHomeSitesBlockWd::sShowNetworkError);
        QSignalSpy hidden(m_grid.get(), &MusicHomeSitesBlockWd::sHideNetworkError);
        m_grid->showData(AppUrl::Instance()->homeSitesData());
        QTRY_VERIFY_WITH_TIMEOUT(!m_grid->isRequestPending(), 10000);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(hidden.size(), 1);

        const QList<QStringList> rows = rowsOf(*m_grid);
        QCOMPARE(rows.size(), 1);
        // Together with the single row, this allows between three and eight sites, so the
        // development list can change a little without breaking the test.
        QVERIFY(rows.first().size() >= 3);
        QVERIFY(rows.first().contains(QStringLiteral("SoundCloud")));
        QJsonObject cached;
        // parse_json() returns 0 on success. The icon and site addresses are read from the cache,
        // which keeps the list as the server sent it.
        QCOMPARE(parse_json(Config::Instance()->getHomeSitesData(), &cached), 0);
        for (const QJsonValue &site : cached.value(QStringLiteral("en")).toArray()) {
            const QString icon = site.toObject().value(QStringLiteral("icon")).toString();
            // The icons must come from this same server, so filling the grid needs no outside
            // host.
            QVERIFY2(icon.startsWith(server.url() + QStringLiteral("/backend/sites/")), qPrintable(icon));
            const FetchResult picture = fetchWaiting(QUrl(icon), 10000);
            QCOMPARE(picture.error, QNetworkReply::NoError);
            QVERIFY(!QImage::fromData(picture.body, "PNG").isNull());
            QVERIFY(site.toObject().value(QStringLiteral("url")).toString().startsWith(QLatin1String("https://")));
        }
        // The local server is gone when this function returns, so the origins are moved off its
        // address for the tests that follow.
        Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
    }

    void tiles()
    {
        MusicHomeSite tile;
        tile.setName(QStringLiteral("Example"));
        tile.setUrl(QStringLiteral("https://example.test/page"));
        tile.setIcon(QStringLiteral("https://example.test/icon.png"));
        auto *icon = tile.findChild<QLabel *>(QStringLiteral("homeSiteIcon"));
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
        // Right after setIcon(), with no picture delivered yet, the tile already shows an 80 by 80
        // placeholder. The pictures below are 10 and 24 pixels wide, so the size alone tells which
        // one is on display.
        QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(80, 80));
        QVERIFY(tile.iconRequestId() >= 0);

        // Only the tile's own picture is shown.
        QImage other(10, 10, QImage::Format_ARGB32);
        other.fill(Qt::red);
        // The next id stands for another tile's request. The signal is shared, so a tile has to
        // compare the id before it takes a picture.
        emit Search::Instance()->sUpdateImage(tile.iconRequestId() + 1, other);
        QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(80, 80));
        QImage own(24, 24, QImage::Format_ARGB32);
        own.fill(Qt::green);
        emit Search::Instance()->sUpdateImage(tile.iconRequestId(), own);
        QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(24, 24));

        // A click opens the site in the built-in browser.
        QSignalSpy browse(Pages::Instance(), &Pages::sBrowseUrl);
        // Remembers how many events were logged before the click; mid(events) then leaves just
        // those that the click added.
        const int events = analyticsEvents().size();
        tile.findChild<QPushButton *>(QStringLiteral("homeSite"))->click();
        QCOMPARE(browse.size(), 1);
        QCOMPARE(browse.first().at(0).toString(), QStringLiteral("https://example.test/page"));
        QCOMPARE(browse.first().at(1).toBool(), false);
        QCOMPARE(analyticsEvents().mid(events), QStringList{"sites_click"});
    }
};

SONGVANE_TEST_MAIN(TestMusicHomeSitesBlockWd)
#include "tst_musichomesitesblockwd.moc"
