// The pictures in a song's tags, measured without being decoded: a song
// with a picture stating more pixels than are taken (or none, or a format
// not taken) is told, and the splices given for it make the same song with
// no picture left, its audio packets and its other tags unchanged.
#include "core/ByteOrder.h"
#include "core/SplicedFile.h"
#include "tags/AsfHeaderBytes.h"
#include "tags/SongPictures.h"
#include "tests/support/AudioFixture.h"
#include "tests/core/TestFiles.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tags/Id3v2TestBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <attachedpictureframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <xiphcomment.h>

#include <memory>

Q_DECLARE_METATYPE(FileSplice)

namespace {

// The pictures TagLib reads in the file, and its title.
int pictureCount(AudioFixture::Format format, const QString &path, QString *title)
{
    const QByteArray name = QFile::encodeName(path);
    const auto titleOf = [title](TagLib::Tag *tag) {
        *title = tag ? QString::fromStdWString(tag->title().toWString()) : QString();
    };
    if (format == AudioFixture::Mp3) {
        TagLib::MPEG::File file(name.constData(), false);
        titleOf(file.tag());
        return file.hasID3v2Tag() ? int(file.ID3v2Tag()->frameList("APIC").size()) : 0;
    }
    if (format == AudioFixture::Flac) {
        TagLib::FLAC::File file(name.constData(), false);
        titleOf(file.tag());
        int count = int(file.pictureList().size());
        if (file.hasXiphComment())
            count += int(file.xiphComment()->pictureList().size());
        return count;
    }
    TagLib::MP4::File file(name.constData(), false);
    titleOf(file.tag());
    return file.tag() && file.tag()->contains("covr") ? int(file.tag()->item("covr").toCoverArtList().size()) : 0;
}

// Adds `picture` to a FLAC file's Vorbis comments (METADATA_BLOCK_PICTURE).
bool addCommentPicture(const QString &path, const QByteArray &picture)
{
    TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    auto *added = new TagLib::FLAC::Picture;
    added->setType(TagLib::FLAC::Picture::BackCover);
    added->setMimeType("image/png");
    added->setData(TagLib::ByteVector(picture.constData(), unsigned(picture.size())));
    file.xiphComment(true)->addPicture(added);
    return file.save();
}

using Attachments = QList<QPair<QByteArray, QByteArray>>; // bytes, MIME type

// Changes made to a Matroska song before it is measured.
enum MatroskaDamage {
    Intact,
    FileDataPastItsFile,      // a picture's size stating far more than is there
    AttachmentsOfUnknownSize, // the size field stating "unknown"
    CutInsideAttachments,     // the file ends in the middle of them
    VoidPastItsSegment,       // the void before them stating far more than is there:
                              // only the seek head leads to them
};

// Where the Attachments element of a Matroska file `bytes` starts (not its
// ID named in the seek head); -1 when it has none.
int attachmentsAt(const QByteArray &bytes)
{
    const QByteArray id("\x19\x41\xA4\x69");
    for (int at = bytes.indexOf(id); at >= 0; at = bytes.indexOf(id, at + 1)) {
        if (at < 3 || bytes.mid(at - 3, 3) != QByteArray("\x53\xAB\x84"))
            return at;
    }
    return -1;
}

// The length of the EBML size field starting at `at`.
int sizeFieldLength(const QByteArray &bytes, int at)
{
    int length = 1;
    while (length < 8 && !(quint8(bytes.at(at)) & (0x80 >> (length - 1))))
        ++length;
    return length;
}

bool damage(const QString &path, MatroskaDamage how)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const int attachments = attachmentsAt(bytes);
    if (attachments < 0)
        return false;
    switch (how) {
    case Intact:
        return true;
    case FileDataPastItsFile: { // the largest size the field can state
        const int data = bytes.indexOf("\x46\x5C", attachments) + 2;
        if (data < 2)
            return false;
        const int length = sizeFieldLength(bytes, data);
        bytes[data] = char(0xFF >> (length - 1));
        for (int i = 1; i < length; ++i)
            bytes[data + i] = char(0xFF);
        bytes[data + length - 1] = char(0xFE);
        break;
    }
    case AttachmentsOfUnknownSize: {
        const int at = attachments + 4;
        const int length = sizeFieldLength(bytes, at);
        bytes[at] = char(0xFF >> (length - 1));
        for (int i = 1; i < length; ++i)
            bytes[at + i] = char(0xFF);
        break;
    }
    case CutInsideAttachments:
        return file.resize(attachments + 200);
    case VoidPastItsSegment: { // the padding ffmpeg leaves behind the seek head
        const int at = bytes.indexOf(QByteArray("\xEC\x01", 2));
        if (at < 0 || at > attachments)
            return false;
        bytes.replace(at + 2, 7, QByteArray("\x00\x00\x00\x7F\xFF\xFF\xFF", 7));
        break;
    }
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// The streams of the file at `path` other than audio ones (attached
// pictures, attachments), as the real ffprobe reads them; -1 when it cannot.
int otherStreams(const QString &path)
{
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // Generous: on a busy machine one run may take minutes.
    if (!probe.waitForFinished(240000) || probe.exitCode() != 0)
        return -1;
    const QList<QByteArray> types = probe.readAllStandardOutput().trimmed().split('\n');
    int others = 0;
    for (const QByteArray &type : types)
        others += type.trimmed() != "audio" ? 1 : 0;
    return others;
}

// A chunk of a WAV file (little-endian size) or an AIFF file (big-endian),
// with the zero byte that pads an odd size.
QByteArray chunk(const char *name, const QByteArray &data, bool bigEndian)
{
    QByteArray size(4, '\0');
    for (int i = 0; i < 4; ++i)
        size[bigEndian ? 3 - i : i] = char((data.size() >> (8 * i)) & 0xff);
    return QByteArray(name, 4) + size + data + QByteArray(data.size() % 2, '\0');
}

// A tenth of a second of silence, 8000 Hz mono 16-bit, as a WAV or AIFF
// file whose last chunk holds `id3` (an ID3v2 tag).
QByteArray wavWith(const QByteArray &id3)
{
    const QByteArray format = QByteArray::fromHex("01000100401f0000803e00000200" "1000");
    const QByteArray body = "WAVE" + chunk("fmt ", format, false) + chunk("data", QByteArray(1600, '\0'), false)
        + chunk("id3 ", id3, false);
    return chunk("RIFF", body, false).left(8 + body.size());
}

QByteArray aiffWith(const QByteArray &id3)
{
    // Channels, sample frames, bits, the rate as an 80-bit float.
    const QByteArray common = QByteArray::fromHex("0001" "00000320" "0010" "400bfa00000000000000");
    const QByteArray body = "AIFF" + chunk("COMM", common, true)
        + chunk("SSND", QByteArray(8 + 1600, '\0'), true) + chunk("ID3 ", id3, true);
    return chunk("FORM", body, true).left(8 + body.size());
}

// An APIC frame's fields in front of the picture: text encoding, MIME type,
// picture type (front cover), description.
QByteArray pictureFields(const char *mimeType)
{
    return QByteArray(1, '\0') + mimeType + '\0' + '\x03' + '\0';
}

// Where the first top-level box of `type` starts in the MP4 file `bytes`.
int topLevelBox(const QByteArray &bytes, const char *type)
{
    for (int at = 0; at + 8 <= bytes.size();) {
        const quint32 size = quint32(quint8(bytes.at(at))) << 24 | quint8(bytes.at(at + 1)) << 16
            | quint8(bytes.at(at + 2)) << 8 | quint8(bytes.at(at + 3));
        if (bytes.mid(at + 4, 4) == type)
            return at;
        if (size < 8)
            return -1;
        at += int(size);
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Attachments)

class TestSongPictures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A file of the ten digits.
    QString digits()
    {
        const QString path = m_dir.filePath(QStringLiteral("digits"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("0123456789") != 10)
            return QString();
        return path;
    }

    static AudioFixture song(AudioFixture::Format format, const QByteArray &cover, const QByteArray &backCover,
                             bool id3v23)
    {
        AudioFixture fixture(format);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Chanson")).tag(QStringLiteral("artist"), QStringLiteral("Someone"));
        if (!cover.isEmpty())
            fixture.attachedCover(cover);
        if (!backCover.isEmpty())
            fixture.addPicture(backCover, 4);
        if (id3v23)
            fixture.id3v23();
        return fixture;
    }

    // An MP3 file's audio, without tags.
    QByteArray m_mp3Audio;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString made = m_dir.filePath(QStringLiteral("made.mp3"));
        QVERIFY(AudioFixture(AudioFixture::Mp3).writeTo(made));
        const QByteArray file = readWholeFile(made);
        m_mp3Audio = file.mid(id3v2Size(file));
        QVERIFY(m_mp3Audio.size() > 1000);
    }

    void songs_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("cover");
        QTest::addColumn<QByteArray>("backCover");
        QTest::addColumn<bool>("id3v23");
        QTest::addColumn<bool>("commentPicture");
        QTest::addColumn<bool>("refused");

        const QByteArray none;
        const QByteArray ordinary = AudioFixture::picture("JPEG", QSize(640, 480));
        const QByteArray huge = LargePng::bytes(QSize(5000, 5000));
        const QByteArray sizeless("no picture at all, only words");
        const struct {
            const char *name;
            AudioFixture::Format format;
        } formats[] = {{"MP3", AudioFixture::Mp3}, {"FLAC", AudioFixture::Flac}, {"M4A", AudioFixture::M4a}};
        // Every row's song, made side by side at the end: ffmpeg reads each
        // 5000 x 5000 cover whole.
        QList<AudioFixture> songs;
        for (const auto &f : formats) {
            songs << song(f.format, none, none, false) << song(f.format, ordinary, none, false)
                  << song(f.format, huge, none, false);
            if (f.format != AudioFixture::M4a)
                songs << song(f.format, ordinary, sizeless, false);
            const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QString::fromLatin1(f.name) + QLatin1String(", ") + QLatin1String(what))); };
            row("no pictures") << int(f.format) << none << none << false << false << false;
            row("an ordinary cover") << int(f.format) << ordinary << none << false << false << false;
            row("a cover stating 5000 x 5000") << int(f.format) << huge << none << false << false << true;
            if (f.format != AudioFixture::M4a)
                row("an ordinary cover, a back cover stating no size")
                    << int(f.format) << ordinary << sizeless << false << false << true;
        }
        QTest::newRow("MP3, ordinary front cover, huge back cover")
            << int(AudioFixture::Mp3) << ordinary << huge << false << false << true;
        QTest::newRow("MP3 in ID3v2.3, huge cover") << int(AudioFixture::Mp3) << huge << none << true << false << true;
        QTest::newRow("FLAC, ordinary cover, huge back cover")
            << int(AudioFixture::Flac) << ordinary << huge << false << false << true;
        QTest::newRow("FLAC, ordinary cover, huge picture in its comments")
            << int(AudioFixture::Flac) << ordinary << none << false << true << true;
        songs << song(AudioFixture::Mp3, ordinary, huge, false) << song(AudioFixture::Mp3, huge, none, true)
              << song(AudioFixture::Flac, ordinary, huge, false);
        QVERIFY(AudioFixture::prepare(songs));
    }

    void songs()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, cover);
        QFETCH(QByteArray, backCover);
        QFETCH(bool, id3v23);
        QFETCH(bool, commentPicture);
        QFETCH(bool, refused);
        const auto kind = AudioFixture::Format(format);
        const QString song = m_dir.filePath(QStringLiteral("song.") + AudioFixture::suffix(kind));
        QVERIFY(TestSongPictures::song(kind, cover, backCover, id3v23).writeTo(song));
        if (commentPicture)
            QVERIFY(addCommentPicture(song, LargePng::bytes(QSize(5000, 5000))));
        QString title;
        const int pictures = pictureCount(kind, song, &title);

        QVector<FileSplice> splices;
        QCOMPARE(songPicturesRefused(song, &splices), refused);
        if (!refused) {
            QVERIFY(splices.isEmpty());
            return;
        }

        // The song the player gets: no picture, the same audio and title.
        SplicedFile spliced(song, splices);
        QVERIFY(spliced.open(QIODevice::ReadOnly));
        const QString played = m_dir.filePath(QStringLiteral("played.") + AudioFixture::suffix(kind));
        QFile out(played);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = spliced.readAll();
        QCOMPARE(bytes.size(), spliced.size());
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
        out.close();

        QVERIFY(pictures > 0);
        QString playedTitle;
        QCOMPARE(pictureCount(kind, played, &playedTitle), 0);
        QCOMPARE(playedTitle, title);
        QCOMPARE(title, QStringLiteral("Chanson"));
        // Both songs' audio read by two ffmpeg processes at once.
        QFuture<QByteArray> playedAudio = QtConcurrent::run(AudioFixture::audioStreamHash, played);
        const QByteArray audio = AudioFixture::audioStreamHash(song);
        QVERIFY(!audio.isEmpty());
        QCOMPARE(playedAudio.result(), audio);
        QVERIFY(!songPicturesRefused(played, &splices));
    }

    // An Ogg stream's comments are measured, but their pictures are not left
    // out here: a song with a refused one is told, with no splices.
    void picturesThatCannotBeLeftOut()
    {
        const QString ordinary = m_dir.filePath(QStringLiteral("ordinary.ogg"));
        const QString huge = m_dir.filePath(QStringLiteral("huge.ogg"));
        QVERIFY(AudioFixture::writeOggWithPicture(ordinary, AudioFixture::picture("JPEG", QSize(640, 480))));
        QVERIFY(AudioFixture::writeOggWithPicture(huge, LargePng::bytes(QSize(5000, 5000))));
        QVector<FileSplice> splices{{0, 1, "x"}};
        QVERIFY(!songPicturesRefused(ordinary, &splices));
        QVERIFY(splices.isEmpty());
        splices = {{0, 1, "x"}};
        QVERIFY(songPicturesRefused(huge, &splices));
        QVERIFY(splices.isEmpty());
    }

    // Picture frames stored compressed with zlib are measured without
    // inflating more than a few megabytes: one that inflates to a quarter of
    // a gigabyte is refused unread; at the start of the file its tag is left
    // out whole, in a WAV or AIFF file the song is not played. Ordinary
    // compressed covers are measured as the others are.
    void compressedPictureFrames_data()
    {
        QTest::addColumn<QByteArray>("song");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("leftOut");

        const qint64 huge = 256 * 1024 * 1024;
        const QByteArray jpegFields = pictureFields("image/jpeg");
        const QByteArray bomb = deflated(jpegFields, huge);
        const auto bombFrame = [&](int version) {
            return compressedFrame(version, "APIC", quint32(jpegFields.size() + huge), bomb);
        };
        const QByteArray ordinary = jpegFields + AudioFixture::picture("JPEG", QSize(640, 480));
        const QByteArray ordinaryFrame = compressedFrame(4, "APIC", quint32(ordinary.size()), deflated(ordinary, 0));
        const QByteArray large = pictureFields("image/png") + LargePng::bytes(QSize(5000, 5000));
        const QByteArray largeFrame = compressedFrame(4, "APIC", quint32(large.size()), deflated(large, 0));
        const QByteArray padding(64, '\0');
        const auto mp3 = [&](int version, const QByteArray &frames) {
            return id3v2Tag(version, 0, frames + padding) + m_mp3Audio;
        };

        QTest::newRow("MP3, ID3v2.4, a picture inflating to 256 MiB")
            << mp3(4, bombFrame(4)) << "mp3" << true << true;
        QTest::newRow("MP3, ID3v2.3, a picture inflating to 256 MiB")
            << mp3(3, bombFrame(3)) << "mp3" << true << true;
        QTest::newRow("MP3, an ordinary cover") << mp3(4, ordinaryFrame) << "mp3" << false << false;
        QTest::newRow("MP3, a cover stating 5000 x 5000") << mp3(4, largeFrame) << "mp3" << true << true;
        // The stream's last bytes (its checksum) behind the frame, where
        // the padding reads as a checksum that does not match.
        const QByteArray ordinaryStream = deflated(ordinary, 0);
        QTest::newRow("MP3, an ordinary cover whose stream runs on past its frame")
            << mp3(4, compressedFrame(4, "APIC", quint32(ordinary.size()), ordinaryStream.chopped(4))) << "mp3"
            << true << true;
        QTest::newRow("WAV, a picture inflating to 256 MiB")
            << wavWith(id3v2Tag(4, 0, bombFrame(4) + padding)) << "wav" << true << false;
        QTest::newRow("AIFF, a picture inflating to 256 MiB")
            << aiffWith(id3v2Tag(3, 0, bombFrame(3) + padding)) << "aiff" << true << false;
        QTest::newRow("WAV, an ordinary cover")
            << wavWith(id3v2Tag(4, 0, ordinaryFrame + padding)) << "wav" << false << false;
        QTest::newRow("AIFF, a cover stating 5000 x 5000")
            << aiffWith(id3v2Tag(4, 0, largeFrame + padding)) << "aiff" << true << false;
        // An odd chunk padded with a byte that is no zero, which TagLib
        // skips all the same when a chunk's name follows it.
        QByteArray oddPadding = wavWith(id3v2Tag(4, 0, largeFrame + padding));
        oddPadding.insert(oddPadding.indexOf("id3 "), chunk("odd ", "abc", false).chopped(1) + 'x');
        QTest::newRow("WAV, a cover stating 5000 x 5000 behind a padding byte that is no zero")
            << oddPadding << "wav" << true << false;
    }

    void compressedPictureFrames()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        QFETCH(QByteArray, song);
        QFETCH(QString, suffix);
        QFETCH(bool, refused);
        QFETCH(bool, leftOut);
        const QString path = m_dir.filePath(QStringLiteral("compressed.") + suffix);
        QVERIFY(writeWholeFile(path, song));

        QVector<FileSplice> splices;
        PeakMemory peak;
        peak.start();
        QCOMPARE(songPicturesRefused(path, &splices), refused);
        QVERIFY2(peak.growthBytes() < 48 * 1024 * 1024,
                 qPrintable(QStringLiteral("the peak rose by %1 MiB").arg(peak.growthBytes() >> 20)));
        QCOMPARE(!splices.isEmpty(), leftOut);
        if (!leftOut)
            return;
        // The song played: the same audio, behind a tag without pictures.
        SplicedFile spliced(path, splices);
        QVERIFY(spliced.open(QIODevice::ReadOnly));
        const QByteArray played = spliced.readAll();
        QVERIFY(played.mid(id3v2Size(played)) == m_mp3Audio);
        QVERIFY(!played.left(id3v2Size(played)).contains("APIC"));
    }

    // A WAV or AIFF file whose size field reads "ftyp" is also taken for an
    // MP4 file; its chunks' tags are read all the same, and a refused song of
    // both kinds is not played, as leaving out the boxes' pictures may change
    // what the chunks hold.
    void chunkedFilesTakenForMovies_data()
    {
        QTest::addColumn<QByteArray>("song");
        QTest::addColumn<bool>("refused");

        const QByteArray ordinary = pictureFields("image/jpeg") + AudioFixture::picture("JPEG", QSize(640, 480));
        const QByteArray large = pictureFields("image/png") + LargePng::bytes(QSize(5000, 5000));
        const auto tag = [](const QByteArray &picture) {
            return id3v2Tag(4, 0, compressedFrame(4, "APIC", quint32(picture.size()), deflated(picture, 0)));
        };
        const auto asMovie = [](QByteArray song) { return song.replace(4, 4, "ftyp"); };

        QTest::newRow("WAV, a cover stating 5000 x 5000") << asMovie(wavWith(tag(large))) << true;
        QTest::newRow("AIFF, a cover stating 5000 x 5000") << asMovie(aiffWith(tag(large))) << true;
        QTest::newRow("WAV, an ordinary cover") << asMovie(wavWith(tag(ordinary))) << false;
    }

    void chunkedFilesTakenForMovies()
    {
        QFETCH(QByteArray, song);
        QFETCH(bool, refused);
        const QString path = m_dir.filePath(QStringLiteral("movie.wav"));
        QVERIFY(writeWholeFile(path, song));
        QVector<FileSplice> splices;
        QCOMPARE(songPicturesRefused(path, &splices), refused);
        QVERIFY(splices.isEmpty());
    }

    // A walk that stops at its bound of boxes or blocks before the pictures'
    // place ends has not measured the song: it is refused, and not played,
    // as its pictures cannot all be left out. Boxes behind the movie box (a
    // fragmented file's thousands) are not walked.
    void walksOutOfParts_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("cover");
        QTest::addColumn<bool>("behindMovie");
        QTest::addColumn<bool>("refused");

        const QByteArray huge = LargePng::bytes(QSize(5000, 5000));
        const QByteArray ordinary = AudioFixture::picture("JPEG", QSize(640, 480));
        QTest::newRow("M4A, a huge cover behind 4,100 free boxes") << int(AudioFixture::M4a) << huge << false << true;
        QTest::newRow("M4A, an ordinary cover behind 4,100 free boxes")
            << int(AudioFixture::M4a) << ordinary << false << true;
        QTest::newRow("M4A, an ordinary cover, 4,100 free boxes behind the movie")
            << int(AudioFixture::M4a) << ordinary << true << false;
        QTest::newRow("FLAC, a huge cover behind 4,100 padding blocks")
            << int(AudioFixture::Flac) << huge << false << true;
    }

    // Boxes that reach past their parent: TagLib reads the boxes behind
    // them from where they end, not where the walk does, and the boxes of a
    // movie box cut short up to the file's end; it may find a cover there
    // the walk does not see. Such a song is refused, and not played.
    void boxesPastTheirParent_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("a media box three bytes longer than its track box holds") << false;
        QTest::newRow("a file cut inside its movie box") << true;
    }

    void boxesPastTheirParent()
    {
        QFETCH(bool, cutShort);
        const QString path = m_dir.filePath(QStringLiteral("past.m4a"));
        QVERIFY(AudioFixture(AudioFixture::M4a).attachedCover(LargePng::bytes(QSize(5000, 5000))).writeTo(path));
        QByteArray bytes = readWholeFile(path);
        const int moov = topLevelBox(bytes, "moov");
        const int trak = bytes.indexOf("trak", moov) - 4;
        const int mdia = bytes.indexOf("mdia", trak) - 4;
        const int covr = bytes.indexOf("covr", moov);
        QVERIFY(moov > 0 && trak > moov && mdia > trak && covr > mdia);
        if (cutShort) {
            bytes.truncate(covr + 4096);
        } else {
            bytes.replace(mdia, 4, bigEndianBytes(bigEndianAt(bytes, mdia, 4) + 3));
        }
        QVERIFY(writeWholeFile(path, bytes));
        QVector<FileSplice> splices{{0, 1, "x"}};
        QVERIFY(songPicturesRefused(path, &splices));
        QVERIFY(splices.isEmpty());
    }

    // The movie box is read in one go unless it is very large; where it
    // stands and how large it is changes nothing of what is found.
    void moviesOfEveryPlaceAndSize_data()
    {
        QTest::addColumn<bool>("inFront");
        QTest::addColumn<int>("freeInside");
        QTest::addColumn<QByteArray>("cover");
        QTest::addColumn<bool>("refused");

        const QByteArray huge = LargePng::bytes(QSize(5000, 5000));
        const QByteArray ordinary = AudioFixture::picture("JPEG", QSize(640, 480));
        const int large = 17 * 1024 * 1024;
        QTest::newRow("in front of the media data, a huge cover") << true << 0 << huge << true;
        QTest::newRow("in front of the media data, an ordinary cover") << true << 0 << ordinary << false;
        QTest::newRow("of 17 MB, a huge cover") << false << large << huge << true;
        QTest::newRow("of 17 MB, an ordinary cover") << false << large << ordinary << false;
        QTest::newRow("of 17 MB in front of the media data, a huge cover") << true << large << huge << true;
    }

    void moviesOfEveryPlaceAndSize()
    {
        QFETCH(bool, inFront);
        QFETCH(int, freeInside);
        QFETCH(QByteArray, cover);
        QFETCH(bool, refused);
        const QString path = m_dir.filePath(QStringLiteral("movie.m4a"));
        QVERIFY(AudioFixture(AudioFixture::M4a).attachedCover(cover).writeTo(path));
        QByteArray bytes = readWholeFile(path);
        int moov = topLevelBox(bytes, "moov");
        QVERIFY(moov > 0);
        if (freeInside > 0) {
            bytes.insert(moov + 8, bigEndianBytes(quint32(freeInside)) + "free" + QByteArray(freeInside - 8, '\0'));
            bytes.replace(moov, 4, bigEndianBytes(bigEndianAt(bytes, moov, 4) + quint32(freeInside)));
        }
        if (inFront) {
            // Behind the file type box; the chunk offsets, which the walk
            // does not read, are left as they were.
            const int movieSize = int(bigEndianAt(bytes, moov, 4));
            const QByteArray movie = bytes.mid(moov, movieSize);
            QCOMPARE(moov + movieSize, bytes.size());
            bytes.chop(movieSize);
            const int behindType = int(bigEndianAt(bytes, 0, 4));
            bytes.insert(behindType, movie);
            moov = behindType;
        }
        QVERIFY(writeWholeFile(path, bytes));

        QVector<FileSplice> splices{{0, 1, "x"}};
        QCOMPARE(songPicturesRefused(path, &splices), refused);
        if (!refused) {
            QVERIFY(splices.isEmpty());
            return;
        }
        const int covr = bytes.indexOf("covr", moov);
        QVERIFY(covr > moov);
        QCOMPARE(splices.size(), 1);
        QCOMPARE(splices.first().offset, qint64(covr));
        QCOMPARE(splices.first().inserted, QByteArray("free"));
    }

    void walksOutOfParts()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, cover);
        QFETCH(bool, behindMovie);
        QFETCH(bool, refused);
        const auto kind = AudioFixture::Format(format);
        const QString path = m_dir.filePath(QStringLiteral("parts.") + AudioFixture::suffix(kind));
        QVERIFY(AudioFixture(kind).attachedCover(cover).writeTo(path));
        QByteArray bytes = readWholeFile(path);
        if (kind == AudioFixture::M4a) {
            const int moov = topLevelBox(bytes, "moov");
            QVERIFY(moov > 0);
            const QByteArray freeBoxes = QByteArray(QByteArray::fromHex("00000008") + "free").repeated(4100);
            if (behindMovie)
                bytes.append(freeBoxes);
            else
                bytes.insert(moov, freeBoxes);
        } else {
            // Behind STREAMINFO, empty padding blocks that are not the last.
            const int streamInfo = bytes.indexOf("fLaC") + 4;
            QVERIFY(streamInfo >= 4);
            QCOMPARE(quint8(bytes.at(streamInfo)) & 0x80, 0);
            bytes.insert(streamInfo + 4 + 34, QByteArray::fromHex("01000000").repeated(4100));
        }
        QVERIFY(writeWholeFile(path, bytes));

        QVector<FileSplice> splices{{0, 1, "x"}};
        QCOMPARE(songPicturesRefused(path, &splices), refused);
        QVERIFY(splices.isEmpty());
    }

    // Tags at the start of the file of other versions than 2, 3 and 4 are
    // read by some readers (as ID3v2.4) all the same: they are left out
    // whole. Tags whose end cannot be told (a size field that is no
    // synchsafe number) cannot be: such a song is not played.
    void tagHeadsOfOtherVersions_data()
    {
        QTest::addColumn<QByteArray>("song");
        QTest::addColumn<bool>("leftOut");

        const QByteArray large = pictureFields("image/png") + LargePng::bytes(QSize(5000, 5000));
        // A frame of the size the tag's synchsafe size field has, as it has it.
        const QByteArray sizeField = id3v2Tag(4, 0, large).mid(6, 4);
        const QByteArray picture = QByteArray("APIC") + sizeField + QByteArray(2, '\0') + large;
        QByteArray head = id3v2Tag(4, 0, picture + QByteArray(16, '\0'));
        head[3] = char(112);
        QTest::newRow("a tag of version 112 holding a cover stating 5000 x 5000") << head + m_mp3Audio << true;
        QTest::newRow("the same behind an ID3v2.4 tag")
            << id3v2Tag(4, 0, QByteArray(16, '\0')) + head + m_mp3Audio << true;
        // A tag holding a picture frame whose stream does not inflate, and
        // behind it a tag of version 112 whose size field is no synchsafe
        // number.
        QTest::newRow("a tag whose end cannot be told")
            << QByteArray::fromBase64(
                   "SUQzBAAAAAAAb0FQSUMAAABVAAkAEAAAAFF4YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh"
                   "YWFhYWFhYWFhYWFhYWFhYWFhYWGcY8jMTUxP1S/IS2dkYGboDPBz5+WS4mIlYElEM3AJAtJMNwAAAAAAAAAgzAEkGMLvBv0AUtye"
                   "Lo4hFXOSExgYGRjYGBj/9aSfAEl7mfq5rHNKaAIAnYwRmQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")
            << false;

        // Left out whole, tags leave a file that starts with what was behind
        // them: a WAV, AIFF, MP4, Ogg or ASF file is read as one there, its
        // own pictures with it, and such a song is not played.
        const QByteArray compressed = id3v2Tag(
            4, 0, compressedFrame(4, "APIC", quint32(large.size()), deflated(large, 0)));
        const struct {
            const char *name;
            QByteArray file;
        } behind[] = {
            {"a WAV file whose tag holds a cover stating 5000 x 5000", wavWith(compressed)},
            {"an AIFF file", aiffWith(id3v2Tag(4, 0, QByteArray(16, '\0')))},
            {"an MP4 file", QByteArray::fromHex("00000010") + "ftypM4A " + QByteArray(4, '\0') + m_mp3Audio},
            {"an Ogg stream", "OggS" + m_mp3Audio},
            {"an ASF file", AsfHeaderBytes::kHeaderGuid + m_mp3Audio},
        };
        for (const auto &file : behind) {
            QTest::newRow(qPrintable(QStringLiteral("a tag of version 112 holding a cover stating 5000 x 5000, "
                                                    "in front of %1").arg(QLatin1String(file.name))))
                << head + file.file << false;
        }
        // A tag that does not split into frames in front of a WAV file
        // whose tag holds a compressed picture of no size.
        QTest::newRow("a tag that does not split, in front of a WAV file")
            << QByteArray::fromBase64(
                   "SUQzBAAAAAAAf1RTU0UAAAAPAABMA2F2ZjU5LjI3LjEwMABBUElDrQAAUgAAA2ltYWdlL3BuGgoAAAANSUhEUgAAAAhJEkKVLTyU"
                   "SRQUBWMYU7xLdKgtxKpMAAAAhcAAACYShGJzzJJBqB1eSRJClS08lEkUFAVjGFO8S3SoqPkAAEBgAAAtxKpSSUZG5gAAAFdBVkVm"
                   "bXQgEAAAAAEAAQBAHwAAgD4AAAIAEABkYXRhQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                   "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAABpZDMgeQAAAElEMwQAAAAAAG9BUElDAAAAVQAJAAAAUXicY8jMTUxPODg4ODg4ODhMQU1F"
                   "Mzg4ODg4ODg4ODg4TKm1FluISy3G1mJLrcXYYosxxkgAAAAAAAAAAAAAAAAAAAAAAAAGAAH+jGfIAAAAAElFTkQArkJgLoIAAAAA"
                   "AAAAAAAAAAAAAAAAADEwMKqqqg==")
            << false;
    }

    void tagHeadsOfOtherVersions()
    {
        QFETCH(QByteArray, song);
        QFETCH(bool, leftOut);
        const QString path = m_dir.filePath(QStringLiteral("other.mp3"));
        QVERIFY(writeWholeFile(path, song));
        QVector<FileSplice> splices{{0, 1, "x"}};
        QVERIFY(songPicturesRefused(path, &splices));
        QCOMPARE(!splices.isEmpty(), leftOut);
        if (!leftOut)
            return;
        SplicedFile spliced(path, splices);
        QVERIFY(spliced.open(QIODevice::ReadOnly));
        QVERIFY(spliced.readAll() == m_mp3Audio);
    }

    void matroskaAttachments_data()
    {
        QTest::addColumn<Attachments>("attachments");
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("leftOut");

        const QByteArray ordinary = AudioFixture::picture("JPEG", QSize(640, 480));
        const QByteArray huge = LargePng::bytes(QSize(12000, 12000));
        const QByteArray words("no picture at all, only words");
        QTest::newRow("no attachments") << Attachments{} << int(Intact) << false << false;
        QTest::newRow("an ordinary cover") << Attachments{{ordinary, "image/jpeg"}} << int(Intact) << false << false;
        QTest::newRow("a text") << Attachments{{words, "text/plain"}} << int(Intact) << false << false;
        QTest::newRow("a cover stating 12000 x 12000")
            << Attachments{{huge, "image/png"}} << int(Intact) << true << true;
        QTest::newRow("the same, named no picture")
            << Attachments{{huge, "application/octet-stream"}} << int(Intact) << true << true;
        QTest::newRow("a text, an ordinary cover, a huge one")
            << Attachments{{words, "text/plain"}, {ordinary, "image/jpeg"}, {huge, "image/png"}} << int(Intact)
            << true << true;
        QTest::newRow("a picture that is none") << Attachments{{words, "image/png"}} << int(Intact) << true << true;
        QTest::newRow("an ordinary cover whose size states more than is there")
            << Attachments{{ordinary, "image/jpeg"}} << int(FileDataPastItsFile) << true << true;
        QTest::newRow("attachments of unknown size")
            << Attachments{{ordinary, "image/jpeg"}} << int(AttachmentsOfUnknownSize) << true << false;
        QTest::newRow("a huge cover that only the seek head leads to")
            << Attachments{{huge, "image/png"}} << int(VoidPastItsSegment) << true << true;
        QTest::newRow("a file cut inside its huge cover")
            << Attachments{{huge, "image/png"}} << int(CutInsideAttachments) << false << false;
    }

    // A Matroska song's attached files that are pictures, by their MIME type
    // or by their bytes, are measured; a refused one leaves every attachment
    // out, turned into a void element of the same length: the file keeps
    // its length, its audio and every offset its seek head and cues name.
    void matroskaAttachments()
    {
        QFETCH(Attachments, attachments);
        QFETCH(int, damage);
        QFETCH(bool, refused);
        QFETCH(bool, leftOut);
        const QString song = m_dir.filePath(QStringLiteral("song.mka"));
        QVERIFY(AudioFixture::writeMatroska(song, attachments));
        const QByteArray audio = AudioFixture::audioStreamHash(song);
        QVERIFY(!audio.isEmpty());
        if (damage != Intact || !attachments.isEmpty())
            QVERIFY(::damage(song, MatroskaDamage(damage)));

        QVector<FileSplice> splices{{0, 1, "x"}};
        QCOMPARE(songPicturesRefused(song, &splices), refused);
        QCOMPARE(!splices.isEmpty(), leftOut);
        if (!leftOut)
            return;

        SplicedFile spliced(song, splices);
        QVERIFY(spliced.open(QIODevice::ReadOnly));
        QCOMPARE(spliced.size(), QFileInfo(song).size());
        const QString played = m_dir.filePath(QStringLiteral("played.mka"));
        QFile out(played);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = spliced.readAll();
        QCOMPARE(out.write(bytes), spliced.size());
        out.close();
        QCOMPARE(attachmentsAt(bytes), -1);
        // The probes and the audio's read run at once.
        QFuture<int> songStreams;
        if (damage == Intact)
            songStreams = QtConcurrent::run(otherStreams, song);
        QFuture<int> playedStreams = QtConcurrent::run(otherStreams, played);
        QCOMPARE(AudioFixture::audioStreamHash(played), audio);
        if (damage == Intact)
            QVERIFY(songStreams.result() > 0);
        QCOMPARE(playedStreams.result(), 0);
        QVERIFY(!songPicturesRefused(played, &splices));
    }

    // Reads in pieces of every size and from every place give the bytes the
    // splices make.
    void splicedFileReads_data()
    {
        QTest::addColumn<QVector<FileSplice>>("splices");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("none") << QVector<FileSplice>{} << QByteArray("0123456789");
        QTest::newRow("replaced at the start")
            << QVector<FileSplice>{{0, 3, "abcde"}} << QByteArray("abcde3456789");
        QTest::newRow("removed at the end") << QVector<FileSplice>{{7, 3, {}}} << QByteArray("0123456");
        QTest::newRow("several")
            << QVector<FileSplice>{{0, 0, "<"}, {2, 1, "x"}, {5, 2, {}}, {10, 0, ">"}} << QByteArray("<01x34789>");
        QTest::newRow("all removed") << QVector<FileSplice>{{0, 10, {}}} << QByteArray();
    }

    void splicedFileReads()
    {
        QFETCH(QVector<FileSplice>, splices);
        QFETCH(QByteArray, expected);
        const QString path = digits();
        QVERIFY(!path.isEmpty());

        SplicedFile spliced(path, splices);
        QVERIFY(spliced.open(QIODevice::ReadOnly));
        QVERIFY(!spliced.isSequential());
        QCOMPARE(spliced.size(), qint64(expected.size()));
        for (int from = 0; from <= expected.size(); ++from) {
            for (int length = 1; length <= expected.size() + 1; ++length) {
                QVERIFY(spliced.seek(from));
                QCOMPARE(spliced.read(length), expected.mid(from, length));
            }
        }
        QVERIFY(spliced.atEnd());
        QCOMPARE(spliced.write("x"), qint64(-1));
    }

    void splicedFileRefusesBadSplices_data()
    {
        QTest::addColumn<QVector<FileSplice>>("splices");
        QTest::newRow("past the end") << QVector<FileSplice>{{8, 3, {}}};
        QTest::newRow("overlapping") << QVector<FileSplice>{{2, 3, {}}, {4, 1, {}}};
        QTest::newRow("out of order") << QVector<FileSplice>{{5, 1, {}}, {2, 1, {}}};
        QTest::newRow("negative") << QVector<FileSplice>{{-1, 1, {}}};
    }

    void splicedFileRefusesBadSplices()
    {
        QFETCH(QVector<FileSplice>, splices);
        const QString path = digits();
        QVERIFY(!path.isEmpty());
        SplicedFile spliced(path, splices);
        QVERIFY(!spliced.open(QIODevice::ReadOnly));
        QVERIFY(!spliced.open(QIODevice::ReadWrite));
    }
};

SONGVANE_TEST_MAIN(TestSongPictures)
#include "tst_songpictures.moc"
