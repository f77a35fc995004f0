// The success and failure toasts: their close delays, eliding and placement
// over the caller's area, the modal form (which blocks its caller without
// dimming the main window) and toasts freed with their parent early.
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/LiveObjects.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/AutoCloseFailedBox.h"
#include "widgets/AutoCloseMessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

// Looks the timer up by object name, so the cases depend on both toast classes naming it
// "closeTimer"; the result is null when no such child exists. Cases restart it with start(0) to
// skip the wait, and so still close the toast through its own timer.
QTimer *closeTimer(QObject *toast)
{
    return toast->findChild<QTimer *>(QStringLiteral("closeTimer"));
}

// Gives the text as displayed, after any eliding. The label is dereferenced unchecked, so a toast
// without a "msgText" label crashes the test instead of failing it.
QString toastText(QWidget *toast)
{
    return toast->findChild<QLabel *>(QStringLiteral("msgText"))->text();
}

} // namespace

// The static show() functions hand these cases no toast to hold, so each case finds it among the
// children of the parent it passed in. A QPointer to the toast turns null when it is destroyed,
// which is how the cases see that it was freed and not merely hidden.
class TestToasts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Counting starts before the skin is loaded and before any toast exists;
        // closedToastsLeaveNothing() reads its counts later.
        LiveObjects::start();
        QVERIFY(InitSkin());
    }

    void closeDelay_data()
    {
        QTest::addColumn<int>("msec");
        QTest::addColumn<int>("expected");
        // A delay of 0 means that none was given and selects the default of 2500 ms; 800 has to
        // arrive in the timer unchanged.
        QTest::newRow("default") << 0 << 2500;
        QTest::newRow("given") << 800 << 800;
    }

    void closeDelay()
    {
        QFETCH(int, msec);
        QFETCH(int, expected);
        QWidget parent;
        AutoCloseMessageBox::show(QStringLiteral("Saved."), QRect(0, 0, 400, 100), &parent, 0, msec);
        QPointer<AutoCloseMessageBox> toast = parent.findChild<AutoCloseMessageBox *>();
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        QCOMPARE(toastText(toast), QStringLiteral("Saved."));
        // The property is read by name, and a missing one reads as false, so this fails both when
        // the flag is off and when it is not there at all.
        QCOMPARE(toast->property("m_bNoUseMaskLayer").toBool(), true);
        QTimer *timer = closeTimer(toast);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), expected);

        // start(0) also overwrites the interval, so the comparison with the expected delay has to
        // come before it. The timer then fires on the next pass of the event loop.
        timer->start(0);
        // Closed, it is freed: a toast does not wait for its parent to go.
        QTRY_VERIFY(!toast);
    }

    // The short delay once on the clock, so the seam above is known to be
    // the timer that really closes the toast.
    void closesOnItsOwn()
    {
        QWidget parent;
        QElapsedTimer clock;
        // Started before show(), so the measured time covers the whole delay.
        clock.start();
        AutoCloseMessageBox::show(QStringLiteral("Saved."), QRect(0, 0, 400, 100), &parent, 0, 300);
        QPointer<AutoCloseMessageBox> toast = parent.findChild<AutoCloseMessageBox *>();
        QVERIFY(toast);
        QTRY_VERIFY_WITH_TIMEOUT(!toast, 5000);
        // A coarse timer of 300 ms may fire 5 % early, at 285 ms; 280 leaves a little room below
        // that.
        QVERIFY(clock.elapsed() >= 280);
    }

    void elidesInTheMiddle()
    {
        QWidget parent;
        // 5 + 300 + 3 = 308 characters, far wider than the 100 pixels passed below as the limit
        // for the text.
        const QString text = QStringLiteral("start") + QString(300, QLatin1Char('x')) + QStringLiteral("end");
        AutoCloseMessageBox::show(text, QRect(0, 0, 800, 100), &parent, 100);
        const QString shown = toastText(parent.findChild<AutoCloseMessageBox *>());
        // Only two letters at each end are required, because how many survive depends on the font.
        // The ellipsis (0x2026) between them shows that the cut was made in the middle.
        QVERIFY(shown.startsWith(QStringLiteral("st")));
        QVERIFY(shown.endsWith(QStringLiteral("nd")));
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(format_text_width(shown, AutoCloseMessageBox::textFont()) <= 100);
    }

    void placement_data()
    {
        QTest::addColumn<bool>("leftAlign");
        QTest::newRow("centred") << false;
        QTest::newRow("left aligned") << true;
    }

    void placement()
    {
        QFETCH(bool, leftAlign);
        QWidget parent;
        const QRect area(100, 200, 600, 80);
        const QString text = QStringLiteral("Lyrics saved.");
        AutoCloseMessageBox::show(text, area, &parent, 0, 0, leftAlign);
        auto *toast = parent.findChild<AutoCloseMessageBox *>();
        // The expected width is the text in the toast's own font plus 68 pixels. With a text 132
        // pixels wide that makes 200, so the centred toast starts at 100 + (600 - 200) / 2 = 300,
        // and the left-aligned one at 100.
        const int width = format_text_width(text, AutoCloseMessageBox::textFont()) + 68;
        const int x = leftAlign ? 100 : 100 + (600 - width) / 2;
        // Vertically the toast is centred in both rows: 200 + (80 - 32) / 2 = 224.
        QCOMPARE(toast->pos(), QPoint(x, 200 + (80 - 32) / 2));
    }

    void failureToastPlacement()
    {
        QWidget parent;
        const QString text = QStringLiteral("Saving failed.");
        AutoCloseFailedBox::show(text, QRect(10, 20, 500, 100), &parent);
        QPointer<AutoCloseFailedBox> toast = parent.findChild<AutoCloseFailedBox *>();
        QVERIFY(toast->isVisible());
        QCOMPARE(toastText(toast), text);
        QCOMPARE(closeTimer(toast)->interval(), 2500);
        // The failure toast is reckoned with a height of 42, not 32: 20 + (100 - 42) / 2 = 49.
        QCOMPARE(toast->y(), 20 + (100 - 42) / 2);
        QVERIFY(AutoCloseFailedBox::isOpen);
        closeTimer(toast)->start(0);
        QTRY_VERIFY(!toast);
        // isOpen is a static flag of the class, so it can still be read once the toast is gone,
        // and must have been reset by then.
        QVERIFY(!AutoCloseFailedBox::isOpen);
    }

    // A modal toast blocks its caller until it closed itself; the main
    // window stays undimmed meanwhile.
    void modalToastBlocksWithoutDimming_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }

    void modalToastBlocksWithoutDimming()
    {
        QFETCH(bool, failure);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool checked = false;
        bool openWhileBlocking = false;
        bool maskHiddenWhileBlocking = false;
        // A modal show() returns only after the toast has closed, so the state in between must be
        // sampled by a timer queued beforehand. 200 ms falls well inside both delays, 600 and 2500
        // ms. The lambda may capture locals by reference because this function is still waiting in
        // show() when it runs.
        QTimer::singleShot(200, this, [&]() {
            checked = true;
            openWhileBlocking = AutoCloseFailedBox::isOpen;
            maskHiddenWhileBlocking = !window.maskLayer() || window.maskLayer()->isHidden();
        });
        QElapsedTimer clock;
        clock.start();
        if (failure)
            AutoCloseFailedBox::show(QStringLiteral("Failed."), window.geometry(), &window, true);
        else
            AutoCloseMessageBox::show(QStringLiteral("Saved."), window.geometry(), &window, 0, 600, false, true);
        const qint64 blocked = clock.elapsed();

        // Proves that events were handled while show() was waiting; had it returned at once, the
        // lambda would not have run yet.
        QVERIFY(checked);
        QVERIFY(maskHiddenWhileBlocking);
        QVERIFY(!window.maskLayer() || window.maskLayer()->isHidden());
        if (failure) {
            // Qt's coarse timers may fire up to 5 % early.
            QVERIFY2(blocked >= 2350, qPrintable(QString::number(blocked)));
            // Checked for the failure toast only, since the flag belongs to AutoCloseFailedBox.
            QVERIFY(openWhileBlocking);
            QVERIFY(!AutoCloseFailedBox::isOpen);
        } else {
            // 600 ms less 5 % is 570, so 560 is the lower bound here, as 2350 is for 2500 ms
            // (2375).
            QVERIFY(blocked >= 560);
        }
    }

    // Toasts come and go over a parent that stays (the player bar says "This
    // song cannot be played." for each song that fails): a toast that
    // closed is freed, and 300 of them leave no widget or object behind.
    void closedToastsLeaveNothing_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("modal");
        QTest::newRow("failure") << true << false;
        QTest::newRow("failure, modal") << true << true;
        QTest::newRow("success") << false << false;
        QTest::newRow("success, modal") << false << true;
    }

    void closedToastsLeaveNothing()
    {
        QFETCH(bool, failure);
        QFETCH(bool, modal);
        QWidget parent;
        parent.resize(600, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QString text = QStringLiteral("This song cannot be played.");
        // The closing timer is queued before show(), because the modal form would not return to
        // queue it afterwards.
        const auto showOne = [&] {
            // Each closes itself at once through its own timer.
            QTimer::singleShot(0, &parent, [&parent] {
                for (QDialog *toast : parent.findChildren<QDialog *>()) {
                    if (QTimer *timer = closeTimer(toast))
                        timer->start(0);
                }
            });
            if (failure)
                AutoCloseFailedBox::show(text, parent.geometry(), &parent, modal);
            else
                AutoCloseMessageBox::show(text, parent.geometry(), &parent, 0, 0, false, modal);
            // A modal toast must be freed, not just closed, by the time show() returns. A failing
            // check here leaves only the lambda, not the whole case.
            if (modal)
                QVERIFY(parent.findChildren<QDialog *>().isEmpty());
        };
        // Whatever Qt makes once, for the first toast, is made here.
        for (int i = 0; i < 3; ++i)
            showOne();
        QTRY_VERIFY(parent.findChildren<QDialog *>().isEmpty());
        // The baselines are taken only after the first toasts have gone; otherwise those would be
        // counted as permanent and could hide a leak.
        const int widgets = QApplication::allWidgets().size();
        const int objects = LiveObjects::count();
        const auto before = LiveObjects::alive();

        for (int i = 0; i < 300; ++i)
            showOne();

        QTRY_VERIFY(parent.findChildren<QDialog *>().isEmpty());
        QTRY_VERIFY(QApplication::allWidgets().size() <= widgets);
        // Objects of the work before may go meanwhile; none may stay.
        QTRY_VERIFY2(LiveObjects::count() <= objects,
                     qPrintable(LiveObjects::classesMadeSince(before).join(QLatin1Char(' '))));
        QVERIFY(!AutoCloseFailedBox::isOpen);
    }

    void freedWithParentBeforeItsTimer()
    {
        auto *parent = new QWidget;
        AutoCloseFailedBox::show(QStringLiteral("Failed."), QRect(0, 0, 300, 60), parent);
        // The 50 ms delay is shorter than the wait at the end of the case, so anything still
        // pending for this toast would run within it.
        AutoCloseMessageBox::show(QStringLiteral("Saved."), QRect(0, 0, 300, 60), parent, 0, 50);
        QPointer<QTimer> failedTimer = closeTimer(parent->findChild<AutoCloseFailedBox *>());
        QPointer<QTimer> savedTimer = closeTimer(parent->findChild<AutoCloseMessageBox *>());
        QVERIFY(AutoCloseFailedBox::isOpen);
        // Deletes both toasts and their timers at once, without a close. The open flag must be
        // reset on this path too, or it would stay set with no toast left.
        delete parent;
        QVERIFY(!failedTimer);
        QVERIFY(!savedTimer);
        QVERIFY(!AutoCloseFailedBox::isOpen);
        QTest::qWait(100);
    }

    void oddInput()
    {
        QWidget parent;
        AutoCloseMessageBox::show(QString(2000, QLatin1Char('w')), QRect(), &parent);
        AutoCloseMessageBox::show(QString(2000, QLatin1Char('w')), QRect(0, 0, 0, 0), &parent, 300, 0, true);
        AutoCloseFailedBox::show(QString(2000, QLatin1Char('w')), QRect(), &parent);
        AutoCloseMessageBox::show(QString(), QRect(), &parent, 100);
        // All four are present together: a new toast does not replace an earlier one over the same
        // parent.
        QCOMPARE(parent.findChildren<QDialog *>().size(), 4);
        // grab() draws the toast and gives a null pixmap for an empty size, so even a null area or
        // an empty text must leave a toast with some extent.
        for (QDialog *toast : parent.findChildren<QDialog *>())
            QVERIFY(!toast->grab().isNull());
    }
};

SONGVANE_TEST_MAIN(TestToasts)
#include "tst_toasts.moc"
