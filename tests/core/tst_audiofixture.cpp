// The audio files the tests make: what FFmpeg reads back from each format,
// and that every copy is a fresh, writable file.
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>

#include <flacfile.h>
#include <flacpicture.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// What libavformat sees in a file.
struct Probe
{
    // Set only once the stream information has been read, so a file that opens but cannot be
    // analysed still counts as not opened.
    bool opened = false;
    // Tags of the container, not of its streams. Lookup is case sensitive, which the key spelling
    // checks rely on.
    QMap<QString, QString> tags;
    QByteArray attachedPicture;
    QString videoPixelFormat; // of a plain video stream
    // FFmpeg counts duration in microseconds, so 1000000 becomes 1000 here.
    int milliseconds = 0;
};

// Copies what it finds into Qt types before closing, because the tags and picture bytes belong to
// the context and go away with it. When opening fails, libavformat has already released the
// context, so the early return has nothing to free.
Probe probe(const QString &path)
{
    Probe result;
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return result;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        result.opened = true;
        result.milliseconds = int(context->duration / 1000);
        const AVDictionaryEntry *entry = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous
        // entry moves on to the next, until null ends the loop. If a key occurs twice, the map
        // keeps the last value.
        while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
            result.tags.insert(QString::fromUtf8(entry->key), QString::fromUtf8(entry->value));
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream *stream = context->streams[i];
            // FFmpeg presents a cover as a video stream too, so this flag has to be tested before
            // the codec type. In the other order a cover would be reported as a plain video
            // stream.
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
                result.attachedPicture = QByteArray(reinterpret_cast<const char *>(stream->attached_pic.data),
                                                    stream->attached_pic.size);
            else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                result.videoPixelFormat = QString::fromLatin1(
                    av_get_pix_fmt_name(AVPixelFormat(stream->codecpar->format)));
        }
    }
    avformat_close_input(&context);
    return result;
}

} // namespace

