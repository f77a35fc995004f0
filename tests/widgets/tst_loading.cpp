// The dot spinner's ring layout and animation, the loading overlay and the
// network-error page with its Retry button.
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/LoadingWd.h"
#include "widgets/NetworkError.h"
#include "widgets/StdLoading.h"

#include <QLabel>
#include <QPaintEngine>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace {

// A paint device that keeps the ellipses drawn on it.
class EllipseRecorder : public QPaintEngine
{
public:
    // AllFeatures tells QPainter that nothing needs emulating, so each ellipse arrives as
    // drawEllipse with its own rectangle instead of as a path or polygon.
    EllipseRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    // Kept in drawing order, so index i is the i-th dot painted. updateState ignores its input, so
    // rectangles are recorded without any painter transform.
    QVector<QRectF> ellipses;
    // Must return true, or the painter does not become active and nothing is recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawEllipse(const QRectF &rect) override { ellipses << rect; }
    Type type() const override { return QPaintEngine::User; }
};

class RecordingDevice : public QPaintDevice
{
public:
    // paintEngine() is const but has to hand out a pointer that can be changed, hence mutable.
    mutable EllipseRecorder engine;
    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // QPainter asks for these values when it begins. A non-zero size and a pixel ratio of 1
        // keep device and logical coordinates the same.
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // This metric is the ratio times a fixed scale factor, so returning the factor itself
        // means a ratio of 1, in agreement with the case above.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// The ellipses of one frame.
QVector<QRectF> frame(StdLoading &loading)
{
    // Calls paintDot directly, without a paint event or the timer. Each call still counts as a
    // paint and moves the ring on by one place.
    RecordingDevice device;
    QPainter painter(&device);
    loading.paintDot(painter);
    // The painter has to let go of the device before the list is read and the device is destroyed.
    painter.end();
    return device.engine.ellipses;
}

// Declared early because layOut uses it before its definition.
QImage render(QWidget &widget);

// Resizes a hidden spinner and delivers the resize at once.
void layOut(StdLoading &loading, QSize size)
{
    // For a hidden widget resize() only leaves a resize event pending; rendering delivers it.
    // Rendering also paints, so tests read the head's place from a frame rather than assume it
    // starts at dot 0.
    loading.resize(size);
    render(loading);
}

// Gives the index of the widest dot, the first one on a tie. An empty list gives 0, which is then
// no valid index.
int largest(const QVector<QRectF> &dots)
{
    return int(std::max_element(dots.begin(), dots.end(),
                                [](const QRectF &a, const QRectF &b) { return a.width() < b.width(); })
               - dots.begin());
}

QImage render(QWidget &widget)
{
    // A widget of no size still gets a 1 by 1 image, as a painter cannot work on an empty one. The
    // transparent start and the missing DrawWindowBackground flag mean that a non-zero alpha was
    // painted by the widget or its children.
    QImage image(widget.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The rectangle must lie inside the image. right() and bottom() are the last pixels within it, so
// the loops include them.
bool paintedIn(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

} // namespace

// The spinner tests before timerRepaints never call start(), so the ring moves there only when a
// test paints it.
class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void ringOfEightShrinkingDots()
    {
        StdLoading loading;
        loading.setMaxDiameter(8);
        loading.setMinDiameter(3);
        layOut(loading, QSize(40, 40));

        const QVector<QRectF> dots = frame(loading);
        QCOMPARE(dots.size(), 8);
        for (int i = 0; i < 8; ++i) {
            const QPointF c = dots.at(i).center();
            // The centre of the 40 by 40 widget is (20, 20). With a radius of 15 and a largest dot
            // 8 wide, 20 - 15 - 4 = 1 pixel stays free at the edge.
            QVERIFY(qAbs(QLineF(c, QPointF(20, 20)).length() - 15) < 0.01);
            // Dot i sits 45 degrees further clockwise, dot 0 at three o'clock.
            const double angle = -45.0 * i * M_PI / 180.0;
            // The negative angle together with the minus before the sine turns the ring clockwise
            // on a screen whose y axis points down. Dot 1 is at about (30.6, 30.6), to the lower
            // right.
            QVERIFY(qAbs(c.x() - (20 + 15 * std::cos(angle))) < 0.01);
            QVERIFY(qAbs(c.y() - (20 - 15 * std::sin(angle))) < 0.01);
        }

        // The head is the largest; behind it (counter-clockwise) they shrink
        // evenly to the smallest.
        const double expected[] = {8, 7.29, 6.57, 5.86, 5.14, 4.43, 3.71, 3};
        // Seven equal steps lead from 8 to 3, each 5 / 7 or about 0.714. Adding 8 before the
        // remainder keeps the index from going negative: with the head at 1 and j = 3 it is 6.
        const int head = largest(dots);
        for (int j = 0; j < 8; ++j)
            QVERIFY2(qAbs(dots.at((head - j + 8) % 8).width() - expected[j]) < 0.01, qPrintable(QString::number(j)));

        // Every paint moves the head one place clockwise.
        QCOMPARE(largest(frame(loading)), (head + 1) % 8);
        // This is the second paint since the head was read. Another frame() call in between would
        // shift the expected place.
        QCOMPARE(largest(frame(loading)), (head + 2) % 8);
    }

    void ringSitsInTheTopLeftSquare()
    {
        StdLoading loading;
        // The shorter side sets the square, here 40, so the 60 columns to its right must stay
        // empty.
        layOut(loading, QSize(100, 40));
        const QImage image = render(loading);
        QVERIFY(paintedIn(image, QRect(0, 0, 40, 40)));
        QVERIFY(!paintedIn(image, QRect(40, 0, 60, 40)));
    }

    void dotCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("painted");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("fewer") << 5 << 5;
        QTest::newRow("eight") << 8 << 8;
        // Only eight dots are laid out, so a larger count paints those eight.
        QTest::newRow("more than laid out") << 100 << 8;
    }

    void dotCount()
    {
        QFETCH(int, count);
        QFETCH(int, painted);
        StdLoading loading;
        // The layout comes first because a resize sets the dots up again and would undo a count
        // given before it.
        layOut(loading, QSize(40, 40));
        loading.setDotCount(count);
        QCOMPARE(frame(loading).size(), painted);
        // A second frame, so that moving the head on does not change how many dots are painted.
        QCOMPARE(frame(loading).size(), painted);
        QCOMPARE(paintedIn(render(loading), QRect(0, 0, 40, 40)), painted > 0);
        // The next resize lays out eight again.
        layOut(loading, QSize(30, 30));
        QCOMPARE(frame(loading).size(), 8);
    }

    void diametersWaitForTheNextResize()
    {
        StdLoading loading;
        layOut(loading, QSize(40, 40));
        loading.setMaxDiameter(20);
        QVector<QRectF> dots = frame(loading);
        // The new maximum is set but not yet used: the head still has the width of 8 it was laid
        // out with.
        QCOMPARE(dots.at(largest(dots)).width(), 8.0);
        // The size has to differ from the last one, as resizing to the same size sends no resize
        // event.
        layOut(loading, QSize(48, 48));
        dots = frame(loading);
        QCOMPARE(dots.at(largest(dots)).width(), 20.0);
    }

    void oddSizes()
    {
        StdLoading loading;
        // The minimum is larger than the maximum, so the dots grow instead of shrink away from the
        // head; there must still be eight.
        loading.setMinDiameter(10);
        loading.setMaxDiameter(2);
        layOut(loading, QSize(40, 40));
        QCOMPARE(frame(loading).size(), 8);
        // With no size there is no room for a ring, yet the count stays at eight.
        layOut(loading, QSize(0, 0));
        QCOMPARE(frame(loading).size(), 8);
        // An unknown name gives an invalid QColor. The frame after it is not compared with
        // anything; it only has to paint.
        loading.setDotColor(QColor(QStringLiteral("not a colour")));
        frame(loading);
    }

    void timerRepaints()
    {
        StdLoading loading;
        loading.resize(40, 40);
        loading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loading));
        int paints = 0;
        struct Counter : QObject {
            int *n;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*n;
                // Returning false passes the event on, so the spinner still paints while it is
                // being counted.
                return false;
            }
        } counter;
        counter.n = &paints;
        loading.installEventFilter(&counter);
        loading.start();
        // Three paints show a repeating timer; a single update() from start() would not be enough.
        QTRY_VERIFY(paints >= 3);
        loading.stop();
        // Lets a repaint that was already queued arrive before the count is read. The longer wait
        // after it then shows that no new ones follow.
        QTest::qWait(30);
        const int stopped = paints;
        QTest::qWait(200);
        QCOMPARE(paints, stopped);
    }

    // A started spinner ticks only while it is on screen; started or not
    // is kept across hiding. Steps: start, stop, show/hide (the window),
    // showSelf/hideSelf (the spinner), minimise/restore (the window).
    void ticksOnlyWhileShown_data()
    {
        // The steps are words separated by single spaces. running is what start and stop last
        // asked for, animating is whether the timer is really ticking.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("animating");
        QTest::newRow("started, window never shown") << "start" << true << false;
        QTest::newRow("started, then window shown") << "start show" << true << true;
        QTest::newRow("shown, then started") << "show start" << true << true;
        QTest::newRow("window hidden") << "show start hide" << true << false;
        QTest::newRow("window shown again") << "show start hide show" << true << true;
        QTest::newRow("spinner hidden") << "show start hideSelf" << true << false;
        QTest::newRow("spinner shown again") << "show start hideSelf showSelf" << true << true;
        // Showing the window resumes only a spinner that is still started.
        QTest::newRow("stopped while hidden, shown") << "start stop show" << false << false;
        QTest::newRow("stopped while shown") << "show start stop" << false << false;
        QTest::newRow("window minimised") << "show start minimise" << true << false;
        QTest::newRow("window restored") << "show start minimise restore" << true << true;
        // A child hidden on its own stays hidden when its window is shown, so the window's state
        // alone must not set the timer going.
        QTest::newRow("hidden spinner, window shown") << "hideSelf start show" << true << false;
    }

    void ticksOnlyWhileShown()
    {
        QFETCH(QString, steps);
        QFETCH(bool, running);
        QFETCH(bool, animating);
        QWidget window;
        window.resize(100, 100);
        // Created before the window is shown, so it appears with the window unless hideSelf came
        // first.
        auto *loading = new StdLoading(&window);
        loading->setGeometry(10, 10, 40, 40);
        // A doubled space would give an empty step and end in the QFAIL branch. No step waits for
        // the event loop, so the timer state has to be right as soon as each call returns.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("start"))
                loading->start();
            else if (step == QLatin1String("stop"))
                loading->stop();
            else if (step == QLatin1String("show"))
                window.show();
            else if (step == QLatin1String("hide"))
                window.hide();
            else if (step == QLatin1String("showSelf"))
                loading->show();
            else if (step == QLatin1String("hideSelf"))
                loading->hide();
            else if (step == QLatin1String("minimise"))
                window.setWindowState(Qt::WindowMinimized);
            else if (step == QLatin1String("restore"))
                window.setWindowState(Qt::WindowNoState);
            else
                QFAIL(qPrintable(step));
        }
        QCOMPARE(loading->isRunning(), running);
        QCOMPARE(loading->isAnimating(), animating);
    }

    void overlay()
    {
        LoadingWd overlay;
        QCOMPARE(overlay.objectName(), QStringLiteral("LoadingWd"));
        QCOMPARE(overlay.windowTitle(), QStringLiteral("Loading"));
        QVERIFY(overlay.testAttribute(Qt::WA_TranslucentBackground));
        auto *spinner = overlay.findChild<StdLoading *>(QStringLiteral("loadingGif"));
        QVERIFY(spinner);
        QCOMPARE(spinner->maximumSize(), QSize(48, 48));
        // The image starts out transparent, so an alpha of 20 out of 255 is the overlay's own
        // paint. The two points lie near opposite corners, away from the spinner.
        const QImage image = render(overlay);
        // The faint veil over the whole frame.
        QCOMPARE(image.pixelColor(2, 2).alpha(), 20);
        QCOMPARE(image.pixelColor(overlay.width() - 3, overlay.height() - 3).alpha(), 20);
    }

    void networkErrorRetry()
    {
        NetworkError page;
        QSignalSpy retry(&page, &NetworkError::sRetry);
        // isVisible() is true only when the parents are shown too, so the page has to be on screen
        // before the spinner is checked.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *spinner = page.findChild<StdLoading *>(QStringLiteral("timerLabel"));
        auto *button = page.findChild<QPushButton *>(QStringLiteral("retryBtn"));
        QVERIFY(spinner && button);
        QVERIFY(!spinner->isVisible());
        QCOMPARE(button->text(), QStringLiteral(" Retry"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelError"))->text(), QStringLiteral("Network Error"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCheck"))->text(),
                 QStringLiteral("Please check your network \nconnection."));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(retry.count(), 1);
        QVERIFY(spinner->isVisible());
        QVERIFY(QApplication::focusWidget() != button);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // A click while the spinner is already showing still sends the signal; the page does not
        // hold back repeated retries.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(retry.count(), 2);

        page.init();
        QVERIFY(!spinner->isVisible());
        // Brings the spinner back after init(), so that the hide and show below have something to
        // reset.
        button->click();
        QVERIFY(spinner->isVisible());
        page.hide();
        page.show();
        QVERIFY(!spinner->isVisible());
    }

    void networkErrorSpinnerPlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("spinner");
        // The spinner's left edge is at width / 2 - 40 and its top at height / 2 + 20, in whole
        // numbers: 264 / 2 - 40 = 92 and 355 / 2 + 20 = 177 + 20 = 197. Being 40 wide, it ends at
        // the page's middle line.
        QTest::newRow("form size") << QSize(264, 355) << QPoint(92, 197);
        QTest::newRow("wide") << QSize(600, 400) << QPoint(260, 220);
    }

    void networkErrorSpinnerPlace()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, spinner);
        NetworkError page;
        page.show();
        page.resize(size);
        // Retried for a while, since the window system may settle the size of a shown window
        // later.
        QTRY_COMPARE(page.findChild<StdLoading *>(QStringLiteral("timerLabel"))->geometry(),
                     QRect(spinner, QSize(40, 40)));
        page.grab();
    }

    void networkErrorOfNoSize()
    {
        QWidget parent;
        auto *page = new NetworkError(&parent);
        page->resize(0, 0);
        // The page is hidden, so its resize event would stay pending; it is sent by hand instead.
        // The same formula with zero gives 0 - 40 and 0 + 20, so the spinner lies left of the
        // page.
        QResizeEvent event(QSize(0, 0), QSize(264, 355));
        QApplication::sendEvent(page, &event);
        QCOMPARE(page->findChild<StdLoading *>(QStringLiteral("timerLabel"))->geometry(), QRect(-40, 20, 40, 40));
        render(*page);
    }

    void networkErrorIsWhite()
    {
        NetworkError page;
        page.resize(300, 400);
        // The render starts transparent and leaves out the default window background, so white
        // here has to be part of the page's own look.
        const QImage image = render(page);
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    }
};

// As the Q_OBJECT class is defined in this .cpp file, its moc output is included after it; the
// link fails otherwise.
SONGVANE_TEST_MAIN(TestLoading)
#include "tst_loading.moc"
