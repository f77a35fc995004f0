// End to end: the installer windows download the development server's disk
// image through our download library, check it and open it (the opening is
// caught through the windows' seam); a broken first attempt is resumed by
// the required window's "Retry" and started over by the optional window's;
// a whole disk image that nothing opens is opened again, not downloaded
// again; bad addresses, folders and paths end in "Failed" or in the right
// file, never in a quit without an opened installer.
#include "core/Config.h"
#include "core/Endpoints.h"
#include "core/InitSkin.h"
#include "core/StoragePath.h"
#include "engine/Quarrioutil.h"
#include "lyrics/LRCUrlConfig.h"
#include "settings/InstallerDownload.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "tools/devserver/DevServerRoutes.h"
#include "tools/devserver/InstallerRoute.h"
#include "widgets/StdLabel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

namespace {

const int kWait = 30000;
// Fast, but slow enough to give progress reports.
const qint64 kBytesPerSecond = 16 * 1024 * 1024;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first answer breaks off half-way: it announces the whole size, sends
// half and closes. Every later answer is the whole image, in ranges.
HttpResponse brokenOnce(const HttpRequest &, int *requests)
{
    const QByteArray bytes = devServerInstallerBytes();
    HttpResponse response = HttpResponse::text(200, bytes, "application/x-apple-diskimage");
    response.acceptRanges = true;
    response.withHeader("ETag", "\"devserver-songvane-mac\"");
    if ((*requests)++ == 0) {
        response.body = bytes.left(bytes.size() / 2);
        response.omitContentLength = true;
        response.withHeader("Content-Length", QByteArray::number(bytes.size()));
    }
    return response;
}

} // namespace

