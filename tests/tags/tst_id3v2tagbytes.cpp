// The ID3v2 tags at the head of real-world MP3 files, odd ones included
// (sizes of the wrong kind, extended headers that are not there or do not
// fit, bytes that are no frame): a write keeps every frame the write does not
// set, byte for byte, or is refused and leaves the file byte-identical; it
// never reads outside the tag. Each write runs in a child process, so that a
// crash fails its row instead of the whole test.
#include "core/ReaderPool.h"
#include "tags/AudioTagWriter.h"
#include "tags/Id3v2TagBytes.h"
#include "tags/Id3v2TagReading.h"
#include "tests/tags/Id3v2TestBytes.h"
#include "tests/core/TestFiles.h"
#include "tests/tags/ProbedTags.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CrowdedTags.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <attachedpictureframe.h>
#include <chapterframe.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tableofcontentsframe.h>
#include <textidentificationframe.h>
#include <tpropertymap.h>


namespace {

QByteArray size4(quint32 value, bool synchSafe)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(synchSafe ? (value & 0x7f) : (value & 0xff));
        value >>= synchSafe ? 7 : 8;
    }
    return bytes;
}

// A frame of ID3v2.3, or of ID3v2.4 with its size synchsafe unless `plain`.
QByteArray frame(int version, const char *id, const QByteArray &body, bool plain = false)
{
    return QByteArray(id, 4) + size4(quint32(body.size()), version == 4 && !plain) + QByteArray(2, '\0') + body;
}

QByteArray text(const char *value)
{
    return QByteArray(1, '\0') + value;
}

// A frame of ID3v2.3 or 2.4 with the second byte of flags `flags`.
QByteArray flaggedFrame(int version, const char *id, const QByteArray &body, int flags)
{
    QByteArray bytes = frame(version, id, body);
    bytes[9] = char(flags);
    return bytes;
}

// A chapter's fields: its element id, start and end times, start and end
// offsets (none); its frames follow them.
QByteArray chapterFields(const QByteArray &elementId)
{
    return elementId + '\0' + QByteArray::fromHex("000003e8000007d0ffffffffffffffff");
}

// A table of contents' fields: its element id, flags (top level, ordered),
// the count of its entries and their element ids.
QByteArray tocFields(const QByteArray &elementId, const QByteArrayList &entries)
{
    QByteArray fields = elementId + '\0' + '\x03' + char(entries.size());
    for (const QByteArray &entry : entries)
        fields += entry + '\0';
    return fields;
}

// Chapters nested `depth` deep, one inside the other, the innermost holding
// a title: `depth` + 1 frames, all but the outer chapter inside chapters.
QByteArray nestedChapters(int depth)
{
    const QByteArray title = frame(3, "TIT2", text("deep"));
    const QByteArray fields = chapterFields("c");
    QByteArray frames;
    frames.reserve(depth * (10 + fields.size()) + title.size());
    // The outer chapters first: each holds the ones inside it and the title.
    for (int level = depth; level > 0; --level) {
        const int body = fields.size() + (level - 1) * (10 + fields.size()) + title.size();
        frames += "CHAP" + size4(quint32(body), false) + QByteArray(2, '\0') + fields;
    }
    return frames + title;
}

// `count` chapters of ID3v2.4 back to back, each stating (its data length
// indicator) a length of data that reaches over every chapter behind it,
// each of an element id of `idLength` letters, then a title: TagLib reads
// the chapters behind each one inside it too, each of them again inside
// each, about 2^count frames in all.
QByteArray overreachingChapters(int count, int idLength)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i)
        frames += flaggedFrame(4, "CHAP", size4(0x0fffffff, true) + chapterFields(QByteArray(idLength, 'c')), 0x01);
    return frames + frame(4, "TIT2", text("last"));
}

// The frames TagLib builds when the writer has it read `tag` (its own
// reading, Id3v2TagReading): those of the tag, and those inside its
// chapters and tables of contents at every level.
QPair<qint64, qint64> framesTagLibBuilds(const QByteArray &tag)
{
    const Id3v2TagReading reading(tag);
    QList<TagLib::ID3v2::FrameList> lists{reading.frameList()};
    qint64 inside = -qint64(reading.frameList().size());
    while (!lists.isEmpty()) {
        const TagLib::ID3v2::FrameList list = lists.takeLast();
        inside += list.size();
        for (const TagLib::ID3v2::Frame *f : list) {
            if (const auto *chapter = dynamic_cast<const TagLib::ID3v2::ChapterFrame *>(f))
                lists.append(chapter->embeddedFrameList());
            else if (const auto *toc = dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame *>(f))
                lists.append(toc->embeddedFrameList());
        }
    }
    return {qint64(reading.frameList().size()), inside};
}

QByteArray tag(int version, int flags, const QByteArray &body)
{
    return id3v2Tag(version, flags, body);
}

