// The downloading list against the real download model (which emits back
// into the list in the same call) over the scriptable fake download
// library: the window of 20 rows over the task records, the count, removals,
// the HTTP 403 re-download rule, the bulk actions, the restarts, the
// parallel-task combo, the save folder and the clean-up of the temporary
// downloading folder. Everything lives in the test's temporary home.
#include "browser/CookiesManage.h"
#include "core/Config.h"
#include "downloads/DownloadBaseListWidget.h"
#include "downloads/DownloadingMenu.h"
#include "downloads/DownloadingOperateWd.h"
#include "downloads/DownloadingWd.h"
#include "engine/PlaylistLoadMananger.h"
#include "settings/InstallerDownload.h"
#include "settings/UpgradeProgress10Dlg.h"
#include "settings/UpgradeProgressForce10Dlg.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/AnalyticsEvents.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/DeleteMessageBox.h"
#include "widgets/FolderChooser.h"
#include "widgets/MessageDialog.h"
#include "widgets/ModalAnswer.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Makes the parent folders first and reports success only if all 7 bytes were written, so a
// missing fixture stops the test at its QVERIFY and not at a later, misleading check.
bool writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("partial") == 7;
}

// Counts what has been recorded under exactly this name so far. Nothing in this class empties the
// record, so tests take the number before an action and expect one more after it.
int eventCount(const QString &name)
{
    return analyticsEvents().count(name);
}

} // namespace

// The wrapper runs for the whole class, while each test gets its own model and page from init().
// Tests drive the page by emitting the model's and the list's signals or by calling its slots by
// name, then compare the rows, the records and the calls noted by the fake library.
class TestDownloadingWd : public QObject
{
    Q_OBJECT

private:
    // Declared first on purpose: fake binds to a member of it, and members are destroyed in
    // reverse order, so a page still alive at the end goes before the world it works with.
    FakeLibraryModel m_world;
    FakeQuarrioLibrary &fake = m_world.fake;
    // Borrowed from m_world, never deleted here; valid from init() until stopModel() in cleanup().
    DataManage *m_model = nullptr;
    std::unique_ptr<DownloadingWd> m_page;
    // Incremented before use, so the first stored task gets 1001. It is not reset between tests,
    // and ids therefore rise in the order of creation, which the expected row order relies on.
    int m_nextId = 1000;

    // A task found in the database at start (in memory only).
    LibraryItemPtr storedTask(const QString &source = QStringLiteral("https://video.example/watch?v=1"),
                              int kind = FILE_DOWNLOADING_VIDEO)
    {
        LibraryItemPtr task(new LibraryItem);
        task->fileId = ++m_nextId;
        task->medialocation = kind;
        // The music bit of kind chooses the format; & binds tighter than ?:, so the mask is tested
        // first.
        task->format = kind & FILE_MUSIC ? QStringLiteral("mp3") : QStringLiteral("mp4");
        task->title = QStringLiteral("Task %1").arg(task->fileId);
        // Stored tasks share this source unless a test passes another, while the download URL
        // below differs by id.
        task->sourceUrl = source;
        task->setDownloadUrl(QStringLiteral("https://media.example/%1").arg(task->fileId));
        return task;
    }

    // Gives n tasks with rising ids, the first made being the first in the list. The page knows
    // nothing of them until a test loads or announces them.
    QList<LibraryItemPtr> storedTasks(int n)
    {
        QList<LibraryItemPtr> tasks;
        for (int i = 0; i < n; ++i)
            tasks << storedTask();
        return tasks;
    }

    // A new task made by the model, as a pasted link makes one.
    LibraryItemPtr newTask(const QString &source, const QString &format = QStringLiteral("mp4"), int quality = 720)
    {
        // The id comes from the model here, not from m_nextId. The tests announce the task
        // themselves with sInsertLibraryItem when they want it listed. Only the format "mp3" makes
        // a music task; other formats make a video task.
        LibraryItemPtr task = m_model->insertLibraryWithSnapshot(
            QString(), QString(), quality, 0, 0, QStringLiteral("New"), 0, QString(),
            QStringLiteral("https://media.example/new"), source, format, StoragePath::Instance()->locationDir(),
            format == QLatin1String("mp3") ? FILE_DOWNLOADING_MUSIC : FILE_DOWNLOADING_VIDEO, 0, QString(), false,
            QString());
        return task;
    }

    // Found by object name on each call, as the other widgets are. The result is used unchecked,
    // so renaming a widget in the page crashes these tests instead of failing a comparison.
    DownloadBaseListWidget *list() const
    {
        return m_page->findChild<DownloadBaseListWidget *>(QStringLiteral("downloading_tab"));
    }

    // Reads only the rows on show, at most the window of 20, from top to bottom. recordCount()
    // tells how many tasks the page really holds.
    QVector<int> rowIds() const
    {
        QVector<int> ids;
        for (int i = 0; i < list()->count(); ++i)
            ids << list()->item(i)->data(DownloadingWd::FileIdRole).toInt();
        return ids;
    }

    // The range is half open: idsOf(tasks, 1, 21) gives the 20 ids at positions 1 to 20. The end
    // must not pass the size of the list, since at() does not check it in a usable way.
    QVector<int> idsOf(const QList<LibraryItemPtr> &tasks, int from, int to) const
    {
        QVector<int> ids;
        for (int i = from; i < to; ++i)
            ids << tasks.at(i)->fileId;
        return ids;
    }

    // The number on the label is not simply recordCount(): tasks inserted with countOnInsert false
    // and announced batches make the two differ for a while.
    QString countText() const
    {
        return m_page->findChild<QLabel *>(QStringLiteral("downloadingCnt"))->text();
    }

    // Index 0 goes with an empty list and index 1 with a list that has rows.
    int page() const
    {
        return m_page->findChild<QStackedWidget *>(QStringLiteral("downloading_stackedWidget"))->currentIndex();
    }

