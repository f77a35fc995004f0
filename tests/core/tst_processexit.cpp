// The step an exit() runs while the application still runs: once, before
// the static objects made up to the last arm() are destroyed, or before any
// static object is destroyed where the exit() was announced as Qt's X11
// plug-in announces it; never once it was cleared. Each case runs in a child
// of this test, which ends by exit() as Qt's X11 plug-in ends a process
// whose display went.
#include "core/ProcessExit.h"
#include "tests/support/TestEnvironment.h"

#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *const kChildArgument = "--exit-with";

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A static object whose destructor says when it runs, as Qt's global
// objects (its sound-server connection among them) are destroyed by exit().
struct Said
{
    const char *name;
    ~Said() { say(name); }
};

int runChild(const QByteArray &plan)
{
    static Said before{"static made before the arm destroyed"};
    Q_UNUSED(before)
    if (plan != "nothing")
        ProcessExit::setStep([] { say(ProcessExit::isExiting() ? "step ran while exiting" : "step ran"); });
    // Made after the step was set: only a later arm runs the step before it
    // goes.
    static Said after{"static made after the arm destroyed"};
    Q_UNUSED(after)
    if (plan == "armed again")
        ProcessExit::arm();
    if (plan == "armed twice more") {
        ProcessExit::arm();
        ProcessExit::arm();
    }
    if (plan == "cleared")
        ProcessExit::setStep({});
    if (plan == "announced" || plan == "announced after clearing") {
        if (plan == "announced after clearing")
            ProcessExit::setStep({});
        // As Qt's X11 plug-in says it right before its exit(1).
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    }
    std::exit(3);
}

} // namespace

class TestProcessExit : public QObject
{
    Q_OBJECT

private slots:
    void stepRunsOnceBeforeTheStatics_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QByteArrayList>("lines");
        const QByteArray step = "step ran while exiting";
        const QByteArray madeBefore = "static made before the arm destroyed";
        const QByteArray madeAfter = "static made after the arm destroyed";
        // Armed only as the step was set: a static made later goes first.
        QTest::newRow("set") << QByteArray("set") << QByteArrayList{madeAfter, step, madeBefore};
        QTest::newRow("armed again") << QByteArray("armed again") << QByteArrayList{step, madeAfter, madeBefore};
        QTest::newRow("armed twice more") << QByteArray("armed twice more")
                                          << QByteArrayList{step, madeAfter, madeBefore};
        QTest::newRow("cleared") << QByteArray("cleared") << QByteArrayList{madeAfter, madeBefore};
        // Announced: the step runs as the message is logged, before exit()
        // destroys anything, however late a static object was made.
        QTest::newRow("announced") << QByteArray("announced") << QByteArrayList{step, madeAfter, madeBefore};
        QTest::newRow("announced after clearing") << QByteArray("announced after clearing")
                                                  << QByteArrayList{madeAfter, madeBefore};
        QTest::newRow("nothing") << QByteArray("nothing") << QByteArrayList{madeAfter, madeBefore};
    }

    void stepRunsOnceBeforeTheStatics()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QByteArrayList, lines);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildArgument), QString::fromLatin1(plan)});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 3);
        const QByteArrayList said = child.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(said, lines);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], kChildArgument) == 0)
        return runChild(QByteArray(argv[2]));
    TestEnvironment songvaneTestEnvironment;
    QApplication app(argc, argv);
    testEnvironmentApplicationReady();
    TestProcessExit tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_processexit.moc"
