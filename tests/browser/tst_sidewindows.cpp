// The site browser's side windows that need no web engine: the percentage
// ring by the pixels it paints, the loading panel, and the full-screen
// notification's shown() and fade-out (its animation is moved on by hand).
#include "browser/FullScreenWindow.h"
#include "browser/NetworkLoading.h"
#include "core/AppColor.h"
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QtMath>
#include <QSequentialAnimationGroup>
#include <QSignalSpy>

namespace {

// A ring that counts its paints.
class CountingRing : public RingsProgressbar
{
public:
    using RingsProgressbar::RingsProgressbar;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        RingsProgressbar::paintEvent(event);
    }
};

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

QColor grey()
{
    return QColor(97, 117, 118);
}

// A point in the middle of the 10-pixel ring of a ring `side` wide, at the
// clock position (0 = 12 o'clock, clockwise, in degrees).
QPoint onRing(int side, double degrees)
{
    const double r = side / 2.0 - 5;
    const double rad = qDegreesToRadians(degrees);
    return QPoint(int(side / 2.0 + r * qSin(rad)), int(side / 2.0 - r * qCos(rad)));
}

} // namespace

class TestSideWindows : public QObject
{
    Q_OBJECT

private:
    QColor theme() const
    {
        int r = -1, g = -1, b = -1, a = -1;
        AppColor::Instance()->appThemeRGBA(&r, &g, &b, &a);
        return QColor(r, g, b);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        QVERIFY(theme().isValid());
        QVERIFY(!near(theme(), grey()));
    }

    // The ring is grey where the percentage has not reached, in the theme
    // colour from 12 o'clock clockwise where it has; the disc inside keeps
    // the window colour.
    void ringPaintsThePercentage_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QList<int>>("coloured"); // clock positions in theme colour
        QTest::addColumn<QList<int>>("greyed");
        QTest::newRow("0") << 0 << QList<int>{} << QList<int>{10, 45, 90, 180, 270, 350};
        QTest::newRow("25") << 25 << QList<int>{10, 45, 80} << QList<int>{100, 180, 270, 350};
        QTest::newRow("100") << 100 << QList<int>{10, 45, 90, 180, 270, 350} << QList<int>{};
        QTest::newRow("below 0") << -20 << QList<int>{} << QList<int>{10, 90, 180, 270};
        QTest::newRow("above 100") << 250 << QList<int>{10, 90, 180, 270, 350} << QList<int>{};
    }

    void ringPaintsThePercentage()
    {
        QFETCH(int, percent);
        QFETCH(QList<int>, coloured);
        QFETCH(QList<int>, greyed);
        RingsProgressbar ring;
        ring.resize(100, 100);
        ring.setPersent(percent);
        QCOMPARE(ring.persent(), qBound(0, percent, 100));
        const QImage image = ring.grab().toImage();
        for (int at : coloured)
            QVERIFY2(near(image.pixelColor(onRing(100, at)), theme()), qPrintable(QString::number(at)));
        for (int at : greyed)
            QVERIFY2(near(image.pixelColor(onRing(100, at)), grey()), qPrintable(QString::number(at)));
        // Inside the ring: the window colour around the figure.
        QVERIFY(near(image.pixelColor(50, 16), ring.palette().color(QPalette::Window)));
        QVERIFY(near(image.pixelColor(18, 50), ring.palette().color(QPalette::Window)));
        // The figure: dark text in the middle.
        bool text = false;
        for (int x = 25; x < 75 && !text; ++x) {
            for (int y = 35; y < 65 && !text; ++y)
                text = image.pixelColor(x, y).lightness() < 120;
        }
        QVERIFY(text);
    }

    // A wide widget draws a ring as high as itself at its left.
    void ringTakesTheSmallerSide()
    {
        RingsProgressbar ring;
        ring.resize(300, 100);
        ring.setPersent(100);
        const QImage image = ring.grab().toImage();
        QVERIFY(near(image.pixelColor(onRing(100, 90)), theme()));
        QVERIFY(near(image.pixelColor(onRing(100, 270)), theme()));
        QVERIFY(near(image.pixelColor(onRing(100, 0)), theme()));
        QVERIFY(near(image.pixelColor(onRing(100, 180)), theme()));
        for (const QPoint &outside : {QPoint(150, 50), QPoint(250, 5), QPoint(105, 50), QPoint(295, 95)}) {
            const QColor c = image.pixelColor(outside);
            QVERIFY(!near(c, theme()) && !near(c, grey()));
        }
    }

    void samePercentageRepaintsOnce()
    {
        CountingRing ring;
        ring.resize(100, 100);
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        QTRY_VERIFY(ring.paints > 0);
        QTest::qWait(50);
        ring.paints = 0;
        ring.setPersent(40);
        ring.setPersent(40);
        QTRY_COMPARE(ring.paints, 1);
        QTest::qWait(100);
        QCOMPARE(ring.paints, 1);
        ring.setPersent(140);
        ring.setPersent(100);
        QTRY_COMPARE(ring.paints, 2);
        QTest::qWait(100);
        QCOMPARE(ring.paints, 2);
    }

    // The loading panel: white, with its ring of at most 100 x 100 pixels.
    void loadingPanel()
    {
        NetworkLoading panel;
        panel.setPersent(40);
        QCOMPARE(panel.ring()->persent(), 40);
        QCOMPARE(panel.ring()->maximumSize(), QSize(100, 100));
        panel.setPersent(-1);
        QCOMPARE(panel.ring()->persent(), 0);
        const QImage image = panel.grab().toImage();
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
        QCOMPARE(image.pixelColor(panel.width() - 3, panel.height() - 3), QColor(Qt::white));
    }

    // shown() once per hide and show; the label fades and hides after the
    // pause and the fade, and fades again on the next show.
    void notificationShowsAndFades()
    {
        QWidget window;
        window.resize(600, 400);
        auto *label = new FullScreenNotification(&window);
        QSignalSpy shown(label, &FullScreenNotification::shown);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shown.count(), 1);
        label->show();
        QCOMPARE(shown.count(), 1);

        QSequentialAnimationGroup *fade = label->fadeAnimation();
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        QCOMPARE(fade->duration(), FullScreenNotification::kPauseMs + FullScreenNotification::kFadeMs);
        fade->setCurrentTime(FullScreenNotification::kPauseMs);
        QVERIFY(label->isVisible());
        fade->setCurrentTime(fade->duration());
        QVERIFY(!label->isVisible());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(label->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);

        label->show();
        QCOMPARE(shown.count(), 2);
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        label->hide();
        label->show();
        QCOMPARE(shown.count(), 3);
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // The window that stands for full screen is never shown and takes its
    // notification along.
    void fullScreenWindowIsHidden()
    {
        QPointer<FullScreenNotification> label;
        {
            FullScreenWindow window(nullptr, nullptr);
            label = window.notification();
            QVERIFY(label);
            QVERIFY(!window.isVisible());
        }
        QVERIFY(!label);
    }
};

SONGVANE_TEST_MAIN(TestSideWindows)
#include "tst_sidewindows.moc"
