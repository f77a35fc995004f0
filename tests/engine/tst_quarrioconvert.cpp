// Conversions of the download library: songs to MP3, two streams merged,
// subtitles to lyrics, tags written.
#include "tests/engine/QuarrioTestLibrary.h"
#include "tests/support/HlsPlaylist.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Milliseconds, as QTRY_VERIFY_WITH_TIMEOUT expects: two minutes at most for a conversion. The
// wait ends as soon as the condition holds.
const int kWait = 120000;

// The recorder is shared by all tests, so events are always looked up by the id that the library
// returned for the call.
QuarrioRecorder &rec()
{
    return QuarrioRecorder::instance();
}

// What ffmpeg says about a file: its stream lines and its tags.
QString describe(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QCoreApplication::applicationDirPath() + "/ffmpeg", {"-hide_banner", "-i", path, "-f", "ffmetadata", "-"});
    ffmpeg.waitForFinished(60000);
    return QString::fromUtf8(ffmpeg.readAllStandardError() + ffmpeg.readAllStandardOutput());
}

// Accepts a file that begins with an ID3 tag or directly with an MPEG audio frame, whose first 11
// bits are all set. For the bytes FF FB, FB & E0 is E0, so they pass. The size check comes before
// the bytes are read, and empty data gives false.
bool isMp3(const QByteArray &data)
{
    return data.startsWith("ID3")
        || (data.size() > 2 && uchar(data[0]) == 0xFF && (uchar(data[1]) & 0xE0) == 0xE0);
}

// Covers a voice tag, an escaped ampersand and a cue wrapped over two lines.
const QByteArray kVtt = "WEBVTT\n\n00:00:01.500 --> 00:00:03.000\n<v Singer>Hello &amp; there</v>\n\n"
                        "00:01:02.250 --> 00:01:04.000\nSecond line\nwraps here\n";
// The same two cues in SubRip form, with numbers, commas in the times and CRLF line ends, so that
// both inputs must give the same lyrics.
const QByteArray kSrt = "1\r\n00:00:01,500 --> 00:00:03,000\r\nHello &amp; there\r\n\r\n"
                        "2\r\n00:01:02,250 --> 00:01:04,000\r\nSecond line\r\nwraps here\r\n";
const QByteArray kLrc = "[00:01.50]Hello & there\n[01:02.25]Second line wraps here\n";

} // namespace

