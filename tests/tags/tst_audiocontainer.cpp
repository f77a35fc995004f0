// Telling a file's container by its bytes: what the writer is chosen by.
#include "tags/AudioContainer.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QtTest>

// QtTest keeps column values as QVariant, so the enum has to be declared as a metatype before it
// can be used in addColumn() and QFETCH.
Q_DECLARE_METATYPE(AudioContainer)

namespace {

// An ID3v2.3 tag of `size` bytes behind its header (padding), with the
// size field as given when `sizeField` is not empty.
QByteArray id3Tag(int size, const QByteArray &sizeField = QByteArray())
{
    // The explicit length keeps the zero bytes of version and flags, at which a plain C string
    // would end.
    QByteArray tag("ID3\x03\x00\x00", 6);
    if (!sizeField.isEmpty()) {
        tag += sizeField;
    } else {
        // The size is written as four bytes of 7 bits, highest first: 100 gives 00 00 00 64 and
        // 300 would give 00 00 02 2C.
        for (int shift = 21; shift >= 0; shift -= 7)
            tag += char((size >> shift) & 0x7F);
    }
    // The size leaves out the 10-byte header, so id3Tag(100) is 110 bytes long.
    return tag + QByteArray(size, '\0');
}

// An MPEG-1 Layer III frame of 128 kbit/s at 44100 Hz: 417 bytes.
QByteArray mpegFrame()
{
    // 144 * 128000 / 44100 is 417 rounded down: 4 header bytes and 413 of filler. The filler holds
    // no 0xFF, so no frame sync can turn up inside a frame.
    return QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\x55');
}

} // namespace

class TestAudioContainer : public QObject
{
    Q_OBJECT

private slots:
    void sniff_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<AudioContainer>("container");
        // Three frames in a row, since the rows below expect two frames followed by other bytes to
        // be Unknown.
        const QByteArray frames = mpegFrame() + mpegFrame() + mpegFrame();
        const QByteArray asf("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
        // The block header says last block, type 0, length 0x22, which are the 34 bytes that
        // follow.
        const QByteArray flac = QByteArray("fLaC\x80\x00\x00\x22", 8) + QByteArray(34, '\x01');

        QTest::newRow("MPEG frames") << frames << AudioContainer::Mp3;
        QTest::newRow("an ID3v2 tag, then MPEG frames") << id3Tag(100) + frames << AudioContainer::Mp3;
        QTest::newRow("two ID3v2 tags, zero padding, MPEG frames")
            << id3Tag(100) + id3Tag(20) + QByteArray(300, '\0') + frames << AudioContainer::Mp3;
        QTest::newRow("one MPEG frame, then the end") << mpegFrame() << AudioContainer::Mp3;
        // "TAG" and 125 bytes make the 128 bytes of an ID3v1 tag.
        QTest::newRow("one MPEG frame, then an ID3v1 tag")
            << mpegFrame() + "TAG" + QByteArray(125, ' ') << AudioContainer::Mp3;
        QTest::newRow("a frame sync, then anything") << mpegFrame() + QByteArray(600, 'x') << AudioContainer::Unknown;
        QTest::newRow("two frames, then anything")
            << mpegFrame() + mpegFrame() + QByteArray(600, 'x') << AudioContainer::Unknown;
        QTest::newRow("junk, then MPEG frames") << QByteArray(300, 'j') + frames << AudioContainer::Mp3;
        QTest::newRow("a WAV holding MPEG frames")
            << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + frames << AudioContainer::Unknown;
        QTest::newRow("an AAC stream (layer bits 00)")
            << QByteArray("\xFF\xF1\x50\x80\x02\x1F\xFC", 7) + QByteArray(500, '\x21') << AudioContainer::Unknown;
        // 0xEB is 1110 1011: after three sync bits the version bits are 01, the reserved value.
        QTest::newRow("a reserved MPEG version") << QByteArray("\xFF\xEB\x90\x00", 4) + QByteArray(500, '\x55')
                                                 << AudioContainer::Unknown;
        QTest::newRow("FLAC") << flac << AudioContainer::Flac;
        QTest::newRow("FLAC behind an ID3v2 tag") << id3Tag(64) + flac << AudioContainer::Flac;
        // The literal is split because "f" is a hex digit and would otherwise be read as part of
        // the \x20 escape.
        QTest::newRow("MP4") << QByteArray("\x00\x00\x00\x20" "ftypM4A ", 12) + QByteArray(40, '\0')
                             << AudioContainer::Mp4;
        QTest::newRow("MP4 behind an ID3v2 tag")
            << id3Tag(10) + QByteArray("\x00\x00\x00\x20" "ftypM4A ", 12) + QByteArray(40, '\0')
            << AudioContainer::Unknown;
        QTest::newRow("WMA") << asf + QByteArray(100, '\0') << AudioContainer::Asf;
        QTest::newRow("WAV") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(100, '\0')
                             << AudioContainer::Unknown;
        // The header announces 100 bytes, but the file ends after 50, header included.
        QTest::newRow("an ID3v2 tag larger than the file") << id3Tag(100).left(50) << AudioContainer::Unknown;
        QTest::newRow("an ID3v2 size field with its high bits set")
            << id3Tag(0, QByteArray("\xFF\xFF\xFF\xFF", 4)) + frames << AudioContainer::Unknown;
        QTest::newRow("an ID3v2 tag, nothing behind it") << id3Tag(100) << AudioContainer::Unknown;
        QTest::newRow("a cut ID3v2 header") << QByteArray("ID3\x03\x00", 5) << AudioContainer::Unknown;
        QTest::newRow("nothing") << QByteArray() << AudioContainer::Unknown;
        QTest::newRow("zeros") << QByteArray(70000, '\0') << AudioContainer::Unknown;
    }

    void sniff()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(AudioContainer, container);
        QBuffer file;
        file.setData(bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The names are compared, not the enum values, so a failure prints which container was
        // found.
        QCOMPARE(audioContainerName(sniffAudioContainer(file)), audioContainerName(container));
    }
};

SONGVANE_TEST_MAIN(TestAudioContainer)
#include "tst_audiocontainer.moc"
