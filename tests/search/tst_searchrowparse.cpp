// The parse answers of the result rows: the standard row's Download button,
// its quality list (audio and video columns, subtitle choice), its failure
// panel with the retry and log-in forms, Cancel, the answer handed in by the
// search page and the Change button; the post row's pre-parsed list. Rows
// are made through the search-page fixture; the answers come from the fake
// download library's own thread, through the wrapper and the hit's record,
// as the real library's do.
#include "browser/CookiesManage.h"
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemForms.h"
#include "search/items/SearchInsListItemWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/FolderChooser.h"
#include "widgets/IconDropdown.h"

#include <QButtonGroup>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

namespace {

// The link every hit gets unless a test gives another one, and the source_url of the answers.
// Tests compare it with the URL that reaches the library and use it to look up the cookie record,
// so hit(), success() and failure() must all keep using the same text.
const QString kLink = QStringLiteral("https://www.youtube.com/watch?v=a1");

// Objects given to deleteLater() die only when their DeferredDelete event is delivered. The test
// functions do not return to an event loop between their steps, so this delivers those events by
// hand, and a removed row or closed tip is really gone before the next check.
void flushDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// The default -1 for bit stands for a search that gave no value, so the row works it out from the
// answer's arrays; bitFromTheArrays() also passes 2 to show that a given value is kept.
QJsonObject hit(const QString &title, const QString &url = kLink, int bit = -1)
{
    return QJsonObject{{"title", title}, {"url", url}, {"duration", "3:45"}, {"bit", bit}};
}

// The size is written with a small m, while the quality list shows it as 3.1M, so the expected
// lines of the tests differ from this text on purpose. The note is also part of the URL, which
// ties a line to its entry.
QJsonObject audio(const QString &note, bool hd = false, const QString &ext = QStringLiteral("m4a"))
{
    return QJsonObject{{"ext", ext}, {"fileSize", "3.1m"}, {"formatNote", note}, {"url", "http://a/" + note},
                       {"hd", hd}};
}

// audio_exist is true here, so a line made from this entry ignores orgin_audio_url. Tests that
// need the separate audio link must set it to false, as videoLinesCarryTheirLinks() and
// postRowList() do.
QJsonObject video(const QString &note, bool hd = false, const QString &ext = QStringLiteral("mp4"))
{
    return QJsonObject{{"ext", ext},         {"fileSize", "88.2m"}, {"formatNote", note},
                       {"url", "http://v/" + note}, {"hd", hd},        {"audio_exist", true}};
}

// The URL ends in the track's code, so subtitles() can check that code and URL in one combo entry
// still belong to the same track after the entries were reordered.
QJsonObject subtitle(const QString &abbr, const QString &name)
{
    return QJsonObject{{"abbr", abbr}, {"showname", name}, {"url", "http://s/" + abbr}};
}

// Builds an answer with the result code 0000. The arrays alone decide whether the row takes it as
// a success: with audios, videos and images all empty it is treated as a failure, even when there
// are subtitles.
QJsonObject success(const QJsonArray &audios, const QJsonArray &videos, const QJsonArray &images = {},
                    const QJsonArray &subtitles = {})
{
    return QJsonObject{
        {"code", QJsonObject{{"error", "0000"}, {"msg", ""}, {"source_url", kLink}}},
        {"data", QJsonObject{{"audios", audios},
                             {"videos", videos},
                             {"images", images},
                             {"subtitles", subtitles},
                             {"meta", QJsonObject{{"title", "Song"}, {"artist", "Band"}}},
                             {"info", QJsonObject{{"title", "Song"}}}}},
    };
}

// The redirect_url is there for every code, not just the log-in ones, so a test that sees the
// retry form proves that the code chose the form and not the presence of a link. Its host is the
// one under which the log-in tests keep their cookie.
QJsonObject failure(const QString &code)
{
    return QJsonObject{{"code", QJsonObject{{"error", code},
                                            {"msg", "no"},
                                            {"source_url", kLink},
                                            {"redirect_url", "https://accounts.login.test/signin"}}},
                       {"data", QJsonObject()}};
}

// The text as the library writes it: pure ASCII, every other character a
// \u escape.
QByteArray asciiJson(const QJsonObject &object)
{
    // The JSON is decoded to UTF-16 before it is escaped, because JSON escapes work on UTF-16
    // units. A character outside the basic plane is then two QChars and becomes two escapes, a
    // surrogate pair, as JSON requires.
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            out.append(char(c.unicode()));
        else
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
    }
    return out;
}

// One line of the quality list: "<quality>|<size>", with "*" when checked.
QString describe(SearchListItemQualityWd *line)
{
    // Both labels must exist, as their text is read without a check. A line for 128k with size
    // 3.1M that is checked gives "128k|3.1M*"; an entry without any texts gives just "|".
    const QString quality = line->findChild<QLabel *>(QStringLiteral("qualityLabel"))->text();
    const QString size = line->findChild<QLabel *>(QStringLiteral("sizeLabel"))->text();
    return quality + QLatin1Char('|') + size + (line->getButton()->isChecked() ? QStringLiteral("*") : QString());
}

// The columns of the row's quality area, in their order: "audio: ..." or
// "video: ...", each with its lines.
QStringList columnsOf(QWidget *qualityWd)
{
    // Walks the layout rather than the child list, because the layout order is what tells whether
    // the audio or the video column comes first.
    QStringList shown;
    QLayout *layout = qualityWd->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *column = layout->itemAt(i)->widget();
        // Layout items that hold no widget, such as spacers, give null here and are not columns.
        if (!column)
            continue;
        // The video column is told apart by its scroll area, the audio column being a plain
        // widget. The video lines are children of the scroll area's content widget, so that widget
        // is searched instead of the column itself.
        const bool isVideo = qobject_cast<QScrollArea *>(column) != nullptr;
        QWidget *lines = isVideo ? static_cast<QScrollArea *>(column)->widget() : column;
        QStringList parts;
        // Only direct children count, so nothing nested deeper in a column can be taken for one of
        // its lines.
        for (SearchListItemQualityWd *line :
             lines->findChildren<SearchListItemQualityWd *>(QString(), Qt::FindDirectChildrenOnly))
            parts << describe(line);
        shown << (isVideo ? QStringLiteral("video: ") : QStringLiteral("audio: ")) + parts.join(QLatin1Char(' '));
    }
    return shown;
}

// Finds a child by object name and ends the whole run when it is missing. Callers can therefore
// use the result without a null check, and a renamed widget shows up with its name instead of as a
// crash.
template <typename Widget = QWidget>
Widget *part(const QWidget *row, const char *name)
{
    Widget *found = row->findChild<Widget *>(QLatin1String(name));
    if (!found)
        qFatal("the row has no %s", name);
    return found;
}

