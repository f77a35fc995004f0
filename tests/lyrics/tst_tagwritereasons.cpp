// A tag write the disk refuses names the disk's reason ("File too large"
// under a cap on the file size, as on a full disk) in the write's log line,
// on every way the write goes: the working copy cannot be made whole, or
// the tags cannot grow in it.
#include "core/FileHelpers.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "tests/core/TestFiles.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(AudioFixture::Format)

namespace {

QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

} // namespace

class TestTagWriteReasons : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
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