// Each test writes into its own QTemporaryDir, which deletes its files when the function ends, so
// the tests share no output paths. Results are read back with libraries rather than taken from
// AudioFixture itself.
class TestAudioFixture : public QObject
{
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<int>("format");
        // The format travels as an int, which QVariant can hold without registering the enum as a
        // metatype. formats() casts it back.
        QTest::newRow("mp3") << int(AudioFixture::Mp3);
        QTest::newRow("m4a") << int(AudioFixture::M4a);
        QTest::newRow("flac") << int(AudioFixture::Flac);
        QTest::newRow("wma") << int(AudioFixture::Wma);
    }

    void formats()
    {
        QFETCH(int, format);
        const auto kind = AudioFixture::Format(format);
        QTemporaryDir dir;
        const QByteArray cover = AudioFixture::picture("JPEG", QSize(20, 10));
        // Accents, spaces and quotes in the name check that the path reaches ffmpeg whole, without
        // being split or re-encoded.
        const QString path = dir.filePath(QStringLiteral("Ünï cödé 'x'.") + AudioFixture::suffix(kind));
        QVERIFY(AudioFixture(kind)
                    .tag(QStringLiteral("title"), QStringLiteral("Títle"))
                    .tag(QStringLiteral("artist"), QStringLiteral("Artist"))
                    .tag(QStringLiteral("track"), QStringLiteral("7/12"))
                    .tag(QStringLiteral("PATH"), QStringLiteral("/music/a b.lrc"))
                    .attachedCover(cover)
                    .writeTo(path));
        const Probe seen = probe(path);
        QVERIFY(seen.opened);
        QCOMPARE(seen.tags.value(QStringLiteral("title")), QStringLiteral("Títle"));
        QCOMPARE(seen.tags.value(QStringLiteral("artist")), QStringLiteral("Artist"));
        QCOMPARE(seen.tags.value(QStringLiteral("track")), QStringLiteral("7/12"));
        QCOMPARE(seen.tags.value(QStringLiteral("PATH")), QStringLiteral("/music/a b.lrc"));
        // Compares byte for byte, so a cover that was decoded and compressed again would fail even
        // if it looked the same.
        QCOMPARE(seen.attachedPicture, cover);
        QVERIFY(seen.videoPixelFormat.isEmpty());
        // FFmpeg guesses the length of a WMA file with a cover from its bit rate.
        const int longest = kind == AudioFixture::Wma ? 2000 : 1300;
        QVERIFY2(seen.milliseconds > 800 && seen.milliseconds < longest, qPrintable(QString::number(seen.milliseconds)));

        // Any spelling of a key gets in as it is.
        for (const QString &key : {QStringLiteral("Path"), QStringLiteral("path")}) {
            // Starts from a new fixture and writes over the earlier file, so the title, cover and
            // other tags from above are gone. The exact lookup fails if the container or the muxer
            // changes the case of the key.
            QVERIFY(AudioFixture(kind).tag(key, QStringLiteral("/a.lrc")).writeTo(path));
            QCOMPARE(probe(path).tags.value(key), QStringLiteral("/a.lrc"));
        }

        // A plain video stream instead of a cover, where the container takes one.
        if (kind == AudioFixture::M4a || kind == AudioFixture::Wma) {
            QStringList pixelFormats{QStringLiteral("yuvj444p"), QStringLiteral("rgb24")};
            if (kind == AudioFixture::Wma)
                pixelFormats << QStringLiteral("yuv420p10le");
            for (const QString &pixelFormat : pixelFormats) {
                QVERIFY(AudioFixture(kind).videoStream(pixelFormat).writeTo(path));
                const Probe video = probe(path);
                QVERIFY(video.attachedPicture.isEmpty());
                // The name must come back exactly as asked for, which shows that the encoder did
                // not quietly switch to another pixel format.
                QCOMPARE(video.videoPixelFormat, pixelFormat);
            }
        }
    }

    // Songs made side by side are the songs described: each copy holds its
    // own tags, a description given twice is made once, and one that
    // ffmpeg cannot make fails the preparation without spoiling the others.
    void preparedSongsAreTheOnesDescribed()
    {
        QTemporaryDir dir;
        QList<AudioFixture> songs;
        for (AudioFixture::Format format : {AudioFixture::Mp3, AudioFixture::M4a, AudioFixture::Flac, AudioFixture::Wma})
            songs << AudioFixture(format).tag(QStringLiteral("title"), AudioFixture::suffix(format) + QStringLiteral(" prepared"));
        // The list holds eight descriptions, of which four are distinct, so every song is given
        // twice.
        QVERIFY(AudioFixture::prepare(songs + songs));
        for (const AudioFixture &song : songs) {
            const QString path = dir.filePath(QStringLiteral("prepared.") + AudioFixture::suffix(song.format()));
            QVERIFY(song.writeTo(path));
            // Each title contains the suffix of its own format, so a song handed out for the wrong
            // description would show here.
            QCOMPARE(probe(path).tags.value(QStringLiteral("title")),
                     AudioFixture::suffix(song.format()) + QStringLiteral(" prepared"));
        }

        // The pixel format name does not exist, so ffmpeg refuses this song. It is listed ahead of
        // the good one to show that a failure does not stop the song after it.
        const AudioFixture broken = AudioFixture(AudioFixture::M4a).videoStream(QStringLiteral("no such format"));
        const AudioFixture good = AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Beside"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ffmpeg failed")));
        QVERIFY(!AudioFixture::prepare({broken, good}));
        const QString path = dir.filePath(QStringLiteral("beside.mp3"));
        QVERIFY(good.writeTo(path));
        QCOMPARE(probe(path).tags.value(QStringLiteral("title")), QStringLiteral("Beside"));
    }

    // A cover stating tens of millions of pixels is stored unchanged, and a
    // FLAC picture block states its size and colour depth as for any cover.
    void largeCoverKeepsItsStatedSize()
    {
        QTemporaryDir dir;
        // 5000 by 4000 is 20 million pixels.
        const QByteArray cover = LargePng::bytes(QSize(5000, 4000));
        const QString path = dir.filePath(QStringLiteral("large.flac"));
        QVERIFY(AudioFixture(AudioFixture::Flac).attachedCover(cover).writeTo(path));
        QCOMPARE(probe(path).attachedPicture, cover);
        // The second argument tells TagLib not to read the audio properties, as only the picture
        // block matters here.
        TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
        QCOMPARE(int(file.pictureList().size()), 1);
        // The picture belongs to the file object, so the pointer is good only while that object
        // lives. The size check above makes sure the list has a front element.
        const TagLib::FLAC::Picture *picture = file.pictureList().front();
        QCOMPARE(picture->width(), 5000);
        QCOMPARE(picture->height(), 4000);
        // Three colour channels of 8 bits each.
        QCOMPARE(picture->colorDepth(), 24);
    }

    void copiesAreFreshAndWritable()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.mp3"));
        const QString second = dir.filePath(QStringLiteral("b.mp3"));
        const AudioFixture fixture = AudioFixture().tag(QStringLiteral("title"), QStringLiteral("T"));
        QVERIFY(fixture.writeTo(first));
        const QByteArray original = readWholeFile(first);
        // Succeeds only if the copy is writable. It also sets up the next check: if the copy
        // shared its bytes with a stored original, as a hard link would, the second file would
        // read "changed" too.
        QVERIFY(writeWholeFile(first, "changed"));
        QVERIFY(fixture.writeTo(second));
        QCOMPARE(readWholeFile(second), original);
        // Writing to a path that already exists must replace the old content, not fail or keep it.
        QVERIFY(fixture.writeTo(first));
        QCOMPARE(readWholeFile(first), original);

        const QString v1 = dir.filePath(QStringLiteral("v1.mp3"));
        QVERIFY(AudioFixture().id3v1Only().tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(v1));
        const QByteArray bytes = readWholeFile(v1);
        QVERIFY(!bytes.startsWith("ID3"));
        // An ID3v1 tag is a fixed block of 128 bytes at the very end of the file and begins with
        // TAG, while an ID3v2 tag at the front begins with ID3. Checking both ends shows that only
        // the old kind was written.
        QCOMPARE(bytes.right(128).left(3), QByteArray("TAG"));

        const QString empty = dir.filePath(QStringLiteral("empty.mp3"));
        QVERIFY(AudioFixture::writeEmptyFile(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);
        // A file without any bytes gives FFmpeg no format to recognise, so probe() returns its
        // default result.
        QVERIFY(!probe(empty).opened);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file; its
// meta-object code needs the full class definition.
SONGVANE_TEST_MAIN(TestAudioFixture)
#include "tst_audiofixture.moc"
