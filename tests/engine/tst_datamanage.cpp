/*
 * Checks the library model against a real database: its lifetime with its owner and reader thread,
 * the list of present rows, the cache of finished downloads, and the lookups and updates made on
 * single rows. The rows are inserted once, by the test of the present library, and the later tests
 * read them, so the order of the test functions matters. Each test makes its own model through
 * Instance() with a local owner, whose end destroys the model again. The database outlives those
 * models, while the cache starts anew and has to be filled from it.
 */
#include "core/FileHelpers.h"
#include "core/QAESEncryption.h"
#include "data/Database.h"
#include "data/LibraryItem.h"
#include "engine/DataManage.h"
#include "tests/data/LibraryFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlDatabase>

namespace {

// Name of the database connection the reader opens. The tests look for it in Qt's list of
// connections to see the reader start and stop, so it has to equal the name the reader uses.
const char *const kReaderConnection = "libraryDataSqlite3";

const QString kSong = QStringLiteral("https://page.example/song");
const QString kClip = QStringLiteral("https://page.example/clip");
const QString kBatch = QStringLiteral("https://page.example/batch");
const QString kRunning = QStringLiteral("https://page.example/running");

// Rows of the present library, oldest first: 11 music of the song, 12 video
// of the song, 13 a download still running, 14 a removed row, 15 music of a
// batch-parser link, 16 video of the clip, 17 WebVTT subtitles of video 16.
bool insertLibraryRows()
{
    Database &db = *Database::Instance();
    // Builds one row from defaults and the given columns. State 3 stands for a row that is
    // present; row 14 passes 2 to be a removed one.
    const auto row = [&db](int id, const QString &source, const QString &format, int kind,
                           int state = 3, const QVariantMap &more = {}) {
        QVariantMap changes{{QStringLiteral("sourceUrl"), source},
                            {QStringLiteral("format"), format},
                            {QStringLiteral("medialocation"), kind},
                            {QStringLiteral("state"), state}};
        // Applied last, so a column in `more` replaces one of the same name set above.
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            changes.insert(it.key(), it.value());
        return LibraryFixtures::insertRow(
            db, LibraryFixtures::musicRow(id, QStringLiteral("Row %1").arg(id), changes));
    };
    // The chain stops at the first insert that fails, and the caller's check then fails too. Ids
    // rise with age order, so "newest first" in the reader's answer means falling ids. Row 15
    // stores its link with a quality and type appended, which the lookup by bare link has to cope
    // with.
    return row(11, kSong, QStringLiteral("mp3"), FILE_MUSIC)
        && row(12, kSong, QStringLiteral("mp4"), FILE_VIDEO)
        && row(13, kRunning, QStringLiteral("mp3"), FILE_DOWNLOADING_MUSIC)
        && row(14, kClip, QStringLiteral("m4a"), FILE_MUSIC, 2)
        && row(15, kBatch + QStringLiteral("\"quality*128\"type*audio"), QStringLiteral("mp3"),
               FILE_MUSIC)
        && row(16, kClip, QStringLiteral("mp4"), FILE_VIDEO, 3,
               {{QStringLiteral("downloadUrl"),
                 aes_encoder(QStringLiteral("https://media.example/clip.mp4"), Database::kLinkKey)}})
        && row(17, kClip, QStringLiteral("vtt"), FILE_SUBTITLES, 3,
               {{QStringLiteral("has_cc"), 16}, {QStringLiteral("relativepath"), QStringLiteral("clip.vtt")}});
}

QList<int> idsOf(const QVector<LibraryItemPtr> &items)
{
    QList<int> ids;
    for (const LibraryItemPtr &item : items)
        ids << item->fileId;
    return ids;
}

} // namespace

// Lets rowServices() take the state out of the recorded signal argument with value<FILE_STATE>().
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FILE_STATE)

