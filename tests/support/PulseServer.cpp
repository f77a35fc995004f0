/*
 * Runs a private pulseaudio for a test with a parec process beside it, and answers questions about
 * the sound that was recorded. start() ends what ran before, writes the server's script from the
 * current sink rate and TCP settings, launches the server, polls until it answers pactl and then
 * begins a recording. Later control goes through short pactl runs, the server's command socket or
 * signals to its process. The recording is a raw file that grows on disk and is read by frame
 * offset, while the static functions search PCM already in memory.
 */
#include "tests/support/PulseServer.h"

#include "tests/support/AudioFixture.h"
#include "tests/support/ProcStat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Milliseconds. The longer wait is for the server to come up or end and for the first recorded
// frames, the shorter for helper processes, the command socket and signals.
constexpr int kStartWaitMs = 60000;
constexpr int kToolWaitMs = 30000;

// The server in a process group of its own, ended with the test. A group's
// signals are meant for the test, not for a server it holds still: when the
// shell or tool that started the test goes while the test runs, the kernel
// sends its now orphaned group SIGHUP and SIGCONT, and a server held in that
// group played on in the middle of its hold. A test ended by its time-out
// leaves no server behind, held or running.
class ServerProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec, so only plain system calls belong here. The kernel
    // sends the parent-death signal when the thread that started the child ends, so start()
    // belongs on a thread that outlives the server.
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
};
} // namespace

PulseServer::PulseServer()
    // A short path: the socket's must fit a socket address.
    : m_dir(QStringLiteral("/tmp/songvane-pulse-XXXXXX"))
{
    // mkpath makes the parents too: the socket goes into run/pulse, and the command socket into
    // run beside it.
    QDir(m_dir.path()).mkpath(QStringLiteral("run/pulse"));
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    QFile client(m_dir.filePath(QStringLiteral("client.conf")));
    if (client.open(QIODevice::WriteOnly))
        client.write("autospawn = no\n");
    // Read by the sound client library whenever it connects.
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socketPath()));
    // Both variables are set before anything listens at the socket; clients find a server there
    // only after start().
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(m_dir.filePath(QStringLiteral("client.conf"))));
}

PulseServer::~PulseServer()
{
    // Both processes end here, before m_dir is destroyed and deletes the folder they write to.
    kill();
}

QString PulseServer::socketPath() const
{
    return runtimeFolder() + QStringLiteral("/pulse/native");
}

QString PulseServer::runtimeFolder() const
{
    return m_dir.filePath(QStringLiteral("run"));
}

// The port is 0 while TCP listening is off, so the address is of use only after
// setTcpListening(true) has found one.
QString PulseServer::tcpAddress() const
{
    return QStringLiteral("tcp:127.0.0.1:%1").arg(m_tcpPort);
}

QString PulseServer::cookiePath() const
{
    return m_dir.filePath(QStringLiteral("cookie"));
}

void PulseServer::setTcpListening(bool listening, TcpClients clients)
{
    // Only noted here: a running server keeps the sockets it has until the next start() writes a
    // new script.
    m_tcpClients = clients;
    if (!listening) {
        m_tcpPort = 0;
        return;
    }
    // A port free now, on the loopback interface.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 for the bind, which lets the kernel choose a free one; getsockname() then
    // reads back which, in network byte order. The probe is closed again so that the server can
    // bind the port itself.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_tcpPort = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
}

