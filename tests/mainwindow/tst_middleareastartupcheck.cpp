// The start-up check as the application runs it: the middle area loads the
// download library, and a moment after it arrived the songs and videos whose
// files vanished from their folders leave the library and the play queue;
// those under a folder that is missing stay.
#include "core/InitSkin.h"
#include "engine/Playlist.h"
#include "mainwindow/MainMidWidget.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

class TestMiddleAreaStartupCheck : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    QTemporaryDir m_save;

    int row(const QString &relative, int kind)
    {
        return Database::Instance()->libraryInsert(
            QStringLiteral("t"), 5, QStringLiteral("mp3"), QString(), kind,
            StoragePath::Instance()->useLocationAndGetId(m_save.path() + QLatin1Char('/')),
            relative, QStringLiteral("00:01"), 0, QString(), QString(), FILE_STATE_NEW);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_world.startWrapper();
        MainMidWidget::setStartDelays(0, 0);
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    void vanishedFilesLeaveAtStart()
    {
        QVERIFY(QDir().mkpath(m_save.filePath(QStringLiteral("music"))));
        QVERIFY(QDir().mkpath(m_save.filePath(QStringLiteral("video"))));
        QFile here(m_save.filePath(QStringLiteral("music/here.mp3")));
        QVERIFY(here.open(QIODevice::WriteOnly) && here.write("x") == 1);
        here.close();
        const int present = row(QStringLiteral("music/here.mp3"), FILE_MUSIC);
        const int song = row(QStringLiteral("music/gone.mp3"), FILE_MUSIC);
        const int video = row(QStringLiteral("video/gone.mp4"), FILE_VIDEO);
        const int image = row(QStringLiteral("image/gone.jpg"), FILE_PHOTO);
        // Its folder is missing (a drive not mounted yet): it stays.
        const int away = row(QStringLiteral("unplugged/away.mp3"), FILE_MUSIC);
        QVERIFY(Playlist::Instance()->addMusic(song, 1));
        QVERIFY(Playlist::Instance()->addMusic(present, 1));
        QVERIFY(Playlist::Instance()->addMusic(away, 1));

        MainMidWidget mid;
        DataManage *model = DataManage::Instance();
        QSignalSpy removed(model, &DataManage::sRemoveLibraryItem);
        model->setInvalidFilePauseMs(0);

        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 2, 20000);
        Database *db = Database::Instance();
        QVERIFY(!db->libraryGetByFileId(song));
        QVERIFY(!db->libraryGetByFileId(video));
        QVERIFY(db->libraryGetByFileId(image));
        QVERIFY(db->libraryGetByFileId(present));
        QVERIFY(db->libraryGetByFileId(away));
        QVERIFY(here.exists());
        QList<int> queued;
        for (const auto &entry : Playlist::Instance()->getCategoryItems(1))
            queued << entry->fileId;
        std::sort(queued.begin(), queued.end());
        QCOMPARE(queued, (QList<int>{qMin(present, away), qMax(present, away)}));
    }
};

SONGVANE_TEST_MAIN(TestMiddleAreaStartupCheck)
#include "tst_middleareastartupcheck.moc"