// The failure panel's form as the user sees it: "retry", "login" or
// "mixed".
QString failureForm(const SearchListItemWd *row)
{
    // isHidden() is used rather than isVisible(), because most pages here are never shown. A child
    // of an unshown window is not visible in any case, while isHidden() tells whether the widget
    // itself was hidden.
    const bool picture = !part<QLabel>(row, "mp3BtnTitle_3")->isHidden();
    const bool loginLine = !part<QLabel>(row, "label_10")->isHidden();
    const bool laterLine = !part<QLabel>(row, "label_7")->isHidden();
    const QString button = part<QLabel>(row, "mp3BtnIcon_3")->text();
    // All four signs must agree for a form to count; a row with, say, the log-in line but the
    // Retry text falls through to "mixed" and fails the comparison. The button text is compared
    // with the current translation, so the check also works after a language change.
    if (picture && !loginLine && laterLine && button == QCoreApplication::translate("SearchListItemWd", "Retry"))
        return QStringLiteral("retry");
    if (!picture && loginLine && !laterLine && button == QCoreApplication::translate("SearchListItemWd", "Login"))
        return QStringLiteral("login");
    return QStringLiteral("mixed");
}

QString buttonTitle(const SearchListItemWd *row)
{
    return part<QLabel>(row, "downloadBtnTitle")->text();
}

// A search page with one tab of standard rows.
struct Rows
{
    // The hits go into the tab's cache before the window is filled, since the rows are made from
    // the cached records. The page is declared before the tab pointer because the tab comes from
    // the page in the initializer list.
    explicit Rows(const QJsonArray &hits)
        : page(Search::SiteYouTube)
        , tab(page.addTab(QStringLiteral("Videos")))
    {
        page.resize(900, 700);
        page.cacheHits(tab, hits, QStringLiteral("Videos"));
        page.fillWindow(tab, standardRowKind());
    }

    SearchListItemWd *row(int index) const
    {
        // The cast is unchecked and holds because these windows are filled with standardRowKind().
        // Post rows are fetched straight from the fixture with their own type.
        return static_cast<SearchListItemWd *>(SearchPageFixture::rowAt(tab, index));
    }
    // Destroys the row widgets but keeps the hit's record, then makes a new row from that same
    // record. Whatever the new row knows about an earlier parse must come from the record.
    // Pointers taken from row(0) before this call are dangling afterwards.
    SearchListItemWd *rebuildFirst()
    {
        tab->removeItem(false);
        flushDeferredDeletions();
        return static_cast<SearchListItemWd *>(page.showHit(tab, tab->hitMap().first(), false, standardRowKind()));
    }

    SearchPageFixture page;
    SearchCache *tab;
};

} // namespace

