/*
 * Drives four combo box classes through one shared set of tests and checks what can be seen from
 * outside: style sheet text, pop-up size, arrow image, wheel behaviour and painted pixels. Most
 * tests take a class name from their data rows, build the box through makeBox, place it in a shown
 * window and then act on it through the QComboBox interface. Where a class hides or adds a method,
 * the test casts back to the concrete type first. Expected sizes are written out as numbers in the
 * data rows, so a change to a widget's metrics has to be matched there.
 */
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/IconDropdown.h"
#include "widgets/StdDropdown.h"
#include "widgets/StdIconDropdown.h"
#include "widgets/StdIconDropdownGray.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QWheelEvent>

using namespace WidgetTestHelpers;

namespace {
// The arrow of a closed box is compared with the first image and that of an open box with the
// second, pixel for pixel.
const QString kDown = QStringLiteral(":/image/std_dropdown.png");
const QString kUp = QStringLiteral(":/image/std_dropup.png");

// A name that matches none of the first three gives a StdIconDropdownGray, so a misspelt kind in a
// data row tests that class instead of failing. Without a parent the caller owns the box and must
// delete it.
QComboBox *makeBox(const QString &kind, QWidget *parent = nullptr)
{
    if (kind == QLatin1String("IconDropdown"))
        return new IconDropdown(parent);
    if (kind == QLatin1String("StdDropdown"))
        return new StdDropdown(parent);
    if (kind == QLatin1String("StdIconDropdown"))
        return new StdIconDropdown(parent);
    return new StdIconDropdownGray(parent);
}

// The class's own setStyleSheet (each hides the widget's).
void applySheet(QComboBox *box, const QString &sheet)
{
    // QWidget::setStyleSheet is not virtual, so a call through the QComboBox pointer would skip
    // the class's own version. Casting to the concrete type first is what brings the composing
    // code into the test.
    if (auto *icon = qobject_cast<IconDropdown *>(box))
        icon->setStyleSheet(sheet);
    else if (auto *std = qobject_cast<StdDropdown *>(box))
        std->setStyleSheet(sheet);
    else if (auto *stdIcon = qobject_cast<StdIconDropdown *>(box))
        stdIcon->setStyleSheet(sheet);
    else
        qobject_cast<StdIconDropdownGray *>(box)->setStyleSheet(sheet);
}

// Labels count from 0 on each call, so a second call on the same box repeats them. The first item
// added to an empty box also becomes the current one, which several tests rely on.
void addItems(QComboBox *box, int count, const QIcon &icon = QIcon())
{
    for (int i = 0; i < count; ++i)
        box->addItem(icon, QStringLiteral("Item %1").arg(i));
}

// The visible image at the right of the closed box.
QImage shownTail(QComboBox *box)
{
    // Later labels overwrite earlier ones, so the result is the pixmap of the last direct child
    // label that is not hidden. isHidden() is used rather than !isVisible() because it does not
    // depend on the window being shown. With no such label the pixmap stays null.
    QPixmap pixmap;
    for (QLabel *label : box->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!label->isHidden())
            pixmap = label->pixmap(Qt::ReturnByValue);
    }
    return WidgetTestHelpers::imageOf(pixmap);
}

// The list's top edge inside its pop-up: its top margin plus its 1-pixel
// border.
int listTopInset(QComboBox *box)
{
    // The viewport's geometry is in the coordinates of the view around it, so its top is the space
    // the view keeps free above the first row.
    return box->view()->viewport()->geometry().top();
}

// The match is exact, alpha included, so a blended or scaled edge pixel does not count. An image
// without pixels gives false.
bool hasPixel(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// A function rather than a constant like the paths above, because a QPixmap may not be created
// before the application object exists.
QIcon redIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Chooses the item two rows below the current one in the open list.
void chooseTwoDown(QComboBox *box)
{
    // The keys go to the view because it handles them while the list is open. Two rows must follow
    // the current one: with three items and row 0 current, the choice ends on row 2.
    QAbstractItemView *view = box->view();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
}
} // namespace

// The drop-downs: the icon drop-down and the three styled ones.
class TestDropdowns : public QObject
{
    Q_OBJECT

