// The results page's batch downloads: entering batch mode, the batch
// request built from the checked hits of the tab's cache, the post batch
// that saves photos straight into the photo folder, and the page's source
// and filter choices. Batch requests are taken by the download model's
// request tap, photo downloads land in the fake download library, toasts
// and the folder question are answered through their seams.
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "engine/DataManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "search/items/SearchListItemWd.h"
#include "search/page/BatchTitleWd.h"
#include "search/page/FilterList.h"
#include "search/page/SearchNoFound.h"
#include "search/items/ResultRowDownload.h"
#include "search/page/SearchPage.h"
#include "search/page/SearchTitleWd.h"
#include "search/page/SearchTitlesWd.h"
#include "search/page/SourceList.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/SearchResultsPageFixture.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLoading.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using SearchResultsPage::flushDeferredDeletions;
using SearchResultsPage::goodAnswer;
using SearchResultsPage::hitItems;
using SearchResultsPage::OnePage;
using SearchResultsPage::releaseSearchController;
using SearchResultsPage::UrlCall;

// A post: `bit` 4 a photo, 2 a video, anything else of no known kind, with
// one pre-parsed entry whose address is `media`.
QJsonObject post(const QString &title, int bit, const QString &media, const QString &link = QString())
{
    // Only bit 4 files the entries under "images". A post of an unknown kind such as 9 goes under
    // "videos", so it still carries an address and a test can tell it was left out for its kind,
    // not for want of media.
    const QString key = bit == 4 ? QStringLiteral("images") : QStringLiteral("videos");
    return QJsonObject{{"title", title},
                       {"bit", bit},
                       {"isParsed", true},
                       {"ext", "jpg"},
                       {"url", link.isEmpty() ? "https://www.instagram.com/p/" + title.toHtmlEscaped() + "/" : link},
                       {"duration", "0:15"},
                       {"thumbnail", "https://cdn.example/thumb.jpg"},
                       {"download_info",
                        QJsonObject{{key, QJsonArray{QJsonObject{{"url", "https://cdn.example/early"},
                                                                 {"formatNote", "480p"}},
                                                     QJsonObject{{"url", media}, {"formatNote", "720p"}}}}}}};
}

// A toast or question as the test saw it.
struct Toast
{
    // A dialog that is neither of the two box classes is recorded as "other", so an unexpected one
    // still counts in m_toasts.
    QString kind; // "failed" or "message"
    QString text;
};

} // namespace

// Drives a results page through its slots and signals and checks what leaves it. The seams are
// installed once in initTestCase and write into the member lists; init empties these lists and
// resets the shared singletons before each test, so a test reads only what it caused itself. A
// test that changes further singleton state has to be matched by a reset in init, or the next test
// inherits it.
class TestSearchPageBatch : public QObject
{
    Q_OBJECT

private:
    // Built in initTestCase once the fake functions are in place, and given to
    // releaseSearchController at the very end.
    Quarrioutil *m_wrapper = nullptr;
    // Filled by the request tap with batch requests only; single downloads pass through the tap
    // unrecorded.
    QList<QJsonObject> m_batches;
    QList<Toast> m_toasts;
    // Searches the page asked for. The size of this list also gives the number the search hook
    // returns.
    QList<UrlCall> m_calls;
    // Each entry is the caption and the start folder joined by '|'.
    QStringList m_folderQuestions;
    // What the folder question returns. Empty stands for a cancelled question.
    QString m_folderAnswer;
    // Lives as long as the test object, so files a test leaves here are still there for the tests
    // that run after it. Use fresh names for files whose absence matters.
    QTemporaryDir m_dir;
    // The same instance whose function table is given to Quarrioutil, so calls made through the
    // library can be read back here.
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();

    // Caches `items` in the page's current tab and shows the first window
    // of rows, as an answer does.
    static void fill(OnePage &page, QJsonArray items, bool posts = false)
    {
        // The answer is parsed under the key of the tab now current, which makes it count as that
        // tab's own result. `posts` must agree with the page's site: the tests pass true for pages
        // of SiteInstagram that need post rows.
        page->parseResponseItems(posts, items, 0, goodAnswer(QJsonObject{{"items", items}}),
                                 page.cache()->tabKey);
        // Lets queued events run, so that the rows exist before the test looks at them.
        QCoreApplication::processEvents();
    }

    static ListItemPrivateData *record(OnePage &page, int position)
    {
        // Position counts along the keys of the hit map, not along the rows, so it also reaches
        // hits that have no row yet: with 30 hits and 20 rows, position 29 is still valid. It must
        // be below the number of cached hits, since at() does not check the range in a release
        // build.
        return page.cache()->getItemData(page.cache()->hitMap().keys().at(position));
    }

