// Where the sound client library looks for the desktop's sound server, and
// whether anybody is there: the places named (PULSE_SERVER, client.conf and
// its ".d" folder, a machine's own entries) or, with nothing named, the
// user's runtime folder and the system's socket; then servers that accept
// nobody (their queue of connections full, on a local socket and on a TCP
// port) against places nobody listens on, asked on a main loop of the
// library's.

#include "platform/ListenProbe.h"
#include "platform/SoundServerPlaces.h"
#include "tests/support/QueueFiller.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

private slots:
    void init()
    {
        // Only what each case sets names the server; no display is asked.
        for (const char *name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_CONFIG_PATH", "PULSE_RUNTIME_PATH", "DISPLAY"})
            qunsetenv(name);
        QDir(QDir::homePath()).removeRecursively();
        QDir().mkpath(QDir::homePath());
    }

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
