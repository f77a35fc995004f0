// The downloading list's arithmetic without a window: request codes of the
// bulk actions, the HTTP 403 counter, the status line by state, the window
// neighbours, and the clean-up of the temporary downloading folder on a real
// tree in a temporary folder.
#include "data/LibraryItem.h"
#include "downloads/DownloadingRules.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using namespace DownloadingRules;

namespace {

// Gives true only when the file opened and all 7 bytes of "partial" were accepted, so a QVERIFY
// around the call ends the test before it can judge a tree that was never built.
bool writeFile(const QString &path)
{
    // The result of mkpath is not looked at: if the parent folder can't be made, the open below
    // fails and reports it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("partial") == 7;
}

} // namespace

class TestDownloadingRules : public QObject
{
    Q_OBJECT

private slots:
    // The state is a bit mask and the rows fix which bit decides. 0x410 is 0x400 with 0x10 and
    // still gives 256, and 0x30 is 0x20 with 0x10 and gives 512, so merging wins over converting.
    void pauseRequests_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("code");
        QTest::newRow("downloading") << 0x1 << 2;
        QTest::newRow("paused") << 0x2 << 2;
        QTest::newRow("failed") << 0x40 << 2;
        QTest::newRow("converting") << 0x10 << 256;
        QTest::newRow("converting, queued") << 0x410 << 256;
        QTest::newRow("merging") << 0x20 << 512;
        QTest::newRow("merging and converting") << 0x30 << 512;
    }

    void pauseRequests()
    {
        QFETCH(int, state);
        QFETCH(int, code);
        QCOMPARE(pauseRequestFor(state), code);
    }

    // One code comes out for each state the walk reaches, so the result can be shorter than the
    // input. 0x302 carries both 0x100 and 0x200 and gives 32, the same as 0x202 alone.
    void startAll_data()
    {
        QTest::addColumn<QVector<int>>("states");
        QTest::addColumn<QVector<int>>("codes");
        QTest::newRow("plain tasks") << QVector<int>{0x2, 0x2000, 0x40, 0x1} << QVector<int>{1, 1, 1, 1};
        QTest::newRow("paused conversion, merge, both")
            << QVector<int>{0x102, 0x202, 0x302} << QVector<int>{16, 32, 32};
        // The walk stops at the first running conversion or merge.
        QTest::newRow("paused, merging, paused") << QVector<int>{0x2, 0x20, 0x2} << QVector<int>{1};
        // A running conversion at the front yields an empty list, although a paused task follows
        // it.
        QTest::newRow("converting first") << QVector<int>{0x10, 0x2} << QVector<int>{};
        QTest::newRow("empty") << QVector<int>{} << QVector<int>{};
    }

    void startAll()
    {
        QFETCH(QVector<int>, states);
        QFETCH(QVector<int>, codes);
        QCOMPARE(startAllRequests(states), codes);
    }

    // The counter is an ordinary map owned by the caller. Four calls for one key are allowed, the
    // fifth is refused, and the sixth starts a new round, which is why 1 is stored at the end and
    // not 6.
    void redownloadCounter()
    {
        std::map<QString, int> counter;
        const QString key = redownloadKey(QStringLiteral("https://v.example/1"), QStringLiteral("mp4"), 720);
        QCOMPARE(key, QStringLiteral("https://v.example/1_mp4_720"));
        QVector<bool> answers;
        for (int i = 0; i < 6; ++i)
            answers << countRedownload(counter, key);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(answers, (QVector<bool>{true, true, true, true, false, true}));
        QCOMPARE(counter.at(key), 1);
        // Another quality of the same link counts apart.
        const QString other = redownloadKey(QStringLiteral("https://v.example/1"), QStringLiteral("mp4"), 1080);
        QVERIFY(countRedownload(counter, other));
        QCOMPARE(counter.at(other), 1);
        QCOMPARE(counter.at(key), 1);
    }

    // The mixed rows fix the precedence: 0xA is 0x8 with 0x2 and reads as waiting, 0x112 holds
    // 0x10 and 0x2 and reads as converting, and 0x2040 holds 0x2000 and 0x40 and reads as stopped.
    void statusLines_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("line");
        QTest::newRow("downloading only") << 0x1 << int(StatusLine::Hidden);
        QTest::newRow("none") << 0 << int(StatusLine::Hidden);
        QTest::newRow("waiting and paused") << 0xA << int(StatusLine::Waiting);
        QTest::newRow("converting and paused") << 0x112 << int(StatusLine::Converting);
        QTest::newRow("merging") << 0x20 << int(StatusLine::Merging);
        QTest::newRow("paused") << 0x2 << int(StatusLine::Paused);
        QTest::newRow("stopped") << 0x2000 << int(StatusLine::Stopped);
        QTest::newRow("failed") << 0x40 << int(StatusLine::Failed);
        QTest::newRow("stopped and failed") << 0x2040 << int(StatusLine::Stopped);
    }

    void statusLines()
    {
        QFETCH(int, state);
        QFETCH(int, line);
        QCOMPARE(int(statusLineFor(state)), line);
    }

    // QMap orders by key, so the inserts 30, 10, 20 are walked as 10, 20, 30. True asks for the
    // later neighbour and false for the earlier one; past either end the answer is kNoTask.
    void windowNeighbours()
    {
        QMap<int, int> tasks;
        QCOMPARE(neighbourTask(tasks, kNoTask, true), kNoTask);
        tasks.insert(30, 0);
        tasks.insert(10, 0);
        tasks.insert(20, 0);
        // Without a starting task the answer is the first key, while the empty map above has
        // nothing to offer.
        QCOMPARE(neighbourTask(tasks, kNoTask, false), 10);
        QCOMPARE(neighbourTask(tasks, 10, true), 20);
        QCOMPARE(neighbourTask(tasks, 30, true), kNoTask);
        QCOMPARE(neighbourTask(tasks, 20, false), 10);
        QCOMPARE(neighbourTask(tasks, 10, false), kNoTask);
        // An id that isn't in the map has no neighbour; the nearest key is not used in its place.
        QCOMPARE(neighbourTask(tasks, 99, true), kNoTask);
    }

    // The partial files go, pictures, JSON and archives stay with their
    // folders, and nothing a link points at is touched.
    void clearDownloadingFolder()
    {
        // root is the area the clean-up may work in, and outside is reachable only through the
        // links made below.
        QTemporaryDir root;
        QTemporaryDir outside;
        QVERIFY(root.isValid() && outside.isValid());
        const QString dl = root.path() + QStringLiteral("/downloading");
        QVERIFY(writeFile(dl + QStringLiteral("/a.png")));
        // Needs a case-sensitive file system: where a.png and a.PNG are one file, the opposite
        // checks on them below can't both hold.
        QVERIFY(writeFile(dl + QStringLiteral("/a.PNG")));
        QVERIFY(writeFile(dl + QStringLiteral("/b.json")));
        QVERIFY(writeFile(dl + QStringLiteral("/c.zip")));
        QVERIFY(writeFile(dl + QStringLiteral("/12345.part")));
        QVERIFY(writeFile(dl + QStringLiteral("/.hidden")));
        QVERIFY(writeFile(dl + QStringLiteral("/sub/x.mp4")));
        // keep holds a kept file beside a removable one, so it must survive, while sub holds
        // nothing worth keeping and must vanish.
        QVERIFY(writeFile(dl + QStringLiteral("/keep/y.json")));
        QVERIFY(writeFile(dl + QStringLiteral("/keep/z.tmp")));
        QVERIFY(writeFile(outside.path() + QStringLiteral("/precious.mp3")));
        QVERIFY(writeFile(outside.path() + QStringLiteral("/deeper/precious.txt")));
        QVERIFY(QFile::link(outside.path(), dl + QStringLiteral("/linked")));
        QVERIFY(QFile::link(outside.path() + QStringLiteral("/precious.mp3"), dl + QStringLiteral("/song.mp3")));
        // An unreadable folder is left as it is.
        QVERIFY(writeFile(dl + QStringLiteral("/locked/w.bin")));
        // Permission bits don't stop root, so under root the locked folder may well be emptied and
        // its check is skipped.
        const bool runsAsRoot = ::geteuid() == 0;
        QVERIFY(QFile::setPermissions(dl + QStringLiteral("/locked"), QFileDevice::WriteOwner));

        // True does not mean that the folder is gone: kept files and the locked folder are still
        // in it here.
        QVERIFY(clearDownloadingDir(dl, root.path()));
        // The rights come back before the checks, because w.bin can't even be looked up in a
        // folder without the execute bit.
        QFile::setPermissions(dl + QStringLiteral("/locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QVERIFY(QFile::exists(dl + QStringLiteral("/a.png")));
        QVERIFY(!QFile::exists(dl + QStringLiteral("/a.PNG")));
        QVERIFY(QFile::exists(dl + QStringLiteral("/b.json")));
        QVERIFY(QFile::exists(dl + QStringLiteral("/c.zip")));
        QVERIFY(!QFile::exists(dl + QStringLiteral("/12345.part")));
        QVERIFY(!QFile::exists(dl + QStringLiteral("/.hidden")));
        QVERIFY(!QFileInfo::exists(dl + QStringLiteral("/sub")));
        QVERIFY(QFile::exists(dl + QStringLiteral("/keep/y.json")));
        QVERIFY(!QFile::exists(dl + QStringLiteral("/keep/z.tmp")));
        // Asks about the entry itself. QFile::exists follows links and would miss a leftover link
        // whose target is gone.
        QVERIFY(!QFileInfo(dl + QStringLiteral("/linked")).isSymLink());
        QVERIFY(!QFileInfo(dl + QStringLiteral("/song.mp3")).isSymLink());
        if (!runsAsRoot)
            QVERIFY(QFile::exists(dl + QStringLiteral("/locked/w.bin")));
        QVERIFY(QFile::exists(outside.path() + QStringLiteral("/precious.mp3")));
        QVERIFY(QFile::exists(outside.path() + QStringLiteral("/deeper/precious.txt")));

        // Once the kept files are gone as well, the folder goes.
        QVERIFY(QDir(dl).removeRecursively() || !QFileInfo::exists(dl));
        // writeFile makes the folder again, this time with nothing to keep, so the folder itself
        // has to go too.
        QVERIFY(writeFile(dl + QStringLiteral("/only.part")));
        QVERIFY(clearDownloadingDir(dl, root.path()));
        QVERIFY(!QFileInfo::exists(dl));
    }

    // Each path must be refused with false: empty, blank, outside the root, the root itself, a
    // link leading out, a missing folder, and a ".." path leading out.
    void refusedFolders()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.path() + QStringLiteral("/precious.part")));
        QVERIFY(writeFile(root.path() + QStringLiteral("/own.part")));
        QVERIFY(QFile::link(outside.path(), root.path() + QStringLiteral("/downloading")));

        QVERIFY(!clearDownloadingDir(QString(), root.path()));
        QVERIFY(!clearDownloadingDir(QStringLiteral("  "), root.path()));
        QVERIFY(!clearDownloadingDir(outside.path(), root.path()));
        QVERIFY(!clearDownloadingDir(root.path(), root.path()));
        QVERIFY(!clearDownloadingDir(root.path() + QStringLiteral("/downloading"), root.path()));
        QVERIFY(!clearDownloadingDir(root.path() + QStringLiteral("/missing"), root.path()));
        // Both temporary folders have the same parent, so with /tmp/A and /tmp/B this spells
        // /tmp/A/../B. Its text begins with the root, yet it names the outside folder.
        QVERIFY(!clearDownloadingDir(root.path() + QStringLiteral("/../") + QFileInfo(outside.path()).fileName(),
                                     root.path()));
        // A false result alone would not show that nothing was deleted before the refusal.
        QVERIFY(QFile::exists(outside.path() + QStringLiteral("/precious.part")));
        QVERIFY(QFile::exists(root.path() + QStringLiteral("/own.part")));
    }
};

SONGVANE_TEST_MAIN(TestDownloadingRules)
#include "tst_downloadingrules.moc"
