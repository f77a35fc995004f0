/*
 * Runs the decision about closing the window against scripted answers instead of a user's. The
 * script hands out a set of callbacks and notes which questions were put and in what order; each
 * table row then compares the outcome, that order and the two flags the decision changes through
 * references. The order is unsaved edits, running match, batch, downloads, reminder, and a guard
 * that settles the close must leave the later letters out. Two further tests call the code several
 * times with one script, to see what one call leaves behind for the next.
 */
#include "mainwindow/CloseDecision.h"
#include "tests/support/TestEnvironment.h"

namespace {
// Answers from a table row; every question asked leaves its letter in
// `asked`: U unsaved edits, M running match, B batch question, D downloads
// question, S window shown again, R close reminder.
struct ScriptedAnswers
{
    // In the rows 0 lets the decision go on to the next guard, 1 quits at once and 2 keeps the
    // window open. The same three values hold for matching.
    int unsaved = 0;
    int matching = 0;
    // Two fields because there are three cases: no batch, a batch the user agrees to stop, and one
    // he wants to keep. batchYes counts only once the question is put.
    bool batch = false;
    bool batchYes = false;
    bool tray = false;
    bool hideTip = false;
    bool downloading = false;
    bool downloadsYes = false;
    int reminder = -1;

    // Grows over all calls made with the same script; nothing empties it in between.
    QString asked;
    // Stopping the batch is an act and not a question, so it is noted here and leaves no letter.
    bool batchStopped = false;

    // Each callback captures this and reads its field only when it is called. The script must
    // therefore outlive the answers it returns and must not be moved meanwhile.
    CloseDecision::Answers answers()
    {
        CloseDecision::Answers a;
        a.closeByUnsave = [this] { asked += QLatin1Char('U'); return unsaved; };
        a.closeByMatching = [this] { asked += QLatin1Char('M'); return matching; };
        a.isBatchDownload = [this] { return batch; };
        a.confirmBatchQuit = [this] { asked += QLatin1Char('B'); return batchYes; };
        a.stopBatch = [this] { batchStopped = true; };
        a.trayWhenClose = [this] { return tray; };
        a.hideCloseTip = [this] { return hideTip; };
        a.isFilesDownloading = [this] { return downloading; };
        a.confirmDownloadsQuit = [this] { asked += QLatin1Char('D'); return downloadsYes; };
        a.showWindow = [this] { asked += QLatin1Char('S'); };
        a.closeReminder = [this] { asked += QLatin1Char('R'); return reminder; };
        return a;
    }
};

// Held as int because a value streamed into a row must have the type of its column, and outcome is
// an int column.
const int keep = CloseDecision::KeepOpen;
const int tray = CloseDecision::MinimiseToTray;
const int quit = CloseDecision::Quit;
} // namespace

