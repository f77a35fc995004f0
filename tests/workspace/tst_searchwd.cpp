// The lyrics search page against a lyrics server of ours and the fake
// download library: paging twenty rows at a time and the next server page,
// the footer's retry and no-more states, the no-result and offline panels,
// where a search came from, the drop-down of suggestions and history, and
// the "Search instead for" line.
#include "core/Endpoints.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "lyrics/LyricsRecorder.h"
#include "lyrics/LyricsSearcher.h"
#include "search/page/SearchMusicHistoryList.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/workspace/LyricsSearchFixtures.h"
#include "tools/devserver/DevServerRoutes.h"
#include "workspace/SearchResultItemWd.h"
#include "workspace/SearchWd.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using TestSupport::ModalAnswerer;
using TestSupport::UrlCatcher;

using namespace LyricsSearchFixtures;

namespace {

// The fake is one instance shared by the whole run, so calls recorded by one test stay until
// init() clears them.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// The reply arrives as ordinary JSON with an empty array, and only the 500 handed to envelope()
// marks it as a failure. dropped() covers the other case, where the connection goes and no body
// comes at all.
HttpResponse failure()
{
    return HttpResponse::json(envelope(QJsonArray(), 500));
}

HttpResponse dropped()
{
    HttpResponse response;
    response.dropConnection = true;
    return response;
}

} // namespace

