// The file stream TagLib writes through: its changes make the bytes a plain
// model of them makes (moves longer than its chunk included), a stream that
// starts further in leaves the bytes in front alone, and a write the disk
// refuses is told, refuses every later change and fails the close.
#include "tags/CheckedFileStream.h"
#include "tests/core/TestFiles.h"
#include "tests/support/TestEnvironment.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <tbytevector.h>

namespace {

// The size is passed along, so zero bytes inside the data do not end the vector early.
TagLib::ByteVector vector(const QByteArray &bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

QByteArray bytes(const TagLib::ByteVector &data)
{
    return QByteArray(data.data(), int(data.size()));
}

// Draws from the caller's generator, so a fixed seed gives the same bytes on each run. The bound
// of 256 is exclusive and lets every byte value occur.
QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

// What the stream's changes do to the bytes, told plainly.
struct Model
{
    QByteArray data;

    // Only grows the data, filling the gap with zero bytes; a size already reached changes
    // nothing.
    void padTo(qint64 size)
    {
        if (data.size() < size)
            data.append(QByteArray(int(size - data.size()), '\0'));
    }
    // Overwrites what overlaps and appends the rest: 4 bytes written at 8 into 10 replace the last
    // 2 and leave 12. Written at 15, they first get 5 zero bytes in front and leave 19.
    void write(qint64 at, const QByteArray &block)
    {
        padTo(at);
        data.replace(int(at), int(std::min<qint64>(block.size(), data.size() - at)), block);
    }
    // The bytes replaced are counted apart from the block's size and cut at the end of the data:
    // with 10 bytes, putting 4 at 8 in place of 5 takes out only 2 and leaves 12.
    void insert(qint64 at, qint64 replace, const QByteArray &block)
    {
        padTo(at);
        data.replace(int(at), int(std::min<qint64>(replace, data.size() - at)), block);
    }
    // Unlike the other changes, one that starts past the end pads nothing and leaves the data as
    // it is.
    void remove(qint64 at, qint64 length)
    {
        if (at < data.size())
            data.remove(int(at), int(length));
    }
};

// Moves the stream's position. Offsets count from the stream's own start, so a prefix is not part
// of the result.
QByteArray wholeStream(CheckedFileStream &stream)
{
    stream.seek(0);
    return bytes(stream.readBlock(static_cast<unsigned long>(stream.length())));
}

} // namespace

class TestCheckedFileStream : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void changesMakeWhatTheyTell_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::newRow("the whole file") << 0;
        QTest::newRow("from the 1000th byte on") << 1000;
    }

    void changesMakeWhatTheyTell()
    {
        QFETCH(int, prefix);
        // A fixed seed for each row repeats the same steps on every run, so a failing step number
        // can be reached again.
        QRandomGenerator random(quint32(7 + prefix));
        const QString path = m_dir.filePath(QStringLiteral("file.bin"));
        const QByteArray front = randomBytes(random, prefix);
        Model model{randomBytes(random, 1500 * 1024)};
        QVERIFY(writeWholeFile(path, front + model.data));

        CheckedFileStream stream(QFile::encodeName(path), prefix);
        QVERIFY(stream.isOpen());
        QCOMPARE(qint64(stream.length()), qint64(model.data.size()));
        for (int step = 0; step < 300; ++step) {
            // Taken before the change: the read and seek cases below work out their expected
            // results from it.
            const qint64 size = model.data.size();
            // Now and then a block larger than the chunk the moves go in.
            const int length = random.bounded(10) == 0 ? 1100 * 1024 + random.bounded(4096) : random.bounded(3000);
            // Reaches up to 99 bytes past the end, to cover gaps that need padding and removals
            // that find nothing. The added 100 also keeps the bound above zero when the data is
            // empty.
            const qint64 at = random.bounded(int(size + 100));
            const QByteArray block = randomBytes(random, length);
            switch (random.bounded(5)) {
            case 0:
                stream.seek(long(at));
                stream.writeBlock(vector(block));
                model.write(at, block);
                QCOMPARE(qint64(stream.tell()), at + length);
                break;
            case 1: {
                // Drawn independently of the block's length, so the bytes behind may have to move
                // either way.
                const qint64 replace = random.bounded(6000);
                stream.insert(vector(block), static_cast<unsigned long>(at), static_cast<unsigned long>(replace));
                model.insert(at, replace, block);
                break;
            }
            case 2: {
                const qint64 removed = random.bounded(random.bounded(8) == 0 ? 1200 * 1024 : 5000);
                stream.removeBlock(static_cast<unsigned long>(at), static_cast<unsigned long>(removed));
                model.remove(at, removed);
                break;
            }
            case 3: {
                // Reads stop at the end, however much is asked for.
                stream.seek(long(at));
                const QByteArray read = bytes(stream.readBlock(0xFFFFFFFFul));
                // A start past the end expects an empty read, not a negative size: with 100 bytes
                // and a start of 150, both this and the next check come to nothing.
                QCOMPARE(qint64(read.size()), std::max<qint64>(0, size - at));
                QVERIFY(read == model.data.mid(int(std::min(at, size))));
                break;
            }
            default:
                if (random.bounded(4) == 0) {
                    // The bound is exclusive, so the cut runs from 0 to the full size and never
                    // lengthens the stream.
                    const qint64 cut = random.bounded(int(size + 1));
                    stream.truncate(long(cut));
                    model.data.resize(int(cut));
                } else {
                    // Offsets from the end are negative, and capping them at the size keeps the
                    // position from falling before 0: 40 back from 100 gives 60.
                    stream.seek(-long(std::min<qint64>(at, size)), TagLib::IOStream::End);
                    QCOMPARE(qint64(stream.tell()), size - std::min<qint64>(at, size));
                }
            }
            QVERIFY2(!stream.failed(), qPrintable(QStringLiteral("step %1").arg(step)));
            QCOMPARE(qint64(stream.length()), qint64(model.data.size()));
        }
        QVERIFY(wholeStream(stream) == model.data);
        QString error;
        QVERIFY2(stream.close(&error), qPrintable(error));
        // Read by path, prefix included: this is the check that would notice a change reaching
        // into the bytes in front, which the stream itself does not show.
        QVERIFY(readWholeFile(path) == front + model.data);
    }

    // The disk takes part of a move, or none of a write: the stream says
    // so, makes no further change and fails its close.
    void refusedWritesAreTold_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a block written past the end") << "write";
        QTest::newRow("a block inserted, moving the rest") << "insert";
    }

    void refusedWritesAreTold()
    {
        QFETCH(QString, change);
        const QString path = m_dir.filePath(QStringLiteral("full.bin"));
        const QByteArray content(64 * 1024, 'c');
        QVERIFY(writeWholeFile(path, content));
        QString error;
        {
            CheckedFileStream stream(QFile::encodeName(path));
            // Leaves room for 10 bytes more, while either change would grow the file by 100.
            FileSizeCap cap(rlim_t(content.size() + 10));
            // Without a working cap both changes would succeed and the checks below would fail for
            // the wrong reason.
            QVERIFY(cap.isActive());
            if (change == QLatin1String("write")) {
                stream.seek(0, TagLib::IOStream::End);
                stream.writeBlock(TagLib::ByteVector(100, 'w'));
            } else {
                stream.insert(TagLib::ByteVector(100, 'i'), 0, 0);
            }
            QVERIFY(stream.failed());
            // Nothing more is changed, not even what would fit.
            const QByteArray now = readWholeFile(path);
            // Compared with the bytes found after the refusal, not with the first content, as part
            // of a move may already have reached the disk. Both changes here stay below the cap,
            // so only the stream itself can hold them back.
            stream.seek(0);
            stream.writeBlock(TagLib::ByteVector(4, 'x'));
            stream.truncate(10);
            QVERIFY(readWholeFile(path) == now);
            QVERIFY(!stream.close(&error));
        }
        QVERIFY(!error.isEmpty());
    }

    // No test creates this file. Opening must not make it either, a read gives nothing, and the
    // close is where the failure gets its message.
    void aFileThatCannotBeOpenedFailsTheClose()
    {
        CheckedFileStream stream(QFile::encodeName(m_dir.filePath(QStringLiteral("missing.bin"))));
        QVERIFY(!stream.isOpen());
        QVERIFY(stream.readBlock(10).isEmpty());
        QString error;
        QVERIFY(!stream.close(&error));
        QVERIFY(!error.isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestCheckedFileStream)
#include "tst_checkedfilestream.moc"
