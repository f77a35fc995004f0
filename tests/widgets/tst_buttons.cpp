/*
 * Feeds events to buttons, tabs, line edits and a shadow effect, then compares the signals, icons,
 * colours and geometry that result with fixed expectations. Each test builds its own widgets, so
 * what carries over between tests is the skin loaded at the start, plus desktop state such as the
 * cursor position. Most pointer and focus events go straight to the widget; the user panel test
 * also moves the real cursor and switches windows. Tests that read pixels wait for the window to
 * be exposed before they grab it. A slot ending in _data fills the rows that the test of the same
 * name fetches by column name.
 */
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/Button.h"
#include "widgets/ButtonV2.h"
#include "widgets/CustomShadowEffect.h"
#include "widgets/FocusButton.h"
#include "widgets/FocusLineEdit.h"
#include "widgets/IconRedPointButton.h"
#include "widgets/ImageButton.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>

using namespace WidgetTestHelpers;

// Buttons, line edits and the soft shadow.
class TestButtons : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot before the others, and a failure here skips all of them, so no widget
    // is tested without its skin.
    void initTestCase() { QVERIFY(InitSkin()); }

    // Enter and leave are reported only while enabled; enabled changes always.
    void buttonSignals()
    {
        Button button;
        // toggle() has no effect on a button that is not checkable, so the sToggled check at the
        // end depends on this.
        button.setCheckable(true);
        QSignalSpy enter(&button, &Button::sEnter);
        QSignalSpy leave(&button, &Button::sLeave);
        QSignalSpy enable(&button, &Button::sEnable);
        QSignalSpy toggled(&button, &Button::sToggled);

        send(&button, QEvent::Enter);
        send(&button, QEvent::Leave);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(leave.count(), 1);

        button.setEnabled(false);
        // Qt still delivers enter and leave to a disabled widget, unlike mouse presses, so the
        // silence expected here has to come from Button itself. The counts stay at 1 from the
        // enabled round.
        send(&button, QEvent::Enter);
        send(&button, QEvent::Leave);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(leave.count(), 1);

        button.setEnabled(true);
        // One signal for each change: false from disabling, then true from enabling again.
        QCOMPARE(enable.count(), 2);
        QCOMPARE(enable.at(0).at(0).toBool(), false);
        QCOMPARE(enable.at(1).at(0).toBool(), true);

        button.toggle();
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
    }

    // The press is the click: released outside, or never, it still counts
    // once, and the button does not toggle.
    void buttonV2ClicksOnPress()
    {
        QWidget window;
        auto *button = new ButtonV2(&window);
        button->setGeometry(10, 10, 80, 30);
        button->setCheckable(true);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 15));
        QCOMPARE(clicked.count(), 1);
        // The argument is the checked state. It is false although the button is checkable, because
        // the press does not toggle it first.
        QCOMPARE(clicked.at(0).at(0).toBool(), false);
        // Positions are relative to the button, which is 80 by 30, so (150, 80) lies outside it.
        // The count must stay at 1, and the release must still clear the down state.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 80));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!button->isChecked());
        QVERIFY(!button->isDown());

        // Disabled, it still reports the cursor.
        QSignalSpy enter(button, &Button::sEnter);
        // A plain Button is silent in this state, as buttonSignals checks, so the two classes
        // differ here on purpose of the test: moving the enabled check into shared code would
        // break one of them.
        button->setEnabled(false);
        send(button, QEvent::Enter);
        QCOMPARE(enter.count(), 1);
    }

    // The background follows the cursor; a colour that is not valid paints
    // nothing instead of black, and a control without size paints nothing.
    void buttonV2Background()
    {
        QWidget window;
        window.setStyleSheet(QStringLiteral("QWidget{background:#ffffff;}"));
        auto *button = new ButtonV2(&window);
        button->setGeometry(0, 0, 60, 30);
        button->setRadius(4);
        button->setBorderColor(QColor(Qt::blue));
        // The first colour is the one shown under the cursor and the second the one at rest, hence
        // green before any enter event.
        button->setBgColor(QColor(Qt::red), QColor(Qt::green));
        window.resize(60, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Each call grabs again, which paints the button at once, so a colour change needs no wait
        // for a repaint. (30, 15) is the middle of the 60 by 30 button as long as one widget unit
        // is one image pixel.
        auto centre = [&] { return button->grab().toImage().pixelColor(30, 15); };
        QCOMPARE(centre(), QColor(Qt::green));
        send(button, QEvent::Enter);
        QCOMPARE(centre(), QColor(Qt::red));
        send(button, QEvent::Leave);
        QCOMPARE(centre(), QColor(Qt::green));
        // Halfway down the left edge, clear of the corners rounded by 4, so the pixel belongs to
        // the border alone.
        QCOMPARE(button->grab().toImage().pixelColor(0, 15), QColor(Qt::blue));

        // Both are invalid colours, one default-built and one from an unknown name. Qt treats an
        // invalid colour as black when painting, so the button has to skip it for the white of the
        // style sheet to show.
        button->setBgColor(QColor(), QColor(QStringLiteral("no colour")));
        button->setBorderColor(QColor());
        QCOMPARE(centre(), QColor(Qt::white));
        QCOMPARE(button->grab().toImage().pixelColor(0, 15), QColor(Qt::white));

        button->resize(0, 0);
        button->repaint();
        QVERIFY(button->grab().isNull());
    }

    // The badge sits 4 from the top and 4 from the right edge: 40 - 8 - 4 gives x = 28. The
    // position in the rectangle passed in is not used, just its size.
    void iconRedPointBadge()
    {
        QWidget window;
        auto *button = new IconRedPointButton(&window);
        button->setGeometry(0, 0, 40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        button->showRedPoint(true, QRect(0, 0, 8, 8));
        // An empty name matches any child, so this relies on the badge being the first direct
        // child widget of the button.
        auto *badge = button->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(badge);
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->geometry(), QRect(28, 4, 8, 8));
        // A round dot in the badge colour.
        const QImage dot = badge->grab().toImage();
        QCOMPARE(dot.pixelColor(4, 4), QColor(255, 85, 85));

        // Resizing the button moves the badge along with the right edge: 50 - 8 - 4 = 38.
        button->resize(50, 40);
        QCOMPARE(badge->geometry(), QRect(38, 4, 8, 8));

        // Hiding still applies the new size, but x stays at 38; a fresh 4 margin for a width of 6
        // would give 40.
        button->showRedPoint(false, QRect(0, 0, 6, 6));
        QVERIFY(!badge->isVisible());
        QCOMPARE(badge->geometry(), QRect(38, 4, 6, 6));
    }

    // The icon follows hover, press, release and the enabled state; a
    // disabled button keeps its disabled icon whatever happens.
    void iconRedPointIcons()
    {
        QWidget window;
        auto *button = new IconRedPointButton(&window);
        button->setGeometry(0, 0, 40, 40);
        button->setNormalIcon(solid(Qt::gray));
        button->setHoverIcon(solid(Qt::green));
        button->setClickedIcon(solid(Qt::blue));
        button->setDisableIcon(solid(Qt::black));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Setting the icons just stores them. None is shown until the first event or state change
        // picks one.
        QVERIFY(button->icon().isNull());

        send(button, QEvent::Enter);
        QCOMPARE(centreOf(button->icon()), QColor(Qt::green));
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(centreOf(button->icon()), QColor(Qt::blue));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
        // The release happens inside the button, so the hover icon returns, not the normal one.
        QCOMPARE(centreOf(button->icon()), QColor(Qt::green));
        send(button, QEvent::Leave);
        QCOMPARE(centreOf(button->icon()), QColor(Qt::gray));

        button->setEnabled(false);
        QCOMPARE(centreOf(button->icon()), QColor(Qt::black));
        // QWidget drops mouse presses and releases while disabled, but enter and leave still
        // arrive, so their handling must check the enabled state to keep the black icon.
        send(button, QEvent::Enter);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
        send(button, QEvent::Leave);
        QCOMPARE(centreOf(button->icon()), QColor(Qt::black));

        button->setEnabled(true);
        QCOMPARE(centreOf(button->icon()), QColor(Qt::gray));
    }

    // A checked tab shows its checked icon and colour and ignores hovering;
    // an unchecked one shows the hover icon in the checked colour.
    void imageButtonTabs()
    {
        const QString normalIcon = QStringLiteral(":/image/home_menu/home@2x.png");
        const QString hoverIcon = QStringLiteral(":/image/home_menu/Search@2x.png");
        const QString checkedIcon = QStringLiteral(":/image/home_menu/Sites@2x.png");
        // Three different colours, so that picking the wrong one shows up. The hover colour is
        // passed in but expected nowhere below.
        const QColor normal(0x11, 0x11, 0x11), hover(0x22, 0x22, 0x22), checked(0x33, 0x33, 0x33);

        QWidget window;
        auto *tab = new ImageButton(&window);
        tab->setTextColor(normal.name(), hover.name(), checked.name());
        tab->setIcon(normalIcon, hoverIcon, checkedIcon);
        tab->setText(QStringLiteral("Music"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The labels are looked up by object name, so renaming them inside ImageButton breaks this
        // test.
        auto *icon = tab->findChild<QLabel *>(QStringLiteral("icon"));
        auto *text = tab->findChild<QLabel *>(QStringLiteral("text"));
        QVERIFY(icon && text);
        QCOMPARE(text->text(), QStringLiteral("Music"));
        QCOMPARE(icon->size(), QSize(16, 16));
        QCOMPARE(shownImage(icon), resourceImage(normalIcon));
        QCOMPARE(textColour(text), normal);

        send(tab, QEvent::Enter);
        QCOMPARE(shownImage(icon), resourceImage(hoverIcon));
        QCOMPARE(textColour(text), checked);
        QCOMPARE(tab->cursor().shape(), Qt::PointingHandCursor);
        send(tab, QEvent::Leave);
        QCOMPARE(shownImage(icon), resourceImage(normalIcon));
        QCOMPARE(textColour(text), normal);
        QCOMPARE(tab->cursor().shape(), Qt::ArrowCursor);

        tab->setChecked(true);
        QCOMPARE(shownImage(icon), resourceImage(checkedIcon));
        QCOMPARE(textColour(text), checked);
        // Enter and leave are both repeated while checked, since a leave that restored the normal
        // icon would be as wrong as an enter that showed the hover one.
        send(tab, QEvent::Enter);
        QCOMPARE(shownImage(icon), resourceImage(checkedIcon));
        QCOMPARE(textColour(text), checked);
        send(tab, QEvent::Leave);
        QCOMPARE(shownImage(icon), resourceImage(checkedIcon));
        QCOMPARE(textColour(text), checked);

        // A press reports; checking stays with the owner.
        tab->setChecked(false);
        QSignalSpy clicked(tab, &ImageButton::sClicked);
        // There is no release: sClicked has to come from the press itself, and the normal icon
        // afterwards shows that the tab did not check itself.
        QTest::mousePress(tab, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(shownImage(icon), resourceImage(normalIcon));

        // A very long title only widens the tab.
        tab->setText(QString(5000, QLatin1Char('W')));
        tab->adjustSize();
        QVERIFY(!tab->grab().isNull());
    }

    void focusLineEditClicksOnEveryRelease()
    {
        QWidget window;
        auto *edit = new FocusLineEdit(&window);
        edit->setGeometry(0, 0, 200, 30);
        edit->setText(QStringLiteral("some words to select"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!edit->testAttribute(Qt::WA_MacShowFocusRect));

        QSignalSpy clicked(edit, &FocusLineEdit::clicked);
        QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(5, 15));
        // Built by hand so that the left button counts as held during the move; QLineEdit extends
        // the selection only then. The changed button is none, as for any move.
        QMouseEvent drag(QEvent::MouseMove, QPointF(120, 15), edit->mapToGlobal(QPoint(120, 15)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drag);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(120, 15));
        QVERIFY(edit->hasSelectedText());
        // A release that ends a selection counts as a click too, so the plain click that follows
        // brings the total to 2.
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(30, 15));
        QCOMPARE(clicked.count(), 2);

        // These spies start after the clicks above, so focus changes those may have caused are not
        // counted. The events are sent directly and do not depend on which window is active.
        QSignalSpy focus(edit, &FocusLineEdit::sFocus);
        QSignalSpy unfocus(edit, &FocusLineEdit::sUnfocus);
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(edit, &in);
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(edit, &out);
        QCOMPARE(focus.count(), 1);
        QCOMPARE(unfocus.count(), 1);
    }

    // Losing the focus while the cursor is over the user panel takes the
    // focus back and re-activates the window shortly after, unless the
    // button is gone by then; elsewhere it is reported.
    void focusButtonKeepsFocusOverUserPanel_data()
    {
        QTest::addColumn<QString>("panelName");
        QTest::addColumn<bool>("overPanel");
        QTest::addColumn<bool>("destroyButton");

        QTest::newRow("cursor elsewhere") << "mid_user_wd" << false << false;
        QTest::newRow("over mid_user_wd") << "mid_user_wd" << true << false;
        QTest::newRow("over mid_user_frame") << "mid_user_frame" << true << false;
        // The cursor is over a panel here as well, but its object name is not one of the two
        // accepted, so the loss of focus is reported.
        QTest::newRow("over a panel of another name") << "user_panel" << true << false;
        QTest::newRow("button destroyed before the activation") << "mid_user_wd" << true << true;
    }

    void focusButtonKeepsFocusOverUserPanel()
    {
        QFETCH(QString, panelName);
        QFETCH(bool, overPanel);
        QFETCH(bool, destroyButton);

        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        // The QPointer turns null if the button is deleted, which one row does before the window
        // goes out of scope.
        QPointer<FocusButton> button = new FocusButton(&window);
        button->setGeometry(10, 10, 80, 30);
        auto *panel = new QWidget(&window);
        panel->setObjectName(panelName);
        panel->setGeometry(100, 50, 150, 100);
        // The cursor is placed on this label, not on the panel itself, so the panel has to be
        // recognised from a child inside it.
        auto *inside = new QLabel(panel);
        inside->setGeometry(10, 10, 50, 20);
        QWidget other;
        other.setGeometry(600, 100, 100, 100);
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        // (650, 150) is the middle of the other window, which starts at (600, 100) and is 100 by
        // 100, well away from the panel.
        QCursor::setPos(overPanel ? inside->mapToGlobal(QPoint(5, 5)) : QPoint(650, 150));
        // The other window must be active first, or a later activation of the first one could not
        // be told from its starting state.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        // Created after the switch of windows, so that only the focus event sent below is counted.
        QSignalSpy unfocus(button.data(), &FocusButton::sUnfocus);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(button, &out);
        const bool kept = overPanel && panelName != QLatin1String("user_panel");
        QCOMPARE(unfocus.count(), kept ? 0 : 1);
        if (!kept)
            return;
        // focusWidget() names the child that holds focus within its window even while that window
        // is inactive, so this can be checked before the delayed activation.
        QCOMPARE(window.focusWidget(), button.data());

        if (destroyButton) {
            delete button;
            // Waits 200 ms beyond the delay, so a pending activation would have fired by now. The
            // other window must still be active.
            QTest::qWait(FocusButton::kReactivateDelayMs + 200);
            QCOMPARE(QApplication::activeWindow(), &other);
        } else {
            // Polls, because the activation comes after a delay and then takes the window system
            // some time.
            QTRY_COMPARE(QApplication::activeWindow(), &window);
        }
    }

    void focusButtonReportsFocus()
    {
        FocusButton button;
        QSignalSpy focus(&button, &FocusButton::sFocus);
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(&button, &in);
        QCOMPARE(focus.count(), 1);
    }

    void shadowReplacesEffect()
    {
        QWidget widget;
        QPointer<QGraphicsEffect> earlier = new QGraphicsOpacityEffect;
        // The widget takes ownership of the effect, and setting another one deletes it. The
        // QPointer going null below shows that the old effect was freed, not leaked.
        widget.setGraphicsEffect(earlier);

        CustomShadowEffect::showShadow(&widget);
        QVERIFY(earlier.isNull());
        auto *shadow = qobject_cast<CustomShadowEffect *>(widget.graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->parent(), &widget);
        // These values are set by showShadow; a newly built effect starts with blur 10 and
        // distance 4, as shadowBoundingRect checks.
        QCOMPARE(shadow->blurRadius(), 20.0);
        QCOMPARE(shadow->distance(), 6.0);
        QCOMPARE(shadow->color(), QColor(200, 200, 200, 80));

        // A null widget is accepted and ignored; the check is that the call returns.
        CustomShadowEffect::showShadow(nullptr);
    }

    void shadowBoundingRect_data()
    {
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QRectF>("expected");

        // Each side grows by distance plus blur: 4 + 10 = 14 turns x = 10 into -4 and the width
        // 100 into 100 + 28 = 128.
        QTest::newRow("defaults") << 4.0 << 10.0 << QRectF(-4, -4, 128, 78);
        QTest::newRow("shown shadow") << 6.0 << 20.0 << QRectF(-16, -16, 152, 102);
        QTest::newRow("none") << 0.0 << 0.0 << QRectF(10, 10, 100, 50);
        // A sum of -5 would shrink the rectangle to (15, 15, 90, 40), but the result never gets
        // smaller than the source, or the widget would be clipped.
        QTest::newRow("negative stays the source") << -5.0 << 0.0 << QRectF(10, 10, 100, 50);
    }

    void shadowBoundingRect()
    {
        QFETCH(qreal, distance);
        QFETCH(qreal, blur);
        QFETCH(QRectF, expected);

        CustomShadowEffect effect;
        // Checked before the setters run, so each row also confirms the starting values.
        QCOMPARE(effect.distance(), 4.0);
        QCOMPARE(effect.blurRadius(), 10.0);
        effect.setDistance(distance);
        effect.setBlurRadius(blur);
        QCOMPARE(effect.boundingRectFor(QRectF(10, 10, 100, 50)), expected);
    }

    // The shadow falls around the widget, which is drawn unchanged on top;
    // sizes the effect cannot work with draw the widget alone.
    void shadowPainting_data()
    {
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<bool>("shadowShows");

        QTest::newRow("soft shadow") << 4.0 << 10.0 << true;
        QTest::newRow("no distance, no blur") << 0.0 << 0.0 << false;
        // Taking 30 off both top and bottom of the 60 high card leaves a shadow with no height.
        QTest::newRow("shrinking distance") << -30.0 << 5.0 << false;
    }

    void shadowPainting()
    {
        QFETCH(qreal, distance);
        QFETCH(qreal, blur);
        QFETCH(bool, shadowShows);

        QWidget window;
        // The selector names the window, so the white does not spread to the child widgets.
        window.setStyleSheet(QStringLiteral("QWidget#window{background:#ffffff;}"));
        window.setObjectName(QStringLiteral("window"));
        window.resize(200, 120);
        auto *card = new QWidget(&window);
        card->setObjectName(QStringLiteral("card"));
        card->setStyleSheet(QStringLiteral("QWidget#card{background:#00ff00;}"));
        card->setGeometry(50, 30, 100, 60);
        auto *effect = new CustomShadowEffect(card);
        effect->setDistance(distance);
        effect->setBlurRadius(blur);
        effect->setColor(QColor(0, 0, 0, 255));
        card->setGraphicsEffect(effect);
        auto *empty = new QWidget(&window);
        // A widget without size also gets a shadow, so the grab below covers an effect with
        // nothing to draw.
        empty->setGeometry(5, 5, 0, 0);
        CustomShadowEffect::showShadow(empty);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage image = window.grab().toImage();
        QCOMPARE(image.pixelColor(100, 60), QColor(0, 255, 0));
        // The card ends at y = 30 + 60 = 90, so 92 is just below it and within the 14 that the
        // soft shadow reaches. The exact shade depends on the blur, so the test only asks whether
        // it differs from white.
        const QColor below = image.pixelColor(100, 92);
        QCOMPARE(below != QColor(Qt::white), shadowShows);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it for the build to link.
SONGVANE_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"
