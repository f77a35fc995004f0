/*
 * Checks that a tag write told as splices gives the same song as editing a whole working copy, and
 * that a failing write leaves the song as it was. makeFile() builds songs of various layouts, and
 * writeTagChanges() is the edit that edit_file_atomically() applies, with a splicer or without
 * one. The results are compared byte by byte, tags and audio apart, and then read back through
 * TagLib. For a full disk the write runs in a child process under a file size limit. The helpers
 * at the top take MP3 and FLAC files apart and expect well-formed ones.
 */
#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "tags/AudioTagSplices.h"
#include "tags/AudioTagWriter.h"
#include "tests/tags/Id3v2TestBytes.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <apetag.h>
#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevector.h>
#include <xiphcomment.h>

namespace {

// Goes through wide characters, so letters outside ASCII, such as those in the lyrics below,
// survive the conversion.
QString text(const TagLib::String &value)
{
    return QString::fromStdWString(value.toWString());
}

// Fills four bytes from the last to the first with 7 bits each, so no byte has its high bit set:
// 200 is 128 + 72 and becomes 00 00 01 48.
QByteArray syncsafe(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = char(value & 0x7F);
    return bytes;
}

// A Latin-1 text frame of ID3v2.3 or (syncsafe size) ID3v2.4.
QByteArray textFrame(const char *id, const QByteArray &latin1, int version)
{
    // The leading zero byte names the encoding, Latin-1. It belongs to the frame's body and is
    // counted in its size, so "Footer" has size 7.
    const QByteArray body = QByteArray(1, '\0') + latin1;
    const quint32 size = quint32(body.size());
    // The 10-byte frame header is the ID, the size and two flag bytes, and the size does not
    // include it. Both ways of writing the size agree below 128: the versions differ from there
    // on.
    return QByteArray(id) + (version == 4 ? syncsafe(size) : bigEndianBytes(size)) + QByteArray(2, '\0') + body;
}

// An MP3's tag region without what may differ between two writes of the
// same frames: the tag's size and its padding.
QByteArray mp3Frames(const QByteArray &file)
{
    // The size includes the tag's 10-byte header, which is why the frames are the bytes from 10 up
    // to `size`.
    const int size = id3v2Size(file);
    if (size == 0)
        return QByteArray();
    QByteArray frames = file.mid(10, size - 10);
    // The padding is a run of zeros behind the last frame, and its length may differ between the
    // two ways of writing.
    while (frames.endsWith('\0'))
        frames.chop(1);
    // The first six bytes, mark, version and flags, stay in the comparison. Bytes 6 to 9, the
    // tag's size, are left out because they change with the padding.
    return file.left(6) + frames;
}

// Reads the 24-bit big-endian length behind the type byte at `position`: 00 00 22 is 34. It does
// not count the 4-byte block header. The casts to quint8 keep a byte such as 0x80 from turning
// negative where char is signed.
int flacBlockLength(const QByteArray &file, int position)
{
    return int((quint32(quint8(file.at(position + 1))) << 16) | (quint32(quint8(file.at(position + 2))) << 8)
               | quint8(file.at(position + 3)));
}

// The end of a FLAC file's metadata blocks.
int flacMetadataEnd(const QByteArray &file)
{
    // Blocks start behind the 4-byte "fLaC" mark, so the array has to begin with the stream
    // itself; a tag in front of it must be cut off first.
    int position = 4;
    for (;;) {
        const quint8 kind = quint8(file.at(position));
        // The position moves on before the high bit, the mark of the last block, is tested. The
        // result is therefore the first byte of audio: with a single 34-byte block it is 4 + 4 +
        // 34 = 42.
        position += 4 + flacBlockLength(file, position);
        if (kind & 0x80)
            return position;
    }
}

// Every FLAC metadata block but padding, as it stands (without its
// last-block mark).
QByteArrayList flacBlocks(const QByteArray &file)
{
    QByteArrayList blocks;
    const int end = flacMetadataEnd(file);
    for (int position = 4; position < end;) {
        const int length = flacBlockLength(file, position);
        // The high bit is masked out because the last block may be a padding block in one file and
        // another block in the other.
        const quint8 kind = quint8(file.at(position)) & 0x7F;
        // Type 1 is padding. The other blocks are kept with their type, their three length bytes
        // and their body, in file order, so a moved block shows up as a difference too.
        if (kind != 1)
            blocks << QByteArray(1, char(kind)) + file.mid(position + 1, 3 + length);
        position += 4 + length;
    }
    return blocks;
}

// A picture of noise, which JPEG cannot shrink much.
QByteArray noisePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // Seeded with the side length, so the same size gives the same picture on each run and a
    // failure can be repeated.
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Noise at quality 95 keeps the JPEG large, so that a cover made here makes the tags grow
    // noticeably.
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// The two lines have 35 and 22 characters with their line ends, so 40 repeats make 2,280
// characters. The "ß" shows whether text outside ASCII is stored properly.
const QString kLyrics = QStringLiteral("[00:01.00]Erste Zeile, große Worte\n[00:02.50]Second line\n").repeated(40);

} // namespace