    void allKinds()
    {
        // Shared by the _data slots that need nothing but the class name. It stands outside the
        // private slots section, since Qt Test would otherwise run it as a test.
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"IconDropdown", "StdDropdown", "StdIconDropdown", "StdIconDropdownGray"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

private slots:
    // Runs once before the other tests; if it fails, none of them is run.
    void initTestCase() { QVERIFY(InitSkin()); }

    void switchesComboAnimationOff_data() { allKinds(); }
    void switchesComboAnimationOff()
    {
        QFETCH(QString, kind);
        // Both effects are switched on first, so that finding the combo animation off later proves
        // the constructor did it. UI_General has to be on as well, because isEffectEnabled()
        // reports the other effects as off without it. The setting belongs to the whole
        // application, not to one box.
        QApplication::setEffectEnabled(Qt::UI_General, true);
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, true);
        QVERIFY(QApplication::isEffectEnabled(Qt::UI_AnimateCombo));

        // This box has no parent, so the scoped pointer deletes it.
        QScopedPointer<QComboBox> box(makeBox(kind));
        QVERIFY(!QApplication::isEffectEnabled(Qt::UI_AnimateCombo));
        QCOMPARE(box->maxVisibleItems(), 6);
        QWidget *popup = box->view()->window();
        // Masking first leaves unrelated window flags out of the comparison, while the equality
        // still demands that the three named ones are all set.
        QCOMPARE(popup->windowFlags() & (Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
                 Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(box->testAttribute(Qt::WA_TranslucentBackground));
    }

    // Re-applying the current sheet never repeats the default one, also
    // after a caller added rules of its own.
    void reapplyingKeepsTheSheet_data() { allKinds(); }
    void reapplyingKeepsTheSheet()
    {
        QFETCH(QString, kind);
        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        // The size stays fixed for the whole test, so a rule that depends on the box's height
        // cannot make the two sheet texts differ.
        box->setFixedSize(160, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString own = QStringLiteral("QComboBox{color:#123456;}");
        applySheet(box, own);
        const QString composed = box->styleSheet();
        QVERIFY(composed.contains(own));
        QCOMPARE(composed.count(own), 1);
        // The text read back already holds the default rules plus the caller's. Feeding it in
        // again must give the same text; a setter that simply put the default in front would grow
        // it with each call.
        applySheet(box, box->styleSheet());
        applySheet(box, box->styleSheet());
        QCOMPARE(box->styleSheet(), composed);
        // StdIconDropdown adds no default, so its sheet is exactly the caller's text. The other
        // three must come out longer than what was passed in.
        if (kind == QLatin1String("StdIconDropdown"))
            QCOMPARE(composed, own);
        else
            QVERIFY(composed.size() > own.size());

        // Adding items and toggling recompose the same text.
        addItems(box, 3);
        // addItems used indexes 0 to 2, so the text-only item lands at index 3, with 7 as its data
        // and no icon. onToggled is called directly, without opening the list, because only its
        // effect on the sheet matters here.
        if (auto *icon = qobject_cast<IconDropdown *>(box)) {
            icon->addItem(QStringLiteral("text only"), 7);
            icon->onToggled(true);
            QCOMPARE(icon->itemData(3).toInt(), 7);
            QVERIFY(icon->itemIcon(3).isNull());
        }
        if (auto *std = qobject_cast<StdDropdown *>(box)) {
            std->addItem(QStringLiteral("text only"), 7);
            std->onToggled(true);
            QCOMPARE(std->itemData(3).toInt(), 7);
        }
        QCOMPARE(box->styleSheet(), composed);
    }

    // A form styling the box through the class keeps the default in front.
    void callerSheetFollowsDefault()
    {
        IconDropdown box;
        // The variable has the concrete type, so this reaches the class's own setter without
        // applySheet.
        box.setStyleSheet(QStringLiteral("IconDropdown{color:#123456;}"));
        QVERIFY(box.styleSheet().startsWith(QStringLiteral("IconDropdown{background:#FFF;")));
        QVERIFY(box.styleSheet().endsWith(QStringLiteral("IconDropdown{color:#123456;}")));
        // The box is never shown, so the sheet has to be applied to the palette by hand. Both
        // rules use the same selector, and the later one wins, which is why the caller's colour
        // must come after the default.
        box.ensurePolished();
        QCOMPARE(box.palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
    }

    // The list's top margin is a fifth of the box's height.
    void listTopMargin_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("margin");

        QTest::newRow("IconDropdown 30") << "IconDropdown" << 30 << 6;
        QTest::newRow("IconDropdown 40") << "IconDropdown" << 40 << 8;
        QTest::newRow("StdDropdown 30") << "StdDropdown" << 30 << 6;
        QTest::newRow("StdDropdown 40") << "StdDropdown" << 40 << 8;
        QTest::newRow("StdIconDropdownGray 30") << "StdIconDropdownGray" << 30 << 6;
        // A height that does not divide evenly: 42 / 5 is 8.4 and the margin is the whole number
        // 8.
        QTest::newRow("StdIconDropdownGray 42") << "StdIconDropdownGray" << 42 << 8;
    }

    void listTopMargin()
    {
        QFETCH(QString, kind);
        QFETCH(int, height);
        QFETCH(int, margin);

        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        // Items are added before the size is set and the window shown, so the margin has to follow
        // the later height. For a 30-pixel box the inset is 6 + 1 = 7.
        addItems(box, 3);
        box->setFixedSize(160, height);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(listTopInset(box), margin + 1);
    }

    // The pop-up is at least as high as min(items, 8) rows; six rows show at
    // a time.
    void popupMinimumHeight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("minimum");

        // At a box height of 30 the minimum is a fixed part plus a row height for up to eight
        // rows. IconDropdown has 10 + 28 per row: 10 + 3 * 28 = 94 and, with 20 items cut to 8, 10
        // + 8 * 28 = 234. StdIconDropdown has 28 + 28 per row, giving 112 and 252.
        // StdIconDropdownGray has 16 + 29 per row, giving 103 and 248.
        QTest::newRow("IconDropdown 3") << "IconDropdown" << 3 << 94;
        QTest::newRow("IconDropdown 20") << "IconDropdown" << 20 << 234;
        QTest::newRow("StdIconDropdown 3") << "StdIconDropdown" << 3 << 112;
        QTest::newRow("StdIconDropdown 20") << "StdIconDropdown" << 20 << 252;
        QTest::newRow("StdIconDropdownGray 3") << "StdIconDropdownGray" << 3 << 103;
        QTest::newRow("StdIconDropdownGray 20") << "StdIconDropdownGray" << 20 << 248;
        // Without items only the fixed part is left.
        QTest::newRow("IconDropdown empty") << "IconDropdown" << 0 << 10;
        QTest::newRow("StdIconDropdown empty") << "StdIconDropdown" << 0 << 28;
    }

    void popupMinimumHeight()
    {
        QFETCH(QString, kind);
        QFETCH(int, items);
        QFETCH(int, minimum);

        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        // StdIconDropdown has no look of its own; its owners style it.
        if (kind == QLatin1String("StdIconDropdown"))
            applySheet(box, QStringLiteral("StdIconDropdown{background:#FFF;}"));
        addItems(box, items);
        box->setFixedSize(160, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QWidget *popup = box->view()->window();
        // Read before showPopup(), so the minimum must already be right once the box has its items
        // and is on screen.
        QCOMPARE(popup->minimumHeight(), minimum);
        QCOMPARE(box->maxVisibleItems(), 6);
        box->showPopup();
        // An empty list does not open.
        QCOMPARE(popup->isVisible(), items > 0);
        QVERIFY(popup->height() >= minimum);
        box->hidePopup();
        QVERIFY(!popup->isVisible());
    }

    // Items filled in or taken out after the box is shown: the pop-up still
    // fits the rows it has.
    void popupFollowsItemsAddedLater_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("three");
        QTest::addColumn<int>("twenty");

        // The same heights as in popupMinimumHeight_data for 3 and 20 items; a change to the
        // metrics has to be made in both tables.
        QTest::newRow("IconDropdown") << "IconDropdown" << 94 << 234;
        QTest::newRow("StdIconDropdown") << "StdIconDropdown" << 112 << 252;
        QTest::newRow("StdIconDropdownGray") << "StdIconDropdownGray" << 103 << 248;
    }

    void popupFollowsItemsAddedLater()
    {
        QFETCH(QString, kind);
        QFETCH(int, three);
        QFETCH(int, twenty);

        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        // The box is still empty when it is shown, so a height worked out once at that moment
        // would be too small for the 20 rows that follow.
        box->setFixedSize(160, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *popup = box->view()->window();

        addItems(box, 20);
        box->showPopup();
        QCOMPARE(popup->minimumHeight(), twenty);
        QVERIFY(popup->height() >= twenty);
        box->hidePopup();

        // Rows are taken off the end until three are left. The minimum has to shrink too, for
        // IconDropdown from 234 to 94, or the open list would show empty space under the last row.
        while (box->count() > 3)
            box->removeItem(box->count() - 1);
        box->showPopup();
        QCOMPARE(popup->minimumHeight(), three);
        box->hidePopup();
    }

    // A 30-pixel StdDropdown: 9-pixel arrow area, 25-pixel rows, 18-pixel
    // font, 15-pixel left padding; all of it scales with the height.
    void stdDropdownScales_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("padding");

        // Row height, font and padding keep their ratio to the box height: at 40 they are 25 * 40
        // / 30 = 33, 18 * 40 / 30 = 24 and 15 * 40 / 30 = 20. The arrow area does not: a plain
        // ratio would give 12, but 14 is expected.
        QTest::newRow("30") << 30 << 9 << 25 << 18 << 15;
        QTest::newRow("40") << 40 << 14 << 33 << 24 << 20;
        // The minus sign is a mark for the test body: show the box at another height first, then
        // bring it to 30. The results must equal those of the plain 30 row, so nothing may be left
        // over from the larger size.
        QTest::newRow("back to 30") << -30 << 9 << 25 << 18 << 15;
    }

    void stdDropdownScales()
    {
        QFETCH(int, height);
        QFETCH(int, arrow);
        QFETCH(int, row);
        QFETCH(int, font);
        QFETCH(int, padding);

        QWidget window;
        auto *box = new StdDropdown(&window);
        // One item is needed, since sizeHintForRow(0) returns -1 for an empty list.
        box->addItem(QStringLiteral("MP4"), 1);
        if (height < 0) {
            box->setFixedSize(160, 44);
            height = -height;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set after the window is on screen, so the box gets a real resize event and has to
        // rescale itself.
        box->setFixedSize(160, height);

        QStyleOptionComboBox option;
        // The style works out the arrow and text areas from the box's rectangle and the
        // sub-controls listed in the option, so both must be filled in before subControlRect() is
        // asked.
        option.initFrom(box);
        option.subControls = QStyle::SC_All;
        const QRect arrowArea = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        QCOMPARE(arrowArea.height(), arrow);
        QCOMPARE(box->view()->sizeHintForRow(0), row);
        QCOMPARE(box->font().pixelSize(), font);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QCOMPARE(field.left(), padding);
        QCOMPARE(box->itemData(0).toInt(), 1);

        const QString sheet = box->styleSheet();
        // The pointer has the concrete type, so this is the class's own setter. The sheet is
        // compared after the scaling, so size-dependent rules must not be doubled either.
        box->setStyleSheet(box->styleSheet());
        QCOMPARE(box->styleSheet(), sheet);
    }

    // Arrow images: the grey and the icon drop-down point up from the press
    // that opens the list until a choice or a click outside closes it;
    // StdIconDropdown keeps the tail image its owner gave it.
    void arrowFollowsTheList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("outsideClick");

        QTest::newRow("IconDropdown choice") << "IconDropdown" << false;
        QTest::newRow("IconDropdown outside") << "IconDropdown" << true;
        QTest::newRow("StdIconDropdownGray choice") << "StdIconDropdownGray" << false;
        QTest::newRow("StdIconDropdownGray outside") << "StdIconDropdownGray" << true;
        // StdDropdown is held to the same down and up images as the icon and grey drop-downs, here
        // for a choice from the list.
        QTest::newRow("StdDropdown choice") << "StdDropdown" << false;
        QTest::newRow("StdIconDropdown choice") << "StdIconDropdown" << false;
    }

    void arrowFollowsTheList()
    {
        QFETCH(QString, kind);
        QFETCH(bool, outsideClick);

        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        addItems(box, 3);
        box->setFixedSize(160, 30);
        // For a tail set by the owner, the expected open and closed images are the same, so every
        // arrow check below then demands that the picture never changes. Magenta makes it differ
        // from the stock arrows.
        const bool ownTail = kind == QLatin1String("StdIconDropdown");
        QPixmap tail(20, 20);
        tail.fill(Qt::magenta);
        if (ownTail)
            qobject_cast<StdIconDropdown *>(box)->setTailIcon(tail);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage closed = ownTail ? WidgetTestHelpers::imageOf(tail) : resourceImage(kDown);
        const QImage open = ownTail ? closed : resourceImage(kUp);
        QCOMPARE(shownTail(box), closed);

        // The middle of the 160 by 30 box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(80, 15));
        QWidget *popup = box->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(shownTail(box), open);

        if (outsideClick) {
            // An open pop-up receives mouse presses made outside it, with positions beyond its own
            // rectangle. Sending a negative position straight to the pop-up imitates that, and the
            // current item must stay at 0.
            QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-50, -50));
            QCOMPARE(box->currentIndex(), 0);
        } else {
            chooseTwoDown(box);
            QCOMPARE(box->currentIndex(), 2);
        }
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(shownTail(box), closed);

        // Opens again with the next click.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(80, 15));
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(shownTail(box), open);
        // Closing from code, without a key or a click, must turn the arrow back as well.
        box->hidePopup();
        QCOMPARE(shownTail(box), closed);
    }

