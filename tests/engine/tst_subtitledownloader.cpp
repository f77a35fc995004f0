// Subtitles fetched by our download library from a loopback server: the
// temporary name, the final name after the delay or after the conversion
// report, the records of the database, and moves and removals of a row's
// subtitle files.
#include "core/StoragePath.h"
#include "data/Database.h"
#include "engine/Quarrioutil.h"
#include "engine/SubtitleDownloader.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QByteArray kVtt = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";

// Names the library gives its files before they get their final names.
const QRegularExpression kTemporaryName(QStringLiteral("^\\{[0-9a-f-]{36}\\}\\.\\w+$"));

} // namespace

class TestSubtitleDownloader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;
    Quarrioutil *m_wrapper = nullptr;
    TestHttpServer m_server;
    SubtitleDownloader *m_subtitles = nullptr;

    QStringList files(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Starts a subtitle download and returns its download id, read from the
    // library's done report once the file is complete (or from its failed
    // state when `fails`).
    int downloadAndWait(int rowId, const QString &route, const QString &target, bool fails = false)
    {
        QSignalSpy done(m_wrapper, &Quarrioutil::sDownloadDone);
        QSignalSpy state(m_wrapper, &Quarrioutil::sDownloadOperateState);
        m_subtitles->download(rowId, m_server.url() + route, target);
        QSignalSpy &awaited = fails ? state : done;
        if (!QTest::qWaitFor([&] { return !awaited.isEmpty(); }, 30000))
            return -1;
        return awaited.first().first().toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_data.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        QVERIFY(m_server.listen(true));
        m_server.route("GET", "/sub.vtt", HttpResponse::text(200, kVtt, "text/vtt"));
        m_server.route("GET", "/sub.srt", HttpResponse::text(200, "1\n00:00:00,000 --> 00:00:01,000\nHello\n", "text/plain"));
        m_server.route("GET", "/missing.vtt", HttpResponse::text(404, "no"));
        m_subtitles = SubtitleDownloader::Instance();
    }

    void cleanupTestCase()
    {
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    void webVttGetsItsNameAfterTheDelay()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("song.vtt"));
        m_subtitles->setRenameDelay(1000);
        const int id = downloadAndWait(41, "/sub.vtt", target);
        QVERIFY(id >= 0);
        // Until the delay has passed the file keeps the library's name.
        QCOMPARE(files(folder.path()).size(), 1);
        QVERIFY2(kTemporaryName.match(files(folder.path()).first()).hasMatch(),
                 qPrintable(files(folder.path()).first()));

        QTRY_COMPARE_WITH_TIMEOUT(files(folder.path()), QStringList{QStringLiteral("song_temp.vtt")}, 10000);
        QCOMPARE(readWholeFile(folder.filePath("song_temp.vtt")), kVtt);
        QVERIFY(!m_subtitles->hasTask(id));

        // The name is taken now: the next one is numbered.
        m_subtitles->setRenameDelay(50);
        QVERIFY(downloadAndWait(41, "/sub.vtt", target) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(files(folder.path()),
                                  (QStringList{QStringLiteral("song_temp(1).vtt"), QStringLiteral("song_temp.vtt")}),
                                  10000);
        QCOMPARE(Database::Instance()->getDownloadedSubtitles(41),
                 (QVector<QString>{folder.filePath("song_temp.vtt"), folder.filePath("song_temp(1).vtt")}));
    }

    void lyricsAreNamedWhenConverted()
    {
        // The library turns a download for a ".lrc" target into lyrics and
        // reports the conversion under the download's id.
        QTemporaryDir folder;
        m_subtitles->setRenameDelay(60000);
        const int id = downloadAndWait(42, "/sub.vtt", folder.filePath(QStringLiteral("song.lrc")));
        QVERIFY(id >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(files(folder.path()), QStringList{QStringLiteral("song_temp.lrc")}, 10000);
        QVERIFY(readWholeFile(folder.filePath("song_temp.lrc")).startsWith("[00:00.00]Hello"));
        QCOMPARE(Database::Instance()->getDownloadedSubtitles(42),
                 QVector<QString>{folder.filePath("song_temp.lrc")});
    }

    void otherSubtitlesWaitForTheirConversion()
    {
        QTemporaryDir folder;
        m_subtitles->setRenameDelay(50);
        const int id = downloadAndWait(45, "/sub.srt", folder.filePath(QStringLiteral("song.srt")));
        QVERIFY(id >= 0);
        QTest::qWait(300);
        QCOMPARE(files(folder.path()).size(), 1);
        QVERIFY(kTemporaryName.match(files(folder.path()).first()).hasMatch());

        // Another id's conversion is not this file's.
        emit m_wrapper->sConvertSubtitleToLyric(id + 1000, QStringLiteral("/elsewhere.lrc"));
        QCoreApplication::processEvents();
        QVERIFY(kTemporaryName.match(files(folder.path()).first()).hasMatch());

        emit m_wrapper->sConvertSubtitleToLyric(id, QString());
        QTRY_COMPARE_WITH_TIMEOUT(files(folder.path()), QStringList{QStringLiteral("song_temp.srt")}, 10000);
        QCOMPARE(Database::Instance()->getDownloadedSubtitles(45),
                 QVector<QString>{folder.filePath("song_temp.srt")});
    }

    void missingSubtitlesLeaveNothing()
    {
        QTemporaryDir folder;
        const int id = downloadAndWait(43, "/missing.vtt", folder.filePath(QStringLiteral("song.vtt")), true);
        QVERIFY(id >= 0);
        QTest::qWait(300);
        QCOMPARE(files(folder.path()), QStringList());
        QVERIFY(Database::Instance()->getDownloadedSubtitles(43).isEmpty());
        // A rename asked for anyway keeps waiting for a file.
        m_subtitles->doRenameFile(id);
        QVERIFY(m_subtitles->hasTask(id));
    }

    void followTheMainFile()
    {
        // Below the downloading folder: a removal deletes files from there
        // and from the row's save folder only.
        const QString downloading = StoragePath::defaultDownloadingPath();
        QVERIFY(QDir().mkpath(downloading));
        QTemporaryDir from(downloading + QStringLiteral("/from-XXXXXX"));
        QTemporaryDir to(downloading + QStringLiteral("/to-XXXXXX"));
        QVERIFY(from.isValid() && to.isValid());
        const int row = 44;
        const QString vtt = from.filePath("a.vtt");
        const QString lrc = from.filePath("a.lrc");
        const QString blocked = from.filePath("a.srt");
        // A file another row's record names too (a later download that
        // took the name).
        const QString shared = from.filePath("a.ass");
        const int other = 46;
        QVERIFY(writeWholeFile(vtt, "v") && writeWholeFile(lrc, "l") && writeWholeFile(blocked, "s")
                && writeWholeFile(shared, "a"));
        QVERIFY(writeWholeFile(to.filePath("b.srt"), "already there"));
        Database::Instance()->insertDownloadedSubtitles(row, vtt);
        Database::Instance()->insertDownloadedSubtitles(row, lrc);
        Database::Instance()->insertDownloadedSubtitles(row, blocked);
        Database::Instance()->insertDownloadedSubtitles(row, shared);
        Database::Instance()->insertDownloadedSubtitles(other, shared);

        m_subtitles->renameSubtitles(row, to.filePath("b.mp4"));

        // Each file keeps a record of its own; one that could not move, or
        // that the other row names, keeps its old one and stays.
        QCOMPARE(Database::Instance()->getDownloadedSubtitles(row),
                 (QVector<QString>{to.filePath("b.vtt"), to.filePath("b.lrc"), blocked, shared}));
        QCOMPARE(Database::Instance()->getDownloadedSubtitles(other), QVector<QString>{shared});
        QCOMPARE(readWholeFile(to.filePath("b.vtt")), QByteArray("v"));
        QCOMPARE(readWholeFile(to.filePath("b.lrc")), QByteArray("l"));
        QCOMPARE(readWholeFile(to.filePath("b.srt")), QByteArray("already there"));
        QCOMPARE(readWholeFile(blocked), QByteArray("s"));
        QCOMPARE(readWholeFile(shared), QByteArray("a"));
        QVERIFY(!QFile::exists(to.filePath("b.ass")));
        QVERIFY(!QFile::exists(vtt) && !QFile::exists(lrc));

        m_subtitles->removeSubtitleOrLrc(row);
        QVERIFY(Database::Instance()->getDownloadedSubtitles(row).isEmpty());
        QVERIFY(!QFile::exists(to.filePath("b.vtt")) && !QFile::exists(to.filePath("b.lrc")));
        QVERIFY(!QFile::exists(blocked));
        QCOMPARE(readWholeFile(shared), QByteArray("a"));
        m_subtitles->removeSubtitleOrLrc(other);
        QVERIFY(!QFile::exists(shared));
    }
};

SONGVANE_TEST_MAIN(TestSubtitleDownloader)
#include "tst_subtitledownloader.moc"
