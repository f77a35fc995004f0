// The Image tab of the downloaded library over the real download model and
// database: its sliding window of ten rows, the count it publishes after
// every change, finished downloads, removals and its row actions.
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedRows.h"
#include "downloads/ImageWd.h"
#include "downloads/NoFilesYet.h"
#include "tests/downloads/DownloadedLibraryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

// Most tests load records through the fixture, drive the view by emitting its lists' or the
// model's signals directly, then compare the rows and the published counts. Fixture state and view
// are renewed around each test.
class TestImageWd : public QObject
{
    Q_OBJECT

private:
    // Declared before the view, so it is destroyed after it.
    DownloadedLibraryFixture f;
    std::unique_ptr<ImageWd> m_view;
    QList<int> m_images; // oldest first: image 1 is m_images.last() ... newest

    // Builds the view on first use, which puts its construction after init() has begun the
    // fixture; later calls in the same test return the same object.
    ImageWd *view()
    {
        if (!m_view)
            m_view = std::make_unique<ImageWd>();
        return m_view.get();
    }
    // The view holds two lists, one for the plain library and one for search results, told apart
    // by object name.
    DownloadBaseListWidget *list(bool inSearch = false)
    {
        return view()->findChild<DownloadBaseListWidget *>(inSearch ? QStringLiteral("image_search_tab")
                                                                    : QStringLiteral("image_tab"));
    }
    QWidget *child(const char *name) { return view()->findChild<QWidget *>(QLatin1String(name)); }

    // Images numbered from the newest: image 1 is the newest record.
    QList<int> images(int first, int last) const
    {
        QList<int> ids;
        // Ids are stored oldest first, so counting runs from the end: with 25 records image 1 is
        // at index 24 and image 25 at index 0. The last number must not exceed the number loaded.
        for (int i = first; i <= last; ++i)
            ids << m_images.at(m_images.size() - i);
        return ids;
    }

    // Pictures added later with f.add() do not enter m_images, so images() keeps numbering only
    // this batch.
    void loadImages(int count)
    {
        m_images = f.addMany(count, FILE_PHOTO, QStringLiteral("Picture"));
        view()->loadDbLibraryItemVec(DownloadedLibraryFixture::library());
    }

private slots:
    void initTestCase() { f.start(); }
    void init() { QVERIFY(f.begin()); }
    void cleanup()
    {
        // The view goes first, then the widgets waiting for deferred deletion, and only then does
        // the fixture end, so none of them outlives the data it was built on.
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.end();
    }
    void cleanupTestCase() { f.stop(); }

    void constructionPublishesNothing()
    {
        // The view is never shown, so isVisible() would be false either way; isHidden() tells
        // whether the panel itself was hidden.
        QVERIFY(view()->findChild<NoFilesYet *>()->isHidden());
        QVERIFY(child("widget")->isEnabled());
        QSignalSpy counts(view(), &ImageWd::sUpdateTableWidgetCount);
        view()->loadDbLibraryItemVec({});
        QCOMPARE(counts.count(), 1);
        // The second value is the number of records, published even when the library is empty.
        QCOMPARE(counts.first(), (QVariantList{8, 0}));
        QVERIFY(!view()->findChild<NoFilesYet *>()->isHidden());
        QVERIFY(!child("widget")->isEnabled());
    }

    void windowSlides()
    {
        QSignalSpy counts(view(), &ImageWd::sUpdateTableWidgetCount);
        loadImages(25);
        QCOMPARE(rowIds(list()), images(1, 10));
        // Eleven emissions for ten rows, and each carries the full total of 25 rather than the
        // number of rows built so far.
        QCOMPARE(counts.count(), 11);
        for (const QVariantList &count : qAsConst(counts))
            QCOMPARE(count, (QVariantList{8, 25}));

        // One signal moves the window by one row: image 1 leaves at the top and image 11 enters at
        // the bottom. Its label reads 11, the place in the library, not the row.
        emit list()->sScrollBarMax();
        QCOMPARE(rowIds(list()), images(2, 11));
        QCOMPARE(numberOf(list(), 9), QStringLiteral("11"));
        emit list()->sScrollBarMin();
        QCOMPARE(rowIds(list()), images(1, 10));
        // Nothing above the newest image.
        emit list()->sScrollBarMin();
        QCOMPARE(rowIds(list()), images(1, 10));
    }

    void finishedDownloads()
    {
        loadImages(4);
        const int video = f.add(QStringLiteral("Clip"), FILE_VIDEO);
        emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(video, false));
        // The view hears of every finished download from the model and must ignore the video.
        QCOMPARE(list()->count(), 4);