void PulseServer::writeScript()
{
    QFile script(m_dir.filePath(QStringLiteral("server.pa")));
    if (script.open(QIODevice::WriteOnly)) {
        // The sink is loaded before set-default-sink names it. The native socket asks no cookie of
        // its clients; the second socket takes command lines as text, and killStreams() writes to
        // it.
        script.write(QStringLiteral("load-module module-null-sink sink_name=test rate=%1 channels=2\n"
                                    "load-module module-native-protocol-unix auth-anonymous=1 socket=%2\n"
                                    "load-module module-cli-protocol-unix socket=%3\n"
                                    "set-default-sink test\n")
                         .arg(m_sinkRate)
                         .arg(socketPath())
                         .arg(m_dir.filePath(QStringLiteral("run/cli")))
                         .toUtf8());
        // The cookie is made by the server where it is named, if it is not
        // there yet.
        const QString auth = m_tcpClients == TcpClients::Anybody
            ? QStringLiteral("auth-anonymous=1")
            : QStringLiteral("auth-anonymous=0 auth-cookie-enabled=1 auth-cookie=%1").arg(cookiePath());
        // Port 0 stands for no TCP: the module is left out and only the Unix sockets remain.
        if (m_tcpPort > 0)
            script.write(QStringLiteral("load-module module-native-protocol-tcp %1 listen=127.0.0.1 port=%2\n")
                             .arg(auth)
                             .arg(m_tcpPort)
                             .toUtf8());
    }
}

bool PulseServer::runTool(const QString &tool, const QStringList &arguments, QByteArray *output) const
{
    // Success takes all three: an end within the wait, a normal exit and code 0. Without an output
    // buffer the tool's errors appear on the test's own stderr. With one, *output is set even when
    // the run failed, so callers must look at the result first. A tool that outlasts the wait is
    // killed when `process` is destroyed.
    QProcess process;
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(tool, arguments);
    const bool ran = process.waitForFinished(kToolWaitMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ran;
}

bool PulseServer::exitServer()
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (!isRunning() || !runTool(pactl, {QStringLiteral("-s"), QStringLiteral("unix:") + socketPath(), QStringLiteral("exit")}))
        return false;
    // pactl's return does not yet mean that the server's process is gone, so its end is awaited.
    // kill() then ends the recorder and drops both process objects; a server that outlasted the
    // wait is ended by it too, but the result stays false.
    const bool ended = m_server->waitForFinished(kStartWaitMs);
    kill();
    return ended;
}

bool PulseServer::killStreams()
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    const QString server = QStringLiteral("unix:") + socketPath();
    QByteArray listed;
    if (!runTool(pactl, {QStringLiteral("-s"), server, QStringLiteral("list"), QStringLiteral("short"),
                         QStringLiteral("sink-inputs")},
                 &listed))
        return false;
    // pactl has no word for it: the server's command line does.
    QByteArray commands;
    // The index is the first tab-separated field, so a line that starts with 7 and a tab becomes
    // "kill-sink-input 7". The empty piece after the last newline has no index and is skipped.
    for (const QByteArray &line : listed.split('\n')) {
        const QByteArray index = line.split('\t').value(0).trimmed();
        if (!index.isEmpty())
            commands += "kill-sink-input " + index + "\n";
    }
    if (commands.isEmpty())
        return false;
    QLocalSocket cli;
    cli.connectToServer(m_dir.filePath(QStringLiteral("run/cli")));
    if (!cli.waitForConnected(kToolWaitMs))
        return false;
    cli.write(commands);
    if (!cli.waitForBytesWritten(kToolWaitMs))
        return false;
    // It answers nothing: done once the server lists none of them.
    const auto listedNow = [&] {
        QByteArray now;
        runTool(pactl, {QStringLiteral("-s"), server, QStringLiteral("list"), QStringLiteral("short"),
                        QStringLiteral("sink-inputs")},
                &now);
        return now;
    };
    QElapsedTimer clock;
    clock.start();
    bool gone = false;
    while (!gone && clock.elapsed() < kToolWaitMs) {
        const QByteArray now = listedNow();
        // Assumed gone until one of the first listing's indexes turns up again. Streams that came
        // later are not looked for, so a player that reconnects at once does not hold up the wait.
        gone = true;
        for (const QByteArray &line : listed.split('\n')) {
            const QByteArray index = line.split('\t').value(0).trimmed();
            // The index must be a whole first field: at the start of the listing or after a
            // newline, and followed by a tab. Otherwise 1 would be found in 12, or in a later
            // column.
            if (!index.isEmpty() && now.startsWith(index + '\t'))
                gone = false;
            if (!index.isEmpty() && now.contains('\n' + index + '\t'))
                gone = false;
        }
    }
    cli.disconnectFromServer();
    return gone;
}

