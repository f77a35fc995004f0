// The application's X display ends under it: the real start-up runs in a
// child of this test on an X server of the test's own (Xvfb with openbox),
// and the X server is killed while a song of the lyrics workspace plays
// through a sound server of the test's own (tests/support/PulseServer), and
// while Auto Match writes the lyrics of 200 songs it found on a lyrics server
// of the test's own. Qt's X plug-in ends the process with exit() there: the
// child exits with a status, not by a signal, its readers gone before it,
// its database checkpointed, and every write it had begun either done (the
// song names its new lyric file) or gone without a trace (no working copy,
// no lyric file that its song does not name). The same child is also asked
// to end (SIGTERM) while the sound server is held still, since its start or
// once the song sounds: it leaves through its shutdown and exits with status
// 0 while the server is still held. And it is asked to end, by SIGTERM and
// by the tray's "Exit", while it imports a folder of 2,000 songs, while Auto
// Match writes and while a song plays: it exits with status 0 and nothing
// said by a sanitizer, no working copy left, its database whole with the
// settings it held. The song's cases are skipped, with the reason, where
// pulseaudio cannot start.
#include "app/Startup.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "lyrics/ID3Task.h"
#include "lyrics/SongFileReading.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/DatabaseFile.h"
#include "tests/support/ProcStat.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerBackend.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

const char *const kPlayArgument = "--play-until-the-display-ends";
const char *const kMatchArgument = "--match-until-the-display-ends";
const char *const kSoundingMarker = "the song sounds";
const char *const kWriteMarker = "a write begins";
const char *const kImportArgument = "--import-until-the-end";
const char *const kImportMarker = "an import runs";
// Set in the child's environment: it quits by the tray's "Exit" as it says
// its marker (the match's: at its third write), answering "Yes" to what it
// is asked then, instead of waiting for the test's SIGTERM.
const char *const kQuitByTrayVariable = "SONGVANE_TEST_QUIT_BY_TRAY";
const int kTrayQuitAtWrite = 3;
const int kWaitMs = 180000;
// Logged once the sound server's link has ended and its thread is joined.
const char *const kLinkEndedLine = "[player] the sound server's link ended";

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool quitsByTray()
{
    return qEnvironmentVariableIsSet(kQuitByTrayVariable);
}

// In a child that quits by the tray: its "Exit", clicked once the event loop
// turns again, with "Yes" to every question it puts (the question of a
// match under way); the import's dialog is left as it is.
void quitByTray(MainWindow &window)
{
    QTimer::singleShot(0, &window, [&window] {
        auto *answer = new QTimer(&window);
        QObject::connect(answer, &QTimer::timeout, &window, [] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *yes = modal ? modal->findChild<QPushButton *>(QStringLiteral("tryBtn")) : nullptr;
            if (yes && yes->isVisible())
                yes->click();
        });
        answer->start(20);
        say("the tray's Exit is clicked");
        window.onTrayClose();
    });
}

// The child: the real start-up sequence with every server at `origin`;
// `runEventLoop` drives the window once the loop runs.
int runApplication(int &argc, char **argv, const QString &origin,
                   const std::function<int(MainWindow &)> &runEventLoop)
{
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Endpoints::setAllOrigins(origin);
    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    options.runEventLoop = runEventLoop;
    return endSoundBeforeExit(runStartup(options));
}

// The real start-up with every server at `origin`: once the loop runs,
// `folder` is added as "Add Folder" adds it (`recursive`: with its
// sub-folders), and `tick` is called every `intervalMs` with the window, its
// workspace and the timer that calls it.
int runApplicationAndImport(int &argc, char **argv, const QString &origin, const QString &folder, bool recursive,
                            int intervalMs, std::function<void(MainWindow &, LRCMainWindow *, QTimer *)> tick)
{
    return runApplication(argc, argv, origin, [=](MainWindow &window) {
        LRCMainWindow *workspace = window.lrcMainWindow();
        QTimer::singleShot(0, &window, [workspace, folder, recursive] { workspace->doAddFileAsync({folder}, recursive); });
        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&window, workspace, poll, tick] { tick(window, workspace, poll); });
        poll->start(intervalMs);
        return QApplication::exec();
    });
}

