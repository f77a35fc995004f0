#include "core/ReaderPool.h"
#include "engine/quarrio/MediaProbe.h"
#include "engine/quarrio/RangeReader.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CompressedMovie.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestHttpServer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <limits>

Q_DECLARE_METATYPE(AudioFixture::Format)

// What the download library tells of a downloaded file, read from the
// file's streams.
class TestMediaProbe : public QObject
{
    Q_OBJECT

private:
    static AudioFixture songWithLargeCover(AudioFixture::Format format)
    {
        return AudioFixture(format).seconds(1).attachedCover(LargePng::bytes());
    }

    // How the file server of the reader tests answers a ranged GET.
    enum RangeAnswer { PartAsAsked, PartFromStart, WholeFile };

    static QByteArray servedFile()
    {
        QByteArray bytes(200000, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xff);
        return bytes;
    }

    // Serves servedFile() at /file.bin, answering every ranged GET as told.
    // Whatever it answers names its bytes truly.
    static void serveFile(TestHttpServer &server, RangeAnswer answer)
    {
        const QByteArray file = servedFile();
        server.route("GET", "/file.bin", [file, answer](const HttpRequest &request) {
            const QByteArray range = request.header("range");
            if (answer == WholeFile || !range.startsWith("bytes="))
                return HttpResponse::text(200, file, "application/octet-stream");
            const QList<QByteArray> ends = range.mid(6).split('-');
            qint64 first = ends.value(0).toLongLong();
            qint64 last = qMin<qint64>(ends.value(1).toLongLong(), file.size() - 1);
            if (answer == PartFromStart) {
                last -= first;
                first = 0;
            }
            if (first >= file.size())
                return HttpResponse::text(416, QByteArray())
                    .withHeader("Content-Range", "bytes */" + QByteArray::number(file.size()));
            return HttpResponse::text(206, file.mid(int(first), int(last - first + 1)), "application/octet-stream")
                .withHeader("Content-Range", "bytes " + QByteArray::number(first) + "-" + QByteArray::number(last)
                                                 + "/" + QByteArray::number(file.size()));
        });
    }

private slots:
    // The songs are made side by side: ffmpeg decodes each 12000 x 12000
    // cover whole to learn its size, a few seconds of CPU time apiece.
    void initTestCase()
    {
        QVERIFY(AudioFixture::prepare({songWithLargeCover(AudioFixture::Mp3), songWithLargeCover(AudioFixture::Flac),
                                       songWithLargeCover(AudioFixture::M4a)}));
    }