class TestAudioTagSplices : public QObject
{
    Q_OBJECT

private:
    // Shared by most tests here, whose rows reuse the same file names; the full disk test makes a
    // directory of its own.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // QFile::copy() does not overwrite, so the file of an earlier row has to go first. That there
    // may be none to remove does not matter.
    static bool copyOver(const QString &from, const QString &to)
    {
        QFile::remove(to);
        return QFile::copy(from, to);
    }

    // The audio (MPEG frames) of a plain fixture MP3, without its tag.
    QByteArray mp3Audio()
    {
        // Lets the fixture write a complete MP3 and cuts the ID3v2 tag off its front, so that the
        // layouts below can put their own bytes there. An empty result means failure.
        const QString file = path(QStringLiteral("raw.mp3"));
        if (!AudioFixture(AudioFixture::Mp3).seconds(20).writeTo(file))
            return QByteArray();
        const QByteArray bytes = readWholeFile(file);
        return bytes.mid(id3v2Size(bytes));
    }

    // Writes the file a row names; false when it could not be made.
    bool makeFile(const QString &kind, const QString &file)
    {
        // The names are keys that must match the rows exactly, and callers take the file suffix
        // from how they begin. A name that matches nothing falls through to the false at the end.
        if (kind == QLatin1String("mp3"))
            return AudioFixture(AudioFixture::Mp3).seconds(20).tag(QStringLiteral("title"), QStringLiteral("Old"))
                .tag(QStringLiteral("Kept"), QStringLiteral("kept")).writeTo(file);
        // Holds pictures, a rating and an album, none of which is text the title and lyrics write
        // replaces, so they show whether other frames come through unchanged.
        if (kind == QLatin1String("mp3 v2.3"))
            return AudioFixture(AudioFixture::Mp3).seconds(20).id3v23().tag(QStringLiteral("album"), QStringLiteral("Al"))
                .attachedCover(AudioFixture::picture("JPEG")).addPicture(AudioFixture::picture("PNG"), 4)
                .rating(QStringLiteral("a@b.c"), 200, 7).writeTo(file);
        if (kind == QLatin1String("mp3 ID3v1 only"))
            return AudioFixture(AudioFixture::Mp3).seconds(20).id3v1Only().tag(QStringLiteral("title"), QStringLiteral("v1"))
                .writeTo(file);
        if (kind == QLatin1String("mp3 APE tag larger than the sample")) {
            // The fixture writes the ID3v2 title, then TagLib adds the two end tags. The titles
            // "Old", "ape" and "v1" differ, so a test can tell which tag it reads.
            if (!AudioFixture(AudioFixture::Mp3).seconds(20).tag(QStringLiteral("title"), QStringLiteral("Old"))
                     .writeTo(file))
                return false;
            TagLib::MPEG::File mpeg(QFile::encodeName(file).constData(), false);
            mpeg.APETag(true)->setItem("Title", TagLib::APE::Item("Title", TagLib::String("ape")));
            // A binary item of 102,400 bytes makes the end tag large.
            mpeg.APETag()->setData("Blob", TagLib::ByteVector(100 * 1024, 'b'));
            mpeg.ID3v1Tag(true)->setTitle("v1");
            // Saves the APE and ID3v1 tags. StripNone keeps the ID3v2 tag already there, and
            // DoNotDuplicate stops TagLib from copying fields between the tags, which could blur
            // the three titles.
            return mpeg.save(TagLib::MPEG::File::APE | TagLib::MPEG::File::ID3v1, TagLib::File::StripNone,
                             TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
        }
        // From here on the MP3 layouts are put together by hand around this bare audio. The
        // remaining kinds pass through here as well, so a failure to make it fails them too.
        const QByteArray audio = mp3Audio();
        if (audio.isEmpty())
            return false;
        if (kind == QLatin1String("mp3 no tag at all"))
            return writeWholeFile(file, audio);
        // Flag 0x10 announces a footer, a copy of the header with the mark "3DI" behind the
        // frames. The size in both counts the frames alone, without header or footer.
        if (kind == QLatin1String("mp3 tag with a footer")) {
            const QByteArray frames = textFrame("TIT2", "Footer", 4) + textFrame("TPUB", "Publisher", 4);
            return writeWholeFile(file, QByteArray("ID3\x04\x00\x10", 6) + syncsafe(quint32(frames.size())) + frames
                                            + QByteArray("3DI\x04\x00\x10", 6) + syncsafe(quint32(frames.size())) + audio);
        }
        if (kind == QLatin1String("mp3 unsynchronised tag")) {
            // 0xFF followed by 0xE5 or 0xF0 looks like the start of an MPEG frame, so
            // unsynchronising puts a zero between them, as in FF 00 E5. The tag's size is taken
            // afterwards and so includes the added bytes; flag 0x80 marks the tag.
            const QByteArray frames = unsynchronised(textFrame("TIT2", "x\xFF\xE5y", 3)
                                                     + textFrame("TPUB", "p\xFF\xF0q", 3));
            return writeWholeFile(file, QByteArray("ID3\x03\x00\x80", 6) + syncsafe(quint32(frames.size())) + frames + audio);
        }
        if (kind == QLatin1String("mp3 two tags back to back")) {
            // The title is in the first tag and the publisher in the second, so a writer that
            // looks at one of them alone would lose or miss a frame.
            const QByteArray first = textFrame("TIT2", "First", 4);
            const QByteArray second = textFrame("TPUB", "Second", 4);
            return writeWholeFile(file, QByteArray("ID3\x04\x00\x00", 6) + syncsafe(quint32(first.size())) + first
                                            + QByteArray("ID3\x04\x00\x00", 6) + syncsafe(quint32(second.size())) + second + audio);
        }
        // There is no tag in front, just 300 bytes that are neither tag nor MPEG frame. The
        // matching test expects the splicer to refuse this layout.
        if (kind == QLatin1String("mp3 junk before the first frame"))
            return writeWholeFile(file, QByteArray(300, 'j') + audio);
        // Has a title and lyrics for the write to replace, and three pictures of different types,
        // so a new cover can be seen to leave the others as the whole write does.
        if (kind == QLatin1String("flac"))
            return AudioFixture(AudioFixture::Flac).seconds(30).tag(QStringLiteral("TITLE"), QStringLiteral("Old"))
                .tag(QStringLiteral("LYRICS"), QStringLiteral("old lyrics"))
                .attachedCover(AudioFixture::picture("JPEG")).addPicture(AudioFixture::picture("PNG"), 4)
                .addPicture(AudioFixture::picture("PNG", QSize(8, 8)), 5).writeTo(file);
        if (kind == QLatin1String("flac with a large picture"))
            return AudioFixture(AudioFixture::Flac).seconds(30).addPicture(noisePicture(700), 4).writeTo(file);
        if (kind == QLatin1String("m4a"))
            return AudioFixture(AudioFixture::M4a).seconds(20).writeTo(file);
        // Long enough that the sample leaves most of the audio out.
        if (kind == QLatin1String("mp3 long"))
            return AudioFixture(AudioFixture::Mp3).seconds(120).tag(QStringLiteral("title"), QStringLiteral("Old"))
                .writeTo(file);
        if (kind == QLatin1String("flac long"))
            return AudioFixture(AudioFixture::Flac).seconds(120).tag(QStringLiteral("TITLE"), QStringLiteral("Old"))
                .writeTo(file);
        if (kind == QLatin1String("wma"))
            return AudioFixture(AudioFixture::Wma).seconds(20).tag(QStringLiteral("title"), QStringLiteral("Old"))
                .writeTo(file);
        // An unknown name fails the row at its QVERIFY instead of testing a file left by another
        // row.
        return false;
    }

    // Writes `changes` into `file` in a child process whose files may grow
    // no larger than `limit` bytes, as on a disk that fills up: the write
    // told as splices, or (without) the working copy edited whole. The
    // child's exit code (0 for a write, 1 for a failure), or 128 and the
    // signal that ended it.
    static int writeInChildWithLimit(const QString &file, const TagChanges &changes, bool spliced, rlim_t limit)
    {
        return exitCodeInChild([&] {
            // The cap is set inside the child, so the test process can go on writing files of full
            // size. The object has to live until the write is done.
            FileSizeCap cap(limit);
            // Code 2 keeps a cap that could not be set apart from the 1 the caller expects, so the
            // test cannot pass without the limit.
            if (!cap.isActive())
                return 2;
            const QString suffix = QFileInfo(file).suffix();
            const auto edit = [&](const QString &copy) { return writeTagChanges(copy, suffix, changes); };
            QString error;
            // An empty FileSplicer makes edit_file_atomically() edit a whole working copy.
            // Otherwise the splicer gets the same `changes` as the edit, so both describe one
            // write.
            const bool written = edit_file_atomically(file, edit, &error,
                                                      spliced ? tagWriteSplicer(suffix, changes) : FileSplicer());
            return written ? 0 : 1;
        });
    }

private slots:
    // A write told as splices gives the file the written one would get:
    // the same tags (frames or metadata blocks, byte for byte; only the
    // padding may differ), the same audio and end tags, byte for byte.
    // Layouts it does not know are refused and written whole.
    void splicedWriteMatchesWholeWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("newCover");
        // Says whether spliceTagEdit() is expected to take the layout. The song has to come out
        // right in either case.
        QTest::addColumn<bool>("spliced");

        QTest::newRow("mp3, lyrics") << "mp3" << false << true;
        QTest::newRow("mp3, lyrics and a large new cover") << "mp3" << true << true;
        QTest::newRow("mp3 v2.3 with pictures and a rating") << "mp3 v2.3" << true << true;
        QTest::newRow("mp3 with ID3v1 only") << "mp3 ID3v1 only" << false << true;
        QTest::newRow("mp3 without any tag") << "mp3 no tag at all" << true << true;
        QTest::newRow("mp3 with an APE tag larger than the sample") << "mp3 APE tag larger than the sample" << false
                                                                   << true;
        QTest::newRow("mp3 tag with a footer") << "mp3 tag with a footer" << false << true;
        QTest::newRow("mp3 unsynchronised tag") << "mp3 unsynchronised tag" << true << true;
        QTest::newRow("mp3 with two tags back to back") << "mp3 two tags back to back" << false << true;
        QTest::newRow("mp3 with junk before the first frame: refused") << "mp3 junk before the first frame" << false
                                                                       << false;
        QTest::newRow("flac with pictures") << "flac" << false << true;
        QTest::newRow("flac with pictures, new cover") << "flac" << true << true;
        QTest::newRow("flac with a large picture, new cover") << "flac with a large picture" << true << true;
        QTest::newRow("m4a: refused") << "m4a" << true << false;
    }

