// A tag write the disk refuses names the disk's reason ("File too large"
// under a cap on the file size, as on a full disk) in the write's log line,
// on every way the write goes: the working copy cannot be made whole, or
// the tags cannot grow in it. A write that would move audio whose offsets
// it cannot move along names why, and leaves the song as it was.
#include "core/FileHelpers.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CompressedMovie.h"
#include "tests/support/CrowdedTags.h"
#include "tests/support/SlowReaders.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QtEndian>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(AudioFixture::Format)

namespace {

QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

QPair<int, int> childOf(const QByteArray &file, const QPair<int, int> &parent, const QByteArray &type)
{
    if (parent.first < 0)
        return {-1, 0};
    return crowded_tags::mp4Child(file, parent.first + 8, parent.first + parent.second, type);
}

QByteArray withSize(QByteArray atom)
{
    qToBigEndian(quint32(atom.size()), atom.data());
    return atom;
}

// `m4a` with its first track's chunk offsets moved out of the sample table
// into the data information box in front of it, where FFmpeg reads them for
// the track all the same (and no tag writer moves them); the movie keeps its
// size, so the offsets stay true. Empty when the file is not laid out so.
QByteArray chunkOffsetsInDataInformation(const QByteArray &m4a)
{
    const auto minf = childOf(
        m4a, childOf(m4a, childOf(m4a, crowded_tags::mp4Child(m4a, 0, m4a.size(), "moov"), "trak"), "mdia"), "minf");
    const auto dinf = childOf(m4a, minf, "dinf");
    const auto stbl = childOf(m4a, minf, "stbl");
    const auto stco = childOf(m4a, stbl, "stco");
    if (dinf.first < 0 || stco.first < 0 || dinf.first > stbl.first)
        return QByteArray();
    const QByteArray table = m4a.mid(stco.first, stco.second);
    const QByteArray information = withSize(m4a.mid(dinf.first, dinf.second) + table);
    const QByteArray samples = withSize(m4a.mid(stbl.first, stco.first - stbl.first)
                                        + m4a.mid(stco.first + stco.second,
                                                  stbl.first + stbl.second - stco.first - stco.second));
    return m4a.left(dinf.first) + information + m4a.mid(dinf.first + dinf.second, stbl.first - dinf.first - dinf.second)
        + samples + m4a.mid(stbl.first + stbl.second);
}

// Adds `delta` to every entry of the table of 32-bit chunk offsets (stco)
// at `at` in `file`.
void moveChunkOffsets(QByteArray &file, int at, quint32 delta)
{
    const quint32 count = qFromBigEndian<quint32>(file.constData() + at + 12);
    for (quint32 i = 0; i < count; ++i) {
        char *entry = file.data() + at + 16 + 4 * int(i);
        qToBigEndian(quint32(qFromBigEndian<quint32>(entry) + delta), entry);
    }
}

// `m4a`, its movie in front of the audio, with a copy of its first track's
// chunk offsets at the end of the data information box, in front of the
// sample table: FFmpeg reads the first table it meets in a track (no tag
// writer moves this one). The audio moves behind the grown movie, both
// tables along with it. Empty when the file is not laid out so.
QByteArray decoyChunkOffsets(const QByteArray &m4a)
{
    const auto movie = crowded_tags::mp4Child(m4a, 0, m4a.size(), "moov");
    const auto track = childOf(m4a, movie, "trak");
    const auto media = childOf(m4a, track, "mdia");
    const auto information = childOf(m4a, media, "minf");
    const auto dinf = childOf(m4a, information, "dinf");
    const auto stco = childOf(m4a, childOf(m4a, information, "stbl"), "stco");
    if (dinf.first < 0 || stco.first < dinf.first)
        return QByteArray();
    const int growth = stco.second;
    const int decoy = dinf.first + dinf.second;
    QByteArray out = m4a;
    out.insert(decoy, m4a.mid(stco.first, stco.second));
    for (const auto &parent : {movie, track, media, information, dinf})
        qToBigEndian(quint32(parent.second + growth), out.data() + parent.first);
    moveChunkOffsets(out, decoy, quint32(growth));
    moveChunkOffsets(out, stco.first + growth, quint32(growth));
    return out;
}

// `m4a`, its movie in front of the audio, with a copy of its first track at
// the top level behind the movie, which FFmpeg reads as a second track of
// the song. Empty when the file is not laid out so.
QByteArray trackBehindTheMovie(const QByteArray &m4a)
{
    const auto movie = crowded_tags::mp4Child(m4a, 0, m4a.size(), "moov");
    const auto track = childOf(m4a, movie, "trak");
    const auto stco =
        childOf(m4a, childOf(m4a, childOf(m4a, childOf(m4a, track, "mdia"), "minf"), "stbl"), "stco");
    if (stco.first < 0)
        return QByteArray();
    const int copy = movie.first + movie.second;
    QByteArray out = m4a;
    out.insert(copy, m4a.mid(track.first, track.second));
    moveChunkOffsets(out, stco.first, quint32(track.second));
    moveChunkOffsets(out, copy + stco.first - track.first, quint32(track.second));
    return out;
}

} // namespace

