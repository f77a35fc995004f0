// A tag write costs what the song's tags are, not what they count: songs
// whose tags hold hundreds of thousands of items of a few bytes (ID3v2
// frames, at the top level or inside chapters, Vorbis comments, M4A items,
// WMA attributes) are refused with the reason, eight at a time through the
// writer pool as "Save all" runs them, with the application's memory low,
// and each song stays as it was. A write that cannot get the memory its tag
// needs fails that write alone.
#include "core/Config.h"
#include "core/ReaderPool.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "lyrics/ID3TaskPool.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CapturedMessages.h"
#include "tests/support/CrowdedTags.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SlowReaders.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

// What makes a crowded song of a song's bytes.
using Crowd = std::function<QByteArray(const QByteArray &)>;

Q_DECLARE_METATYPE(AudioFixture::Format)
Q_DECLARE_METATYPE(Crowd)

namespace {

QString suffixOf(AudioFixture::Format format)
{
    switch (format) {
    case AudioFixture::Mp3:
        return QStringLiteral("mp3");
    case AudioFixture::Flac:
        return QStringLiteral("flac");
    case AudioFixture::M4a:
        return QStringLiteral("m4a");
    case AudioFixture::Wma:
        return QStringLiteral("wma");
    }
    return QString();
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// A record of the song at `path` that sets a title and lyrics.
ID3Info record(int id, const QString &path)
{
    ID3Info info;
    info.id = id;
    info.path = path;
    info.title = QStringLiteral("New title");
    info.plainLyrics = QStringLiteral("words");
    return info;
}

} // namespace

class TestTagWriteBounds : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    ID3DataManage *store() const { return ID3DataManage::instance(); }

