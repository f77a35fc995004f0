// The search controller and its thumbnail loader with our download library,
// loaded from the folder of the executable as the application loads it, and
// a loopback picture server.
#include "core/Endpoints.h"
#include "core/FileHelpers.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "engine/Search.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// A picture that does not compress much, so that its download takes a while.
QByteArray noisyPicture()
{
    QImage image(160, 120, QImage::Format_RGB32);
    QRandomGenerator generator(77);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, generator.generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSearchLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_sites;
    Quarrioutil *m_wrapper = nullptr;
    Search *m_search = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        // Site pages come from the sample site on this test's server.
        installSampleSiteRoutes(m_sites);
        QVERIFY(m_sites.listen(true));
        Endpoints::setOrigin(Endpoints::Sites, m_sites.url() + "/sites");
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        m_search = Search::Instance();
        m_search->setDeliveryDelayMs(50);
    }

    void cleanupTestCase()
    {
        m_search->stop();
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void twoRequestsForOneUrlShareAnIntactCacheFile()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));
        const QByteArray picture = noisyPicture();
        HttpResponse response = HttpResponse::text(200, picture, "image/png");
        response.bytesPerSecond = picture.size() * 2;  // about half a second each
        server.route("GET", "/thumb.png", response);

        QObject receiver;
        QMap<int, QSize> images;
        QMap<int, QString> paths;
        connect(m_search, &Search::sUpdateImage, &receiver,
                [&](int id, const QImage &image) { images.insert(id, image.size()); });
        connect(m_search, &Search::sUpdateImageV2, &receiver,
                [&](int id, const QString &path) { paths.insert(id, path); });

        const QString url = server.url() + QStringLiteral("/thumb.png");
        const QString cacheFile = StoragePath::urlSnapshotPath(url);
        QCOMPARE(QFileInfo(cacheFile).fileName(), md5(url) + QStringLiteral(".png"));
        const int first = m_search->downloadThumbnail(url);
        const int second = m_search->downloadThumbnail(url);
        QVERIFY(first != second);

        QTRY_VERIFY_WITH_TIMEOUT(paths.contains(first) && paths.contains(second), 30000);
        QCOMPARE(images.value(first), QSize(160, 120));
        QCOMPARE(images.value(second), QSize(160, 120));
        QCOMPARE(paths.value(first), cacheFile);
        QCOMPARE(paths.value(second), cacheFile);
        // Two downloads, no coalescing, and the file is the whole picture.
        QCOMPARE(server.requestCount(QStringLiteral("/thumb.png")), 2);
        QCOMPARE(readAll(cacheFile), picture);
        QVERIFY(is_png_file(cacheFile));
        const QFileInfo info(cacheFile);
        QCOMPARE(QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".*")},
                                                     QDir::Files | QDir::Hidden),
                 QStringList());

        // From now on it comes from the cache.
        const int third = m_search->downloadThumbnail(url);
        QTRY_VERIFY(paths.contains(third));
        QCOMPARE(server.requestCount(QStringLiteral("/thumb.png")), 2);
    }

    void missingPictureIsGivenUp()
    {
        TestHttpServer server;
        QVERIFY(server.listen(true));  // every path answers 404

        QObject receiver;
        QList<int> delivered;
        connect(m_search, &Search::sUpdateImageV2, &receiver, [&](int id) { delivered << id; });
        const QString url = server.url() + QStringLiteral("/gone.png");
        const int id = m_search->downloadThumbnail(url);
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(QStringLiteral("/gone.png")), 10, 30000);
        QTest::qWait(500);
        QCOMPARE(server.requestCount(QStringLiteral("/gone.png")), 10);
        // Whatever the library reports after a failed beginning, the loader
        // no longer waits for it; a done report may still deliver a null
        // picture, never a broken file.
        if (delivered.contains(id))
            QVERIFY(!is_png_file(StoragePath::urlSnapshotPath(url)));
    }

    // A keyword search through the controller and the wrapper: the
    // library reads the site's search page and answers with its hits.
    void searchReachesTheLibrary()
    {
        QSignalSpy results(m_search, &Search::sSearchResult);
        m_search->beginSearch(QStringLiteral("sample"), Search::SiteSoundCloud, QStringLiteral("Any"));
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 60000);
        const QVariantList answer = results.at(0);
        QCOMPARE(answer.at(2).toInt(), int(Search::SiteSoundCloud));
        QCOMPARE(answer.at(6).toString(), QStringLiteral("https://soundcloud.com/search/sounds?q=sample"));
        const QJsonObject root = QJsonDocument::fromJson(answer.at(4).toString().toUtf8()).object();
        QCOMPARE(root.value("code").toObject().value("error").toString(), QStringLiteral("0000"));
        const QJsonObject data = root.value("data").toObject();
        QCOMPARE(data.value("items").toArray().size(), 20);
        QCOMPARE(data.value("items").toArray().at(0).toObject().value("url").toString(),
                 QStringLiteral("https://soundcloud.com/watch?v=cafe-nihon"));
        QVERIFY(data.value("is_next_page").toBool());
        QCOMPARE(data.value("is_video_exists").toBool(), false);
        QCOMPARE(m_sites.requestCount("/sites/soundcloud.com/search/sounds"), 1);
    }
};

SONGVANE_TEST_MAIN(TestSearchLibrary)
#include "tst_searchlibrary.moc"
