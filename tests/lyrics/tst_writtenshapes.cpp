// Songs whose values libavformat names by the version of the tag holding
// them, or whose headers it finds by their place, are written and read back
// with every value kept: an iTunes ID3v2.2 tag (written as ID3v2.3), the
// LAME header of the first frame behind a tag that grows, moves or appears,
// tags back to back, a tag at the end, tags and chapters stored
// unsynchronised; a new cover goes ahead of a picture ffmpeg marked
// "Other"; a saved total reaches a FLAC's total field.

#include "lyrics/SongReading.h"
#include "lyrics/WrittenTagsCheck.h"
#include "tags/Id3v2TagBytes.h"
#include "tags/ImportedValues.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/ID3TaskFixture.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tags/Id3v2TestBytes.h"
#include "tests/tags/ProbedTags.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <attachedpictureframe.h>
#include <chapterframe.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

namespace {

QByteArray sizeBytes(quint32 value, int length, int bits)
{
    QByteArray bytes;
    for (int shift = (length - 1) * bits; shift >= 0; shift -= bits)
        bytes.append(char((value >> shift) & ((1u << bits) - 1)));
    return bytes;
}

// One frame of an ID3v2 tag of `version` (2, 3 or 4).
QByteArray frame(int version, const QByteArray &id, const QByteArray &body)
{
    if (version == 2)
        return id + sizeBytes(quint32(body.size()), 3, 8) + body;
    return id + sizeBytes(quint32(body.size()), 4, version == 4 ? 7 : 8) + QByteArray(2, '\0') + body;
}

QByteArray text(const QString &value)
{
    return QByteArray(1, '\0') + value.toLatin1();
}

QByteArray textFrame(int version, const QByteArray &id, const char *value)
{
    return frame(version, id, text(QString::fromLatin1(value)));
}

QByteArray jpegFrame(int version, const QByteArray &jpeg)
{
    return frame(version, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + jpeg);
}

// A comment or lyrics body: Latin-1, English, `description`, `value`.
QByteArray described(const QByteArray &description, const QByteArray &value)
{
    return QByteArray("\0eng", 4) + description + QByteArray(1, '\0') + value;
}

QByteArray tag(int version, const QByteArray &frames, int padding, bool footer = false)
{
    const QByteArray size = sizeBytes(quint32(frames.size() + padding), 4, 7);
    QByteArray bytes = "ID3" + QByteArray(1, char(version)) + QByteArray(1, '\0')
        + QByteArray(1, char(footer ? 0x10 : 0)) + size + frames + QByteArray(padding, '\0');
    if (footer)
        bytes += "3DI" + QByteArray(1, char(version)) + QByteArray(1, '\0') + QByteArray(1, char(0x10)) + size;
    return bytes;
}

// Where the audio starts behind the ID3v2 tags at the head of `bytes`.
int audioStart(const QByteArray &bytes)
{
    int at = 0;
    while (bytes.mid(at, 3) == "ID3") {
        int size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (quint8(bytes.at(at + i)) & 0x7f);
        at += 10 + size + ((quint8(bytes.at(at + 5)) & 0x10) ? 10 : 0);
    }
    return at;
}

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

// The bytes of the first frame up to the end of its LAME header (its CRC).
QByteArray lameFrame(const QByteArray &song)
{
    const int start = audioStart(song);
    const int info = song.indexOf("Info", start);
    return info < 0 ? QByteArray() : song.mid(start, info + 120 + 36 - start);
}

// A tone encoded by ffmpeg's LAME encoder, bare (no tag), whose first
// frame's LAME header names `encoder` with a CRC that holds, as the lame
// tool writes it.
QByteArray lameAudio(const QString &folder, int sampleRate, const QByteArray &encoder)
{
    const QString made = folder + QStringLiteral("/lame-%1.mp3").arg(sampleRate);
    if (!AudioFixture::runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=d=2:r=%1").arg(sampleRate), QStringLiteral("-c:a"),
                                  QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"),
                                  QStringLiteral("-id3v2_version"), QStringLiteral("0"),
                                  QStringLiteral("-write_id3v1"), QStringLiteral("0"), made}))
        return QByteArray();
    QByteArray audio = readWholeFile(made);
    const int info = audio.indexOf("Info");
    if (info < 0 || audio.size() < info + 156)
        return QByteArray();
    audio.replace(info + 120, 9, encoder.leftJustified(9, '\0', true));
    const quint16 crc = crc16(audio.left(info + 154));
    audio[info + 154] = char(crc >> 8);
    audio[info + 155] = char(crc & 0xff);
    return audio;
}

