// A song played in the lyrics workspace stays in the play queue from one run
// of the application to the next and never comes back as a download. Both
// runs are the real start-up in a child process on the same home, as the
// user would start the application twice.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/GlobalApplication.h"
#include "app/Startup.h"
#include "core/StoragePath.h"
#include "data/PlaylistItem.h"
#include "downloads/DownloadingWd.h"
#include "engine/DataManage.h"
#include "engine/Playlist.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tools/devserver/DevServerRoutes.h"
#include "lyrics/ID3Info.h"
#include "workspace/LRCMainWindow.h"
#include "workspace/player/LPlayerList.h"
#include "workspace/player/PlayerWidget.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
const char *const kPlayArgument = "--play-in-workspace-and-close";
const char *const kListArgument = "--list-downloads-and-queue";
const char *const kPlayedMarker = "played:";
const char *const kListedMarker = "listed tasks:";
const char *const kQueuedMarker = "queued:";

void print(const char *marker, const QString &text)
{
    std::printf("%s %s\n", marker, text.toUtf8().constData());
    std::fflush(stdout);
}

GlobalApplication *application(int &argc, char **argv)
{
    auto *app = new GlobalApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
    Endpoints::setAllOrigins(QString::fromLocal8Bit(argv[2]));
    return app;
}

// The first run: the songs of the folder (argv[3]) are dropped on the
// workspace's match tab, the first one is played the way a double click
// plays it, and the window is closed.
int runPlayAndClose(int &argc, char **argv)
{
    std::unique_ptr<GlobalApplication> app(application(argc, argv));
    const QString folder = QString::fromLocal8Bit(argv[3]);
    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    options.runEventLoop = [folder](MainWindow &window) {
        Config::Instance()->setSettingHideCloseTipDialog(true);
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);
        QTimer::singleShot(0, &window, [&window, folder] {
            LRCMainWindow *view = window.lrcMainWindow();
            if (auto *match = view->findChild<QPushButton *>(QStringLiteral("matchBtn")))
                match->click();
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(folder)});
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            view->onFileDropped(&event);
            if (ID3Info *record = view->currentFile()) {
                view->onDoubleClickedTableItem(record);
                print(kPlayedMarker, record->path);
            }
            window.close();
        });
        return QApplication::exec();
    };
    return runStartup(options);
}

// The second run: once the library read at start has been handed to the
// views, it prints how many tasks the downloading list holds and the paths
// in the workspace's play queue, then closes the window.
int runListAndClose(int &argc, char **argv)
{
    std::unique_ptr<GlobalApplication> app(application(argc, argv));
    StartupOptions options;
    options.arguments = QStringList{QStringLiteral("/app/Songvane")};
    options.runEventLoop = [](MainWindow &window) {
        Config::Instance()->setSettingHideCloseTipDialog(true);
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);
        // Connected after the middle area, so it runs once the views have
        // their share of the library.
        QObject::connect(DataManage::Instance(), &DataManage::sAllLibraryData, &window, [&window] {
            DownloadingWd *list = window.midWidget() ? window.midWidget()->downloadingWd() : nullptr;
            print(kListedMarker, QString::number(list ? list->recordCount() : -1));
            // The workspace's bar holds the queue's entries, each played
            // from the path the queue gives it.
            QStringList paths;
            for (const PlaylistItemPtr &entry : Playlist::Instance()->getCategoryItems(1))
                paths << entry->path;
            auto *bar = window.lrcMainWindow()->findChild<PlayerWidget *>(QStringLiteral("playWd"));
            print(kQueuedMarker, QStringLiteral("%1 %2").arg(bar ? bar->playList()->mediaCount() : -1)
                                     .arg(paths.join(QLatin1Char('|'))));
            window.close();
        }, Qt::QueuedConnection);
        return QApplication::exec();
    };
    return runStartup(options);
}

// The child's standard output once it ended; empty when it did not end.
QByteArray runChild(const QStringList &arguments, QString *errors)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(10000))
        return QByteArray();
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    *errors = QString::fromLocal8Bit(child.readAllStandardError().right(3000));
    if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QByteArray();
    return child.readAllStandardOutput();
}

QString markedLine(const QByteArray &output, const char *marker)
{
    const int at = output.indexOf(marker);
    if (at < 0)
        return QStringLiteral("<no line>");
    return QString::fromUtf8(output.mid(at + int(qstrlen(marker))).split('\n').value(0).trimmed());
}

// Kind, download link and source of the library rows, as stored.
QStringList libraryRows(const QString &databaseFile)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(databaseFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT medialocation, downloadUrl, sourceUrl FROM library WHERE state <> 2"))) {
                while (query.next())
                    rows << QStringLiteral("%1 '%2' %3")
                                .arg(query.value(0).toInt())
                                .arg(query.value(1).toString(), query.value(2).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}
} // namespace

class TestPlayRestart : public QObject
{
    Q_OBJECT

private slots:
    void playedSongIsQueuedAndNoDownloadAfterRestart()
    {
        TestHttpServer server;
        installDevServerRoutes(server);
        QVERIFY(server.listen(true));
        const QString folder = QDir::home().filePath(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(folder));
        const QString song = folder + QStringLiteral("/Amazing Grace.mp3");
        QVERIFY(AudioFixture(AudioFixture::Mp3).tag(QStringLiteral("title"), QStringLiteral("Amazing Grace")).writeTo(song));

        QString errors;
        const QByteArray played = runChild({QLatin1String(kPlayArgument), server.url(), folder}, &errors);
        QVERIFY2(!played.isEmpty(), qPrintable(errors));
        QCOMPARE(markedLine(played, kPlayedMarker), song);
        // The row keeps the form older runs stored too: the song's own path
        // as its source, no download link.
        QCOMPARE(libraryRows(StoragePath::defaultDBPathName()),
                 QStringList{QStringLiteral("%1 '' %2").arg(int(FILE_DOWNLOADING_MUSIC)).arg(song)});

        const QByteArray listed = runChild({QLatin1String(kListArgument), server.url()}, &errors);
        QVERIFY2(!listed.isEmpty(), qPrintable(errors));
        QCOMPARE(markedLine(listed, kListedMarker), QStringLiteral("0"));
        QCOMPARE(markedLine(listed, kQueuedMarker), QStringLiteral("1 ") + song);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 3 && std::strcmp(argv[1], kPlayArgument) == 0)
        return runPlayAndClose(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], kListArgument) == 0)
        return runListAndClose(argc, argv);
    TestEnvironment songvaneTestEnvironment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestPlayRestart tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_playrestart.moc"
