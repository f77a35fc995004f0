// Lyrics stored inside MP3 and FLAC files with TagLib, read back from real
// files that ffmpeg made.
#include "core/Config.h"
#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/LyricsFrames.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>

#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <synchronizedlyricsframe.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

using TagLib::ID3v2::SynchronizedLyricsFrame;
using TagLib::ID3v2::UnsynchronizedLyricsFrame;

namespace {

// Holds LRC stamps, accented and Chinese letters, quotes and an empty line, so a lossy encoding or
// any trimming of lines shows up when the tag is compared with it.
const QString kLyrics = QStringLiteral("[00:01.00]Première ligne\n[00:02.50]第二行 \"quoted\"\n\nlast line");

QString text(const TagLib::String &value)
{
    return QString::fromStdWString(value.toWString());
}

// Goes through a wide string because TagLib::String takes a plain char pointer as Latin-1 by
// default, which would garble anything beyond ASCII.
TagLib::String taglibText(const QString &value)
{
    return TagLib::String(value.toStdWString());
}

// The result is a temporary: callers use its constData() only inside the expression that opens the
// file, since the pointer dies with the array at the end of that expression.
QByteArray fileName(const QString &path)
{
    return QFile::encodeName(path);
}

// A comparable copy of one entry of a SYLT frame. QCOMPARE on two lists needs operator== for the
// elements, and both the time and the text must match.
struct SyncedEntry
{
    unsigned int ms;
    QString text;
    bool operator==(const SyncedEntry &other) const { return ms == other.ms && text == other.text; }
};

// Keeps the order in which the frame stores its entries, so comparing the lists checks the order
// as well as the contents.
QList<SyncedEntry> entries(const SynchronizedLyricsFrame *frame)
{
    QList<SyncedEntry> list;
    for (const auto &entry : frame->synchedText())
        list.append({entry.time, text(entry.text)});
    return list;
}

} // namespace

// Makes QList<SyncedEntry> usable as a test data column, in addColumn() and QFETCH. It has to
// stand at global scope, before the class that uses it.
Q_DECLARE_METATYPE(SyncedEntry)

namespace QTest {
// QCOMPARE prints the first differing pair of a list through this, for example 62500 ms "Half".
// QtTest frees the result with delete[], hence qstrdup. The text is filled in last, so a percent
// sign and digit in it are not taken for a placeholder.
template <>
char *toString(const SyncedEntry &entry)
{
    return qstrdup(qPrintable(QStringLiteral("%1 ms \"%2\"").arg(entry.ms).arg(entry.text)));
}
} // namespace QTest

