#include "engine/quarrio/MediaProbe.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"

#include <QTemporaryDir>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
