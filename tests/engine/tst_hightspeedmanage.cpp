// The high-speed switch against the fake library: when the library is told
// to switch a download on or off.
#include "account/User.h"
#include "engine/HightSpeedManage.h"
#include "engine/Quarrioutil.h"
#include "tests/support/FakeQuarrioLibrary.h"
#include "tests/support/TestEnvironment.h"

#include <thread>

namespace {

// Goes through instance() each time, so all helpers and tests read and clear the same record of
// library calls.
FakeQuarrioLibrary &fake()
{
    return FakeQuarrioLibrary::instance();
}

// The library's switch calls so far, as "id:on".
QStringList switches()
{
    QStringList found;
    // Arguments 0 and 1 of the library call are the download id and the on flag: switching
    // download 7 on gives "7:1". The tests compare whole lists, so the order of the calls counts
    // too.
    for (const FakeQuarrioCall &call : fake().calls("setHightSpeedDownload"))
        found << QString("%1:%2").arg(call.number(0)).arg(call.number(1));
    return found;
}

} // namespace

// All tests share one wrapper, one switch and one fake library. startDownload() registers an id
// through the wrapper, progress() plays the library's report for it, and switches() shows what the
// switch then asked of the library. Since the switch outlives each test, init() and cleanup() must
// bring its set, its state and the recorded calls back to empty.
class TestHightSpeedManage : public QObject
{
    Q_OBJECT

private:
    Quarrioutil *m_wrapper = nullptr;
    HightSpeedManage *m_speed = nullptr;
    // Ids a test has put into the switch's set; cleanup() erases them there.
    QList<int> m_used;

    // Progress of the download, delivered to the switch in the GUI thread.
    void progress(int id)
    {
        fake().fireDownloading(id, -1, 100, 100, 50, 10);
        // Two steps are needed: the fake must first have run its callback, then the events this
        // posted to the GUI thread must be sent. Without the second, a test would look at the
        // switch before the report reached it.
        QVERIFY(fake().waitIdle());
        QCoreApplication::sendPostedEvents();
    }

    int startDownload()
    {
        // The switch's state is read at this moment, so a test that wants a fast download sets
        // m_bHightSpeed before calling this.
        const int id = m_wrapper->DownloadFile("http://h/v", "/tmp/v.mp4", "", m_speed->m_bHightSpeed, 2, 720);
        m_used << id;
        return id;
    }

private slots:
    void initTestCase()
    {
        // Never made on another thread, even when asked there first.
        HightSpeedManage *fromWorker = reinterpret_cast<HightSpeedManage *>(1);
        // fromWorker starts as a non-null value, so the null found after the join can only have
        // come from Instance().
        std::thread worker([&fromWorker] { fromWorker = HightSpeedManage::Instance(); });
        worker.join();
        QCOMPARE(fromWorker, nullptr);

        fake().reset();
        // The fake's table goes in before the wrapper is built, so the wrapper never works with
        // the real library here.
        Quarrioutil::setLibraryFunctions(&fake().table());
        m_wrapper = new Quarrioutil;
        m_speed = HightSpeedManage::Instance();
        QVERIFY(m_speed);
        QCOMPARE(m_speed->thread(), qApp->thread());
        QVERIFY(!m_speed->m_bHightSpeed);

        // Once the GUI thread has made the object, another thread is given that same one.
        std::thread again([&fromWorker] { fromWorker = HightSpeedManage::Instance(); });
        again.join();
        QCOMPARE(fromWorker, m_speed);
    }

    void cleanupTestCase()
    {
        delete m_wrapper;
        Quarrioutil::setLibraryFunctions(nullptr);
    }

    void init()
    {
        // Callbacks still running from the test before must end first; a call they made after
        // clearCalls() would be counted in this test.
        fake().waitIdle();
        fake().clearCalls();
    }

    void cleanup()
    {
        // Some of these ids have already left the set by a cancel or a finish; erasing them again
        // must do no harm.
        for (int id : qAsConst(m_used))
            m_speed->eraseDownloadId(id);
        m_used.clear();
        m_speed->m_bHightSpeed = false;
    }

