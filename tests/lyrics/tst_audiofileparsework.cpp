// The audio-file import on its own thread: the folder scan, the tags of the
// four containers, the lyric file named by "PATH", the cover, stopping, and
// files that are broken or odd. Real files made by ffmpeg, read by the real
// FFmpeg libraries.
#include "core/FileHelpers.h"
#include "core/ReaderPool.h"
#include "core/WorkingFile.h"
#include "lyrics/AudioFileParseWork.h"
#include "lyrics/AudioFileUtils.h"
#include "lyrics/ID3Info.h"
#include "lyrics/SongFileReading.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/CompressedMovie.h"
#include "tests/support/ThreadCpuTime.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/FifoProbe.h"
#include "tests/support/HlsPlaylist.h"
#include "tests/support/HostileSongs.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargePng.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

Q_DECLARE_METATYPE(AudioFixture::Format)

namespace {

// Everything one import delivered to the GUI thread.
struct Import
{
    QList<int> counts;
    std::vector<std::unique_ptr<ID3Info>> records;
    int finished = 0;
    int stopped = 0;

    QStringList paths() const
    {
        QStringList list;
        for (const auto &record : records)
            list << record->path;
        return list;
    }
    const ID3Info *byName(const QString &fileName) const
    {
        for (const auto &record : records) {
            if (QFileInfo(record->path).fileName() == fileName)
                return record.get();
        }
        return nullptr;
    }
};

using Setup = std::function<void(AudioFileParseWork *)>;

// One import run the way the workspace runs it: the worker on its own
// thread, every signal queued to this thread.
class ImportRun
{
public:
    ImportRun(Import &out, const QStringList &paths, bool recursive, const Setup &setup = {})
        : m_out(out)
        , m_worker(new AudioFileParseWork)
    {
        m_worker->setDir(paths, recursive);
        m_worker->moveToThread(&m_thread);
        QObject::connect(m_worker, &AudioFileParseWork::sFileAllCount, &m_receiver,
                         [&out](int count) { out.counts << count; });
        QObject::connect(m_worker, &AudioFileParseWork::sFileAdded, &m_receiver,
                         [&out](ID3Info *record) { out.records.emplace_back(record); });
        QObject::connect(m_worker, &AudioFileParseWork::sFinish, &m_receiver,
                         [&out] { ++out.finished; });
        QObject::connect(m_worker, &AudioFileParseWork::sStopped, &m_receiver,
                         [&out] { ++out.stopped; });
        QObject::connect(&m_thread, &QThread::started, m_worker, &AudioFileParseWork::process);
        if (setup)
            setup(m_worker);
        m_thread.start();
    }
    ~ImportRun()
    {
        m_thread.quit();
        m_thread.wait();
        delete m_worker;
    }
    bool ended() const { return m_out.finished + m_out.stopped > 0; }
    // True when the import ended in time; anything it sent after its last
    // signal would have arrived too.
    bool wait()
    {
        const bool inTime = QTest::qWaitFor([this] { return ended(); }, 120000);
        m_thread.quit();
        m_thread.wait();
        QCoreApplication::processEvents();
        return inTime;
    }

private:
    Import &m_out;
    QThread m_thread;
    QObject m_receiver;
    AudioFileParseWork *m_worker;
};

bool runImport(Import &out, const QStringList &paths, bool recursive, const Setup &setup = {})
{
    ImportRun run(out, paths, recursive, setup);
    return run.wait();
}

// The application's readers are the misbehaving reader of the tests
// (tests/support/FakeReader.cpp) under `limits` while this lives.
class FakeReaders
{
public:
    explicit FakeReaders(const reader::Limits &limits)
        : m_executable(reader::ReaderPool::shared().executable())
        , m_limits(reader::ReaderPool::shared().limits())
    {
        reader::ReaderPool::shared().setExecutable(
            QFile::encodeName(QCoreApplication::applicationDirPath() + "/songvane-fakereader").toStdString());
        reader::ReaderPool::shared().setLimits(limits);
    }
    ~FakeReaders()
    {
        reader::ReaderPool::shared().setExecutable(m_executable);
        reader::ReaderPool::shared().setLimits(m_limits);
    }

private:
    std::string m_executable;
    reader::Limits m_limits;
};

// A reader that waits on a pipe goes on once a writer has come and gone.
void unblockPipe(const QString &fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// An import that must end by itself within a minute (a loaded machine may
// take that long for one song); one stuck on the pipe at `named` is let go
// (and counts as not ended), so the test ends either way.
bool runImportOrUnblock(Import &out, const QStringList &paths, const QString &named)
{
    ImportRun run(out, paths, false);
    const bool ended = QTest::qWaitFor([&run] { return run.ended(); }, 60000);
    if (!ended && QFileInfo(named).exists())
        unblockPipe(named);
    run.wait();
    return ended;
}

QString capitalised(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

// The warnings logged, on any thread, while `work` runs.
QStringList warningsDuring(const std::function<void()> &work)
{
    static QMutex mutex;
    static QStringList *kept = nullptr;
    QStringList warnings;
    {
        QMutexLocker locker(&mutex);
        kept = &warnings;
    }
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            QMutexLocker locker(&mutex);
            if (type == QtWarningMsg && kept)
                kept->append(message);
        });
    work();
    qInstallMessageHandler(previous);
    {
        QMutexLocker locker(&mutex);
        kept = nullptr;
    }
    return warnings;
}

// An import of `folder` with the warnings it logged and the growth of this
// process's peak memory over it.
struct WatchedImport
{
    bool ended = false;
    qint64 growth = 0;
    QStringList warnings;
};

WatchedImport importWatched(Import &import, const QString &folder)
{
    WatchedImport watched;
    PeakMemory peak;
    watched.warnings = warningsDuring([&] {
        peak.start();
        watched.ended = runImport(import, {folder}, false);
        watched.growth = peak.growthBytes();
    });
    return watched;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList rowFields(const ID3Info &r)
{
    return {"title=" + r.title,       "artist=" + r.artist,     "album=" + r.album,
            "genre=" + r.genre,       "date=" + r.date,         "trackMin=" + r.trackMin,
            "trackMax=" + r.trackMax, "lyricsPath=" + r.lyricsPath,
            QStringLiteral("titleFromTag=%1").arg(r.titleFromTag)};
}

struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// A red picture in the given pixel format, converted by the scaler from RGB
// (YUV formats in the range their names say).
// The reading's frame as a JPEG file at `path`, as the import keeps it.
bool writeFrameAsJpeg(AVFrame *frame, const QString &path)
{
    const QByteArray jpeg = SongFileReading::frameAsJpeg(frame);
    return !jpeg.isEmpty() && save_cache_file_atomically(path, jpeg);
}

// The cover the reading cuts from the song's video stream, as a file.
bool writeStreamCover(const QString &song, const QString &cover)
{
    QByteArray jpeg;
    return SongFileReading::coverFromVideoStream(song, &jpeg) && save_cache_file_atomically(cover, jpeg);
}

FramePtr redFrame(AVPixelFormat format, int width, int height)
{
    FramePtr rgb(av_frame_alloc());
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = width;
    rgb->height = height;
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        return {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t *pixel = rgb->data[0] + y * rgb->linesize[0] + 3 * x;
            pixel[0] = 255;
            pixel[1] = 0;
            pixel[2] = 0;
        }
    }
    FramePtr out(av_frame_alloc());
    out->format = format;
    out->width = width;
    out->height = height;
    if (av_frame_get_buffer(out.get(), 0) < 0)
        return {};
    SwsContext *scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    sws_scale(scaler, rgb->data, rgb->linesize, 0, height, out->data, out->linesize);
    sws_freeContext(scaler);
    return out;
}

} // namespace

