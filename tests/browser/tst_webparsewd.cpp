// The site browser's parse panel with the scriptable fake of the download
// library: parse answers fed through the wrapper's signal, the log-in
// hand-over and its replay through the cookie store, the quality columns and
// their default row per brand, the subtitle chooser, the thumbnail, the save
// folder, the requests the Download button hands to the download model
// (recorded at the model's request tap), bad answers, and the quality area
// after many parses.
#include "browser/CookiesManage.h"
#include "browser/WebParseWd.h"
#include "core/Config.h"
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/SearchListItemAudioWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemVideoWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/IconDropdown.h"
#include "widgets/ModalAnswer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// ---- parse-answer fixtures ---------------------------------------------------

QJsonObject video(const QString &note, const QString &link, bool audioExist = true,
                  const QString &audioLink = QString(), const QString &ext = QStringLiteral("mp4"))
{
    // Only the exact note "1080p" sets hd; "720p" or "best" leave it false. The separate audio
    // link is written even when it is empty, and its key keeps the spelling orgin_audio_url, which
    // badInput() uses too when it builds entries by hand.
    return QJsonObject{{"ext", ext},         {"fileSize", "12.5MB"},       {"formatNote", note},
                       {"url", link},        {"hd", note == "1080p"},      {"audio_exist", audioExist},
                       {"orgin_audio_url", audioLink}};
}

QJsonObject audio(const QString &note, const QString &link, const QString &ext = QStringLiteral("m4a"))
{
    return QJsonObject{{"ext", ext}, {"fileSize", "3.1MB"}, {"formatNote", note}, {"url", link}, {"hd", false}};
}

QJsonObject subtitle(const QString &abbr, const QString &name)
{
    return QJsonObject{{"abbr", abbr}, {"showname", name}, {"url", "https://subs.test/" + abbr + ".vtt"}};
}

// The info values are chosen for what the panel must do with them. The title carries outer blanks,
// a run of inner blanks and a newline, and has to come out as "Harbour Lights". The view count is
// text, which badInput() swaps for a number, and the thumbnail points at the local machine so that
// no outside host is asked. The meta object mixes a string with a number to show that both types
// survive.
QJsonObject data(const QJsonArray &videos, const QJsonArray &audios, const QJsonArray &images = {},
                 const QJsonArray &subtitles = {})
{
    return QJsonObject{{"videos", videos},
                       {"audios", audios},
                       {"images", images},
                       {"subtitles", subtitles},
                       {"info", QJsonObject{{"title", "  Harbour   Lights \n"},
                                            {"thumbnail", "http://127.0.0.1:9/thumb.jpg"},
                                            {"duration", "03:25"},
                                            {"view_count", "1234"},
                                            {"publishedAt", "2 days ago"}}},
                       {"meta", QJsonObject{{"artist", "Sample Band"}, {"track", 7}}}};
}

// Wraps the data in the envelope of a library answer. "0000" is the code with which the panel
// accepts the data; answers_data() passes "10005" to show that the same good data is refused under
// another code.
QString answer(const QJsonObject &data, const QString &error = QStringLiteral("0000"))
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", QJsonObject{{"error", error}}}, {"data", data}}).toJson());
}

const char kPage[] = "https://www.youtube.com/watch?v=harbour-lights";

// One call to the download model as the request tap saw it. The three members are the tap's
// arguments, stored unchanged: a plain download has batch and flag false, a fallback row's batch
// download has both true.
struct Request
{
    bool batch = false;
    QJsonObject body;
    bool flag = false;
};

// Names the visible blocks, joined by commas in the fixed order of the list, for example
// "mainBlock,detailBlock"; an empty string means that all four are hidden. It asks isHidden() and
// not isVisible(), because most tests never show the host window and isVisible() would then be
// false for every block. All four names must exist in the panel, since the lookup result is used
// without a null check.
QString viewOf(WebParseWd &panel)
{
    auto visible = [&panel](const char *name) { return !panel.findChild<QWidget *>(name)->isHidden(); };
    QStringList shown;
    for (const char *block : {"mainBlock", "loadingBlock", "retryBlock", "detailBlock"})
        if (visible(block))
            shown << QString::fromLatin1(block);
    return shown.join(QLatin1Char(','));
}

// The quality rows in the order they were laid out, column by column.
QList<SearchListItemQualityWd *> rowsOf(WebParseWd &panel)
{
    // Walks the layout and not findChildren(), so the result has the order on screen and leaves
    // out rows that have been taken out of the layout but not yet deleted. The video column sits
    // in a scroll area, so its rows are found in the layout of the inner widget. Column headers
    // fail the cast and are skipped.
    QList<SearchListItemQualityWd *> rows;
    QLayout *area = panel.findChild<QWidget *>("qualityWd")->layout();
    for (int i = 0; i < area->count(); ++i) {
        QWidget *column = area->itemAt(i)->widget();
        if (auto *scroll = qobject_cast<QScrollArea *>(column))
            column = scroll->widget();
        // A spacer or a nested layout has no widget of its own, and a scroll area may have no
        // content; both give null here.
        if (!column)
            continue;
        for (int j = 0; j < column->layout()->count(); ++j)
            if (auto *row = qobject_cast<SearchListItemQualityWd *>(column->layout()->itemAt(j)->widget()))
                rows << row;
    }
    return rows;
}

// "v" for the video column, "a" for the audio column, in layout order.
QString columnsOf(WebParseWd &panel)
{
    // The kind of a column is told by its container alone: a scroll area is the video column and
    // any other widget is the audio column. Items without a widget add no letter, so two columns
    // with the video on the left give "va".
    QString kinds;
    QLayout *area = panel.findChild<QWidget *>("qualityWd")->layout();
    for (int i = 0; i < area->count(); ++i) {
        QWidget *column = area->itemAt(i)->widget();
        if (qobject_cast<QScrollArea *>(column))
            kinds += QLatin1Char('v');
        else if (column)
            kinds += QLatin1Char('a');
    }
    return kinds;
}

// Relies on each button in the group being a direct child of its row, because the parent is cast
// without a check. The result is empty when nothing is checked, and also when the checked row has
// an empty quality, as one row in badInput() does.
QString checkedQuality(WebParseWd &panel)
{
    QAbstractButton *button = panel.qualityGroup->checkedButton();
    return button ? static_cast<SearchListItemQualityWd *>(button->parentWidget())->quality : QString();
}

// Takes the first row in layout order with this quality, which matters if two rows share one. It
// sets the checked state directly, so the button does not emit clicked(). QFAIL records the
// failure and returns from this helper only; the calling test carries on after it.
void check(WebParseWd &panel, const QString &quality)
{
    for (SearchListItemQualityWd *row : rowsOf(panel))
        if (row->quality == quality) {
            row->getButton()->setChecked(true);
            return;
        }
    QFAIL(qPrintable("no row " + quality));
}

// The list starts with "None" when the answer had subtitles and is empty when it had none;
// secondParse() relies on that difference.
QStringList chooserTexts(WebParseWd &panel)
{
    auto *chooser = panel.findChild<IconDropdown *>("subtitlesCombo");
    QStringList texts;
    for (int i = 0; i < chooser->count(); ++i)
        texts << chooser->itemText(i);
    return texts;
}