// Every server on a closed port; the song folder argv[2] is imported into
// the lyrics workspace once the loop runs, and its song played as a double
// click on its row plays it.
int runApplicationAndPlay(int &argc, char **argv)
{
    bool played = false;
    return runApplicationAndImport(
        argc, argv, QStringLiteral("http://127.0.0.1:1"), QString::fromLocal8Bit(argv[2]), false, 50,
        [played](MainWindow &window, LRCMainWindow *workspace, QTimer *poll) mutable {
            const QMap<int, ID3Info *> records = ID3DataManage::instance()->getID3Map();
            if (records.isEmpty())
                return;
            if (!played) {
                played = true;
                workspace->onDoubleClickedTableItem(records.first());
                return;
            }
            auto *backend = qobject_cast<ReaderPlayerBackend *>(workspace->findChild<PlayerWidget *>()->backend());
            if (!backend || backend->state() != QMediaPlayer::PlayingState || backend->position() < 500)
                return;
            poll->stop();
            say(kSoundingMarker);
            if (quitsByTray())
                quitByTray(window);
        });
}

// Every server at argv[3] (the test's development routes); the folder
// argv[2] of argv[4] songs is added as "Add Folder" adds it, and once all
// are listed Auto Match is pressed. Each write says when it begins.
int runApplicationAndMatch(int &argc, char **argv)
{
    const int songs = QByteArray(argv[4]).toInt();
    return runApplicationAndImport(
        argc, argv, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[2]), true, 50,
        [songs](MainWindow &window, LRCMainWindow *workspace, QTimer *poll) {
            auto *autoMatch = workspace->findChild<QPushButton *>(QStringLiteral("autoMatchBtn"));
            if (ID3DataManage::instance()->size() < songs || !autoMatch || !autoMatch->isEnabled())
                return;
            poll->stop();
            ID3Task::setWriteHook([&window](const ID3Task &) {
                static std::atomic<int> writes{0};
                say(kWriteMarker);
                if (quitsByTray() && ++writes == kTrayQuitAtWrite)
                    QMetaObject::invokeMethod(&window, [&window] { quitByTray(window); }, Qt::QueuedConnection);
            });
            autoMatch->click();
        });
}

// Every server on a closed port; the folder argv[2] is added as "Add
// Folder" adds it, and once its first records are listed, while it still
// imports, the child says so.
int runApplicationUntilTheImportRuns(int &argc, char **argv)
{
    return runApplicationAndImport(
        argc, argv, QStringLiteral("http://127.0.0.1:1"), QString::fromLocal8Bit(argv[2]), true, 20,
        [](MainWindow &window, LRCMainWindow *, QTimer *poll) {
            if (ID3DataManage::instance()->size() < 10)
                return;
            poll->stop();
            say(kImportMarker);
            if (quitsByTray())
                quitByTray(window);
        });
}

// The processes whose parent is `pid`.
QSet<qint64> childrenOf(qint64 pid)
{
    QSet<qint64> children;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile file(tasks.next() + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &word : file.readAll().simplified().split(' ')) {
            if (!word.isEmpty())
                children.insert(word.toLongLong());
        }
    }
    return children;
}

// The command name of process `pid`; empty when there is none.
QByteArray commandOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// When process `pid` started, in clock ticks after boot: with the id, it
// names that process and no later one given the same id.
QByteArray startOf(qint64 pid)
{
    return procStatFields(pid).value(19);
}

// Whether the process `pid` that started at `started` has not ended (a
// zombie has).
bool stillRuns(qint64 pid, const QByteArray &started)
{
    const QList<QByteArray> fields = procStatFields(pid);
    return fields.size() > 19 && fields.at(0) != "Z" && fields.at(19) == started;
}

