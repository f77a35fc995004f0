// A tag write keeps what the user's file holds: every tag, frame and picture
// the write does not set comes back unchanged (read with TagLib, compared
// before and after, and with ffprobe), pictures keep their types, MP3 tags
// keep their ID3v2 version, the audio is not touched. Real files made by
// AudioFixture, records made by the real import.
#include "core/Config.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/ID3TaskFixture.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/SlowReaders.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <commentsframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v1tag.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mp4coverart.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <popularimeterframe.h>
#include <textidentificationframe.h>
#include <tpropertymap.h>
#include <uniquefileidentifierframe.h>
#include <unsynchronizedlyricsframe.h>
#include <xiphcomment.h>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(AudioFixture::Format)

namespace {

const QString kSynced = QStringLiteral("[00:01.00]Première ligne\n[00:02.50]第二行");

QString text(const TagLib::String &value)
{
    return QString::fromStdWString(value.toWString());
}

QString joined(const TagLib::StringList &values)
{
    QStringList list;
    for (const TagLib::String &value : values)
        list << text(value);
    return list.join(QLatin1Char('|'));
}

QByteArray bytes(const TagLib::ByteVector &data)
{
    return QByteArray(data.data(), int(data.size()));
}

struct Picture
{
    int type; // ID3 numbering; -1 where the format has none (M4A)
    QByteArray data;
    bool operator==(const Picture &other) const { return type == other.type && data == other.data; }
};

void sortPictures(QList<Picture> &pictures)
{
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture &a, const Picture &b) { return a.type < b.type; });
}

// What a file holds besides its audio, as TagLib reads it: every text item
// by a key naming it exactly (frame id and description, atom name, field
// name, attribute name), the pictures in order, and the ID3v2 version.
struct UserData
{
    QMap<QString, QString> items;
    QList<Picture> pictures;
    int id3Version = 0;
    bool valid = false;
};

// Every item as expected, and no other.
void compareItems(const UserData &after, const UserData &expected)
{
    for (auto it = expected.items.cbegin(); it != expected.items.cend(); ++it)
        QCOMPARE(it.key() + QLatin1String(" = ") + after.items.value(it.key()),
                 it.key() + QLatin1String(" = ") + it.value());
    QCOMPARE(after.items.keys().join(QLatin1Char(',')), expected.items.keys().join(QLatin1Char(',')));
}

UserData readMp3(const QByteArray &name)
{
    UserData data;
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return data;
    data.valid = true;
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
    data.id3Version = int(tag->header()->majorVersion());
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        const QString id = QString::fromLatin1(bytes(frame->frameID()));
        if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame)) {
            data.pictures.append({int(picture->type()), bytes(picture->picture())});
        } else if (auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame)) {
            TagLib::StringList values = user->fieldList();
            values.erase(values.begin()); // the description
            data.items.insert(id + QLatin1Char(':') + text(user->description()), joined(values));
        } else if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame)) {
            data.items.insert(id + QLatin1Char(':') + QString::fromLatin1(bytes(comment->language())) + ':'
                                  + text(comment->description()),
                              text(comment->text()));
        } else if (auto *lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame)) {
            data.items.insert(id + QLatin1Char(':') + QString::fromLatin1(bytes(lyrics->language())) + ':'
                                  + text(lyrics->description()),
                              text(lyrics->text()));
        } else if (auto *rating = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame)) {
            data.items.insert(id + QLatin1Char(':') + text(rating->email()),
                              QStringLiteral("%1/%2").arg(rating->rating()).arg(rating->counter()));
        } else {
            data.items.insert(id, text(frame->toString()));
        }
    }
    return data;
}

UserData readM4a(const QByteArray &name)
{
    UserData data;
    TagLib::MP4::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return data;
    data.valid = true;
    const TagLib::MP4::ItemMap items = file.tag()->itemMap();
    for (auto it = items.begin(); it != items.end(); ++it) {
        const QString key = text(it->first);
        const TagLib::MP4::Item &item = it->second;
        if (key == QLatin1String("covr")) {
            for (const TagLib::MP4::CoverArt &cover : item.toCoverArtList())
                data.pictures.append({-1, bytes(cover.data())});
        } else if (key == QLatin1String("trkn") || key == QLatin1String("disk")) {
            data.items.insert(key, QStringLiteral("%1/%2").arg(item.toIntPair().first).arg(item.toIntPair().second));
        } else if (!item.toStringList().isEmpty()) {
            data.items.insert(key, joined(item.toStringList()));
        } else {
            data.items.insert(key, QString::number(item.toInt()));
        }
    }
    return data;
}

UserData readFlac(const QByteArray &name)
{
    UserData data;
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid() || !file.xiphComment())
        return data;
    data.valid = true;
    const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        data.items.insert(text(it->first), joined(it->second));
    for (TagLib::FLAC::Picture *picture : file.pictureList())
        data.pictures.append({int(picture->type()), bytes(picture->data())});
    return data;
}

UserData readWma(const QByteArray &name)
{
    UserData data;
    TagLib::ASF::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return data;
    data.valid = true;
    TagLib::ASF::Tag *tag = file.tag();
    // The content description's fields; the attributes follow by name.
    data.items.insert(QStringLiteral("CD:Title"), text(tag->title()));
    data.items.insert(QStringLiteral("CD:Author"), text(tag->artist()));
    data.items.insert(QStringLiteral("CD:Description"), text(tag->comment()));
    const TagLib::ASF::AttributeListMap attributes = tag->attributeListMap();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        const QString key = text(it->first);
        for (const TagLib::ASF::Attribute &attribute : it->second) {
            if (attribute.type() == TagLib::ASF::Attribute::BytesType && key == QLatin1String("WM/Picture")) {
                const TagLib::ASF::Picture picture = attribute.toPicture();
                data.pictures.append({int(picture.type()), bytes(picture.picture())});
            } else {
                QString &value = data.items[key];
                value += (value.isEmpty() ? QString() : QStringLiteral("|")) + text(attribute.toString());
            }
        }
    }
    return data;
}

