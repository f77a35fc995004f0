#include "mainwindow/ShutdownSequence.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

namespace {
// Every step leaves its name and whether it ran in the GUI thread.
struct StepLog
{
    QMutex mutex;
    QStringList names;
    QList<bool> inGuiThread;

    void add(const char *name)
    {
        QMutexLocker lock(&mutex);
        names << QLatin1String(name);
        inGuiThread << (QThread::currentThread() == qApp->thread());
    }
};

ShutdownSequence::Steps recordedSteps(StepLog &log, std::function<bool()> batchRunning = {})
{
    ShutdownSequence::Steps steps;
    steps.clearRunFlag = [&log] { log.add("clearRunFlag"); };
    steps.batchRunning = std::move(batchRunning);
    steps.exitPage = [&log] { log.add("exitPage"); };
    steps.releaseTranslator = [&log] { log.add("releaseTranslator"); };
    steps.tearDownPlayer = [&log] { log.add("tearDownPlayer"); };
    steps.tearDownMiddleArea = [&log] { log.add("tearDownMiddleArea"); };
    steps.killApp = [&log] { log.add("killApp"); };
    return steps;
}
} // namespace

class TestShutdownSequence : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ShutdownSequence::setBatchWaitMs(3000); }

    // The run flag is cleared on a pool thread; the rest runs in the GUI
    // thread, in order, after start() has returned; a second start does
    // nothing.
    void stepsInOrderAndOnce()
    {
        StepLog log;
        ShutdownSequence sequence;
        sequence.setSteps(recordedSteps(log));
        QSignalSpy finished(&sequence, &ShutdownSequence::finished);
        QVERIFY(sequence.start());
        QVERIFY(!sequence.isFinished());
        QVERIFY(!sequence.start());
        QVERIFY(finished.wait(5000));
        QVERIFY(sequence.isFinished());
        QCOMPARE(log.names, QStringList({"clearRunFlag", "exitPage", "releaseTranslator", "tearDownPlayer",
                                         "tearDownMiddleArea", "killApp"}));
        QCOMPARE(log.inGuiThread, QList<bool>({false, true, true, true, true, true}));
        QVERIFY(!sequence.start());
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(log.names.size(), 6);
    }

    // A batch worker that stops at its next look at the flag is waited for;
    // one that never looks holds the finishing step only for the bound.
    void batchWaitIsBounded_data()
    {
        QTest::addColumn<bool>("workerStops");
        QTest::newRow("worker stops") << true;
        QTest::newRow("worker never looks") << false;
    }

    void batchWaitIsBounded()
    {
        QFETCH(bool, workerStops);
        // A worker that stops is not waited for up to the bound: a long one
        // shows it; one that never looks is waited for up to a short one.
        const int bound = workerStops ? 20000 : 300;
        ShutdownSequence::setBatchWaitMs(bound);
        StepLog log;
        std::atomic_bool flag{true};
        std::atomic_int looks{0};
        ShutdownSequence sequence;
        ShutdownSequence::Steps steps = recordedSteps(log, [&] {
            ++looks;
            return workerStops ? flag.load() : true;
        });
        steps.clearRunFlag = [&] {
            log.add("clearRunFlag");
            flag = false;
        };
        sequence.setSteps(steps);
        QElapsedTimer clock;
        clock.start();
        sequence.start();
        QTRY_VERIFY_WITH_TIMEOUT(sequence.isFinished(), 15000);
        if (workerStops)
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        else
            QVERIFY2(clock.elapsed() >= bound, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(looks > 0);
        QCOMPARE(log.names.last(), QStringLiteral("killApp"));
    }

    // The owner may go while the pool task still waits (the loop ended some
    // other way): it waits for the task, and nothing is called afterwards.
    void destroyedWhileThePoolTaskWaits()
    {
        ShutdownSequence::setBatchWaitMs(200);
        StepLog log;
        auto *sequence = new ShutdownSequence;
        sequence->setSteps(recordedSteps(log, [] { return true; }));
        sequence->start();
        QTRY_VERIFY(!log.names.isEmpty());
        delete sequence;
        QTest::qWait(100);
        QCOMPARE(log.names, QStringList({"clearRunFlag"}));
    }
};

SONGVANE_TEST_MAIN(TestShutdownSequence)
#include "tst_shutdownsequence.moc"