// Qt Test runs initTestCase() once and then init() and cleanup() around each test and each data
// row. The server, the wrapper and the URL catchers live for the whole run, while the page and its
// folder are new each time. init() registers the lyrics and suggestion routes again, but a test
// that searches has to register its songs route itself.
class TestSearchWd : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    // Created in initTestCase() after the fake's function table is installed, and deleted in
    // cleanupTestCase() before that table is taken away.
    Quarrioutil *m_wrapper = nullptr;
    // Receives the mailto links the page opens, so that no mail program starts. cleanup() empties
    // its list.
    UrlCatcher m_mail;
    UrlCatcher m_folders;
    // Held by pointer so that each test gets a fresh directory. Deleting the object also removes
    // the directory with whatever a test saved in it.
    QTemporaryDir *m_folder = nullptr;
    std::unique_ptr<SearchWd> m_page;

    template <typename T>
    T *find(const char *name) const
    {
        // findChild() searches the whole tree below the page, not just its direct children, and
        // the name must match the objectName exactly.
        T *child = m_page->findChild<T *>(QLatin1String(name));
        // The callers use the pointer straight away, so the warning is what puts the missing name
        // in the log.
        if (!child)
            qWarning() << "no child" << name;
        return child;
    }
    QLineEdit *box() const { return find<QLineEdit>("searchEdit"); }
    QListWidget *list() const { return find<QListWidget>("listWidget"); }
    QWidget *footer() const { return find<QWidget>("retryWd"); }
    QWidget *overlay() const { return find<QWidget>("SearchLoadingWd"); }
    // Looked up by type because no name is given here. This relies on the page holding a single
    // list of this kind.
    SearchMusicHistoryList *dropDown() const { return m_page->findChild<SearchMusicHistoryList *>(); }
    QString currentPage() const { return find<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // isVisible() is true only when every ancestor is shown as well, so this works only after
    // showPage(). A test that leaves the page unshown has to ask isHidden() instead. A footer that
    // shows none of its three parts gives "?", which matches no expected state.
    QString footerState() const
    {
        if (!footer()->isVisible())
            return QStringLiteral("hidden");
        if (find<QWidget>("loadingLabel")->isVisible())
            return QStringLiteral("loading");
        if (find<QWidget>("retryBtn")->isVisible())
            return QStringLiteral("retry");
        if (find<QWidget>("noPageLabel")->isVisible())
            return QStringLiteral("no more");
        return QStringLiteral("?");
    }
    // Reads the song stored in each item rather than the row widget, so the result follows the
    // list order and does not depend on how a row paints its title.
    QStringList rowTitles() const
    {
        QStringList titles;
        for (int i = 0; i < list()->count(); ++i)
            titles << list()->item(i)->data(Qt::UserRole).value<_SONG_INFO>().songInfo;
        return titles;
    }
    // Both ends are included: the prefix "s" with 1 and 3 gives s1, s2, s3. A start above the end
    // gives an empty list.
    static QStringList names(const QString &prefix, int from, int to)
    {
        QStringList result;
        for (int i = from; i <= to; ++i)
            result << prefix + QString::number(i);
        return result;
    }

    // "/songs" answers by page; every "/lyrics" answer has lyrics.
    void routeSongs(std::function<HttpResponse(int page)> answer)
    {
        // The handler runs later, when a request comes in, so it keeps its own copy of the answer
        // function. A request without a page reads as 0, which the handlers here do not take for
        // the first page.
        m_server.route("GET", kSongsPath, [answer](const HttpRequest &request) {
            return answer(request.query.queryItemValue(QStringLiteral("page")).toInt());
        });
    }

    void showPage()
    {
        m_page->show();
        // The focus tests need an active window, since a widget gets keyboard focus only inside
        // one.
        QApplication::setActiveWindow(m_page.get());
        // In a helper a failed QVERIFY returns from the helper only. The test is marked as failed
        // but its body goes on.
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    }

    // Starts a search from the button and waits for its first page.
    void searchFor(const QString &text)
    {
        // The log requests add up over a test, so the count from before the click is the base. A
        // second search in the same test then waits for its own log entry and not for the first
        // one's.
        const int before = m_server.requestCount(kSearchLogPath);
        box()->setText(text);
        find<QPushButton>("searchBtn")->click();
        QVERIFY(m_server.waitForRequests(kSearchLogPath, before + 1, 15000));
        // The log request reaching the server does not mean that the page has finished, so the
        // overlay must go too. Failed searches pass through here as well, so they have to be
        // logged and to drop the overlay like the others.
        QTRY_VERIFY(!overlay()->isVisible());
    }

    // Scrolls to the end of the list and one step further, as a wheel does.
    void reachEnd()
    {
        // Item views put off their layout. Without this call and the event round after it,
        // maximum() could still be the value from before the last rows were added.
        list()->doItemsLayout();
        QCoreApplication::processEvents();
        QScrollBar *bar = list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // setValue() emits nothing when the bar is already at that value. triggerAction() emits
        // actionTriggered even when the value cannot grow, so a step at the very end is still
        // noticed.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }

    void scrollUp()
    {
        QScrollBar *bar = list()->verticalScrollBar();
        // setValue() clamps to the bar's range, so a list scrolled by less than 60 simply lands at
        // the top.
        bar->setValue(bar->value() - 60);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }

    // A drop-down answer fired by the library on its own thread, then
    // delivered to the page.
    void answerDropDown(bool history, const QByteArray &json)
    {
        // The spy must exist before the fake fires, because the answer comes from another thread
        // and could otherwise be missed.
        QSignalSpy spy(m_wrapper, history ? &Quarrioutil::sAssociateHistory : &Quarrioutil::sAssociate);
        // Both values are captured by copy, so the bytes behind constData() stay alive while the
        // callback runs on the library's thread.
        fake().fire([history, json](const FakeQuarrioCallbacks &callbacks) {
            if (history)
                callbacks.history(7, json.constData());
            else
                callbacks.associate(7, json.constData());
        });
        // wait() reports only signals that arrive while it runs. If the answer came before it
        // started, it times out with false, and the count then shows that the signal was there.
        QVERIFY(spy.wait(5000) || spy.count() > 0);
        // Lets slots that are still queued run, which matters most to the tests that expect the
        // drop-down to stay hidden.
        QTest::qWait(20);
    }

    // A missing or non-numeric id gives -1. That keeps it apart from 0, which is a real value
    // here: the id logged for searches from the button.
    int searchLogId(int index) const
    {
        return QJsonDocument::fromJson(m_server.requests(kSearchLogPath).at(index).body)
            .object()
            .value(QStringLiteral("id"))
            .toInt(-1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        // The order counts. The server listens before its url() is read, and the origins point at
        // it before getUrlConfig() is called, so the configuration comes from the test server too.
        installDevServerRoutes(m_server);
        Endpoints::setAllOrigins(m_server.url());
        collectAnalytics();
        QVERIFY(LRCUrlConfig::Instance()->getUrlConfig());
        // Qt calls the handler by this method name, so openUrl must be a slot or invokable and
        // take a QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_mail, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_folders, "openUrl");
        fake().reset();
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
    }

    void cleanupTestCase()
    {
        // The library's callbacks run on another thread. They have to be finished before the
        // wrapper they report to is deleted, and the table goes last, when nothing uses it any
        // more.
        fake().waitIdle();
        delete m_wrapper;
        fake().reset();
        Quarrioutil::setLibraryFunctions(nullptr);
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void init()
    {
        // firstPageFailures() turns the probe off for some rows, so it is turned on again for the
        // next test.
        setNetworkProbeAnswer(true);
        m_folder = new QTemporaryDir;
        useLyricsFolder(m_folder->path());
        m_server.route("GET", kLyricsPath, HttpResponse::json(lyricsAnswer(QStringLiteral("Plain\n"), QString())));
        m_server.route("GET", kSuggestionPath, HttpResponse::json(R"({"recordings":[]})"));
        // The server outlives the tests while they compare absolute request counts, so the count
        // has to start from zero. The page is built after this and after clearCalls(), so whatever
        // its constructor sends is counted.
        m_server.clearRequests();
        fake().clearCalls();
        m_page = std::make_unique<SearchWd>();
        // pickEntry() checks the timer against this same 500.
        m_page->setPickDelayMs(500);
    }

    void cleanup()
    {
        // The page goes before the folder it saves into, so nothing in it can still write there
        // during the removal.
        m_page.reset();
        delete m_folder;
        m_folder = nullptr;
        m_mail.urls.clear();
    }

    void startState()
    {
        QCOMPARE(currentPage(), QStringLiteral("page_Results"));
        // The page is never shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether a child itself has been hidden.
        QVERIFY(!find<QPushButton>("searchBtn")->isEnabled());
        QVERIFY(find<QWidget>("clearBtn")->isHidden());
        QVERIFY(find<QWidget>("suggestionWd")->isHidden());
        QVERIFY(footer()->isHidden());
        QVERIFY(overlay()->isHidden());
        QVERIFY(dropDown()->isHidden());
        QVERIFY(!find<QWidget>("titleWd")->isHidden());
        QCOMPARE(find<QVBoxLayout>("hlayoutSearchWd")->contentsMargins(), QMargins(2, 0, 2, 0));
        QCOMPARE(box()->maxLength(), 100);
        QCOMPARE(box()->placeholderText(), QStringLiteral("Type song title and artist."));

        box()->setText(QStringLiteral("a"));
        QVERIFY(find<QPushButton>("searchBtn")->isEnabled());
        QVERIFY(!find<QWidget>("clearBtn")->isHidden());
        find<QPushButton>("clearBtn")->click();
        QVERIFY(box()->text().isEmpty());
    }

    // Rows come twenty at a time at each end of the list; at the end of the
    // received songs the next page is asked for, and an empty next page
    // says "No more results" without asking again.
    void paging()
    {
        // 45 songs give batches of 20, 20 and 5, so the list grows to 20, 40 and 45 rows from a
        // single answer. Page 2 and beyond are empty.
        routeSongs([](int page) {
            return HttpResponse::json(page == 1 ? songsPage(QStringLiteral("s"), 45) : envelope(QJsonArray()));
        });
        showPage();
        searchFor(QStringLiteral("hymn"));
        QCOMPARE(currentPage(), QStringLiteral("page_Results"));
        QVERIFY(find<QWidget>("titleWd")->isHidden());
        QCOMPARE(find<QVBoxLayout>("hlayoutSearchWd")->contentsMargins(), QMargins(2, 24, 2, 24));
        QCOMPARE(rowTitles(), names(QStringLiteral("s"), 1, 20));
        auto *row = qobject_cast<SearchResultItemWd *>(list()->itemWidget(list()->item(0)));
        QVERIFY(row);
        QCOMPARE(row->size(), QSize(747, 104));
        // The first row has its lyrics by the time the overlay goes. A row further down may still
        // be waiting, as rowsGoWithPendingFetch() shows.
        QVERIFY(row->lyricsKnown());

        reachEnd();
        QCOMPARE(rowTitles(), names(QStringLiteral("s"), 1, 40));
        reachEnd();
        QCOMPARE(rowTitles(), names(QStringLiteral("s"), 1, 45));
        // Both steps took rows already received, so page 1 is still the only request.
        QCOMPARE(m_server.requestCount(kSongsPath), 1);

        reachEnd();
        // Compared at once rather than with QTRY: the footer has to change within the scroll step
        // itself, before the server can answer.
        QCOMPARE(footerState(), QStringLiteral("loading"));
        QVERIFY(m_server.waitForRequests(kSongsPath, 2));
        QCOMPARE(m_server.requests(kSongsPath).at(1).query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QTRY_COMPARE(footerState(), QStringLiteral("no more"));
        // An empty page counts as an answer, so the page number stays at 2. A failure would set it
        // back to 1.
        QCOMPARE(m_page->searcher()->page, 2);

        scrollUp();
        QCOMPARE(footerState(), QStringLiteral("hidden"));
        reachEnd();
        QCOMPARE(footerState(), QStringLiteral("no more"));
        // Gives an unwanted third request time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(kSongsPath), 2);
        QCOMPARE(rowTitles().size(), 45);
    }

    // A first page that fits asks for nothing when scrolled.
    void shortFirstPage()
    {
        // Every page would answer with songs, so a request for page 2 would show both in the
        // request count and as extra rows.
        routeSongs([](int) { return HttpResponse::json(songsPage(QStringLiteral("s"), 3)); });
        showPage();
        searchFor(QStringLiteral("hymn"));
        QCOMPARE(rowTitles().size(), 3);
        reachEnd();
        reachEnd();
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(kSongsPath), 1);
        QCOMPARE(footerState(), QStringLiteral("hidden"));
    }

    // Three failures of page 2 with two Retry clicks between them end with
    // the failure toast and no footer; every failure sets the page back.
    void nextPageFailures()
    {
        // Exactly 20 songs fill the first batch, so the first step past the end already needs page
        // 2.
        routeSongs([](int page) { return page == 1 ? HttpResponse::json(songsPage(QStringLiteral("s"), 20)) : failure(); });
        showPage();
        searchFor(QStringLiteral("hymn"));
        ModalAnswerer answerer;

        reachEnd();
        QTRY_COMPARE(footerState(), QStringLiteral("retry"));
        QCOMPARE(m_page->searcher()->page, 1);
        for (int click = 1; click <= 2; ++click) {
            find<QPushButton>("retryBtn")->click();
            QCOMPARE(footerState(), QStringLiteral("loading"));
            // One request for page 1, one for the first try at page 2 and one for each click so
            // far: the second click waits for the fourth request.
            QVERIFY(m_server.waitForRequests(kSongsPath, 1 + 1 + click));
            QCOMPARE(m_server.requests(kSongsPath).last().query.queryItemValue(QStringLiteral("page")),
                     QStringLiteral("2"));
            // Only the first retry leads back to the Retry button. The second is the third failure
            // in all, which ends in the toast checked after the loop.
            if (click == 1) {
                QTRY_COMPARE(footerState(), QStringLiteral("retry"));
                QVERIFY(answerer.seen.isEmpty());
            }
            // The server counts a request before the page has handled its answer, so the page
            // number may need a moment to fall back.
            QTRY_COMPARE(m_page->searcher()->page, 1);
        }
        QTRY_COMPARE(answerer.texts, QStringList{QStringLiteral("Failed to get data.")});
        QTRY_COMPARE(footerState(), QStringLiteral("hidden"));
        QCOMPARE(m_page->searcher()->page, 1);
        QCOMPARE(rowTitles().size(), 20);
    }

    void firstPageFailures_data()
    {
        QTest::addColumn<bool>("networkError");
        QTest::addColumn<bool>("probe");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("contact");
        QTest::newRow("offline") << true << false << "No internet connection" << false;
        QTest::newRow("error, network up") << true << true << "No results found" << true;
        QTest::newRow("server failure, network up") << false << true << "No results found" << true;
        // The probe is off here on purpose: an answer that arrived but holds no songs must say "No
        // results found" whatever the probe would tell.
        QTest::newRow("nothing found") << false << false << "No results found" << true;
    }

    void firstPageFailures()
    {
        QFETCH(bool, networkError);
        QFETCH(bool, probe);
        QFETCH(QString, title);
        QFETCH(bool, contact);
        setNetworkProbeAnswer(probe);
        // Only the "nothing found" row has both flags false and so gets an empty song list. The
        // "server failure" row has the probe on, which makes this false and selects failure().
        const bool empty = !networkError && !probe;
        // A list from an earlier search goes when the first page answers.
        m_server.route("GET", QStringLiteral("/lyrics/songs"), [=](const HttpRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("keyword")) == QLatin1String("first"))
                return HttpResponse::json(songsPage(QStringLiteral("s"), 3));
            if (networkError)
                return dropped();
            return empty ? HttpResponse::json(envelope(QJsonArray())) : failure();
        });
        showPage();
        searchFor(QStringLiteral("first"));
        QCOMPARE(list()->count(), 3);
        searchFor(QStringLiteral("second"));

        QCOMPARE(list()->count(), 0);
        QCOMPARE(currentPage(), QStringLiteral("page_NoResults"));
        QVERIFY(!find<QWidget>("titleWd")->isHidden());
        QCOMPARE(find<QVBoxLayout>("hlayoutSearchWd")->contentsMargins(), QMargins(2, 0, 2, 0));
        QCOMPARE(find<QLabel>("noResultLab")->text(), title);
        auto *contactLab = find<QLabel>("contactLab");
        // The offline panel has no contact link, so the link checks below do not apply to it.
        if (!contact) {
            QCOMPARE(contactLab->text(), QStringLiteral("Please check your network."));
            return;
        }
        QVERIFY(contactLab->text().startsWith(QStringLiteral("Please try different keywords or <a ")));
        // The closing arrow may be kept as an entity or as the plain character, and either form is
        // accepted.
        QVERIFY(contactLab->text().contains(QStringLiteral("href=\"contact\">contact us &gt;</a>"))
                || contactLab->text().contains(QStringLiteral("href=\"contact\">contact us ></a>")));
        // The signal is emitted by hand in place of a click. The foreign link goes first, while
        // the list of caught mails is still empty, to show that only "contact" opens a mail.
        emit contactLab->linkActivated(QStringLiteral("elsewhere"));
        QVERIFY(m_mail.urls.isEmpty());
        emit contactLab->linkActivated(QStringLiteral("contact"));
        // With an empty address the comparison below would hold for a bare "mailto:" and prove
        // nothing.
        QVERIFY(!LRCUrlConfig::Instance()->supportEmail().isEmpty());
        QCOMPARE(m_mail.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:") + LRCUrlConfig::Instance()->supportEmail())});
    }

    // A server that takes the "/songs" request and never answers: after the
    // time limit the first page shows the failure panel and the next page
    // the retry footer, and a new search afterwards works.
    void silentServerGivesUp()
    {
        // Set before the first search, so that each silent request is given up after 300 ms.
        m_page->searcher()->setLyricsTimeoutMs(300);
        m_server.route("GET", kSongsPath, [](const HttpRequest &request) {
            HttpResponse silent;
            silent.neverAnswer = true;
            // The keyword "silent" gets no answer on any page, while "hymn" gets its first page
            // and then silence from page 2 on.
            if (request.query.queryItemValue(QStringLiteral("keyword")) == QLatin1String("silent"))
                return silent;
            if (request.query.queryItemValue(QStringLiteral("page")).toInt() == 1)
                return HttpResponse::json(songsPage(QStringLiteral("s"), 20));
            return silent;
        });
        showPage();
        ModalAnswerer answerer;

        searchFor(QStringLiteral("silent"));
        QCOMPARE(currentPage(), QStringLiteral("page_NoResults"));
        QVERIFY(overlay()->isHidden());
        QVERIFY(!m_page->searcher()->isSearching);

        searchFor(QStringLiteral("hymn"));
        QCOMPARE(currentPage(), QStringLiteral("page_Results"));
        QCOMPARE(rowTitles(), names(QStringLiteral("s"), 1, 20));

        // The next page stays silent too: "load more" is offered again.
        reachEnd();
        QCOMPARE(footerState(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(footerState(), QStringLiteral("retry"), 10000);
        QCOMPARE(m_page->searcher()->page, 1);
        QVERIFY(!m_page->searcher()->isSearching);
        // The retry meets silence again and makes the second failure in a row, so the Retry button
        // comes back. In nextPageFailures() it takes a third to end with the toast.
        find<QPushButton>("retryBtn")->click();
        QCOMPARE(footerState(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(footerState(), QStringLiteral("retry"), 10000);
        QCOMPARE(rowTitles().size(), 20);
    }

    // The editor pane's searches log the file's id and are neither counted
    // as the page's own searches nor passed on; the button's are.
    void origin()
    {
        routeSongs([](int) { return HttpResponse::json(songsPage(QStringLiteral("s"), 2)); });
        QSignalSpy keywords(m_page.get(), &SearchWd::sSearchKeyword);
        QSignalSpy loadings(m_page.get(), &SearchWd::sLoadingShow);
        showPage();
        // Events from before this point are drained first, so the counts below cover this test's
        // searches alone.
        drainAnalytics(m_server);

        m_page->onSearchSongArt(QStringLiteral("From editor"), 17);
        QVERIFY(overlay()->isVisible());
        QCOMPARE(currentPage(), QStringLiteral("page_Loading"));
        // The start of an editor search shows the overlay without emitting sLoadingShow. The one
        // signal counted further down is the false that ends it.
        QVERIFY(loadings.isEmpty());
        QVERIFY(m_server.waitForRequests(kSearchLogPath, 1, 15000));
        QCOMPARE(searchLogId(0), 17);
        QCOMPARE(loadings.count(), 1);
        QCOMPARE(loadings.at(0).at(0).toBool(), false);
        QCOMPARE(fake().calls("saveAssociateHistory").size(), 1);
        QCOMPARE(fake().calls("saveAssociateHistory").first().text(0), QByteArray("From editor"));
        QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_success")), 1);
        // Gives a wrongly sent "lyrics_search" event time to arrive before its absence is checked.
        QTest::qWait(100);
        QCOMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search")), 0);
        QVERIFY(keywords.isEmpty());

        searchFor(QStringLiteral("From button"));
        QCOMPARE(searchLogId(1), 0);
        QCOMPARE(keywords.count(), 1);
        QCOMPARE(keywords.at(0).at(0).toString(), QStringLiteral("From button"));
        QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search")), 1);
        QTRY_COMPARE(analyticsEvents(m_server, QStringLiteral("lyrics_search_success")), 2);
        // Still the one call from the editor's search: the button's keyword leaves through
        // sSearchKeyword and is not saved here.
        QCOMPARE(fake().calls("saveAssociateHistory").size(), 1);
    }

    // The box shows at most 100 characters; the search sends the text given.
    void longKeyword()
    {
        routeSongs([](int) { return HttpResponse::json(songsPage(QStringLiteral("s"), 1)); });
        // At 150 characters it is longer than the box allows, so a search that read its keyword
        // back from the box would lose the last 50.
        const QString keyword = QString(150, QLatin1Char('k'));
        m_page->onSearchSongArt(keyword, 3);
        QCOMPARE(box()->text(), keyword.left(100));
        QVERIFY(m_server.waitForRequests(kSongsPath));
        QCOMPARE(m_server.requests(kSongsPath).first().query.queryItemValue(QStringLiteral("keyword")), keyword);
    }

    // One character asks for no suggestion; two (blanks count) ask once.
    void typingAsks()
    {
        showPage();
        box()->setFocus();
        QTRY_VERIFY(box()->hasFocus());
        // Giving focus to the empty box is what asks for the history.
        QTRY_COMPARE(fake().count("associateHistory"), 1);
        QTest::keyClicks(box(), QStringLiteral(" "));
        QCOMPARE(fake().count("associate"), 0);
        QTest::keyClicks(box(), QStringLiteral("a"));
        QCOMPARE(fake().count("associate"), 1);
        // The text goes out untrimmed: the blank and the "a" make the two characters needed, and
        // both are sent.
        QCOMPARE(fake().calls("associate").first().text(0), QByteArray(" a"));
        // Text set by the program asks for nothing.
        box()->setText(QStringLiteral("set by code"));
        QCOMPARE(fake().count("associate"), 1);
    }

    void dropDownAnswers_data()
    {
        // An empty "shown" list means that the drop-down must stay hidden.
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("history") << true << QString() << QByteArray(R"(["one"," two ","three"])")
                                 << QStringList{"one", "two", "three"};
        QTest::newRow("history, at most six") << true << QString() << QByteArray(R"(["1","2","3","4","5","6","7"])")
                                              << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("suggestions") << false << "he" << QByteArray(R"(["hello","help"])")
                                     << QStringList{"hello", "help"};
        // The answer itself is good, but a box holding only blanks has nothing to suggest for.
        QTest::newRow("suggestions, box of blanks") << false << "   " << QByteArray(R"(["hello"])") << QStringList();
        QTest::newRow("not JSON") << true << QString() << QByteArray("nonsense") << QStringList();
        QTest::newRow("an object") << true << QString() << QByteArray(R"({"a":"b"})") << QStringList();
        QTest::newRow("empty") << true << QString() << QByteArray("[]") << QStringList();
        // Of the five entries the number, the null and the object go for their type and the last
        // for being empty. Only " hey " is left, trimmed to "hey".
        QTest::newRow("non-texts dropped") << false << "he" << QByteArray(R"([1,null,{"x":1}," hey ",""])")
                                           << QStringList{"hey"};
        QTest::newRow("nothing but non-texts") << true << QString() << QByteArray("[1,2]") << QStringList();
    }

    void dropDownAnswers()
    {
        QFETCH(bool, history);
        QFETCH(QString, boxText);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, shown);
        showPage();
        box()->setText(boxText);
        box()->setFocus();
        QTRY_VERIFY(box()->hasFocus());
        answerDropDown(history, json);
        QCOMPARE(dropDown()->isVisible(), !shown.isEmpty());
        if (shown.isEmpty())
            return;
        QCOMPARE(QStringList(dropDown()->texts().toList()), shown);
        QCOMPARE(dropDown()->isHistory(), history);
        // The box may sit inside nested widgets, so its corner is mapped to the page before it is
        // compared with the drop-down's geometry.
        const QRect boxRect(box()->mapTo(m_page.get(), QPoint(0, 0)), box()->size());
        QCOMPARE(dropDown()->geometry().left(), boxRect.left());
        QCOMPARE(dropDown()->geometry().width(), boxRect.width());
        // QRect::bottom() is the last row inside the rectangle, so adding 5 leaves four free
        // pixels. A box at top 10 with height 30 has bottom 39, and the drop-down starts at 44.
        QCOMPARE(dropDown()->geometry().top(), boxRect.bottom() + 5);
        QVERIFY(find<QLabel>("tipLabel")->isHidden());

        // An open drop-down keeps its place; a bad answer changes nothing.
        answerDropDown(history, "not json");
        QCOMPARE(QStringList(dropDown()->texts().toList()), shown);
    }

    void answerWithoutFocusIgnored()
    {
        showPage();
        // The same kind of answer opens the drop-down when the box has focus, so the focus on the
        // list is what makes the difference here.
        list()->setFocus();
        QTRY_VERIFY(list()->hasFocus());
        answerDropDown(true, R"(["one"])");
        QVERIFY(dropDown()->isHidden());
    }

    // Picking an entry passes the keyword on at once and searches 500 ms
    // later, which passes it on a second time.
    void pickEntry()
    {
        routeSongs([](int) { return HttpResponse::json(songsPage(QStringLiteral("s"), 2)); });
        QSignalSpy keywords(m_page.get(), &SearchWd::sSearchKeyword);
        showPage();
        box()->setFocus();
        QTRY_VERIFY(box()->hasFocus());
        answerDropDown(true, R"(["Amazing Grace","Auld Lang Syne"])");
        QVERIFY(dropDown()->isVisible());

        // value(1) gives null when there are fewer than two entries, and the check below then
        // fails cleanly. The second entry is taken so that a page that always used the first would
        // be caught.
        auto *entry = dropDown()->findChildren<QPushButton *>(QStringLiteral("itemBtn")).value(1);
        QVERIFY(entry);
        entry->click();
        QCOMPARE(keywords.count(), 1);
        QCOMPARE(box()->text(), QStringLiteral("Auld Lang Syne"));
        QVERIFY(dropDown()->isHidden());
        auto *timer = m_page->findChild<QTimer *>(QStringLiteral("pickSearchTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 500);
        // The click alone sends nothing. The request leaves when the timer runs out, which the
        // wait of up to 2000 ms below covers.
        QCOMPARE(m_server.requestCount(kSongsPath), 0);

        QVERIFY(m_server.waitForRequests(kSongsPath, 1, 2000));
        QCOMPARE(keywords.count(), 2);
        QCOMPARE(keywords.at(1).at(0).toString(), QStringLiteral("Auld Lang Syne"));
        QCOMPARE(m_server.requests(kSongsPath).first().query.queryItemValue(QStringLiteral("keyword")),
                 QStringLiteral("Auld Lang Syne"));
        QVERIFY(!box()->hasFocus());
    }

    // Deleting a history entry erases it from the stored history and gives
    // the box its focus back.
    void deleteHistoryEntry()
    {
        showPage();
        box()->setFocus();
        QTRY_VERIFY(box()->hasFocus());
        answerDropDown(true, R"(["one","two"])");
        const int heightBefore = dropDown()->height();
        QSignalSpy killed(dropDown(), &SearchMusicHistoryList::sKillSearchText);
        // The first close button belongs to "one", so "one" must reach the library and "two" must
        // stay.
        dropDown()->findChildren<QPushButton *>(QStringLiteral("closeBtn")).first()->click();
        QTRY_COMPARE(killed.count(), 1);
        QCOMPARE(fake().calls("eraseAssociateHistory").first().text(0), QByteArray("one"));
        QCOMPARE(QStringList(dropDown()->texts().toList()), QStringList{"two"});
        QVERIFY(dropDown()->height() < heightBefore);
        QVERIFY(box()->hasFocus());
    }

    // The suggested title is text in the line and goes into the box as it
    // came when its link is clicked.
    void suggestionLine()
    {
        // The title holds angle brackets, an ampersand and an apostrophe, each of which could
        // break the line's rich text or the link inside it.
        m_server.route("GET", kSuggestionPath,
                       HttpResponse::json(R"({"recordings":[{"title":"<b>Grace</b> & 'Amazing'"}]})"));
        routeSongs([](int) {
            HttpResponse response = HttpResponse::json(songsPage(QStringLiteral("s"), 2));
            // The delay keeps the second answer away long enough for the last check to see the
            // line hidden between request and result.
            response.delayMs = 200;
            return response;
        });
        showPage();
        searchFor(QStringLiteral("grace <i>"));
        auto *line = find<QWidget>("suggestionWd");
        auto *label = find<QLabel>("suggestionLabel");
        QVERIFY(line->isVisible());
        QVERIFY(label->text().contains(QStringLiteral("grace &lt;i&gt;")));
        QVERIFY(label->text().contains(QStringLiteral("&lt;b&gt;Grace&lt;/b&gt; &amp; &#39;Amazing&#39;")));
        QVERIFY(label->text().contains(QStringLiteral("These are results for")));
        QVERIFY(label->text().contains(QStringLiteral("Search instead for")));
        QVERIFY(label->text().contains(QStringLiteral("text-decoration: none")));

        // The events are sent by hand, so the underline is tested without depending on where the
        // real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(label, &enter);
        QVERIFY(label->text().contains(QStringLiteral("text-decoration: underline")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(label->text().contains(QStringLiteral("text-decoration: none")));

        // The link text stops at the apostrophe, yet the box must get the whole title. The page
        // therefore has to use the title it kept and not the text the link hands over.
        emit label->linkActivated(QStringLiteral("<b>Grace</b> & "));
        QCOMPARE(box()->text(), QStringLiteral("<b>Grace</b> & 'Amazing'"));
        QVERIFY(m_server.waitForRequests(kSongsPath, 2));
        // The default decoding may leave characters such as the ampersand percent-encoded, so full
        // decoding is needed to compare with the plain title.
        QCOMPARE(m_server.requests(kSongsPath).at(1).query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded),
                 QStringLiteral("<b>Grace</b> & 'Amazing'"));
        // A new search hides the line until its result.
        QVERIFY(line->isHidden());
    }

    // Rows deleted by a new search while their lyrics are still coming:
    // nothing is saved and nothing breaks.
    void rowsGoWithPendingFetch()
    {
        m_server.route("GET", kLyricsPath, [](const HttpRequest &request) {
            HttpResponse response = HttpResponse::json(lyricsAnswer(QStringLiteral("Plain\n"), QString()));
            // Only the eighth song's lyrics are late. Its row is item 7, the one the test clicks.
            if (request.query.queryItemValue(QStringLiteral("keyword")) == QLatin1String("s8"))
                response.delayMs = 1500;
            return response;
        });
        routeSongs([](int) { return HttpResponse::json(songsPage(QStringLiteral("s"), 10)); });
        QSignalSpy loadings(m_page.get(), &SearchWd::sLoadingShow);
        showPage();
        searchFor(QStringLiteral("first"));
        auto *row = qobject_cast<SearchResultItemWd *>(list()->itemWidget(list()->item(7)));
        // The row must still lack its lyrics, or the click on download would have nothing to wait
        // for.
        QVERIFY(row && !row->lyricsKnown());
        // A QPointer turns null when its object is deleted, so the test can watch the row go
        // without touching freed memory.
        QPointer<SearchResultItemWd> watched(row);
        row->findChild<QPushButton *>(QStringLiteral("downloadBtn"))->click();
        QVERIFY(overlay()->isVisible());
        QCOMPARE(loadings.last().at(0).toBool(), true);

        m_page->onSearchSongArt(QStringLiteral("second"), 5);
        QVERIFY(m_server.waitForRequests(kSearchLogPath, 2, 15000));
        QTRY_VERIFY(!watched);
        // Longer than the 1500 ms delay, so the answer for the deleted row has come due before the
        // folder is checked.
        QTest::qWait(1700);
        QVERIFY(filesIn(m_folder->path()).isEmpty());
        QCOMPARE(list()->count(), 10);
        QVERIFY(overlay()->isHidden());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
SONGVANE_TEST_MAIN(TestSearchWd)
#include "tst_searchwd.moc"
