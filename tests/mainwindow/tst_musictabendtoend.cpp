// A pasted song link followed into the downloaded library's Music tab: the
// link of a sample song on a loopback server goes through the paste-link
// dialog and our download library; the finished song shows in the Music tab,
// plays through the play queue, is found by the tab's search and is deleted
// from the disk by its row.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedOperateWd.h"
#include "downloads/DownloadedRows.h"
#include "downloads/MusicWd.h"
#include "downloads/PasteUrlDialog.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
#include "engine/Playlist.h"
#include "engine/Quarrioutil.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainTitleWd.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "widgets/ModalAnswer.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

class TestMusicTabEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    std::unique_ptr<Quarrioutil> m_wrapper;

    QString saveFolder() const { return m_dir.filePath(QStringLiteral("save")) + QLatin1Char('/'); }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(m_dir.isValid());
        StoragePath::Instance()->setAnnounceDelay(0);
        StoragePath::Instance()->useLocationAndGetId(saveFolder());

        const QString song = m_dir.filePath(QStringLiteral("sample.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(2).tag(QStringLiteral("title"), QStringLiteral("Sample tone"))
                    .writeTo(song));
        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadOnly));
        HttpResponse sample = HttpResponse::text(200, file.readAll(), "audio/mpeg");
        sample.acceptRanges = true;
        m_server.route("GET", QStringLiteral("/media/sample.mp3"), sample);
        m_server.route("HEAD", QStringLiteral("/media/sample.mp3"), sample);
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
        set_free_space_check([](const QString &) { return true; });
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP3"));
        Config::Instance()->setPasteUrlLang(QStringLiteral("none"));
        Config::Instance()->setPasteUrlNoAutoClipboard(true);
    }

    void cleanupTestCase()
    {
        ModalAnswer::setAnswerer({});
        set_free_space_check({});
        m_wrapper->TerminationAll();
        QVERIFY(Database::Instance()->flush(30000));
        DataManage::DeleteInstance();
        m_wrapper.reset();
        Endpoints::reset();
    }

    void pastedSongEndsInTheMusicTab()
    {
        MainWindow window;
        DataManage *model = DataManage::Instance();
        MusicWd *music = window.midWidget()->downloadedWd()->musicPage();
        QVERIFY(music);
        auto *list = music->findChild<DownloadBaseListWidget *>(QStringLiteral("music_tab"));
        auto *searchList = music->findChild<DownloadBaseListWidget *>(QStringLiteral("music_search_tab"));

        // Answered until the test ends: a tip the window shows from a timer
        // (the save folder's) may come while the download is waited for,
        // on a loaded machine while ffmpeg writes the song's tags, and
        // unanswered it would hold the wait for good.
        ModalAnswer::setAnswerer([](QDialog *dialog) {
            if (qobject_cast<PasteUrlDialog *>(dialog))
                QVERIFY(ModalAnswer::pressButton(dialog, QStringLiteral("parseDownloadBtn")));
            if (dialog->isVisible())
                dialog->reject();
        });
        QSignalSpy archived(model, &DataManage::sArchivesLibraryItem);
        QGuiApplication::clipboard()->setText(m_server.url() + QStringLiteral("/media/sample.mp3"));
        window.titleWidget()->onPasteAndQuery();
        QVERIFY(archived.wait(180000));
        const LibraryItemPtr song = archived.last().at(0).value<LibraryItemPtr>();
        const QString target = saveFolder() + song->relativepath;
        QVERIFY2(QFileInfo(target).size() > 0, qPrintable(target));

        // The Music tab lists it once, first, as new.
        QCOMPARE(music->libraryItems().size(), 1);
        QCOMPARE(music->libraryItems().first()->fileId, song->fileId);
        QCOMPARE(DownloadedRows::fileIdOfRow(list, 0), song->fileId);
        QCOMPARE(list->count(), 1);
        QVERIFY(Database::Instance()->flush(30000));

        // Play goes through the play queue.
        QSignalSpy current(Playlist::Instance(), &Playlist::sCurrentMediaChanged);
        QVERIFY(QMetaObject::invokeMethod(DownloadedRows::rowWidget(list, 0), "sPlayItem", Q_ARG(int, song->fileId)));
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().at(0).toInt(), song->fileId);
        QCOMPARE(QFileInfo(current.first().at(2).toString()), QFileInfo(target));

        // Found by the search, in any case.
        music->findChild<QLineEdit *>(QStringLiteral("music_searchEdit"))->setText(QStringLiteral("SAMPLE"));
        QCOMPARE(searchList->count(), 1);
        QCOMPARE(DownloadedRows::fileIdOfRow(searchList, 0), song->fileId);

        // Deleted from its row: gone from the disk and from both lists.
        QVERIFY(QMetaObject::invokeMethod(DownloadedRows::rowWidget(searchList, 0), "sRemoveItem",
                                          Q_ARG(int, song->fileId)));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(searchList->count(), 0);
        QCOMPARE(list->count(), 0);
        QVERIFY(music->libraryItems().isEmpty());
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestMusicTabEndToEnd)
#include "tst_musictabendtoend.moc"