// The tags of the audio stream and the attached pictures ffprobe reads.
struct Probed
{
    QVariantMap audioTags;
    QList<QByteArray> pictures; // in stream order
    QStringList pictureTypes;
};

Probed probed(const QString &path)
{
    Probed result;
    QByteArray json;
    if (!runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-show_streams"), QStringLiteral("-of"),
                                             QStringLiteral("json"), path},
                 &json))
        return result;
    const QJsonArray streams = QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QVariantMap tags = stream.value(QStringLiteral("tags")).toObject().toVariantMap();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            result.audioTags = tags;
            continue;
        }
        QByteArray picture;
        runTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                 QStringLiteral("0:%1").arg(stream.value(QStringLiteral("index")).toInt()), QStringLiteral("-c"),
                 QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-")},
                &picture);
        result.pictures.append(picture);
        result.pictureTypes.append(tags.value(QStringLiteral("comment")).toString());
    }
    return result;
}

// A text as a frame's body holds it: its encoding, UTF-16 with its byte
// order mark (FF FE, a false sync) or Latin-1, then its terminator.
QByteArray encodedText(const QString &value, bool utf16)
{
    if (!utf16)
        return QByteArray(1, '\0') + value.toLatin1() + '\0';
    QByteArray bytes("\x01\xff\xfe", 3);
    for (const QChar c : value) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes + QByteArray(2, '\0');
}

// A comment's body: English, no description, `value`.
QByteArray commentBody(const QString &value, bool utf16)
{
    const QByteArray text = encodedText(value, utf16);
    return text.left(1) + "eng" + encodedText(QString(), utf16).mid(1) + text.mid(1);
}

// A tag of `version` holding `frames` (id, body) as a tagger that
// unsynchronises stores it: the body of an ID3v2.2 or 2.3 tag unsynchronised
// as a whole, the tag's flag `tagFlags`; each frame's body of an ID3v2.4 tag
// unsynchronised, with its flags `frameFlags` (and its length stated first
// where they say so), the tag's flags `tagFlags`.
QByteArray unsynchronisedTag(int version, int tagFlags, int frameFlags,
                             const QList<QPair<QByteArray, QByteArray>> &frames)
{
    QByteArray body;
    for (const auto &each : frames) {
        if (version < 4) {
            body += frame(version, each.first, each.second);
            continue;
        }
        QByteArray stored = unsynchronised(each.second);
        if (frameFlags & 0x01)
            stored.prepend(sizeBytes(quint32(each.second.size()), 4, 7));
        QByteArray bytes = frame(4, each.first, stored);
        bytes[9] = char(frameFlags);
        body += bytes;
    }
    if (version < 4)
        body = unsynchronised(body);
    body += QByteArray(64, '\0');
    return "ID3" + QByteArray(1, char(version)) + '\0' + char(tagFlags) + sizeBytes(quint32(body.size()), 4, 7)
        + body;
}

// The title, artist, album and comment TagLib reads from the MP3 at `path`.
QStringList valuesTagLibReads(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    const TagLib::Tag *tag = file.ID3v2Tag();
    if (!tag)
        return {};
    QStringList values;
    for (const TagLib::String &value : {tag->title(), tag->artist(), tag->album(), tag->comment()})
        values << QString::fromStdWString(value.toWString());
    return values;
}

// The lyrics of the USLT frames TagLib reads from the MP3 at `path`.
QStringList lyricsTagLibReads(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    QStringList lyrics;
    if (!file.ID3v2Tag())
        return lyrics;
    for (const TagLib::ID3v2::Frame *f : file.ID3v2Tag()->frameList("USLT")) {
        if (const auto *frame = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(f))
            lyrics << QString::fromStdWString(frame->text().toWString());
    }
    return lyrics;
}

// Each chapter TagLib reads from the MP3 at `path`, as its element id, its
// title and a digest of its picture.
QStringList chaptersTagLibReads(const QString &path)
{
    using namespace TagLib::ID3v2;
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    QStringList chapters;
    if (!file.ID3v2Tag())
        return chapters;
    for (const Frame *f : file.ID3v2Tag()->frameList("CHAP")) {
        const auto *chapter = dynamic_cast<const ChapterFrame *>(f);
        if (!chapter)
            continue;
        QString title;
        QByteArray picture;
        for (const Frame *inside : chapter->embeddedFrameList()) {
            if (inside->frameID() == "TIT2")
                title = QString::fromStdWString(inside->toString().toWString());
            if (const auto *apic = dynamic_cast<const AttachedPictureFrame *>(inside))
                picture = QByteArray(apic->picture().data(), int(apic->picture().size()));
        }
        chapters << QString::fromLatin1(chapter->elementID().data(), int(chapter->elementID().size())) + '|' + title
                + '|' + QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex());
    }
    return chapters;
}

