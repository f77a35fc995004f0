// Removing running tasks and finished items, and the start-up check for
// files that vanished: which files go, which folders go with them, the rows
// marked removed, the task maps, the play queue and the views' signals. Real
// files and SQLite, the scriptable fake download library.
#include "core/StoragePath.h"
#include "engine/Playlist.h"
#include "tests/core/TestFiles.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace {

bool writeFile(const QString &path, const QByteArray &data = QByteArray("bytes"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Row present (state seen or new) in the database.
bool present(int fileId)
{
    return !Database::Instance()->libraryGetByFileId(fileId).isNull();
}

} // namespace

class TestDataManageRemove : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;
    FakeQuarrioLibrary &fake = m_world.fake;
    DataManage *m_model = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_save; // with a trailing "/"
    int m_location = 0;

    // A running task of the downloading list, with its temporary file, the
    // converted audio beside it and one subtitle file.
    LibraryItemPtr runningTask(const QString &title)
    {
        const LibraryItemPtr item = m_model->insertLibraryWithSnapshot(
            QString(), QString(), 128, 0, 0, title, 1000, QStringLiteral("03:00"),
            QStringLiteral("https://media.example/x"), QStringLiteral("https://page.example/1"),
            QStringLiteral("mp3"), m_save, FILE_DOWNLOADING_MUSIC, 0, QString(), false, QString());
        if (!writeFile(item->filePath) || !writeFile(item->filePath + QStringLiteral(".mp3"))
            || !writeFile(subtitleOf(item->fileId)))
            return LibraryItemPtr();
        Database::Instance()->insertDownloadedSubtitles(item->fileId, subtitleOf(item->fileId));
        m_model->downloadItem(item);
        return item;
    }

    QString subtitleOf(int fileId) const
    {
        return m_save + QStringLiteral("subtitles/%1.vtt").arg(fileId);
    }

    // A finished item with its file at `relative` under the save folder.
    int finished(const QString &relative, int kind = FILE_MUSIC, bool withFile = true)
    {
        if (withFile && !writeFile(m_save + relative))
            return -1;
        return Database::Instance()->libraryInsert(QFileInfo(relative).completeBaseName(), 5,
                                                   QFileInfo(relative).suffix(), QString(), kind,
                                                   m_location, relative, QStringLiteral("00:01"), 0,
                                                   QString(), QString(), FILE_STATE_NEW);
    }

    void expectTaskGone(const LibraryItemPtr &item, int callbackId)
    {
        QVERIFY(!QFile::exists(item->filePath));
        QVERIFY(!QFile::exists(item->filePath + QStringLiteral(".mp3")));
        QVERIFY(!QFile::exists(subtitleOf(item->fileId)));
        QVERIFY(Database::Instance()->getDownloadedSubtitles(item->fileId).isEmpty());
        QCOMPARE(m_model->getLibraryItemPtr(item->fileId, true), LibraryItemPtr());
        QCOMPARE(m_model->getLibraryItemPtrByCallbackId(callbackId), LibraryItemPtr());
        QCOMPARE(fake.calls("cancelDownoad").size(), 1);
        QCOMPARE(fake.calls("cancelDownoad").first().number(0), callbackId);
        QVERIFY(Database::Instance()->flush(30000));
        QVERIFY(!present(item->fileId));
    }

private slots:
    void initTestCase()
    {
        m_world.startWrapper();
        qRegisterMetaType<QVector<int>>("QVector<int>");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_save = m_dir->path() + QStringLiteral("/Songvane/");
        QVERIFY(QDir().mkpath(m_save));
        m_location = StoragePath::Instance()->useLocationAndGetId(m_save);
        QVERIFY(m_location > 0);
        QVERIFY(Database::Instance()->exec(QStringLiteral("DELETE FROM playlist")));
        m_model = m_world.startModel();
        m_model->setInvalidFilePauseMs(0);
    }

    void cleanup()
    {
        m_world.stopModel();
        m_model = nullptr;
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    // --- running tasks ----------------------------------------------------

    void runningTask_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("announced");
        QTest::newRow("downloading list, remove") << 0 << 0;
        QTest::newRow("one item") << 1 << 1;
        QTest::newRow("row id") << 2 << 1;
    }

    void runningTask()
    {
        QFETCH(int, how);
        QFETCH(int, announced);
        const LibraryItemPtr item = runningTask(QStringLiteral("Song"));
        QVERIFY(item);
        const int callbackId = item->downloadCallbackId;
        QVERIFY(callbackId >= 2);
        QSignalSpy removed(m_model, &DataManage::sRemoveLibraryItem);

        if (how == 0)
            m_model->removeDownloadingLibrarys({item->fileId});
        else if (how == 1)
            m_model->removeLibrary(item);
        else
            m_model->removeLibrary(item->fileId);

        expectTaskGone(item, callbackId);
        QCOMPARE(removed.count(), announced);
        // The library's late reports about the task find nothing.
        QSignalSpy updates(m_model, &DataManage::sUpdateLibraryItem);
        fake.fireDownloading(callbackId, 0, 1000, 1000, 500, 10);
        QVERIFY(m_world.settle());
        QCOMPARE(updates.count(), 0);
    }

    void removingTasksMarksRowsWithoutTask()
    {
        // Rows whose task is no longer in memory (or never was).
        const int stale = finished(QStringLiteral("music/stale.mp3"));
        const LibraryItemPtr item = runningTask(QStringLiteral("Song"));
        QVERIFY(item);
        QVERIFY(present(stale));

        m_model->removeDownloadingLibrarys({stale, item->fileId, 987654});

        QVERIFY(Database::Instance()->flush(30000));
        QVERIFY(!present(stale));
        QVERIFY(!present(item->fileId));
        // A finished file is not the downloading list's to delete.
        QVERIFY(QFile::exists(m_save + QStringLiteral("music/stale.mp3")));
        QCOMPARE(fake.calls("cancelDownoad").size(), 1);
    }

    void unknownIdOnlyLeavesTheQueue()
    {
        const int id = finished(QStringLiteral("music/gone.mp3"));
        QVERIFY(Playlist::Instance()->addMusic(id, 1));
        Database::Instance()->libraryRemoveFile(id);
        QSignalSpy removed(m_model, &DataManage::sRemoveLibraryItem);
        QSignalSpy left(Playlist::Instance(), &Playlist::sRemoveMusic);

        m_model->removeLibrary(id);
        m_model->removeLibrary(987654);
        m_model->removeLibrary(LibraryItemPtr());

        QCOMPARE(removed.count(), 0);
        QCOMPARE(left.count(), 2);
        QVERIFY(Database::Instance()->playlistGetIdsByFileId(id).isEmpty());
        // Its file is not touched: the row was removed before.
        QVERIFY(QFile::exists(m_save + QStringLiteral("music/gone.mp3")));
        QCOMPARE(fake.calls("cancelDownoad").size(), 0);
    }

    // --- finished items and their folders -------------------------------------

    void folders_data()
    {
        QTest::addColumn<QStringList>("files");   // the items, under the save folder
        QTest::addColumn<QString>("extra");       // another file, not an item
        QTest::addColumn<QString>("folder");      // the folder of the first item
        QTest::addColumn<bool>("folderRemoved");
        QTest::addColumn<bool>("fileRemoved");

        QTest::newRow("last song of a playlist")
            << QStringList{"playlist/Mix/a.mp3"} << "" << "playlist/Mix" << true << true;
        QTest::newRow("a song of a playlist")
            << QStringList{"playlist/Mix/a.mp3", "playlist/Mix/b.mp3"} << "" << "playlist/Mix" << false << true;
        QTest::newRow("last video of a channel")
            << QStringList{"channel/C/a.mp4"} << "" << "channel/C" << true << true;
        QTest::newRow("last item of an account")
            << QStringList{"account/X/a.mp4"} << "" << "account/X" << false << true;
        QTest::newRow("last item of a tag")
            << QStringList{"hashtag/T/a.mp4"} << "" << "hashtag/T" << false << true;
        QTest::newRow("last song") << QStringList{"music/a.mp3"} << "" << "music" << false << true;
        QTest::newRow("a hidden file stays")
            << QStringList{"playlist/Mix/a.mp3"} << "playlist/Mix/.keep" << "playlist/Mix" << false << true;
        // A row leading out of its save folder loses nothing outside it.
        QTest::newRow("a list folder outside the save folder")
            << QStringList{"../elsewhere/playlist/a.mp3"} << "" << "../elsewhere/playlist" << false << false;
        QTest::newRow("a sub-folder stays")
            << QStringList{"playlist/Mix/a.mp3"} << "playlist/Mix/sub/x" << "playlist/Mix" << false << true;
    }

    void folders()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, extra);
        QFETCH(QString, folder);
        QFETCH(bool, folderRemoved);
        QFETCH(bool, fileRemoved);
        const int id = finished(files.first());
        for (const QString &other : files.mid(1))
            QVERIFY(finished(other) > 0);
        if (!extra.isEmpty())
            QVERIFY(writeFile(m_save + extra));
        QVERIFY(Playlist::Instance()->addMusic(id, 1));
        QSignalSpy removed(m_model, &DataManage::sRemoveLibraryItem);

        m_model->removeLibrary(id);

        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().value<LibraryItemPtr>()->fileId, id);
        QCOMPARE(!QFile::exists(m_save + files.first()), fileRemoved);
        QVERIFY(!present(id));
        QVERIFY(Playlist::Instance()->getCategoryItems(1).isEmpty());
        QCOMPARE(!QFileInfo::exists(m_save + folder), folderRemoved);
        // Nothing above the item's own folder goes.
        QVERIFY(QFileInfo::exists(QFileInfo(m_save + folder).path()));
        for (const QString &other : files.mid(1))
            QVERIFY(QFile::exists(m_save + other));
    }

    // A row whose path leads out of its save folder, or a task whose file
    // leads out of the downloading folder (written by hand or by an older
    // version): every way of removing it takes the row and leaves the
    // user's file outside alone.
    void rowLeadingOutKeepsTheFileThere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("task");
        QTest::newRow("removed from a view") << "one" << false;
        QTest::newRow("view emptied") << "all" << false;
        QTest::newRow("view emptied one by one") << "each" << false;
        QTest::newRow("task removed from the list") << "tasks" << true;
        QTest::newRow("task removed as an item") << "one" << true;
    }

    void rowLeadingOutKeepsTheFileThere()
    {
        QFETCH(QString, how);
        QFETCH(bool, task);
        const QString victim = m_dir->filePath(QStringLiteral("victim.mp3"));
        QVERIFY(writeFile(victim, "the user's") && writeFile(victim + QStringLiteral(".mp3"), "the user's"));
        // A finished row's path is below its save folder; a task's below the
        // storage folder.
        const QString base = task ? StoragePath::defaultStoragePath() : m_save;
        const QString relative = QDir(base).relativeFilePath(victim);
        QVERIFY(relative.startsWith(QLatin1String("../")));
        const int id = Database::Instance()->libraryInsert(
            QStringLiteral("victim"), 5, QStringLiteral("mp3"), QString(), task ? FILE_DOWNLOADING_MUSIC : FILE_MUSIC,
            m_location, relative, QStringLiteral("00:01"), 0, QString(), QStringLiteral("https://page.example/v"),
            FILE_STATE_NEW);
        QVERIFY(id > 0);
        const LibraryItemPtr row = Database::Instance()->libraryGetByFileId(id);
        QVERIFY(row);
        QCOMPARE(QFileInfo(row->filePath).canonicalFilePath(), QFileInfo(victim).canonicalFilePath());
        if (task)
            m_model->saveDownloadingLibraryItem(row);

        if (how == QLatin1String("one")) {
            m_model->removeLibrary(id);
        } else if (how == QLatin1String("all")) {
            m_model->removeLibraryItems({id}, false);
        } else if (how == QLatin1String("each")) {
            m_model->removeLibraryItems({id}, true);
        } else {
            m_model->removeDownloadingLibrarys({id});
        }

        QVERIFY(QFile::exists(victim));
        QVERIFY(QFile::exists(victim + QStringLiteral(".mp3")));
        QVERIFY(!present(id));
        QVERIFY(QFile::remove(victim) && QFile::remove(victim + QStringLiteral(".mp3")));
    }

    void saveFolderNamedLikeAList()
    {
        // Only the folders below the save folder count as list folders.
        m_save = m_dir->path() + QStringLiteral("/my playlist channel/");
        m_location = StoragePath::Instance()->useLocationAndGetId(m_save);
        const int song = finished(QStringLiteral("music/a.mp3"));
        const int top = finished(QStringLiteral("b.mp3"));

        m_model->removeLibrary(song);
        m_model->removeLibraryItems({top}, false);

        QVERIFY(!QFile::exists(m_save + QStringLiteral("music/a.mp3")));
        QVERIFY(!QFile::exists(m_save + QStringLiteral("b.mp3")));
        QVERIFY(QFileInfo(m_save + QStringLiteral("music")).isDir());
        QVERIFY(QFileInfo(m_save).isDir());
    }

    void emptyingAView_data()
    {
        QTest::addColumn<bool>("oneByOne");
        QTest::addColumn<bool>("secondFolderRemoved");
        QTest::newRow("at once") << false << false;
        QTest::newRow("one by one") << true << true;
    }

    void emptyingAView()
    {
        QFETCH(bool, oneByOne);
        QFETCH(bool, secondFolderRemoved);
        const int a = finished(QStringLiteral("playlist/A/a.mp3"));
        const int b = finished(QStringLiteral("playlist/B/b.mp3"));
        const int c = finished(QStringLiteral("video/c.mp4"), FILE_VIDEO);
        // A row removed earlier whose file name a later download took.
        const int old = finished(QStringLiteral("music/taken.mp3"));
        Database::Instance()->libraryRemoveFile(old);
        QVERIFY(Playlist::Instance()->addMusic(a, 1));
        QVERIFY(Playlist::Instance()->addMusic(b, 1));
        QVERIFY(Database::Instance()->playlistInsert(c, 2, QString(), "c", QString()) > 0);

        // The views hear of the removal while the rows are still there.
        QList<bool> rowsPresentAtSignal;
        connect(m_model, &DataManage::sRemoveLibraryItems, this, [&](QVector<int> ids) {
            for (int id : ids)
                rowsPresentAtSignal << present(id);
        });
        QSignalSpy several(m_model, &DataManage::sRemoveLibraryItems);

        const QVector<int> ids{a, b, c, old, 987654};
        m_model->removeLibraryItems(ids, oneByOne);

        for (const char *file : {"playlist/A/a.mp3", "playlist/B/b.mp3", "video/c.mp4"})
            QVERIFY2(!QFile::exists(m_save + QLatin1String(file)), file);
        QVERIFY(QFile::exists(m_save + QStringLiteral("music/taken.mp3")));
        QVERIFY(!QFileInfo::exists(m_save + QStringLiteral("playlist/A")));
        QCOMPARE(!QFileInfo::exists(m_save + QStringLiteral("playlist/B")), secondFolderRemoved);
        QVERIFY(QFileInfo(m_save + QStringLiteral("video")).isDir());
        for (int id : ids) {
            QVERIFY(!present(id));
            QVERIFY(Database::Instance()->playlistGetIdsByFileId(id).isEmpty());
        }
        if (!oneByOne) {
            QCOMPARE(several.count(), 1);
            QCOMPARE(several.first().first().value<QVector<int>>(), ids);
            QCOMPARE(rowsPresentAtSignal, (QList<bool>{true, true, true, false, false}));
        } else {
            QCOMPARE(several.count(), 0);
        }
        QCOMPARE(fake.calls("cancelDownoad").size(), 0);
    }

    // Emptying a view at once, in one group and in many steps: the same
    // files, folders, rows, queue entries and subtitle files go, whichever
    // way the ids are grouped and in whatever order they come.
    void emptyingAViewInGroups_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("one group") << 1000 << false;
        QTest::newRow("one group, newest first") << 1000 << true;
        QTest::newRow("groups of three") << 3 << false;
        QTest::newRow("groups of three, newest first") << 3 << true;
        QTest::newRow("one id a group, newest first") << 1 << true;
    }

    void emptyingAViewInGroups()
    {
        QFETCH(int, group);
        QFETCH(bool, newestFirst);
        m_model->setItemRemovalSteps(group, 0);
        QStringList files;
        for (int i = 0; i < 4; ++i)
            files << QStringLiteral("playlist/A/%1.mp3").arg(i) << QStringLiteral("playlist/B/%1.mp3").arg(i)
                  << QStringLiteral("video/%1.mp4").arg(i);
        QVector<int> ids;
        for (const QString &file : qAsConst(files)) {
            ids << finished(file, file.endsWith(QLatin1String("mp4")) ? FILE_VIDEO : FILE_MUSIC);
            QVERIFY(ids.last() > 0);
            QVERIFY(writeFile(subtitleOf(ids.last())));
            Database::Instance()->insertDownloadedSubtitles(ids.last(), subtitleOf(ids.last()));
            QVERIFY(Playlist::Instance()->addMusic(ids.last(), 1));
        }
        // A row removed earlier whose file a later download took, a row
        // leading out of the save folder, an id without a row.
        const int old = finished(QStringLiteral("music/taken.mp3"));
        Database::Instance()->libraryRemoveFile(old);
        const QString outside = m_dir->filePath(QStringLiteral("outside.mp3"));
        QVERIFY(writeFile(outside));
        const int leading = finished(QStringLiteral("../outside.mp3"), FILE_MUSIC, false);
        ids << old << leading << 987654;
        // Files the removal has nothing to do with.
        const int kept = finished(QStringLiteral("playlist/B/kept.mp3"));
        QVERIFY(Playlist::Instance()->addMusic(kept, 1));
        QVERIFY(writeFile(subtitleOf(kept)));
        Database::Instance()->insertDownloadedSubtitles(kept, subtitleOf(kept));
        if (newestFirst)
            std::reverse(ids.begin(), ids.end());

        QList<bool> rowsPresentAtSignal;
        connect(m_model, &DataManage::sRemoveLibraryItems, this, [&](QVector<int> given) {
            for (int id : given)
                rowsPresentAtSignal << present(id);
        });
        QSignalSpy several(m_model, &DataManage::sRemoveLibraryItems);
        QSignalSpy dequeued(Playlist::Instance(), &Playlist::sRemoveMusics);
        // The ids each signal carried, one after the other.
        const auto carried = [](const QSignalSpy &spy) {
            QList<int> ids;
            for (const QList<QVariant> &signal : spy) {
                const QVector<int> given = signal.first().value<QVector<int>>();
                if (given.size() > 0 && given.size() <= 1000)
                    ids += given.toList();
                else
                    ids << -1;
            }
            return ids;
        };

        m_model->removeLibraryItems(ids, false);
        QCOMPARE(several.count(), 1);
        QCOMPARE(m_model->libraryItemsWaiting(), qMax(0, ids.size() - group));
        QTRY_COMPARE(m_model->libraryItemsWaiting(), 0);
        // A group at a time, each announced while its rows were there.
        QCOMPARE(several.count(), (ids.size() + group - 1) / group);
        QCOMPARE(carried(several), ids.toList());
        QCOMPARE(rowsPresentAtSignal.count(true), files.size() + 1);

        for (const QString &file : qAsConst(files))
            QVERIFY2(!QFile::exists(m_save + file), qPrintable(file));
        for (int id : ids) {
            QVERIFY(!present(id));
            QVERIFY(Database::Instance()->playlistGetIdsByFileId(id).isEmpty());
            QVERIFY(Database::Instance()->getDownloadedSubtitles(id).isEmpty());
            QVERIFY(!QFile::exists(subtitleOf(id)));
        }
        QCOMPARE(carried(dequeued), ids.toList());
        QVERIFY(QFile::exists(m_save + QStringLiteral("music/taken.mp3")));
        QVERIFY(QFile::exists(outside));
        // The first present row in table order is the first of "playlist/A":
        // only its folder goes.
        QVERIFY(!QFileInfo::exists(m_save + QStringLiteral("playlist/A")));
        QVERIFY(QFileInfo(m_save + QStringLiteral("video")).isDir());
        QVERIFY(present(kept));
        QVERIFY(QFile::exists(m_save + QStringLiteral("playlist/B/kept.mp3")));
        QCOMPARE(Database::Instance()->playlistGetIdsByFileId(kept).size(), 1);
        QCOMPARE(Database::Instance()->getDownloadedSubtitles(kept), QVector<QString>{subtitleOf(kept)});
        QVERIFY(QFile::exists(subtitleOf(kept)));
    }

    // A removal of many records hands the event loop back between its
    // steps; ids given meanwhile join the end, and each call cleans up the
    // folder of its own first row.
    void deleteAllLetsTheEventLoopRun()
    {
        m_model->setItemRemovalSteps(2, 0);
        QVector<int> first;
        QVector<int> second;
        for (int i = 0; i < 6; ++i) {
            first << finished(QStringLiteral("playlist/One/%1.mp3").arg(i));
            second << finished(QStringLiteral("channel/Two/%1.mp4").arg(i), FILE_VIDEO);
        }
        int turnsBetween = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&] {
            if (m_model->libraryItemsWaiting() > 0)
                ++turnsBetween;
        });
        turn.start(0);

        m_model->removeLibraryItems(first, false);
        QCOMPARE(m_model->libraryItemsWaiting(), 4);
        QVERIFY(present(first.last()));
        QVERIFY(!present(first.first()));
        // The call takes the next group of the first removal.
        m_model->removeLibraryItems(second, false);
        QCOMPARE(m_model->libraryItemsWaiting(), 8);
        QVERIFY(!present(first.at(3)));
        QVERIFY(present(second.first()));
        QTRY_COMPARE(m_model->libraryItemsWaiting(), 0);

        QVERIFY(turnsBetween >= 3);
        for (int id : first + second)
            QVERIFY(!present(id));
        QVERIFY(!QFileInfo::exists(m_save + QStringLiteral("playlist/One")));
        QVERIFY(!QFileInfo::exists(m_save + QStringLiteral("channel/Two")));
    }

    // The model ends (the application quits) in the middle of a removal:
    // the removal the user confirmed is finished then, and nothing of it
    // comes back at the next start: rows, queue entries, subtitle records
    // and files all go.
    void quitInTheMiddleOfARemoval()
    {
        m_model->setItemRemovalSteps(4, 0);
        QVector<int> ids;
        for (int i = 0; i < 30; ++i) {
            ids << finished(QStringLiteral("music/%1.mp3").arg(i));
            QVERIFY(writeFile(subtitleOf(ids.last())));
            Database::Instance()->insertDownloadedSubtitles(ids.last(), subtitleOf(ids.last()));
            QVERIFY(Playlist::Instance()->addMusic(ids.last(), 1));
        }
        const int kept = finished(QStringLiteral("music/kept.mp3"));
        QVERIFY(Playlist::Instance()->addMusic(kept, 1));

        m_model->removeLibraryItems(ids, false);
        QCoreApplication::processEvents();
        QVERIFY(m_model->libraryItemsWaiting() > 0);
        m_world.stopModel();
        m_model = m_world.startModel();
        QCoreApplication::processEvents();

        for (int i = 0; i < ids.size(); ++i) {
            const int id = ids.at(i);
            QVERIFY(!present(id));
            QVERIFY(Database::Instance()->playlistGetIdsByFileId(id).isEmpty());
            QVERIFY(Database::Instance()->getDownloadedSubtitles(id).isEmpty());
            QVERIFY(!QFile::exists(subtitleOf(id)));
            QVERIFY(!QFile::exists(m_save + QStringLiteral("music/%1.mp3").arg(i)));
        }
        QCOMPARE(m_model->libraryItemsWaiting(), 0);
        QVERIFY(present(kept));
        QVERIFY(QFile::exists(m_save + QStringLiteral("music/kept.mp3")));
        QCOMPARE(Database::Instance()->playlistGetIdsByFileId(kept).size(), 1);
    }

    // A file that two rows name: a group deletes it only when no row
    // outside the group still names it (a download filed under the name a
    // vanished file freed while the removal waited, a row of a later group).
    void aFileAnotherRowNamesStays_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("stays");
        QTest::newRow("a row outside the removal") << QStringLiteral("outside") << true;
        QTest::newRow("a row of a later group") << QStringLiteral("later") << false;
        QTest::newRow("a row of the same group") << QStringLiteral("same") << false;
        QTest::newRow("a row removed before") << QStringLiteral("removed") << false;
    }

    void aFileAnotherRowNamesStays()
    {
        QFETCH(QString, other);
        QFETCH(bool, stays);
        m_model->setItemRemovalSteps(2, 0);
        const int first = finished(QStringLiteral("music/a.mp3"));
        const int named = finished(QStringLiteral("video/shared.mp4"), FILE_VIDEO);
        const int second = finished(QStringLiteral("music/b.mp3"));
        // The other row names the file that is there now.
        const int namer = finished(QStringLiteral("video/shared.mp4"), FILE_VIDEO, false);
        const int last = finished(QStringLiteral("music/c.mp3"));
        QVector<int> ids{first, named};
        if (other == QLatin1String("later"))
            ids << second << last << namer;
        else if (other == QLatin1String("same"))
            ids = {named, namer, first, second};
        else
            ids << second << last;
        if (other == QLatin1String("removed"))
            Database::Instance()->libraryRemoveFile(namer);

        m_model->removeLibraryItems(ids, false);
        QTRY_COMPARE(m_model->libraryItemsWaiting(), 0);
        QCOMPARE(QFile::exists(m_save + QStringLiteral("video/shared.mp4")), stays);
        QVERIFY(!present(named));
        QCOMPARE(present(namer), other == QLatin1String("outside"));
        QVERIFY(!QFile::exists(m_save + QStringLiteral("music/a.mp3")));
        QVERIFY(!QFile::exists(m_save + QStringLiteral("music/b.mp3")));
    }

    // The same for a record removed by itself (a row's Delete) and for
    // records removed one by one: the file goes with the last row naming it.
    void aFileAnotherRowNamesStaysOneByOne_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("one record, another row naming its file") << "one";
        QTest::newRow("both rows, one by one") << "each";
    }

    void aFileAnotherRowNamesStaysOneByOne()
    {
        QFETCH(QString, how);
        const int named = finished(QStringLiteral("video/shared.mp4"), FILE_VIDEO);
        const int namer = finished(QStringLiteral("video/shared.mp4"), FILE_VIDEO, false);
        const bool both = how == QLatin1String("each");
        if (both)
            m_model->removeLibraryItems({named, namer}, true);
        else
            m_model->removeLibrary(named);
        QCOMPARE(QFile::exists(m_save + QStringLiteral("video/shared.mp4")), !both);
        QVERIFY(!present(named));
        QCOMPARE(present(namer), !both);
    }

    // The subtitle and lyric files a record names go with it only when no
    // record outside the removal names them too, and only from below the
    // save and downloading folders, as its media file. The user removed a
    // download's song.m4a and song.lrc outside the application and
    // downloaded the song again: the new download took the freed names, and
    // removing the older record keeps both files of the new one.
    void subtitleFilesAnotherRecordNames_data()
    {
        QTest::addColumn<QString>("how");   // one: a row's Delete; all: Delete All; each: one by one; task
        QTest::addColumn<QString>("other"); // the newer record: outside the removal, in the same group, in a
                                            // later group, removed before, none
        QTest::addColumn<bool>("outsideTheFolders");
        QTest::addColumn<bool>("stays");

        QTest::newRow("Delete, a newer record outside") << "one" << "outside" << false << true;
        QTest::newRow("Delete All, a newer record outside") << "all" << "outside" << false << true;
        QTest::newRow("one by one, a newer record outside") << "each" << "outside" << false << true;
        QTest::newRow("a task, a newer record outside") << "task" << "outside" << false << true;
        QTest::newRow("Delete All, both records in one group") << "all" << "same" << false << false;
        QTest::newRow("Delete All, the newer record in a later group") << "all" << "later" << false << false;
        QTest::newRow("one by one, both records") << "each" << "same" << false << false;
        QTest::newRow("Delete All, the newer record removed before") << "all" << "removed" << false << false;
        QTest::newRow("Delete, no other record") << "one" << "none" << false << false;
        QTest::newRow("Delete, outside the folders") << "one" << "none" << true << true;
        QTest::newRow("Delete All, outside the folders") << "all" << "none" << true << true;
        QTest::newRow("one by one, outside the folders") << "each" << "none" << true << true;
        QTest::newRow("a task, outside the folders") << "task" << "none" << true << true;
    }

    void subtitleFilesAnotherRecordNames()
    {
        QFETCH(QString, how);
        QFETCH(QString, other);
        QFETCH(bool, outsideTheFolders);
        QFETCH(bool, stays);
        m_model->setItemRemovalSteps(2, 0);

        const QString lyrics = outsideTheFolders ? m_dir->filePath(QStringLiteral("elsewhere/song.lrc"))
                                                 : m_save + QStringLiteral("music/song.lrc");
        const QString subtitles = m_save + QStringLiteral("music/song.vtt");
        QVERIFY(writeFile(lyrics, "the newer download's lyrics"));
        QVERIFY(writeFile(subtitles, "the newer download's subtitles"));
        int older = -1;
        if (how == QLatin1String("task")) {
            const LibraryItemPtr task = runningTask(QStringLiteral("older"));
            QVERIFY(task);
            older = task->fileId;
        } else {
            older = finished(QStringLiteral("music/song.m4a"));
        }
        QVERIFY(older > 0);
        Database::Instance()->insertDownloadedSubtitles(older, lyrics);
        if (!outsideTheFolders)
            Database::Instance()->insertDownloadedSubtitles(older, subtitles);
        const int filler = finished(QStringLiteral("music/filler.mp3"));
        int newer = -1;
        if (other != QLatin1String("none")) {
            newer = finished(QStringLiteral("music/song.m4a"), FILE_MUSIC, false);
            Database::Instance()->insertDownloadedSubtitles(newer, lyrics);
            Database::Instance()->insertDownloadedSubtitles(newer, subtitles);
        }
        if (other == QLatin1String("removed"))
            Database::Instance()->libraryRemoveFile(newer);

        QVector<int> ids{older, filler};
        if (other == QLatin1String("same"))
            ids = {older, newer};
        else if (other == QLatin1String("later"))
            ids << newer;
        if (how == QLatin1String("one")) {
            m_model->removeLibrary(older);
        } else if (how == QLatin1String("task")) {
            m_model->removeDownloadingLibrarys({older});
        } else {
            m_model->removeLibraryItems(ids, how == QLatin1String("each"));
            QTRY_COMPARE(m_model->libraryItemsWaiting(), 0);
        }

        QCOMPARE(QFile::exists(lyrics), stays);
        if (stays)
            QCOMPARE(readWholeFile(lyrics), QByteArray("the newer download's lyrics"));
        QCOMPARE(QFile::exists(subtitles), other == QLatin1String("outside") || outsideTheFolders);
        QVERIFY(Database::Instance()->getDownloadedSubtitles(older).isEmpty());
        if (other == QLatin1String("outside")) {
            QVERIFY(present(newer));
            QCOMPARE(Database::Instance()->getDownloadedSubtitles(newer), (QVector<QString>{lyrics, subtitles}));
        }
        if (how == QLatin1String("task")) {
            QVERIFY(!QFile::exists(subtitleOf(older)));
        }
    }

    // --- the start-up check ----------------------------------------------------

    void startUpCheck()
    {
        const int image = finished(QStringLiteral("image/p.jpg"), FILE_PHOTO, false);
        const int song = finished(QStringLiteral("music/gone.mp3"), FILE_MUSIC, false);
        const int video = finished(QStringLiteral("video/gone.mp4"), FILE_VIDEO, false);
        const int subtitles = finished(QStringLiteral("video/gone.vtt"), FILE_SUBTITLES, false);
        const int here = finished(QStringLiteral("music/here.mp3"));
        const int loading = finished(QStringLiteral("music/loading.mp3"), FILE_DOWNLOADING_MUSIC, false);
        // The folders are there; only the files are gone.
        QVERIFY(QDir().mkpath(m_save + QStringLiteral("video")));
        QVERIFY(QDir().mkpath(m_save + QStringLiteral("image")));
        QVERIFY(Playlist::Instance()->addMusic(song, 1));
        QVERIFY(Playlist::Instance()->addMusic(here, 1));
        QVector<LibraryItemPtr> library;
        for (int id : {image, song, video, subtitles, here, loading})
            library << m_model->getLibraryItemPtr(id, false);
        library << LibraryItemPtr();
        QSignalSpy removed(m_model, &DataManage::sRemoveLibraryItem);
        const int pauseMs = 40;
        m_model->setInvalidFilePauseMs(pauseMs);
        QElapsedTimer clock;
        clock.start();

        m_model->onLibraryData_GetDownloadedCallback(library);

        // Spaced apart, one pause after each of the three removals.
        QVERIFY(clock.elapsed() >= 3 * pauseMs);
        QCOMPARE(removed.count(), 3);
        QVERIFY(present(image));
        QVERIFY(!present(song));
        QVERIFY(!present(video));
        QVERIFY(!present(subtitles));
        QVERIFY(present(here));
        QVERIFY(present(loading));
        QVERIFY(QFile::exists(m_save + QStringLiteral("music/here.mp3")));
        QCOMPARE(Database::Instance()->playlistGetIdsByFileId(song).size(), 0);
        QCOMPARE(Database::Instance()->playlistGetIdsByFileId(here).size(), 1);
    }

    // The start-up removals in steps: the call returns after the first
    // removal and the event loop brings the others one at a time; a file
    // that is back by its turn keeps its row.
    void startUpCheckInSteps()
    {
        QVERIFY(QDir().mkpath(m_save + QStringLiteral("music")));
        QVERIFY(QDir().mkpath(m_save + QStringLiteral("video")));
        const int first = finished(QStringLiteral("music/step1.mp3"), FILE_MUSIC, false);
        const int back = finished(QStringLiteral("music/back.mp3"), FILE_MUSIC, false);
        const int second = finished(QStringLiteral("video/step2.mp4"), FILE_VIDEO, false);
        const int third = finished(QStringLiteral("music/step3.mp3"), FILE_MUSIC, false);
        QVector<LibraryItemPtr> vanished;
        for (int id : {first, back, second, third})
            vanished << m_model->getLibraryItemPtr(id, false);
        QSignalSpy removed(m_model, &DataManage::sRemoveLibraryItem);
        m_model->setInvalidFilePauseMs(0);

        m_model->removeInvalidFilesInSteps(vanished);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(m_model->invalidFilesWaiting(), 3);
        QVERIFY(writeFile(m_save + QStringLiteral("music/back.mp3")));
        QTRY_COMPARE(m_model->invalidFilesWaiting(), 0);
        QCOMPARE(removed.count(), 3);
        QVERIFY(Database::Instance()->flush(30000));
        QVERIFY(!present(first));
        QVERIFY(present(back));
        QVERIFY(!present(second));
        QVERIFY(!present(third));
    }

    void rowsUnderAMissingFolderStay_data()
    {
        // Where the folder of a file is missing (a drive not mounted yet, a
        // share not connected), the file is not known to be gone.
        QTest::addColumn<QString>("missing");
        QTest::newRow("the whole save folder") << QString();
        QTest::newRow("the file's folder") << QStringLiteral("music/");
    }

    void rowsUnderAMissingFolderStay()
    {
        QFETCH(QString, missing);
        const QString drive = m_dir->path() + QStringLiteral("/drive/Songvane/");
        if (!missing.isEmpty())
            QVERIFY(QDir().mkpath(drive));
        const int location = StoragePath::Instance()->saveNewLocationAndGetId(drive);
        QVERIFY(location > 0);
        const int song = Database::Instance()->libraryInsert(
            QStringLiteral("away"), 5, QStringLiteral("mp3"), QString(), FILE_MUSIC, location,
            QStringLiteral("music/away.mp3"), QStringLiteral("00:01"), 0, QString(), QString(), FILE_STATE_NEW);
        QVERIFY(Playlist::Instance()->addMusic(song, 1));
        const LibraryItemPtr item = m_model->getLibraryItemPtr(song, false);
        QVERIFY(item);
        QCOMPARE(item->filePath, drive + QStringLiteral("music/away.mp3"));
        QSignalSpy removed(m_model, &DataManage::sRemoveLibraryItem);

        m_model->onLibraryData_GetDownloadedCallback({item});
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(removed.count(), 0);
        QVERIFY(present(song));
        QCOMPARE(Database::Instance()->playlistGetIdsByFileId(song).size(), 1);
        QVERIFY(!QFileInfo::exists(drive + QStringLiteral("music")));

        // At a later start the folder is back without the file: now it is gone.
        QVERIFY(QDir().mkpath(drive + QStringLiteral("music")));
        m_model->onLibraryData_GetDownloadedCallback({m_model->getLibraryItemPtr(song, false)});
        QVERIFY(Database::Instance()->flush(30000));
        QCOMPARE(removed.count(), 1);
        QVERIFY(!present(song));
        QCOMPARE(Database::Instance()->playlistGetIdsByFileId(song).size(), 0);
    }
};

SONGVANE_TEST_MAIN(TestDataManageRemove)
#include "tst_datamanageremove.moc"
