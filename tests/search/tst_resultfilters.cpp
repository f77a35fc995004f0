// The result filters: the duration and date drop-down (marks, choices,
// validity, width in Dutch) and the panel of site filter chips set from a
// search response's "fit" data, whose clicks repeat the search with the
// chip's URL.
#include "core/LinkTranslatorManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/page/FilterList.h"
#include "search/page/filterItemBtn.h"
#include "search/page/filterWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// There is one fake for the whole run, so its handlers and recorded calls carry over between tests
// until they are reset or cleared.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// Compared with a label's whole style sheet, so it must match the list's text character for
// character, spaces included.
const char kAccent[] = "color: rgba(28, 141, 252, 1);";

// The rows of one group whose text is in the accent colour.
QStringList markedRows(const FilterList &list)
{
    QStringList marked;
    for (QLabel *label : list.findChildren<QLabel *>()) {
        if (label->objectName().endsWith(QLatin1String("BtnText"))
            && label->styleSheet() == QLatin1String(kAccent))
            marked << label->objectName();
    }
    // Sorted so that the result does not depend on the order of the child widgets; expected lists
    // must be in alphabetical order, date before dur.
    marked.sort();
    return marked;
}

// An empty status leaves the key out. The link is tested with isNull(), so only QString() leaves
// the endpoint out, while "" would still write one with an empty URL.
QJsonObject fitItem(const QString &label, const QString &status, const QString &url)
{
    QJsonObject item{{"label", QJsonObject{{"simpleText", label}}}};
    if (!status.isEmpty())
        item.insert(QStringLiteral("status"), status);
    if (!url.isNull()) {
        item.insert(QStringLiteral("navigationEndpoint"),
                    QJsonObject{{"commandMetadata", QJsonObject{{"webCommandMetadata", QJsonObject{{"url", url}}}}}});
    }
    return item;
}

// Wraps the chips' data as {"data":{"fit":[...]}} and returns it as text, which is the form
// updateConfig() reads.
QString response(const QJsonArray &fit)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"data", QJsonObject{{"fit", fit}}}}).toJson(QJsonDocument::Compact));
}

filterItemBtn *chip(const filterWd &panel, const char *name)
{
    return panel.findChild<filterItemBtn *>(QString::fromLatin1(name));
}

// The text colour is set on the chip's inner label, while the background is in the chip's own
// style sheet.
QString chipTextStyle(filterItemBtn *button)
{
    return button->findChild<QLabel *>(QStringLiteral("text"))->styleSheet();
}

QStringList searchedLinks()
{
    // The search reaches the library on its own time, so without this wait the list could still
    // lack the call.
    fake().waitIdle();
    QStringList links;
    for (const FakeQuarrioCall &call : fake().calls("search"))
        links << QString::fromUtf8(call.text(0));
    return links;
}
} // namespace

class TestResultFilters : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase() to cleanupTestCase(), always with the fake's function table in
    // place.
    Quarrioutil *m_wrapper = nullptr;