void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kWaitMs);
}

// How a process that ended, ended; what it said last.
QString endOf(QProcess &process, const QByteArray &said)
{
    const QString how = process.exitStatus() == QProcess::CrashExit ? QStringLiteral("ended by a signal")
                                                                     : QStringLiteral("exited with %1").arg(process.exitCode());
    return how + QStringLiteral(": ") + QString::fromLocal8Bit(said.right(2000));
}

// An X server of the test's own with openbox on it. On a busy machine
// openbox may take long to take the display; one that ends before it did
// is started again, and a set-up that fails says why.
class VirtualDisplay
{
public:
    ~VirtualDisplay()
    {
        endProcess(m_windowManager);
        endProcess(m_server);
    }

    bool start(QString *why)
    {
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(kWaitMs))
            return fail(why, QStringLiteral("Xvfb does not start: ") + m_server.errorString());
        QByteArray number;
        (void)QTest::qWaitFor([&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        }, kWaitMs);
        if (!number.contains('\n'))
            return fail(why, m_server.state() == QProcess::NotRunning ? QStringLiteral("Xvfb ended: ") + endOf(m_server, {})
                                                                      : QStringLiteral("Xvfb named no display"));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));

        m_windowManager.setProcessEnvironment(m_environment);
        m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray said;
        QString ends;
        QByteArray lastLook;
        int starts = 0;
        const bool taken = QTest::qWaitFor([&] {
            said += m_windowManager.readAll();
            if (m_windowManager.state() == QProcess::NotRunning) {
                if (starts > 0)
                    ends += QStringLiteral("openbox %1; ").arg(endOf(m_windowManager, said));
                if (starts == 3)
                    return true;
                said.clear();
                ++starts;
                m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
                m_windowManager.waitForStarted(kWaitMs);
                return false;
            }
            QProcess look;
            look.setProcessEnvironment(m_environment);
            look.setProcessChannelMode(QProcess::MergedChannels);
            look.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (!look.waitForFinished(kWaitMs))
                return false;
            lastLook = look.readAll();
            return lastLook.contains("window id");
        }, kWaitMs);
        if (taken && m_windowManager.state() != QProcess::NotRunning)
            return true;
        return fail(why, QStringLiteral("openbox did not take the display: %1started %2 times, still running: %3, "
                                        "said: %4; xprop said: %5")
                             .arg(ends)
                             .arg(starts)
                             .arg(m_windowManager.state() != QProcess::NotRunning ? QStringLiteral("yes")
                                                                                  : QStringLiteral("no"))
                             .arg(QString::fromLocal8Bit(said.right(2000)), QString::fromLocal8Bit(lastLook.right(500))));
    }

    QProcessEnvironment environment() const { return m_environment; }

    // The display goes as a crashed X server goes.
    bool kill()
    {
        m_server.kill();
        return m_server.waitForFinished(kWaitMs);
    }

private:
    static bool fail(QString *why, const QString &reason)
    {
        *why = reason;
        return false;
    }

    QProcess m_server;
    QProcess m_windowManager;
    QProcessEnvironment m_environment;
};

// The application in a child on a display, its output and log collected.
struct ApplicationChild
{
    QProcess process;
    QByteArray output;
    QByteArray log;

    bool start(const QProcessEnvironment &display, const QStringList &arguments, bool quitByTray = false)
    {
        QProcessEnvironment environment = display;
        if (quitByTray)
            environment.insert(QLatin1String(kQuitByTrayVariable), QStringLiteral("1"));
#if defined(__SANITIZE_ADDRESS__)
        // Xvfb's OpenGL driver is loaded and unloaded by the X plug-in, and
        // leaves a block behind that LeakSanitizer cannot name: the child
        // draws without OpenGL here, so that a leak it reports is ours.
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
#endif
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { output += process.readAllStandardOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [this] { log += process.readAllStandardError(); });
        process.start(QCoreApplication::applicationFilePath(), arguments);
        return process.waitForStarted(kWaitMs);
    }

