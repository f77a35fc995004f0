// Pictures from outside: refused past the pixel limit or without a size to
// read, before any decoding (the process's peak memory tells); decoded no
// larger than shown; told apart by their bytes; and decoded off the asking
// thread when asked later.
#include "core/FileHelpers.h"
#include "core/OutsidePicture.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeGif.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCpuTime.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray picture(const char *format, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encoded(image, format);
}

void appendLittleEndian(QByteArray &bytes, quint32 value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// An icon file of one entry whose directory says 16 x 16, holding `inside`.
QByteArray iconHolding(const QByteArray &inside)
{
    QByteArray icon;
    appendLittleEndian(icon, 0, 2);  // reserved
    appendLittleEndian(icon, 1, 2);  // an icon
    appendLittleEndian(icon, 1, 2);  // one entry
    icon.append(char(16));           // width
    icon.append(char(16));           // height
    icon.append(char(0));            // colours
    icon.append(char(0));            // reserved
    appendLittleEndian(icon, 1, 2);  // planes
    appendLittleEndian(icon, 32, 2); // bits per pixel
    appendLittleEndian(icon, quint32(inside.size()), 4);
    appendLittleEndian(icon, 22, 4); // offset: right behind the directory
    return icon + inside;
}

} // namespace

class TestOutsidePicture : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void refusedBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shownAt");
        const QByteArray large = LargePng::bytes();
        QTest::newRow("12000 x 12000 PNG, whole") << large << QSize();
        QTest::newRow("12000 x 12000 PNG, shown small") << large << QSize(160, 90);
        QTest::newRow("12000 x 12000 interlaced PNG, shown small")
            << LargePng::bytes(QSize(12000, 12000), LargePng::Interlaced) << QSize(160, 90);
        QTest::newRow("icon holding the PNG behind a 16 x 16 entry") << iconHolding(large) << QSize(16, 16);
        QTest::newRow("one pixel past the limit") << LargePng::bytes(QSize(4097, 4096)) << QSize();
        QTest::newRow("GIF: a pixel on a screen of 12000 x 12000") << largeGif() << QSize(160, 90);
        QTest::newRow("GIF: no screen, a pixel at 12000, 12000")
            << largeGif(QSize(0, 0), QPoint(12000, 12000)) << QSize(160, 90);
        QTest::newRow("GIF: a screen 12000 wide and not high, a pixel at 0, 12000")
            << largeGif(QSize(12000, 0), QPoint(0, 12000)) << QSize(160, 90);
    }

    void refusedBeforeDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shownAt);
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        QVERIFY(bytes.size() < 2 * kMegabyte);
        const QString path = write(QStringLiteral("large.png"), bytes);
        QVERIFY(!path.isEmpty());

        PeakMemory peak;
        peak.start();
        QVERIFY(!OutsidePicture::acceptedSize(path).isValid());
        QVERIFY(OutsidePicture::read(path, shownAt).isNull());
        QVERIFY(OutsidePicture::fromData(bytes, shownAt).isNull());
        QVERIFY2(peak.growthBytes() < 64 * kMegabyte, qPrintable(QString::number(peak.growthBytes() / kMegabyte)));
    }

    void atTheLimitIsTaken()
    {
        const QString path = write(QStringLiteral("limit.png"), LargePng::bytes(QSize(4096, 4096)));
        QCOMPARE(OutsidePicture::acceptedSize(path), QSize(4096, 4096));
        QCOMPARE(OutsidePicture::read(path, QSize(64, 64)).size(), QSize(64, 64));
    }

    void onlyRasterPicturesWithAStatedSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("PNG") << picture("PNG", QSize(8, 6)) << true;
        QTest::newRow("JPEG") << picture("JPEG", QSize(8, 6)) << true;
        QTest::newRow("BMP") << picture("BMP", QSize(8, 6)) << true;
        QTest::newRow("icon") << picture("ICO", QSize(8, 6)) << true;
        QTest::newRow("icon holding a small PNG") << iconHolding(picture("PNG", QSize(8, 6))) << true;
        {
            // Eight PNGs of their own, as a favicon holds its sizes.
            QByteArray data;
            QVector<QPair<quint32, quint32>> entries;
            for (int side = 16; side <= 128; side += 16) {
                const QByteArray png = picture("PNG", QSize(side, side));
                entries.append({quint32(data.size()), quint32(png.size())});
                data += png;
            }
            QTest::newRow("icon of eight PNGs") << HostilePictures::icon(data, entries) << true;
        }
        QTest::newRow("GIF") << largeGif(QSize(8, 6), QPoint(2, 2)) << true;
        QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\">"
                                           "<rect width=\"8\" height=\"6\"/></svg>")
                             << false;
        QTest::newRow("XPM") << picture("XPM", QSize(8, 6)) << false;
        QTest::newRow("text") << QByteArray("<html>not found</html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("PNG signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
        QTest::newRow("icon directory past its end") << iconHolding(QByteArray()).left(10) << false;
    }

    void onlyRasterPicturesWithAStatedSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        const QString path = write(QStringLiteral("picture"), bytes);
        QCOMPARE(OutsidePicture::acceptedSize(path).isValid(), taken);
        QCOMPARE(OutsidePicture::read(path).isNull(), !taken);
        QCOMPARE(OutsidePicture::fromData(bytes).isNull(), !taken);
    }

    // The bytes say what a picture is, not its name.
    void formatFromTheBytes()
    {
        const QString jpegNamedPng = write(QStringLiteral("a.png"), picture("JPEG", QSize(8, 6)));
        const QString pngNamedJpg = write(QStringLiteral("b.jpg"), picture("PNG", QSize(8, 6)));
        QByteArray format;
        QCOMPARE(OutsidePicture::acceptedSize(jpegNamedPng, &format), QSize(8, 6));
        QCOMPARE(format, QByteArray("jpeg"));
        QCOMPARE(OutsidePicture::acceptedSize(pngNamedJpg, &format), QSize(8, 6));
        QCOMPARE(format, QByteArray("png"));
        QCOMPARE(OutsidePicture::read(jpegNamedPng).size(), QSize(8, 6));
        QCOMPARE(OutsidePicture::read(pngNamedJpg).size(), QSize(8, 6));
        // Not a regular file: nothing is opened.
        QVERIFY(OutsidePicture::read(m_dir.path()).isNull());
        QVERIFY(OutsidePicture::read(m_dir.filePath(QStringLiteral("missing.png"))).isNull());
    }

    void decodedNoLargerThanShown_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("shownAt");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSize>("expected");
        const int within = int(OutsidePicture::Fit::Within);
        const int covering = int(OutsidePicture::Fit::Covering);
        const int exactly = int(OutsidePicture::Fit::Exactly);
        QTest::newRow("PNG within") << QByteArray("PNG") << QSize(640, 360) << QSize(160, 90) << within << QSize(160, 90);
        QTest::newRow("JPEG within, aspect kept") << QByteArray("JPEG") << QSize(1600, 1200) << QSize(160, 160) << within
                                                  << QSize(160, 120);
        QTest::newRow("tall BMP within") << QByteArray("BMP") << QSize(90, 160) << QSize(160, 90) << within
                                                  << QSize(50, 90);
        QTest::newRow("smaller keeps its size") << QByteArray("PNG") << QSize(32, 24) << QSize(160, 90) << within
                                                << QSize(32, 24);
        QTest::newRow("one side larger") << QByteArray("PNG") << QSize(200, 20) << QSize(160, 90) << within
                                         << QSize(160, 16);
        QTest::newRow("a line stays a pixel high") << QByteArray("PNG") << QSize(4000, 1) << QSize(100, 100) << within
                                                   << QSize(100, 1);
        QTest::newRow("no size given: its own") << QByteArray("JPEG") << QSize(640, 360) << QSize() << within
                                                << QSize(640, 360);
        QTest::newRow("exactly") << QByteArray("PNG") << QSize(640, 360) << QSize(18, 18) << exactly << QSize(18, 18);
        QTest::newRow("exactly, up") << QByteArray("PNG") << QSize(8, 8) << QSize(18, 18) << exactly << QSize(18, 18);
        QTest::newRow("exactly, past the limit: refused")
            << QByteArray("PNG") << QSize(8, 8) << QSize(100000, 100000) << exactly << QSize(0, 0);
        QTest::newRow("GIF within, by its screen") << QByteArray("GIF") << QSize(640, 360) << QSize(160, 90) << within
                                                  << QSize(160, 90);
        QTest::newRow("GIF, a screen 30976 wide and not high, within") << QByteArray("GIF 30976 x 0") << QSize()
                                                                        << QSize(64, 64) << within << QSize(64, 1);
        QTest::newRow("covering, the smaller side fits")
            << QByteArray("JPEG") << QSize(400, 200) << QSize(48, 48) << covering << QSize(96, 48);
        QTest::newRow("covering, one side already short: its own size")
            << QByteArray("PNG") << QSize(400, 40) << QSize(48, 48) << covering << QSize(400, 40);
    }

    void decodedNoLargerThanShown()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(QSize, shownAt);
        QFETCH(int, fit);
        QFETCH(QSize, expected);
        const auto how = OutsidePicture::Fit(fit);
        // Qt writes no GIF: a screen of that size with a pixel on it.
        const QByteArray bytes = format == "GIF"             ? largeGif(size)
                                 : format == "GIF 30976 x 0" ? largeGif(QSize(30976, 0), QPoint(3, 3))
                                                             : picture(format.constData(), size);
        QCOMPARE(OutsidePicture::fromData(bytes, shownAt, how).size(), expected);
        const QString path = write(QStringLiteral("shown"), bytes);
        QCOMPARE(OutsidePicture::read(path, shownAt, how).size(), expected);
    }

    // A device is read from where it stands, and the size check leaves it
    // there.
    void deviceKeepsItsPlace()
    {
        QByteArray bytes = QByteArray("lead") + picture("PNG", QSize(8, 6));
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(buffer.seek(4));
        QCOMPARE(OutsidePicture::acceptedSize(&buffer), QSize(8, 6));
        QCOMPARE(buffer.pos(), qint64(4));
        QCOMPARE(OutsidePicture::read(&buffer).size(), QSize(8, 6));
    }

    // An icon on a device that holds other bytes before it shows the PNG
    // its directory names from the icon's start: not what lies that far
    // from the device's start, which no walk looked at.
    void iconBehindOtherBytes()
    {
        const QByteArray own = picture("PNG", QSize(8, 6));
        const QByteArray other = picture("PNG", QSize(40, 30));
        const int length = qMax(own.size(), other.size());
        const QByteArray icon = HostilePictures::icon(own + QByteArray(length - own.size(), '\0'),
                                                      {{0, quint32(length)}});
        // The other PNG sits at the entry's offset from the device's start.
        const int offset = 6 + 16;
        QByteArray bytes = QByteArray(offset, 'x') + other + icon;
        const int start = bytes.size() - icon.size();
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(buffer.seek(start));
        QCOMPARE(OutsidePicture::read(&buffer).size(), QSize(8, 6));
        QCOMPARE(buffer.pos(), qint64(start));
    }

    // An icon entry the decoder would read otherwise than it states is
    // refused: one whose offset lies past the icon's end (the decoder reads
    // on from behind the entry, where no walk looked) or a PNG's whose
    // length does (the decoder sets aside that much, up to 2 GiB, before
    // it reads).
    void iconEntriesReadAsStated_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shown"); // invalid: refused
        static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
        const QByteArray png = picture("PNG", QSize(40, 30));
        QTest::newRow("as stated") << HostilePictures::icon(png, {{0, quint32(png.size())}}) << QSize(40, 30);
        // The signature the decoder checks behind the entry, and a PNG
        // behind that, which it decodes when its seek fails.
        QTest::newRow("offset past the end, a PNG behind the directory")
            << HostilePictures::icon(kSignature + png, {{0xffff00, quint32(png.size())}}) << QSize();
        QTest::newRow("a PNG's length of 4 GiB")
            << HostilePictures::icon(png, {{0, 0xff000000}}) << QSize();
        QTest::newRow("a PNG's length a byte past the end")
            << HostilePictures::icon(png, {{0, quint32(png.size() + 1)}}) << QSize();
    }

    void iconEntriesReadAsStated()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shown);
        const QString path = write(QStringLiteral("entries.ico"), bytes);
        QCOMPARE(OutsidePicture::acceptedSize(path).isValid(), shown.isValid());
        QCOMPARE(OutsidePicture::read(path).size(), shown.isValid() ? shown : QSize(0, 0));
        QCOMPARE(OutsidePicture::fromData(bytes).size(), shown.isValid() ? shown : QSize(0, 0));
    }

    // A PNG's text chunks never reach the decoder, which inflates them in
    // full as it reads the header (each up to its own cap of 8 MB) and
    // hands the text on: the picture shows, its text does not.
    void textChunksAreLeftOut_data()
    {
        QTest::addColumn<int>("chunks");
        QTest::addColumn<qint64>("inflatedBytes");
        QTest::addColumn<bool>("inIcon");
        QTest::newRow("a few small ones, as real pictures carry") << 3 << qint64(40) << false;
        QTest::newRow("10 zTXt of 7 MB") << 10 << 7000000LL << false;
        QTest::newRow("200 zTXt of 7 MB") << 200 << 7000000LL << false;
        QTest::newRow("icon holding a PNG with 10 zTXt of 7 MB") << 10 << 7000000LL << true;
    }

    void textChunksAreLeftOut()
    {
        QFETCH(int, chunks);
        QFETCH(qint64, inflatedBytes);
        QFETCH(bool, inIcon);
        const QImage original = HostilePictures::detailed(QSize(16, 16));
        const QByteArray plain = encoded(original, "PNG");
        const QByteArray png = HostilePictures::pngWithText(plain, chunks, inflatedBytes);
        const QByteArray bytes = inIcon ? iconHolding(png) : png;
        const QString path = write(QStringLiteral("text.png"), bytes);
        QVERIFY(!path.isEmpty());

        PeakMemory peak;
        peak.start();
        QCOMPARE(OutsidePicture::acceptedSize(path), QSize(16, 16));
        QCOMPARE(is_png_file(path), !inIcon);
        const QImage fromFile = OutsidePicture::read(path);
        const QImage fromBytes = OutsidePicture::fromData(bytes, QSize(8, 8));
        if (PeakMemory::canMeasure())
            QVERIFY2(peak.growthBytes() < 32 * kMegabyte, qPrintable(QString::number(peak.growthBytes() / kMegabyte)));

        QCOMPARE(fromFile.size(), QSize(16, 16));
        QCOMPARE(fromFile.convertToFormat(QImage::Format_RGB32), original);
        QCOMPARE(fromBytes.size(), QSize(8, 8));
        // The picture carries none of the text (an icon's decoder adds a
        // word of its own).
        for (const QImage &image : {fromFile, fromBytes}) {
            int text = 0;
            for (const QString &key : image.textKeys())
                text += key.size() + image.text(key).size();
            QVERIFY2(text < 100, qPrintable(QString::number(text)));
        }
    }

    // Every scan of a progressive JPEG is a pass over the whole picture,
    // however few its bytes: past a few dozen, the picture is refused
    // before it is decoded.
    void manyScansAreRefused_data()
    {
        QTest::addColumn<int>("extraScans");
        QTest::addColumn<QByteArray>("before"); // a segment ahead of them
        QTest::addColumn<bool>("taken");
        QTest::newRow("ordinary progressive") << 0 << QByteArray() << true;
        QTest::newRow("64 in all") << -64 << QByteArray() << true;
        QTest::newRow("65 in all") << -65 << QByteArray() << false;
        QTest::newRow("3000 more of 12 bytes") << 3000 << QByteArray() << false;
        // The decoder reads an application segment, a comment or a line
        // count whose length is below its own two bytes as empty, and
        // reads on behind those two bytes; whichever way it reads them
        // (APP0 looked into, APP1 and comments kept, APP3 skipped).
        const QByteArray app0("\xff\xe0\x00\x00", 4);
        const QByteArray app1("\xff\xe1\x00\x01", 4);
        const QByteArray app3("\xff\xe3\x00\x00", 4);
        const QByteArray comment("\xff\xfe\x00\x01", 4);
        const QByteArray lineCount("\xff\xdc\x00\x00", 4);
        QTest::newRow("3000 more behind an APP0 of length 0") << 3000 << app0 << false;
        QTest::newRow("3000 more behind an APP1 of length 1") << 3000 << app1 << false;
        QTest::newRow("3000 more behind an APP3 of length 0") << 3000 << app3 << false;
        QTest::newRow("3000 more behind a comment of length 1") << 3000 << comment << false;
        QTest::newRow("3000 more behind a line count of length 0") << 3000 << lineCount << false;
        QTest::newRow("64 in all behind an APP3 of length 0") << -64 << app3 << true;
    }

    void manyScansAreRefused()
    {
        QFETCH(int, extraScans);
        QFETCH(QByteArray, before);
        QFETCH(bool, taken);
        const QByteArray ordinary = HostilePictures::progressiveJpeg(QSize(512, 512));
        const int own = HostilePictures::jpegScans(ordinary);
        QVERIFY2(own > 1, "Qt's writer made no progressive JPEG");
        // A negative count: so many scans in all.
        const int extra = extraScans < 0 ? -extraScans - own : extraScans;
        const QByteArray bytes = HostilePictures::jpegWithScans(ordinary, extra, before);
        const QString path = write(QStringLiteral("scans.jpg"), bytes);
        QCOMPARE(OutsidePicture::acceptedSize(path).isValid(), taken);
        const QImage image = OutsidePicture::read(path, QSize(128, 128));
        QCOMPARE(image.isNull(), !taken);
        if (taken)
            QCOMPARE(image.size(), QSize(128, 128));
    }

    // A GIF frame past its screen, or whose codes stand for more pixels than
    // the frame holds, is refused without being expanded; ordinary ones
    // (also animated, also on a screen of 0 x 0) still show.
    void gifWorkIsBoundByItsFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shown"); // invalid: refused
        QTest::newRow("ordinary") << HostilePictures::gif(QSize(64, 48), QSize(64, 48), 64 * 48) << QSize(64, 48);
        QTest::newRow("animated") << HostilePictures::gif(QSize(64, 48), QSize(64, 48), 64 * 48, 3) << QSize(64, 48);
        QTest::newRow("a frame smaller than its screen")
            << HostilePictures::gif(QSize(64, 48), QSize(10, 10), 100) << QSize(64, 48);
        QTest::newRow("no screen: the frame's") << HostilePictures::gif(QSize(0, 0), QSize(32, 16), 32 * 16)
                                                << QSize(32, 16);
        QTest::newRow("data short of its frame") << HostilePictures::gif(QSize(64, 48), QSize(64, 48), 100)
                                                 << QSize(64, 48);
        // 40 runs of the table's longest strings: 335 million pixels.
        const qint64 bomb = 40 * 8370000LL;
        QTest::newRow("a 65535 x 65535 frame on a 16 x 16 screen")
            << HostilePictures::gif(QSize(16, 16), QSize(65535, 65535), bomb) << QSize();
        QTest::newRow("a frame a pixel past its screen")
            << HostilePictures::gif(QSize(16, 16), QSize(17, 16), 17 * 16) << QSize();
        QTest::newRow("codes for 335 million pixels in a 16 x 16 frame")
            << HostilePictures::gif(QSize(16, 16), QSize(16, 16), bomb) << QSize();
        // The head: the signature, the screen, two colours.
        const int head = 6 + 7 + 6;
        QByteArray twoFrames = HostilePictures::gif(QSize(16, 16), QSize(16, 16), 256);
        twoFrames.chop(1); // the trailer
        twoFrames += HostilePictures::gif(QSize(16, 16), QSize(65535, 65535), bomb).mid(head);
        QTest::newRow("a second frame past the screen") << twoFrames << QSize();
        // A graphic control or application extension whose first block
        // states a size of 0 goes on: the decoder skips the block behind
        // it, a decoy frame and trailer, and decodes the frame after.
        const QByteArray bombed = HostilePictures::gif(QSize(16, 16), QSize(16, 16), bomb);
        QTest::newRow("codes for 335 million pixels behind a graphic control extension of size 0")
            << HostilePictures::gifBehindDecoy(bombed, 0xf9) << QSize();
        QTest::newRow("codes for 335 million pixels behind an application extension of size 0")
            << HostilePictures::gifBehindDecoy(bombed, 0xff) << QSize();
        QTest::newRow("ordinary, behind a graphic control extension of size 0")
            << HostilePictures::gifBehindDecoy(HostilePictures::gif(QSize(64, 48), QSize(64, 48), 64 * 48), 0xf9)
            << QSize(64, 48);
    }

    void gifWorkIsBoundByItsFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shown);
        QVERIFY(bytes.size() < 2 * kMegabyte);
        const QString path = write(QStringLiteral("frames.gif"), bytes);
        QCOMPARE(OutsidePicture::acceptedSize(path), shown);
        const QImage image = OutsidePicture::read(path);
        QCOMPARE(image.isNull(), !shown.isValid());
        if (shown.isValid()) {
            QCOMPARE(image.size(), shown);
            QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
        }
    }

    // A hostile picture taken or refused costs about what its ordinary form
    // does, in the CPU time of the thread that reads it: pictures whose
    // walk read their bytes otherwise than their decoder, or walked the
    // same bytes again and again.
    void costsWhatItsOrdinaryFormDoes_data()
    {
        QTest::addColumn<QByteArray>("hostile");
        QTest::addColumn<QByteArray>("ordinary");
        QTest::addColumn<bool>("taken");
        const QByteArray jpeg = HostilePictures::progressiveJpeg(QSize(1024, 1024));
        QTest::newRow("JPEG: 3000 more scans behind an APP3 of length 0")
            << HostilePictures::jpegWithScans(jpeg, 3000, QByteArray("\xff\xe3\x00\x00", 4)) << jpeg << false;
        const QByteArray gif = HostilePictures::gif(QSize(16, 16), QSize(16, 16), 256);
        const QByteArray bombed = HostilePictures::gif(QSize(16, 16), QSize(16, 16), 40 * 8370000LL);
        QTest::newRow("GIF: codes for 335 million pixels behind a graphic control extension of size 0")
            << HostilePictures::gifBehindDecoy(bombed, 0xf9) << gif << false;

        // A 16 x 16 PNG of 32000 empty chunks, which its walk reads to the
        // end.
        const QByteArray png = encoded(HostilePictures::detailed(QSize(16, 16)), "PNG");
        QByteArray chunked = png.left(33);
        for (int i = 0; i < 32000; ++i)
            HostilePictures::appendPngChunk(chunked, "prVt", QByteArray());
        chunked += png.mid(33);
        const QByteArray once = HostilePictures::icon(chunked, {{0, quint32(chunked.size())}});
        const QVector<QPair<quint32, quint32>> same(512, {0, quint32(chunked.size())});
        QTest::newRow("icon: 512 entries naming one PNG of 32000 chunks")
            << HostilePictures::icon(chunked, same) << once << true;
        QVector<QPair<quint32, quint32>> longer;
        for (int i = 0; i < 512; ++i)
            longer.append({0, quint32(chunked.size() + i)});
        QTest::newRow("icon: 512 entries naming it, each a byte longer")
            << HostilePictures::icon(chunked + QByteArray(512, '\0'), longer) << once << false;
    }

    void costsWhatItsOrdinaryFormDoes()
    {
        QFETCH(QByteArray, hostile);
        QFETCH(QByteArray, ordinary);
        QFETCH(bool, taken);
        const QSize shownAt(160, 160);
        QVERIFY(!OutsidePicture::fromData(ordinary, shownAt).isNull());
        // The median of three.
        const auto cost = [&](const QByteArray &bytes) {
            QVector<double> times;
            for (int i = 0; i < 3; ++i) {
                const double start = threadCpuMs();
                OutsidePicture::fromData(bytes, shownAt);
                times.append(threadCpuMs() - start);
            }
            std::sort(times.begin(), times.end());
            return times.at(1);
        };
        const double ordinaryMs = cost(ordinary);
        const double hostileMs = cost(hostile);
        // Generous: unbound, these take from 20 to 300 times the ordinary.
        QVERIFY2(hostileMs < 3 * ordinaryMs + 50,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(hostileMs).arg(ordinaryMs)));
        QCOMPARE(!OutsidePicture::fromData(hostile, shownAt).isNull(), taken);
    }

    void readLaterDecodesOffTheAskingThread()
    {
        const QString path = write(QStringLiteral("later.png"), picture("PNG", QSize(640, 360)));
        QObject context;
        QImage handed;
        QThread *handedOn = nullptr;
        OutsidePicture::readLater(path, QSize(160, 90), &context, [&](const QImage &image) {
            handed = image;
            handedOn = QThread::currentThread();
        });
        // Nothing is decoded before the call returns.
        QVERIFY(!handedOn);
        QTRY_VERIFY(handedOn);
        QCOMPARE(handedOn, thread());
        QCOMPARE(handed.size(), QSize(160, 90));

        // A refused picture is handed over as a null one.
        const QString large = write(QStringLiteral("later-large.png"), LargePng::bytes());
        bool refusedHanded = false;
        OutsidePicture::readLater(large, QSize(160, 90), &context, [&](const QImage &image) {
            refusedHanded = image.isNull();
        });
        QTRY_VERIFY(refusedHanded);

        // Nothing is handed to a context destroyed meanwhile.
        auto *gone = new QObject;
        bool called = false;
        OutsidePicture::readLater(path, QSize(160, 90), gone, [&](const QImage &) { called = true; });
        delete gone;
        OutsidePicture::pool()->waitForDone();
        QTest::qWait(50);
        QVERIFY(!called);
    }

    // At the application's end, work queued on the picture thread is
    // dropped; the work under way runs to its end. Last: from here on, the
    // process reads no picture.
    void queuedWorkIsDroppedAtTheEnd()
    {
        const QString path = write(QStringLiteral("queued.png"), picture("PNG", QSize(64, 64)));
        QObject context;
        QSemaphore running;
        QSemaphore release;
        bool firstRan = false;
        OutsidePicture::later(
            &context,
            [&] {
                running.release();
                release.acquire();
                firstRan = true;
                return QImage();
            },
            nullptr);
        QVERIFY(running.tryAcquire(1, 5000));
        QAtomicInt queuedRan = 0;
        for (int i = 0; i < 3; ++i) {
            OutsidePicture::later(
                &context,
                [&] {
                    queuedRan.ref();
                    return OutsidePicture::read(path);
                },
                nullptr);
        }
        QImage handed(1, 1, QImage::Format_RGB32);
        bool wasHanded = false;
        OutsidePicture::readLater(path, QSize(), &context, [&](const QImage &image) {
            handed = image;
            wasHanded = true;
        });

        OutsidePicture::dropQueuedWork();
        release.release();
        OutsidePicture::pool()->waitForDone();
        QVERIFY(firstRan);
        QCOMPARE(int(queuedRan), 0);
        QTRY_VERIFY(wasHanded);
        QVERIFY(handed.isNull());
        QVERIFY(OutsidePicture::read(path).isNull());
    }
};

SONGVANE_TEST_MAIN(TestOutsidePicture)
#include "tst_outsidepicture.moc"
