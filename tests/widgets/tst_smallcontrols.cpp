/*
 * Exercises the small controls one at a time and reads back what a user or a listener would
 * notice: the shown image, the font, the icon, the number and value of signals. A function ending
 * in _data supplies rows to the test of the same name, which runs once per row. Where exposure,
 * real geometry or focus matters, the control sits in a shown window and the test waits for the
 * window system first; elsewhere events go straight to a widget that was not shown. The tests
 * share no widgets, only the result of InitSkin(), which therefore has to run first.
 */
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/LSlider.h"
#include "widgets/StdCheckIconButton.h"
#include "widgets/StdIconHoverButton.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLineedit.h"
#include "widgets/StdWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStyleOptionButton>

#include <limits>

using namespace WidgetTestHelpers;

namespace {
// The check button shows its image in a child label rather than through QAbstractButton::icon(),
// so the tests look at that label. Null is returned if the button has no direct QLabel child.
QLabel *iconLabel(QWidget *button)
{
    return button->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

const QString kUnchecked = QStringLiteral(":/image/paste_url/checkbox.png");
const QString kChecked = QStringLiteral(":/image/paste_url/songvane/checkbox_checked.png");
} // namespace

// The small standard controls.
class TestSmallControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // Image, text padding and font follow the button's height.
    void checkIconButtonSizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("font");

