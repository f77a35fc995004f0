// A write keeps what the song holds where it brings nothing new: the song's
// own cover, which the import hands back as the record's cover, whatever
// its format (GIF and BMP, which a song is never given anew, TIFF, which no
// picture reader here decodes), and wherever the song holds it; and the
// stored form of a value the write sets to what the import read from it (a
// genre stored as its number, a date spread over three frames, a track
// number stored as a number). A new cover takes the place of the FLAC front
// covers in the Vorbis comment as of those in picture blocks. Real songs,
// records made by the real import, read back with TagLib, byte by byte,
// with the real import and with ffprobe.
#include "core/Config.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "tags/AsfHeaderBytes.h"
#include "tags/Mp4TagBytes.h"
#include "tests/core/TestFiles.h"
#include "tests/lyrics/ID3TaskFixture.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargeGif.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tags/Id3v2TestBytes.h"
#include "tests/tags/ProbedTags.h"
#include "core/ByteOrder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <asffile.h>
#include <asfpicture.h>
#include <attachedpictureframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4coverart.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <tfilestream.h>
#include <xiphcomment.h>

#include <memory>

Q_DECLARE_METATYPE(AudioFixture::Format)

namespace {

const QString kSynced = QStringLiteral("[00:01.00]Première ligne\n[00:02.50]第二行");
const QString kEdited = QStringLiteral("[00:01.00]Première ligne, corrigée\n[00:02.50]第二行");
const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kFront = AudioFixture::picture("JPEG", QSize(24, 24), Qt::red);
const QByteArray kBack = AudioFixture::picture("PNG", QSize(20, 20), Qt::blue);
const QByteArray kNewCover = AudioFixture::picture("PNG", QSize(32, 32), Qt::green);
const int kFrontCover = 3;
const int kBackCover = 4;

QString text(const TagLib::String &value)
{
    return QString::fromStdWString(value.toWString());
}

QByteArray bytes(const TagLib::ByteVector &data)
{
    return QByteArray(data.data(), int(data.size()));
}

TagLib::ByteVector byteVector(const QByteArray &data)
{
    return TagLib::ByteVector(data.constData(), static_cast<unsigned int>(data.size()));
}

// A picture told apart by its bytes in a line of text: where it is held,
// its type, MIME type and description, its size and checksum.
QString pictureLine(const QString &where, int type, const QString &mime, const QString &description,
                    const QByteArray &data)
{
    return QStringLiteral("%1 %2 %3 \"%4\" %5 bytes %6")
        .arg(where)
        .arg(type)
        .arg(mime, description)
        .arg(data.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
}

// Every picture of the song as TagLib reads it, in the order it holds them.
QStringList pictures(AudioFixture::Format format, const QString &path)
{
    QStringList lines;
    const QByteArray name = QFile::encodeName(path);
    switch (format) {
    case AudioFixture::Mp3: {
        TagLib::MPEG::File file(name.constData(), false);
        if (!file.hasID3v2Tag())
            break;
        for (TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameList("APIC")) {
            const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
            lines << pictureLine(QStringLiteral("APIC"), int(picture->type()), text(picture->mimeType()),
                                 text(picture->description()), bytes(picture->picture()));
        }
        break;
    }
    case AudioFixture::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        for (const TagLib::FLAC::Picture *picture : file.pictureList())
            lines << pictureLine(QStringLiteral("block"), int(picture->type()), text(picture->mimeType()),
                                 text(picture->description()), bytes(picture->data()));
        if (file.xiphComment()) {
            for (const TagLib::FLAC::Picture *picture : file.xiphComment()->pictureList())
                lines << pictureLine(QStringLiteral("comment"), int(picture->type()), text(picture->mimeType()),
                                     text(picture->description()), bytes(picture->data()));
        }
        break;
    }
    case AudioFixture::M4a: {
        TagLib::MP4::File file(name.constData(), false);
        if (!file.tag())
            break;
        for (const TagLib::MP4::CoverArt &cover : file.tag()->item("covr").toCoverArtList())
            lines << pictureLine(QStringLiteral("covr"), int(cover.format()), QString(), QString(),
                                 bytes(cover.data()));
        break;
    }
    case AudioFixture::Wma: {
        TagLib::ASF::File file(name.constData(), false);
        if (!file.tag())
            break;
        for (const TagLib::ASF::Attribute &attribute : file.tag()->attribute("WM/Picture")) {
            const TagLib::ASF::Picture picture = attribute.toPicture();
            lines << pictureLine(QStringLiteral("WM/Picture"), int(picture.type()), text(picture.mimeType()),
                                 text(picture.description()), bytes(picture.picture()));
        }
        break;
    }
    }
    return lines;
}

// A TIFF picture of 2 x 2 grey pixels, uncompressed: the format songs carry
// that nothing here decodes.
QByteArray tinyTiff()
{
    const auto entry = [](quint16 tag, quint16 type, quint32 value) {
        QByteArray bytes;
        bytes += char(tag & 0xff);
        bytes += char(tag >> 8);
        bytes += char(type);
        bytes += '\0';
        bytes += littleEndianBytes(1);
        bytes += type == 3 ? QByteArray(1, char(value)) + QByteArray(3, '\0') : littleEndianBytes(value);
        return bytes;
    };
    const quint32 pixelsAt = 8 + 2 + 8 * 12 + 4;
    QByteArray tiff("II*\0", 4);
    tiff += littleEndianBytes(8);
    tiff += QByteArray("\x08\x00", 2);
    tiff += entry(256, 3, 2) + entry(257, 3, 2) + entry(258, 3, 8) + entry(259, 3, 1) + entry(262, 3, 1)
        + entry(273, 4, pixelsAt) + entry(278, 3, 2) + entry(279, 4, 4);
    tiff += littleEndianBytes(0);
    return tiff + QByteArray::fromHex("00408000");
}

// A picture comment field of a FLAC stream (as Ogg streams keep their
// pictures): a picture block's body in base64.
QByteArray pictureField(const QByteArray &picture, int type)
{
    TagLib::FLAC::Picture block;
    block.setType(TagLib::FLAC::Picture::Type(type));
    block.setMimeType(picture.startsWith("\x89PNG") ? "image/png"
                      : picture.startsWith("GIF8") ? "image/gif"
                                                   : "image/jpeg");
    block.setData(byteVector(picture));
    return "METADATA_BLOCK_PICTURE=" + bytes(block.render()).toBase64();
}

// Adds fields, as stored, to the Vorbis comment of a FLAC song.
bool addCommentFields(const QString &path, const QList<QByteArray> &fields)
{
    TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    for (const QByteArray &field : fields) {
        const int equals = field.indexOf('=');
        file.xiphComment(true)->addField(TagLib::String(field.left(equals).constData()),
                                         TagLib::String(field.mid(equals + 1).constData(), TagLib::String::UTF8),
                                         false);
    }
    return file.save();
}

// The attached pictures ffprobe finds, by the type it names.
QStringList probedPictureTypes(const QString &path)
{
    QByteArray json;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"), QStringLiteral("-of"),
                  QStringLiteral("json"), path},
                 &json))
        return {QStringLiteral("ffprobe failed")};
    QStringList types;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt())
            types << stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("comment")).toString();
    }
    types.sort();
    return types;
}