private slots:
    void initTestCase()
    {
        fake().reset();
        // The table goes in before the wrapper is created, so that the wrapper works with the fake
        // from the start.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        fake().setHandler("isLoginCookiesTagMatched", {});
    }

    void cleanupTestCase()
    {
        // The order matters: calls under way are finished and the search is stopped before the
        // wrapper is deleted, and the function table goes last.
        fake().waitIdle();
        Search::Instance()->stop();
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void freshListAndChoices()
    {
        FilterList list;
        QCOMPARE(markedRows(list), (QStringList{"dateAllBtnText", "durAllBtnText"}));
        list.show();
        // Showing the list is not enough to make it valid while both groups are still on "All".
        QVERIFY(!list.isFilterValid());

        QSignalSpy chosen(&list, &FilterList::sUseDurationAndDate);
        // The second round picks the row that is already marked: it must emit and close the list
        // again, not be ignored as no change.
        for (int round = 0; round < 2; ++round) {
            list.show();
            list.findChild<QPushButton *>(QStringLiteral("dur4to20Btn"))->click();
            QCOMPARE(chosen.count(), round + 1);
            // The signal carries the duration index, then the date index: 2 for 4 to 20 minutes
            // and 0 for any date.
            QCOMPARE(chosen.last(), (QList<QVariant>{2, 0}));
            QVERIFY(list.isHidden());
            QCOMPARE(analyticsEvents().last(), QStringLiteral("search_filter_duration_4to20"));
        }
        QCOMPARE(markedRows(list), (QStringList{"dateAllBtnText", "dur4to20BtnText"}));
        // The choice has just hidden the list, and the filter counts as valid once it is shown
        // again.
        QVERIFY(!list.isFilterValid());
        list.show();
        QVERIFY(list.isFilterValid());

        // No date row has index 7, so that group loses its mark. The value is still kept and sent
        // with the next duration choice as {3, 7}, until a date row is clicked.
        list.setDateIndex(7);
        QCOMPARE(markedRows(list), QStringList{"dur4to20BtnText"});
        list.findChild<QPushButton *>(QStringLiteral("durOver20Btn"))->click();
        QCOMPARE(chosen.last(), (QList<QVariant>{3, 7}));
        QCOMPARE(analyticsEvents().last(), QStringLiteral("search_filter_duration_over20"));
        list.show();
        list.findChild<QPushButton *>(QStringLiteral("dateWeekBtn"))->click();
        QCOMPARE(chosen.last(), (QList<QVariant>{3, 1}));
        QCOMPARE(analyticsEvents().last(), QStringLiteral("search_filter_date_this_week"));
    }

    void dutchWidthStays()
    {
        FilterList list;
        list.setGeometry(5, 6, 259, 349);
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("nl"));
        QCoreApplication::processEvents();
        // Only the width changes, from 259 to 230; position and height stay as set. Going back to
        // English does not bring 259 back.
        QCOMPARE(list.geometry(), QRect(5, 6, 230, 349));
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        QCOMPARE(list.geometry(), QRect(5, 6, 230, 349));
    }

    void chipsFromFit()
    {
        filterWd panel;
        QCOMPARE(panel.chips().size(), 11);
        // The URL holds "%253D", a percent sign that is itself encoded. It must be kept as it is,
        // since decoding it once would change the search it stands for.
        const QString hdUrl = QStringLiteral("/results?search_query=cats&sp=EgIgAQ%253D%253D");
        panel.updateConfig(response({fitItem("HD", "FILTER_STATUS_SELECTED", hdUrl),
                                     fitItem("Live", "FILTER_STATUS_DISABLED", "/live"),
                                     fitItem("4k", "", "/lower-case"),
                                     fitItem("Creative Commons", "", "/no-chip"),
                                     fitItem("Today", "", "/today-first"),
                                     fitItem("Today", "FILTER_STATUS_SELECTED", "/today-second"),
                                     fitItem("This week", "", QString())}));
        filterItemBtn *hd = chip(panel, "hdBtn");
        QCOMPARE(hd->checkState(), filterItemBtn::Selected);
        QCOMPARE(hd->filter(), hdUrl);
        QVERIFY(!hd->findChild<QPushButton *>(QStringLiteral("closeBtn"))->isHidden());
        QCOMPARE(hd->styleSheet(), QStringLiteral("background:rgba(28, 141, 252, 1);border-radius:8px"));

        // A disabled chip drops its URL although the response gave "/live", so it has nothing to
        // search with.
        filterItemBtn *live = chip(panel, "liveBtn");
        QCOMPARE(live->checkState(), filterItemBtn::Disabled);
        QVERIFY(!live->isEnabled());
        QVERIFY(!live->isHoverEnabled());
        QVERIFY(live->filter().isEmpty());
        QCOMPARE(chipTextStyle(live), QStringLiteral("font-size:12px;color:rgba(217, 217, 217, 1)"));
        QVERIFY(live->findChild<QPushButton *>(QStringLiteral("closeBtn"))->isHidden());

        // The label "4k" in lower case does not match this chip, so neither state nor URL is taken
        // from it.
        filterItemBtn *fourK = chip(panel, "_4kBtn");
        QCOMPARE(fourK->checkState(), filterItemBtn::Normal);
        QVERIFY(fourK->filter().isEmpty());
        // When a label comes twice, the later entry wins for both URL and state.
        QCOMPARE(chip(panel, "todayBtn")->filter(), QStringLiteral("/today-second"));
        QCOMPARE(chip(panel, "todayBtn")->checkState(), filterItemBtn::Selected);
        // An entry without an endpoint leaves the chip's URL empty.
        QCOMPARE(chip(panel, "weekBtn")->filter(), QString());
    }

    void badResponsesChangeNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "<html>";
        // The chip data is well formed but sits at the top level; it counts only below "data".
        QTest::newRow("no data") << R"({"fit":[{"label":{"simpleText":"HD"},"status":"FILTER_STATUS_SELECTED"}]})";
        QTest::newRow("no fit") << R"({"data":{"items":[]}})";
        QTest::newRow("fit not an array") << R"({"data":{"fit":{"label":{"simpleText":"HD"}}}})";
        // Covers elements that are no objects and an object whose label is a plain string instead
        // of one holding "simpleText".
        QTest::newRow("elements of other types") << R"({"data":{"fit":[1,"HD",null,{"label":"HD"}]}})";
    }

    void badResponsesChangeNothing()
    {
        QFETCH(QString, text);
        filterWd panel;
        panel.updateConfig(text);
        for (filterItemBtn *button : panel.chips()) {
            QCOMPARE(button->checkState(), filterItemBtn::Normal);
            QVERIFY(button->filter().isEmpty());
            QCOMPARE(chipTextStyle(button), QStringLiteral("font-size:12px;color:rgba(92, 92, 92, 1)"));
        }
    }

    void chipClickSearchesWithItsUrl_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("body") << false;
        QTest::newRow("close button") << true;
    }

    void chipClickSearchesWithItsUrl()
    {
        QFETCH(bool, closeButton);
        Search *search = Search::Instance();
        search->beginSearch(QStringLiteral("cats"), Search::SiteYouTube, QStringLiteral("All"));
        // beginSearch() makes a library call of its own. It has to finish and be cleared, or it
        // would be counted with the chip's search.
        fake().waitIdle();
        fake().clearCalls();

        filterWd panel;
        const QString url = QStringLiteral("/results?search_query=cats&sp=EgIgAQ%253D%253D");
        panel.updateConfig(response({fitItem("HD", "FILTER_STATUS_SELECTED", url)}));
        panel.show();
        filterItemBtn *hd = chip(panel, "hdBtn");
        // Both ways must lead to the same search. The chip's body reacts to the press alone, so no
        // release is sent.
        if (closeButton)
            hd->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
        else
            QTest::mousePress(hd, Qt::LeftButton);
        QVERIFY(panel.isHidden());
        const QStringList links = searchedLinks();
        QCOMPARE(links.size(), 1);
        // The chip's relative URL gets the site's address in front. Only the start is compared, so
        // more may follow it in the link.
        QVERIFY2(links.first().startsWith(QStringLiteral("https://www.youtube.com") + url), qPrintable(links.first()));
        // The search object is shared, so the chip's URL is cleared for whatever uses it next.
        search->setSearchUrl(QString());
    }

    void chipHover()
    {
        filterWd panel;
        panel.updateConfig(response({fitItem("HD", "FILTER_STATUS_SELECTED", "/hd")}));
        filterItemBtn *normal = chip(panel, "_4kBtn");
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        // The events are sent straight to the chip and handled before sendEvent() returns, so the
        // test does not depend on the real mouse pointer.
        QCoreApplication::sendEvent(normal, &enter);
        QCOMPARE(chipTextStyle(normal), QStringLiteral("font-size:12px;color:rgba(255, 255, 255, 1)"));
        QCoreApplication::sendEvent(normal, &leave);
        QCOMPARE(chipTextStyle(normal), QStringLiteral("font-size:12px;color:rgba(92, 92, 92, 1)"));
        filterItemBtn *selected = chip(panel, "hdBtn");
        const QString before = selected->styleSheet();
        // The leave event gives a normal chip its grey text back; a selected one must keep its
        // blue background and not be reset to the normal look.
        QCoreApplication::sendEvent(selected, &leave);
        QCOMPARE(selected->styleSheet(), before);
    }
};

SONGVANE_TEST_MAIN(TestResultFilters)
#include "tst_resultfilters.moc"
