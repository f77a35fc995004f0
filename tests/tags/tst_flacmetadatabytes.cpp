// The metadata blocks of FLAC files as old and odd taggers left them (two
// Vorbis comment blocks, fields that are not UTF-8, legacy and broken
// picture fields, picture blocks no reader can read, ID3v1 tags behind the
// stream), made by hand around the stream information and audio of a file
// ffmpeg made: a write changes only the fields it sets and keeps every other
// block and field byte for byte, read back by ffprobe and byte by byte; or it
// is refused and leaves the file byte-identical. Each write runs in a child
// process, so that a crash fails its row instead of the whole test.
#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "tags/AudioTagSplices.h"
#include "tags/AudioTagWriter.h"
#include "tags/FlacMetadataBytes.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CrowdedTags.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

using Blocks = QList<QPair<int, QByteArray>>;

const int kPadding = 1;
const int kApplication = 2;
const int kSeekTable = 3;
const int kComment = 4;
const int kCueSheet = 5;
const int kPicture = 6;


quint32 fromLittleEndian32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A Vorbis comment block's body.
QByteArray comment(const QByteArray &vendor, const QByteArrayList &fields)
{
    QByteArray body = littleEndianBytes(quint32(vendor.size())) + vendor + littleEndianBytes(quint32(fields.size()));
    for (const QByteArray &field : fields)
        body += littleEndianBytes(quint32(field.size())) + field;
    return body;
}

// A picture block's body (also a METADATA_BLOCK_PICTURE field, in base64).
QByteArray picture(quint32 type, const QByteArray &mime, const QByteArray &data)
{
    return bigEndianBytes(type) + bigEndianBytes(quint32(mime.size())) + mime + bigEndianBytes(5) + "cover"
        + QByteArray(16, '\0') + bigEndianBytes(quint32(data.size())) + data;
}

// A file of "fLaC", the stream information, `blocks` and `audio`.
QByteArray flacFile(const QByteArray &streamInfo, const Blocks &blocks, const QByteArray &audio)
{
    Blocks all = Blocks{{0, streamInfo}} + blocks;
    QByteArray file("fLaC");
    for (int i = 0; i < all.size(); ++i) {
        const quint32 size = quint32(all[i].second.size());
        file += char(all[i].first | (i == all.size() - 1 ? 0x80 : 0));
        file += bigEndianBytes(size).mid(1);
        file += all[i].second;
    }
    return file + audio;
}

// The blocks of a FLAC file read byte by byte (the stream information
// first), and the offset behind them; none when the bytes are no such file.
Blocks blocksOf(const QByteArray &file, int *end)
{
    Blocks blocks;
    if (!file.startsWith("fLaC"))
        return blocks;
    int position = 4;
    for (bool last = false; !last && position + 4 <= file.size();) {
        const int type = quint8(file.at(position)) & 0x7f;
        last = quint8(file.at(position)) & 0x80;
        const int size = (quint8(file.at(position + 1)) << 16) | (quint8(file.at(position + 2)) << 8)
            | quint8(file.at(position + 3));
        blocks.append({type, file.mid(position + 4, size)});
        position += 4 + size;
    }
    *end = position;
    return blocks;
}

// A comment block's vendor string and fields, read byte by byte.
QByteArrayList fieldsOf(const QByteArray &body, QByteArray *vendor)
{
    QByteArrayList fields;
    const quint32 vendorSize = fromLittleEndian32(body, 0);
    *vendor = body.mid(4, int(vendorSize));
    int position = 4 + int(vendorSize);
    const quint32 count = fromLittleEndian32(body, position);
    position += 4;
    for (quint32 i = 0; i < count; ++i) {
        const int size = int(fromLittleEndian32(body, position));
        fields << body.mid(position + 4, size);
        position += 4 + size;
    }
    return fields;
}

bool hasKey(const QByteArray &field, const QByteArrayList &keys)
{
    const QByteArray key = field.left(field.indexOf('=')).toUpper();
    return keys.contains(key);
}

