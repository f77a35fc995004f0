// Where the sound client library looks for the desktop's sound server, and
// whether anybody is there: the places named (PULSE_SERVER, client.conf and
// its ".d" folder, a machine's own entries) or, with nothing named, the
// user's runtime folder and the system's socket; each place held against
// the library itself, a bare connection of its own to a sound server of the
// test's (tests/support/PulseServer) named there, the X display's root
// window among them (SONGVANE_TEST_NEEDS_DISPLAY); then servers that
// accept nobody (their queue of connections full, on a local socket and on
// a TCP port) against places nobody listens on, asked on a main loop of the
// library's.

#include "platform/ListenProbe.h"
#include "platform/SoundServerPlaces.h"
#include "tests/support/PulseReference.h"
#include "tests/support/PulseServer.h"
#include "tests/support/QueueFiller.h"
#include "tests/support/RootWindowProperty.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pulse/mainloop.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Places = std::vector<std::string>;
Q_DECLARE_METATYPE(Places)

namespace {

// Sockets a test made, closed with it.
class Sockets
{
public:
    ~Sockets()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    int add(int fd)
    {
        if (fd >= 0)
            m_fds.push_back(fd);
        return fd;
    }

private:
    std::vector<int> m_fds;
};

// A local socket at `path`: listening with its queue of connections full
// (a server held still), or bound with nobody listening. False when it
// could not be made so.
bool localSocket(Sockets &sockets, QueueFiller &filler, const QByteArray &path, bool queueFull)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const auto *where = reinterpret_cast<const sockaddr *>(&address);
    const int server = sockets.add(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (server < 0 || ::bind(server, where, sizeof address) != 0)
        return false;
    if (!queueFull)
        return true;
    return ::listen(server, 0) == 0 && filler.fillLocal(QFile::decodeName(path));
}

// A loopback TCP port: listening with its queue of connections full (a
// connection is no longer answered), or bound with nobody listening. The
// port, or 0.
quint16 tcpPort(Sockets &sockets, QueueFiller &filler, bool queueFull)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto *where = reinterpret_cast<sockaddr *>(&address);
    const int server = sockets.add(::socket(AF_INET, SOCK_STREAM, 0));
    if (server < 0 || ::bind(server, where, sizeof address) != 0 || ::getsockname(server, where, &length) != 0)
        return 0;
    const quint16 port = ntohs(address.sin_port);
    if (!queueFull)
        return port;
    return ::listen(server, 0) == 0 && filler.fillTcp(port) ? port : 0;
}

// What a probe of `places` says, run on a main loop of the library's. Its
// bound for an answer is short: a place nobody listens on refuses at once,
// and is told as nobody only if it did so before the bound.
bool probeSays(const Places &places, bool *told)
{
    pa_mainloop *loop = pa_mainloop_new();
    const auto freeLoop = qScopeGuard([loop] { pa_mainloop_free(loop); });
    bool there = false;
    *told = false;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ListenProbe> probe;
    probe = std::make_unique<ListenProbe>(pa_mainloop_get_api(loop), places, 500, [&](bool somebodyThere) {
        there = somebodyThere;
        *told = true;
    });
    while (!*told && clock.elapsed() < 30000)
        pa_mainloop_iterate(loop, 1, nullptr);
    probe.reset();
    return there;
}

void setOrUnset(const char *name, const QByteArray &value, bool set)
{
    if (set)
        qputenv(name, value);
    else
        qunsetenv(name);
}

} // namespace

class TestSoundServerPlaces : public QObject
{
    Q_OBJECT

    // The test's sound server, made by the first test that holds places
    // against the library; the environment as the test started.
    std::unique_ptr<PulseServer> m_pulse;
    QByteArray m_display;
    QByteArray m_configHome;
    QByteArray m_runtimeDir;

private slots:
    void initTestCase()
    {
        m_display = qgetenv("DISPLAY");
        m_configHome = qgetenv("XDG_CONFIG_HOME");
        m_runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    }

    void init()
    {
        // Only what each case sets names the server; no display is asked.
        for (const char *name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_CONFIG_PATH", "PULSE_RUNTIME_PATH", "DISPLAY"})
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", m_configHome);
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir);
        QDir(QDir::homePath()).removeRecursively();
        QDir().mkpath(QDir::homePath());
    }

    void cleanupTestCase() { m_pulse.reset(); }