        // Padding equals the height at 16 and 18 but not at 30, where a 30 pixel image goes with
        // 26 pixels of padding, so the padding cannot be taken as the image width in general.
        QTest::newRow("18") << 18 << 18 << 10;
        QTest::newRow("16") << 16 << 16 << 9;
        QTest::newRow("30") << 30 << 26 << 18;
    }

    void checkIconButtonSizes()
    {
        QFETCH(int, height);
        QFETCH(int, padding);
        QFETCH(int, font);

        QWidget window;
        auto *button = new StdCheckIconButton(&window);
        button->setText(QStringLiteral("Subtitles"));
        // Through another size first: the look follows the current one.
        button->setFixedSize(120, 24);
        window.resize(200, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->setFixedSize(120, height);

        QCOMPARE(iconLabel(button)->size(), QSize(height, height));
        QCOMPARE(button->font().pixelSize(), font);
        QStyleOptionButton option;
        option.initFrom(button);
        // Asked through the button's own style, so that padding from the style sheet is included;
        // the option's rectangle starts at 0, which makes the left edge of the contents the
        // padding itself.
        QCOMPARE(button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).left(), padding);

        const QString sheet = button->styleSheet();
        // Handing the button its own sheet back must change nothing. A setter that added its
        // generated rules on each call would make the sheet grow here.
        button->setStyleSheet(button->styleSheet());
        QCOMPARE(button->styleSheet(), sheet);
    }

    // Before any resize the button is sized for 30 pixels.
    void checkIconButtonInitialSize()
    {
        StdCheckIconButton button;
        QVERIFY(button.isCheckable());
        QVERIFY(button.testAttribute(Qt::WA_TranslucentBackground));
        // The button is not shown in this test, and the font of a style sheet is applied when a
        // widget is polished; without this call font() could still return the unstyled one.
        button.ensurePolished();
        QCOMPARE(button.font().pixelSize(), 18);
        QCOMPARE(iconLabel(&button)->size(), QSize(30, 30));
        QCOMPARE(shownImage(iconLabel(&button)), resourceImage(kUnchecked));
    }

    void checkIconButtonToggles()
    {
        QWidget window;
        auto *button = new StdCheckIconButton(&window);
        button->setFixedSize(18, 18);
        // A caller's sheet has to survive the image changes of a toggle: the count of 1 below
        // rules out both losing it and adding it twice.
        const QString own = QStringLiteral("StdCheckIconButton{color:#123456;}");
        button->setStyleSheet(own);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel *icon = iconLabel(button);
        // With a missing resource the comparison below could pass by matching two null images.
        QVERIFY(!resourceImage(kChecked).isNull());

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QCOMPARE(shownImage(icon), resourceImage(kChecked));
        QCOMPARE(button->styleSheet().count(own), 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        QCOMPARE(shownImage(icon), resourceImage(kUnchecked));

        // setIcon shows its first image now; the next toggle brings back the
        // button's own images.
        button->setIcon(solid(Qt::red), solid(Qt::blue));
        QCOMPARE(shownImage(icon).pixelColor(4, 4), QColor(Qt::red));
        button->toggle();
        QCOMPARE(shownImage(icon), resourceImage(kChecked));
    }

    void hoverButtonIcons()
    {
        StdIconHoverButton button;
        button.setNormalIcon(solid(Qt::gray));
        button.setCheckedIcon(solid(Qt::blue));
        button.setIconHover(solid(Qt::green));
        button.setCheckedIconHover(solid(Qt::cyan));
        // Setting images does not display one yet; a hover event or a toggle picks which of the
        // four becomes the icon.
        QVERIFY(button.icon().isNull());
        QVERIFY(button.testAttribute(Qt::WA_TranslucentBackground));

        send(&button, QEvent::Enter);
        QCOMPARE(centreOf(button.icon()), QColor(Qt::green));
        send(&button, QEvent::Leave);
        QCOMPARE(centreOf(button.icon()), QColor(Qt::gray));

        // Checked without being checkable counts as unchecked.
        button.setCheckable(true);
        button.setChecked(true);
        // The last hover event was Leave, yet the hover variant appears: a toggle is treated as
        // happening under the cursor, as it would on a click.
        QCOMPARE(centreOf(button.icon()), QColor(Qt::cyan));
        send(&button, QEvent::Leave);
        QCOMPARE(centreOf(button.icon()), QColor(Qt::blue));
        send(&button, QEvent::Enter);
        QCOMPARE(centreOf(button.icon()), QColor(Qt::cyan));
        button.setChecked(false);
        QCOMPARE(centreOf(button.icon()), QColor(Qt::green));
    }

    void hoverButtonShowsNothingFirst()
    {
        StdIconHoverButton button;
        button.setCheckable(true);
        button.setNormalIcon(solid(Qt::gray));
        button.setCheckedIcon(solid(Qt::blue));
        QVERIFY(button.icon().isNull());
        button.toggle();
        // Toggled with the cursor over it: the (empty) checked-hover image.
        QVERIFY(button.icon().isNull());
        // The toggle alone selected the checked-hover slot, which was left empty here, so blue can
        // only appear once the cursor leaves.
        send(&button, QEvent::Leave);
        QCOMPARE(centreOf(button.icon()), QColor(Qt::blue));
    }

    // StdLabel reports left clicks only; StdWidget any button.
    void clicks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("clicks");

        QTest::newRow("label left") << "StdLabel" << int(Qt::LeftButton) << 1;
        QTest::newRow("label right") << "StdLabel" << int(Qt::RightButton) << 0;
        QTest::newRow("label middle") << "StdLabel" << int(Qt::MiddleButton) << 0;
        QTest::newRow("widget left") << "StdWidget" << int(Qt::LeftButton) << 1;
        QTest::newRow("widget right") << "StdWidget" << int(Qt::RightButton) << 1;
        QTest::newRow("widget middle") << "StdWidget" << int(Qt::MiddleButton) << 1;
    }

    void clicks()
    {
        QFETCH(QString, kind);
        QFETCH(int, button);
        QFETCH(int, clicks);

        // Declaration order matters: the spy is destroyed before the widget whose signal it
        // records.
        QScopedPointer<QWidget> widget;
        QScopedPointer<QSignalSpy> spy;
        if (kind == QLatin1String("StdLabel")) {
            auto *label = new StdLabel;
            label->setText(QStringLiteral("link"));
            widget.reset(label);
            spy.reset(new QSignalSpy(label, &StdLabel::sClicked));
        } else {
            auto *plain = new StdWidget;
            widget.reset(plain);
            spy.reset(new QSignalSpy(plain, &StdWidget::sClicked));
        }
        widget->resize(60, 20);
        // Press and release both land at (10, 10), inside the 60 x 20 widget, so the button is the
        // only thing that differs between rows of one kind.
        QTest::mouseClick(widget.data(), Qt::MouseButton(button), {}, QPoint(10, 10));
        QCOMPARE(spy->count(), clicks);
    }

    void stdWidgetSignals()
    {
        StdWidget widget;
        QSignalSpy enter(&widget, &StdWidget::sEnter);
        QSignalSpy leave(&widget, &StdWidget::sLeave);
        QSignalSpy focusOut(&widget, &StdWidget::sFocusOut);
        send(&widget, QEvent::Enter);
        send(&widget, QEvent::Leave);
        // Delivered by hand, so the widget needs neither an active window nor to have had the
        // focus before.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(&widget, &out);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(leave.count(), 1);
        QCOMPARE(focusOut.count(), 1);
    }

    // Return and Enter are reported once, as sEnter() only; Escape gives up
    // the focus.
    void lineEditKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void lineEditKeys()
    {
        QFETCH(int, key);

        QWidget window;
        auto *edit = new StdLineedit(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        // hasFocus() is true only in the active window, hence the wait for activation rather than
        // mere exposure.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Focus goes to the other field first, so that edit->setFocus() is a real change. If edit
        // already had the focus, no focus-in event would follow and the count would stay 0.
        other->setFocus();
        QSignalSpy focusIn(edit, &StdLineedit::sStdLineeditFocusIn);
        QSignalSpy focusOut(edit, &StdLineedit::sStdLineeditFocusOut);
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        QCOMPARE(focusIn.count(), 1);

        // These spies exist before the typing starts, so the single sEnter() below also shows that
        // ordinary characters do not raise it.
        QSignalSpy enter(edit, &StdLineedit::sEnter);
        QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
        QSignalSpy editingFinished(edit, &QLineEdit::editingFinished);
        QTest::keyClicks(edit, QStringLiteral("name"));
        QTest::keyClick(edit, Qt::Key(key));
        QCOMPARE(enter.count(), 1);
        // A plain QLineEdit emits both signals for these keys. Here listeners have to connect to
        // sEnter(), as the inherited signals stay silent.
        QCOMPARE(returnPressed.count(), 0);
        QCOMPARE(editingFinished.count(), 0);
        QCOMPARE(edit->text(), QStringLiteral("name"));
        QVERIFY(edit->hasFocus());

        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(focusOut.count(), 1);
        // Still 1: Escape drops the focus without being reported as a confirmation.
        QCOMPARE(enter.count(), 1);
    }

    // The value under the cursor at release: maximum * x / width, neither
    // offset nor limited; a slider without width reports nothing.
    void sliderReleaseValue_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("reported");

        const int huge = std::numeric_limits<int>::max();
        // 1000 * 50 / 200 = 250. The next two rows use the same formula outside the slider: 1000 *
        // -10 / 200 = -50 and 1000 * 300 / 200 = 1500.
        QTest::newRow("inside") << 200 << 0 << 1000 << 50 << 250 << true;
        QTest::newRow("left of it") << 200 << 0 << 1000 << -10 << -50 << true;
        QTest::newRow("right of it") << 200 << 0 << 1000 << 300 << 1500 << true;
        // 1000 / 300 is 3.33 and becomes 3; the mirrored row gives -3, where rounding down would
        // give -4.
        QTest::newRow("truncated toward zero") << 300 << 0 << 1000 << 1 << 3 << true;
        QTest::newRow("negative truncated toward zero") << 300 << 0 << 1000 << -1 << -3 << true;
        // An offset by the minimum would give 100 + 900 * 50 / 200 = 325; the expected 250 uses
        // the maximum alone.
        QTest::newRow("minimum not counted") << 200 << 100 << 1000 << 50 << 250 << true;
        QTest::newRow("maximum 0") << 200 << 0 << 0 << 50 << 0 << true;
        // The product is about 2.1e11 and the quotient about 2.1e10, both too large for int. The
        // result has to stop at the largest int instead of wrapping, which calls for wider
        // arithmetic.
        QTest::newRow("beyond int") << 10 << 0 << huge << 100 << huge << true;
        // Dividing by a width of 0 has no result, so no signal is expected and the 0 in the
        // expected column is not compared.
        QTest::newRow("no width") << 0 << 0 << 1000 << 0 << 0 << false;
    }

    void sliderReleaseValue()
    {
        QFETCH(int, width);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, x);
        QFETCH(int, expected);
        QFETCH(bool, reported);

        QWidget window;
        window.setGeometry(200, 200, 400, 100);
        auto *slider = new LSlider(Qt::Horizontal, &window);
        slider->setGeometry(50, 20, width, 20);
        slider->setRange(minimum, maximum);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A minimum size could have widened the slider, and then the expected values would belong
        // to another width.
        QCOMPARE(slider->width(), width);

        QSignalSpy values(slider, &LSlider::clickvValueChanged);
        const QPoint local(x, 10);
        // The cursor and the event name the same point, so the test holds whether the slider reads
        // the position from the one or the other.
        QCursor::setPos(slider->mapToGlobal(local));
        // No press comes first: a release on its own is enough to report a value.
        QTest::mouseRelease(slider, Qt::LeftButton, {}, local);
        QCOMPARE(values.count(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(values.at(0).at(0).toInt(), expected);
    }

    // A drag of the handle ends normally and is reported too.
    void sliderDrag()
    {
        QWidget window;
        window.setGeometry(200, 200, 400, 100);
        auto *slider = new LSlider(&window);
        slider->setOrientation(Qt::Horizontal);
        slider->setGeometry(50, 20, 200, 20);
        slider->setRange(0, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy values(slider, &LSlider::clickvValueChanged);
        // With the value at 0 the handle of a horizontal slider sits at its left end, so x = 2
        // grabs it; isSliderDown() confirms the hit.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, 10));
        QVERIFY(slider->isSliderDown());
        QCursor::setPos(slider->mapToGlobal(QPoint(100, 10)));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 10));
        // QSlider has to receive the release as well. A handler that only emitted its signal would
        // leave the handle held down.
        QVERIFY(!slider->isSliderDown());
        QCOMPARE(values.count(), 1);
        // 1000 * 100 / 200 = 500, the same formula as for a release without a drag.
        QCOMPARE(values.at(0).at(0).toInt(), 500);
    }
};

SONGVANE_TEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
