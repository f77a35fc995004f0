// The downloader home page: its type buttons from the brand's map, the search
// box with its drop-down, the tip counter, the sites web page's size and
// scroll reports, and its timers.
#include "browser/LinkWebBoard.h"
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/SouceInfo.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/MusicHomePage.h"
#include "mainwindow/MusicHomeSitesBlockWd.h"
#include "mainwindow/Pages.h"
#include "search/page/SearchMusicHistoryList.h"
#include "tests/core/BrandFolder.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/StdLabel.h"
#include "widgets/StdWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// Drives a downloader page that init() makes afresh for each test and finds its children by object
// name. Input comes as key strokes, button clicks, or signals emitted by hand on the page's
// children and on the shared Search, WebBridge and Quarrioutil objects. Results are read from the
// recorded search signals, the type held by Search, the analytics events and the widgets' state.
// The shared objects outlive a page, so init() and cleanup() put back the search type, the brand's
// map and the tip count between tests.
class TestMusicHomePage : public QObject
{
    Q_OBJECT

private:
    // Owned by hand from initTestCase() to cleanupTestCase(), so it outlives the pages made by
    // init(). Tests emit its signals to play the answers of the download library.
    Quarrioutil *m_wrapper = nullptr;
    // Empty after cleanup() and in tests that destroy the page themselves. The lookups below go
    // through it, so they must not be called then.
    std::unique_ptr<MusicHomePage> m_page;
    // The page's two search signals in the order they came.
    QStringList m_emitted;

    QLineEdit *box() const { return m_page->findChild<QLineEdit *>(QStringLiteral("homeSearchEdit")); }
    QWidget *child(const char *name) const { return m_page->findChild<QWidget *>(QLatin1String(name)); }
    // Gives null once a timer has fired and removed itself. Tests use that to see that a delayed
    // step has run.
    QTimer *timer(const char *name) const { return m_page->findChild<QTimer *>(QLatin1String(name)); }

    // Also replaces a page that already exists: the new one is built first, then the old one is
    // destroyed. Clearing the list drops what the old page had recorded.
    void makePage()
    {
        m_page = std::make_unique<MusicHomePage>();
        m_emitted.clear();
        connect(m_page.get(), &MusicHomePage::searchKeywordOrUrl, this,
                [this](QString text) { m_emitted << QStringLiteral("search:") + text; });
        connect(m_page.get(), &MusicHomePage::updateSearchKeyWord, this,
                [this](QString text) { m_emitted << QStringLiteral("update:") + text; });
    }

    // Shows the page as the active window with the box focused.
    void focusBox()
    {
        // A widget has the application's focus only inside the active window, so the page must be
        // exposed and activated before the box can take the focus.
        m_page->resize(916, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        QApplication::setActiveWindow(m_page.get());
        box()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box());
    }

    // The event list keeps growing over the whole run, so a test notes its size before acting and
    // compares only the tail. With 5 events noted and one sent since, this returns just the sixth.
    QStringList eventsSince(int count) const { return analyticsEvents().mid(count); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        FakeQuarrioLibrary::instance().reset();
        // The fake functions are installed before the wrapper is constructed. cleanupTestCase()
        // goes the other way round and deletes the wrapper before it takes the functions away.
        Quarrioutil::setLibraryFunctions(&FakeQuarrioLibrary::instance().table());
        m_wrapper = new Quarrioutil;
        WebBridge::initWebBridge(nullptr);
    }

    void init()
    {
        // Search keeps the type of the test before. An empty one lets a test tell whether the page
        // has handed over its own type. It is cleared while no page exists, so no page reacts to
        // the change.
        Search::Instance()->setCurrentSearchType(QString());
        makePage();
    }

    void cleanup()
    {
        // The page goes before the map it was built from is parsed again. Parsing without a folder
        // drops the map that mapWithoutACheckedType() loaded, and a count of 0 makes the next page
        // a first start again.
        m_page.reset();
        SouceInfo::instance()->parse();
        Config::Instance()->setFirstShowHomeHowtoDownloadTooltip(0);
    }