    bool toolbarEnabled() const { return m_page->findChild<QWidget *>(QStringLiteral("widget"))->isEnabled(); }

    // Index i stands for i + 1 parallel tasks, so index 2 means 3.
    QComboBox *combo() const { return m_page->findChild<QComboBox *>(QStringLiteral("maxDownloadTasksCombo")); }

    // Gives null for a task outside the window even though the page has a record of it, so callers
    // may only ask for tasks on show.
    DownloadingOperateWd *rowOf(int fileId) const
    {
        for (int i = 0; i < list()->count(); ++i) {
            if (list()->item(i)->data(DownloadingWd::FileIdRole).toInt() == fileId)
                return qobject_cast<DownloadingOperateWd *>(list()->itemWidget(list()->item(i)));
        }
        return nullptr;
    }

    // Lets deferred deletions and queued signals run.
    void settle()
    {
        // Deferred deletions are sent explicitly because processEvents() leaves them waiting when
        // no event loop is running around it. The last call then handles whatever the deletions
        // themselves have posted.
        m_world.settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        m_world.startWrapper();
        // Registered by name so that queued connections can carry the pointer as an argument.
        qRegisterMetaType<LibraryItemPtr>("LibraryItemPtr");
        // With no delay the hint still arrives through the event loop, not inside the call that
        // causes it, so tests must wait for it.
        DownloadingWd::setTipDelayMs(0);
        DownloadingWd::setDeleteAllDelayMs(0);
        // The save-folder hint is seen in its own test.
        Config::Instance()->setTipChangeSavePath(true);
    }

    // The page is built after the model has started, and the call record is emptied last, so calls
    // made during start-up don't count in a test.
    void init()
    {
        m_model = m_world.startModel();
        m_page = std::make_unique<DownloadingWd>();
        m_page->resize(862, 584);
        fake.clearCalls();
    }

    // Runs after a failed test as well. The three hooks are static and may hold lambdas that refer
    // to locals of the finished test, so they are dropped first. The page then goes before the
    // model stops, and settle() lets its deferred deletions run while the model is still there.
    void cleanup()
    {
        DownloadingWd::setRedownloadTaskMaker(nullptr);
        FolderChooser::setFolderAnswer(nullptr);
        ModalAnswer::setAnswerer(nullptr);
        m_page.reset();
        settle();
        m_world.stopModel();
        m_model = nullptr;
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    // --- the window -------------------------------------------------------------

    void windowOverTheRecords()
    {
        const QList<LibraryItemPtr> tasks = storedTasks(25);
        // Attached before the load, or the signal sent by the load would be missed.
        QSignalSpy counted(m_page.get(), &DownloadingWd::sDownloadingCountChanged);
        m_page->loadAllDbLibraryItemVec(tasks);

        QCOMPARE(list()->count(), 20);
        QCOMPARE(m_page->recordCount(), 25);
        QCOMPARE(countText(), QStringLiteral("25"));
        QCOMPARE(counted.last().at(0).toInt(), 25);
        QCOMPARE(page(), 1);
        QVERIFY(toolbarEnabled());
        QCOMPARE(rowIds(), idsOf(tasks, 0, 20));
        // Loading changes the tasks too: each one becomes stopped, and index is its position
        // counted from 1 over all 25 records, not only over the 20 on show.
        for (int i = 0; i < tasks.size(); ++i) {
            QCOMPARE(tasks.at(i)->progressState, int(PROGRESS_STOPPED));
            QCOMPARE(tasks.at(i)->index, i + 1);
        }

        // Emitting the list's signal by hand acts like reaching the bottom. Each one moves the
        // window by a single record: 0 to 19 becomes 1 to 20, then 2 to 21. Two steps up bring it
        // back to the top and the third must change nothing.
        emit list()->sScrollBarMax();
        settle();
        QCOMPARE(rowIds(), idsOf(tasks, 1, 21));
        emit list()->sScrollBarMax();
        QCOMPARE(rowIds(), idsOf(tasks, 2, 22));
        emit list()->sScrollBarMin();
        emit list()->sScrollBarMin();
        emit list()->sScrollBarMin(); // at the top already
        settle();
        QCOMPARE(rowIds(), idsOf(tasks, 0, 20));
        QCOMPARE(m_page->recordCount(), 25);
    }

    // With no records, both scroll signals have no first or last row to move from and must leave
    // the page empty.
    void noTasks()
    {
        m_page->loadAllDbLibraryItemVec({});
        emit list()->sScrollBarMax();
        emit list()->sScrollBarMin();
        QCOMPARE(list()->count(), 0);
        QCOMPARE(countText(), QStringLiteral("0"));
        QCOMPARE(page(), 0);
        QVERIFY(!toolbarEnabled());
    }

    // A task announced before the load still gets exactly one row, in
    // row-id order with the loaded ones.
    void announcedBeforeTheLoad()
    {
        const QList<LibraryItemPtr> tasks = storedTasks(5);
        // The announcement alone gives the task a row at once, so the load below has to recognise
        // its id among the five and not add a sixth record.
        emit m_model->sInsertLibraryItem(tasks.at(3));
        QCOMPARE(rowIds(), QVector<int>{tasks.at(3)->fileId});
        m_page->loadAllDbLibraryItemVec(tasks);
        settle();
        QCOMPARE(rowIds(), idsOf(tasks, 0, 5));
        QCOMPARE(m_page->recordCount(), 5);
        // Counts the row widgets themselves: a doubled or left-over widget would not show up in
        // rowIds().
        QCOMPARE(list()->findChildren<DownloadingOperateWd *>().size(), 5);
    }

    // --- new tasks and the count ----------------------------------------------------

    void newTasksAndTheCount()
    {
        const QList<LibraryItemPtr> tasks = storedTasks(20);
        m_page->loadAllDbLibraryItemVec(tasks);
        LibraryItemPtr extra = storedTask();
        // The window is full already, so the task is recorded and counted but gets no row.
        emit m_model->sInsertLibraryItem(extra);
        QCOMPARE(m_page->recordCount(), 21);
        QCOMPARE(list()->count(), 20);
        QCOMPARE(countText(), QStringLiteral("21"));
        QVERIFY(!rowIds().contains(extra->fileId));

        // The same task announced twice is recognised: neither the records nor the count grow.
        emit m_model->sInsertLibraryItem(extra);
        QCOMPARE(m_page->recordCount(), 21);
        QCOMPARE(countText(), QStringLiteral("21"));

        LibraryItemPtr batch = storedTask();
        // Such a task is recorded without being counted, so the records reach 22 while the label
        // stays at 21.
        batch->countOnInsert = false;
        emit m_model->sInsertLibraryItem(batch);
        QCOMPARE(m_page->recordCount(), 22);
        QCOMPARE(countText(), QStringLiteral("21"));
        // 25 is the 22 records plus the 3 announced. -1 is not subtracted, which would give 24; it
        // ends the announcement and leaves the 22 records.
        emit m_model->sBatchNewItemCount(3);
        QCOMPARE(countText(), QStringLiteral("25"));
        emit m_model->sBatchNewItemCount(-1);
        QCOMPARE(countText(), QStringLiteral("22"));

        // Scrolling down shows the new task at the bottom.
        emit list()->sScrollBarMax();
        // The window moved down by one, so it now ends with the 21st record; the batch task is
        // still one step below.
        QCOMPARE(rowIds().last(), extra->fileId);

        // A task that is not downloading is not listed.
        LibraryItemPtr finished = storedTask();
        finished->medialocation = FILE_VIDEO;
        emit m_model->sInsertLibraryItem(finished);
        QCOMPARE(m_page->recordCount(), 22);
    }

    // Two reductions of an empty list must not show -2, neither on the label nor in the signal.
    // The signal has to be sent even so, since last() needs an entry in the spy.
    void countNeverBelowZero()
    {
        QSignalSpy counted(m_page.get(), &DownloadingWd::sDownloadingCountChanged);
        m_page->updateDownloadingCount(false, false);
        m_page->updateDownloadingCount(false, false);
        QCOMPARE(countText(), QStringLiteral("0"));
        QCOMPARE(counted.last().at(0).toInt(), 0);
    }

    void manyTasksWarn()
    {
        // The clock is fixed, so the warning can't depend on the moment the test runs.
        m_model->setClock([] { return qint64(2000000000); });
        QSignalSpy warned(m_model, &DataManage::sShowLargeDownloadTip);
        // The 301 tasks bring one warning for the whole load, not one for each task, and the
        // window stays at 20 rows.
        m_page->loadAllDbLibraryItemVec(storedTasks(301));
        QCOMPARE(warned.size(), 1);
        QCOMPARE(list()->count(), 20);
    }

    // The hint comes once per installation, a moment after the first task.
    void saveFolderHintOnce()
    {
        // initTestCase() switched the hint off, so it is switched on here. Showing it must store
        // the flag again, which also keeps the later tests quiet.
        Config::Instance()->setTipChangeSavePath(false);
        QStringList asked;
        // Rejects the question at once, as nobody is there to answer it, and notes which dialog
        // was shown.
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            asked << dialog->objectName();
            dialog->reject();
        });
        QSignalSpy hint(m_page.get(), &DownloadingWd::sTipChangeSavePath);
        emit m_model->sInsertLibraryItem(storedTask());
        // Nothing may be shown inside the insert signal itself; the hint waits for the event loop.
        QCOMPARE(hint.size(), 0);
        QTRY_COMPARE(hint.size(), 1);
        QCOMPARE(asked, QStringList{QStringLiteral("firstChangePathDlg")});
        QVERIFY(Config::Instance()->getTipChangeSavePath());