class TestDataManage : public QObject
{
    Q_OBJECT

private slots:
    void modelStartsAndStopsTheLibraryReader()
    {
        // On the heap, not the stack, because the test deletes it halfway to watch the model go
        // with it.
        auto *owner = new QObject;
        DataManage *model = DataManage::Instance(owner);
        QVERIFY(model);
        QCOMPARE(model->parent(), owner);

        QObject other;
        // While a model exists, the parent passed is ignored: the same model comes back and keeps
        // its first owner, so `other` does not take it along when it ends.
        QCOMPARE(DataManage::Instance(&other), model);
        QCOMPARE(model->parent(), owner);
        QCOMPARE(DataManage::Instance(), model);

        // Records can travel in queued signals from now on.
        QVERIFY(QMetaType::type("LibraryItemPtr") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QVector<LibraryItemPtr>") != QMetaType::UnknownType);

        // The reader opened its own connection on its own thread.
        QTRY_VERIFY(QSqlDatabase::connectionNames().contains(QLatin1String(kReaderConnection)));

        // Going with its owner, the model stops the reader's thread, and the
        // reader and its connection go with it.
        QPointer<DataManage> watched = model;
        delete owner;
        QVERIFY(watched.isNull());
        // Checked at once, without waiting: the deletion returns only after the reader's thread
        // has ended and its connection has been removed.
        QVERIFY(!QSqlDatabase::connectionNames().contains(QLatin1String(kReaderConnection)));

        // A new model is made on the next call.
        QObject secondOwner;
        DataManage *second = DataManage::Instance(&secondOwner);
        QVERIFY(second);
        QCOMPARE(second->parent(), &secondOwner);
        QTRY_VERIFY(QSqlDatabase::connectionNames().contains(QLatin1String(kReaderConnection)));
    }

    // Fills the database for this and the following tests, then follows the cache from the
    // reader's answer through single inserts and removals to a rebuild.
    void presentLibraryAndTheDownloadedCache()
    {
        QVERIFY(insertLibraryRows());
        QObject owner;
        DataManage *model = DataManage::Instance(&owner);

        // Connected before the request, so the answer from the reader's thread cannot be missed.
        QSignalSpy all(model, &DataManage::sAllLibraryData);
        model->allLibrarys();
        // The reader answers with every present row, newest first.
        QTRY_COMPARE(all.count(), 1);
        // The finished rows of the answer are cached, running ones left out.
        QCOMPARE(model->getDownloadedItems(true).keys(), (QList<int>{11, 12, 15, 16, 17}));
        QCOMPARE(idsOf(all.at(0).at(0).value<QVector<LibraryItemPtr>>()),
                 (QList<int>{17, 16, 15, 13, 12, 11}));

        // The first entry of a row id stays.
        const LibraryItemPtr cached = model->getDownloadedItems(true).value(11);
        LibraryItemPtr copy(new LibraryItem);
        // A different object with the id of a cached row. The comparison below is between
        // pointers, so it shows that the cached object was kept and not replaced by an equal one.
        copy->fileId = 11;
        model->insertDownloadedItem(copy);
        QCOMPARE(model->getDownloadedItems(true).value(11), cached);
        // A null item is ignored, here and in the removal below; the key lists that follow would
        // show an extra entry.
        model->insertDownloadedItem(LibraryItemPtr());

        // Kept current by the views; rebuilt from the database on request.
        model->removeDownloadedItem(cached);
        model->removeDownloadedItem(12);
        model->removeDownloadedItem(LibraryItemPtr());
        // With true the cache is returned as it stands, without rows 11 and 12. With false it is
        // read again from the database, where both rows still are, so they come back.
        QCOMPARE(model->getDownloadedItems(true).keys(), (QList<int>{15, 16, 17}));
        QCOMPARE(model->getDownloadedItems(false).keys(), (QList<int>{11, 12, 15, 16, 17}));
    }

    void alreadyDownloaded_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("downloaded");

        // The format asked for only selects audio or video: the song is stored as mp3, and asking
        // for m4a still finds it. In the same way mov finds the mp4.
        QTest::newRow("audio of an mp3") << kSong << "m4a" << true;
        QTest::newRow("video of an mp4") << kSong << "mov" << true;
        QTest::newRow("only a video there") << kClip << "m4a" << false;
        // Row 14 is audio of this link, but it is removed and so does not count.
        QTest::newRow("removed audio") << kClip << "mp3" << false;
        QTest::newRow("still downloading") << kRunning << "mp3" << false;
        QTest::newRow("batch-parser link matches the bare link") << kBatch << "mp3" << true;
        QTest::newRow("case matters") << kSong << "MP3" << false;
        // The start of the song's link. Accepting stored links that carry appended batch text must
        // not turn into accepting any link that begins alike.
        QTest::newRow("another link") << QStringLiteral("https://page.example/so") << "mp3" << false;
    }

