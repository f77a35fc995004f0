// A direct link downloaded by our download library through the wrapper and
// filed into the download library by the download model, against a loopback
// file server: the file, its row and its tags; a link that answers 404; and
// downloads given up by a re-parse, which leave no side files behind.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/AudioFixture.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <id3v2tag.h>
#include <mpegfile.h>

#include <atomic>
#include <memory>

class TestDataManageLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;
    Quarrioutil *m_wrapper = nullptr;
    TestHttpServer m_server;
    QByteArray m_song;

    LibraryItemPtr newSong(const QString &route, const QString &saveFolder)
    {
        return DataManage::Instance()->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, QStringLiteral("Direct: Song"), 0, QString(),
            m_server.url() + route, m_server.url() + QStringLiteral("/page"), QStringLiteral("mp3"),
            saveFolder, FILE_DOWNLOADING_MUSIC, 0, QStringLiteral("{\"title\":\"t\",\"artist\":\"a\"}"),
            false, QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        StoragePath::Instance()->setAnnounceDelay(0);
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_data.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        HightSpeedManage::Instance();

        const QString source = m_data.filePath("tone.mp3");
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2).writeTo(source));
        m_song = readWholeFile(source);
        QVERIFY(!m_song.isEmpty());
        QVERIFY(m_server.listen(true));
        m_server.route("GET", "/song.mp3", HttpResponse::text(200, m_song, "audio/mpeg"));
        m_server.route("GET", "/gone.mp3", HttpResponse::text(404, "gone"));
    }

    void cleanupTestCase()
    {
        DataManage::DeleteInstance();
        QVERIFY(Database::Instance()->flush(30000));
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void directSongIsFiled()
    {
        QTemporaryDir save;
        const QString folder = save.path() + QLatin1Char('/');
        DataManage *model = DataManage::Instance();
        QSignalSpy archived(model, &DataManage::sArchivesLibraryItem);

        const LibraryItemPtr item = newSong(QStringLiteral("/song.mp3"), folder);
        const QString temporary = item->filePath;
        model->downloadItem(item);
        QVERIFY(item->downloadCallbackId >= 0);

        QTRY_COMPARE_WITH_TIMEOUT(archived.count(), 1, 60000);
        QCOMPARE(archived.first().first().value<LibraryItemPtr>(), item);
        QCOMPARE(item->relativepath, QStringLiteral("music/Direct  Song.mp3"));
        QCOMPARE(item->filePath, folder + item->relativepath);
        QCOMPARE(item->progressState, 0);
        QVERIFY(!QFile::exists(temporary));
        QCOMPARE(QDir(folder + "music").entryList(QDir::Files), QStringList{"Direct  Song.mp3"});

        // Tagged on the way.
        TagLib::MPEG::File file(QFile::encodeName(item->filePath).constData());
        QVERIFY(file.isValid() && file.ID3v2Tag());
        QCOMPARE(QString::fromStdString(file.ID3v2Tag()->title().to8Bit(true)), QStringLiteral("t"));
        QCOMPARE(QString::fromStdString(file.ID3v2Tag()->artist().to8Bit(true)), QStringLiteral("a"));

        // Its length is read off the GUI thread and reaches the row after.
        QTRY_COMPARE_WITH_TIMEOUT(item->duration, QStringLiteral("00:02"), 30000);
        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(item->fileId);
        QVERIFY(row);
        QCOMPARE(row->medialocation, int(FILE_MUSIC));
        QCOMPARE(row->relativepath, item->relativepath);
        // The size of the downloaded file, before its tags were written.
        QCOMPARE(row->filesize, qint64(m_song.size()));
        QCOMPARE(row->duration, QStringLiteral("00:02"));
        QVERIFY(row->fileExists());
        QCOMPARE(model->getLibraryItemPtr(item->fileId, true), LibraryItemPtr());
    }

    void refusedLinkFails()
    {
        QTemporaryDir save;
        const QString folder = save.path() + QLatin1Char('/');
        DataManage *model = DataManage::Instance();
        QSignalSpy archived(model, &DataManage::sArchivesLibraryItem);

        const LibraryItemPtr item = newSong(QStringLiteral("/gone.mp3"), folder);
        model->downloadItem(item);
        QTRY_COMPARE_WITH_TIMEOUT(item->progressState, int(PROGRESS_FAILED), 60000);
        QCOMPARE(item->httpCode, 404);
        QTest::qWait(300);
        QCOMPARE(archived.count(), 0);
        QCOMPARE(item->progressState, int(PROGRESS_FAILED));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFile::exists(item->filePath));
    }

    void pictureWithSemicolonKeepsItsName_data()
    {
        // A ";" in a picture's name or in the save folder is part of the
        // path: the file of the user's at the path before the ";" stays.
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("usersFile");
        QTest::newRow("name") << "Pictures/" << "Cover; Front" << "Pictures/image/Cover; Front.png"
                              << "Pictures/image/Cover";
        QTest::newRow("save folder") << "Rock;Pop/" << "Cover" << "Rock;Pop/image/Cover.png" << "Rock";
    }

    void pictureWithSemicolonKeepsItsName()
    {
        QFETCH(QString, saveFolder);
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(QString, usersFile);
        QTemporaryDir home;
        const QString root = home.path() + QLatin1Char('/');
        const QByteArray users = "the user's own file";
        QVERIFY(QDir().mkpath(QFileInfo(root + usersFile).path()));
        QVERIFY(writeWholeFile(root + usersFile, users));
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(4096, 'p');
        m_server.route("GET", "/cover.png", HttpResponse::text(200, png, "image/png"));

        const QJsonObject request{
            {"param", "0"},
            {"type", "image"},
            {"ext", "png"},
            {"name", name},
            {"saveLocation", root + saveFolder},
            {"downloadInfo", QJsonObject{{"bit", 4}, {"image", QJsonObject{{"link", m_server.url() + "/cover.png"}}}}}};
        DataManage::Instance()->download(request, false);

        QTRY_COMPARE_WITH_TIMEOUT(readWholeFile(root + picture), png, 60000);
        QCOMPARE(readWholeFile(root + usersFile), users);
        // No side file left beside the picture.
        QTRY_COMPARE(QDir(QFileInfo(root + picture).path())
                         .entryList({QFileInfo(picture).fileName() + ".*"}, QDir::Files | QDir::Hidden),
                     QStringList());
    }

    // A download given up by a re-parse leaves nothing in the downloading
    // folder once the task's next download is done: neither its partial file
    // nor the file's resume record. Ten rounds each: a download paused
    // part-way whose link then answers 403 (the automatic re-parse), and a
    // transfer that broke off (the user's retry). The parse's answer, a new
    // link, is handed on as the middle area does.
    void givenUpDownloadLeavesNoSideFiles_data()
    {
        QTest::addColumn<bool>("userRetry");
        QTest::newRow("403, then the automatic re-parse") << false;
        QTest::newRow("a failure, then the user's retry") << true;
    }

    void givenUpDownloadLeavesNoSideFiles()
    {
        QFETCH(bool, userRetry);
        DataManage *model = DataManage::Instance();
        QSignalSpy archived(model, &DataManage::sArchivesLibraryItem);
        // Never downloaded whole: slow, or cut off after its first part.
        const QByteArray old(4 * 1024 * 1024, 'o');

        for (int round = 0; round < 10; ++round) {
            QTemporaryDir save;
            const QString route = QStringLiteral("/old-%1-%2.mp3").arg(int(userRetry)).arg(round);
            const auto expired = std::make_shared<std::atomic_bool>(false);
            m_server.route("GET", route, [old, expired, userRetry](const HttpRequest &) {
                if (expired->load())
                    return HttpResponse::text(403, "expired");
                HttpResponse response = HttpResponse::text(200, old, "audio/mpeg");
                response.withHeader("ETag", "\"v1\"");
                if (userRetry) {
                    response.body = old.left(64 * 1024);
                    response.omitContentLength = true;
                    response.withHeader("Content-Length", QByteArray::number(old.size()));
                } else {
                    response.bytesPerSecond = 64 * 1024;
                }
                return response;
            });

            const LibraryItemPtr item = newSong(route, save.path() + QLatin1Char('/'));
            const QString temporary = item->filePath;
            model->downloadItem(item);
            const int given = item->downloadCallbackId;
            QVERIFY(given >= 0);
            if (userRetry) {
                QTRY_COMPARE_WITH_TIMEOUT(item->progressState, int(PROGRESS_FAILED), 60000);
                model->downloadItem(item);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(item->downloadedSize > 0, 60000);
                model->downloadPause(item);
                QTRY_VERIFY_WITH_TIMEOUT(item->progressState & PROGRESS_PAUSED, 60000);
                expired->store(true);
                model->downloadItem(item);
                QTRY_VERIFY_WITH_TIMEOUT(item->isAutoRetryParsed(), 60000);
            }
            QCOMPARE(item->downloadCallbackId, -1);
            // The given-up download's partial file is there to be cleared.
            QVERIFY(QFileInfo(temporary + ".part").size() > 0);
            QVERIFY(QFile::exists(temporary + ".part.info"));

            item->setDownloadUrl(m_server.url() + QStringLiteral("/song.mp3"));
            model->downloadItem(item);
            QVERIFY(item->downloadCallbackId > given);
            QTRY_COMPARE_WITH_TIMEOUT(archived.count(), round + 1, 60000);
            QCOMPARE(archived.last().first().value<LibraryItemPtr>(), item);
            QVERIFY(QFile::exists(item->filePath));
            const QFileInfo place(temporary);
            QCOMPARE(place.dir().entryList({place.fileName() + "*"}, QDir::Files | QDir::Hidden),
                     QStringList());
        }
    }
};

SONGVANE_TEST_MAIN(TestDataManageLibrary)
#include "tst_datamanagelibrary.moc"