        QSignalSpy counts(view(), &ImageWd::sUpdateTableWidgetCount);
        const int image = f.add(QStringLiteral("New picture"), FILE_PHOTO);
        emit f.model->sArchivesLibraryItem(f.model->getLibraryItemPtr(image, false));
        // The new picture goes on top and the older rows are renumbered, so the former 04 becomes
        // 05. The published total is 5 because the video is not counted.
        QCOMPARE(rowIds(list()), QList<int>{image} + images(1, 4));
        QCOMPARE(numberOf(list(), 0), QStringLiteral("01"));
        QCOMPARE(numberOf(list(), 4), QStringLiteral("05"));
        QCOMPARE(counts.last(), (QVariantList{8, 5}));
        // The model's downloaded cache is the All tab's business.
        QVERIFY(!f.model->getDownloadedItems(true).contains(image));
    }

    void deletedFromItsRowLeavesOneRowFewer()
    {
        loadImages(12);
        // Image 3 sits in row 2, since rows count from zero.
        const int victim = images(3, 3).first();
        // A guarded pointer, so the test can see the row widget being destroyed later.
        QPointer<QWidget> row = list()->itemWidget(list()->item(2));
        QVERIFY(QMetaObject::invokeMethod(row, "sRemoveItem", Q_ARG(int, victim)));
        QVERIFY(!rowIds(list()).contains(victim));
        // The refill goes to the hidden search list widget.
        QCOMPARE(list()->count(), 9);
        QVERIFY(!f.present(victim));
        QCOMPARE(row->isHidden(), true);
        // The row is hidden at once but deleted later; with no event loop running here, the
        // pending deletion has to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(row.isNull());
    }

    void searchSlidesToo()
    {
        loadImages(12);
        f.add(QStringLiteral("Other"), FILE_PHOTO);
        view()->loadDbLibraryItemVec(DownloadedLibraryFixture::library());
        QSignalSpy counts(view(), &ImageWd::sUpdateTableWidgetCount);
        view()->findChild<QLineEdit *>(QStringLiteral("image_searchEdit"))->setText(QStringLiteral("pic"));
        QCOMPARE(list(true)->count(), 10);
        // Thirteen records are loaded, but "pic" matches only the twelve named Picture, without
        // regard to case, and the count follows the matches.
        QCOMPARE(counts.last(), (QVariantList{8, 12}));
        emit list(true)->sScrollBarMax();
        QCOMPARE(rowIds(list(true)), images(2, 11));

        view()->findChild<QLineEdit *>(QStringLiteral("image_searchEdit"))->setText(QStringLiteral("%1<i>"));
        auto *notFound = view()->findChild<QLabel *>(QStringLiteral("notFoundLabel"));
        QVERIFY(!notFound->isHidden());
        // The typed text must appear literally: "%1" must survive as it is, and the angle brackets
        // must be escaped so the label does not read them as markup.
        QVERIFY(notFound->text().contains(QStringLiteral("\"%1&lt;i&gt;\"")));
    }

    void seenMarksOnlyImages()
    {
        loadImages(2);
        const int video = f.add(QStringLiteral("Clip"), FILE_VIDEO);
        QSignalSpy seen(view(), &ImageWd::sNotNewFile);
        view()->onClickedItem(images(1, 1).first());
        QCOMPARE(seen.count(), 1);
        QVERIFY(!f.model->getLibraryItemPtr(images(1, 1).first(), false)->isNewFile());
        // Row 1 is image 2, which has not been clicked, so its number label still carries the
        // style of a new file.
        auto *index = list()->itemWidget(list()->item(1))->findChild<QLabel *>(QStringLiteral("downloadedIndex"));
        const QString marked = index->styleSheet();
        QVERIFY(!marked.isEmpty());
        view()->onNotNewFile(f.model->getLibraryItemPtr(video, false).data());
        // Reporting the video as seen must leave this row alone; only the report for image 2
        // itself clears the style.
        QCOMPARE(index->styleSheet(), marked);
        view()->onNotNewFile(f.model->getLibraryItemPtr(images(2, 2).first(), false).data());
        QVERIFY(index->styleSheet().isEmpty());
    }

    void playOpensThePicture()
    {
        // The space, "#" and "?" would break a URL pasted together from text, where "#" starts a
        // fragment and "?" a query. The opened URL must turn back into the full path.
        const int id = f.add(QStringLiteral("Picture"), FILE_PHOTO, QStringLiteral("image/a #?.jpg"));
        view()->loadDbLibraryItemVec(DownloadedLibraryFixture::library());
        QSignalSpy states(f.model, &DataManage::sChangeFileState);
        view()->onPlayItem(id);
        QCOMPARE(f.opened.urls.size(), 1);
        QCOMPARE(f.opened.urls.first().toLocalFile(), f.save + QStringLiteral("image/a #?.jpg"));
        // Opening a picture clears its new mark without announcing a change of file state.
        QCOMPARE(states.count(), 0);
        QVERIFY(!f.model->getLibraryItemPtr(id, false)->isNewFile());
    }
};

SONGVANE_TEST_MAIN(TestImageWd)
#include "tst_imagewd.moc"