    void cleanupTestCase()
    {
        Search::Instance()->stop();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void typeButtonsOfTheBrand()
    {
        QCOMPARE(m_page->siteType(), 1);
        QStringList texts, keys;
        for (QPushButton *button : m_page->typeButtons()) {
            texts << button->text();
            keys << button->property("key").toString();
            // One comparison covers both sides: Videos has to be checked, and the other buttons
            // have to be unchecked.
            QCOMPARE(button->isChecked(), button->text() == QLatin1String("Videos"));
            QCOMPARE(button->parentWidget(), child("widget_8"));
        }
        QCOMPARE(texts, (QStringList{"Music", "Videos", "Shorts"}));
        QCOMPARE(keys, texts);
        QCOMPARE(m_page->getCurSearchType(), QStringLiteral("Videos"));

        // Building them again leaves one row of three.
        m_page->setSiteType(1, QString());
        // The second count looks at the real children of the row. Old buttons still parented there
        // would be counted too, even ones only waiting for deleteLater(), since no events are
        // handled in between.
        QCOMPARE(m_page->typeButtons().size(), 3);
        QCOMPARE(child("widget_8")->findChildren<QPushButton *>().size(), 3);
    }

    void searchTypeFromTheController()
    {
        QSignalSpy changed(Search::Instance(), &Search::sChangeSearchType);
        const int events = analyticsEvents().size();
        // A type set through the controller moves the checked button and is counted in the
        // analytics, but the page must not announce it back with sChangeSearchType. Only a click
        // does that, as the next test shows.
        Search::Instance()->setCurrentSearchType(QStringLiteral("Music"));
        QCOMPARE(m_page->getCurSearchType(), QStringLiteral("Music"));
        QCOMPARE(m_page->typeButtons().at(1)->isChecked(), false);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(eventsSince(events), QStringList{"search_source_YT_Music_click"});

        // An unknown type checks nothing anew and sends nothing.
        Search::Instance()->setCurrentSearchType(QStringLiteral("Podcasts"));
        QCOMPARE(m_page->getCurSearchType(), QStringLiteral("Music"));
        QCOMPARE(eventsSince(events).size(), 1);
    }

    void searchTypeFromAClick()
    {
        QSignalSpy changed(Search::Instance(), &Search::sChangeSearchType);
        const int events = analyticsEvents().size();
        // The buttons stand in the order Music, Videos, Shorts, so index 2 is Shorts. The signal
        // carries the site type, 1, along with the name.
        m_page->typeButtons().at(2)->click();
        QCOMPARE(Search::Instance()->getCurrentSearchType(), QStringLiteral("Shorts"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first(), (QVariantList{1, QStringLiteral("Shorts")}));
        QCOMPARE(eventsSince(events), QStringList{"search_source_YT_Shorts_click"});
    }

    void returnStartsASearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("emitted");
        // Blanks at the ends are dropped and each run inside becomes one blank, so "  a  b " is
        // searched as "a b". The search signal comes before the update signal, and the order is
        // part of the comparison.
        QTest::newRow("blanks inside and around") << "  a  b " << QStringList{"search:a b", "update:a b"};
        QTest::newRow("a link") << "https://video.example/watch?v=1"
                                << QStringList{"search:https://video.example/watch?v=1",
                                               "update:https://video.example/watch?v=1"};
        QTest::newRow("only blanks") << " \t  " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void returnStartsASearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, emitted);
        box()->setText(typed);
        // Counted after the text is set, so only what the Return key causes is looked at.
        const int events = analyticsEvents().size();
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(m_emitted, emitted);
        if (emitted.isEmpty()) {
            QVERIFY(eventsSince(events).isEmpty());
            // Still the empty type from init(): a refused search does not touch the controller. An
            // accepted one hands over the checked type, Videos, as the other branch expects.
            QCOMPARE(Search::Instance()->getCurrentSearchType(), QString());
        } else {
            QCOMPARE(eventsSince(events).value(0), QStringLiteral("search_home"));
            QCOMPARE(Search::Instance()->getCurrentSearchType(), QStringLiteral("Videos"));
        }
        // The box keeps its text.
        QCOMPARE(box()->text(), typed);
        // The search button does the same.
        m_emitted.clear();
        qobject_cast<QPushButton *>(child("homeSearchBtn"))->click();
        QCOMPARE(m_emitted, emitted);
    }