// The slots run one after another in one process and share the wrapper, the fake library, Config,
// jsInfo, the cookie manager and the analytics list. init() and cleanup() put much of this back
// around every slot and every data row; event checks compare with a count taken beforehand instead
// of expecting a fixed number.
class TestSearchRowParse : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase() to cleanupTestCase(), so the callbacks it gave to the fake have to
    // be registered again after each reset of the fake.
    Quarrioutil *m_library = nullptr;
    QObject m_modelOwner;
    // Holds the folders that the Change tests choose; they are real directories and are removed
    // together with this object.
    QTemporaryDir m_folders;
    // A copy of jsInfo from the start of the run. Tests such as columns() insert keys like appName
    // into the global object, and init() and cleanup() undo that with this copy.
    QJsonObject m_brand;

    // Answers the row's pending parse from the library's thread.
    void answer(const SearchListItemWd *row, const QJsonObject &json, int code = 200)
    {
        // Uses the id the row is waiting for at this moment. After a failure that id is 0, so a
        // second answer() without a new parse would not reach the row.
        answerRaw(row->parseId, asciiJson(json), code);
    }

    void answerRaw(int id, const QByteArray &text, int code = 200)
    {
        // The fake answers on its own thread, so what the answer triggers here is queued for the
        // main thread. waitIdle() makes sure it has been sent and sendPostedEvents() then delivers
        // it; without both steps the checks after it could still see the row parsing. A failed
        // QVERIFY leaves only this helper, not the test that called it.
        fake().fireParse(id, code, text);
        QVERIFY(fake().waitIdle());
        QCoreApplication::sendPostedEvents();
    }

    // The wrapper's signal emitted on another thread, as its callbacks do.
    void emitFromLibraryThread(int id, const QByteArray &text)
    {
        // Emits the wrapper's signal directly, not through the fake, so one answer can be
        // delivered twice or long after its call. The thread is joined before the queued events
        // are delivered, which makes the order of two calls certain.
        Quarrioutil *library = m_library;
        std::thread([library, id, text] {
            emit library->sParseUtubedlUrl(id, 200, QString::fromLatin1(text), 0, 0);
        }).join();
        QCoreApplication::sendPostedEvents();
    }

    // Clicks Download and answers the parse with `json`.
    void parse(SearchListItemWd *row, const QJsonObject &json)
    {
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        // Ids above 1 come from a library call. 1 marks an answer the row took without a call of
        // its own, as in rebuiltRowTakesTheRecordsAnswer(), and 0 means that nothing is pending.
        QVERIFY(row->parseId > 1);
        answer(row, json);
    }

    void setLanguage(const QString &code)
    {
        // The posted events are delivered right away, so that whatever the language change queued
        // for the widgets is done before the caller looks at their texts.
        LinkTranslatorManage::Instance()->changeLanguage(code);
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase()
    {
        // The order matters: the brand is copied once InitSkin() has run, and the fake's function
        // table is installed before the wrapper is made, since the wrapper must count as loaded
        // straight after its construction. Download format and language are fixed because many
        // tests compare plain English button texts.
        QVERIFY(InitSkin());
        QVERIFY(m_folders.isValid());
        m_brand = jsInfo;
        fake().reset();
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_library = new Quarrioutil;
        QVERIFY(m_library->isLibraryLoaded());
        DataManage::Instance(&m_modelOwner)->getDownloadedItems(false);
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en"));
        QCoreApplication::sendPostedEvents();
    }

    void cleanupTestCase()
    {
        // Goes back in the reverse order of the set-up: the search is stopped first, the wrapper
        // is deleted while the fake's table is still installed, and the table is taken away last.
        Search::Instance()->stop();
        delete m_library;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Runs before each data row as well. The reset starts the call counts at zero, on which
        // checks such as "exactly one parseUtubedlUrl" rely.
        fake().reset();
        // The reset forgot the wrapper's callbacks.
        m_library->loadLibrary();
        jsInfo = m_brand;
        // subtitles() and subtitleSlotsStoreTheChoice() change the stored subtitle language, and a
        // list picks its entry from it when it is built, so each test starts from the same value.
        Config::Instance()->setSearchSubtitleLanguage(QStringLiteral("en"));
        FolderChooser::setFolderAnswer({});
    }

    void cleanup()
    {
        // Folder answers are lambdas that capture locals of the test by reference. Those locals
        // are gone by now, so the lambda must not stay installed.
        FolderChooser::setFolderAnswer({});
        jsInfo = m_brand;
        flushDeferredDeletions();
        // A failed check returns from its slot at once, so languageChangeKeepsTheForm() can end
        // while French is still on. Putting English back here keeps such a failure from spreading
        // to the tests after it.
        if (LinkTranslatorManage::Instance()->currentLanguage() != QLatin1String("en"))
            setLanguage(QStringLiteral("en"));
    }

    // ---- the Download button and the acceptance of answers ----------------

    void downloadParsesAndTheAnswerBuildsTheList()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        // The analytics list goes on growing over all tests, so the test counts from here instead
        // of from zero.
        const int eventsBefore = analyticsEvents().count(QStringLiteral("dl_more_format"));
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        QCOMPARE(analyticsEvents().count(QStringLiteral("dl_more_format")), eventsBefore + 1);
        QVERIFY(row->isDetailShowParsing());
        QCOMPARE(buttonTitle(row), QStringLiteral("Cancel"));
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
        QCOMPARE(QString::fromUtf8(fake().calls("parseUtubedlUrl").first().text(0)), kLink);
        const int id = fake().calls("parseUtubedlUrl").first().id;
        // The id returned by the library is kept twice: the record uses its copy to pick out its
        // answer from the wrapper's signal, and the row checks its own copy again. Both must match
        // the call or the answer is lost.
        QCOMPARE(row->parseId, id);
        QCOMPARE(row->itemData->parseCallbackId, id);

        answer(row, success({audio("128k")}, {video("720p")}));
        QVERIFY(row->isDetailShowParseSuccess());
        QVERIFY(row->isParsed);
        QVERIFY(row->qualityListBuilt);
        // A success leaves the id in place, whereas a failure sets it to 0.
        QCOMPARE(row->parseId, id);
        QCOMPARE(columnsOf(part(row, "qualityWd")),
                 (QStringList{"audio: 128k|3.1M*", "video: 720p|88.2M"}));
        QVERIFY(row->itemData->isParse());
        // The meta object is kept as indented JSON text, hence the space after the colon in the
        // expected piece.
        QVERIFY(row->metaText.contains(QLatin1String("\"artist\": \"Band\"")));
        // A second Download on the same row sends no second event.
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        QCOMPARE(analyticsEvents().count(QStringLiteral("dl_more_format")), eventsBefore + 1);
    }

    // An answer to another id, a second delivery of the same answer and an
    // answer after the list was built change nothing.
    void answersNotForTheRowChangeNothing()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        const int id = row->parseId;

        // The record passes on only its own id; the row checks again.
        emit row->itemData->sParseUtubedlUrl(id + 7, 200, QString::fromLatin1(asciiJson(success({audio("1k")}, {}))),
                                             0, 0);
        QVERIFY(row->isDetailShowParsing());
        QVERIFY(!row->qualityListBuilt);

        const QByteArray first = asciiJson(success({audio("128k")}, {video("720p")}));
        row->itemData->setParseCallbackId(id);
        emitFromLibraryThread(id, first);
        emitFromLibraryThread(id, first);
        // One audio and one video line. Had the second delivery built the list again there would
        // be four, and the button group would hold four buttons as well.
        QCOMPARE(part(row, "qualityWd")->findChildren<SearchListItemQualityWd *>().size(), 2);
        QCOMPARE(row->qualityGroup->buttons().size(), 2);

        // A later answer to the same id, now with other entries.
        emitFromLibraryThread(id, asciiJson(success({audio("64k"), audio("32k")}, {})));
        QCOMPARE(columnsOf(part(row, "qualityWd")), (QStringList{"audio: 128k|3.1M*", "video: 720p|88.2M"}));
        QCOMPARE(row->qualityGroup->buttons().size(), 2);
    }

    // Cancel closes only the display. The parse id stays, so the late answer is still accepted and
    // builds the list without opening it, and the third click shows that list without asking the
    // library again.
    void cancelThenTheAnswerBuildsTheListSilently()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QPushButton *download = part<QPushButton>(row, "searchItemDownloadBtn");
        QTest::mouseClick(download, Qt::LeftButton);
        const int id = row->parseId;
        QTest::mouseClick(download, Qt::LeftButton); // Cancel
        QVERIFY(row->isDetailShowNone());
        QCOMPARE(buttonTitle(row), QStringLiteral("Download"));
        QCOMPARE(row->parseId, id);

        answer(row, success({audio("128k")}, {}));
        QVERIFY(row->isDetailShowNone());
        QVERIFY(row->isParsed);

        QTest::mouseClick(download, Qt::LeftButton);
        QVERIFY(row->isDetailShowParseSuccess());
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
    }

    // Once the list is built, the Download button just closes and opens it. The call count stays
    // at 1 because an answer that is already there is never requested again.
    void downloadClosesAndReopensTheList()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({audio("128k")}, {}));
        QPushButton *download = part<QPushButton>(row, "searchItemDownloadBtn");
        QTest::mouseClick(download, Qt::LeftButton);
        QVERIFY(row->isDetailShowNone());
        QCOMPARE(buttonTitle(row), QCoreApplication::translate("WebParseWd", "Download"));
        QTest::mouseClick(download, Qt::LeftButton);
        QVERIFY(row->isDetailShowParseSuccess());
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
    }

    // The record outlives the row and keeps the answer. The new row starts without a list and
    // builds it on the first click from the stored text, so its id is 1 and the library still has
    // only the first call.
    void rebuiltRowTakesTheRecordsAnswer()
    {
        Rows rows({hit("a")});
        parse(rows.row(0), success({audio("128k")}, {video("1080p")}));
        SearchListItemWd *row = rows.rebuildFirst();
        QVERIFY(!row->qualityListBuilt);
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        QVERIFY(row->isDetailShowParseSuccess());
        QCOMPARE(row->parseId, 1);
        QCOMPARE(columnsOf(part(row, "qualityWd")), (QStringList{"audio: 128k|3.1M*", "video: 1080p|88.2M"}));
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
    }

    // A library that refuses the request will never answer: the row does
    // not wait, it offers a retry.
    void refusedRequestOffersARetry()
    {
        // A handler stands in for the fake's normal reply, and -1 as call id means that the
        // request was refused. The row turns this into id 0 and the failure panel, which is what
        // lets the retry button work.
        fake().setHandler("parseUtubedlUrl", [](const FakeQuarrioCall &) { return -1; });
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        QVERIFY(row->isDetailShowParseFailed());
        QCOMPARE(row->parseId, 0);
        QCOMPARE(failureForm(row), QStringLiteral("retry"));
        // An empty handler brings back the normal reply, so the retry gets a proper id again.
        fake().setHandler("parseUtubedlUrl", {});
        QTest::mouseClick(part<QPushButton>(row, "searchItemRetryBtn"), Qt::LeftButton);
        QVERIFY(row->isDetailShowParsing());
        QVERIFY(row->parseId > 1);
    }

    // Starting a parse in another row stops this row's parse display.
    void anotherRowsParseTakesOver()
    {
        // The second hit needs its own link to be a different video. Both parses do reach the
        // library, as the count of 2 shows; taking over closes the first row's display and does
        // not withdraw its call.
        Rows rows({hit("a"), hit("b", QStringLiteral("https://www.youtube.com/watch?v=b2"))});
        QTest::mouseClick(part<QPushButton>(rows.row(0), "searchItemDownloadBtn"), Qt::LeftButton);
        QTest::mouseClick(part<QPushButton>(rows.row(1), "searchItemDownloadBtn"), Qt::LeftButton);
        QVERIFY(rows.row(0)->isDetailShowNone());
        QVERIFY(rows.row(1)->isDetailShowParsing());
        QCOMPARE(fake().count("parseUtubedlUrl"), 2);
    }

    // ---- result codes and the failure panel ---------------------------------

    void failures_data()
    {
        QTest::addColumn<int>("httpCode");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("form");

        // Each row gives the HTTP code, the raw answer text and the form expected in the panel.
        // Among the result codes used here, 10003 and 100032 lead to the log-in form; every other
        // kind of failure ends in the retry form.
        const auto json = [](const QJsonObject &o) { return asciiJson(o); };
        QTest::newRow("10003") << 200 << json(failure("10003")) << "login";
        QTest::newRow("100032") << 200 << json(failure("100032")) << "login";
        QTest::newRow("10005") << 200 << json(failure("10005")) << "retry";
        QTest::newRow("30005") << 200 << json(failure("30005")) << "retry";
        QTest::newRow("3008") << 200 << json(failure("3008")) << "retry";
        // The body is a good answer, so this row shows that the HTTP code is checked before the
        // content counts.
        QTest::newRow("HTTP 500") << 500 << json(success({audio("1k")}, {})) << "retry";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << "retry";
        QTest::newRow("JSON array") << 200 << QByteArray("[1,2]") << "retry";
        // Subtitles alone are nothing to download, so an answer with only a subtitle track fails
        // like an empty one.
        QTest::newRow("no entries") << 200 << json(success({}, {}, {}, {subtitle("en", "English")})) << "retry";
        QTest::newRow("no data") << 200 << QByteArray(R"({"code":{"error":"0000"}})") << "retry";
        // Here there is an audio entry but no code object, and the answer still fails: entries do
        // not make up for a missing result code. In the next row the code is a text instead of an
        // object, which is no better.
        QTest::newRow("code missing") << 200 << QByteArray(R"({"data":{"audios":[{}]}})") << "retry";
        QTest::newRow("code a text") << 200 << QByteArray(R"({"code":"0000","data":{}})") << "retry";
    }

    void failures()
    {
        QFETCH(int, httpCode);
        QFETCH(QByteArray, text);
        QFETCH(QString, form);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        answerRaw(row->parseId, text, httpCode);
        QVERIFY(row->isDetailShowParseFailed());
        // Id 0 is what sets a failed row apart from a waiting one, and the retry button depends on
        // it. Neither the parsed mark nor the built mark may be set, or a later click would open
        // an empty list instead of parsing again.
        QCOMPARE(row->parseId, 0);
        QVERIFY(!row->isParsed);
        QVERIFY(!row->qualityListBuilt);
        QCOMPARE(failureForm(row), form);

        // The Download button closes the panel.
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        QVERIFY(row->isDetailShowNone());
        QCOMPARE(buttonTitle(row), QCoreApplication::translate("WebParseWd", "Download"));
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
    }

    // Forms chosen by a code are set while the panel is closed, and a later
    // failure of another kind never leaves a mix of both.
    void formsFollowEveryFailure()
    {
        // The first failure arrives after Cancel, so the panel stays closed while its form already
        // changes to log-in. The second failure has no code at all and must still put back every
        // part of the retry form; a part it left alone would give "mixed".
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        QPushButton *download = part<QPushButton>(row, "searchItemDownloadBtn");
        QTest::mouseClick(download, Qt::LeftButton);
        QTest::mouseClick(download, Qt::LeftButton); // Cancel
        answer(row, failure("10003"));
        QVERIFY(row->isDetailShowNone());
        QCOMPARE(row->parseId, 0);
        QVERIFY(row->isLoginFormShown());

        // Parse again; this time the answer is no JSON at all.
        QTest::mouseClick(download, Qt::LeftButton);
        answerRaw(row->parseId, "garbage");
        QVERIFY(row->isDetailShowParseFailed());
        QCOMPARE(failureForm(row), QStringLiteral("retry"));
    }

    void languageChangeKeepsTheForm_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("form");
        QTest::newRow("log-in form") << "10003" << "login";
        QTest::newRow("retry form") << "10005" << "retry";
    }

    void languageChangeKeepsTheForm()
    {
        QFETCH(QString, code);
        QFETCH(QString, form);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, failure(code));
        setLanguage(QStringLiteral("fr"));
        // failureForm() compares with the current translation, so in French this passes only if
        // the button text was translated and the form's lines stayed as they were.
        QCOMPARE(failureForm(row), form);
        setLanguage(QStringLiteral("en"));
        QCOMPARE(failureForm(row), form);
        // Compares with the plain English word, because failureForm() alone would accept any text
        // that equals the translation, even if the language had not been switched back.
        QCOMPARE(part<QLabel>(row, "mp3BtnIcon_3")->text(),
                 form == QLatin1String("login") ? QStringLiteral("Login") : QStringLiteral("Retry"));
    }

    // ---- columns --------------------------------------------------------------

    void columns_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("useMP4");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("expected");

        const QJsonArray twoVideos{video("1080p", true), video("720p")};
        // Without audio entries the audio column shows two placeholders, 320k and 128k, with "--"
        // for the size, and the first of them is checked ahead of the real videos.
        QTest::newRow("no audios, two videos")
            << "Songvane" << false << success({}, twoVideos)
            << QStringList{"audio: 320k|--* 128k|--", "video: 1080p|88.2M 720p|88.2M"};
        // For this product the video column comes first and its first line is checked, even though
        // the answer is the same as in the row above.
        QTest::newRow("Quistal: video column first")
            << "Quistal" << false << success({}, twoVideos)
            << QStringList{"video: 1080p|88.2M* 720p|88.2M", "audio: 320k|-- 128k|--"};
        QTest::newRow("Zorvik: video column first")
            << "Zorvik" << false << success({audio("160k")}, twoVideos)
            << QStringList{"video: 1080p|88.2M* 720p|88.2M", "audio: 160k|3.1M"};
        QTest::newRow("audios and videos")
            << "Songvane" << false << success({audio("160k", true), audio("48k")}, twoVideos)
            << QStringList{"audio: 160k|3.1M* 48k|3.1M", "video: 1080p|88.2M 720p|88.2M"};
        // Pictures alone are enough for a success, unlike the "no entries" case of
        // failures_data(), but they make no lines of their own; only the audio placeholders
        // appear.
        QTest::newRow("only pictures: the placeholders")
            << "Songvane" << false << success({}, {}, {QJsonObject{{"ext", "jpg"}, {"url", "http://p/1"}}})
            << QStringList{"audio: 320k|--* 128k|--"};
        // useMP4 moves the check to the first video line while the order of the columns stays the
        // same.
        QTest::newRow("useMP4: the first video line")
            << "Songvane" << true << success({audio("160k")}, twoVideos)
            << QStringList{"audio: 160k|3.1M", "video: 1080p|88.2M* 720p|88.2M"};
        // With useMP4 and no video to check, the choice falls on the last audio line: 48k is
        // checked, not 160k.
        QTest::newRow("useMP4, audio only: the last line")
            << "Songvane" << true << success({audio("160k"), audio("48k")}, {})
            << QStringList{"audio: 160k|3.1M 48k|3.1M*"};
    }

    void columns()
    {
        QFETCH(QString, product);
        QFETCH(bool, useMP4);
        QFETCH(QJsonObject, answer);
        QFETCH(QStringList, expected);
        // The brand values have to be in jsInfo before the row exists and parses; cleanup() takes
        // them out again.
        jsInfo.insert(QStringLiteral("appName"), product);
        jsInfo.insert(QStringLiteral("useMP4"), useMP4);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, answer);
        QVERIFY(row->isDetailShowParseSuccess());
        QCOMPARE(columnsOf(part(row, "qualityWd")), expected);
        // Both columns share one exclusive group, so exactly one line may be checked across the
        // two of them, not one in each.
        int checked = 0;
        for (QAbstractButton *button : row->qualityGroup->buttons())
            checked += button->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(row->qualityGroup->exclusive());
        // Without subtitles: 90 and the quality area.
        QCOMPARE(row->detailHeight, 90 + part(row, "qualityWd")->height());
        QVERIFY(part(row, "subtitleConWd")->isHidden());
    }

    void bitFromTheArrays_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("bit");
        // Pictures are in the first three answers, so the results show the precedence: videos give
        // 3 even with audios and pictures there, audios give 1 when there are no videos, and
        // pictures give 4 only when they are alone. A value given by the search, here 2, is left
        // as it is.
        const QJsonArray pictures{QJsonObject{{"ext", "jpg"}}};
        QTest::newRow("videos") << -1 << success({audio("1k")}, {video("1p")}, pictures) << 3;
        QTest::newRow("audios") << -1 << success({audio("1k")}, {}, pictures) << 1;
        QTest::newRow("pictures") << -1 << success({}, {}, pictures) << 4;
        QTest::newRow("given by the search") << 2 << success({audio("1k")}, {}) << 2;
    }

    void bitFromTheArrays()
    {
        QFETCH(int, given);
        QFETCH(QJsonObject, answer);
        QFETCH(int, bit);
        Rows rows({hit("a", kLink, given)});
        parse(rows.row(0), answer);
        QCOMPARE(rows.row(0)->bit, bit);
    }

    void videoLinesCarryTheirLinks()
    {
        // One entry lacks sound and carries a separate audio link and two standby links; the other
        // has sound. The audio link of the second must be dropped, because a video that has its
        // own sound needs no other track.
        QJsonObject silent = video("1080p");
        silent.insert("audio_exist", false);
        silent.insert("orgin_audio_url", "http://a/best");
        silent.insert("standby_items", QJsonArray{QJsonObject{{"url", "u1"}}, QJsonObject{{"url", "u2"}}});
        QJsonObject sound = video("720p");
        sound.insert("orgin_audio_url", "http://a/ignored");
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({}, {silent, sound}));
        // The search goes through all levels because the video lines sit inside the scroll area.
        // It also finds the two audio placeholders, which are there since the answer has no
        // audios, so the lines are sorted out by type, 2 being a video line.
        const QList<SearchListItemQualityWd *> lines =
            part(row, "qualityWd")->findChildren<SearchListItemQualityWd *>();
        QList<SearchListItemQualityWd *> videos;
        for (SearchListItemQualityWd *line : lines)
            if (line->type == 2)
                videos << line;
        QCOMPARE(videos.size(), 2);
        QCOMPARE(videos[0]->getUrl(), QStringLiteral("http://v/1080p"));
        QCOMPARE(videos[0]->getOrginAudioUrl(), QStringLiteral("http://a/best"));
        // The standby links are joined into one text with a double quote between them, so u1 and
        // u2 become u1"u2.
        QCOMPARE(videos[0]->bkUrls, QStringLiteral("u1\"u2"));
        QCOMPARE(videos[1]->getOrginAudioUrl(), QString());
        QCOMPARE(videos[1]->bkUrls, QString());
    }

    // Entries of the wrong kinds show what they can; nothing crashes.
    void badEntries()
    {
        const QJsonObject answer{
            {"code", QJsonObject{{"error", "0000"}}},
            {"data", QJsonObject{{"audios", QJsonArray{42, "text", QJsonValue::Null}},
                                 {"videos", QJsonArray{QJsonObject{{"formatNote", "abc"}, {"hd", "yes"},
                                                                   {"standby_items", "u1"}}}},
                                 {"subtitles", QJsonArray{QJsonObject{{"showname", "Nameless"}}, 7}},
                                 {"meta", QJsonArray{1, 2}}}},
        };
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, answer);
        QVERIFY(row->isDetailShowParseSuccess());
        // Each of the three audio entries that are no objects still makes a line, with empty
        // quality and size, hence "|" three times with the first one checked. The video has a
        // quality but no size, so its line ends after the bar.
        QCOMPARE(columnsOf(part(row, "qualityWd")), (QStringList{"audio: |* | |", "video: abc|"}));
        // A meta value of the wrong kind, here an array, counts as an empty object and gives the
        // text of one.
        QCOMPARE(row->metaText, QStringLiteral("{\n}\n"));
        auto *combo = part<IconDropdown>(row, "subtitlesCombo");
        // "None" and the two entries: even the number 7 gets an entry. The track without a code
        // keeps its name and has an empty text as its data.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), QStringLiteral("Nameless"));
        QCOMPARE(combo->itemData(1).toString(), QString());
    }

    // An answer of 10 MB: its long texts are shown as they are.
    void largeAnswer()
    {
        // 10 * 1024 * 1024 is 10485760 characters. The meta text must come out longer than that,
        // since the JSON braces, key and quotes are added and nothing is cut off.
        const QString huge(10 * 1024 * 1024, QLatin1Char('x'));
        QJsonObject answer = success({audio("128k")}, {video("720p")});
        // toObject() returns a copy, so the changed data object has to be inserted into the answer
        // again; otherwise the huge title would never be sent.
        QJsonObject data = answer.value("data").toObject();
        data.insert("meta", QJsonObject{{"title", huge}});
        answer.insert("data", data);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, answer);
        QVERIFY(row->isDetailShowParseSuccess());
        QVERIFY(row->metaText.size() > huge.size());
    }

    void fillMeta_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("object") << QJsonObject{{"meta", QJsonObject{{"title", "T"}}}}
                                << "{\n    \"title\": \"T\"\n}\n";
        QTest::newRow("not an object") << QJsonObject{{"meta", "T"}} << "{\n}\n";
        // A missing meta clears the text, whereas a meta of the wrong kind gives an empty JSON
        // object. The two cases must be kept apart.
        QTest::newRow("no meta") << QJsonObject{{"info", QJsonObject()}} << "";
    }

    void fillMeta()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, text);
        Rows rows({hit("a")});
        // The old text is put in beforehand to prove that fillMeta() replaces it in every case,
        // including the one where there is no meta to write.
        rows.row(0)->metaText = QStringLiteral("left over");
        rows.row(0)->fillMeta(data);
        QCOMPARE(rows.row(0)->metaText, text);
    }

    // ---- subtitles ------------------------------------------------------------

    void subtitles_data()
    {
        QTest::addColumn<QJsonArray>("tracks");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");

        // "None" comes first, then the English track, then the others in the order they arrived.
        // It looks alphabetical here but is not: the row with two English tracks below has
        // "english", "French", "ENGLISH".
        const QJsonArray three{subtitle("fr", "French"), subtitle("en", "English"), subtitle("de", "German")};
        const QStringList sorted{"None", "English", "French", "German"};
        QTest::newRow("saved fr") << three << "fr" << sorted << 2;
        QTest::newRow("saved FR, any case") << three << "FR" << sorted << 2;
        QTest::newRow("saved None") << three << "None" << sorted << 0;
        QTest::newRow("saved empty") << three << "" << sorted << 0;
        // With a saved code that no track has, the English track is chosen, which is index 1
        // because it was moved there. Without an English track the choice is the first real track,
        // also index 1, and not "None".
        QTest::newRow("unknown code: English") << three << "xx" << sorted << 1;
        QTest::newRow("no English track: the first")
            << QJsonArray{subtitle("fr", "French"), subtitle("de", "German")} << "xx"
            << QStringList{"None", "French", "German"} << 1;
        // English is found by name regardless of case, and just the first match moves up; the
        // second stays where it was, behind French.
        QTest::newRow("two English tracks: only the first moves")
            << QJsonArray{subtitle("fr", "French"), subtitle("en", "english"), subtitle("en-GB", "ENGLISH")}
            << "xx" << QStringList{"None", "english", "French", "ENGLISH"} << 1;
        QTest::newRow("names escaped on the channel")
            << QJsonArray{subtitle("fr", QString::fromUtf8("Fran\xc3\xa7" "ais")),
                          subtitle("ja", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"))}
            << "ja"
            << QStringList{"None", QString::fromUtf8("Fran\xc3\xa7" "ais"),
                           QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")}
            << 2;
    }

    void subtitles()
    {
        QFETCH(QJsonArray, tracks);
        QFETCH(QString, saved);
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        // Set before the parse, because the current entry is chosen while the combo is being
        // filled.
        Config::Instance()->setSearchSubtitleLanguage(saved);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({audio("128k")}, {}, {}, tracks));
        auto *combo = part<IconDropdown>(row, "subtitlesCombo");
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, entries);
        QCOMPARE(combo->currentIndex(), current);
        QCOMPARE(combo->itemData(0).toString(), QStringLiteral("None"));
        for (int i = 1; i < combo->count(); ++i) {
            // The code is stored under Qt::UserRole and the link under role 1234. Since subtitle()
            // builds the link from the code, this finds any entry whose two values got separated
            // when English was moved up.
            const QString code = combo->itemData(i, Qt::UserRole).toString();
            QCOMPARE(combo->itemData(i, 1234).toString(), QStringLiteral("http://s/") + code);
        }
        QVERIFY(!part(row, "subtitleConWd")->isHidden());
        QCOMPARE(part(row, "subtitleConWd")->height(), 30);
        // With subtitles the panel grows by 50: the subtitle row's own 30 and 20 more. Compare
        // columns(), where the height is 90 and the quality area alone.
        QCOMPARE(row->detailHeight, 90 + 20 + 30 + part(row, "qualityWd")->height());
    }

    void nuvottaHidesTheSubtitleRow()
    {
        jsInfo.insert(QStringLiteral("appName"), QStringLiteral("Nuvotta"));
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({audio("128k")}, {}, {}, {subtitle("en", "English")}));
        QVERIFY(part(row, "subtitleConWd")->isHidden());
        // The subtitle row is hidden for this brand, yet the 50 for it, the same 20 + 30 as in
        // subtitles(), are still part of the panel's height.
        QCOMPARE(row->detailHeight, 90 + 50 + part(row, "qualityWd")->height());
    }

    void subtitleSlotsStoreTheChoice()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({audio("128k")}, {}, {}, {subtitle("fr", "French"), subtitle("en", "English")}));
        Config *config = Config::Instance();
        row->onSubtitlesCheckBtnToggled(true);
        QVERIFY(config->isSearchDownloadSubtitles());
        row->onSubtitlesCheckBtnToggled(false);
        QVERIFY(!config->isSearchDownloadSubtitles());
        // The slot receives the shown name and stores the track's code, so "French" becomes "fr".
        // A name that is not in the list must leave the stored code alone instead of emptying it.
        row->onSubtitlesLanguageChanced(QStringLiteral("French"));
        QCOMPARE(config->getSearchSubtitleLanguage(), QStringLiteral("fr"));
        row->onSubtitlesLanguageChanced(QStringLiteral("Klingon"));
        QCOMPARE(config->getSearchSubtitleLanguage(), QStringLiteral("fr"));
    }

    // ---- the answer handed in ---------------------------------------------

    void handedInAnswerOpensTheList()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        // The text is given to the row directly, without a click or a library call. The row opens
        // its list at once and takes id 1, the mark for an answer it did not request itself.
        row->setParseResult(QString::fromLatin1(asciiJson(success({audio("128k")}, {video("720p")}))));
        QVERIFY(row->isDetailShowParseSuccess());
        QCOMPARE(row->parseId, 1);
        QCOMPARE(fake().count("parseUtubedlUrl"), 0);
        QCOMPARE(columnsOf(part(row, "qualityWd")), (QStringList{"audio: 128k|3.1M*", "video: 720p|88.2M"}));
    }

    void handedInFailureParsesTheLink()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        // A failed answer handed in this way is not shown as a failure. The row starts its own
        // parse of the link instead, and that answer then decides what the user sees.
        row->setParseResult(QString::fromLatin1(asciiJson(failure("10003"))));
        QVERIFY(row->isDetailShowParsing());
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
        QCOMPARE(QString::fromUtf8(fake().calls("parseUtubedlUrl").first().text(0)), kLink);
        answer(row, success({audio("128k")}, {}));
        QVERIFY(row->isDetailShowParseSuccess());
    }

    // ---- the failure panel's button ---------------------------------------

    void failureButtonDoesNothingOutsideTheFailurePanel()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        // The slot is called directly because the button belongs to a panel that is not open. It
        // must check the row's state itself, and in a closed row it does nothing.
        row->onSearchItemRetryBtnClicked();
        QVERIFY(row->isDetailShowNone());
        QTest::mouseClick(part<QPushButton>(row, "searchItemDownloadBtn"), Qt::LeftButton);
        // Pending: the failure panel is put up by hand, the call id stays.
        row->showParseFailed(true);
        // The panel is open now, but the id of the running call is not 0, so the slot starts no
        // second parse. A real failure sets the id to 0 first, which is why the button works in
        // retryParsesAgain().
        row->onSearchItemRetryBtnClicked();
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
        QVERIFY(row->isDetailShowParseFailed());
    }

    void retryParsesAgain()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, failure("10005"));
        QTest::mouseClick(part<QPushButton>(row, "searchItemRetryBtn"), Qt::LeftButton);
        QVERIFY(row->isDetailShowParsing());
        QCOMPARE(fake().count("parseUtubedlUrl"), 2);
        const int id = fake().calls("parseUtubedlUrl").last().id;
        // Both the row and its record must take over the id of the new call. If the record kept
        // the old one, it would not pass on the second answer and the row would wait for ever.
        QCOMPARE(row->parseId, id);
        QCOMPARE(row->itemData->parseCallbackId, id);
        answer(row, success({audio("128k")}, {}));
        QVERIFY(row->isDetailShowParseSuccess());
        QCOMPARE(columnsOf(part(row, "qualityWd")), (QStringList{"audio: 128k|3.1M*"}));
    }

    void loginWhileLoggedInResetsTheRow()
    {
        // The library is asked whether a cookie is a log-in cookie; the handler says yes just for
        // the name SID. Together with the cookie stored under login.test this makes the site of
        // the redirect_url count as logged in.
        fake().setHandler("isLoginCookiesTagMatched",
                          [](const FakeQuarrioCall &call) { return call.text(1) == "SID" ? 1 : 0; });
        CookiesManage *cookies = CookiesManage::Instance();
        cookies->getCookieInfo(QStringLiteral("login.test"))->pushCookies(QStringLiteral("SID"), QStringLiteral("1"));
        QSignalSpy opened(cookies, &CookiesManage::toWebLogin);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, failure("10003"));
        // A failed answer is kept in the record too. The reset has to clear it, or the row would
        // find the old failure there again.
        QVERIFY(!row->itemData->parseResponse.isEmpty());
        QTest::mouseClick(part<QPushButton>(row, "searchItemRetryBtn"), Qt::LeftButton);
        QCOMPARE(opened.count(), 0);
        // Being logged in already, the user is sent to no log-in page. The row returns to its
        // starting state with nothing pending, so the next Download can parse with the cookies
        // that are there.
        QCOMPARE(row->detailState, 0);
        QCOMPARE(row->parseId, 0);
        QVERIFY(row->itemData->parseResponse.isEmpty());
        QCOMPARE(buttonTitle(row), QCoreApplication::translate("WebParseWd", "Download"));
        // Pixmaps cannot be compared directly, so both are turned into images. The icon must be
        // the brand's arrow again, not the one shown while the panel was open.
        QCOMPARE(part<QLabel>(row, "downloadBtnIcon")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/image/download_list_widget/arrow_down_%1.png").arg(brandKey())).toImage());
        // The cookie manager is shared by all tests, and loginOpensTheSitesLogInPage() needs the
        // same site without a log-in cookie.
        cookies->getCookieInfo(QStringLiteral("login.test"))->removeCookies(QStringLiteral("SID"));
    }

    void loginOpensTheSitesLogInPage()
    {
        CookiesManage *cookies = CookiesManage::Instance();
        QSignalSpy opened(cookies, &CookiesManage::toWebLogin);
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, failure("100032"));
        QTest::mouseClick(part<QPushButton>(row, "searchItemRetryBtn"), Qt::LeftButton);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("https://accounts.login.test/signin"));
        // The parse to be done after the log-in is left with the cookie record of the video's
        // link. It holds the link itself and no old call to replace, hence -1; no new parse is
        // sent until then, as the count of 1 below shows.
        const CookiesManage::PendingOperation pending = cookies->getCookieInfo(kLink)->operation();
        QCOMPARE(pending.op, CookiesManage::OpParse);
        QCOMPARE(pending.webUrl, kLink);
        QCOMPARE(pending.param, QString());
        QCOMPARE(pending.oldCallbackId, -1);
        QVERIFY(row->isDetailShowNone());
        QCOMPARE(fake().count("parseUtubedlUrl"), 1);
        // Takes the waiting operation out of both records, as the manager outlives this test and
        // the operation would otherwise wait there for a row that no longer exists.
        cookies->getCookieInfo(kLink)->takeOperation();
        cookies->getCookieInfo(QStringLiteral("login.test"))->takeOperation();
    }

    // ---- Change buttons -------------------------------------------------------

    void changeFolder()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({audio("128k")}, {}));
        // The folder name is long enough that the label has to shorten it to its 310 pixels; the
        // check that the label differs from the full path depends on this.
        const QString chosen = m_folders.path() + QStringLiteral("/a rather long folder name for the label/")
            + QString(60, QLatin1Char('n'));
        QVERIFY(QDir().mkpath(chosen));
        QString caption, start;
        QWidget *asker = nullptr;
        FolderChooser::setFolderAnswer([&](QWidget *parent, const QString &title, const QString &dir) {
            asker = parent;
            caption = title;
            start = dir;
            return chosen;
        });
        // Read before the click, because the dialog must open in the old folder while savePath
        // holds the new one afterwards.
        const QString before = row->savePath;
        const int events = analyticsEvents().count(QStringLiteral("set_chage_location_Search"));
        QTest::mouseClick(part<QPushButton>(row, "searchItemChangeBtn"), Qt::LeftButton);
        QCOMPARE(asker, row);
        QCOMPARE(caption, QStringLiteral("Change saved Folder"));
        QCOMPARE(start, before);
        // The chosen path comes without a slash at the end and is stored with one, so all further
        // comparisons use this form.
        const QString folder = chosen + QLatin1Char('/');
        QCOMPARE(StoragePath::Instance()->path(false), folder);
        QCOMPARE(analyticsEvents().count(QStringLiteral("set_chage_location_Search")), events + 1);
        QCOMPARE(row->savePath, folder);
        auto *label = part<QLabel>(row, "searchItemPathLabel");
        QCOMPARE(label->text(), format_middle_elide_text(folder, label->font(), 310));
        QVERIFY(label->text() != folder);
        // For a standard row the choice becomes the general save location. The row's own location
        // stays unset, in contrast to the post row, which keeps the choice in changedLocation.
        QVERIFY(!row->isChangeLocation);
        QVERIFY(row->changedLocation.isEmpty());
    }

    void cancelledFolderChoiceChangesNothing()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        parse(row, success({audio("128k")}, {}));
        // An empty path is how the chooser reports that the user cancelled. Neither the location
        // nor the label may change, and the comparison of the whole event list shows that nothing
        // was logged.
        FolderChooser::setFolderAnswer([](QWidget *, const QString &, const QString &) { return QString(); });
        const QString location = StoragePath::Instance()->path(false);
        const QString label = part<QLabel>(row, "searchItemPathLabel")->text();
        const QStringList events = analyticsEvents();
        QTest::mouseClick(part<QPushButton>(row, "searchItemChangeBtn"), Qt::LeftButton);
        QCOMPARE(StoragePath::Instance()->path(false), location);
        QCOMPARE(part<QLabel>(row, "searchItemPathLabel")->text(), label);
        QCOMPARE(analyticsEvents(), events);
        QVERIFY(!row->isChangeLocation);
    }

    // A new search releases the row while the folder dialog is open: the
    // choice still becomes the save location, the row is not touched.
    void rowReleasedDuringTheFolderDialog()
    {
        Rows rows({hit("a")});
        SearchListItemWd *row = rows.row(0);
        row->initUiDetail();
        const QString chosen = m_folders.path() + QStringLiteral("/released");
        QVERIFY(QDir().mkpath(chosen));
        // Turns null when the row is destroyed. The plain pointer is dangling from then on and
        // must not be used after the slot returns.
        QPointer<SearchListItemWd> watched(row);
        // The row is deleted while its own slot is still running and waiting for this answer. Once
        // the chooser returns, the slot may use the chosen path but no member of the row.
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) {
            rows.tab->removeItem(false);
            flushDeferredDeletions();
            return chosen;
        });
        // Called directly, not by a mouse click, so the button that dies with the row is not in
        // the middle of handling an event.
        row->onSearchItemChangeBtnClicked();
        QVERIFY(!watched);
        QCOMPARE(StoragePath::Instance()->path(false), chosen + QLatin1Char('/'));
    }

    void postRowChangeChoosesTheFolder()
    {
        SearchPageFixture page(Search::SiteInstagram);
        SearchCache *tab = page.addTab(QStringLiteral("Posts"));
        page.cacheHits(tab, {QJsonObject{{"title", "post"}, {"url", "https://www.instagram.com/p/1"}, {"bit", 2}}},
                       QStringLiteral("Posts"));
        page.fillWindow(tab, insRowKind());
        auto *row = static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        const QString chosen = m_folders.path() + QStringLiteral("/posts");
        QVERIFY(QDir().mkpath(chosen));
        QString caption;
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &title, const QString &) {
            caption = title;
            return chosen;
        });
        row->onSearchItemChangeBtnClicked();
        QCOMPARE(caption, QStringLiteral("Change saved Folder"));
        QCOMPARE(row->changedLocation, chosen + QLatin1Char('/'));
        QCOMPARE(row->detailUi->searchItemPathLabel->text(), chosen + QLatin1Char('/'));
    }

    // ---- the post row's pre-parsed list ------------------------------------

    void postRowList_data()
    {
        QTest::addColumn<QList<bool>>("hd");
        QTest::addColumn<int>("checked");
        // The checked line is the first one that is not HD: index 1 for true, false, false and
        // index 0 when the first is already not HD. If all are HD it is the last one, and with no
        // entries there is none.
        QTest::newRow("true, false, false") << QList<bool>{true, false, false} << 1;
        QTest::newRow("all true") << QList<bool>{true, true, true} << 2;
        QTest::newRow("false first") << QList<bool>{false, true} << 0;
        QTest::newRow("none") << QList<bool>{} << -1;
    }

    void postRowList()
    {
        QFETCH(QList<bool>, hd);
        QFETCH(int, checked);
        QJsonArray entries;
        for (int i = 0; i < hd.size(); ++i) {
            QJsonObject entry = video(QStringLiteral("%1p").arg(480 + i), hd.at(i));
            // The entries have no sound of their own, so their audio link must reach the lines.
            // They carry a standby link as well, but post rows do not take it over: bkUrls stays
            // empty, unlike in videoLinesCarryTheirLinks().
            entry.insert("audio_exist", false);
            entry.insert("orgin_audio_url", "http://a/x");
            entry.insert("standby_items", QJsonArray{QJsonObject{{"url", "u"}}});
            entries.append(entry);
        }
        SearchPageFixture page(Search::SiteInstagram);
        SearchCache *tab = page.addTab(QStringLiteral("Posts"));
        page.cacheHits(tab,
                       {QJsonObject{{"title", "post"},
                                    {"url", "https://www.instagram.com/p/1"},
                                    {"bit", 2},
                                    {"isParsed", true},
                                    {"download_info", QJsonObject{{"videos", entries}}}}},
                       QStringLiteral("Posts"));
        page.fillWindow(tab, insRowKind());
        auto *row = static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        QCOMPARE(row->downloadInfo, entries);
        // Each line takes 30 and the rest of the panel 90, so three entries give 180 and an empty
        // list gives 90. No click is needed, because the record came already parsed.
        QCOMPARE(row->detailHeight, 30 * int(hd.size()) + 90);
        const QList<SearchListItemQualityWd *> lines =
            row->detailUi->qualityWd->findChildren<SearchListItemQualityWd *>();
        QCOMPARE(lines.size(), hd.size());
        // An empty list makes no scroll area at all, rather than an empty one.
        QCOMPARE(row->detailUi->qualityWd->findChildren<QScrollArea *>().size(), hd.isEmpty() ? 0 : 1);
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i]->getButton()->isChecked(), i == checked);
            QCOMPARE(lines[i]->type, 2);
            QCOMPARE(lines[i]->getOrginAudioUrl(), QStringLiteral("http://a/x"));
            QCOMPARE(lines[i]->bkUrls, QString());
        }
        QCOMPARE(row->qualityGroup->buttons().size(), hd.size());
    }

    void postRowStopParse()
    {
        SearchPageFixture page(Search::SiteInstagram);
        SearchCache *tab = page.addTab(QStringLiteral("Posts"));
        page.cacheHits(tab, {QJsonObject{{"title", "post"}, {"bit", 2}}}, QStringLiteral("Posts"));
        page.fillWindow(tab, insRowKind());
        auto *row = static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        // Parsing display and Cancel text are set by hand, without a library call, so the test
        // looks at stopParse() alone: it must close the display and put the Download text back.
        row->showParsing(true);
        row->findChild<QLabel *>(QStringLiteral("downloadBtnTitle"))->setText(QStringLiteral("Cancel"));
        row->stopParse();
        QVERIFY(row->isDetailShowNone());
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("downloadBtnTitle"))->text(), QStringLiteral("Download"));
    }

    // ---- the parse-download tip ----------------------------------------------

    void parseDownloadTipOnTheThirdRowOnce()
    {
        Rows rows({hit("a"), hit("b"), hit("c"), hit("d")});
        // The tip belongs to a visible row, so this test shows the page and waits until the window
        // is really on the screen.
        rows.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows.page));
        Config *config = Config::Instance();
        // Sets the stored tip counter to zero, so that only the row's position decides. Rows 0, 1
        // and 3 must neither show the tip nor be marked as having shown it; the row with index 2
        // does both.
        config->setFirstShowParseDownloadTooltip(0);
        for (int index : {0, 1, 3}) {
            rows.row(index)->showParseDownloadTip();
            QVERIFY(!AutoCloseFloatTip::msgBoxParseDownloadTooltip);
            QVERIFY(!rows.row(index)->parseTipShown);
        }
        rows.row(2)->showParseDownloadTip();
        QVERIFY(AutoCloseFloatTip::msgBoxParseDownloadTooltip);
        QVERIFY(rows.row(2)->parseTipShown);
        // The first tip is closed and destroyed before the second attempt; otherwise the last
        // check could still see it and take it for a new one.
        AutoCloseFloatTip::closeParseDownloadToolTip();
        flushDeferredDeletions();
        // The row's own mark holds it back, whatever the tip's counter.
        config->setFirstShowParseDownloadTooltip(0);
        rows.row(2)->showParseDownloadTip();
        QVERIFY(!AutoCloseFloatTip::msgBoxParseDownloadTooltip);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated
// .moc file has to be included at the end; without it the meta-object code, and with it the list
// of test slots, would be missing.
SONGVANE_TEST_MAIN(TestSearchRowParse)
#include "tst_searchrowparse.moc"