class TestCloseDecision : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        // The situation: guard answers, batch, settings, downloads, the
        // answers given, and whether tray "Exit" started the close.
        QTest::addColumn<int>("unsaved");
        QTest::addColumn<int>("matching");
        // Empty means that no batch runs, so there is nothing to ask; "yes" and "no" mean a
        // running batch and the answer given. The downloads column works the same way.
        QTest::addColumn<QString>("batch");        // "", "yes", "no"
        QTest::addColumn<bool>("traySetting");
        QTest::addColumn<bool>("reminderOff");
        QTest::addColumn<QString>("downloads");    // "", "yes", "no"
        QTest::addColumn<int>("reminder");         // -1 closed, 0 quit, 1 tray
        QTest::addColumn<bool>("trayExit");
        // What came of it.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("trayExitAfter");
        QTest::addColumn<bool>("downloadAskedAfter");

        // Batch and downloads are both running here, yet only U is expected: the first guard has
        // settled the close. Such idle answers are what prove that the later guards were skipped.
        QTest::newRow("unsaved edits, exit program") << 1 << 0 << "yes" << true << false << "yes" << 1 << false
                                                     << quit << "U" << false << false;
        QTest::newRow("unsaved edits, save first") << 2 << 0 << "" << false << false << "" << 0 << false
                                                   << keep << "U" << false << false;
        QTest::newRow("match running, exit") << 0 << 1 << "yes" << true << false << "" << 1 << false
                                             << quit << "UM" << false << false;
        QTest::newRow("match running, stay") << 0 << 2 << "" << false << false << "" << 0 << true
                                             << keep << "UM" << true << false;
        QTest::newRow("batch yes, tray setting on") << 0 << 0 << "yes" << true << false << "yes" << 1 << false
                                                    << quit << "UMB" << false << false;
        QTest::newRow("batch yes, reminder off") << 0 << 0 << "yes" << true << true << "" << 1 << false
                                                 << quit << "UMB" << false << false;
        QTest::newRow("batch no") << 0 << 0 << "no" << false << false << "yes" << 0 << true
                                  << keep << "UMB" << true << false;
        QTest::newRow("downloads yes") << 0 << 0 << "" << true << false << "yes" << 1 << false
                                       << quit << "UMD" << false << true;
        // Declining here resets the tray exit flag, whereas a declined batch in the row "batch no"
        // leaves it set.
        QTest::newRow("downloads no clears tray exit") << 0 << 0 << "" << false << false << "no" << 0 << true
                                                       << keep << "UMD" << false << true;
        // The window is shown again before the reminder is put, hence S in front of R.
        QTest::newRow("reminder, tray chosen") << 0 << 0 << "" << false << false << "" << 1 << false
                                               << tray << "UMSR" << false << false;
        QTest::newRow("reminder, quit chosen") << 0 << 0 << "" << true << false << "" << 0 << false
                                               << quit << "UMSR" << false << false;
        QTest::newRow("reminder closed") << 0 << 0 << "" << true << false << "" << -1 << false
                                         << keep << "UMSR" << false << false;
        // With the reminder off the setting alone chooses between tray and quit. Running downloads
        // are not asked about either, so D is missing and the asked mark stays false.
        QTest::newRow("reminder off, tray setting") << 0 << 0 << "" << true << true << "yes" << 0 << false
                                                    << tray << "UM" << false << false;
        QTest::newRow("reminder off, quit setting") << 0 << 0 << "" << false << true << "yes" << 1 << false
                                                    << quit << "UM" << false << false;
        // The setting says tray, but an exit started from the tray wins over it and quits.
        QTest::newRow("reminder off, tray exit") << 0 << 0 << "" << true << true << "yes" << 1 << true
                                                 << quit << "UM" << true << false;
        QTest::newRow("tray exit, nothing running") << 0 << 0 << "" << true << false << "" << 1 << true
                                                    << quit << "UMS" << true << false;
        // A tray "Exit" that a guard cancelled leaves its flag: the next close,
        // from anywhere, quits without reminder and without minimising.
        QTest::newRow("close after a cancelled tray exit") << 0 << 0 << "" << true << false << "" << 1 << true
                                                           << quit << "UMS" << true << false;
    }

    void decide()
    {
        QFETCH(int, unsaved);
        QFETCH(int, matching);
        QFETCH(QString, batch);
        QFETCH(bool, traySetting);
        QFETCH(bool, reminderOff);
        QFETCH(QString, downloads);
        QFETCH(int, reminder);
        QFETCH(bool, trayExit);
        QFETCH(int, outcome);
        QFETCH(QString, asked);
        QFETCH(bool, trayExitAfter);
        QFETCH(bool, downloadAskedAfter);

        ScriptedAnswers script;
        script.unsaved = unsaved;
        script.matching = matching;
        script.batch = !batch.isEmpty();
        script.batchYes = batch == QLatin1String("yes");
        script.tray = traySetting;
        script.hideTip = reminderOff;
        script.downloading = !downloads.isEmpty();
        script.downloadsYes = downloads == QLatin1String("yes");
        script.reminder = reminder;

        bool downloadAsked = false;
        // QFETCH made trayExit a local copy, so the call can change it without touching the row.
        // Both flags go in by reference and are compared afterwards.
        const CloseDecision::Outcome result = CloseDecision::decide(script.answers(), downloadAsked, trayExit);
        QCOMPARE(int(result), outcome);
        QCOMPARE(script.asked, asked);
        QCOMPARE(trayExit, trayExitAfter);
        QCOMPARE(downloadAsked, downloadAskedAfter);
        // The batch may be stopped only after its question was put and answered with yes. In
        // "unsaved edits, exit program" batchYes is true but B was never asked, so the expected
        // value is false.
        QCOMPARE(script.batchStopped, script.batchYes && asked.contains(QLatin1Char('B')));
    }

    // Minimising to the tray decides nothing for later: the next close puts
    // the reminder again.
    void trayChoiceAsksAgainNextTime()
    {
        ScriptedAnswers script;
        script.reminder = 1;
        bool downloadAsked = false;
        bool trayExit = false;
        QCOMPARE(CloseDecision::decide(script.answers(), downloadAsked, trayExit), CloseDecision::MinimiseToTray);
        QCOMPARE(CloseDecision::decide(script.answers(), downloadAsked, trayExit), CloseDecision::MinimiseToTray);
        // The two runs wrote into the same string: UMSR, then UMSR again.
        QCOMPARE(script.asked, QStringLiteral("UMSRUMSR"));
    }

    // Without force a question already put counts as "Yes"; with nothing
    // downloading the mark is cleared and nothing is asked.
    void downloadingTips()
    {
        ScriptedAnswers script;
        script.downloading = true;
        bool downloadAsked = true;
        // The mark is already set and force is off, so the result is true although downloadsYes is
        // false; the empty string proves that nobody was asked.
        QVERIFY(CloseDecision::showDownloadingTips(false, script.answers(), downloadAsked));
        QCOMPARE(script.asked, QString());
        // Force puts the question in spite of the mark. downloadsYes is still false, which makes
        // the result false, and the mark stays set.
        QVERIFY(!CloseDecision::showDownloadingTips(true, script.answers(), downloadAsked));
        QCOMPARE(script.asked, QStringLiteral("D"));
        QVERIFY(downloadAsked);
        script.downloading = false;
        QVERIFY(CloseDecision::showDownloadingTips(true, script.answers(), downloadAsked));
        QVERIFY(!downloadAsked);
    }
};

SONGVANE_TEST_MAIN(TestCloseDecision)
#include "tst_closedecision.moc"
