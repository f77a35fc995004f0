// The tag writer: real writes of real files read back with TagLib, the
// lyric file beside the audio file (written before the audio file that
// names it), the settings, and that no failure ever costs the user the audio
// file. (What a write keeps of the file is
// tst_id3taskuserdata's.)
#include "core/Config.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Task.h"
#include "lyrics/LyricTextFormats.h"
#include "lyrics/RecordLyrics.h"
#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/LyricsFrames.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/ID3TaskFixture.h"
#include "tests/lyrics/OwnLyricsFrame.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargeGif.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <asffile.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

#include <unistd.h>

#include <memory>
#include <new>

namespace {

const QString kSynced = QStringLiteral("[00:01.00]Première ligne\n[00:02.50]第二行 \"quoted\"");
const QString kPlain = QStringLiteral("Première ligne\n第二行 \"quoted\"");
const QByteArray kBom("\xEF\xBB\xBF");

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QStringList cacheEntries()
{
    return QDir(cacheFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

QString titleOf(const QString &flac)
{
    TagLib::FLAC::File file(QFile::encodeName(flac).constData(), false);
    return file.isValid() && file.xiphComment() ? QString::fromStdWString(file.xiphComment()->title().toWString())
                                                : QString();
}

QString pathTagOf(const QString &audio)
{
    const QByteArray name = QFile::encodeName(audio);
    if (audio.endsWith(QLatin1String(".mp3"))) {
        TagLib::MPEG::File file(name.constData(), false);
        auto *frame = file.hasID3v2Tag() ? TagLib::ID3v2::UserTextIdentificationFrame::find(file.ID3v2Tag(), "PATH")
                                         : nullptr;
        return frame ? QString::fromStdWString(frame->fieldList().back().toWString()) : QString();
    }
    TagLib::FLAC::File file(name.constData(), false);
    const TagLib::StringList values =
        file.isValid() && file.xiphComment() ? file.xiphComment()->fieldListMap()["PATH"] : TagLib::StringList();
    return values.size() == 1 ? QString::fromStdWString(values.front().toWString()) : QString();
}

QString text(const TagLib::String &value)
{
    return QString::fromStdWString(value.toWString());
}

QString realFfmpeg()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
}

// An MD5 of the decoded audio, as the real ffmpeg decodes it.
QByteArray decodedAudioHash(const QString &path)
{
    QProcess process;
    process.start(realFfmpeg(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                 QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                                 QStringLiteral("md5"), QStringLiteral("-")});
    process.waitForFinished(30000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// The title of the file read by the TagLib reader of the container it
// holds ("mp3", "flac", "m4a", "wma"), whatever its name.
QString titleAs(const QString &container, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<TagLib::File> file;
    if (container == QLatin1String("mp3"))
        file.reset(new TagLib::MPEG::File(name.constData(), false));
    else if (container == QLatin1String("flac"))
        file.reset(new TagLib::FLAC::File(name.constData(), false));
    else if (container == QLatin1String("m4a"))
        file.reset(new TagLib::MP4::File(name.constData(), false));
    else
        file.reset(new TagLib::ASF::File(name.constData(), false));
    return file->isValid() && file->tag() ? text(file->tag()->title()) : QString();
}

AudioFixture::Format formatOf(const QString &suffix)
{
    const QString lower = suffix.toLower();
    return lower == QLatin1String("flac") ? AudioFixture::Flac
        : lower == QLatin1String("m4a")   ? AudioFixture::M4a
        : lower == QLatin1String("wma")   ? AudioFixture::Wma
                                          : AudioFixture::Mp3;
}

} // namespace

Q_DECLARE_METATYPE(AudioFixture::Format)

class TestID3Task : public QObject, private ID3TaskFixture
{
    Q_OBJECT

private:
    void setSetting(const char *key, const QString &value)
    {
        Config::Instance()->setConfigKeyValue(QLatin1String(key), value);
    }

    ID3Info record(const QString &audio)
    {
        ID3Info info;
        info.id = m_nextId++;
        info.path = audio;
        info.title = QStringLiteral("A");
        info.album = QStringLiteral("B");
        info.syncedLyrics = kSynced;
        info.plainLyrics = kPlain;
        return info;
    }

    ID3Info stored(int id)
    {
        const ID3Info *info = store()->getID3Item(id);
        return info ? *info : ID3Info();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(realFfmpeg()).isExecutable());
    }

    void init()
    {
        freshFolderAndSettings();
        QDir().mkpath(cacheFolder());
    }

    void cleanup()
    {
        store()->clearAll();
        // Every write, good or failed, leaves the cache folder as it was and
        // no working copy beside the song.
        QCOMPARE(cacheEntries(), QStringList());
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral(".songvane-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void lyricPaths_data()
    {
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        QTest::newRow("FLAC, Srt") << "/m/Song.FLAC" << "Srt" << "/m/Song.srt";
        QTest::newRow("mp3, Lrc") << "/m/song.mp3" << "Lrc" << "/m/song.lrc";
        QTest::newRow("wma") << "/m/a.wma" << "Lrc" << "/m/a.lrc";
        QTest::newRow("wma, Txt") << "/m/a.wma" << "Txt" << "/m/a.txt";
        QTest::newRow("dots in the folder, no suffix") << "/m/v1.0/song" << "Lrc" << "/m/v1.0/song.lrc";
        QTest::newRow("only the last suffix") << "/m/a.b.m4a" << "Txt" << "/m/a.b.txt";
        // The setting's key also holds the download client's media format.
        QTest::newRow("a media format is no lyric format") << "/m/a.flac" << "mp3" << "/m/a.lrc";
        QTest::newRow("never the audio file itself") << "/m/a.lrc" << "Lrc" << "";
        QTest::newRow("not even in another letter case") << "/m/a.LRC" << "Lrc" << "";
    }

    void lyricPaths()
    {
        QFETCH(QString, audio);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(ID3Task::lyricFilePath(audio, format), expected);
    }

    void realMp3()
    {
        const QString audio = path(QStringLiteral("Été song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3)
                    .tag(QStringLiteral("title"), QStringLiteral("Old"))
                    .tag(QStringLiteral("artist"), QStringLiteral("Old artist"))
                    .tag(QStringLiteral("album"), QStringLiteral("Old album"))
                    .attachedCover(AudioFixture::picture("JPEG"))
                    .writeTo(audio));
        QVERIFY(QFile::setPermissions(audio, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QFile::Permissions permissions = QFile::permissions(audio);
        ID3Info info = record(audio);
        info.localCover = path(QStringLiteral("cover.png"));
        QVERIFY(writeWholeFile(info.localCover, AudioFixture::picture("PNG", QSize(40, 40), Qt::green)));

        QCOMPARE(write(info), 0);

        const QString lrc = path(QStringLiteral("Été song.lrc"));
        TagLib::MPEG::File file(QFile::encodeName(audio).constData());
        QVERIFY(file.isValid() && file.hasID3v2Tag());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QCOMPARE(text(tag->title()), QStringLiteral("A"));
        QCOMPARE(text(tag->album()), QStringLiteral("B"));
        QCOMPARE(text(tag->artist()), QStringLiteral("Old artist")); // not set by this write: kept
        auto *pathFrame = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, "PATH");
        QVERIFY(pathFrame);
        QCOMPARE(text(pathFrame->fieldList().back()), lrc);
        const TagLib::ID3v2::FrameList lyrics = tag->frameList("USLT");
        QCOMPARE(int(lyrics.size()), 1);
        QCOMPARE(text(dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(lyrics.front())->text()), kSynced);
        const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");
        QCOMPARE(int(pictures.size()), 1);
        QCOMPARE(dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures.front())->mimeType(),
                 TagLib::String("image/png"));
        QVERIFY(file.audioProperties() && file.audioProperties()->lengthInMilliseconds() > 900);
        QCOMPARE(QFile::permissions(audio), permissions);
        QCOMPARE(readWholeFile(lrc), kBom + kSynced.toUtf8());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3); // audio, cover, lyric file
    }

    void realFlac()
    {
        const QString audio = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("LYRICS"), QStringLiteral("old")).writeTo(audio));
        const QByteArray audioBefore = AudioFixture::audioStreamHash(audio);
        QVERIFY(!audioBefore.isEmpty());
        ID3Info info = record(audio);
        info.trackMin = QStringLiteral("3");
        info.trackMax = QStringLiteral("12");

        QCOMPARE(write(info), 0);

        TagLib::FLAC::File file(QFile::encodeName(audio).constData());
        QVERIFY(file.isValid() && file.xiphComment());
        const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
        QCOMPARE(int(fields["LYRICS"].size()), 1);
        QCOMPARE(text(fields["LYRICS"].front()), kSynced);
        QCOMPARE(text(fields["PATH"].front()), path(QStringLiteral("song.lrc")));
        QCOMPARE(text(fields["TITLE"].front()), QStringLiteral("A"));
        QCOMPARE(AudioFixture::audioStreamHash(audio), audioBefore);
        QCOMPARE(readWholeFile(path(QStringLiteral("song.lrc"))), kBom + kSynced.toUtf8());
    }

    // M4A and WMA files get no lyrics inside; their audio is copied, not
    // encoded again, with a cover or without.
    void realM4aAndWma_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("withCover");
        QTest::newRow("m4a") << "m4a" << false;
        QTest::newRow("m4a with cover") << "m4a" << true;
        QTest::newRow("wma") << "wma" << false;
        QTest::newRow("wma with cover") << "wma" << true;
    }

    void realM4aAndWma()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, withCover);
        const QString audio = path(QStringLiteral("song.") + suffix);
        QVERIFY(AudioFixture(formatOf(suffix)).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        const QByteArray audioBefore = AudioFixture::audioStreamHash(audio);
        QVERIFY(!audioBefore.isEmpty());
        setSetting("settings_download_format", QStringLiteral("Txt"));
        ID3Info info = record(audio);
        if (withCover) {
            info.localCover = path(QStringLiteral("cover.jpg"));
            QVERIFY(writeWholeFile(info.localCover, AudioFixture::picture("JPEG")));
        }

        QCOMPARE(write(info), 0);

        QCOMPARE(AudioFixture::audioStreamHash(audio), audioBefore);
        QCOMPARE(readWholeFile(path(QStringLiteral("song.txt"))), kBom + kSynced.toUtf8());
        QCOMPARE(stored(info.id).lyricsPath, path(QStringLiteral("song.txt")));

        // A later import finds the lyric file through the file's "PATH" tag.
        AudioFileParseWork importer;
        QSignalSpy imported(&importer, &AudioFileParseWork::sFileAdded);
        importer.getID3Metadata(audio, 1);
        QCOMPARE(imported.size(), 1);
        std::unique_ptr<ID3Info> reread(imported.first().at(0).value<ID3Info *>());
        QCOMPARE(reread->lyricsPath, path(QStringLiteral("song.txt")));
        QCOMPARE(reread->state, StateHandled);
    }

