/*
 * Tests the link functions that take pasted text apart, sort links into single, list and mixed
 * ones, rewrite them and tell sites apart. The list and mixed decisions come from the download
 * library, which two fake functions replace here: connectCoreToDownloadLibrary() hands the
 * questions over at the start, and init() puts the fakes and a new wrapper in place for every
 * case. Each question is recorded in g_asked, so a case can also show that the library was asked,
 * with which bytes, or not at all. Two cases take away the questions or the wrapper, and links
 * then count as single.
 */
#include "core/LinkHelpers.h"
#include "app/Startup.h"
#include "engine/Quarrioutil.h"
#include "tests/support/TestEnvironment.h"

#include <QRandomGenerator>

namespace {

// The download library's answers, as this test decides them: a link with
// "/playlist?" or "/results?" is a list link, one with "watch?" and "list="
// a mixed link.
QList<QByteArray> g_asked;

// Records the question before answering it. The question mark is part of the pattern, so a TikTok
// address with /playlist/p-1 is not a list link by this answer and must be recognised elsewhere.
int fakeIsSearchlistUrl(const char *url)
{
    g_asked << QByteArray(url);
    const QByteArray link(url);
    return link.contains("/playlist?") || link.contains("/results?") ? 1 : 0;
}

// Both parts are needed: watch?v=1 alone stays a single link, and playlist?list=B is left to the
// list question.
int fakeIsSearchMixedUlr(const char *url)
{
    g_asked << QByteArray(url);
    const QByteArray link(url);
    return link.contains("watch?") && link.contains("list=") ? 1 : 0;
}

// Comparing neighbours with a strict less-than rules out duplicates as well as wrong order. Empty
// and one-element lists pass.
bool isSortedUnique(const QStringList &list)
{
    for (int i = 1; i < list.size(); ++i) {
        if (!(list.at(i - 1) < list.at(i)))
            return false;
    }
    return true;
}

} // namespace

class TestLinkHelpers : public QObject
{
    Q_OBJECT

private:
    QuarrioFunctions m_library;
    Quarrioutil *m_wrapper = nullptr;

private slots:
    // The library's answers arrive through the questions start-up hands over.
    void initTestCase() { connectCoreToDownloadLibrary(); }

    void init()
    {
        g_asked.clear();
        // Starts from a default table, so nothing set by an earlier case remains and just the two
        // questions below are given an answer.
        m_library = QuarrioFunctions();
        m_library.isSearchlistUrl = fakeIsSearchlistUrl;
        m_library.isSearchMixedUlr = fakeIsSearchMixedUlr;
        Quarrioutil::setLibraryFunctions(&m_library);
        m_wrapper = new Quarrioutil;
    }

    void cleanup()
    {
        // Deleting null does nothing, which covers the case that has already deleted the wrapper
        // and reset the pointer. The table is withdrawn after the wrapper is gone.
        delete m_wrapper;
        m_wrapper = nullptr;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void singleLinksOfPastedText()
    {
        // The bar, the full-width comma and the blank each end a link. The repeated b.com link
        // appears once, word is dropped because it is no link, and the result is sorted. Passing
        // nullptr means the caller does not want the first list link.
        QCOMPARE(format_urls_text(QStringLiteral("https://b.com/2|https://a.com/1\uFF0Chttps://b.com/2 word"),
                                  nullptr),
                 QStringList({"https://a.com/1", "https://b.com/2"}));
        // Sorting goes by character code, which puts A.com before a.com, and both are kept, since
        // they differ in case.
        QCOMPARE(format_urls_text(QStringLiteral("https://c.com;https://A.com\u3002https://a.com\u3001www.b.com,ftp://d"),
                                  nullptr),
                 QStringList({"ftp://d", "https://A.com", "https://a.com", "https://c.com", "www.b.com"}));
    }

    void firstListLinkOfPastedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("single");
        QTest::addColumn<QString>("firstList");

        // The first list link is the first one in the text, and the results link after it is
        // reported nowhere.
        QTest::newRow("two list links")
            << "https://v.com/watch?v=2 https://v.com/playlist?list=B|https://v.com/results?q=a"
            << QStringList{"https://v.com/watch?v=2"} << "https://v.com/playlist?list=B";
        QTest::newRow("a mixed link counts as a list link")
            << "https://v.com/watch?v=1&list=M\nhttps://v.com/playlist?list=B"
            << QStringList() << "https://v.com/watch?v=1&list=M";
        // With no list link found the output string is not written at all, not even cleared.
        QTest::newRow("no list link leaves the output alone")
            << "https://v.com/watch?v=2" << QStringList{"https://v.com/watch?v=2"} << "untouched";
    }