    void alreadyDownloaded()
    {
        QFETCH(QString, link);
        QFETCH(QString, format);
        QFETCH(bool, downloaded);

        QObject owner;
        DataManage *model = DataManage::Instance(&owner);
        // Every data row has a new model, so its cache is filled from the database before the
        // question is asked.
        model->getDownloadedItems(false);
        QCOMPARE(model->isFilesDownloaded(link, format), downloaded);
    }

    void rowServices()
    {
        QObject owner;
        DataManage *model = DataManage::Instance(&owner);
        Database *db = Database::Instance();

        QSignalSpy changed(model, &DataManage::sChangeFileState);
        // The signal is sent and the row is written before the call returns; the checks below
        // neither wait nor flush.
        model->changeFileState(11, FILE_STATE_SEEN);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 11);
        QCOMPARE(changed.at(0).at(1).value<FILE_STATE>(), FILE_STATE_SEEN);
        QCOMPARE(db->libraryGetByFileId(11)->state, int(FILE_STATE_SEEN));

        model->updateLibraryDurationAndDownloadUrlArgs(11, QStringLiteral("04:00"),
                                                       QStringLiteral("https://media.example/n.mp3"),
                                                       FILE_MUSIC);
        QCOMPARE(db->libraryGetByFileId(11)->duration, QStringLiteral("04:00"));

        // A stored download link finds its row, with the running task's call id.
        QVERIFY(!model->getLibraryItemPtrByDownloadUrl(QStringLiteral("https://nowhere.example/")));
        // Carries only a row id and a call id. The lookup by link finds row 16 in the database,
        // decrypting or matching its stored link, and adds the call id of the task saved under the
        // same row id.
        LibraryItemPtr running(new LibraryItem);
        running->fileId = 16;
        running->downloadCallbackId = 42;
        model->saveDownloadingLibraryItem(running);
        const LibraryItemPtr byLink =
            model->getLibraryItemPtrByDownloadUrl(QStringLiteral("https://media.example/clip.mp4"));
        QVERIFY(byLink);
        QCOMPARE(byLink->fileId, 16);
        QCOMPARE(byLink->downloadCallbackId, 42);
        // The answer is an object of its own, not the running task itself, so changing one does
        // not change the other.
        QVERIFY(byLink != running);

        // Every inserted title begins with "Row 1", from "Row 11" to "Row 17", so the kind alone
        // narrows the result to the two videos.
        QCOMPARE(model->searchLibraryIdsByType(QStringLiteral("Row 1"), FILE_VIDEO),
                 (QVector<int>{12, 16}));

        // Subtitles count only when their file is there.
        QVERIFY(!model->libraryHasSubtitles(16));
        QVERIFY(!model->libraryHasSubtitles(12));
        const QString file = db->libraryGetByFileId(17)->filePath;
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile subtitles(file);
        // Opening for writing creates the file. It stays empty, which is enough: existence is what
        // counts, not content.
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        subtitles.close();
        QVERIFY(model->libraryHasSubtitles(16));
    }

    void ballSignalWithAndWithoutItsPoint()
    {
        QObject owner;
        DataManage *model = DataManage::Instance(&owner);
        // The point is a default argument of one signal, so moc also registers a shorter form.
        // Both forms fire on each emission, which is why each spy counts two. The string-based
        // SIGNAL() is needed because a member pointer cannot name the shorter form.
        QSignalSpy bare(model, SIGNAL(sShowBallAnimation()));
        QSignalSpy withPoint(model, SIGNAL(sShowBallAnimation(QPoint)));
        emit model->sShowBallAnimation();
        emit model->sShowBallAnimation(QPoint(5, 6));
        QCOMPARE(bare.count(), 2);
        QCOMPARE(withPoint.count(), 2);
        QCOMPARE(withPoint.at(1).at(0).toPoint(), QPoint(5, 6));
    }
};

SONGVANE_TEST_MAIN(TestDataManage)
#include "tst_datamanage.moc"
