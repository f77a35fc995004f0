// The application's X display ends under it while a song plays: the real
// start-up runs in a child of this test on an X server of the test's own
// (Xvfb with openbox), plays a song of the lyrics workspace through a sound
// server of the test's own (tests/support/PulseServer), and the X server is
// killed. Qt's X plug-in ends the process with exit() there: the child exits
// with a status, not by a signal, its readers gone before it, its database
// checkpointed. Skipped, with the reason, where pulseaudio cannot start.
#include "app/Startup.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "lyrics/ID3DataManage.h"
#include "lyrics/ID3Info.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/PulseServer.h"
#include "tests/support/DatabaseFile.h"
#include "tests/support/TestEnvironment.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/PlayerBackend.h"
#include "workspace/player/PlayerWidget.h"
#include "workspace/player/ReaderPlayerBackend.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

const char *const kChildArgument = "--play-until-the-display-ends";
const char *const kSoundingMarker = "the song sounds";
const int kWaitMs = 180000;

// The child: the real start-up sequence with every server on a closed
// port; once the loop runs, the song folder is imported into the lyrics
// workspace and its song played as a double click on its row plays it.
int runApplicationAndPlay(int &argc, char **argv)
{
    prepareDisplayScaling();
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
    const QString folder = QString::fromLocal8Bit(argv[2]);

    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    options.runEventLoop = [folder](MainWindow &window) {
        LRCMainWindow *workspace = window.lrcMainWindow();
        QTimer::singleShot(0, &window, [workspace, folder] { workspace->doAddFileAsync({folder}, false); });
        auto *poll = new QTimer(&window);
        bool played = false;
        QObject::connect(poll, &QTimer::timeout, &window, [&window, workspace, poll, played]() mutable {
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
            std::printf("%s\n", kSoundingMarker);
            std::fflush(stdout);
        });
        poll->start(50);
        return QApplication::exec();
    };
    return runStartup(options);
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

// Whether `pid` is a process that has not ended (a zombie has).
bool stillRuns(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const int close = stat.lastIndexOf(')');
    return close >= 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}


void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kWaitMs);
}

} // namespace

class TestDisplayEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PulseServer> m_pulse;
    QString m_skip;
    QString m_songs;

private slots:
    void initTestCase()
    {
        // Readers the child leaves behind come to this process, where they
        // are seen.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
        m_pulse = std::make_unique<PulseServer>();
        QString why;
        if (!m_pulse->start(&why))
            m_skip = QStringLiteral("no sound server of the test's own: ") + why;
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            m_skip = QStringLiteral("Xvfb, openbox or xprop is not installed (tools/setup installs them)");
        m_songs = QDir::home().filePath(QStringLiteral("Songs"));
        QVERIFY(QDir().mkpath(m_songs));
        QVERIFY(PulseServer::writeTone(QDir(m_songs).filePath(QStringLiteral("tone.flac")), 120));
    }

    void cleanupTestCase()
    {
        m_pulse.reset();
    }

    void displayEndsWhileASongPlays()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));

        // An X server of the test's own, on the display it picks.
        QProcess xserver;
        xserver.setStandardErrorFile(QProcess::nullDevice());
        xserver.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xserver.waitForStarted(kWaitMs));
        QByteArray number;
        QVERIFY2(QTest::qWaitFor([&] {
                     number += xserver.readAllStandardOutput();
                     return number.contains('\n') || xserver.state() == QProcess::NotRunning;
                 }, kWaitMs),
                 "Xvfb named no display");
        QVERIFY2(number.contains('\n'), "Xvfb ended");
        const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);

        QProcess windowManager;
        windowManager.setProcessEnvironment(environment);
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(windowManager.waitForStarted(kWaitMs));
        QVERIFY2(QTest::qWaitFor([&] {
                     QProcess look;
                     look.setProcessEnvironment(environment);
                     look.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                     return look.waitForFinished(kWaitMs) && look.readAllStandardOutput().contains("window id");
                 }, kWaitMs),
                 "openbox did not take the display");

        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray output;
        QByteArray log;
        connect(&child, &QProcess::readyReadStandardOutput, this, [&] { output += child.readAllStandardOutput(); });
        connect(&child, &QProcess::readyReadStandardError, this, [&] { log += child.readAllStandardError(); });
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildArgument), m_songs});
        QVERIFY(child.waitForStarted(kWaitMs));
        const qint64 pid = child.processId();

        // The song sounds on the sink.
        const bool sounding = QTest::qWaitFor([&] {
            return child.state() == QProcess::NotRunning
                || (output.contains(kSoundingMarker) && PulseServer::firstSound(m_pulse->recording()) >= 0);
        }, kWaitMs);
        if (!sounding || child.state() == QProcess::NotRunning) {
            endProcess(child);
            endProcess(windowManager);
            endProcess(xserver);
            QFAIL(qPrintable(QStringLiteral("the song did not sound: %1").arg(QString::fromLocal8Bit(log.right(4000)))));
        }
        QSet<qint64> readers;
        for (qint64 process : childrenOf(pid)) {
            if (commandOf(process).startsWith("songvane-reade"))
                readers.insert(process);
        }
        QVERIFY2(!readers.isEmpty(), "the song plays from no reader");

        // The display goes as a crashed X server goes.
        xserver.kill();
        QVERIFY(xserver.waitForFinished(kWaitMs));
        const bool ended = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, kWaitMs);
        if (!ended)
            endProcess(child);
        endProcess(windowManager);
        QVERIFY2(ended, "the application did not end with its display");
        log += child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by a signal: %1").arg(QString::fromLocal8Bit(log.right(4000)))));
        QVERIFY2(log.contains("X11 connection broke"), log.right(4000).constData());
        qInfo() << "the application exited with" << child.exitCode();

        // Its readers were ended and waited for before it exited: none is
        // left running or handed on to this process.
        for (qint64 reader : readers)
            QVERIFY2(!stillRuns(reader), qPrintable(QStringLiteral("reader %1 is left").arg(reader)));
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }

        // What the database holds is in its file.
        const QString path = databaseFileIn(QDir::home().filePath(QStringLiteral(".local/share/Songvane")));
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], kChildArgument) == 0)
        return runApplicationAndPlay(argc, argv);
    TestEnvironment songvaneTestEnvironment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestDisplayEnd tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_displayend.moc"