UserData readUserData(AudioFixture::Format format, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (format) {
    case AudioFixture::Mp3:
        return readMp3(name);
    case AudioFixture::M4a:
        return readM4a(name);
    case AudioFixture::Flac:
        return readFlac(name);
    case AudioFixture::Wma:
        return readWma(name);
    }
    return UserData();
}

// The tag keys a write sets, by format, for the title, artist, album, track,
// the lyric file's path and (where lyrics go into the tag) the lyrics: the
// first key of each is always written, the others (the same field under
// another name that readers take for it) only where the file had them.
struct WrittenKeys
{
    QStringList title, artist, album, genre, date, track, path, lyrics;
};

WrittenKeys writtenKeys(AudioFixture::Format format)
{
    switch (format) {
    case AudioFixture::Mp3:
        return {{"TIT2"}, {"TPE1"}, {"TALB"}, {"TCON"}, {"TDRC"}, {"TRCK"}, {"TXXX:PATH"}, {"USLT:eng:Lyrics"}};
    case AudioFixture::M4a:
        return {{"\u00A9nam"}, {"\u00A9ART"}, {"\u00A9alb"}, {"\u00A9gen"}, {"\u00A9day"}, {"trkn"},
                {"----:com.apple.iTunes:PATH"}, {}};
    case AudioFixture::Flac:
        return {{"TITLE"}, {"ARTIST"}, {"ALBUM"}, {"GENRE"}, {"DATE"}, {"TRACKNUMBER"}, {"PATH"}, {"LYRICS"}};
    case AudioFixture::Wma:
        return {{"CD:Title", "title"}, {"CD:Author", "Author", "artist"}, {"WM/AlbumTitle", "album"},
                {"WM/Genre", "genre"}, {"WM/Year", "date"}, {"WM/TrackNumber", "track"}, {"PATH"}, {}};
    }
    return {};
}