// Most tests build a song, change it through the code under test and then open it again with a new
// TagLib object, so they compare what reached the disk and not what an object holds in memory.
class TestLyricsFrames : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before each test function and each data row, which deletes the previous
    // directory with its files. Tests can therefore reuse names such as song.mp3.
    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // The setting lives in an object shared by the whole process and outlasts the test that
    // changes it, so init() sets it again before each test.
    void setSaveAsTag(const QString &value)
    {
        Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_tag"), value);
    }

    // The one USLT frame an MP3 file ends with; no SYLT frame is left.
    void verifyOnlyOurLyrics(const QString &mp3, const QString &lyrics)
    {
        // A failed check in here returns from this helper only. The test is marked as failed, but
        // the calling slot runs on with its next line.
        TagLib::MPEG::File file(fileName(mp3).constData());
        QVERIFY(file.isValid());
        QVERIFY(file.hasID3v2Tag());
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
        QCOMPARE(tag->frameList("SYLT").size(), 0u);
        const TagLib::ID3v2::FrameList frames = tag->frameList("USLT");
        QCOMPARE(frames.size(), 1u);
        // The frame belongs to the tag, and the tag to the file object, so the pointer is good
        // only while file lives. The cast gives null if TagLib did not parse the frame as
        // unsynchronised lyrics.
        const auto *frame = dynamic_cast<const UnsynchronizedLyricsFrame *>(frames.front());
        QVERIFY(frame);
        // The language is a byte vector with no promised terminating zero, so its length is passed
        // along.
        QCOMPARE(QByteArray(frame->language().data(), int(frame->language().size())), QByteArray("eng"));
        QCOMPARE(text(frame->description()), QStringLiteral("Lyrics"));
        // UTF-8 is a text encoding of ID3v2.4; version 2.3 does not have it. This check therefore
        // goes together with the version the tag is saved in.
        QCOMPARE(frame->textEncoding(), TagLib::String::UTF8);
        QCOMPARE(text(frame->text()), lyrics);
        // Shows that the audio can still be found behind the rewritten tag: a misplaced or cut
        // stream would lose its properties or its length.
        QVERIFY(file.audioProperties() && file.audioProperties()->lengthInMilliseconds() > 900);
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        setSaveAsTag(QString());
    }

    // Starts from a song with two USLT frames and one SYLT frame, so the writer has to remove
    // frames of both kinds and not merely overwrite one.
    void mp3KeepsOneUnsyncedFrame()
    {
        const QString mp3 = path(QStringLiteral("song.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Kept")).writeTo(mp3));
        {
            // The block closes this file object before the writer opens the same path; the later
            // blocks do likewise.
            TagLib::MPEG::File file(fileName(mp3).constData());
            TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
            for (const char *language : {"eng", "chi"}) {
                // addFrame() hands the frame to the tag, which deletes it, so there is no delete
                // here.
                auto *old = new UnsynchronizedLyricsFrame(TagLib::String::Latin1);
                old->setLanguage(language);
                // Neither old frame carries the description "Lyrics" that the writer uses. A
                // writer that replaced only frames with its own description would leave these two
                // behind and fail the count below.
                old->setDescription(language);
                old->setText("old words");
                tag->addFrame(old);
            }
            QVERIFY(addSyncedLyricsFrame(tag, QStringLiteral("[00:01.00]old synced")));
            QVERIFY(file.save());
        }
        {
            // Proves that the old frames really were saved. Without this, the later check for a
            // single frame could pass although nothing had been there to remove.
            TagLib::MPEG::File file(fileName(mp3).constData());
            QCOMPARE(file.ID3v2Tag()->frameList("USLT").size(), 2u);
            QCOMPARE(file.ID3v2Tag()->frameList("SYLT").size(), 1u);
        }

        QVERIFY(writeLyricsWithTagLib(mp3, kLyrics));
        verifyOnlyOurLyrics(mp3, kLyrics);
        // This object keeps the tag as it was after the first write. The second write below is
        // checked by the helper, which opens the file afresh.
        TagLib::MPEG::File file(fileName(mp3).constData());
        QCOMPARE(text(file.ID3v2Tag()->title()), QStringLiteral("Kept"));
        QCOMPARE(file.ID3v2Tag()->header()->majorVersion(), 4u);

        // Writing again replaces, never adds.
        QVERIFY(writeLyricsWithTagLib(mp3, QStringLiteral("second")));
        verifyOnlyOurLyrics(mp3, QStringLiteral("second"));
    }

    // The upper-case suffix is part of the test: the writer goes by the suffix, as the row without
    // one in filesLeftAlone_data() shows, and must accept it in either case.
    void id3v1OnlyMp3GainsVersion2()
    {
        const QString mp3 = path(QStringLiteral("old.MP3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).id3v1Only().tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(mp3));
        {
            TagLib::MPEG::File file(fileName(mp3).constData());
            QVERIFY(file.hasID3v1Tag());
            QVERIFY(!file.hasID3v2Tag());
        }
        QVERIFY(writeLyricsWithTagLib(mp3, kLyrics));
        verifyOnlyOurLyrics(mp3, kLyrics);
        TagLib::MPEG::File file(fileName(mp3).constData());
        QVERIFY(!file.hasID3v1Tag());
        // An ID3v1 tag is the last 128 bytes of a file and begins with "TAG". Looking at the raw
        // bytes confirms its removal without relying on TagLib's own answer.
        QCOMPARE(readWholeFile(mp3).right(128).left(3) == "TAG", false);
    }

    void flacKeepsOneLyricsField()
    {
        const QString flac = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Kept")).writeTo(flac));
        {
            TagLib::FLAC::File file(fileName(flac).constData());
            TagLib::Ogg::XiphComment *comment = file.xiphComment(true);
            // The last argument, false, appends instead of replacing. TagLib keeps field names in
            // upper case, so "LYRICS" and "lyrics" end up as two values under one key, which the
            // count of 2 below confirms.
            comment->addField("LYRICS", "first old", false);
            comment->addField("lyrics", "second old", false);
            QVERIFY(file.save());
        }
        {
            TagLib::FLAC::File file(fileName(flac).constData());
            QCOMPARE(file.xiphComment()->fieldListMap()["LYRICS"].size(), 2u);
        }

        QVERIFY(writeLyricsWithTagLib(flac, kLyrics));
        TagLib::FLAC::File file(fileName(flac).constData());
        QVERIFY(file.isValid());
        const TagLib::StringList lyrics = file.xiphComment()->fieldListMap()["LYRICS"];
        QCOMPARE(lyrics.size(), 1u);
        QCOMPARE(text(lyrics.front()), kLyrics);
        QCOMPARE(text(file.xiphComment()->title()), QStringLiteral("Kept"));
        QVERIFY(file.audioProperties() && file.audioProperties()->lengthInMilliseconds() > 900);
    }

    // Files the lyrics step must leave exactly as they were.
    void filesLeftAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content"); // "m4a", "wma", "mp3", "flac", or bytes written as they are
        QTest::addColumn<QString>("setting");  // "save_lyrics_tag"
        QTest::addColumn<QString>("lyrics");

        QTest::newRow("m4a") << "song.m4a" << "m4a" << "" << kLyrics;
        QTest::newRow("wma") << "song.wma" << "wma" << "" << kLyrics;
        QTest::newRow("mp3, lyrics tag off") << "song.mp3" << "mp3" << "no" << kLyrics;
        QTest::newRow("flac, lyrics tag off") << "song.flac" << "flac" << "no" << kLyrics;
        QTest::newRow("mp3, no lyrics") << "song.mp3" << "mp3" << "" << "";
        // Begins with the FLAC stream marker and has the right suffix but no metadata blocks, so
        // the writer has to give up after opening it. The text is no key of the format map, so it
        // is written as plain bytes.
        QTest::newRow("not a flac") << "junk.flac" << "fLaC but nothing else" << "" << kLyrics;
        // A real MP3 whose name gives no container: the writer must refuse it, although its
        // contents would allow a tag.
        QTest::newRow("mp3 without a suffix") << "song" << "mp3" << "" << kLyrics;
    }

    // Refusal means three things here: the call returns false, the bytes are identical, and the
    // directory holds nothing but the song, so no temporary or renamed file is left.
    void filesLeftAlone()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, setting);
        QFETCH(QString, lyrics);

        const QString file = path(name);
        const QMap<QString, AudioFixture::Format> formats{{"mp3", AudioFixture::Mp3},
                                                          {"m4a", AudioFixture::M4a},
                                                          {"flac", AudioFixture::Flac},
                                                          {"wma", AudioFixture::Wma}};
        if (formats.contains(content))
            QVERIFY(AudioFixture(formats.value(content)).tag(QStringLiteral("title"), QStringLiteral("T")).writeTo(file));
        else
            QVERIFY(writeWholeFile(file, content.toUtf8()));
        const QByteArray before = readWholeFile(file);
        // Set only once the song exists and its bytes are recorded, just before the call it is
        // meant to influence.
        setSaveAsTag(setting);

        QVERIFY(!writeLyricsWithTagLib(file, lyrics));
        QCOMPARE(readWholeFile(file), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{name});
    }

    // The name goes to TagLib as it is spelled: a composed "é" stays composed.
    void nonAsciiNameGetsItsLyrics_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mp3") << QStringLiteral("Café – “Ünï” 歌 'x' .mp3");
        QTest::newRow("flac") << QStringLiteral("Café – “Ünï” 歌 'x' .flac");
    }

    void nonAsciiNameGetsItsLyrics()
    {
        QFETCH(QString, name);
        // Guards the test data: if an editor saved this source with decomposed letters, the rows
        // would no longer test a composed name.
        QCOMPARE(name, name.normalized(QString::NormalizationForm_C));
        const QString file = path(name);
        const bool flac = name.endsWith(QLatin1String(".flac"));
        QVERIFY(AudioFixture(flac ? AudioFixture::Flac : AudioFixture::Mp3).writeTo(file));

        QVERIFY(writeLyricsWithTagLib(file, kLyrics));
        // QString compares code units, so a file whose name had been decomposed on the way would
        // not match, even though it looks the same.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{name});
        if (flac) {
            TagLib::FLAC::File read(fileName(file).constData());
            QCOMPARE(text(read.xiphComment()->fieldListMap()["LYRICS"].front()), kLyrics);
        } else {
            verifyOnlyOurLyrics(file, kLyrics);
        }
    }

    // Both synchronised-lyrics writers, read back from a saved file.
    void syncedLyricsFrames_data()
    {
        QTest::addColumn<bool>("fromSrt");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QList<SyncedEntry>>("expected");

        // Both [01:02.50] and [01:02.500] give 62 * 1000 + 500 = 62500, while the single digit in
        // [00:03.5] counts as hundredths and gives 3050. The title line, the stamp without text
        // and the stamp without a fraction yield no entry. Only the first stamp of a line is read,
        // so the second stays in the text. Entries keep the order of the input and are not sorted
        // by time.
        QTest::newRow("lrc") << false
                             << QStringLiteral("[ti:Song]\n[01:02.50] Half \n[01:02.500]Milli\n[00:03.5]Tenth?\n"
                                               "[00:04.05]Five\n[00:07.00]\n[00:09]no fraction\n\n"
                                               "[00:10.00][00:20.00]Chorus")
                             << "chi"
                             << QList<SyncedEntry>{{62500, "Half"}, {62500, "Milli"}, {3050, "Tenth?"},
                                                   {4050, "Five"}, {10000, "[00:20.00]Chorus"}};
        // Only the start time is stored, so the unreadable end "x" does no harm. Text lines are
        // trimmed and joined with a space. The block without text and the one without an arrow
        // yield nothing. The last block reads its fields as plain numbers: 1:2:3,4 is 3600000 +
        // 120000 + 3000 + 4 = 3723004. The language does not follow the words: this row expects
        // "eng" despite the Chinese line, the one above "chi" for English words.
        QTest::newRow("srt") << true
                             << QStringLiteral("1\n00:01:02,500 --> 00:01:05,000\n Line one \nline two\n\n"
                                               "2\r\n00:01:06,000 --> 00:01:07,000\r\n\r\n"
                                               "3\n01:00:00,001 --> 01:00:01,000\n歌\n\n"
                                               "4\n00:00:01,000 - 00:00:02,000\nno arrow\n\n"
                                               "5\n1:2:3,4 --> x\nshort fields\n")
                             << "eng"
                             << QList<SyncedEntry>{{62500, "Line one line two"},
                                                   {3600001, QStringLiteral("歌")},
                                                   {3723004, "short fields"}};
    }

    void syncedLyricsFrames()
    {
        QFETCH(bool, fromSrt);
        QFETCH(QString, input);
        QFETCH(QString, language);
        QFETCH(QList<SyncedEntry>, expected);

        const QString mp3 = path(QStringLiteral("synced.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(mp3));
        {
            TagLib::MPEG::File file(fileName(mp3).constData());
            TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
            QVERIFY(fromSrt ? addSyncedLyricsFrameFromSrt(tag, input) : addSyncedLyricsFrame(tag, input));
            QVERIFY(file.save());
        }
        TagLib::MPEG::File file(fileName(mp3).constData());
        const TagLib::ID3v2::FrameList frames = file.ID3v2Tag()->frameList("SYLT");
        // All lines of the song share one frame; they are entries in it, not frames of their own.
        QCOMPARE(frames.size(), 1u);
        const auto *frame = dynamic_cast<const SynchronizedLyricsFrame *>(frames.front());
        QVERIFY(frame);
        QCOMPARE(QByteArray(frame->language().data(), int(frame->language().size())), language.toLatin1());
        QCOMPARE(text(frame->description()), QStringLiteral("Lyrics"));
        QCOMPARE(frame->textEncoding(), TagLib::String::UTF8);
        QCOMPARE(frame->type(), SynchronizedLyricsFrame::Lyrics);
        // The expected times hold only with this unit, since a SYLT frame can also count its times
        // in MPEG frames.
        QCOMPARE(frame->timestampFormat(), SynchronizedLyricsFrame::AbsoluteMilliseconds);
        QCOMPARE(entries(frame), expected);
    }

    // Works on a tag in memory, with no file. Covers a null tag and text that gives no entry, both
    // empty and made of white space only.
    void syncedLyricsNeedTagAndText()
    {
        TagLib::ID3v2::Tag tag;
        QVERIFY(!addSyncedLyricsFrame(nullptr, QStringLiteral("[00:01.00]x")));
        QVERIFY(!addSyncedLyricsFrame(&tag, QString()));
        QVERIFY(!addSyncedLyricsFrameFromSrt(nullptr, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nx")));
        QVERIFY(!addSyncedLyricsFrameFromSrt(&tag, QStringLiteral(" \n\t\n")));
        // Returning false is not enough: a refused call must not leave an empty frame in the tag
        // either.
        QCOMPARE(tag.frameList().size(), 0u);
    }

    // The lyrics a new import reads from a song's lyrics frame: the frame
    // the writer keeps them in for the container (an MP3's first USLT frame,
    // of any description and language; a FLAC's LYRICS comment), told by
    // the file's bytes, never another tag that libavformat names alike (a
    // TXXX frame described "LYRICS" or "lyrics-" and more, as FFmpeg writes
    // them when it converts a song; a FLAC comment so named; an M4A's lyrics
    // item). Frames are given as "USLT:description:language=text" (added
    // with TagLib, in order), "TXXX:description=text" (likewise), or
    // "key=text" (a tag ffmpeg writes into the song as it makes it).
    void songsLyricsFrame_data()
    {
        // The format travels as an int, so the enum needs no registration as a metatype; the test
        // casts it back.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("expected");

        const int mp3 = AudioFixture::Mp3;
        const int flac = AudioFixture::Flac;
        QTest::newRow("mp3, USLT of another description and language")
            << mp3 << "a.mp3" << QStringList{"USLT:sung words:deu=the words"} << "the words";
        QTest::newRow("mp3, USLT without a description")
            << mp3 << "a.mp3" << QStringList{"USLT::eng=the words"} << "the words";
        QTest::newRow("mp3, TXXX LYRICS alone") << mp3 << "a.mp3" << QStringList{"LYRICS=converted"} << "";
        QTest::newRow("mp3, TXXX lyrics-eng alone") << mp3 << "a.mp3" << QStringList{"lyrics-eng=converted"} << "";
        // Plain keys are written by ffmpeg while it makes the song, and "USLT:" entries are added
        // afterwards. The TXXX frames therefore come first in the tag wherever they stand in the
        // list.
        QTest::newRow("mp3, TXXX frames before the USLT")
            << mp3 << "a.mp3" << QStringList{"LYRICS=converted", "lyrics-eng=converted", "USLT:Lyrics:eng=the words"}
            << "the words";
        // Needs the "TXXX:" form: only frames added with TagLib can be placed behind a USLT frame.
        QTest::newRow("mp3, TXXX lyrics-Lyrics-eng after the USLT")
            << mp3 << "a.mp3" << QStringList{"USLT:Lyrics:eng=the words", "TXXX:lyrics-Lyrics-eng=converted"}
            << "the words";
        QTest::newRow("mp3, TXXX lyrics-Lyrics-eng before the USLT")
            << mp3 << "a.mp3" << QStringList{"TXXX:lyrics-Lyrics-eng=converted", "USLT:Lyrics:eng=the words"}
            << "the words";
        QTest::newRow("mp3, two USLT frames") << mp3 << "a.mp3"
                                              << QStringList{"USLT:Lyrics:eng=the words", "USLT:Lyrics:chi=others"}
                                              << "the words";
        // The contents are MP3 and only the name says FLAC, so a reader that trusted the suffix
        // would look for a Vorbis comment and find no lyrics.
        QTest::newRow("mp3 named .flac") << mp3 << "a.flac" << QStringList{"USLT:Lyrics:eng=the words"}
                                         << "the words";
        QTest::newRow("flac, LYRICS") << flac << "a.flac" << QStringList{"LYRICS=the words"} << "the words";
        // Names of Vorbis comment fields are not case-sensitive, so this field counts just like
        // LYRICS.
        QTest::newRow("flac, lyrics in lower case") << flac << "a.flac" << QStringList{"lyrics=the words"}
                                                    << "the words";
        QTest::newRow("flac, lyrics-eng") << flac << "a.flac" << QStringList{"lyrics-eng=converted"} << "";
        QTest::newRow("m4a, lyrics item") << int(AudioFixture::M4a) << "a.m4a" << QStringList{"lyrics=the words"}
                                          << "";
        QTest::newRow("wma, lyrics") << int(AudioFixture::Wma) << "a.wma" << QStringList{"lyrics=the words"} << "";
        QTest::newRow("mp3, nothing") << mp3 << "a.mp3" << QStringList() << "";
    }

    void songsLyricsFrame()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QStringList, frames);
        QFETCH(QString, expected);

        const QString song = path(name);
        AudioFixture fixture{AudioFixture::Format(format)};
        QList<QPair<QString, QString>> added;
        for (const QString &frame : qAsConst(frames)) {
            const QString key = frame.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first equals sign, so a value may itself contain more of
            // them.
            const QString value = frame.section(QLatin1Char('='), 1);
            if (key.startsWith(QLatin1String("USLT:")) || key.startsWith(QLatin1String("TXXX:")))
                added.append({key, value});
            else
                fixture.tag(key, value);
        }
        QVERIFY(fixture.writeTo(song));
        if (!added.isEmpty()) {
            // Opened as MPEG whatever the name says, because one row calls its MP3 a.flac. The
            // false skips reading the audio properties, which are not needed here.
            TagLib::MPEG::File file(fileName(song).constData(), false);
            TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
            for (const auto &frame : qAsConst(added)) {
                // Empty parts are kept: "USLT::eng" splits into "USLT", an empty description and
                // "eng", so the language is still at index 2.
                const QStringList parts = frame.first.split(QLatin1Char(':'));
                if (parts.first() == QLatin1String("USLT")) {
                    auto *lyrics = new UnsynchronizedLyricsFrame(TagLib::String::UTF8);
                    lyrics->setDescription(taglibText(parts.at(1)));
                    lyrics->setLanguage(parts.at(2).toLatin1().constData());
                    lyrics->setText(taglibText(frame.second));
                    tag->addFrame(lyrics);
                } else {
                    // Inside this branch the variable hides the helper function text().
                    auto *text = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
                    text->setDescription(taglibText(parts.at(1)));
                    text->setText(taglibText(frame.second));
                    tag->addFrame(text);
                }
            }
            // Saves only the ID3v2 tag, as version 2.4, strips no other tag and copies nothing
            // between ID3v1 and ID3v2, so the song gains just the frames the row lists.
            QVERIFY(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                              TagLib::File::DoNotDuplicate));
        }

        // Follows the path of an import: the song is read, the reading is turned into values, and
        // the lyrics are picked from those. A failed read stops the test here, since the rows that
        // expect no lyrics could otherwise pass for the wrong reason.
        const song_reading::Outcome read = song_reading::read(song);
        QCOMPARE(int(read.status), int(song_reading::Status::Read));
        const ImportedValues values = WrittenTagsCheck::valuesOf(read.reading);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the free function.
        QCOMPARE(::songsLyricsFrame(song, values), expected);
    }

    // Calls each way of adding lyrics, the unsynced one twice, so the removal has to clear frames
    // of both kinds whichever function made them. The title stands for the frames it must not
    // touch.
    void removeLyricsFramesKeepsOtherFrames()
    {
        TagLib::ID3v2::Tag tag;
        tag.setTitle(taglibText(QStringLiteral("Title")));
        QVERIFY(addUnsyncedLyricsFrame(&tag, QStringLiteral("a")));
        QVERIFY(addUnsyncedLyricsFrame(&tag, QStringLiteral("b")));
        QVERIFY(addSyncedLyricsFrame(&tag, QStringLiteral("[00:01.00]x")));
        QVERIFY(addSyncedLyricsFrameFromSrt(&tag, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nx")));
        removeLyricsFrames(&tag);
        QCOMPARE(tag.frameList("USLT").size(), 0u);
        QCOMPARE(tag.frameList("SYLT").size(), 0u);
        QCOMPARE(text(tag.title()), QStringLiteral("Title"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below;
// without it the meta-object code would be missing when linking.
SONGVANE_TEST_MAIN(TestLyricsFrames)
#include "tst_lyricsframes.moc"
