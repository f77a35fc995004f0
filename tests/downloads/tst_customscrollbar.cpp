/*
 * Drives a scroll bar and a list control with synthetic mouse and wheel events and counts the
 * signals that come back. The drag tests take their press point from the style's own idea of where
 * the handle lies; the list tests first fill in rows of known height, so that both ends of the
 * range are predictable. A press followed by a vertical move has to start a repeating timer, and
 * the release has to stop it, while a wheel event reports at most once. Events are delivered
 * synchronously, and short waits then run the event loop so that repeated reports can arrive or
 * stay away.
 */
#include "downloads/CustomScrollBar.h"
#include "downloads/DownloadBaseListWidget.h"
#include "tests/support/TestEnvironment.h"

#include <QListWidgetItem>
#include <QTimer>
#include <QWheelEvent>

#include <QStyle>
#include <QStyleOptionSlider>

namespace {
// Fills the style option by hand because QScrollBar's own initStyleOption() is protected. The
// result is in the bar's coordinates, so its centre can be used directly as a press position. It
// depends on the current value, range and size: take it after those are set.
QRect handleRect(QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
}
} // namespace

// The helpers at the end are plain private functions rather than slots, so the test runner does
// not run them as tests.
class TestCustomScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void verticalWithItsRange()
    {
        CustomScrollBar bar;
        QCOMPARE(bar.orientation(), Qt::Vertical);
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 10000);
    }

    void reportsShowAndHide()
    {
        QWidget parent;
        // The parent owns the bar. Showing the parent also shows a child that was not hidden
        // explicitly, which is the first report expected below.
        auto *bar = new CustomScrollBar(&parent);
        QSignalSpy visibility(bar, &CustomScrollBar::visibilityChanged);
        parent.show();
        QCOMPARE(visibility.count(), 1);
        QCOMPARE(visibility.at(0).at(0).toBool(), true);
        bar->hide();
        QCOMPARE(visibility.count(), 2);
        QCOMPARE(visibility.at(1).at(0).toBool(), false);
    }

    void dragOfTheHandle_data()
    {
        QTest::addColumn<bool>("onHandle");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("reports");
        QTest::newRow("handle, moved down") << true << QPoint(0, 40) << true;
        QTest::newRow("handle, moved sideways") << true << QPoint(3, 0) << false;
        // Any press counts once the pointer moves vertically.
        QTest::newRow("groove, moved down") << false << QPoint(0, 40) << true;
    }

    // While the handle is dragged and the pointer has moved vertically, the
    // bar reports on every pass of the event loop until the release.
    void dragOfTheHandle()
    {
        QFETCH(bool, onHandle);
        QFETCH(QPoint, move);
        QFETCH(bool, reports);
        CustomScrollBar bar;
        // Styles usually size the handle as page step over range plus page step: here 1000 of
        // 11000, about an eleventh of the groove. That leaves the point (8, 390) near the bottom
        // free for the groove case.
        bar.setPageStep(1000);
        bar.resize(16, 400);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QRect handle = handleRect(bar);
        QVERIFY(handle.isValid());
        const QPoint press = onHandle ? handle.center() : QPoint(8, 390);
        QSignalSpy moving(&bar, &CustomScrollBar::sSliderMoving);
        QTest::mousePress(&bar, Qt::LeftButton, {}, press);
        QTest::qWait(20);
        QCOMPARE(moving.count(), 0); // pressed, not moved
        // In a move event no button changes, hence NoButton, while the held one is named in the
        // set of buttons. Without LeftButton there QScrollBar ignores the move.
        QMouseEvent moveEvent(QEvent::MouseMove, press + move, bar.mapToGlobal(press + move), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &moveEvent);
        QTest::qWait(20);
        // Only one move was sent, so a second report can come only from the repetition.
        if (reports)
            QVERIFY(moving.count() >= 2);
        else
            QCOMPARE(moving.count(), 0);
        QCOMPARE(bar.isActiveTimer(), reports);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, press + move);
        QVERIFY(!bar.isActiveTimer());
        // Delivers what was still queued at the release, so that the count taken next is final and
        // the wait after it must add nothing.
        QCoreApplication::processEvents();
        const int atRelease = moving.count();
        QTest::qWait(20);
        QCOMPARE(moving.count(), atRelease);
    }

    // --- the list control's end reports ---

    void wheelReportsTheEndItStartsAt_data()
    {
        QTest::addColumn<int>("rows");      // 40 px each in a 200 px view
        QTest::addColumn<QString>("start"); // "top", "middle", "bottom"
        // 120 is one notch of a common wheel.
        QTest::addColumn<int>("delta");     // > 0 turns the wheel up
        QTest::addColumn<int>("maxReports");
        QTest::addColumn<int>("minReports");
        // Three rows take 120 of the 200 px, so minimum and maximum coincide. The list then counts
        // as being at its maximum only, whichever way the wheel turns.
        QTest::newRow("all rows fit, down") << 3 << "top" << -120 << 1 << 0;
        QTest::newRow("all rows fit, up") << 3 << "top" << 120 << 1 << 0;
        QTest::newRow("bottom, up") << 30 << "bottom" << 120 << 1 << 0;
        QTest::newRow("top, up") << 30 << "top" << 120 << 0 << 1;
        QTest::newRow("top, down") << 30 << "top" << -120 << 0 << 1;
        QTest::newRow("middle") << 30 << "middle" << -120 << 0 << 0;
        // Ten notches from one pixel above the end: the start is not an end, so nothing is
        // reported although the event arrives at one.
        QTest::newRow("one step above the bottom") << 30 << "nearBottom" << -1200 << 0 << 0;
    }

    // The position before the wheel decides, not the direction; the
    // report comes before the list scrolls.
    void wheelReportsTheEndItStartsAt()
    {
        QFETCH(int, rows);
        QFETCH(QString, start);
        QFETCH(int, delta);
        QFETCH(int, maxReports);
        QFETCH(int, minReports);
        DownloadBaseListWidget list;
        fill(list, rows);
        QScrollBar *bar = list.verticalScrollBar();
        if (start == "bottom")
            bar->setValue(bar->maximum());
        else if (start == "middle")
            bar->setValue(bar->maximum() / 2);
        else if (start == "nearBottom")
            bar->setValue(bar->maximum() - 1);
        const int before = bar->value();
        QList<int> valuesAtReport;
        // Runs inside the emit and so reads the value at that moment; a look after the wheel event
        // could not tell whether the report came before the scrolling.
        connect(&list, &DownloadBaseListWidget::sScrollBarMax, &list, [&]() { valuesAtReport << bar->value(); });
        QSignalSpy maxima(&list, &DownloadBaseListWidget::sScrollBarMax);
        QSignalSpy minima(&list, &DownloadBaseListWidget::sScrollBarMin);
        wheel(list, delta);
        QCOMPARE(maxima.count(), maxReports);
        QCOMPARE(minima.count(), minReports);
        for (int value : valuesAtReport)
            QCOMPARE(value, before);
        if (start == "bottom")
            QVERIFY(bar->value() < before);
        if (start == "nearBottom") {
            // That event reached the end silently; the next one reports.
            QCOMPARE(bar->value(), bar->maximum());
            wheel(list, -120);
            QCOMPARE(maxima.count(), 1);
        }
        // Neither direction can move this list, so each further wheel event reports the maximum
        // again: 1 + 2 = 3.
        if (rows == 3) {
            wheel(list, delta);
            wheel(list, -delta);
            QCOMPARE(maxima.count(), 3);
            QCOMPARE(minima.count(), 0);
        }
    }

    void heldSliderReportsItsEnd_data()
    {
        QTest::addColumn<bool>("toBottom");
        QTest::newRow("bottom") << true;
        QTest::newRow("top") << false;
    }

    // Held at an end after a vertical move, the slider reports on every
    // pass of the event loop; each report moves a window of rows by one (as
    // the downloading list does) and the value goes back to that end.
    void heldSliderReportsItsEnd()
    {
        QFETCH(bool, toBottom);
        DownloadBaseListWidget list;
        fill(list, 30);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *bar = list.customScrollBar();
        bar->setValue(toBottom ? bar->maximum() : bar->minimum());
        int reports = 0;
        bool backAtTheEnd = true;
        auto addRow = [&]() {
            ++reports;
            list.insertItem(toBottom ? list.count() : 0, QStringLiteral("more"));
            list.item(toBottom ? list.count() - 1 : 0)->setSizeHint(QSize(100, 40));
            // One row in and one out keeps the count at 30. takeItem() hands the item over to the
            // caller, so it must be deleted here.
            delete list.takeItem(toBottom ? 0 : list.count() - 1);
            // The value is read in a later pass of the event loop, once the list has had a chance
            // to lay out the changed rows. With the list as context, a check still pending when
            // the list goes is dropped.
            QTimer::singleShot(0, &list, [&]() {
                if (bar->value() != (toBottom ? bar->maximum() : bar->minimum()))
                    backAtTheEnd = false;
            });
        };
        connect(&list, toBottom ? &DownloadBaseListWidget::sScrollBarMax : &DownloadBaseListWidget::sScrollBarMin,
                &list, addRow);
        QSignalSpy other(&list, toBottom ? &DownloadBaseListWidget::sScrollBarMin : &DownloadBaseListWidget::sScrollBarMax);

        // Taken only now, because the handle's place follows from the value set above and the
        // shown size.
        const QPoint press = handleRect(*bar).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, press);
        // Pressed without moving: nothing.
        QTest::qWait(20);
        QCOMPARE(reports, 0);
        QVERIFY(!list.isActiveTimer());
        // Sideways only: still nothing.
        sendMove(bar, press + QPoint(3, 0));
        QVERIFY(!list.isActiveTimer());
        // Pushes against the end the bar already stands at, so the drag itself cannot take the
        // value away from it.
        sendMove(bar, press + QPoint(0, toBottom ? 30 : -30));
        QVERIFY(list.isActiveTimer());
        // Five reports are more than the two moves sent could cause by themselves.
        QTRY_VERIFY(reports >= 5);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, press + QPoint(0, toBottom ? 30 : -30));
        QVERIFY(!list.isActiveTimer());
        // Also runs the value checks queued by the last reports, so backAtTheEnd covers them.
        QCoreApplication::processEvents();
        const int atRelease = reports;
        QTest::qWait(20);
        QCOMPARE(reports, atRelease);
        QVERIFY(backAtTheEnd);
        QCOMPARE(other.count(), 0);
    }

    void heldSliderInTheMiddleReportsNothing()
    {
        DownloadBaseListWidget list;
        fill(list, 60);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *bar = list.customScrollBar();
        bar->setValue(bar->maximum() / 2);
        QSignalSpy maxima(&list, &DownloadBaseListWidget::sScrollBarMax);
        QSignalSpy minima(&list, &DownloadBaseListWidget::sScrollBarMin);
        QSignalSpy values(&list, &DownloadBaseListWidget::sValueChanged);
        const QPoint press = handleRect(*bar).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, press);
        // Two pixels on a bar about 200 px high leave the value far from both ends, yet count as a
        // vertical move.
        sendMove(bar, press + QPoint(0, 2));
        QVERIFY(list.isActiveTimer());
        QTest::qWait(30);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, press + QPoint(0, 2));
        QCOMPARE(maxima.count() + minima.count(), 0);
        // Must come before last(), which needs a non-empty list.
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last().at(0).toInt(), bar->value());
    }

