// The download requests of the result rows, made through the search-page
// fixture with the real configuration and download model on a temporary
// database (the download library is the scriptable fake): the quality
// download of the standard and the post row as DataManage::download receives
// it, the one-click download as DataManage::batchDownload receives it, the
// free-space gate before both, the folder label and the standard row's
// downloaded tag.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/ResultRowDownload.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "search/items/SearchListItemQualityWd.h"
#include "search/items/SearchListItemWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/StandardRowKind.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/IconDropdown.h"
#include "widgets/ModalAnswer.h"

#include <QButtonGroup>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// One request as the tap in initTestCase saw it. The entry text is made from the tap's batch
// argument, "batchDownload" for true and "download" for false, and the tests filter by that text.
// The request and the flag are kept unchanged.
struct Received
{
    QString entry;
    QJsonObject request;
    bool flag = false;
};

// A search hit in the JSON form the fixture caches. The bit decides the result kind:
// standardNothingChecked expects mp3 for 1, mp4 for 2, jpg for 4 and no extension for -1. The
// unpadded default duration lets a test tell the raw text "4:7" from the formatted "04:07". The
// .invalid host name is reserved and cannot resolve, so no outside picture gets loaded.
QJsonObject standardHit(int bit, const QString &url = QStringLiteral("https://www.youtube.com/watch?v=a1"),
                        const QString &duration = QStringLiteral("4:7"))
{
    return QJsonObject{{"title", "Harbour Lights"},
                       {"url", url},
                       {"duration", duration},
                       {"thumbnail", "http://thumbs.invalid/harbour.jpg"},
                       {"bit", bit}};
}

// The counterpart for post rows. Its duration "0:31" is unpadded as well, so quickDownload can
// tell it from the formatted "00:31".
QJsonObject postHit(int bit, const QString &url = QStringLiteral("https://www.instagram.com/p/abc/"))
{
    return QJsonObject{{"title", "Beach day"},
                       {"url", url},
                       {"duration", "0:31"},
                       {"thumbnail", "http://thumbs.invalid/beach.jpg"},
                       {"bit", bit}};
}

// A page of one tab with rows of one kind for the hits.
struct Page
{
    // The steps build on each other: the tab comes from the fixture, the hits go into that tab's
    // cache, and fillWindow, which is given just the tab and the row kind, runs last. The site
    // type and the kind have to suit the hits, as nothing here checks them against each other.
    Page(const QJsonArray &hits, const SearchPageFixture::RowKind &kind, int siteType,
         const QString &playlistTitle = QString())
        : fixture(siteType)
        , tab(fixture.addTab(QStringLiteral("Videos")))
    {
        fixture.resize(900, 700);
        fixture.cacheHits(tab, hits, QStringLiteral("Videos"), playlistTitle);
        fixture.fillWindow(tab, kind);
    }
    // The cast is unchecked. Row has to be the class that the kind given to the constructor
    // builds, SearchListItemWd for standardRowKind() and SearchInsListItemWd for insRowKind();
    // another type is undefined behaviour.
    template <typename Row>
    Row *row(int index) const
    {
        return static_cast<Row *>(SearchPageFixture::rowAt(tab, index));
    }
    // Declared before tab, because members are initialised in declaration order and the tab is
    // made by calling addTab on the finished fixture.
    SearchPageFixture fixture;
    SearchCache *tab;
};

// A quality line in the row's panel, in its button group, checked.
SearchListItemQualityWd *addLine(QWidget *panel, QButtonGroup *group, int type, const QString &quality,
                                 const QString &format, const QString &link, const QString &audioLink = QString(),
                                 const QString &backupUrls = QString(), bool checked = true)
{
    // The line gets the panel as its parent and is also registered in the row's button group,
    // which is how the row's download slot can find the checked line.
    auto *line = new SearchListItemQualityWd(panel);
    line->setFormat(format);
    line->setTypeAndQuality(type, false, quality);
    line->setUrl(link);
    line->setOrginAudioUrl(audioLink);
    line->bkUrls = backupUrls;
    group->addButton(line->getButton());
    // Checkable has to come first: setChecked does nothing on a Qt button that is not checkable,
    // and the line would then stay unchecked without a message.
    line->getButton()->setCheckable(true);
    line->getButton()->setChecked(checked);
    return line;
}

// Adds a line to a standard row. The panel is built on demand, so initUiDetail must run before
// "detailBlock" is looked up; without the panel findChild would return null.
// tagFollowsTheQualityLine calls this twice on one row and then clicks both lines, so a repeated
// initUiDetail has to leave the earlier line in place.
SearchListItemQualityWd *addLine(SearchListItemWd *row, int type, const QString &quality, const QString &format,
                                 const QString &link, const QString &audioLink = QString(),
                                 const QString &backupUrls = QString(), bool checked = true)
{
    row->initUiDetail();
    return addLine(row->findChild<QWidget *>(QStringLiteral("detailBlock")), row->qualityGroup, type, quality, format, link, audioLink,
                   backupUrls, checked);
}

// The version for post rows. The line is parented to the row itself instead of a "detailBlock"
// child, and it is added checked and without backup addresses, as the defaults of the shared
// helper apply.
SearchListItemQualityWd *addLine(SearchInsListItemWd *row, int type, const QString &quality, const QString &format,
                                 const QString &link, const QString &audioLink = QString())
{
    row->initUiDetail();
    return addLine(row, row->qualityGroup, type, quality, format, link, audioLink);
}

// A library item that stands for a finished download of the address. The format decides the media
// kind: "mp4" gives a video, and another text such as "mp3" gives music. The downloaded-tag tests
// rely on that split.
LibraryItemPtr finishedItem(const QString &sourceUrl, const QString &format)
{
    LibraryItemPtr item(new LibraryItem);
    // The counter is static, so ids go on rising over the whole run, 90001, 90002 and so on, and
    // two items made here do not share an id in the common library.
    static int nextId = 90000;
    item->fileId = ++nextId;
    item->sourceUrl = sourceUrl;
    item->format = format;
    item->medialocation = format == QLatin1String("mp4") ? FILE_VIDEO : FILE_MUSIC;
    return item;
}

} // namespace