class TestTagWriteReasons : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { allowSlowReaders(); }

    void aFullDiskIsNamed_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<bool>("half");
        for (const AudioFixture::Format format :
             {AudioFixture::Mp3, AudioFixture::M4a, AudioFixture::Wma, AudioFixture::Flac}) {
            for (const bool half : {true, false}) {
                // ffmpeg's FLAC carries padding: its tags grow into it and
                // the file does not, so only its copy can be cut short.
                if (format == AudioFixture::Flac && !half)
                    continue;
                QTest::newRow(qPrintable(AudioFixture::suffix(format)
                                         + (half ? QStringLiteral(", copy cut short")
                                                 : QStringLiteral(", tags cannot grow"))))
                    << format << half;
            }
        }
    }

    void aFullDiskIsNamed()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(bool, half);
        const QString suffix = AudioFixture::suffix(format);
        const QString song = m_dir.filePath(QStringLiteral("song.") + suffix);
        QVERIFY(AudioFixture(format).seconds(10).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(song));
        const QByteArray before = readWholeFile(song);
        const QString report = m_dir.filePath(QStringLiteral("report.txt"));
        QFile::remove(report);
        ID3Info info;
        info.id = 1;
        info.path = song;
        info.title = QStringLiteral("New title");
        info.plainLyrics = QStringLiteral("Some lyrics");

        const rlim_t limit = rlim_t(half ? before.size() / 2 : before.size() + 16);
        const int code = exitCodeInChild([&] {
            qInstallMessageHandler(keepMessage);
            ID3DataManage::instance()->insertID3Item(new ID3Info(info));
            int result = 0;
            {
                FileSizeCap cap(limit);
                if (!cap.isActive())
                    return 2;
                ID3Task task;
                task.setAutoDelete(false);
                task.setID3Info(info);
                result = task.setID3Tags(song, QString(), info.title, QString(), QString(), QString(), QString(),
                                         QString(), QString(), false);
            }
            QFile out(report);
            if (!out.open(QIODevice::WriteOnly))
                return 3;
            out.write(g_messages.join(QLatin1Char('\n')).toUtf8());
            return result == -1 ? 1 : 0;
        });
        QCOMPARE(code, 1);
        QVERIFY(readWholeFile(song) == before);
        const QString log = QString::fromUtf8(readWholeFile(report));
        const QString line = log.section(QStringLiteral("ID3 write Error:"), 1, 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(line.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("Unknown error")), qPrintable(log));
    }

    // An M4A whose movie lies in front of the audio: a write that makes the
    // movie grow moves the audio, so it must move every offset FFmpeg reads
    // the audio by. Where the movie is compressed (FFmpeg's tracks come from
    // the box it inflates), or a track's chunk offsets lie outside its
    // sample table, the write is refused with its reason and the song stays
    // byte for byte; so it is where the demuxer finds a track's packets by a
    // table the write does not move (a second one it meets first, a track
    // outside the movie): its index of the working copy is not the song's
    // moved along. An ordinary movie is written, its packets the same.
    void offsetsOutOfReachAreNamed_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ordinary movie") << "ordinary" << QString();
        QTest::newRow("compressed movie") << "compressed" << "the movie is compressed (a cmov box";
        QTest::newRow("chunk offsets outside the sample table")
            << "offsets outside" << "holds no table of chunk offsets";
        QTest::newRow("a second table in front of the sample table's")
            << "decoy" << "would move audio the demuxer no longer finds";
        QTest::newRow("a track behind the movie") << "track behind" << "would move audio the demuxer no longer finds";
    }

    void offsetsOutOfReachAreNamed()
    {
        QFETCH(QString, shape);
        QFETCH(QString, reason);
        // A folder of its own: the write leaves a lyric file beside the song.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString made = dir.filePath(QStringLiteral("made.m4a"));
        const QString song = dir.filePath(QStringLiteral("song.m4a"));
        QVERIFY(AudioFixture(AudioFixture::M4a).seconds(10).tag(QStringLiteral("title"), QStringLiteral("Old"))
                    .writeTo(made));
        QVERIFY(CompressedMovie::withMovieInFront(made, song));
        QByteArray bytes = readWholeFile(song);
        if (shape == QLatin1String("compressed"))
            bytes = CompressedMovie::fromMp4(bytes);
        else if (shape == QLatin1String("offsets outside"))
            bytes = chunkOffsetsInDataInformation(bytes);
        else if (shape == QLatin1String("decoy"))
            bytes = decoyChunkOffsets(bytes);
        else if (shape == QLatin1String("track behind"))
            bytes = trackBehindTheMovie(bytes);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeWholeFile(song, bytes));
        const QByteArray packets = AudioFixture::audioStreamHash(song);
        QVERIFY(!packets.isEmpty());

        ID3Info info;
        info.id = 2;
        info.path = song;
        info.title = QStringLiteral("A new title that makes the movie grow");
        info.plainLyrics = QStringLiteral("Some lyrics");
        ID3DataManage::instance()->insertID3Item(new ID3Info(info));
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        ID3Task task;
        task.setAutoDelete(false);
        task.setID3Info(info);
        const int result = task.setID3Tags(song, QString(), info.title, QString(), QString(), QString(), QString(),
                                           QString(), QString(), false);
        qInstallMessageHandler(previous);
        ID3DataManage::instance()->clearAll();

        QCOMPARE(AudioFixture::audioStreamHash(song), packets);
        const QString log = g_messages.join(QLatin1Char('\n'));
        if (reason.isEmpty()) {
            QCOMPARE(result, 0);
            QVERIFY(readWholeFile(song) != bytes);
            return;
        }
        QCOMPARE(result, -1);
        QVERIFY(readWholeFile(song) == bytes);
        const QString line = log.section(QStringLiteral("ID3 write Error:"), 1, 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(line.contains(reason), qPrintable(log));
    }

    // The lyric file, written whole or not at all, names the reason too.
    void aFullDiskIsNamedForALyricFile()
    {
        const QString lyrics = m_dir.filePath(QStringLiteral("song.lrc"));
        QString error;
        bool saved = true;
        {
            FileSizeCap cap(100);
            QVERIFY(cap.isActive());
            saved = save_file_atomically(lyrics, QByteArray(1000, 'l'), &error);
        }
        QVERIFY(!saved);
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        QVERIFY(!QFile::exists(lyrics));
    }
};

SONGVANE_TEST_MAIN(TestTagWriteReasons)
#include "tst_tagwritereasons.moc"
