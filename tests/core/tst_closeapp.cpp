#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "downloads/DownloadingWd.h"
#include "engine/DataManage.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <cstring>

// The application run in a child process of this test, closed by the user
// as soon as its window is up.
namespace {
const char *const kChildArgument = "--run-application-and-close";
const char *const kListArgument = "--run-application-and-list";
const char *const kClosingMarker = "closing the window";
const char *const kListedMarker = "listed tasks:";
// Printed once the start-up sequence returned: the application's own end is
// over; what follows is the process's exit (with a sanitizer, its leak check).
const char *const kEndedMarker = "the run has ended";
const int kQueuedRows = 20;
const QString kRowTitle = QStringLiteral("queued at close");

// The child: the real start-up sequence with every server pointed at the
// given origin; once the loop runs, rows are queued for the database and the
// window is closed the way its close button closes it.
int runApplicationAndClose(int &argc, char **argv)
{
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Endpoints::setAllOrigins(QString::fromLocal8Bit(argv[2]));

    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    options.runEventLoop = [](MainWindow &window) {
        // Closing quits at once: no reminder, no tray.
        Config::Instance()->setSettingHideCloseTipDialog(true);
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);
        QTimer::singleShot(0, &window, [&window] {
            for (int i = 0; i < kQueuedRows; ++i) {
                DataManage::Instance()->insertLibraryWithSnapshot(
                    QString(), QString(), 0, 0, 0, kRowTitle, 0, QStringLiteral("00:03:00"), QString(),
                    QStringLiteral("https://example.org/queued/%1").arg(i), QStringLiteral("mp3"),
                    StoragePath::Instance()->path(false), FILE_DOWNLOADING_MUSIC, 0, QString(), true, QString());
            }
            std::printf("%s\n", kClosingMarker);
            std::fflush(stdout);
            window.close();
        });
        return QApplication::exec();
    };
    const int status = runStartup(options);
    std::printf("%s\n", kEndedMarker);
    std::fflush(stdout);
    return status;
}

// The child started again on the same home: once the library read at start
// has reached the downloading list (or 10 s passed), it prints how many tasks
// the list holds and closes the window.
int runApplicationAndList(int &argc, char **argv)
{
    GlobalApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Endpoints::setAllOrigins(QString::fromLocal8Bit(argv[2]));

    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    options.runEventLoop = [](MainWindow &window) {
        Config::Instance()->setSettingHideCloseTipDialog(true);
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);
        auto *poll = new QTimer(&window);
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, clock] {
            DownloadingWd *list = window.midWidget() ? window.midWidget()->downloadingWd() : nullptr;
            const int listed = list ? list->recordCount() : 0;
            if (listed == 0 && clock->elapsed() < 10000)
                return;
            poll->stop();
            delete clock;
            std::printf("%s %d\n", kListedMarker, listed);
            std::fflush(stdout);
            window.close();
        });
        poll->start(50);
        return QApplication::exec();
    };
    return runStartup(options);
}

int rowsTitled(const QString &databaseFile, const QString &title)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(databaseFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM library WHERE title = ?"));
            query.addBindValue(title);
            if (query.exec() && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}
} // namespace

class TestCloseApp : public QObject
{
    Q_OBJECT

private slots:
    // Every server accepts and never answers (the configuration, the city
    // look-up, the advertisements, analytics): closing the window still
    // ends the process at once, with code 0, and the rows queued just
    // before the close are in the database.
    void closingEndsTheProcessWithASilentServer()
    {
        TestHttpServer server;
        HttpResponse silent;
        silent.neverAnswer = true;
        server.setFallback([silent](const HttpRequest &) { return silent; });
        QVERIFY(server.listen(true));

        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildArgument), server.url()});
        QVERIFY(child.waitForStarted(10000));

        // Start-up waits out the configuration's time limit first.
        QElapsedTimer sinceClose;
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains(kClosingMarker)
                                     || child.state() == QProcess::NotRunning,
                                 60000);
        sinceClose.start();
        QVERIFY2(output.contains(kClosingMarker), child.readAllStandardError().right(2000).constData());

        // The application's own end (no server waited for) within 8 s of the
        // close; the process's exit after it, which a sanitizer's leak check
        // lengthens on a busy machine, only has to come.
        while (!output.contains(kEndedMarker) && child.state() != QProcess::NotRunning
               && sinceClose.elapsed() < 8000) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        output += child.readAllStandardOutput();
        const qint64 msToEnd = sinceClose.elapsed();
        const bool runEnded = output.contains(kEndedMarker);
        // A child that ended while the marker was being awaited is already
        // finished, and waitForFinished() then answers false.
        const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(120000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        QVERIFY2(runEnded, "the application did not end its run within 8 s of its window's close");
        QVERIFY2(ended, "the application's process did not exit after its run ended");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        qInfo().noquote() << "closed and ended in" << msToEnd << "ms";
        QCOMPARE(rowsTitled(StoragePath::defaultDBPathName(), kRowTitle), kQueuedRows);
    }

    // The tasks left unfinished by the run above are read back at the next
    // start and listed as downloads again, none lost and none doubled.
    void unfinishedTasksAreListedAfterRestart()
    {
        QCOMPARE(rowsTitled(StoragePath::defaultDBPathName(), kRowTitle), kQueuedRows);
        TestHttpServer server;
        HttpResponse silent;
        silent.neverAnswer = true;
        server.setFallback([silent](const HttpRequest &) { return silent; });
        QVERIFY(server.listen(true));

        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kListArgument), server.url()});
        QVERIFY(child.waitForStarted(10000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains(kListedMarker)
                                     || child.state() == QProcess::NotRunning,
                                 60000);
        const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(120000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        output += child.readAllStandardOutput();
        const int at = output.indexOf(kListedMarker);
        QVERIFY2(at >= 0, child.readAllStandardError().right(2000).constData());
        const QByteArray count =
            output.mid(at + int(qstrlen(kListedMarker))).trimmed().split('\n').value(0).trimmed();
        QCOMPARE(count.toInt(), kQueuedRows);
        QVERIFY(ended);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(rowsTitled(StoragePath::defaultDBPathName(), kRowTitle), kQueuedRows);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], kChildArgument) == 0)
        return runApplicationAndClose(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], kListArgument) == 0)
        return runApplicationAndList(argc, argv);
    TestEnvironment songvaneTestEnvironment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestCloseApp tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_closeapp.moc"