bool PulseServer::start(QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // Makes a repeated start() possible: the earlier server and recorder are gone before their
    // files are touched.
    kill();
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (!m_dir.isValid() || pulseaudio.isEmpty() || parec.isEmpty() || pactl.isEmpty())
        return fail(QStringLiteral("pulseaudio, parec or pactl is not installed (tools/setup installs them)"));
    // A killed server leaves its socket file behind, and the exists() check below would take it
    // for the new server's.
    QFile::remove(socketPath());
    writeScript();

    // A home, runtime and state folder of its own keep the server away from the files of the
    // user's pulseaudio.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtimeFolder() + QStringLiteral("/pulse"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // No X11 session bus looked for either: a server that stalls at its start
    // plays the time it lost at once.
    environment.remove(QStringLiteral("DISPLAY"));
    m_server = std::make_unique<ServerProcess>();
    m_server->setProcessEnvironment(environment);
    // Both channels append to one log that lasts across restarts, so the failure text below takes
    // only its last 2000 bytes.
    m_server->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_server->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    // -n: none of the machine's own configuration, only the null sink.
    m_server->start(pulseaudio, {QStringLiteral("-n"), QStringLiteral("-F"), m_dir.filePath(QStringLiteral("server.pa")),
                                 QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                 QStringLiteral("--system=false"), QStringLiteral("--use-pid-file=false"),
                                 QStringLiteral("--log-target=stderr")});
    if (!m_server->waitForStarted(kToolWaitMs))
        return fail(QStringLiteral("pulseaudio does not start: %1").arg(m_server->errorString()));
    const QString server = QStringLiteral("unix:") + socketPath();
    QElapsedTimer clock;
    clock.start();
    // The socket file alone does not show that the server answers, so pactl must get through as
    // well. The file is checked first, which spares running pactl while there is nothing to
    // connect to.
    while (!QFileInfo::exists(socketPath()) || !runTool(pactl, {QStringLiteral("-s"), server, QStringLiteral("info")})) {
        if (m_server->state() != QProcess::Running || clock.elapsed() > kStartWaitMs) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            return fail(QStringLiteral("pulseaudio did not come up: %1").arg(QString::fromLocal8Bit(log.readAll().right(2000))));
        }
        // Serves as the pause between tries, and returns early when the server ends, which the
        // state check above then reports.
        m_server->waitForFinished(50);
    }

    return startRecording(why);
}

void PulseServer::stopRecording()
{
    if (m_recorder && m_recorder->state() != QProcess::NotRunning) {
        m_recorder->kill();
        m_recorder->waitForFinished(kToolWaitMs);
    }
    m_recorder.reset();
    // With no path recordedFrames() gives 0 rather than the count of a recording that has ended.
    // The file itself stays in the folder.
    m_recordingPath.clear();
}