ImportedValues importRead(const QString &path)
{
    const song_reading::Outcome outcome = song_reading::read(path);
    if (outcome.status != song_reading::Status::Read || outcome.reading.kind != SongFileReading::Kind::Song)
        return ImportedValues();
    return WrittenTagsCheck::valuesOf(outcome.reading);
}

QStringList others(const ImportedValues &values, bool withLyrics)
{
    QStringList list;
    for (const auto &tag : values.others) {
        if (withLyrics || !tag.first.startsWith(QLatin1String("lyrics")))
            list.append(tag.first + QLatin1Char('=') + tag.second);
    }
    list.sort();
    return list;
}

} // namespace

class TestWrittenShapes : public QObject, public ID3TaskFixture
{
    Q_OBJECT

    QByteArray m_lame44;
    QByteArray m_lame22;
    QByteArray m_cover;

private slots:
    void initTestCase()
    {
        QTemporaryDir made;
        QVERIFY(made.isValid());
        m_lame44 = lameAudio(made.path(), 44100, "LAME3.98r");
        m_lame22 = lameAudio(made.path(), 22050, "LAME3.96r");
        QVERIFY(!m_lame44.isEmpty() && !m_lame22.isEmpty());
        m_cover = AudioFixture::picture("JPEG", QSize(16, 16), Qt::darkGreen);
    }

    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    // Each shape is written three times with lyrics that grow past the
    // tag's room (the audio moves), and read back after each write: every
    // value the song held, as libavformat names it in the written tag's
    // version (`wanted`, beside the values of the fields), its cover, the
    // first frame's LAME header byte for byte where libavformat finds it
    // (the encoder it reads from it), the bytes behind the audio, and the
    // lyrics.
    void shapeIsWrittenAndReadBack_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("wanted"); // of the others, as read after the writes
        QTest::addColumn<QString>("encoder");    // read from the LAME header; empty: none
        QTest::addColumn<bool>("lyricsTag");     // the lyrics go into the tag too