private:
    static void fill(DownloadBaseListWidget &list, int rows)
    {
        list.resize(300, 200);
        // Scrolling per pixel makes the bar's values pixels: 30 rows of 40 px are 1200 px, of
        // which roughly 1000 remain to scroll in a 200 px view.
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        for (int i = 0; i < rows; ++i) {
            auto *item = new QListWidgetItem(QString::number(i), &list);
            item->setSizeHint(QSize(100, 40));
        }
        // Lays the rows out at once instead of waiting for the list to be shown, which the wheel
        // test never does; the bar's maximum would otherwise not be ready to read.
        list.doItemsLayout();
        QCoreApplication::processEvents();
    }

    static void wheel(DownloadBaseListWidget &list, int delta)
    {
        const QPoint at(50, 50);
        // The pixel delta is left empty, so only the angle delta carries the turn. The event goes
        // to the viewport, where a scroll area receives its wheel events.
        QWheelEvent event(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &event);
    }

    // `to` is in the bar's own coordinates, like the rectangle from handleRect(). The move has
    // been handled by the time this returns, so timers can be checked straight away.
    static void sendMove(QWidget *bar, const QPoint &to)
    {
        QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
};

SONGVANE_TEST_MAIN(TestCustomScrollBar)
#include "tst_customscrollbar.moc"
