// The check for downloaded files that vanished, run again and again over the
// same records: each run finds what went since the last, and looks again
// only at files of new records and of folders that changed.
#include "data/VanishedFileCheck.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// One record of `kind` with its file at `relative` under `root`.
LibraryItemPtr record(int fileId, const QString &root, const QString &relative, int kind = FILE_MUSIC)
{
    LibraryItemPtr item(new LibraryItem);
    item->fileId = fileId;
    item->medialocation = kind;
    item->filePath = root + QLatin1Char('/') + relative;
    return item;
}

bool write(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("bytes") == 5;
}

} // namespace

class TestVanishedFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VanishedFileCheck::setClock(nullptr); }

    // Four records in two folders, all present at a first check; then one
    // change and a second check. "settled": the folders' times lie well
    // before the checks (as an hour after a download), so the second check
    // trusts what the first one saw wherever nothing changed.
    void laterChecksFindWhatWent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QList<int>>("gone");
        QTest::addColumn<int>("lookedAt");
        // The first look is the start's look at every file (the present
        // ones handed over), not a check of its own.
        QTest::addColumn<bool>("fromStart");

        QTest::newRow("nothing changed") << "none" << true << QList<int>{} << 0 << false;
        QTest::newRow("nothing changed, folders just stamped") << "none" << false << QList<int>{} << 4 << false;
        QTest::newRow("file deleted") << "delete 2" << true << QList<int>{2} << 2 << false;
        QTest::newRow("file deleted, folders just stamped") << "delete 2" << false << QList<int>{2} << 4 << false;
        QTest::newRow("file renamed in its folder") << "rename 1" << true << QList<int>{1} << 2 << false;
        QTest::newRow("file moved to the other folder") << "move 1" << true << QList<int>{1} << 4 << false;
        QTest::newRow("file deleted and written again") << "rewrite 3" << true << QList<int>{} << 2 << false;
        QTest::newRow("folder removed (drive away)") << "rmdir a" << true << QList<int>{} << 0 << false;
        QTest::newRow("new record without its file") << "add 5" << true << QList<int>{5} << 1 << false;
        QTest::newRow("folder replaced by a file") << "unfold a" << true << QList<int>{} << 0 << false;
        QTest::newRow("record's path changed") << "repath 4" << true << QList<int>{4} << 1 << false;
        QTest::newRow("unchecked kind without its file") << "stream 6" << true << QList<int>{} << 0 << false;
        QTest::newRow("seen at start, nothing changed") << "none" << true << QList<int>{} << 0 << true;
        QTest::newRow("seen at start, folders just stamped") << "none" << false << QList<int>{} << 4 << true;
        QTest::newRow("seen at start, file deleted") << "delete 2" << true << QList<int>{2} << 2 << true;
        QTest::newRow("seen at start, folder removed") << "rmdir a" << true << QList<int>{} << 0 << true;
        QTest::newRow("seen at start, new record without its file") << "add 5" << true << QList<int>{5} << 1 << true;
    }

    void laterChecksFindWhatWent()
    {
        QFETCH(QString, change);
        QFETCH(bool, settled);
        QFETCH(QList<int>, gone);
        QFETCH(int, lookedAt);
        QFETCH(bool, fromStart);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        QList<LibraryItemPtr> records{record(1, root, QStringLiteral("a/one.mp3")),
                                      record(2, root, QStringLiteral("a/two.mp4"), FILE_VIDEO),
                                      record(3, root, QStringLiteral("b/three.mp3")),
                                      record(4, root, QStringLiteral("b/four.jpg"), FILE_PHOTO)};
        for (const LibraryItemPtr &item : records)
            QVERIFY(write(item->filePath));
        if (settled)
            VanishedFileCheck::setClock([] { return QDateTime::currentMSecsSinceEpoch() + 3600 * 1000; });
        // The change below must fall on a later tick of the file system's
        // clock than the writes above (a few milliseconds at most here;
        // the check itself leaves seconds for coarser ones).
        QTest::qWait(50);

        VanishedFileCheck check;
        std::atomic_bool stop{false};
        if (fromStart) {
            check.trustPresent(records, VanishedFileCheck::now());
        } else {
            QCOMPARE(check.goneFiles(records, stop), QVector<int>());
            QCOMPARE(check.filesLookedAt(), 4);
        }

        const QStringList words = change.split(QLatin1Char(' '));
        const QString what = words.value(0);
        const int id = words.value(1).toInt();
        const QString path = id >= 1 && id <= 4 ? records.at(id - 1)->filePath : QString();
        if (what == QLatin1String("delete")) {
            QVERIFY(QFile::remove(path));
        } else if (what == QLatin1String("rename")) {
            QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
        } else if (what == QLatin1String("move")) {
            QVERIFY(QFile::rename(path, root + QStringLiteral("/b/moved.mp3")));
        } else if (what == QLatin1String("rewrite")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(write(path));
        } else if (what == QLatin1String("rmdir")) {
            QVERIFY(QDir(root + QStringLiteral("/a")).removeRecursively());
        } else if (what == QLatin1String("unfold")) {
            QVERIFY(QDir(root + QStringLiteral("/a")).removeRecursively());
            QVERIFY(write(root + QStringLiteral("/a")));
        } else if (what == QLatin1String("add")) {
            records << record(id, root, QStringLiteral("a/five.mp3"));
        } else if (what == QLatin1String("stream")) {
            records << record(id, root, QStringLiteral("a/six.mp4"), FILE_VIDEO | FILE_M3U8);
        } else if (what == QLatin1String("repath")) {
            // The same record now names a file that is not there.
            records[id - 1] = record(id, root, QStringLiteral("b/elsewhere.jpg"), FILE_PHOTO);
        } else {
            QCOMPARE(what, QStringLiteral("none"));
        }

        QCOMPARE(check.goneFiles(records, stop), QVector<int>(gone.begin(), gone.end()));
        // Folders "a" (1, 2) and "b" (3, 4): only new records and the files
        // of changed folders are looked at when the folders are settled.
        QCOMPARE(check.filesLookedAt(), lookedAt);
        // Nothing further changed: a third check finds nothing new, and the
        // vanished files are still reported while their records are listed.
        QCOMPARE(check.goneFiles(records, stop), QVector<int>(gone.begin(), gone.end()));
    }

    // A file that went after the start's look began, before the check took
    // its findings over: the look saw it, but its folder changed since, so
    // the next check looks again and finds it gone.
    void goneWhileTheStartLooked()
    {
        QTemporaryDir dir;
        const QList<LibraryItemPtr> records{record(1, dir.path(), QStringLiteral("a/one.mp3"))};
        QVERIFY(write(records.first()->filePath));
        const qint64 lookBegan = VanishedFileCheck::now();
        QVERIFY(QFile::remove(records.first()->filePath));
        VanishedFileCheck check;
        check.trustPresent(records, lookBegan);
        std::atomic_bool stop{false};
        QCOMPARE(check.goneFiles(records, stop), QVector<int>{1});
    }

    // A check asked to stop reports nothing; the next one finds the file.
    void stoppedCheckReportsNothing()
    {
        QTemporaryDir dir;
        const QList<LibraryItemPtr> records{record(1, dir.path(), QStringLiteral("a/one.mp3"))};
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/a")));
        VanishedFileCheck check;
        std::atomic_bool stop{true};
        QCOMPARE(check.goneFiles(records, stop), QVector<int>());
        stop = false;
        QCOMPARE(check.goneFiles(records, stop), QVector<int>{1});
    }
};

SONGVANE_TEST_MAIN(TestVanishedFileCheck)
#include "tst_vanishedfilecheck.moc"
