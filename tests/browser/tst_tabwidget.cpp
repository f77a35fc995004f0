// The site browser's tab strip without a web engine: which tab becomes
// current when tabs are added, clicked and closed, the order of the signals
// of a closed last tab, the layout of the tab buttons and the add button,
// the titles and the click that ends outside the pressed tab.
#include "browser/TabHeadBtnContainerWd.h"
#include "browser/TabHeaderBtnWd.h"
#include "browser/TabWidget.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

namespace {

QPushButton *closeButton(TabHeaderBtnWd *btn)
{
    return btn->findChild<QPushButton *>(QStringLiteral("tabCloseBtn"));
}

QLabel *label(QWidget *btn, const char *name)
{
    return btn->findChild<QLabel *>(QLatin1String(name));
}

// A language in which "All Sites" of the tab buttons is long.
class LongAllSites : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) == QLatin1String("TabHeaderBtnWd") && QLatin1String(sourceText) == QLatin1String("All Sites"))
            return QStringLiteral("Toutes les sites de la liste complète");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// A strip with `n` tabs of plain content widgets named "0", "1", ...
struct Strip
{
    TabWidget tabs{nullptr};
    QList<QPointer<QWidget>> widgets;

    explicit Strip(int n, int width = 662)
    {
        tabs.resize(width, 510);
        tabs.show();
        for (int i = 0; i < n; ++i) {
            auto *wd = new QWidget;
            wd->setObjectName(QString::number(i));
            widgets << wd;
            tabs.addNewTab(QStringLiteral("tab %1").arg(i), wd);
        }
    }
    TabHeadBtnContainerWd *head() const { return tabs.headContainer(); }
    TabHeaderBtnWd *btn(int i) const { return head()->getHeaderBtn(i); }
    // The names of the content widgets in tab order.
    QStringList order() const
    {
        QStringList names;
        for (int i = 0; i < tabs.count(); ++i)
            names << tabs.getTabWidget(i)->objectName();
        return names;
    }
    QString current() const { return tabs.currentWidget() ? tabs.currentWidget()->objectName() : QString(); }
    // Only the current content widget is visible.
    bool onlyCurrentVisible() const
    {
        for (int i = 0; i < tabs.count(); ++i) {
            if (tabs.getTabWidget(i)->isVisible() != (tabs.getTabWidget(i) == tabs.currentWidget()))
                return false;
        }
        return true;
    }
};

} // namespace

class TestTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void addingMakesTheNewTabCurrent()
    {
        Strip strip(0);
        QCOMPARE(strip.head()->currentIndex(), -1);
        QVERIFY(!strip.tabs.currentWidget());
        QSignalSpy changed(&strip.tabs, &TabWidget::currentWidgetChanged);
        strip.tabs.addNewTab(nullptr);
        QCOMPARE(strip.tabs.count(), 0);
        QCOMPARE(changed.count(), 0);

        auto *first = new QWidget;
        first->setObjectName(QStringLiteral("first"));
        strip.tabs.addNewTab(first);
        auto *second = new QWidget;
        second->setObjectName(QStringLiteral("second"));
        strip.tabs.addNewTab(QStringLiteral("two"), second);
        QCOMPARE(second->parentWidget(), &strip.tabs);
        QCOMPARE(strip.current(), QStringLiteral("second"));
        QCOMPARE(strip.head()->currentIndex(), 1);
        QVERIFY(strip.onlyCurrentVisible());
        QCOMPARE(second->geometry(), QRect(0, 38, 662, 510 - 38));
        QCOMPARE(changed.last().at(0).toInt(), 1);

        strip.tabs.resize(800, 600);
        QCOMPARE(strip.head()->width(), 800);
        QCOMPARE(first->geometry(), QRect(0, 38, 800, 600 - 38));

        // Titles and icons by widget; an unknown widget changes nothing.
        strip.tabs.setTabTitle(first, QStringLiteral("one"));
        QCOMPARE(strip.btn(0)->title(), QStringLiteral("one"));
        QWidget stranger;
        strip.tabs.setTabTitle(&stranger, QStringLiteral("x"));
        QCOMPARE(strip.btn(0)->title(), QStringLiteral("one"));
        QCOMPARE(strip.btn(1)->title(), QStringLiteral("two"));

        strip.tabs.setCurrentTabWd(first);
        QCOMPARE(strip.current(), QStringLiteral("first"));
        QCOMPARE(strip.head()->currentIndex(), 0);
        QVERIFY(strip.onlyCurrentVisible());
        strip.tabs.setCurrentTab(5);
        QVERIFY(!first->isVisible() && !second->isVisible());
        QCOMPARE(strip.head()->currentIndex(), 0);

        QSignalSpy newTab(&strip.tabs, &TabWidget::newTab);
        QTest::mouseClick(strip.head()->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
        QCOMPARE(newTab.count(), 1);
    }

    // Closing a tab with its close button: which tab is current afterwards,
    // and which widgets remain in which order.
    void closingPicksTheCurrentTab_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QString>("currentAfter");
        QTest::addColumn<QStringList>("orderAfter");
        QTest::newRow("current last tab: the one before") << 3 << 3 << "2" << QStringList{"0", "1", "2"};
        QTest::newRow("tab before the current: the one sliding in") << 2 << 0 << "3" << QStringList{"1", "2", "3"};
        QTest::newRow("current middle tab: the one sliding in") << 1 << 1 << "2" << QStringList{"0", "2", "3"};
        QTest::newRow("tab after the current: no change") << 1 << 3 << "1" << QStringList{"0", "1", "2"};
    }

    void closingPicksTheCurrentTab()
    {
        QFETCH(int, current);
        QFETCH(int, closed);
        QFETCH(QString, currentAfter);
        QFETCH(QStringList, orderAfter);

        Strip strip(4);
        QTest::mouseClick(strip.btn(current), Qt::LeftButton);
        QCOMPARE(strip.current(), QString::number(current));

        QSignalSpy closedWd(&strip.tabs, &TabWidget::tabWdClosed);
        QPointer<TabHeaderBtnWd> btn = strip.btn(closed);
        QTest::mouseClick(closeButton(btn), Qt::LeftButton);
        QVERIFY(btn->isHidden());

        QCOMPARE(closedWd.count(), 1);
        QCOMPARE(closedWd.first().at(0).value<QWidget *>()->objectName(), QString::number(closed));
        QCOMPARE(strip.order(), orderAfter);
        QCOMPARE(strip.current(), currentAfter);
        QCOMPARE(strip.head()->currentIndex(), strip.tabs.getTabWidgetIndex(strip.tabs.currentWidget()));
        QCOMPARE(strip.head()->count(), 3);
        QVERIFY(strip.onlyCurrentVisible());
        // The closed widget is the owner's now: taken out, not deleted.
        QVERIFY(strip.widgets.at(closed));

        // The button goes 200 ms later, by a timer of the strip.
        QTimer *timer = strip.head()->findChild<QTimer *>(QStringLiteral("tabBtnDeleteTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 200);
        QVERIFY(btn);
        timer->start(0);
        QTRY_VERIFY(!btn);
    }

    void closingTheOnlyTabEmptiesTheStrip()
    {
        Strip strip(1);
        QStringList events;
        connect(&strip.tabs, &TabWidget::tabWidgetIsEmpty, this, [&] { events << QStringLiteral("empty"); });
        connect(&strip.tabs, &TabWidget::tabWdClosed, this,
                [&](QWidget *wd) { events << QStringLiteral("closed ") + wd->objectName(); });
        QSignalSpy changed(strip.head(), &TabHeadBtnContainerWd::currentIndexChanged);

        QTest::mouseClick(closeButton(strip.btn(0)), Qt::LeftButton);
        QCOMPARE(events, (QStringList{"empty", "closed 0"}));
        QCOMPARE(strip.head()->currentIndex(), -1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!strip.tabs.currentWidget());
        QCOMPARE(strip.head()->findChild<QPushButton *>(QStringLiteral("addButton"))->x(), 20);

        // Out of range: nothing.
        QCOMPARE(strip.head()->removeTab(0), -1);
        strip.tabs.removeTab(0);
        QCOMPARE(events.size(), 2);
    }

    // In a 400-pixel strip the tabs are 125 pixels wide until they no
    // longer fit; then they share width - 38 and the add button sits there.
    void tabsAreLaidOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("tabWidth");
        QTest::addColumn<int>("addX");
        QTest::newRow("400, two fit") << 400 << 2 << 125 << 268;
        QTest::newRow("400, three: squeezed") << 400 << 3 << 362 / 3 << 362;
        QTest::newRow("400, seven: truncated share") << 400 << 7 << 362 / 7 << 362;
        QTest::newRow("663, five fit exactly") << 663 << 5 << 125 << 8 + 5 * 124 + 1 + 12 - 1;
        QTest::newRow("700, six") << 700 << 6 << 662 / 6 << 662;
    }

    void tabsAreLaidOut()
    {
        QFETCH(int, width);
        QFETCH(int, tabs);
        QFETCH(int, tabWidth);
        QFETCH(int, addX);

        Strip strip(tabs, width);
        for (int i = 0; i < tabs; ++i) {
            const QRect rect = strip.btn(i)->geometry();
            QCOMPARE(rect.width(), tabWidth);
            QCOMPARE(rect.top(), 2);
            QCOMPARE(rect.bottom(), 37);
            // Each tab starts on the previous tab's last column.
            QCOMPARE(rect.left(), i == 0 ? 8 : strip.btn(i - 1)->geometry().right());
        }
        auto *add = strip.head()->findChild<QPushButton *>(QStringLiteral("addButton"));
        QCOMPARE(add->x(), addX);
        QCOMPARE(add->y(), 9);
    }

    void twoTabsInA400PixelStrip()
    {
        Strip strip(2, 400);
        QCOMPARE(strip.btn(0)->geometry(), QRect(8, 2, 125, 36));
        QCOMPARE(strip.btn(1)->geometry(), QRect(132, 2, 125, 36));
        QCOMPARE(strip.head()->findChild<QPushButton *>(QStringLiteral("addButton"))->x(), 268);
    }

    // The close button ends 6 pixels before the tab's right edge; the icon
    // goes once the close button starts left of x = 22.
    void iconGoesWhenTheTabIsSqueezed()
    {
        Strip strip(1);
        TabHeaderBtnWd *btn = strip.btn(0);
        QLabel *icon = label(btn, "tabIconLab");
        QLabel *title = label(btn, "tabtitleLab");
        QPushButton *close = closeButton(btn);
        QVERIFY(!icon->isHidden());
        QCOMPARE(close->geometry().right(), btn->width() - 6);
        QCOMPARE(title->geometry().right(), close->x() - 1);

        btn->resize(47, 36);
        QCOMPARE(close->x(), 22);
        QVERIFY(!icon->isHidden());
        btn->resize(46, 36);
        QCOMPARE(close->x(), 21);
        QVERIFY(icon->isHidden());
        QCOMPARE(close->size(), QSize(20, 20));
        QCOMPARE(close->y(), 8);

        // Squeezed by the strip itself.
        Strip many(30, 400);
        QVERIFY(label(many.btn(0), "tabIconLab")->isHidden());
    }

    void titles()
    {
        LongAllSites language;
        QCoreApplication::installTranslator(&language);
        Strip strip(1);
        TabHeaderBtnWd *btn = strip.btn(0);
        QLabel *title = label(btn, "tabtitleLab");

        btn->setTitle(QStringLiteral("Title"));
        QCOMPARE(title->text(), QStringLiteral("All Sites"));
        QCOMPARE(btn->title(), QStringLiteral("All Sites"));

        btn->setTitle(QString());
        const QString translated = QStringLiteral("Toutes les sites de la liste complète");
        const QString elided = QFontMetrics(title->font()).elidedText(translated, Qt::ElideRight, 78);
        QCOMPARE(title->text(), elided);
        QVERIFY(title->text() != translated);
        QVERIFY(btn->toolTip().contains(translated));

        // A page title is text: shown as it is, escaped in the tool tip.
        btn->setTitle(QStringLiteral("<b>A & B</b>"));
        QCOMPARE(title->text(), QStringLiteral("<b>A & B</b>"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QVERIFY(btn->toolTip().contains(QStringLiteral("&lt;b&gt;A &amp; B&lt;/b&gt;")));
        QVERIFY(closeButton(btn)->toolTip().contains(QStringLiteral(">Close<")));

        // A language change shows the stored title again.
        btn->setTitle(QString());
        QCoreApplication::removeTranslator(&language);
        QTRY_COMPARE(title->text(), QStringLiteral("All Sites"));
    }

    // Press on a tab, move off, release elsewhere: still a click; the tab
    // becomes current. Hover follows the mouse.
    void pressMoveOffAndReleaseClicks()
    {
        Strip strip(3, 600);
        QSignalSpy clicked(strip.btn(0), &TabHeaderBtnWd::clicked);
        // Through the window, which sends the release to the pressed widget.
        QWindow *window = strip.tabs.windowHandle();
        QVERIFY(window);
        const QPoint onTab = strip.btn(0)->mapTo(&strip.tabs, QPoint(30, 15));
        QTest::mousePress(window, Qt::LeftButton, {}, onTab);
        QTest::mouseMove(window, QPoint(580, 200));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(580, 200));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(strip.current(), QStringLiteral("0"));
        QCOMPARE(strip.head()->currentIndex(), 0);

        // A right-button press is no click.
        const QPoint onSecond = strip.btn(1)->mapTo(&strip.tabs, QPoint(30, 15));
        QTest::mousePress(window, Qt::RightButton, {}, onSecond);
        QTest::mouseRelease(window, Qt::RightButton, {}, onSecond);
        QCOMPARE(strip.current(), QStringLiteral("0"));

        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(strip.btn(2), &enter);
        QCOMPARE(strip.head()->hoverIndex(), 2);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(strip.btn(2), &leave);
        QCOMPARE(strip.head()->hoverIndex(), -1);
    }

    // The bar, a separator at every tab's right edge, the current tab in
    // white reaching the strip's bottom row beyond its own edges.
    void paintsTheStrip()
    {
        Strip strip(2, 400);
        QTest::mouseClick(strip.btn(0), Qt::LeftButton);
        const QImage image = strip.head()->grab().toImage();
        const int bar = QColor(QStringLiteral("#eaeaec")).lightness();
        QCOMPARE(QColor(image.pixel(300, 20)), QColor(QStringLiteral("#eaeaec")));
        // The current tab is white (right of its title), and so is its
        // flare beyond its edge.
        QCOMPARE(QColor(image.pixel(95, 20)), QColor(Qt::white));
        QVERIFY(QColor(image.pixel(135, 37)).lightness() > bar);
        // The other tab's separator is darker than the bar.
        QVERIFY(qMin(QColor(image.pixel(255, 20)).lightness(), QColor(image.pixel(256, 20)).lightness()) < bar);
        QCOMPARE(QColor(image.pixel(256, 4)), QColor(QStringLiteral("#eaeaec")));
    }
};

SONGVANE_TEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"