QByteArrayList without(const QByteArrayList &fields, const QByteArrayList &keys)
{
    QByteArrayList kept;
    for (const QByteArray &field : fields) {
        if (!hasKey(field, keys))
            kept << field;
    }
    return kept;
}

// The container tags ffprobe reads from a file, but those of `keys`.
QJsonObject ffprobeTags(const QString &path, const QByteArrayList &keys)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format_tags"), QStringLiteral("-of"), QStringLiteral("json"), path});
    process.waitForFinished(30000);
    QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())
                           .object()
                           .value(QStringLiteral("format"))
                           .toObject()
                           .value(QStringLiteral("tags"))
                           .toObject();
    for (const QString &key : tags.keys()) {
        if (keys.contains(key.toUpper().toLatin1()))
            tags.remove(key);
    }
    return tags;
}

const QByteArray kLatin1Artist("ARTIST=Bj\xf6rk");
const QByteArray kLatin1Album("ALBUM=Homog\xe9nic");
const QString kLyrics = QStringLiteral("[00:01.00]Erste Zeile, große Worte\n[00:02.50]Second line\n");

// Writes `changes` into `path` in a child process, whole or spliced: its
// exit code (0 for a write, 1 for a refusal), or 128 and the signal that
// ended it.
int writeInChild(const QString &path, const TagChanges &changes, bool spliced)
{
    return exitCodeInChild([&] {
        const QString suffix = QStringLiteral("flac");
        QString error;
        const bool written = edit_file_atomically(
            path, [&](const QString &copy) { return writeTagChanges(copy, suffix, changes); }, &error,
            spliced ? tagWriteSplicer(suffix, changes) : FileSplicer());
        return written ? 0 : 1;
    });
}

} // namespace

Q_DECLARE_METATYPE(Blocks)