        QTest::newRow("iTunes ID3v2.2, LAME frame")
            << "itunes"
            << QStringList{QStringLiteral("album_artist=Album Artist"), QStringLiteral("composer=Composer"),
                           QStringLiteral("grouping=Grouping"), QStringLiteral("disc=1/2"),
                           QStringLiteral("TBPM=120"), QStringLiteral("compilation=1"),
                           QStringLiteral("TIT3=Subtitle"), QStringLiteral("title-sort=Sort Title"),
                           QStringLiteral("album-sort=Sort Album"), QStringLiteral("artist-sort=Sort Artist"),
                           QStringLiteral("TSO2=Sort Album Artist"), QStringLiteral("TSOC=Sort Composer"),
                           QStringLiteral("iTunNORM= 00000A2E 00000B1F"), QStringLiteral("comment=Plain comment")}
            << "LAME3.98r" << true;
        // Its lyrics frame, which libavformat reads in no ID3v2.2 tag, is
        // read once written as ID3v2.3.
        QTest::newRow("iTunes ID3v2.2, lyrics not in the tag")
            << "itunes"
            << QStringList{QStringLiteral("composer=Composer"), QStringLiteral("title-sort=Sort Title"),
                           QStringLiteral("lyrics-eng=Old words")}
            << "LAME3.98r" << false;
        QTest::newRow("MPEG-2 LAME frame, no tag") << "bare 22" << QStringList() << "LAME3.96r" << true;
        QTest::newRow("ID3v2.4 table of contents, LAME frame")
            << "toc" << QStringList() << "LAME3.98r" << true;
        QTest::newRow("ID3v2.3 dates, no padding, LAME frame")
            << "v3 dates" << QStringList{QStringLiteral("composer=Composer")} << "LAME3.98r" << true;
        QTest::newRow("ID3v2.4 in front of ID3v2.3")
            << "two tags" << QStringList{QStringLiteral("composer=Composer"), QStringLiteral("TIT3=Subtitle")}
            << "LAME3.98r" << true;
        QTest::newRow("ID3v2.4 tag at the end too")
            << "appended" << QStringList{QStringLiteral("composer=Composer")} << "LAME3.98r" << true;
    }

    void shapeIsWrittenAndReadBack()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, wanted);
        QFETCH(QString, encoder);
        QFETCH(bool, lyricsTag);
        if (!lyricsTag)
            Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_tag"), QStringLiteral("no"));

        QByteArray head;
        QByteArray audio = m_lame44;
        QByteArray tail;
        if (shape == QLatin1String("itunes")) {
            QByteArray frames;
            const QList<QPair<QByteArray, QString>> texts{
                {"TT2", QStringLiteral("Title")},        {"TP1", QStringLiteral("Artist")},
                {"TP2", QStringLiteral("Album Artist")}, {"TCM", QStringLiteral("Composer")},
                {"TAL", QStringLiteral("Album")},        {"TT1", QStringLiteral("Grouping")},
                {"TRK", QStringLiteral("3/12")},         {"TPA", QStringLiteral("1/2")},
                {"TYE", QStringLiteral("2004")},         {"TBP", QStringLiteral("120")},
                {"TCO", QStringLiteral("Rock")},         {"TCP", QStringLiteral("1")},
                {"TT3", QStringLiteral("Subtitle")},     {"TST", QStringLiteral("Sort Title")},
                {"TSA", QStringLiteral("Sort Album")},   {"TSP", QStringLiteral("Sort Artist")},
                {"TS2", QStringLiteral("Sort Album Artist")}, {"TSC", QStringLiteral("Sort Composer")}};
            for (const auto &each : texts)
                frames += frame(2, each.first, text(each.second));
            frames += frame(2, "COM", described("iTunNORM", " 00000A2E 00000B1F"));
            frames += frame(2, "COM", described("", "Plain comment"));
            frames += frame(2, "ULT", described("", "Old words"));
            frames += frame(2, "PIC", QByteArray("\0JPG\x03\0", 6) + m_cover);
            frames += frame(2, "RVA", QByteArray("\x03\x10\x01\x00\x01\x00", 6));
            head = tag(2, frames, 512);
        } else if (shape == QLatin1String("bare 22")) {
            audio = m_lame22;
        } else if (shape == QLatin1String("toc")) {
            // A table of contents of many chapters, and no text: the import
            // reads the streams' tags, the encoder among them.
            QByteArray children;
            QByteArray chapters;
            for (int i = 0; i < 40; ++i) {
                const QByteArray id = "ch" + QByteArray::number(i);
                children += id + '\0';
                chapters += frame(4, "CHAP", id + '\0' + sizeBytes(quint32(i * 50), 4, 8)
                                                  + sizeBytes(quint32(i * 50 + 50), 4, 8) + QByteArray(8, '\xff')
                                                  + frame(4, "TIT2", text(QStringLiteral("Chapter %1").arg(i))));
            }
            const QByteArray toc = QByteArray("toc\0\x03", 5) + char(40) + children;
            head = tag(4, frame(4, "CTOC", toc) + chapters, 64);
        } else if (shape == QLatin1String("v3 dates")) {
            head = tag(3,
                       textFrame(3, "TIT2", "Title") + textFrame(3, "TCOM", "Composer") + textFrame(3, "TYER", "2004")
                           + textFrame(3, "TDAT", "0103") + jpegFrame(3, m_cover),
                       0);
        } else if (shape == QLatin1String("two tags")) {
            head = tag(4, textFrame(4, "TIT2", "Title") + textFrame(4, "TDRC", "2004"), 0)
                + tag(3, textFrame(3, "TCOM", "Composer") + textFrame(3, "TIT3", "Subtitle") + jpegFrame(3, m_cover),
                      16);
        } else if (shape == QLatin1String("appended")) {
            head = tag(4, textFrame(4, "TIT2", "Title") + textFrame(4, "TCOM", "Composer"), 32);
            tail = tag(4, textFrame(4, "TIT2", "Appended"), 0, true);
        }
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(writeWholeFile(song, head + audio + tail));
        const QByteArray firstFrame = lameFrame(audio);
        QVERIFY(!firstFrame.isEmpty());
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        const ImportedValues before = importRead(song);
        QCOMPARE(probed(song).audioTags.value(QStringLiteral("encoder")).toString(), encoder);

        for (int round = 1; round <= 3; ++round) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            const QString lyrics = QStringLiteral("Round %1 ").arg(round).repeated(200 * round);
            info.plainLyrics = lyrics;
            info.syncedLyrics = lyrics;
            QCOMPARE(write(info), 0);

            const QByteArray written = readWholeFile(song);
            QCOMPARE(lameFrame(written), firstFrame);
            QVERIFY(written.endsWith(tail));
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
            QCOMPARE(probed(song).audioTags.value(QStringLiteral("encoder")).toString(), encoder);

            const ImportedValues after = importRead(song);
            QCOMPARE(after.audioStreamTags, before.audioStreamTags);
            for (const auto &field : {&ImportedValues::title, &ImportedValues::artist, &ImportedValues::album,
                                      &ImportedValues::date, &ImportedValues::genre, &ImportedValues::trackMin,
                                      &ImportedValues::trackMax}) {
                if (!(before.*field).isEmpty())
                    QCOMPARE(after.*field, before.*field);
            }
            QCOMPARE(after.cover, before.cover);
            QCOMPARE(after.lyricPath, path(QStringLiteral("song.lrc")));
            const QStringList read = others(after, true);
            QCOMPARE(std::count_if(after.others.cbegin(), after.others.cend(),
                                   [](const QPair<QString, QString> &tag) {
                                       return tag.first == QLatin1String("lyrics-Lyrics-eng");
                                   }),
                     lyricsTag ? 1 : 0);
            for (const auto &each : after.others) {
                if (each.first == QLatin1String("lyrics-Lyrics-eng"))
                    QCOMPARE(each.second, lyrics);
            }
            for (const QString &each : wanted)
                QVERIFY2(read.contains(each),
                         qPrintable(each + QStringLiteral(" not in ") + read.join(QLatin1String(", ")).left(2000)));
        }
        if (shape == QLatin1String("itunes")) {
            QCOMPARE(importRead(song).date, QStringLiteral("2004"));
            QCOMPARE(probed(song).pictures, QList<QByteArray>{m_cover});
        }
    }

    // An ID3v2.2 tag is written as ID3v2.3 with lyrics, each text frame as
    // its ID3v2.3 counterpart of the same meaning, beside the frame of the
    // field it could be taken for: TagLib reads each as the field it was
    // (its own name for it), the import reads each value under the name of
    // the counterpart.
    void id3v22TextFramesKeepTheirMeaning_data()
    {
        // For each frame: its ID3v2.2 id, its value, its ID3v2.3 id, TagLib's
        // name of the field (none where TagLib has none), the import's name.
        QTest::addColumn<QByteArrayList>("frames");
        QTest::newRow("lyricist beside the original lyricist")
            << QByteArrayList{"TXT", "Lyricist",          "TEXT", "LYRICIST",         "TEXT",
                              "TOL", "Original lyricist", "TOLY", "ORIGINALLYRICIST", "TOLY"};
        QTest::newRow("original artist beside the original album")
            << QByteArrayList{"TOA", "Original artist", "TOPE", "ORIGINALARTIST", "TOPE",
                              "TOT", "Original album",  "TOAL", "ORIGINALALBUM",  "TOAL"};
        QTest::newRow("composer") << QByteArrayList{"TCM", "Composer", "TCOM", "COMPOSER", "composer"};
        QTest::newRow("recording dates beside the year")
            << QByteArrayList{"TRD", "2003", "TRDA", "", "TRDA", "TYE", "2004", "TYER", "DATE", "date"};
        QTest::newRow("the other text frames")
            << QByteArrayList{"TT1", "Grouping",  "TIT1", "WORK",             "grouping",
                              "TT3", "Subtitle",  "TIT3", "SUBTITLE",         "TIT3",
                              "TP2", "Band",      "TPE2", "ALBUMARTIST",      "album_artist",
                              "TP3", "Conductor", "TPE3", "CONDUCTOR",        "performer",
                              "TP4", "Remixer",   "TPE4", "REMIXER",          "TPE4",
                              "TPA", "1/2",       "TPOS", "DISCNUMBER",       "disc",
                              "TPB", "Label",     "TPUB", "LABEL",            "publisher",
                              "TCR", "2004 Us",   "TCOP", "COPYRIGHT",        "copyright",
                              "TEN", "Encoder",   "TENC", "ENCODEDBY",        "encoded_by",
                              "TSS", "Settings",  "TSSE", "ENCODING",         "encoder",
                              "TLA", "eng",       "TLAN", "LANGUAGE",         "language",
                              "TKE", "Am",        "TKEY", "INITIALKEY",       "TKEY",
                              "TBP", "120",       "TBPM", "BPM",              "TBPM",
                              "TMT", "CD",        "TMED", "MEDIA",            "TMED",
                              "TFT", "MPG/3",     "TFLT", "FILETYPE",         "TFLT",
                              "TOF", "old.mp3",   "TOFN", "ORIGINALFILENAME", "TOFN",
                              "TOR", "1999",      "TORY", "ORIGINALDATE",     "TORY",
                              "TDY", "5",         "TDLY", "PLAYLISTDELAY",    "TDLY",
                              "TRC", "USX9P0000001", "TSRC", "ISRC",          "TSRC",
                              "TSI", "1234",      "TSIZ", "",                 "TSIZ"};
    }

    void id3v22TextFramesKeepTheirMeaning()
    {
        QFETCH(QByteArrayList, frames);
        QByteArray tagFrames = frame(2, "TT2", text(QStringLiteral("Title")));
        for (int i = 0; i + 4 < frames.size(); i += 5)
            tagFrames += frame(2, frames[i], text(QString::fromLatin1(frames[i + 1])));
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(writeWholeFile(song, tag(2, tagFrames, 64) + m_lame44));

        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        const QString lyrics = QStringLiteral("Words of the song");
        info.plainLyrics = lyrics;
        info.syncedLyrics = lyrics;
        QCOMPARE(write(info), 0);

        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<Id3v2TagBytes::Tag> written;
        qint64 headSize = 0;
        QString error;
        QVERIFY2(Id3v2TagBytes::read(file, &written, &headSize, &error), qPrintable(error));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().version, 3);
        QByteArrayList ids;
        for (const Id3v2TagBytes::Frame &each : written.first().frames)
            ids << each.id;

        TagLib::MPEG::File mpeg(QFile::encodeName(song).constData(), false);
        QVERIFY(mpeg.ID3v2Tag());
        const TagLib::PropertyMap properties = mpeg.ID3v2Tag()->properties();
        const ImportedValues read = importRead(song);
        const QStringList readOthers = others(read, true);
        for (int i = 0; i + 4 < frames.size(); i += 5) {
            const QString value = QString::fromLatin1(frames[i + 1]);
            const QByteArray &id = frames[i + 2];
            QVERIFY2(ids.count(id) == 1, qPrintable(frames[i] + " as " + ids.join(' ')));
            if (!frames[i + 3].isEmpty()) {
                const TagLib::StringList values = properties[frames[i + 3].constData()];
                QVERIFY2(values.size() == 1 && QString::fromStdWString(values.front().toWString()) == value,
                         qPrintable(frames[i] + " not read by TagLib as " + frames[i + 3]));
            }
            const QString key = QString::fromLatin1(frames[i + 4]);
            if (key == QLatin1String("date"))
                QCOMPARE(read.date, value);
            else
                QVERIFY2(readOthers.contains(key + QLatin1Char('=') + value),
                         qPrintable(key + QLatin1Char('=') + value + QStringLiteral(" not in ")
                                    + readOthers.join(QLatin1String(", "))));
        }
        QVERIFY(readOthers.contains(QStringLiteral("lyrics-Lyrics-eng=") + lyrics));
    }

    // A copy whose first frame libavformat no longer finds is refused, also
    // where the import read that frame's encoder as one of the streams'
    // tags before and reads the container's tags now.
    void aFirstFrameNoLongerFoundIsRefused()
    {
        ImportedValues before;
        before.othersOfStreams = true;
        before.others = {{QStringLiteral("encoder"), QStringLiteral("LAME3.96r")}};
        before.audioStreamTags = before.others;
        TagChanges changes;
        changes.title = QStringLiteral("Title");
        const ImportedValues wanted = WrittenTagsCheck::expected(before, changes);
        ImportedValues after;
        after.title = QStringLiteral("Title");
        after.audioStreamTags = before.audioStreamTags;
        QString why;
        QVERIFY2(WrittenTagsCheck::agrees(wanted, after, false, false, true, &why), qPrintable(why));
        after.audioStreamTags.clear();
        QVERIFY(!WrittenTagsCheck::agrees(wanted, after, false, false, true, &why));
        QVERIFY2(why.contains(QLatin1String("gone: encoder=LAME3.96r")), qPrintable(why));
        // The container's tags are compared as the container's: one the
        // write did not make is no more expected than before.
        after.audioStreamTags = before.audioStreamTags;
        after.others = {{QStringLiteral("comment"), QStringLiteral("stray")}};
        QVERIFY(!WrittenTagsCheck::agrees(wanted, after, false, false, true, &why));
        QVERIFY2(why.contains(QLatin1String("new: comment=stray")), qPrintable(why));
    }

    // Tags stored unsynchronised, as a tagger that unsynchronises writes
    // them: each UTF-16 text's byte order mark FF FE is a false sync (stored
    // FF 00 FE), so is a JPEG's first marker. The import reads every value
    // and the cover as TagLib does, and a match's write, then the editor's
    // Save, land with their lyrics, read back by TagLib and by the import;
    // the values, the cover and the audio stay. Latin-1 texts without a
    // cover, holding no false sync, are the controls.
    void unsynchronisedTagIsReadAndWritten_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("tagFlags");
        QTest::addColumn<int>("frameFlags"); // of each ID3v2.4 frame
        QTest::addColumn<bool>("utf16");
        QTest::addColumn<bool>("cover");
        QTest::newRow("ID3v2.3 unsynchronised, UTF-16, a cover") << 3 << 0x80 << 0 << true << true;
        QTest::newRow("ID3v2.3 unsynchronised, Latin-1") << 3 << 0x80 << 0 << false << false;
        QTest::newRow("ID3v2.3 unsynchronised, Latin-1, a cover") << 3 << 0x80 << 0 << false << true;
        QTest::newRow("ID3v2.4 tag and frames unsynchronised, UTF-16, a cover")
            << 4 << 0x80 << 0x02 << true << true;
        QTest::newRow("ID3v2.4 tag and frames unsynchronised, Latin-1") << 4 << 0x80 << 0x02 << false << false;
        QTest::newRow("ID3v2.4 frames unsynchronised stating their lengths, UTF-16")
            << 4 << 0 << 0x03 << true << false;
        QTest::newRow("ID3v2.2 unsynchronised, UTF-16, a cover") << 2 << 0x80 << 0 << true << true;
    }

    void unsynchronisedTagIsReadAndWritten()
    {
        QFETCH(int, version);
        QFETCH(int, tagFlags);
        QFETCH(int, frameFlags);
        QFETCH(bool, utf16);
        QFETCH(bool, cover);
        const bool v2 = version == 2;
        QList<QPair<QByteArray, QByteArray>> frames{
            {v2 ? "TT2" : "TIT2", encodedText(QStringLiteral("Title"), utf16)},
            {v2 ? "TP1" : "TPE1", encodedText(QStringLiteral("Artist"), utf16)},
            {v2 ? "TAL" : "TALB", encodedText(QStringLiteral("Album"), utf16)},
            {v2 ? "COM" : "COMM", commentBody(QStringLiteral("Comment"), utf16)}};
        if (cover) {
            frames.append({v2 ? "PIC" : "APIC", v2 ? QByteArray("\0JPG\x03\0", 6) + m_cover
                                                   : QByteArray("\0image/jpeg\0\x03\0", 14) + m_cover});
        }
        const QByteArray shownCover = cover ? m_cover : QByteArray();
        const QString song = path(QStringLiteral("song.mp3"));
        QVERIFY(writeWholeFile(song, unsynchronisedTag(version, tagFlags, frameFlags, frames) + m_lame44));
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        QVERIFY(!packets.isEmpty());
        const QStringList wanted{QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                                 QStringLiteral("Comment")};
        QCOMPARE(valuesTagLibReads(song), wanted);
        const auto importValues = [&song]() {
            const ImportedValues read = importRead(song);
            QString comment;
            for (const auto &tag : read.others) {
                if (tag.first == QLatin1String("comment"))
                    comment = tag.second;
            }
            return QStringList{read.title, read.artist, read.album, comment};
        };
        QCOMPARE(importValues(), wanted);
        QCOMPARE(importRead(song).cover, shownCover);

        const QStringList rounds{QStringLiteral("[00:01.00]Matched words"), QStringLiteral("[00:01.00]Saved words")};
        for (const QString &lyrics : rounds) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            QCOMPARE(info.artist, QStringLiteral("Artist"));
            info.plainLyrics = lyrics;
            info.syncedLyrics = lyrics;
            if (lyrics == rounds.first())
                info.state = StateMatched;
            else
                info.searchKind = SearchKindEditorSave;
            QCOMPARE(write(info), 0);

            QCOMPARE(valuesTagLibReads(song), wanted);
            QCOMPARE(lyricsTagLibReads(song), QStringList{lyrics});
            QCOMPARE(importValues(), wanted);
            const ImportedValues after = importRead(song);
            QCOMPARE(after.cover, shownCover);
            QVERIFY2(others(after, true).contains(QStringLiteral("lyrics-Lyrics-eng=") + lyrics),
                     qPrintable(others(after, true).join(QLatin1String(", ")).left(2000)));
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
        }
    }

    // A podcast of 20 chapters, each with a title and a picture of 75 KB
    // (1.5 MB of tag, nothing compressed), stored unsynchronised by each
    // chapter's flag or by the tag's: a match's write and the editor's Save
    // land, and TagLib reads every chapter, its title and its picture as it
    // did before; the audio stays as it was.
    void unsynchronisedChaptersAreKept_data()
    {
        QTest::addColumn<bool>("byTagFlag");
        QTest::newRow("by the chapters' flags") << false;
        QTest::newRow("by the tag's flag") << true;
    }

    void unsynchronisedChaptersAreKept()
    {
        QFETCH(bool, byTagFlag);
        const int kChapters = 20;
        const QString song = path(QStringLiteral("podcast.mp3"));
        QVERIFY(writeWholeFile(song, unsynchronisedPodcastTag(kChapters, 75000, byTagFlag) + m_lame44));
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        QStringList chapters;
        for (int i = 1; i <= kChapters; ++i) {
            const QByteArray digest = QCryptographicHash::hash(chapterPicture(i, 75000), QCryptographicHash::Sha1);
            chapters << QStringLiteral("c%1|Chapter %1|").arg(i) + QString::fromLatin1(digest.toHex());
        }
        QCOMPARE(chaptersTagLibReads(song), chapters);

        for (const int searchKind : {int(SearchKindNone), int(SearchKindEditorSave)}) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            QCOMPARE(info.title, QStringLiteral("Podcast"));
            info.plainLyrics = QStringLiteral("Words");
            info.syncedLyrics = QStringLiteral("[00:01.00]Words");
            info.state = StateMatched;
            info.searchKind = searchKind;
            QCOMPARE(write(info), 0);
            QCOMPARE(chaptersTagLibReads(song), chapters);
            QCOMPARE(AudioFixture::audioStreamHash(song), packets);
            QCOMPARE(importRead(song).title, QStringLiteral("Podcast"));
        }
    }

    // ffmpeg marks an attached picture "Other" unless told: a new cover goes
    // ahead of it, so that the first attached picture, which players built
    // on libavformat show, is the new cover; the old picture stays behind.
    void newCoverGoesAheadOfOtherPicture_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("mp3") << "mp3";
        QTest::newRow("flac") << "flac";
    }

    void newCoverGoesAheadOfOtherPicture()
    {
        QFETCH(QString, suffix);
        const QString song = path(QStringLiteral("song.") + suffix);
        const QString old = path(QStringLiteral("old.png"));
        QVERIFY(writeWholeFile(old, AudioFixture::picture("PNG", QSize(20, 20), Qt::red)));
        QVERIFY(AudioFixture::runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("sine=d=1"), QStringLiteral("-i"), old,
                                         QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                                         QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                         QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
                                         QStringLiteral("-metadata"), QStringLiteral("title=Song"), song}));
        const Probed made = probed(song);
        QCOMPARE(made.pictureTypes, QStringList{QStringLiteral("Other")});
        const QByteArray oldPicture = made.pictures.value(0);

        const QString chosen = path(QStringLiteral("chosen.jpg"));
        QVERIFY(writeWholeFile(chosen, AudioFixture::picture("JPEG", QSize(24, 24), Qt::blue)));
        ID3Info info = imported(song);
        QVERIFY(info.id > 0);
        info.localCover = chosen;
        QCOMPARE(write(info), 0);

        const QByteArray shown = importRead(song).cover;
        QVERIFY(!shown.isEmpty() && shown != oldPicture);
        const Probed now = probed(song);
        QCOMPARE(now.pictures, (QList<QByteArray>{shown, oldPicture}));
        QCOMPARE(now.pictureTypes, (QStringList{QStringLiteral("Cover (front)"), QStringLiteral("Other")}));
    }

    // A FLAC holding its total in a field of its own gets the saved total
    // there, beside the track number, where players read it.
    void flacTotalFieldTakesTheTotal_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("TRACKTOTAL") << "TRACKTOTAL";
        QTest::newRow("TOTALTRACKS") << "TOTALTRACKS";
    }

    void flacTotalFieldTakesTheTotal()
    {
        QFETCH(QString, field);
        const QString song = path(QStringLiteral("song.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).tag(QStringLiteral("track"), QStringLiteral("7")).writeTo(song));
        {
            TagLib::FLAC::File file(QFile::encodeName(song).constData(), false);
            QVERIFY(file.xiphComment(true));
            file.xiphComment(true)->addField(field.toStdString(), "13", true);
            QVERIFY(file.save());
        }
        for (int round = 0; round < 2; ++round) {
            ID3Info info = imported(song);
            QVERIFY(info.id > 0);
            info.trackMin = QStringLiteral("4");
            info.trackMax = QStringLiteral("10");
            QCOMPARE(write(info), 0);
            const ImportedValues after = importRead(song);
            QCOMPARE(after.trackMin, QStringLiteral("4"));
            QCOMPARE(after.trackMax, QStringLiteral("10"));
            TagLib::FLAC::File file(QFile::encodeName(song).constData(), false);
            const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
            QCOMPARE(fields[field.toStdString()].toString(), TagLib::String("10"));
            QCOMPARE(fields["TRACKNUMBER"].toString(), TagLib::String("4/10"));
        }
    }
};

SONGVANE_TEST_MAIN(TestWrittenShapes)
#include "tst_writtenshapes.moc"