class TestInstallerDownload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Quarrioutil *m_wrapper = nullptr;
    std::unique_ptr<TestHttpServer> m_server;
    int m_kills = 0;
    qint64 m_now = 0;
    // What the windows opened, and the file's bytes at that moment.
    QList<QUrl> m_opened;
    QList<QByteArray> m_openedBytes;

    std::unique_ptr<QWidget> makeWindow(bool required)
    {
        std::unique_ptr<QWidget> window;
        if (required)
            window.reset(new UpgradeProgressForce10Dlg);
        else
            window.reset(new UpgradeProgress10Dlg);
        window->show();
        return window;
    }

    static InstallerDownload *downloadOf(QWidget *window)
    {
        if (auto *optional = qobject_cast<UpgradeProgress10Dlg *>(window))
            return optional->installerDownload();
        return static_cast<UpgradeProgressForce10Dlg *>(window)->installerDownload();
    }

    static bool failedShown(QWidget *window)
    {
        return window->findChild<QLabel *>(QStringLiteral("failedLabel"))->isVisibleTo(window);
    }

    void clickAction(QWidget *window)
    {
        m_now += 10 * UpgradeProgress10Dlg::kClickDebounceMs;
        QTest::mouseClick(window->findChild<StdLabel *>(QStringLiteral("retryBtnLabel")), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY2(QFile::exists(QuarrioFunctions::defaultLibraryPath()), "the download library is not built");
        m_wrapper = new Quarrioutil;
        QVERIFY(m_wrapper->isLibraryLoaded());
        m_wrapper->CheckUpdateYoutbueDl(m_dir.filePath("data") + "\"" + QCoreApplication::applicationDirPath()
                                        + "/../Resources/python3.zip");
        Config::KillAppSteps steps;
        steps.quitEventLoop = [this] { ++m_kills; };
        Config::Instance()->setKillAppSteps(steps);
        UpgradeProgress10Dlg::setClock([this] { return m_now; });
        InstallerDownload::setOpener([this](const QUrl &url) {
            m_opened << url;
            m_openedBytes << readFile(url.toLocalFile());
            return true;
        });
    }

    void cleanupTestCase()
    {
        InstallerDownload::setOpener({});
        UpgradeProgress10Dlg::setClock({});
        m_wrapper->TerminationAll();
        delete m_wrapper;
    }

    // The client configuration and the disk image come from the
    // development server's routes.
    void init()
    {
        m_kills = 0;
        m_opened.clear();
        m_openedBytes.clear();
        m_server.reset(new TestHttpServer);
        installDevServerRoutes(*m_server);
        installInstallerRoutes(*m_server, kBytesPerSecond);
        QVERIFY(m_server->listen(true));
        Endpoints::setAllOrigins(m_server->url());
        LRCUrlConfig::Instance()->resetForTest();
        QVERIFY(LRCUrlConfig::Instance()->getUrlConfig());
        QCOMPARE(LRCUrlConfig::Instance()->exeDownloadPath(), m_server->url() + devServerInstallerPath());
        QCOMPARE(LRCUrlConfig::Instance()->webDownloadPath(), m_server->url() + devServerDownloadPagePath());
    }

    void cleanup() { m_server.reset(); }

    void arrivesWholeAndOpens_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("optional") << false;
        QTest::newRow("required") << true;
    }

    void arrivesWholeAndOpens()
    {
        QFETCH(bool, required);
        const auto window = makeWindow(required);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, kWait);
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(InstallerDownload::defaultInstallerPath()));
        QVERIFY(m_openedBytes.first() == devServerInstallerBytes());
        QCOMPARE(m_kills, required ? 0 : 1);
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("version_upgrade_success_dialog")),
                 QStringLiteral("1"));
    }

    // After a broken first attempt the required window's "Retry" goes on
    // with the same download from where it stopped; the optional window's
    // starts over.
    void retryAfterABrokenAttempt_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("optional") << false;
        QTest::newRow("required") << true;
    }

    void retryAfterABrokenAttempt()
    {
        QFETCH(bool, required);
        int requests = 0;
        m_server->route("GET", devServerInstallerPath(),
                        [&requests](const HttpRequest &request) { return brokenOnce(request, &requests); });
        const auto window = makeWindow(required);
        InstallerDownload *download = downloadOf(window.get());
        const int firstId = download->callbackId();
        QTRY_VERIFY_WITH_TIMEOUT(failedShown(window.get()), kWait);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_kills, 0);

        clickAction(window.get());
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, kWait);
        QVERIFY(m_openedBytes.first() == devServerInstallerBytes());
        QCOMPARE(download->callbackId() == firstId, required);

        const QList<HttpRequest> asked = m_server->requests(devServerInstallerPath());
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.first().header("range").isEmpty());
        const QByteArray half = QByteArray::number(devServerInstallerBytes().size() / 2);
        QCOMPARE(asked.last().header("range"), required ? "bytes=" + half + '-' : QByteArray());
    }

    // A disk image that arrived whole but that nothing opens: the window
    // says so and where the file is, and "Retry" opens it again without
    // downloading it again.
    void notOpenedIsNotDownloadedAgain()
    {
        QList<QUrl> refused;
        InstallerDownload::setOpener([&refused](const QUrl &url) {
            refused << url;
            return false;
        });
        const auto window = makeWindow(false);
        InstallerDownload *download = downloadOf(window.get());
        const bool notOpened = QTest::qWaitFor(
            [&] { return download->state() == InstallerDownload::State::NotOpened; }, kWait);
        const QList<HttpRequest> first = m_server->requests(devServerInstallerPath());
        if (notOpened)
            clickAction(window.get());
        const bool triedAgain = QTest::qWaitFor([&] { return refused.size() == 2; }, kWait);
        InstallerDownload::setOpener([this](const QUrl &url) {
            m_opened << url;
            m_openedBytes << readFile(url.toLocalFile());
            return true;
        });
        QVERIFY(notOpened);
        QVERIFY(triedAgain);

        const QString path = InstallerDownload::defaultInstallerPath();
        QCOMPARE(refused, QList<QUrl>({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
        QVERIFY(readFile(path) == devServerInstallerBytes());
        QVERIFY(!first.isEmpty());
        QCOMPARE(m_server->requests(devServerInstallerPath()).size(), first.size());
        QCOMPARE(download->state(), InstallerDownload::State::NotOpened);
        QVERIFY(!failedShown(window.get()));
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("notOpenedLabel"))->isVisibleTo(window.get()));
        QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("installerPathEdit"))->text(), path);
        QCOMPARE(m_kills, 0);

        // Opened at last: the application quits, still with one download.
        clickAction(window.get());
        QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
        QCOMPARE(m_kills, 1);
        QCOMPARE(m_server->requests(devServerInstallerPath()).size(), first.size());
    }

    // An empty installer address (the client configuration lacks it) and a
    // downloading folder nothing may be written into: "Failed", no quit.
    void badAddressOrFolderFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("empty address") << "empty address";
        QTest::newRow("read-only downloading folder") << "read-only";
    }

    void badAddressOrFolderFails()
    {
        QFETCH(QString, fault);
        const QString folder = StoragePath::defaultDownloadingPath();
        bool immutable = false;
        if (fault == QLatin1String("empty address")) {
            WidgetTestHelpers::setClientConfig(QJsonObject{{"downloadPageMac", devServerDownloadPagePath()}});
            QCOMPARE(LRCUrlConfig::Instance()->exeDownloadPath(), QString());
        } else if (geteuid() == 0) {
            immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
            if (!immutable)
                QSKIP("cannot make a folder read-only for root here");
        } else {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto window = makeWindow(false);
        const bool failed = QTest::qWaitFor([&] { return failedShown(window.get()); }, kWait);
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        else if (fault == QLatin1String("read-only"))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(failed);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_kills, 0);
        QCOMPARE(UpgradeProgress10Dlg::Instance(), window.get());
    }

    // A data folder whose path holds blanks, "#", "%", "?" and letters
    // beyond ASCII: the file goes there and exactly that file is opened.
    void unusualDataPath()
    {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const QString data = m_dir.filePath(QStringLiteral("my data #1 100% ?ünïcödé"));
        QVERIFY(QDir().mkpath(data));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        const QString path = InstallerDownload::defaultInstallerPath();
        const bool inside = path.startsWith(data + QLatin1Char('/'));
        const auto window = makeWindow(true);
        const bool opened = QTest::qWaitFor([this] { return !m_opened.isEmpty(); }, kWait);
        qputenv("XDG_DATA_HOME", saved);

        QVERIFY(inside);
        QVERIFY(opened);
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(path));
        QCOMPARE(m_opened.first().toLocalFile(), path);
        QVERIFY(m_openedBytes.first() == devServerInstallerBytes());
    }
};

SONGVANE_TEST_MAIN(TestInstallerDownload)
#include "tst_installerdownload.moc"