    QJsonArray onlyBatchItems()
    {
        // With no request or several, the result is one string such as "0 requests". A comparison
        // then fails with that count in its message, and first() is not called on an empty list.
        if (m_batches.size() != 1)
            return QJsonArray{QStringLiteral("%1 requests").arg(m_batches.size())};
        return m_batches.first().value("url").toArray();
    }

    // The library's plain file downloads, the rows' thumbnails left out.
    QList<FakeQuarrioCall> photoDownloads() const
    {
        // Thumbnails travel through the same "downloadFile" function as photos and are told apart
        // by address alone. The address must stay the same as the one in post(); a post with
        // another thumbnail would be counted as a photo.
        QList<FakeQuarrioCall> photos;
        for (const FakeQuarrioCall &call : fake.calls("downloadFile"))
            if (call.text(0) != "https://cdn.example/thumb.jpg")
                photos << call;
        return photos;
    }

    // No slash at the end. The page stores the folder with one, so tests add it before they
    // compare.
    QString photoFolder() const { return m_dir.filePath(QStringLiteral("photos")); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        // The fake is cleared and its table installed before the wrapper is constructed, so that
        // library calls made from the constructor on already reach the fake.
        fake.reset();
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = new Quarrioutil;
        WebBridge::initWebBridge(this);
        // Without a delay, a changed storage location is announced at once and not in the middle
        // of a later test.
        StoragePath::Instance()->setAnnounceDelay(0);
        StoragePath::Instance()->useLocationAndGetId(m_dir.filePath(QStringLiteral("save")));
        // The call is appended before the number is formed, so the first search of a test gets
        // 901, the second 902. The numbers start again with each test because init clears the
        // list.
        Search::Instance()->setBeginSearchUrlHook([this](const QString &url, bool isNextPage, bool isSearchKeyword,
                                                         bool isFromFilter, Search::SiteType site,
                                                         const QString &searchType, bool isLoop) {
            m_calls << UrlCall{url, isNextPage, isSearchKeyword, isFromFilter, int(site), searchType, isLoop};
            return 900 + m_calls.size();
        });
        // Returns true for single requests as well, though it keeps only the batch ones.
        DataManage::setRequestTap([this](bool batch, const QJsonObject &request, bool) {
            if (batch)
                m_batches << request;
            return true;
        });
        // Answers every dialog with Accepted after noting it, so no test waits for a click.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            // A dialog without a label of this name is still recorded, with an empty text.
            auto *text = dialog->findChild<QLabel *>(QStringLiteral("msgText"));
            const QString kind = qobject_cast<AutoCloseFailedBox *>(dialog)    ? QStringLiteral("failed")
                                 : qobject_cast<AutoCloseMessageBox *>(dialog) ? QStringLiteral("message")
                                                                                : QStringLiteral("other");
            m_toasts << Toast{kind, text ? text->text() : QString()};
            dialog->done(QDialog::Accepted);
        });
        // postBatchOnePhoto takes the joined text apart at '|' again, so neither the caption nor
        // the start folder may contain that character.
        FolderChooser::setFolderAnswer([this](QWidget *, const QString &caption, const QString &start) {
            m_folderQuestions << caption + QLatin1Char('|') + start;
            return m_folderAnswer;
        });
    }

    void cleanupTestCase()
    {
        // The hooks capture `this`. They are emptied before the test object goes away, and before
        // the controller is released, so nothing that runs during the release writes into the
        // lists.
        FolderChooser::setFolderAnswer({});
        ModalAnswer::setAnswerer({});
        DataManage::setRequestTap({});
        releaseSearchController(m_wrapper);
    }

    void init()
    {
        m_batches.clear();
        m_toasts.clear();
        m_calls.clear();
        m_folderQuestions.clear();
        // mkpath also succeeds when the folder is already there, so this holds for the first test
        // and for the later ones.
        QVERIFY(QDir().mkpath(photoFolder()));
        m_folderAnswer = photoFolder();
        // A remembered folder that still exists keeps the page from asking. Left over from an
        // earlier test, it would make the tests that count folder questions fail.
        StoragePath::Instance()->imageSaveDir.clear();
        // skipping() switches this on for some of its rows, and Config is shared by all tests.
        Config::Instance()->setSkipDownloaded(false);
        // A test that starts loading page after page can leave this set on the shared Search
        // object.
        Search::Instance()->isLoopLoading = false;
        fake.reset();
    }

    // The pages are locals of the test methods and are gone by now. Running the pending
    // deleteLater calls here keeps them from firing inside the next test.
    void cleanup() { flushDeferredDeletions(); }

    // ---- the batch request -----------------------------------------------------

    // The request walks the cache, not the rows shown, in uuid order.
    void walksTheCache()
    {
        OnePage page;
        fill(page, hitItems(30));
        // Ten of the 30 hits have no row. This is what makes the 30 items below prove that the
        // request is built from the cache.
        QCOMPARE(page.list()->count(), 20);
        page->onShowBatchList(false);
        // Sent as the bar's own signal, so the connection from the bar to the page is tested along
        // with the slot.
        emit page->batchTitleWd->sDownload(3, QStringLiteral("1080p"), QString());
        const QJsonArray items = onlyBatchItems();
        QCOMPARE(items.size(), 30);
        // Checks order as well as content: item 0 must be "Hit 1" and item 29 "Hit 30".
        for (int i = 0; i < 30; ++i)
            QCOMPARE(items.at(i).toObject().value("checkedTitle").toString(), QStringLiteral("Hit %1").arg(i + 1));
        QVERIFY(m_toasts.isEmpty());
        // Still in batch mode, every hit still checked.
        QCOMPARE(page->getBatchState(), int(SearchPage::BatchFull));
        // Position 29 is the last hit, one without a row, so the check reads the record and not a
        // checkbox.
        QVERIFY(record(page, 29)->isChecked);
    }

    void skipping_data()
    {
        QTest::addColumn<bool>("skip");
        // Both position lists count from 0 while the titles count from 1: position 1 is "Hit 2".
        QTest::addColumn<QList<int>>("checked");    // positions of the 3 hits
        QTest::addColumn<QList<int>>("downloaded");
        QTest::addColumn<QStringList>("titles");     // handed over
        QTest::addColumn<QString>("toast");
        // Hits 0, 1 and 2 are checked, 0 and 2 are already downloaded, so position 1 is left and
        // "Hit 2" is handed over. Some skipped files bring no toast as long as one hit remains.
        QTest::newRow("two of three downloaded") << true << QList<int>{0, 1, 2} << QList<int>{0, 2}
                                                 << QStringList{"Hit 2"} << "";
        QTest::newRow("all downloaded") << true << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << QStringList()
                                        << "message:Files are already downloaded.";
        QTest::newRow("downloaded one unchecked") << true << QList<int>{0} << QList<int>{0} << QStringList()
                                                  << "message:Files are already downloaded.";
        // One hit is downloaded but none is checked. The toast must ask for a selection; "already
        // downloaded" is kept for the case where skipping removed checked hits.
        QTest::newRow("none checked, skipping on") << true << QList<int>() << QList<int>{1} << QStringList()
                                                   << "failed:Select to download.";
        QTest::newRow("none checked, skipping off") << false << QList<int>() << QList<int>() << QStringList()
                                                    << "failed:Select to download.";
        // With skipping off the downloaded flag has no say: the checked positions 0 and 2 go out
        // although all three files are there.
        QTest::newRow("skipping off keeps downloaded") << false << QList<int>{0, 2} << QList<int>{0, 1, 2}
                                                       << QStringList{"Hit 1", "Hit 3"} << "";
    }

    void skipping()
    {
        QFETCH(bool, skip);
        QFETCH(QList<int>, checked);
        QFETCH(QList<int>, downloaded);
        QFETCH(QStringList, titles);
        QFETCH(QString, toast);
        Config::Instance()->setSkipDownloaded(skip);
        OnePage page;
        fill(page, hitItems(3));
        page->onShowBatchList(false);
        // Both flags are set after batch mode is entered, so the values of the data row are the
        // last word on what is checked.
        for (int i = 0; i < 3; ++i) {
            record(page, i)->setChecked(checked.contains(i));
            record(page, i)->isDownloaded = downloaded.contains(i);
        }
        page->onBatchDownload(1, QStringLiteral("128k"), QString());
        // An empty title list means no request at all, which differs from a request with an empty
        // "url" array.
        if (titles.isEmpty()) {
            QVERIFY(m_batches.isEmpty());
        } else {
            QStringList handed;
            for (const QJsonValue &item : onlyBatchItems())
                handed << item.toObject().value("checkedTitle").toString();
            QCOMPARE(handed, titles);
        }
        // The whole list of toasts is compared, so a second toast, or one of the wrong kind, fails
        // the row too. An empty `toast` column expects none.
        QStringList seen;
        for (const Toast &each : qAsConst(m_toasts))
            seen << each.kind + QLatin1Char(':') + each.text;
        QCOMPARE(seen, toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    // Every key of an item of an ordinary tab.
    void ordinaryItemFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<QString>("checkedType");
        QTest::addColumn<QString>("ext");
        // The type number the bar sends decides both words: 3 gives "video" and "mp4", 1 gives
        // "music" and "mp3".
        QTest::newRow("video") << 3 << "1080p" << false << "video" << "mp4";
        QTest::newRow("music with folder") << 1 << "320k" << true << "music" << "mp3";
    }

    void ordinaryItemFields()
    {
        QFETCH(int, type);
        QFETCH(QString, quality);
        QFETCH(bool, withFolder);
        QFETCH(QString, checkedType);
        QFETCH(QString, ext);
        // The "custom" folder is not created. The test only looks at the path passed on: a
        // non-empty one sets "needChangeLocation" to true, an empty one leaves it false with an
        // empty "checkedLocation".
        const QString folder = withFolder ? m_dir.filePath(QStringLiteral("custom")) : QString();
        OnePage page;
        // The title has blanks at both ends and three in the middle; the request must carry it as
        // "A song". The bit of 2 is there although one data row downloads music, which shows that
        // on an ordinary tab the type from the bar wins.
        QJsonArray hits{QJsonObject{{"title", "  A   song "},
                                    {"url", "https://www.youtube.com/watch?v=a1"},
                                    {"duration", "3:01"},
                                    {"thumbnail", "https://i.example/a1.jpg"},
                                    {"bit", 2}}};
        // Values that belong to the whole answer, not to one hit. They have to turn up in the item
        // built from it.
        QJsonObject extra{{"searchType", "Videos"}, {"playlistTitle", "Mix"}};
        // The hit goes straight into the cache and batch mode is not entered. It is still part of
        // the request, so a new record counts as checked from the start.
        page->addItemToCache(hits, false, extra);
        emit page->batchTitleWd->sDownload(type, quality, folder);
        // The item is compared as a whole, so a key that is added, dropped or renamed fails here
        // and this list has to be changed with it. The length appears twice, as "checkedDuration"
        // and as "duration".
        const QJsonObject expected{{"checkedTitle", "A song"},
                                   {"checkedUrl", "https://www.youtube.com/watch?v=a1"},
                                   {"isInstagram", false},
                                   {"playlistTitle", "Mix"},
                                   {"searchType", "Videos"},
                                   {"checkedType", checkedType},
                                   {"needChangeLocation", withFolder},
                                   {"checkedLocation", folder},
                                   {"checkedNeedSubtitles", false},
                                   {"checkedExt", ext},
                                   {"checkedQuality", quality},
                                   {"checkedFavicon", "https://www.youtube.com/favicon.ico"},
                                   {"checkedDuration", "3:01"},
                                   {"checkedThumbnail", "https://i.example/a1.jpg"},
                                   {"duration", "3:01"}};
        QCOMPARE(onlyBatchItems(), QJsonArray{expected});
    }

    // On a post tab each record's own kind counts, whatever the bar sends;
    // a record of no known kind is left out, and its neighbours keep their
    // own extensions.
    void postItemKinds()
    {
        OnePage page(Search::SiteInstagram);
        // The helpers use the cache pointer without a check, so a page without a current tab stops
        // the test here.
        QVERIFY(page.cache());
        // The unknown kind stands between the two good posts. If a skipped record shifted the
        // pairing of records and extensions, the clip would come out with the wrong one.
        QJsonArray hits{post("Sunset", 4, "https://cdn.example/sunset.jpg"),
                        post("Odd", 9, "https://cdn.example/odd"),
                        post("Clip", 2, "https://cdn.example/clip.mp4")};
        page->addItemToCache(hits, false, QJsonObject());
        // Type 1 gives "music" on an ordinary tab, so the "image" and "video" below can only come
        // from the records. The hits are found without batch mode because this slot reads the
        // cache; the post batch button goes by the rows instead.
        page->onBatchDownload(1, QStringLiteral("128k"), QString());
        const QJsonArray items = onlyBatchItems();
        QCOMPARE(items.size(), 2);
        const QJsonObject photo = items.at(0).toObject();
        QCOMPARE(photo.value("checkedTitle").toString(), QStringLiteral("Sunset"));
        QCOMPARE(photo.value("checkedType").toString(), QStringLiteral("image"));
        QCOMPARE(photo.value("checkedExt").toString(), QStringLiteral("jpg"));
        QCOMPARE(photo.value("isInstagram").toBool(), true);
        // The address of the second entry in post(), not the "early" one that stands before it.
        QCOMPARE(photo.value("downloadUrl").toString(), QStringLiteral("https://cdn.example/sunset.jpg"));
        const QJsonObject clip = items.at(1).toObject();
        QCOMPARE(clip.value("checkedTitle").toString(), QStringLiteral("Clip"));
        QCOMPARE(clip.value("checkedType").toString(), QStringLiteral("video"));
        QCOMPARE(clip.value("checkedExt").toString(), QStringLiteral("mp4"));
        QCOMPARE(clip.value("downloadUrl").toString(), QStringLiteral("https://cdn.example/clip.mp4"));
    }

    // Only hits of no known kind checked: nothing to download.
    void unknownKindsOnly()
    {
        OnePage page(Search::SiteInstagram);
        // Both posts have a media address and count as checked, so their kind is the one thing
        // that keeps them out.
        QJsonArray hits{post("Odd", 0, "https://cdn.example/odd"), post("Odder", 5, "https://cdn.example/odder")};
        page->addItemToCache(hits, false, QJsonObject());
        page->onBatchDownload(3, QStringLiteral("720p"), QString());
        QVERIFY(m_batches.isEmpty());
        // Checked hits that give no item end in the same toast as no checked hits.
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first().text, QStringLiteral("Select to download."));

        // On an ordinary tab the bar's type is the kind.
        OnePage ordinary;
        QJsonArray plain = hitItems(2);
        ordinary->addItemToCache(plain, false, QJsonObject());
        // Type 7 matches neither video nor music. The hits themselves are ordinary ones, so the
        // missing request is due to the type.
        ordinary->onBatchDownload(7, QStringLiteral("720p"), QString());
        QVERIFY(m_batches.isEmpty());
    }

    void favicon_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("favicon");
        QTest::newRow("page") << "https://www.youtube.com/watch?v=1" << "https://www.youtube.com/favicon.ico";
        // The slashes here are at indexes 6 and 7, both part of the "//". There is none from index
        // 9 on, so the result is empty and no address is made up.
        QTest::newRow("no slash after the host") << "https://a.b" << "";
        QTest::newRow("slash before index 9 only") << "http://x" << "";
        QTest::newRow("slash at index 9") << "https://a/b" << "https://a/favicon.ico";
        QTest::newRow("empty") << "" << "";
    }

    void favicon()
    {
        QFETCH(QString, url);
        QFETCH(QString, favicon);
        QCOMPARE(ResultRowDownload::checkedFavicon(url), favicon);
    }

    // ---- entering batch mode ---------------------------------------------------

    void showBatchList_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<bool>("nextPage");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("showAll");
        // The two sides of the limit: with 999 hits and a next page the loading goes on by itself,
        // with 1000 it stops and the page shows `showAll` in its place.
        QTest::newRow("999 hits load on") << 999 << true << true << false;
        QTest::newRow("1000 hits offer the rest") << 1000 << true << false << true;
        // Without a next page there is nothing left to load or to offer, so the number of hits no
        // longer matters.
        QTest::newRow("1000 hits, last page") << 1000 << false << false << false;
    }

    void showBatchList()
    {
        QFETCH(int, hits);
        QFETCH(bool, nextPage);
        QFETCH(bool, loads);
        QFETCH(bool, showAll);
        OnePage page;
        fill(page, hitItems(hits));
        // Set after fill, so that this is the value in the cache at the moment batch mode is
        // entered.
        page.cache()->nextPageUrl = nextPage ? QStringLiteral("https://www.youtube.com/results?page=2") : QString();
        // Must exist before the signal below is sent, as a spy records only what is emitted after
        // its creation.
        QSignalSpy formats(page.page, &SearchPage::sUpdateRepeatDownState);
        // The header's playlist button asks for all pages.
        emit page.header()->sShowBatchList(true);
        QCOMPARE(page->getBatchState(), int(SearchPage::BatchFull));
        QVERIFY(page->batchTitleWd->isVisible());
        // Covers the rows present now, which can be far fewer than the hits in the cache.
        for (int i = 0; i < page.list()->count(); ++i)
            QVERIFY(page.row(i)->isBatchState());
        QCOMPARE(formats.count(), 1);
        QCOMPARE(formats.first().first().toString(), page->batchTitleWd->getCheckedFormat());
        // Only calls marked as loop loading are counted, so another kind of search does not
        // disturb the result.
        QList<UrlCall> loops;
        for (const UrlCall &call : qAsConst(m_calls))
            if (call.isLoop)
                loops << call;
        QCOMPARE(loops.size(), loads ? 1 : 0);
        QCOMPARE(page->showAll->isVisible(), showAll);
        page->onBatchClose();
    }

    // The header's "Bulk Download" enters batch mode without loading; a post
    // tab gets the thin bar.
    void showBatchListWithoutLoading_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("state");
        QTest::newRow("ordinary") << int(Search::SiteYouTube) << int(SearchPage::BatchFull);
        QTest::newRow("posts") << int(Search::SiteInstagram) << int(SearchPage::BatchPosts);
    }

    void showBatchListWithoutLoading()
    {
        QFETCH(int, site);
        QFETCH(int, state);
        OnePage page(site);
        fill(page, hitItems(3), site == Search::SiteInstagram);
        // A next page is available, so the empty m_calls further down shows that the false
        // argument held the loading back, not the lack of a page.
        page.cache()->nextPageUrl = QStringLiteral("https://www.youtube.com/results?page=2");
        // Shown by hand first; otherwise isHidden() below could be true without batch mode having
        // hidden anything.
        page->searchNoFound->show();
        emit page.header()->sShowBatchList(false);
        QCOMPARE(page->getBatchState(), state);
        QVERIFY(page->searchNoFound->isHidden());
        QVERIFY(m_calls.isEmpty());
        // Given true, resetBatchState returns the state and keeps it: a tab in batch mode stays in
        // the same one, thin bar or full.
        QCOMPARE(page->resetBatchState(true), state);
        QCOMPARE(page->getBatchState(), state);
    }

    // ---- the post batch ----------------------------------------------------------

    // One checked photo: saved into the folder asked for, the toast names the
    // folder, and an empty request still goes out.
    void postBatchOnePhoto()
    {
        OnePage page(Search::SiteInstagram);
        // The last argument marks the hits as posts, which gives the rows the post batch reads its
        // checks from.
        fill(page, QJsonArray{post("Beach", 4, "https://cdn.example/beach.jpg")}, true);
        page->onShowBatchList(false);
        page->onBatchTitleDownloadBtnClicked();

        QCOMPARE(m_folderQuestions.size(), 1);
        const QStringList question = m_folderQuestions.first().split(QLatin1Char('|'));
        QCOMPARE(question.first(), QStringLiteral("Change saved Folder"));
        // Both sides are cleaned, so a doubled or trailing slash makes no difference. The question
        // starts in the "image" folder below the storage location.
        QCOMPARE(QDir::cleanPath(question.last()),
                 QDir::cleanPath(StoragePath::Instance()->path(false) + QStringLiteral("/image")));
        // The answer was given without a trailing slash; the page must store it with one, as file
        // names are appended directly to it.
        const QString folder = photoFolder() + QLatin1Char('/');
        QCOMPARE(StoragePath::Instance()->imageSaveDir, folder);
        const QList<FakeQuarrioCall> calls = photoDownloads();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().text(0), QByteArray("https://cdn.example/beach.jpg"));
        // The file name is the title plus the extension: "Beach" becomes "Beach.jpg" in the chosen
        // folder.
        QCOMPARE(QString::fromUtf8(calls.first().text(1)), folder + QStringLiteral("Beach.jpg"));
        QCOMPARE(calls.first().number(2), 0); // plain speed
        QCOMPARE(calls.first().number(3), 0); // a plain file
        QCOMPARE(calls.first().number(4), 0);
        QCOMPARE(calls.first().text(5), QByteArray("keep_existing=1")); // never over a file that took the name
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first().kind, QStringLiteral("message"));
        // The folder is shortened in the middle to fit a width of 200, measured with the message
        // box's own font. The expected text must use the same font and width, or long temporary
        // paths would be cut at another place.
        QCOMPARE(m_toasts.first().text,
                 QStringLiteral("Photo Added to local folder: ")
                     + format_middle_elide_text(folder, AutoCloseMessageBox::textFont(), 200));
        QCOMPARE(m_batches.size(), 1);
        // The saved photo is not listed in the request, because it was downloaded directly. The
        // "url" array is there but empty.
        QCOMPARE(m_batches.first(), (QJsonObject{{"url", QJsonArray()}}));

        // The folder is kept for the next batch while it exists.
        page->onBatchTitleDownloadBtnClicked();
        // Still the one question from the first click: the folder stored in imageSaveDir exists,
        // so it is used again.
        QCOMPARE(m_folderQuestions.size(), 1);
    }

    // Names stay unique in the folder and inside it, whatever the titles.
    void postBatchPhotoNames()
    {
        const QString folder = photoFolder() + QLatin1Char('/');
        // This file occupies the plain name "Twin.jpg" before the batch starts and must survive it
        // unchanged.
        QFile existing(folder + QStringLiteral("Twin.jpg"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the user's");
        existing.close();
        // Set in advance with its trailing slash, so the page goes straight to saving. The check
        // for no folder questions below relies on it.
        StoragePath::Instance()->imageSaveDir = folder;
        OnePage page(Search::SiteInstagram);
        // 300 characters are more than the 255 bytes common file systems allow for one name, so
        // the name has to be shortened and still keep room for the extension.
        const QString longTitle(300, QLatin1Char('w'));
        // Each title has its own trap: two equal ones, one that would climb out of the folder with
        // "../", one with control characters and one that is too long.
        fill(page,
             QJsonArray{post("Twin", 4, "https://cdn.example/1.jpg"), post("Twin", 4, "https://cdn.example/2.jpg"),
                        post("../x/y", 4, "https://cdn.example/3.jpg"),
                        post(QStringLiteral("tab\tnew\nline"), 4, "https://cdn.example/4.jpg"),
                        post(longTitle, 4, "https://cdn.example/5.jpg")},
             true);
        page->onShowBatchList(false);
        page->onBatchTitleDownloadBtnClicked();
        QVERIFY(m_folderQuestions.isEmpty());
        const QList<FakeQuarrioCall> calls = photoDownloads();
        QCOMPARE(calls.size(), 5);
        QSet<QString> paths;
        for (const FakeQuarrioCall &call : calls) {
            const QString path = QString::fromUtf8(call.text(1));
            // Being inside the folder is not enough: the next check also rules out a subfolder,
            // which the slash in "../x/y" could otherwise produce.
            QVERIFY2(path_is_inside(path, folder), qPrintable(path));
            QCOMPARE(QFileInfo(path).absolutePath() + QLatin1Char('/'), folder);
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
            // Counted in UTF-8 bytes and not in characters, since that is how the limit applies.
            QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
            paths << path;
        }
        // A set drops equal paths, so five entries mean five different names.
        QCOMPARE(paths.size(), 5);
        // "Twin.jpg" is taken on disk, so the first twin becomes "Twin(1).jpg". That name is not
        // on disk yet, as the loop above checked, and still the second twin must avoid it and
        // becomes "Twin(2).jpg". Looking at the disk alone would give both the same name.
        QCOMPARE(QString::fromUtf8(calls.at(0).text(1)), folder + QStringLiteral("Twin(1).jpg"));
        QCOMPARE(QString::fromUtf8(calls.at(1).text(1)), folder + QStringLiteral("Twin(2).jpg"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("the user's"));
    }

    // A cancelled folder question drops the photos only; a photo folder that
    // went away is asked for again.
    void postBatchFolderQuestion()
    {
        // Created, remembered and removed again, so imageSaveDir holds a path that is set but no
        // longer exists. The page must test for the folder itself, not just for an empty string.
        const QString gone = m_dir.filePath(QStringLiteral("gone")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(gone));
        StoragePath::Instance()->imageSaveDir = gone;
        QVERIFY(QDir(gone).removeRecursively());
        // Makes the question count as cancelled.
        m_folderAnswer.clear();
        OnePage page(Search::SiteInstagram);
        fill(page, QJsonArray{post("Photo", 4, "https://cdn.example/p.jpg"), post("Clip", 2, "https://cdn.example/c.mp4")},
             true);
        page->onShowBatchList(false);
        page->onBatchTitleDownloadBtnClicked();
        QCOMPARE(m_folderQuestions.size(), 1);
        // Without a folder the photo is given up silently, with no download and no toast, while
        // the clip of the same batch still goes out below.
        QVERIFY(photoDownloads().isEmpty());
        QVERIFY(m_toasts.isEmpty());
        const QJsonArray items = onlyBatchItems();
        QCOMPARE(items.size(), 1);
        const QJsonObject clip = items.first().toObject();
        // Read from StoragePath and not written out, so the expected item holds for whatever
        // location is in force.
        const QString location = StoragePath::Instance()->path(false);
        // The clip's extension is "mp4" although its record says "jpg", so the kind decides. The
        // quality is the note of the second entry, 720p, and the favicon comes from the post's
        // page address, not from the media address.
        QCOMPARE(clip, (QJsonObject{{"checkedTitle", "Clip"},
                                    {"checkedUrl", "https://www.instagram.com/p/Clip/"},
                                    {"isInstagram", true},
                                    {"downloadUrl", "https://cdn.example/c.mp4"},
                                    {"checkedType", "video"},
                                    {"needChangeLocation", !location.isEmpty()},
                                    {"checkedLocation", location},
                                    {"checkedNeedSubtitles", false},
                                    {"checkedExt", "mp4"},
                                    {"checkedQuality", "720p"},
                                    {"checkedFavicon", "https://www.instagram.com/favicon.ico"},
                                    {"checkedDuration", "0:15"},
                                    {"checkedThumbnail", "https://cdn.example/thumb.jpg"}}));
    }

    // Unchecked rows, rows outside batch mode and posts of no known kind
    // give nothing; nothing is handed over then.
    void postBatchNothingChecked()
    {
        OnePage page(Search::SiteInstagram);
        fill(page, QJsonArray{post("Photo", 4, "https://cdn.example/p.jpg"), post("Odd", 7, "https://cdn.example/o")},
             true);
        // Not in batch mode: no row counts as checked.
        page->onBatchTitleDownloadBtnClicked();
        page->onShowBatchList(false);
        // Entering batch mode leaves this button checked, so one click unchecks the rows.
        page->batch_title_all_btn->click();
        QVERIFY(!page->batch_title_all_btn->isChecked());
        // Row 1 is "Odd". The cast also confirms that the list holds post rows; on another row
        // class it gives null and the test stops.
        auto *odd = qobject_cast<SearchInsListItemWd *>(page.list()->itemWidget(page.list()->item(1)));
        QVERIFY(odd);
        // Now the one checked row is of no known kind, so the next click has a selection but
        // nothing it can download.
        odd->onChecked(true);
        page->onBatchTitleDownloadBtnClicked();
        // The lists were not cleared in between, so these checks cover both clicks. Compare
        // postBatchOnePhoto, where a saved photo does send a request with an empty array.
        QVERIFY(m_batches.isEmpty());
        QVERIFY(photoDownloads().isEmpty());
        QVERIFY(m_folderQuestions.isEmpty());
    }

    // The post batch run on an ordinary tab leaves its rows alone.
    void postBatchOnOrdinaryRows()
    {
        OnePage page;
        fill(page, hitItems(3));
        page->onShowBatchList(false);
        // Calls the slot of the post tab's bar directly. The rows are in batch mode but are not
        // post rows, so none of them may be collected.
        page->onBatchTitleDownloadBtnClicked();
        QVERIFY(m_batches.isEmpty());
        QVERIFY(photoDownloads().isEmpty());
    }

    // ---- sources and filters ---------------------------------------------------

    void useSource()
    {
        // Text and source are kept in the shared Search object and must be set before the pages
        // search again from it.
        Search::Instance()->searchTextAndSource(QStringLiteral("rain"), Search::SiteYouTube, false);
        OnePage youtube;
        OnePage jamendo(Search::SiteJamendo);
        // Drops searches recorded during the setup, so the counts below start at zero.
        m_calls.clear();
        youtube->sourceList->show();
        // Duration 2 and date 0 start a search marked as coming from the filter. The values stay
        // in Search and are needed again further down.
        youtube->onUseDurationAndDate(2, 0);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().site, int(Search::SiteYouTube));
        QVERIFY(m_calls.first().isFromFilter);
        QCOMPARE(Search::Instance()->getCurrentDuration(), 2);
        m_calls.clear();

        // Another site's choice hides the page and marks the row only.
        youtube->onUseSource(Search::SiteJamendo, 1);
        QVERIFY(youtube->isHidden());
        QVERIFY(youtube->sourceList->isHidden());
        QCOMPARE(youtube->sourceList->index(), 1);
        QVERIFY(m_calls.isEmpty());
        jamendo->onUseSource(Search::SiteJamendo, 1);
        QVERIFY(jamendo->isVisible());
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().site, int(Search::SiteJamendo));
        // No filter was chosen for this site, so its first search is a plain one.
        QVERIFY(!m_calls.first().isFromFilter);
        m_calls.clear();

        // The empty YouTube page searches again with its stored filter.
        youtube->onUseSource(Search::SiteYouTube, 0);
        QVERIFY(youtube->isVisible());
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().site, int(Search::SiteYouTube));
        QVERIFY(m_calls.first().isFromFilter);
        QCOMPARE(Search::Instance()->getCurrentDuration(), 2);
        QCOMPARE(Search::Instance()->getCurrentDate(), 0);
        m_calls.clear();

        // A page with rows only shows itself.
        fill(youtube, hitItems(2));
        youtube->onUseSource(Search::SiteYouTube, 0);
        QVERIFY(m_calls.isEmpty());
    }

    // The pop-ups follow the title bar, the filter choice the filter list.
    void popUps()
    {
        Search::Instance()->searchTextAndSource(QStringLiteral("rain"), Search::SiteYouTube, false);
        OnePage page;
        m_calls.clear();
        // Opened through the title bar's signal and closed through the slot, so both ways in are
        // used.
        emit page->searchTitleWd->sShowSourceList(true);
        QVERIFY(page->sourceList->isVisible());
        page->onShowSourceList(false);
        QVERIFY(page->sourceList->isHidden());
        emit page->searchTitleWd->sShowFilterList(true);
        QVERIFY(page->filterList->isVisible());
        // Duration 1 and date 3 differ, so swapped arguments would show up in the two index
        // checks.
        emit page->filterList->sUseDurationAndDate(1, 3);
        QCOMPARE(page->getDurationIndex(), 1);
        QCOMPARE(page->getDateIndex(), 3);
        // One choice starts one search, although it sets two values.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(Search::Instance()->getCurrentDate(), 3);
        // The page compares the site with its own: another site hides it, its own shows it again.
        page->showSearchPage(Search::SiteJamendo);
        QVERIFY(page->isHidden());
        page->showSearchPage(Search::SiteYouTube);
        QVERIFY(page->isVisible());
    }
};

// The .moc file included next is needed because the Q_OBJECT class is defined in this .cpp;
// without it the meta-object code is not compiled in and the program does not link.
SONGVANE_TEST_MAIN(TestSearchPageBatch)
#include "tst_searchpagebatch.moc"
