// Float tips (named download hints with their per-installation counters),
// the arrow hint that a click keeps closed, and the hover bubble beside its
// target.
#include "core/Config.h"
#include "core/Formatting.h"
#include "core/InitSkin.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ArrowWidget.h"
#include "widgets/AutoCloseFloatTip.h"
#include "widgets/BubbleTipsWidget.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Records a counter's value at the moment a float tip is shown.
class ShowWatcher : public QObject
{
public:
    // Has to be set before the filter is installed, since calling an empty std::function throws.
    std::function<int()> read;
    QList<int> seen;

protected:
    // Installed on the application, the filter sees the events of all its objects, hence the cast.
    // It runs before the tip handles its Show event, so a counter raised only after showing would
    // be recorded with its old value. Returning false lets the event go on to the tip.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<AutoCloseFloatTip *>(watched))
            seen << read();
        return false;
    }
};

// Counts closed tips too, as long as they are not yet freed, so callers that need an exact 0 may
// have to wait for the event loop.
int tipCount()
{
    return g_mainWindow ? g_mainWindow->findChildren<AutoCloseFloatTip *>().size() : 0;
}

QLabel *label(QWidget *tip, const char *name)
{
    return tip->findChild<QLabel *>(QLatin1String(name));
}

} // namespace

class TestTips : public QObject
{
    Q_OBJECT

private:
    // Owned by hand: created in initTestCase() and deleted in cleanupTestCase(). The tests in
    // between reach it through g_mainWindow, which the constructor sets and the destructor clears.
    MainWindow *m_window = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_window = new MainWindow;
        QCOMPARE(g_mainWindow, m_window);
    }

    void cleanupTestCase()
    {
        delete m_window;
        QVERIFY(!g_mainWindow);
        // The guarded pointers forgot the tips freed with the window.
        QVERIFY(!AutoCloseFloatTip::msgBoxParseDownloadTooltip);
        QVERIFY(!AutoCloseFloatTip::msgBoxHowToDownloadTooltip);
        // Closing has to remain harmless when both the tips and the main window are gone.
        AutoCloseFloatTip::closeParseDownloadToolTip();
        AutoCloseFloatTip::closeHowToDownloadToolTip();
    }

    // QtTest runs the slots in declaration order, so no test has opened a tip yet and the count
    // can be an exact 0.
    void closeWithNoneOpenDoesNothing()
    {
        QVERIFY(!AutoCloseFloatTip::msgBoxHowToDownloadTooltip);
        AutoCloseFloatTip::closeHowToDownloadToolTip();
        AutoCloseFloatTip::closeSelectToDownloadToolTip();
        AutoCloseFloatTip::closeBatchDownloadToolTip();
        AutoCloseFloatTip::closeParseDownloadToolTip();
        QCOMPARE(tipCount(), 0);
    }

    void parseTipOnlyOnce()
    {
        Config *config = Config::Instance();
        // Needs a configuration in which this tip was never shown; the counter is stored there and
        // a spent one would keep the tip away.
        QCOMPARE(config->getFirstShowParseDownloadTooltip(), 0);
        ShowWatcher watcher;
        watcher.read = [config]() { return config->getFirstShowParseDownloadTooltip(); };
        qApp->installEventFilter(&watcher);

        AutoCloseFloatTip::showParseDownloadToolTip(QPoint(300, 200));
        QPointer<AutoCloseFloatTip> first = AutoCloseFloatTip::msgBoxParseDownloadTooltip;
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->parentWidget(), g_mainWindow);
        // One Show event, with the counter already at 1: it is raised before the tip appears.
        QCOMPARE(watcher.seen, QList<int>{1});
        QCOMPARE(label(first, "msgText")->text(), QStringLiteral("Download Hi-Res audio or HD video here."));
        // The tip starts 20 pixels left of the requested 300 and its arrow 20 pixels inside it, so
        // the arrow's left edge lands on 300.
        QCOMPARE(first->pos(), QPoint(280, 200));
        QCOMPARE(label(first, "triWidgetMid")->pos(), QPoint(20, 30));
        QCOMPARE(first->findChild<QTimer *>(QStringLiteral("closeTimer"))->interval(), 3000);

        // Spent: nothing new, the open tip untouched.
        const int before = tipCount();
        AutoCloseFloatTip::showParseDownloadToolTip(QPoint(10, 10));
        QCOMPARE(tipCount(), before);
        QCOMPARE(AutoCloseFloatTip::msgBoxParseDownloadTooltip, first);
        QVERIFY(first->isVisible());
        QCOMPARE(config->getFirstShowParseDownloadTooltip(), 1);
        qApp->removeEventFilter(&watcher);

        AutoCloseFloatTip::closeParseDownloadToolTip();
        QVERIFY(!AutoCloseFloatTip::msgBoxParseDownloadTooltip);
        // Closing may free the tip at once or later, so either outcome is accepted here and the
        // wait below covers the later one.
        QVERIFY(!first || !first->isVisible());
        // Closed, it is freed.
        QTRY_VERIFY(!first);
    }

    void howToTipTwice()
    {
        Config *config = Config::Instance();
        ShowWatcher watcher;
        watcher.read = [config]() { return config->getFirstShowHowtoDownloadTooltip(); };
        qApp->installEventFilter(&watcher);

        AutoCloseFloatTip::showHowToDownloadToolTip(QPoint(500, 100));
        QPointer<AutoCloseFloatTip> first = AutoCloseFloatTip::msgBoxHowToDownloadTooltip;
        AutoCloseFloatTip::showHowToDownloadToolTip(QPoint(500, 100));
        QPointer<AutoCloseFloatTip> second = AutoCloseFloatTip::msgBoxHowToDownloadTooltip;
        AutoCloseFloatTip::showHowToDownloadToolTip(QPoint(500, 100));
        qApp->removeEventFilter(&watcher);

        // Three calls but two Show events: this hint may appear twice, and the third call neither
        // shows a tip nor raises the counter.
        QCOMPARE(watcher.seen, (QList<int>{1, 2}));
        QCOMPARE(config->getFirstShowHowtoDownloadTooltip(), 2);
        QVERIFY(first && second && first != second);
        // The second leaves the first to its own timer.
        QVERIFY(first->isVisible());
        QCOMPARE(AutoCloseFloatTip::msgBoxHowToDownloadTooltip, second);

        const QString text = QStringLiteral("Learn how to download directly with the web browser.");
        QLabel *msg = label(second, "msgText");
        // The width has to be measured with the font that the style sheet gives the label, which
        // is in place only after polishing.
        msg->ensurePolished();
        const int w = format_text_width(text, msg->font());
        // This tip extends to the left. With w = 200 it starts at 280, and the arrow at 200 inside
        // it stands at 480, which is 20 left of the requested 500.
        QCOMPARE(second->pos(), QPoint(500 - w - 20, 100));
        QCOMPARE(label(second, "triWidgetMid")->pos(), QPoint(w, 30));

        AutoCloseFloatTip::closeHowToDownloadToolTip();
        QVERIFY(!second->isVisible());
        QVERIFY(first->isVisible());
        // The static pointer names only the second tip, so closing by name cannot reach the first.
        // Its own timer is restarted with 0 to avoid waiting out the 3 seconds.
        first->findChild<QTimer *>(QStringLiteral("closeTimer"))->start(0);
        QTRY_VERIFY(!first);
        QTRY_VERIFY(!second);
    }

    void selectTipReplacesTheOpenOne()
    {
        AutoCloseFloatTip::showSelectToDownloadToolTip(QPoint(400, 300));
        QPointer<AutoCloseFloatTip> first = AutoCloseFloatTip::msgBoxSelectToDownloadTooltip;
        AutoCloseFloatTip::showSelectToDownloadToolTip(QPoint(400, 300));
        QPointer<AutoCloseFloatTip> second = AutoCloseFloatTip::msgBoxSelectToDownloadTooltip;
        QVERIFY(first && second && first != second);
        // Unlike the how-to hint, where both stay open, a new select tip closes the one before it.
        QVERIFY(!first->isVisible());
        QVERIFY(second->isVisible());

        QLabel *msg = label(second, "msgText");
        msg->ensurePolished();
        const int w = format_text_width(QStringLiteral("Select to download"), msg->font());
        // Centred on the text: with w = 100 the tip starts at 330 and the arrow stands at 330 + 50
        // = 380, again 20 left of the requested point.
        QCOMPARE(second->pos(), QPoint(400 - w / 2 - 20, 300));
        QCOMPARE(label(second, "triWidgetMid")->pos(), QPoint(w / 2, 30));
        AutoCloseFloatTip::closeSelectToDownloadToolTip();
    }

    void freeTip()
    {
        // Closed tips of earlier tests may still be waiting to be freed; starting from 0 makes
        // last() below pick the tip of this test.
        QTRY_COMPARE(tipCount(), 0);
        AutoCloseFloatTip::showToolTip(QPoint(30, 40), QStringLiteral("Copied"));
        QPointer<AutoCloseFloatTip> tip = g_mainWindow->findChildren<AutoCloseFloatTip *>().last();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->pos(), QPoint(30, 40));
        // A free tip derives the arrow from its whole width instead of the text width: 100 pixels
        // wide, it would have the arrow at 43.
        QCOMPARE(label(tip, "triWidgetMid")->pos(), QPoint(tip->width() / 2 - 7, 30));
        // A tip that closed is freed: tips shown again and again over the
        // main window leave none behind.
        tip->findChild<QTimer *>(QStringLiteral("closeTimer"))->start(0);
        QTRY_VERIFY(!tip);
        // The loop does not go back to the event loop, so up to 300 closed tips can be pending
        // when the wait below lets them be freed.
        for (int i = 0; i < 300; ++i) {
            AutoCloseFloatTip::showToolTip(QPoint(30, 40), QStringLiteral("Copied"));
            g_mainWindow->findChildren<AutoCloseFloatTip *>().last()->close();
        }
        QTRY_COMPARE(tipCount(), 0);
    }

    void arrowStaysClosedAfterAClick()
    {
        QWidget host;
        host.resize(400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Declared after its parent, so it is destroyed first and leaves the host's child list
        // before the host deletes its children.
        ArrowWidget arrow(&host);
        arrow.setGeometry(10, 10, 260, 80);
        arrow.setText(QStringLiteral("Save your lyrics here"));
        QCOMPARE(arrow.text(), QStringLiteral("Save your lyrics here"));
        QVERIFY(!arrow.isVisible());

        // Unarmed: stays hidden.
        arrow.setVisible(true);
        QVERIFY(!arrow.isVisible());

        // Arms the arrow: from here show() and setVisible(true) take effect, until a click disarms
        // it again.
        arrow.setShowState(true);
        arrow.show();
        QVERIFY(arrow.isVisible());
        QTimer *timer = arrow.findChild<QTimer *>(QStringLiteral("closeTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 3000);

        QTest::mouseClick(&arrow, Qt::LeftButton, {}, QPoint(100, 50));
        QVERIFY(!arrow.isVisible());
        // Showing it again has no effect after the click; only another setShowState(true) brings
        // it back.
        arrow.setVisible(true);
        QVERIFY(!arrow.isVisible());

        arrow.setShowState(true);
        arrow.setVisible(true);
        QVERIFY(arrow.isVisible());
        // The arrow has been shown twice and may hold more than one timer of this name, so all of
        // them are cut short.
        for (QTimer *t : arrow.findChildren<QTimer *>(QStringLiteral("closeTimer")))
            t->start(0);
        QTRY_VERIFY(!arrow.isVisible());
    }

    // Before its owner sets a direction the pointer is on top.
    void arrowPointsUpByDefault()
    {
        ArrowWidget arrow;
        arrow.resize(200, 80);
        QImage image(arrow.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves the background out, so pixels the arrow
        // does not paint keep alpha 0.
        arrow.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor body(92, 92, 92);
        // Tip of the top pointer (start 50, width 15, height 10) and the body.
        QCOMPARE(image.pixelColor(57, 20).rgb(), body.rgb());
        QCOMPARE(image.pixelColor(100, 60).rgb(), body.rgb());
        // Beside the pointer, above the body.
        QCOMPARE(image.pixelColor(120, 20).alpha(), 0);

        // Pointing down, the arrow must leave the former tip pixel empty. The image is cleared
        // first because render() paints over what is already there.
        arrow.setDerection(ArrowWidget::bottom);
        image.fill(Qt::transparent);
        arrow.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(57, 20).alpha(), 0);
    }

    void hoverBubbleBelowItsTarget()
    {
        QWidget host;
        host.setGeometry(100, 100, 400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *target = new QPushButton(QStringLiteral("Target"), &host);
        target->setGeometry(50, 60, 120, 30);
        target->show();

        // A guarded pointer, so that the last check of this test can tell a hidden bubble from a
        // deleted one.
        QPointer<BubbleTipsWidget> bubble = new BubbleTipsWidget(&host, false);
        bubble->setContent(QStringLiteral("Pick the format here"), QColor(Qt::white));
        bubble->setObjectTip(target);
        bubble->setDirect(BubbleTipsWidget::DIRECT_BOTTOM, 0.5);
        QVERIFY(!bubble->isVisible());

        // The event goes to the target, not to the bubble: setObjectTip() makes the bubble follow
        // the target's Enter and Leave.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(target, &enter);
        QVERIFY(bubble->isVisible());
        const QPoint targetGlobal = target->mapToGlobal(QPoint(0, 0));
        // 30 is the target's height, so the bubble begins right at its lower edge.
        QCOMPARE(bubble->y(), targetGlobal.y() + 30);
        // The target is 120 wide, so its centre is at 60. One pixel of tolerance covers the
        // integer halving of an odd bubble width.
        QVERIFY(qAbs(bubble->x() + bubble->width() / 2 - (targetGlobal.x() + 60)) <= 1);

        // The pointer is drawn on the bubble's horizontal centre.
        QImage image(bubble->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        bubble->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Row 8 lies above the bubble's body: it is painted at half the width, where the pointer
        // is, and empty at a quarter.
        QVERIFY(image.pixelColor(bubble->width() / 2, 8).alpha() > 0);
        QCOMPARE(image.pixelColor(bubble->width() / 4, 8).alpha(), 0);

        // Moving onto the bubble hides it.
        QApplication::sendEvent(bubble, &enter);
        QVERIFY(!bubble->isVisible());

        QApplication::sendEvent(target, &enter);
        QVERIFY(bubble->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(target, &leave);
        QVERIFY(!bubble->isVisible());
        // Hidden, not closed.
        QVERIFY(bubble);
    }

    void closeButtonBubble()
    {
        QWidget host;
        host.resize(300, 200);
        auto *target = new QPushButton(&host);
        target->setGeometry(10, 10, 50, 20);
        auto *bubble = new BubbleTipsWidget(&host, true);
        bubble->setObjectTip(target);
        bubble->setContent(QStringLiteral("Stays until closed"), QColor(Qt::white));
        QSignalSpy result(bubble, &BubbleTipsWidget::sTipResult);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(target, &enter);
        // With a close button the bubble ignores hovering in both directions: Enter does not show
        // it and Leave does not hide it. getShowMove() shows it, and the button ends it with one
        // sTipResult().
        QVERIFY(!bubble->isVisible());
        bubble->getShowMove();
        QVERIFY(bubble->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(target, &leave);
        QVERIFY(bubble->isVisible());

        auto *close = bubble->findChild<QPushButton *>();
        QVERIFY(close);
        QCOMPARE(close->size(), QSize(16, 16));
        close->click();
        QVERIFY(!bubble->isVisible());
        QCOMPARE(result.count(), 1);
    }

    void okButtonBubble()
    {
        // The bubble lives on the stack, so the click on its button may hide it but must not
        // delete it.
        BubbleTipsWidget bubble(true, nullptr, 0, true);
        QSignalSpy ok(&bubble, &BubbleTipsWidget::sOkClick);
        bubble.setOkButton(QStringLiteral("Got it"), QString(), QSize(80, 24));
        auto *button = bubble.findChild<QPushButton *>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Got it"));
        bubble.show();
        button->click();
        QVERIFY(!bubble.isVisible());
        QCOMPARE(ok.count(), 1);
    }

    void oddInput()
    {
        BubbleTipsWidget bubble(nullptr, true);
        // Without a target there is nothing to be placed beside, so the call has to leave the
        // bubble hidden.
        bubble.getShowMove(); // no target
        QVERIFY(!bubble.isVisible());
        // From here on no results are compared; the test passes if the calls return. The colour
        // parts lie outside 0 to 255, the text has 2000 characters without a break, and the
        // position of 2.5 is beyond the bubble's edge.
        bubble.setBackColor(300, -5, 0, 999);
        bubble.setContent(QString(2000, QLatin1Char('b')), QStringLiteral("color: red;"));
        bubble.setDirect(BubbleTipsWidget::ENDIRECT(7), 2.5);
        bubble.resize(0, 0);
        QImage image(10, 10, QImage::Format_ARGB32);
        bubble.render(&image);

        ArrowWidget arrow;
        arrow.resize(0, 0);
        // A negative start and a pointer far larger than the arrow, which has no size at all when
        // it is rendered.
        arrow.setTriangleInfo(-5, 500);
        arrow.render(&image);
    }
};

SONGVANE_TEST_MAIN(TestTips)
#include "tst_tips.moc"