// A picture frame's body of 556 bytes: stored as a plain number (00 00 02
// 2C), its size read as synchsafe is 300, where the body holds a zero byte.
QByteArray pictureBody()
{
    QByteArray body = QByteArray(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0';
    while (body.size() < 556)
        body += char(0x11 + body.size() % 64);
    body[300] = '\0';
    return body;
}

// The frames of the first tag of `file` as (id, body), read byte by byte.
QList<QPair<QByteArray, QByteArray>> framesOf(const QByteArray &file)
{
    QList<QPair<QByteArray, QByteArray>> frames;
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QList<Id3v2TagBytes::Tag> tags;
    qint64 headSize = 0;
    QString error;
    if (!Id3v2TagBytes::read(buffer, &tags, &headSize, &error) || tags.isEmpty())
        return frames;
    for (const Id3v2TagBytes::Frame &f : tags.first().frames)
        frames.append({f.id, f.body()});
    return frames;
}

// Writes a new title into `path` in a child process: its exit code (0 for a
// write, 1 for a refusal), or 128 and the signal that ended it.
int writeTitleInChild(const QString &path)
{
    return exitCodeInChild([&path] {
        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = QStringLiteral("/music/song.lrc");
        return writeTagChanges(path, QStringLiteral("mp3"), changes) ? 0 : 1;
    });
}

// Every frame TagLib reads from the MP3 file at `path` but the two a title
// write sets (the title, the user text frames), as (id, content) in order.
// The content is the frame as TagLib renders it again, header flags blank.
QList<QPair<QByteArray, QByteArray>> framesTagLibReads(const QString &path, QString *title)
{
    QList<QPair<QByteArray, QByteArray>> frames;
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || !file.ID3v2Tag())
        return frames;
    *title = QString::fromStdWString(file.ID3v2Tag()->title().toWString());
    for (const TagLib::ID3v2::Frame *f : file.ID3v2Tag()->frameList()) {
        const QByteArray id(f->frameID().data(), int(f->frameID().size()));
        if (id == "TIT2" || id == "TXXX")
            continue;
        const TagLib::ByteVector rendered = f->render();
        frames.append({id, QByteArray(rendered.data(), int(rendered.size())).mid(10)});
    }
    return frames;
}

} // namespace

