// The start page's two cards: clicks on the button or the card's empty area,
// and the card's and the button's glows.
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "workspace/StartProjectionBtn.h"
#include "workspace/StartWd.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using WidgetTestHelpers::send;

namespace {

QGraphicsDropShadowEffect *glowOf(QWidget *widget)
{
    return qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
}

} // namespace

class TestStartWd : public QObject
{
    Q_OBJECT

private:
    StartWd *m_page = nullptr;

    StartProjectionBtn *card(const char *name) const
    {
        return m_page->findChild<StartProjectionBtn *>(QLatin1String(name));
    }
    // A point of the card's empty area, away from its button.
    static QPoint emptyArea() { return QPoint(20, 20); }

private slots:
    void init()
    {
        m_page = new StartWd;
        m_page->resize(1100, 676);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }

    void cleanup() { delete m_page; }

    void cards_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("icon");
        QTest::newRow("match") << "matchBtn" << "Match" << "Auto Match " << ":/image/songvane/startWd/match.png";
        QTest::newRow("search") << "searchBtn" << "Lyrics Search" << "Search "
                                << ":/image/songvane/startWd/search.png";
    }
    void cards()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, buttonText);
        QFETCH(QString, icon);
        StartProjectionBtn *c = card(qPrintable(name));
        QVERIFY(c);
        QCOMPARE(c->size(), QSize(360, 415));
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("titleLab"))->text(), title);
        QVERIFY(!c->findChild<QLabel *>(QStringLiteral("contentLab"))->text().isEmpty());
        QCOMPARE(c->getButton()->text(), buttonText);
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("icoLab"))->styleSheet(),
                 QStringLiteral("border-image:url(%1);").arg(icon));
        QVERIFY(!QPixmap(icon).isNull());
        // The two cards stand 48 pixels apart, centred.
        const QRect match = card("matchBtn")->geometry();
        const QRect search = card("searchBtn")->geometry();
        QCOMPARE(search.left() - match.right() - 1, 48);
        QCOMPARE(match.left() + search.right() + 1, m_page->width());
    }

    // The button and the card's empty area each emit the card's signal once;
    // a right-button release emits nothing.
    void clicks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<int>("mouseButton");
        QTest::addColumn<int>("match");
        QTest::addColumn<int>("search");
        QTest::newRow("match button") << "matchBtn" << true << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("match card") << "matchBtn" << false << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("search button") << "searchBtn" << true << int(Qt::LeftButton) << 0 << 1;
        QTest::newRow("search card") << "searchBtn" << false << int(Qt::LeftButton) << 0 << 1;
        QTest::newRow("right button on the card") << "matchBtn" << false << int(Qt::RightButton) << 0 << 0;
        QTest::newRow("right button on the button") << "searchBtn" << true << int(Qt::RightButton) << 0 << 0;
    }
    void clicks()
    {
        QFETCH(QString, name);
        QFETCH(bool, onButton);
        QFETCH(int, mouseButton);
        QFETCH(int, match);
        QFETCH(int, search);
        QSignalSpy matchSpy(m_page, &StartWd::sMatchClicked);
        QSignalSpy searchSpy(m_page, &StartWd::sSearchClicked);
        StartProjectionBtn *c = card(qPrintable(name));
        const auto button = Qt::MouseButton(mouseButton);
        if (onButton)
            QTest::mouseClick(c->getButton(), button);
        else
            QTest::mouseClick(c->findChild<QWidget *>(QStringLiteral("widget")), button, {}, emptyArea());
        QCOMPARE(matchSpy.count(), match);
        QCOMPARE(searchSpy.count(), search);
    }

    // Entering the card lights it; a press on the button takes that light
    // away and lowers the button's glow, and the leave that follows leaves
    // the card's effect alone.
    void glows()
    {
        StartProjectionBtn *c = card("matchBtn");
        QPushButton *button = c->getButton();
        send(c, QEvent::Enter);
        QGraphicsDropShadowEffect *cardGlow = glowOf(c);
        QVERIFY(cardGlow);
        QCOMPARE(cardGlow->blurRadius(), 25.0);
        QCOMPARE(cardGlow->offset(), QPointF(0, 0));
        QCOMPARE(cardGlow->color(), QColor(83, 170, 255, 64));

        send(button, QEvent::Enter);
        QGraphicsDropShadowEffect *buttonGlow = glowOf(button);
        QVERIFY(buttonGlow);
        QCOMPARE(buttonGlow->offset(), QPointF(0, 3));
        QCOMPARE(buttonGlow->blurRadius(), 12.0);
        QCOMPARE(buttonGlow->color(), QColor(0x1C, 0x8D, 0xFC, 0x80));

        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(!c->graphicsEffect());
        QCOMPARE(buttonGlow->offset(), QPointF(0, 1));
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(buttonGlow->offset(), QPointF(0, 3));

        // The leave after the press only clears the mark: an effect set
        // meanwhile stays.
        auto *other = new QGraphicsDropShadowEffect(c);
        c->setGraphicsEffect(other);
        send(c, QEvent::Leave);
        QCOMPARE(c->graphicsEffect(), other);
        // The next leave removes it.
        send(c, QEvent::Leave);
        QVERIFY(!c->graphicsEffect());

        send(button, QEvent::Leave);
        QVERIFY(!button->graphicsEffect());
    }

    // A leave removes a glow, and hiding a page sends a leave to the widget
    // under the pointer while Qt walks a copy of its children: a glow among
    // the children would be met freed (a crash when the page changed under a
    // lit card, say after a folder dropped on it).
    void glowsAreNoChildren()
    {
        StartProjectionBtn *c = card("matchBtn");
        QPushButton *button = c->getButton();
        send(c, QEvent::Enter);
        send(button, QEvent::Enter);
        QVERIFY(glowOf(c));
        QVERIFY(glowOf(button));
        QVERIFY(!c->children().contains(glowOf(c)));
        QVERIFY(!button->children().contains(glowOf(button)));
        send(button, QEvent::Leave);
        send(c, QEvent::Leave);
    }

    // A click on the card's empty area also drops its light.
    void cardClickDropsLight()
    {
        StartProjectionBtn *c = card("searchBtn");
        send(c, QEvent::Enter);
        QVERIFY(glowOf(c));
        QTest::mouseClick(c->findChild<QWidget *>(QStringLiteral("widget")), Qt::LeftButton, {}, emptyArea());
        QVERIFY(!c->graphicsEffect());
    }
};

SONGVANE_TEST_MAIN(TestStartWd)
#include "tst_startwd.moc"