class TestFlacMetadataBytes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_streamInfo;
    QByteArray m_audio;
    QByteArray m_longAudio;

    // The stream information and audio of a FLAC file ffmpeg made.
    bool streamOf(double seconds, QByteArray *audio)
    {
        const QString made = m_dir.filePath(QStringLiteral("made.flac"));
        if (!AudioFixture(AudioFixture::Flac).seconds(seconds).writeTo(made))
            return false;
        const QByteArray file = readWholeFile(made);
        int end = 0;
        const Blocks blocks = blocksOf(file, &end);
        if (blocks.isEmpty() || blocks.first().first != 0)
            return false;
        m_streamInfo = blocks.first().second;
        *audio = file.mid(end);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty());
        // Long enough that a spliced write leaves most of the audio out.
        QVERIFY(streamOf(40, &m_longAudio));
        QVERIFY(streamOf(1, &m_audio));
    }

    // `blocks` behind the stream information, `tail` behind the audio. The
    // write sets the title, the lyric file path and the lyrics.
    void writeKeepsWhatItDoesNotSet_data()
    {
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("spliced");

        const QByteArray jpeg = AudioFixture::picture("JPEG", QSize(16, 16), Qt::red);
        const QByteArray png = AudioFixture::picture("PNG", QSize(12, 12), Qt::blue);
        const QByteArray padding(300, '\0');
        const Blocks twoComments{
            {kComment, comment("vendor A", {"ARTIST=Artist 1", "ALBUM=Album", "TITLE=Old title"})},
            {kPicture, picture(4, "image/png", png)},
            {kComment, comment("vendor B", {"ARTIST=Artist 2", "Title=Second title", "ENCODER=enc 2",
                                            "LYRICS=old lyrics"})},
            {kPadding, padding}};
        for (const bool spliced : {false, true}) {
            const QByteArray way = spliced ? ", spliced" : ", whole";
            QTest::newRow("two comment blocks" + way) << twoComments << QByteArray() << spliced;
            QTest::newRow("fields that are not UTF-8" + way)
                << Blocks{{kComment, comment("v", {kLatin1Artist, kLatin1Album, "COMMENT=caf\xe9", "TITLE=Old"})},
                          {kPadding, padding}}
                << QByteArray() << spliced;
        }
        QTest::newRow("legacy COVERART field, broken picture fields")
            << Blocks{{kComment, comment("v", {"TITLE=Old", "COVERART=" + jpeg.toBase64(), "COVERARTMIME=image/jpeg",
                                               "METADATA_BLOCK_PICTURE=" + QByteArray("garbage!").toBase64(),
                                               "METADATA_BLOCK_PICTURE=!!no base64",
                                               "METADATA_BLOCK_PICTURE=" + picture(3, "image/png", png).toBase64()})},
                      {kPadding, padding}}
            << QByteArray() << false;
        QByteArray brokenPicture = picture(3, "image/jpeg", jpeg);
        brokenPicture.chop(10);
        QTest::newRow("a picture block whose data is cut short, other blocks of every kind")
            << Blocks{{kSeekTable, QByteArray::fromHex("000000000000000000000000000010000000000000000000")},
                      {kApplication, QByteArray("abcd") + "application data"},
                      {kPicture, brokenPicture},
                      {kComment, comment("v", {"TITLE=Old"})},
                      {kCueSheet, QByteArray(396, '\x01')},
                      {kPicture, picture(4, "image/png", png)},
                      {kPadding, QByteArray(10, '\0')},
                      {kApplication, QByteArray("wxyz") + "after the padding"}}
            << QByteArray() << false;

        const QByteArray v1 = QByteArray("TAG") + QByteArray("Title").leftJustified(30, '\0')
            + QByteArray("Artist").leftJustified(30, '\0') + QByteArray("Album").leftJustified(30, '\0') + "1999"
            + QByteArray(30, 'C') + '\x11';
        const QByteArray emptyV1 = QByteArray("TAG") + QByteArray(124, '\0') + '\xff';
        for (const bool spliced : {false, true}) {
            const QByteArray way = spliced ? ", spliced" : ", whole";
            QTest::newRow("ID3v1.0 tag with a comment of 30 letters" + way)
                << Blocks{{kComment, comment("v", {"TITLE=Old"})}, {kPadding, padding}} << v1 << spliced;
            QTest::newRow("empty ID3v1 tag" + way)
                << Blocks{{kComment, comment("v", {"TITLE=Old"})}, {kPadding, padding}} << emptyV1 << spliced;
        }
        QTest::newRow("no comment block, no padding") << Blocks{{kPicture, picture(4, "image/png", png)}}
                                                       << QByteArray() << false;
    }

    void writeKeepsWhatItDoesNotSet()
    {
        QFETCH(Blocks, blocks);
        QFETCH(QByteArray, tail);
        QFETCH(bool, spliced);
        const QByteArray audio = spliced ? m_longAudio : m_audio;
        const QString path = m_dir.filePath(QStringLiteral("song.flac"));
        const QByteArray before = flacFile(m_streamInfo, blocks, audio) + tail;
        QVERIFY(writeWholeFile(path, before));
        const QByteArrayList set{"TITLE", "PATH", "LYRICS"};
        const QJsonObject tagsBefore = ffprobeTags(path, set);
        if (spliced) {
            QVector<FileSplice> splices;
            QVERIFY(tagWriteSplicer(QStringLiteral("flac"), TagChanges())(path, &splices));
        }

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = QStringLiteral("/music/song.lrc");
        changes.lyrics = kLyrics;
        QCOMPARE(writeInChild(path, changes, spliced), 0);

        // The audio and the tags behind it are as they were.
        const QByteArray after = readWholeFile(path);
        int end = 0;
        const Blocks written = blocksOf(after, &end);
        QVERIFY(after.mid(end) == audio + tail);

        // Every block but the comments and padding is kept byte for byte,
        // in its order; the comments are one block, in the place of the
        // first, holding every field of them that is not set, in order,
        // behind the vendor string of the first.
        Blocks others;
        QByteArrayList fields;
        QByteArray vendor;
        bool commented = false;
        for (const auto &block : blocks) {
            if (block.first == kComment) {
                QByteArray blockVendor;
                fields += fieldsOf(block.second, &blockVendor);
                if (!commented) {
                    others.append({kComment, QByteArray()});
                    vendor = blockVendor;
                }
                commented = true;
            } else if (block.first != kPadding) {
                others.append(block);
            }
        }
        if (!commented)
            others.append({kComment, QByteArray()});
        Blocks writtenOthers;
        QByteArrayList writtenFields;
        QByteArray writtenVendor;
        for (const auto &block : written.mid(1)) {
            if (block.first == kComment) {
                writtenOthers.append({kComment, QByteArray()});
                writtenFields = fieldsOf(block.second, &writtenVendor);
            } else if (block.first != kPadding) {
                writtenOthers.append(block);
            }
        }
        QCOMPARE(writtenOthers, others);
        QCOMPARE(written.first().second, m_streamInfo);
        QCOMPARE(writtenVendor, vendor);
        QCOMPARE(without(writtenFields, set), without(fields, set));
        QByteArrayList setFields;
        for (const QByteArray &field : writtenFields) {
            if (hasKey(field, set))
                setFields << field;
        }
        // Each once, in the place of the first stored field of its key, or at
        // the end.
        std::sort(setFields.begin(), setFields.end());
        QCOMPARE(setFields, QByteArrayList({"LYRICS=" + kLyrics.toUtf8(), "PATH=/music/song.lrc", "TITLE=New title"}));

        // What FFmpeg (our import) reads from every tag the write does not
        // set is the same, value by value.
        QCOMPARE(ffprobeTags(path, set), tagsBefore);
    }

    // A field the write sets whose stored bytes read (as the import reads
    // them, several fields of a key joined by ';') as the value it sets
    // keeps its bytes; any other value replaces every field of the key.
    void setFieldReadingTheSameKeepsItsBytes_data()
    {
        QTest::addColumn<QByteArrayList>("stored");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QByteArrayList>("expected");

        QTest::newRow("Latin-1, read as the import reads it")
            << QByteArrayList{"TITLE=t", kLatin1Artist} << QStringLiteral("Bj\uFFFDrk")
            << QByteArrayList{"TITLE=t", kLatin1Artist};
        QTest::newRow("two fields, read as one joined")
            << QByteArrayList{"ARTIST=A 1", "TITLE=t", "Artist=A 2"} << QStringLiteral("A 1;A 2")
            << QByteArrayList{"ARTIST=A 1", "TITLE=t", "Artist=A 2"};
        QTest::newRow("another value")
            << QByteArrayList{"ARTIST=A 1", "TITLE=t", "Artist=A 2"} << QStringLiteral("Björk")
            << QByteArrayList{"ARTIST=Bj\xc3\xb6rk", "TITLE=t"};
        // Every reader reads a value up to its first zero byte: a C
        // string's terminator counted in the length, or a second value
        // behind a zero.
        const QByteArray terminated("TITLE=Song\0", 11);
        const QByteArray twoInOne("ARTIST=One\0Two", 15);
        QTest::newRow("a title ending in a zero byte, another artist")
            << QByteArrayList{terminated, "ARTIST=A 1"} << QStringLiteral("A 2")
            << QByteArrayList{terminated, "ARTIST=A 2"};
        QTest::newRow("two artists behind a zero byte, read as the first")
            << QByteArrayList{"TITLE=t", twoInOne} << QStringLiteral("One")
            << QByteArrayList{"TITLE=t", twoInOne};
    }

    void setFieldReadingTheSameKeepsItsBytes()
    {
        QFETCH(QByteArrayList, stored);
        QFETCH(QString, artist);
        QFETCH(QByteArrayList, expected);
        const QString path = m_dir.filePath(QStringLiteral("artist.flac"));
        QVERIFY(writeWholeFile(path, flacFile(m_streamInfo, {{kComment, comment("v", stored)}}, m_audio)));
        TagChanges changes;
        changes.artist = artist;
        changes.lyricPath = QStringLiteral("/music/song.lrc");
        QCOMPARE(writeInChild(path, changes, false), 0);
        int end = 0;
        QByteArray vendor;
        QByteArrayList fields;
        for (const auto &block : blocksOf(readWholeFile(path), &end)) {
            if (block.first == kComment)
                fields += fieldsOf(block.second, &vendor);
        }
        QCOMPARE(fields, expected + QByteArrayList{"PATH=/music/song.lrc"});
    }

    // Heads a write cannot keep whole, or whose blocks TagLib reads
    // otherwise: the write is refused and the file stays byte-identical.
    void unreadableHeadIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        const auto file = [this](const Blocks &blocks) { return flacFile(m_streamInfo, blocks, m_audio); };
        QByteArray cut = comment("v", {"TITLE=Old", "ARTIST=Someone"});
        cut.chop(3);
        QTest::newRow("a comment field reaching past its block") << file({{kComment, cut}});
        QTest::newRow("a comment block counting more fields than it holds")
            << file({{kComment, comment("v", {"TITLE=Old"}).replace(5, 4, littleEndianBytes(1000))}});
        QTest::newRow("a vendor string reaching past its block")
            << file({{kComment, littleEndianBytes(0xfffffff0) + "v" + littleEndianBytes(0)}});
        QTest::newRow("an empty application block") << file({{kApplication, QByteArray()}});
        QByteArray past = flacFile(m_streamInfo, {{kComment, comment("v", {"TITLE=Old"})}}, QByteArray());
        past[4 + 4 + 34 + 1] = '\x7f';
        QTest::newRow("a block reaching past the end of the file") << past;
        QTest::newRow("a second comment block with bytes behind its fields")
            << file({{kComment, comment("v", {"TITLE=Old"})}, {kComment, comment("w", {"A=b"}) + '\x01'}});
        // More fields than any tagger writes: a block of them, two blocks
        // together, and a count of millions of empty fields.
        const int most = FlacMetadataBytes::kMostFields;
        QTest::newRow("a comment block of more fields than taggers write")
            << file({{kComment, crowded_tags::vorbisComment(most + 1, "A=")}});
        QTest::newRow("comment blocks of more fields together")
            << file({{kComment, crowded_tags::vorbisComment(most / 2 + 1, "A=")},
                     {kComment, crowded_tags::vorbisComment(most / 2, "B=")}});
        QTest::newRow("a count of four million fields")
            << file({{kComment, crowded_tags::vorbisComment(4000000, QByteArray())}});
    }

    // As many fields as the bound lets are read.
    void fieldsAtTheBoundAreRead()
    {
        const QByteArray head = flacFile(
            m_streamInfo, {{kComment, crowded_tags::vorbisComment(FlacMetadataBytes::kMostFields, "A=")}},
            QByteArray());
        QList<FlacMetadataBytes::Block> blocks;
        QString error;
        QVERIFY2(FlacMetadataBytes::parse(head, &blocks, &error), qPrintable(error));
        FlacMetadataBytes::Comment read;
        QVERIFY(FlacMetadataBytes::parseComment(blocks.at(1).body, &read, &error));
        QCOMPARE(read.fields.size(), FlacMetadataBytes::kMostFields);
    }

    void unreadableHeadIsRefused()
    {
        QFETCH(QByteArray, file);
        const QString path = m_dir.filePath(QStringLiteral("refused.flac"));
        QVERIFY(writeWholeFile(path, file));
        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = QStringLiteral("/music/song.lrc");
        QCOMPARE(writeInChild(path, changes, false), 1);
        QVERIFY(readWholeFile(path) == file);
    }

    // A head read and rendered again: the same blocks in the same order
    // (padding only at the end), each with its own bytes; TagLib reads the
    // same from it.
    void renderKeepsEveryBlock()
    {
        const QByteArray head = flacFile(
            m_streamInfo,
            {{kComment, comment("v", {"TITLE=Old", kLatin1Artist})}, {kPadding, QByteArray(50, '\0')},
             {kApplication, QByteArray("abcd") + "data"}, {kComment, comment("w", {"ALBUM=a"})}},
            QByteArray());
        QList<FlacMetadataBytes::Block> blocks;
        QString error;
        QVERIFY2(FlacMetadataBytes::parse(head, &blocks, &error), qPrintable(error));
        QCOMPARE(blocks.size(), 5);
        for (const qint64 room : {qint64(head.size()), qint64(0)}) {
            const QByteArray rendered = FlacMetadataBytes::render(blocks, room, 100);
            QCOMPARE(rendered.size(), room ? head.size() : head.size() + 100 - 50);
            QList<FlacMetadataBytes::Block> again;
            QVERIFY2(FlacMetadataBytes::parse(rendered, &again, &error), qPrintable(error));
            QCOMPARE(again.last().type, int(FlacMetadataBytes::Padding));
            again.removeLast();
            QList<FlacMetadataBytes::Block> expected = blocks;
            expected.removeAt(2);
            QCOMPARE(again.size(), expected.size());
            for (int i = 0; i < again.size(); ++i) {
                QCOMPARE(again[i].type, expected[i].type);
                QCOMPARE(again[i].body, expected[i].body);
            }
        }
    }

    void pictureCommentFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("typed");   // its type read from its first bytes
        QTest::addColumn<bool>("whole");   // its picture read whole
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        // A picture block's body: type, MIME type, description, width,
        // height, depth, colours, data.
        const auto body = [](quint32 type, const QByteArray &data) {
            return bigEndianBytes(type) + bigEndianBytes(9) + "image/png" + bigEndianBytes(0) + QByteArray(16, '\0')
                + bigEndianBytes(quint32(data.size())) + data;
        };
        const QByteArray front = "METADATA_BLOCK_PICTURE=" + body(3, "picture").toBase64();
        QTest::newRow("a front cover") << front << true << true << 3 << QByteArray("picture");
        QTest::newRow("a back cover, the key in small letters")
            << "metadata_block_picture=" + body(4, "back").toBase64() << true << true << 4 << QByteArray("back");
        QTest::newRow("a broken rest") << front.left(23 + 12) + "!!!!" << true << false << 3 << QByteArray();
        QTest::newRow("a data length past the end")
            << "METADATA_BLOCK_PICTURE=" + body(3, "picture").left(40).toBase64() << true << false << 3 << QByteArray();
        QTest::newRow("unpadded") << front.left(front.size() - 1) << true << false << 3 << QByteArray();
        QTest::newRow("a line break in the text")
            << front.left(40) + '\n' + front.mid(40) << true << false << 3 << QByteArray();
        QTest::newRow("no base64 at the start") << QByteArray("METADATA_BLOCK_PICTURE=this is no picture") << false
                                                << false << 0 << QByteArray();
        QTest::newRow("too short to tell") << QByteArray("METADATA_BLOCK_PICTURE=AAAA") << false << false << 0
                                           << QByteArray();
        QTest::newRow("another field") << "COVERART=" + QByteArray("picture").toBase64() << false << false << 0
                                       << QByteArray();
    }

    // A picture comment field is known by its type from its first bytes,
    // and read whole only where all of it is base64 holding a picture
    // block's body.
    void pictureCommentFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, typed);
        QFETCH(bool, whole);
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        quint32 readType = 0;
        QCOMPARE(FlacMetadataBytes::commentPictureType(field, &readType), typed);
        if (typed)
            QCOMPARE(int(readType), type);
        quint32 wholeType = 0;
        QByteArray picture;
        QCOMPARE(FlacMetadataBytes::parseCommentPicture(field, &wholeType, &picture), whole);
        if (whole) {
            QCOMPARE(int(wholeType), type);
            QCOMPARE(picture, data);
        }
    }
};

SONGVANE_TEST_MAIN(TestFlacMetadataBytes)
#include "tst_flacmetadatabytes.moc"
