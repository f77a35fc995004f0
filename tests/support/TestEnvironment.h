#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Gives a test process a fresh, private home: HOME and the XDG folders point
// into a temporary folder that is removed at exit, the platform is offscreen
// and the locale is C.UTF-8. Must be constructed before the application
// object. Every server origin points at a closed loopback port until the
// test points it at its own server.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const { return m_home.path(); }

    // The folder of the test executable's support files, copied by the build.
    static QString fixturesPath();

    // Points the home and its XDG folders at `home`, made as the
    // environment makes its own: for a later process that must find what an
    // earlier one stored there.
    static void useHome(const QString &home);

private:
    QTemporaryDir m_home;
};

// Called once the application object exists.
void testEnvironmentApplicationReady();

// Drops debug lines and prints the rest to stderr: benchmarks print figures,
// not the log lines of the code they measure.
void silenceDebugOutput();

#define SONGVANE_TEST_MAIN(TestObject)                                        \
    int main(int argc, char *argv[])                                          \
    {                                                                         \
        TestEnvironment songvaneTestEnvironment;                              \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);          \
        QApplication app(argc, argv);                                         \
        testEnvironmentApplicationReady();                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                              \
        TestObject tc;                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                            \
        return QTest::qExec(&tc, argc, argv);                                 \
    }
