// Work that waits for the first paint of the shown main window: it runs at
// once where no window is to be painted, after the paint (never in it) and
// in the order handed over where one is, not at all once its context is
// gone, and a window that goes unpainted lets it run all the same.
#include "core/FirstPaint.h"
#include "tests/support/TestEnvironment.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// Notes how much work had run when the widget's first paint event came.
class PaintProbe : public QObject
{
public:
    PaintProbe(QWidget *window, const QStringList &ran)
        : m_ran(ran)
    {
        window->installEventFilter(this);
    }

    int ranAtFirstPaint = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && ranAtFirstPaint < 0)
            ranAtFirstPaint = m_ran.size();
        return false;
    }

private:
    const QStringList &m_ran;
};

} // namespace

class TestFirstPaint : public QObject
{
    Q_OBJECT

private slots:
    void workRunsAtOnceWithoutAWindowToPaint()
    {
        QVERIFY(!FirstPaint::isAwaited());
        QObject context;
        QStringList ran;
        FirstPaint::whenPainted(&context, [&ran] { ran << "now"; });
        QCOMPARE(ran, QStringList{"now"});
    }

    void workWaitsForTheFirstPaint_data()
    {
        QTest::addColumn<bool>("painted");
        QTest::newRow("the window is painted") << true;
        QTest::newRow("the window goes unpainted") << false;
    }

    void workWaitsForTheFirstPaint()
    {
        QFETCH(bool, painted);

        QStringList ran;
        QObject first;
        auto gone = std::make_unique<QObject>();
        QObject last;
        FirstPaint::expect();
        QVERIFY(FirstPaint::isAwaited());
        FirstPaint::whenPainted(&first, [&ran] { ran << "first"; });
        FirstPaint::whenPainted(gone.get(), [&ran] { ran << "gone"; });
        FirstPaint::whenPainted(&last, [&ran] {
            ran << "last";
            // Handed over while the waiting work runs: behind it.
            FirstPaint::whenPainted(qApp, [&ran] { ran << "later"; });
        });
        gone.reset();

        auto window = std::make_unique<QWidget>();
        window->resize(320, 200);
        PaintProbe probe(window.get(), ran);
        QCoreApplication::processEvents();
        QVERIFY(ran.isEmpty());
        if (painted) {
            window->show();
            FirstPaint::watch(window.get());
        } else {
            FirstPaint::watch(window.get());
            window.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ran, (QStringList{"first", "last", "later"}), 10000);
        QVERIFY(!FirstPaint::isAwaited());
        if (painted)
            QCOMPARE(probe.ranAtFirstPaint, 0);

        // Once released, work runs at once again.
        FirstPaint::whenPainted(&first, [&ran] { ran << "after"; });
        QCOMPARE(ran.last(), QStringLiteral("after"));
    }
};

SONGVANE_TEST_MAIN(TestFirstPaint)
#include "tst_firstpaint.moc"
