#include "tests/support/TestEnvironment.h"

#include "core/Endpoints.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {
void setVariable(const char *name, const QByteArray &value)
{
    qputenv(name, value);
}
} // namespace

TestEnvironment::TestEnvironment()
    : m_home(QDir::tempPath() + QStringLiteral("/songvane-test-XXXXXX"))
{
    useHome(m_home.path());
    // The web engine refuses to start as root with its sandbox; the
    // machines that run the tests run them as root.
    setVariable("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setVariable("LANG", "C.UTF-8");
    setVariable("LC_ALL", "C.UTF-8");
    // Web views (the middle area's boards load a few seconds after start)
    // meet the web engine's sandbox, which refuses to run for root.
    setVariable("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setVariable("QT_QPA_PLATFORM", "offscreen");
    // Never reach a proxy or a real server from a test.
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("HTTP_PROXY");
    qunsetenv("HTTPS_PROXY");
    qunsetenv("all_proxy");
    qunsetenv("ALL_PROXY");
    Endpoints::setAllOrigins(QStringLiteral("http://127.0.0.1:1"));
}

TestEnvironment::~TestEnvironment() = default;

void TestEnvironment::useHome(const QString &home)
{
    const QByteArray path = QFile::encodeName(home);
    for (const char *folder : {".config", ".local/share", ".cache", "runtime", "Downloads"})
        QDir(home).mkpath(QLatin1String(folder));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setVariable("HOME", path);
    setVariable("XDG_CONFIG_HOME", path + "/.config");
    setVariable("XDG_DATA_HOME", path + "/.local/share");
    setVariable("XDG_CACHE_HOME", path + "/.cache");
    setVariable("XDG_RUNTIME_DIR", path + "/runtime");
    setVariable("XDG_DOWNLOAD_DIR", path + "/Downloads");
}

QString TestEnvironment::fixturesPath()
{
    return QStringLiteral(SONGVANE_TEST_FIXTURES);
}

void testEnvironmentApplicationReady()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Songvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Songvane"));
}

void silenceDebugOutput()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}
