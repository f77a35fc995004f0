// Site pages downloaded as the application does it: the wrapper asks our
// download library to parse a page of the sample site (read in place of a
// real site) for download, the download model takes the request, and the
// finished file lands in the download library, where ffprobe reads it; a
// live recording lands there once it is ended.
#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/SampleSiteRoutes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestSiteDownloads : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    Quarrioutil *m_wrapper = nullptr;

    // What the middle area does with the answer of a parse for download.
    LibraryItemPtr download(const QString &link, int quality, const QString &folder)
    {
        DataManage *model = DataManage::Instance();
        QSignalSpy inserted(model, &DataManage::sInsertLibraryItem);
        QObject receiver;
        connect(m_wrapper, &Quarrioutil::sRequestFromRemoteWwebServer, &receiver,
                [model](int, int code, QString response) {
                    if (code == 200)
                        model->download(QJsonDocument::fromJson(response.toUtf8()).object(), true);
                });
        m_wrapper->ParseUrl(2, link, quality, QString(), QString(), folder, false, QString());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!inserted.isEmpty(), 60000); }();
        return inserted.isEmpty() ? LibraryItemPtr() : inserted.first().first().value<LibraryItemPtr>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        StoragePath::Instance()->setAnnounceDelay(0);
        installSampleSiteRoutes(m_server);
        m_server.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"/nowhere/python3.zip");
        HightSpeedManage::Instance();
    }

    void cleanupTestCase()
    {
        DataManage::DeleteInstance();
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper->TerminationAll();
        delete m_wrapper;
        Endpoints::reset();
        QCOMPARE(childProcesses(), QList<int>());
    }

    // A silent video comes with its sound, merged into one file.
    void clipLandsInTheLibrary()
    {
        QTemporaryDir save;
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        const LibraryItemPtr item =
            download(QStringLiteral("https://www.youtube.com/watch?v=harbour-lights"), 720, save.path() + "/");
        QVERIFY(item);
        QCOMPARE(item->sourceUrl, QStringLiteral("https://www.youtube.com/watch?v=harbour-lights"));
        QTRY_COMPARE_WITH_TIMEOUT(archived.count(), 1, 60000);
        QCOMPARE(item->title, QStringLiteral("Harbour Lights"));
        QVERIFY2(item->filePath.startsWith(save.path() + "/"), qPrintable(item->filePath));
        QCOMPARE(streamKinds(probeMedia(item->filePath)), QStringList({"audio", "video"}));
    }

    // A live recording runs until it is ended, then lands like any download.
    void liveRecordingLandsInTheLibrary()
    {
        QTemporaryDir save;
        QSignalSpy archived(DataManage::Instance(), &DataManage::sArchivesLibraryItem);
        const LibraryItemPtr item =
            download(QStringLiteral("https://www.twitch.tv/live/songvane-radio"), 240, save.path() + "/");
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(item->isLive && item->downloadedSize > 100000, 60000);
        QCOMPARE(archived.count(), 0);
        // The downloading row's "End Download".
        m_wrapper->StopDownload(item->downloadCallbackId);
        QTRY_COMPARE_WITH_TIMEOUT(archived.count(), 1, 60000);
        const QJsonObject probe = probeMedia(item->filePath);
        QCOMPARE(streamKinds(probe), QStringList({"audio", "video"}));
        QVERIFY(probe["format"].toObject()["duration"].toString().toDouble() > 1);
    }
};

SONGVANE_TEST_MAIN(TestSiteDownloads)
#include "tst_sitedownloads.moc"
