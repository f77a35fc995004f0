// Tagging a downloaded MP3 file with the ffmpeg executable: the exact command
// line (against a fake ffmpeg that records its arguments), the tags and cover
// a real ffmpeg writes, and that no failure ever costs the user the download.
#include "core/Endpoints.h"
#include "core/FfmpegRunner.h"
#include "core/MediaFormats.h"
#include "core/Mp3Metadata.h"
#include "core/StoragePath.h"
#include "core/SystemHelpers.h"
#include "core/ToolPath.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/HlsPlaylist.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <attachedpictureframe.h>
#include <id3v2tag.h>
#include <mpegfile.h>

namespace {

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QStringList cacheEntries()
{
    return QDir(cacheFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

// How the download goes in: from the local file alone, as a single-file format.
const QStringList kInput{"-protocol_whitelist", "file", "-format_whitelist", media_formats::kSingleFileDemuxers,
                         "-i", "<in>"};

// Bodies of the fake ffmpeg. Every one records its arguments, one a line; the
// sixth is the download.
const char *const kCopyInput = "cp \"$6\" \"$last\"\n";
const char *const kFailAfterWriting = "cp \"$6\" \"$last\"\nexit 1\n";
const char *const kSucceedWithoutOutput = "exit 0\n";
const char *const kHang = "cp \"$6\" \"$last\"\nexec sleep 60\n";
const char *const kCrash = "cp \"$6\" \"$last\"\nkill -SEGV $$\n";
const char *const kFloodStderr = "head -c 5000000 /dev/zero | tr '\\0' 'x' >&2\ncp \"$6\" \"$last\"\n";
// Lifts the file-size limit the test puts on itself and writes 10000 bytes.
const char *const kWriteTenKilobytes = "ulimit -f unlimited\nhead -c 10000 /dev/zero | tr '\\0' 't' > \"$last\"\n";

} // namespace

class TestMp3Metadata : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString argsLog() const { return path(QStringLiteral("args.txt")); }

    // Points tool_path("ffmpeg") at a script that records its arguments and
    // then runs `body` (with $last holding the output path).
    void installFakeFfmpeg(const char *body)
    {
        const QString script = path(QStringLiteral("ffmpeg"));
        const QByteArray text = QByteArray("#!/bin/sh\nlog='") + argsLog().toUtf8()
            + "'\n: > \"$log\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; last=$a; done\n"
            + body;
        QVERIFY(writeWholeFile(script, text));
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
        set_tool_path_override(QStringLiteral("ffmpeg"), script);
    }

    QStringList recordedArguments() const
    {
        QString text = QString::fromUtf8(readWholeFile(argsLog()));
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    QString coverUrl(const QString &name) const { return m_server.url() + QStringLiteral("/cover/") + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(true));
        Endpoints::setAllOrigins(m_server.url());
        m_server.route("GET", QStringLiteral("/cover/fetched.jpg"), HttpResponse::text(200, encodedPicture("JPEG"), "image/jpeg"));
        m_server.route("GET", QStringLiteral("/cover/missing.jpg"), HttpResponse::text(404, "gone"));
        m_server.route("GET", QStringLiteral("/cover/large.png"), HttpResponse::text(200, LargePng::bytes(), "image/png"));
        setImageDownloadTimeout(2000);
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_server.clearRequests();
    }

    void cleanup()
    {
        set_tool_path_override(QStringLiteral("ffmpeg"), QString());
        set_ffmpeg_time_limit(30000);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("values");   // title, artist, album, track
        QTest::addColumn<QString>("cover");        // "cached", "fetched", "missing", "unreadable cache"
        QTest::addColumn<QStringList>("expected"); // <in>, <cover> and <out> stand for the paths

        const QStringList all{QStringLiteral("My Song"), QStringLiteral("The Band"),
                              QStringLiteral("First Album"), QStringLiteral("7")};
        QTest::newRow("all values, cached cover")
            << all << "cached"
            << kInput + QStringList{"-i", "<cover>", "-map", "0", "-map", "1", "-c:v:1", "mjpeg",
                           "-c:a", "copy", "-metadata", "title=My Song", "-metadata", "artist=The Band",
                           "-metadata", "album=First Album", "-metadata", "track=7", "-id3v2_version", "3",
                           "-metadata:s:v", "title=Album cover", "-metadata:s:v", "comment=Cover (front)",
                           "-y", "<out>"};
        QTest::newRow("no values, cover cannot be fetched")
            << QStringList{"", "", "", ""} << "missing"
            << kInput + QStringList{"-c:a", "copy", "-id3v2_version", "3", "-y", "<out>"};
        QTest::newRow("cached file is no picture, fetch fails")
            << QStringList{"", "", "", ""} << "unreadable cache"
            << kInput + QStringList{"-c:a", "copy", "-id3v2_version", "3", "-y", "<out>"};
        QTest::newRow("quotes and blanks stay one argument")
            << QStringList{QStringLiteral("He said \"hi\" & 'bye' $HOME;"), "", "", QStringLiteral("1/12")}
            << "missing"
            << kInput + QStringList{"-c:a", "copy", "-metadata", "title=He said \"hi\" & 'bye' $HOME;",
                           "-metadata", "track=1/12", "-id3v2_version", "3", "-y", "<out>"};
        QTest::newRow("fetched cover")
            << QStringList{"", QStringLiteral("Solo"), "", ""} << "fetched"
            << kInput + QStringList{"-i", "<cover>", "-map", "0", "-map", "1", "-c:v:1", "mjpeg",
                           "-c:a", "copy", "-metadata", "artist=Solo", "-id3v2_version", "3",
                           "-metadata:s:v", "title=Album cover", "-metadata:s:v", "comment=Cover (front)",
                           "-y", "<out>"};
    }

    void commandLine()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, cover);
        QFETCH(QStringList, expected);

