#include "downloads/CustomScrollBar.h"
#include "tests/support/TestEnvironment.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace {
QRect handleRect(CustomScrollBar &bar)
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
        QTest::newRow("groove, moved down") << false << QPoint(0, 40) << false;
    }

    // While the handle is dragged and the pointer has moved vertically, the
    // bar reports on every pass of the event loop until the release.
    void dragOfTheHandle()
    {
        QFETCH(bool, onHandle);
        QFETCH(QPoint, move);
        QFETCH(bool, reports);
        CustomScrollBar bar;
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
        QMouseEvent moveEvent(QEvent::MouseMove, press + move, bar.mapToGlobal(press + move), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &moveEvent);
        QTest::qWait(20);
        if (reports)
            QVERIFY(moving.count() >= 2);
        else
            QCOMPARE(moving.count(), 0);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, press + move);
        QCoreApplication::processEvents();
        const int atRelease = moving.count();
        QTest::qWait(20);
        QCOMPARE(moving.count(), atRelease);
    }
};

SONGVANE_TEST_MAIN(TestCustomScrollBar)
#include "tst_customscrollbar.moc"
