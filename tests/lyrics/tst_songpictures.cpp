// The pictures in a song's tags, measured without being decoded: a song
// with a picture stating more pixels than are taken (or none, or a format
// not taken) is told, and the splices given for it make the same song with
// no picture left, its audio packets and its other tags unchanged.
#include "core/SplicedFile.h"
#include "lyrics/SongPictures.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <attachedpictureframe.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <xiphcomment.h>

#include <memory>

// Makes songs with known pictures in their tags, asks songPicturesRefused about them, and plays
// the returned splices through SplicedFile into a second file that is examined again. A splice
// names an offset in the original file, the number of bytes left out there and the bytes put in
// their place. TagLib serves as the independent reader that counts pictures before and after.
// SplicedFile is also tested alone, on a file of ten digits, where the result of a splice can be
// read off directly.
Q_DECLARE_METATYPE(FileSplice)

namespace {

// The pictures TagLib reads in the file, and its title.
int pictureCount(AudioFixture::Format format, const QString &path, QString *title)
{
    // TagLib takes the path as bytes in the file system's encoding. The false given to the
    // constructors below leaves out reading the audio properties, which are not needed here.
    const QByteArray name = QFile::encodeName(path);
    // Has to be called in each format's branch, as it is what fills the caller's title; a file
    // without a tag gives an empty one.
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
        // A FLAC file can hold pictures in blocks of their own and inside its Vorbis comments.
        // Both are added up, or one left in the comments would go unnoticed.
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
    // Not deleted here: addPicture hands the picture over to the comment, which frees it together
    // with the file object.
    auto *added = new TagLib::FLAC::Picture;
    added->setType(TagLib::FLAC::Picture::BackCover);
    added->setMimeType("image/png");
    added->setData(TagLib::ByteVector(picture.constData(), unsigned(picture.size())));
    // The true creates the comment block if the file has none yet.
    file.xiphComment(true)->addPicture(added);
    return file.save();
}

} // namespace

class TestSongPictures : public QObject
{
    Q_OBJECT

private:
    // Shared by all rows and removed with the test object. Rows of one format write the same song
    // and played names, so each replaces the files of the row before.
    QTemporaryDir m_dir;

