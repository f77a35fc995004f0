// The writer pool: writes start in queue order on their threads, writes of
// one file run one after the other, stopAll drops what has not begun and
// lets the running writes report.
#include "core/Config.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3TaskPool.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CapturedMessages.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <xiphcomment.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {


struct Report
{
    int id;
    int ret;
};

// The "PATH" tag of a FLAC or an MP3 file.
QString pathTagOf(const QString &file)
{
    if (file.endsWith(QLatin1String(".flac"))) {
        TagLib::FLAC::File flac(QFile::encodeName(file).constData(), false);
        const TagLib::Ogg::FieldListMap fields = flac.xiphComment() ? flac.xiphComment()->fieldListMap()
                                                                    : TagLib::Ogg::FieldListMap();
        return fields.contains("PATH") ? QString::fromStdWString(fields["PATH"].front().toWString()) : QString();
    }
    TagLib::MPEG::File mp3(QFile::encodeName(file).constData(), false);
    const TagLib::ID3v2::Tag *tag = mp3.ID3v2Tag();
    const TagLib::PropertyMap properties = tag ? tag->properties() : TagLib::PropertyMap();
    return properties.contains("PATH") ? QString::fromStdWString(properties["PATH"].front().toWString()) : QString();
}

QString titleOf(const QString &flac)
{
    TagLib::FLAC::File file(QFile::encodeName(flac).constData(), false);
    return file.isValid() && file.xiphComment() ? QString::fromStdWString(file.xiphComment()->title().toWString())
                                                : QString();
}

// What the writes do on their threads as they begin: each notes its file and
// title, then waits while the gate is closed, and sleeps as long as its
// title asks.
struct WriteLog
{
    QMutex mutex;
    QStringList files;
    QStringList titles;
    std::atomic_bool open{true};
    QMap<QString, int> sleepMs; // by title

    void enter(const ID3Info &info)
    {
        int sleep = 0;
        {
            QMutexLocker locker(&mutex);
            files << info.path;
            titles << info.title;
            sleep = sleepMs.value(info.title);
        }
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    }
    QStringList startedFiles()
    {
        QMutexLocker locker(&mutex);
        return files;
    }
    QStringList startedTitles()
    {
        QMutexLocker locker(&mutex);
        return titles;
    }
};

} // namespace