class TestAudioFileParseWork : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

    bool make(const AudioFixture &fixture, const QString &name)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        return fixture.writeTo(path(name));
    }

    // A song of the tags row's "key=value" pairs, "%LRC%" standing for `lrc`.
    static AudioFixture taggedSong(AudioFixture::Format format, const QStringList &tags, const QString &lrc)
    {
        AudioFixture fixture(format);
        for (const QString &pair : tags) {
            const int equals = pair.indexOf('=');
            fixture.tag(pair.left(equals), pair.mid(equals + 1).replace("%LRC%", lrc));
        }
        return fixture;
    }

    static AudioFixture coverSong(AudioFixture::Format format, const QByteArray &attached,
                                  const QString &videoPixelFormat)
    {
        AudioFixture fixture(format);
        fixture.tag("title", "T");
        if (!attached.isEmpty())
            fixture.attachedCover(attached);
        else
            fixture.videoStream(videoPixelFormat, QSize(32, 24));
        return fixture;
    }

    static AudioFixture songWithLargeCover(AudioFixture::Format format)
    {
        return AudioFixture(format).tag("title", "T").attachedCover(LargePng::bytes());
    }

    static AudioFixture songWithLargeFrames()
    {
        return AudioFixture(AudioFixture::M4a).seconds(0.25).videoStream("yuvj420p", QSize(8000, 8000));
    }

    static AudioFixture songWithFrame(const QByteArray &frame)
    {
        return AudioFixture(AudioFixture::M4a).seconds(0.5).videoFrame(frame);
    }