// The source media are made once and kept in m_media, while m_run gives each test a new folder,
// server and library. A test serves a file, starts a download or conversion, and follows it
// through the recorder by its id. Many tests end by listing the folder, which works because it
// starts without files of an earlier test and so shows any scratch file left behind.
class TestQuarrioConvert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_media;
    std::unique_ptr<QuarrioTestRun> m_run;

    QString path(const QString &name) const { return m_run->dir.filePath(name); }
    QByteArray url(const QString &route) const { return (m_run->server.url() + route).toUtf8(); }

    // Publishes a generated file under a route that may have another name, with range requests
    // announced. The content type is given by the caller and not derived from the file.
    void serve(const QString &route, const QString &file, const QByteArray &type)
    {
        HttpResponse response = HttpResponse::text(200, readFile(m_media.filePath(file)), type);
        response.acceptRanges = true;
        m_run->server.route("GET", route, response);
    }

    // Returns the id under which the recorder files the events. Links and targets may each hold
    // two entries joined by ";". The tests pass kind 1 for a song, 2 for a video and 0 for
    // subtitles.
    int download(const QByteArray &link, const QString &target, int kinds, int quality)
    {
        return m_run->lib.f.downloadFile(link.constData(), target.toLocal8Bit().constData(), 0, kinds, quality, "");
    }

    // The download ended with done(-1), last, and no failure.
    void verifyDone(int id)
    {
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QTest::qWait(200);
        QVERIFY(!rec().has(id, QuarrioEvent::State));
        QCOMPARE(rec().events(id).last().kind, QuarrioEvent::Done);
        QCOMPARE(rec().count(id, QuarrioEvent::Done), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QuarrioTestLibrary::path()), "the download library is not built");
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-b:a", "128k",
                           m_media.filePath("song.mp3")}));
        // Three seconds, where song.mp3 has two: songBecomesMp3 checks for 3 and tagsAreWritten
        // for 2, so changing a length here changes those tests.
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", "-b:a", "96k",
                           m_media.filePath("song.m4a")}));
        // Has no sound: it is the picture half in twoStreamsAreMerged and the input that cannot
        // become an MP3 in videoToMp3.
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2", "-an", "-c:v", "mpeg4",
                           m_media.filePath("silent.mp4")}));
        // A recording of the user's that no download may take in.
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "sine=frequency=1234:duration=9", "-b:a", "64k",
                           m_media.filePath("private.mp3")}));
        QVERIFY(makeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2", "-f", "lavfi", "-i",
                           "sine=duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest",
                           m_media.filePath("clip.mp4")}));
    }

    void init()
    {
        m_run.reset(new QuarrioTestRun);
        QString error;
        QVERIFY2(m_run->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        m_run.reset();
    }

    // The target's name ends in .mp3 but the server sends AAC, so the library has to convert after
    // the download.
    void songBecomesMp3()
    {
        serve("/song.m4a", "song.m4a", "audio/mp4");
        const QString target = path("song.mp3");
        const int id = download(url("/song.m4a"), target, 1, 128);
        verifyDone(id);

        QVERIFY(rec().has(id, QuarrioEvent::ConvertProgress));
        const QList<QuarrioEvent> events = rec().events(id);
        // Starting at -1 lets the first report be 0 percent. Later reports may repeat a value but
        // not go back, and none may pass 100.
        int lastPercent = -1;
        for (const QuarrioEvent &e : events) {
            if (e.kind != QuarrioEvent::ConvertProgress)
                continue;
            QCOMPARE(e.a, 1LL);  // music
            QVERIFY(e.b >= lastPercent && e.b <= 100);
            lastPercent = int(e.b);
        }
        QVERIFY(isMp3(readFile(target)));
        QCOMPARE(m_run->lib.f.getMediaDuration(target.toLocal8Bit().constData()), 3);
        // The pattern matches names that extend the target's own, which is how the scratch files
        // are named.
        QCOMPARE(QDir(m_run->dir.path()).entryList({"song.mp3.*"}, QDir::Files), QStringList());
    }

    // Symbolic links planted beside the target under the names of the
    // download's scratch files (the downloaded bytes, the conversion's
    // output), leading to a file of the user's: the download goes on in
    // files of its own, and the user's file stays as it is.
    void scratchFilesAreNeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("scratch");
        QTest::newRow("downloaded bytes") << QStringLiteral("song.mp3.part");
        QTest::newRow("conversion output") << QStringLiteral("song.mp3.converting.mp3");
    }
    void scratchFilesAreNeverWrittenThroughALink()
    {
        QFETCH(QString, scratch);
        QTemporaryDir outside;
        const QString precious = outside.filePath("precious.txt");
        QVERIFY(writeFile(precious, "the user's own file"));
        // The link is in place before the download starts, so the library meets it when it wants
        // to create its scratch file.
        QVERIFY(QFile::link(precious, path(scratch)));

        serve("/song.m4a", "song.m4a", "audio/mp4");
        const QString target = path("song.mp3");
        const int id = download(url("/song.m4a"), target, 1, 128);
        verifyDone(id);
        QVERIFY(isMp3(readFile(target)));
        QCOMPARE(readFile(precious), QByteArray("the user's own file"));
        // Hidden files are listed too, so nothing may have been created beside the user's file
        // either.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"precious.txt"});
        // The planted link must be gone as well. QDir::System is needed to list links whose target
        // no longer exists.
        QCOMPARE(QDir(m_run->dir.path()).entryList({"song.mp3.*"}, QDir::Files | QDir::System), QStringList());
    }

    // Asking for 320 does not cause a conversion when an MP3 arrives: the 128k file is stored byte
    // for byte and no conversion progress is reported.
    void mp3StaysAsItIs()
    {
        serve("/song.mp3", "song.mp3", "audio/mpeg");
        const QString target = path("kept.mp3");
        const int id = download(url("/song.mp3"), target, 1, 320);
        verifyDone(id);
        QVERIFY(!rec().has(id, QuarrioEvent::ConvertProgress));
        QCOMPARE(readFile(target), readFile(m_media.filePath("song.mp3")));
    }

    void twoStreamsAreMerged_data()
    {
        // The two targets are "P;P.mp3": a ";" inside P belongs to P.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "" << "merged.mp4";
        QTest::newRow("\";\" in the folder") << "Rock;Pop/" << "merged.mp4";
        QTest::newRow("\";\" in the name") << "" << "Cover; Front.mp4";
    }

    // For "Rock;Pop/" the target text holds three semicolons, one in each path and one between
    // them, so cutting at every ";" would give four pieces instead of two paths.
    void twoStreamsAreMerged()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        serve("/silent.mp4", "silent.mp4", "video/mp4");
        serve("/sound.m4a", "song.m4a", "audio/mp4");
        QVERIFY(QDir(m_run->dir.path()).mkpath(folder.isEmpty() ? "." : folder));
        const QString video = path(folder + name);
        const QByteArray links = url("/silent.mp4") + ";" + url("/sound.m4a");
        const int id = download(links, video + ";" + video + ".mp3", 2, 240);
        verifyDone(id);

        QVERIFY(rec().has(id, QuarrioEvent::ConvertProgress));
        QCOMPARE(rec().first(id, QuarrioEvent::ConvertProgress).a, 2LL);  // merging video
        const QString info = describe(video);
        QVERIFY2(info.contains("Video:") && info.contains("Audio:"), qPrintable(info));
        // Only the merged file may remain; the separate sound file, named after the video with
        // .mp3 added, has to be removed.
        QCOMPARE(QDir(path(folder)).entryList(QDir::Files), QStringList({name}));
        // A path cut at the folder's ";" would have left a file such as "Rock" one level up, so
        // that level must hold none.
        if (!folder.isEmpty())
            QCOMPARE(QDir(m_run->dir.path()).entryList(QDir::Files), QStringList());
    }

    // A server answering a song (or the sound of a video) with an HLS
    // playlist: the playlist names a local recording and another address.
    // Neither is read: the download fails with the conversion's code, the
    // server sees no second request, and nothing is left in the folder.
    void playlistBodyIsNoSong_data()
    {
        QTest::addColumn<QByteArray>("links");
        QTest::addColumn<QString>("targets");
        QTest::addColumn<int>("kinds");
        QTest::newRow("song to MP3") << QByteArray("/tune.mp3") << "song.mp3" << 1;
        QTest::newRow("sound merged into a video") << QByteArray("/silent.mp4;/tune.mp3") << "clip.mp4;clip.mp4.mp3"
                                                   << 2;
    }

    // The body is announced as audio/mpeg, so the type gives no hint of the playlist. In the
    // second case a real video is downloaded along with it, and that file must be removed as well
    // when the merge is refused.
    void playlistBodyIsNoSong()
    {
        QFETCH(QByteArray, links);
        QFETCH(QString, targets);
        QFETCH(int, kinds);
        serve("/silent.mp4", "silent.mp4", "video/mp4");
        serve("/other.mp3", "song.mp3", "audio/mpeg");
        const QByteArray playlist = hlsPlaylist({m_media.filePath("private.mp3"), QString::fromUtf8(url("/other.mp3"))});
        m_run->server.route("GET", "/tune.mp3", HttpResponse::text(200, playlist, "audio/mpeg"));
        QByteArray link;
        // Puts the server address before each route and keeps the separator:
        // "/silent.mp4;/tune.mp3" becomes two full links joined by ";".
        for (const QByteArray &route : links.split(';'))
            link += (link.isEmpty() ? "" : ";") + url(QString::fromUtf8(route));
        QStringList paths;
        for (const QString &target : targets.split(';'))
            paths << path(target);

        const int id = download(link, paths.join(';'), kinds, 128);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Done) || rec().has(id, QuarrioEvent::State), kWait);
        QVERIFY(!rec().has(id, QuarrioEvent::Done));
        QCOMPARE(rec().first(id, QuarrioEvent::State).a, 64LL);
        // The second to last event is the Begin with 75, so the conversion stage was announced
        // before the failure came.
        QCOMPARE(rec().events(id).at(rec().events(id).size() - 2).kind, QuarrioEvent::Begin);
        QCOMPARE(rec().events(id).at(rec().events(id).size() - 2).a, 75LL);
        QCOMPARE(m_run->server.requestCount("/tune.mp3"), 1);
        // The second address in the playlist was never requested, which shows that the playlist
        // was not followed.
        QCOMPARE(m_run->server.requestCount("/other.mp3"), 0);
        QCOMPARE(QDir(m_run->dir.path()).entryList(QDir::Files), QStringList());
    }

    void subtitlesBecomeLyrics_data()
    {
        QTest::addColumn<QByteArray>("subtitles");
        QTest::newRow("WebVTT") << kVtt;
        QTest::newRow("SubRip") << kSrt;
    }

    // The target's extension decides. A .lrc target has the subtitles rewritten as lyrics, and the
    // Lyrics event with the file's path comes just before Done. With a .vtt target the bytes stay
    // as received, even when the body is SubRip.
    void subtitlesBecomeLyrics()
    {
        QFETCH(QByteArray, subtitles);
        m_run->server.route("GET", "/subs", HttpResponse::text(200, subtitles, "text/plain"));
        const QString target = path("{1234}.lrc");
        const int id = download(url("/subs"), target, 0, 0);
        verifyDone(id);
        const QList<QuarrioEvent> events = rec().events(id);
        QCOMPARE(events.at(events.size() - 2).kind, QuarrioEvent::Lyrics);
        QCOMPARE(QString::fromLocal8Bit(events.at(events.size() - 2).text), target);
        QCOMPARE(readFile(target), kLrc);

        // A WebVTT target keeps the subtitles as they came.
        const QString vtt = path("{5678}.vtt");
        const int plain = download(url("/subs"), vtt, 0, 0);
        verifyDone(plain);
        QVERIFY(!rec().has(plain, QuarrioEvent::Lyrics));
        QCOMPARE(readFile(vtt), subtitles);
    }

    // The lyrics are written beside the subtitles with the extension changed. A file without cues
    // also ends in a Lyrics event, but with an empty text and no file, so callers must check the
    // text and not just the event.
    void localSubtitlesToLyrics()
    {
        QVERIFY(writeFile(path("movie.srt"), kSrt));
        const int id = m_run->lib.f.convertSubtitleToLyrics(path("movie.srt").toLocal8Bit().constData());
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Lyrics), kWait);
        QCOMPARE(QString::fromLocal8Bit(rec().first(id, QuarrioEvent::Lyrics).text), path("movie.lrc"));
        QCOMPARE(readFile(path("movie.lrc")), kLrc);

        QVERIFY(writeFile(path("empty.srt"), "no cues here"));
        const int failed = m_run->lib.f.convertSubtitleToLyrics(path("empty.srt").toLocal8Bit().constData());
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(failed, QuarrioEvent::Lyrics), kWait);
        QCOMPARE(rec().first(failed, QuarrioEvent::Lyrics).text, QByteArray());
        QVERIFY(!QFile::exists(path("empty.lrc")));
    }

    // The MP3 is placed beside the video, which is kept. Failure is reported by the same event
    // with an empty path, as for the video without sound.
    void videoToMp3()
    {
        QVERIFY(QFile::copy(m_media.filePath("clip.mp4"), path("clip.mp4")));
        const int id = m_run->lib.f.convertVideoToMp3(192, path("clip.mp4").toLocal8Bit().constData(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Mp3), kWait);
        QCOMPARE(QString::fromLocal8Bit(rec().first(id, QuarrioEvent::Mp3).text), path("clip.mp3"));
        QVERIFY(isMp3(readFile(path("clip.mp3"))));
        QVERIFY(QFile::exists(path("clip.mp4")));

        const int silent = m_run->lib.f.convertVideoToMp3(128, m_media.filePath("silent.mp4").toLocal8Bit().constData(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(silent, QuarrioEvent::Mp3), kWait);
        QCOMPARE(rec().first(silent, QuarrioEvent::Mp3).text, QByteArray());
    }

    // ffmpeg reads the whole of a file it converts or tags, and inflates a
    // compressed movie box wherever it meets one: a file holding one's
    // signature anywhere, however far behind what the probe reads (here in
    // a "free" atom behind the movie, across a megabyte boundary), is never
    // handed to it. The same file without it converts.
    void compressedMovieAnywhereIsNeverHandedToFfmpeg_data()
    {
        QTest::addColumn<bool>("signature");
        QTest::newRow("signature deep in the file") << true;
        QTest::newRow("one byte of it different") << false;
    }

    void compressedMovieAnywhereIsNeverHandedToFfmpeg()
    {
        QFETCH(bool, signature);
        QByteArray bytes = readFile(m_media.filePath("clip.mp4"));
        // The mark begins 6 bytes before the first megabyte ends, at 1048570. It is 16 bytes long,
        // so it runs to 1048586 and a search done in blocks of that size would see it only in two
        // parts.
        const int at = (1 << 20) - 6;
        // The movie plus the 8-byte header of the added atom must end before that position, or the
        // mark would overwrite them.
        QVERIFY(!bytes.isEmpty() && bytes.size() + 8 < at);
        // Fills the file up to 64 bytes past the start of the mark. The first four bytes hold the
        // atom's length in big-endian order and the next four its name, so the atom is well formed
        // and the movie before it stays playable.
        QByteArray free(at + 64 - bytes.size(), '\0');
        qToBigEndian<quint32>(quint32(free.size()), free.data());
        free.replace(4, 4, "free");
        const QByteArray mark = QByteArray("dcomzlib") + QByteArray::fromHex("10000000") + (signature ? "cmvd" : "cmve");
        free.replace(at - bytes.size(), mark.size(), mark);
        bytes += free;
        const QString clip = path("packed.mp4");
        QVERIFY(writeFile(clip, bytes));

        const int id = m_run->lib.f.convertVideoToMp3(128, clip.toLocal8Bit().constData(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rec().has(id, QuarrioEvent::Mp3), kWait);
        // Both rows run the same steps: an empty path is expected exactly when the signature is
        // there, so the other row proves that the added atom alone is no reason to refuse.
        QCOMPARE(rec().first(id, QuarrioEvent::Mp3).text.isEmpty(), signature);
        QCOMPARE(QFile::exists(path("packed.mp3")), !signature);
        const int tagged = m_run->lib.f.setMediaMetadatas(clip.toUtf8().constData(), R"({"title":"Packed"})");
        QCOMPARE(tagged, signature ? 0 : 1);
        // Refused tagging must leave the file untouched. In the other row the tags are written, so
        // the bytes are not compared.
        if (signature)
            QCOMPARE(readFile(clip), bytes);
        const QStringList expected = signature ? QStringList{"packed.mp4"} : QStringList{"packed.mp3", "packed.mp4"};
        QCOMPARE(QDir(m_run->dir.path()).entryList(QDir::Files), expected);
    }

    // Tagging must change the tags and nothing else, so the length, the permissions and the
    // folder's contents are checked too.
    void tagsAreWritten()
    {
        const QString song = path("tagged.mp3");
        QVERIFY(QFile::copy(m_media.filePath("song.mp3"), song));
        // Group read without group write is set explicitly, so a rewritten file that merely took
        // default permissions would be likely to show a difference.
        QFile::setPermissions(song, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        const QByteArray meta = R"({"title":"Nuevo t\u00edtulo","artist":"Ana","album":"Uno","track":"7"})";
        // This call is given the path in UTF-8, while getMediaDuration below is given it in the
        // local 8-bit encoding.
        QCOMPARE(m_run->lib.f.setMediaMetadatas(song.toUtf8().constData(), meta.constData()), 1);
        const QString info = describe(song);
        QVERIFY2(info.contains(QString::fromUtf8("title=Nuevo t\xc3\xadtulo")), qPrintable(info));
        QVERIFY(info.contains("artist=Ana"));
        QVERIFY(info.contains("album=Uno"));
        QCOMPARE(m_run->lib.f.getMediaDuration(song.toLocal8Bit().constData()), 2);
        const QFileDevice::Permissions modeBits(0x7077);  // owner, group and others; not the "user" view
        QCOMPARE(QFile::permissions(song) & modeBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QCOMPARE(QDir(m_run->dir.path()).entryList(QDir::Files), QStringList({"tagged.mp3"}));

        // Nothing to write, or nothing to write into: the file stays.
        const QByteArray before = readFile(song);
        // Unreadable JSON, a missing file and null pointers all return 0, and the earlier tags
        // survive byte for byte.
        QCOMPARE(m_run->lib.f.setMediaMetadatas(song.toUtf8().constData(), "not json"), 0);
        QCOMPARE(m_run->lib.f.setMediaMetadatas(path("missing.mp3").toUtf8().constData(), meta.constData()), 0);
        QCOMPARE(m_run->lib.f.setMediaMetadatas(nullptr, nullptr), 0);
        QCOMPARE(readFile(song), before);
    }
};

SONGVANE_TEST_MAIN(TestQuarrioConvert)
#include "tst_quarrioconvert.moc"