// The frames of the ID3v2 tag at the start of `file` with one of `ids`, as
// stored (header and body).
QList<QByteArray> storedFrames(const QByteArray &file, const QList<QByteArray> &ids)
{
    QList<QByteArray> frames;
    if (!file.startsWith("ID3") || file.size() < 10)
        return frames;
    const int version = file.at(3);
    const int end = id3v2Size(file);
    for (int at = 10; at + 10 <= end && file.at(at) != '\0';) {
        int size = 0;
        for (int i = 4; i < 8; ++i)
            size = version == 4 ? (size << 7) | (quint8(file.at(at + i)) & 0x7f)
                                : (size << 8) | quint8(file.at(at + i));
        if (ids.contains(file.mid(at, 4)))
            frames << file.mid(at, 10 + size);
        at += 10 + size;
    }
    return frames;
}

// An MP4 item atom of `type` holding one data atom of `kind`.
QByteArray mp4Item(const char *type, quint32 kind, const QByteArray &payload)
{
    const QByteArray data =
        bigEndianBytes(quint32(16 + payload.size())) + "data" + bigEndianBytes(kind) + QByteArray(4, '\0') + payload;
    return bigEndianBytes(quint32(8 + data.size())) + QByteArray(type, 4) + data;
}

// Puts `item` at the end of the item list of the M4A song at `path`, in
// the place of the items of its type.
bool putMp4Item(const QString &path, const QByteArray &item)
{
    TagLib::FileStream stream(QFile::encodeName(path).constData());
    Mp4TagBytes::Tag tag;
    QString error;
    if (!Mp4TagBytes::read(stream, &tag, &error))
        return false;
    QByteArray items;
    for (const Mp4TagBytes::Item &stored : tag.items) {
        if (stored.type != item.mid(4, 4))
            items += stored.bytes;
    }
    return Mp4TagBytes::replaceItemList(stream, tag, Mp4TagBytes::atom("ilst", items + item), &error);
}

} // namespace