    // The song of `format` with `crowd` applied to its bytes.
    QByteArray crowdedSong(AudioFixture::Format format, const Crowd &crowd)
    {
        const QString base = path(QStringLiteral("base.") + suffixOf(format));
        if (!AudioFixture(format).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(base))
            return QByteArray();
        return crowd(readWholeFile(base));
    }

private slots:
    void initTestCase()
    {
        // Eight crowded songs read at once by a sanitizer's build beside
        // other builds reach the readers' usual deadlines: the write would
        // fail for that, not for the song's tags.
        allowSlowReaders();
        AudioFixture::prepare({AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Old")),
                               AudioFixture(AudioFixture::Flac).tag(QStringLiteral("title"), QStringLiteral("Old")),
                               AudioFixture(AudioFixture::M4a).tag(QStringLiteral("title"), QStringLiteral("Old")),
                               AudioFixture(AudioFixture::Wma).tag(QStringLiteral("title"), QStringLiteral("Old"))});
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_local"), QStringLiteral("no"));
        Config::Instance()->setConfigKeyValue(QStringLiteral("save_lyrics_tag"), QStringLiteral("yes"));
        CapturedMessages::clear();
    }

    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        store()->clearAll();
    }

    void crowdedTagsAreRefusedEightAtOnce_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<Crowd>("crowd");
        QTest::addColumn<QString>("reason");
        // 500,000 frames of one byte: 5.5 MB.
        QTest::newRow("mp3: one-byte frames") << AudioFixture::Mp3
                                              << Crowd(
                                                     [](const QByteArray &song) { return crowded_tags::mp3(song, 500000); })
                                              << QStringLiteral("the ID3v2 tag holds more than 65536 frames");
        // The same frames inside 100 chapters, which TagLib reads too.
        QTest::newRow("mp3: one-byte frames in chapters")
            << AudioFixture::Mp3 << Crowd([](const QByteArray &song) {
                   return crowded_tags::mp3WithTag(song, crowded_tags::id3v2ChapterTag(500000, 100));
               }) << QStringLiteral("the ID3v2 tag holds more than 65536 frames");
        QTest::newRow("flac: tiny comments") << AudioFixture::Flac
                                             << Crowd([](const QByteArray &song) {
                                                    return crowded_tags::flac(song, 500000, "A=");
                                                })
                                             << QStringLiteral("counts 500000 fields");
        // Two million empty fields: 8 MB, and the count says so.
        QTest::newRow("flac: a count of millions") << AudioFixture::Flac
                                                   << Crowd(
                                                          [](const QByteArray &song) {
                                                              return crowded_tags::flac(song, 2000000, QByteArray());
                                                          })
                                                   << QStringLiteral("counts 2000000 fields");
        QTest::newRow("m4a: tiny items") << AudioFixture::M4a
                                         << Crowd(
                                                [](const QByteArray &song) { return crowded_tags::m4a(song, 500000); })
                                         << QStringLiteral("the item list holds more than 65536 items");
        QTest::newRow("m4a: tiny atoms") << AudioFixture::M4a << Crowd([](const QByteArray &song) {
            QByteArray file = song;
            for (int i = 0; i < 500000; ++i)
                file += crowded_tags::bigEndian32(8) + "free";
            return file;
        }) << QStringLiteral("the file holds more than 65536 atoms");
        QTest::newRow("wma: attributes") << AudioFixture::Wma
                                         << Crowd(
                                                [](const QByteArray &song) { return crowded_tags::wma(song, 3); })
                                         << QStringLiteral("attributes, more than any tagger writes");
    }

    void crowdedTagsAreRefusedEightAtOnce()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(Crowd, crowd);
        QFETCH(QString, reason);
        const QByteArray song = crowdedSong(format, crowd);
        QVERIFY(!song.isEmpty());
        const int kWrites = 8;
        QStringList songs;
        for (int i = 0; i < kWrites; ++i) {
            songs << path(QStringLiteral("song%1.").arg(i) + suffixOf(format));
            QVERIFY(writeWholeFile(songs.last(), song));
        }

        QList<QPair<int, int>> reports;
        const QMetaObject::Connection connection =
            connect(store(), &ID3DataManage::sWriteID3Finish, this,
                    [&reports](int id, int ret) { reports.append({id, ret}); }, Qt::QueuedConnection);
        qInstallMessageHandler(CapturedMessages::capture);
        PeakMemory peak;
        if (PeakMemory::canMeasure())
            peak.start();
        {
            ID3TaskPool pool;
            pool.setThreadCount(kWrites);
            for (int i = 0; i < kWrites; ++i) {
                ID3Info info = record(100 + i, songs.at(i));
                store()->insertID3Item(new ID3Info(info));
                pool.enqueue(&info);
            }
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), kWrites, 240000);
        }
        const qint64 growth = PeakMemory::canMeasure() ? peak.growthBytes() : 0;
        disconnect(connection);
        qInstallMessageHandler(nullptr);

        for (const auto &report : qAsConst(reports))
            QCOMPARE(report.second, -1);
        const QStringList lines = CapturedMessages::lines();
        for (const QString &file : qAsConst(songs)) {
            QCOMPARE(readWholeFile(file), song);
            const bool said = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
                return line.contains(file) && line.contains(reason);
            });
            QVERIFY2(said, qPrintable(lines.join(QLatin1Char('\n')).left(4000)));
        }
        qInfo().noquote() << QTest::currentDataTag() << "peak growth" << (growth >> 20) << "MB";
        // A sanitizer's allocator pads every block and holds what was freed
        // in a quarantine of its own (256 MB): the bound is the plain
        // build's, with that room beside it.
        const qint64 bound = qint64(reader::kSanitizerBuild ? 512 : 256) * 1024 * 1024;
        if (PeakMemory::canMeasure())
            QVERIFY2(growth < bound, qPrintable(QStringLiteral("grew by %1 MB").arg(growth >> 20)));
    }

    // The write runs in a child process under a limit of its address space
    // that leaves it a gigabyte, and the song's tags need more: three tags
    // of 250 MB back to back (each under the largest tag the writer reads),
    // one frame each of a kind no reader knows. The allocation that fails
    // ends the write, with its reason, not the process.
    void aWriteWithoutTheMemoryItNeedsFailsAlone()
    {
        if (reader::kSanitizerBuild)
            QSKIP("a sanitizer's shadow memory needs terabytes of address space");
        const QString song = path(QStringLiteral("large.mp3"));
        {
            const QString base = path(QStringLiteral("base.mp3"));
            QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Old")).writeTo(base));
            const QByteArray audio = crowded_tags::mp3(readWholeFile(base), 0).mid(10);
            // The frames' bodies are zeros: the file is sparse there.
            const quint32 body = 250 * 1024 * 1024;
            const quint32 size = 10 + body;
            QByteArray head("ID3\x03\x00\x00", 6);
            for (int shift = 21; shift >= 0; shift -= 7)
                head.append(char((size >> shift) & 0x7f));
            head += "ZZZ1" + crowded_tags::bigEndian32(body) + QByteArray(2, '\0') + 'x';
            QFile file(song);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int tag = 0; tag < 3; ++tag) {
                QVERIFY(file.seek(qint64(tag) * (10 + size)));
                QCOMPARE(file.write(head), qint64(head.size()));
            }
            QVERIFY(file.seek(3 * qint64(10 + size)));
            QCOMPARE(file.write(audio), qint64(audio.size()));
        }
        const QByteArray before = fileDigest(song);
        QVERIFY(!before.isEmpty());
        const QString log = path(QStringLiteral("child.log"));

        const int code = exitCodeInChild([&]() {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return 10;
            qint64 used = 0;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
            }
            const rlim_t limit = rlim_t(used) + (rlim_t(1) << 30);
            const rlimit capped{limit, limit};
            if (used <= 0 || setrlimit(RLIMIT_AS, &capped) != 0)
                return 11;
            qInstallMessageHandler(CapturedMessages::capture);
            const ID3Info info = record(7, song);
            store()->insertID3Item(new ID3Info(info));
            ID3Task task;
            task.setAutoDelete(false);
            task.setID3Info(info);
            int ret = 99;
            connect(store(), &ID3DataManage::sWriteID3Finish, [&ret](int, int result) { ret = result; });
            task.run();
            qInstallMessageHandler(nullptr);
            writeWholeFile(log, CapturedMessages::lines().join(QLatin1Char('\n')).toUtf8());
            return ret == -1 ? 0 : 12;
        });
        QCOMPARE(code, 0);
        const QString lines = QString::fromUtf8(readWholeFile(log));
        QVERIFY2(lines.contains(QLatin1String("needs more memory than it can get")), qPrintable(lines.left(4000)));
        QCOMPARE(fileDigest(song), before);
    }
};

SONGVANE_TEST_MAIN(TestTagWriteBounds)
#include "tst_tagwritebounds.moc"
