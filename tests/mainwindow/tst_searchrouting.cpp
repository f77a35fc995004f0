// The main window's search routing with the real search controller and the
// scriptable fake download library, and the suggestion drop-down under the
// title bar's search box.
#include "account/User.h"
#include "browser/WebBridge.h"
#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/SystemHelpers.h"
#include "downloads/PlaylistBox.h"
#include "engine/DataManage.h"
#include "engine/Search.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "search/page/SearchMusicHistoryList.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/ModalAnswer.h"
#include "workspace/LRCMainWindow.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Each test hands a keyword, link or drop-down call to a MainWindow and reads the outcome from the
// Search signals, the calls the fake library recorded, the analytics events and the dialog names
// in m_modals. The window is made on first use by window() and destroyed in cleanup(), so tests
// share no window, but they do share the fake library, the loopback server and the singletons.
// init() empties the recorded calls and dialog names and installs an answerer that accepts
// dialogs. Spies and the event count have to be taken before the keyword is handed over, since
// results are compared right after the call, without waiting.
class TestSearchRouting : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    TestHttpServer m_server;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_modals;

    // Tests that call only static functions of MainWindow never come here, so no window is built
    // for them. After cleanup() has reset the pointer the next call builds a fresh one.
    MainWindow &window()
    {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>();
            // The middle area makes its pages in the event loop's first turn,
            // before the user can search; so do the tests.
            m_window->midWidget()->downloadingWd();
        }
        return *m_window;
    }

    // The event log is not emptied between tests, so a caller notes its size first and passes it
    // here. With 7 events noted and 5 sent since, mid(7) returns just those 5.
    QStringList eventsSince(int count) const { return analyticsEvents().mid(count); }
    QStringList savedHistory() const
    {
        // The text is the call's first argument, as UTF-8. Since init() clears the recorded calls,
        // the list starts empty for each test and data row.
        QStringList texts;
        for (const FakeQuarrioCall &call : m_world.fake.calls("saveAssociateHistory"))
            texts << QString::fromUtf8(call.text(0));
        return texts;
    }
    // Builds the window if there is none yet. The cast gives null if the title bar's widget is not
    // a QLineEdit.
    QLineEdit *searchBox() { return qobject_cast<QLineEdit *>(window().titleWidget()->searchEditWd()); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_world.startWrapper();
        m_server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        // Set once the server listens, because the origin handed over is that of the running
        // server; cleanupTestCase() takes it back.
        Endpoints::setAllOrigins(m_server.url());
        MainMidWidget::setStartDelays(0, 0);
        WebBridge::initWebBridge(nullptr);
        // Only announceState is changed; the other waits keep their defaults.
        User::Waits waits;
        waits.announceState = 0;
        User::setWaits(waits);
    }

    void init()
    {
        m_world.fake.clearCalls();
        m_modals.clear();
        // A modal dialog that nobody answers would hold the test. The name is noted before the
        // dialog is accepted, so a test can also check that none came up.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            m_modals << QString::fromLatin1(dialog->metaObject()->className());
            dialog->accept();
        });
    }

    void cleanup()
    {
        // The answerer of playlistQuestion() refers to that test's local variables, which are gone
        // by now, so it is dropped before anything else here could bring up a dialog.
        ModalAnswer::setAnswerer({});
        // The window goes before the DataManage it was used with is deleted. For a test that made
        // no window this does nothing.
        m_window.reset();
        // The next window starts as the application does, without a keyword:
        // its results pages would search the last one on their first tabs.
        Search::Instance()->setSearchUrl(QString());
        // Waited for before the handler is replaced and DataManage is deleted, so that neither
        // changes under a call that is still running.
        m_world.fake.waitIdle();
        // init() does not touch handlers, so the one playlistQuestion() sets would otherwise stay
        // in place for the tests after it.
        m_world.fake.setHandler("isSearchMixedUlr", {});
        DataManage::DeleteInstance();
    }

    void cleanupTestCase()
    {
        QVERIFY(m_world.stopWrapper());
        Endpoints::reset();
    }

    void lyricsSearchStartsTheSiteSearch()
    {
        MainWindow &w = window();
        Search *search = Search::Instance();
        // Read before the search, because sClearAllList is expected to carry the source that is
        // being left, not the one being switched to.
        const int previousSource = search->getCurrentSource();
        QSignalSpy cleared(search, &Search::sClearAllList);
        QSignalSpy type(search, &Search::sChangeSearchType);
        QSignalSpy begun(search, &Search::sSearchKeyword);
        const int before = analyticsEvents().size();
        // Quotes, a backslash and the line separator U+2028 are characters that escaping tends to
        // alter; the title has to reach both the search signal and the history unchanged.
        const QString title = QStringLiteral("Amazing Grace \"live\" \\ 2\u2028");

        // Emitted from the lyrics window instead of calling onSearchKeyword(), so the connection
        // between the two windows is tested as well.
        emit w.lrcMainWindow()->sSearchKeyword(title);

        // The whole list is compared, so an extra event or another order fails too.
        QCOMPARE(eventsSince(before),
                 (QStringList{"search_keywords", "search_keywords_YT_Videos", "search_source_youtube",
                              "search_os_" + os_version(), "search_os_" + AppInfo::Instance()->appVersion()}));
        QCOMPARE(w.midWidget()->m_searchMode, 1);
        QCOMPARE(w.midWidget()->currentPageId(), 2);
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(cleared.first().first().toInt(), previousSource);
        QCOMPARE(type.count(), 1);
        QCOMPARE(type.first().at(0).toInt(), 1);
        QCOMPARE(type.first().at(1).toString(), QStringLiteral("Videos"));
        QCOMPARE(begun.count(), 1);
        QCOMPARE(begun.first().first().toString(), title);
        QCOMPARE(search->getCurrentSearchType(), QStringLiteral("Videos"));
        QCOMPARE(m_world.fake.count("search"), 1);
        QCOMPARE(savedHistory(), QStringList{title});
        QVERIFY(m_modals.isEmpty());
    }

    void shortLinkIsSearchedAsItsWatchPage()
    {
        MainWindow &w = window();
        QSignalSpy type(Search::Instance(), &Search::sChangeSearchType);
        QSignalSpy begun(Search::Instance(), &Search::sSearchKeyword);
        const int before = analyticsEvents().size();
        w.onSearchKeyword(QStringLiteral("https://youtu.be/abc123"));
        // The id after the slash, abc123, becomes the v parameter of the watch page, and the
        // history below gets this rewritten form, not the short link.
        QCOMPARE(begun.first().first().toString(), QStringLiteral("https://www.youtube.com/watch?v=abc123"));
        QCOMPARE(type.first().at(0).toInt(), 1);
        QCOMPARE(type.first().at(1).toString(), QStringLiteral("Videos"));
        QCOMPARE(eventsSince(before).first(), QStringLiteral("search_url"));
        // A link is reported as search_url and leaves out the source event that a search by words
        // sends.
        QVERIFY(!eventsSince(before).contains(QStringLiteral("search_source_youtube")));
        QCOMPARE(savedHistory(), QStringList{"https://www.youtube.com/watch?v=abc123"});
    }

    // The numbers are the integer values getSourceSite() returns; 0 stands for a link that matches
    // no known site.
    void linkSites_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("site");
        QTest::newRow("YouTube") << "https://www.youtube.com/watch?v=1" << 1;
        QTest::newRow("YouTube short link") << "https://youtu.be/1" << 1;
        QTest::newRow("YouTube Music") << "https://music.youtube.com/watch?v=1" << 1;
        QTest::newRow("4shared") << "https://www.4shared.com/mp3/x" << 2;
        QTest::newRow("Internet Archive") << "https://archive.org/details/x" << 3;
        QTest::newRow("SoundCloud") << "https://soundcloud.com/a/b" << 4;
        QTest::newRow("Jamendo") << "https://www.jamendo.com/track/1" << 5;
        QTest::newRow("Instagram") << "https://www.instagram.com/p/x" << 6;
        QTest::newRow("TikTok") << "https://www.tiktok.com/@a/video/1" << 7;
        QTest::newRow("adult site") << "https://www.redtube.com/1" << 8;
        // This domain is matched together with its www host, so the same address without it, in
        // the next row, gives 0.
        QTest::newRow("XNXX with its web host") << "https://www.xnxx.com/video-1" << 8;
        QTest::newRow("XNXX without it") << "https://xnxx.com/video-1" << 0;
        // The domain is compared case-sensitively: soundcloud.com gives 4 above, the same name in
        // capitals 0.
        QTest::newRow("upper-case domain") << "https://SOUNDCLOUD.COM/a" << 0;
        QTest::newRow("another site") << "https://example.org/v/1" << 0;
    }

    void linkSites()
    {
        QFETCH(QString, link);
        QFETCH(int, site);
        QCOMPARE(int(MainWindow::getSourceSite(link)), site);
    }

    void linkSiteRoutesTheSearch()
    {
        MainWindow &w = window();
        QSignalSpy type(Search::Instance(), &Search::sChangeSearchType);
        w.onSearchKeyword(QStringLiteral("https://soundcloud.com/a/b"));
        // The same 4 that linkSites() expects for SoundCloud, here carried by the signal of a real
        // search.
        QCOMPARE(type.first().at(0).toInt(), 4);
        QCOMPARE(type.first().at(1).toString(), QStringLiteral("Videos"));
    }

    void emptyKeywordSendsOnlyTheKeywordEvents()
    {
        MainWindow &w = window();
        QSignalSpy type(Search::Instance(), &Search::sChangeSearchType);
        // Compared with the mode the window already had, so the test does not depend on a
        // particular starting value.
        const int mode = w.midWidget()->m_searchMode;
        const int before = analyticsEvents().size();
        w.onSearchKeyword(QString());
        QCOMPARE(eventsSince(before), (QStringList{"search_keywords", "search_keywords_YT_Videos"}));
        QCOMPARE(type.count(), 0);
        QCOMPARE(w.midWidget()->m_searchMode, mode);
        QVERIFY(savedHistory().isEmpty());
    }

    void blanksAreSearchedButNotSaved()
    {
        MainWindow &w = window();
        QSignalSpy type(Search::Instance(), &Search::sChangeSearchType);
        w.onSearchKeyword(QStringLiteral("   "));
        // Three blanks are not an empty keyword, so the search type is announced once, while the
        // history still leaves them out.
        QCOMPARE(type.count(), 1);
        QVERIFY(savedHistory().isEmpty());
    }

    void longKeywordPassesUnchanged()
    {
        MainWindow &w = window();
        QSignalSpy begun(Search::Instance(), &Search::sSearchKeyword);
        // 18 characters with a line break among them plus 10000 times x make 10018, which must be
        // neither cut nor split at the break.
        QString keyword = QStringLiteral("line one\nline two ") + QString(10000, QLatin1Char('x'));
        w.onSearchKeyword(keyword);
        QCOMPARE(begun.first().first().toString(), keyword);
        QCOMPARE(savedHistory(), QStringList{keyword});
    }

    void playlistQuestion_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("searched");
        const QString link = QStringLiteral("https://www.youtube.com/watch?v=1&list=PL1");
        QTest::newRow("whole playlist") << link << true << QStringList{"PlaylistBox"}
                                        << link + QStringLiteral("&CorvantisList=1");
        QTest::newRow("only the clip") << link << false << QStringList{"PlaylistBox"} << link;
        // No dialog is expected in this row, so its answer is never used.
        QTest::newRow("marker already there") << link + QStringLiteral("&CorvantisList=1") << true << QStringList()
                                              << link + QStringLiteral("&CorvantisList=1");
    }

    void playlistQuestion()
    {
        QFETCH(QString, link);
        QFETCH(bool, whole);
        QFETCH(QStringList, asked);
        QFETCH(QString, searched);
        // The fake says yes to the third row's link as well, since it also contains list=. What
        // keeps the question away there is the marker in the link, not the library's answer.
        m_world.fake.setHandler("isSearchMixedUlr",
                                [](const FakeQuarrioCall &call) { return call.text(0).contains("list=") ? 1 : 0; });
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            m_modals << QString::fromLatin1(dialog->metaObject()->className());
            if (auto *box = qobject_cast<PlaylistBox *>(dialog))
                QCOMPARE(box->url(), link);
            // Accepting takes the whole playlist, which appends the marker to the searched link;
            // rejecting searches the link as it is.
            whole ? dialog->accept() : dialog->reject();
        });
        MainWindow &w = window();
        QSignalSpy begun(Search::Instance(), &Search::sSearchKeyword);
        QSignalSpy type(Search::Instance(), &Search::sChangeSearchType);
        w.onSearchKeyword(link);
        QCOMPARE(m_modals, asked);
        QCOMPARE(begun.first().first().toString(), searched);
        QCOMPARE(type.first().at(0).toInt(), 1);
        // The history gets the text as it was searched for, without the marker.
        QCOMPARE(savedHistory(), QStringList{link});
    }

    void isPlaylistOrChannel()
    {
        for (const char *type : {"playlist", "yt_channel_videos", "yt_channel_shorts", "yt_channel_streams"})
            QVERIFY2(MainWindow::isPlaylistOrChannel(QLatin1String(type)), type);
        // The match is exact: another case, an empty text or the bare prefix yt_channel does not
        // count.
        for (const char *type : {"Playlist", "Videos", "", "yt_channel"})
            QVERIFY2(!MainWindow::isPlaylistOrChannel(QLatin1String(type)), type);
    }

    void dropDown()
    {
        MainWindow &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SearchMusicHistoryList *list = w.historyList();
        QLineEdit *box = searchBox();
        const QString suggestions = QStringLiteral("[\"one\", \"two\"]");

        // Without the focus on the (hidden) box nothing shows.
        w.onAssociateHistory(1, suggestions);
        QVERIFY(list->isHidden());

        box->show();
        w.activateWindow();
        box->setFocus();
        // Focus arrives through the event loop, so it is polled for. The cast gives both sides the
        // same pointer type, which QCOMPARE needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
        box->setText(QString());

        // Suggestions need typed text; bad or empty answers change nothing.
        w.onAssociate(1, suggestions);
        QVERIFY(list->isHidden());
        box->setText(QStringLiteral("o"));
        w.onAssociate(1, QStringLiteral("not json"));
        w.onAssociate(1, QStringLiteral("[]"));
        QVERIFY(list->isHidden());

        // History shows for an empty box, placed 5 pixels under it.
        box->setText(QString());
        // The same call that showed nothing at the start of the test; now the box has the focus.
        w.onAssociateHistory(1, suggestions);
        QVERIFY(!list->isHidden());
        QVERIFY(list->isHistory());
        QCOMPARE(list->texts(), (QVector<QString>{"one", "two"}));
        // height() - 1 is the box's last pixel row, mapped to window coordinates. For a box 30
        // high at y 10 that is y 39, and the list belongs at 44.
        const QPoint corner = box->mapTo(&w, QPoint(0, box->height() - 1));
        QCOMPARE(list->pos(), corner + QPoint(0, 5));
        QCOMPARE(list->width(), box->width());

        // A visible list is only refilled.
        const QPoint placed = list->pos();
        box->setText(QStringLiteral("t"));
        // Resizing the box gives a list that was placed anew a changed box to follow, while the
        // position is expected to stay.
        box->setFixedWidth(300);
        w.onAssociate(1, QStringLiteral("[\"three\"]"));
        QCOMPARE(list->texts(), QVector<QString>{"three"});
        QVERIFY(!list->isHistory());
        QCOMPARE(list->pos(), placed);

        w.onShowAssociate(false);
        QVERIFY(list->isHidden());
        // Shown again without new texts being passed.
        w.onShowAssociate(true);
        QVERIFY(!list->isHidden());

        // A history entry is searched and the list closes.
        QSignalSpy begun(Search::Instance(), &Search::sSearchKeyword);
        w.onHistorySearchText(QStringLiteral("three"));
        QCOMPARE(begun.count(), 1);
        QVERIFY(list->isHidden());
    }
};

// The class declares Q_OBJECT in a .cpp file, so the moc output is included below, after the full
// class definition.
SONGVANE_TEST_MAIN(TestSearchRouting)
#include "tst_searchrouting.moc"