bool PulseServer::startRecording(QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    stopRecording();
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    const QString server = QStringLiteral("unix:") + socketPath();
    // The counter is not reset, so each recording gets a file of its own: recording-1.raw, then
    // recording-2.raw after a restart or an addSink(). Frame numbers begin at 0 again in each, so
    // a position kept from an earlier one no longer fits.
    m_recordingPath = m_dir.filePath(QStringLiteral("recording-%1.raw").arg(++m_starts));
    m_recorder = std::make_unique<QProcess>();
    m_recorder->setStandardOutputFile(m_recordingPath);
    m_recorder->setStandardErrorFile(QProcess::nullDevice());
    // Two channels of 16 bits make the 4 bytes of kFrameBytes. The rate is kRate whatever
    // setSinkRate() chose, which keeps framesToMs() right for the recording.
    m_recorder->start(parec, {QStringLiteral("-s"), server, QStringLiteral("-d"), QStringLiteral("test.monitor"),
                              QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                              QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=2"),
                              QStringLiteral("--latency-msec=10")});
    if (!m_recorder->waitForStarted(kToolWaitMs))
        return fail(QStringLiteral("parec does not start"));
    // The recording runs once its first frames are written.
    QElapsedTimer clock;
    clock.start();
    // The monitor delivers silence as zero samples, so frames arrive without any stream playing.
    while (recordedFrames() == 0) {
        if (m_recorder->state() != QProcess::Running || clock.elapsed() > kStartWaitMs)
            return fail(QStringLiteral("parec records nothing"));
        m_recorder->waitForFinished(10);
    }
    return true;
}

bool PulseServer::removeSink()
{
    // The module is unloaded by name, not by index. The recording's path is kept, so what was
    // recorded until then can still be read.
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    return runTool(pactl, {QStringLiteral("-s"), QStringLiteral("unix:") + socketPath(), QStringLiteral("unload-module"),
                           QStringLiteral("module-null-sink")});
}

bool PulseServer::suspendSink(bool suspended)
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    return runTool(pactl, {QStringLiteral("-s"), QStringLiteral("unix:") + socketPath(), QStringLiteral("suspend-sink"),
                           QStringLiteral("test"), suspended ? QStringLiteral("1") : QStringLiteral("0")});
}