class TestId3v2TagBytes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_audio;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString made = m_dir.filePath(QStringLiteral("made.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(made));
        const QByteArray file = readWholeFile(made);
        m_audio = file.mid(id3v2Size(file));
        QVERIFY(m_audio.size() > 1000);
    }

    // `head`: the tags in front of the audio. `kept`: the frames (id and
    // body) the written tag holds besides the new title and lyric file
    // path; none where the write is refused.
    void writeKeepsEveryFrameOrIsRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArrayList>("kept");

        const QByteArray title3 = frame(3, "TIT2", text("Old title"));
        const QByteArray title4 = frame(4, "TIT2", text("Old title"));
        const QByteArray artist = text("Old artist");
        const QByteArray album = text("Old album");
        const QByteArray picture = pictureBody();
        const QByteArrayList all{"APIC", picture, "TPE1", artist, "TALB", album};
        const QByteArrayList textsOnly{"TPE1", artist, "TALB", album};

        QTest::newRow("ID3v2.4 with plain sizes, a picture whose synchsafe misreading meets a zero")
            << tag(4, 0,
                   title4 + frame(4, "APIC", picture, true) + frame(4, "TPE1", artist, true)
                       + frame(4, "TALB", album, true) + QByteArray(100, '\0'))
            << all;
        QTest::newRow("ID3v2.4, a plain size in the last frame, padding behind it")
            << tag(4, 0,
                   title4 + frame(4, "TPE1", artist) + frame(4, "TALB", album)
                       + frame(4, "APIC", picture, true) + QByteArray(100, '\0'))
            << QByteArrayList();

        const QByteArray frames3 = title3 + frame(3, "TPE1", artist) + frame(3, "TALB", album);
        const QByteArray frames4 = title4 + frame(4, "TPE1", artist) + frame(4, "TALB", album);
        QTest::newRow("ID3v2.3, the extended-header flag without a header")
            << tag(3, 0x40, frames3 + QByteArray(20, '\0')) << textsOnly;
        QTest::newRow("ID3v2.4, the extended-header flag without a header")
            << tag(4, 0x40, frames4 + QByteArray(20, '\0')) << textsOnly;

        // ID3v2.3: size (not counting itself), flags, padding size, CRC.
        const auto extended3 = [&](quint32 size) {
            return tag(3, 0x40,
                       size4(size, false) + QByteArray::fromHex("8000") + size4(0, false)
                           + QByteArray::fromHex("12345678") + frames3 + QByteArray(20, '\0'));
        };
        QTest::newRow("ID3v2.3 extended header of 10 bytes") << extended3(10) << textsOnly;
        QTest::newRow("ID3v2.3 extended header of 0x10000 bytes") << extended3(0x10000) << QByteArrayList();
        QTest::newRow("ID3v2.3 extended header of 0x7FFFFFFE bytes") << extended3(0x7FFFFFFE) << QByteArrayList();
        QTest::newRow("ID3v2.3 extended header of 0x80000000 bytes") << extended3(0x80000000) << QByteArrayList();
        QTest::newRow("ID3v2.3 extended header of 0xFFFFFF00 bytes") << extended3(0xFFFFFF00) << QByteArrayList();
        QTest::newRow("ID3v2.4 extended header past the end of the tag")
            << tag(4, 0x40, size4(0x10000, true) + QByteArray::fromHex("0100") + frames4 + QByteArray(20, '\0'))
            << QByteArrayList();

        QTest::newRow("ID3v2.4 frame size 80 00 00 00")
            << tag(4, 0,
                   title4 + QByteArray("TPE1") + QByteArray::fromHex("800000000000") + "\x03Old artist"
                       + QByteArray(20, '\0'))
            << QByteArrayList();
        QTest::newRow("ID3v2.3, bytes behind the last frame that are no padding")
            << tag(3, 0, frames3 + QByteArray("\x01stray bytes") + QByteArray(20, '\0')) << QByteArrayList();
        QTest::newRow("two tags, the first with an extended-header size of 0xFEFFFFFF")
            << QByteArray::fromBase64("SUQzAwDNAAAABv7///9JRDMDAE0AAAAA/w==") << QByteArrayList();
    }

    // Tags that TagLib and other readers read in a way of their own: a
    // write keeps what they read from every frame it does not set, and the
    // title it sets is the only one.
    // A head of more frames than any tagger writes, in one tag or in tags
    // back to back, is refused with the reason, and a write leaves the file
    // as it was; a tag of as many frames as the bound lets is written, its
    // frames kept, at a cost of a few times its bytes.
    void framesPastTheBound_data()
    {
        QTest::addColumn<QList<int>>("tags"); // the frames of each tag
        QTest::addColumn<bool>("written");
        const int most = Id3v2TagBytes::kMostFrames;
        // The write adds a title and a lyric file path: the tag it writes
        // holds as many frames as the bound lets.
        QTest::newRow("at the bound") << QList<int>{most - 2} << true;
        QTest::newRow("one frame more") << QList<int>{most + 1} << false;
        QTest::newRow("500,000 frames") << QList<int>{500000} << false;
        QTest::newRow("two tags, past the bound together") << QList<int>{most / 2, most / 2} << false;
    }

    void framesPastTheBound()
    {
        QFETCH(QList<int>, tags);
        QFETCH(bool, written);
        QByteArray head;
        for (int frames : tags)
            head += crowded_tags::id3v2Tag(frames);
        const QString path = m_dir.filePath(QStringLiteral("crowded.mp3"));
        QVERIFY(writeWholeFile(path, head + m_audio));

        QBuffer buffer;
        buffer.setData(head + m_audio);
        buffer.open(QIODevice::ReadOnly);
        QList<Id3v2TagBytes::Tag> read;
        qint64 headSize = 0;
        QString error;
        QCOMPARE(Id3v2TagBytes::read(buffer, &read, &headSize, &error), written);
        QCOMPARE(error.contains(QStringLiteral("more than %1 frames").arg(Id3v2TagBytes::kMostFrames)), !written);

        // The write's peak memory, in its child: under four times the tag
        // and 16 MB (and, in a sanitizer's build, the quarantine where its
        // allocator holds what was freed).
        const qint64 room = 4 * qint64(head.size()) + (16 << 20) + (reader::kSanitizerBuild ? (qint64(256) << 20) : 0);
        const int code = exitCodeInChild([&path, &room] {
            PeakMemory peak;
            const bool measured = PeakMemory::canMeasure();
            if (measured)
                peak.start();
            TagChanges changes;
            changes.title = QStringLiteral("New title");
            changes.lyricPath = QStringLiteral("/music/song.lrc");
            const bool done = writeTagChanges(path, QStringLiteral("mp3"), changes);
            if (measured && peak.growthBytes() > room)
                return 2;
            return done ? 0 : 1;
        });
        QCOMPARE(code, written ? 0 : 1);
        const QByteArray after = readWholeFile(path);
        if (!written) {
            QVERIFY(after == head + m_audio);
            return;
        }
        const auto frames = framesOf(after);
        QCOMPARE(int(std::count_if(frames.cbegin(), frames.cend(),
                                   [](const QPair<QByteArray, QByteArray> &f) { return f.first == "ZZZ1"; })),
                 tags.first());
    }

    // The frames TagLib builds from a tag, those inside chapters and tables
    // of contents included, counted without building them: as many as
    // TagLib builds, wherever it finds them (chapters unsynchronised,
    // compressed, stating their length, inside other chapters).
    void framesAreCountedAsTagLibBuildsThem_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<int>("topLevel");
        QTest::addColumn<int>("inChapters");

        const QByteArray title4 = frame(4, "TIT2", text("Chapter"));
        const QByteArray url4 = frame(4, "WXXX", QByteArray(1, '\0') + "link" + '\0' + "http://a.example/");
        QByteArray chapters4;
        for (const char *id : {"c1", "c2", "c3"})
            chapters4 += frame(4, "CHAP", chapterFields(id) + title4 + url4);
        QTest::newRow("ID3v2.4 table of contents and chapters")
            << tag(4, 0, frame(4, "CTOC", tocFields("toc", {"c1", "c2", "c3"}) + title4) + chapters4
                             + QByteArray(32, '\0'))
            << 4 << 7;

        const QByteArray title3 = frame(3, "TIT2", text("Chapter"));
        const QByteArray inner = frame(3, "CTOC", tocFields("sub", {"c1"}) + frame(3, "CHAP", chapterFields("c1") + title3));
        QTest::newRow("ID3v2.3 table of contents inside a table of contents")
            << tag(3, 0, frame(3, "CTOC", tocFields("toc", {"sub"}) + title3 + inner)) << 1 << 4;
        QTest::newRow("ID3v2.3 chapters nested as deep as they may")
            << tag(3, 0, nestedChapters(Id3v2TagReading::kDeepestChapters)) << 1
            << Id3v2TagReading::kDeepestChapters;

        // A picture whose bytes unsynchronisation changes, in a chapter.
        const QByteArray picture =
            QByteArray(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0' + QByteArray("\xff\xd8\xff\xe0\xff\x00x", 7);
        const QByteArray pictured = chapterFields("c1") + frame(4, "APIC", unsynchronised(picture)) + title4;
        QTest::newRow("ID3v2.4 unsynchronised in its header, a chapter holding a picture")
            << tag(4, 0x80, frame(4, "CHAP", unsynchronised(pictured)) + title4) << 2 << 2;
        QTest::newRow("ID3v2.4 chapter unsynchronised by its own flag")
            << tag(4, 0, flaggedFrame(4, "CHAP", unsynchronised(chapterFields("c1") + frame(4, "APIC", picture) + title4), 0x02))
            << 1 << 2;

        const QByteArray fields4 = chapterFields("c1") + title4 + url4 + title4;
        QTest::newRow("ID3v2.4 compressed chapter")
            << tag(4, 0, compressedFrame(4, "CHAP", quint32(fields4.size()), deflated(fields4, 0)) + title4) << 2 << 3;
        const QByteArray fields3 = chapterFields("c1") + title3 + title3;
        QTest::newRow("ID3v2.3 compressed chapter")
            << tag(3, 0, compressedFrame(3, "CHAP", quint32(fields3.size()), deflated(fields3, 0))) << 1 << 2;
        QTest::newRow("ID3v2.4 chapter stating its length")
            << tag(4, 0, flaggedFrame(4, "CHAP", size4(quint32(fields4.size()), true) + fields4, 0x01) + title4)
            << 2 << 3;
        QTest::newRow("ID3v2.4 chapters stating lengths that reach over the chapters behind them")
            << tag(4, 0, overreachingChapters(5, 1)) << 6 << 57;
        // Podcasts of chapters with pictures of 75 KB, stored
        // unsynchronised: TagLib copies each chapter once to read its
        // frames, whose sizes read plainly reach over the chapters behind.
        QTest::newRow("ID3v2.4, 20 chapters with pictures, unsynchronised by their flags")
            << unsynchronisedPodcastTag(20, 75000, false) << 21 << 40;
        QTest::newRow("ID3v2.4, 300 chapters with pictures, unsynchronised by their flags")
            << unsynchronisedPodcastTag(300, 75000, false) << 301 << 600;
        QTest::newRow("ID3v2.4, 300 chapters with pictures, unsynchronised by the tag's flag")
            << unsynchronisedPodcastTag(300, 75000, true) << 301 << 600;

        // iTunes' sizes: a picture of 300 bytes, its size a plain number
        // (00 00 01 2C), whose synchsafe reading (172) meets no frame.
        const QByteArray plainPicture = frame(4, "APIC", picture + QByteArray(300 - picture.size(), 'p'), true);
        QTest::newRow("ID3v2.4 chapter of frames with plain sizes")
            << tag(4, 0, frame(4, "CHAP", chapterFields("c1") + plainPicture + title4)) << 1 << 2;
        QTest::newRow("ID3v2.3 chapter of ID3v2.2 ids padded with a zero byte")
            << tag(3, 0,
                   frame(3, "CHAP",
                         chapterFields("c1") + QByteArray("TT2\0", 4) + size4(8, false) + QByteArray(2, '\0')
                             + text("Chapter")))
            << 1 << 1;
        QTest::newRow("table of contents whose last entry runs into its frames")
            << tag(4, 0, frame(4, "CTOC", QByteArray("toc\0\x03\x02" "c1\0c2", 11) + title4)) << 1 << 0;
        const QByteArray extended = size4(6, true) + QByteArray::fromHex("0100")
            + frame(4, "CHAP", chapterFields("c1") + title4);
        // TagLib takes an extended header's size off the length it reads
        // frames up to: a frame behind one of 100 bytes, in a body of 200,
        // is not read.
        const QByteArray longExtended = size4(100, true) + QByteArray::fromHex("0100") + QByteArray(94, '\0');
        QTest::newRow("ID3v2.4 extended header of 100 bytes, a frame past the length TagLib reads")
            << tag(4, 0x40, longExtended + title4 + QByteArray(100 - title4.size(), '\0')) << 0 << 0;
        QTest::newRow("ID3v2.4 extended header and footer, a chapter")
            << id3v2Tag(4, 0x50, extended) + "3DI" + QByteArray::fromHex("040050")
                   + size4(quint32(extended.size()), true)
            << 1 << 1;
    }

    void framesAreCountedAsTagLibBuildsThem()
    {
        QFETCH(QByteArray, tag);
        QFETCH(int, topLevel);
        QFETCH(int, inChapters);
        const Id3v2TagReading::FrameCount count = Id3v2TagReading::countFrames(tag, Id3v2TagBytes::kMostFrames);
        QCOMPARE(int(count.past), int(Id3v2TagReading::FrameCount::Past::Nothing));
        const QPair<qint64, qint64> taglib = framesTagLibBuilds(tag);
        QCOMPARE(count.topLevel, taglib.first);
        QCOMPARE(count.inChapters, taglib.second);
        QCOMPARE(count.topLevel, qint64(topLevel));
        QCOMPARE(count.inChapters, qint64(inChapters));

        // The byte layer counts them with its own frames.
        QBuffer buffer;
        buffer.setData(tag + m_audio);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QList<Id3v2TagBytes::Tag> read;
        qint64 headSize = 0;
        QString error;
        QVERIFY2(Id3v2TagBytes::read(buffer, &read, &headSize, &error), qPrintable(error));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().framesInChapters, qint64(inChapters));
    }

    // Tags whose chapters hold more frames than any tagger writes, nest
    // deeper than TagLib's reading can go, or take in the chapters behind
    // them over and over: read, they are refused with the reason before
    // TagLib builds a frame of them; written (in a child), the write is
    // refused and the song stays byte-identical.
    void chapterFramesPastTheBounds_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("reason");
        const QString frames = QStringLiteral("more than %1 frames").arg(Id3v2TagBytes::kMostFrames);
        QTest::newRow("500,000 one-byte frames in 100 chapters")
            << crowded_tags::id3v2ChapterTag(500000, 100) << frames;
        QTest::newRow("one frame past the bound, chapters counted")
            << crowded_tags::id3v2ChapterTag(Id3v2TagBytes::kMostFrames + 1 - 10, 10) << frames;
        QTest::newRow("two tags, past the bound with their chapters")
            << crowded_tags::id3v2Tag(40000) + crowded_tags::id3v2ChapterTag(30000, 10) << frames;
        // 0.6 KB, of which TagLib builds a million frames.
        QTest::newRow("chapters reaching over the chapters behind them")
            << tag(4, 0, overreachingChapters(20, 1)) << frames;
        // 2 MB, whose element ids TagLib would read a million times each.
        QTest::newRow("chapters of long element ids reaching over the others")
            << tag(4, 0, overreachingChapters(20, 100000))
            << QStringLiteral("take in the same bytes over and over");
        // 0.2 MB: TagLib would copy the text (as wide characters) into
        // each of the 8,192 frames it builds of it.
        QTest::newRow("chapters reaching over the chapters behind them, then a long text")
            << tag(4, 0, overreachingChapters(13, 1) + frame(4, "TXXX", text("note") + QByteArray(200000, 'x')))
            << QStringLiteral("take in the same bytes over and over");
        // 20 KB: TagLib would inflate the frame to 1 MB in each of the
        // 8,192 frames it builds of it.
        QTest::newRow("chapters reaching over the chapters behind them, then a compressed frame")
            << tag(4, 0, overreachingChapters(13, 1) + compressedFrame(4, "PRIV", 1024 * 1024 + 6, deflated(QByteArray("owner", 6), 1024 * 1024)))
            << QStringLiteral("take in the same bytes over and over");
        QTest::newRow("chapters nested one level too deep")
            << tag(3, 0, nestedChapters(Id3v2TagReading::kDeepestChapters + 1))
            << QStringLiteral("chapters nested more than %1 deep").arg(Id3v2TagReading::kDeepestChapters);
        // 1.4 MB, deeper than TagLib's reading of it can recurse.
        QTest::newRow("chapters nested 50,000 deep")
            << tag(3, 0, nestedChapters(50000))
            << QStringLiteral("chapters nested more than %1 deep").arg(Id3v2TagReading::kDeepestChapters);
    }

    void chapterFramesPastTheBounds()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, reason);
        QBuffer buffer;
        buffer.setData(head + m_audio);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QList<Id3v2TagBytes::Tag> read;
        qint64 headSize = 0;
        QString error;
        QVERIFY(!Id3v2TagBytes::read(buffer, &read, &headSize, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));

        const QString path = m_dir.filePath(QStringLiteral("chapters.mp3"));
        QVERIFY(writeWholeFile(path, head + m_audio));
        QCOMPARE(writeTitleInChild(path), 1);
        QVERIFY(readWholeFile(path) == head + m_audio);
    }

    void writeKeepsWhatReadersRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArrayList>("ids");

        // A JPEG, so a picture of bytes that unsynchronisation changes.
        QByteArray picture = QByteArray(1, '\0') + "image/jpeg" + '\0' + '\x03' + "cover" + '\0'
            + AudioFixture::picture("JPEG", QSize(24, 24));
        const QByteArray artist = text("Old artist \xFF\xFE");
        QVERIFY(unsynchronised(picture) != picture);
        // ID3v2.4 may say in its header alone that every frame is
        // unsynchronised: the frames' own flags are clear.
        QTest::newRow("ID3v2.4 unsynchronised in its header only")
            << tag(4, 0x80,
                   unsynchronised(frame(4, "TIT2", text("Old title"))) + frame(4, "APIC", unsynchronised(picture))
                       + frame(4, "TPE1", unsynchronised(artist)) + frame(4, "TALB", text("Old album"))
                       + QByteArray(64, '\0'))
            << QByteArrayList{"APIC", "TPE1", "TALB"};

        // ID3v2.3 tags some old players wrote: ID3v2.2 frame ids padded with
        // a zero byte, among frames of ID3v2.3.
        const auto padded = [](const char *id, const QByteArray &body) {
            return QByteArray(id, 3) + '\0' + size4(quint32(body.size()), false) + QByteArray(2, '\0') + body;
        };
        QTest::newRow("ID3v2.3 holding ID3v2.2 frame ids")
            << tag(3, 0,
                   padded("TT2", text("Old title")) + padded("TP1", text("Old artist")) + padded("TAL", text("Old album"))
                       + frame(3, "TCON", text("Rock")) + padded("TYE", text("1999")) + QByteArray(64, '\0'))
            << QByteArrayList{"TPE1", "TALB", "TCON", "TDRC"};
    }

    void writeKeepsWhatReadersRead()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArrayList, ids);
        const QString path = m_dir.filePath(QStringLiteral("read.mp3"));
        QVERIFY(writeWholeFile(path, head + m_audio));
        QString title;
        const auto before = framesTagLibReads(path, &title);
        QCOMPARE(title, QStringLiteral("Old title"));
        QByteArrayList idsBefore;
        for (const auto &f : before)
            idsBefore << f.first;
        QCOMPARE(idsBefore, ids);

        QCOMPARE(writeTitleInChild(path), 0);

        QCOMPARE(framesTagLibReads(path, &title), before);
        QCOMPARE(title, QStringLiteral("New title"));
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        QCOMPARE(int(file.ID3v2Tag()->frameList("TIT2").size()), 1);
        const QByteArray after = readWholeFile(path);
        QVERIFY(after.mid(id3v2Size(after)) == m_audio);
    }

    // A text frame may hold several values (a zero byte between them, as
    // taggers store several artists); the import reads the first. A write
    // that sets the value the import read (as a match does) keeps the frame
    // and every value of it; another value replaces it.
    void aSetFrameReadingTheSameKeepsEveryValue_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QStringList>("artists");
        const QStringList both{QStringLiteral("John Howard Payne"), QStringLiteral("Henry Bishop")};
        for (const int version : {3, 4}) {
            const QByteArray name = "ID3v2." + QByteArray::number(version);
            QTest::newRow(name + ", the first artist set") << version << both.first() << both;
            QTest::newRow(name + ", another artist set")
                << version << QStringLiteral("Someone Else") << QStringList{QStringLiteral("Someone Else")};
        }
    }

    void aSetFrameReadingTheSameKeepsEveryValue()
    {
        QFETCH(int, version);
        QFETCH(QString, artist);
        QFETCH(QStringList, artists);
        const auto values = [](const QByteArrayList &list) { return QByteArray(1, '\0') + list.join('\0'); };
        const QByteArray head =
            tag(version, 0,
                frame(version, "TIT2", values({"Home, Sweet Home", "Clari"}))
                    + frame(version, "TPE1", values({"John Howard Payne", "Henry Bishop"}))
                    + frame(version, "TXXX", values({"PATH", "/music/home.lrc", "/music/old.lrc"}))
                    + QByteArray(64, '\0'));
        const QString path = m_dir.filePath(QStringLiteral("artists.mp3"));
        QVERIFY(writeWholeFile(path, head + m_audio));
        const QVariantMap probed = probedTags(path);
        QCOMPARE(probed.value(QStringLiteral("title")).toString(), QStringLiteral("Home, Sweet Home"));
        QCOMPARE(probed.value(QStringLiteral("artist")).toString(), QStringLiteral("John Howard Payne"));

        QVERIFY(exitCodeInChild([&] {
                    TagChanges changes;
                    changes.title = QStringLiteral("Home, Sweet Home");
                    changes.artist = artist;
                    changes.lyricPath = QStringLiteral("/music/home.lrc");
                    return writeTagChanges(path, QStringLiteral("mp3"), changes) ? 0 : 1;
                })
                == 0);

        const QByteArray after = readWholeFile(path);
        QVERIFY(after.mid(id3v2Size(after)) == m_audio);
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        QVERIFY(file.ID3v2Tag());
        const TagLib::PropertyMap properties = file.ID3v2Tag()->properties();
        const auto read = [&properties](const char *key) {
            QStringList list;
            for (const TagLib::String &value : properties[key])
                list << QString::fromStdWString(value.toWString());
            return list;
        };
        QCOMPARE(read("TITLE"), (QStringList{QStringLiteral("Home, Sweet Home"), QStringLiteral("Clari")}));
        QCOMPARE(read("ARTIST"), artists);
        QCOMPARE(read("PATH"), (QStringList{QStringLiteral("/music/home.lrc"), QStringLiteral("/music/old.lrc")}));
        QCOMPARE(probedTags(path).value(QStringLiteral("artist")).toString(), artist);
    }

    // Frames stored compressed with zlib: one that inflates to a quarter of
    // a gigabyte (from a quarter of a megabyte), alone or inside a chapter,
    // is never inflated, the write refused with its reason at the cost of a
    // few megabytes; a small one is kept as stored.
    void compressedFrames_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("keptFrame");

        const qint64 huge = 256 * 1024 * 1024;
        const QByteArray zeros = deflated("owner", huge);
        const QByteArray title4 = frame(4, "TIT2", text("Old title"));
        const QByteArray padding(100, '\0');
        QTest::newRow("ID3v2.4, a private frame inflating to 256 MiB")
            << tag(4, 0, title4 + compressedFrame(4, "PRIV", quint32(huge + 5), zeros) + padding) << QByteArray();
        QTest::newRow("ID3v2.3, a private frame inflating to 256 MiB")
            << tag(3, 0, frame(3, "TIT2", text("Old title")) + compressedFrame(3, "PRIV", quint32(huge + 5), zeros) + padding)
            << QByteArray();
        // Element id, start and end times, start and end offsets, then the
        // chapter's own frames.
        const QByteArray chapter = QByteArray("ch1", 4) + QByteArray(16, '\0')
            + compressedFrame(4, "PRIV", quint32(huge + 5), zeros);
        QTest::newRow("ID3v2.4, a chapter holding a frame inflating to 256 MiB")
            << tag(4, 0, title4 + frame(4, "CHAP", chapter) + padding) << QByteArray();
        QTest::newRow("ID3v2.4 unsynchronised, a private frame inflating to 256 MiB")
            << tag(4, 0x80, title4 + compressedFrame(4, "PRIV", quint32(huge + 5), zeros) + padding) << QByteArray();

        const QByteArray small = compressedFrame(4, "TXXX", 505, deflated(text("note") + '\0', 500));
        QTest::newRow("ID3v2.4, a small compressed frame") << tag(4, 0, title4 + small + padding) << small;
    }

    void compressedFrames()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, keptFrame);
        const QString path = m_dir.filePath(QStringLiteral("compressed.mp3"));
        const QByteArray before = head + m_audio;
        QVERIFY(writeWholeFile(path, before));

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = QStringLiteral("/music/song.lrc");
        QString reason;
        PeakMemory peak;
        peak.start();
        const bool written = writeTagChanges(path, QStringLiteral("mp3"), changes, &reason);
        QVERIFY2(peak.growthBytes() < 48 * 1024 * 1024,
                 qPrintable(QStringLiteral("the peak rose by %1 MiB").arg(peak.growthBytes() >> 20)));

        const QByteArray after = readWholeFile(path);
        if (keptFrame.isEmpty()) {
            QVERIFY(!written);
            QVERIFY2(reason.contains(QLatin1String("compressed frames")), qPrintable(reason));
            QVERIFY(after == before);
            return;
        }
        QVERIFY2(written, qPrintable(reason));
        QVERIFY(after.mid(id3v2Size(after)) == m_audio);
        QVERIFY(after.left(id3v2Size(after)).contains(keptFrame));
    }

    void writeKeepsEveryFrameOrIsRefused()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArrayList, kept);
        const QString path = m_dir.filePath(QStringLiteral("song.mp3"));
        const QByteArray before = head + m_audio;
        QVERIFY(writeWholeFile(path, before));

        const int result = writeTitleInChild(path);
        QVERIFY2(result < 128, qPrintable(QStringLiteral("the write died of signal %1").arg(result - 128)));

        const QByteArray after = readWholeFile(path);
        if (kept.isEmpty()) {
            QCOMPARE(result, 1);
            QVERIFY(after == before);
            return;
        }
        QCOMPARE(result, 0);
        QVERIFY(after.mid(id3v2Size(after)) == m_audio);
        QList<QPair<QByteArray, QByteArray>> expected;
        for (int i = 0; i + 1 < kept.size(); i += 2)
            expected.append({kept[i], kept[i + 1]});
        QList<QPair<QByteArray, QByteArray>> others;
        for (const auto &f : framesOf(after)) {
            if (f.first != "TIT2" && f.first != "TXXX")
                others.append(f);
        }
        QCOMPARE(others, expected);

        // TagLib reads the written tag alike: the new title, the picture whole.
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        QVERIFY(file.ID3v2Tag());
        QCOMPARE(QString::fromStdWString(file.ID3v2Tag()->title().toWString()), QStringLiteral("New title"));
        const TagLib::ID3v2::FrameList pictures = file.ID3v2Tag()->frameList("APIC");
        QCOMPARE(int(pictures.size()), kept.contains("APIC") ? 1 : 0);
        if (!pictures.isEmpty()) {
            const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
            QVERIFY(picture);
            QCOMPARE(int(picture->picture().size()), pictureBody().size() - 14);
        }
    }

    // Whether readers read a value from the tags, or the ID3v1 tag behind
    // the audio instead: an empty text frame gives none, a comment or lyrics
    // gives one however empty, as long as it can be decoded.
    void whetherTagsGiveValues_data()
    {
        QTest::addColumn<QByteArray>("tags");
        QTest::addColumn<bool>("values");
        const QByteArray utf16Mark("\x01\xff\xfe", 3);
        QTest::newRow("emptied tag") << tag(3, 0, QByteArray(64, '\0')) << false;
        QTest::newRow("a picture alone") << tag(3, 0, frame(3, "APIC", pictureBody())) << false;
        QTest::newRow("private frame, play count") << tag(3, 0, frame(3, "PRIV", QByteArray("owner\0data", 10))
                                                                      + frame(3, "PCNT", QByteArray(4, '\1')))
                                                   << false;
        QTest::newRow("empty title") << tag(3, 0, frame(3, "TIT2", text(""))) << false;
        QTest::newRow("UTF-16 title of its mark alone") << tag(3, 0, frame(3, "TIT2", utf16Mark)) << false;
        QTest::newRow("UTF-16 title without a mark") << tag(3, 0, frame(3, "TIT2", QByteArray("\x01x\0", 3)))
                                                     << false;
        QTest::newRow("unknown encoding") << tag(3, 0, frame(3, "TIT2", "\x07title")) << false;
        QTest::newRow("title") << tag(3, 0, frame(3, "TIT2", text("Old title"))) << true;
        QTest::newRow("UTF-16 title") << tag(3, 0, frame(3, "TIT2", utf16Mark + QByteArray("x\0", 2))) << true;
        QTest::newRow("empty user text") << tag(3, 0, frame(3, "TXXX", text(""))) << true;
        QTest::newRow("empty comment") << tag(3, 0, frame(3, "COMM", QByteArray(4, '\0'))) << true;
        QTest::newRow("comment too short") << tag(3, 0, frame(3, "COMM", QByteArray(3, '\0'))) << false;
        QTest::newRow("ID3v2.2 title") << tag(2, 0, QByteArray("TT2\0\0\x04\0Old", 10)) << true;
        QTest::newRow("ID3v2.2 comment") << tag(2, 0, QByteArray("COM\0\0\x05\0engx", 11)) << true;
        QTest::newRow("ID3v2.2 lyrics") << tag(2, 0, QByteArray("ULT\0\0\x05\0engx", 11)) << false;
        QTest::newRow("ID3v2.2 comment id in an ID3v2.3 tag") << tag(3, 0, frame(3, QByteArray("COM\0", 4).constData(), QByteArray("\0engx", 5))) << false;
        QTest::newRow("empty tag, then a title") << tag(3, 0, QByteArray(16, '\0'))
                                                        + tag(4, 0, frame(4, "TIT2", text("Old title")))
                                                 << true;
        // ID3v2.4 frames unsynchronised: the mark is stored FF 00 FE.
        const QByteArray utf16Title = unsynchronised(utf16Mark + QByteArray("x\0", 2));
        QTest::newRow("ID3v2.4 UTF-16 title, unsynchronised by the tag")
            << tag(4, 0x80, frame(4, "TIT2", utf16Title)) << true;
        QTest::newRow("ID3v2.4 UTF-16 comment, unsynchronised by the frame")
            << tag(4, 0, flaggedFrame(4, "COMM", unsynchronised(QByteArray("\x01" "eng\xff\xfe\0\0\xff\xfe" "x\0", 12)), 0x02)) << true;
        QTest::newRow("ID3v2.4 UTF-16 title, unsynchronised stating its length")
            << tag(4, 0, flaggedFrame(4, "TIT2", size4(5, true) + utf16Title, 0x03)) << true;
        QTest::newRow("ID3v2.4 UTF-16 title of its mark alone, unsynchronised")
            << tag(4, 0, flaggedFrame(4, "TIT2", unsynchronised(utf16Mark), 0x02)) << false;
    }

    void whetherTagsGiveValues()
    {
        QFETCH(QByteArray, tags);
        QFETCH(bool, values);
        QBuffer buffer;
        buffer.setData(tags + QByteArray(64, '\xff'));
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QList<Id3v2TagBytes::Tag> read;
        qint64 headSize = 0;
        QString error;
        QVERIFY2(Id3v2TagBytes::read(buffer, &read, &headSize, &error), qPrintable(error));
        QCOMPARE(headSize, qint64(tags.size()));
        QCOMPARE(Id3v2TagBytes::giveValues(read), values);
    }
};

SONGVANE_TEST_MAIN(TestId3v2TagBytes)
#include "tst_id3v2tagbytes.moc"