    // Only StdDropdown lets the wheel change the selection.
    void wheel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("changes");

        QTest::newRow("IconDropdown") << "IconDropdown" << false;
        QTest::newRow("StdIconDropdown") << "StdIconDropdown" << false;
        QTest::newRow("StdIconDropdownGray") << "StdIconDropdownGray" << false;
        QTest::newRow("StdDropdown") << "StdDropdown" << true;
    }

    void wheel()
    {
        QFETCH(QString, kind);
        QFETCH(bool, changes);

        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        addItems(box, 5);
        // The middle one of five items, so there is room to move both ways.
        box->setCurrentIndex(2);
        box->setFixedSize(160, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // One notch down and two up. For StdDropdown the index goes 2, 3, 2, 1 and so ends away
        // from 2; with only one notch up it would be back at the start and look unchanged.
        for (int delta : {-120, 120, 120}) {
            QWheelEvent event(QPointF(80, 15), box->mapToGlobal(QPoint(80, 15)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent() returns after the box has handled the event, so no waiting is needed
            // before the index is checked.
            QApplication::sendEvent(box, &event);
        }
        QCOMPARE(box->currentIndex() != 2, changes);
    }

    // The closed box shows the current text but never the item's icon,
    // except StdDropdown, which paints like a plain combo box.
    void closedBoxWithoutItemIcon_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("iconShown");

        QTest::newRow("IconDropdown") << "IconDropdown" << false;
        QTest::newRow("StdIconDropdown") << "StdIconDropdown" << false;
        QTest::newRow("StdIconDropdownGray") << "StdIconDropdownGray" << false;
        QTest::newRow("StdDropdown") << "StdDropdown" << true;
    }

    void closedBoxWithoutItemIcon()
    {
        QFETCH(QString, kind);
        QFETCH(bool, iconShown);

        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        // The first item becomes current, so its red icon is what a plain combo box would paint
        // while closed. The list stays closed, so red cannot come from its rows.
        addItems(box, 2, redIcon());
        box->setFixedSize(200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(hasPixel(box->grab().toImage(), QColor(Qt::red)), iconShown);
    }

    // The leading icon label shows what setIcon gives.
    void leadingIcon_data() { allKinds(); }
    void leadingIcon()
    {
        QFETCH(QString, kind);
        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        box->setFixedSize(200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The box has no items, and this confirms there is no red yet, so red found later can only
        // come from the pixmap passed to setIcon.
        QVERIFY(!hasPixel(box->grab().toImage(), QColor(Qt::red)));

        const QPixmap icon = redIcon().pixmap(16, 16);
        if (auto *a = qobject_cast<IconDropdown *>(box))
            a->setIcon(icon);
        else if (auto *b = qobject_cast<StdDropdown *>(box))
            b->setIcon(icon);
        else if (auto *c = qobject_cast<StdIconDropdown *>(box))
            c->setIcon(icon);
        else
            qobject_cast<StdIconDropdownGray *>(box)->setIcon(icon);
        QTRY_VERIFY(hasPixel(box->grab().toImage(), QColor(Qt::red)));
    }

    // Empty boxes, boxes without size and popping up an empty list.
    void degenerateBoxes_data() { allKinds(); }
    void degenerateBoxes()
    {
        QFETCH(QString, kind);
        QWidget window;
        QComboBox *box = makeBox(kind, &window);
        // Everything derived from the height works with zero here. The steps up to the next resize
        // check little more than that opening, closing and clicking an empty box of no size do not
        // crash.
        box->setFixedSize(0, 0);
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->showPopup();
        box->hidePopup();
        QTest::mouseClick(box, Qt::LeftButton);
        box->hidePopup();
        // Tiny heights at which a fifth of the box is 0 and then 1. The single item added
        // afterwards lets the list really open at such a size.
        box->setFixedSize(1, 1);
        box->setFixedSize(5, 5);
        addItems(box, 1);
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->count(), 1);
        QVERIFY(!box->view()->window()->isVisible());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class; without it the test does not link.
SONGVANE_TEST_MAIN(TestDropdowns)
#include "tst_dropdowns.moc"