class TestID3TaskPool : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> m_dir;
    std::unique_ptr<ID3TaskPool> m_pool;
    QList<Report> m_reports;
    QMetaObject::Connection m_connection;
    std::shared_ptr<WriteLog> m_log;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    ID3DataManage *store() const { return ID3DataManage::instance(); }
    QStringList starts() const { return m_log->startedFiles(); }

    QString audio(int i) const { return path(QStringLiteral("a%1.flac").arg(i, 2, 10, QLatin1Char('0'))); }

    // Stores a record of the file and queues its write.
    void enqueue(int id, const QString &file, const QString &title = QStringLiteral("T"),
                 const QString &lyrics = QStringLiteral("words"))
    {
        ID3Info info;
        info.id = id;
        info.path = file;
        info.title = title;
        info.plainLyrics = lyrics;
        store()->insertID3Item(new ID3Info(info));
        m_pool->enqueue(&info);
    }

    static bool makeSong(const QString &file)
    {
        return AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(file);
    }

    void enqueueFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            QVERIFY(makeSong(audio(i)));
            enqueue(100 + i, audio(i));
        }
    }

    QSet<int> reportedIds() const
    {
        QSet<int> ids;
        for (const Report &report : m_reports)
            ids.insert(report.id);
        return ids;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_reports.clear();
        m_pool = std::make_unique<ID3TaskPool>();
        // Reports come from the pool's threads; they are collected here, in
        // this thread, in the order they arrive.
        m_connection = connect(store(), &ID3DataManage::sWriteID3Finish, this,
                               [this](int id, int ret) { m_reports.append({id, ret}); }, Qt::QueuedConnection);
        Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_local"), QStringLiteral("no"));
        m_log = std::make_shared<WriteLog>();
        std::shared_ptr<WriteLog> log = m_log;
        ID3Task::setWriteHook([log](const ID3Task &task) { log->enter(task.id3Info()); });
    }

    void cleanup()
    {
        m_log->open = true;
        m_pool.reset();
        ID3Task::setWriteHook(nullptr);
        QCoreApplication::processEvents();
        disconnect(m_connection);
        store()->clearAll();
    }

    void threadCount_data()
    {
        QTest::addColumn<unsigned>("hardware");
        QTest::addColumn<int>("threads");
        QTest::newRow("unknown") << 0u << 4;
        QTest::newRow("2") << 2u << 4;
        QTest::newRow("4") << 4u << 4;
        QTest::newRow("5") << 5u << 5;
        QTest::newRow("8") << 8u << 8;
    }

    void threadCount()
    {
        QFETCH(unsigned, hardware);
        QFETCH(int, threads);
        QCOMPARE(ID3TaskPool::threadCountFor(hardware), threads);
        QCOMPARE(m_pool->threadCount(), ID3TaskPool::threadCountFor(std::thread::hardware_concurrency()));
    }

    void writesStartInQueueOrder()
    {
        m_log->open = false;
        m_pool->setThreadCount(4);
        enqueueFiles(20);

        QTRY_COMPARE(starts().size(), 4);
        QTest::qWait(300);
        QCOMPARE(starts().size(), 4); // the other 16 wait for a thread
        const QStringList first = starts();
        QCOMPARE(QSet<QString>(first.begin(), first.end()),
                 (QSet<QString>{audio(0), audio(1), audio(2), audio(3)}));

        m_log->open = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 20, 60000);
        const QStringList all = starts();
        QCOMPARE(all.size(), 20);
        // Four threads take the queue in order: no write starts more than
        // three places away from its place in the queue.
        for (int i = 0; i < 20; ++i)
            QVERIFY2(qAbs(all.indexOf(audio(i)) - i) < 4, qPrintable(all.join(QLatin1Char(' '))));
        for (const Report &report : qAsConst(m_reports))
            QCOMPARE(report.ret, 0);
    }

    void stopAllDropsQueuedWritesAndLetsRunningOnesReport()
    {
        m_log->open = false;
        m_pool->setThreadCount(4);
        enqueueFiles(20);
        QTRY_COMPARE(starts().size(), 4);

        // The running writes end while stopAll waits for them.
        std::thread release([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            m_log->open = true;
        });
        m_pool->stopAll();
        release.join();

        QTRY_COMPARE(m_reports.size(), 4);
        QTest::qWait(500);
        QCOMPARE(m_reports.size(), 4);
        QCOMPARE(reportedIds(), (QSet<int>{100, 101, 102, 103}));
        QCOMPARE(starts().size(), 4);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(titleOf(audio(i)), QLatin1String(i < 4 ? "T" : "Old"));

        // The pool takes new writes after a stop.
        enqueue(200, audio(10));
        QTRY_COMPARE(m_reports.size(), 5);
        QCOMPARE(m_reports.last().id, 200);
        QCOMPARE(titleOf(audio(10)), QStringLiteral("T"));
    }

    void stopAllOnAnIdlePoolReturnsAtOnceSilently()
    {
        CapturedMessages::clear();
        QtMessageHandler previous = qInstallMessageHandler(CapturedMessages::capture);
        QElapsedTimer timer;
        timer.start();
        m_pool->stopAll();
        const qint64 fresh = timer.elapsed();
        qInstallMessageHandler(previous);
        QVERIFY(fresh < 500);

        // The same once its writes have all reported.
        QVERIFY(makeSong(audio(0)));
        enqueue(1, audio(0));
        QTRY_COMPARE(m_reports.size(), 1);
        QTest::qWait(50);
        CapturedMessages::clear();
        qInstallMessageHandler(CapturedMessages::capture);
        timer.restart();
        m_pool->stopAll();
        const qint64 used = timer.elapsed();
        qInstallMessageHandler(previous);
        QVERIFY(used < 500);
        QCOMPARE(CapturedMessages::lines(), QStringList());
    }

    // An editor save while the match's write of the same file runs: the
    // later write waits, both report in queue order, and the file ends with
    // the later write on top of the earlier one. Other files do not wait.
    void writesOfOneFileRunInQueueOrder()
    {
        m_log->sleepMs.insert(QStringLiteral("First"), 1000);
        m_log->sleepMs.insert(QStringLiteral("Slow"), 3000);
        const QString song = path(QStringLiteral("song.flac"));
        QVERIFY(makeSong(song));
        QVERIFY(makeSong(audio(0)));

        enqueue(1, song, QStringLiteral("First"));
        enqueue(2, song, QStringLiteral("Second"));
        enqueue(3, audio(0), QStringLiteral("Other"));

        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 3, 20000);
        QCOMPARE(m_reports[0].id, 3); // did not wait behind the slow write
        QCOMPARE(m_reports[1].id, 1);
        QCOMPARE(m_reports[2].id, 2);
        QCOMPARE(titleOf(song), QStringLiteral("Second"));

        // A write that outlasts stopAll's wait still goes first: a new write
        // of the same file waits for it.
        enqueue(4, song, QStringLiteral("Slow"));
        QTest::qWait(300);
        m_pool->stopAll();
        enqueue(5, song, QStringLiteral("Third"));
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 5, 20000);
        QCOMPARE(m_reports[3].id, 4);
        QCOMPARE(m_reports[4].id, 5);
        QCOMPARE(titleOf(song), QStringLiteral("Third"));
        // The writes of the song came to their files in queue order.
        QStringList songTitles = m_log->startedTitles();
        songTitles.removeAll(QStringLiteral("Other"));
        QCOMPARE(songTitles, (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Slow"),
                                          QStringLiteral("Third")}));
    }

    // An album in two formats in one folder: "x.mp3" and "x.flac" written
    // at once, as a match of both does, both started together. Each song
    // gets a lyric file of its own holding its own lyrics, and its "PATH"
    // tag names that file, whatever the timing.
    void songsOfOneNameGetLyricFilesOfTheirOwn()
    {
        Config::Instance()->setSaveLyricsAsLocal(true);
        const QByteArray bom("\xEF\xBB\xBF");
        for (int round = 0; round < 20; ++round) {
            const QString folder = path(QStringLiteral("album%1").arg(round));
            QVERIFY(QDir().mkpath(folder));
            const QStringList songs{folder + QStringLiteral("/x.mp3"), folder + QStringLiteral("/x.flac")};
            QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(songs[0]));
            QVERIFY(makeSong(songs[1]));
            m_reports.clear();
            m_log->open = false;
            for (int i = 0; i < songs.size(); ++i)
                enqueue(2000 + 10 * round + i, songs[i], QStringLiteral("T"), QStringLiteral("words of %1").arg(songs[i]));
            m_log->open = true;
            QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 2, 20000);

            QSet<QString> lyricFiles;
            for (int i = 0; i < songs.size(); ++i) {
                QCOMPARE(m_reports[i].ret, 0);
                const QString lyricFile = store()->getID3Item(2000 + 10 * round + i)->lyricsPath;
                lyricFiles.insert(lyricFile);
                QCOMPARE(pathTagOf(songs[i]), lyricFile);
                QCOMPARE(readWholeFile(lyricFile), bom + QStringLiteral("words of %1").arg(songs[i]).toUtf8());
            }
            QCOMPARE(lyricFiles, (QSet<QString>{folder + QStringLiteral("/x.lrc"), folder + QStringLiteral("/x(1).lrc")}));
        }
    }

    // Two writes of one song, each with a copy of its record made before
    // the first wrote anything (an editor save queued behind a match's
    // write): the second writes again the lyric file the first made and
    // recorded, leaving no numbered copy beside it; a lyric file of the
    // user's that no write recorded is never written.
    void laterWriteOfOneSongReplacesItsLyricFile_data()
    {
        QTest::addColumn<bool>("ownFile");
        QTest::addColumn<QString>("written");
        QTest::newRow("nothing beside the song") << false << "again.lrc";
        QTest::newRow("the user's own lyric file beside it") << true << "again(1).lrc";
    }

    void laterWriteOfOneSongReplacesItsLyricFile()
    {
        QFETCH(bool, ownFile);
        QFETCH(QString, written);
        Config::Instance()->setSaveLyricsAsLocal(true);
        const QString folder = path(QStringLiteral("again%1").arg(int(ownFile)));
        QVERIFY(QDir().mkpath(folder));
        const QString song = folder + QStringLiteral("/again.flac");
        QVERIFY(makeSong(song));
        if (ownFile)
            QVERIFY(writeWholeFile(folder + QStringLiteral("/again.lrc"), "the user's own"));
        ID3Info info;
        info.id = 3000 + int(ownFile);
        info.path = song;
        info.title = QStringLiteral("T");
        info.plainLyrics = QStringLiteral("matched words");
        store()->insertID3Item(new ID3Info(info));
        m_log->open = false;
        m_pool->enqueue(&info);
        info.plainLyrics = QStringLiteral("edited words");
        info.searchKind = SearchKindEditorSave;
        m_pool->enqueue(&info);
        m_log->open = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 2, 20000);
        QCOMPARE(m_reports[0].ret, 0);
        QCOMPARE(m_reports[1].ret, 0);

        const QString lyricFile = folder + QLatin1Char('/') + written;
        QStringList expected{QStringLiteral("again.flac"), written};
        if (ownFile)
            expected << QStringLiteral("again.lrc");
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(readWholeFile(lyricFile), QByteArray("\xEF\xBB\xBF") + "edited words");
        QCOMPARE(pathTagOf(song), lyricFile);
        QCOMPARE(store()->getID3Item(info.id)->lyricsPath, lyricFile);
        if (ownFile)
            QCOMPARE(readWholeFile(folder + QStringLiteral("/again.lrc")), QByteArray("the user's own"));
    }

    // Many writes of a few files: each file's writes come to it one after
    // the other in queue order, every write reports once, and once all have
    // reported nothing is left queued.
    void manyWritesOfFewFilesAllReport()
    {
        const int files = 5;
        const int writes = 120;
        for (int i = 0; i < files; ++i)
            QVERIFY(makeSong(audio(i)));
        // Held at their start while they are queued, so none can end before
        // the count is read.
        m_log->open = false;
        for (int n = 0; n < writes; ++n)
            enqueue(1000 + n, audio(n % files), QStringLiteral("W%1").arg(n));
        QCOMPARE(m_pool->pendingCount(), writes);
        m_log->open = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), writes, 120000);
        QCOMPARE(reportedIds().size(), writes);
        QTRY_COMPARE(m_pool->pendingCount(), 0);
        const QStringList titles = m_log->startedTitles();
        for (int i = 0; i < files; ++i) {
            QStringList ofFile;
            for (const QString &title : titles) {
                if (title.midRef(1).toInt() % files == i)
                    ofFile << title;
            }
            QStringList queued;
            for (int n = i; n < writes; n += files)
                queued << QStringLiteral("W%1").arg(n);
            QCOMPARE(ofFile, queued);
            QCOMPARE(titleOf(audio(i)), queued.last());
        }
    }

    // A report naming a write that has not ended (a stale report of an
    // earlier task whose address the running one took) changes nothing: the
    // next write of that file still waits for the running one.
    void reportOfARunningWriteIsIgnored()
    {
        const QString song = path(QStringLiteral("song.flac"));
        QVERIFY(makeSong(song));
        // The first task's address, as its write begins.
        auto first = std::make_shared<std::atomic<ID3Task *>>(nullptr);
        std::shared_ptr<WriteLog> log = m_log;
        ID3Task::setWriteHook([first, log](const ID3Task &task) {
            ID3Task *none = nullptr;
            first->compare_exchange_strong(none, const_cast<ID3Task *>(&task));
            log->enter(task.id3Info());
        });
        m_log->open = false;
        enqueue(1, song, QStringLiteral("First"));
        enqueue(2, song, QStringLiteral("Second"));
        QTRY_COMPARE(starts().size(), 1);
        QVERIFY(first->load());
        m_pool->onFinish(first->load());
        QTest::qWait(200);
        QCOMPARE(starts().size(), 1);
        QCOMPARE(m_pool->pendingCount(), 2);

        m_log->open = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 2, 20000);
        QCOMPARE(m_reports[0].id, 1);
        QCOMPARE(m_reports[1].id, 2);
        QCOMPARE(titleOf(song), QStringLiteral("Second"));
        QTRY_COMPARE(m_pool->pendingCount(), 0);
    }

    // stopAll meeting writes that are just ending, over and over; under
    // AddressSanitizer this shows any use of a task already deleted.
    void stopAllRacingFinishingWrites()
    {
        for (int i = 0; i < 8; ++i)
            QVERIFY(makeSong(audio(i)));
        int id = 1000;
        for (int round = 0; round < 40; ++round) {
            for (int i = 0; i < 8; ++i)
                enqueue(id++, audio(i % 5));
            // No events meanwhile: writes end and are deleted while their
            // reports wait, so stopAll meets entries of ended writes.
            std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(60)));
            m_pool->stopAll();
            if (round % 4 == 3)
                QCoreApplication::processEvents();
        }
        QTest::qWait(300);
        m_pool->stopAll();
        QCoreApplication::processEvents();
        // Every report is for a write that was queued, and none reports twice.
        QCOMPARE(reportedIds().size(), m_reports.size());
        for (const Report &report : qAsConst(m_reports)) {
            QVERIFY(report.id >= 1000 && report.id < id);
            QCOMPARE(report.ret, 0);
        }
    }
};

SONGVANE_TEST_MAIN(TestID3TaskPool)
#include "tst_id3taskpool.moc"
