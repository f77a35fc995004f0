// A post row's direct photo save end to end: our download library fetches
// the picture from the test HTTP server into the photo folder, and the row's
// reports and the filing into the library follow what the server did.
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "search/items/PhotoSaveRegistry.h"
#include "search/items/SearchCache.h"
#include "search/items/SearchInsListItemWd.h"
#include "tests/support/InsRowKind.h"
#include "tests/support/SearchPageFixture.h"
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
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

QByteArray jpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

class TestSearchInsPhotoSave : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    Quarrioutil *m_wrapper = nullptr;
    QStringList m_failures;
    int m_successes = 0;

    // Saves the post's picture from the route and waits until the library
    // is done with it (filed, or dropped after a failure).
    bool save(const QString &route, const QString &title, int *callbackId)
    {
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
        QSignalSpy finished(PhotoSaveRegistry::Instance(), &PhotoSaveRegistry::sFinished);
        row->onSearchItemDownloadBtnClicked();
        *callbackId = row->photoCallbackId;
        const bool done = finished.count() > 0 || finished.wait(60000);
        // The row's own reports of the same download come in beside it.
        QTest::qWait(50);
        return done;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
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
        ModalAnswer::setAnswerer({});
        set_free_space_check({});
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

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
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        int id = 0;
        QVERIFY(save("/media/gone.jpg", "Gone", &id));
        QTRY_VERIFY(m_failures.contains("Please check your network connection"));
        QCOMPARE(archived.count(), 0);
        QVERIFY(!QFile::exists(m_dir.filePath("photos/Gone.jpg")));
    }

    void brokenTransfer()
    {
        HttpResponse response = HttpResponse::text(200, QByteArray(20000, 'j'), "image/jpeg");
        response.omitContentLength = true;
        response.withHeader("Content-Length", "400000");
        m_server.route("GET", "/media/broken.jpg", response);
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        int id = 0;
        QVERIFY(save("/media/broken.jpg", "Broken", &id));
        QTRY_VERIFY(m_failures.contains("Download failed, please try again"));
        QCOMPARE(archived.count(), 0);
        QVERIFY(!PhotoSaveRegistry::Instance()->isPending(id));
    }
};

SONGVANE_TEST_MAIN(TestSearchInsPhotoSave)
#include "tst_searchinsphotosave.moc"