    // A song named after another container (common among downloaded
    // songs) is written by the writer of the container its bytes hold, or,
    // when no writer has one, refused as it is: its audio decodes as before
    // either way.
    void containerByTheBytes_data()
    {
        QTest::addColumn<QString>("holds"); // what the file is: a fixture's suffix, "wav" or "adts"
        QTest::addColumn<QString>("named"); // its suffix
        QTest::addColumn<bool>("written");
        QTest::newRow("MP4 named .mp3") << "m4a" << "mp3" << true;
        QTest::newRow("FLAC named .mp3") << "flac" << "mp3" << true;
        QTest::newRow("MP3 named .flac") << "mp3" << "flac" << true;
        QTest::newRow("WMA named .m4a") << "wma" << "m4a" << true;
        QTest::newRow("MP3 named .wma") << "mp3" << "wma" << true;
        QTest::newRow("WAV named .mp3") << "wav" << "mp3" << false;
        QTest::newRow("AAC stream named .m4a") << "adts" << "m4a" << false;
        QTest::newRow("WAV named .flac") << "wav" << "flac" << false;
    }

    void containerByTheBytes()
    {
        QFETCH(QString, holds);
        QFETCH(QString, named);
        QFETCH(bool, written);
        const QString audio = path(QStringLiteral("song.") + named);
        if (holds == QLatin1String("wav") || holds == QLatin1String("adts")) {
            QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:duration=1")};
            arguments << (holds == QLatin1String("wav")
                              ? QStringList{QStringLiteral("-f"), QStringLiteral("wav")}
                              : QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                                            QStringLiteral("adts")})
                      << QStringLiteral("-y") << audio;
            QCOMPARE(QProcess::execute(realFfmpeg(), arguments), 0);
        } else {
            QVERIFY(AudioFixture(formatOf(holds)).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        }
        const QByteArray original = readWholeFile(audio);
        const QByteArray decoded = decodedAudioHash(audio);
        QVERIFY(!decoded.isEmpty());
        ID3Info info = record(audio);

        QCOMPARE(write(info), written ? 0 : -1);

        QCOMPARE(decodedAudioHash(audio), decoded);
        if (written) {
            QCOMPARE(titleAs(holds, audio), QStringLiteral("A"));
            QCOMPARE(readWholeFile(path(QStringLiteral("song.lrc"))), kBom + kSynced.toUtf8());
        } else {
            QCOMPARE(readWholeFile(audio), original);
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QFileInfo(audio).fileName()});
        }
    }

    // What the lyric file holds, and which file it is, by the format and the
    // lyrics found; the song's LYRICS comment holds the same text.
    void lyricFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedText");

        const QString srt = convertSyncedLrcToSrt(kSynced);
        QTest::newRow("lrc: synchronised") << "Lrc" << "" << kSynced << kPlain << "s.lrc" << kSynced;
        QTest::newRow("lrc: plain only") << "Lrc" << "" << "" << kPlain << "s.lrc" << kPlain;
        QTest::newRow("txt: synchronised with stamps") << "Txt" << srt << kSynced << kPlain << "s.txt" << kSynced;
        QTest::newRow("txt: plain only") << "Txt" << "" << "" << kPlain << "s.txt" << kPlain;
        QTest::newRow("srt: subtitles") << "Srt" << srt << kSynced << kPlain << "s.srt" << srt;
        QTest::newRow("srt: synchronised converted") << "Srt" << "" << kSynced << kPlain << "s.srt" << srt;
        QTest::newRow("srt: plain only goes to a .lrc") << "Srt" << "" << "" << kPlain << "s.lrc" << kPlain;
        QTest::newRow("a media format writes a .lrc") << "mp4" << "" << kSynced << kPlain << "s.lrc" << kSynced;
        // Lyrics read from a .srt file (or saved as SubRip text in the
        // editor) are written in the format set, never as an empty file.
        QTest::newRow("lrc: subtitles alone become timed lines") << "Lrc" << srt << "" << "" << "s.lrc" << kSynced;
        QTest::newRow("txt: subtitles alone become their lines") << "Txt" << srt << "" << "" << "s.txt" << kPlain;
        QTest::newRow("srt: subtitles alone") << "Srt" << srt << "" << "" << "s.srt" << srt;
    }

    void lyricFiles()
    {
        QFETCH(QString, format);
        QFETCH(QString, srt);
        QFETCH(QString, synced);
        QFETCH(QString, plain);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedText);

        setSetting("settings_download_format", format);
        const QString audio = path(QStringLiteral("s.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).writeTo(audio));
        ID3Info info = record(audio);
        info.srtLyrics = srt;
        info.syncedLyrics = synced;
        info.plainLyrics = plain;

        QCOMPARE(write(info), 0);

        const QString lyricPath = path(expectedName);
        QCOMPARE(readWholeFile(lyricPath), kBom + expectedText.toUtf8());
        QCOMPARE(stored(info.id).lyricsPath, lyricPath);
        QCOMPARE(pathTagOf(audio), lyricPath);
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("s.*")}, QDir::Files).size(), 2);
        TagLib::FLAC::File file(QFile::encodeName(audio).constData(), false);
        QVERIFY(file.isValid() && file.xiphComment());
        const TagLib::StringList lyricsTag = file.xiphComment()->fieldListMap()["LYRICS"];
        QCOMPARE(int(lyricsTag.size()), 1);
        QCOMPARE(text(lyricsTag.front()), expectedText);
    }

    // A lyric file of the user's beside the song is never replaced: only the
    // file the record names (an earlier write's) is written again; otherwise
    // the lyrics take the next free numbered name, which the record and the
    // "PATH" tag then name.
    void usersOwnLyricFilesKept_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("present");  // files beside the song before the write
        QTest::addColumn<QString>("recorded");     // the record's lyricsPath, relative; "" for none
        QTest::addColumn<QString>("expected");     // the lyric file written

        QTest::newRow("notes in song.txt") << "Txt" << QStringList{"song.txt"} << "" << "song(1).txt";
        QTest::newRow("hand-made song.lrc") << "Lrc" << QStringList{"song.lrc"} << "" << "song(1).lrc";
        QTest::newRow("after the highest number")
            << "Lrc" << QStringList{"song.lrc", "song(3).lrc"} << "" << "song(4).lrc";
        QTest::newRow("own file written again") << "Lrc" << QStringList{"song.lrc"} << "song.lrc" << "song.lrc";
        QTest::newRow("own numbered file written again")
            << "Lrc" << QStringList{"song.lrc", "song(1).lrc"} << "song(1).lrc" << "song(1).lrc";
        QTest::newRow("a record naming another folder's file")
            << "Lrc" << QStringList{"song.lrc", "other/song.lrc"} << "other/song.lrc" << "song(1).lrc";
        QTest::newRow("a record naming a file of another name")
            << "Lrc" << QStringList{"song.lrc", "notes.lrc"} << "notes.lrc" << "song(1).lrc";
        QTest::newRow("own file of another format") << "Txt" << QStringList{"song.lrc", "song.txt"} << "song.lrc"
                                                    << "song(1).txt";
        QTest::newRow("nothing there") << "Lrc" << QStringList() << "" << "song.lrc";
    }

    void usersOwnLyricFilesKept()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, present);
        QFETCH(QString, recorded);
        QFETCH(QString, expected);

        setSetting("settings_download_format", format);
        const QString audio = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        QVERIFY(QDir().mkpath(path(QStringLiteral("other"))));
        for (const QString &name : present)
            QVERIFY(writeWholeFile(path(name), "the user's own " + name.toUtf8()));
        ID3Info info = record(audio);
        info.lyricsPath = recorded.isEmpty() ? QString() : path(recorded);

        QCOMPARE(write(info), 0);

        const QString lyricPath = path(expected);
        QCOMPARE(readWholeFile(lyricPath), kBom + kSynced.toUtf8());
        for (const QString &name : present) {
            if (name != expected)
                QCOMPARE(readWholeFile(path(name)), "the user's own " + name.toUtf8());
        }
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        QStringList wanted = present.filter(QRegularExpression(QStringLiteral("^[^/]*$")));
        wanted << QStringLiteral("song.flac") << expected;
        wanted.removeDuplicates();
        files.sort();
        wanted.sort();
        QCOMPARE(files, wanted);
        QCOMPARE(stored(info.id).lyricsPath, lyricPath);
        TagLib::FLAC::File file(QFile::encodeName(audio).constData());
        QVERIFY(file.isValid() && file.xiphComment());
        const TagLib::StringList pathTag = file.xiphComment()->fieldListMap()["PATH"];
        QCOMPARE(int(pathTag.size()), 1);
        QCOMPARE(text(pathTag.front()), lyricPath);
    }

    // Writes of one song one after the other, as Auto Match and the
    // editor's Save make them, in the lyric formats named: every lyric file
    // an earlier write made for the song, in whichever format, is written
    // again as long as it holds what was written, also after the store was
    // cleared and the song imported again (a new run); a file the
    // application did not write, or one changed since, is never replaced.
    //
    // Steps: a lyric format ("Lrc", "Srt") writes lyrics of its own; "edit
    // NAME" changes that file by hand, "link NAME" puts a link to a file
    // elsewhere in its place; "other FORMAT" writes song.mp3 beside it,
    // whose lyric file takes the same name; "import" clears the store and
    // imports the song again.
    void lyricFilesOfEarlierWrites_data()
    {
        QTest::addColumn<QStringList>("present"); // the user's files before the first step
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("holding"); // "NAME=N": the file holds step N's lyrics; "NAME=user"
        QTest::addColumn<QString>("named");       // the file the song's "PATH" tag names in the end

        const QStringList roundTrips{"Lrc", "Srt", "Lrc", "Srt", "Lrc"};
        QTest::newRow("two round trips") << QStringList() << roundTrips
                                         << QStringList{"song.lrc=4", "song.srt=3"} << "song.lrc";
        QTest::newRow("the user's song.lrc beside the song")
            << QStringList{"song.lrc"} << roundTrips << QStringList{"song.lrc=user", "song(1).lrc=4", "song.srt=3"}
            << "song(1).lrc";
        QTest::newRow("the user's song.srt beside the song")
            << QStringList{"song.srt"} << roundTrips << QStringList{"song.lrc=4", "song.srt=user", "song(1).srt=3"}
            << "song.lrc";
        QTest::newRow("imported again in between")
            << QStringList() << QStringList{"Lrc", "Srt", "import", "Lrc", "import", "Srt"}
            << QStringList{"song.lrc=3", "song.srt=5"} << "song.srt";
        QTest::newRow("the earlier file edited by hand since")
            << QStringList() << QStringList{"Lrc", "edit song.lrc", "Srt", "Lrc"}
            << QStringList{"song.lrc=user", "song.srt=2", "song(1).lrc=3"} << "song(1).lrc";
        QTest::newRow("the named file edited by hand since")
            << QStringList() << QStringList{"Lrc", "edit song.lrc", "Lrc"}
            << QStringList{"song.lrc=user", "song(1).lrc=2"} << "song(1).lrc";
        QTest::newRow("a link in the earlier file's place")
            << QStringList() << QStringList{"Lrc", "Srt", "link song.lrc", "Lrc"}
            << QStringList{"song.lrc=link", "song.srt=1", "song(1).lrc=3"} << "song(1).lrc";
        // Its lyric file is the other song's own, not this one's.
        QTest::newRow("another song of the same name")
            << QStringList() << QStringList{"Lrc", "other Lrc", "Srt", "Lrc", "other Lrc"}
            << QStringList{"song.lrc=3", "song.srt=2", "song(1).lrc=4"} << "song.lrc";
    }

    void lyricFilesOfEarlierWrites()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, holding);
        QFETCH(QString, named);

        const QString audio = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        const QString other = path(QStringLiteral("song.mp3"));
        for (const QString &name : present)
            QVERIFY(writeWholeFile(path(name), "the user's own " + name.toUtf8()));
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        QVERIFY(writeWholeFile(path(QStringLiteral("elsewhere/notes.lrc")), "the user's notes"));
        const auto lyricsOf = [](int step) { return QStringLiteral("[00:01.00]lyrics of step %1").arg(step); };

        ID3Info song = record(audio);
        ID3Info otherSong;
        QStringList expectedFiles{QStringLiteral("song.flac")};
        for (int step = 0; step < steps.size(); ++step) {
            const QStringList words = steps.at(step).split(QLatin1Char(' '));
            if (words.first() == QLatin1String("edit")) {
                QVERIFY(writeWholeFile(path(words.last()), "the user's edit"));
                continue;
            }
            if (words.first() == QLatin1String("link")) {
                QVERIFY(QFile::remove(path(words.last())));
                QVERIFY(QFile::link(path(QStringLiteral("elsewhere/notes.lrc")), path(words.last())));
                continue;
            }
            if (words.first() == QLatin1String("import")) {
                store()->clearAll();
                AudioFileParseWork importer;
                QSignalSpy imported(&importer, &AudioFileParseWork::sFileAdded);
                importer.getID3Metadata(audio, 1);
                QCOMPARE(imported.size(), 1);
                std::unique_ptr<ID3Info> fresh(imported.first().at(0).value<ID3Info *>());
                QVERIFY(!fresh->lyricsPath.isEmpty());
                song = *fresh;
                song.id = m_nextId++;
                continue;
            }
            const bool isOther = words.first() == QLatin1String("other");
            if (isOther && otherSong.id < 0) {
                QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(other));
                otherSong = record(other);
                expectedFiles << QStringLiteral("song.mp3");
            }
            ID3Info &written = isOther ? otherSong : song;
            // The store's record as the workspace hands it to the writer:
            // with the lyric file the last write recorded.
            const ID3Info *storedRecord = store()->getID3Item(written.id);
            const bool inTheStore = storedRecord != nullptr;
            if (inTheStore)
                written = *storedRecord;
            written.syncedLyrics = lyricsOf(step);
            written.plainLyrics.clear();
            written.srtLyrics.clear();
            setSetting("settings_download_format", words.last());
            QCOMPARE(write(written, !inTheStore), 0);
        }

        for (const QString &expected : holding) {
            const QString name = expected.section(QLatin1Char('='), 0, 0);
            const QString what = expected.section(QLatin1Char('='), 1);
            expectedFiles << name;
            const QString file = path(name);
            if (what == QLatin1String("link")) {
                QVERIFY2(QFileInfo(file).isSymLink(), qPrintable(name));
                continue;
            }
            QVERIFY2(!QFileInfo(file).isSymLink(), qPrintable(name));
            if (what == QLatin1String("user")) {
                QVERIFY2(readWholeFile(file).startsWith("the user's"), qPrintable(name));
                if (present.contains(name))
                    QCOMPARE(readWholeFile(file), "the user's own " + name.toUtf8());
                continue;
            }
            const QString lyrics = lyricsOf(what.toInt());
            const QString text = name.endsWith(QLatin1String(".srt")) ? convertSyncedLrcToSrt(lyrics) : lyrics;
            QVERIFY2(readWholeFile(file) == kBom + text.toUtf8(),
                     qPrintable(name + QStringLiteral(": ") + QString::fromUtf8(readWholeFile(file))));
        }
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files | QDir::System);
        files.sort();
        expectedFiles.sort();
        QCOMPARE(files, expectedFiles);
        QCOMPARE(readWholeFile(path(QStringLiteral("elsewhere/notes.lrc"))), QByteArray("the user's notes"));
        QCOMPARE(pathTagOf(audio), path(named));
        QCOMPARE(stored(song.id).lyricsPath, path(named));
    }

    void settings_data()
    {
        QTest::addColumn<QString>("saveLocal");
        QTest::addColumn<QString>("saveTag");
        QTest::addColumn<int>("searchKind");
        QTest::addColumn<bool>("pathRecorded");
        QTest::addColumn<bool>("lyricFile");
        QTest::addColumn<bool>("lyricsInTag");

        QTest::newRow("defaults") << "" << "" << int(SearchKindNone) << true << true << true;
        QTest::newRow("no lyric file") << "no" << "" << int(SearchKindEditorSave) << true << false << true;
        QTest::newRow("no lyrics tag") << "" << "no" << int(SearchKindNone) << true << true << false;
        // The tags alone: the song keeps naming the lyric file it named, and
        // keeps its lyrics frame, until the match's own write.
        QTest::newRow("match after the write") << "" << "" << int(SearchKindMatchAfterWrite) << false << false << false;
    }

    void settings()
    {
        QFETCH(QString, saveLocal);
        QFETCH(QString, saveTag);
        QFETCH(int, searchKind);
        QFETCH(bool, pathRecorded);
        QFETCH(bool, lyricFile);
        QFETCH(bool, lyricsInTag);

        setSetting("save_lyrics_local", saveLocal);
        setSetting("save_lyrics_tag", saveTag);
        const QString audio = path(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        ID3Info info = record(audio);
        info.searchKind = searchKind;
        info.lyricsPath = QStringLiteral("/earlier/song.lrc");

        QCOMPARE(write(info), 0);

        const QString lrc = path(QStringLiteral("song.lrc"));
        // The tag names the lyric file unless a match follows the write.
        QCOMPARE(pathTagOf(audio), searchKind == SearchKindMatchAfterWrite ? QString() : lrc);
        QCOMPARE(stored(info.id).lyricsPath, pathRecorded ? lrc : QStringLiteral("/earlier/song.lrc"));
        QCOMPARE(QFile::exists(lrc), lyricFile);
        TagLib::MPEG::File file(QFile::encodeName(audio).constData());
        QVERIFY(file.isValid());
        QCOMPARE(file.hasID3v2Tag() && file.ID3v2Tag()->frameList("USLT").size() == 1, lyricsInTag);
    }

    // Where a write kept the lyrics, as it reports them, by the song's
    // format and the two settings; and what a new import of the song finds:
    // the lyric file, else the lyrics the write kept in the song's lyrics
    // frame, else none (the song is without lyrics again). The "PATH" tag
    // names the lyric file whatever the settings.
    void lyricsKept_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QString>("saveLocal");
        QTest::addColumn<QString>("saveTag");
        QTest::addColumn<int>("kept");

        const int file = LyricsKeptInFile;
        const int song = LyricsKeptInSong | LyricsFrameInSong;
        for (const AudioFixture::Format format : {AudioFixture::Mp3, AudioFixture::Flac}) {
            const QString name = AudioFixture::suffix(format);
            QTest::newRow(qPrintable(name + ", both settings")) << format << "" << "" << (file | song);
            QTest::newRow(qPrintable(name + ", no lyric file")) << format << "no" << "" << song;
            QTest::newRow(qPrintable(name + ", no lyrics tag")) << format << "" << "no" << (file | LyricsFrameInSong);
            QTest::newRow(qPrintable(name + ", neither")) << format << "no" << "no" << int(LyricsFrameInSong);
        }
        for (const AudioFixture::Format format : {AudioFixture::M4a, AudioFixture::Wma}) {
            const QString name = AudioFixture::suffix(format);
            QTest::newRow(qPrintable(name + ", both settings")) << format << "" << "" << file;
            QTest::newRow(qPrintable(name + ", no lyric file")) << format << "no" << "" << int(LyricsKeptNowhere);
            QTest::newRow(qPrintable(name + ", no lyrics tag")) << format << "" << "no" << file;
            QTest::newRow(qPrintable(name + ", neither")) << format << "no" << "no" << int(LyricsKeptNowhere);
        }
    }

    void lyricsKept()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QString, saveLocal);
        QFETCH(QString, saveTag);
        QFETCH(int, kept);

        setSetting("save_lyrics_local", saveLocal);
        setSetting("save_lyrics_tag", saveTag);
        const QString audio = path(QStringLiteral("song.") + AudioFixture::suffix(format));
        QVERIFY(AudioFixture(format).writeTo(audio));
        const ID3Info info = record(audio);
        int reported = -1;

        QCOMPARE(write(info, true, &reported), 0);

        QCOMPARE(reported, kept);
        QCOMPARE(lyricsKeptNowhere(reported), !(kept & (LyricsKeptInFile | LyricsKeptInSong)));
        const QString lrc = path(QStringLiteral("song.lrc"));
        QCOMPARE(QFile::exists(lrc), bool(kept & LyricsKeptInFile));
        // A song whose lyrics are kept in no place is one to match again.
        QCOMPARE(stored(info.id).lyricsPath, lyricsKeptNowhere(kept) ? QString() : lrc);
        const song_reading::Outcome read = song_reading::read(audio);
        QCOMPARE(int(read.status), int(song_reading::Status::Read));
        const ImportedValues values = WrittenTagsCheck::valuesOf(read.reading);
        QCOMPARE(values.lyricPath, lrc);
        QCOMPARE(songsLyricsFrame(audio, values), kept & LyricsKeptInSong ? kSynced : QString());

        const ID3Info again = imported(audio);
        const bool found = kept & (LyricsKeptInFile | LyricsKeptInSong);
        QCOMPARE(again.state, found ? StateHandled : StateMissing);
        QCOMPARE(again.lyricsPath, found ? lrc : QString());
        QCOMPARE(again.syncedLyrics, found ? kSynced : QString());
        QCOMPARE(again.plainLyrics, found ? kPlain : QString());
        QCOMPARE(again.srtLyrics, QString());
    }

    // The lyrics a song's frame holds are taken by the import where no
    // lyric file of the song is there, whatever its "PATH" tag names (the
    // song moved, or its tags came from anywhere), and only whole: in the
    // form they have (SubRip cues as such), never a value the reading may
    // have cut. The record names a lyric file only where the tag names one
    // beside the song, after it.
    void lyricsFrameOnImport_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("taken");

        QTest::newRow("mp3, SubRip cues") << AudioFixture::Mp3 << "srt" << true;
        QTest::newRow("flac, SubRip cues") << AudioFixture::Flac << "srt" << true;
        QTest::newRow("mp3, lines without times") << AudioFixture::Mp3 << "plain" << true;
        QTest::newRow("flac, lines in a .txt name") << AudioFixture::Flac << "txt" << true;
        QTest::newRow("mp3, song moved to another folder") << AudioFixture::Mp3 << "moved" << true;
        QTest::newRow("flac, song renamed") << AudioFixture::Flac << "renamed" << true;
        QTest::newRow("mp3, longer than the reading keeps") << AudioFixture::Mp3 << "long" << false;
        QTest::newRow("flac, longer than the reading keeps") << AudioFixture::Flac << "long" << false;
    }

    void lyricsFrameOnImport()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QString, how);
        QFETCH(bool, taken);

        setSetting("save_lyrics_local", QStringLiteral("no"));
        const QString suffix = AudioFixture::suffix(format);
        QString audio = path(QStringLiteral("song.") + suffix);
        QVERIFY(AudioFixture(format).writeTo(audio));
        ID3Info info = record(audio);
        if (how == QLatin1String("srt")) {
            setSetting("settings_download_format", QStringLiteral("Srt"));
        } else if (how == QLatin1String("plain") || how == QLatin1String("txt")) {
            info.syncedLyrics.clear();
            if (how == QLatin1String("txt"))
                setSetting("settings_download_format", QStringLiteral("Txt"));
        } else if (how == QLatin1String("long")) {
            // Well below the lyric file's bound, beyond the tag value's.
            const QString line = QStringLiteral("[00:01.00]") + QString(60, QChar(0x00E9)) + QLatin1Char('\n');
            info.syncedLyrics = line.repeated(SongFileReading::kMaxTagValueBytes / (line.size() + 60) + 1);
            info.plainLyrics = withoutLrcStamps(info.syncedLyrics);
        }
        int kept = -1;
        QCOMPARE(write(info, true, &kept), 0);
        // Lyrics a new import cannot read whole are not told kept in the song.
        QCOMPARE(kept, how == QLatin1String("long") ? int(LyricsKeptNowhere) : int(LyricsKeptInSong | LyricsFrameInSong));
        if (how == QLatin1String("moved") || how == QLatin1String("renamed")) {
            const QString elsewhere = how == QLatin1String("moved")
                ? path(QStringLiteral("moved/song.") + suffix)
                : path(QStringLiteral("other.") + suffix);
            QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
            QVERIFY(QFile::rename(audio, elsewhere));
            audio = elsewhere;
        }
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        QCOMPARE(files.size(), how == QLatin1String("moved") ? 0 : 1);

        const ID3Info again = imported(audio);

        QCOMPARE(again.state, taken ? StateHandled : StateMissing);
        QCOMPARE(again.lyricsInSong, taken);
        const bool namedBeside = how != QLatin1String("moved") && how != QLatin1String("renamed");
        QCOMPARE(again.lyricsPath, taken && namedBeside ? pathTagOf(audio) : QString());
        if (!taken) {
            QCOMPARE(again.plainLyrics + again.syncedLyrics + again.srtLyrics, QString());
        } else if (how == QLatin1String("srt")) {
            QCOMPARE(again.srtLyrics, convertSyncedLrcToSrt(kSynced));
            QCOMPARE(again.syncedLyrics + again.plainLyrics, QString());
        } else if (how == QLatin1String("plain") || how == QLatin1String("txt")) {
            QCOMPARE(again.plainLyrics, kPlain);
            QCOMPARE(again.syncedLyrics + again.srtLyrics, QString());
        } else {
            QCOMPARE(again.syncedLyrics, kSynced);
            QCOMPARE(again.plainLyrics, kPlain);
            QCOMPARE(again.srtLyrics, QString());
        }
    }

    // Two writes of a song, as the editor's Save makes them, each after the
    // song was imported afresh (a new run), under any two settings of the
    // lyric files and the lyrics tags, from what the song and its folder
    // held before: what a write reports kept is what the next import shows,
    // and a write that kept nothing leaves the import showing what it did.
    // The song's lyric file and its lyrics frame never disagree where the
    // import would read the file: with lyric files off, the song's own lyric
    // file that is there takes the lyrics the frame takes. Files of the
    // user's and of another song beside it keep their bytes and are never
    // named by the song; with lyrics tags off the frame stays as it was.
    void lyricsFoundAgain_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QString>("prior");
        QTest::addColumn<int>("first");  // the settings of the first write: 1 lyric files, 2 lyrics tags
        QTest::addColumn<int>("second"); // those of the second

        const auto settings = [](int value) {
            return value == 3 ? QStringLiteral("both") : value == 1 ? QStringLiteral("files")
                : value == 2 ? QStringLiteral("tags") : QStringLiteral("neither");
        };
        for (const AudioFixture::Format format :
             {AudioFixture::Mp3, AudioFixture::Flac, AudioFixture::M4a, AudioFixture::Wma}) {
            QStringList priors{QStringLiteral("nothing"), QStringLiteral("user's file")};
            if (format == AudioFixture::Mp3 || format == AudioFixture::Flac)
                priors << QStringLiteral("another song's file") << QStringLiteral("own frame");
            if (format == AudioFixture::Mp3)
                priors << QStringLiteral("converted lyrics text frames");
            for (const QString &prior : qAsConst(priors)) {
                for (int first = 0; first < 4; ++first) {
                    for (int second = 0; second < 4; ++second) {
                        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3 then %4")
                                                     .arg(AudioFixture::suffix(format), prior, settings(first),
                                                          settings(second))))
                            << format << prior << first << second;
                    }
                }
            }
        }
    }

    void lyricsFoundAgain()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QString, prior);
        QFETCH(int, first);
        QFETCH(int, second);

        const QString suffix = AudioFixture::suffix(format);
        const QString audio = path(QStringLiteral("song.") + suffix);
        AudioFixture fixture(format);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old"));
        // What FFmpeg makes of a FLAC's LYRICS comment and of an MP3's USLT
        // frame when it converts the song: TXXX frames so described.
        if (prior == QLatin1String("converted lyrics text frames")) {
            fixture.tag(QStringLiteral("LYRICS"), QStringLiteral("[00:01.00]converted from a FLAC"));
            fixture.tag(QStringLiteral("lyrics-eng"), QStringLiteral("[00:01.00]converted from an MP3"));
        }
        QVERIFY(fixture.writeTo(audio));
        const QString lrc = path(QStringLiteral("song.lrc"));
        const QByteArray usersFile = "the user's own lyrics";
        if (prior == QLatin1String("user's file"))
            QVERIFY(writeWholeFile(lrc, usersFile));
        const QString ownWords = QStringLiteral("My own words\nas another tagger kept them");
        if (prior == QLatin1String("own frame"))
            QVERIFY(addOwnLyricsFrame(audio, ownWords));
        // The other song of the name, with its lyric file.
        const QString other = path(format == AudioFixture::Mp3 ? QStringLiteral("song.flac") : QStringLiteral("song.mp3"));
        const QString otherLyrics = QStringLiteral("[00:01.00]the other song's line");
        if (prior == QLatin1String("another song's file")) {
            QVERIFY(AudioFixture(format == AudioFixture::Mp3 ? AudioFixture::Flac : AudioFixture::Mp3).writeTo(other));
            setSetting("save_lyrics_local", QString());
            setSetting("save_lyrics_tag", QString());
            ID3Info info = record(other);
            info.syncedLyrics = otherLyrics;
            info.plainLyrics = withoutLrcStamps(otherLyrics);
            QCOMPARE(write(info), 0);
            QCOMPARE(imported(other).syncedLyrics, otherLyrics);
            store()->clearAll();
        }
        const QByteArray otherFile = readWholeFile(lrc);

        // Before any write: the song's own frame is its lyrics, no other
        // tag is.
        ID3Info shown = imported(audio);
        QCOMPARE(shown.state, prior == QLatin1String("own frame") ? StateHandled : StateMissing);
        QCOMPARE(recordLyrics(shown, LyricsForm::Editable),
                 prior == QLatin1String("own frame") ? ownWords : QString());

        const bool frameKept = format == AudioFixture::Mp3 || format == AudioFixture::Flac;
        bool fileWritten = false; // a lyric file of the song is there
        for (int step = 1; step <= 2; ++step) {
            const int settings = step == 1 ? first : second;
            const bool files = settings & 1;
            const bool tags = settings & 2;
            setSetting("save_lyrics_local", files ? QString() : QStringLiteral("no"));
            setSetting("save_lyrics_tag", tags ? QString() : QStringLiteral("no"));
            const QString edit = QStringLiteral("[00:01.00]edit %1\n[00:02.00]second line").arg(step);
            ID3Info saved = shown;
            saved.syncedLyrics = edit;
            saved.plainLyrics = withoutLrcStamps(edit);
            saved.srtLyrics.clear();
            saved.searchKind = SearchKindEditorSave;
            const QString frameBefore = pathAndLyricsFrameOf(audio).second;
            const QString shownBefore = recordLyrics(shown, LyricsForm::Editable);

            int kept = -1;
            QCOMPARE(write(saved, true, &kept), 0);

            const bool inFile = files || (tags && frameKept && fileWritten);
            const bool inSong = tags && frameKept;
            QCOMPARE(kept & (LyricsKeptInFile | LyricsKeptInSong),
                     (inFile ? int(LyricsKeptInFile) : 0) | (inSong ? int(LyricsKeptInSong) : 0));
            fileWritten = fileWritten || files;
            const QPair<QString, QString> song = pathAndLyricsFrameOf(audio);
            if (!tags)
                QCOMPARE(song.second, frameBefore);
            // The file the song names is its own: neither the user's nor the
            // other song's; where it is there it holds what was kept.
            QVERIFY(!song.first.isEmpty());
            if (prior == QLatin1String("user's file") || prior == QLatin1String("another song's file"))
                QVERIFY2(song.first != lrc, qPrintable(song.first));
            if (QFileInfo::exists(song.first) && (inFile || inSong))
                QCOMPARE(readWholeFile(song.first), kBom + edit.toUtf8());

            store()->clearAll();
            shown = imported(audio);
            if (inFile || inSong) {
                QCOMPARE(shown.state, StateHandled);
                QCOMPARE(recordLyrics(shown, LyricsForm::Editable), edit);
            } else {
                QCOMPARE(recordLyrics(shown, LyricsForm::Editable), shownBefore);
                QCOMPARE(shown.state, shownBefore.isEmpty() ? StateMissing : StateHandled);
            }
        }
        if (prior == QLatin1String("user's file"))
            QCOMPARE(readWholeFile(lrc), usersFile);
        if (prior == QLatin1String("another song's file")) {
            QCOMPARE(readWholeFile(lrc), otherFile);
            QCOMPARE(imported(other).syncedLyrics, otherLyrics);
        }
    }

    // Two songs of one name in one folder ("a.mp3" and "a.flac") give their
    // lyric files one name. Saved with lyric files off, both name it in
    // their "PATH" tag; saved again with lyric files on, each gets a lyric
    // file of its own, and neither import ever shows the other's lyrics:
    // not after one of them wrote its file, not after both did.
    void twoSongsOfOneName()
    {
        const QString mp3 = path(QStringLiteral("a.mp3"));
        const QString flac = path(QStringLiteral("a.flac"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(mp3));
        QVERIFY(AudioFixture(AudioFixture::Flac).writeTo(flac));
        const auto lyricsOf = [](const QString &song, int step) {
            return QStringLiteral("[00:01.00]%1, save %2").arg(QFileInfo(song).suffix()).arg(step);
        };
        const auto save = [this, &lyricsOf](const QString &song, int step) {
            ID3Info info = imported(song);
            info.syncedLyrics = lyricsOf(song, step);
            info.plainLyrics = withoutLrcStamps(info.syncedLyrics);
            info.searchKind = SearchKindEditorSave;
            int kept = -1;
            const int result = write(info, true, &kept);
            store()->clearAll();
            return result == 0 && !lyricsKeptNowhere(kept);
        };
        const auto shown = [this](const QString &song) { return imported(song).syncedLyrics; };

        setSetting("save_lyrics_local", QStringLiteral("no"));
        QVERIFY(save(mp3, 1));
        QVERIFY(save(flac, 1));
        QCOMPARE(pathTagOf(mp3), path(QStringLiteral("a.lrc")));
        QCOMPARE(pathTagOf(flac), path(QStringLiteral("a.lrc")));
        QCOMPARE(shown(mp3), lyricsOf(mp3, 1));
        QCOMPARE(shown(flac), lyricsOf(flac, 1));

        setSetting("save_lyrics_local", QString());
        QVERIFY(save(mp3, 2));
        QCOMPARE(readWholeFile(path(QStringLiteral("a.lrc"))), kBom + lyricsOf(mp3, 2).toUtf8());
        // The FLAC's tag names a file the MP3's write made: not its lyrics.
        QCOMPARE(shown(flac), lyricsOf(flac, 1));
        QCOMPARE(shown(mp3), lyricsOf(mp3, 2));

        QVERIFY(save(flac, 2));
        QCOMPARE(pathTagOf(flac), path(QStringLiteral("a(1).lrc")));
        QCOMPARE(readWholeFile(path(QStringLiteral("a.lrc"))), kBom + lyricsOf(mp3, 2).toUtf8());
        QCOMPARE(readWholeFile(path(QStringLiteral("a(1).lrc"))), kBom + lyricsOf(flac, 2).toUtf8());
        QCOMPARE(shown(mp3), lyricsOf(mp3, 2));
        QCOMPARE(shown(flac), lyricsOf(flac, 2));

        // Each written again, each its own file.
        QVERIFY(save(mp3, 3));
        QVERIFY(save(flac, 3));
        QCOMPARE(shown(mp3), lyricsOf(mp3, 3));
        QCOMPARE(shown(flac), lyricsOf(flac, 3));
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{"a(1).lrc", "a.flac", "a.lrc", "a.mp3"}));
    }

    // Big lyrics go into the tag and the file whole.
    void megabyteOfLyrics()
    {
        const QString audio = path(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        ID3Info info = record(audio);
        QString line = QStringLiteral("[00:01.00]") + QString(90, QChar(0x00E9)) + QLatin1Char('\n');
        info.syncedLyrics = line.repeated(1024 * 1024 / (line.size() * 2) + 1);

        QCOMPARE(write(info), 0);

        QCOMPARE(readWholeFile(path(QStringLiteral("song.lrc"))), kBom + info.syncedLyrics.toUtf8());
        TagLib::MPEG::File file(QFile::encodeName(audio).constData());
        const TagLib::ID3v2::FrameList lyrics = file.ID3v2Tag()->frameList("USLT");
        QCOMPARE(int(lyrics.size()), 1);
        QCOMPARE(text(dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(lyrics.front())->text()),
                 info.syncedLyrics);
    }

    // Every failure leaves the user's file byte-identical with its
    // permissions, no working file behind, no lyric file, nothing recorded.
    void failuresKeepTheFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("audio missing") << "no audio";
        QTest::newRow("cover missing") << "no cover";
        QTest::newRow("cover is no picture") << "bad cover";
        QTest::newRow("cover states 12000 x 12000 pixels") << "large cover";
        QTest::newRow("lyric path is the audio path") << "audio.lrc";
        QTest::newRow("no audio inside") << "not audio";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("disk full") << "disk full";
        // An empty lyric file would take the place of the song's lyrics.
        QTest::newRow("an editor's save of no lyrics") << "no lyrics";
        QTest::newRow("an editor's save of blank lines") << "blank lyrics";
        QTest::newRow("SubRip cues without a line, as LRC") << "empty cues";
    }

    void failuresKeepTheFile()
    {
        QFETCH(QString, fault);

        const QString audio = path(fault == QLatin1String("audio.lrc") ? QStringLiteral("audio.lrc")
                                                                       : QStringLiteral("song.flac"));
        if (fault == QLatin1String("not audio"))
            QVERIFY(writeWholeFile(audio, "original audio bytes"));
        else if (fault != QLatin1String("no audio"))
            QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        const QByteArray original = readWholeFile(audio);
        if (fault != QLatin1String("no audio"))
            QVERIFY(QFile::setPermissions(audio, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions permissions = QFile::permissions(audio);
        ID3Info info = record(audio);
        if (fault == QLatin1String("no lyrics") || fault == QLatin1String("blank lyrics")) {
            info.plainLyrics = fault == QLatin1String("blank lyrics") ? QStringLiteral(" \n\n ") : QString();
            info.syncedLyrics.clear();
            info.searchKind = SearchKindEditorSave;
        }
        if (fault == QLatin1String("empty cues")) {
            info.plainLyrics.clear();
            info.syncedLyrics.clear();
            info.srtLyrics = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\n");
        }
        if (fault == QLatin1String("no cover"))
            info.localCover = path(QStringLiteral("gone.png"));
        if (fault == QLatin1String("bad cover")) {
            info.localCover = path(QStringLiteral("cover.png"));
            QVERIFY(writeWholeFile(info.localCover, "not a picture"));
        }
        // A picture that is neither JPEG nor PNG goes in as a JPEG copy; one
        // past the pixel limit is refused unread.
        PeakMemory peak;
        if (fault == QLatin1String("large cover")) {
            info.localCover = path(QStringLiteral("cover.gif"));
            QVERIFY(writeWholeFile(info.localCover, largeGif()));
            peak.start();
        }
        bool immutable = false;
        if (fault == QLatin1String("read-only")) {
            if (geteuid() == 0)
                immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_dir->path()}) == 0;
            else
                QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
            if (geteuid() == 0 && !immutable)
                QSKIP("cannot make a folder read-only for root here");
        }
        const QStringList folderBefore = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

        int result = 0;
        if (fault == QLatin1String("disk full")) {
            // The working copy beside the song cannot be made whole.
            FileSizeCap cap(original.size() / 2);
            QVERIFY(cap.isActive());
            result = write(info);
        } else {
            result = write(info);
        }

        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_dir->path()});
        else if (fault == QLatin1String("read-only"))
            QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        if (fault == QLatin1String("large cover") && PeakMemory::canMeasure())
            QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QCOMPARE(result, -1);
        if (fault == QLatin1String("no audio")) {
            QVERIFY(!QFile::exists(audio));
        } else {
            QCOMPARE(readWholeFile(audio), original);
            QCOMPARE(QFile::permissions(audio), permissions);
        }
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), folderBefore);
        QCOMPARE(stored(info.id).lyricsPath, QString());
    }

    // A disk that fills up halfway through a write with lyric files off,
    // which writes the song's own lyric file in step with its frame: the
    // song stays byte for byte, its lyric file gets back what it held, and
    // the write says it failed.
    void diskFullWithTheLyricFileInStep()
    {
        const QString audio = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        ID3Info info = record(audio);
        QCOMPARE(write(info), 0);
        const QString lrc = path(QStringLiteral("song.lrc"));
        const QByteArray lyricFile = readWholeFile(lrc);
        QCOMPARE(lyricFile, kBom + kSynced.toUtf8());
        const QByteArray song = readWholeFile(audio);

        setSetting("save_lyrics_local", QStringLiteral("no"));
        info = stored(info.id);
        info.syncedLyrics = QStringLiteral("[00:01.00]an edit the disk has no room for");
        info.plainLyrics = withoutLrcStamps(info.syncedLyrics);
        info.searchKind = SearchKindEditorSave;
        int result = 0;
        {
            FileSizeCap cap(song.size() / 2);
            QVERIFY(cap.isActive());
            result = write(info, false);
        }

        QCOMPARE(result, -1);
        QCOMPARE(readWholeFile(audio), song);
        QCOMPARE(readWholeFile(lrc), lyricFile);
        QCOMPARE(imported(audio).syncedLyrics, kSynced);
    }

    // The record went from the store while its file was written (the list
    // was cleared): the audio file has its new tags, the lyric file its
    // "PATH" tag names is written, and the write reports success, as it is.
    // A write before a match writes no lyric file either way, and the song
    // goes on naming the one it named.
    void recordGoneMeanwhile_data()
    {
        QTest::addColumn<int>("searchKind");
        QTest::addColumn<bool>("lyricFile");
        QTest::newRow("matched lyrics") << int(SearchKindNone) << true;
        QTest::newRow("a match waits for the write") << int(SearchKindMatchAfterWrite) << false;
    }

    void recordGoneMeanwhile()
    {
        QFETCH(int, searchKind);
        QFETCH(bool, lyricFile);
        const QString audio = path(QStringLiteral("song.flac"));
        const QString earlier = path(QStringLiteral("earlier.srt"));
        QVERIFY(writeWholeFile(earlier, "1\n00:00:01,000 --> 00:00:02,000\nEarlier\n"));
        QVERIFY(AudioFixture(AudioFixture::Flac)
                    .tag(QStringLiteral("title"), QStringLiteral("Old"))
                    .tag(QStringLiteral("PATH"), earlier)
                    .writeTo(audio));
        ID3Info info = record(audio);
        info.searchKind = searchKind;

        QCOMPARE(write(info, false), 0);

        QCOMPARE(titleOf(audio), QStringLiteral("A"));
        QCOMPARE(pathTagOf(audio), lyricFile ? path(QStringLiteral("song.lrc")) : earlier);
        QCOMPARE(readWholeFile(path(QStringLiteral("song.lrc"))), lyricFile ? kBom + kSynced.toUtf8() : QByteArray());
    }

    // A file reached through a symbolic link: the file is written, the link
    // stays a link.
    void throughALink()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("real"))));
        const QString real = path(QStringLiteral("real/song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).writeTo(real));
        const QString link = path(QStringLiteral("song.flac"));
        QVERIFY(QFile::link(real, link));

        QCOMPARE(write(record(link)), 0);

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(titleOf(real), QStringLiteral("A"));
        QCOMPARE(QDir(path(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("song.flac")});
    }

    // A lyric file that cannot be written fails the write before the audio
    // file is touched: it never names a lyric file that is not there.
    void lyricFileCannotBeWritten()
    {
        const QString audio = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        const QByteArray original = readWholeFile(audio);
        // The record names the lyric file of an earlier write; a folder has
        // taken its place since.
        QVERIFY(QDir().mkpath(path(QStringLiteral("song.lrc"))));
        ID3Info info = record(audio);
        info.lyricsPath = path(QStringLiteral("song.lrc"));

        QCOMPARE(write(info), -1);
        QCOMPARE(readWholeFile(audio), original);
        QVERIFY(QFileInfo(path(QStringLiteral("song.lrc"))).isDir());
    }

    // The lyric file is written before the audio file that names it: an
    // application stopped between the two steps leaves no song whose "PATH"
    // tag names a file that is not there.
    void stoppedBetweenSteps_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("recorded"); // the record's lyricsPath, relative; "" for none
        QTest::addColumn<QString>("expected"); // the lyric file written

        QTest::newRow("flac, lrc") << "Lrc" << "flac" << "" << "song.lrc";
        QTest::newRow("mp3, srt") << "Srt" << "mp3" << "" << "song.srt";
        QTest::newRow("own file gone since") << "Lrc" << "mp3" << "song(2).lrc" << "song(2).lrc";
    }

    void stoppedBetweenSteps()
    {
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QFETCH(QString, recorded);
        QFETCH(QString, expected);

        setSetting("settings_download_format", format);
        const QString audio = path(QStringLiteral("song.") + suffix);
        QVERIFY(AudioFixture(formatOf(suffix)).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        ID3Info info = record(audio);
        info.lyricsPath = recorded.isEmpty() ? QString() : path(recorded);
        const QString lyricPath = path(expected);

        int seen = 0;
        QString named;
        bool namedFileThere = false;
        ID3Task::setBetweenStepsHook([&](const ID3Task &) {
            ++seen;
            named = pathTagOf(audio);
            namedFileThere = QFileInfo(named).isFile();
        });
        const int result = write(info);
        ID3Task::setBetweenStepsHook(nullptr);

        QCOMPARE(result, 0);
        QCOMPARE(seen, 1);
        QVERIFY2(named.isEmpty() || namedFileThere, qPrintable(named + QStringLiteral(" is not there")));
        // Both steps done in the end.
        QCOMPARE(pathTagOf(audio), lyricPath);
        QVERIFY(QFileInfo(lyricPath).isFile());
    }

    // An audio step that fails takes back the lyric file this write made;
    // one the record already named stays, with what it held (the user may
    // have edited it since). So does an allocation that fails after the
    // lyric step, before the song was read (the song a good one then).
    void audioStepFails_data()
    {
        QTest::addColumn<bool>("ownFileThere");
        QTest::addColumn<bool>("outOfMemory");
        QTest::newRow("new lyric file") << false << false;
        QTest::newRow("the record's own lyric file") << true << false;
        QTest::newRow("new lyric file, out of memory after it") << false << true;
        QTest::newRow("the record's own lyric file, out of memory after it") << true << true;
    }

    void audioStepFails()
    {
        QFETCH(bool, ownFileThere);
        QFETCH(bool, outOfMemory);
        const QString audio = path(QStringLiteral("song.flac"));
        if (outOfMemory)
            QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        else
            QVERIFY(writeWholeFile(audio, "no audio inside"));
        const QByteArray song = readWholeFile(audio);
        const QString lrc = path(QStringLiteral("song.lrc"));
        if (ownFileThere)
            QVERIFY(writeWholeFile(lrc, "an earlier write's lyrics"));
        ID3Info info = record(audio);
        info.lyricsPath = ownFileThere ? lrc : QString();
        bool lyricFileBetween = false;
        ID3Task::setBetweenStepsHook([&](const ID3Task &) {
            lyricFileBetween = QFileInfo(lrc).isFile() && readWholeFile(lrc) != "an earlier write's lyrics";
            if (outOfMemory)
                throw std::bad_alloc();
        });
        const int result = write(info);
        ID3Task::setBetweenStepsHook(nullptr);

        QCOMPARE(result, -1);
        QVERIFY(lyricFileBetween);
        QVERIFY(readWholeFile(audio) == song);
        QCOMPARE(QFileInfo(lrc).isFile(), ownFileThere);
        if (ownFileThere)
            QCOMPARE(readWholeFile(lrc), QByteArray("an earlier write's lyrics"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), ownFileThere ? 2 : 1);
        QCOMPARE(stored(info.id).lyricsPath, info.lyricsPath);
    }

    // A song whose "PATH" tag names a lyric file that is a symbolic link
    // out of the folder (an album may come with one), imported and written:
    // what the link names is never written; the lyric file takes the
    // link's place, and when the audio step fails the link is back as it was.
    void lyricFileLinkNotWrittenThrough_data()
    {
        QTest::addColumn<bool>("audioFails");
        QTest::newRow("written") << false;
        QTest::newRow("the audio step fails") << true;
    }

    void lyricFileLinkNotWrittenThrough()
    {
        QFETCH(bool, audioFails);
        QVERIFY(QDir().mkpath(path(QStringLiteral("music"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        const QString audio = path(QStringLiteral("music/song.mp3"));
        const QString lrc = path(QStringLiteral("music/song.lrc"));
        const QString target = path(QStringLiteral("elsewhere/notes.lrc"));
        QVERIFY(writeWholeFile(target, "[00:01.00]the user's own file"));
        QVERIFY(QFile::link(QStringLiteral("../elsewhere/notes.lrc"), lrc));
        QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Old"))
                    .tag(QStringLiteral("PATH"), lrc).writeTo(audio));

        AudioFileParseWork importer;
        QSignalSpy imported(&importer, &AudioFileParseWork::sFileAdded);
        importer.getID3Metadata(audio, 1);
        QCOMPARE(imported.size(), 1);
        std::unique_ptr<ID3Info> info(imported.first().at(0).value<ID3Info *>());
        QCOMPARE(info->lyricsPath, lrc);
        info->id = m_nextId++;
        info->title = QStringLiteral("A");
        info->syncedLyrics = kSynced;
        info->plainLyrics = kPlain;
        const QByteArray original = readWholeFile(audio);
        if (audioFails) {
            // Another program makes the song unreadable between the steps.
            ID3Task::setBetweenStepsHook([&](const ID3Task &) { writeWholeFile(audio, "no audio any more"); });
        }
        const int result = write(*info);
        ID3Task::setBetweenStepsHook(nullptr);

        QCOMPARE(readWholeFile(target), QByteArray("[00:01.00]the user's own file"));
        QCOMPARE(QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("notes.lrc")});
        if (audioFails) {
            QCOMPARE(result, -1);
            QVERIFY(QFileInfo(lrc).isSymLink());
            QCOMPARE(QFile::symLinkTarget(lrc), target);
            return;
        }
        QCOMPARE(result, 0);
        QVERIFY(!QFileInfo(lrc).isSymLink());
        QCOMPARE(readWholeFile(lrc), kBom + kSynced.toUtf8());
        QCOMPARE(pathTagOf(audio), lrc);
        QVERIFY(readWholeFile(audio) != original);
    }

    void stoppedBeforeRunDoesNothing()
    {
        const QString audio = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).writeTo(audio));
        const QByteArray original = readWholeFile(audio);
        QSignalSpy reports(store(), &ID3DataManage::sWriteID3Finish);
        ID3Task task;
        task.setAutoDelete(false);
        task.setID3Info(record(audio));
        QSignalSpy finished(&task, &ID3Task::sFinish);
        task.setStop(true);
        task.run();
        QCOMPARE(reports.size(), 0);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(readWholeFile(audio), original);
        QVERIFY(task.flags()->ended);
    }
};

SONGVANE_TEST_MAIN(TestID3Task)
#include "tst_id3task.moc"