    // A downloaded song whose cover is a PNG stating 12000 x 12000 pixels
    // (549 MB once decoded): the probe decodes no such picture and still
    // tells the song, with its cover not taken for a video.
    void largeAttachedCoverIsNeverDecoded_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::newRow("MP3") << AudioFixture::Mp3;
        QTest::newRow("FLAC") << AudioFixture::Flac;
        QTest::newRow("M4A") << AudioFixture::M4a;
    }

    void largeAttachedCoverIsNeverDecoded()
    {
        QFETCH(AudioFixture::Format, format);
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("song." + AudioFixture::suffix(format));
        QVERIFY(songWithLargeCover(format).writeTo(file));

        PeakMemory peak;
        peak.start();
        const quarrio::MediaInfo info = quarrio::MediaProbe::probeFile(QFile::encodeName(file).toStdString());
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));

        QVERIFY(info.ok);
        QVERIFY(info.hasAudio);
        QVERIFY(!info.hasVideo);
        QVERIFY(info.duration > 0.5 && info.duration < 1.5);
    }

    // A downloaded M4A whose movie is compressed (a cmov box, which FFmpeg
    // inflates whole at the size it states), stating 256 MiB of zeros
    // behind the movie: the probe, of the file or of a link to it, never
    // inflates it and tells no media; the same song uncompressed is media.
    void compressedMovieIsNeverInflated_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("file") << false;
        QTest::newRow("link") << true;
    }

    void compressedMovieIsNeverInflated()
    {
        QFETCH(bool, remote);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString plain = dir.filePath("plain.m4a");
        QVERIFY(AudioFixture(AudioFixture::M4a).seconds(3).writeTo(plain));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray song = file.readAll();
        const QByteArray packed = CompressedMovie::fromMp4(song, qint64(256) << 20);
        QVERIFY(!packed.isEmpty());
        const QString packedPath = dir.filePath("packed.m4a");
        QFile out(packedPath);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(packed) == packed.size());
        out.close();

        TestHttpServer server;
        QVERIFY(server.listen(true));
        for (const auto &served : {qMakePair(QStringLiteral("/plain.m4a"), song),
                                   qMakePair(QStringLiteral("/packed.m4a"), packed)}) {
            HttpResponse response = HttpResponse::text(200, served.second, "audio/mp4");
            response.acceptRanges = true;
            server.route("GET", served.first, response);
        }
        const auto probe = [&](const QString &name, const QByteArray &bytes) {
            if (!remote)
                return quarrio::MediaProbe::probeFile(QFile::encodeName(dir.filePath(name)).toStdString());
            quarrio::RangeReader reader((server.url() + "/" + name).toStdString(), quarrio::HttpSettings(),
                                        bytes.size(), {});
            return quarrio::MediaProbe::probeReader(reader, name.toStdString(), {});
        };

        PeakMemory peak;
        peak.start();
        const quarrio::MediaInfo refused = probe("packed.m4a", packed);
        const qint64 growth = peak.growthBytes();
        if (PeakMemory::canMeasure())
            QVERIFY2(growth < 150 * 1024 * 1024, qPrintable(QString::number(growth >> 20)));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.hasAudio);

        const quarrio::MediaInfo read = probe("plain.m4a", song);
        QVERIFY(read.ok);
        QVERIFY(read.hasAudio);
        QVERIFY(read.duration > 2.5 && read.duration < 3.5);
    }

    // The probe reads in a reader process: when the reader crashes on a
    // file, or hangs on a link until the download stops, the file is no
    // media (with a line in the log), and the next probe reads again.
    void failedReaderTellsNoMedia()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("song.mp3");
        QVERIFY(AudioFixture(AudioFixture::Mp3).seconds(1).writeTo(path));
        const std::string file = QFile::encodeName(path).toStdString();

        reader::ReaderPool &pool = reader::ReaderPool::shared();
        const std::string real = pool.executable();
        pool.setExecutable(QFile::encodeName(QCoreApplication::applicationDirPath() + "/songvane-fakereader")
                               .toStdString());
        const quarrio::MediaInfo crashed = quarrio::MediaProbe::probeFile(file);

        TestHttpServer server;
        QVERIFY(server.listen(true));
        HttpResponse response = HttpResponse::text(200, QByteArray(4096, 'x'), "audio/mpeg");
        response.acceptRanges = true;
        server.route("GET", "/song.mp3", response);
        quarrio::RangeReader remote((server.url() + "/song.mp3").toStdString(), quarrio::HttpSettings(), 4096, {});
        int asked = 0;
        const quarrio::MediaInfo stopped =
            quarrio::MediaProbe::probeReader(remote, "song.mp3", [&asked] { return ++asked > 20; });
        pool.setExecutable(real);

        QVERIFY(!crashed.ok);
        QVERIFY(!crashed.hasAudio);
        QVERIFY(!stopped.ok);
        QVERIFY(asked > 20);
        const quarrio::MediaInfo read = quarrio::MediaProbe::probeFile(file);
        QVERIFY(read.ok);
        QVERIFY(read.hasAudio);
    }

    // The remote reader hands out the file's bytes and nothing else: not a
    // part the server sent of another range than asked, not bytes past the
    // size it was given (a server that ignores ranges sends them all).
    void remoteReadGivesTheFilesBytes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        QTest::newRow("part as asked") << int(PartAsAsked) << qint64(200000) << qint64(70000) << 100 << 100;
        QTest::newRow("part of another range") << int(PartFromStart) << qint64(200000) << qint64(70000) << 100 << -1;
        QTest::newRow("first part of another range") << int(PartFromStart) << qint64(200000) << qint64(10) << 100
                                                     << 100;
        QTest::newRow("part past the size said") << int(PartAsAsked) << qint64(1000) << qint64(990) << 100 << 10;
        QTest::newRow("whole file past the size said") << int(WholeFile) << qint64(1000) << qint64(990) << 100 << 10;
        QTest::newRow("whole file, size unknown") << int(WholeFile) << qint64(-1) << qint64(990) << 100 << 100;
        QTest::newRow("last block of 64-bit positions")
            << int(PartAsAsked) << qint64(-1) << std::numeric_limits<qint64>::max() - 10 << 5 << 0;
    }

    void remoteReadGivesTheFilesBytes()
    {
        QFETCH(int, answer);
        QFETCH(qint64, size);
        QFETCH(qint64, at);
        QFETCH(int, asked);
        QFETCH(int, expected);
        TestHttpServer server;
        QVERIFY(server.listen(true));
        serveFile(server, RangeAnswer(answer));
        quarrio::RangeReader reader((server.url() + "/file.bin").toStdString(), quarrio::HttpSettings(), size, {});
        QCOMPARE(reader.seek(at, SEEK_SET), at);
        QByteArray buffer(asked, '\0');
        const int got = reader.read(reinterpret_cast<unsigned char *>(buffer.data()), asked);
        QCOMPARE(got, expected);
        if (got > 0)
            QCOMPARE(buffer.left(got), servedFile().mid(int(at), got));
    }

    // A seek whose target is past what a 64-bit position holds fails and
    // leaves the position; others land where asked.
    void remoteSeekStaysInRange_data()
    {
        QTest::addColumn<int>("whence");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("from here, far on") << int(SEEK_CUR) << std::numeric_limits<qint64>::max() << qint64(-1);
        QTest::newRow("from here, before 0") << int(SEEK_CUR) << qint64(-11) << qint64(-1);
        QTest::newRow("from here") << int(SEEK_CUR) << qint64(5) << qint64(15);
        QTest::newRow("from the end, far on") << int(SEEK_END) << std::numeric_limits<qint64>::max() << qint64(-1);
        QTest::newRow("from the end, far back") << int(SEEK_END) << std::numeric_limits<qint64>::min() << qint64(-1);
        QTest::newRow("from the end") << int(SEEK_END) << qint64(-1000) << qint64(199000);
    }

    void remoteSeekStaysInRange()
    {
        QFETCH(int, whence);
        QFETCH(qint64, offset);
        QFETCH(qint64, expected);
        quarrio::RangeReader reader("http://127.0.0.1:9/file.bin", quarrio::HttpSettings(), 200000, {});
        QCOMPARE(reader.seek(10, SEEK_SET), qint64(10));
        QCOMPARE(reader.seek(offset, whence), expected);
        if (expected < 0)
            QCOMPARE(reader.seek(0, SEEK_CUR), qint64(10));
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
