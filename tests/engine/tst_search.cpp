// The search controller against the fake download library: the sites'
// search-page URLs, which site a link belongs to, the per-site records that
// decide which answers reach the pages, and the search log of pasted links.
#include "browser/CookiesManage.h"
#include "core/Endpoints.h"
#include "core/SystemHelpers.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/engine/ProductConfiguration.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

namespace {

// Shared by all tests in this program. It is reset once in initTestCase; between tests resetSearch
// clears the recorded calls and init drops the log-in handler.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// The links the library was asked to search, in order.
QStringList searchedLinks()
{
    QStringList links;
    for (const FakeQuarrioCall &call : fake().calls("search"))
        links << QString::fromUtf8(call.text(0));
    return links;
}

// Builds the answer the library gives when a site wants a log-in: error 10003 together with the
// address of the log-in page. The error is a string, not a number, and
// loginAnswerKeepsTheRecordUntilLoggedIn replaces it in the finished text.
QByteArray loginAnswer(const QString &redirectUrl)
{
    const QJsonObject code{{QStringLiteral("error"), QStringLiteral("10003")},
                           {QStringLiteral("redirect_url"), redirectUrl},
                           {QStringLiteral("source_url"), QStringLiteral("https://www.youtube.com/results")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), code}}).toJson(QJsonDocument::Compact);
}

} // namespace

// One wrapper and the one Search controller serve all tests, so init brings the controller back to
// a known state before each of them. A search runs from the controller through the wrapper into
// the fake, which records the link. The controller meanwhile keeps a record for the site with a
// request id, and announces the search with sToSource. An answer must match that record to come
// out as sSearchResult, and normally ends it.
class TestSearch : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and deleted in cleanupTestCase, after the controller has been
    // stopped.
    Quarrioutil *m_wrapper = nullptr;
    // The shared controller from Search::Instance(). It is not owned here, and no test deletes it.
    Search *m_search = nullptr;

    // A fresh search state: no records, no filter, no keyword, the given
    // type, nothing sent.
    void resetSearch(const QString &searchType = QStringLiteral("Music"))
    {
        // An empty keyword makes beginSearch clear records and filter and take over site and type
        // without starting a search.
        m_search->beginSearch(QString(), Search::SiteYouTube, searchType);
        m_search->setSearchUrl(QString());
        // Answers still under way are delivered before the calls are cleared, so they cannot fall
        // into the test that follows.
        fake().waitIdle();
        fake().clearCalls();
    }

