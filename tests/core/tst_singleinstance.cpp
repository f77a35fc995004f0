// One running copy of the application per data folder: the real application
// started twice on one home, in child processes of this test. The second
// start asks the first to show its window and ends; a lock left by a copy
// that was killed does not keep the next start out. And the claim of a data
// folder on its own, in this process.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "core/IPCClient.h"
#include "core/SingleInstance.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
const char *const kChildArgument = "--run-application";
const char *const kRunningMarker = "event loop running";
const char *const kShownMarker = "window shown";
const char *const kConnectionsMarker = "database connections:";
const int kWait = 60000;

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// The child: the real start-up sequence with every server pointed at the
// given origin, started at log-in ("-m", the window stays hidden) when the
// third argument is "hidden". Once the loop runs it says so; when its window
// is shown (not minimised) it says that too and closes it. After start-up
// has returned it tells how many database connections the process opened.
int runApplication(int &argc, char **argv)
{
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Endpoints::setAllOrigins(QString::fromLocal8Bit(argv[2]));
    const bool hidden = argc > 3 && std::strcmp(argv[3], "hidden") == 0;

    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    if (hidden)
        options.arguments << QStringLiteral("-m");
    options.runEventLoop = [](MainWindow &window) {
        Config::Instance()->setSettingHideCloseTipDialog(true);
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);
        say(kRunningMarker);
        auto *poll = new QTimer(&window);
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, clock] {
            const bool shown = window.isVisible() && !window.isMinimized();
            if (!shown && clock->elapsed() < kWait)
                return;
            poll->stop();
            delete clock;
            if (shown)
                say(kShownMarker);
            window.close();
        });
        poll->start(50);
        return QApplication::exec();
    };
    const int code = runStartup(options);
    say(kConnectionsMarker + QByteArray(" ") + QByteArray::number(QSqlDatabase::connectionNames().size()));
    return code;
}

// A child process of this test, its standard output collected.
class Child
{
public:
    explicit Child(const QString &origin, bool hidden)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments{QLatin1String(kChildArgument), origin};
        if (hidden)
            arguments << QStringLiteral("hidden");
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
    }

    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess &process() { return m_process; }

    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

    bool says(const char *marker) { return output().contains(marker); }

    // The number after the connections marker; -1 when not said.
    int connections()
    {
        const QByteArray text = output();
        const int at = text.indexOf(kConnectionsMarker);
        if (at < 0)
            return -1;
        return text.mid(at + int(qstrlen(kConnectionsMarker))).trimmed().split('\n').value(0).trimmed().toInt();
    }

    bool ended() const { return m_process.state() == QProcess::NotRunning; }

    QByteArray errors() { return m_process.readAllStandardError().right(3000); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

    QString origin() const { return m_server.url(); }

    // A second start on the same home: it ends by itself with code 0,
    // without running its own window or opening the database, and the
    // first copy's window is shown.
    void secondStartShows(Child &first)
    {
        Child second(origin(), false);
        QVERIFY(second.process().waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), kWait);
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(!second.says(kRunningMarker), second.output().constData());
        QCOMPARE(second.connections(), 0);

        QTRY_VERIFY2_WITH_TIMEOUT(first.says(kShownMarker), first.errors().constData(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(first.ended(), kWait);
        QCOMPARE(first.process().exitCode(), 0);
        QVERIFY(first.connections() > 0);
    }

private slots:
    void initTestCase()
    {
        // Every server answers at once that it has nothing.
        m_server.setFallback([](const HttpRequest &) { return HttpResponse::text(404, "nothing"); });
        QVERIFY(m_server.listen(true));
    }

    void secondStartShowsTheRunningCopy()
    {
        Child first(origin(), true);
        QVERIFY(first.process().waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(first.says(kRunningMarker) || first.ended(), first.errors().constData(), kWait);
        QVERIFY2(first.says(kRunningMarker), first.errors().constData());
        QVERIFY(!first.says(kShownMarker));  // started at log-in: hidden
        secondStartShows(first);
    }

    // In one process: the folder's claim, and what the running copy does
    // with what arrives on its socket.
    void onlyShowIsTakenAndKeptUntilDelivery()
    {
        QTemporaryDir data;
        SingleInstance running(data.path());
        QVERIFY(running.claim());
        QVERIFY(QFile::exists(SingleInstance::lockFilePath(data.path())));
        QSignalSpy messages(IPCClient::instance(), &IPCClient::sDataReceived);

        // Anything but a request to show is dropped, also a close.
        for (const QByteArray &other :
             {QByteArray(R"({"type":"close"})"), QByteArray(R"({"type":"showParsePage"})"), QByteArray("show")}) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::serverName(data.path()));
            QVERIFY(socket.waitForConnected(5000));
            socket.write(other);
            QVERIFY(socket.waitForBytesWritten(5000));
        }
        // A later start's request that comes during start-up waits for the
        // window.
        SingleInstance later(data.path() + QStringLiteral("/"));
        QVERIFY(!later.claim());
        QTRY_VERIFY(running.hasPendingShow());
        QCOMPARE(messages.count(), 0);
        running.startDelivering();
        QVERIFY(!running.hasPendingShow());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral(R"({"type":"show"})"));
        SingleInstance third(data.path());
        QVERIFY(!third.claim());
        QTRY_COMPARE(messages.count(), 2);

        // Another data folder is another copy.
        QTemporaryDir other;
        SingleInstance elsewhere(other.path());
        QVERIFY(elsewhere.claim());
        QVERIFY(SingleInstance::serverName(other.path()) != SingleInstance::serverName(data.path()));
    }

    void holderThatDoesNotAnswerKeepsTheFolder()
    {
        // Held by a live process that listens nowhere (hung, or a copy on
        // another machine sharing this home): the database is still in use,
        // so this start ends instead of running beside it.
        QTemporaryDir data;
        QLockFile held(SingleInstance::lockFilePath(data.path()));
        QVERIFY(held.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not answer"));
        SingleInstance start(data.path());
        QVERIFY(!start.claim());
        held.unlock();
        // Once the holder is gone the folder can be claimed.
        SingleInstance next(data.path());
        QVERIFY(next.claim());
    }

    void lockOfAKilledCopyIsTakenOver()
    {
        {
            Child killed(origin(), true);
            QVERIFY(killed.process().waitForStarted(10000));
            QTRY_VERIFY2_WITH_TIMEOUT(killed.says(kRunningMarker) || killed.ended(), killed.errors().constData(),
                                      kWait);
            QVERIFY(killed.says(kRunningMarker));
            killed.process().kill();
            QVERIFY(killed.process().waitForFinished(10000));
        }
        // What the killed copy held is still there.
        QVERIFY(!QDir(StoragePath::defaultAppDataPath()).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());

        Child next(origin(), true);
        QVERIFY(next.process().waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(next.says(kRunningMarker) || next.ended(), next.errors().constData(), kWait);
        QVERIFY2(next.says(kRunningMarker), next.errors().constData());
        secondStartShows(next);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], kChildArgument) == 0)
        return runApplication(argc, argv);
    TestEnvironment songvaneTestEnvironment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestSingleInstance tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstance.moc"