    // The reader processes it runs now, with their start times.
    QHash<qint64, QByteArray> readers() const
    {
        QHash<qint64, QByteArray> found;
        for (qint64 child : childrenOf(process.processId())) {
            if (commandOf(child).startsWith("songvane-reade"))
                found.insert(child, startOf(child));
        }
        return found;
    }

    QString lastLog() const { return QString::fromLocal8Bit(log.right(4000)); }
};

// The audio files below `folder`, with the working files of writes.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The "PATH" tag of a song as the import reads it; null for none.
QString pathTagOf(const QString &song)
{
    const SongFileReading reading = SongFileReading::read(song);
    for (const auto &tag : reading.tags) {
        if (tag.first.compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0)
            return tag.second;
    }
    return QString();
}

} // namespace

class TestDisplayEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PulseServer> m_pulse;
    QString m_skipDisplay;
    QString m_skipSound;
    QString m_songs;
    QList<AudioFixture> m_samples;
    QStringList m_sampleNames;

    // The child ended with its display: by exit(), with a status, its
    // readers ended before it, its database checkpointed.
    void verifyEndedWithTheDisplay(ApplicationChild &child, const QHash<qint64, QByteArray> &readers)
    {
        const bool ended = QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, kWaitMs);
        if (!ended)
            endProcess(child.process);
        QVERIFY2(ended, "the application did not end with its display");
        child.log += child.process.readAllStandardError();
        child.output += child.process.readAllStandardOutput();
        QVERIFY2(child.process.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by a signal: %1").arg(child.lastLog())));
        QVERIFY2(child.log.contains("X11 connection broke"), qPrintable(child.lastLog()));
        // Its work was ended first, the sound server's link among it: its
        // thread is not left to the static objects' end.
        QVERIFY2(child.log.contains("[ProcessExit] the process ends"), qPrintable(child.lastLog()));
        QVERIFY2(child.log.contains(kLinkEndedLine), qPrintable(child.lastLog()));
        qInfo() << "the application exited with" << child.process.exitCode();

        // Its readers were ended and waited for before it exited, also one
        // still starting for the next song: none is left running or handed
        // on to this process, not even for the moment one would take to see
        // its input close.
        for (auto reader = readers.cbegin(); reader != readers.cend(); ++reader)
            QVERIFY2(!stillRuns(reader.key(), reader.value()),
                     qPrintable(QStringLiteral("reader %1 is left").arg(reader.key())));
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }

        // What the database holds is in its file.
        const QString path = databaseFileIn(QDir::home().filePath(QStringLiteral(".local/share/Songvane")));
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    }

    // No working copy is left below `folder`; a song names the lyric file
    // beside it exactly when that file is there (counted in `named`).
    static void verifyWritesWholeOrGone(const QString &folder, int *named)
    {
        for (const QString &file : filesBelow(folder)) {
            const QFileInfo info(file);
            QVERIFY2(!info.fileName().startsWith(QLatin1String(".songvane-")),
                     qPrintable(QStringLiteral("a working copy is left: %1").arg(file)));
            if (info.suffix() == QLatin1String("lrc"))
                continue;
            const QString lyricFile = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                + QStringLiteral(".lrc");
            const QString tag = pathTagOf(file);
            if (QFileInfo::exists(lyricFile)) {
                QCOMPARE(tag, lyricFile);
                ++*named;
            } else {
                QVERIFY2(tag.isEmpty(), qPrintable(QStringLiteral("%1 names %2").arg(file, tag)));
            }
        }
    }

    // Forty copies of the samples in `folder`, a folder each; `songs` says
    // how many songs that is.
    void writeMatchFolder(const QString &folder, int *songs)
    {
        const int copies = 40;
        for (int copy = 0; copy < copies; ++copy) {
            const QDir album(QStringLiteral("%1/%2").arg(folder).arg(copy));
            QVERIFY(QDir().mkpath(album.path()));
            for (int i = 0; i < m_samples.size(); ++i)
                QVERIFY(m_samples[i].writeTo(album.filePath(m_sampleNames[i])));
        }
        *songs = copies * m_samples.size();
    }

    // The settings of the child's database, and whether it is whole;
    // nothing when there is no database yet.
    static QHash<QString, QString> settingsOfTheDatabase(bool *whole)
    {
        QHash<QString, QString> settings;
        *whole = true;
        const QString path = databaseFileIn(QDir::home().filePath(QStringLiteral(".local/share/Songvane")));
        if (path.isEmpty())
            return settings;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            *whole = db.open();
            if (*whole) {
                QSqlQuery check(db);
                *whole = check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next()
                    && check.value(0).toString() == QLatin1String("ok");
                QSqlQuery rows(db);
                if (rows.exec(QStringLiteral("SELECT param, value FROM config"))) {
                    while (rows.next())
                        settings.insert(rows.value(0).toString(), rows.value(1).toString());
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return settings;
    }

private slots:
    void initTestCase()
    {
        // Readers the child leaves behind come to this process, where they
        // are seen.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            m_skipDisplay = QStringLiteral("Xvfb, openbox or xprop is not installed (tools/setup installs them)");
        m_pulse = std::make_unique<PulseServer>();
        QString why;
        if (!m_pulse->start(&why))
            m_skipSound = QStringLiteral("no sound server of the test's own: ") + why;
        m_songs = QDir::home().filePath(QStringLiteral("Songs"));
        QVERIFY(QDir().mkpath(m_songs));
        QVERIFY(PulseServer::writeTone(QDir(m_songs).filePath(QStringLiteral("tone.flac")), 120));

        // Songs of the development server's catalogue in the four formats,
        // and one it does not know, as tools/sample-music makes them.
        const struct
        {
            AudioFixture::Format format;
            const char *name;
            const char *title;
            const char *artist;
        } samples[] = {
            {AudioFixture::Mp3, "Amazing Grace.mp3", "Amazing Grace", "John Newton"},
            {AudioFixture::M4a, "Auld Lang Syne.m4a", "Auld Lang Syne", "Robert Burns"},
            {AudioFixture::Flac, "Oh Susanna.flac", "Oh! Susanna", "Stephen Foster"},
            {AudioFixture::Wma, "Twinkle Twinkle.wma", "Twinkle, Twinkle, Little Star", "Jane Taylor"},
            {AudioFixture::Mp3, "Unknown Song.mp3", "A Song Nobody Wrote", "Nobody"},
        };
        for (const auto &sample : samples) {
            AudioFixture fixture(sample.format);
            fixture.seconds(5).tag(QStringLiteral("title"), QString::fromUtf8(sample.title));
            fixture.tag(QStringLiteral("artist"), QString::fromUtf8(sample.artist));
            m_samples << fixture;
            m_sampleNames << QString::fromUtf8(sample.name);
        }
        QVERIFY(AudioFixture::prepare(m_samples));
    }

    void cleanupTestCase()
    {
        m_pulse.reset();
    }

    void displayEndsWhileASongPlays()
    {
        if (!m_skipDisplay.isEmpty())
            QSKIP(qPrintable(m_skipDisplay));
        if (!m_skipSound.isEmpty())
            QSKIP(qPrintable(m_skipSound));

        VirtualDisplay display;
        QString why;
        QVERIFY2(display.start(&why), qPrintable(why));
        ApplicationChild child;
        QVERIFY(child.start(display.environment(), {QLatin1String(kPlayArgument), m_songs}));

        // The song sounds on the sink.
        const bool sounding = QTest::qWaitFor([&] {
            return child.process.state() == QProcess::NotRunning
                || (child.output.contains(kSoundingMarker) && PulseServer::firstSound(m_pulse->recording()) >= 0);
        }, kWaitMs);
        if (!sounding || child.process.state() == QProcess::NotRunning) {
            endProcess(child.process);
            QFAIL(qPrintable(QStringLiteral("the song did not sound: %1").arg(child.lastLog())));
        }
        const QHash<qint64, QByteArray> readers = child.readers();
        QVERIFY2(!readers.isEmpty(), "the song plays from no reader");

        QVERIFY(display.kill());
        verifyEndedWithTheDisplay(child, readers);
    }

    // Asked to end while the sound server is held still (SIGSTOP): from
    // before the child starts (its connection to the server, made as its
    // song is to play, waits for it), or once the song sounds. The child
    // leaves through its shutdown, the sound server's link ended and its
    // thread joined, and exits with status 0 while the server is still
    // held.
    void quitWhileTheSoundServerIsHeldStill_data()
    {
        QTest::addColumn<bool>("heldFromTheStart");
        QTest::newRow("held from the start") << true;
        QTest::newRow("held as the song sounds") << false;
    }

    void quitWhileTheSoundServerIsHeldStill()
    {
        QFETCH(bool, heldFromTheStart);
        if (!m_skipDisplay.isEmpty())
            QSKIP(qPrintable(m_skipDisplay));
        if (!m_skipSound.isEmpty())
            QSKIP(qPrintable(m_skipSound));

        VirtualDisplay display;
        QString why;
        QVERIFY2(display.start(&why), qPrintable(why));
        auto letGo = qScopeGuard([this] { m_pulse->holdStill(false); });
        if (heldFromTheStart)
            QVERIFY(m_pulse->holdStill(true));
        ApplicationChild child;
        QVERIFY(child.start(display.environment(), {QLatin1String(kPlayArgument), m_songs}));
        const bool ready = QTest::qWaitFor([&] {
            return child.process.state() == QProcess::NotRunning
                || (heldFromTheStart ? child.log.contains("[Startup] the event loop runs")
                                     : child.output.contains(kSoundingMarker));
        }, kWaitMs);
        if (!ready || child.process.state() == QProcess::NotRunning) {
            endProcess(child.process);
            QFAIL(qPrintable(QStringLiteral("the application did not come up: %1").arg(child.lastLog())));
        }
        if (!heldFromTheStart)
            QVERIFY(m_pulse->holdStill(true));

        QElapsedTimer quitting;
        quitting.start();
        QCOMPARE(::kill(pid_t(child.process.processId()), SIGTERM), 0);
        const bool ended = QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, kWaitMs);
        const qint64 endedMs = quitting.elapsed();
        if (!ended)
            endProcess(child.process);
        QVERIFY(m_pulse->holdStill(false));
        letGo.dismiss();
        QVERIFY2(ended, qPrintable(QStringLiteral("the application did not end: %1").arg(child.lastLog())));
        child.log += child.process.readAllStandardError();
        qInfo("ended %lld ms after it was asked to, the sound server held still", endedMs);
        QVERIFY2(child.process.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by a signal: %1").arg(child.lastLog())));
        QVERIFY2(child.process.exitCode() == 0, qPrintable(child.lastLog()));
        QVERIFY2(child.log.contains("[Startup] asked to end by"), qPrintable(child.lastLog()));
        QVERIFY2(child.log.contains(kLinkEndedLine), qPrintable(child.lastLog()));
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // Asked to end while work is under way in the threads of the import,
    // of the writer pool and of the player, by a signal as the session's
    // end sends it and by the tray's "Exit" (its question answered "Yes"):
    // every thread of ours ends before the process, which exits with status
    // 0 and no sanitizer's report; no working copy is left, every write is
    // whole or gone, and the database is whole with the settings it held.
    void quitWhileWorkIsUnderWay_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("byTray");
        for (const char *work : {"import", "match", "play"}) {
            QTest::addRow("SIGTERM, %s", work) << QString::fromLatin1(work) << false;
            QTest::addRow("tray's Exit, %s", work) << QString::fromLatin1(work) << true;
        }
    }

    void quitWhileWorkIsUnderWay()
    {
        QFETCH(QString, work);
        QFETCH(bool, byTray);
        if (!m_skipDisplay.isEmpty())
            QSKIP(qPrintable(m_skipDisplay));
        if (work == QLatin1String("play") && !m_skipSound.isEmpty())
            QSKIP(qPrintable(m_skipSound));

        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        QString folder;
        QStringList arguments;
        QByteArray marker;
        if (work == QLatin1String("import")) {
            // 2,000 short songs in 20 folders, made once.
            folder = QDir::home().filePath(QStringLiteral("Large"));
            if (!QFileInfo::exists(folder)) {
                AudioFixture song(AudioFixture::Mp3);
                song.seconds(1).tag(QStringLiteral("title"), QStringLiteral("Short"));
                QVERIFY(AudioFixture::prepare({song}));
                for (int i = 0; i < 2000; ++i) {
                    const QDir album(QStringLiteral("%1/%2").arg(folder).arg(i / 100));
                    QVERIFY(QDir().mkpath(album.path()));
                    QVERIFY(song.writeTo(album.filePath(QStringLiteral("song %1.mp3").arg(i))));
                }
            }
            arguments = QStringList{QLatin1String(kImportArgument), folder};
            marker = kImportMarker;
        } else if (work == QLatin1String("match")) {
            folder = QDir::home().filePath(QStringLiteral("Quit-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
            int songs = 0;
            writeMatchFolder(folder, &songs);
            if (QTest::currentTestFailed())
                return;
            arguments = QStringList{QLatin1String(kMatchArgument), folder, server.url(), QString::number(songs)};
            marker = kWriteMarker;
        } else {
            folder = m_songs;
            arguments = QStringList{QLatin1String(kPlayArgument), folder};
            marker = kSoundingMarker;
        }
        // What the quit must keep: the settings an earlier row's run left.
        bool whole = false;
        const QHash<QString, QString> settingsBefore = settingsOfTheDatabase(&whole);
        QVERIFY(whole);

        VirtualDisplay display;
        QString why;
        QVERIFY2(display.start(&why), qPrintable(why));
        ApplicationChild child;
        QVERIFY(child.start(display.environment(), arguments, byTray));
        // The match is asked to end at its third write.
        const int markers = work == QLatin1String("match") ? kTrayQuitAtWrite : 1;
        const bool underWay = QTest::qWaitFor([&] {
            return child.process.state() == QProcess::NotRunning || child.output.count(marker) >= markers;
        }, kWaitMs);
        if (!underWay || (!byTray && child.process.state() == QProcess::NotRunning)) {
            endProcess(child.process);
            QFAIL(qPrintable(QStringLiteral("the work did not get under way: %1").arg(child.lastLog())));
        }
        if (!byTray)
            QCOMPARE(::kill(pid_t(child.process.processId()), SIGTERM), 0);
        const bool ended = QTest::qWaitFor([&] { return child.process.state() == QProcess::NotRunning; }, kWaitMs);
        if (!ended)
            endProcess(child.process);
        QVERIFY2(ended, qPrintable(QStringLiteral("the application did not end: %1").arg(child.lastLog())));
        child.log += child.process.readAllStandardError();
        child.output += child.process.readAllStandardOutput();
        QVERIFY2(child.process.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by a signal: %1").arg(child.lastLog())));
        QVERIFY2(!child.log.contains("Sanitizer") && !child.log.contains("runtime error:"),
                 qPrintable(child.lastLog()));
        QVERIFY2(child.process.exitCode() == 0, qPrintable(child.lastLog()));
        QVERIFY2(child.log.contains(byTray ? "the tray's Exit is clicked" : "[Startup] asked to end by")
                     || child.output.contains("the tray's Exit is clicked"),
                 qPrintable(child.lastLog()));
        QVERIFY2(!child.log.contains("did not end in time") && !child.log.contains("did not stop in time"),
                 qPrintable(child.lastLog()));
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }

        int named = 0;
        verifyWritesWholeOrGone(folder, &named);
        if (QTest::currentTestFailed())
            return;
        const QString database = databaseFileIn(QDir::home().filePath(QStringLiteral(".local/share/Songvane")));
        QVERIFY(!database.isEmpty());
        QCOMPARE(QFileInfo(database + QStringLiteral("-wal")).size(), 0);
        const QHash<QString, QString> settingsAfter = settingsOfTheDatabase(&whole);
        QVERIFY2(whole, "the database is not whole");
        for (auto setting = settingsBefore.cbegin(); setting != settingsBefore.cend(); ++setting) {
            // The database's own version: a start may take it further.
            if (setting.key() == QLatin1String("dbversion"))
                continue;
            QVERIFY2(settingsAfter.value(setting.key()) == setting.value(),
                     qPrintable(QStringLiteral("the setting %1 was %2, is %3")
                                    .arg(setting.key(), setting.value(), settingsAfter.value(setting.key()))));
        }
        qInfo() << named << "songs carry their lyrics";
    }

    // Auto Match of 200 songs writes one song after another; the display
    // ends as the write of the song of each row's number begins. Every
    // write the application had begun is done or leaves nothing behind.
    void displayEndsWhileLyricsAreWritten_data()
    {
        QTest::addColumn<int>("endAtWrite");
        QTest::newRow("first write") << 1;
        QTest::newRow("third write") << 3;
        QTest::newRow("eighth write") << 8;
    }

    void displayEndsWhileLyricsAreWritten()
    {
        QFETCH(int, endAtWrite);
        if (!m_skipDisplay.isEmpty())
            QSKIP(qPrintable(m_skipDisplay));

        // Forty copies of the samples, a folder each, in a folder of the
        // row's own: the songs of an earlier row carry their lyrics already.
        const QString folder = QDir::home().filePath(QStringLiteral("Match-%1").arg(endAtWrite));
        int songs = 0;
        writeMatchFolder(folder, &songs);
        if (QTest::currentTestFailed())
            return;

        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));

        VirtualDisplay display;
        QString why;
        QVERIFY2(display.start(&why), qPrintable(why));
        ApplicationChild child;
        QVERIFY(child.start(display.environment(), {QLatin1String(kMatchArgument), folder, server.url(),
                                                    QString::number(songs)}));
        const bool writing = QTest::qWaitFor([&] {
            return child.process.state() == QProcess::NotRunning || child.output.count(kWriteMarker) >= endAtWrite;
        }, kWaitMs);
        if (!writing || child.process.state() == QProcess::NotRunning) {
            endProcess(child.process);
            QFAIL(qPrintable(QStringLiteral("Auto Match wrote nothing: %1").arg(child.lastLog())));
        }
        const QHash<qint64, QByteArray> readers = child.readers();
        QVERIFY(display.kill());
        verifyEndedWithTheDisplay(child, readers);
        if (QTest::currentTestFailed())
            return;

        int named = 0;
        verifyWritesWholeOrGone(folder, &named);
        if (QTest::currentTestFailed())
            return;
        qInfo() << named << "songs carry their lyrics, the display ended as write" << endAtWrite << "began";
        QVERIFY(named >= endAtWrite - 1);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], kPlayArgument) == 0)
        return runApplicationAndPlay(argc, argv);
    if (argc > 4 && std::strcmp(argv[1], kMatchArgument) == 0)
        return runApplicationAndMatch(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], kImportArgument) == 0)
        return runApplicationUntilTheImportRuns(argc, argv);
    TestEnvironment songvaneTestEnvironment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestDisplayEnd tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_displayend.moc"