    void mapWithoutACheckedType()
    {
        BrandFolder folder;
        // Two types, neither marked as the checked one. Parsing alone changes only the map, so
        // setSiteType() has to be called afterwards to rebuild the buttons from it.
        QVERIFY(folder.write(QStringLiteral("source"),
                             R"([{"searchSiteType": 1, "keywordSerch": [{"name": "Music", "key": "m"},
                                                                      {"name": "Videos", "key": "v"}]}])"));
        SouceInfo::instance()->parse(folder.path());
        m_page->setSiteType(1, QString());
        QCOMPARE(m_page->typeButtons().size(), 2);
        QCOMPARE(m_page->getCurSearchType(), QString());

        // A type that matches no button, planted so that the result can be told from doing
        // nothing: the search must overwrite it with the page's own empty type.
        Search::Instance()->setCurrentSearchType(QStringLiteral("x"));
        box()->setText(QStringLiteral("song"));
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(m_emitted, (QStringList{"search:song", "update:song"}));
        QCOMPARE(Search::Instance()->getCurrentSearchType(), QString());

        m_emitted.clear();
        Search::Instance()->setCurrentSearchType(QStringLiteral("x"));
        // A pick in the drop-down takes another way into the search than the Return key, so the
        // same overwriting is checked for it as well.
        emit m_page->dropDown()->sSearchText(QStringLiteral("picked"));
        QCOMPARE(m_emitted, (QStringList{"search:picked", "update:picked"}));
        QCOMPARE(Search::Instance()->getCurrentSearchType(), QString());
    }

    void historyAndSuggestions()
    {
        // The focus is a precondition for all that follows, because the page drops answers that
        // arrive while the box does not have it. The last step of this test checks that.
        focusBox();
        SearchMusicHistoryList *list = m_page->dropDown();
        QVERIFY(list->isHidden());
        QCOMPARE(list->focusPolicy(), Qt::NoFocus);

        // An empty focused box shows the history.
        emit m_wrapper->sAssociateHistory(7, QStringLiteral("[\"one\",\"two\"]"));
        QVERIFY(list->isVisible());
        QVERIFY(list->isHistory());
        QCOMPARE(list->texts(), (QVector<QString>{"one", "two"}));
        const QPoint boxAt = box()->mapTo(m_page.get(), QPoint(0, 0));
        // The list is placed in the page's coordinates, 4 pixels under the box and as wide as the
        // box. A box at y 100 with a height of 40 puts the list at y 144.
        QCOMPARE(list->geometry().topLeft(), QPoint(boxAt.x(), boxAt.y() + box()->height() + 4));
        QCOMPARE(list->width(), box()->width());

        // A suggestion for an empty box is not shown; nor are answers that
        // are no list or an empty one.
        emit m_wrapper->sAssociate(8, QStringLiteral("[\"three\"]"));
        QVERIFY(list->isHistory());
        box()->setText(QStringLiteral("th"));
        // The box holds text now, so only the answer itself can be the reason for refusing it.
        // Each bad answer has to leave the earlier entries in place instead of emptying the list.
        for (const char *bad : {"{}", "[]", "not json", ""}) {
            emit m_wrapper->sAssociate(9, QString::fromLatin1(bad));
            QCOMPARE(list->texts(), (QVector<QString>{"one", "two"}));
        }
        emit m_wrapper->sAssociate(10, QStringLiteral("[\"three\",\"thrice\"]"));
        QVERIFY(!list->isHistory());
        QCOMPARE(list->texts(), (QVector<QString>{"three", "thrice"}));

        // Typing asks for suggestions; emptying the box hides the list.
        FakeQuarrioLibrary::instance().clearCalls();
        QTest::keyClicks(box(), QStringLiteral("x"));
        QVERIFY(child("homeSearchClearBtn")->isVisible());
        box()->selectAll();
        QTest::keyClick(box(), Qt::Key_Delete);
        // Emptying the box hides the list at once, so there is no waiting here. Losing the focus
        // hides it only after a delay, see focusOutHidesTheListLater().
        QVERIFY(list->isHidden());
        QVERIFY(child("homeSearchClearBtn")->isHidden());

        // After the focus went, a late suggestion is dropped.
        box()->setText(QStringLiteral("late"));
        // The box still holds text, which leaves the lost focus as the only reason to drop the
        // answer.
        m_page->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() != box());
        emit m_wrapper->sAssociate(11, QStringLiteral("[\"late answer\"]"));
        QVERIFY(list->isHidden());
    }

    void focusOutHidesTheListLater()
    {
        focusBox();
        SearchMusicHistoryList *list = m_page->dropDown();
        emit m_wrapper->sAssociateHistory(1, QStringLiteral("[\"one\"]"));
        QVERIFY(list->isVisible());
        m_page->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() != box());
        // Checked as soon as the focus has left: a page that hid the list right in its focus-out
        // handling would fail here, and one that never hid it would fail on the next line.
        QVERIFY(list->isVisible());
        QTRY_VERIFY(list->isHidden());
    }

    // Destroyed while shown with the focus in the box: the box's focus-out on
    // the way out reaches no page that is already gone (undefined behaviour
    // under the sanitizers).
    void destroyedWhileTheBoxHasFocus()
    {
        focusBox();
        m_page.reset();
    }

    void pickInTheList()
    {
        focusBox();
        emit m_page->dropDown()->sSearchText(QStringLiteral("picked song"));
        QCOMPARE(box()->text(), QStringLiteral("picked song"));
        // A pick runs a whole search: the text goes into the box, both signals follow in the same
        // order as for the Return key, and the checked type is handed over.
        QCOMPARE(m_emitted, (QStringList{"search:picked song", "update:picked song"}));
        QCOMPARE(Search::Instance()->getCurrentSearchType(), QStringLiteral("Videos"));
        // Half a second later the page takes the focus from the box.
        QTimer *focusTimer = timer("homePickFocusTimer");
        QVERIFY(focusTimer);
        QCOMPARE(focusTimer->interval(), 500);
        QTRY_VERIFY(QApplication::focusWidget() != box());
    }

    // The page lives hidden in a shown window while the user types into
    // another widget of it: neither its making, nor its focus round, nor a
    // pick made before it was hidden takes the focus from that widget.
    void aHiddenPageLeavesTheFocusWhereItIs_data()
    {
        // An empty value means that the page is never shown, "shown" that it is shown and hidden
        // again, and "picked" that a pick is made in between. The second column names the timer
        // whose end the test waits for.
        QTest::addColumn<QString>("shownFirst");
        QTest::addColumn<QString>("timerName");
        QTest::newRow("made hidden") << "" << "homeFocusTimer";
        QTest::newRow("hidden before its focus round") << "shown" << "homeFocusTimer";
        QTest::newRow("hidden after a pick in the list") << "picked" << "homePickFocusTimer";
    }

    void aHiddenPageLeavesTheFocusWhereItIs()
    {
        QFETCH(QString, shownFirst);
        QFETCH(QString, timerName);
        QWidget window;
        window.resize(1000, 900);
        auto *typed = new QLineEdit(&window);
        typed->setObjectName(QStringLiteral("typedInto"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        typed->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), typed);

        // A child made after its window was shown stays hidden until show() is called on it, which
        // is what the "made hidden" row relies on. The window owns this page, which is separate
        // from m_page.
        auto *page = new MusicHomePage(&window);
        if (!shownFirst.isEmpty()) {
            page->show();
            QVERIFY(page->isVisible());
            if (shownFirst == QLatin1String("picked")) {
                emit page->dropDown()->sSearchText(QStringLiteral("picked song"));
                // Gives the focus back after the pick, so that from here on only the pending timer
                // could take it away.
                typed->setFocus();
            }
            page->hide();
        }
        QVERIFY(!page->isVisible());
        QCOMPARE(QApplication::focusWidget(), typed);
        // The timer has to be seen before its end is awaited. Without this check a wrong name or a
        // timer that was never started would pass the next line at once.
        QVERIFY(page->findChild<QTimer *>(timerName));
        QTRY_VERIFY(!page->findChild<QTimer *>(timerName));
        QCOMPARE(QApplication::focusWidget(), typed);
        // The keys go to whichever widget has the focus, so finding them in this line edit proves
        // that typing was not diverted.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QCOMPARE(typed->text(), QStringLiteral("ab"));
    }

    void clearButtonAndControllerText()
    {
        // Text coming from the controller is only taken over into the box. Sending a search or an
        // update back for it would echo the controller's own signal, so nothing may be recorded.
        emit Search::Instance()->sSearchKeyword(QStringLiteral("from elsewhere"));
        QCOMPARE(box()->text(), QStringLiteral("from elsewhere"));
        QVERIFY(!child("homeSearchClearBtn")->isHidden());
        QVERIFY(m_emitted.isEmpty());

        qobject_cast<QPushButton *>(child("homeSearchClearBtn"))->click();
        QCOMPARE(box()->text(), QString());
        QVERIFY(child("homeSearchClearBtn")->isHidden());
        // Clearing reports the empty text as an update but starts no search.
        QCOMPARE(m_emitted, QStringList{"update:"});

        // A single blank is enough to show the clear button, although Return would not search for
        // it.
        emit Search::Instance()->sSearchKeyword(QStringLiteral(" "));
        QVERIFY(!child("homeSearchClearBtn")->isHidden());
    }

    void tipCounter_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("storedAfter");
        // The stored number counts the pages that showed the tip. Below 2 the tip is shown and the
        // number goes up by one, so 0 becomes 1 and 1 becomes 2; from 2 on it stays hidden and the
        // number is left alone.
        QTest::newRow("first start") << 0 << true << 1;
        QTest::newRow("second start") << 1 << true << 2;
        QTest::newRow("third start") << 2 << false << 2;
        QTest::newRow("later") << 7 << false << 7;
    }

    void tipCounter()
    {
        QFETCH(int, stored);
        QFETCH(bool, shown);
        QFETCH(int, storedAfter);
        // The page from init() has already raised the count by being made, so the row's value is
        // written over it and a second page is built to read it.
        Config::Instance()->setFirstShowHomeHowtoDownloadTooltip(stored);
        makePage();
        QCOMPARE(!child("widget_tip")->isHidden(), shown);
        QCOMPARE(Config::Instance()->getFirstShowHomeHowtoDownloadTooltip(), storedAfter);

        // A click hides it for the run; the count stays.
        emit m_page->findChild<StdLabel *>(QStringLiteral("howToDownloadTip"))->sClicked();
        QVERIFY(child("widget_tip")->isHidden());
        QCOMPARE(Config::Instance()->getFirstShowHomeHowtoDownloadTooltip(), storedAfter);
    }

    void sitesPageContentHeight_data()
    {
        QTest::addColumn<int>("pageId");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("minimum");
        // The fraction is cut off, so 800.6 gives 800. The tall rows are measured against the
        // block's height of 1200: 1500 is more and is taken over, 1100 is not and leaves the
        // minimum at 160.
        QTest::newRow("short page") << 32769 << 800.6 << 800;
        QTest::newRow("taller than the area") << 32769 << 1500.0 << 1500;
        QTest::newRow("tall but not taller") << 32769 << 1100.0 << 160;
        QTest::newRow("another page") << 16 << 800.0 << 160;
    }

    void sitesPageContentHeight()
    {
        QFETCH(int, pageId);
        QFETCH(double, height);
        QFETCH(int, minimum);
        QWidget *block = child("homeBlockWd");
        QCOMPARE(block->minimumHeight(), 160);
        block->resize(block->width(), 1200);
        emit WebBridge::Instance()->sContentsSizeChanged(pageId, QSizeF(700, height));
        QCOMPARE(block->minimumHeight(), minimum);
        // The reported size is kept whole, fraction included, even when the minimum height did not
        // follow it. A report for another page leaves the initial (-1, -1).
        if (pageId == MusicHomePage::kSitesPageId)
            QCOMPARE(m_page->sitesPageContentSize(), QSizeF(700, height));
        else
            QCOMPARE(m_page->sitesPageContentSize(), QSizeF(-1, -1));
    }

    void sitesPageScrollsThePage()
    {
        // Far higher than the window of 600, so that the page has room to scroll.
        child("homeBlockWd")->setMinimumHeight(3000);
        m_page->resize(916, 600);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        QScrollBar *bar = m_page->findChild<QScrollArea *>(QStringLiteral("scrollArea"))->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 100);
        bar->setValue(100);
        emit WebBridge::Instance()->sPageScrolled(-1, 0);
        // One report moves the bar by 25 against its sign: -1 takes 100 to 125, and 1 takes it
        // back to 100. At the ends the bar's range holds it, so 10 - 25 ends at 0 and a step past
        // the maximum changes nothing.
        QCOMPARE(bar->value(), 125);
        emit WebBridge::Instance()->sPageScrolled(1, 0);
        QCOMPARE(bar->value(), 100);
        bar->setValue(10);
        emit WebBridge::Instance()->sPageScrolled(1, 0);
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum());
        emit WebBridge::Instance()->sPageScrolled(-1, 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void sitesAreaAtStart()
    {
        // The grid and the error pane stay hidden; the grid fetches nothing.
        auto *grid = m_page->findChild<MusicHomeSitesBlockWd *>(QStringLiteral("homeSitesBlockWd"));
        QVERIFY(grid->isHidden());
        QVERIFY(!grid->isRequestPending());
        QVERIFY(child("homeNetworkWd")->isHidden());
        QVERIFY(child("widget_4")->isHidden());
        QVERIFY(!child("homeBlockWd")->isHidden());
        // The grid's error has no effect; its success shows the sites area.
        emit grid->sShowNetworkError();
        QVERIFY(child("homeNetworkWd")->isHidden());
        // Hidden by hand first, since the area is visible from the start and the effect of the
        // success signal could not be seen otherwise.
        child("homeBlockWd")->hide();
        emit grid->sHideNetworkError();
        QVERIFY(!child("homeBlockWd")->isHidden());

        QSignalSpy firstPage(Pages::Instance(), &Pages::sBrowseFirstPage);
        // The two clicks leave the page by different ways: this one through the shared Pages
        // object, the how-to button through a signal of the page itself.
        emit m_page->findChild<StdWidget *>(QStringLiteral("popularSitesLabel"))->sClicked();
        QCOMPARE(firstPage.size(), 1);
        QSignalSpy howTo(m_page.get(), &MusicHomePage::sHomeHowToDownload);
        emit m_page->findChild<StdWidget *>(QStringLiteral("homeHowToDownloadBtn"))->sClicked();
        QCOMPARE(howTo.size(), 1);
    }

    void timersBelongToThePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::newRow("focus round") << "homeFocusTimer" << 100;
        QTest::newRow("style refresh") << "homeRestyleTimer" << 300;
        QTest::newRow("sites page") << "homeSitesPageTimer" << 5000;
    }

    void timersBelongToThePage()
    {
        QFETCH(QString, name);
        QFETCH(int, interval);
        // The guarded pointer turns null when the timer is deleted, which the last check reads; a
        // plain pointer would be left dangling.
        QPointer<QTimer> found = m_page->findChild<QTimer *>(name);
        QVERIFY(found);
        QCOMPARE(found->interval(), interval);
        QVERIFY(found->isSingleShot());
        // Timers fire only while events are handled, and nothing waits between making the page and
        // this check, so even the one of 100 ms is still running.
        QVERIFY(found->isActive());
        // A page that goes takes its timers with it.
        m_page.reset();
        QVERIFY(found.isNull());
    }

    // The sites page is due 5 s after start; while the page is not shown it
    // waits for the sites board's first show, which makes and loads it.
    void sitesPageWaitsForTheFirstShow()
    {
        WebBridge *bridge = WebBridge::Instance();
        const int pageId = MusicHomePage::kSitesPageId;
        QVERIFY(timer("homeSitesPageTimer"));
        // Restarting with 0 replaces the interval of 5000 ms, so the timer fires as soon as events
        // are handled. The next line waits until it has removed itself.
        timer("homeSitesPageTimer")->start(0);
        QTRY_VERIFY(!timer("homeSitesPageTimer"));
        QVERIFY(bridge->isWaitingForFirstUse(pageId));
        QVERIFY(!bridge->getPage(pageId, false));
        auto *board = m_page->findChild<LinkWebBoard *>(QStringLiteral("popularWeb"));
        QVERIFY(board);
        QCOMPARE(board->currentPageId(), -1);

        m_page->resize(916, 800);
        m_page->show();
        // Checked without waiting: showing the page has to create the web page, attach it to the
        // board and end the waiting state before show() returns.
        QVERIFY(bridge->getPage(pageId, false));
        QCOMPARE(board->currentPageId(), pageId);
        QVERIFY(!bridge->isWaitingForFirstUse(pageId));
        // The web page is held by the shared bridge, so it is closed here to keep it out of the
        // tests that follow.
        bridge->closePage(pageId);
    }

    void languageChange()
    {
        m_page->onLanguageChangedNotify();
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("howToDownloadTip"))->text(),
                 QStringLiteral("Get a quick start guide"));
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("popularSitesLabel_1"))->text(),
                 QStringLiteral("Popular Sites"));
        // Still three: a language change must not leave a second set of type buttons beside the
        // first.
        QCOMPARE(m_page->typeButtons().size(), 3);
    }
};

SONGVANE_TEST_MAIN(TestMusicHomePage)
#include "tst_musichomepage.moc"