private slots:
    // The songs that cost ffmpeg most (pictures of thousands of pixels a
    // side) are made side by side before the first test; the rows of a
    // table make theirs in its _data function the same way.
    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(AudioFixture::prepare({songWithLargeFrames(), songWithLargeCover(AudioFixture::Mp3),
                                       songWithLargeCover(AudioFixture::Flac),
                                       songWithLargeCover(AudioFixture::M4a)}));
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    // Folder A holds b.MP3, a.flac, c.ogg and z/d.wma; plain files are taken
    // as given, files of folders by absolute path, a folder's own files first.
    void scan_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QList<int>>("counts");

        QTest::newRow("folder, recursive")
            << QStringList{"A"} << true << QStringList{"A/a.flac", "A/b.MP3", "A/z/d.wma"}
            << QList<int>{1, 2, 3, 3};
        QTest::newRow("folder, not recursive")
            << QStringList{"A"} << false << QStringList{"A/a.flac", "A/b.MP3"} << QList<int>{1, 2, 2};
        QTest::newRow("two single files")
            << QStringList{"A/b.MP3", "A/z/d.wma"} << false << QStringList{"A/b.MP3", "A/z/d.wma"}
            << QList<int>{1, 2, 2};
        QTest::newRow("missing path and a file of another type skipped")
            << QStringList{"nothing.mp3", "A/c.ogg", "A/a.flac"} << false << QStringList{"A/a.flac"}
            << QList<int>{1, 1};
        QTest::newRow("a file given twice is read twice")
            << QStringList{"A/a.flac", "A"} << false
            << QStringList{"A/a.flac", "A/a.flac", "A/b.MP3"} << QList<int>{1, 2, 3, 3};
        QVERIFY(AudioFixture::prepare({AudioFixture(AudioFixture::Mp3), AudioFixture(AudioFixture::Flac),
                                       AudioFixture(AudioFixture::Wma)}));
    }
    void scan()
    {
        QFETCH(QStringList, inputs);
        QFETCH(bool, recursive);
        QFETCH(QStringList, found);
        QFETCH(QList<int>, counts);

        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "A/b.MP3"));
        QVERIFY(make(AudioFixture(AudioFixture::Flac), "A/a.flac"));
        QVERIFY(make(AudioFixture(AudioFixture::Wma), "A/z/d.wma"));
        QVERIFY(writeText(path("A/c.ogg"), "not read"));

        QStringList absolute;
        for (const QString &input : inputs)
            absolute << path(input);
        Import import;
        QVERIFY(runImport(import, absolute, recursive));
        QCOMPARE(import.finished, 1);
        QCOMPARE(import.stopped, 0);
        QCOMPARE(import.counts, counts);
        QStringList expected;
        for (const QString &name : found)
            expected << path(name);
        QCOMPARE(import.paths(), expected);
        for (int i = 0; i < int(import.records.size()); ++i)
            QCOMPARE(import.records[size_t(i)]->order, i + 1);
    }

    void findAudioFilesOfNothing()
    {
        AudioFileParseWork worker;
        QSignalSpy counts(&worker, &AudioFileParseWork::sFileAllCount);
        QCOMPARE(worker.findAudioFiles(QString(), true), QStringList());
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable("Directory does not exist: \"" + path("gone") + "\""));
        QCOMPARE(worker.findAudioFiles(path("gone"), true), QStringList());
        QCOMPARE(counts.count(), 0);
    }

    // A write killed midway leaves a working copy as large as the song
    // beside it; importing the folder (or a song of it) removes the ones
    // no running write holds, and never takes one for a song.
    void staleWorkingFilesGoAtImport()
    {
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "A/a.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "A/.songvane-Ab12Cd.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Flac), "A/sub/b.flac"));
        QVERIFY(make(AudioFixture(AudioFixture::Flac), "A/sub/.songvane-x9Y8z7.flac"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "B/c.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "B/.songvane-QQQQQQ.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "C/d.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "C/.songvane-Unseen.mp3")); // a folder not imported
        WorkingFile running(path("A/a.mp3"));
        QString error;
        QVERIFY2(running.create(0600, &error), qPrintable(error));

        Import import;
        QVERIFY(runImport(import, {path("A"), path("B/c.mp3")}, true));
        QCOMPARE(import.finished, 1);
        QCOMPARE(import.paths(), (QStringList{path("A/a.mp3"), path("A/sub/b.flac"), path("B/c.mp3")}));
        const auto hidden = [this](const QString &folder) {
            return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden);
        };
        QCOMPARE(hidden("A"), (QStringList{QFileInfo(running.fileName()).fileName(), QStringLiteral("a.mp3")}));
        QCOMPARE(hidden("A/sub"), QStringList{QStringLiteral("b.flac")});
        QCOMPARE(hidden("B"), QStringList{QStringLiteral("c.mp3")});
        QCOMPARE(hidden("C").size(), 2);
    }

    // Linked folders are followed, but each real folder is read once: a link
    // to an ancestor ends instead of recursing until the stack gives out.
    void scanFollowsLinksOnce()
    {
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "A/x.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "A/sub/y.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "B/w.mp3"));
        QVERIFY(QFile::link(path("A"), path("A/sub/up")));
        QVERIFY(QFile::link(path("A/sub"), path("A/again")));
        QVERIFY(QFile::link(path("B"), path("A/toB")));

        Import import;
        QVERIFY(runImport(import, {path("A")}, true));
        QCOMPARE(import.finished, 1);
        QCOMPARE(import.paths(),
                 (QStringList{path("A/x.mp3"), path("A/again/y.mp3"), path("A/toB/w.mp3")}));
        QCOMPARE(import.counts, (QList<int>{1, 2, 3, 3}));
    }

    void tags_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("tags");    // key=value
        QTest::addColumn<QStringList>("expected"); // as rowFields() gives them

        // The rows' songs that name no lyric file (its path is the row's
        // own) are made at once, at the end.
        QList<AudioFixture> songs;
        const auto tagged = [&songs](AudioFixture::Format format, const QStringList &tags) {
            if (!tags.join(QString()).contains("%LRC%"))
                songs << taggedSong(format, tags, QString());
            return tags;
        };
        const QList<AudioFixture::Format> formats{AudioFixture::Mp3, AudioFixture::M4a,
                                                  AudioFixture::Flac, AudioFixture::Wma};
        for (AudioFixture::Format format : formats) {
            const QString suffix = AudioFixture::suffix(format);
            const QString row = suffix + ": ";
            const QString name = "song." + suffix;
            QTest::newRow(qPrintable(row + "all tags"))
                << format << name
                << tagged(format, QStringList{"title=Sóng Title", "artist=Ärtist", "album=Album Ü", "genre=Rock",
                                              "date=2019", "track=7/12"})
                << QStringList{"title=Sóng Title", "artist=Ärtist", "album=Album Ü", "genre=Rock",
                               "date=2019", "trackMin=7", "trackMax=12", "lyricsPath=",
                               "titleFromTag=1"};
            QTest::newRow(qPrintable(row + "track alone"))
                << format << name << tagged(format, QStringList{"title=T", "track=7"})
                << QStringList{"title=T", "artist=", "album=", "genre=", "date=", "trackMin=7",
                               "trackMax=", "lyricsPath=", "titleFromTag=1"};
            // An M4A track atom holds a number and a total; a number of 0
            // reads back as no track at all.
            QTest::newRow(qPrintable(row + "total alone"))
                << format << name << tagged(format, QStringList{"title=T", "track=/12"})
                << QStringList{"title=T", "artist=", "album=", "genre=", "date=", "trackMin=",
                               format == AudioFixture::M4a ? "trackMax=" : "trackMax=12",
                               "lyricsPath=", "titleFromTag=1"};
            for (const char *key : {"PATH", "Path", "path"}) {
                QTest::newRow(qPrintable(row + "lyrics path under " + key))
                    << format << name << QStringList{"title=T", QString(key) + "=%LRC%"}
                    << QStringList{"title=T", "artist=", "album=", "genre=", "date=", "trackMin=",
                                   "trackMax=", "lyricsPath=%LRC%", "titleFromTag=1"};
            }
            QTest::newRow(qPrintable(row + "title from the file name"))
                << format << "My.Song." + capitalised(suffix) << tagged(format, QStringList{"artist=A"})
                << QStringList{"title=My.Song", "artist=A", "album=", "genre=", "date=",
                               "trackMin=", "trackMax=", "lyricsPath=", "titleFromTag=0"};
        }
        QVERIFY(AudioFixture::prepare(songs));
    }
    void tags()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QString, fileName);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, expected);

        const QString lrc = path("lyrics of song.txt");
        QVERIFY(writeText(lrc, "Plain words\n"));
        QVERIFY(make(taggedSong(format, tags, lrc), fileName));
        expected.replaceInStrings("%LRC%", lrc);

        Import import;
        QVERIFY(runImport(import, {path(fileName)}, false));
        QCOMPARE(int(import.records.size()), 1);
        const ID3Info &record = *import.records.front();
        QCOMPARE(rowFields(record), expected);
        QCOMPARE(record.path, path(fileName));
        QCOMPARE(record.order, 1);
        QCOMPARE(record.duration, QStringLiteral("00:00:01"));
        QCOMPARE(record.state, record.lyricsPath.isEmpty() ? StateMissing : StateHandled);

        const QJsonObject imported = QJsonDocument::fromJson(record.importedTags.toUtf8()).object();
        QCOMPARE(imported.keys(), (QStringList{"album", "artist", "date", "genre", "localCover",
                                               "title", "trackMax", "trackMin"}));
        QCOMPARE(imported.value("title").toString(), record.title);
        QCOMPARE(imported.value("trackMax").toString(), record.trackMax);
        QCOMPARE(imported.value("localCover").toString(), record.localCover);
    }

    // The lyric file that "PATH" names, read as UTF-8 (or as its byte-order
    // mark says) even when the locale's encoding is another.
    void lyricFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content"); // no file when null
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<bool>("kept");

        const QString lrc = QString::fromUtf8("[00:01.00]Grüße\n[00:02.50]naïve café\n");
        QTest::newRow("lrc with stamps")
            << "a.lrc" << lrc.toUtf8() << QString::fromUtf8("Grüße\nnaïve café") << lrc << "" << true;
        QTest::newRow("lrc with a UTF-8 mark")
            << "a.LRC" << QByteArray("\xEF\xBB\xBF") + lrc.toUtf8()
            << QString::fromUtf8("Grüße\nnaïve café") << lrc << "" << true;
        QByteArray utf16("\xFF\xFE");
        for (QChar c : lrc)
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("lrc in UTF-16 with its mark")
            << "a.lrc" << utf16 << QString::fromUtf8("Grüße\nnaïve café") << lrc << "" << true;
        QTest::newRow("three-digit fraction and padding")
            << "b.lrc" << QByteArray("  [01:02.345]x [1:02]y\n") << "x [1:02]y"
            << "  [01:02.345]x [1:02]y\n" << "" << true;
        QTest::newRow("txt without stamps")
            << "a.txt" << QByteArray("Just words") << "Just words" << "" << "" << true;
        QTest::newRow("txt with surrounding blanks keeps the raw text")
            << "a.TXT" << QByteArray("\nJust words\n") << "Just words" << "\nJust words\n" << ""
            << true;
        QTest::newRow("windows line ends")
            << "a.lrc" << QByteArray("[00:01.00]a\r\n[00:02.00]b\r\n") << "a\nb"
            << "[00:01.00]a\n[00:02.00]b\n" << "" << true;
        const QString srt = QString::fromUtf8("1\n00:00:01,000 --> 00:00:02,000\nÉté\n\n");
        QTest::newRow("srt") << "a.srt" << srt.toUtf8() << "" << "" << srt << true;
        QTest::newRow("missing") << "gone.lrc" << QByteArray() << "" << "" << "" << false;
    }
    void lyricFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, plain);
        QFETCH(QString, synced);
        QFETCH(QString, srt);
        QFETCH(bool, kept);

        const QString lyrics = path(fileName);
        if (!content.isNull())
            QVERIFY(writeText(lyrics, content));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "T").tag("PATH", lyrics), "s.mp3"));

        QTextCodec *locale = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        Import import;
        const bool ended = runImport(import, {path("s.mp3")}, false);
        QTextCodec::setCodecForLocale(locale);
        QVERIFY(ended);
        QCOMPARE(int(import.records.size()), 1);
        const ID3Info &record = *import.records.front();
        QCOMPARE(record.plainLyrics, plain);
        QCOMPARE(record.syncedLyrics, synced);
        QCOMPARE(record.srtLyrics, srt);
        QCOMPARE(record.lyricsPath, kept ? lyrics : QString());
        QCOMPARE(record.state, kept ? StateHandled : StateMissing);
    }

    // What the "PATH" tag names is read only when it is a regular file
    // (links followed) named as a lyric file, of at most 1 MiB; anything else
    // counts as no lyric file: the record is missing its lyrics.
    void lyricFileNamedByTheTag_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("1 MiB") << "1 MiB" << true;
        QTest::newRow("one byte more") << "1 MiB + 1" << false;
        QTest::newRow("50 MiB") << "50 MiB" << false;
        QTest::newRow("a link to a lyric file") << "link" << true;
        QTest::newRow("a link to a file of another name") << "link elsewhere" << false;
        QTest::newRow("another suffix") << "cfg" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a pipe") << "fifo" << false;
        QTest::newRow("a device") << "device" << false;
        QTest::newRow("a link to a device") << "device link" << false;
    }

    void lyricFileNamedByTheTag()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        const QByteArray line("[00:01.00]la la la la la la la la la la la la la la\n"); // 52 bytes
        QByteArray content = line.repeated((1 << 20) / line.size());
        content += QByteArray((1 << 20) - content.size() - 1, 'x') + '\n'; // exactly 1 MiB
        QString named = path(QStringLiteral("song.lrc"));
        if (kind == QLatin1String("1 MiB") || kind == QLatin1String("link")) {
            QVERIFY(writeText(path(QStringLiteral("real.lrc")), content));
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(path(QStringLiteral("real.lrc")), named));
            else
                named = path(QStringLiteral("real.lrc"));
        } else if (kind == QLatin1String("1 MiB + 1")) {
            QVERIFY(writeText(named, content + 'y'));
        } else if (kind == QLatin1String("50 MiB")) {
            QVERIFY(writeText(named, content.repeated(50)));
        } else if (kind == QLatin1String("link elsewhere")) {
            QVERIFY(writeText(path(QStringLiteral("private.key")), "secret"));
            QVERIFY(QFile::link(path(QStringLiteral("private.key")), named));
        } else if (kind == QLatin1String("cfg")) {
            named = path(QStringLiteral("settings.cfg"));
            QVERIFY(writeText(named, "secret=1"));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(named));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(named).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            named = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("device link")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), named));
        }
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "T").tag("PATH", named), "s.mp3"));

        Import import;
        bool ended = false;
        const QStringList warnings =
            warningsDuring([&] { ended = runImportOrUnblock(import, {path("s.mp3")}, named); });

        QVERIFY(ended);
        QCOMPARE(import.finished, 1);
        QCOMPARE(int(import.records.size()), 1);
        const ID3Info &record = *import.records.front();
        QCOMPARE(record.lyricsPath, read ? named : QString());
        QCOMPARE(record.state, read ? StateHandled : StateMissing);
        QCOMPARE(record.syncedLyrics.toUtf8(), read ? content : QByteArray());
        QVERIFY(record.plainLyrics.isEmpty() != read);
        if (kind.contains(QLatin1String("MiB")) && !read)
            QVERIFY2(warnings.filter(QStringLiteral("larger than 1 MiB")).size() == 1,
                     qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // A tag naming a pipe never holds the import up: it reads on, and a
    // stop ends it at once.
    void pipesNeverBlockTheImport()
    {
        const QString fifo = path(QStringLiteral("pipe.lrc"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("F/%1.mp3").arg(i);
            QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "T").tag("PATH", fifo), name));
            files << path(name);
        }
        Import import;
        ImportRun run(import, {path("F")}, false, [](AudioFileParseWork *worker) {
            QObject::connect(worker, &AudioFileParseWork::sFileAllCount, worker,
                             [worker](int count) {
                                 if (count == 6)
                                     worker->stop();
                             },
                             Qt::DirectConnection);
        });
        const bool ended = QTest::qWaitFor([&run] { return run.ended(); }, 60000);
        if (!ended)
            unblockPipe(fifo);
        QVERIFY(ended);
        QCOMPARE(import.stopped + import.finished, 1);
    }

    // A playlist or a concat script under a song's name names other files:
    // the import opens none of them, keeps no record of it, and goes on.
    void playlistsInDisguise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::newRow("HLS as .mp3") << "list.mp3" << "hls";
        QTest::newRow("HLS as .flac") << "list.flac" << "hls";
        QTest::newRow("concat as .m4a") << "list.m4a" << "ffconcat version 1.0\nfile segment.ts\n";
    }

    void playlistsInDisguise()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QVERIFY(QDir().mkpath(path("F")));
        const TestSupport::FifoProbe segment(path("F"), QStringLiteral("segment.ts"));
        QVERIFY(segment.made());
        const QByteArray bytes = content == QLatin1String("hls") ? hlsPlaylist({segment.path()}) : content.toUtf8();
        QVERIFY(writeText(path("F/" + name), bytes));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Good"), "F/good.mp3"));

        Import import;
        QVERIFY(runImport(import, {path("F")}, false));
        QCOMPARE(import.finished, 1);
        QCOMPARE(import.paths(), QStringList{path("F/good.mp3")});
        QVERIFY(!AudioFileParseWork::isSongFile(path("F/" + name)));
        QVERIFY(AudioFileParseWork::isSongFile(path("F/good.mp3")));
        QVERIFY(!segment.opened());
    }

    // An attached picture is copied byte for byte, whatever its format; a
    // plain video stream gives a JPEG of its first frame, whatever the
    // frame's pixel format.
    void cover_data()
    {
        QTest::addColumn<AudioFixture::Format>("format");
        QTest::addColumn<QByteArray>("attached");
        QTest::addColumn<QString>("videoPixelFormat");

        const QByteArray jpeg = AudioFixture::picture("JPEG", QSize(40, 30), Qt::blue);
        const QByteArray png = AudioFixture::picture("PNG", QSize(20, 20), Qt::green);
        QTest::newRow("mp3 attached jpeg") << AudioFixture::Mp3 << jpeg << "";
        QTest::newRow("mp3 attached png") << AudioFixture::Mp3 << png << "";
        QTest::newRow("m4a attached jpeg") << AudioFixture::M4a << jpeg << "";
        QTest::newRow("flac attached jpeg") << AudioFixture::Flac << jpeg << "";
        QTest::newRow("wma attached png") << AudioFixture::Wma << png << "";
        QTest::newRow("m4a video yuvj420p") << AudioFixture::M4a << QByteArray() << "yuvj420p";
        QTest::newRow("m4a video yuvj444p") << AudioFixture::M4a << QByteArray() << "yuvj444p";
        QTest::newRow("m4a video rgb24") << AudioFixture::M4a << QByteArray() << "rgb24";
        QTest::newRow("m4a video rgb48be") << AudioFixture::M4a << QByteArray() << "rgb48be";
        QTest::newRow("wma video yuv422p") << AudioFixture::Wma << QByteArray() << "yuv422p";
        QTest::newRow("wma video yuv444p") << AudioFixture::Wma << QByteArray() << "yuv444p";
        QTest::newRow("wma video yuv420p10le") << AudioFixture::Wma << QByteArray() << "yuv420p10le";
        QTest::newRow("wma video gray") << AudioFixture::Wma << QByteArray() << "gray";
        QTest::newRow("wma video rgba") << AudioFixture::Wma << QByteArray() << "rgba";
        QVERIFY(AudioFixture::prepare(
            {coverSong(AudioFixture::Mp3, jpeg, {}), coverSong(AudioFixture::Mp3, png, {}),
             coverSong(AudioFixture::M4a, jpeg, {}), coverSong(AudioFixture::Flac, jpeg, {}),
             coverSong(AudioFixture::Wma, png, {}), coverSong(AudioFixture::M4a, {}, "yuvj420p"),
             coverSong(AudioFixture::M4a, {}, "yuvj444p"), coverSong(AudioFixture::M4a, {}, "rgb24"),
             coverSong(AudioFixture::M4a, {}, "rgb48be"), coverSong(AudioFixture::Wma, {}, "yuv422p"),
             coverSong(AudioFixture::Wma, {}, "yuv444p"), coverSong(AudioFixture::Wma, {}, "yuv420p10le"),
             coverSong(AudioFixture::Wma, {}, "gray"), coverSong(AudioFixture::Wma, {}, "rgba")}));
    }
    void cover()
    {
        QFETCH(AudioFixture::Format, format);
        QFETCH(QByteArray, attached);
        QFETCH(QString, videoPixelFormat);

        const QString file = path("cover test." + AudioFixture::suffix(format));
        QVERIFY(make(coverSong(format, attached, videoPixelFormat), QFileInfo(file).fileName()));

        Import import;
        QVERIFY(runImport(import, {file}, false));
        QCOMPARE(int(import.records.size()), 1);
        const ID3Info &record = *import.records.front();
        const QString cover = id3::url_snapshot_path(file);
        QCOMPARE(record.localCover, cover);
        QFile saved(cover);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        if (!attached.isEmpty()) {
            QCOMPARE(bytes, attached);
        } else {
            QVERIFY(bytes.startsWith("\xFF\xD8"));
            const QImage image = QImage::fromData(bytes, "JPEG");
            QCOMPARE(image.size(), QSize(32, 24));
        }
        QCOMPARE(QJsonDocument::fromJson(record.importedTags.toUtf8()).object().value("localCover")
                     .toString(),
                 cover);
    }

    void noCover()
    {
        QVERIFY(make(AudioFixture(AudioFixture::Flac).tag("title", "T"), "plain.flac"));
        Import import;
        QVERIFY(runImport(import, {path("plain.flac")}, false));
        QCOMPARE(int(import.records.size()), 1);
        QVERIFY(import.records.front()->localCover.isEmpty());
        QVERIFY(!QFileInfo::exists(id3::url_snapshot_path(path("plain.flac"))));
    }

    // Every layout a decoder may hand over becomes a JPEG in the right
    // colours: limited-range YUV is stretched, full-range kept.
    void saveFrameAsJpeg_data()
    {
        QTest::addColumn<int>("pixelFormat");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("colour");

        QTest::newRow("yuv420p") << int(AV_PIX_FMT_YUV420P) << QSize(32, 24) << true;
        QTest::newRow("yuvj420p") << int(AV_PIX_FMT_YUVJ420P) << QSize(32, 24) << true;
        QTest::newRow("yuv420p odd size") << int(AV_PIX_FMT_YUV420P) << QSize(33, 17) << true;
        QTest::newRow("yuv422p") << int(AV_PIX_FMT_YUV422P) << QSize(32, 24) << true;
        QTest::newRow("yuvj422p") << int(AV_PIX_FMT_YUVJ422P) << QSize(32, 24) << true;
        QTest::newRow("yuv444p") << int(AV_PIX_FMT_YUV444P) << QSize(32, 24) << true;
        QTest::newRow("yuvj444p") << int(AV_PIX_FMT_YUVJ444P) << QSize(32, 24) << true;
        QTest::newRow("yuv420p10le") << int(AV_PIX_FMT_YUV420P10LE) << QSize(32, 24) << true;
        QTest::newRow("nv12") << int(AV_PIX_FMT_NV12) << QSize(32, 24) << true;
        QTest::newRow("rgb24") << int(AV_PIX_FMT_RGB24) << QSize(32, 24) << true;
        QTest::newRow("bgra") << int(AV_PIX_FMT_BGRA) << QSize(32, 24) << true;
        QTest::newRow("gray") << int(AV_PIX_FMT_GRAY8) << QSize(32, 24) << false;
        QTest::newRow("one pixel") << int(AV_PIX_FMT_RGB24) << QSize(1, 1) << false;
    }
    void saveFrameAsJpeg()
    {
        QFETCH(int, pixelFormat);
        QFETCH(QSize, size);
        QFETCH(bool, colour);

        const FramePtr frame = redFrame(AVPixelFormat(pixelFormat), size.width(), size.height());
        QVERIFY(frame);
        const QString jpeg = path("frame.jpg");
        QVERIFY(writeFrameAsJpeg(frame.get(), jpeg));
        const QImage image(jpeg, "JPEG");
        QCOMPARE(image.size(), size);
        if (colour) {
            const QColor pixel = image.pixelColor(size.width() / 2, size.height() / 2);
            QVERIFY2(pixel.red() >= 240 && pixel.green() <= 15 && pixel.blue() <= 15,
                     qPrintable(pixel.name()));
        }
    }

    // A failure says so and leaves no file behind.
    void saveFrameAsJpegFails()
    {
        const QString jpeg = path("frame.jpg");
        QVERIFY(!writeFrameAsJpeg(nullptr, jpeg));

        FramePtr empty(av_frame_alloc());
        QVERIFY(!writeFrameAsJpeg(empty.get(), jpeg));

        FramePtr hardware(av_frame_alloc());
        hardware->format = AV_PIX_FMT_VAAPI;
        hardware->width = 16;
        hardware->height = 16;
        QVERIFY(!writeFrameAsJpeg(hardware.get(), jpeg));
        QVERIFY(!QFileInfo::exists(jpeg));

        const FramePtr frame = redFrame(AV_PIX_FMT_YUV420P, 16, 16);
        QVERIFY(!writeFrameAsJpeg(frame.get(), path("no folder/frame.jpg")));
        QVERIFY(!QFileInfo::exists(path("no folder")));
    }

    // A video stream whose frames state 8000 x 8000 pixels (96 MB once
    // decoded) gives no cover: its frame is refused before it is decoded,
    // and the peak memory stays where it was.
    void largeVideoFrameIsNoCover()
    {
        if (!PeakMemory::canMeasure())
            QSKIP("this system does not let a process reset its peak memory");
        QVERIFY(make(songWithLargeFrames(), "large frame.m4a"));
        QString cover = path("large frame.jpg");
        PeakMemory peak;
        peak.start();
        QVERIFY(!writeStreamCover(path("large frame.m4a"), cover));
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));
        QVERIFY(!QFileInfo::exists(cover));
    }

    // A song whose own cover is a PNG stating 12000 x 12000 pixels (549 MB
    // once decoded): reading the song's streams decodes no such picture, on
    // import nor when a cover is looked for in its video stream. The song is
    // imported with its tags all the same.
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
        const QString name = "large cover." + AudioFixture::suffix(format);
        QVERIFY(make(songWithLargeCover(format), name));

        PeakMemory peak;
        peak.start();
        Import import;
        QVERIFY(runImport(import, {path(name)}, false));
        QString cover = path("large cover.jpg");
        QVERIFY(!writeStreamCover(path(name), cover));
        QVERIFY2(peak.growthBytes() < 64 * 1024 * 1024, qPrintable(QString::number(peak.growthBytes() >> 20)));

        QCOMPARE(int(import.records.size()), 1);
        QCOMPARE(import.records.front()->title, QStringLiteral("T"));
        QVERIFY(!QFileInfo::exists(cover));
    }

    // An M4A whose movie is compressed (a cmov box, which FFmpeg inflates
    // whole at the size it states): in front of the audio, or behind it
    // stating 256 MiB of zeros behind the movie. The import never inflates
    // it: no record, a log line naming the file and why, the peak memory
    // where it was; the same song uncompressed, and a song beside it, are
    // imported.
    void compressedMovieIsRefused_data()
    {
        QTest::addColumn<bool>("movieInFront");
        QTest::addColumn<qint64>("zeros");
        QTest::newRow("movie in front of the audio") << true << qint64(0);
        QTest::newRow("movie behind the audio, stating 256 MiB") << false << (qint64(256) << 20);
    }

    void compressedMovieIsRefused()
    {
        QFETCH(bool, movieInFront);
        QFETCH(qint64, zeros);
        QVERIFY(make(AudioFixture(AudioFixture::M4a).seconds(3).tag("title", "Packed"), "made.m4a"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Beside"), "F/beside.mp3"));
        const QString plain = path("F/plain.m4a");
        if (movieInFront)
            QVERIFY(CompressedMovie::withMovieInFront(path("made.m4a"), plain));
        else
            QVERIFY(QFile::copy(path("made.m4a"), plain));
        QFile made(plain);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray packed = CompressedMovie::fromMp4(made.readAll(), zeros);
        QVERIFY(!packed.isEmpty());
        QVERIFY(writeText(path("F/packed.m4a"), packed));

        Import import;
        const WatchedImport watched = importWatched(import, path("F"));
        QVERIFY(watched.ended);
        if (PeakMemory::canMeasure())
            QVERIFY2(watched.growth < 150 * 1024 * 1024, qPrintable(QString::number(watched.growth >> 20)));
        const QStringList &warnings = watched.warnings;
        QCOMPARE(import.paths(), (QStringList{path("F/beside.mp3"), plain}));
        const QStringList refusals = warnings.filter(QStringLiteral("compressed"));
        QVERIFY2(refusals.size() == 1 && refusals.first().contains(path("F/packed.m4a")),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Songs whose headers make libavformat spend memory and time on what
    // they state, not on what they hold: read in a reader process, which
    // ends at its limits. The application's own memory stays where it was,
    // the song is refused with a log line naming it, and the next song of
    // the folder is imported.
    void statedWorkEndsInTheReader_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("fragment runs stating 16,777,216 samples") << "runs";
        QTest::newRow("sample tables stating 60,000,000 samples") << "tables";
        QTest::newRow("16 compressed text frames of 128 MiB") << "frames";
    }

    void statedWorkEndsInTheReader()
    {
        QFETCH(QString, shape);
        const QString song = path(QStringLiteral("F/a stated.") + (shape == "frames" ? "mp3" : "m4a"));
        QDir().mkpath(path("F"));
        if (shape == "runs")
            QVERIFY(HostileSongs::writeStatedFragmentRuns(song, 16777216));
        else if (shape == "tables")
            QVERIFY(HostileSongs::writeStatedSamples(song, 60000000));
        else
            QVERIFY(HostileSongs::writeCompressedTextFrames(song, 16, 128u << 20));
        QVERIFY(QFileInfo(song).size() < 4 << 20);
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Next"), "F/next.mp3"));

        Import import;
        const WatchedImport watched = importWatched(import, path("F"));
        QVERIFY(watched.ended);
        if (PeakMemory::canMeasure())
            QVERIFY2(watched.growth < 64 * 1024 * 1024, qPrintable(QString::number(watched.growth >> 20)));
        const QStringList &warnings = watched.warnings;
        QCOMPARE(import.paths(), QStringList{path("F/next.mp3")});
        QCOMPARE(import.records.front()->title, QStringLiteral("Next"));
        const QStringList refusals = warnings.filter(song);
        QVERIFY2(refusals.size() == 1 && refusals.first().contains(QLatin1String("cannot be read")),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // A video stream of one frame made to cost its decoder far more than its
    // bytes: a Motion JPEG frame with 10,000 extra scans of a few dozen bytes
    // (each one more pass over every block), refused before anything decodes
    // it; a PNG frame with ten zTXt chunks of 36 MB of text, whose cover is
    // cut without the text being inflated. Either costs no more work than
    // the ordinary frame of the same size, whose cover is written: a JPEG
    // frame as it is, a PNG one as a JPEG.
    void hostileVideoFrameCostsNoMore_data()
    {
        QTest::addColumn<QByteArray>("ordinary");
        QTest::addColumn<QByteArray>("hostile");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QSize>("size");
        const QSize large(1024, 1024);
        const QByteArray jpeg = HostilePictures::progressiveJpeg(large);
        const QByteArray scans = HostilePictures::jpegWithScans(jpeg, 10000);
        QTest::newRow("JPEG, 10,000 extra scans") << jpeg << scans << false << large;
        const QSize small(64, 64);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(HostilePictures::detailed(small).save(&buffer, "PNG"));
        const QByteArray pngWithText = HostilePictures::pngWithText(png, 10, 36 << 20);
        QTest::newRow("PNG, 10 zTXt of 36 MB") << png << pngWithText << true << small;
        QVERIFY(AudioFixture::prepare({songWithFrame(jpeg), songWithFrame(scans), songWithFrame(png),
                                       songWithFrame(pngWithText)}));
    }

    void hostileVideoFrameCostsNoMore()
    {
        QFETCH(QByteArray, ordinary);
        QFETCH(QByteArray, hostile);
        QFETCH(bool, taken);
        QFETCH(QSize, size);
        QVERIFY(make(songWithFrame(ordinary), "ordinary.mp4"));
        QVERIFY(make(songWithFrame(hostile), "hostile.mp4"));

        // The better of three runs of each.
        double ordinaryMs = 1e9;
        double hostileMs = 1e9;
        for (int run = 0; run < 3; ++run) {
            for (const bool isHostile : {false, true}) {
                QString cover = path(isHostile ? "hostile cover.jpg" : "ordinary cover.jpg");
                const QString song = path(isHostile ? "hostile.mp4" : "ordinary.mp4");
                const double start = threadCpuMs();
                QCOMPARE(writeStreamCover(song, cover), !isHostile || taken);
                double &best = isHostile ? hostileMs : ordinaryMs;
                best = qMin(best, threadCpuMs() - start);
            }
        }
        qInfo("cover of a %d x %d frame: ordinary %.1f ms, hostile %.1f ms of CPU", size.width(), size.height(),
              ordinaryMs, hostileMs);
        QVERIFY2(hostileMs <= 5 * ordinaryMs + 20,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(hostileMs).arg(ordinaryMs)));

        for (const bool isHostile : {false, true}) {
            QFile saved(path(isHostile ? "hostile cover.jpg" : "ordinary cover.jpg"));
            if (isHostile && !taken) {
                QVERIFY(!saved.exists());
                continue;
            }
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray bytes = saved.readAll();
            QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
            QCOMPARE(QImage::fromData(bytes, "JPEG").size(), size);
            if (ordinary.startsWith("\xFF\xD8"))
                QCOMPARE(bytes, isHostile ? hostile : ordinary);
        }
    }

    void getCoverByStreamTrackWithoutVideo()
    {
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "a.mp3"));
        QString cover = path("c.jpg");
        QVERIFY(!writeStreamCover(path("a.mp3"), cover));
        QVERIFY(!writeStreamCover(path("missing.mp3"), cover));
        QVERIFY(!QFileInfo::exists(cover));
    }

    // A stop during the scan ends it after the entry at hand: no total, no
    // sFinish, one sStopped.
    void stopDuringScan()
    {
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "a.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "b.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "F/c.mp3"));
        Import import;
        QVERIFY(runImport(import, {path("a.mp3"), path("b.mp3"), path("F")}, true,
                          [](AudioFileParseWork *worker) {
                              QObject::connect(worker, &AudioFileParseWork::sFileAllCount, worker,
                                               [worker] { worker->stop(); }, Qt::DirectConnection);
                          }));
        QCOMPARE(import.counts, QList<int>{1});
        QCOMPARE(import.stopped, 1);
        QCOMPARE(import.finished, 0);
        QVERIFY(import.records.empty());
    }

    // A stop during the read keeps what was delivered and reads no further.
    void stopDuringRead()
    {
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
            QVERIFY(make(AudioFixture(AudioFixture::Mp3), QString("F/") + name));
        Import import;
        QVERIFY(runImport(import, {path("F")}, false, [](AudioFileParseWork *worker) {
            QObject::connect(worker, &AudioFileParseWork::sFileAdded, worker,
                             [worker] { worker->stop(); }, Qt::DirectConnection);
        }));
        QCOMPARE(import.counts, (QList<int>{1, 2, 3, 4, 4}));
        QCOMPARE(import.paths(), QStringList{path("F/a.mp3")});
        QCOMPARE(import.stopped, 1);
        QCOMPARE(import.finished, 0);
    }

    // The songs are read several at a time, and the records come in the
    // folder's order all the same: a song answered after those behind it;
    // songs whose reader crashes or passes its deadline in the middle (no
    // record, their order numbers unused); a stop while later songs are
    // read (no record after it; the requests in flight end with their
    // readers, whatever their deadlines). Every reader started is reaped
    // once the pool lets its idle ones go.
    void readsAheadInOrder_data()
    {
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<double>("wallSeconds");
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<QStringList>("records"); // name and order
        QTest::newRow("a song answered after those behind it")
            << QStringList{"a late", "b", "c", "d", "e"} << 120.0 << ""
            << QStringList{"a late 1", "b 2", "c 3", "d 4", "e 5"};
        QTest::newRow("a crash and a deadline in the middle")
            << QStringList{"a", "b crash", "c hang", "d", "e", "f"} << 5.0 << ""
            << QStringList{"a 1", "d 4", "e 5", "f 6"};
        QTest::newRow("stop while later songs are read")
            << QStringList{"a", "b", "c hang", "d hang", "e", "f"} << 3600.0 << "b"
            << QStringList{"a 1", "b 2"};
    }

    void readsAheadInOrder()
    {
        QFETCH(QStringList, songs);
        QFETCH(double, wallSeconds);
        QFETCH(QString, stopAt);
        QFETCH(QStringList, records);
        // The fake reader reads names, not bytes.
        QVERIFY(QDir().mkpath(path("F")));
        QVERIFY(QDir().mkpath(path("F.marks")));
        for (const QString &song : songs)
            QVERIFY(writeText(path("F/" + song + ".mp3"), "a song"));

        // The deadline is the wall's: a hanging reader uses no CPU time.
        reader::Limits limits;
        limits.cpuSecondsBase = wallSeconds;
        limits.cpuSecondsPerMegabyte = 0;
        limits.wallPerCpuSecond = 1;
        FakeReaders readers(limits);
        Import import;
        QVERIFY(runImport(import, {path("F")}, false, [stopAt](AudioFileParseWork *worker) {
            QObject::connect(worker, &AudioFileParseWork::sFileAdded, worker, [worker, stopAt](ID3Info *record) {
                if (QFileInfo(record->path).completeBaseName() == stopAt)
                    worker->stop();
            }, Qt::DirectConnection);
        }));
        QStringList got;
        for (std::size_t i = 0; i < import.records.size(); ++i) {
            const ID3Info &record = *import.records[i];
            got << QFileInfo(record.path).completeBaseName() + " " + QString::number(record.order);
            QCOMPARE(record.title, QFileInfo(record.path).fileName());
            if (i > 0)
                QVERIFY(record.id > import.records[i - 1]->id);
        }
        QCOMPARE(got, records);
        QCOMPARE(import.finished, stopAt.isEmpty() ? 1 : 0);
        QCOMPARE(import.stopped, stopAt.isEmpty() ? 0 : 1);

        reader::ReaderPool::shared().shutdown();
        int started = 0;
        for (const QString &mark : QDir(path("F.marks")).entryList(QDir::Files)) {
            if (!mark.startsWith("started "))
                continue;
            ++started;
            int status = 0;
            const pid_t pid = pid_t(mark.section(' ', 1, 1).toLongLong());
            QVERIFY2(::waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD, qPrintable(mark));
        }
        QVERIFY(started >= records.size());
    }

    // The reading runs ahead by bytes too: songs of 40 MB (whose covers
    // may be as large as the bound lets them) are asked for two at a time,
    // so while the first hangs to its deadline the songs after the second
    // wait, whichever reader would take them.
    void readAheadIsBoundByBytes()
    {
        QVERIFY(QDir().mkpath(path("F")));
        QVERIFY(QDir().mkpath(path("F.marks")));
        const QStringList songs{"a hang", "b", "c", "d", "e", "f", "g"};
        for (const QString &song : songs) {
            QFile file(path("F/" + song + ".mp3"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(40) << 20)); // sparse: the fake reader reads names
        }
        const double deadline = 3.0;
        reader::Limits limits;
        limits.cpuSecondsBase = deadline;
        limits.cpuSecondsPerMegabyte = 0;
        limits.wallPerCpuSecond = 1;
        FakeReaders readers(limits);
        Import import;
        QVERIFY(runImport(import, {path("F")}, false));
        QStringList got;
        for (const std::unique_ptr<ID3Info> &record : import.records)
            got << QFileInfo(record->path).completeBaseName();
        QCOMPARE(got, songs.mid(1));

        QMap<QString, QDateTime> started;
        for (const QFileInfo &mark : QDir(path("F.marks")).entryInfoList(QDir::Files)) {
            if (mark.fileName().startsWith("started "))
                started.insert(mark.fileName().section(' ', 2), mark.lastModified());
        }
        const QDateTime first = started.value("a hang.mp3");
        QVERIFY(first.isValid());
        for (const QString &song : songs.mid(2)) {
            const QDateTime at = started.value(song + ".mp3");
            QVERIFY2(at.isValid(), qPrintable(song));
            QVERIFY2(first.msecsTo(at) >= qint64(deadline * 1000) - 100,
                     qPrintable(song + ": " + QString::number(first.msecsTo(at)) + " ms"));
        }
    }

    // A file nothing can probe gives no record, and its order number stays
    // unused.
    void emptyFileLeavesItsOrderUnused()
    {
        QVERIFY(QDir().mkpath(path("F")));
        QVERIFY(AudioFixture::writeEmptyFile(path("F/a.mp3")));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "F/b.mp3"));
        Import import;
        QVERIFY(runImport(import, {path("F")}, false));
        QCOMPARE(import.counts, (QList<int>{1, 2, 2}));
        QCOMPARE(import.paths(), QStringList{path("F/b.mp3")});
        QCOMPARE(import.records.front()->order, 2);
        QCOMPARE(import.finished, 1);
    }

    // Ids come from one counter for the whole process: two imports at once
    // never share one.
    void idsUniqueAcrossImports()
    {
        const int files = 12;
        for (int i = 0; i < files; ++i) {
            QVERIFY(make(AudioFixture(AudioFixture::Mp3), QString("F/%1.mp3").arg(i)));
            QVERIFY(make(AudioFixture(AudioFixture::Flac), QString("G/%1.flac").arg(i)));
        }
        Import first;
        Import second;
        ImportRun firstRun(first, {path("F")}, false);
        ImportRun secondRun(second, {path("G")}, false);
        QVERIFY(firstRun.wait());
        QVERIFY(secondRun.wait());

        QSet<int> ids;
        for (const Import *import : {&first, &second}) {
            QCOMPARE(int(import->records.size()), files);
            for (const auto &record : import->records)
                ids.insert(record->id);
        }
        QCOMPARE(ids.size(), 2 * files);
    }

    // Broken, odd and hostile input: skipped or read, never a crash or a hang.
    void badInput()
    {
        const QString good = "F/blanks \"quotes\" 'single'\nnewline Ünïcödé.mp3";
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Good"), good));
        QVERIFY(make(AudioFixture(AudioFixture::Flac).tag("title", "Misnamed"), "F/flac inside.mp3"));
        // A cover of about 10 MB: noise does not compress.
        QImage noise(2600, 2600, QImage::Format_RGB32);
        quint32 seed = 1;
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = seed = seed * 1664525u + 1013904223u;
        }
        QByteArray bigCover;
        QBuffer buffer(&bigCover);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "JPEG", 100));
        QVERIFY2(bigCover.size() > (10 << 20), qPrintable(QString::number(bigCover.size())));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Big cover").attachedCover(bigCover),
                     "F/big cover.mp3"));
        QVERIFY(QDir().mkpath(path("F")));
        // Text under an audio name: FFmpeg refuses it as M4A; as FLAC (and a
        // 0-byte ".flac" too) it takes it for a stream without channels, which
        // is no song either.
        QVERIFY(writeText(path("F/text.m4a"), QByteArray("This is not audio at all.\n").repeated(40)));
        QVERIFY(writeText(path("F/text.flac"), QByteArray("This is not audio at all.\n").repeated(40)));
        QVERIFY(AudioFixture::writeEmptyFile(path("F/empty.m4a")));
        QVERIFY(AudioFixture::writeEmptyFile(path("F/empty.flac")));

        // A truncated file: the first kilobyte of a real one.
        QVERIFY(make(AudioFixture(AudioFixture::Flac).seconds(2), "whole.flac"));
        QFile whole(path("whole.flac"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QVERIFY(writeText(path("F/truncated.flac"), whole.read(1024)));

        // Tag values that are not UTF-8: bytes swapped into a made file.
        QVERIFY(make(AudioFixture(AudioFixture::Flac).tag("artist", "ARTISTXX"), "F/latin.flac"));
        QFile latin(path("F/latin.flac"));
        QVERIFY(latin.open(QIODevice::ReadWrite));
        QByteArray bytes = latin.readAll();
        const int at = bytes.indexOf("ARTISTXX");
        QVERIFY(at > 0);
        bytes.replace(at, 8, QByteArray("\xE9t\xE9\xFF\xFE\xC3(\x80", 8));
        QVERIFY(latin.seek(0) && latin.write(bytes) == bytes.size());
        latin.close();

        // Lyric files that are binary or huge.
        QByteArray binary;
        for (int i = 0; i < 70000; ++i)
            binary += char(i * 7919 % 256);
        QVERIFY(writeText(path("binary.lrc"), binary));
        QVERIFY(writeText(path("huge.lrc"), QByteArray("[00:01.00]la la la\n").repeated((50 << 20) / 19)));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Bin").tag("PATH", path("binary.lrc")),
                     "F/binary lyrics.mp3"));
        QVERIFY(make(AudioFixture(AudioFixture::Mp3).tag("title", "Huge").tag("PATH", path("huge.lrc")),
                     "F/huge lyrics.mp3"));

        // A folder that cannot be read (no effect when running as root).
        QVERIFY(make(AudioFixture(AudioFixture::Mp3), "F/locked/hidden.mp3"));
        QVERIFY(QFile::setPermissions(path("F/locked"), QFileDevice::Permissions()));

        Import import;
        const bool ended = runImport(import, {path("F")}, true);
        QFile::setPermissions(path("F/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner);
        QVERIFY(ended);
        QCOMPARE(import.finished, 1);

        QVERIFY(!import.byName("text.m4a"));
        QVERIFY(!import.byName("empty.m4a"));
        QVERIFY(!import.byName("text.flac"));
        QVERIFY(!import.byName("empty.flac"));
        const ID3Info *goodRecord = import.byName(QFileInfo(path(good)).fileName());
        QVERIFY(goodRecord);
        QCOMPARE(goodRecord->title, QStringLiteral("Good"));
        QCOMPARE(goodRecord->path, path(good));
        QVERIFY(import.byName("flac inside.mp3"));
        QCOMPARE(import.byName("flac inside.mp3")->title, QStringLiteral("Misnamed"));

        const ID3Info *big = import.byName("big cover.mp3");
        QVERIFY(big);
        QCOMPARE(QFileInfo(big->localCover).size(), qint64(bigCover.size()));

        const ID3Info *latinRecord = import.byName("latin.flac");
        QVERIFY(latinRecord);
        QVERIFY(latinRecord->artist.contains(QChar::ReplacementCharacter));

        QVERIFY(import.byName("binary lyrics.mp3"));
        QCOMPARE(import.byName("binary lyrics.mp3")->state, StateHandled);
        // Over 1 MiB: no lyric file.
        const ID3Info *huge = import.byName("huge lyrics.mp3");
        QVERIFY(huge);
        QCOMPARE(huge->state, StateMissing);
        QCOMPARE(huge->lyricsPath, QString());
        QVERIFY(huge->syncedLyrics.isEmpty());
    }
};

SONGVANE_TEST_MAIN(TestAudioFileParseWork)
#include "tst_audiofileparsework.moc"