    void switchedOnTwicePerDownload()
    {
        m_speed->m_bHightSpeed = true;
        const int id = startDownload();
        QCOMPARE(fake().calls("downloadFile").last().number(2), 1);  // the switch's state goes along
        // Starting the download makes the first call, but only a progress report marks the id as
        // applied. That report makes the second call, and later ones make none.
        QCOMPARE(switches(), QStringList{QString("%1:1").arg(id)});
        QVERIFY(!m_speed->isApplied(id));
        progress(id);
        QCOMPARE(switches(), (QStringList{QString("%1:1").arg(id), QString("%1:1").arg(id)}));
        QVERIFY(m_speed->isApplied(id));
        progress(id);
        progress(id);
        QCOMPARE(switches().size(), 2);
        // Registering it again while it is marked changes nothing.
        m_speed->insertDownloadId(id);
        QCOMPARE(switches().size(), 2);
    }

    void switchedOffInAscendingOrder()
    {
        // Entered as 30, 10, 20 so that the ascending order of the calls below cannot come from
        // the order of entry.
        for (int id : {30, 10, 20}) {
            m_speed->insertDownloadId(id);
            m_used << id;
        }
        QVERIFY(fake().calls().isEmpty());  // off: entering makes no call

        m_speed->highSpeedUp();
        QVERIFY(m_speed->m_bHightSpeed);
        QCOMPARE(switches(), (QStringList{"10:1", "20:1", "30:1"}));
        // Marks only 20, so switching off is tried with marked and unmarked ids together.
        progress(20);
        QVERIFY(m_speed->isApplied(20));

        fake().clearCalls();
        // The same method turns the switch off again; all three ids get a call, and 20 loses its
        // mark.
        m_speed->highSpeedUp();
        QVERIFY(!m_speed->m_bHightSpeed);
        QCOMPARE(switches(), (QStringList{"10:0", "20:0", "30:0"}));
        QVERIFY(!m_speed->isApplied(20));
        progress(10);
        progress(20);
        QCOMPARE(switches().size(), 3);
    }

    void switchingOnWithNothingToSwitch()
    {
        m_speed->highSpeedUp();
        QVERIFY(m_speed->m_bHightSpeed);
        QVERIFY(fake().calls().isEmpty());
        progress(12345);  // not in the set
        QVERIFY(switches().isEmpty());
    }

    void pauseLeavesAndResumeReenters()
    {
        m_speed->m_bHightSpeed = true;
        const int id = startDownload();
        progress(id);
        QVERIFY(m_speed->isApplied(id));

        m_wrapper->PauseDownload(id);
        QVERIFY(!m_speed->contains(id));
        fake().clearCalls();
        // A report that comes in after the pause must not switch the download, as its id is no
        // longer in the set.
        progress(id);
        QVERIFY(switches().isEmpty());

        // Resuming enters the id as new: one call at once and no mark, then a second call with the
        // next progress, as for a fresh download.
        m_wrapper->GoonDownload(id);
        QVERIFY(m_speed->contains(id));
        QVERIFY(!m_speed->isApplied(id));
        QCOMPARE(switches(), QStringList{QString("%1:1").arg(id)});
        progress(id);
        QCOMPARE(switches().size(), 2);

        m_wrapper->CancelDownoad(id);
        QVERIFY(!m_speed->contains(id));
    }

    void refusedOrFinishedDownloadsLeave()
    {
        m_speed->m_bHightSpeed = true;
        const int refused = startDownload();
        const int finished = startDownload();
        fake().fireBegin(refused, 403, 0);
        fake().fireBegin(finished, 200, 100);
        fake().fireDone(finished, -1);
        // Unlike progress(), this sends no posted events: both ids must be gone as soon as the
        // fake is idle.
        QVERIFY(fake().waitIdle());
        QVERIFY(!m_speed->contains(refused));
        QVERIFY(!m_speed->contains(finished));
        fake().clearCalls();
        progress(refused);
        progress(finished);
        QVERIFY(switches().isEmpty());
    }

    void accountUpdateTurnsTheSwitchOn()
    {
        const int id = startDownload();
        QVERIFY(switches().isEmpty());
        emit User::Instance()->sUserInfoUpdate(1);
        QVERIFY(m_speed->m_bHightSpeed);
        QVERIFY(switches().isEmpty());
        // The download is switched by its next progress report.
        progress(id);
        // One call, not two: the download was entered while the switch was off, and the account
        // update itself made no call.
        QCOMPARE(switches(), QStringList{QString("%1:1").arg(id)});
    }
};

SONGVANE_TEST_MAIN(TestHightSpeedManage)
#include "tst_hightspeedmanage.moc"