class TestID3TaskForms : public QObject, private ID3TaskFixture
{
    Q_OBJECT

private slots:
    void init() { freshFolderAndSettings(); }

    void cleanup() { store()->clearAll(); }

    void initTestCase() { QVERIFY(!toolPath(QStringLiteral("ffprobe")).isEmpty()); }

    void ownCoverKept_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QByteArray>("cover");
        QTest::addColumn<bool>("inComment"); // FLAC: held in a picture comment field
        const QByteArray gif = largeGif(QSize(8, 8), QPoint(2, 3));
        const QByteArray bmp = AudioFixture::picture("BMP", QSize(8, 8), Qt::darkCyan);
        const QByteArray tiff = tinyTiff();
        for (const AudioFixture::Format format : {AudioFixture::Mp3, AudioFixture::Flac, AudioFixture::Wma}) {
            const QByteArray name = AudioFixture::suffix(format).toLatin1();
            QTest::newRow(name + ", GIF") << format << gif << false;
            QTest::newRow(name + ", BMP") << format << bmp << false;
            QTest::newRow(name + ", TIFF") << format << tiff << false;
        }
        // The import reads no GIF or TIFF from an M4A song.
        QTest::newRow("m4a, BMP") << AudioFixture::M4a << bmp << false;
        QTest::newRow("flac, JPEG in the comment") << AudioFixture::Flac << kFront << true;
        QTest::newRow("flac, GIF in the comment") << AudioFixture::Flac << gif << true;
    }

    // The song's own front cover comes back from the import as the record's
    // cover. A match that finds lyrics and no cover, then the editor's Save
    // of edited lyrics, write the lyrics and leave every picture as it was:
    // its bytes, type, MIME type and description.
    void ownCoverKept()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QByteArray, cover);
        QFETCH(bool, inComment);
        const QString audio = path(QStringLiteral("song.") + AudioFixture::suffix(format));
        AudioFixture fixture(format);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old title"));
        if (!inComment)
            fixture.addPicture(cover, kFrontCover);
        fixture.addPicture(kBack, kBackCover);
        QVERIFY(fixture.writeTo(audio));
        if (inComment)
            QVERIFY(addCommentFields(audio, {pictureField(cover, kFrontCover)}));
        const QStringList before = pictures(format, audio);
        QCOMPARE(before.size(), 2);

        ID3Info matched = imported(audio);
        QCOMPARE(readWholeFile(matched.localCover), cover);
        matched.syncedLyrics = kSynced;
        matched.state = StateMatched;
        QCOMPARE(write(matched), 0);
        QCOMPARE(pictures(format, audio), before);
        const QString lrc = path(QStringLiteral("song.lrc"));
        QCOMPARE(readWholeFile(lrc), kBom + kSynced.toUtf8());

        ID3Info saved = imported(audio);
        QCOMPARE(saved.lyricsPath, lrc);
        QCOMPARE(readWholeFile(saved.localCover), cover);
        saved.searchKind = SearchKindEditorSave;
        saved.syncedLyrics = kEdited;
        QCOMPARE(write(saved), 0);
        QCOMPARE(pictures(format, audio), before);
        QCOMPARE(readWholeFile(lrc), kBom + kEdited.toUtf8());
        QCOMPARE(imported(audio).title, QStringLiteral("Old title"));
    }

    void flacCommentCoversGiveWay_data()
    {
        QTest::addColumn<bool>("blockFront");          // a front cover in a picture block too
        QTest::addColumn<QList<QByteArray>>("fields"); // picture comment fields, as stored
        QTest::addColumn<QList<QByteArray>>("kept");   // of them, those kept byte for byte
        QTest::addColumn<QStringList>("commentAfter"); // the comment's pictures TagLib reads after

        const QByteArray front = pictureField(kFront, kFrontCover);
        const QByteArray back = pictureField(kBack, kBackCover);
        const QString backLine = pictureLine(QStringLiteral("comment"), kBackCover, QStringLiteral("image/png"),
                                             QString(), kBack);
        // No base64 at all; a front cover's and a back cover's first bytes
        // with a broken rest: no reader shows them.
        const QByteArray noBase64 = "METADATA_BLOCK_PICTURE=this is no picture!";
        const QByteArray brokenFront = front.left(23 + 12) + "!!!!";
        const QByteArray brokenBack = back.left(23 + 12) + "!!!!";
        QTest::newRow("front and back cover in the comment")
            << false << QList<QByteArray>{front, back} << QList<QByteArray>{back} << QStringList{backLine};
        QTest::newRow("front covers in a block and the comment")
            << true << QList<QByteArray>{pictureField(kBack, kFrontCover)} << QList<QByteArray>() << QStringList();
        QTest::newRow("fields that cannot be read")
            << false << QList<QByteArray>{noBase64, brokenFront, brokenBack, front}
            << QList<QByteArray>{noBase64, brokenBack} << QStringList();
    }

    // A new cover takes the place of every front cover of a FLAC song, in
    // picture blocks and in picture comment fields (known by the type their
    // text starts with); a field that does not tell its type stays as it is,
    // and so does every other picture. The import and ffprobe then find the
    // new cover as the one front cover.
    void flacCommentCoversGiveWay()
    {
        QFETCH(bool, blockFront);
        QFETCH(QList<QByteArray>, fields);
        QFETCH(QList<QByteArray>, kept);
        QFETCH(QStringList, commentAfter);
        const QString audio = path(QStringLiteral("song.flac"));
        AudioFixture fixture(AudioFixture::Flac);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old title")).addPicture(kBack, kBackCover);
        if (blockFront)
            fixture.addPicture(kFront, kFrontCover);
        QVERIFY(fixture.writeTo(audio));
        QVERIFY(addCommentFields(audio, fields));
        for (const QByteArray &field : fields)
            QVERIFY(readWholeFile(audio).contains(field));

        ID3Info info = imported(audio);
        info.localCover = path(QStringLiteral("found.png"));
        QVERIFY(writeWholeFile(info.localCover, kNewCover));
        info.syncedLyrics = kSynced;
        QCOMPARE(write(info), 0);

        const QByteArray after = readWholeFile(audio);
        for (const QByteArray &field : fields)
            QCOMPARE(after.contains(field), kept.contains(field));
        const QStringList blocks{
            pictureLine(QStringLiteral("block"), kBackCover, QStringLiteral("image/png"), QString(), kBack),
            pictureLine(QStringLiteral("block"), kFrontCover, QStringLiteral("image/png"), QString(), kNewCover)};
        QCOMPARE(pictures(AudioFixture::Flac, audio), blocks + commentAfter);
        QCOMPARE(readWholeFile(imported(audio).localCover), kNewCover);
        QStringList probed{QStringLiteral("Cover (back)"), QStringLiteral("Cover (front)")};
        for (int i = 0; i < commentAfter.size(); ++i)
            probed << QStringLiteral("Cover (back)");
        probed.sort();
        QCOMPARE(probedPictureTypes(audio), probed);
    }

    void storedFormsKept_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QString>("form");
        QTest::newRow("mp3, genre number in parentheses") << AudioFixture::Mp3 << "TCON (17)";
        QTest::newRow("mp3, genre number alone") << AudioFixture::Mp3 << "TCON 17";
        QTest::newRow("mp3, ID3v2.3 date in three frames") << AudioFixture::Mp3 << "TYER TDAT TIME";
        QTest::newRow("mp3, track with an empty total") << AudioFixture::Mp3 << "TRCK 3/";
        QTest::newRow("mp3, lyrics in another language") << AudioFixture::Mp3 << "USLT deu";
        QTest::newRow("mp3, title in two frames") << AudioFixture::Mp3 << "TIT2 TIT2";
        QTest::newRow("flac, track with an empty total") << AudioFixture::Flac << "TRACKNUMBER 3/";
        QTest::newRow("m4a, genre number") << AudioFixture::M4a << "gnre";
        QTest::newRow("m4a, track of six bytes") << AudioFixture::M4a << "trkn";
        QTest::newRow("m4a, title of the older kind of text") << AudioFixture::M4a << "\u00A9nam";
        QTest::newRow("wma, track number as a number") << AudioFixture::Wma << "WM/TrackNumber DWORD";
        QTest::newRow("wma, track number as a short number") << AudioFixture::Wma << "WM/TrackNumber WORD";
        QTest::newRow("wma, title without a terminating zero") << AudioFixture::Wma << "title unterminated";
    }

    // A value the write sets to what the import read from it keeps its
    // stored bytes and form: the record the import makes is written back
    // (with lyrics found), the field reads as before, its bytes are those
    // it had.
    void storedFormsKept()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QString, form);
        const QString audio = path(QStringLiteral("song.") + AudioFixture::suffix(format));
        AudioFixture fixture(format);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Old title"));
        if (form == QLatin1String("TRACKNUMBER 3/"))
            fixture.tag(QStringLiteral("track"), QStringLiteral("3/"));
        QVERIFY(fixture.writeTo(audio));

        // The stored form, and a reader of its bytes.
        std::function<QByteArray()> stored;
        if (format == AudioFixture::Mp3) {
            const QByteArray mpeg = readWholeFile(audio).mid(id3v2Size(readWholeFile(audio)));
            QList<QByteArray> frames{id3v2Frame(3, "TIT2", latin1Text("Old title"))};
            QList<QByteArray> ids;
            int version = 3;
            if (form == QLatin1String("TCON (17)")) {
                frames << id3v2Frame(3, "TCON", latin1Text("(17)"));
                ids << "TCON";
            } else if (form == QLatin1String("TCON 17")) {
                version = 4;
                frames = {id3v2Frame(4, "TIT2", latin1Text("Old title")), id3v2Frame(4, "TCON", latin1Text("17"))};
                ids << "TCON";
            } else if (form == QLatin1String("TYER TDAT TIME")) {
                frames << id3v2Frame(3, "TYER", latin1Text("1999")) << id3v2Frame(3, "TDAT", latin1Text("3112"))
                       << id3v2Frame(3, "TIME", latin1Text("2359"));
                ids << "TYER" << "TDAT" << "TIME";
            } else if (form == QLatin1String("TRCK 3/")) {
                frames << id3v2Frame(3, "TRCK", latin1Text("3/"));
                ids << "TRCK";
            } else if (form == QLatin1String("TIT2 TIT2")) {
                // The import reads the first.
                frames << id3v2Frame(3, "TIT2", latin1Text("Other title"));
                ids << "TIT2";
            } else if (form == QLatin1String("USLT deu")) {
                // UTF-16, no description, the lyrics.
                QByteArray body("\x01" "deu" "\xff\xfe\0\0" "\xff\xfe", 10);
                for (const QChar c : kSynced) {
                    body += char(c.unicode() & 0xff);
                    body += char(c.unicode() >> 8);
                }
                frames << id3v2Frame(3, "USLT", body);
                ids << "USLT";
            }
            QByteArray body;
            for (const QByteArray &frame : frames)
                body += frame;
            QVERIFY(writeWholeFile(audio, id3v2Tag(version, 0, body + QByteArray(64, '\0')) + mpeg));
            stored = [audio, ids]() { return storedFrames(readWholeFile(audio), ids).join('|'); };
        } else if (format == AudioFixture::Flac) {
            stored = [audio]() {
                TagLib::FLAC::File file(QFile::encodeName(audio).constData(), false);
                QByteArray values;
                for (const TagLib::String &value : file.xiphComment()->fieldListMap()["TRACKNUMBER"])
                    values += QByteArray(value.toCString(true)) + '|';
                return values;
            };
        } else if (format == AudioFixture::M4a) {
            QByteArray item = mp4Item("\xa9nam", 0, "Old title");
            if (form == QLatin1String("gnre"))
                item = mp4Item("gnre", 0, QByteArray::fromHex("0012"));
            else if (form == QLatin1String("trkn"))
                item = mp4Item("trkn", 0, QByteArray::fromHex("00000003000c"));
            QVERIFY(putMp4Item(audio, item));
            stored = [audio, item]() {
                const QByteArray file = readWholeFile(audio);
                // The item as it was, and no other of its field beside it.
                return QByteArray::number(file.count(item)) + '|' + QByteArray::number(file.count("\xa9gen"))
                    + '|' + QByteArray::number(file.count("trkn")) + '|' + QByteArray::number(file.count("\xa9nam"));
            };
        } else if (form == QLatin1String("title unterminated")) {
            // The title in the content description, as UTF-16 without the
            // zero that ends it.
            QByteArray title;
            for (const QChar c : QStringLiteral("Old title")) {
                title += char(c.unicode() & 0xff);
                title += char(c.unicode() >> 8);
            }
            const QByteArray file = readWholeFile(audio);
            AsfHeaderBytes::Header header;
            QString error;
            {
                TagLib::FileStream stream(QFile::encodeName(audio).constData(), true);
                QVERIFY2(AsfHeaderBytes::read(stream, &header, &error), qPrintable(error));
            }
            const int at = AsfHeaderBytes::indexOf(header, AsfHeaderBytes::kContentDescriptionGuid);
            QVERIFY(at >= 0);
            QList<QByteArray> fields;
            QVERIFY(AsfHeaderBytes::contentDescription(header.objects.at(at).bytes, &fields, &error));
            fields[0] = title;
            header.objects[at].bytes = AsfHeaderBytes::contentDescriptionObject(fields);
            QVERIFY(writeWholeFile(audio, AsfHeaderBytes::render(header) + file.mid(int(header.size))));
            stored = [audio, title]() {
                const QByteArray file = readWholeFile(audio);
                const int at = file.indexOf(title);
                // What stands behind the title: another field, not a zero.
                return at < 0 ? QByteArray() : file.mid(at, title.size() + 2).toHex();
            };
        } else {
            {
                TagLib::ASF::File file(QFile::encodeName(audio).constData(), false);
                QVERIFY(file.isValid());
                file.tag()->setAttribute("WM/TrackNumber", form.endsWith(QLatin1String(" WORD"))
                                                                ? TagLib::ASF::Attribute(static_cast<unsigned short>(3))
                                                                : TagLib::ASF::Attribute(3u));
                QVERIFY(file.save());
            }
            stored = [audio]() {
                TagLib::ASF::File file(QFile::encodeName(audio).constData(), false);
                QByteArray values;
                const TagLib::ASF::AttributeListMap attributes = file.tag()->attributeListMap();
                for (const char *name : {"WM/TrackNumber", "track"}) {
                    if (!attributes.contains(name))
                        continue;
                    for (const TagLib::ASF::Attribute &value : attributes[name])
                        values += QByteArray(name) + ':' + QByteArray::number(int(value.type())) + ':'
                            + QByteArray(value.toString().toCString(true)) + QByteArray::number(value.toUInt()) + '|';
                }
                return values;
            };
        }
        const QByteArray before = stored();
        QVERIFY(!before.isEmpty());

        ID3Info info = imported(audio);
        const QStringList readBefore{info.title, info.genre, info.date, info.trackMin, info.trackMax};
        QCOMPARE(info.title, QStringLiteral("Old title"));
        info.syncedLyrics = kSynced;
        info.state = StateMatched;
        QCOMPARE(write(info), 0);

        QCOMPARE(stored(), before);
        const ID3Info again = imported(audio);
        QCOMPARE((QStringList{again.title, again.genre, again.date, again.trackMin, again.trackMax}), readBefore);
        QCOMPARE(again.lyricsPath, path(QStringLiteral("song.lrc")));
    }
};

SONGVANE_TEST_MAIN(TestID3TaskForms)
#include "tst_id3taskforms.moc"
