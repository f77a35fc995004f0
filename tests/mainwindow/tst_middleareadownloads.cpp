// Downloads that reach the engine through the middle area, end to end with
// our download library and a loopback server: a pasted link parsed with its
// row id, a batch item's picture, and a page's download request that tries
// to lead out of the folders; a results page's batch becoming tasks.
#include "browser/WebBridge.h"
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainMidWidget.h"
#include "downloads/DownloadingWd.h"
#include "widgets/ModalAnswer.h"
#include "engine/Search.h"
#include "search/items/SearchCache.h"
#include "search/page/SearchPage.h"
#include "search/page/SearchPages.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pngPicture()
{
    return AudioFixture::picture("PNG", QSize(8, 8), Qt::blue);
}

} // namespace

class TestMiddleAreaDownloads : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    std::unique_ptr<Quarrioutil> m_wrapper;
    std::unique_ptr<MainMidWidget> m_mid;
    DataManage *m_model = nullptr;
    QByteArray m_song;

    QString saveFolder() const { return m_dir.filePath(QStringLiteral("save")) + QLatin1Char('/'); }

    // What the paste-link dialog does for one link that is no list: the
    // task without a stream, announced, then the link parsed with its row id.
    LibraryItemPtr pasteLink(const QString &link)
    {
        const LibraryItemPtr task = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, link, 0, QString(), QString(), link, QStringLiteral("mp3"),
            saveFolder(), FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
        QSignalSpy announced(m_model, &DataManage::sInsertLibraryItem);
        emit m_model->sInsertLibraryItem(task);
        if (announced.count() != 1)
            return LibraryItemPtr();
        m_wrapper->ParseUrl(Quarrioutil::Music, link, 128, QString(), QString(), saveFolder(), false,
                            QString::number(task->fileId));
        return task;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);

        const QString song = m_dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2).tag(QStringLiteral("title"), QStringLiteral("Café"))
                    .writeTo(song));
        m_song = readAll(song);
        QVERIFY(!m_song.isEmpty());
        HttpResponse songFile = HttpResponse::text(200, m_song, "audio/mpeg");
        songFile.acceptRanges = true;
        m_server.route("*", QStringLiteral("/song.mp3"), songFile);
        m_server.route("*", QStringLiteral("/hostile.mp3"), songFile);
        // A second song with a title of its own, for downloads that run side
        // by side.
        const QString tune = m_dir.filePath(QStringLiteral("tune.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2).tag(QStringLiteral("title"), QStringLiteral("Batch tune"))
                    .writeTo(tune));
        HttpResponse tuneFile = HttpResponse::text(200, readAll(tune), "audio/mpeg");
        tuneFile.acceptRanges = true;
        m_server.route("*", QStringLiteral("/tune.mp3"), tuneFile);
        m_server.route("*", QStringLiteral("/page.html"),
                       HttpResponse::text(200, "<html><body>no media</body></html>", "text/html"));
        HttpResponse picture = HttpResponse::text(200, pngPicture(), "image/png");
        picture.acceptRanges = true;
        m_server.route("*", QStringLiteral("/pic.png"), picture);
        m_server.route("*", QStringLiteral("/hostile.png"), picture);
        m_server.route("POST", QStringLiteral("/backend"), HttpResponse::json("{}"));
        m_server.route("POST", QStringLiteral("/batchDownloadRecord"), HttpResponse::json("{}"));
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());

        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        Quarrioutil::setLibraryFunctions(nullptr);
        m_wrapper = std::make_unique<Quarrioutil>();
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath(QStringLiteral("data")) + QLatin1Char('"')
                                        + QCoreApplication::applicationDirPath()
                                        + QStringLiteral("/../Resources/python3.zip"));
        HightSpeedManage::Instance();
        MainMidWidget::setStartDelays(0, 0);
        // The downloading list's one-time hint about the save folder is not
        // part of these tests.
        Config::Instance()->setTipChangeSavePath(true);
        // The middle area hears the pages through the bridge.
        WebBridge::initWebBridge(nullptr);
        m_mid = std::make_unique<MainMidWidget>();
        m_model = DataManage::Instance();
    }

    void cleanupTestCase()
    {
        m_wrapper->TerminationAll();
        m_mid.reset();
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper.reset();
        Endpoints::reset();
    }

    void pastedSongLandsInTheLibrary()
    {
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        const LibraryItemPtr task = pasteLink(m_server.url() + QStringLiteral("/song.mp3"));
        QVERIFY(task);

        QVERIFY(archived.wait(60000));
        QCOMPARE(archived.last().at(0).value<LibraryItemPtr>(), task);
        QCOMPARE(task->title, QStringLiteral("Café"));
        QCOMPARE(task->relativepath, QStringLiteral("music/Café.mp3"));
        const QString target = saveFolder() + QStringLiteral("music/Café.mp3");
        QVERIFY2(QFileInfo(target).size() > 0, qPrintable(target));

        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("Café"));
        QCOMPARE(row->relativepath, QStringLiteral("music/Café.mp3"));
        QCOMPARE(row->medialocation, int(FILE_MUSIC));
        QVERIFY(row->filesize > 0);
        // The task left the running tasks.
        QCOMPARE(m_model->getLibraryItemPtr(task->fileId, true), LibraryItemPtr());
    }

    // What a search result row relies on: a one-click download (not from a
    // batch) of a link ends in the library, after which the row marks the
    // link downloaded for its own media kind only; a picture the row fetched
    // itself is filed with insertLibraryImage and announced by the row.
    void resultRowContract()
    {
        const QString link = m_server.url() + QStringLiteral("/song.mp3?row=1");
        QVERIFY(!m_model->isFilesDownloaded(link, QStringLiteral("mp3")));
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        m_model->download(QJsonObject{{"name", "Row song"},
                                      {"ext", "mp3"},
                                      {"saveLocation", saveFolder()},
                                      {"downloadUrl", link},
                                      {"downloadInfo", QJsonObject{{"bit", 1}, {"audio", QJsonObject{{"link", link}, {"quality", 0}}}}}},
                          false);
        QVERIFY(archived.wait(60000));
        const LibraryItemPtr song = archived.last().at(0).value<LibraryItemPtr>();
        QCOMPARE(song->relativepath, QStringLiteral("music/Row song.mp3"));
        // Quality 0 stays 0 outside a batch.
        QVERIFY(song->downloadUrl().endsWith(QLatin1String("&xmlink_quality=0")));
        m_model->getDownloadedItems(false);
        QVERIFY(m_model->isFilesDownloaded(link, QStringLiteral("mp3")));
        QVERIFY(m_model->isFilesDownloaded(link, QStringLiteral("m4a")));
        QVERIFY(!m_model->isFilesDownloaded(link, QStringLiteral("mp4")));

        const QString picturePath = saveFolder() + QStringLiteral("image/own.png");
        QVERIFY(QDir().mkpath(saveFolder() + QStringLiteral("image")));
        QFile picture(picturePath);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(pngPicture());
        picture.close();
        const LibraryItemPtr image = m_model->insertLibraryImage(
            picturePath, QString(), QStringLiteral("own"), m_server.url() + QStringLiteral("/pic.png"),
            QStringLiteral("https://pictures.example/p/2"), QStringLiteral("png"), saveFolder(),
            QStringLiteral("image/own.png"));
        QVERIFY(image);
        emit m_model->sArchivesLibraryItem(image);
        QCOMPARE(archived.last().at(0).value<LibraryItemPtr>(), image);
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(image->fileId);
        QVERIFY(row);
        QCOMPARE(row->relativepath, QStringLiteral("image/own.png"));
        QCOMPARE(row->medialocation, int(FILE_PHOTO));
    }

    // The batch of a results page: two checked hits of three, whose links
    // are media files of the server, become two tasks in the downloading
    // list.
    void resultsPageBatchBecomesTasks()
    {
        auto *pages = m_mid->findChild<SearchPages *>(QStringLiteral("mid_search_page"));
        if (!pages) {
            // The pages are made in the event loop's first turn.
            m_mid->downloadingWd();
            pages = m_mid->findChild<SearchPages *>(QStringLiteral("mid_search_page"));
        }
        QVERIFY(pages);
        SearchPage *page = pages->pageOf(Search::SiteYouTube);
        QVERIFY(page && page->getCurrentCache());
        QJsonArray hits;
        const QStringList links{m_server.url() + QStringLiteral("/song.mp3?batch=1"),
                                m_server.url() + QStringLiteral("/song.mp3?batch=2"),
                                m_server.url() + QStringLiteral("/tune.mp3?batch=3")};
        for (int i = 0; i < 3; ++i)
            hits.append(QJsonObject{{"title", QStringLiteral("Batch song %1").arg(i + 1)},
                                    {"url", links.at(i)},
                                    {"duration", "0:02"}});
        page->parseResponseItems(false, hits, 0, QString(), page->getCurrentCache()->tabKey);
        page->onShowBatchList(false);
        SearchCache *tab = page->getCurrentCache();
        tab->setItemChecked(tab->hitMap().keys().at(1), false);

        // Each task the model announces shows in the downloading list.
        DownloadingWd *list = m_mid->downloadingWd();
        QStringList listed;
        QStringList dialogs;
        ModalAnswer::setAnswerer([&dialogs](QDialog *dialog) {
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            dialog->done(QDialog::Rejected);
        });
        struct AnswererReset
        {
            ~AnswererReset() { ModalAnswer::setAnswerer({}); }
        } answererReset;
        QList<int> counts;
        const int before = list->recordCount();
        // Ends with the test, whichever way it ends.
        QObject listener;
        connect(m_model, &DataManage::sInsertLibraryItem, &listener, [list, &listed, &counts](LibraryItemPtr item) {
            listed << item->sourceUrl;
            counts << list->recordCount();
        });
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);
        page->onBatchDownload(1, QStringLiteral("128k"), QString());
        // The source of a batch task is its link with the batch's choices.
        const auto tasksOf = [&listed, &links](int n) {
            const QString link = links.at(n - 1) + QLatin1Char('"');
            return std::count_if(listed.cbegin(), listed.cend(),
                                 [&link](const QString &source) { return source.startsWith(link); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(tasksOf(1) > 0 && tasksOf(3) > 0, 30000);
        QCOMPARE(tasksOf(2), 0);
        QCOMPARE(counts.first(), before + 1);
        // Both songs arrive.
        QTRY_COMPARE_WITH_TIMEOUT(archived.count(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isBatchDownload(), 30000);
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(QLatin1Char(' '))));
    }

    // A page holding the bridge sends a "download" notification whose
    // extension leads out of the folders: nothing is fetched, no task or row
    // is made, and the user's file where the path would lead keeps its
    // bytes. A plain request sent after it is downloaded as usual.
    void pageRequestStaysInItsFolders_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QString>("route");
        const QString origin = m_server.url();
        QTest::newRow("song") << "mp3/../../../x"
                              << QJsonObject{{"bit", 1},
                                             {"audio", QJsonObject{{"link", origin + "/hostile.mp3"}, {"quality", 128}}}}
                              << "/hostile.mp3";
        QTest::newRow("picture") << "png/../../../x"
                                 << QJsonObject{{"bit", 4}, {"image", QJsonObject{{"link", origin + "/hostile.png"}}}}
                                 << "/hostile.png";
    }

    void pageRequestStaysInItsFolders()
    {
        QFETCH(QString, ext);
        QFETCH(QJsonObject, info);
        QFETCH(QString, route);
        // Where the song's temporary file and the filed song or the picture
        // would end up.
        const QString besideSave = m_dir.filePath(QStringLiteral("x"));
        const QString besideDownloading =
            QDir::cleanPath(StoragePath::defaultDownloadingPath() + QStringLiteral("../../x"));
        QFile victim(besideSave);
        QVERIFY(victim.open(QIODevice::WriteOnly) && victim.write("the user's") == 10);
        victim.close();
        QVERIFY(!QFileInfo::exists(besideDownloading));
        const QStringList saveBefore = QDir(saveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        m_server.clearRequests();
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);

        const auto notify = [](const QJsonObject &request) {
            const QJsonObject message{{"key", "download"}, {"value", request}};
            WebBridge::Instance()->notifyWebView(QString::fromUtf8(QJsonDocument(message).toJson()));
        };
        const QString hostilePage = QStringLiteral("https://page.example/hostile") + route;
        notify(QJsonObject{{"name", "Hostile"},
                           {"ext", ext},
                           {"saveLocation", saveFolder()},
                           {"downloadUrl", hostilePage},
                           {"downloadInfo", info}});
        // Handled in order: once this one is filed, the one before was seen.
        const QString fence = m_server.url() + QStringLiteral("/song.mp3?after=") + route;
        notify(QJsonObject{{"name", "After"},
                           {"ext", "mp3"},
                           {"saveLocation", saveFolder()},
                           {"downloadUrl", fence},
                           {"downloadInfo", QJsonObject{{"bit", 1}, {"audio", QJsonObject{{"link", fence}, {"quality", 128}}}}}});
        QVERIFY(archived.wait(60000));
        QCOMPARE(archived.last().at(0).value<LibraryItemPtr>()->title, QStringLiteral("After"));

        QCOMPARE(m_server.requestCount(route), 0);
        QCOMPARE(archived.count(), 1);
        QVERIFY(Database::Instance()->flush(30000));
        QVERIFY(!Database::Instance()->libraryGetBySourceUrl(hostilePage));
        QCOMPARE(readAll(besideSave), QByteArray("the user's"));
        QVERIFY(!QFileInfo::exists(besideDownloading));
        QStringList saveAfter = QDir(saveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString &entry : saveBefore)
            saveAfter.removeAll(entry);
        saveAfter.removeAll(QStringLiteral("music"));
        QCOMPARE(saveAfter, QStringList());
        QVERIFY(QFile::remove(besideSave));
        QVERIFY(QFile::remove(saveFolder() + QStringLiteral("music/After.mp3")));
    }

    void pastedPageWithoutMediaFails()
    {
        const LibraryItemPtr task = pasteLink(m_server.url() + QStringLiteral("/page.html"));
        QVERIFY(task);
        QTRY_COMPARE_WITH_TIMEOUT(task->progressState, int(PROGRESS_FAILED), 30000);
        QCOMPARE(task->httpCode, 3008);
        QVERIFY(task->downloadUrl().isEmpty());
    }

    // A batch item's picture has its task already: the answer fills in its
    // link, and the finished picture is filed like any other download.
    void batchPictureIsArchivedIntoImages()
    {
        const QString page = QStringLiteral("https://pictures.example/p/1");
        const LibraryItemPtr task = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 0, 0, 0, QStringLiteral("picture"), 0, QString(), QString(),
            page + QStringLiteral("\"quality*0\"type*image"), QStringLiteral("png"), saveFolder(),
            FILE_DOWNLOADING_PHOTO, 1, QString(), true, QString());
        QSignalSpy archived(m_model, &DataManage::sArchivesLibraryItem);

        const QJsonObject answer{
            {"ext", "png"},
            {"param", QString::number(task->fileId)},
            {"name", "Blue"},
            {"downloadUrl", page},
            {"downloadInfo", QJsonObject{{"bit", 4}, {"image", QJsonObject{{"link", m_server.url() + "/pic.png"}}}}}};
        m_mid->onRequestFromRemoteWwebServer(12345, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        QCOMPARE(task->downloadUrl(), m_server.url() + QStringLiteral("/pic.png"));

        QVERIFY(archived.wait(60000));
        QCOMPARE(archived.last().at(0).value<LibraryItemPtr>(), task);
        QCOMPARE(task->relativepath, QStringLiteral("image/Blue.png"));
        QCOMPARE(readAll(saveFolder() + QStringLiteral("image/Blue.png")), pngPicture());
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(Database::Instance()->libraryGetByFileId(task->fileId)->relativepath,
                 QStringLiteral("image/Blue.png"));
    }
};

SONGVANE_TEST_MAIN(TestMiddleAreaDownloads)
#include "tst_middleareadownloads.moc"