bool PulseServer::holdStill(bool still)
{
    if (!isRunning())
        return false;
    const qint64 pid = m_server->processId();
    // The state has to be read before SIGCONT changes it. With no hold under way there is nothing
    // to check, and the result only tells whether the signal was sent.
    if (!still) {
        // Held the whole time, or the hold the test measured was not one.
        const bool stoppedThroughout = !m_held || procStatFields(pid).value(0) == "T";
        m_held = false;
        if (!stoppedThroughout)
            qWarning("the sound server was let run during its hold by something other than the test");
        // The signal goes out even after a broken hold, so the server is not left stopped; only
        // the result turns false.
        return ::kill(pid_t(pid), SIGCONT) == 0 && stoppedThroughout;
    }
    // The system call, not the member kill(), which ends both processes.
    if (::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    // Noted as soon as the signal is sent, so that letting go checks the state even if the wait
    // below runs out.
    m_held = true;
    // Held once the kernel says it is stopped.
    QElapsedTimer clock;
    clock.start();
    while (procStatFields(pid).value(0) != "T") {
        if (clock.elapsed() > kToolWaitMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

bool PulseServer::addSink(Recording recording)
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    const QString server = QStringLiteral("unix:") + socketPath();
    // Each step runs only if the one before it succeeded, so a failure to make the sink or set it
    // as default leaves the recorder as it was. For Unrecorded the comma expression drops the
    // recorder and yields true.
    return runTool(pactl, {QStringLiteral("-s"), server, QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=test"), QStringLiteral("rate=%1").arg(m_sinkRate),
                           QStringLiteral("channels=2")})
        && runTool(pactl, {QStringLiteral("-s"), server, QStringLiteral("set-default-sink"), QStringLiteral("test")})
        && (recording == Recording::Recorded ? startRecording() : (stopRecording(), true));
}

void PulseServer::kill()
{
    // SIGKILL ends a stopped process too, so a held server needs no SIGCONT first.
    m_held = false;
    for (std::unique_ptr<QProcess> *process : {&m_server, &m_recorder}) {
        if (*process && (*process)->state() != QProcess::NotRunning) {
            (*process)->kill();
            (*process)->waitForFinished(kToolWaitMs);
        }
        // The null pointer makes isRunning() false and a second kill() harmless. m_recordingPath
        // stays set, so a test can still read what was played up to the kill.
        process->reset();
    }
}

bool PulseServer::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running;
}

qint64 PulseServer::serverPid() const
{
    return isRunning() ? m_server->processId() : 0;
}

qint64 PulseServer::recordedFrames() const
{
    // The size is taken from the disk anew at each call. Division drops a frame that is only
    // partly written: 10 bytes count as 2 frames.
    return m_recordingPath.isEmpty() ? 0 : QFileInfo(m_recordingPath).size() / kFrameBytes;
}

QByteArray PulseServer::recording(qint64 fromFrame) const
{
    QFile file(m_recordingPath);
    // A negative start counts as 0. A file that cannot be opened gives empty data, the same as a
    // recording with nothing new in it.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qMax<qint64>(0, fromFrame) * kFrameBytes))
        return QByteArray();
    QByteArray pcm = file.readAll();
    // The read may end in the middle of a frame: 10 bytes are cut to 8, so callers get whole
    // frames.
    pcm.truncate(pcm.size() / kFrameBytes * kFrameBytes);
    return pcm;
}

bool PulseServer::soundSince(qint64 *seen) const
{
    const QByteArray pcm = recording(*seen);
    // *seen moves only past data that was silent throughout: from 1000, with 400 silent frames
    // read, it goes to 1400. When a sound is found it stays put, so asking again finds the same
    // sound.
    if (firstSound(pcm) >= 0)
        return true;
    *seen += pcm.size() / kFrameBytes;
    return false;
}

namespace {
// Four zero bytes are a left and a right sample of 0. Nothing is checked here: the caller keeps
// `frame` within `pcm`.
bool silentFrame(const QByteArray &pcm, qint64 frame)
{
    const char *bytes = pcm.constData() + frame * PulseServer::kFrameBytes;
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
}
} // namespace

QVector<PulseServer::Run> PulseServer::silences(const QByteArray &pcm, qint64 minFrames, qint64 from)
{
    QVector<Run> runs;
    const qint64 frames = pcm.size() / kFrameBytes;
    // -1 while no run is open. Silence already under way at `from` is counted from there, not from
    // where it began.
    qint64 start = -1;
    // Goes one step past the last frame and takes that step as sound, so a run that reaches the
    // end is closed like any other. In 10 frames with silence at 3 to 5 and 8 to 9 and minFrames
    // 3, frame 6 closes a run of 3, which is kept, and step 10 one of 2, which is dropped.
    for (qint64 frame = qMax<qint64>(0, from); frame <= frames; ++frame) {
        const bool silent = frame < frames && silentFrame(pcm, frame);
        if (silent && start < 0) {
            start = frame;
        } else if (!silent && start >= 0) {
            if (frame - start >= minFrames)
                runs.append(Run{start, frame - start});
            start = -1;
        }
    }
    return runs;
}

qint64 PulseServer::firstSound(const QByteArray &pcm, qint64 from)
{
    // The result counts from the start of `pcm`, not from `from`. Empty data or a `from` past the
    // end gives -1.
    const qint64 frames = pcm.size() / kFrameBytes;
    for (qint64 frame = qMax<qint64>(0, from); frame < frames; ++frame) {
        if (!silentFrame(pcm, frame))
            return frame;
    }
    return -1;
}

qint64 PulseServer::lastSound(const QByteArray &pcm)
{
    // Searches backwards, so it stops at the last frame with sound. With empty data it begins at
    // -1 and does not run at all.
    for (qint64 frame = pcm.size() / kFrameBytes - 1; frame >= 0; --frame) {
        if (!silentFrame(pcm, frame))
            return frame;
    }
    return -1;
}

bool PulseServer::writeTone(const QString &path, double seconds)
{
    // A file left from before goes first, so it cannot pass for the new tone if ffmpeg fails.
    QFile::remove(path);
    // The tone is made at kRate, whatever rate setSinkRate() gave a server's sink.
    return AudioFixture::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(kRate).arg(seconds),
                                    QStringLiteral("-c:a"), QStringLiteral("flac"), path});
}