    void splicedWriteMatchesWholeWrite()
    {
        QFETCH(QString, kind);
        QFETCH(bool, newCover);
        QFETCH(bool, spliced);
        const bool flac = kind.startsWith(QLatin1String("flac"));
        // The first three letters serve for "mp3 v2.3" and "m4a", but would give "fla" for FLAC,
        // hence the separate case.
        const QString suffix = flac ? QStringLiteral("flac") : kind.left(3);
        const QString original = path(QStringLiteral("original.") + suffix);
        const QString whole = path(QStringLiteral("whole.") + suffix);
        const QString viaSplices = path(QStringLiteral("spliced.") + suffix);
        QVERIFY(makeFile(kind, original));
        // Three equal files: one stays untouched as the reference for the audio, the other two are
        // written in the two ways.
        QVERIFY(copyOver(original, whole) && copyOver(original, viaSplices));

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("song.lrc"));
        changes.lyrics = kLyrics;
        // Without a new cover the field stays unset, and the pictures in the file have to survive.
        if (newCover)
            changes.cover = noisePicture(300);
        const auto edit = [&](const QString &file) { return writeTagChanges(file, suffix, changes); };

        QVector<FileSplice> splices;
        // Asked directly, because edit_file_atomically() also succeeds when the splicer refuses
        // and the file is written whole. Without this line a refusal would go unnoticed in the
        // rows meant to be spliced.
        QCOMPARE(spliceTagEdit(viaSplices, suffix, edit, &splices), spliced);
        QString error;
        QVERIFY2(edit_file_atomically(whole, edit, &error), qPrintable(error));
        QVERIFY2(edit_file_atomically(viaSplices, edit, &error, tagWriteSplicer(suffix, changes)), qPrintable(error));
        // Working copies have names that start with a dot, so the listing needs QDir::Hidden to
        // find one left behind.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".songvane-*")}, QDir::Files | QDir::Hidden),
                 QStringList());

        const QByteArray expected = readWholeFile(whole);
        const QByteArray actual = readWholeFile(viaSplices);
        if (suffix == QLatin1String("mp3")) {
            QCOMPARE(mp3Frames(actual), mp3Frames(expected));
            // Compares everything behind the ID3v2 tag, the audio together with APE and ID3v1 tags
            // at the end.
            QVERIFY(actual.mid(id3v2Size(actual)) == expected.mid(id3v2Size(expected)));
            TagLib::MPEG::File file(QFile::encodeName(viaSplices).constData());
            QVERIFY(file.isValid() && file.ID3v2Tag());
            QCOMPARE(text(file.ID3v2Tag()->title()), changes.title);
        } else if (flac) {
            QCOMPARE(flacBlocks(actual), flacBlocks(expected));
            QVERIFY(actual.mid(flacMetadataEnd(actual)) == expected.mid(flacMetadataEnd(expected)));
            TagLib::FLAC::File file(QFile::encodeName(viaSplices).constData());
            QVERIFY(file.isValid());
            QCOMPARE(text(file.xiphComment()->title()), changes.title);
        } else {
            // The M4A is refused by the splicer, so both files were written whole by the same edit
            // and must be equal from first byte to last.
            QCOMPARE(actual, expected);
        }

        // The audio itself is the original's, byte for byte: it starts
        // where the tags end and runs to the end tags.
        const QByteArray before = readWholeFile(original);
        // The audio's start is worked out for each file on its own, since the tags in front have
        // grown by the new lyrics or cover.
        const int audioBefore = flac ? flacMetadataEnd(before) : id3v2Size(before);
        const int audioAfter = flac ? flacMetadataEnd(actual) : id3v2Size(actual);
        // Leaves out the last 65,536 bytes, where end tags may have been rewritten; those were
        // compared with the whole write above. The song therefore needs more than 64 KiB behind
        // its front tags for this to compare something.
        if (spliced)
            QVERIFY(actual.mid(audioAfter, before.size() - audioBefore - 64 * 1024)
                    == before.mid(audioBefore, before.size() - audioBefore - 64 * 1024));
    }

    // A disk that fills up while the song is written, on every way the
    // writer goes: the working copy cannot be made whole (half the song's
    // size), or it can but not the tags' growth (a few bytes more than the
    // song), which TagLib's own saves would take for success. The write
    // fails, the song stays byte-identical and no working copy is left.
    void fullDiskKeepsTheSong_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("spliced");
        QTest::addColumn<bool>("half");
        // The flag says whether a splicer is handed over, not whether it accepts. M4A is offered
        // one and refused, so that row tests the fallback to a whole write.
        const QList<QPair<QString, bool>> ways{{QStringLiteral("mp3 long"), true},
                                               {QStringLiteral("mp3"), false},
                                               {QStringLiteral("mp3 junk before the first frame"), true},
                                               {QStringLiteral("flac long"), true},
                                               {QStringLiteral("flac"), false},
                                               {QStringLiteral("m4a"), true},
                                               {QStringLiteral("wma"), true}};
        for (const auto &way : ways) {
            // Seven ways with two limits make 14 rows.
            for (const bool half : {false, true}) {
                const QString name = QStringLiteral("%1, %2, %3")
                                         .arg(way.first, way.second ? QStringLiteral("spliced if it can")
                                                                    : QStringLiteral("whole"),
                                              half ? QStringLiteral("half the size") : QStringLiteral("its size"));
                QTest::newRow(qPrintable(name)) << way.first << way.second << half;
            }
        }
    }

    void fullDiskKeepsTheSong()
    {
        QFETCH(QString, kind);
        QFETCH(bool, spliced);
        QFETCH(bool, half);
        const QString suffix = kind.startsWith(QLatin1String("flac")) ? QStringLiteral("flac") : kind.left(3);
        // A directory of its own, so that the listing after the failed write can expect the song
        // and nothing else.
        QTemporaryDir dir;
        const QString song = dir.filePath(QStringLiteral("song.") + suffix);
        QVERIFY(makeFile(kind, song));
        const QByteArray before = readWholeFile(song);
        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = dir.filePath(QStringLiteral("song.lrc"));
        // The cover makes the tags grow by far more than the 16 spare bytes of the larger limit; a
        // small change might fit into padding and would not fail.
        changes.cover = noisePicture(300);
        if (suffix == QLatin1String("mp3") || suffix == QLatin1String("flac"))
            changes.lyrics = kLyrics;
        if (kind.endsWith(QLatin1String(" long"))) {
            // These go the spliced way: the edited sample fits the limit,
            // the spliced file does not.
            const QString scratch = dir.filePath(QStringLiteral("scratch.") + suffix);
            QVERIFY(writeWholeFile(scratch, before));
            QVector<FileSplice> splices;
            QVERIFY(spliceTagEdit(
                scratch, suffix, [&](const QString &sample) { return writeTagChanges(sample, suffix, changes); },
                &splices));
            // Adds up the bytes the splices bring in and requires them to be fewer than the song's
            // own, which shows that what was edited was a part and not the whole song.
            qint64 edited = 0;
            for (const FileSplice &splice : splices)
                edited += splice.inserted.size();
            QVERIFY(edited < before.size());
            // The scratch file must be gone before the listing below, which accepts no second
            // file.
            QVERIFY(QFile::remove(scratch));
        }

        // For a song of 1,000,000 bytes the limits are 500,000, where the copy itself breaks off,
        // and 1,000,016, where the copy fits but the larger tags do not.
        const rlim_t limit = rlim_t(half ? before.size() / 2 : before.size() + 16);
        // Exactly 1 is asked for: the writer has to notice the failure and return. A child ended
        // by SIGXFSZ, the signal for a file that passes its limit, would give 128 plus the
        // signal's number instead.
        QCOMPARE(writeInChildWithLimit(song, changes, spliced, limit), 1);

        QVERIFY(readWholeFile(song) == before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(song).fileName()});

        // Without the limit the same write goes through: the limit was what
        // failed it.
        QCOMPARE(writeInChildWithLimit(song, changes, spliced, RLIM_INFINITY), 0);
        QVERIFY(readWholeFile(song) != before);
    }

    // Rippers put an ID3v2 tag in front of the FLAC stream, with frames
    // only ID3v2.3 knows (loudness, date and time, size). A write sets the
    // Vorbis comments and leaves that tag byte for byte, spliced or whole.
    void flacBehindAnId3v2TagKeepsIt_data()
    {
        QTest::addColumn<bool>("spliced");
        QTest::newRow("spliced") << true;
        QTest::newRow("whole") << false;
    }

    void flacBehindAnId3v2TagKeepsIt()
    {
        QFETCH(bool, spliced);
        const QString flac = path(QStringLiteral("plain.flac"));
        QVERIFY(makeFile(QStringLiteral("flac long"), flac));
        const QByteArray stream = readWholeFile(flac);
        // Version 3 gives these frames plain big-endian sizes. RVAD is put together by hand
        // because its body is binary and has no encoding byte; the 20 hex digits are the 10 bytes
        // its size states.
        const QByteArray frames = textFrame("TIT2", "Ripped", 3) + textFrame("TDAT", "0304", 3)
            + textFrame("TIME", "1200", 3) + textFrame("TSIZ", "123456", 3)
            + QByteArray("RVAD") + bigEndianBytes(10) + QByteArray(2, '\0') + QByteArray::fromHex("0310000100020000ffff");
        // The size covers the frames and 200 bytes of padding. The padding is part of `tag`, so
        // the comparison after the write also notices if it shrinks.
        const QByteArray tag = QByteArray("ID3\x03\x00\x00", 6) + syncsafe(quint32(frames.size() + 200)) + frames
            + QByteArray(200, '\0');
        const QString song = path(QStringLiteral("ripped.flac"));
        QVERIFY(writeWholeFile(song, tag + stream));

        TagChanges changes;
        changes.title = QStringLiteral("New title");
        changes.lyricPath = path(QStringLiteral("ripped.lrc"));
        changes.lyrics = kLyrics;
        changes.cover = noisePicture(100);
        const auto edit = [&](const QString &file) { return writeTagChanges(file, QStringLiteral("flac"), changes); };
        if (spliced) {
            // Makes sure that the splicer accepts a FLAC stream behind a tag; the write below
            // would succeed after a refusal as well.
            QVector<FileSplice> splices;
            QVERIFY(spliceTagEdit(song, QStringLiteral("flac"), edit, &splices));
        }
        QString error;
        QVERIFY2(edit_file_atomically(song, edit, &error,
                                      spliced ? tagWriteSplicer(QStringLiteral("flac"), changes) : FileSplicer()),
                 qPrintable(error));

        const QByteArray after = readWholeFile(song);
        QVERIFY(after.startsWith(tag));
        // Cuts the ID3v2 tag off, because flacMetadataEnd() expects the "fLaC" mark at the start
        // of its array.
        const QByteArray written = after.mid(tag.size());
        QVERIFY(written.mid(flacMetadataEnd(written)) == stream.mid(flacMetadataEnd(stream)));
        TagLib::FLAC::File file(QFile::encodeName(song).constData());
        QVERIFY(file.isValid() && file.xiphComment());
        QCOMPARE(text(file.xiphComment()->title()), changes.title);
        QCOMPARE(text(file.xiphComment()->fieldListMap()["LYRICS"].front()), kLyrics);
        // The song was made without a picture, so the one found is the new cover, written once.
        QCOMPARE(int(file.pictureList().size()), 1);
        QVERIFY(file.ID3v2Tag());
        // The ID3v2 title must stay "Ripped" although the Vorbis comment now says "New title".
        QCOMPARE(text(file.ID3v2Tag()->title()), QStringLiteral("Ripped"));
    }

    // Tags the writer does not set survive in the layouts written through
    // the sample: the unsynchronised tag's frames read as they were, the
    // APE tag and the ID3v1 tag stay.
    void framesOfUnusualLayoutsKept()
    {
        const QString unsync = path(QStringLiteral("unsync.mp3"));
        QVERIFY(makeFile(QStringLiteral("mp3 unsynchronised tag"), unsync));
        const QString ape = path(QStringLiteral("ape.mp3"));
        QVERIFY(makeFile(QStringLiteral("mp3 APE tag larger than the sample"), ape));
        // No title is set, so the titles already in the two files have to be the ones read back.
        TagChanges changes;
        changes.lyricPath = path(QStringLiteral("song.lrc"));
        changes.lyrics = kLyrics;
        for (const QString &file : {unsync, ape}) {
            QString error;
            QVERIFY2(edit_file_atomically(file, [&](const QString &copy) { return writeTagChanges(copy, "mp3", changes); },
                                          &error, tagWriteSplicer(QStringLiteral("mp3"), changes)),
                     qPrintable(error));
        }
        {
            TagLib::MPEG::File file(QFile::encodeName(unsync).constData());
            QVERIFY(file.ID3v2Tag());
            // TagLib takes the inserted zeros out when it reads, so the text must equal the bytes
            // given to textFrame() whether or not the written tag is still unsynchronised.
            QCOMPARE(text(file.ID3v2Tag()->title()), QString::fromLatin1("x\xFF\xE5y"));
            QCOMPARE(text(file.ID3v2Tag()->frameList("TPUB").front()->toString()), QString::fromLatin1("p\xFF\xF0q"));
        }
        TagLib::MPEG::File file(QFile::encodeName(ape).constData());
        QVERIFY(file.hasAPETag() && file.hasID3v1Tag());
        QCOMPARE(text(file.APETag()->title()), QStringLiteral("ape"));
        // The item was stored as "Blob"; TagLib keeps the keys of its APE item map in upper case,
        // so it is looked up as "BLOB".
        QCOMPARE(int(file.APETag()->itemListMap()["BLOB"].binaryData().size()), 100 * 1024);
        QCOMPARE(text(file.ID3v1Tag()->title()), QStringLiteral("v1"));
    }
};

SONGVANE_TEST_MAIN(TestAudioTagSplices)
#include "tst_audiotagsplices.moc"
