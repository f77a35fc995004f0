// The application binary as a desktop runs it, on an X display with a home of
// its own: asked to end by a signal once it has come up, it leaves through
// its shutdown and exits with status 0, and its database is whole and
// checkpointed. SONGVANE_TEST_NEEDS_DISPLAY
#include "tests/support/DatabaseFile.h"
#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>

namespace {
const QByteArray kReadyLine = "[Startup] the event loop runs";
// Bounds of waits that end on an event long before on any machine.
const int kStartMs = 180000;
const int kEndMs = 120000;
} // namespace

class TestWaysOut : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheApplicationInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        // The terminal it was started from closed.
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalEndsTheApplicationInOrder()
    {
        QFETCH(int, signal);
        const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/Songvane");
        QVERIFY2(QFileInfo(binary).isExecutable(), "the application is not built");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        TestEnvironment::useHome(home.path());
        QProcess app;
        app.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.setStandardOutputFile(QProcess::nullDevice());
        QByteArray log;
        bool ready = false;
        connect(&app, &QProcess::readyReadStandardError, this, [&] {
            log += app.readAllStandardError();
            ready = ready || log.contains(kReadyLine);
        });
        app.start(binary, QStringList());
        QVERIFY2(app.waitForStarted(kStartMs), qPrintable(app.errorString()));
        QVERIFY2(QTest::qWaitFor([&] { return ready || app.state() == QProcess::NotRunning; }, kStartMs),
                 "the application did not come up");
        QVERIFY2(ready, log.right(4000).constData());

        QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
        QVERIFY2(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, kEndMs),
                 "the application did not end");
        log += app.readAllStandardError();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, log.right(4000).constData());
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(log.contains("[Startup] asked to end by"), log.right(4000).constData());

        // What start-up stored is in the file itself: the write-ahead log was
        // copied in and emptied at the end.
        const QString data = home.filePath(QStringLiteral(".local/share/Songvane"));
        const QString path = databaseFileIn(data);
        QVERIFY2(!path.isEmpty(), qPrintable(data));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() == 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("waysout"));
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT value FROM config WHERE param = 'ga_client_id'")));
            QVERIFY(query.next());
            QVERIFY(!query.value(0).toString().isEmpty());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("waysout"));
    }
};

SONGVANE_TEST_MAIN(TestWaysOut)
#include "tst_waysout.moc"
