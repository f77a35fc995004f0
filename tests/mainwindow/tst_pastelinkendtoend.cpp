// A pasted link downloaded end to end, as a new user does it: the link of a
// sample song on a loopback server is copied, the title bar's paste action
// (or its clipboard watch) opens the paste-link dialog, Download hands it to
// our download library, the downloading list shows its row, and the song
// lands in the library and in the save folder.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "data/Database.h"
#include "downloads/DownloadingWd.h"
#include "downloads/DownloadingWdItemsInfo.h"
#include "downloads/PasteUrlDialog.h"
#include "engine/DataManage.h"
#include "engine/HightSpeedManage.h"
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
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

class TestPasteLinkEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    std::unique_ptr<Quarrioutil> m_wrapper;
    QByteArray m_song;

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
        m_song = file.readAll();
        HttpResponse sample = HttpResponse::text(200, m_song, "audio/mpeg");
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
        // Whatever the test machine's disk holds.
        set_free_space_check([](const QString &) { return true; });
        Config::Instance()->setPasteUrlFormat(QStringLiteral("MP3"));
        Config::Instance()->setPasteUrlLang(QStringLiteral("none"));
        // The save folder's tip, due 5 s after the first download, is not
        // what this test looks at: shown before, it does not come up while
        // a download that takes longer on a loaded machine is waited for,
        // where nothing would answer it.
        Config::Instance()->setTipChangeSavePath(true);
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

    void copiedLinkIsDownloaded_data()
    {
        QTest::addColumn<bool>("watch");
        QTest::newRow("paste action") << false;
        QTest::newRow("clipboard watch") << true;
    }

    void copiedLinkIsDownloaded()
    {
        QFETCH(bool, watch);
        Config::Instance()->setPasteUrlNoAutoClipboard(false);
        MainWindow window;
        DataManage *model = DataManage::Instance();
        DownloadingWd *downloading = window.midWidget()->downloadingWd();
        QVERIFY(downloading);

        QStringList shown;
        LibraryItemPtr task;
        QSharedPointer<DownloadingWdItemsInfo> row;
        QSignalSpy inserted(model, &DataManage::sInsertLibraryItem);
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            if (qobject_cast<PasteUrlDialog *>(dialog)) {
                QVERIFY(ModalAnswer::pressButton(dialog, QStringLiteral("parseDownloadBtn")));
                // The downloading list has the row before the dialog is gone.
                if (inserted.count() == 1) {
                    task = inserted.at(0).at(0).value<LibraryItemPtr>();
                    row = downloading->getDownloadWdItemsInfo(task->fileId);
                }
            }
            if (dialog->isVisible())
                dialog->reject();
        });

        const QString link = m_server.url() + QStringLiteral("/media/sample.mp3?copy=") + (watch ? "w" : "p");
        QSignalSpy archived(model, &DataManage::sArchivesLibraryItem);
        QGuiApplication::clipboard()->setText(link);
        if (watch)
            window.titleWidget()->timeOut();
        else
            window.titleWidget()->onPasteAndQuery();
        ModalAnswer::setAnswerer({});

        QCOMPARE(shown, QStringList{"PasteUrlDialog"});
        QVERIFY(task);
        QVERIFY(row);
        QCOMPARE(task->sourceUrl, link);

        QVERIFY(archived.wait(60000));
        QCOMPARE(archived.last().at(0).value<LibraryItemPtr>(), task);
        const QString target = saveFolder() + task->relativepath;
        // Named after its tag; the second row's file is numbered.
        QCOMPARE(task->relativepath, watch ? QStringLiteral("music/Sample tone(1).mp3")
                                           : QStringLiteral("music/Sample tone.mp3"));
        QVERIFY2(QFileInfo(target).size() > 0, qPrintable(target));
        QCOMPARE(model->getLibraryItemPtr(task->fileId, true), LibraryItemPtr());

        QVERIFY(Database::Instance()->flush(30000));
        const LibraryItemPtr stored = Database::Instance()->libraryGetByFileId(task->fileId);
        QVERIFY(stored);
        QCOMPARE(stored->medialocation, int(FILE_MUSIC));
        QCOMPARE(stored->title, QStringLiteral("Sample tone"));
    }
};

SONGVANE_TEST_MAIN(TestPasteLinkEndToEnd)
#include "tst_pastelinkendtoend.moc"