    void placesOf_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("server");
        QTest::addColumn<Places>("expected");
        QTest::newRow("nothing named") << false << QString()
                                       << Places{"/run/user/7/pulse/native", "/var/run/pulse/native"};
        QTest::newRow("a local socket") << true << QStringLiteral("unix:/a/native") << Places{"unix:/a/native"};
        QTest::newRow("a list") << true << QStringLiteral(" tcp:127.0.0.1:4713\t/b/native  server.lan ")
                                << Places{"tcp:127.0.0.1:4713", "/b/native", "server.lan"};
        QTest::newRow("this machine's and another's")
            << true << QStringLiteral("{c0ffee}unix:/run/user/7/pulse/native {beef}unix:/elsewhere tcp:host:4713")
            << Places{"unix:/run/user/7/pulse/native", "tcp:host:4713"};
        QTest::newRow("named empty") << true << QString() << Places{};
    }

    void placesOf()
    {
        QFETCH(bool, named);
        QFETCH(QString, server);
        QFETCH(Places, expected);
        const std::string text = server.toStdString();
        QCOMPARE(SoundServerPlaces::placesOf(named ? &text : nullptr, "/run/user/7/pulse", "c0ffee"), expected);
    }

    // The server named as the library finds it: the environment first, then
    // the client.conf it reads (the one PULSE_CLIENTCONFIG names, else the
    // user's), the files of its ".d" folder after it.
    void namedServer_data()
    {
        QTest::addColumn<bool>("environment");
        QTest::addColumn<bool>("configNamed");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("dotD");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("expected");
        const QByteArray config = "; default-server = unix:/commented\nautospawn = no\ndefault-server = unix:/conf # it\n";
        QTest::newRow("the environment over client.conf")
            << true << true << config << QByteArray() << true << QStringLiteral("unix:/env");
        QTest::newRow("client.conf named") << false << true << config << QByteArray() << true
                                           << QStringLiteral("unix:/conf");
        QTest::newRow("the user's client.conf") << false << false << config << QByteArray() << true
                                                << QStringLiteral("unix:/conf");
        QTest::newRow("its .d folder after it")
            << false << true << config << QByteArray("default-server = tcp:127.0.0.1:4713\n") << true
            << QStringLiteral("tcp:127.0.0.1:4713");
        QTest::newRow("nothing named in it") << false << true << QByteArray("autospawn = no\n") << QByteArray()
                                             << false << QString();
        QTest::newRow("named empty") << false << true << QByteArray("default-server =\n") << QByteArray() << false
                                     << QString();
    }

    void namedServer()
    {
        QFETCH(bool, environment);
        QFETCH(bool, configNamed);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, dotD);
        QFETCH(bool, named);
        QFETCH(QString, expected);
        // Named by PULSE_CLIENTCONFIG, or the user's own.
        const QString folder = configNamed ? QDir::home().filePath(QStringLiteral("conf"))
                                           : QDir::home().filePath(QStringLiteral(".config/pulse"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/client.conf.d")));
        const QString path = folder + QStringLiteral("/client.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
        file.close();
        if (!dotD.isEmpty()) {
            QFile later(folder + QStringLiteral("/client.conf.d/50-server.conf"));
            QVERIFY(later.open(QIODevice::WriteOnly));
            later.write(dotD);
            // Not a ".conf": never read.
            QFile other(folder + QStringLiteral("/client.conf.d/90-server.conf.off"));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("default-server = unix:/off\n");
        }
        setOrUnset("PULSE_CLIENTCONFIG", QFile::encodeName(path), configNamed);
        setOrUnset("PULSE_SERVER", "unix:/env", environment);
        std::string server;
        QCOMPARE(SoundServerPlaces::namedServer(&server), named);
        if (named)
            QCOMPARE(QString::fromStdString(server), expected);
    }

    // A client.conf named but not there: no other file is read.
    void namedConfigMissing()
    {
        const QString folder = QDir::home().filePath(QStringLiteral(".config/pulse"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/client.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("default-server = unix:/user\n");
        file.close();
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(QDir::home().filePath(QStringLiteral("missing.conf"))));
        std::string server;
        QVERIFY(!SoundServerPlaces::namedServer(&server));
    }

    void runtimeDir()
    {
        qputenv("XDG_RUNTIME_DIR", "/run/user/7");
        QCOMPARE(SoundServerPlaces::runtimeDir(), std::string("/run/user/7/pulse"));
        qputenv("PULSE_RUNTIME_PATH", "/tmp/own");
        QCOMPARE(SoundServerPlaces::runtimeDir(), std::string("/tmp/own"));
    }

    // Each place the server may be named or found at, with only that one
    // naming it: the library's own connection (the reference) reaches the
    // server exactly where the places listed hold its socket. "@home" is
    // the home, "@runtime" the server's folder as a user's runtime folder
    // (its socket in pulse/native), "@id" the machine's id; an entry of
    // `environment` without "=" is unset.
    void placesAgainstLibpulse_data()
    {
        QTest::addColumn<QStringList>("environment");
        // Where a client.conf naming the server is written, or a runtime
        // folder's link to the server's is made.
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("rootWindow");
        const QString none;
        const QStringList otherConfigHome{QStringLiteral("XDG_CONFIG_HOME=@home/xdg")};
        const QStringList noRuntimeDir = otherConfigHome + QStringList{QStringLiteral("XDG_RUNTIME_DIR")};
        QTest::newRow("PULSE_SERVER") << QStringList{QStringLiteral("PULSE_SERVER=unix:@runtime/pulse/native")} << none
                                      << none << false;
        QTest::newRow("PULSE_CLIENTCONFIG")
            << QStringList{QStringLiteral("PULSE_CLIENTCONFIG=@home/conf/client.conf")}
            << QStringLiteral("@home/conf/client.conf") << none << false;
        QTest::newRow("PULSE_CONFIG_PATH") << QStringList{QStringLiteral("PULSE_CONFIG_PATH=@home/conf")}
                                           << QStringLiteral("@home/conf/client.conf") << none << false;
        QTest::newRow("~/.pulse") << QStringList() << QStringLiteral("@home/.pulse/client.conf") << none << false;
        QTest::newRow("~/.config/pulse, XDG_CONFIG_HOME elsewhere")
            << otherConfigHome << QStringLiteral("@home/.config/pulse/client.conf") << none << false;
        QTest::newRow("XDG_CONFIG_HOME/pulse alone")
            << otherConfigHome << QStringLiteral("@home/xdg/pulse/client.conf") << none << false;
        QTest::newRow("a .d folder without its client.conf")
            << QStringList() << QStringLiteral("@home/.config/pulse/client.conf.d/50-server.conf") << none << false;
        QTest::newRow("the X root window") << QStringList() << none << none << true;
        QTest::newRow("XDG_RUNTIME_DIR") << QStringList{QStringLiteral("XDG_RUNTIME_DIR=@runtime")} << none << none
                                         << false;
        QTest::newRow("PULSE_RUNTIME_PATH") << QStringList{QStringLiteral("PULSE_RUNTIME_PATH=@runtime/pulse")}
                                            << none << none << false;
        QTest::newRow("runtime link in XDG_CONFIG_HOME")
            << noRuntimeDir << none
            << QStringLiteral("@home/xdg/pulse/@id-runtime") << false;
        QTest::newRow("runtime link in ~/.config, XDG_CONFIG_HOME elsewhere")
            << noRuntimeDir << none
            << QStringLiteral("@home/.config/pulse/@id-runtime") << false;
    }

    void placesAgainstLibpulse()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, conf);
        QFETCH(QString, link);
        QFETCH(bool, rootWindow);
        if (rootWindow && m_display.isEmpty())
            QSKIP("needs an X server (runs under xvfb-run)");
        if (!m_pulse) {
            m_pulse = std::make_unique<PulseServer>();
            QString why;
            if (!m_pulse->start(&why))
                QSKIP(qPrintable(QStringLiteral("no sound server of the test's own: ") + why));
        }
        QVERIFY(m_pulse->isRunning());
        // The server's making named it for this process: only the row does.
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_CLIENTCONFIG");
        const QString runtime = m_pulse->runtimeFolder();
        const QString socket = m_pulse->socketPath();
        const auto filled = [&](QString text) {
            return text.replace(QLatin1String("@home"), QDir::homePath())
                .replace(QLatin1String("@runtime"), runtime)
                .replace(QLatin1String("@id"), QString::fromStdString(SoundServerPlaces::machineId()));
        };
        for (const QString &entry : qAsConst(environment)) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            if (entry.contains(QLatin1Char('=')))
                qputenv(qPrintable(name), QFile::encodeName(filled(entry.section(QLatin1Char('='), 1))));
            else
                qunsetenv(qPrintable(name));
        }
        if (!conf.isEmpty()) {
            const QString path = filled(conf);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("default-server = unix:" + QFile::encodeName(socket) + "\n");
        }
        if (!link.isEmpty()) {
            const QString path = filled(link);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(QFile::link(runtime + QStringLiteral("/pulse"), path));
        }
        auto removeProperty = qScopeGuard([rootWindow] {
            if (rootWindow)
                removeRootWindowProperty(QStringLiteral("PULSE_SERVER"));
        });
        if (rootWindow) {
            qputenv("DISPLAY", m_display);
            QVERIFY(setRootWindowProperty(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket));
        }

        const PulseReference reference = PulseReference::connect(30000);
        QVERIFY2(reference.outcome() == PulseReference::Outcome::Connected
                     || reference.outcome() == PulseReference::Outcome::Nobody,
                 qPrintable(reference.describe()));
        const Places places = SoundServerPlaces::current();
        QStringList listed;
        bool holdsSocket = false;
        for (const std::string &place : places) {
            listed << QString::fromStdString(place);
            QString path = listed.last();
            if (path.startsWith(QLatin1String("unix:")))
                path.remove(0, 5);
            if (path.startsWith(QLatin1Char('/')) && QFileInfo(path).canonicalFilePath() == QFileInfo(socket).canonicalFilePath())
                holdsSocket = true;
        }
        QVERIFY2(holdsSocket == (reference.outcome() == PulseReference::Outcome::Connected),
                 qPrintable(reference.describe() + QStringLiteral("; listed: ") + listed.join(QLatin1Char(' '))));
    }

    // Asked after the library found nobody: a server that accepts nobody
    // (its queue of connections full, as when it is held still) is there,
    // wherever it is in the list; a socket or port nobody listens on, or no
    // socket at all, is nobody, told without waiting for the bound.
    void probe_data()
    {
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<bool>("there");
        QTest::newRow("local socket, queue full") << QStringList{QStringLiteral("unix:@full")} << true;
        QTest::newRow("local path, queue full") << QStringList{QStringLiteral("@full")} << true;
        QTest::newRow("local socket, nobody listens") << QStringList{QStringLiteral("unix:@bound")} << false;
        QTest::newRow("no local socket") << QStringList{QStringLiteral("unix:@missing")} << false;
        QTest::newRow("TCP, queue full") << QStringList{QStringLiteral("tcp:127.0.0.1:@fullport")} << true;
        QTest::newRow("TCP, nobody listens") << QStringList{QStringLiteral("tcp:127.0.0.1:@closedport")} << false;
        QTest::newRow("TCP by bare address, nobody listens") << QStringList{QStringLiteral("127.0.0.1:@closedport")}
                                                             << false;
        QTest::newRow("runtime folder full, no system socket")
            << QStringList{QStringLiteral("@full"), QStringLiteral("@missing")} << true;
        QTest::newRow("nobody, then a full TCP queue")
            << QStringList{QStringLiteral("unix:@bound"), QStringLiteral("tcp4:127.0.0.1:@fullport")} << true;
        QTest::newRow("nobody anywhere")
            << QStringList{QStringLiteral("@missing"), QStringLiteral("unix:@bound"),
                           QStringLiteral("tcp:127.0.0.1:@closedport"), QStringLiteral("tcp:[::1]:@closedport")}
            << false;
        QTest::newRow("nothing to ask") << QStringList() << false;
    }

    void probe()
    {
        QFETCH(QStringList, places);
        QFETCH(bool, there);
        // A short path: it must fit a socket address.
        QTemporaryDir dir(QStringLiteral("/tmp/svp-XXXXXX"));
        QVERIFY(dir.isValid());
        Sockets sockets;
        QueueFiller filler;
        const QString full = dir.filePath(QStringLiteral("full"));
        const QString bound = dir.filePath(QStringLiteral("bound"));
        QVERIFY(localSocket(sockets, filler, QFile::encodeName(full), true));
        QVERIFY(localSocket(sockets, filler, QFile::encodeName(bound), false));
        const quint16 fullPort = tcpPort(sockets, filler, true);
        const quint16 closedPort = tcpPort(sockets, filler, false);
        QVERIFY(fullPort > 0 && closedPort > 0);
        Places asked;
        for (QString place : qAsConst(places)) {
            place.replace(QLatin1String("@fullport"), QString::number(fullPort))
                .replace(QLatin1String("@closedport"), QString::number(closedPort))
                .replace(QLatin1String("@full"), full)
                .replace(QLatin1String("@bound"), bound)
                .replace(QLatin1String("@missing"), dir.filePath(QStringLiteral("missing")));
            asked.push_back(place.toStdString());
        }
        bool told = false;
        QCOMPARE(probeSays(asked, &told), there);
        QVERIFY(told);
    }
};

SONGVANE_TEST_MAIN(TestSoundServerPlaces)
#include "tst_soundserverplaces.moc"