// The subtitle row's label (the column headers have a "label_2" of their own).
QLabel *subtitleLabel(WebParseWd &panel)
{
    return panel.findChild<QWidget *>("subtitleRow")->findChild<QLabel *>("label_2");
}

// The fill is needed because a QImage made from a size and a format starts with undefined pixels.
// The format has no alpha channel, so colours can be compared without blending.
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// A typical test builds a Host, calls setUrl() to get a call id from the fake library, emits the
// wrapper's signal with that id, and then reads the panel's widgets or the recorded requests. The
// hooks that init() installs stand between the panel and the outside world: they record requests
// and space checks and answer dialogs, so no test waits for a user.
class TestWebParseWd : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // Held by pointer so that its lifetime can be placed exactly: it is built after the fake
    // function table is set and destroyed before the table is withdrawn. Tests emit the parse
    // signal on this object.
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Replaced for each test. The old folder is deleted from disk together with its object, so a
    // path taken from it is good only within one test.
    std::unique_ptr<QTemporaryDir> m_location;
    QList<Request> m_requests;
    QStringList m_spaceChecks;
    bool m_enoughSpace = true;
    // Used for the disk warning only; other dialogs are accepted. Rejected lets the download go
    // on, while Accepted stops it and opens the settings page, as diskGate() shows.
    int m_diskAnswer = QDialog::Rejected;
    QStringList m_modals;  // class name and texts of every modal window
    // What the folder chooser returns. The empty string that init() sets stands for a cancelled
    // choice.
    QString m_folderAnswer;
    // The skin settings as they were after start-up. Tests that change jsInfo start from this copy
    // and are put back to it.
    QJsonObject m_savedInfo;

    // A panel inside a host window, as a browser tab holds it, with a parse
    // of the page under way.
    struct Host
    {
        // The window owns the panel as its child and deletes it, so the raw pointer is never freed
        // by hand. The window is declared first because the panel's constructor needs it as the
        // parent.
        QWidget window;
        WebParseWd *panel;
        Host() : panel(new WebParseWd(&window)) { window.resize(600, 800); }
    };

    // Answers the call the panel is waiting for, so setUrl() must come first to give it an id.
    // Callers look at the panel straight after this with no turn of the event loop, which means
    // they depend on the panel's slot running within the emit.
    void feed(WebParseWd &panel, const QJsonObject &answerData)
    {
        emit m_wrapper->sParseUtubedlUrl(panel.parseCallbackId, 200, answer(answerData), 0, 0);
    }

    // Starts from the saved settings each time, so nothing of an earlier brand remains and an
    // empty name keeps the saved appName. It is called before the Host is built, so the panel sees
    // the brand from its construction on.
    void setBrand(const QString &name, bool useMP4)
    {
        jsInfo = m_savedInfo;
        if (!name.isEmpty())
            jsInfo.insert(QStringLiteral("appName"), name);
        jsInfo.insert(QStringLiteral("useMP4"), useMP4);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // Taken after InitSkin(), so whatever that call leaves in jsInfo becomes the state each
        // test returns to.
        m_savedInfo = jsInfo;
        StoragePath::Instance()->setAnnounceDelay(0);
        fake.reset();
        // The fake table goes in before the wrapper is constructed, so the wrapper has no moment
        // with the real library behind it. The zero delays set around this keep the tests from
        // waiting for announcements and for the log-in replay.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        CookiesManage::Instance()->setReplayDelay(0);
    }

    // Takes things down in the reverse order of the set-up: the wrapper goes while the fake table
    // is still in place, and only then is the table replaced by null.
    void cleanupTestCase()
    {
        fake.reset();
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    // Puts back every piece of state that tests share: the settings, the fake's call list, the
    // storage location, the subtitle preference and the recording members. The lambdas installed
    // further down capture this object, and cleanup() takes them out again.
    void init()
    {
        jsInfo = m_savedInfo;
        fake.clearCalls();
        m_location = std::make_unique<QTemporaryDir>();
        QVERIFY(m_location->isValid());
        // Makes the fresh folder the current location, so StoragePath's path(false) and the
        // panel's path label refer to a place the test may write to.
        StoragePath::Instance()->useLocationAndGetId(m_location->path());
        Config::Instance()->setSearchSubtitleLanguage(QString());
        m_requests.clear();
        m_spaceChecks.clear();
        m_modals.clear();
        m_enoughSpace = true;
        m_diskAnswer = QDialog::Rejected;
        m_folderAnswer.clear();
        DataManage::setRequestTap([this](bool batch, const QJsonObject &body, bool flag) {
            m_requests << Request{batch, body, flag};
            return true;
        });
        // Keeps the path that was asked about, so a test can tell which folder was checked and how
        // often, and answers from m_enoughSpace in place of the real disk.
        set_free_space_check([this](const QString &path) {
            m_spaceChecks << path;
            return m_enoughSpace;
        });
        FolderChooser::setFolderAnswer([this](QWidget *, const QString &, const QString &) { return m_folderAnswer; });
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            // Each dialog becomes one string with the class name first and the non-empty label
            // texts after it, separated by bars. quickDownload() can therefore test for the prefix
            // "AutoCloseFailedBox|" and then look for the message in the rest.
            QStringList texts{QString::fromLatin1(dialog->metaObject()->className())};
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts << label->text();
            m_modals << texts.join(QLatin1Char('|'));
            dialog->done(qobject_cast<DiskFullDialog *>(dialog) ? m_diskAnswer : QDialog::Accepted);
        });
    }

    // Qt Test calls this after a failed test too, so a test that returns early at a failed check
    // does not leave its brand or hooks to the next one.
    void cleanup()
    {
        jsInfo = m_savedInfo;
        DataManage::setRequestTap({});
        set_free_space_check({});
        FolderChooser::setFolderAnswer({});
        ModalAnswer::setAnswerer({});
        // Objects passed to deleteLater() are normally deleted by a running event loop, and many
        // tests never run one. Sending the deferred deletes here keeps old widgets from piling up
        // over the run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fake.waitIdle());
    }

    // ---- answers --------------------------------------------------------------

    void startsAParse()
    {
        Host host;
        host.panel->hide();  // as the browser tab builds it
        QCOMPARE(viewOf(*host.panel), QStringLiteral("loadingBlock"));
        host.panel->setUrl(QString::fromLatin1(kPage));
        // isVisibleTo() asks whether the panel would be seen if the window were shown. That is the
        // right question here, because the window stays hidden.
        QVERIFY(host.panel->isVisibleTo(&host.window));
        QCOMPARE(fake.count("parseUtubedlUrl"), 1);
        QCOMPARE(fake.calls("parseUtubedlUrl").first().text(0), QByteArray(kPage));
        QCOMPARE(host.panel->parseCallbackId, fake.calls("parseUtubedlUrl").first().id);
        QVERIFY(host.panel->parsing);

        // The same page again neither parses nor shows the panel.
        host.panel->hide();
        host.panel->setUrl(QString::fromLatin1(kPage));
        QCOMPARE(fake.count("parseUtubedlUrl"), 1);
        QVERIFY(host.panel->isHidden());
    }

    // idOffset is added to the panel's call id, so 1 makes the answer belong to somebody else.
    // view is the expected result of viewOf(). forgotten says whether the panel drops its call id
    // to -1, which happens for an HTTP failure but not for a bad body that came with code 200.
    void answers_data()
    {
        QTest::addColumn<int>("idOffset");
        QTest::addColumn<int>("httpcode");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("forgotten");
        const QJsonObject good = data({video("720p", "https://media.test/v720")}, {});
        QTest::newRow("another call id") << 1 << 200 << answer(good) << "loadingBlock" << false;
        QTest::newRow("not HTTP 200") << 0 << 500 << answer(good) << "retryBlock" << true;
        QTest::newRow("not JSON") << 0 << 200 << "<html>" << "retryBlock" << false;
        QTest::newRow("a JSON array") << 0 << 200 << "[1, 2]" << "retryBlock" << false;
        QTest::newRow("another code") << 0 << 200 << answer(good, "10005") << "retryBlock" << false;
        QTest::newRow("all lists empty") << 0 << 200 << answer(data({}, {})) << "retryBlock" << false;
        QTest::newRow("no data at all") << 0 << 200 << "{\"code\": {\"error\": \"0000\"}}" << "retryBlock" << false;
        QTest::newRow("an answer") << 0 << 200 << answer(good) << "mainBlock,detailBlock" << false;
        // One image is enough to count as content, even though it gives no quality row of its own;
        // defaultRow_data() shows the fallback rows that appear in this case.
        QTest::newRow("only images") << 0 << 200 << answer(data({}, {}, {QJsonObject{{"url", "x"}}}))
                                     << "mainBlock,detailBlock" << false;
    }

    void answers()
    {
        QFETCH(int, idOffset);
        QFETCH(int, httpcode);
        QFETCH(QString, response);
        QFETCH(QString, view);
        QFETCH(bool, forgotten);
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        const int id = host.panel->parseCallbackId;
        emit m_wrapper->sParseUtubedlUrl(id + idOffset, httpcode, response, 0, 0);
        QCOMPARE(viewOf(*host.panel), view);
        QCOMPARE(host.panel->parseCallbackId, forgotten ? -1 : id);
        const bool failed = view == QLatin1String("retryBlock");
        QCOMPARE(host.panel->failed, failed);
        // Only an answer with a foreign id leaves the parse running. Any answer under the panel's
        // own id ends it, whether it succeeded or failed.
        QCOMPARE(host.panel->parsing, idOffset != 0);
        if (!failed)
            return;
        QCOMPARE(host.panel->findChild<QLabel *>("label_8")->text(), QStringLiteral("Parsing failed"));
        QCOMPARE(host.panel->findChild<QLabel *>("label_7")->text(), QStringLiteral("Please try again later."));
        QCOMPARE(host.panel->findChild<QLabel *>("mp3BtnIcon_3")->text(), QStringLiteral("Retry"));

        // Retry parses the same page again.
        host.panel->findChild<QPushButton *>("searchItemRetryBtn")->click();
        // The count is two because the first call came from setUrl(). The URL was remembered by
        // the panel, since nothing hands it over again, and the retry runs under a new call id.
        QCOMPARE(fake.count("parseUtubedlUrl"), 2);
        QCOMPARE(fake.calls("parseUtubedlUrl").last().text(0), QByteArray(kPage));
        QCOMPARE(host.panel->parseCallbackId, fake.calls("parseUtubedlUrl").last().id);
        QCOMPARE(viewOf(*host.panel), QStringLiteral("loadingBlock"));
        QVERIFY(!host.panel->failed);
    }

    void stopParseDropsLateAnswers()
    {
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        const int id = host.panel->parseCallbackId;
        host.panel->stopParse();
        QCOMPARE(host.panel->parseCallbackId, -1);
        emit m_wrapper->sParseUtubedlUrl(id, 200, answer(data({video("720p", "v")}, {})), 0, 0);
        // After stopParse() all four blocks are hidden, and the late answer must not bring any of
        // them back. The id was saved beforehand because stopParse() resets the panel's own copy
        // to -1.
        QCOMPARE(viewOf(*host.panel), QString());
        QVERIFY(!host.panel->parsed);
    }

    // A site that wants a log-in: the panel hands the parse to the cookie
    // store, stays loading, follows the id of the repeated parse, and fills
    // with its answer. The replay runs through the store and the wrapper.
    void logInHandOver_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("10003") << "10003";
        QTest::newRow("100032") << "100032";
    }

    void logInHandOver()
    {
        QFETCH(QString, code);
        // The error code is part of the host name, so each data row works on a site of its own.
        // The cookie store is a single instance for the whole run, and a shared host would carry
        // the first row's log-in into the second.
        const QString host = QStringLiteral("login-%1.test").arg(code);
        const QString source = QStringLiteral("https://www.%1/watch?v=members").arg(host);
        const QString redirect = QStringLiteral("https://accounts.%1/signin").arg(host);
        CookiesManage *store = CookiesManage::Instance();
        QSignalSpy login(store, &CookiesManage::toWebLogin);
        Host panelHost;
        WebParseWd &panel = *panelHost.panel;
        panel.setUrl(source);
        const int oldId = panel.parseCallbackId;
        const QJsonObject needLogin{{"code", QJsonObject{{"error", code}, {"redirect_url", redirect}, {"source_url", source}}}};
        // The trailing 3 and 7 are passed only to be recognised later: the store keeps them as the
        // text "3;7" in the pending operation.
        emit m_wrapper->sParseUtubedlUrl(oldId, 200, QString::fromUtf8(QJsonDocument(needLogin).toJson()), 3, 7);

        QCOMPARE(login.count(), 1);
        QCOMPARE(login.first().first().toString(), redirect);
        const CookiesManage::PendingOperation pending = store->getCookieInfo(source)->operation();
        QCOMPARE(pending.op, CookiesManage::OpWebParse);
        QCOMPARE(pending.param, QStringLiteral("3;7"));
        QCOMPARE(pending.webUrl, source);
        QCOMPARE(pending.oldCallbackId, oldId);
        QCOMPARE(viewOf(panel), QStringLiteral("loadingBlock"));
        QCOMPARE(panel.parseCallbackId, oldId);
        QVERIFY(panel.parsing);

        // The user logs in; the next finished load replays the parse.
        fake.setHandler("isLoginCookiesTagMatched", [](const FakeQuarrioCall &call) {
            return call.text(1) == "SID" ? 1 : 0;
        });
        store->getCookieInfo(source)->pushCookies(QStringLiteral("SID"), QStringLiteral("logged-in"));
        // Forgets the first parse, so that the count of one below can only be the replay. The wait
        // is a QTRY_COMPARE because the replay may need turns of the event loop even with a delay
        // of zero.
        fake.clearCalls();
        store->onDownloadComplete(source);
        QTRY_COMPARE(fake.count("parseUtubedlUrl"), 1);
        fake.setHandler("isLoginCookiesTagMatched", {});
        const FakeQuarrioCall repeated = fake.calls("parseUtubedlUrl").first();
        QCOMPARE(repeated.text(0), source.toUtf8());
        QCOMPARE(repeated.text(1), QByteArray("SID=logged-in"));
        // The panel has already moved to the id of the repeated call before any answer arrives.
        // Without that step it would ignore the answer it is waiting for, as it does with the old
        // id's answer below.
        QCOMPARE(panel.parseCallbackId, repeated.id);
        QVERIFY(repeated.id != oldId);

        // The old id's late answer is not taken; the repeated one is.
        emit m_wrapper->sParseUtubedlUrl(oldId, 200, answer(data({video("720p", "old")}, {})), 3, 7);
        QCOMPARE(viewOf(panel), QStringLiteral("loadingBlock"));
        emit m_wrapper->sParseUtubedlUrl(repeated.id, 200, answer(data({video("1080p", "new")}, {})), 3, 7);
        QCOMPARE(viewOf(panel), QStringLiteral("mainBlock,detailBlock"));
        QVERIFY(panel.parsed);
        QCOMPARE(rowsOf(panel).size(), 3);  // 320k, 128k and 1080p

        // An id change for another asker leaves the panel alone.
        panel.onResetParseCallbackIdChange(99, oldId);
        QCOMPARE(panel.parseCallbackId, repeated.id);
    }

    // ---- the answer -------------------------------------------------------------

    void shownAnswer()
    {
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {audio("160k", "a")}));
        QCOMPARE(host.panel->title, QStringLiteral("Harbour Lights"));
        QCOMPARE(host.panel->findChild<QLabel *>("searchItemTitle")->text(), QStringLiteral("Harbour Lights"));
        QCOMPARE(host.panel->duration, QStringLiteral("03:25"));
        QCOMPARE(host.panel->findChild<QLabel *>("searchItemDuration")->text(), QStringLiteral("03:25"));
        QCOMPARE(host.panel->findChild<QLabel *>("searchViewsLabel")->text(), QStringLiteral("1234 views - 2 days ago"));
        QCOMPARE(host.panel->thumbnail, QStringLiteral("http://127.0.0.1:9/thumb.jpg"));
        // The panel keeps meta as JSON text. Parsing it back before comparing makes the check
        // independent of key order and white space.
        QCOMPARE(QJsonDocument::fromJson(host.panel->meta.toUtf8()).object(),
                 (QJsonObject{{"artist", "Sample Band"}, {"track", 7}}));
        QCOMPARE(host.panel->findChild<QLabel *>("searchItemPathLabel")->text(),
                 StoragePath::Instance()->path(false));
    }

    // Without a brand the audio column is on the left and its first row is checked, so 160k is the
    // default when the answer has audios. useMP4 moves the default to the first video row, 1080p.
    // For the two brands named here the video column is on the left and its first row is the
    // default. An answer without audios gets the fallback rows 320k and 128k in all of these
    // cases.
    void defaultRow_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<bool>("useMP4");
        QTest::addColumn<QJsonObject>("answerData");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("checked");
        const QJsonArray videos{video("1080p", "v1080"), video("720p", "v720")};
        const QJsonArray audios{audio("160k", "a160"), audio("128k", "a128")};
        const QJsonArray images{QJsonObject{{"url", "https://img.test/1.jpg"}}};
        QTest::newRow("no audios") << "" << false << data(videos, {}) << "av"
                                   << QStringList{"320k", "128k", "1080p", "720p"} << "320k";
        QTest::newRow("only images") << "" << false << data({}, {}, images) << "a" << QStringList{"320k", "128k"}
                                     << "320k";
        QTest::newRow("audios first") << "" << false << data(videos, audios) << "av"
                                      << QStringList{"160k", "128k", "1080p", "720p"} << "160k";
        QTest::newRow("useMP4: first video") << "" << true << data(videos, audios) << "av"
                                             << QStringList{"160k", "128k", "1080p", "720p"} << "1080p";
        // With useMP4 the default should be a video, but there is none here; the choice falls on
        // the last audio row, 128k, and not on the first.
        QTest::newRow("useMP4, only images: last audio row") << "" << true << data({}, {}, images) << "a"
                                                              << QStringList{"320k", "128k"} << "128k";
        QTest::newRow("Quistal") << "Quistal" << false << data(videos, audios) << "va"
                                 << QStringList{"1080p", "720p", "160k", "128k"} << "1080p";
        QTest::newRow("Zorvik") << "Zorvik" << false << data(videos, {}) << "va"
                                << QStringList{"1080p", "720p", "320k", "128k"} << "1080p";
    }

    void defaultRow()
    {
        QFETCH(QString, brand);
        QFETCH(bool, useMP4);
        QFETCH(QJsonObject, answerData);
        QFETCH(QString, columns);
        QFETCH(QStringList, rows);
        QFETCH(QString, checked);
        setBrand(brand, useMP4);
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, answerData);
        QCOMPARE(columnsOf(*host.panel), columns);
        QStringList shown;
        for (SearchListItemQualityWd *row : rowsOf(*host.panel))
            shown << row->quality;
        QCOMPARE(shown, rows);
        QCOMPARE(checkedQuality(*host.panel), checked);
        // Equal sizes show that each row shown has put exactly one button in the group.
        QCOMPARE(host.panel->qualityGroup->buttons().size(), rows.size());
        // The headers.
        QCOMPARE(host.panel->findChildren<SearchListItemAudioWd *>().size(), 1);
        QCOMPARE(host.panel->findChildren<SearchListItemVideoWd *>().size(), columns.contains('v') ? 1 : 0);
        if (answerData.value("audios").toArray().isEmpty()) {
            const QList<SearchListItemQualityWd *> all = rowsOf(*host.panel);
            for (SearchListItemQualityWd *row : all) {
                // Only rows of type 1 are looked at. As the answer gave no audio link, such a row
                // has an empty URL and a fixed mp3 format; the page address is what gets
                // downloaded for it.
                if (row->type != 1)
                    continue;
                QCOMPARE(row->getUrl(), QString());
                QCOMPARE(row->getFormat(), QStringLiteral("mp3"));
            }
        }
    }

    // ---- subtitles ----------------------------------------------------------------

    void subtitles_data()
    {
        // Two rules are tested together. For the order, the first entry whose shown name is
        // "english" in any case moves to the front, right behind "None". For the selection, an
        // exact "None" wins, then an abbreviation equal to the preference in any case, then "en",
        // and then the first real entry.
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("current");
        const QJsonArray three{subtitle("de", "Deutsch"), subtitle("en", "english"), subtitle("fr", "Français")};
        const QStringList sorted{"None", "english", "Deutsch", "Français"};
        QTest::newRow("english moves first") << "fr" << three << sorted << "Français";
        QTest::newRow("preference None") << "None" << three << sorted << "None";
        // The word None is compared with its case. Written as "none" it is taken for an unknown
        // abbreviation, and the choice falls through to "en".
        QTest::newRow("preference none is no None") << "none" << three << sorted << "english";
        QTest::newRow("empty preference: en") << "" << three << sorted << "english";
        QTest::newRow("abbr ignores case") << "DE" << three << sorted << "Deutsch";
        QTest::newRow("unknown preference, no en: first")
            << "ja" << QJsonArray{subtitle("de", "Deutsch"), subtitle("fr", "Français")}
            << QStringList{"None", "Deutsch", "Français"} << "Deutsch";
        // The name "Englisch" is not "english", so the entry stays in second place. Its
        // abbreviation still matches the "en" fallback without regard to case, so it is selected
        // where it stands.
        QTest::newRow("EN abbr") << "" << QJsonArray{subtitle("de", "Deutsch"), subtitle("EN", "Englisch")}
                                 << QStringList{"None", "Deutsch", "Englisch"} << "Englisch";
        // Only one entry is moved. From es, en, en-GB the middle one goes to the front and the
        // other two keep their order, although "ENGLISH" would match by name as well.
        QTest::newRow("a second English keeps its place")
            << "" << QJsonArray{subtitle("es", "Español"), subtitle("en", "English"), subtitle("en-GB", "ENGLISH")}
            << QStringList{"None", "English", "Español", "ENGLISH"} << "English";
    }

    void subtitles()
    {
        QFETCH(QString, preference);
        QFETCH(QJsonArray, entries);
        QFETCH(QStringList, offered);
        QFETCH(QString, current);
        Config::Instance()->setSearchSubtitleLanguage(preference);
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}, {}, entries));
        QCOMPARE(chooserTexts(*host.panel), offered);
        auto *chooser = host.panel->findChild<IconDropdown *>("subtitlesCombo");
        QCOMPARE(chooser->currentText(), current);
        QVERIFY(!chooser->isHidden());
        QVERIFY(!subtitleLabel(*host.panel)->isHidden());
        QCOMPARE(chooser->itemData(0).toString(), QStringLiteral("None"));
        // The chooser has "None" at index 0, so entry i belongs to subtitles[i - 1]. The match
        // holds only if the panel's own list is reordered together with the chooser. Each item
        // carries the abbreviation in its default data role and the link under role 1234.
        for (int i = 1; i < chooser->count(); ++i) {
            const QJsonObject entry = host.panel->subtitles.at(i - 1).toObject();
            QCOMPARE(chooser->itemText(i), entry.value("showname").toString());
            QCOMPARE(chooser->itemData(i).toString(), entry.value("abbr").toString());
            QCOMPARE(chooser->itemData(i, 1234).toString(), entry.value("url").toString());
        }
    }

    // A second page in the same panel shows only its own rows and entries;
    // one without subtitles hides the chooser and its label.
    void secondParse()
    {
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("1080p", "v1"), video("720p", "v2")}, {audio("160k", "a")}, {},
                               {subtitle("en", "English"), subtitle("de", "Deutsch")}));
        host.panel->setUrl(QStringLiteral("https://www.youtube.com/watch?v=second"));
        QCOMPARE(viewOf(*host.panel), QStringLiteral("loadingBlock"));
        feed(*host.panel, data({video("480p", "v3")}, {}, {}, {subtitle("fr", "Français")}));
        QStringList shown;
        for (SearchListItemQualityWd *row : rowsOf(*host.panel))
            shown << row->quality;
        QCOMPARE(shown, (QStringList{"320k", "128k", "480p"}));
        QCOMPARE(chooserTexts(*host.panel), (QStringList{"None", "Français"}));

        host.panel->setUrl(QStringLiteral("https://www.youtube.com/watch?v=third"));
        // Neither the rows nor the chooser entries of the second page may remain. As this answer
        // has no subtitles, even the "None" entry goes away and the whole choice is hidden.
        feed(*host.panel, data({video("360p", "v4")}, {}));
        QCOMPARE(chooserTexts(*host.panel), QStringList());
        QVERIFY(host.panel->findChild<IconDropdown *>("subtitlesCombo")->isHidden());
        QVERIFY(subtitleLabel(*host.panel)->isHidden());
        QCOMPARE(host.panel->subtitles, QJsonArray());
    }

    // Every parse used to leave the previous columns behind with their
    // buttons in the group: the group and the panel's widgets grew with each
    // parse, and Download walked buttons of rows no longer shown.
    void manyParsesKeepOnlyTheCurrentRows()
    {
        Host host;
        // A value of -1 means that there is nothing to compare with yet. The first pass only
        // stores its widget count, and each later pass must find the same number.
        int children = -1;
        for (int i = 0; i < 30; ++i) {
            host.panel->setUrl(QStringLiteral("https://www.youtube.com/watch?v=page-%1").arg(i));
            feed(*host.panel, data({video("1080p", "v1"), video("720p", QString("v%1").arg(i))},
                                   {audio("160k", "a")}));
            // The old columns must really be gone before the widgets are counted, and without an
            // event loop only this call deletes what was passed to deleteLater(). The three
            // buttons expected below are 1080p, 720p and 160k.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(host.panel->qualityGroup->buttons().size(), 3);
            for (QAbstractButton *button : host.panel->qualityGroup->buttons())
                QVERIFY(rowsOf(*host.panel).contains(static_cast<SearchListItemQualityWd *>(button->parentWidget())));
            const int now = host.panel->findChildren<QWidget *>().size();
            if (children >= 0)
                QCOMPARE(now, children);
            children = now;
        }
        // Download takes the row shown, not one of an earlier answer.
        check(*host.panel, "720p");
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.first().body["downloadInfo"].toObject()["video"].toObject()["link"].toString(),
                 QStringLiteral("v29"));
    }

    // ---- thumbnail -----------------------------------------------------------------

    void thumbnail_data()
    {
        // The label is 160 by 90 pixels, and narrower pictures are centred. A width of 90 leaves
        // 70 columns, 35 on each side, so the picture covers columns 35 to 124. A width of 45
        // leaves 115; half of that is rounded down to 57, so it covers 57 to 101. A picture of
        // 16:9 or wider fills columns 0 to 159.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("left");   // first column of the picture
        QTest::addColumn<int>("right");  // last column of the picture
        QTest::newRow("16:9") << QSize(1280, 720) << 0 << 159;
        QTest::newRow("square") << QSize(90, 90) << 35 << 124;
        QTest::newRow("portrait") << QSize(45, 90) << 57 << 101;
        QTest::newRow("wider than 16:9") << QSize(400, 90) << 0 << 159;
    }

    void thumbnail()
    {
        QFETCH(QSize, picture);
        QFETCH(int, left);
        QFETCH(int, right);
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}));
        QImage image = solid(picture, QColor(200, 30, 30));
        // Multiplying crosswise compares with 16:9 without rounding. 1280 by 720 gives 11520 on
        // both sides and is not wide; 400 by 90 gives 3600 against 1440 and is. The green band
        // covers columns 198 to 201. Cutting 120 columns from each side moves it to 78 to 81,
        // which includes the sampled column 80.
        if (picture.width() * 9 > picture.height() * 16) {
            // Wide: the middle is green, so a cut on both sides shows it
            // in the middle of the 160 pixels.
            QPainter painter(&image);
            painter.fillRect(QRect(picture.width() / 2 - 2, 0, 4, picture.height()), QColor(0, 200, 0));
        }
        auto *label = host.panel->findChild<QLabel *>("searchItemSnapshot");
        // Saved before any picture arrives, so the two ignored signals can be shown to leave the
        // label exactly as it was.
        const QImage placeholder = label->pixmap(Qt::ReturnByValue).toImage();
        // Another request's picture and a null picture change nothing.
        emit Search::Instance()->sUpdateImage(host.panel->thumbnailRequestId + 1, image);
        emit Search::Instance()->sUpdateImage(host.panel->thumbnailRequestId, QImage());
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), placeholder);

        emit Search::Instance()->sUpdateImage(host.panel->thumbnailRequestId, image);
        const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.size(), QSize(160, 90));
        // The grey that fills the space beside a narrow picture. The columns just outside the
        // picture must have it, which together with the edge columns pins the position to the
        // pixel. A picture that reaches the edge has no such column to sample.
        const QColor ground(0xF7, 0xF7, 0xF7);
        if (left > 0)
            QCOMPARE(shown.pixelColor(left - 1, 45), ground);
        if (right < 159)
            QCOMPARE(shown.pixelColor(right + 1, 45), ground);
        QCOMPARE(shown.pixelColor(left, 45).red(), 200);
        QCOMPARE(shown.pixelColor(right, 45).red(), 200);
        if (picture.width() * 9 > picture.height() * 16)
            QCOMPARE(shown.pixelColor(80, 45).green(), 200);
    }

    // The player bars, built at start-up after the first tab's panel, take
    // the thumbnail signal from every receiver connected before them.
    void panelBuiltBeforeThePlayerBars()
    {
        Host host;
        // Cuts every receiver from the signal, including the panel that has just been built. The
        // picture can arrive below only if the panel connects again during the parse, so a
        // connection made in the constructor alone would fail this test.
        QObject::disconnect(Search::Instance(), &Search::sUpdateImage, nullptr, nullptr);
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}));
        emit Search::Instance()->sUpdateImage(host.panel->thumbnailRequestId, solid(QSize(160, 90), Qt::green));
        const QImage shown =
            host.panel->findChild<QLabel *>("searchItemSnapshot")->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.pixelColor(80, 45), QColor(Qt::green));
    }

    // ---- requests ------------------------------------------------------------------

    void downloadRequest_data()
    {
        // The bit value tells what a download consists of: 1 is audio alone, 2 is a video that has
        // its own sound, and 3 is a video with a separate audio link. The quality is the number at
        // the front of the note, so "1080p" becomes 1080, and the separate audio of a video is
        // sent with quality 0.
        QTest::addColumn<QJsonObject>("answerData");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QJsonObject>("downloadInfo");
        const QJsonObject meta{{"artist", "Sample Band"}, {"track", 7}};
        QTest::newRow("1080p with a separate audio")
            << data({video("1080p", "https://media.test/v1080", false, "https://media.test/a0")}, {}) << "1080p"
            << "mp4"
            << QJsonObject{{"video", QJsonObject{{"link", "https://media.test/v1080"}, {"quality", 1080}}},
                           {"audio", QJsonObject{{"link", "https://media.test/a0"}, {"quality", 0}}},
                           {"bit", 3},
                           {"meta", meta}};
        // The answer offers an audio link here too, but audio_exist is true, so the link is
        // dropped and the request has no audio part.
        QTest::newRow("720p with its sound")
            << data({video("720p", "https://media.test/v720", true, "https://media.test/ignored")}, {}) << "720p"
            << "mp4"
            << QJsonObject{{"video", QJsonObject{{"link", "https://media.test/v720"}, {"quality", 720}}},
                           {"bit", 2},
                           {"meta", meta}};
        QTest::newRow("160k in m4a") << data({}, {audio("160k", "https://media.test/a160", "m4a")}) << "160k"
                                     << "m4a"
                                     << QJsonObject{{"audio", QJsonObject{{"link", "https://media.test/a160"},
                                                                          {"quality", 160}}},
                                                    {"bit", 1},
                                                    {"meta", meta}};
        // m4a is kept as the target format, while webm audio is requested as mp3.
        QTest::newRow("128k in webm is mp3") << data({}, {audio("128k", "https://media.test/a128", "webm")})
                                             << "128k" << "mp3"
                                             << QJsonObject{{"audio", QJsonObject{{"link", "https://media.test/a128"},
                                                                                  {"quality", 128}}},
                                                            {"bit", 1},
                                                            {"meta", meta}};
    }

    void downloadRequest()
    {
        QFETCH(QJsonObject, answerData);
        QFETCH(QString, quality);
        QFETCH(QString, ext);
        QFETCH(QJsonObject, downloadInfo);
        Config::Instance()->setSearchSubtitleLanguage(QStringLiteral("de"));
        Host host;
        QSignalSpy hidden(host.panel, &WebParseWd::sHideWd);
        host.panel->setUrl(QString::fromLatin1(kPage));
        // The subtitles are added to a copy here, so the data rows need only describe media. With
        // the preference "de" the chooser starts on Deutsch, whose link is expected in the
        // request.
        QJsonObject withSubtitles = answerData;
        withSubtitles["subtitles"] = QJsonArray{subtitle("en", "English"), subtitle("de", "Deutsch")};
        feed(*host.panel, withSubtitles);
        // The size reaches the request as the number 2048, although it is set as text. badInput()
        // shows that text which is no plain number becomes 0.
        host.panel->setFileSize(QStringLiteral("2048"));
        check(*host.panel, quality);
        host.panel->findChild<QPushButton *>("searchItemQualityDownloadBtn")->click();

        QCOMPARE(hidden.count(), 1);
        QCOMPARE(m_requests.size(), 1);
        const Request request = m_requests.first();
        QVERIFY(!request.batch);
        QVERIFY(!request.flag);
        const QJsonObject expected{{"name", "Harbour Lights"},
                                   {"duration", "03:25"},
                                   {"saveLocation", ""},
                                   {"totalSize", 2048},
                                   {"subtitles", "https://subs.test/de.vtt"},
                                   {"downloadUrl", kPage},
                                   {"thumbnail", "http://127.0.0.1:9/thumb.jpg"},
                                   {"ext", ext},
                                   {"downloadInfo", downloadInfo}};
        QCOMPARE(request.body, expected);
        QCOMPARE(Config::Instance()->getSearchSubtitleLanguage(), QStringLiteral("de"));
        QCOMPARE(m_spaceChecks, QStringList{StoragePath::Instance()->path(false)});
    }

    void subtitleChoice_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("preference");
        QTest::newRow("None") << "None" << "" << "None";
        QTest::newRow("Deutsch") << "Deutsch" << "https://subs.test/de.vtt" << "de";
    }

    void subtitleChoice()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, url);
        QFETCH(QString, preference);
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}, {}, {subtitle("en", "English"), subtitle("de", "Deutsch")}));
        // This check is needed. The answer has no audios, so the default row is the 320k fallback,
        // and that would take the batch path, whose request has no "subtitles" value to compare.
        check(*host.panel, "720p");
        auto *chooser = host.panel->findChild<IconDropdown *>("subtitlesCombo");
        chooser->setCurrentIndex(chooser->findText(chosen));
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.first().body["subtitles"].toString(), url);
        // init() left the preference empty, so the value found here was stored on the way to the
        // request. It is the abbreviation and not the name shown: Deutsch is saved as "de".
        QCOMPARE(Config::Instance()->getSearchSubtitleLanguage(), preference);
    }

    // The fallback rows of an answer without audios hand the page itself to
    // the batch download.
    void quickDownloadOfAFallbackRow_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<bool>("otherFolder");
        QTest::newRow("128k") << "128k" << false;
        QTest::newRow("320k to another folder") << "320k" << true;
    }

    void quickDownloadOfAFallbackRow()
    {
        QFETCH(QString, quality);
        QFETCH(bool, otherFolder);
        // The answer offers German only, so the chooser shows Deutsch. Finding "fr" unchanged
        // afterwards shows that the batch path, unlike a plain download, does not store the
        // chooser's language as the new preference.
        Config::Instance()->setSearchSubtitleLanguage(QStringLiteral("fr"));
        Config::Instance()->setSettingsDownloadSubtitles(false);
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}, {}, {subtitle("de", "Deutsch")}));
        const QString folder = m_location->path() + "/elsewhere/";
        if (otherFolder) {
            // Sets the pair that marks a folder for this panel only. The request must then name
            // that folder, and the disk check must look at it and not at the current location.
            host.panel->needChangeLocation = true;
            host.panel->changedLocation = folder;
        }
        check(*host.panel, quality);
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_requests.size(), 1);
        const Request request = m_requests.first();
        QVERIFY(request.batch);
        QVERIFY(request.flag);
        const QJsonObject item{{"checkedTitle", "Harbour Lights"},
                               {"checkedUrl", kPage},
                               {"checkedQuality", quality.chopped(1)},
                               {"checkedType", "music"},
                               {"checkedExt", "mp3"},
                               {"needChangeLocation", otherFolder},
                               {"checkedLocation", otherFolder ? folder : QString()},
                               {"checkedNeedSubtitles", false},
                               {"checkedFavicon", "https://www.youtube.com/favicon.ico"},
                               {"checkedDuration", "03:25"},
                               {"checkedThumbnail", "http://127.0.0.1:9/thumb.jpg"}};
        QCOMPARE(request.body, (QJsonObject{{"url", QJsonArray{item}}}));
        QCOMPARE(host.panel->bit, 1);
        QCOMPARE(Config::Instance()->getSearchSubtitleLanguage(), QStringLiteral("fr"));
        QCOMPARE(m_spaceChecks, QStringList{otherFolder ? folder : StoragePath::Instance()->path(false)});
    }

    // The bit decides whether anything is sent: 1 to 3 pass, while 0 and 4 lie just outside and
    // end in the failure box. The kind only chooses the type: 1 is music, 2 video and 3 image, and
    // another number gives an empty type with no format at all.
    void quickDownload_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("favicon");
        QTest::newRow("bit 0") << 0 << 1 << kPage << false << "" << "";
        QTest::newRow("bit 4") << 4 << 1 << kPage << false << "" << "";
        QTest::newRow("bit 2, video") << 2 << 2 << kPage << true << "video" << "https://www.youtube.com/favicon.ico";
        QTest::newRow("bit 3, image") << 3 << 3 << kPage << true << "image" << "https://www.youtube.com/favicon.ico";
        QTest::newRow("bit 1, another kind") << 1 << 5 << kPage << true << "" << "https://www.youtube.com/favicon.ico";
        QTest::newRow("no slash from index 9") << 1 << 1 << "https://a.b" << true << "music" << "";
    }

    void quickDownload()
    {
        QFETCH(int, bit);
        QFETCH(int, kind);
        QFETCH(QString, page);
        QFETCH(bool, sent);
        QFETCH(QString, type);
        QFETCH(QString, favicon);
        Config::Instance()->setSettingsDownloadSubtitles(true);
        Host host;
        host.window.show();
        host.panel->setUrl(page);
        host.panel->setBit(bit);
        host.panel->quickDownload(kind, 240);
        // Switched off again before the first check, because a failed check returns at once and
        // init() does not reset this setting.
        Config::Instance()->setSettingsDownloadSubtitles(false);
        if (!sent) {
            QCOMPARE(m_requests.size(), 0);
            QCOMPARE(m_modals.size(), 1);
            QVERIFY2(m_modals.first().startsWith("AutoCloseFailedBox|"), qPrintable(m_modals.first()));
            QVERIFY2(m_modals.first().contains("Failed to add."), qPrintable(m_modals.first()));
            return;
        }
        QCOMPARE(m_modals, QStringList());
        QCOMPARE(m_requests.size(), 1);
        const QJsonObject item = m_requests.first().body["url"].toArray().first().toObject();
        QCOMPARE(item["checkedType"].toString(), type);
        QCOMPARE(item.contains("checkedExt"), !type.isEmpty());
        QCOMPARE(item["checkedQuality"].toString(), QStringLiteral("240"));
        QCOMPARE(item["checkedFavicon"].toString(), favicon);
        QCOMPARE(item["subtitleLanguage"].toString(), Config::Instance()->getSettingSubtitleLanguage());
    }

    // Every click hides the panel and counts once, also one the disk
    // warning stops.
    void diskGate_data()
    {
        // The answers work against first expectation: declining the warning means downloading all
        // the same, and accepting it means going to the settings page with nothing sent.
        QTest::addColumn<bool>("enough");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("enough space") << true << int(QDialog::Rejected) << true;
        QTest::newRow("warning declined") << false << int(QDialog::Rejected) << true;
        QTest::newRow("warning accepted") << false << int(QDialog::Accepted) << false;
    }

    void diskGate()
    {
        QFETCH(bool, enough);
        QFETCH(int, answer);
        QFETCH(bool, downloads);
        m_enoughSpace = enough;
        m_diskAnswer = answer;
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}));
        check(*host.panel, "720p");
        QSignalSpy hidden(host.panel, &WebParseWd::sHideWd);
        QSignalSpy settings(Pages::Instance(), &Pages::sShowSettingPage);
        // The event log is not cleared between tests, so only the increase over this number is
        // meaningful.
        const int before = analyticsEvents().count("dl_downloads_browse");
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(analyticsEvents().count("dl_downloads_browse"), before + 1);
        QCOMPARE(m_modals.size(), enough ? 0 : 1);
        QCOMPARE(m_requests.size(), downloads ? 1 : 0);
        QCOMPARE(settings.count(), downloads ? 0 : 1);
    }

    void folderChange()
    {
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}));
        // Cancelled: nothing changes.
        const QString before = StoragePath::Instance()->path(false);
        host.panel->onSearchItemChangeBtnClicked();
        QCOMPARE(StoragePath::Instance()->path(false), before);
        QCOMPARE(host.panel->saveLocation, before);

        // A folder that becomes the current location.
        QVERIFY(QDir().mkpath(m_location->path() + "/picked"));
        m_folderAnswer = m_location->path() + "/picked";
        host.panel->onSearchItemChangeBtnClicked();
        // The storage adds a trailing slash to the picked path, so each comparison below appends
        // one.
        QCOMPARE(StoragePath::Instance()->path(false), m_folderAnswer + "/");
        QCOMPARE(host.panel->saveLocation, m_folderAnswer + "/");
        QCOMPARE(host.panel->findChild<QLabel *>("searchItemPathLabel")->text(), m_folderAnswer + "/");
        QVERIFY(!host.panel->needChangeLocation);
        QCOMPARE(host.panel->changedLocation, QString());
        check(*host.panel, "720p");
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_requests.size(), 1);
        // A picked folder that became the current location is not a special folder for this
        // download. The request therefore leaves the location empty and the change flag stays off.
        QCOMPARE(m_requests.first().body["saveLocation"].toString(), QString());
        QCOMPARE(m_spaceChecks, QStringList{m_folderAnswer + "/"});

        // The storage's announcement of another location reaches the path row
        // and leaves the change flags alone.
        host.panel->needChangeLocation = true;
        host.panel->changedLocation = QStringLiteral("/kept/");
        host.panel->onUseLocation(3, QStringLiteral("/announced/"));
        QCOMPARE(host.panel->saveLocation, QStringLiteral("/announced/"));
        QVERIFY(host.panel->needChangeLocation);
        QCOMPARE(host.panel->changedLocation, QStringLiteral("/kept/"));
    }

    void subtitlePreferenceSlots()
    {
        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, data({video("720p", "v")}, {}, {}, {subtitle("de", "Deutsch")}));
        // The slot is called by its name as a string, so it has to stay known to the meta-object
        // system under exactly this spelling. It takes the name shown in the chooser and stores
        // the matching abbreviation; a name that is not among the entries leaves the preference
        // alone.
        QVERIFY(QMetaObject::invokeMethod(host.panel, "onSubtitlesLanguageChanced", Q_ARG(QString, "Deutsch")));
        QCOMPARE(Config::Instance()->getSearchSubtitleLanguage(), QStringLiteral("de"));
        QVERIFY(QMetaObject::invokeMethod(host.panel, "onSubtitlesLanguageChanced", Q_ARG(QString, "Klingon")));
        QCOMPARE(Config::Instance()->getSearchSubtitleLanguage(), QStringLiteral("de"));
        // The stored setting is the opposite of the toggle's state: true switches the subtitle
        // download off and false switches it on.
        host.panel->onSubtitlesCheckToggled(true);
        QVERIFY(!Config::Instance()->isSearchDownloadSubtitles());
        host.panel->onSubtitlesCheckToggled(false);
        QVERIFY(Config::Instance()->isSearchDownloadSubtitles());
    }

    // ---- bad answers ---------------------------------------------------------------

    void badInput()
    {
        // The four videos are a note without digits, an empty note, a note of the wrong type
        // without a link, and an entry that is no object at all. None of them is dropped: together
        // with the two fallback audio rows they make the six rows expected below.
        QJsonObject odd = data({QJsonObject{{"ext", "mp4"}, {"formatNote", "best"}, {"url", "https://media.test/best"},
                                            {"orgin_audio_url", "https://media.test/a"}},
                                QJsonObject{{"formatNote", ""}, {"url", "https://media.test/none"}},
                                QJsonObject{{"formatNote", 720}}, QJsonValue("not an object")},
                               {});
        QJsonObject info = odd["info"].toObject();
        // Values of the wrong type are read as empty and do not make the answer fail. The number
        // leaves nothing in front of " views", the array as a title gives an empty title, and meta
        // as an array gives an empty text.
        info["view_count"] = 98765;
        info["title"] = QJsonArray{1, 2};
        odd["info"] = info;
        odd["meta"] = QJsonArray{"not", "an", "object"};
        QJsonArray many;
        for (int i = 0; i < 200; ++i)
            many.append(subtitle(QString("l%1").arg(i), QString("Language %1").arg(i)));
        odd["subtitles"] = many;

        Host host;
        host.panel->setUrl(QString::fromLatin1(kPage));
        feed(*host.panel, odd);
        QCOMPARE(viewOf(*host.panel), QStringLiteral("mainBlock,detailBlock"));
        QCOMPARE(host.panel->findChild<QLabel *>("searchViewsLabel")->text(), QStringLiteral(" views - 2 days ago"));
        QCOMPARE(host.panel->title, QString());
        QCOMPARE(host.panel->meta, QString());
        // The 200 entries and "None" in front of them; the chooser has no upper limit that cuts
        // the list at this size.
        QCOMPARE(chooserTexts(*host.panel).size(), 201);
        QCOMPARE(rowsOf(*host.panel).size(), 6);

        // "best" is quality 0; without audio_exist the separate audio counts.
        host.panel->setFileSize(QStringLiteral("12.5MB"));
        check(*host.panel, "best");
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_requests.size(), 1);
        const QJsonObject body = m_requests.first().body;
        // toInt(-1) gives -1 when the value is missing or not a number, so a result of 0 proves
        // that a real zero was sent. The text "12.5MB" is no plain number and ends up as that
        // zero.
        QCOMPARE(body["totalSize"].toInt(-1), 0);
        const QJsonObject info2 = body["downloadInfo"].toObject();
        QCOMPARE(info2["video"].toObject()["quality"].toInt(-1), 0);
        QCOMPARE(info2["audio"].toObject()["link"].toString(), QStringLiteral("https://media.test/a"));
        QCOMPARE(info2["bit"].toInt(), 3);
        QCOMPARE(info2["meta"].toObject(), QJsonObject());

        // The empty quality finds the second video, whose note is an empty string. It must still
        // produce a request, with quality 0.
        check(*host.panel, "");
        host.panel->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests.last().body["downloadInfo"].toObject()["video"].toObject()["quality"].toInt(-1), 0);
    }

    // ---- language ------------------------------------------------------------------

    void languageChange()
    {
        Host host;
        // The texts set at construction have blanks that the texts set on a language change do
        // not. The difference lets the test see that the event really wrote the labels anew, even
        // though no other language is loaded.
        QCOMPARE(subtitleLabel(*host.panel)->text(), QStringLiteral(" subtitles/lyrics"));
        QCOMPARE(host.panel->findChild<QPushButton *>("searchItemChangeBtn")->text(), QStringLiteral("Change "));
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers the event before it returns, so the new texts can be read on the
        // next line.
        QCoreApplication::sendEvent(host.panel, &change);
        QCOMPARE(subtitleLabel(*host.panel)->text(), QStringLiteral("subtitles/lyrics"));
        QCOMPARE(host.panel->findChild<QPushButton *>("searchItemChangeBtn")->text(), QStringLiteral("Change"));
        QCOMPARE(host.panel->findChild<QLabel *>("label_3")->text(), QStringLiteral("Loading..."));
        QCOMPARE(host.panel->findChild<QLabel *>("mp3BtnIcon_2")->text(), QStringLiteral("Download"));
    }
};

// The test class with its Q_OBJECT macro is declared in a source file and not in a header, so the
// generated meta-object code has to be included at the end, after the full declaration.
SONGVANE_TEST_MAIN(TestWebParseWd)
#include "tst_webparsewd.moc"
