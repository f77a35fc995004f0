// Where DialogPlacement keeps a window that loses its shadow margin when it
// is first shown (no compositing manager, WindowShadow): the window is placed
// again for the size it is left with, so that what stays of it (its card, or
// the whole window where the card cannot be cut out) is where the placement
// puts it, whether its size is fixed or not.
#include "tests/support/TestEnvironment.h"
#include "widgets/DialogPlacement.h"
#include "widgets/WindowShadow.h"

#include <QDialog>
#include <QPainter>
#include <QTest>

namespace {
// The window's rectangle and its card inside it, with a margin of a
// different width on each side.
const QSize kWindowSize(300, 200);
const QRect kCard(30, 20, 200, 140);
// What the window is kept over.
const QRect kArea(100, 100, 800, 600);

// A window whose card is a child widget (a background picture laid on a
// widget, as the update dialogs have it), or one the window paints itself
// at its own coordinates: that one is left with its margin.
class CardWindow : public QDialog
{
public:
    explicit CardWindow(bool paintsCard)
        : m_paintsCard(paintsCard)
    {
        if (!paintsCard) {
            auto *card = new QWidget(this);
            card->setGeometry(kCard);
            card->setAutoFillBackground(true);
            QPalette palette = card->palette();
            palette.setColor(QPalette::Window, Qt::white);
            card->setPalette(palette);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_paintsCard)
            QPainter(this).fillRect(kCard, Qt::white);
    }

private:
    bool m_paintsCard;
};
} // namespace

class TestDialogPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init() { WindowShadow::setCompositing(WindowShadow::Compositing::NotRunning); }
    void cleanup() { WindowShadow::setCompositing(WindowShadow::Compositing::AskTheScreen); }

    void keptPlaceOnceTheMarginGoes_data()
    {
        QTest::addColumn<bool>("paintsCard");
        QTest::addColumn<bool>("fixedSize");
        QTest::addColumn<QSize>("shownSize");
        QTest::newRow("card a child, fixed size") << false << true << kCard.size();
        QTest::newRow("card a child, resizable") << false << false << kCard.size();
        QTest::newRow("card painted by the window, fixed size") << true << true << kWindowSize;
        QTest::newRow("card painted by the window, resizable") << true << false << kWindowSize;
    }

    void keptPlaceOnceTheMarginGoes()
    {
        QFETCH(bool, paintsCard);
        QFETCH(bool, fixedSize);
        QFETCH(QSize, shownSize);
        CardWindow window(paintsCard);
        window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
        if (fixedSize)
            window.setFixedSize(kWindowSize);
        else
            window.resize(kWindowSize);
        QVERIFY(!WindowShadow::prepare(&window));
        keepOverArea(&window, [] { return kArea; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QRect expected(QPoint(), shownSize);
        expected.moveCenter(kArea.center());
        QCOMPARE(window.geometry(), expected);
        QVERIFY(isKeptPlaced(&window));
        // A fixed size stays fixed, at the size the window was left with.
        QCOMPARE(window.minimumSize() == window.maximumSize(), fixedSize);
    }
};

SONGVANE_TEST_MAIN(TestDialogPlacement)
#include "tst_dialogplacement.moc"
