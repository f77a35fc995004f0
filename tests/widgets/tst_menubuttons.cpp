/*
 * Checks the two kinds of navigation button by looking into the labels they are built from. The
 * tests find these labels by object name, so the names in the forms are part of what is checked.
 * Tests that apply to both kinds take a kind string from their data table, and the helpers turn it
 * into a widget and route calls to the right class. The others create one class directly and
 * follow its icon, title, tail and badge through checking, hovering and resizing. The skin is
 * loaded first, and QTest runs no test function if that step fails.
 */
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/MenuButton.h"
#include "widgets/MenuSubButton.h"

#include <QLabel>
#include <QMouseEvent>

using namespace WidgetTestHelpers;

namespace {
const QColor kChecked(0xFF, 0xFF, 0xFF);
const QColor kUnchecked(0x5C, 0x5C, 0x5C);

// The name must exist in the form: findChild returns null for an unknown one, and the callers use
// the result directly.
QLabel *part(QWidget *button, const char *name)
{
    return button->findChild<QLabel *>(QLatin1String(name));
}

// Reads one pixel, (4, 4), so it suits icons of a single colour at least 5 x 5 in size. With no
// pixmap set it returns an invalid QColor, which equals none of the colours the tests expect.
QColor headColour(QWidget *button)
{
    const QPixmap pixmap = part(button, "head")->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(4, 4);
}

// Any kind other than "MenuButton" gives a MenuSubButton, so a misspelt row would test the wrong
// class without a warning. The parent owns the button and deletes it.
QWidget *makeButton(const QString &kind, QWidget *parent)
{
    if (kind == QLatin1String("MenuButton"))
        return new MenuButton(parent);
    return new MenuSubButton(parent);
}

// qobject_cast gives null for the other class, which is how the class is chosen. Inside the test
// class this helper has to be called as ::showNumber, because the slot of the same name hides it.
void showNumber(QWidget *button, unsigned int count)
{
    if (auto *menu = qobject_cast<MenuButton *>(button))
        menu->showNumber(count);
    else
        qobject_cast<MenuSubButton *>(button)->showNumber(count);
}
} // namespace

