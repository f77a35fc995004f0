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

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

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
        QTest::addColumn<bool>("taken");
        QTest::newRow("ordinary progressive") << 0 << true;
        QTest::newRow("64 in all") << -64 << true;
        QTest::newRow("65 in all") << -65 << false;
        QTest::newRow("3000 more of 12 bytes") << 3000 << false;
    }

    void manyScansAreRefused()
    {
        QFETCH(int, extraScans);
        QFETCH(bool, taken);
        const QByteArray ordinary = HostilePictures::progressiveJpeg(QSize(512, 512));
        const int own = HostilePictures::jpegScans(ordinary);
        QVERIFY2(own > 1, "Qt's writer made no progressive JPEG");
        // A negative count: so many scans in all.
        const int extra = extraScans < 0 ? -extraScans - own : extraScans;
        const QByteArray bytes = HostilePictures::jpegWithScans(ordinary, extra);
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
