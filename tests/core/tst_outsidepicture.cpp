// Pictures from outside: refused past the pixel limit or without a size to
// read, before any decoding (the process's peak memory tells); decoded no
// larger than shown; told apart by their bytes; and decoded off the asking
// thread when asked later.
#include "core/OutsidePicture.h"
#include "tests/support/LargeGif.h"
#include "tests/support/LargePng.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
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
};

SONGVANE_TEST_MAIN(TestOutsidePicture)
#include "tst_outsidepicture.moc"