// The navigation entries of the download client.
class TestMenuButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void form_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("head");
        QTest::addColumn<QRect>("number");
        QTest::addColumn<QString>("numberText");

        // Both heads share the centre (16, 16) of the 32 high button: 9 + 14 / 2 and 8 + 16 / 2.
        QTest::newRow("MenuButton") << "MenuButton" << QRect(9, 9, 14, 14) << QRect(100, 0, 24, 13) << "99+";
        QTest::newRow("MenuSubButton") << "MenuSubButton" << QRect(8, 8, 16, 16) << QRect(160, 0, 24, 13) << "";
    }

    // What the form builds, before any call.
    void form()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, head);
        QFETCH(QRect, number);
        QFETCH(QString, numberText);

        QWidget window;
        QWidget *button = makeButton(kind, &window);
        QCOMPARE(button->size(), QSize(200, 32));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->windowTitle(), QStringLiteral("MenuButton"));
        QCOMPARE(part(button, "head")->geometry(), head);
        QCOMPARE(part(button, "title")->geometry(), QRect(30, 0, 70, 32));
        QCOMPARE(part(button, "title")->text(), QStringLiteral("MenuButton"));
        QCOMPARE(part(button, "number")->geometry(), number);
        QCOMPARE(part(button, "number")->text(), numberText);
        QCOMPARE(part(button, "tail")->geometry(), QRect(180, 8, 16, 16));
        // isHidden() is asked rather than isVisible(), because the window is never shown and
        // isVisible() would be false for every child.
        QVERIFY(part(button, "number")->isHidden());
        QVERIFY(part(button, "tail")->isHidden());
        QVERIFY(part(button, "head")->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(part(button, "head")->hasScaledContents());
        // The title is drawn by its own label, so the text of the button itself has to stay empty.
        // The cast is unchecked and relies on both classes deriving from QPushButton.
        QVERIFY(static_cast<QPushButton *>(button)->text().isEmpty());
    }

    // Checking one entry unchecks its sibling, whose tail hides and whose
    // title turns grey again; the checked entry shows its checked icon, tail
    // and white title. Entries checked before they are first shown look the
    // same.
    void checkingIsExclusive_data()
    {
        QTest::addColumn<bool>("showFirst");
        QTest::newRow("shown") << true;
        QTest::newRow("checked before shown") << false;
    }

    void checkingIsExclusive()
    {
        QFETCH(bool, showFirst);

        QWidget window;
        auto *home = new MenuButton(&window);
        auto *search = new MenuButton(&window);
        // Entries are 32 high, so at y = 40 the second one does not overlap the first.
        search->move(0, 40);
        for (MenuButton *button : {home, search}) {
            button->setTitle(QStringLiteral("Entry"));
            button->setIcon(solid(Qt::gray), solid(Qt::blue));
            button->setTailIcon(solid(Qt::red));
        }
        if (showFirst) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Home is checked, loses to search and wins again, so it ends up checked after having been
        // unchecked once. Search has been through both states as well.
        home->setChecked(true);
        search->setChecked(true);
        home->setChecked(true);
        if (!showFirst) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }

        QVERIFY(home->isChecked());
        QVERIFY(!search->isChecked());
        // The window is exposed by now in both rows, so isVisible() tells the real state.
        QVERIFY(part(home, "tail")->isVisible());
        QVERIFY(!part(search, "tail")->isVisible());
        QCOMPARE(textColour(part(home, "title")), kChecked);
        QCOMPARE(textColour(part(search, "title")), kUnchecked);
        QCOMPARE(headColour(home), QColor(Qt::blue));
        QCOMPARE(headColour(search), QColor(Qt::gray));

        // The checked background; a hovered unchecked entry is tinted.
        QCOMPARE(home->grab().toImage().pixelColor(150, 2), QColor(83, 170, 255));
        // Alpha 0 means that the unchecked entry paints nothing at this point.
        QCOMPARE(search->grab().toImage().pixelColor(150, 2).alpha(), 0);

        // Hovering changes nothing of a checked entry.
        send(home, QEvent::Enter);
        // Leaving must not put the normal icon back on a checked entry.
        send(home, QEvent::Leave);
        QCOMPARE(headColour(home), QColor(Qt::blue));
        QCOMPARE(textColour(part(home, "title")), kChecked);
        // No Leave follows here: the icon and title colour are compared while the entry still
        // counts as hovered.
        send(search, QEvent::Enter);
        QCOMPARE(headColour(search), QColor(Qt::gray));
        QCOMPARE(textColour(part(search, "title")), kUnchecked);
    }

    void subButtonToggling()
    {
        MenuSubButton button;
        // QAbstractButton ignores setChecked() on a button that is not checkable, so this has to
        // come first.
        button.setCheckable(true);
        button.setIcon(solid(Qt::gray), solid(Qt::blue));
        // The form places the head at (8, 8, 16, 16); setting an icon moves and shrinks it.
        QCOMPARE(part(&button, "head")->geometry(), QRect(11, 9, 14, 14));
        button.setChecked(true);
        QVERIFY(!part(&button, "tail")->isHidden());
        QCOMPARE(headColour(&button), QColor(Qt::blue));
        // setIcon always shows the normal icon.
        button.setIcon(solid(Qt::gray), solid(Qt::green));
        QCOMPARE(headColour(&button), QColor(Qt::gray));
        button.setChecked(false);
        QVERIFY(part(&button, "tail")->isHidden());
        QCOMPARE(headColour(&button), QColor(Qt::gray));
    }

    // setIcon shows the icon of the current state at once.
    void iconFollowsCheckedState()
    {
        MenuButton button;
        button.setIcon(solid(Qt::gray), solid(Qt::blue));
        QCOMPARE(headColour(&button), QColor(Qt::gray));
        button.setChecked(true);
        button.setIcon(solid(Qt::gray), solid(Qt::green));
        QCOMPARE(headColour(&button), QColor(Qt::green));
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("head");
        QTest::addColumn<QRect>("tail");
        QTest::addColumn<QRect>("title");

        // Head and tail are centred by height and the tail keeps 19 from the right edge to its
        // left side. For 200 x 32 the head is at y = (32 - 16) / 2 = 8, the tail at x = 200 - 19 =
        // 181 and y = (32 - 14) / 2 = 9, and the title gets 200 - 36 = 164.
        QTest::newRow("200 x 32") << QSize(200, 32) << QRect(11, 8, 16, 16) << QRect(181, 9, 14, 14)
                                  << QRect(36, 0, 164, 32);
        QTest::newRow("160 x 30") << QSize(160, 30) << QRect(11, 7, 16, 16) << QRect(141, 8, 14, 14)
                                  << QRect(36, 0, 124, 30);
        // The same sums go negative here, as in 0 - 19 = -19, but the width of the title stops at
        // 0.
        QTest::newRow("no size") << QSize(0, 0) << QRect(11, -8, 16, 16) << QRect(-19, -7, 14, 14)
                                 << QRect(36, 0, 0, 0);
    }

    void geometry()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, head);
        QFETCH(QRect, tail);
        QFETCH(QRect, title);

        MenuButton button;
        button.resize(size);
        button.setIcon(solid(Qt::gray), solid(Qt::blue));
        button.setTailIcon(solid(Qt::red));
        // Far wider than the button, so the title's rectangle has to come from the button's width
        // and not from the text.
        button.setTitle(QString(2000, QLatin1Char('W')));
        QCOMPARE(part(&button, "head")->geometry(), head);
        QCOMPARE(part(&button, "tail")->geometry(), tail);
        QCOMPARE(part(&button, "title")->geometry(), title);
        // Grabbing an empty widget gives a null pixmap, so that row only has to get through the
        // call.
        QVERIFY(!button.grab().isNull() || size.isEmpty());
    }

    // Above 99 the badge reads "99+" and is 24 wide, otherwise 20; it keeps
    // its place. MenuButton never shows it; MenuSubButton shows it for any
    // count but 0.
    void showNumber_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<uint>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("visible");

        QTest::newRow("MenuButton 150") << "MenuButton" << 150u << "99+" << 24 << false;
        QTest::newRow("MenuButton 7") << "MenuButton" << 7u << "7" << 20 << false;
        QTest::newRow("MenuButton 99") << "MenuButton" << 99u << "99" << 20 << false;
        QTest::newRow("MenuSubButton 150") << "MenuSubButton" << 150u << "99+" << 24 << true;
        QTest::newRow("MenuSubButton 100") << "MenuSubButton" << 100u << "99+" << 24 << true;
        QTest::newRow("MenuSubButton 7") << "MenuSubButton" << 7u << "7" << 20 << true;
        QTest::newRow("MenuSubButton 0") << "MenuSubButton" << 0u << "0" << 20 << false;
        // As a signed 32-bit int this count would be -1, which is not above 99.
        QTest::newRow("MenuSubButton largest") << "MenuSubButton" << 4294967295u << "99+" << 24 << true;
    }

    void showNumber()
    {
        QFETCH(QString, kind);
        QFETCH(uint, count);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, visible);

        QWidget window;
        QWidget *button = makeButton(kind, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The badge is shown with 7 before the count of the row, so each row has to replace an
        // earlier state: a count of 0 must hide a badge that 7 made visible.
        if (auto *menu = qobject_cast<MenuButton *>(button))
            menu->setNumberPosition(QRect(139, 10, 24, 13));
        else
            qobject_cast<MenuSubButton *>(button)->setNumberPosition(QRect(139, 10, 24, 13));
        ::showNumber(button, 7);
        ::showNumber(button, count);

        QLabel *number = part(button, "number");
        QCOMPARE(number->text(), text);
        // Only the width may differ from the rectangle passed in: 24 was given, yet 7 and 99 leave
        // 20.
        QCOMPARE(number->geometry(), QRect(139, 10, width, 13));
        QCOMPARE(number->alignment(), Qt::AlignCenter);
        QCOMPARE(number->isVisible(), visible);
    }
};

// The .moc file is included at the end because the Q_OBJECT class is declared in a .cpp; without
// it the meta-object code would be missing when linking.
SONGVANE_TEST_MAIN(TestMenuButtons)
#include "tst_menubuttons.moc"
