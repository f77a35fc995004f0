// The middle area carries the downloaded library from its start, so the
// library follows the download model's signals although its page is never
// shown.
#include "core/InitSkin.h"
#include "downloads/DownloadedMainWd.h"
#include "downloads/DownloadedWd.h"
#include "mainwindow/MainMidWidget.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

// Puts one real file into the library database, builds the middle area without showing it, then
// drives the model by hand: an archived signal must add the clip to the library's list, and
// removing the row must take it out again. The list is read straight after each call, with no
// waiting, so both updates have to happen within the call.
class TestMiddleAreaDownloadedLibrary : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_world.startWrapper();
        MainMidWidget::setStartDelays(60000, 60000);
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    void followsTheModel()
    {
        QTemporaryDir save;
        QFile file(save.filePath(QStringLiteral("clip.mp4")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        // The row points at the file through the id of its folder, stored with a closing slash,
        // plus the relative name, so removal can find the file.
        const int id = Database::Instance()->libraryInsert(
            QStringLiteral("Clip"), 1, QStringLiteral("mp4"), QString(), FILE_VIDEO,
            StoragePath::Instance()->useLocationAndGetId(save.path() + QLatin1Char('/')),
            QStringLiteral("clip.mp4"), QStringLiteral("00:01"), 0, QString(), QString(), FILE_STATE_NEW);

        MainMidWidget mid;
        DownloadedMainWd *library = mid.findChild<DownloadedMainWd *>(QStringLiteral("main_downloadedwd"));
        QVERIFY(library);
        QCOMPARE(library, mid.downloadedWd());
        DataManage *model = DataManage::Instance();

        emit model->sArchivesLibraryItem(model->getLibraryItemPtr(id, false));
        QCOMPARE(library->allPage()->getDownloadedItems().size(), 1);

        // Removing the row also deletes the file from disk, which is why the test needs a real
        // one.
        model->removeLibrary(id);
        QVERIFY(library->allPage()->getDownloadedItems().isEmpty());
        QVERIFY(!file.exists());
    }
};

SONGVANE_TEST_MAIN(TestMiddleAreaDownloadedLibrary)
#include "tst_middleareadownloadedlibrary.moc"