private slots:
    void initTestCase()
    {
        fake().reset();
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        m_search = Search::Instance();
        // This brand starts on YouTube Music.
        QCOMPARE(m_search->getCurrentSource(), int(Search::SiteYouTube));
        // The start values can be checked here only because initTestCase runs before init, whose
        // resetSearch sets this same type itself.
        QCOMPARE(m_search->getCurrentSearchType(), QStringLiteral("Music"));
        QCOMPARE(m_search->isLoopLoading, false);
    }

    void cleanupTestCase()
    {
        fake().waitIdle();
        // The controller goes on living after this test class, so it is stopped while the wrapper
        // it uses still exists.
        m_search->stop();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // An empty handler removes the one set by the log-in test, so that no later test sees the
        // user as logged in.
        fake().setHandler("isLoginCookiesTagMatched", {});
        resetSearch();
    }

    void searchUrls_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("searchType");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("expected");  // ending in "&t=": a time in ms follows

        // Two blanks in a row show how each site treats them: YouTube's results page gets one %20,
        // YouTube Music gets ++, and SoundCloud gets a single plain blank.
        const QString blanks = QStringLiteral("a  b");
        const QString quotes = QStringLiteral("it's \"x\"");

        QTest::newRow("YouTube results, blanks") << 1 << "" << "" << blanks
                                                 << "https://www.youtube.com/results?search_query=a%20b&type=All";
        QTest::newRow("YouTube Music, blanks") << 1 << "Music" << "" << blanks << "https://music.youtube.com/search?q=a++b";
        QTest::newRow("YouTube Shorts, blanks")
            << 1 << "Shorts" << "" << blanks << "https://www.youtube.com/results?search_query=a++b&type=Shorts";
        QTest::newRow("SoundCloud, blanks") << 4 << "" << "" << blanks << "https://soundcloud.com/search/sounds?q=a b";
        // Blanks around the keyword are dropped before the URL is built. The type Video does not
        // appear in it: the URL ends in type=All, as it does for an empty type.
        QTest::newRow("YouTube results, outer blanks") << 1 << "Video" << "" << "  a b  "
                                                       << "https://www.youtube.com/results?search_query=a%20b&type=All";

        QTest::newRow("YouTube keeps quotes")
            << 1 << "" << "" << quotes << "https://www.youtube.com/results?search_query=it%27s%20%22x%22&type=All";
        QTest::newRow("YouTube Music keeps quotes")
            << 1 << "Music" << "" << quotes << "https://music.youtube.com/search?q=it%27s+%22x%22";
        // Quotes are removed rather than encoded, and the blank stays as it is: it's "x" becomes
        // its x.
        QTest::newRow("4shared drops quotes")
            << 2 << "" << "" << quotes << "https://www.4shared.com/web/q#query=its x&category=1";
        QTest::newRow("Internet Archive drops quotes")
            << 3 << "" << "" << quotes << "https://archive.org/search.php?query=its x";
        QTest::newRow("SoundCloud drops quotes") << 4 << "" << "" << quotes << "https://soundcloud.com/search/sounds?q=its x";
        QTest::newRow("Jamendo drops quotes") << 5 << "" << "" << quotes << "https://www.jamendo.com/search/tracks?q=its x";
        // The TikTok links end in the current time, which cannot be written into a table. The row
        // gives the fixed part, and searchUrls checks the number behind it.
        QTest::newRow("TikTok videos drop quotes")
            << 7 << "tiktok_videos" << "" << quotes << "https://www.tiktok.com/search/video?q=its%20x&t=";
        QTest::newRow("TikTok live") << 7 << "tiktok_live" << "" << blanks << "https://www.tiktok.com/search/live?q=a%20b&t=";
        QTest::newRow("TikTok other type") << 7 << "tiktok_users" << "" << blanks << "https://www.tiktok.com/search/?q=a%20b&t=";

        QTest::newRow("Pornhub keeps quotes")
            << 8 << "Pornhub" << "" << quotes << "https://www.pornhub.com/video/search?search=it%27s+%22x%22";
        // A type that is not in the list falls back to the first site's URL. The last row of this
        // group shows that a name in the wrong letter case counts as unknown too.
        QTest::newRow("adult sites, unknown type") << 8 << "Other" << "" << blanks
                                                   << "https://www.pornhub.com/video/search?search=a++b";
        QTest::newRow("XVideos") << 8 << "XVideos" << "" << blanks << "https://www.xvideos.com/?k=a++b";
        QTest::newRow("xHamster") << 8 << "xHamster" << "" << blanks << "https://xhamster.com/search/a++b";
        QTest::newRow("XNXX") << 8 << "XNXX" << "" << blanks << "https://www.xnxx.com/search/a++b";
        QTest::newRow("YouPorn") << 8 << "YouPorn" << "" << blanks << "https://www.youporn.com/search/?query=a++b";
        QTest::newRow("RedTube") << 8 << "RedTube" << "" << blanks << "https://www.redtube.com/?search=a++b";
        QTest::newRow("type names are case-sensitive") << 8 << "xvideos" << "" << blanks
                                                       << "https://www.pornhub.com/video/search?search=a++b";

        // A filter is the path of a results page that already holds its own keyword. It is put
        // behind the host as it is, %253D included, and only the type is added; new words does not
        // appear.
        QTest::newRow("YouTube filter ignores the keyword")
            << 1 << "" << "/results?search_query=old&sp=EgIQAQ%253D%253D" << "new words"
            << "https://www.youtube.com/results?search_query=old&sp=EgIQAQ%253D%253D&type=All";
        QTest::newRow("YouTube Music ignores the filter")
            << 1 << "Music" << "/results?search_query=old" << "new" << "https://music.youtube.com/search?q=new";
        // Each character is encoded by its UTF-8 bytes: the accented letter gives %C3%A9 and the
        // second one, with three bytes, %E6%9D%B1.
        QTest::newRow("non-ASCII keyword") << 1 << "" << "" << QStringLiteral("caf\u00e9 \u6771")
                                           << "https://www.youtube.com/results?search_query=caf%C3%A9%20%E6%9D%B1&type=All";

        // Sites without a keyword search give an empty URL, as do the unused numbers 0 and 9 in
        // the next rows.
        QTest::newRow("Instagram has no keyword search") << 6 << "" << "" << blanks << "";
        QTest::newRow("no site") << 0 << "" << "" << blanks << "";
        QTest::newRow("unknown site") << 9 << "" << "" << blanks << "";
    }

    void searchUrls()
    {
        QFETCH(int, site);
        QFETCH(QString, searchType);
        QFETCH(QString, filter);
        QFETCH(QString, keyword);
        QFETCH(QString, expected);

        // The type is state of the controller and not an argument of searchUrl, so it has to be
        // set before the call.
        m_search->setCurrentSearchType(searchType);
        // Taking the clock before and after the call encloses the time that a TikTok link
        // contains, so the check needs no tolerance.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QString url = m_search->searchUrl(keyword, Search::SiteType(site), filter);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // Building a URL also makes the site the current one, even when the URL comes out empty or
        // the site is unknown.
        QCOMPARE(m_search->getCurrentSource(), site);

        if (!expected.endsWith(QLatin1String("&t="))) {
            QCOMPARE(url, expected);
            return;
        }
        QVERIFY2(url.startsWith(expected), qPrintable(url));
        bool ok = false;
        // Whatever follows the expected part must be a number and nothing else; any further
        // character makes ok false.
        const qint64 time = url.mid(expected.size()).toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY(time >= before && time <= after);
    }

    void tiktokSearchesInDifferentMillisecondsDiffer()
    {
        m_search->setCurrentSearchType(QStringLiteral("tiktok_videos"));
        const QString first = m_search->searchUrl(QStringLiteral("dance"), Search::SiteTikTok, QString());
        // The link's time counts milliseconds, so two calls within the same one would give the
        // same URL. Three milliseconds put them apart.
        QTest::qWait(3);
        const QString second = m_search->searchUrl(QStringLiteral("dance"), Search::SiteTikTok, QString());
        QVERIFY(first != second);

        // So the controller's repeat check lets the second one through.
        m_search->beginSearch(QStringLiteral("dance"), Search::SiteTikTok, QStringLiteral("tiktok_videos"));
        QTest::qWait(3);
        m_search->searchBySource(Search::SiteTikTok);
        // Both searches reach the library although the first is still unanswered, because their
        // URLs differ in the time.
        QCOMPARE(fake().count("search"), 2);
    }

    void tiktokLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("adapted");

        const QString profile = QStringLiteral("https://www.tiktok.com/@someone");
        // The last part of the address decides: video, like and favorites stay as they are, and
        // anything else gets /videos added.
        QTest::newRow("bare profile") << profile << profile + "/videos";
        QTest::newRow("video list") << profile + "/video" << profile + "/video";
        QTest::newRow("liked") << profile + "/like" << profile + "/like";
        QTest::newRow("favorites") << profile + "/favorites" << profile + "/favorites";
        // The word videos is not one of the parts that are left alone, so it is added a second
        // time.
        QTest::newRow("already videos") << profile + "/videos" << profile + "/videos/videos";
        QTest::newRow("letter case counts") << profile + "/Like" << profile + "/Like/videos";
        // Without a slash the whole text is taken as the last part, so like is kept while someone
        // in the next row is extended.
        QTest::newRow("no slash") << "like" << "like";
        QTest::newRow("no slash, other word") << "someone" << "someone/videos";
        // Behind a trailing slash the last part is empty, which is none of the known words. The
        // added /videos then gives a double slash.
        QTest::newRow("trailing slash") << profile + "/" << profile + "//videos";
    }

    void tiktokLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, adapted);
        QString link = url;
        // The link is changed in place, so the test hands over a copy and leaves the fetched row
        // data as it was.
        m_search->adaptationTiktokUrl(link);
        QCOMPARE(link, adapted);
    }

    void isTiktok()
    {
        QVERIFY(m_search->isTiktok(QStringLiteral("https://www.tiktok.com/@someone")));
        // The host is searched for anywhere in the text, so it need not be a link. The two cases
        // below show that another host name or other letter case does not match.
        QVERIFY(m_search->isTiktok(QStringLiteral("see www.tiktok.com")));
        QVERIFY(!m_search->isTiktok(QStringLiteral("https://m.tiktok.com/@someone")));
        QVERIFY(!m_search->isTiktok(QStringLiteral("https://WWW.TIKTOK.COM/@someone")));
    }

    void emptyBeginSearchClearsAndSendsNothing()
    {
        m_search->searchByFilterDurationAndDate(Search::SiteYouTube, 2, 3);  // no keyword: nothing sent
        m_search->beginSearchUrl(QStringLiteral("https://www.youtube.com/watch?v=1"), false, false, false,
                                 Search::SiteYouTube, QStringLiteral("Music"), false);
        // Makes sure there is something to clear: a record for YouTube and the duration 2. Without
        // this, the checks after the empty search would pass on a controller that was empty
        // anyway.
        QVERIFY(m_search->getSearchRecord(Search::SiteYouTube));
        QCOMPARE(m_search->getCurrentDuration(), 2);
        fake().clearCalls();

        QStringList order;
        // The lambdas write to the local list while their context object, this, lives on. They are
        // disconnected by hand below, or a later search would write to a list that no longer
        // exists.
        connect(m_search, &Search::sClearFilter, this, [&] { order << "clear"; });
        connect(m_search, &Search::sSearchKeyword, this, [&](const QString &text) { order << "keyword:" + text; });
        QSignalSpy toSource(m_search, &Search::sToSource);
        m_search->beginSearch(QString(), Search::SiteSoundCloud, QStringLiteral("Any"));
        disconnect(m_search, &Search::sClearFilter, this, nullptr);
        disconnect(m_search, &Search::sSearchKeyword, this, nullptr);

        // The pages are told to drop their filter before they get the new keyword, even if that
        // keyword is empty.
        QCOMPARE(order, (QStringList{"clear", "keyword:"}));
        QVERIFY(!m_search->getSearchRecord(Search::SiteYouTube));
        QCOMPARE(m_search->getCurrentDuration(), 0);
        QCOMPARE(m_search->getCurrentDate(), 0);
        // Site and type are taken over although nothing is searched, and the old YouTube record is
        // gone although the call named SoundCloud.
        QCOMPARE(m_search->getCurrentSource(), int(Search::SiteSoundCloud));
        QCOMPARE(m_search->getCurrentSearchType(), QStringLiteral("Any"));
        QCOMPARE(fake().count("search"), 0);
        QCOMPARE(toSource.count(), 0);

        // The filter is gone: a YouTube search builds the plain results page.
        m_search->beginSearch(QStringLiteral("k"), Search::SiteYouTube, QStringLiteral("All"));
        QCOMPARE(searchedLinks(), QStringList{"https://www.youtube.com/results?search_query=k&type=All"});
    }

    void keywordSearchReachesTheLibraryAndThePages()
    {
        QSignalSpy toSource(m_search, &Search::sToSource);
        QSignalSpy results(m_search, &Search::sSearchResult);
        m_search->beginSearch(QStringLiteral("two words"), Search::SiteSoundCloud, QStringLiteral("Any"));

        // SoundCloud's link reaches the library with its blank unencoded; neither the controller
        // nor the wrapper rewrites it.
        QCOMPARE(searchedLinks(), QStringList{"https://soundcloud.com/search/sounds?q=two words"});
        QCOMPARE(m_search->getKeyword(), QStringLiteral("two words"));
        QCOMPARE(toSource.count(), 1);
        const QVariantList sent = toSource.at(0);
        QCOMPARE(sent.at(0).value<Search::SiteType>(), Search::SiteSoundCloud);
        QCOMPARE(sent.at(1).toBool(), false);  // isClear: site argument is not YouTube
        QCOMPARE(sent.at(2).toBool(), true);   // from a keyword
        QCOMPARE(sent.at(3).toBool(), false);
        QCOMPARE(sent.at(4).toString(), QStringLiteral("Any"));
        // This is the controller's id, which the pages compare with their answers. The id that the
        // library knows is another one, read from the recorded call further down.
        const int requestId = sent.at(5).toInt();
        QCOMPARE(m_search->getSearchRecord(Search::SiteSoundCloud)->requestId, requestId);

        // The library's answer comes back on its thread, through the wrapper.
        const int callId = fake().calls("search").at(0).id;
        fake().fireSearch(callId, 200, "{\"data\":[1,2]}");
        // The answer crosses from the fake's thread to this one, so the event loop has to run
        // before the signal can be counted.
        QTRY_COMPARE(results.count(), 1);
        const QVariantList answer = results.at(0);
        QCOMPARE(answer.at(0).toBool(), true);
        QCOMPARE(answer.at(1).toInt(), 0);  // first page
        QCOMPARE(answer.at(2).toInt(), int(Search::SiteSoundCloud));
        QCOMPARE(answer.at(3).toInt(), 200);
        QCOMPARE(answer.at(4).toString(), QStringLiteral("{\"data\":[1,2]}"));
        QCOMPARE(answer.at(5).toString(), QStringLiteral("Any"));
        QCOMPARE(answer.at(6).toString(), QStringLiteral("https://soundcloud.com/search/sounds?q=two words"));
        QCOMPARE(answer.at(7).toInt(), requestId);
        // An accepted answer removes the site's record, after which the same link is no longer
        // held to be pending.
        QVERIFY(!m_search->getSearchRecord(Search::SiteSoundCloud));
    }

    void repeatedSearchWhilePendingIsRefused()
    {
        m_search->beginSearch(QStringLiteral("song"), Search::SiteJamendo, QStringLiteral("Any"));
        QCOMPARE(fake().count("search"), 1);
        const int firstId = m_search->getSearchRecord(Search::SiteJamendo)->requestId;

        QSignalSpy toSource(m_search, &Search::sToSource);
        // The keyword is still song, so this builds the same Jamendo URL that is waiting for its
        // answer. It is refused silently: no call, no sToSource.
        m_search->searchBySource(Search::SiteJamendo);
        QCOMPARE(fake().count("search"), 1);
        QCOMPARE(toSource.count(), 0);
        // The refused search returns -100, which a caller can tell from a request id. The URL is
        // spelled out here exactly as the controller built it from the keyword.
        QCOMPARE(m_search->beginSearchUrl(QStringLiteral("https://www.jamendo.com/search/tracks?q=song"), false,
                                          true, false, Search::SiteJamendo, QStringLiteral("Any"), false),
                 -100);
        QCOMPARE(fake().count("search"), 1);

        // Part of a page loop: searched again under a new id.
        const int loopId = m_search->beginSearchUrl(QStringLiteral("https://www.jamendo.com/search/tracks?q=song"),
                                                    false, true, false, Search::SiteJamendo,
                                                    QStringLiteral("Any"), true);
        QCOMPARE(fake().count("search"), 2);
        QVERIFY(loopId != firstId);
        // The page loop's search replaces the record, so an answer to the first request would now
        // be dropped as outdated.
        QCOMPARE(m_search->getSearchRecord(Search::SiteJamendo)->requestId, loopId);
        QCOMPARE(toSource.count(), 1);

        // A new search from the box always searches again.
        m_search->beginSearch(QStringLiteral("song"), Search::SiteJamendo, QStringLiteral("Any"));
        // The box search clears the records before it looks for a repeat. Together with the first
        // search and the loop that makes 3 calls.
        QCOMPARE(fake().count("search"), 3);
    }

    void nextPageGetsATimeIndex()
    {
        QSignalSpy toSource(m_search, &Search::sToSource);
        QSignalSpy results(m_search, &Search::sSearchResult);
        const int id = m_search->beginSearchUrl(QStringLiteral("https://www.youtube.com/results?search_query=p2"),
                                                true, true, false, Search::SiteYouTube, QStringLiteral("All"),
                                                false);
        QCOMPARE(toSource.at(0).at(1).toBool(), false);  // a next page never clears
        fake().fireSearch(fake().calls("search").at(0).id, 200, "{}");
        QTRY_COMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(7).toInt(), id);
        // A further page carries an index above 0, while the answer to a keyword search carries 0;
        // this is how the receiver tells an added page from a new list.
        QVERIFY(results.at(0).at(1).toInt() > 0);
    }

    void siteDetection_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("siteArgument");
        // The site comes from the link and not from the argument, whereas isClear depends on the
        // argument alone. YouTube Music with argument 4 is detected as 1 but does not clear;
        // 4shared with argument 1 is detected as 2 and clears.
        QTest::addColumn<int>("detected");
        QTest::addColumn<bool>("isClear");

        QTest::newRow("YouTube short link") << "https://youtu.be/abc" << 1 << 1 << true;
        QTest::newRow("YouTube Music") << "https://music.youtube.com/watch?v=1" << 4 << 1 << false;
        QTest::newRow("4shared") << "https://www.4shared.com/mp3/x/y.html" << 1 << 2 << true;
        QTest::newRow("Internet Archive") << "https://archive.org/details/x" << 3 << 3 << false;
        QTest::newRow("SoundCloud") << "https://soundcloud.com/a/b" << 4 << 4 << false;
        QTest::newRow("Jamendo") << "https://www.jamendo.com/track/1" << 5 << 5 << false;
        QTest::newRow("Instagram") << "https://www.instagram.com/p/x/" << 6 << 6 << false;
        QTest::newRow("TikTok") << "https://www.tiktok.com/@a/video/1" << 1 << 7 << true;
        QTest::newRow("XNXX needs its www host") << "https://www.xnxx.com/video-1/x" << 8 << 8 << false;
        // Compared with the row above, only the www is missing: the link then belongs to no known
        // site and gets 0.
        QTest::newRow("XNXX without www") << "https://xnxx.com/video-1/x" << 8 << 0 << false;
        QTest::newRow("xHamster") << "https://xhamster.com/videos/x" << 8 << 8 << false;
        QTest::newRow("RedTube") << "https://www.redtube.com/1" << 8 << 8 << false;
        // A link to an unknown site is still searched. Its record is kept under site 0.
        QTest::newRow("another site") << "https://media.example/watch/1" << 1 << 0 << true;
        QTest::newRow("domain match is case-sensitive") << "https://WWW.YOUTUBE.COM/watch?v=1" << 2 << 0 << false;
    }

    void siteDetection()
    {
        QFETCH(QString, url);
        QFETCH(int, siteArgument);
        QFETCH(int, detected);
        QFETCH(bool, isClear);

        QSignalSpy toSource(m_search, &Search::sToSource);
        // The three flags are false: no next page, not from a keyword and not from a filter. What
        // differs between the rows is the link and the site argument.
        m_search->beginSearchUrl(url, false, false, false, Search::SiteType(siteArgument), QStringLiteral("T"),
                                 false);
        QCOMPARE(toSource.count(), 1);
        QCOMPARE(toSource.at(0).at(0).value<Search::SiteType>(), Search::SiteType(detected));
        QCOMPARE(toSource.at(0).at(1).toBool(), isClear);
        QCOMPARE(m_search->getCurrentSource(), detected);
        QCOMPARE(m_search->getCurrentSearchType(), QStringLiteral("T"));
        // The record is filed under the detected site, not under the one passed in, so an answer
        // has to name the detected site to be accepted.
        QVERIFY(m_search->getSearchRecord(detected));
        // The wrapper turns the short link into the main host's.
        QString sent = url;
        sent.replace(QLatin1String("youtu.be"), QLatin1String("www.youtube.com"));
        QCOMPARE(searchedLinks(), QStringList{sent});
    }

    void answersForOtherRequestsAreDropped_data()
    {
        QTest::addColumn<int>("idOffset");
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("passed");

        // The offset is added to the id of the running search, because ids depend on the tests
        // that ran before and cannot be written into the table.
        QTest::newRow("current id") << 0 << int(Search::SiteArchive) << 1;
        QTest::newRow("stale id") << -1 << int(Search::SiteArchive) << 0;
        QTest::newRow("unknown id") << 1000 << int(Search::SiteArchive) << 0;
        // The id is right but Jamendo has no record, so both site and id have to fit.
        QTest::newRow("site without a search") << 0 << int(Search::SiteJamendo) << 0;
        QTest::newRow("playlist loader's site type") << 0 << Search::kPlaylistLoaderSite << 0;
    }

    void answersForOtherRequestsAreDropped()
    {
        QFETCH(int, idOffset);
        QFETCH(int, site);
        QFETCH(int, passed);

        m_search->beginSearch(QStringLiteral("old"), Search::SiteArchive, QStringLiteral("Any"));
        // The second search takes the place of the first one's record, which leaves one valid id
        // for this site and one outdated id below it.
        m_search->beginSearch(QStringLiteral("new"), Search::SiteArchive, QStringLiteral("Any"));
        const int current = m_search->getSearchRecord(Search::SiteArchive)->requestId;

        QSignalSpy results(m_search, &Search::sSearchResult);
        // The slot is called directly, without the library, so that id and site can be combined in
        // ways a real answer would not show.
        m_search->onSearchResult(current + idOffset, 0, site, 200, QStringLiteral("{}"));
        QCOMPARE(results.count(), passed);
        // A dropped answer must leave the record in place, since the right answer may still come.
        // Only the accepted one, with passed equal to 1, removes it.
        QCOMPARE(bool(m_search->getSearchRecord(Search::SiteArchive)), passed == 0);
    }

    void oddAnswersArePassedOnUnparsed_data()
    {
        QTest::addColumn<int>("httpcode");
        QTest::addColumn<QString>("response");

        // The text contains the log-in code 10003 but cannot be parsed, so it is handled as a
        // plain answer and ends the search.
        QTest::newRow("truncated JSON") << 200 << "{\"code\":{\"error\":\"10003\",\"redirect_url\":";
        QTest::newRow("not JSON") << 200 << "<html>busy</html>";
        QTest::newRow("empty") << 200 << "";
        QTest::newRow("JSON array") << 200 << "[\"10003\"]";
        QTest::newRow("code not an object") << 200 << "{\"code\":\"10003\"}";
        QTest::newRow("library error") << 200 << "{\"code\":{\"error\":\"3008\"}}";
        // A complete log-in answer counts as one only with status 200. With 403 the record is
        // removed as for other answers.
        QTest::newRow("log-in code with another status") << 403 << QString::fromUtf8(loginAnswer("https://x.example/"));
        QTest::newRow("no answer at all") << 0 << "";
    }

    void oddAnswersArePassedOnUnparsed()
    {
        QFETCH(int, httpcode);
        QFETCH(QString, response);

        const int id = m_search->beginSearchUrl(QStringLiteral("https://archive.org/details/x"), false, false,
                                                false, Search::SiteArchive, QStringLiteral("Any"), false);
        QSignalSpy results(m_search, &Search::sSearchResult);
        m_search->onSearchResult(id, 0, Search::SiteArchive, httpcode, response);
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(3).toInt(), httpcode);
        // The text must arrive character for character, so the receiver can judge the odd answer
        // itself.
        QCOMPARE(results.at(0).at(4).toString(), response);
        // An answer nobody can read still ends the search. If the record stayed, the same link
        // would be refused as pending.
        QVERIFY(!m_search->getSearchRecord(Search::SiteArchive));
    }

    void loginAnswerKeepsTheRecordUntilLoggedIn_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("error");
        QTest::newRow("not logged in") << false << "10003";
        // The code 100032 is treated like 10003: the record waits for the repeated search.
        QTest::newRow("not logged in, other log-in code") << false << "100032";
        QTest::newRow("logged in") << true << "10003";
    }

    void loginAnswerKeepsTheRecordUntilLoggedIn()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, error);

        // The user's log-in on the site, as the cookie store sees it.
        CookiesManage::Instance(nullptr)->getCookieInfo(QStringLiteral("youtube.com"))
            ->pushCookies(QStringLiteral("SID"), QStringLiteral("v"));
        // The flag is captured by value because the fake keeps the handler after this function has
        // returned, until init removes it.
        fake().setHandler("isLoginCookiesTagMatched", [loggedIn](const FakeQuarrioCall &) { return loggedIn ? 1 : 0; });

        m_search->setCurrentSearchType(QStringLiteral("All"));
        const int id = m_search->beginSearchUrl(QStringLiteral("https://www.youtube.com/results?search_query=x"),
                                                false, true, false, Search::SiteYouTube, QStringLiteral("All"),
                                                false);
        QByteArray body = loginAnswer(QStringLiteral("https://accounts.youtube.com/login"));
        // The body holds the code once, so replacing it in the text is enough: 10003 becomes
        // 100032, or stays as it is.
        body.replace("10003", error.toUtf8());
        const QString response = QString::fromUtf8(body);

        QSignalSpy results(m_search, &Search::sSearchResult);
        m_search->onSearchResult(id, 0, Search::SiteYouTube, 200, response);
        // The pages get the log-in answer in both cases, as it carries the address they need. What
        // the log-in state changes is whether the record survives.
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(3).toInt(), 200);
        QCOMPARE(results.at(0).at(4).toString(), response);
        QCOMPARE(results.at(0).at(7).toInt(), id);

        // The library repeats the search after the log-in under the same id.
        m_search->onSearchResult(id, 0, Search::SiteYouTube, 200, QStringLiteral("{\"data\":[]}"));
        // Not logged in, the record was kept and the repeated answer passes: 2 results. Logged in,
        // the first answer already ended the search, and the second finds no record: 1 result.
        QCOMPARE(results.count(), loggedIn ? 1 : 2);
        QVERIFY(!m_search->getSearchRecord(Search::SiteYouTube));

        // The cookie store is shared, so the log-in is taken back for the tests that follow.
        CookiesManage::Instance(nullptr)->getCookieInfo(QStringLiteral("youtube.com"))
            ->removeCookies(QStringLiteral("SID"));
    }

    void pastedLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("site");

        // A link to an Instagram page is marked with &CorvantisSearch=1 before it is sent. The
        // TikTok rows show the same mark for a photo below a profile, but not for the profile
        // itself.
        QTest::newRow("Instagram") << "https://www.instagram.com/someone/"
                                   << "https://www.instagram.com/someone/&CorvantisSearch=1" << 6;
        QTest::newRow("TikTok profile") << "https://www.tiktok.com/@someone" << "https://www.tiktok.com/@someone" << 7;
        QTest::newRow("TikTok profile photo") << "https://www.tiktok.com/@someone/photo/7"
                                              << "https://www.tiktok.com/@someone/photo/7&CorvantisSearch=1" << 7;
        // Without the @ part the link is no profile photo and goes out unmarked, although the path
        // contains /photo/ as well.
        QTest::newRow("TikTok photo without profile") << "https://www.tiktok.com/photo/7"
                                                      << "https://www.tiktok.com/photo/7" << 7;
        QTest::newRow("YouTube link") << "https://www.youtube.com/watch?v=1" << "https://www.youtube.com/watch?v=1" << 1;
        // Only the characters outside ASCII are encoded; the slash, the question mark and the
        // equals sign keep their role in the link.
        QTest::newRow("non-ASCII path") << QStringLiteral("https://media.example/caf\u00e9?q=\u6771")
                                        << "https://media.example/caf%C3%A9?q=%E6%9D%B1" << 0;
        QTest::newRow("padded with blanks") << "  https://soundcloud.com/a/b  "
                                            << "https://soundcloud.com/a/b" << 4;
    }

    void pastedLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QFETCH(int, site);

        QSignalSpy toSource(m_search, &Search::sToSource);
        m_search->beginSearch(text, Search::SiteYouTube, QStringLiteral("All"));
        QCOMPARE(searchedLinks(), QStringList{sent});
        // The keyword keeps the text as typed, outer blanks included, while the link that is sent
        // has been trimmed and encoded.
        QCOMPARE(m_search->getKeyword(), text);
        QCOMPARE(toSource.count(), 1);
        QCOMPARE(toSource.at(0).at(0).value<Search::SiteType>(), Search::SiteType(site));
        QCOMPARE(toSource.at(0).at(1).toBool(), true);   // site argument 1
        QCOMPARE(toSource.at(0).at(2).toBool(), false);  // a link, not a keyword
        // The record holds the link in the form that was sent. The check for repeats therefore
        // compares finished links, not the user's input.
        QCOMPARE(m_search->getSearchRecord(site)->searchUrl, sent);
    }

    void searchLogReachesTheBackend()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        // The request has to go to the local server, so the origins are changed before the first
        // log entry and put back at the end of the test.
        Endpoints::setAllOrigins(server.url());

        setProductName(QStringLiteral("Songvane"));

        // The blank, the accented letter and the link's own ? and & would each break a form field
        // if they were not encoded.
        const QString link = QStringLiteral("https://www.instagram.com/some one/?a=1&b=\u00e9");
        m_search->getHttpSearchData(link);
        QVERIFY(server.waitForRequests(QStringLiteral("/backend")));
        QTest::qWait(100);  // a second one would show now
        const QList<HttpRequest> requests = server.requests(QStringLiteral("/backend"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, QByteArray("POST"));
        // The body is one form with its fields in a fixed order. The link is encoded completely,
        // so its &b= cannot be taken for a field of the form.
        const QByteArray expected = "product=Songvane&url=" + QUrl::toPercentEncoding(link)
                                    + "&system=" + QUrl::toPercentEncoding(os_version()) + "&application=3.2.1";
        QCOMPARE(requests.at(0).body, expected);

        // A pasted link is logged as typed, before the search starts.
        server.clearRequests();
        m_search->beginSearch(QStringLiteral("https://www.youtube.com/watch?v=1"), Search::SiteYouTube,
                              QStringLiteral("All"));
        QVERIFY(server.waitForRequests(QStringLiteral("/backend")));
        // The & on both sides shows that the whole value was found and not just the beginning of a
        // longer link.
        QVERIFY(server.requests(QStringLiteral("/backend")).at(0).body.contains(
            "&url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3D1&"));

        // Keywords are not logged; without a valid address nothing is sent.
        server.clearRequests();
        // The origin still works during this search, so a logged keyword would reach the server
        // and be counted below. It is made invalid only afterwards, for the second case.
        m_search->beginSearch(QStringLiteral("plain words"), Search::SiteSoundCloud, QStringLiteral("Any"));
        Endpoints::setOrigin(Endpoints::Backend, QStringLiteral("not an address"));
        m_search->getHttpSearchData(link);
        // Nothing is expected to arrive, so there is no event to wait for; the pause gives an
        // unwanted request time to show up.
        QTest::qWait(200);
        QCOMPARE(server.requests().size(), 0);
        Endpoints::reset();
    }

    // A backend that takes the search log and never answers: the request
    // ends at its time limit and lets go of its connection.
    void searchLogEndsAtItsTimeLimit()
    {
        TestHttpServer server;
        // The fallback answers for paths without a route, and no route is installed, so the log
        // request gets the silent response.
        server.setFallback([](const HttpRequest &) {
            HttpResponse silent;
            silent.neverAnswer = true;
            return silent;
        });
        QVERIFY(server.listen(true));
        Endpoints::setAllOrigins(server.url());
        // Shortens the limit so that the test ends quickly. It is state of the shared controller
        // and is set to 10000 ms again below.
        m_search->setSearchLogTimeoutMs(200);

        m_search->getHttpSearchData(QStringLiteral("https://www.youtube.com/watch?v=1"));
        QTRY_COMPARE(server.requests().size(), 1);
        // The server never answers, so the connection can only close from the client's side.
        // Waiting for the request first matters: before it arrives, the count of open connections
        // would be 0 as well.
        QTRY_COMPARE(server.openConnections(), 0);
        m_search->setSearchLogTimeoutMs(10000);
        Endpoints::reset();
    }

    void hubSignalsAndSetters()
    {
        QSignalSpy typeChange(m_search, &Search::sSearchTypeChange);
        m_search->setCurrentSearchType(QStringLiteral("Shorts"));
        QCOMPARE(typeChange.count(), 1);
        QCOMPARE(typeChange.at(0).at(0).toString(), QStringLiteral("Shorts"));
        QCOMPARE(m_search->getCurrentSearchType(), QStringLiteral("Shorts"));

        m_search->setSearchUrl(QStringLiteral("typed"));
        // Despite its name, setSearchUrl sets the text that getKeyword returns.
        QCOMPARE(m_search->getKeyword(), QStringLiteral("typed"));

        // Emitted by others through the controller; received queued as well.
        QSignalSpy change(m_search, &Search::sChangeSearchType);
        QObject receiver;
        int queued = 0;
        // A queued connection stores a copy of the argument, which works only if Qt's meta-type
        // system knows the site type. The value arriving intact confirms that.
        connect(m_search, &Search::sNewSearch, &receiver, [&](Search::SiteType site) { queued = site; },
                Qt::QueuedConnection);
        emit m_search->sChangeSearchType(7, QStringLiteral("tiktok_live"));
        emit m_search->sNewSearch(Search::SiteTikTok);
        QCOMPARE(change.count(), 1);
        // The queued slot runs when control returns to the event loop, so the value is still 0
        // directly after the emit.
        QTRY_COMPARE(queued, int(Search::SiteTikTok));
    }

    void filtersSearchTheCurrentKeywordAgain()
    {
        m_search->beginSearch(QStringLiteral("cats"), Search::SiteYouTube, QStringLiteral("All"));
        QSignalSpy toSource(m_search, &Search::sToSource);
        m_search->searchByFilter(Search::SiteYouTube, QStringLiteral("/results?search_query=cats&sp=CAI%253D"));
        // The filter's path is sent with %253D as it was given; encoding it once more would change
        // the filter.
        QCOMPARE(searchedLinks().last(), QStringLiteral("https://www.youtube.com/results?search_query=cats&sp=CAI%253D&type=All"));
        QCOMPARE(toSource.at(0).at(3).toBool(), true);  // from a filter

        // Duration and date are stored even though the search they trigger is refused, since
        // neither value is part of the URL.
        m_search->searchByFilterDurationAndDate(Search::SiteYouTube, 1, 4);
        QCOMPARE(m_search->getCurrentDuration(), 1);
        QCOMPARE(m_search->getCurrentDate(), 4);
        // The same URL is still pending, so the second filter search is refused.
        QCOMPARE(fake().count("search"), 2);
    }
};

SONGVANE_TEST_MAIN(TestSearch)
#include "tst_search.moc"