        // Both pages hear the model's next insert, and the stored flag has to silence the new page
        // as well as the first one.
        DownloadingWd second;
        QSignalSpy again(&second, &DownloadingWd::sTipChangeSavePath);
        emit m_model->sInsertLibraryItem(storedTask());
        // The hint would arrive late, so checking straight away would pass even if it were still
        // on its way.
        QTest::qWait(20);
        QCOMPARE(again.size(), 0);
        QCOMPARE(hint.size(), 1);
        QCOMPARE(asked.size(), 1);
    }

    // --- removal ---------------------------------------------------------------------

    void removingRowsRefillsTheWindow()
    {
        const QList<LibraryItemPtr> tasks = storedTasks(22);
        m_page->loadAllDbLibraryItemVec(tasks);
        // The bottom row goes while later tasks exist: the next comes in.
        QMetaObject::invokeMethod(m_page.get(), "onOperateWdRemoveItem", Q_ARG(int, tasks.at(19)->fileId));
        // Rows 0 to 18 stay and the 21st task takes the place of the one removed at the bottom.
        QVector<int> expected = idsOf(tasks, 0, 19);
        expected << tasks.at(20)->fileId;
        QCOMPARE(rowIds(), expected);
        QCOMPARE(countText(), QStringLiteral("21"));
        // Later tasks move up when one before them goes: this one was at 21 and is now at 20.
        QCOMPARE(tasks.at(20)->index, 20);

        // Scrolled to the end, no later task: the previous goes on top.
        emit list()->sScrollBarMax();
        // 21 records are left, so one step down is enough to reach the end, and the second task is
        // on top.
        QCOMPARE(rowIds().first(), tasks.at(1)->fileId);
        QMetaObject::invokeMethod(m_page.get(), "onOperateWdRemoveItem", Q_ARG(int, tasks.at(21)->fileId));
        // Nothing is left below the window, so the refill comes from above. The 20 records then
        // fit the 20 rows exactly.
        QCOMPARE(rowIds().first(), tasks.at(0)->fileId);
        QCOMPARE(list()->count(), 20);
        QCOMPARE(m_page->recordCount(), 20);
        // Removing a row also makes the model forget its task.
        QCOMPARE(m_model->getLibraryItemPtr(tasks.at(21)->fileId, true), LibraryItemPtr());

        // An id without a record is ignored.
        QMetaObject::invokeMethod(m_page.get(), "onOperateWdRemoveItem", Q_ARG(int, 424242));
        QCOMPARE(m_page->recordCount(), 20);
    }

    // The row's own delete button removes its task while the row is inside
    // its own signal.
    void rowDeletesItself()
    {
        const QList<LibraryItemPtr> tasks = storedTasks(2);
        m_page->loadAllDbLibraryItemVec(tasks);
        // The pointer turns null when the widget is destroyed, which proves that the row is really
        // gone and not merely taken out of the list.
        QPointer<DownloadingOperateWd> row = rowOf(tasks.at(0)->fileId);
        QVERIFY(row);
        auto *erase = row->findChild<QPushButton *>(QStringLiteral("download_erase_btn"));
        QVERIFY(erase);
        // click() runs the connected slots before it returns. Destroying the row there would free
        // the button while its own signal is still being sent, so the deletion has to wait for
        // settle().
        erase->click();
        QCOMPARE(rowIds(), QVector<int>{tasks.at(1)->fileId});
        settle();
        QVERIFY(!row);
        QCOMPARE(m_page->recordCount(), 1);

        // With the last task removed, the page turns to its empty side and the toolbar is
        // disabled.
        rowOf(tasks.at(1)->fileId)->findChild<QPushButton *>(QStringLiteral("download_erase_btn"))->click();
        settle();
        QCOMPARE(list()->count(), 0);
        QCOMPARE(countText(), QStringLiteral("0"));
        QCOMPARE(page(), 0);
        QVERIFY(!toolbarEnabled());
    }

    // Archiving the 20 tasks on show pulls the 21st into the window, and its index falls from 21
    // to 1. The completion signal must wait for that last task and come only once, even when the
    // same task is archived twice.
    void archivingTheLastTask()
    {
        const QList<LibraryItemPtr> tasks = storedTasks(21);
        m_page->loadAllDbLibraryItemVec(tasks);
        QSignalSpy complete(m_model, &DataManage::sAllTaskComplete);
        for (const LibraryItemPtr &task : tasks.mid(0, 20))
            emit m_model->sArchivesLibraryItem(task);
        QCOMPARE(rowIds(), QVector<int>{tasks.at(20)->fileId});
        QCOMPARE(tasks.at(20)->index, 1);
        QCOMPARE(complete.size(), 0);
        emit m_model->sArchivesLibraryItem(tasks.at(20));
        emit m_model->sArchivesLibraryItem(tasks.at(20));
        QCOMPARE(complete.size(), 1);
        QCOMPARE(countText(), QStringLiteral("0"));
        QCOMPARE(page(), 0);
        // The toolbar stays enabled here, unlike after a load without tasks or after the last row
        // is deleted.
        QVERIFY(toolbarEnabled());
    }

    // --- live streams ------------------------------------------------------------

    // "End Download" on a live stream, from the row's button or its menu,
    // asks first. When the stream ends while the question is open, the list
    // deletes the row, its menu and the question with it: the answer is no,
    // nothing is stopped and nothing touches the freed row or menu.
    void liveStreamEndsDuringTheQuestion_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("streamEnds");
        QTest::newRow("button, confirmed") << false << false;
        QTest::newRow("button, the stream ends") << false << true;
        QTest::newRow("menu, confirmed") << true << false;
        QTest::newRow("menu, the stream ends") << true << true;
    }

    void liveStreamEndsDuringTheQuestion()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, streamEnds);
        // With the "don't remind me" choice cleared, the question is really asked; otherwise asked
        // would stay 0.
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(0);
        LibraryItemPtr task = storedTask(QStringLiteral("https://www.twitch.tv/somebody"));
        task->isLive = true;
        task->progressState = PROGRESS_DOWNLOADING;
        // The fake library must get this number back as the first argument of stopDownload.
        task->setDownloadCallbackId(77);
        m_model->saveDownloadingLibraryItem(task);
        m_page->loadAllDbLibraryItemVec({task});
        m_page->onUpdateLibraryItem(task);
        QPointer<DownloadingOperateWd> row = rowOf(task->fileId);
        QVERIFY(row);
        QPushButton *end = row->findChild<QPushButton *>(QStringLiteral("download_end_btn"));
        QVERIFY(!end->isHidden());
        QPointer<DownloadingMenu> menu;
        if (fromMenu) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(row, &event);
            menu = row->findChild<DownloadingMenu *>();
            QVERIFY(menu);
            // The row's button and the menu's button share one object name, so this search starts
            // at the menu to be sure of the right one.
            end = menu->findChild<QPushButton *>(QStringLiteral("download_end_btn"));
            QVERIFY(!end->isHidden());
        }
        int asked = 0;
        // Runs while the question is open. Archiving the task in here makes the list drop the row
        // in the middle of the row's own click handler, which is the case under test.
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            ++asked;
            // The row has to be the parent of the question, or deleting the row would leave the
            // dialog open. A failed comparison only leaves the lambda; the test itself goes on.
            QCOMPARE(shown->parent(), static_cast<QObject *>(row.data()));
            if (streamEnds)
                emit m_model->sArchivesLibraryItem(task);
            // Confirms, unless the question went with the row first.
            QTimer::singleShot(0, shown, [shown]() {
                ModalAnswer::pressButton(shown, QStringLiteral("stopDlMsgBox_confirmBtn"));
            });
        });
        fake.clearCalls();
        // Returns only after the question has ended. If the stream ended, the button is freed
        // together with its row, so end must not be used from here on.
        end->click();
        settle();
        QCOMPARE(asked, 1);
        // The row is gone exactly when the stream ended; a confirmed stop leaves it in the list.
        QCOMPARE(row.isNull(), streamEnds);
        if (fromMenu)
            QCOMPARE(menu.isNull(), streamEnds);
        const QList<FakeQuarrioCall> stops = fake.calls("stopDownload");
        QCOMPARE(stops.size(), streamEnds ? 0 : 1);
        if (!streamEnds)
            QCOMPARE(stops.first().number(0), 77);
    }

    // --- HTTP 403 ---------------------------------------------------------------------

    void repeated403()
    {
        LibraryItemPtr task = newTask(QStringLiteral("https://video.example/watch?v=403"), QStringLiteral("mp4"), 720);
        emit m_model->sInsertLibraryItem(task);
        const int firstId = task->fileId;
        // The task needs a file on disk for the check that its re-download removes it. One is
        // written only if the model made none.
        QVERIFY(QFile::exists(task->filePath) || writeFile(task->filePath));

        QVector<int> ids{firstId};
        // Failures 1 to 4 each replace the task, the fifth is refused, and the sixth is allowed
        // again. The first id and five new ones make the 6 ids checked at the end.
        for (int failure = 1; failure <= 6; ++failure) {
            fake.clearCalls();
            task->httpCode = 403;
            task->progressState = PROGRESS_FAILED;
            // Remembered before the signal, since task points to the replacement by the end of
            // each round.
            const QString oldFile = task->filePath;
            emit m_model->sUpdateLibraryItem(task);
            settle();
            if (failure == 5) {
                // The refused task keeps its row, its id and its code 403, and the sixth failure
                // is reported on this same task.
                QCOMPARE(rowIds(), QVector<int>{task->fileId});
                QCOMPARE(fake.count("parseUrl"), 0);
                QCOMPARE(task->httpCode, 403);
                continue;
            }
            QCOMPARE(m_page->recordCount(), 1);
            const int newId = rowIds().value(0);
            QVERIFY2(!ids.contains(newId), qPrintable(QString::number(failure)));
            ids << newId;
            // The old task's code is reset as it is handed over, and the model no longer knows the
            // task.
            QCOMPARE(task->httpCode, 200);
            QCOMPARE(m_model->getLibraryItemPtr(task->fileId, true), LibraryItemPtr());
            QVERIFY(!QFile::exists(oldFile));
            const QList<FakeQuarrioCall> parses = fake.calls("parseUrl");
            QCOMPARE(parses.size(), 1);
            // A video asks with 2 and the music task in the next test with 1. The quality follows
            // the link, and the last argument is the new task's id as text.
            QCOMPARE(parses.first().number(0), 2);
            QCOMPARE(parses.first().text(1), QByteArray("https://video.example/watch?v=403"));
            QCOMPARE(parses.first().number(2), 720);
            QCOMPARE(parses.first().args.last().toByteArray(), QByteArray::number(newId));
            // Goes on with the replacement, so each failure hits a fresh id. The count still adds
            // up, because its key is made of link, format and quality and not of the id.
            task = m_model->getLibraryItemPtr(newId, true);
            QVERIFY(task);
            QCOMPARE(task->spec_quality, 720);
        }
        QCOMPARE(ids.size(), 6);
    }

    // The 20 stored tasks fill the window, so the music task never has a row: the 403 rule has to
    // work on the records and not on the rows.
    void qualitiesCountApartAndOutsideTheWindow()
    {
        QList<LibraryItemPtr> tasks = storedTasks(20);
        m_page->loadAllDbLibraryItemVec(tasks);
        LibraryItemPtr music = newTask(QStringLiteral("https://music.example/song"), QStringLiteral("mp3"), 128);
        emit m_model->sInsertLibraryItem(music);
        QVERIFY(!rowIds().contains(music->fileId));
        // Four re-downloads of the 128 kbps task use up its count; the same
        // link at 320 kbps still gets its own.
        for (int i = 0; i < 4; ++i) {
            music->httpCode = 403;
            fake.clearCalls();
            emit m_model->sUpdateLibraryItem(music);
            QCOMPARE(fake.count("parseUrl"), 1);
            QCOMPARE(fake.calls("parseUrl").first().number(0), 1);
            // Without a row to read, the new id is taken from the last argument of the parse call.
            const int newId = fake.calls("parseUrl").first().args.last().toByteArray().toInt();
            music = m_model->getLibraryItemPtr(newId, true);
            QVERIFY(music);
        }
        // Each re-download replaced its task: 20 stored ones and one music task are left.
        QCOMPARE(m_page->recordCount(), 21);
        LibraryItemPtr other = newTask(QStringLiteral("https://music.example/song"), QStringLiteral("mp3"), 320);
        emit m_model->sInsertLibraryItem(other);
        other->httpCode = 403;
        fake.clearCalls();
        emit m_model->sUpdateLibraryItem(other);
        QCOMPARE(fake.count("parseUrl"), 1);
        // The fifth failure at 128 is refused, although the task at 320 was allowed just before.
        music->httpCode = 403;
        fake.clearCalls();
        emit m_model->sUpdateLibraryItem(music);
        QCOMPARE(fake.count("parseUrl"), 0);
    }

    void noReplacementTask()
    {
        LibraryItemPtr task = newTask(QStringLiteral("https://video.example/none"));
        emit m_model->sInsertLibraryItem(task);
        // The hook is static; cleanup() takes it out again for the other tests.
        DownloadingWd::setRedownloadTaskMaker([](const LibraryItemPtr &) { return LibraryItemPtr(); });
        QSignalSpy announced(m_model, &DataManage::sInsertLibraryItem);
        task->httpCode = 403;
        emit m_model->sUpdateLibraryItem(task);
        // The code is reset even without a replacement, and the old task keeps its row. Nothing is
        // parsed or announced, so the failure can't lead to a half-made task.
        QCOMPARE(task->httpCode, 200);
        QCOMPARE(rowIds(), QVector<int>{task->fileId});
        QCOMPARE(fake.count("parseUrl"), 0);
        QCOMPARE(announced.size(), 0);
    }

    // --- bulk actions ----------------------------------------------------------------

    void pauseAll()
    {
        QList<LibraryItemPtr> tasks = storedTasks(4);
        const int states[] = {PROGRESS_DOWNLOADING, PROGRESS_MERGING, PROGRESS_CONVERTING, PROGRESS_WAITING};
        m_page->loadAllDbLibraryItemVec(tasks);
        // The states are set after the load, because loading turns tasks to stopped. The four
        // differ, so the bulk action has to send a different request for merging and converting
        // and still end in paused for each.
        for (int i = 0; i < 4; ++i) {
            tasks[i]->progressState = states[i];
            tasks[i]->downloadCallbackId = 500 + i;
        }
        m_page->onPauseAll();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tasks.at(i)->progressState, int(PROGRESS_PAUSED));
        QCOMPARE(fake.count("pauseDownload"), 4);
        QCOMPARE(fake.calls("pauseDownload").first().number(0), 500);
        // Links still being parsed in a batch are dropped as well, with one call for the whole
        // action.
        QCOMPARE(fake.count("clearBatchParse"), 1);
        // Without queued batch work the flag stays off, so tasks added later are not held back.
        QVERIFY(!m_model->m_allPause);

        // With batch work still queued, the tasks it adds start paused.
        m_model->insertPrepareItem(storedTask());
        m_page->onPauseAll();
        QVERIFY(m_model->m_allPause);
        m_model->cleanPrepareItem();
        m_model->m_allPause = false;
    }

    void startAllStopsAtARunningMerge()
    {
        QList<LibraryItemPtr> tasks = storedTasks(3);
        m_page->loadAllDbLibraryItemVec(tasks);
        // The walk goes from the top: the first task is resumed through its callback id 10, the
        // merging one ends the walk, and the third stays paused.
        tasks[0]->progressState = PROGRESS_PAUSED;
        tasks[1]->progressState = PROGRESS_MERGING;
        tasks[2]->progressState = PROGRESS_PAUSED;
        for (int i = 0; i < 3; ++i)
            tasks[i]->downloadCallbackId = 10 + i;
        m_page->onStartall();
        QCOMPARE(fake.count("goonDownload"), 1);
        QCOMPARE(fake.calls("goonDownload").first().number(0), 10);
        QCOMPARE(tasks.at(2)->progressState, int(PROGRESS_PAUSED));

        // Unknown request codes and row ids do nothing.
        fake.clearCalls();
        // Q_ARG must name the slot's parameter type exactly, so each number is cast to
        // PROGRESS_STATE first; with a wrong type invokeMethod() returns false and the slot never
        // runs.
        for (const int code : {0, 4, 64, 0x2000})
            QVERIFY(QMetaObject::invokeMethod(m_page.get(), "onOprateBtnClicked", Q_ARG(int, tasks.at(2)->fileId),
                                              Q_ARG(PROGRESS_STATE, PROGRESS_STATE(code))));
        QVERIFY(QMetaObject::invokeMethod(m_page.get(), "onOprateBtnClicked", Q_ARG(int, 424242),
                                          Q_ARG(PROGRESS_STATE, PROGRESS_PAUSED)));
        QCOMPARE(fake.calls().size(), 0);
        QCOMPARE(tasks.at(2)->progressState, int(PROGRESS_PAUSED));
    }

    // With nothing listed there is nothing to ask about: the action cleans the temporary folder
    // straight away, opens no box and leaves no pending mark. Kept kinds such as JSON stay even
    // then.
    void deleteAllOnAnEmptyList()
    {
        // The path ends with a slash, so file names are joined to it directly.
        const QString folder = StoragePath::defaultDownloadingPath();
        QVERIFY(writeFile(folder + QStringLiteral("left.part")));
        QVERIFY(writeFile(folder + QStringLiteral("keep.json")));
        m_page->findChild<QPushButton *>(QStringLiteral("downloading_emptyAllBtn"))->setEnabled(true);
        QMetaObject::invokeMethod(m_page.get(), "onEmptyall");
        QVERIFY(m_page->findChildren<DeleteMessageBox *>().isEmpty());
        QVERIFY(!m_model->m_cleanAllPending);
        QVERIFY(!QFile::exists(folder + QStringLiteral("left.part")));
        QVERIFY(QFile::exists(folder + QStringLiteral("keep.json")));
    }

    void deleteAll_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }

    void deleteAll()
    {
        QFETCH(bool, confirm);
        const QList<LibraryItemPtr> tasks = storedTasks(25);
        m_page->loadAllDbLibraryItemVec(tasks);
        QMetaObject::invokeMethod(m_page.get(), "onEmptyall");
        // The mark is set while the question is open. The slot has already returned by now, so the
        // box does not block and the test can answer it by emitting its signal.
        QVERIFY(m_model->m_cleanAllPending);
        const QList<DeleteMessageBox *> boxes = m_page->findChildren<DeleteMessageBox *>();
        QCOMPARE(boxes.size(), 1);
        emit boxes.first()->sClicked(confirm);
        // Both answers take the mark away and clear the batch parsing; only the confirmed one goes
        // on to delete.
        QVERIFY(!m_model->m_cleanAllPending);
        QCOMPARE(fake.count("clearBatchParse"), 1);
        settle();
        if (!confirm) {
            QCOMPARE(m_page->recordCount(), 25);
            QCOMPARE(list()->count(), 20);
            // The last of the 25 lies outside the window, and cancelling must leave it in the
            // model as well.
            QVERIFY(m_model->getLibraryItemPtr(tasks.at(24)->fileId, true));
            return;
        }
        // The deletion runs later through the event loop, so the test waits for the records to
        // reach 0.
        QTRY_COMPARE(m_page->recordCount(), 0);
        QCOMPARE(list()->count(), 0);
        settle();
        QCOMPARE(m_page->findChildren<DownloadingOperateWd *>().size(), 0);
        QCOMPARE(countText(), QStringLiteral("0"));
        QCOMPARE(page(), 0);
        QVERIFY(!toolbarEnabled());
        // Goes through all 25 tasks, so the five without a row must be deleted from the model too.
        for (const LibraryItemPtr &task : tasks)
            QCOMPARE(m_model->getLibraryItemPtr(task->fileId, true), LibraryItemPtr());
        m_model->setBatchDownloadState(false);
    }

    // --- restarts -----------------------------------------------------------------------

    void reParseLoginOnce()
    {
        QList<LibraryItemPtr> tasks = storedTasks(3);
        m_page->loadAllDbLibraryItemVec(tasks);
        // The third task is left stopped by the load. Together with the paused one it is resumed,
        // through ids 20 and 22, while the running one with id 21 is passed over.
        tasks[0]->progressState = PROGRESS_PAUSED;
        tasks[1]->progressState = PROGRESS_DOWNLOADING;
        for (int i = 0; i < 3; ++i)
            tasks[i]->downloadCallbackId = 20 + i;
        emit m_model->sReparseAllItems();
        QCOMPARE(fake.count("goonDownload"), 2);
        QCOMPARE(fake.calls("goonDownload").at(0).number(0), 20);
        QCOMPARE(fake.calls("goonDownload").at(1).number(0), 22);
        for (const LibraryItemPtr &task : tasks)
            QCOMPARE(task->loginWaitMark, 0);
        // The task is paused again, yet a second call must not resume it: the count stays at 2, so
        // one log-in can't restart the same tasks over and over.
        tasks[0]->progressState = PROGRESS_PAUSED;
        m_page->reParseLogin();
        QCOMPARE(fake.count("goonDownload"), 2);
    }

    // Odd tasks come from one host and even ones from another. A log-in on a site continues only
    // its own tasks: the host is compared and not the whole link, since /login matches /v/1 here.
    void continueAfterASiteLogIn()
    {
        QList<LibraryItemPtr> tasks;
        for (int i = 0; i < 22; ++i)
            tasks << storedTask(i % 2 ? QStringLiteral("https://b.example/v/%1").arg(i)
                                      : QStringLiteral("https://a.example/v/%1").arg(i));
        m_page->loadAllDbLibraryItemVec(tasks);
        for (int i = 0; i < tasks.size(); ++i) {
            tasks[i]->progressState = PROGRESS_PAUSED;
            tasks[i]->downloadCallbackId = 100 + i;
            m_page->onUpdateLibraryItem(tasks[i]);
        }
        // Text that is no link, or no text at all, has no host and must not match any task.
        emit CookiesManage::Instance()->toDownloadingWindow(QStringLiteral("not a link"));
        emit CookiesManage::Instance()->toDownloadingWindow(QString());
        QCOMPARE(fake.count("goonDownload"), 0);
        emit CookiesManage::Instance()->toDownloadingWindow(QStringLiteral("https://b.example/login"));
        // Rows 1, 3, ..., 19 are shown; 21 lies outside the window.
        QCOMPARE(fake.count("goonDownload"), 10);
        // Callback ids are 100 + i, so the ten resumed tasks are 101, 103 up to 119. Id 121
        // belongs to the last task, which has no row.
        for (const FakeQuarrioCall &call : fake.calls("goonDownload"))
            QVERIFY(call.number(0) % 2 == 1 && call.number(0) < 120);
    }

    // --- parallel downloads ------------------------------------------------------------

    void maxTasksCombo()
    {
        Config *config = Config::Instance();
        QCOMPARE(combo()->count(), 6);
        QCOMPARE(combo()->currentIndex(), config->getSettingMaxDownloadTasks() - 1);
        const int before = eventCount(QStringLiteral("set_concurrent_dl_3"));
        // Choosing the current index again sends no change signal, so the library must not be
        // called.
        combo()->setCurrentIndex(combo()->currentIndex());
        QCOMPARE(fake.count("setDownloadTask"), 0);

        // A choice in the combo does three things: it stores 3, passes 3 to the library and
        // records one event.
        combo()->setCurrentIndex(2);
        QCOMPARE(config->getSettingMaxDownloadTasks(), 3);
        QCOMPARE(fake.calls("setDownloadTask").last().number(0), 3);
        QCOMPARE(eventCount(QStringLiteral("set_concurrent_dl_3")), before + 1);

        QSignalSpy changed(combo(), QOverload<int>::of(&QComboBox::currentIndexChanged));
        // A change made in the settings moves the combo and reaches the library, but is not
        // recorded as an event, since nobody used the combo.
        config->setSettingMaxDownloadTasks(5);
        QCOMPARE(combo()->currentIndex(), 4);
        QCOMPARE(fake.calls("setDownloadTask").last().number(0), 5);
        QCOMPARE(eventCount(QStringLiteral("set_concurrent_dl_5")), 0);
        // 9 is beyond the six choices, so the combo falls back to its first entry.
        config->setSettingMaxDownloadTasks(9);
        QCOMPARE(combo()->currentIndex(), 0);
        // Config outlives the test, so the value is put back for the ones that follow.
        config->setSettingMaxDownloadTasks(1);
    }

    void unreadableSettingReadsAsOne()
    {
        Config *config = Config::Instance();
        for (const char *stored : {"abc", "9"}) {
            // Written straight to the database, past the setter, to get a stored text that is not
            // a number and one that is out of range. Both must read as 1, in the combo and in the
            // library.
            QVERIFY(Database::Instance()->upsertConfig(QStringLiteral("settings_max_download_tasks"),
                                                       QString::fromLatin1(stored)));
            fake.clearCalls();
            // Reads the stored setting again without building a new page.
            m_page->maxDownloadTasksCombo();
            QCOMPARE(combo()->currentIndex(), 0);
            QCOMPARE(fake.calls("setDownloadTask").last().number(0), 1);
        }
        config->setSettingMaxDownloadTasks(1);
    }

    // --- the save folder -----------------------------------------------------------------

    void changeFolder()
    {
        QTemporaryDir chosen;
        QString answer;
        // The lambda refers to answer itself, so the test changes the reply between calls. As long
        // as answer is unset, the chooser acts as cancelled: the path stays and no event is
        // recorded.
        FolderChooser::setFolderAnswer([&](QWidget *, const QString &, const QString &) { return answer; });
        const QString before = StoragePath::Instance()->path(false);
        const int events = eventCount(QStringLiteral("set_chage_location_Library"));
        QMetaObject::invokeMethod(m_page.get(), "onChangeFolder");
        QCOMPARE(StoragePath::Instance()->path(false), before);
        QCOMPARE(eventCount(QStringLiteral("set_chage_location_Library")), events);

        answer = chosen.path();
        QMetaObject::invokeMethod(m_page.get(), "onChangeFolder");
        // The chosen path is stored with a slash at its end, which QTemporaryDir does not give.
        QCOMPARE(StoragePath::Instance()->path(false), chosen.path() + QLatin1Char('/'));
        QCOMPARE(eventCount(QStringLiteral("set_chage_location_Library")), events + 1);
    }

    // --- the temporary downloading folder ------------------------------------------------

    void cleanUpOnlyWithoutTasks()
    {
        const QString folder = StoragePath::defaultDownloadingPath();
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.path() + QStringLiteral("/precious.mp4")));
        QVERIFY(writeFile(folder + QStringLiteral("a.png")));
        QVERIFY(writeFile(folder + QStringLiteral("a.PNG")));
        QVERIFY(writeFile(folder + QStringLiteral("b.json")));
        QVERIFY(writeFile(folder + QStringLiteral("c.zip")));
        QVERIFY(writeFile(folder + QStringLiteral("d.part")));
        QVERIFY(QFile::link(outside.path(), folder + QStringLiteral("outside")));

        // A listed task keeps the partial files.
        const QList<LibraryItemPtr> tasks = storedTasks(1);
        m_page->loadAllDbLibraryItemVec(tasks);
        // Even a direct call leaves the folder alone while one task is recorded, because its
        // partial file may still be in use.
        m_page->deleteDownloadingDirIfNoItem();
        QVERIFY(QFile::exists(folder + QStringLiteral("d.part")));

        // Archiving the last task starts the clean-up by itself, without a direct call.
        emit m_model->sArchivesLibraryItem(tasks.first());
        QVERIFY(!QFile::exists(folder + QStringLiteral("d.part")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("a.PNG")));
        QVERIFY(QFile::exists(folder + QStringLiteral("a.png")));
        QVERIFY(QFile::exists(folder + QStringLiteral("b.json")));
        QVERIFY(QFile::exists(folder + QStringLiteral("c.zip")));
        // The link goes, but the clean-up doesn't follow it, so the file behind it is still there.
        QVERIFY(!QFileInfo(folder + QStringLiteral("outside")).isSymLink());
        QVERIFY(QFile::exists(outside.path() + QStringLiteral("/precious.mp4")));
    }

    // An update's installer shares the folder: while an installer window
    // lives, the last media task ending (or "Delete All" of an empty list)
    // leaves the folder alone; once the window is gone, the clean-up goes
    // on.
    void cleanUpSparesTheInstaller_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("deleteAll");
        QTest::newRow("optional update, the last task ends") << false << false;
        QTest::newRow("required update, the last task ends") << true << false;
        QTest::newRow("optional update, Delete All") << false << true;
    }

    // The same ending is played twice over the same files, first with the installer window alive
    // and then without it, so the window is the only difference between the two outcomes.
    void cleanUpSparesTheInstaller()
    {
        QFETCH(bool, required);
        QFETCH(bool, deleteAll);
        const QString folder = StoragePath::defaultDownloadingPath();
        // The window has no parent and belongs to the test, which can therefore end its life at a
        // chosen moment with reset().
        std::unique_ptr<QWidget> window;
        if (required)
            window.reset(new UpgradeProgressForce10Dlg);
        else
            window.reset(new UpgradeProgress10Dlg);
        const QString installer = InstallerDownload::defaultInstallerPath();
        QVERIFY(writeFile(installer + QStringLiteral(".part")));
        QVERIFY(writeFile(installer + QStringLiteral(".part.info")));
        QVERIFY(writeFile(folder + QStringLiteral("d.part")));

        // Each call makes a new task, so the second round has a last task to end as well. A failed
        // QVERIFY in here leaves only the lambda, not the test.
        auto ending = [&] {
            if (deleteAll) {
                QVERIFY(QMetaObject::invokeMethod(m_page.get(), "onEmptyall"));
                return;
            }
            const QList<LibraryItemPtr> tasks = storedTasks(1);
            m_page->loadAllDbLibraryItemVec(tasks);
            emit m_model->sArchivesLibraryItem(tasks.first());
        };
        ending();
        QVERIFY(QFile::exists(installer + QStringLiteral(".part")));
        QVERIFY(QFile::exists(installer + QStringLiteral(".part.info")));
        // The whole folder is spared, even a partial file that has nothing to do with the
        // installer.
        QVERIFY(QFile::exists(folder + QStringLiteral("d.part")));

        // Destroying the window is enough to free the folder; the next ending then removes the
        // installer's partial file like any other.
        window.reset();
        ending();
        QVERIFY(!QFile::exists(installer + QStringLiteral(".part")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("d.part")));
    }
};

SONGVANE_TEST_MAIN(TestDownloadingWd)
#include "tst_downloadingwd.moc"
