// The pictures in a song's tags, measured without being decoded: a song
// with a picture stating more pixels than are taken (or none, or a format
// not taken) is told, and the splices given for it make the same song with
// no picture left, its audio packets and its other tags unchanged.
#include "core/SplicedFile.h"
#include "tags/SongPictures.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "tests/support/TestEnvironment.h"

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

private slots:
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