        installFakeFfmpeg(kCopyInput);
        const QString input = path(QStringLiteral("download.mp3"));
        QVERIFY(writeWholeFile(input, "ID3 pretend audio"));
        QVERIFY(QFile::setPermissions(input, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions permissions = QFile::permissions(input);

        const QString url = coverUrl(cover == QLatin1String("fetched")            ? QStringLiteral("fetched.jpg")
                                     : cover == QLatin1String("cached")           ? QStringLiteral("cached.png")
                                     : cover == QLatin1String("unreadable cache") ? QStringLiteral("junk.jpg")
                                                                                  : QStringLiteral("missing.jpg"));
        const QString cached = StoragePath::urlSnapshotPath(url);
        if (cover == QLatin1String("cached"))
            QVERIFY(writeWholeFile(cached, encodedPicture("PNG")));
        if (cover == QLatin1String("unreadable cache"))
            QVERIFY(writeWholeFile(cached, "not a picture"));

        QCOMPARE(set_mp3_metadata(input, url, values[0], values[1], values[2], values[3], true), 0);

        const QStringList recorded = recordedArguments();
        QCOMPARE(recorded.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QString &want = expected[i];
            const QString &got = recorded[i];
            if (want == QLatin1String("<in>")) {
                QCOMPARE(got, input);
            } else if (want == QLatin1String("<out>")) {
                QCOMPARE(QFileInfo(got).absolutePath(), QFileInfo(cacheFolder()).absoluteFilePath());
                QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}\\.mp3$"))
                             .match(QFileInfo(got).fileName()).hasMatch(), qPrintable(got));
                QVERIFY2(!QFile::exists(got), "the output was moved into place");
            } else if (want == QLatin1String("<cover>")) {
                // A JPEG copy beside the picture, remade on every call.
                QVERIFY2(got.endsWith(QLatin1String(".png.jpg")) || got.endsWith(QLatin1String(".jpg.jpg")),
                         qPrintable(got));
                QCOMPARE(readWholeFile(got).left(3), QByteArray("\xFF\xD8\xFF"));
                if (cover == QLatin1String("cached"))
                    QCOMPARE(got, cached + QStringLiteral(".jpg"));
            } else {
                QCOMPARE(got, want);
            }
        }
        // The fake copied the input: the file in place is the same, with the
        // permissions the download had.
        QCOMPARE(readWholeFile(input), QByteArray("ID3 pretend audio"));
        QCOMPARE(QFile::permissions(input), permissions);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3); // download, ffmpeg, args

        // A cover found in the cache is not fetched.
        if (cover == QLatin1String("cached"))
            QCOMPARE(m_server.requestCount(QStringLiteral("/cover/cached.png")), 0);
        if (cover == QLatin1String("fetched"))
            QCOMPARE(m_server.requestCount(QStringLiteral("/cover/fetched.jpg")), 1);
    }

    // A thumbnail of half a megabyte stating 12000 x 12000 pixels, in the
    // cache and as fetched again, is left out unread: the peak memory stays
    // where it was, and the song is tagged without a cover.
    void largeCoverIsLeftOut()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        installFakeFfmpeg(kCopyInput);
        const QString input = path(QStringLiteral("download.mp3"));
        QVERIFY(writeWholeFile(input, "ID3 pretend audio"));
        const QString url = coverUrl(QStringLiteral("large.png"));
        const QString cached = StoragePath::urlSnapshotPath(url);
        QVERIFY(LargePng::writeTo(cached));

        PeakMemory peak;
        peak.start();
        QVERIFY(jpeg_cover(cached).isEmpty());
        QVERIFY(!QFile::exists(cached + QStringLiteral(".jpg")));
        QCOMPARE(set_mp3_metadata(input, url, QStringLiteral("Song"), QString(), QString(), QString(), true), 0);
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QStringList expected = kInput;
        expected.last() = input;
        expected << "-c:a" << "copy" << "-metadata" << "title=Song" << "-id3v2_version" << "3" << "-y"
                 << recordedArguments().constLast();
        QCOMPARE(recordedArguments(), expected);
        QCOMPARE(readWholeFile(input), QByteArray("ID3 pretend audio"));
    }

    // A symbolic link planted under the name of the cover's JPEG copy,
    // leading to a file of the user's: the copy takes the link's place, the
    // user's file stays as it is.
    void coverCopyIsNeverWrittenThroughALink()
    {
        const QString picture = path(QStringLiteral("thumbnail.png"));
        QVERIFY(writeWholeFile(picture, encodedPicture("PNG")));
        const QString precious = path(QStringLiteral("outside/precious.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(precious).path()));
        QVERIFY(writeWholeFile(precious, "the user's own file"));
        QVERIFY(QFile::link(precious, picture + QStringLiteral(".jpg")));

        QCOMPARE(jpeg_cover(picture), picture + QStringLiteral(".jpg"));
        QVERIFY(!QFileInfo(picture + QStringLiteral(".jpg")).isSymLink());
        QVERIFY(readWholeFile(picture + QStringLiteral(".jpg")).startsWith("\xFF\xD8"));
        QCOMPARE(readWholeFile(precious), QByteArray("the user's own file"));
    }

    void realFfmpegWritesTagsAndFrontCover()
    {
        const QString input = path(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(input));
        const QString url = coverUrl(QStringLiteral("real.png"));
        QVERIFY(writeWholeFile(StoragePath::urlSnapshotPath(url), encodedPicture("PNG")));

        QCOMPARE(set_mp3_metadata(input, url, QStringLiteral("Título \"Uno\""), QStringLiteral("Artist"),
                                  QStringLiteral("Album"), QStringLiteral("3"), true),
                 0);

        TagLib::MPEG::File file(QFile::encodeName(input).constData());
        QVERIFY(file.isValid());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QVERIFY(tag);
        QCOMPARE(QString::fromStdWString(tag->title().toWString()), QStringLiteral("Título \"Uno\""));
        QCOMPARE(QString::fromStdWString(tag->artist().toWString()), QStringLiteral("Artist"));
        QCOMPARE(QString::fromStdWString(tag->album().toWString()), QStringLiteral("Album"));
        QCOMPARE(tag->track(), 3u);
        QCOMPARE(tag->header()->majorVersion(), 3u);
        const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");
        QCOMPARE(int(pictures.size()), 1);
        const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
        QVERIFY(picture);
        QCOMPARE(picture->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        QVERIFY(picture->picture().size() > 0);
        QVERIFY(file.audioProperties() && file.audioProperties()->lengthInMilliseconds() > 900);
    }

    // A download that is an HLS playlist in place of a song: the real ffmpeg
    // reads neither the local recording it names nor the address, and the
    // download stays as it was.
    void playlistInPlaceOfTheSongIsNotRead()
    {
        const QString recording = path(QStringLiteral("private.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(recording));
        const QString input = path(QStringLiteral("download.mp3"));
        const QByteArray playlist = hlsPlaylist({recording, m_server.url() + QStringLiteral("/segment.mp3")});
        QVERIFY(writeWholeFile(input, playlist));
        QDir().mkpath(cacheFolder());
        const QStringList cacheBefore = cacheEntries();

        QCOMPARE(set_mp3_metadata(input, coverUrl(QStringLiteral("missing.jpg")), QStringLiteral("T"), QString(),
                                  QString(), QString(), true),
                 -1);
        QCOMPARE(readWholeFile(input), playlist);
        QCOMPARE(m_server.requestCount(QStringLiteral("/segment.mp3")), 0);
        QCOMPARE(cacheEntries(), cacheBefore);
    }

    void failureKeepsTheDownload_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("script"); // body of the fake ffmpeg, empty: none installed
        QTest::addColumn<bool>("ffmpegRuns");

        QTest::newRow("input missing") << "missing input" << QString(kCopyInput) << false;
        QTest::newRow("ffmpeg missing") << "no ffmpeg" << QString() << false;
        QTest::newRow("cover cannot be saved as JPEG") << "jpeg blocked" << QString(kCopyInput) << false;
        QTest::newRow("ffmpeg fails after writing") << "" << QString(kFailAfterWriting) << true;
        QTest::newRow("ffmpeg reports success, writes nothing") << "" << QString(kSucceedWithoutOutput) << true;
        QTest::newRow("ffmpeg crashes") << "" << QString(kCrash) << true;
        QTest::newRow("ffmpeg hangs and is killed") << "" << QString(kHang) << true;
    }

    void failureKeepsTheDownload()
    {
        QFETCH(QString, fault);
        QFETCH(QString, script);
        QFETCH(bool, ffmpegRuns);

        const QString input = path(QStringLiteral("download.mp3"));
        const QByteArray original = "original download bytes";
        if (fault != QLatin1String("missing input"))
            QVERIFY(writeWholeFile(input, original));
        if (script.isEmpty())
            set_tool_path_override(QStringLiteral("ffmpeg"), path(QStringLiteral("no-such-ffmpeg")));
        else
            installFakeFfmpeg(script.toUtf8().constData());
        // Only the hanging run meets the limit; the others must end on their
        // own, however slowly a loaded machine starts them.
        set_ffmpeg_time_limit(script == QLatin1String(kHang) ? 2000 : 30000);

        QString url = coverUrl(QStringLiteral("missing.jpg"));
        if (fault == QLatin1String("jpeg blocked")) {
            url = coverUrl(QStringLiteral("blocked.png"));
            const QString cached = StoragePath::urlSnapshotPath(url);
            QVERIFY(writeWholeFile(cached, encodedPicture("PNG")));
            // A folder where the JPEG copy should go.
            QVERIFY(QDir().mkpath(cached + QStringLiteral(".jpg")));
        }
        QDir().mkpath(cacheFolder());
        const QStringList cacheBefore = cacheEntries();

        QCOMPARE(set_mp3_metadata(input, url, QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"),
                                  QStringLiteral("1"), true),
                 -1);

        QCOMPARE(QFile::exists(argsLog()), ffmpegRuns);
        if (fault == QLatin1String("missing input")) {
            QVERIFY(!QFile::exists(input));
        } else {
            QCOMPARE(readWholeFile(input), original);
        }
        // Nothing left behind: no temporary output, no original kept aside.
        QCOMPARE(cacheEntries(), cacheBefore);
        const QStringList left = QDir(m_dir->path()).entryList(QDir::Files);
        for (const QString &name : left)
            QVERIFY2(!name.contains(QLatin1String(".original")), qPrintable(name));
    }

    // The download folder often lies on another file system than the cache
    // folder ffmpeg writes to. Bringing the tagged file over may then fail
    // part way (here: a file-size cap, as a full disk would); the download
    // must stay as it was and no failure may be reported as success.
    void writeFailureOnAnotherFileSystemKeepsTheDownload()
    {
        QDir().mkpath(cacheFolder());
        QTemporaryDir otherVolume(QStringLiteral("/dev/shm/songvane-test-XXXXXX"));
        if (!otherVolume.isValid()
            || QStorageInfo(otherVolume.path()).rootPath() == QStorageInfo(cacheFolder()).rootPath())
            QSKIP("needs a second file system at /dev/shm");

        installFakeFfmpeg(kWriteTenKilobytes);
        const QString input = otherVolume.filePath(QStringLiteral("download.mp3"));
        const QByteArray original = "original download bytes";
        QVERIFY(writeWholeFile(input, original));
        const QString url = coverUrl(QStringLiteral("missing.jpg"));

        int result = 0;
        {
            FileSizeCap cap(4096);
            QVERIFY(cap.isActive());
            result = set_mp3_metadata(input, url, QStringLiteral("T"), QString(), QString(), QString(), true);
        }
        QCOMPARE(result, -1);
        QCOMPARE(readWholeFile(input), original);
        QCOMPARE(QDir(otherVolume.path()).entryList(QDir::Files), QStringList{QStringLiteral("download.mp3")});

        // Without the cap the same run puts the whole tagged file in place.
        QCOMPARE(set_mp3_metadata(input, url, QStringLiteral("T"), QString(), QString(), QString(), true), 0);
        QCOMPARE(readWholeFile(input), QByteArray(10000, 't'));
        QCOMPARE(QDir(otherVolume.path()).entryList(QDir::Files), QStringList{QStringLiteral("download.mp3")});
    }

    // A run that floods standard error finishes normally.
    void stderrFloodIsDrained()
    {
        installFakeFfmpeg(kFloodStderr);
        set_ffmpeg_time_limit(20000);
        const QString input = path(QStringLiteral("download.mp3"));
        QVERIFY(writeWholeFile(input, "audio"));
        QCOMPARE(set_mp3_metadata(input, coverUrl(QStringLiteral("missing.jpg")), QStringLiteral("T"),
                                  QString(), QString(), QString(), true),
                 0);
        QCOMPARE(readWholeFile(input), QByteArray("audio"));
    }

    void toolsAreFoundBesideTheApplicationThenOnPath()
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
        QVERIFY2(QFileInfo(beside).isExecutable(), "the build links ffmpeg beside the executables");
        QCOMPARE(tool_path(QStringLiteral("ffmpeg")), beside);
        QCOMPARE(tool_path(QStringLiteral("sh")), QStandardPaths::findExecutable(QStringLiteral("sh")));
        QVERIFY(!tool_path(QStringLiteral("sh")).isEmpty());
        QCOMPARE(tool_path(QStringLiteral("no-such-tool-anywhere")), QString());

        set_tool_path_override(QStringLiteral("ffmpeg"), QStringLiteral("/fake/ffmpeg"));
        QCOMPARE(tool_path(QStringLiteral("ffmpeg")), QStringLiteral("/fake/ffmpeg"));
        set_tool_path_override(QStringLiteral("ffmpeg"), QString());
        QCOMPARE(tool_path(QStringLiteral("ffmpeg")), beside);
    }
};

SONGVANE_TEST_MAIN(TestMp3Metadata)
#include "tst_mp3metadata.moc"