    void firstListLinkOfPastedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, single);
        QFETCH(QString, firstList);

        // A preset value shows whether the function wrote to the output, which an empty string
        // could not.
        QString first = QStringLiteral("untouched");
        QCOMPARE(format_urls_text(text, &first), single);
        QCOMPARE(first, firstList);
        QCOMPARE(format_urls_text(text, nullptr), single);
    }

    void threeWaySorting()
    {
        // The text mixes all three kinds, with two links repeated and M2 ahead of M1, so that
        // order and duplicates can be told apart in the results.
        const QString text = QStringLiteral(
            "https://www.tiktok.com/@me https://v.com/watch?v=9&list=M2 https://z.com/1 "
            "https://v.com/results?q=x https://www.tiktok.com/tag/a https://a.com/1 "
            "https://www.youtube.com/feed/history https://www.tiktok.com/@me/playlist/p-1 "
            "https://v.com/watch?v=1&list=M1 https://www.tiktok.com/@me https://a.com/1 "
            "https://www.tiktok.com/@me/video/5");
        // The two outputs start filled because they are treated differently: the list links are
        // replaced, the mixed ones are appended to.
        QStringList lists{QStringLiteral("stale")};
        QStringList mixed{QStringLiteral("kept")};

        const QStringList single = format_urls_text(text, lists, mixed);
        QCOMPARE(single, QStringList({"https://a.com/1", "https://www.tiktok.com/@me/video/5",
                                      "https://z.com/1"}));
        // List links keep the order of the text and their duplicates, so the account address
        // stands first and last. The TikTok and history links get here without a yes from the fake
        // functions.
        QCOMPARE(lists, QStringList({"https://www.tiktok.com/@me", "https://v.com/results?q=x",
                                     "https://www.tiktok.com/tag/a",
                                     "https://www.youtube.com/feed/history",
                                     "https://www.tiktok.com/@me/playlist/p-1",
                                     "https://www.tiktok.com/@me"}));
        QCOMPARE(mixed, QStringList({"kept", "https://v.com/watch?v=9&list=M2",
                                     "https://v.com/watch?v=1&list=M1"}));

        // A second call empties the list links again but adds to the mixed ones.
        format_urls_text(QStringLiteral("https://v.com/watch?v=3&list=M3 https://b.com"), lists, mixed);
        // This text has no list link, so the earlier six are gone, while the kept entry, M2, M1
        // and now M3 make four.
        QCOMPARE(lists, QStringList());
        QCOMPARE(mixed.size(), 4);
        QCOMPARE(mixed.last(), QStringLiteral("https://v.com/watch?v=3&list=M3"));
    }

    // The library gets the link as it is, in UTF-8, and only where it decides.
    void libraryIsAskedWithTheLinkUnchanged()
    {
        // A non-ASCII letter, an escape and quotes would each expose a re-encoding or unescaping
        // on the way.
        const QString link = QStringLiteral("https://v.com/playlist?list=\u6B4C%2F\"x\"");
        QVERIFY(is_playlist_url(link));
        QVERIFY(!is_playlist_video_url(link));
        QCOMPARE(g_asked, QList<QByteArray>({link.toUtf8(), link.toUtf8()}));

        g_asked.clear();
        // Splitting alone needs no decision about the kind of link, so the library must not be
        // consulted.
        format_urls_text_keepall(link + QStringLiteral(" https://a.com"));
        QVERIFY(g_asked.isEmpty());
    }

    // Without the questions (the base layer alone) every link is a single
    // link, whatever a wrapper would answer.
    void withoutQuestionsEveryLinkIsSingle()
    {
        // An empty set of questions replaces the one from initTestCase() while the wrapper still
        // exists, so a question that got through would show up in g_asked.
        set_link_library_questions({});
        QVERIFY(!is_playlist_url(QStringLiteral("https://v.com/playlist?list=B")));
        QVERIFY(!is_playlist_video_url(QStringLiteral("https://v.com/watch?v=1&list=M")));
        QString first;
        QCOMPARE(format_urls_text(QStringLiteral("https://v.com/playlist?list=B"), &first),
                 QStringList({"https://v.com/playlist?list=B"}));
        QVERIFY(first.isEmpty());
        QVERIFY(g_asked.isEmpty());
        // initTestCase() runs once for the whole class, so the questions must be put back here for
        // the cases that follow.
        connectCoreToDownloadLibrary();
        QVERIFY(is_playlist_url(QStringLiteral("https://v.com/playlist?list=B")));
    }

    // Before the wrapper exists (or after it is gone) every link is a single
    // link; nothing crashes.
    void withoutWrapperEveryLinkIsSingle()
    {
        delete m_wrapper;
        // Without this, cleanup() would delete the same object a second time.
        m_wrapper = nullptr;
        QCOMPARE(Quarrioutil::Instance(), nullptr);

        const QString text = QStringLiteral("https://v.com/playlist?list=B https://v.com/watch?v=1&list=M");
        QVERIFY(!is_playlist_url(QStringLiteral("https://v.com/playlist?list=B")));
        QVERIFY(!is_playlist_video_url(QStringLiteral("https://v.com/watch?v=1&list=M")));
        QString first;
        QCOMPARE(format_urls_text(text, &first),
                 QStringList({"https://v.com/playlist?list=B", "https://v.com/watch?v=1&list=M"}));
        QVERIFY(first.isEmpty());
        QStringList lists, mixed;
        QCOMPARE(format_urls_text(text, lists, mixed).size(), 2);
        QVERIFY(lists.isEmpty() && mixed.isEmpty());
        QVERIFY(g_asked.isEmpty());
    }
    void linkTests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isUrl");
        QTest::addColumn<bool>("containsUrl");

        QTest::newRow("plain") << "https://a.com/x" << true << true;
        // is_url() ignores blanks at both ends, whereas contains_url() wants the link at the very
        // first character.
        QTest::newRow("blanks around") << "  https://a.com/x \n" << true << false;
        QTest::newRow("followed by a word") << "https://a.com x" << false << true;
        // contains_url() matches from the start of the text, so a link behind another word does
        // not count.
        QTest::newRow("in the middle of a sentence") << "see https://a.com" << false << false;
        QTest::newRow("two lines") << "https://a.com\nhttps://b.com" << false << true;
        QTest::newRow("capital scheme") << "HTTPS://A.COM" << true << true;
        QTest::newRow("www in any case") << "Www.a.com" << true << true;
        QTest::newRow("ftp") << "ftp://files" << true << true;
        // The prefix alone is not enough: a word character must follow, meaning a letter, digit or
        // underscore, and the rows below show that other scripts count too.
        QTest::newRow("www. alone") << "www." << false << false;
        QTest::newRow("www then a letter") << "wwwa.com" << false << false;
        QTest::newRow("scheme alone") << "http://" << false << false;
        QTest::newRow("scheme then punctuation") << "http://-a.com" << false << false;
        QTest::newRow("underscore is a word char") << "http://_a" << true << true;
        QTest::newRow("letter of another script") << "http://\u00FCber.de" << true << true;
        QTest::newRow("digit of another script") << "www.\u0663x" << true << true;
        QTest::newRow("one slash") << "http:/a.com" << false << false;
        QTest::newRow("unknown scheme") << "ftps://a.com" << false << false;
        QTest::newRow("mail") << "mailto:a@b.com" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void linkTests()
    {
        QFETCH(QString, text);
        QFETCH(bool, isUrl);
        QFETCH(bool, containsUrl);
        QCOMPARE(is_url(text), isUrl);
        QCOMPARE(contains_url(text), containsUrl);
    }

    void strictLinkTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");

        QTest::newRow("host") << "https://a.com" << true;
        QTest::newRow("path and query") << "http://a.b.com/p?q=1 " << true;
        QTest::newRow("query right after host") << "https://a.com?x" << true;
        QTest::newRow("www host") << "WWW.a-b.org" << true;
        // The stricter test wants a host of at least two labels without underscores, followed by a
        // path, a query or the end. That rules out localhost, a port and a fragment directly after
        // the host.
        QTest::newRow("one label") << "https://localhost/x" << false;
        QTest::newRow("underscore in host") << "https://a_b.com" << false;
        QTest::newRow("port") << "https://a.com:8080/" << false;
        QTest::newRow("fragment after host") << "https://a.com#top" << false;
        QTest::newRow("blank inside") << "https://a.com/a b" << false;
        QTest::newRow("empty") << "  " << false;
    }

    void strictLinkTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(is_url_v2(text), expected);
    }

    // Which characters separate words differs between the functions.
    void splittingPastedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keepAll");
        QTest::addColumn<QStringList>("words");

        // format_urls_text_keepall() cuts at bars and commas and keeps links alone, while
        // format_urls_array() cuts at neither and keeps plain words too.
        QTest::newRow("bars and commas")
            << "https://b.com/2|https://a.com/1,https://b.com/2 word"
            << QStringList{"https://a.com/1", "https://b.com/2"}
            << QStringList{"https://b.com/2|https://a.com/1,https://b.com/2", "word"};
        // Here the roles are reversed: the semicolon separates for format_urls_array() but stays
        // inside the link for the other. The tab separates for both.
        QTest::newRow("semicolons")
            << "https://b.com;https://a.com\twww.c.com"
            << QStringList{"https://b.com;https://a.com", "www.c.com"}
            << QStringList{"https://a.com", "https://b.com", "www.c.com"};
        QTest::newRow("full-width punctuation is not a separator here")
            << "https://a.com\uFF0Chttps://b.com\u3002 https://c.com\u3001"
            << QStringList{"https://a.com\uFF0Chttps://b.com\u3002", "https://c.com\u3001"}
            << QStringList{"https://a.com\uFF0Chttps://b.com\u3002", "https://c.com\u3001"};
        QTest::newRow("case differences are kept")
            << "https://a.com/X\r\nhttps://a.com/x\n\nhttps://a.com/X"
            << QStringList{"https://a.com/X", "https://a.com/x"}
            << QStringList{"https://a.com/X", "https://a.com/x"};
        // The words result has no link test, so bars and commas survive as words: |, stands before
        // the semicolon and ,| after the blanks. Sorted by code, the one starting with a comma
        // comes first.
        QTest::newRow("separators only") << " |,;\n\t\r ,| " << QStringList() << QStringList{",|", "|,"};
        QTest::newRow("empty") << "" << QStringList() << QStringList();
    }

    void splittingPastedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keepAll);
        QFETCH(QStringList, words);
        QCOMPARE(format_urls_text_keepall(text), keepAll);
        QCOMPARE(format_urls_array(text), words);
    }

    void siteAndKindTests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("kinds");

        QTest::newRow("tiktok tag") << "https://www.tiktok.com/tag/cats" << QStringList{"hashtag"};
        QTest::newRow("tiktok account")
            << "https://www.tiktok.com/@someone" << QStringList{"account"};
        QTest::newRow("tiktok account video")
            << "https://www.tiktok.com/@someone/video/123" << QStringList();
        // One link can be of several kinds: a playlist below an account counts as both, whereas a
        // video below an account counts as neither.
        QTest::newRow("tiktok playlist")
            << "https://www.tiktok.com/@someone/playlist/mix-1"
            << QStringList{"playlist", "account"};
        QTest::newRow("tiktok account, not a link")
            << "tiktok.com/@someone/playlist" << QStringList();
        QTest::newRow("tiktok search")
            << "https://www.tiktok.com/search/video?q=cats" << QStringList{"search"};
        QTest::newRow("tiktok search without query")
            << "https://www.tiktok.com/search/video" << QStringList();
        QTest::newRow("tiktok domain is case-sensitive")
            << "https://www.TikTok.com/tag/cats" << QStringList();
        QTest::newRow("youtube history")
            << "https://www.youtube.com/feed/history" << QStringList{"history", "youtube"};
        // The history test wants the address to end there, so a query or even a slash behind it
        // leaves youtube alone.
        QTest::newRow("youtube history with query")
            << "https://www.youtube.com/feed/history?x=1" << QStringList{"youtube"};
        QTest::newRow("youtube history with slash")
            << "https://www.youtube.com/feed/history/" << QStringList{"youtube"};
        // The music site has its own history address, which is not a youtube link by
        // is_youtube_url().
        QTest::newRow("music youtube history")
            << "https://music.youtube.com/history" << QStringList{"history"};
        QTest::newRow("instagram") << "https://www.instagram.com/p/x" << QStringList{"instagram"};
        QTest::newRow("instagram without www") << "https://instagram.com/p/x" << QStringList();
        QTest::newRow("other site") << "https://example.org/history" << QStringList();
    }

    void siteAndKindTests()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, kinds);
        // The names are collected in the fixed order of the checks below, so a row's expected list
        // must use that order too.
        QStringList found;
        if (is_hashtag_by_tiktok(url))
            found << "hashtag";
        if (is_playlist_by_tiktok(url))
            found << "playlist";
        if (is_account_by_tiktok(url))
            found << "account";
        if (is_search_by_tiktok(url))
            found << "search";
        if (is_history_by_youtube(url))
            found << "history";
        if (is_youtube_url(url))
            found << "youtube";
        if (is_instagram_url(url))
            found << "instagram";
        QCOMPARE(found, kinds);
    }

    void shortLinkToWatchPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("id only") << "https://youtu.be/abc" << "https://www.youtube.com/watch?v=abc";
        // The id moves into a query of its own, so the question mark that opened the old query has
        // to become an ampersand.
        QTest::newRow("id with query")
            << "https://youtu.be/abc?si=X" << "https://www.youtube.com/watch?v=abc&si=X";
        QTest::newRow("query of two")
            << "https://youtu.be/abc?si=X&t=5" << "https://www.youtube.com/watch?v=abc&si=X&t=5";
        // A question mark behind the # belongs to the fragment and must stay; just one standing
        // before it is turned.
        QTest::newRow("fragment left alone")
            << "https://youtu.be/abc#t=1?x" << "https://www.youtube.com/watch?v=abc#t=1?x";
        QTest::newRow("query before fragment")
            << "https://youtu.be/abc?t=1#c" << "https://www.youtube.com/watch?v=abc&t=1#c";
        QTest::newRow("two links in one text")
            << "see https://youtu.be/a?t=1 and https://youtu.be/b?t=2"
            << "see https://www.youtube.com/watch?v=a&t=1 and https://www.youtube.com/watch?v=b&t=2";
        // Each link has its own question mark replaced, even when the next link follows with no
        // blank between them.
        QTest::newRow("two links without blank")
            << "https://youtu.be/a?t=1https://youtu.be/b?t=2"
            << "https://www.youtube.com/watch?v=a&t=1https://www.youtube.com/watch?v=b&t=2";
        QTest::newRow("host is case-sensitive") << "https://YOUTU.BE/abc?x=1" << "https://YOUTU.BE/abc?x=1";
        QTest::newRow("watch link unchanged")
            << "https://www.youtube.com/watch?v=abc&si=X" << "https://www.youtube.com/watch?v=abc&si=X";
        QTest::newRow("non-ASCII and percent")
            << "https://youtu.be/ä%20b?q=ü" << "https://www.youtube.com/watch?v=ä%20b&q=ü";
        QTest::newRow("host alone") << "youtu.be/" << "www.youtube.com/watch?v=";
        QTest::newRow("empty") << "" << "";
    }

    void shortLinkToWatchPage()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(youtube_short_link_to_watch_url(text), expected);
    }

    void parseableLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("expected");

        QTest::newRow("home") << "https://www.example.com" << false;
        // One trailing slash is disregarded, so a home page is recognised with or without it. With
        // two slashes, further down, the ending no longer matches and the link counts as
        // parseable.
        QTest::newRow("home with slash") << "https://www.example.com/" << false;
        QTest::newRow("home in capitals") << "HTTPS://WWW.EXAMPLE.COM/" << false;
        QTest::newRow("language root") << "https://www.example.org/de/" << false;
        QTest::newRow("section") << "https://www.example.org/Explore" << false;
        QTest::newRow("two trailing characters") << "https://www.example.com//" << true;
        QTest::newRow("index page") << "https://a.org/index.html?" << false;
        QTest::newRow("own channel") << "https://www.youtube.com/user/songvane/videos/" << false;
        QTest::newRow("tiktok for you") << "https://www.tiktok.com/foryou" << false;
        QTest::newRow("video page") << "https://www.youtube.com/watch?v=abc" << true;
        // A results page is refused once it carries an sp parameter, in whichever letter case,
        // while the plain search stays parseable.
        QTest::newRow("results filtered") << "https://www.youtube.com/results?search_query=x&sp=E" << false;
        QTest::newRow("results filtered, any case") << "https://www.YouTube.com/RESULTS?q=x&SP=E" << false;
        QTest::newRow("results unfiltered") << "https://www.youtube.com/results?search_query=x" << true;
        // Text shorter than the ending it is compared with must simply not match; .com itself,
        // equal in length, does.
        QTest::newRow("shorter than the ending") << "om" << true;
        QTest::newRow("exactly an ending") << ".com" << false;
    }

    void parseableLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, expected);
        QCOMPARE(is_url_can_parse_local(url), expected);
    }

    void faviconAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        // Everything from the first slash after the host is replaced by the icon path; without
        // such a slash the path is appended.
        QTest::newRow("https with path") << "https://a.example.com/x/y?z" << "https://a.example.com/favicon.ico";
        QTest::newRow("http with path") << "http://a.com/x" << "http://a.com/favicon.ico";
        QTest::newRow("no slash after the host") << "https://a.com" << "https://a.com/favicon.ico";
        QTest::newRow("www link") << "www.a.com/x" << "www.a.com/favicon.ico";
        QTest::newRow("no link") << "word" << "";
        QTest::newRow("empty") << "" << "";
    }

    void faviconAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(favicon_url(url), expected);
    }

    void batchSuffix()
    {
        const QString link = QStringLiteral("https://a.com/watch?v=1");
        // Each value stands between a star and the next quote, so with no subtitle language the
        // quote follows the star directly.
        QCOMPARE(make_batch_parse_param_for_url(link, "1080", "mp4", ""),
                 link + QStringLiteral("\"quality*1080\"type*mp4\"subtitleLan*\"param*"));
        QCOMPARE(make_batch_parse_param_for_url(link, "320", "mp3", "en"),
                 link + QStringLiteral("\"quality*320\"type*mp3\"subtitleLan*en\"param*"));
        QCOMPARE(remove_batch_parse_param_in_url(link), link);
    }

    // Links full of percent escapes must come back unchanged: the suffix must
    // not be filled in several passes that take "%2F" or "%1" for markers.
    void batchSuffixRoundTrip_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("%2F") << "https://a.com/r?u=https%3A%2F%2Fb.com%2Fx";
        QTest::newRow("%3F") << "https://a.com/a%3Fb";
        QTest::newRow("%20") << "https://a.com/my%20song%20%28live%29";
        QTest::newRow("%1") << "https://a.com/x?p=%1%2%3%4%99";
        // The link itself contains a quote and a piece that looks like the type part, so removal
        // must not cut at the first quote.
        QTest::newRow("quote and star") << "https://a.com/\"type*x";
    }

    void batchSuffixRoundTrip()
    {
        QFETCH(QString, link);
        const QString withSuffix = make_batch_parse_param_for_url(link, "1080", "mp4", "");
        QCOMPARE(withSuffix, link + QStringLiteral("\"quality*1080\"type*mp4\"subtitleLan*\"param*"));
        QCOMPARE(remove_batch_parse_param_in_url(withSuffix), link);
    }

    void searchTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("channel");

        QTest::newRow("tiktok_account") << "tiktok_account" << true << false;
        QTest::newRow("tiktok_account_videos") << "tiktok_account_videos" << true << false;
        QTest::newRow("tiktok_account_liked") << "tiktok_account_liked" << true << false;
        QTest::newRow("tiktok_account_favorites") << "tiktok_account_favorites" << true << false;
        QTest::newRow("channel") << "channel" << false << true;
        QTest::newRow("yt_channel_videos") << "yt_channel_videos" << false << true;
        QTest::newRow("yt_channel_shorts") << "yt_channel_shorts" << false << true;
        QTest::newRow("yt_channel_streams") << "yt_channel_streams" << false << true;
        // The types are compared exactly, so a capital letter is enough to miss.
        QTest::newRow("case matters") << "Channel" << false << false;
        QTest::newRow("video") << "video" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void searchTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, account);
        QFETCH(bool, channel);
        QCOMPARE(is_account(type), account);
        QCOMPARE(is_channel(type), channel);
    }

    // A megabyte of messy paste: links with quotes and percent signs,
    // full-width punctuation, runs of separators and junk words.
    void largeMessyPaste()
    {
        const QStringList pieces{
            "https://a.com/\"q\"", "https://b.com/%1%2F%%", "www.c.com/x?y=\"1\"",
            "\uFF0C", "\u3002", "\u3001", "|||", ",,", ";", "\n", "\t", "  ", "word",
            "\"https://d.com\"", "HTTP://E.COM/%20", "https://f.com/\u00E9\u00E8",
            "https://v.com/playlist?list=\"L%1\"", "https://v.com/watch?v=1&list=M"};
        // The fixed seed gives the same text on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        QString text;
        while (text.size() < 1024 * 1024) {
            text += pieces.at(int(random.bounded(quint32(pieces.size()))));
            // About one piece in four gets a number glued to it, which varies the links and puts
            // digits between pieces that would otherwise touch.
            if (random.bounded(4) == 0)
                text += QString::number(random.bounded(2000));
        }

        QString first;
        QStringList lists, mixed;
        const QStringList single = format_urls_text(text, &first);
        QVERIFY(!single.isEmpty());
        QVERIFY(isSortedUnique(single));
        // Both fake patterns that can match these pieces come with list= in the link, so the first
        // list link must contain it.
        QVERIFY(is_url(first) && first.contains(QLatin1String("list=")));
        // The two forms differ in how they report list and mixed links, but must agree on the
        // single ones.
        QCOMPARE(format_urls_text(text, lists, mixed), single);
        QVERIFY(!lists.isEmpty() && !mixed.isEmpty());
        for (const QString &link : single)
            QVERIFY2(is_url(link), qPrintable(link));

        const QStringList links = format_urls_text_keepall(text);
        QVERIFY(!links.isEmpty());
        QVERIFY(isSortedUnique(links));
        for (const QString &link : links) {
            QVERIFY2(is_url(link), qPrintable(link));
            // Bars and commas separate here, so none may be left inside a link; for the words
            // below the same holds for the semicolon.
            QVERIFY(!link.contains(QLatin1Char('|')) && !link.contains(QLatin1Char(',')));
        }

        const QStringList words = format_urls_array(text);
        QVERIFY(isSortedUnique(words));
        for (const QString &word : words)
            QVERIFY(!word.isEmpty() && !word.contains(QLatin1Char(';')));

        // Five characters repeated 200000 times make a million separators and not one link.
        const QString onlySeparators = QString(" |,\n\t").repeated(200000);
        QCOMPARE(format_urls_text_keepall(onlySeparators), QStringList());
        QCOMPARE(format_urls_text(onlySeparators + QStringLiteral(";\uFF0C\u3002\u3001"), nullptr),
                 QStringList());
    }
};

SONGVANE_TEST_MAIN(TestLinkHelpers)
#include "tst_linkhelpers.moc"