// The tests share process-wide state: the configuration, the download model, the database and the
// hooks that initTestCase installs. The hooks capture this object and read its members when they
// are called, so a test steers them by assigning members such as m_freeSpace, even between two
// downloads. init() puts the members and the settings back before the next test or data row.
class TestSearchRowDownloads : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    // Created in initTestCase after the fake's function table is installed, so that the wrapper
    // starts out on the fake and not on the real library.
    std::unique_ptr<Quarrioutil> m_wrapper;
    TestHttpServer m_server;
    QTemporaryDir m_dir;
    // Requests in the order they arrived. Tests that download several times clear the list in
    // between, because the "only" helpers accept exactly one request of their entry.
    QList<Received> m_received;
    // Read by the free-space hook at the moment of the call, so a change takes effect for the next
    // download of the same test.
    bool m_freeSpace = true;
    // How the next DiskFullDialog is answered, and the modal boxes seen.
    int m_diskFullAnswer = QDialog::Rejected;
    // Counts the disk-full questions answered the standard way. A dialog handled by m_override
    // does not raise it.
    int m_diskFullDialogs = 0;
    // One entry for one AutoCloseFailedBox, with its non-empty label texts joined by "|".
    // m_failureGeometries is filled at the same moment, so equal indexes belong to the same box.
    QStringList m_failureTexts;
    QList<QRect> m_failureGeometries;
    // Answers every question instead, while set.
    std::function<void(QDialog *)> m_override;

    // Copies the requests of one entry in arrival order. An empty list means that nothing went
    // that way, which several tests check to prove that the other path was taken.
    QList<Received> received(const QString &entry) const
    {
        QList<Received> found;
        for (const Received &one : m_received)
            if (one.entry == entry)
                found << one;
        return found;
    }

    // The one item of the one batch request received.
    QJsonObject onlyBatchItem()
    {
        // Returns an empty object unless there is exactly one batch with exactly one item. Its
        // value() calls then yield empty strings or false, so a comparison with a real expected
        // value fails in the calling test instead of reading past the end of a list.
        const QList<Received> batches = received(QStringLiteral("batchDownload"));
        if (batches.size() != 1) {
            qWarning() << "batch requests:" << batches.size();
            return QJsonObject();
        }
        // A batch request keeps its items as an array under the key "url"; the fields of the
        // single row are inside the first element, not on the request itself.
        const QJsonArray items = batches.first().request.value(QLatin1String("url")).toArray();
        return items.size() == 1 ? items.first().toObject() : QJsonObject();
    }

    QJsonObject onlyDownload()
    {
        // The same rule for the single download, whose request is the flat object itself. The
        // warning prints the count, so that a failed comparison in the test can be traced to a
        // missing or a doubled request.
        const QList<Received> downloads = received(QStringLiteral("download"));
        if (downloads.size() != 1) {
            qWarning() << "download requests:" << downloads.size();
            return QJsonObject();
        }
        return downloads.first().request;
    }

    // Lets the batch worker finish what the test handed over.
    void settleBatches()
    {
        // Done when no batch is running or when the queue is empty, with up to ten seconds of
        // waiting during which events are processed. On a timeout the macro marks the running test
        // as failed and returns from this helper; the caller carries on with its own next line.
        QTRY_VERIFY_WITH_TIMEOUT(!DataManage::Instance()->isBatchDownload()
                                     || DataManage::Instance()->getBatchinfoQueueSize() == 0,
                                 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
        // The order matters: the fake is reset, its table is installed, and then the wrapper is
        // built, so nothing the wrapper does can reach a library other than the fake.
        fake.reset();
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        HightSpeedManage::Instance();
        // Requests without an answer of their own get an empty JSON object. Together with the
        // origins set below, this keeps the application's endpoint traffic on the local test
        // server.
        m_server.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        QVERIFY(m_server.listen(true));
        // Comes after listen(), so that the address handed out belongs to a server that is already
        // listening.
        Endpoints::setAllOrigins(m_server.url());
        // A short pause between batch steps keeps the waits in settleBatches() brief.
        DataManage::setBatchPauseMs(2);
        Config::Instance()->setTipChangeSavePath(true);
        // Seen, then acted on as in the application.
        DataManage::setRequestTap([this](bool batch, const QJsonObject &request, bool flag) {
            // The entry name comes from the batch argument, so one tap serves both paths.
            // Returning false lets the request go on into the real model, which is why cleanup()
            // has to wait for the batch worker.
            m_received << Received{batch ? QStringLiteral("batchDownload") : QStringLiteral("download"), request, flag};
            return false;
        });
        set_free_space_check([this](const QString &) { return m_freeSpace; });
        // Answers modal dialogs so that no test blocks on one. The order of the cases counts: the
        // override comes first and takes over completely, then the disk-full question gets its
        // chosen answer and returns, and what is left is accepted at the end.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            if (m_override) {
                m_override(dialog);
                return;
            }
            // The early return keeps m_diskFullAnswer in force; falling through would call done()
            // a second time with Accepted.
            if (qobject_cast<DiskFullDialog *>(dialog)) {
                ++m_diskFullDialogs;
                dialog->done(m_diskFullAnswer);
                return;
            }
            if (qobject_cast<AutoCloseFailedBox *>(dialog)) {
                QStringList texts;
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        texts << label->text();
                m_failureTexts << texts.join(QLatin1Char('|'));
                // Taken before done() closes the box, while it still has the place that
                // quickDownloadRefused compares with the band.
                m_failureGeometries << dialog->geometry();
            }
            dialog->done(QDialog::Accepted);
        });
    }

    // The worker is settled while the hooks are still installed. After that they are removed,
    // because they capture this test object, which must not be reached once it is gone. The
    // database is flushed last, when no more requests are handed over.
    void cleanupTestCase()
    {
        settleBatches();
        DataManage::setRequestTap({});
        ModalAnswer::setAnswerer({});
        set_free_space_check({});
        QVERIFY(Database::Instance()->flush(30000));
    }

    // Qt Test calls this before each test function and before each data row, so rows start from
    // the same settings. The saved format is put back to "mp3" because some tests change it, and
    // tagFollowsTheFormatSetting needs its later step to "mp4" to be a real change.
    void init()
    {
        m_received.clear();
        m_freeSpace = true;
        m_diskFullAnswer = QDialog::Rejected;
        m_diskFullDialogs = 0;
        m_failureTexts.clear();
        m_failureGeometries.clear();
        m_override = nullptr;
        Config *config = Config::Instance();
        config->setSettingDownloadFormat(QStringLiteral("mp3"));
        config->setSettingDownloadQuality(320);
        config->setSettingsDownloadSubtitles(false);
        // folderLabel moves the save location elsewhere; this brings it back, so that later tests
        // which read the current path do not depend on the order of the tests.
        StoragePath::Instance()->useLocationAndGetId(m_dir.filePath("save"));
    }

    void cleanup()
    {
        settleBatches();
        // Objects released with deleteLater() wait for an event loop, and a test function may end
        // without running one. Sending the deferred deletes here destroys them before the next
        // test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- the arithmetic ----------------------------------------------------

    void qualityNumbers_data()
    {
        // Type 1 is used for audio lines, 2 for video and 4 for pictures. The last two columns
        // hold the number expected from the standard row's function and from the post row's
        // function, which agree for the usual labels and part for unusual ones.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("standard");
        QTest::addColumn<int>("post");
        QTest::newRow("320k") << 1 << "320k" << 320 << 320;
        QTest::newRow("128K") << 1 << "128K" << 128 << 128;
        QTest::newRow("1080p") << 2 << "1080p" << 1080 << 1080;
        QTest::newRow("720p type 3") << 3 << "720p" << 720 << 720;
        QTest::newRow("hd") << 2 << "hd" << 0 << 0;
        QTest::newRow("empty") << 2 << "" << 0 << 0;
        // The two functions differ here: the standard one reads "256" as 256, while the post one
        // gives 25, the text without its last character.
        QTest::newRow("audio without k") << 1 << "256" << 256 << 25;
        // The standard function stops at the "p" and gives 1080. For the post function the text
        // without its last character is "1080p6", which is no number, so 0 is expected.
        QTest::newRow("video 1080p60") << 2 << "1080p60" << 1080 << 0;
        QTest::newRow("image") << 4 << "1080" << 1080 << 1080;
        // A picture's quality is read as a plain number without a unit letter: "1080" gives 1080,
        // but "1080p" is not a number and gives 0.
        QTest::newRow("image 1080p") << 4 << "1080p" << 0 << 0;
    }

    void qualityNumbers()
    {
        QFETCH(int, type);
        QFETCH(QString, quality);
        QFETCH(int, standard);
        QFETCH(int, post);
        QCOMPARE(ResultRowDownload::standardQualityNumber(type, quality), standard);
        QCOMPARE(ResultRowDownload::postQualityNumber(type, quality), post);
    }

    void texts_data()
    {
        // One table for four small text functions; the kind column tells texts() which of them
        // gets the input.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("favicon https") << "favicon" << "https://a.b/c" << "https://a.b/favicon.ico";
        QTest::newRow("favicon deep path") << "favicon" << "https://www.youtube.com/watch?v=1"
                                           << "https://www.youtube.com/favicon.ico";
        // A one-letter host yields no icon address, in contrast to "a.b" above. The quickDownload
        // test expects the same for its "one-letter host" row.
        QTest::newRow("favicon one-letter host") << "favicon" << "http://a/b" << "";
        QTest::newRow("favicon no path") << "favicon" << "https://example.org" << "";
        QTest::newRow("favicon empty") << "favicon" << "" << "";
        QTest::newRow("duration 4:7") << "duration" << "4:7" << "04:07";
        QTest::newRow("duration 1:02:03") << "duration" << "1:02:03" << "01:02:03";
        QTest::newRow("duration 12:34") << "duration" << "12:34" << "12:34";
        QTest::newRow("duration empty") << "duration" << "" << "";
        // The parts between the colons are padded one by one. "1" becomes "01" and "5" becomes
        // "05", while the empty middle part stays empty and gets no zeros.
        QTest::newRow("duration 1::5") << "duration" << "1::5" << "01::05";
        QTest::newRow("size --") << "size" << "--" << "0";
        QTest::newRow("size abc") << "size" << "abc" << "0";
        // Above 2147483647, the largest 32-bit signed number, so a result kept in an int would not
        // come out unchanged.
        QTest::newRow("size 12345678901") << "size" << "12345678901" << "12345678901";
        QTest::newRow("meta object") << "meta" << R"({"a":1})" << R"({"a":1})";
        // Valid JSON, but an array and not an object. It gives the empty object, just like text
        // that is no JSON at all.
        QTest::newRow("meta array") << "meta" << "[1,2]" << "{}";
        QTest::newRow("meta text") << "meta" << "not json" << "{}";
        QTest::newRow("meta empty") << "meta" << "" << "{}";
    }

    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        // The kinds are told apart by name, and a name that matches none of the first three
        // reaches the last branch, meant for "meta". There the object is written as compact JSON
        // so that it can be compared as text, with "{}" for an empty one.
        if (kind == QLatin1String("favicon"))
            actual = ResultRowDownload::checkedFavicon(input);
        else if (kind == QLatin1String("duration"))
            actual = SearchListItemWd::formatTime(input);
        else if (kind == QLatin1String("size"))
            actual = QString::number(ResultRowDownload::sizeNumber(input));
        else
            actual = QString::fromUtf8(
                QJsonDocument(ResultRowDownload::metaObject(input)).toJson(QJsonDocument::Compact));
        QCOMPARE(actual, expected);
    }

    // ---- quality download, standard row ------------------------------------

    // The synthetic "320k" audio line has no link: the row downloads like
    // the one-click button.
    void standardAudioWithoutLinkGoesToTheBatch()
    {
        Page page({standardHit(1)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page.row<SearchListItemWd>(0);
        addLine(row, 1, QStringLiteral("320k"), QStringLiteral("mp3"), QString());
        row->onSearchItemQualityDownloadBtnClicked();
        QVERIFY(received(QStringLiteral("download")).isEmpty());
        QCOMPARE(received(QStringLiteral("batchDownload")).size(), 1);
        // The flag that comes with a batch request is true, while standardVideoRequest and
        // postVideoRequest expect false with a single download.
        QCOMPARE(received(QStringLiteral("batchDownload")).first().flag, true);
        const QJsonObject item = onlyBatchItem();
        // The batch item carries the quality as text, so "320k" arrives as the string "320". The
        // single download sends a JSON number instead.
        QCOMPARE(item.value("checkedQuality").toString(), QStringLiteral("320"));
        QCOMPARE(item.value("checkedType").toString(), QStringLiteral("music"));
        QCOMPARE(item.value("checkedExt").toString(), QStringLiteral("mp3"));
    }

    void standardVideoRequest_data()
    {
        // The link of the separate sound track is the one thing that changes between the rows. It
        // decides whether the request has an "audio" entry and which bit it gets.
        QTest::addColumn<QString>("audioLink");
        QTest::newRow("with audio link") << "https://cdn.example/a.m4a";
        QTest::newRow("without audio link") << "";
    }

    void standardVideoRequest()
    {
        QFETCH(QString, audioLink);
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube, QStringLiteral("My list"));
        auto *row = page.row<SearchListItemWd>(0);
        // The size is set as text and must arrive as a number. The file size and the meta text are
        // set on the row itself, while the links belong to the quality line.
        row->setFileSize(QStringLiteral("1048576"));
        row->metaText = QStringLiteral(R"({"artist":"Quiet Places"})");
        // The capital "P" is part of the check: "1080P" must still give the number 1080. The
        // backup addresses are one string with a quotation mark between the two, and that string
        // must arrive unchanged.
        addLine(row, 2, QStringLiteral("1080P"), QStringLiteral("mp4"), QStringLiteral("https://cdn.example/v.mp4"),
                audioLink, QStringLiteral("https://b1\"https://b2"));
        row->onSearchItemQualityDownloadBtnClicked();
        QVERIFY(received(QStringLiteral("batchDownload")).isEmpty());
        QCOMPARE(received(QStringLiteral("download")).size(), 1);
        QCOMPARE(received(QStringLiteral("download")).first().flag, false);
        const QJsonObject request = onlyDownload();
        const QJsonObject info = request.value("downloadInfo").toObject();
        const QJsonObject video = info.value("video").toObject();
        QCOMPARE(video.value("link").toString(), QStringLiteral("https://cdn.example/v.mp4"));
        QCOMPARE(video.value("quality").toInt(), 1080);
        QCOMPARE(video.value("bkUrls").toString(), QStringLiteral("https://b1\"https://b2"));
        QCOMPARE(info.value("meta").toObject(), (QJsonObject{{"artist", "Quiet Places"}}));
        // The bit is a sum of the media entries, 1 for audio and 2 for video. A video line alone
        // gives 2; with a sound link it gives 2 + 1 = 3, and the audio entry appears with quality
        // 0. Without the link the entry has to be absent, not empty.
        if (audioLink.isEmpty()) {
            QVERIFY(!info.contains("audio"));
            QCOMPARE(info.value("bit").toInt(), 2);
        } else {
            QCOMPARE(info.value("audio").toObject(), (QJsonObject{{"link", audioLink}, {"quality", 0}}));
            QCOMPARE(info.value("bit").toInt(), 3);
        }
        QCOMPARE(request.value("name").toString(), QStringLiteral("Harbour Lights"));
        // The single download passes the duration on as the hit has it. The padded form "04:07"
        // belongs to the batch item, as quickDownload shows.
        QCOMPARE(request.value("duration").toString(), QStringLiteral("4:7"));
        QCOMPARE(request.value("saveLocation").toString(), QString());
        QCOMPARE(request.value("totalSize").toDouble(), 1048576.0);
        QCOMPARE(request.value("subtitles").toString(), QString());
        QCOMPARE(request.value("downloadUrl").toString(), QStringLiteral("https://www.youtube.com/watch?v=a1"));
        QCOMPARE(request.value("thumbnail").toString(), QStringLiteral("http://thumbs.invalid/harbour.jpg"));
        QCOMPARE(request.value("playlistTitle").toString(), QStringLiteral("My list"));
        QCOMPARE(request.value("searchType").toString(), QStringLiteral("Videos"));
        QCOMPARE(request.value("ext").toString(), QStringLiteral("mp4"));
    }

    // Every key the request carries, for the cases of the size, the folder
    // and the subtitles.
    void standardRequestKeys_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("changeLocation");
        QTest::addColumn<QString>("subtitleEntry"); // "none", "english", "empty combo"
        QTest::addColumn<double>("totalSize");
        QTest::addColumn<QString>("saveLocation");
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<QString>("storedLanguage");
        // The row "size --, None" has a folder set on the row but no flag, so the save location
        // stays empty. Choosing "None" sends no subtitle address, yet the word "None" is still
        // stored as the language.
        QTest::newRow("size --, None") << "--" << false << "none" << 0.0 << "" << "" << "None";
        QTest::newRow("size abc, chosen folder") << "abc" << true << "english" << 0.0 << "/chosen/folder/"
                                                 << "https://subs.example/en.vtt" << "en";
        QTest::newRow("chosen folder without the flag") << "12" << false << "empty combo" << 12.0 << "" << ""
                                                        << "";
    }

    void standardRequestKeys()
    {
        QFETCH(QString, size);
        QFETCH(bool, changeLocation);
        QFETCH(QString, subtitleEntry);
        QFETCH(double, totalSize);
        QFETCH(QString, saveLocation);
        QFETCH(QString, subtitles);
        QFETCH(QString, storedLanguage);
        // A marker that none of the rows expects back. It shows that the download writes the
        // language setting in each case; with the empty list the stored value becomes an empty
        // text and not "unchanged".
        Config::Instance()->setSearchSubtitleLanguage(QStringLiteral("unchanged"));
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page.row<SearchListItemWd>(0);
        row->setFileSize(size);
        row->isChangeLocation = changeLocation;
        // Set in every row of the table, so that the flag alone decides whether the folder reaches
        // the request.
        row->changedLocation = QStringLiteral("/chosen/folder/");
        addLine(row, 2, QStringLiteral("720p"), QStringLiteral("mp4"), QStringLiteral("https://cdn.example/v.mp4"));
        // The list is part of the detail panel, so it can be found after addLine has built that
        // panel. It is cleared first, so that the entries below have the indexes 0 and 1.
        auto *combo = row->findChild<IconDropdown *>(QStringLiteral("subtitlesCombo"));
        combo->clear();
        if (subtitleEntry != QLatin1String("empty combo")) {
            combo->addItem(QStringLiteral("None"), QStringLiteral("None"));
            combo->setItemData(0, QString(), 1234);
            combo->addItem(QStringLiteral("English"), QStringLiteral("en"));
            // An entry holds two values: the language code given to addItem, and the subtitle
            // address under role 1234. With English selected the request gets the address and the
            // configuration gets "en", so swapping the two would break both checks.
            combo->setItemData(1, QStringLiteral("https://subs.example/en.vtt"), 1234);
            combo->setCurrentIndex(subtitleEntry == QLatin1String("none") ? 0 : 1);
        }
        row->onSearchItemQualityDownloadBtnClicked();
        const QJsonObject request = onlyDownload();
        const QStringList keys{"name", "duration", "saveLocation", "totalSize", "subtitles", "downloadUrl",
                               "thumbnail", "playlistTitle", "searchType", "ext", "downloadInfo"};
        // Both lists are sorted before the comparison, so the order in which the keys are written
        // above does not matter. A missing key fails the test, and so does an additional one.
        QStringList actualKeys = request.keys();
        QStringList expectedKeys = keys;
        actualKeys.sort();
        expectedKeys.sort();
        QCOMPARE(actualKeys, expectedKeys);
        QVERIFY(request.value("totalSize").isDouble());
        QCOMPARE(request.value("totalSize").toDouble(), totalSize);
        QCOMPARE(request.value("saveLocation").toString(), saveLocation);
        QCOMPARE(request.value("subtitles").toString(), subtitles);
        QCOMPARE(Config::Instance()->getSearchSubtitleLanguage(), storedLanguage);
    }

    // Without a checked line the request carries no media entry; an "mp3"
    // row makes a one-click download of quality 0 instead.
    void standardNothingChecked_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("ext");
        // With no line to take the format from, the extension follows from the hit's kind. An
        // audio hit ends up with "mp3", and that is what sends it to the batch path; the other
        // kinds stay with the single download, even when the extension is empty.
        QTest::newRow("audio hit") << 1 << "batchDownload" << "mp3";
        QTest::newRow("video hit") << 2 << "download" << "mp4";
        QTest::newRow("picture hit") << 4 << "download" << "jpg";
        QTest::newRow("unknown kind") << -1 << "download" << "";
    }

    void standardNothingChecked()
    {
        QFETCH(int, bit);
        QFETCH(QString, entry);
        QFETCH(QString, ext);
        Page page({standardHit(bit)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page.row<SearchListItemWd>(0);
        row->onSearchItemQualityDownloadBtnClicked();
        // Counts the requests of both entries together, so a row that used both paths at once
        // would fail here.
        QCOMPARE(m_received.size(), 1);
        QCOMPARE(m_received.first().entry, entry);
        if (entry == QLatin1String("batchDownload")) {
            QCOMPARE(onlyBatchItem().value("checkedQuality").toString(), QStringLiteral("0"));
            return;
        }
        const QJsonObject request = onlyDownload();
        QCOMPARE(request.value("ext").toString(), ext);
        const QJsonObject info = request.value("downloadInfo").toObject();
        // With no audio, video or image entry the sum of the media bits is 0. The hit's own bit,
        // for example 2, must not appear in its place.
        QCOMPARE(info.value("bit").toInt(), 0);
        QVERIFY(!info.contains("audio") && !info.contains("video") && !info.contains("image"));
        QCOMPARE(info.value("meta").toObject(), QJsonObject());
    }

    void standardAudioAndImageLines()
    {
        Page page({standardHit(1)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page.row<SearchListItemWd>(0);
        // Unlike the "320k" line in standardAudioWithoutLinkGoesToTheBatch, this audio line has a
        // link and therefore makes a single download. Its own address goes into the "audio" entry
        // with the quality 128, and the bit is 1.
        addLine(row, 1, QStringLiteral("128k"), QStringLiteral("m4a"), QStringLiteral("https://cdn.example/a.m4a"));
        row->onSearchItemQualityDownloadBtnClicked();
        QJsonObject info = onlyDownload().value("downloadInfo").toObject();
        QCOMPARE(info.value("audio").toObject(),
                 (QJsonObject{{"link", "https://cdn.example/a.m4a"}, {"quality", 128}}));
        QCOMPARE(info.value("bit").toInt(), 1);
        QCOMPARE(onlyDownload().value("ext").toString(), QStringLiteral("m4a"));

        // onlyDownload() accepts a single request, so the audio request has to go before the
        // picture is downloaded.
        m_received.clear();
        Page pictures({standardHit(4)}, standardRowKind(), Search::SiteYouTube);
        auto *picture = pictures.row<SearchListItemWd>(0);
        addLine(picture, 4, QStringLiteral("1080"), QStringLiteral("png"), QStringLiteral("https://cdn.example/p.png"));
        picture->onSearchItemQualityDownloadBtnClicked();
        info = onlyDownload().value("downloadInfo").toObject();
        QCOMPARE(info.value("image").toObject(),
                 (QJsonObject{{"link", "https://cdn.example/p.png"}, {"quality", 1080}}));
        // A picture line fills the "image" entry and gives bit 4, next to 1 for audio and 2 for
        // video.
        QCOMPARE(info.value("bit").toInt(), 4);
    }

    // ---- quality download, post row ----------------------------------------

    void postVideoRequest_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("number");
        QTest::newRow("720p") << "720p" << "https://cdn.example/v.mp4" << 720;
        QTest::newRow("hd") << "hd" << "https://cdn.example/v.mp4" << 0;
        // A post line without a link still makes a single download with an empty address. There is
        // no switch to the batch path as for the standard row's "320k" audio line.
        QTest::newRow("empty link") << "480p" << "" << 480;
    }

    void postVideoRequest()
    {
        QFETCH(QString, quality);
        QFETCH(QString, link);
        QFETCH(int, number);
        Page page({postHit(2)}, insRowKind(), Search::SiteInstagram, QStringLiteral("My list"));
        auto *row = page.row<SearchInsListItemWd>(0);
        row->setFileSize(QStringLiteral("--"));
        addLine(row, 2, quality, QStringLiteral("mp4"), link);
        row->onSearchItemQualityDownloadBtnClicked();
        QVERIFY(received(QStringLiteral("batchDownload")).isEmpty());
        const QJsonObject request = onlyDownload();
        QCOMPARE(received(QStringLiteral("download")).first().flag, false);
        const QJsonObject info = request.value("downloadInfo").toObject();
        // The whole object is compared, so the test also fixes that a post's video entry has just
        // the link and the quality and no "bkUrls" key.
        QCOMPARE(info.value("video").toObject(), (QJsonObject{{"link", link}, {"quality", number}}));
        QCOMPARE(info.value("bit").toInt(), 2);
        QCOMPARE(info.value("meta").toObject(), QJsonObject());
        // The page was given the playlist title "My list", so the missing key shows that post rows
        // leave it out. The tab name is left out in the same way.
        QVERIFY(!request.contains("playlistTitle"));
        QVERIFY(!request.contains("searchType"));
        QCOMPARE(request.value("subtitles").toString(), QString());
        QCOMPARE(request.value("totalSize").toDouble(), 0.0);
        QCOMPARE(request.value("name").toString(), QStringLiteral("Beach day"));
        QCOMPARE(request.value("downloadUrl").toString(), QStringLiteral("https://www.instagram.com/p/abc/"));
        QCOMPARE(request.value("ext").toString(), QStringLiteral("mp4"));
    }

    // A photo post's Download saves the picture (its folder question comes
    // first) and hands no request over.
    void postPhotoSavesTheImage()
    {
        Page page({postHit(4)}, insRowKind(), Search::SiteInstagram);
        auto *row = page.row<SearchInsListItemWd>(0);
        int folderQuestions = 0;
        // The hook stands in for the folder window, and an empty string means that no folder was
        // chosen. It captures a local counter by reference, so it is removed right after the
        // download and before the checks, which may leave the function early.
        FolderChooser::setFolderAnswer([&folderQuestions](QWidget *, const QString &, const QString &) {
            ++folderQuestions;
            return QString();
        });
        row->onSearchItemQualityDownloadBtnClicked();
        FolderChooser::setFolderAnswer({});
        QCOMPARE(folderQuestions, 1);
        QVERIFY(m_received.isEmpty());
    }

    // ---- one-click download ------------------------------------------------

    void quickDownload_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("subtitles");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("favicon");

        QTest::newRow("mp3") << false << "mp3" << 320 << "https://a.b/c" << false << "music" << "mp3"
                             << "https://a.b/favicon.ico";
        QTest::newRow("mp4") << false << "mp4" << 1080 << "https://a.b/c" << true << "video" << "mp4"
                             << "https://a.b/favicon.ico";
        // The saved format is compared with exact case. "MP4" does not match "mp4" and is treated
        // as music with the extension "mp3", although the quality 1080 is still passed on.
        QTest::newRow("MP4 is not mp4") << false << "MP4" << 1080 << "https://a.b/c" << false << "music" << "mp3"
                                        << "https://a.b/favicon.ico";
        QTest::newRow("one-letter host") << false << "mp3" << 128 << "http://a/b" << false << "music" << "mp3" << "";
        QTest::newRow("empty page URL") << false << "mp3" << 128 << "" << false << "music" << "mp3" << "";
        QTest::newRow("post mp4") << true << "mp4" << 720 << "https://www.instagram.com/p/abc/" << true << "video"
                                  << "mp4" << "https://www.instagram.com/favicon.ico";
    }

    void quickDownload()
    {
        QFETCH(bool, post);
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(QString, url);
        QFETCH(bool, subtitles);
        QFETCH(QString, type);
        QFETCH(QString, ext);
        QFETCH(QString, favicon);
        // The settings are written before the page is built and the button slot runs, so both see
        // the values of this data row.
        Config *config = Config::Instance();
        config->setSettingDownloadFormat(format);
        config->setSettingDownloadQuality(quality);
        config->setSettingsDownloadSubtitles(subtitles);
        // Set in each row, including those with subtitles switched off. There the test can show
        // that the switch, and not a missing language, keeps "subtitleLanguage" out of the item.
        config->setSettingSubtitleLanguage(QStringLiteral("de"));
        // Events pile up over the whole run, so the test compares the count before and after and
        // not a fixed total.
        const int eventsBefore = analyticsEvents().count(QStringLiteral("dl_one_click"));
        // Declared outside the branches because the page with its row is destroyed at the end of
        // either one. The item is read from the recorded request and stays usable.
        QJsonObject item;
        if (post) {
            Page page({postHit(2, url)}, insRowKind(), Search::SiteInstagram, QStringLiteral("My list"));
            auto *row = page.row<SearchInsListItemWd>(0);
            row->isChangeLocation = true;
            row->changedLocation = QStringLiteral("/chosen/");
            row->onQuickDownloadBtnClicked();
            item = onlyBatchItem();
            QVERIFY(!item.contains("playlistTitle"));
            QVERIFY(!item.contains("searchType"));
            QCOMPARE(item.value("needChangeLocation").toBool(), true);
            QCOMPARE(item.value("checkedLocation").toString(), QStringLiteral("/chosen/"));
            // The item holds the duration twice: padded under "duration", here "00:31", and as the
            // hit had it under "checkedDuration", here "0:31".
            QCOMPARE(item.value("duration").toString(), QStringLiteral("00:31"));
            QCOMPARE(item.value("checkedDuration").toString(), QStringLiteral("0:31"));
        } else {
            Page page({standardHit(1, url)}, standardRowKind(), Search::SiteYouTube, QStringLiteral("My list"));
            auto *row = page.row<SearchListItemWd>(0);
            row->onQuickDownloadBtnClicked();
            item = onlyBatchItem();
            QCOMPARE(item.value("playlistTitle").toString(), QStringLiteral("My list"));
            QCOMPARE(item.value("searchType").toString(), QStringLiteral("Videos"));
            QCOMPARE(item.value("needChangeLocation").toBool(), false);
            QCOMPARE(item.value("checkedLocation").toString(), QString());
            QCOMPARE(item.value("duration").toString(), QStringLiteral("04:07"));
            QCOMPARE(item.value("checkedDuration").toString(), QStringLiteral("4:7"));
            QCOMPARE(item.value("checkedTitle").toString(), QStringLiteral("Harbour Lights"));
            QCOMPARE(item.value("checkedThumbnail").toString(), QStringLiteral("http://thumbs.invalid/harbour.jpg"));
        }
        QCOMPARE(received(QStringLiteral("batchDownload")).first().flag, true);
        QVERIFY(received(QStringLiteral("download")).isEmpty());
        QCOMPARE(item.value("checkedUrl").toString(), url);
        QCOMPARE(item.value("checkedQuality").toString(), QString::number(quality));
        QCOMPARE(item.value("checkedType").toString(), type);
        QCOMPARE(item.value("checkedExt").toString(), ext);
        QCOMPARE(item.value("checkedFavicon").toString(), favicon);
        // Stays false even in the rows that have subtitles switched on. That setting shows up
        // through the presence of "subtitleLanguage" and nowhere else in these checks.
        QCOMPARE(item.value("checkedNeedSubtitles").toBool(), false);
        QCOMPARE(item.contains("subtitleLanguage"), subtitles);
        if (subtitles)
            QCOMPARE(item.value("subtitleLanguage").toString(), QStringLiteral("de"));
        QCOMPARE(analyticsEvents().count(QStringLiteral("dl_one_click")), eventsBefore + 1);
    }

    void quickDownloadKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("ext");
        // Calls quickDownload with the kind directly, as the button slot picks its kind from the
        // saved format and quickDownload_data expects only music and video from it. Kind 3 gives
        // "image" with "png"; 5 stands for a kind outside the known ones, for which the two keys
        // are left out.
        QTest::newRow("3") << 3 << "image" << "png";
        QTest::newRow("5") << 5 << "" << "";
    }

    void quickDownloadKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, type);
        QFETCH(QString, ext);
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        page.row<SearchListItemWd>(0)->quickDownload(kind, 0);
        const QJsonObject item = onlyBatchItem();
        // Presence is checked apart from the value, because value() on a missing key also converts
        // to an empty string. The value checks alone could not tell a missing key from an empty
        // one.
        QCOMPARE(item.contains("checkedType"), !type.isEmpty());
        QCOMPARE(item.contains("checkedExt"), !ext.isEmpty());
        QCOMPARE(item.value("checkedType").toString(), type);
        QCOMPARE(item.value("checkedExt").toString(), ext);
    }

    // A hit of another result kind hands nothing over and says so, in the
    // band above the row's parent.
    void quickDownloadRefused_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("bit");
        QTest::newRow("standard picture") << false << 4;
        QTest::newRow("standard unknown") << false << -1;
        QTest::newRow("post picture") << true << 4;
    }

    void quickDownloadRefused()
    {
        QFETCH(bool, post);
        QFETCH(int, bit);
        // Kept on the heap so that the page outlives the branch that makes it: the row's parent is
        // still needed at the end to work out the band.
        std::unique_ptr<Page> page;
        BaseSearchItemObject *row = nullptr;
        if (post) {
            page = std::make_unique<Page>(QJsonArray{postHit(bit)}, insRowKind(), Search::SiteInstagram);
            row = page->row<SearchInsListItemWd>(0);
            // The post row is asked directly, because its kind and quality are arguments here; the
            // standard row goes through its button slot and the saved settings.
            static_cast<SearchInsListItemWd *>(row)->quickDownload(1, 320);
        } else {
            page = std::make_unique<Page>(QJsonArray{standardHit(bit)}, standardRowKind(), Search::SiteYouTube);
            row = page->row<SearchListItemWd>(0);
            static_cast<SearchListItemWd *>(row)->onQuickDownloadBtnClicked();
        }
        QVERIFY(m_received.isEmpty());
        QCOMPARE(m_failureTexts.size(), 1);
        QVERIFY(m_failureTexts.first().contains(QLatin1String("Failed to add.")));
        QWidget *parent = row->parentWidget();
        QVERIFY(parent);
        const QRect band = ResultRowDownload::failureBand(parent);
        // The band is a strip 50 pixels high that ends at the parent's top edge and has its width,
        // in screen coordinates. A parent at (100, 200) with a width of 800 gives the band (100,
        // 150, 800, 50).
        QCOMPARE(band, QRect(parent->mapToGlobal(QPoint(0, 0)) - QPoint(0, 50), QSize(parent->width(), 50)));
        // The toast is centred on the band.
        QCOMPARE(m_failureGeometries.first().center().y(), band.center().y());
    }

    // ---- the free-space gate -----------------------------------------------

    void gate_data()
    {
        QTest::addColumn<QString>("path");  // "quality", "quick", "post quality", "post quick"
        QTest::newRow("standard quality") << "quality";
        QTest::newRow("standard one-click") << "quick";
        QTest::newRow("post quality") << "post quality";
        QTest::newRow("post one-click") << "post quick";
    }

    // OK drops the request and asks for the settings; the other answer lets
    // it go on.
    void gate()
    {
        QFETCH(QString, path);
        // Builds a fresh page for each attempt and destroys it on return, so a row does not carry
        // state over from the attempt before. The recorded requests and counters belong to the
        // test object and survive.
        const auto run = [&path]() {
            if (path.startsWith(QLatin1String("post"))) {
                Page page({postHit(2)}, insRowKind(), Search::SiteInstagram);
                auto *row = page.row<SearchInsListItemWd>(0);
                addLine(row, 2, QStringLiteral("720p"), QStringLiteral("mp4"), QStringLiteral("https://cdn/v.mp4"));
                if (path.endsWith(QLatin1String("quick")))
                    row->onQuickDownloadBtnClicked();
                else
                    row->onSearchItemQualityDownloadBtnClicked();
            } else {
                Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
                auto *row = page.row<SearchListItemWd>(0);
                addLine(row, 2, QStringLiteral("720p"), QStringLiteral("mp4"), QStringLiteral("https://cdn/v.mp4"));
                if (path == QLatin1String("quick"))
                    row->onQuickDownloadBtnClicked();
                else
                    row->onSearchItemQualityDownloadBtnClicked();
            }
        };
        // Created once before the first attempt, so its count runs over the whole test: 1 after
        // the accepted question, and still 1 after the rejected one.
        QSignalSpy settings(Pages::Instance(), &Pages::sShowSettingPage);
        m_freeSpace = false;
        m_diskFullAnswer = QDialog::Accepted;
        run();
        QCOMPARE(m_diskFullDialogs, 1);
        QCOMPARE(settings.count(), 1);
        QVERIFY(m_received.isEmpty());

        // The same shortage with the other answer. The dialog count goes from 1 to 2, no further
        // settings request arrives, and one download request gets through.
        m_diskFullAnswer = QDialog::Rejected;
        run();
        QCOMPARE(m_diskFullDialogs, 2);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(m_received.size(), 1);

        // A warning already open: no second one, the request goes on.
        m_received.clear();
        // Set by hand to act as an open warning, while free space is still reported as missing. It
        // is put back directly after the attempt and before the checks, since a failed check
        // leaves the function and would leave the flag set for later tests.
        DiskFullDialog::m_bOpened = true;
        run();
        DiskFullDialog::m_bOpened = false;
        QCOMPARE(m_diskFullDialogs, 2);
        QCOMPARE(m_received.size(), 1);

        // Enough space: no question.
        m_received.clear();
        m_freeSpace = true;
        run();
        QCOMPARE(m_diskFullDialogs, 2);
        QCOMPARE(m_received.size(), 1);
    }

    // The folder the gate looks at: the quality download the chosen folder
    // only with the flag, the one-click download whatever the flag; a blank
    // folder is the current save location.
    void gateFolder_data()
    {
        // The folder is recorded as the check receives it, without looking at the request that
        // follows.
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("checked"); // "chosen" or "current"
        QTest::newRow("quality, flag") << false << true << "/chosen/" << "chosen";
        QTest::newRow("quality, no flag") << false << false << "/chosen/" << "current";
        QTest::newRow("one-click, no flag") << true << false << "/chosen/" << "chosen";
        QTest::newRow("one-click, blank") << true << true << "   " << "current";
        // Trimming serves just to find out whether the folder is blank. Three spaces count as
        // blank and lead to the current location, but " /chosen/ " is passed on with its spaces.
        QTest::newRow("one-click, untrimmed") << true << false << " /chosen/ " << "chosen";
    }

    void gateFolder()
    {
        QFETCH(bool, quick);
        QFETCH(bool, flag);
        QFETCH(QString, chosen);
        QFETCH(QString, checked);
        QStringList looked;
        // Replaces the shared hook with one that notes the folder and reports enough space, so
        // that no dialog opens.
        set_free_space_check([&looked](const QString &folder) {
            looked << folder;
            return true;
        });
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page.row<SearchListItemWd>(0);
        row->isChangeLocation = flag;
        row->changedLocation = chosen;
        addLine(row, 2, QStringLiteral("720p"), QStringLiteral("mp4"), QStringLiteral("https://cdn/v.mp4"));
        if (quick)
            row->quickDownload(2, 720);
        else
            row->onSearchItemQualityDownloadBtnClicked();
        // The replacement captured a local list by reference, so the usual hook goes back before
        // the checks, which can end the function early.
        set_free_space_check([this](const QString &) { return m_freeSpace; });
        // Exactly one look: a download that asked twice, or that asked for both folders, would
        // fail here.
        QCOMPARE(looked.size(), 1);
        QCOMPARE(looked.first(), checked == QLatin1String("chosen") ? chosen : StoragePath::Instance()->path(false));
    }

    // A new search releases the row while the disk-full question is open:
    // nothing is handed over and nothing touches the row.
    void rowGoneDuringTheQuestion_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::newRow("quality") << false;
        QTest::newRow("one-click") << true;
    }

    void rowGoneDuringTheQuestion()
    {
        QFETCH(bool, quick);
        // On the heap, so that the answer to the dialog can destroy the page and its row while the
        // row's own slot is still running.
        auto page = std::make_unique<Page>(QJsonArray{standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page->row<SearchListItemWd>(0);
        addLine(row, 2, QStringLiteral("720p"), QStringLiteral("mp4"), QStringLiteral("https://cdn/v.mp4"));
        m_freeSpace = false;
        // Deletes the page first and answers afterwards, so the dialog must not belong to the
        // page. The answer is Rejected, which lets a request go on in gate(); an empty request
        // list therefore shows that the row's disappearance stopped it and not the answer.
        m_override = [&page](QDialog *dialog) {
            page.reset();
            dialog->done(QDialog::Rejected);
        };
        if (quick)
            row->onQuickDownloadBtnClicked();
        else
            row->onSearchItemQualityDownloadBtnClicked();
        // The override refers to the local page pointer, so it has to be cleared before this
        // function returns. The row pointer dangles from here on and must not be used.
        m_override = nullptr;
        // Proves that the question was really asked. If the dialog had not opened, the page would
        // still exist and the next check would say nothing about a released row.
        QVERIFY(!page);
        QVERIFY(m_received.isEmpty());
    }

    // ---- labels ------------------------------------------------------------

    void folderLabel()
    {
        // Two rows receive the same location, one with its detail panel and one without, so that
        // the label and the row's own folder choice can be checked apart.
        Page page({standardHit(2), standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        auto *withPanel = page.row<SearchListItemWd>(0);
        auto *withoutPanel = page.row<SearchListItemWd>(1);
        withPanel->initUiDetail();
        withoutPanel->isChangeLocation = true;
        withoutPanel->changedLocation = QStringLiteral("/chosen/");
        // Some two hundred characters, long enough to be shortened for the label. The later check
        // that the text differs from the full folder makes sure the shortening really happened.
        const QString longFolder = QStringLiteral("/home/user/") + QString(200, QLatin1Char('x')) + QStringLiteral("/end/");
        withPanel->onUseLocation(7, longFolder);
        auto *label = withPanel->findChild<QLabel *>(QStringLiteral("searchItemPathLabel"));
        QCOMPARE(label->text(), format_middle_elide_text(longFolder, label->font(), 356));
        QVERIFY(label->text() != longFolder);
        // Showing a location is not choosing one: the row's flag stays false and its folder stays
        // empty, so later downloads still send no save location of their own.
        QCOMPARE(withPanel->isChangeLocation, false);
        QCOMPARE(withPanel->changedLocation, QString());

        withoutPanel->onUseLocation(7, longFolder);
        // The call must not build a panel just to fill in the label, and the folder chosen earlier
        // for this row has to survive it.
        QVERIFY(!withoutPanel->detailForm());
        QCOMPARE(withoutPanel->isChangeLocation, true);
        QCOMPARE(withoutPanel->changedLocation, QStringLiteral("/chosen/"));

        // The post row follows the signal once it has its panel.
        Page posts({postHit(2)}, insRowKind(), Search::SiteInstagram);
        auto *post = posts.row<SearchInsListItemWd>(0);
        post->initUiDetail();
        // Here the real save location changes, and the post row has to learn of it by signal.
        // init() moves the location back before the next test.
        StoragePath::Instance()->useLocationAndGetId(m_dir.filePath("elsewhere"));
        QTRY_COMPARE(post->findChild<QLabel *>(QStringLiteral("searchItemPathLabel"))->text(),
                     StoragePath::Instance()->path(false));
    }

    void formatLabel()
    {
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        Page posts({postHit(2)}, insRowKind(), Search::SiteInstagram);
        // Changed after both rows exist, so the labels have to follow the setting. The capitals in
        // "MP4" are shown in lower case, while quickDownload treats that same value as different
        // from "mp4".
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("MP4"));
        QCOMPARE(page.row<SearchListItemWd>(0)->findChild<QLabel *>(QStringLiteral("mp3BtnText"))->text(),
                 QStringLiteral("mp4"));
        QCOMPARE(posts.row<SearchInsListItemWd>(0)->findChild<QLabel *>(QStringLiteral("mp3BtnText"))->text(),
                 QStringLiteral("mp4"));
    }

    void fastDownloadBtnPoint()
    {
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        Page posts({postHit(2)}, insRowKind(), Search::SiteInstagram);
        auto *row = page.row<SearchListItemWd>(0);
        auto *post = posts.row<SearchInsListItemWd>(0);
        QWidget *button = row->findChild<QWidget *>(QStringLiteral("searchItemQuickDownloadBtn"));
        // The point is the button's top left corner in screen coordinates, so the expected value
        // is worked out from the same button through mapToGlobal.
        QCOMPARE(row->fastDownloadBtnPoint(), button->mapToGlobal(QPoint(0, 0)));
        button = post->findChild<QWidget *>(QStringLiteral("searchItemQuickDownloadBtn"));
        QCOMPARE(post->fastDownloadBtnPoint(), button->mapToGlobal(QPoint(0, 0)));
    }

    // ---- the downloaded tag ------------------------------------------------

    void downloadedTag_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("x");
        // The tag's left edge inside the thumbnail: 140 normally and 108 in batch mode, 32 pixels
        // further left.
        QTest::newRow("normal") << false << 140;
        QTest::newRow("batch mode") << true << 108;
    }

    void downloadedTag()
    {
        QFETCH(bool, batch);
        QFETCH(int, x);
        Page page({standardHit(2)}, standardRowKind(), Search::SiteYouTube);
        page.fixture.setBatchMode(batch);
        auto *row = page.row<SearchListItemWd>(0);
        // The tag is made on demand, so a row that has not been marked has a null pointer here.
        // Code that reads downloadedTag has to expect that.
        QVERIFY(!row->downloadedTag);
        // Has to stand before the call that logs. Qt Test also fails the test if the announced
        // message does not arrive, so the debug text is part of what is checked.
        QTest::ignoreMessage(QtDebugMsg, "setRepeatDown: true");
        row->setRepeatDown(true);
        QLabel *tag = row->downloadedTag;
        QVERIFY(tag);
        // The tag is a child of the thumbnail label, so the geometry below counts from the
        // thumbnail's corner and not from the row's.
        QCOMPARE(tag->parentWidget(), row->findChild<QLabel *>(QStringLiteral("searchItemSnapshot")));
        QCOMPARE(tag->geometry(), QRect(x, 0, 20, 20));
        // isHidden() asks whether the tag itself was hidden, so the result does not depend on the
        // page being on the screen as isVisible() would.
        QVERIFY(!tag->isHidden());
        QVERIFY(row->itemData->isDownloaded);
        QTest::ignoreMessage(QtDebugMsg, "setRepeatDown: false");
        row->setRepeatDown(false);
        // Unmarking hides the tag and keeps the object, so the same pointer stays valid for the
        // next marking.
        QCOMPARE(row->downloadedTag, tag);
        QVERIFY(tag->isHidden());
        QVERIFY(!row->itemData->isDownloaded);
        // Batch mode moves it with the thumbnail.
        page.fixture.setBatchMode(!batch);
        // The mode was just reversed, so the values are swapped: a row that started in batch mode
        // moves from 108 to 140, and the other from 140 to 108. The tag is hidden at this moment
        // and still has to move.
        QCOMPARE(tag->geometry().x(), batch ? 140 : 108);
    }

    // The format setting moves the tag outside batch mode only.
    void tagFollowsTheFormatSetting()
    {
        // An address of its own, because finished items stay in the shared library after the test
        // and would otherwise mark the rows of other tests.
        const QString link = QStringLiteral("https://www.youtube.com/watch?v=tagged");
        DataManage::Instance()->insertDownloadedItem(finishedItem(link, QStringLiteral("mp4")));
        Page page({standardHit(2, link), standardHit(2, link)}, standardRowKind(), Search::SiteYouTube);
        auto *normal = page.row<SearchListItemWd>(0);
        // Puts the row into the unmarked state, whatever building it made of the finished item, so
        // that a tag seen later comes from the changed setting.
        normal->setRepeatDown(false);
        Page batchPage({standardHit(2, link)}, standardRowKind(), Search::SiteYouTube);
        batchPage.fixture.setBatchMode(true);
        auto *batched = batchPage.row<SearchListItemWd>(0);
        batched->setRepeatDown(false);
        // The finished file is an mp4, so this setting now matches it. The normal row gets its
        // tag, while the batch row, with the same address, stays as it was.
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp4"));
        QVERIFY(!normal->downloadedTag->isHidden());
        QVERIFY(normal->itemData->isDownloaded);
        QVERIFY(batched->downloadedTag->isHidden());
        QVERIFY(!batched->itemData->isDownloaded);
        // Back to a format that has no finished file for this address, so the tag must go again.
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
        QVERIFY(normal->downloadedTag->isHidden());
    }

    // A quality line's click, and the library's change with the line
    // checked outside batch mode, follow that line's format.
    void tagFollowsTheQualityLine()
    {
        const QString link = QStringLiteral("https://www.youtube.com/watch?v=lines");
        DataManage::Instance()->insertDownloadedItem(finishedItem(link, QStringLiteral("mp3")));
        Page page({standardHit(2, link)}, standardRowKind(), Search::SiteYouTube);
        auto *row = page.row<SearchListItemWd>(0);
        // The line is webm and the finished file is mp3, yet the click below is expected to show
        // the tag: what counts is audio against video, not the exact format. Both lines start
        // unchecked, so it is the click that checks them.
        SearchListItemQualityWd *audio = addLine(row, 1, QStringLiteral("128k"), QStringLiteral("webm"),
                                                 QStringLiteral("https://cdn/a"), QString(), QString(), false);
        SearchListItemQualityWd *video = addLine(row, 2, QStringLiteral("720p"), QStringLiteral("mp4"),
                                                 QStringLiteral("https://cdn/v"), QString(), QString(), false);
        audio->getButton()->click();
        QVERIFY(row->downloadedTag && !row->downloadedTag->isHidden());
        // The only finished file is music, so choosing the mp4 video line hides the tag.
        video->getButton()->click();
        QVERIFY(row->downloadedTag->isHidden());

        // The page passes "mp3"; the checked video line's "mp4" wins.
        page.fixture.announceLibraryChanged();
        QVERIFY(row->downloadedTag->isHidden());
        audio->getButton()->click();
        // The reverse case: "mp4" is passed in and would hide the tag, but the checked audio line
        // decides and keeps it visible.
        row->onUpdateRepeatDownTag(QStringLiteral("mp4"));
        QVERIFY(!row->downloadedTag->isHidden());

        // In batch mode the page's format counts.
        page.fixture.setBatchMode(true);
        // The audio line is still checked, but in batch mode it no longer counts. "mp4" finds no
        // finished video for this address, so the tag goes.
        row->onUpdateRepeatDownTag(QStringLiteral("mp4"));
        QVERIFY(row->downloadedTag->isHidden());

        // Without a panel, too.
        Page plain({standardHit(2, link)}, standardRowKind(), Search::SiteYouTube);
        // With no line to ask, the passed format decides. "m4a" is audio and matches the finished
        // mp3, so the tag appears.
        plain.row<SearchListItemWd>(0)->onUpdateRepeatDownTag(QStringLiteral("m4a"));
        QVERIFY(!plain.row<SearchListItemWd>(0)->downloadedTag->isHidden());
    }
};

SONGVANE_TEST_MAIN(TestSearchRowDownloads)
#include "tst_searchrowdownloads.moc"
