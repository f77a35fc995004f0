// The file table's cover thumbnails from the covers the user's songs carry:
// a cover stating 12000 x 12000 pixels, as a file or inside a song, is
// refused unread; a cover of a real size becomes its 18 x 18 thumbnail.
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/ID3Info.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/CoverThumbnails.h"

#include <QFile>
#include <QPixmap>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// The cover the import takes out of the song at `path`; empty when none.
QString importedCover(const QString &path)
{
    AudioFileParseWork worker;
    std::unique_ptr<ID3Info> record;
    QObject::connect(&worker, &AudioFileParseWork::sFileAdded, &worker,
                     [&record](ID3Info *added) { record.reset(added); }, Qt::DirectConnection);
    worker.getID3Metadata(path, 0);
    return record ? record->localCover : QString();
}

} // namespace

class TestCoverThumbnails : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The cover file each case hands the table.
    QString coverOf(const QString &kind, const QByteArray &picture)
    {
        if (kind == QLatin1String("file")) {
            const QString path = m_dir.filePath(QStringLiteral("cover.jpg"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size())
                return QString();
            return path;
        }
        const AudioFixture::Format format = kind == QLatin1String("MP3") ? AudioFixture::Mp3 : AudioFixture::Flac;
        const QString song = m_dir.filePath(QStringLiteral("song.") + AudioFixture::suffix(format));
        if (!AudioFixture(format).attachedCover(picture).writeTo(song))
            return QString();
        return importedCover(song);
    }

private slots:
    void largeCoverIsRefusedUnread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cover file") << "file";
        QTest::newRow("MP3's embedded cover") << "MP3";
        QTest::newRow("FLAC's embedded cover") << "FLAC";
    }

    // An interlaced PNG, which Qt cannot decode a row at a time even when
    // asked for 18 x 18 pixels.
    void largeCoverIsRefusedUnread()
    {
        QFETCH(QString, kind);
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        const QString cover = coverOf(kind, LargePng::bytes(QSize(12000, 12000), LargePng::Interlaced));
        QVERIFY(!cover.isEmpty());

        CoverThumbnails *thumbnails = CoverThumbnails::instance();
        thumbnails->forget(cover);
        QSignalSpy ready(thumbnails, &CoverThumbnails::ready);
        PeakMemory peak;
        peak.start();
        QPixmap thumbnail;
        QVERIFY(!thumbnails->find(cover, &thumbnail));
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        // Known as unreadable: not asked for again.
        QVERIFY(!thumbnails->find(cover, &thumbnail));
        QVERIFY(!thumbnails->isBusy());
    }

    void coverBecomesItsThumbnail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cover file") << "file";
        QTest::newRow("MP3's embedded cover") << "MP3";
    }

    void coverBecomesItsThumbnail()
    {
        QFETCH(QString, kind);
        const QString cover = coverOf(kind, AudioFixture::picture("JPEG", QSize(640, 480), Qt::green));
        QVERIFY(!cover.isEmpty());
        CoverThumbnails *thumbnails = CoverThumbnails::instance();
        thumbnails->forget(cover);
        QSignalSpy ready(thumbnails, &CoverThumbnails::ready);
        QPixmap thumbnail;
        QVERIFY(!thumbnails->find(cover, &thumbnail));
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(thumbnails->find(cover, &thumbnail));
        QCOMPARE(thumbnail.size(), QSize(CoverThumbnails::kSize, CoverThumbnails::kSize));
        const QColor middle = thumbnail.toImage().pixelColor(9, 9);
        QVERIFY(middle.green() > 200 && middle.red() < 50 && middle.blue() < 50);
    }
};

SONGVANE_TEST_MAIN(TestCoverThumbnails)
#include "tst_coverthumbnails.moc"