    // A file of the ten digits.
    QString digits()
    {
        // Each byte's digit is its own offset, which makes the expected texts easy to check. An
        // empty path tells the caller that the file could not be written in full.
        const QString path = m_dir.filePath(QStringLiteral("digits"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("0123456789") != 10)
            return QString();
        return path;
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

        // An empty array stands for no picture: songs() then adds none.
        const QByteArray none;
        const QByteArray ordinary = AudioFixture::picture("JPEG", QSize(640, 480));
        // States 25 million pixels, against the 307200 of the ordinary cover.
        const QByteArray huge = LargePng::bytes(QSize(5000, 5000));
        // There is no image header to read a size from, and a picture that cannot be measured is
        // refused like one that is too large.
        const QByteArray sizeless("no picture at all, only words");
        const struct {
            const char *name;
            AudioFixture::Format format;
        } formats[] = {{"MP3", AudioFixture::Mp3}, {"FLAC", AudioFixture::Flac}, {"M4A", AudioFixture::M4a}};
        for (const auto &f : formats) {
            const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QString::fromLatin1(f.name) + QLatin1String(", ") + QLatin1String(what))); };
            row("no pictures") << int(f.format) << none << none << false << false << false;
            row("an ordinary cover") << int(f.format) << ordinary << none << false << false << false;
            row("a cover stating 5000 x 5000") << int(f.format) << huge << none << false << false << true;
            if (f.format != AudioFixture::M4a)
                row("an ordinary cover, a back cover stating no size")
                    << int(f.format) << ordinary << sizeless << false << false << true;
        }
        // The front cover alone would pass, so this row shows that the other pictures are measured
        // too.
        QTest::newRow("MP3, ordinary front cover, huge back cover")
            << int(AudioFixture::Mp3) << ordinary << huge << false << false << true;
        QTest::newRow("MP3 in ID3v2.3, huge cover") << int(AudioFixture::Mp3) << huge << none << true << false << true;
        QTest::newRow("FLAC, ordinary cover, huge back cover")
            << int(AudioFixture::Flac) << ordinary << huge << false << false << true;
        // The picture blocks hold just the ordinary cover; the refusal has to come from the
        // picture in the comments.
        QTest::newRow("FLAC, ordinary cover, huge picture in its comments")
            << int(AudioFixture::Flac) << ordinary << none << false << true << true;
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
        AudioFixture fixture(kind);
        fixture.tag(QStringLiteral("title"), QStringLiteral("Chanson")).tag(QStringLiteral("artist"), QStringLiteral("Someone"));
        if (!cover.isEmpty())
            fixture.attachedCover(cover);
        if (!backCover.isEmpty())
            fixture.addPicture(backCover, 4);
        if (id3v23)
            fixture.id3v23();
        const QString song = m_dir.filePath(QStringLiteral("song.") + AudioFixture::suffix(kind));
        QVERIFY(fixture.writeTo(song));
        // Comes after writeTo because it edits the finished file through TagLib.
        if (commentPicture)
            QVERIFY(addCommentPicture(song, LargePng::bytes(QSize(5000, 5000))));
        QString title;
        // Counted before the splices are used, so that finding none afterwards means pictures were
        // really taken out.
        const int pictures = pictureCount(kind, song, &title);

        QVector<FileSplice> splices;
        QCOMPARE(songPicturesRefused(song, &splices), refused);
        // A song that is not refused needs no change, and its list of splices has to be empty.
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
        // The size is reported apart from the reading, so the two have to agree, or a reader
        // relying on the size would stop early or wait for more.
        QCOMPARE(bytes.size(), spliced.size());
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
        out.close();

        QVERIFY(pictures > 0);
        QString playedTitle;
        QCOMPARE(pictureCount(kind, played, &playedTitle), 0);
        QCOMPARE(playedTitle, title);
        // Two empty titles would also be equal, so the title is compared with the one set above as
        // well.
        QCOMPARE(title, QStringLiteral("Chanson"));
        const QByteArray audio = AudioFixture::audioStreamHash(song);
        // A hash that could not be made would be empty for both files and compare equal, hence
        // this check first.
        QVERIFY(!audio.isEmpty());
        QCOMPARE(AudioFixture::audioStreamHash(played), audio);
        // The new song has to pass the same measuring, so one round of splices is enough.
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
        // A leftover entry is put in on purpose: the list has to come back empty, whether the song
        // is accepted here or refused below.
        QVector<FileSplice> splices{{0, 1, "x"}};
        QVERIFY(!songPicturesRefused(ordinary, &splices));
        QVERIFY(splices.isEmpty());
        splices = {{0, 1, "x"}};
        // Refused with an empty list is a result of its own: the caller learns that the song has a
        // refused picture and that no splices can take it out.
        QVERIFY(songPicturesRefused(huge, &splices));
        QVERIFY(splices.isEmpty());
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
        // Offsets count in the original file and are not shifted by earlier splices. The first
        // puts a bracket before 0, the second swaps the 2 for x, the third drops 5 and 6, and the
        // last adds at offset 10, just behind the final digit.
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
        // Starts include the very end, and lengths go one past the whole size, so reads that cross
        // a splice, come up short or return nothing are covered. Ten expected bytes make 11 times
        // 11 reads.
        for (int from = 0; from <= expected.size(); ++from) {
            for (int length = 1; length <= expected.size() + 1; ++length) {
                // Needed before each read, because the read before has moved the position.
                QVERIFY(spliced.seek(from));
                QCOMPARE(spliced.read(length), expected.mid(from, length));
            }
        }
        // The last read started at the end and got nothing, so the device has to stand at its end.
        QVERIFY(spliced.atEnd());
        QCOMPARE(spliced.write("x"), qint64(-1));
    }

    void splicedFileRefusesBadSplices_data()
    {
        QTest::addColumn<QVector<FileSplice>>("splices");
        // 8 + 3 is 11, one more than the ten bytes there are.
        QTest::newRow("past the end") << QVector<FileSplice>{{8, 3, {}}};
        // The first splice covers offsets 2 to 4, and the second starts at 4 again.
        QTest::newRow("overlapping") << QVector<FileSplice>{{2, 3, {}}, {4, 1, {}}};
        QTest::newRow("out of order") << QVector<FileSplice>{{5, 1, {}}, {2, 1, {}}};
        QTest::newRow("negative") << QVector<FileSplice>{{-1, 1, {}}};
    }

    void splicedFileRefusesBadSplices()
    {
        QFETCH(QVector<FileSplice>, splices);
        const QString path = digits();
        QVERIFY(!path.isEmpty());
        // The constructor has no way to report a bad list, so the refusal is looked for in open.
        SplicedFile spliced(path, splices);
        QVERIFY(!spliced.open(QIODevice::ReadOnly));
        QVERIFY(!spliced.open(QIODevice::ReadWrite));
    }
};

SONGVANE_TEST_MAIN(TestSongPictures)
#include "tst_songpictures.moc"
