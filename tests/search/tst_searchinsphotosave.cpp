// A post row's direct photo save end to end: our download library fetches
// the picture from the test HTTP server into the photo folder, and the row's
// reports and the filing into the library follow what the server did. And
// two pictures of one caption saved while the first is still on its way:
// every save of a picture (the results page's post batch, a post row's
// save, the download model's downloadImage) finds a name no file and no
// pending save holds, so each picture gets its own file.
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/PendingPicturePaths.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/PhotoSaveRegistry.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/SearchPageFixture.h"
#include "tests/support/SearchResultsPageFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"
#include "widgets/ModalAnswer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QSemaphore>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Encodes a 64x48 picture of one flat colour in memory. Two colours give two different byte
// strings, so a test can tell from a saved file's content alone which of two pictures it holds.
QByteArray jpegBytes(const QColor &colour = QColor(30, 120, 200))
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// The test functions share one temporary folder, one HTTP server and the process-wide singletons,
// all set up once in initTestCase, so each test uses its own route and caption to stay clear of
// the others. Failures surface as dialogs; the answerer set in initTestCase closes them and keeps
// their text for the tests to check.
class TestSearchInsPhotoSave : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    Quarrioutil *m_wrapper = nullptr;
    // One entry per failure box, its non-empty label texts joined with '|'. The tests look for a
    // whole entry, so a box that showed a second text would no longer match.
    QStringList m_failures;
    int m_successes = 0;

    // Saves the post's picture from the route and waits until the library
    // is done with it (filed, or dropped after a failure).
    bool save(const QString &route, const QString &title, int *callbackId)
    {
        // The page is local and owns the row, so it has to live through the wait below: the row is
        // still in place when the download reports back.
        SearchPageFixture page(Search::SiteInstagram);
        SearchCache *tab = page.addTab(QStringLiteral("Posts"));
        page.cacheHits(tab,
                       QJsonArray{QJsonObject{{"title", title},
                                              {"bit", 4},
                                              {"isParsed", true},
                                              {"ext", "jpg"},
                                              {"url", "https://www.instagram.com/p/" + title + "/"},
                                              {"thumbnail", m_server.url() + route}}},
                       QStringLiteral("Posts"));
        page.fillWindow(tab, insRowKind());
        auto *row = static_cast<SearchInsListItemWd *>(SearchPageFixture::rowAt(tab, 0));
        // The spy is set up before the click, so a save that finishes during the click itself is
        // counted too.
        QSignalSpy finished(PhotoSaveRegistry::Instance(), &PhotoSaveRegistry::sFinished);
        row->onSearchItemDownloadBtnClicked();
        *callbackId = row->photoCallbackId;
        // The count is checked first because wait() only returns true for a signal that arrives
        // after it is called; a save already finished would otherwise run into the full 60 seconds
        // and be reported as not done.
        const bool done = finished.count() > 0 || finished.wait(60000);
        // The row's own reports of the same download come in beside it.
        QTest::qWait(50);
        return done;
    }

    // Starts one save of the picture at `link` captioned "Twin" into
    // `folder`, as `kind` saves it: "batch" (the post batch of a results
    // page), "row" (a post row's download button) or "image" (the download
    // model).
    void saveTwin(const QString &kind, const QString &folder, const QString &link)
    {
        if (kind == QLatin1String("image")) {
            DataManage::Instance()->downloadImage(folder, QStringLiteral("Twin"), QStringLiteral("jpg"), link);
            return;
        }
        // The batch and row saves take their folder from this shared setting, while downloadImage
        // gets it as an argument. The setting is not put back afterwards, so a test added behind
        // twoSavesOfOneCaption has to set the folder it expects.
        StoragePath::Instance()->imageSaveDir = folder;
        // This page is gone when the function returns, while the picture may still be on its way.
        // The caller can therefore follow the save only through the folder and
        // PendingPicturePaths, not through a row.
        SearchResultsPage::OnePage page(Search::SiteInstagram);
        const QJsonObject entries{{"images", QJsonArray{QJsonObject{{"url", link}}}}};
        // Title and extension are the same for both twins, which makes their file names collide.
        // The post address takes the last part of the link, so /media/first.jpg gives /p/first.jpg
        // and the two still count as different posts by address.
        QJsonArray items{QJsonObject{{"title", "Twin"},
                                     {"bit", 4},
                                     {"isParsed", true},
                                     {"ext", "jpg"},
                                     {"url", "https://www.instagram.com/p/" + link.section(QLatin1Char('/'), -1)},
                                     {"thumbnail", link},
                                     {"download_info", entries}}};
        page->parseResponseItems(true, items, 0, SearchResultsPage::goodAnswer(QJsonObject{{"items", items}}),
                                 page.cache()->tabKey);
        QCoreApplication::processEvents();
        if (kind == QLatin1String("batch")) {
            page->onShowBatchList(false);
            page->onBatchTitleDownloadBtnClicked();
            return;
        }
        auto *row = qobject_cast<SearchInsListItemWd *>(page.list()->itemWidget(page.list()->item(0)));
        QVERIFY(row);
        row->onSearchItemDownloadBtnClicked();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // Checked ahead of loading so that a missing library stops the run with a clear message
        // instead of a bare load failure.
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        QVERIFY(m_server.listen(true));
        Endpoints::setOrigin(Endpoints::Sites, m_server.url() + "/sites");
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        HightSpeedManage::Instance();
        DataManage::Instance();
        StoragePath::Instance()->setAnnounceDelay(0);
        StoragePath::Instance()->useLocationAndGetId(m_dir.filePath("save"));
        QVERIFY(QDir().mkpath(m_dir.filePath("photos")));
        StoragePath::Instance()->imageSaveDir = m_dir.filePath("photos") + "/";
        set_free_space_check([](const QString &) { return true; });
        // Every dialog handed to the answerer is closed with done(), since no user is there to do
        // it and a modal one would hold up the test.
        ModalAnswer::setAnswerer([this](QDialog *dialog) {
            if (qobject_cast<AutoCloseFailedBox *>(dialog)) {
                QStringList texts;
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        texts << label->text();
                m_failures << texts.join(QLatin1Char('|'));
            } else if (qobject_cast<AutoCloseMessageBox *>(dialog)) {
                ++m_successes;
            }
            dialog->done(QDialog::Accepted);
        });
    }

    void cleanupTestCase()
    {
        // The answerer captures this object, so it is taken out before the object goes away.
        ModalAnswer::setAnswerer({});
        set_free_space_check({});
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    // Runs before each test function and each data row, so a failure box from an earlier one can't
    // satisfy a later check.
    void init() { m_failures.clear(); }

    void pictureIsFiled()
    {
        const QByteArray picture = jpegBytes();
        m_server.route("GET", "/media/beach.jpg", HttpResponse::text(200, picture, "image/jpeg"));
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        int id = 0;
        QVERIFY(save("/media/beach.jpg", "Beach day", &id));
        QCOMPARE(archived.count(), 1);
        const QString path = m_dir.filePath("photos/Beach day.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), picture);
        // The database is flushed before the lookup, so that the item is read back after its write
        // is done.
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr item = archived.first().first().value<LibraryItemPtr>();
        const LibraryItemPtr stored = Database::Instance()->libraryGetByFileId(item->fileId);
        QVERIFY(stored);
        QCOMPARE(stored->filePath, path);
        QCOMPARE(stored->title, QStringLiteral("Beach day"));
        QCOMPARE(stored->medialocation, int(FILE_PHOTO));
        QCOMPARE(stored->filesize, qint64(picture.size()));
        QVERIFY(m_failures.isEmpty());
    }

    void notFound()
    {
        // No route is set for gone.jpg, so the server has no picture to give. The failure text is
        // polled for, as its box may come after the registry's finished signal.
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        int id = 0;
        QVERIFY(save("/media/gone.jpg", "Gone", &id));
        QTRY_VERIFY(m_failures.contains("Please check your network connection"));
        QCOMPARE(archived.count(), 0);
        QVERIFY(!QFile::exists(m_dir.filePath("photos/Gone.jpg")));
    }

    void brokenTransfer()
    {
        // The header promises 400000 bytes but the body has 20000, so the transfer ends 380000
        // short. The server's own Content-Length is left out, as it would give the true size and
        // make the answer look complete.
        HttpResponse response = HttpResponse::text(200, QByteArray(20000, 'j'), "image/jpeg");
        response.omitContentLength = true;
        response.withHeader("Content-Length", "400000");
        m_server.route("GET", "/media/broken.jpg", response);
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        int id = 0;
        QVERIFY(save("/media/broken.jpg", "Broken", &id));
        QTRY_VERIFY(m_failures.contains("Download failed, please try again"));
        QCOMPARE(archived.count(), 0);
        // A failed save must also leave the registry, or its id would stay pending for good.
        QVERIFY(!PhotoSaveRegistry::Instance()->isPending(id));
    }

    void twoSavesOfOneCaption_data()
    {
        // The row names double as folder names in the test, so they must be unique and valid in a
        // path.
        QTest::addColumn<QString>("firstKind");
        QTest::addColumn<QString>("secondKind");
        QTest::newRow("two batches") << "batch" << "batch";
        QTest::newRow("a batch, then a row") << "batch" << "row";
        QTest::newRow("the download model, then a batch") << "image" << "batch";
        QTest::newRow("a row, then the download model") << "row" << "image";
    }

    void twoSavesOfOneCaption()
    {
        QFETCH(QString, firstKind);
        QFETCH(QString, secondKind);
        // Each data row gets an empty folder, so "Twin.jpg" is free at its start. The closing
        // slash is needed because file names are simply appended.
        const QString folder = m_dir.filePath(QStringLiteral("same caption/") + QTest::currentDataTag()) + "/";
        QVERIFY(QDir().mkpath(folder));
        const QByteArray first = jpegBytes(Qt::red);
        const QByteArray second = jpegBytes(Qt::blue);
        // The first picture is held back until the second save has begun, so
        // its file is not there yet when the second save picks a name.
        const QSharedPointer<QSemaphore> gate(new QSemaphore);
        m_server.route("GET", "/media/first.jpg", [gate, first](const HttpRequest &) {
            gate->tryAcquire(1, 60000);
            return HttpResponse::text(200, first, "image/jpeg");
        });
        m_server.route("GET", "/media/second.jpg", HttpResponse::text(200, second, "image/jpeg"));

        saveTwin(firstKind, folder, m_server.url() + "/media/first.jpg");
        saveTwin(secondKind, folder, m_server.url() + "/media/second.jpg");
        // Far more permits than the one needed, so a repeated request for the first picture is not
        // held up again.
        gate->release(100);

        PendingPicturePaths *pending = PendingPicturePaths::Instance();
        QTRY_VERIFY_WITH_TIMEOUT(
            !pending->isPending(folder + "Twin.jpg") && !pending->isPending(folder + "Twin(1).jpg"), 60000);
        // Hidden files are listed too, so a leftover partial file under a hidden name would fail
        // the comparison. In the sorted list "Twin(1).jpg" comes first because '(' sorts before
        // '.'.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, (QStringList{"Twin(1).jpg", "Twin.jpg"}));
        // The contents show that the names follow the order of the saves, not of the downloads:
        // the first save keeps "Twin.jpg" though its picture was held back, and the second gets
        // "(1)".
        QFile firstFile(folder + "Twin.jpg");
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        QCOMPARE(firstFile.readAll(), first);
        QFile secondFile(folder + "Twin(1).jpg");
        QVERIFY(secondFile.open(QIODevice::ReadOnly));
        QCOMPARE(secondFile.readAll(), second);
    }
};

SONGVANE_TEST_MAIN(TestSearchInsPhotoSave)
#include "tst_searchinsphotosave.moc"
