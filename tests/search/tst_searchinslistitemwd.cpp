// The post result row through the search-page fixture: row number, title
// shortening, heights by state, batch mode, buttons, check state, the title
// click and the language change; the direct photo save with its folder, the
// free-space gate, its toasts and file names, the filing into the library
// (real DataManage on a temporary database, the scriptable fake library),
// the detail panel's save and the thumbnail preview.
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "core/OutsidePicture.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "mainwindow/Pages.h"
#include "search/items/ListItemPrivateData.h"
#include "search/items/PhotoSaveRegistry.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemForms.h"
#include "search/items/SearchInsListItemWd.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/ButtonV2.h"
#include "widgets/DiskFullDialog.h"
#include "widgets/FolderChooser.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdLabel.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QThreadPool>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Answers a row's thumbnail request as Search does, and lets the row read
// its file on the shared picture thread and show it.
void answerThumbnail(int callbackId)
{
    // The signal carries a null image, so a picture seen afterwards came from the file. The pool
    // is drained before the posted events are sent, because the row gets the result of the reading
    // back on this thread.
    emit Search::Instance()->sUpdateImage(callbackId, QImage());
    OutsidePicture::pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Shared by all hits, and compared again with the address a title click opens and with the source
// stored in the library.
const QString kPage = QStringLiteral("https://www.instagram.com/p/post1/");

// Builds a hit that counts as parsed and holds one image. Tests overwrite single fields with
// insert(), such as ext or publishedAt, and keep the rest usable.
QJsonObject photoHit(const QString &title, const QString &thumbnail = QStringLiteral("http://127.0.0.1:9/p/pic.jpg"))
{
    return QJsonObject{{"title", title},
                       {"bit", 4},
                       {"isParsed", true},
                       {"ext", "jpg"},
                       {"url", kPage},
                       {"thumbnail", thumbnail},
                       {"publishedAt", "2 days ago"},
                       {"download_info", QJsonObject{{"images", QJsonArray{QJsonObject{{"ext", "jpg"}}}}}}};
}

// Differs from photoHit in its bit, its ext and a list of videos in place of images; quickButtons
// needs that difference to see the other set of buttons.
QJsonObject videoHit(const QString &title)
{
    return QJsonObject{{"title", title},
                       {"bit", 2},
                       {"isParsed", true},
                       {"ext", "mp4"},
                       {"url", kPage},
                       {"thumbnail", "http://127.0.0.1:9/p/video.jpg"},
                       {"download_info", QJsonObject{{"videos", QJsonArray{QJsonObject{{"ext", "mp4"}}}}}}};
}

// The list gives its row widgets their width; a hidden list does so when it
// is shown, so the tests hand the event over themselves.
void resizeRow(QWidget *row, int width)
{
    // The event carries both sizes, so the old one is taken before the resize. sendEvent runs the
    // handler at once, and the elided title can be checked as soon as this returns.
    const QSize old = row->size();
    row->resize(width, row->height());
    QResizeEvent event(row->size(), old);
    QCoreApplication::sendEvent(row, &event);
}

void flushDeferredDeletions()
{
    // deleteLater() only posts an event, and a plain processEvents() call does not reliably
    // deliver that kind. Naming the type delivers it, and the null receiver covers every object
    // that waits for one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A search page of post rows, one per hit.
struct PostPage
{
    // The hits go into the cache first and fillWindow() then builds the row widgets from them, so
    // row() works once the constructor is done. The page is never shown, which is why the tests
    // ask isVisibleTo() and not isVisible().
    explicit PostPage(const QJsonArray &hits)
        : page(Search::SiteInstagram)
        , tab(page.addTab(QStringLiteral("Posts")))
    {
        page.resize(860, 600);
        page.cacheHits(tab, hits, QStringLiteral("Posts"));
        page.fillWindow(tab, insRowKind());
    }

    SearchInsListItemWd *row(int index = 0) const
    {
        // The cast is unchecked and relies on insRowKind() making rows of this class.
        return static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, index));
    }

    // Declared before tab because members are initialised in this order and tab comes from
    // page.addTab().
    SearchPageFixture page;
    SearchCache *tab;
};

// The texts of every label of a dialog, joined.
QString dialogText(QDialog *dialog)
{
    // Hidden labels are read too, and nested ones, as findChildren() searches the whole tree. With
    // a single non-empty label there is no separator, so such a text can be compared as a whole.
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// One dialog met by the answerer that init() installs. The kind stays empty for a dialog of
// another class, and parent serves only for comparing addresses.
struct Toast
{
    QString kind;  // "success", "failed" or "disk"
    QString text;
    QWidget *parent = nullptr;
};

} // namespace

// The fake library records each download and reports a start, a state or a completion only when a
// test fires it. Tests thereby choose the order of events and write the picture file themselves.
// Each test gets its own save location and an empty photo folder setting from init().
class TestSearchInsListItemWd : public QObject
{
    Q_OBJECT

private:
    FakeQuarrioLibrary &fake = FakeQuarrioLibrary::instance();
    std::unique_ptr<Quarrioutil> m_wrapper;
    // Replaced in init(), not in cleanup(), so the folder still exists while late work of a
    // finished test runs out.
    std::unique_ptr<QTemporaryDir> m_location;
    QList<Toast> m_toasts;
    QStringList m_folderDialogStarts;
    QString m_folderAnswer;
    // The answer to the disk-full dialog only. Rejected stands for "No", after which the save goes
    // on.
    int m_diskAnswer = QDialog::Rejected;

    // Ends in "/", so tests can append a file or folder name directly.
    QString location() const { return m_location->path() + QLatin1Char('/'); }

    // The picture downloads of the rows (the thumbnail loader's fetches into
    // the thumbnail cache left out).
    QList<FakeQuarrioCall> downloads() const
    {
        // The order of the calls is kept, so tests can tell saves apart with first(), last() or
        // at(). In each call text(0) is the address and text(1) the target path, both as bytes.
        QList<FakeQuarrioCall> pictures;
        for (const FakeQuarrioCall &call : fake.calls("downloadFile"))
            if (!call.text(1).contains("/snapshot/"))
                pictures << call;
        return pictures;
    }

    // Lets the fired callbacks and the filing timer run.
    void settle()
    {
        // First the fake finishes, then its callbacks are delivered on this thread. They start the
        // filing timer, set to 1 ms in initTestCase(), which the 20 ms wait outlasts. Tests that
        // expect nothing to happen depend on this wait, as they have no signal to wait for.
        QVERIFY(fake.waitIdle());
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }

    // A photo in the photo folder, as the library leaves it on completion.
    static bool writePicture(const QString &path, const QByteArray &bytes = QByteArray(2048, 'p'))
    {
        // The content need not be a real picture for the filing to accept it. The file object
        // closes and flushes on return, so the size on disk is right when the caller fires the
        // completion.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        StoragePath::Instance()->setAnnounceDelay(0);
        fake.reset();
        // The fake's functions go in before the wrapper is built, so the wrapper has them from its
        // first call.
        Quarrioutil::setLibraryFunctions(&fake.table());
        m_wrapper = std::make_unique<Quarrioutil>();
        HightSpeedManage::Instance();
        DataManage::Instance();
        // A short delay keeps the filing well inside the 20 ms that settle() waits.
        PhotoSaveRegistry::Instance()->setFilingDelayMs(1);
    }

    // Ends what the test started, before the static destructors run: a
    // thread left working at exit (the thumbnail loader reading a picture,
    // the download model's library-data thread) meets Qt's and our statics
    // already destroyed.
    void cleanupTestCase()
    {
        // The order counts: no new thumbnails are asked for, running calls end, DataManage goes,
        // and only then is the database flushed, so that writes still queued by then are waited
        // for. The wrapper is released before the function table it used is withdrawn.
        Search::Instance()->stop();
        QVERIFY(fake.waitIdle());
        DataManage::DeleteInstance();
        QVERIFY(Database::Instance()->flush(30000));
        fake.reset();
        m_wrapper.reset();
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        fake.clearCalls();
        m_location = std::make_unique<QTemporaryDir>();
        QVERIFY(m_location->isValid());
        StoragePath::Instance()->useLocationAndGetId(m_location->path());
        // With no photo folder set, the next direct save opens the folder dialog. Tests that don't
        // want it set imageSaveDir themselves.
        StoragePath::Instance()->imageSaveDir.clear();
        m_toasts.clear();
        m_folderDialogStarts.clear();
        m_folderAnswer.clear();
        m_diskAnswer = QDialog::Rejected;
        // Space is enough by default; only freeSpaceGate puts in a check that says otherwise.
        set_free_space_check([](const QString &) { return true; });
        // Notes where the dialog would have started and answers for the user. An empty answer is a
        // cancel.
        FolderChooser::setFolderAnswer([this](QWidget *, const QString &, const QString &dir) {
            m_folderDialogStarts << dir;
            return m_folderAnswer;
        });
        // Answers modal dialogs in place of a user, so no test waits for a click. Text and parent
        // are noted before done(), while the dialog is certain to exist.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            Toast toast;
            toast.parent = dialog->parentWidget();
            toast.text = dialogText(dialog);
            if (qobject_cast<AutoCloseMessageBox *>(dialog))
                toast.kind = QStringLiteral("success");
            else if (qobject_cast<AutoCloseFailedBox *>(dialog))
                toast.kind = QStringLiteral("failed");
            else if (qobject_cast<DiskFullDialog *>(dialog))
                toast.kind = QStringLiteral("disk");
            m_toasts << toast;
            // Every other dialog is simply accepted.
            dialog->done(toast.kind == QLatin1String("disk") ? m_diskAnswer : QDialog::Accepted);
        });
    }

    void cleanup()
    {
        // The handlers capture the test object, and one test's space check captures a local
        // variable, so they are taken out before leftover deletions and callbacks run.
        ModalAnswer::setAnswerer({});
        FolderChooser::setFolderAnswer({});
        set_free_space_check({});
        flushDeferredDeletions();
        QVERIFY(fake.waitIdle());
        QCoreApplication::processEvents();
    }

    // ---- the row ------------------------------------------------------------

    void rowNumber_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        // Two digits are a minimum width and not a cut: 9 becomes 09, while 10 and 123 stay.
        QTest::newRow("1") << 1 << "01";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("123") << 123 << "123";
    }

    void rowNumber()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        PostPage posts({photoHit("A")});
        posts.row()->setRow(row);
        QCOMPARE(posts.row()->findChild<QLabel *>("searchItemIndex")->text(), shown);
    }

    void firstRowNumberComesFromTheCache()
    {
        // No setRow() call here: filling the window numbers the rows, counting from one, so index
        // 0 shows 01.
        PostPage posts({photoHit("A"), photoHit("B")});
        QCOMPARE(posts.row(0)->findChild<QLabel *>("searchItemIndex")->text(), QStringLiteral("01"));
        QCOMPARE(posts.row(1)->findChild<QLabel *>("searchItemIndex")->text(), QStringLiteral("02"));
    }

    void titleIsElidedToTheRowWidthLess280()
    {
        const QString longTitle = QString(300, QLatin1Char('w'));
        PostPage posts({photoHit(longTitle), photoHit("Short one")});
        SearchInsListItemWd *row = posts.row();
        resizeRow(row, 800);
        auto *label = row->findChild<StdLabel *>("searchItemTitle");
        // A row 800 wide less 280 leaves 520 pixels. The two checks after this one make sure the
        // text was really shortened and fits, which equality with the helper alone would not show.
        QCOMPARE(label->text(), format_elide_text(longTitle, label->font(), 520));
        QVERIFY(label->text().size() < longTitle.size());
        QVERIFY(format_text_width(label->text(), label->font()) <= 520);
        QCOMPARE(row->findChild<StdLabel *>("searchItemTitle_2")->text(), label->text());
        // Only the labels are shortened; the row keeps the full title.
        QCOMPARE(row->titleText(), longTitle);

        SearchInsListItemWd *shortRow = posts.row(1);
        resizeRow(shortRow, 800);
        QCOMPARE(shortRow->findChild<StdLabel *>("searchItemTitle")->text(), QStringLiteral("Short one"));
        // The detail form exists from the first resize on.
        QVERIFY(row->detailUi);
    }

    void heightsByState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("detailShown");
        QTest::addColumn<bool>("playerShown");
        // The states are bits that add up. The bare row is 114 high, a parsed one adds the 150 of
        // detailHeight for 264, and the player adds 284 for 398. State 20 is 4 plus 16 and gives
        // 114 + 150 + 284 = 548. The list item's hint is 3 more in each case, and the parsing and
        // failed states add nothing.
        QTest::newRow("none") << 0 << 114 << 117 << false << false;
        QTest::newRow("parsing") << 1 << 114 << 117 << false << false;
        QTest::newRow("parse failed") << 2 << 114 << 117 << false << false;
        QTest::newRow("parse success") << 4 << 264 << 267 << true << false;
        QTest::newRow("player") << 16 << 398 << 401 << false << true;
        QTest::newRow("parse success and player") << 20 << 548 << 551 << true << true;
    }

    void heightsByState()
    {
        QFETCH(int, state);
        QFETCH(int, height);
        QFETCH(int, hint);
        QFETCH(bool, detailShown);
        QFETCH(bool, playerShown);
        PostPage posts({photoHit("A"), photoHit("B")});
        SearchInsListItemWd *row = posts.row(1);
        // Nothing has resized this row in the test, so the detail form is made by hand before its
        // blocks are used. The fixed detailHeight keeps the expected sums independent of the
        // panel's content.
        row->initUiDetail();
        row->detailHeight = 150;
        row->detailState = state;
        row->resizeItem();
        QCOMPARE(row->height(), height);
        QCOMPARE(posts.tab->list->item(1)->sizeHint().height(), hint);
        QCOMPARE(row->findChild<QLabel *>("searchItemSnapshot")->size(), QSize(160, 90));
        QCOMPARE(row->detailUi->detailBlock->isVisibleTo(row), detailShown);
        QCOMPARE(row->detailUi->moviePlayerBlock->isVisibleTo(row), playerShown);
        QVERIFY(!row->detailUi->adBlock->isVisibleTo(row));
        // The block is 10 lower than the space kept for it: 150 gives 140.
        if (detailShown)
            QCOMPARE(row->detailUi->detailBlock->height(), 140);
    }

    void batchModeStopsThePreview()
    {
        PostPage posts({photoHit("A"), photoHit("B")});
        SearchInsListItemWd *row = posts.row(1);
        row->initUiDetail();
        row->showPlayer(true);
        QCOMPARE(row->height(), 398);

        posts.page.setBatchMode(true);
        QVERIFY(!row->isDetailShowPlayer());
        QVERIFY(!row->detailUi->moviePlayerBlock->isVisibleTo(row));
        // Batch rows have one height, and the hint equals it without the 3 extra pixels of the
        // normal mode. The snapshot shrinks to four fifths, 160 x 90 to 128 x 72, and so keeps its
        // proportions.
        QCOMPARE(row->height(), 100);
        QCOMPARE(posts.tab->list->item(1)->sizeHint().height(), 100);
        QCOMPARE(row->findChild<QLabel *>("searchItemSnapshot")->size(), QSize(128, 72));
        QCOMPARE(row->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
        QVERIFY(row->findChild<QPushButton *>("batchItemCheckbox")->isVisibleTo(row));
        QVERIFY(row->findChild<QWidget *>("searchItemTypeWd")->isVisibleTo(row));
        QVERIFY(!row->findChild<QLabel *>("searchItemIndex")->isVisibleTo(row));
        QVERIFY(!row->findChild<QWidget *>("downloadedData")->isVisibleTo(row));
        // Qt gives a disabled widget no mouse events, so the title takes no clicks of its own in
        // batch mode.
        QVERIFY(!row->findChild<StdLabel *>("searchItemTitle")->isEnabled());

        posts.page.setBatchMode(false);
        // Back at 114 and not at 398: the preview was ended, and leaving batch mode does not start
        // it again.
        QCOMPARE(row->height(), 114);
        QCOMPARE(row->findChild<QLabel *>("searchItemSnapshot")->size(), QSize(160, 90));
        QVERIFY(!row->findChild<QPushButton *>("batchItemCheckbox")->isVisibleTo(row));
    }

    // The first row of a list ends whatever the rows do when batch mode
    // changes; the other rows leave their neighbours alone.
    void firstRowStopsAllDoing()
    {
        PostPage posts({photoHit("A"), photoHit("B"), photoHit("C")});
        SearchInsListItemWd *second = posts.row(1);
        second->stopOtherPlaying();
        second->showPlayer(true);
        // Refreshing rows one at a time shows which of them ends the preview. Switching the whole
        // page would refresh them together and hide the difference.
        posts.row(2)->refreshBatchState();
        QVERIFY(second->isDetailShowPlayer());
        posts.row(0)->refreshBatchState();
        QVERIFY(!second->isDetailShowPlayer());
    }

    void quickButtons()
    {
        PostPage posts({photoHit("Photo"), videoHit("Video")});
        SearchInsListItemWd *photo = posts.row(0);
        SearchInsListItemWd *video = posts.row(1);
        // Asks whether the button would be visible if the row were, as nothing is on screen here.
        const auto shown = [](QWidget *row, const char *name) {
            return row->findChild<QWidget *>(QLatin1String(name))->isVisibleTo(row);
        };
        QVERIFY(shown(photo, "imageDownloadBtn"));
        QVERIFY(!shown(photo, "searchItemQuickDownloadBtn"));
        QVERIFY(!shown(photo, "searchItemDownloadBtn"));
        QCOMPARE(photo->findChild<QLabel *>("imgBtnText")->text(), QStringLiteral("JPG"));
        QVERIFY(!shown(video, "imageDownloadBtn"));
        QVERIFY(shown(video, "searchItemQuickDownloadBtn"));
        QVERIFY(shown(video, "searchItemDownloadBtn"));

        // On a photo row this swaps the direct image button for the download button that video
        // rows have.
        photo->showQuickBtn(true);
        QVERIFY(!shown(photo, "imageDownloadBtn"));
        QVERIFY(shown(photo, "searchItemDownloadBtn"));
    }

    void checkState()
    {
        PostPage posts({photoHit("A"), photoHit("B")});
        SearchInsListItemWd *row = posts.row(1);
        auto *box = row->findChild<QPushButton *>("batchItemCheckbox");
        ListItemPrivateData *record = row->itemData;
        QVERIFY(record);

        // Outside batch mode a checked box does not count.
        row->onChecked(true);
        QVERIFY(box->isChecked());
        QVERIFY(!row->isChecked());

        posts.page.setBatchMode(true);
        // The box was checked before the switch; the same check now counts.
        QVERIFY(row->isChecked());

        // The select-all box changes the row, not the record.
        record->isChecked = true;
        QSignalSpy changed(row, &BaseSearchItemObject::checkStateChanged);
        row->onChecked(false);
        QVERIFY(!box->isChecked());
        // The record was set to true by hand and must still say so, although the box is now empty.
        QVERIFY(record->isChecked);
        QCOMPARE(changed.count(), 1);

        // A click toggles the box, sets the record and tells the page.
        changed.clear();
        // Earlier steps may have caused recounts as well, so only the increase is checked.
        const int recounts = posts.page.recounts();
        row->itemClicked();
        QVERIFY(box->isChecked());
        QVERIFY(record->isChecked);
        // A row clicked by hand stops following the select-all box.
        QVERIFY(!record->followsSelectAll);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(posts.page.recounts() > recounts);
        row->itemClicked();
        QVERIFY(!box->isChecked());
        QVERIFY(!record->isChecked);
    }

    // A row whose record the cache already released still takes clicks.
    void clickWithoutRecord()
    {
        PostPage posts({photoHit("A")});
        SearchInsListItemWd *row = posts.row();
        // Taken away before the switch to batch mode, so the switch and the click both have to
        // cope with a null record. The check state then lives in the box alone.
        row->itemData = nullptr;
        posts.page.setBatchMode(true);
        row->itemClicked();
        QVERIFY(row->isChecked());
    }

    void formatTime_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("formatted");
        // Each part between colons is padded by itself: a single digit gets a zero, an empty part
        // stays empty and the colons are kept, so "1::5" becomes "01::05".
        QTest::newRow("one digit each") << "3:5" << "03:05";
        QTest::newRow("empty part") << "1::5" << "01::05";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two digits stay") << "12:34:56" << "12:34:56";
        QTest::newRow("hours") << "1:2:3" << "01:02:03";
    }

    void formatTime()
    {
        QFETCH(QString, time);
        QFETCH(QString, formatted);
        QCOMPARE(SearchInsListItemWd::formatTime(time), formatted);
    }

    void titleClickBrowsesThePost()
    {
        PostPage posts({photoHit("A")});
        QSignalSpy browse(Pages::Instance(), &Pages::sBrowseUrl);
        // The labels' signals are emitted directly, and both titles must lead to the same request,
        // one for each click.
        emit posts.row()->findChild<StdLabel *>("searchItemTitle")->sClicked();
        emit posts.row()->findChild<StdLabel *>("searchItemTitle_2")->sClicked();
        QCOMPARE(browse.count(), 2);
        QCOMPARE(browse.first(), (QVariantList{kPage, false}));
    }

    // Site texts show as they are, never as markup.
    void siteTextsArePlain()
    {
        QJsonObject hit = photoHit("<b>bold</b> <img src=x>");
        hit.insert("publishedAt", "<i>yesterday</i>");
        PostPage posts({hit});
        // A QLabel left at its default guesses the format and would render these titles as rich
        // text, so the format has to be set on each label.
        for (const char *name : {"searchItemTitle", "searchItemTitle_2", "searchViewsLabel", "searchViewsLabel_2"})
            QCOMPARE(posts.row()->findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
        QCOMPARE(posts.row()->findChild<QLabel *>("searchViewsLabel")->text(), QStringLiteral("<i>yesterday</i>"));
    }

    void languageChange()
    {
        PostPage posts({videoHit("A")});
        SearchInsListItemWd *row = posts.row();
        row->initUiDetail();
        auto *download = row->findChild<ButtonV2 *>("searchItemDownloadBtn");
        QEvent change(QEvent::LanguageChange);
        // The event is sent without a new translation, so the texts stay English; the test is that
        // the row's handler sets them and the fixed width of 140 again. The space after "Change"
        // belongs to the expected text.
        QCoreApplication::sendEvent(row, &change);
        QCOMPARE(download->minimumWidth(), 140);
        QCOMPARE(download->maximumWidth(), 140);
        QCOMPARE(row->findChild<QLabel *>("downloadBtnTitle")->text(), QStringLiteral("Download"));
        QCOMPARE(row->detailUi->mp3BtnIcon_2->text(), QStringLiteral("Download"));
        QCOMPARE(row->detailUi->searchItemChangeBtn->text(), QStringLiteral("Change "));
    }

    void downloadArrowFollowsTheDetailPanel()
    {
        PostPage posts({videoHit("A")});
        SearchInsListItemWd *row = posts.row();
        auto *arrow = row->findChild<QLabel *>("downloadBtnIcon");
        const QImage down = QPixmap(":/image/download_list_widget/arrow_down_songvane.png").toImage();
        const QImage up = QPixmap(":/image/download_list_widget/arrow_up_songvane.png").toImage();
        // Two null images compare equal, so a missing resource would let the comparisons below
        // pass without this check.
        QVERIFY(!down.isNull() && !up.isNull());
        QCOMPARE(arrow->pixmap(Qt::ReturnByValue).toImage(), down);
        // The hover handlers choose the arrow from the panel's state: up while the parsed panel is
        // open, down after showNone().
        row->showParseSuccess(true);
        row->onDownloadBtnEnter();
        QCOMPARE(arrow->pixmap(Qt::ReturnByValue).toImage(), up);
        row->showNone(true);
        row->onDownloadBtnLeave();
        QCOMPARE(arrow->pixmap(Qt::ReturnByValue).toImage(), down);
    }

    // ---- the direct photo save ------------------------------------------------

    void photoFolderIsAskedOnceAndKept()
    {
        PostPage posts({photoHit("Sunset"), photoHit("Harbour")});
        const QString start = location() + "image";

        // Cancel: the start folder exists, nothing is saved, no toast.
        emit posts.row(0)->findChild<ButtonV2 *>("imageDownloadBtn")->clicked();
        QCOMPARE(m_folderDialogStarts, QStringList{start});
        // The suggested folder is created before the dialog opens, so it stays even after a
        // cancel.
        QVERIFY(QFileInfo(start).isDir());
        QVERIFY(downloads().isEmpty());
        QVERIFY(m_toasts.isEmpty());
        QVERIFY(StoragePath::Instance()->imageSaveDir.isEmpty());

        // A chosen folder is taken with a trailing "/".
        const QString photos = location() + "photos";
        QVERIFY(QDir().mkpath(photos));
        m_folderAnswer = photos;
        posts.row(0)->onSearchItemDownloadBtnClicked();
        QCOMPARE(StoragePath::Instance()->imageSaveDir, photos + "/");
        QCOMPARE(downloads().size(), 1);
        QCOMPARE(downloads().first().text(0), QByteArray("http://127.0.0.1:9/p/pic.jpg"));
        QCOMPARE(downloads().first().text(1), (photos + "/Sunset.jpg").toUtf8());
        QCOMPARE(downloads().first().args.mid(2, 3), (QVariantList{false, 0, 0}));

        // Another post row: straight into the same folder.
        posts.row(1)->onSearchItemDownloadBtnClicked();
        // Still two dialogs after three saves: the second row used the folder that the first one
        // stored.
        QCOMPARE(m_folderDialogStarts.size(), 2);
        QCOMPARE(downloads().size(), 2);
        QCOMPARE(downloads().last().text(1), (photos + "/Harbour.jpg").toUtf8());

        // A folder removed since brings the dialog back.
        QVERIFY(QDir(photos).removeRecursively());
        // The dialog comes back and is cancelled, so the count of downloads stays at two.
        m_folderAnswer.clear();
        posts.row(1)->onSearchItemDownloadBtnClicked();
        QCOMPARE(m_folderDialogStarts.size(), 3);
        QCOMPARE(downloads().size(), 2);
    }

    void successToast()
    {
        PostPage posts({photoHit("Sunset")});
        // Sixty letters make the path too wide for 200 pixels. The check that the elided text
        // differs guards this, since a short path would not show whether the toast shortens it.
        const QString photos = location() + QString(60, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(photos));
        StoragePath::Instance()->imageSaveDir = photos + "/";
        posts.row()->onSearchItemDownloadBtnClicked();
        // The toast comes when the save starts; no completion has been fired at this point.
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first().kind, QStringLiteral("success"));
        const QString elided = format_middle_elide_text(photos + "/", AutoCloseMessageBox::textFont(), 200);
        QVERIFY(elided != photos + "/");
        QVERIFY2(m_toasts.first().text.contains("Photo Added to local folder: " + elided), qPrintable(m_toasts.first().text));
        QCOMPARE(m_toasts.first().parent, &posts.page);
    }

    void freeSpaceGate_data()
    {
        QTest::addColumn<bool>("blankFolder");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        // Space is reported short in all three rows. Accepting leads to the settings and drops the
        // save, rejecting saves anyway.
        QTest::newRow("OK opens the settings") << false << int(QDialog::Accepted) << false;
        QTest::newRow("No saves") << false << int(QDialog::Rejected) << true;
        QTest::newRow("blank photo folder: the save location") << true << int(QDialog::Accepted) << false;
    }

    void freeSpaceGate()
    {
        QFETCH(bool, blankFolder);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        PostPage posts({photoHit("Sunset")});
        // A single space counts as no folder, so the gate must look at the general save location
        // instead.
        const QString photos = blankFolder ? QStringLiteral(" ") : location() + "photos/";
        QVERIFY(QDir().mkpath(location() + "photos"));
        StoragePath::Instance()->imageSaveDir = photos;
        if (blankFolder)
            QVERIFY(QDir().mkpath(m_location->path() + "/ "));  // a folder " " relative to the test's folder
        QStringList checked;
        set_free_space_check([&checked](const QString &folder) {
            checked << folder;
            return false;
        });
        m_diskAnswer = answer;
        QSignalSpy settings(Pages::Instance(), &Pages::sShowSettingPage);
        const QString previous = QDir::currentPath();
        // The folder named by a space is relative, so the working directory moves into the test's
        // folder for the save. It is put back before the checks, because a failed check leaves the
        // function at once.
        QDir::setCurrent(m_location->path());
        posts.row()->onSearchItemDownloadBtnClicked();
        QDir::setCurrent(previous);
        QCOMPARE(checked, QStringList{blankFolder ? StoragePath::Instance()->path(false) : photos});
        QCOMPARE(m_toasts.value(0).kind, QStringLiteral("disk"));
        QCOMPARE(settings.count(), saved ? 0 : 1);
        QCOMPARE(downloads().size(), saved ? 1 : 0);
    }

    void startAndStateReports_data()
    {
        QTest::addColumn<int>("begin");  // -1: no begin report
        QTest::addColumn<int>("state");  // -1: no state report
        QTest::addColumn<QString>("toast");
        // Of the start codes only 404 and 0 bring the network toast; 499 and 503 stay silent, as
        // 200 does. State 64 brings the failure toast, state 2 none.
        QTest::newRow("200") << 200 << -1 << "";
        QTest::newRow("404") << 404 << -1 << "Please check your network connection";
        QTest::newRow("0") << 0 << -1 << "Please check your network connection";
        QTest::newRow("499") << 499 << -1 << "";
        QTest::newRow("503") << 503 << -1 << "";
        QTest::newRow("state 64") << -1 << 64 << "Download failed, please try again";
        QTest::newRow("state 2") << -1 << 2 << "";
    }

    void startAndStateReports()
    {
        QFETCH(int, begin);
        QFETCH(int, state);
        QFETCH(QString, toast);
        PostPage posts({photoHit("Sunset")});
        StoragePath::Instance()->imageSaveDir = location();
        posts.row()->onSearchItemDownloadBtnClicked();
        // The row holds the id of its latest save, so it is read after the click.
        const int id = posts.row()->photoCallbackId;
        QVERIFY(PhotoSaveRegistry::Instance()->isPending(id));
        // Drops the toast shown at the start of the save, leaving only those caused by the
        // reports.
        m_toasts.clear();
        if (begin >= 0)
            fake.fireBegin(id, begin, 1000);
        if (state >= 0)
            fake.fireState(id, state);
        settle();
        QCOMPARE(m_toasts.size(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty()) {
            QCOMPARE(m_toasts.first().kind, QStringLiteral("failed"));
            QCOMPARE(m_toasts.first().text, toast);
            QCOMPARE(m_toasts.first().parent, &posts.page);
        }
        // A failed download leaves nothing to file.
        QCOMPARE(PhotoSaveRegistry::Instance()->isPending(id), state != 64);
        // No file was written, so this completion files nothing, but it must still remove the
        // entry.
        fake.fireDone(id, -1);
        settle();
        QVERIFY(!PhotoSaveRegistry::Instance()->isPending(id));
    }

    void twoQuickSavesAreBothFiled()
    {
        PostPage posts({photoHit("Same caption")});
        StoragePath::Instance()->imageSaveDir = location();
        SearchInsListItemWd *row = posts.row();
        row->onSearchItemDownloadBtnClicked();
        // The next click overwrites the row's id, so the first is kept here.
        const int first = row->photoCallbackId;
        row->onSearchItemDownloadBtnClicked();
        const int second = row->photoCallbackId;
        QVERIFY(first != second);
        // One caption, two files: the second does not overwrite the first,
        // whose picture is not on the disk yet.
        QCOMPARE(downloads().at(0).text(1), (location() + "Same caption.jpg").toUtf8());
        QCOMPARE(downloads().at(1).text(1), (location() + "Same caption(1).jpg").toUtf8());

        m_toasts.clear();
        // Both starts fail but one toast is expected: the row keeps a single id, which the second
        // save has replaced.
        fake.fireBegin(first, 404, 0);
        fake.fireBegin(second, 404, 0);
        settle();
        QCOMPARE(m_toasts.size(), 1);

        QVERIFY(writePicture(location() + "Same caption.jpg"));
        QVERIFY(writePicture(location() + "Same caption(1).jpg"));
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        fake.fireDone(first, -1);
        // The two completions carry different values, -1 and 0, and both photos have to be filed.
        fake.fireDone(second, 0);
        settle();
        QTRY_COMPARE(archived.count(), 2);
        // Database writes may still be queued when the signal arrives, so they are flushed before
        // the entries are read back.
        QVERIFY(Database::Instance()->flush(30000));
        QStringList paths;
        for (const QList<QVariant> &signal : archived) {
            const LibraryItemPtr item = signal.first().value<LibraryItemPtr>();
            QVERIFY(item);
            const LibraryItemPtr stored = Database::Instance()->libraryGetByFileId(item->fileId);
            QVERIFY(stored);
            paths << stored->filePath;
        }
        // The order of filing is not part of the test. Sorted, "(1)" comes first because "("
        // precedes "." in character order.
        paths.sort();
        QCOMPARE(paths, (QStringList{location() + "Same caption(1).jpg", location() + "Same caption.jpg"}));
    }

    void filingReadsBackFromTheDatabase()
    {
        PostPage posts({photoHit("It's a 'cat'")});
        StoragePath::Instance()->imageSaveDir = location();
        posts.row()->onSearchItemDownloadBtnClicked();
        const int id = posts.row()->photoCallbackId;
        // The name loses the apostrophes; the library entry keeps the title.
        const QString path = location() + "It s a  cat.jpg";
        QCOMPARE(downloads().value(0).text(1), path.toUtf8());
        // An unusual size, so that the stored filesize can only match if it was taken from this
        // file.
        QVERIFY(writePicture(path, QByteArray(777, 'c')));
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        fake.fireDone(id, -1);
        fake.fireDone(id, -1);  // a second completion files nothing more
        settle();
        QTRY_COMPARE(archived.count(), 1);
        // The wait above ends at the first signal; this one gives a wrong second filing time to
        // show up.
        QTest::qWait(20);
        QCOMPARE(archived.count(), 1);
        const LibraryItemPtr item = archived.first().first().value<LibraryItemPtr>();
        QVERIFY(item && item->fileId > 0);
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr stored = Database::Instance()->libraryGetByFileId(item->fileId);
        QVERIFY(stored);
        QCOMPARE(stored->title, QStringLiteral("It's a 'cat'"));
        QCOMPARE(stored->filePath, path);
        // The path relative to the save location, which here is just the file name.
        QCOMPARE(stored->relativepath, QStringLiteral("It s a  cat.jpg"));
        QCOMPARE(stored->sourceUrl, kPage);
        QCOMPARE(stored->format, QStringLiteral("JPG"));
        QCOMPARE(stored->filesize, qint64(777));
        QCOMPARE(stored->medialocation, int(FILE_PHOTO));
        QCOMPARE(stored->locationId, StoragePath::Instance()->locationId(location()));
    }

    // Rows go whenever the window slides; their photos are still filed.
    void rowDestroyedBeforeCompletion()
    {
        PostPage posts({photoHit("Gone row")});
        StoragePath::Instance()->imageSaveDir = location();
        posts.row()->onSearchItemDownloadBtnClicked();
        const int id = posts.row()->photoCallbackId;
        // A QPointer turns null when its object is destroyed, which is how the test knows the row
        // is really gone.
        const QPointer<SearchInsListItemWd> row = posts.row();
        // takeItem() hands the item over to the caller, who must delete it.
        delete posts.tab->list->takeItem(0);
        // The list lets go of the row's widget itself; it is gone by now or
        // at the next deferred deletion.
        if (row)
            row->deleteLater();
        flushDeferredDeletions();
        QVERIFY(!row);
        QCOMPARE(posts.tab->list->count(), 0);
        m_toasts.clear();
        QVERIFY(writePicture(location() + "Gone row.jpg"));
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        // The failed start has no row left to report to and must bring no toast, while the
        // completion still files the photo from the registry's own data.
        fake.fireBegin(id, 404, 0);
        fake.fireDone(id, -1);
        settle();
        QTRY_COMPARE(archived.count(), 1);
        QVERIFY(m_toasts.isEmpty());
    }

    void nothingToFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("failed download") << "failed";
        QTest::newRow("unknown id") << "unknown";
    }

    void nothingToFile()
    {
        QFETCH(QString, how);
        PostPage posts({photoHit("Nothing")});
        StoragePath::Instance()->imageSaveDir = location();
        posts.row()->onSearchItemDownloadBtnClicked();
        const int id = posts.row()->photoCallbackId;
        // For the failed and unknown cases a good file is written, so that the state or the id is
        // what prevents the filing and not the lack of a file.
        if (how == "empty")
            QVERIFY(writePicture(location() + "Nothing.jpg", QByteArray()));
        else if (how != "missing")
            QVERIFY(writePicture(location() + "Nothing.jpg"));
        if (how == "failed")
            fake.fireState(id, 64);
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        // An id that no save of this test has been given.
        fake.fireDone(how == "unknown" ? id + 1000 : id, -1);
        settle();
        QTest::qWait(20);
        QCOMPARE(archived.count(), 0);
        if (how == "unknown") {
            // A completion for another id must leave this save waiting; state 64 then removes it,
            // so nothing stays behind for later tests.
            QVERIFY(PhotoSaveRegistry::Instance()->isPending(id));
            fake.fireState(id, 64);
            settle();
        }
        QVERIFY(!PhotoSaveRegistry::Instance()->isPending(id));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("folder");  // under the location
        QTest::addColumn<QString>("expected");  // "" : a time-stamped name
        // Slashes and line breaks become spaces and leading dots and separators go, so
        // "../../etc/x" ends as "etc x". A title with nothing left, such as "..." or "../", gets a
        // time-stamped name.
        QTest::newRow("slash") << "a/b" << "jpg" << "p" << "a b.jpg";
        QTest::newRow("parent") << "../../etc/x" << "jpg" << "p" << "etc x.jpg";
        QTest::newRow("only parent") << "../" << "jpg" << "p" << "";
        QTest::newRow("newline") << "line one\nline two" << "jpg" << "p" << "line one line two.jpg";
        QTest::newRow("empty") << "" << "jpg" << "p" << "";
        QTest::newRow("dots") << "..." << "png" << "p" << "";
        // "jpeg" becomes "jpg" in the file name and extension only. The folder jpeg_pics keeps its
        // name, or the photo would go to a folder that does not exist.
        QTest::newRow("jpeg in folder and name") << "my jpeg pic" << "jpeg" << "jpeg_pics" << "my jpg pic.jpg";
        // An extension that is not a plain one is replaced by jpg, so it can't add a path to the
        // name.
        QTest::newRow("bad extension") << "x" << "../sh" << "p" << "x.jpg";
    }

    void fileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, ext);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QJsonObject hit = photoHit(title);
        hit.insert("ext", ext);
        PostPage posts({hit});
        const QString photos = location() + folder + "/";
        QVERIFY(QDir().mkpath(photos));
        StoragePath::Instance()->imageSaveDir = photos;
        posts.row()->onSearchItemDownloadBtnClicked();
        QCOMPARE(downloads().size(), 1);
        const QString path = QString::fromUtf8(downloads().first().text(1));
        // The folder is checked first, because the name is then cut out by the folder's length.
        QVERIFY2(path.startsWith(photos), qPrintable(path));
        const QString name = path.mid(photos.size());
        QVERIFY(!name.contains('/'));
        QVERIFY(path_is_inside(path, photos));
        if (expected.isEmpty())
            QVERIFY2(QRegularExpression("^photo_\\d{8}_\\d{9}\\.(jpg|png)$").match(name).hasMatch(), qPrintable(name));
        else
            QCOMPARE(name, expected);
    }

    void longTitleFitsTheNameLimit()
    {
        // The title takes 600 bytes, while the limit of 255 counts bytes and includes the
        // extension. Counting characters would let it through far too long.
        const QString title = QString(300, QChar(0x00E9));  // two UTF-8 bytes each
        PostPage posts({photoHit(title)});
        StoragePath::Instance()->imageSaveDir = location();
        QVERIFY(posts.row()->getImageSaveFilename().toUtf8().size() <= 255);
        posts.row()->onSearchItemDownloadBtnClicked();
        const QString name = QFileInfo(QString::fromUtf8(downloads().first().text(1))).fileName();
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.endsWith(".jpg"));
        // A file of that name can be written.
        QVERIFY(writePicture(location() + name));
    }

    void duplicateCaptionKeepsTheFileOnDisk()
    {
        // Here the name is taken by a file on disk; in twoQuickSavesAreBothFiled it is taken by a
        // save still under way. Both lead to the "(1)" name.
        QVERIFY(writePicture(location() + "Dup.jpg", "old photo"));
        PostPage posts({photoHit("Dup")});
        StoragePath::Instance()->imageSaveDir = location();
        posts.row()->onSearchItemDownloadBtnClicked();
        QCOMPARE(downloads().first().text(1), (location() + "Dup(1).jpg").toUtf8());
    }

    // ---- the detail panel's save -------------------------------------------------

    void saveImageFromTheDetailPanel()
    {
        // The name comes from the address and not from the title: the last path part,
        // percent-decoded, without the query.
        PostPage posts({photoHit("Sunset", "http://127.0.0.1:9/media/p%C3%A9che%20shot.jpg?size=l")});
        SearchInsListItemWd *row = posts.row();
        // The first resize builds the detail form whose label and button are used below.
        resizeRow(row, 800);
        const QString chosen = location() + "chosen";
        QVERIFY(QDir().mkpath(chosen));
        m_folderAnswer = chosen;
        // Read before the save, because choosing a folder here changes the general save location
        // as well.
        const QString startedAt = StoragePath::Instance()->path(false);
        const int filed = PhotoSaveRegistry::Instance()->pendingCount();
        const int analytics = analyticsEvents().count("set_chage_location_Search");

        row->onSearchItemQualityDownloadBtnClicked();
        QCOMPARE(m_folderDialogStarts, QStringList{startedAt});
        QCOMPARE(StoragePath::Instance()->path(false), chosen + "/");
        QTRY_COMPARE(analyticsEvents().count("set_chage_location_Search"), analytics + 1);
        QCOMPARE(row->detailUi->searchItemPathLabel->text(), chosen + "/");
        QVERIFY(row->isChangeLocation);
        QCOMPARE(row->changedLocation, chosen + "/");
        QCOMPARE(downloads().size(), 1);
        const QString path = chosen + "/p\u00e9che shot.jpg";
        QCOMPARE(downloads().first().text(1), path.toUtf8());
        // Unlike the direct save, this one registers nothing for filing in the library.
        QCOMPARE(PhotoSaveRegistry::Instance()->pendingCount(), filed);

        AutoCloseFloatTip *tip = nullptr;
        // The tip is a top-level window and not a child of the row, so it is looked for among all
        // windows.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<AutoCloseFloatTip *>(widget))
                tip = candidate;
        QVERIFY(tip);
        QVERIFY(dialogText(tip).contains(path));
        QPushButton *button = row->detailUi->searchItemQualityDownloadBtn;
        // The tip starts at the middle of the button and 30 pixels above its top edge.
        QCOMPARE(tip->pos(), button->mapToGlobal(QPoint(button->width() / 2, -30)));
        // Deleted by hand, so no later search finds this one.
        delete tip;

        // Cancel changes nothing.
        m_folderAnswer.clear();
        row->saveImage();
        QCOMPARE(downloads().size(), 1);
        QCOMPARE(StoragePath::Instance()->path(false), chosen + "/");
    }

    void saveImageWithoutAFileName()
    {
        // The address ends in a slash and offers no file name, so a time-stamped one is used.
        PostPage posts({photoHit("Sunset", "http://127.0.0.1:9/")});
        const QString chosen = location() + "chosen";
        QVERIFY(QDir().mkpath(chosen));
        m_folderAnswer = chosen;
        posts.row()->saveImage();
        QCOMPARE(downloads().size(), 1);
        const QString name = QFileInfo(QString::fromUtf8(downloads().first().text(1))).fileName();
        QVERIFY2(QRegularExpression("^photo_\\d{8}_\\d{9}\\.jpg$").match(name).hasMatch(), qPrintable(name));
    }

    // ---- the thumbnail preview ----------------------------------------------------

    void preview_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("left");  // first column of the picture
        QTest::addColumn<int>("right");  // last column of the picture
        // The preview is 160 x 90 with the picture centred. A square of 90 leaves 70 columns, 35
        // on each side, and fills 35 to 124. The wide picture already has the full height and
        // loses its sides. The tall one is halved to a height of 90 and 22 columns: (160 - 22) / 2
        // = 69, and the last column is 90.
        QTest::newRow("square") << QSize(90, 90) << 35 << 124;
        QTest::newRow("wide, cut at both sides") << QSize(400, 90) << 0 << 159;
        QTest::newRow("tall") << QSize(45, 180) << 69 << 90;
    }

    void preview()
    {
        QFETCH(QSize, picture);
        QFETCH(int, left);
        QFETCH(int, right);
        // The size is part of the address, so each data row has its own cache file.
        const QString link = QStringLiteral("http://127.0.0.1:9/thumb-%1x%2.png").arg(picture.width()).arg(picture.height());
        QImage image(picture, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QVERIFY(image.save(StoragePath::urlSnapshotPath(link)));
        PostPage posts({photoHit("Preview", link)});
        SearchInsListItemWd *row = posts.row();
        answerThumbnail(row->thumbnailCallbackId);
        QCOMPARE(row->localThumbnail, StoragePath::urlSnapshotPath(link));
        const QImage shown = row->findChild<QLabel *>("searchItemSnapshot")->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.size(), QSize(160, 90));
        const QColor ground(247, 247, 247);
        // A picture that reaches the edge has no ground beside it, and reading a pixel outside the
        // image would be invalid.
        if (left > 0)
            QCOMPARE(shown.pixelColor(left - 1, 45), ground);
        if (right < 159)
            QCOMPARE(shown.pixelColor(right + 1, 45), ground);
        QCOMPARE(shown.pixelColor(left, 45).red(), 200);
        QCOMPARE(shown.pixelColor(right, 45).red(), 200);
    }

    // A cached thumbnail of half a megabyte stating 12000 x 12000 pixels is
    // refused unread: the peak memory stays where it was and the preview
    // keeps its picture.
    void largeThumbnailIsRefusedUnread()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        const QString link = QStringLiteral("http://127.0.0.1:9/thumb-large.png");
        QVERIFY(LargePng::writeTo(StoragePath::urlSnapshotPath(link)));
        PostPage posts({photoHit("Preview", link)});
        SearchInsListItemWd *row = posts.row();
        auto *label = row->findChild<QLabel *>("searchItemSnapshot");
        const QImage before = label->pixmap(Qt::ReturnByValue).toImage();
        // Measured from after the row is built, so only the handling of the thumbnail counts.
        PeakMemory peak;
        peak.start();
        answerThumbnail(row->thumbnailCallbackId);
        // Decoded at four bytes a pixel the picture would take 576 million bytes, far over the 64
        // MiB allowed. The message gives the growth in MiB.
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), before);
    }

    void previewKeepsThePictureOnBadFiles()
    {
        const QString link = QStringLiteral("http://127.0.0.1:9/thumb-keep.png");
        QImage image(QSize(90, 90), QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(StoragePath::urlSnapshotPath(link)));
        PostPage posts({photoHit("Preview", link)});
        SearchInsListItemWd *row = posts.row();
        answerThumbnail(row->thumbnailCallbackId);
        auto *label = row->findChild<QLabel *>("searchItemSnapshot");
        const QImage before = label->pixmap(Qt::ReturnByValue).toImage();

        // Another row's picture, an unreadable file, a missing file.
        answerThumbnail(row->thumbnailCallbackId + 1000);
        QFile broken(StoragePath::urlSnapshotPath(link));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        // Closed before the row reads it, as the text could otherwise still sit in the write
        // buffer.
        broken.close();
        answerThumbnail(row->thumbnailCallbackId);
        QVERIFY(QFile::remove(StoragePath::urlSnapshotPath(link)));
        answerThumbnail(row->thumbnailCallbackId);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), before);
    }

    // A player bar takes the thumbnail signal over from every receiver
    // connected before it was built; a row asks for its picture later.
    void playerBarBuiltAfterTheRow()
    {
        const QString link = QStringLiteral("http://127.0.0.1:9/thumb-player.png");
        QImage image(QSize(90, 90), QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(StoragePath::urlSnapshotPath(link)));
        SearchPageFixture::RowKind bare = insRowKind();
        // Without this step, filling the window does not give the row its picture; the test does
        // so itself after the signal has been cut.
        bare.setDisplay = nullptr;
        SearchPageFixture page(Search::SiteInstagram);
        SearchCache *tab = page.addTab(QStringLiteral("Posts"));
        page.cacheHits(tab, QJsonArray{photoHit("Later")}, QStringLiteral("Posts"));
        page.fillWindow(tab, bare);
        auto *row = static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        // What the player bar's constructor does to the signal.
        QObject::disconnect(Search::Instance(), &Search::sUpdateImage, nullptr, nullptr);
        row->setThumbnail(link);
        answerThumbnail(row->thumbnailCallbackId);
        QCOMPARE(row->localThumbnail, StoragePath::urlSnapshotPath(link));
        // Column 80 lies inside the centred square, which covers 35 to 124.
        QCOMPARE(row->findChild<QLabel *>("searchItemSnapshot")->pixmap(Qt::ReturnByValue).toImage().pixelColor(80, 45), QColor(Qt::green));
    }
};

SONGVANE_TEST_MAIN(TestSearchInsListItemWd)
#include "tst_searchinslistitemwd.moc"
