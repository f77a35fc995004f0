#include "core/Endpoints.h"
#include "core/StoragePath.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {
const QString kConfigPath = QStringLiteral("/api/cliconf/songvane");
const QString kIpInfoPath = QStringLiteral("/ipinfo/json");

// "dbversion" of the database file, read on a connection of our own;
// empty while the file or its row is not there yet.
QString storedDbVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QString version;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("smoke"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT value FROM config WHERE param='dbversion'")) && query.next())
                version = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("smoke"));
    return version;
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}
} // namespace

// Starts the built application as a user would at log-in, against a local
// stand-in for its servers, and ends it by its process id.
class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void startsHiddenAtLogin()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Songvane");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

        // The application knows only its build-time server origins, which
        // point at the development server's port.
        TestHttpServer server;
        installDevServerRoutes(server);
        if (!server.listen(true, quint16(Endpoints::devServerPort())))
            QSKIP("the development server's port is taken");

        // The same private home as this test process, which has not made a
        // data folder of its own.
        const QString dataFolder = StoragePath::defaultAppDataPath();
        QVERIFY(!QFileInfo::exists(dataFolder));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program, {QStringLiteral("-m")});
        QVERIFY(app.waitForStarted(10000));
        const qint64 pid = app.processId();
        QVERIFY(pid > 0);

        // The database folder is made by the application; its name is only
        // asked for once the data folder exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataFolder), 20000);
        const QString databaseFile = StoragePath::defaultDBPathName();
        QTRY_COMPARE_WITH_TIMEOUT(storedDbVersion(databaseFile), QStringLiteral("13"), 20000);
        QVERIFY(QFileInfo::exists(StoragePath::defaultStoragePath()));

        QVERIFY(server.waitForRequests(kConfigPath, 1, 30000));
        const HttpRequest configuration = server.requests(kConfigPath).first();
        QCOMPARE(configuration.method, QByteArray("POST"));
        QCOMPARE(configuration.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(server.waitForRequests(kIpInfoPath, 1, 30000));
        QCOMPARE(app.state(), QProcess::Running);

        // End it by its id, as a session manager would.
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        // Its exit may take long under a sanitizer on a busy machine.
        QVERIFY(app.waitForFinished(60000));
        QVERIFY(!processExists(pid));
    }
};

SONGVANE_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