void expectWritten(UserData &expected, const UserData &before, const QStringList &keys, const QString &value)
{
    for (int i = 0; i < keys.size(); ++i) {
        if (i == 0 || before.items.contains(keys[i]))
            expected.items.insert(keys[i], value);
    }
}

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// What ffprobe says of a file: its container tags and its streams.
QJsonObject ffprobe(const QString &path)
{
    QProcess process;
    process.start(tool(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    process.waitForFinished(30000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

const QByteArray kFront = AudioFixture::picture("JPEG", QSize(24, 24), Qt::red);
const QByteArray kBack = AudioFixture::picture("PNG", QSize(20, 20), Qt::blue);
const QByteArray kNewCover = AudioFixture::picture("PNG", QSize(32, 32), Qt::green);
const int kFrontCover = 3;
const int kBackCover = 4;

// Hand-made ID3v2 bytes, as a file stores them: frames of version 3 or 4
// (flags as the frame header holds them), tags of such frames.
QByteArray id3Size(quint32 size, bool synchSafe)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(synchSafe ? (size & 0x7f) : (size & 0xff));
        size >>= synchSafe ? 7 : 8;
    }
    return bytes;
}

QByteArray id3Frame(int version, const char *id, const QByteArray &body, quint16 flags = 0)
{
    QByteArray frame(id, 4);
    frame += id3Size(quint32(body.size()), version == 4);
    frame += char(flags >> 8);
    frame += char(flags & 0xff);
    return frame + body;
}

QByteArray id3Tag(int version, const QList<QByteArray> &frames, int padding)
{
    QByteArray body;
    for (const QByteArray &frame : frames)
        body += frame;
    body += QByteArray(padding, '\0');
    return QByteArray("ID3") + char(version) + '\0' + '\0' + id3Size(quint32(body.size()), true) + body;
}

// Text frame bodies: Latin-1, and UTF-16 with a byte-order mark.
QByteArray latin1Text(const char *text)
{
    return QByteArray(1, '\0') + text;
}

QByteArray utf16Text(const QString &text)
{
    QByteArray body("\x01\xff\xfe", 3);
    for (const QChar c : text) {
        body += char(c.unicode() & 0xff);
        body += char(c.unicode() >> 8);
    }
    return body;
}

// An ID3v2.2 frame: a three-letter id and a three-byte size.
QByteArray id3v22Frame(const char *id, const QByteArray &body)
{
    const quint32 size = quint32(body.size());
    return QByteArray(id, 3) + char(size >> 16) + char((size >> 8) & 0xff) + char(size & 0xff) + body;
}

// An ID3v1 tag: fields padded with `fill`; a track from 1 on makes it
// ID3v1.1 (a comment of 28 bytes at most), 0 leaves it ID3v1.0.
QByteArray id3v1Tag(const QByteArray &title, const QByteArray &comment, int track, char fill = '\0')
{
    const auto field = [fill](const QByteArray &value, int length) {
        return value.left(length) + QByteArray(qMax(0, length - value.size()), fill);
    };
    QByteArray tag = "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "1999";
    if (track > 0)
        tag += field(comment, 28) + '\0' + char(track);
    else
        tag += field(comment, 30);
    return tag + char(17);
}

// The ID3v2 tag at the start of an MP3 file, read byte by byte: its
// version, its whole size and its frames as stored (header and body).
struct RawTag
{
    int version = 0;
    int size = 0;
    QList<QByteArray> frames;
};

RawTag rawTag(const QByteArray &file)
{
    RawTag tag;
    if (!file.startsWith("ID3") || file.size() < 10)
        return tag;
    tag.version = file.at(3);
    int bodySize = 0;
    for (int i = 6; i < 10; ++i)
        bodySize = (bodySize << 7) | (file.at(i) & 0x7f);
    tag.size = 10 + bodySize;
    int position = 10;
    while (position + 10 <= tag.size && file.at(position) != '\0') {
        int size = 0;
        for (int i = 4; i < 8; ++i) {
            const int byte = quint8(file.at(position + i));
            size = tag.version == 4 ? (size << 7) | (byte & 0x7f) : (size << 8) | byte;
        }
        tag.frames << file.mid(position, 10 + size);
        position += 10 + size;
    }
    return tag;
}

// The audio of an MP3 file made by AudioFixture: what follows its tag.
QByteArray withoutId3v2(const QByteArray &file)
{
    return file.mid(rawTag(file).size);
}

QStringList wmaValues(const QString &path, const char *name)
{
    QStringList values;
    TagLib::ASF::File file(QFile::encodeName(path).constData(), false);
    if (file.isValid() && file.tag()) {
        for (const TagLib::ASF::Attribute &value : file.tag()->attribute(name))
            values << text(value.toString());
    }
    return values;
}

} // namespace

class TestID3TaskUserData : public QObject, private ID3TaskFixture
{
    Q_OBJECT

private:
    // A write of a record that names the file and a new title, nothing else.
    int writeTitle(const QString &audio, const QString &title)
    {
        ID3Info info;
        info.id = m_nextId++;
        info.path = audio;
        info.title = title;
        return write(info);
    }

    // A file carrying what users' files carry: the usual tags, identifiers
    // of a music database, loudness values, a comment, a front and a back
    // cover, and for MP3 a rating.
    static AudioFixture richFile(AudioFixture::Format format)
    {
        AudioFixture fixture(format);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old title"))
            .tag(QStringLiteral("artist"), QStringLiteral("Old artist"))
            .tag(QStringLiteral("album"), QStringLiteral("Old album"))
            .tag(QStringLiteral("genre"), QStringLiteral("Folk"))
            .tag(QStringLiteral("date"), QStringLiteral("1999"))
            .tag(QStringLiteral("comment"), QStringLiteral("Recorded live"))
            .attachedCover(kFront)
            .addPicture(kBack, kBackCover);
        switch (format) {
        case AudioFixture::Mp3:
        case AudioFixture::M4a:
            fixture.tag(QStringLiteral("MusicBrainz Track Id"), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000000000001"))
                .tag(QStringLiteral("replaygain_track_gain"), QStringLiteral("-6.50 dB"))
                .tag(QStringLiteral("replaygain_track_peak"), QStringLiteral("0.988547"));
            break;
        case AudioFixture::Flac:
            fixture.tag(QStringLiteral("MUSICBRAINZ_TRACKID"), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000000000001"))
                .tag(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-6.50 dB"));
            break;
        case AudioFixture::Wma:
            fixture.tag(QStringLiteral("MusicBrainz/Track Id"), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000000000001"))
                .tag(QStringLiteral("replaygain_track_gain"), QStringLiteral("-6.50 dB"));
            break;
        }
        if (format == AudioFixture::Mp3)
            fixture.id3v23().rating(QStringLiteral("user@example.org"), 196, 7);
        return fixture;
    }

private slots:
    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    void initTestCase()
    {
        QVERIFY(!tool(QStringLiteral("ffmpeg")).isEmpty());
        QVERIFY(!tool(QStringLiteral("ffprobe")).isEmpty());
        allowSlowReaders();
    }

    void everythingElseKept_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<bool>("newCover");
        for (AudioFixture::Format format : {AudioFixture::Mp3, AudioFixture::M4a, AudioFixture::Flac, AudioFixture::Wma}) {
            const QByteArray name = AudioFixture::suffix(format).toLatin1();
            QTest::newRow(name + ", cover as imported") << format << false;
            QTest::newRow(name + ", new cover") << format << true;
        }
    }

    void everythingElseKept()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(bool, newCover);
        const QString audio = path(QStringLiteral("song.") + AudioFixture::suffix(format));
        QVERIFY(richFile(format).writeTo(audio));
        const UserData before = readUserData(format, audio);
        QVERIFY(before.valid);
        QCOMPARE(before.pictures.size(), 2);
        const QByteArray audioBefore = AudioFixture::audioStreamHash(audio);
        QVERIFY(!audioBefore.isEmpty());

        // The import's record, then what a match changes in it.
        ID3Info info = imported(audio);
        QCOMPARE(info.path, audio);
        // The cover the workspace shows is the front cover.
        QCOMPARE(readWholeFile(info.localCover), kFront);
        info.title = QStringLiteral("New title");
        info.artist = QStringLiteral("New artist");
        info.album = QStringLiteral("New album");
        info.trackMin = QStringLiteral("3");
        info.trackMax = QStringLiteral("12");
        info.syncedLyrics = kSynced;
        info.state = StateMatched;
        QTemporaryDir covers;
        if (newCover) {
            info.localCover = covers.filePath(QStringLiteral("found.png"));
            QVERIFY(writeWholeFile(info.localCover, kNewCover));
        }

        QCOMPARE(write(info), 0);

        const QString lrc = path(QStringLiteral("song.lrc"));
        UserData expected = before;
        const WrittenKeys keys = writtenKeys(format);
        expectWritten(expected, before, keys.title, info.title);
        expectWritten(expected, before, keys.artist, info.artist);
        expectWritten(expected, before, keys.album, info.album);
        // Genre and date are written as imported.
        QCOMPARE(info.genre, QStringLiteral("Folk"));
        QCOMPARE(info.date, QStringLiteral("1999"));
        expectWritten(expected, before, keys.genre, info.genre);
        expectWritten(expected, before, keys.date, info.date);
        expectWritten(expected, before, keys.track, QStringLiteral("3/12"));
        expectWritten(expected, before, keys.path, lrc);
        expectWritten(expected, before, keys.lyrics, kSynced);
        if (newCover) {
            // M4A knows no picture types: its first cover is the front.
            for (Picture &picture : expected.pictures) {
                if (picture.type == kFrontCover || format == AudioFixture::M4a) {
                    picture.data = kNewCover;
                    break;
                }
            }
        }
        UserData after = readUserData(format, audio);
        QVERIFY(after.valid);
        // The order of typed pictures means nothing; M4A's does.
        if (format != AudioFixture::M4a) {
            sortPictures(expected.pictures);
            sortPictures(after.pictures);
        }
        compareItems(after, expected);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(after.pictures.size(), expected.pictures.size());
        for (int i = 0; i < expected.pictures.size(); ++i) {
            QCOMPARE(after.pictures[i].type, expected.pictures[i].type);
            QVERIFY2(after.pictures[i].data == expected.pictures[i].data, qPrintable(QString::number(i)));
        }
        QCOMPARE(after.id3Version, before.id3Version);
        QCOMPARE(AudioFixture::audioStreamHash(audio), audioBefore);
        QStringList neighbours{QStringLiteral("song.lrc"), QFileInfo(audio).fileName()};
        neighbours.sort();
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), neighbours);

        // ffprobe sees the new tags, the kept ones and both pictures.
        const QJsonObject probe = ffprobe(audio);
        // Keys as ffmpeg spells them: FLAC's in capitals.
        QMap<QString, QString> tags;
        const QJsonObject formatTags =
            probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
        for (auto it = formatTags.begin(); it != formatTags.end(); ++it)
            tags.insert(it.key().toLower(), it.value().toString());
        QCOMPARE(tags.value(QStringLiteral("title")), info.title);
        QCOMPARE(tags.value(QStringLiteral("album")), info.album);
        QCOMPARE(tags.value(QStringLiteral("path")), lrc);
        QCOMPARE(tags.value(QStringLiteral("genre")), QStringLiteral("Folk"));
        int audioStreams = 0;
        QStringList pictures;
        for (const QJsonValue &value : probe.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
                ++audioStreams;
            else if (stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt())
                pictures << stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("comment")).toString();
        }
        QCOMPARE(audioStreams, 1);
        pictures.sort();
        if (format == AudioFixture::M4a)
            QCOMPARE(pictures.size(), 2);
        else
            QCOMPARE(pictures, (QStringList{QStringLiteral("Cover (back)"), QStringLiteral("Cover (front)")}));

        // The next import finds the lyric file and the new tags.
        const ID3Info again = imported(audio);
        QCOMPARE(again.title, info.title);
        QCOMPARE(again.trackMin, QStringLiteral("3"));
        QCOMPARE(again.trackMax, QStringLiteral("12"));
        QCOMPARE(again.lyricsPath, lrc);
        QCOMPARE(again.state, StateHandled);
        QCOMPARE(readWholeFile(again.localCover), newCover ? kNewCover : kFront);
    }

    // A file with a real video stream (not a cover) keeps it: the write
    // touches the tags only. The cover the import decoded from the video
    // becomes the file's cover picture.
    void videoStreamKept_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::newRow("m4a") << AudioFixture::M4a;
        QTest::newRow("wma") << AudioFixture::Wma;
    }

    void videoStreamKept()
    {
        QFETCH(AudioFixture::Format, format);
        const QString audio = path(QStringLiteral("clip.") + AudioFixture::suffix(format));
        QVERIFY(AudioFixture(format).videoStream().tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        const QByteArray audioBefore = AudioFixture::audioStreamHash(audio);
        ID3Info info = imported(audio);
        QVERIFY(!info.localCover.isEmpty());
        info.title = QStringLiteral("New");

        QCOMPARE(write(info), 0);

        int video = 0;
        int pictures = 0;
        const QJsonObject probe = ffprobe(audio);
        for (const QJsonValue &value : probe.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
                continue;
            if (stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt())
                ++pictures;
            else
                ++video;
        }
        QCOMPARE(video, 1);
        QCOMPARE(pictures, 1);
        const UserData after = readUserData(format, audio);
        QCOMPARE(after.pictures.size(), 1);
        QCOMPARE(after.pictures.first().data, readWholeFile(info.localCover));
        QCOMPARE(imported(audio).title, QStringLiteral("New"));
        QCOMPARE(AudioFixture::audioStreamHash(audio), audioBefore);
    }

    // An MP3 tag keeps its ID3v2 version, with whatever frames it holds (a
    // mood here, which ID3v2.3 has no place for); a file without an ID3v2
    // tag gains one of ID3v2.3, which most players read. An ID3v1 tag
    // stays, with the new values.
    void mp3TagVersions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("versionAfter");
        QTest::newRow("ID3v2.4 stays") << "v2.4" << 4;
        QTest::newRow("ID3v2.3 stays") << "v2.3" << 3;
        QTest::newRow("a mood keeps ID3v2.4") << "mood" << 4;
        QTest::newRow("ID3v1 only gains ID3v2.3") << "v1" << 3;
    }

    void mp3TagVersions()
    {
        QFETCH(QString, kind);
        QFETCH(int, versionAfter);
        const QString audio = path(QStringLiteral("song.mp3"));
        AudioFixture fixture(AudioFixture::Mp3);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old title"))
            .tag(QStringLiteral("comment"), QStringLiteral("Kept"))
            .tag(QStringLiteral("date"), QStringLiteral("2001"));
        if (kind == QLatin1String("v2.3"))
            fixture.id3v23();
        if (kind == QLatin1String("mood"))
            fixture.id3Frame("TMOO", QStringLiteral("Calm"));
        if (kind == QLatin1String("v1"))
            fixture.id3v1Only();
        QVERIFY(fixture.writeTo(audio));
        const UserData before = readUserData(AudioFixture::Mp3, audio);
        ID3Info info = imported(audio);
        info.title = QStringLiteral("New title");
        info.plainLyrics = QStringLiteral("words");

        QCOMPARE(write(info), 0);

        const UserData after = readUserData(AudioFixture::Mp3, audio);
        QCOMPARE(after.id3Version, versionAfter);
        UserData expected = before;
        expected.items.insert(QStringLiteral("TIT2"), info.title);
        expected.items.insert(QStringLiteral("TXXX:PATH"), path(QStringLiteral("song.lrc")));
        expected.items.insert(QStringLiteral("USLT:eng:Lyrics"), info.plainLyrics);
        if (kind == QLatin1String("v1")) {
            // The import read the ID3v1 tag's values; the new ID3v2 tag
            // holds those this write sets.
            expected.items.insert(QStringLiteral("TDRC"), QStringLiteral("2001"));
            TagLib::MPEG::File file(QFile::encodeName(audio).constData(), false);
            QVERIFY(file.hasID3v1Tag());
            QCOMPARE(text(file.ID3v1Tag()->title()), info.title);
            QCOMPARE(text(file.ID3v1Tag()->comment()), QStringLiteral("Kept"));
        }
        compareItems(after, expected);
        QCOMPARE(imported(audio).title, info.title);
    }

    // Readers take "Path" or "path" for the "PATH" tag: a write leaves one,
    // naming the new lyric file.
    void onePathTag_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QString>("key");
        QTest::newRow("mp3") << AudioFixture::Mp3 << "Path";
        QTest::newRow("m4a") << AudioFixture::M4a << "Path";
        QTest::newRow("flac") << AudioFixture::Flac << "path";
        QTest::newRow("wma") << AudioFixture::Wma << "path";
    }

    void onePathTag()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QString, key);
        const QString audio = path(QStringLiteral("song.") + AudioFixture::suffix(format));
        QVERIFY(AudioFixture(format).tag(key, QStringLiteral("/elsewhere/old.lrc")).writeTo(audio));
        ID3Info info = imported(audio);
        QCOMPARE(info.lyricsPath, QString()); // no such file
        info.plainLyrics = QStringLiteral("words");

        QCOMPARE(write(info), 0);

        QStringList pathItems;
        const UserData after = readUserData(format, audio);
        for (auto it = after.items.cbegin(); it != after.items.cend(); ++it) {
            if (it.key().endsWith(QLatin1String("path"), Qt::CaseInsensitive))
                pathItems << it.key() + QLatin1Char('=') + it.value();
        }
        QCOMPARE(pathItems.size(), 1);
        QVERIFY2(pathItems.first().endsWith(QLatin1String("PATH=") + path(QStringLiteral("song.lrc"))),
                 qPrintable(pathItems.first()));
        QCOMPARE(imported(audio).lyricsPath, path(QStringLiteral("song.lrc")));
    }
    // A tag made by an older program keeps its version and every frame the
    // write does not set, byte for byte and in its place: frames ID3v2.4 has
    // no form for (loudness, equaliser, the ID3v2.3 date and size frames),
    // a sort name, text in UTF-16, a frame with flags. Read back byte by
    // byte; a write of the title sets the title and the lyric file's path.
    void id3FramesKeptByteForByte_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("ID3v2.3") << 3;
        QTest::newRow("ID3v2.4") << 4;
    }

    void id3FramesKeptByteForByte()
    {
        QFETCH(int, version);
        const QString audio = path(QStringLiteral("old.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));
        QVERIFY(audioBytes.size() > 1000);

        QList<QByteArray> frames;
        frames << id3Frame(version, "TIT2", latin1Text("Old title"));
        if (version == 3) {
            frames << id3Frame(3, "TYER", latin1Text("1999")) << id3Frame(3, "TDAT", latin1Text("0304"))
                   << id3Frame(3, "TIME", latin1Text("1230")) << id3Frame(3, "TRDA", latin1Text("March 3rd, 1999"))
                   << id3Frame(3, "TSIZ", latin1Text("123456"))
                   << id3Frame(3, "RVAD", QByteArray::fromHex("03100310038000000000"))
                   << id3Frame(3, "EQUA", QByteArray::fromHex("10803f0002"));
        } else {
            frames << id3Frame(4, "TDRC", latin1Text("1999-03-04T12:30"))
                   << id3Frame(4, "RVA2", QByteArray("track", 6) + QByteArray::fromHex("01fc0010ff"))
                   << id3Frame(4, "EQU2", QByteArray("eq", 3) + QByteArray::fromHex("000100fe10"));
        }
        frames << id3Frame(version, "TSOP", latin1Text("Old Band, The"))
               << id3Frame(version, "TPE2", utf16Text(QStringLiteral("Ensemble Ünïcode")))
               << id3Frame(version, "TXXX", latin1Text("Loudness") + QByteArray(1, '\0') + "-7.2 LUFS")
               << id3Frame(version, "COMM", QByteArray(1, '\0') + "eng" + QByteArray(1, '\0') + "Recorded live")
               // File alter preservation: the frame is kept by a tag edit.
               << id3Frame(version, "TENC", latin1Text("Old encoder"), version == 3 ? 0x4000 : 0x2000)
               << id3Frame(version, "TSSE", latin1Text("Old settings"));
        QVERIFY(writeWholeFile(audio, id3Tag(version, frames, 64) + audioBytes));

        QCOMPARE(writeTitle(audio, QStringLiteral("New title")), 0);

        const QByteArray after = readWholeFile(audio);
        const RawTag tag = rawTag(after);
        QCOMPARE(tag.version, version);
        QVERIFY(after.mid(tag.size) == audioBytes);
        QList<QByteArray> kept;
        QStringList added;
        for (const QByteArray &frame : tag.frames) {
            if (frames.contains(frame))
                kept << frame;
            else
                added << QString::fromLatin1(frame.left(4));
        }
        for (int i = 1; i < frames.size(); ++i)
            QVERIFY2(kept.value(i - 1) == frames[i], frames[i].left(4).constData());
        QCOMPARE(kept.size(), frames.size() - 1);
        QCOMPARE(added, (QStringList{QStringLiteral("TIT2"), QStringLiteral("TXXX")}));
        // The new title took the old one's place.
        QCOMPARE(tag.frames.first().left(4), QByteArray("TIT2"));

        const UserData read = readUserData(AudioFixture::Mp3, audio);
        QCOMPARE(read.items.value(QStringLiteral("TIT2")), QStringLiteral("New title"));
        QCOMPARE(read.items.value(QStringLiteral("TXXX:PATH")), path(QStringLiteral("old.lrc")));
    }

    // Some taggers put a new ID3v2 tag in front of the old one. A write
    // leaves one tag: the first one's frames, and the later one's for the
    // fields the first lacks (its title and artist give way); every one of
    // them is readable afterwards.
    void laterTagsMerged_data()
    {
        QTest::addColumn<int>("firstVersion");
        QTest::addColumn<int>("laterVersion");
        QTest::newRow("ID3v2.4 before ID3v2.4") << 4 << 4;
        QTest::newRow("ID3v2.4 before ID3v2.3") << 4 << 3;
        QTest::newRow("ID3v2.3 before ID3v2.4") << 3 << 4;
        QTest::newRow("ID3v2.3 before ID3v2.3") << 3 << 3;
    }

    void laterTagsMerged()
    {
        QFETCH(int, firstVersion);
        QFETCH(int, laterVersion);
        const QString audio = path(QStringLiteral("twice.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));

        const int v = laterVersion;
        const QByteArray first = id3Tag(firstVersion,
                                        {id3Frame(firstVersion, "TIT2", latin1Text("Front title")),
                                         id3Frame(firstVersion, "TPE1", latin1Text("Front artist"))},
                                        0);
        const QByteArray later = id3Tag(
            v,
            {id3Frame(v, "TIT2", latin1Text("Old title")), id3Frame(v, "TPE1", latin1Text("Old artist")),
             id3Frame(v, "TPUB", latin1Text("Old Label")), id3Frame(v, "TPE2", latin1Text("Album Artist")),
             id3Frame(v, "TSOP", latin1Text("Artist, The")), id3Frame(v, "TMED", latin1Text("CD")),
             id3Frame(v, v == 4 ? "TDOR" : "TORY", latin1Text("1970")),
             id3Frame(v, "TXXX", latin1Text("MusicBrainz Album Id") + QByteArray(1, '\0') + "album-id"),
             id3Frame(v, "UFID", QByteArray("http://musicbrainz.org", 23) + "track-id"),
             id3Frame(v, "COMM", QByteArray(1, '\0') + "eng" + QByteArray(1, '\0') + "Old comment")},
            32);
        QVERIFY(writeWholeFile(audio, first + later + audioBytes));

        QCOMPARE(writeTitle(audio, QStringLiteral("New title")), 0);

        const QByteArray after = readWholeFile(audio);
        QVERIFY(after.mid(rawTag(after).size) == audioBytes);
        const UserData read = readUserData(AudioFixture::Mp3, audio);
        QCOMPARE(read.id3Version, firstVersion);
        UserData expected;
        expected.items = {{QStringLiteral("TIT2"), QStringLiteral("New title")},
                          {QStringLiteral("TPE1"), QStringLiteral("Front artist")},
                          {QStringLiteral("TPUB"), QStringLiteral("Old Label")},
                          {QStringLiteral("TPE2"), QStringLiteral("Album Artist")},
                          {QStringLiteral("TSOP"), QStringLiteral("Artist, The")},
                          {QStringLiteral("TMED"), QStringLiteral("CD")},
                          {QStringLiteral("TDOR"), QStringLiteral("1970")},
                          {QStringLiteral("TXXX:MusicBrainz Album Id"), QStringLiteral("album-id")},
                          {QStringLiteral("UFID"), QString()}, // read below
                          {QStringLiteral("COMM:eng:"), QStringLiteral("Old comment")},
                          {QStringLiteral("TXXX:PATH"), path(QStringLiteral("twice.lrc"))}};
        compareItems(read, expected);
        TagLib::MPEG::File file(QFile::encodeName(audio).constData(), false);
        const TagLib::ID3v2::FrameList ids = file.ID3v2Tag()->frameList("UFID");
        QCOMPARE(ids.size(), 1u);
        const auto *id = dynamic_cast<TagLib::ID3v2::UniqueFileIdentifierFrame *>(ids.front());
        QVERIFY(id);
        QCOMPARE(text(id->owner()), QStringLiteral("http://musicbrainz.org"));
        QCOMPARE(bytes(id->identifier()), QByteArray("track-id"));
    }

    // The ID3v1 tag at the end of the file: left byte for byte when what it
    // holds does not change (fields padded with blanks, a comment of 30
    // bytes), else only the fields the write sets change; a comment of 30
    // bytes leaves no room for a track and stays.
    void id3v1ChangesOnlyWhatTheWriteSets_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray longComment("A comment of thirty bytes, ok!");
        QCOMPARE(longComment.size(), 30);
        const QByteArray v10 = id3v1Tag("Same title", longComment, 0);
        QTest::newRow("ID3v1.0, the same title") << v10 << QStringLiteral("Same title") << QString() << v10;
        const QByteArray blanks = id3v1Tag("Same title", "Short comment", 0, ' ');
        QTest::newRow("fields padded with blanks, the same title")
            << blanks << QStringLiteral("Same title") << QString() << blanks;
        const QByteArray retitled = id3v1Tag("New title", longComment, 0);
        QTest::newRow("ID3v1.0, a new title") << v10 << QStringLiteral("New title") << QString() << retitled;
        QTest::newRow("ID3v1.0, a new title and a track") << v10 << QStringLiteral("New title") << QStringLiteral("7")
                                                          << retitled;
        QTest::newRow("ID3v1.1, a new track") << id3v1Tag("Same title", "Short comment", 3)
                                              << QStringLiteral("Same title") << QStringLiteral("7")
                                              << id3v1Tag("Same title", "Short comment", 7);
    }

    void id3v1ChangesOnlyWhatTheWriteSets()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, title);
        QFETCH(QString, track);
        QFETCH(QByteArray, expected);
        QCOMPARE(stored.size(), 128);
        const QString audio = path(QStringLiteral("v1.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));
        QVERIFY(writeWholeFile(audio, id3Tag(3, {id3Frame(3, "TIT2", latin1Text("Same title"))}, 64) + audioBytes
                                          + stored));

        ID3Info info;
        info.id = m_nextId++;
        info.path = audio;
        info.title = title;
        info.trackMin = track;
        QCOMPARE(write(info), 0);

        const QByteArray after = readWholeFile(audio);
        QCOMPARE(after.right(128), expected);
        QVERIFY(after.mid(rawTag(after).size, audioBytes.size()) == audioBytes);
    }

    // The frames of a later tag are set against the tags before it, not
    // against each other: a tag may hold two private frames of one owner, or
    // two artist pages, and both stay.
    void laterTagKeepsItsRepeatedFrames()
    {
        const QString audio = path(QStringLiteral("repeated.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));
        const QList<QByteArray> later{id3Frame(3, "PRIV", QByteArray("owner.example", 14) + "first"),
                                      id3Frame(3, "PRIV", QByteArray("owner.example", 14) + "second"),
                                      id3Frame(3, "WOAR", "http://one.example/"),
                                      id3Frame(3, "WOAR", "http://two.example/")};
        QVERIFY(writeWholeFile(audio, id3Tag(3, {id3Frame(3, "TIT2", latin1Text("Front title"))}, 0)
                                          + id3Tag(3, later, 16) + audioBytes));

        QCOMPARE(writeTitle(audio, QStringLiteral("New title")), 0);

        QList<QByteArray> kept;
        for (const QByteArray &frame : rawTag(readWholeFile(audio)).frames) {
            if (later.contains(frame))
                kept << frame;
        }
        QCOMPARE(kept, later);
    }

    // An ID3v2.2 tag is written as ID3v2.3: the picture as TagLib converts
    // it (its format named by a MIME type), every other frame as its ID3v2.3
    // counterpart of the same meaning and layout, body byte for byte.
    void id3v22FramesCarriedOver()
    {
        const QString audio = path(QStringLiteral("old22.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));
        const QByteArray volume = QByteArray::fromHex("03100310038000000000");
        const QByteArray counter = QByteArray::fromHex("0000002a");
        const QByteArray picture = kFront;
        QVERIFY(writeWholeFile(
            audio,
            id3Tag(2,
                   {id3v22Frame("TT2", latin1Text("Old title")), id3v22Frame("TDA", latin1Text("0304")),
                    id3v22Frame("TIM", latin1Text("1230")), id3v22Frame("RVA", volume),
                    id3v22Frame("CNT", counter),
                    id3v22Frame("PIC", QByteArray(1, '\0') + "JPG" + char(kFrontCover) + '\0' + picture),
                    id3v22Frame("COM", QByteArray(1, '\0') + "eng" + QByteArray(1, '\0') + "Old comment")},
                   32)
                + audioBytes));

        QCOMPARE(writeTitle(audio, QStringLiteral("New title")), 0);

        const QByteArray after = readWholeFile(audio);
        const RawTag tag = rawTag(after);
        QCOMPARE(tag.version, 3);
        QVERIFY(after.mid(tag.size) == audioBytes);
        QStringList ids;
        for (const QByteArray &frame : tag.frames)
            ids << QString::fromLatin1(frame.left(4));
        QCOMPARE(ids, (QStringList{QStringLiteral("TIT2"), QStringLiteral("TDAT"), QStringLiteral("TIME"),
                                   QStringLiteral("RVAD"), QStringLiteral("PCNT"), QStringLiteral("APIC"),
                                   QStringLiteral("COMM"), QStringLiteral("TXXX")}));
        QCOMPARE(tag.frames[1], id3Frame(3, "TDAT", latin1Text("0304")));
        QCOMPARE(tag.frames[2], id3Frame(3, "TIME", latin1Text("1230")));
        QCOMPARE(tag.frames[3], id3Frame(3, "RVAD", volume));
        QCOMPARE(tag.frames[4], id3Frame(3, "PCNT", counter));
        QCOMPARE(tag.frames[6], id3Frame(3, "COMM", QByteArray(1, '\0') + "eng" + QByteArray(1, '\0') + "Old comment"));

        const UserData read = readUserData(AudioFixture::Mp3, audio);
        QCOMPARE(read.items.value(QStringLiteral("TIT2")), QStringLiteral("New title"));
        QCOMPARE(read.items.value(QStringLiteral("COMM:eng:")), QStringLiteral("Old comment"));
        QCOMPARE(read.pictures.size(), 1);
        QCOMPARE(read.pictures.first().type, kFrontCover);
        QVERIFY(read.pictures.first().data == picture);
    }

    // A later tag's frame that the written tag's version holds only in part
    // (ID3v2.3 keeps the year of an original release date, no seconds of a
    // recording time) stays as it is, its ID3v2.4 id inside the ID3v2.3 tag;
    // one it holds whole is converted.
    void mergedFrameNotShortened_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("writtenId");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("read"); // as TagLib shows the value
        QTest::newRow("original release date") << QByteArray("TDOR") << QByteArray("1991-01-01")
                                               << QByteArray("TDOR") << QStringLiteral("ORIGINALDATE")
                                               << QStringLiteral("1991-01-01");
        QTest::newRow("recording time with seconds")
            << QByteArray("TDRC") << QByteArray("1999-03-04T12:30:45") << QByteArray("TDRC")
            << QStringLiteral("DATE") << QStringLiteral("1999-03-04 12:30:45");
        QTest::newRow("original release year") << QByteArray("TDOR") << QByteArray("1991") << QByteArray("TORY")
                                               << QStringLiteral("ORIGINALDATE") << QStringLiteral("1991");
    }

    void mergedFrameNotShortened()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, writtenId);
        QFETCH(QString, property);
        QFETCH(QString, read);
        const QString audio = path(QStringLiteral("merged.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));
        const QByteArray body = latin1Text(value.constData());
        QVERIFY(writeWholeFile(audio, id3Tag(3, {id3Frame(3, "TIT2", latin1Text("Front title"))}, 0)
                                          + id3Tag(4, {id3Frame(4, id.constData(), body)}, 16) + audioBytes));

        QCOMPARE(writeTitle(audio, QStringLiteral("New title")), 0);

        const RawTag tag = rawTag(readWholeFile(audio));
        QCOMPARE(tag.version, 3);
        QVERIFY(tag.frames.contains(id3Frame(3, writtenId.constData(), body)));
        TagLib::MPEG::File file(QFile::encodeName(audio).constData(), false);
        QVERIFY(file.ID3v2Tag());
        QCOMPARE(joined(file.ID3v2Tag()->properties().value(property.toStdString())), read);
    }

    // A later tag's frame that has no form in the first tag's version and
    // cannot be carried over as it is (a grouped frame of ID3v2.3 that
    // ID3v2.4 dropped) fails the write: the file stays byte-identical.
    void unkeepableFrameRefusesTheWrite()
    {
        const QString audio = path(QStringLiteral("refused.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(audio));
        const QByteArray audioBytes = withoutId3v2(readWholeFile(audio));
        const QByteArray file = id3Tag(4, {id3Frame(4, "TIT2", latin1Text("Front title"))}, 0)
            + id3Tag(3, {id3Frame(3, "RVAD", QByteArray(1, '\x07') + QByteArray::fromHex("03100310038000000000"), 0x0020)},
                     0)
            + audioBytes;
        QVERIFY(writeWholeFile(audio, file));

        QCOMPARE(writeTitle(audio, QStringLiteral("New title")), -1);

        QVERIFY(readWholeFile(audio) == file);
    }

    // TagLib keeps the first value of a WMA attribute apart from the others
    // and reads them back in the order of the header objects holding them.
    // Two values the write does not set keep their order, write after write.
    void wmaValuesKeepTheirOrder()
    {
        const QString audio = path(QStringLiteral("song.wma"));
        QVERIFY(AudioFixture(AudioFixture::Wma).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(audio));
        {
            TagLib::ASF::File file(QFile::encodeName(audio).constData(), false);
            QVERIFY(file.isValid());
            TagLib::ASF::AttributeList composers;
            composers.append(TagLib::ASF::Attribute(TagLib::String("First Composer")));
            composers.append(TagLib::ASF::Attribute(TagLib::String("Second Composer")));
            file.tag()->setAttribute("WM/Composer", composers);
            QVERIFY(file.save());
        }
        const QStringList before = wmaValues(audio, "WM/Composer");
        QCOMPARE(before.size(), 2);

        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(writeTitle(audio, QStringLiteral("Title %1").arg(i)), 0);
            QCOMPARE(wmaValues(audio, "WM/Composer"), before);
        }
    }
};

SONGVANE_TEST_MAIN(TestID3TaskUserData)
#include "tst_id3taskuserdata.moc"
