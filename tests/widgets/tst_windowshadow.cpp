// Shadowed windows on a real X server (SONGVANE_TEST_NEEDS_DISPLAY: Xvfb,
// where no compositing manager runs): the screen's own answer, and what the
// screen shows of each kind of shadowed window over a coloured backdrop.
// Without a compositing manager the window has no margin: it is its opaque
// card, never black at its edges; with one (forced through the seam, as
// Xvfb has none) the window keeps its whole translucent rectangle.
#include "core/InitSkin.h"
#include "settings/UpgradeForce10Dlg.h"
#include "tests/support/ScreenBackdrop.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/DeleteMessageBox.h"
#include "widgets/QuestionDialog.h"
#include "widgets/StdMessageBox.h"
#include "widgets/WindowShadow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <memory>

namespace {
const QColor kBackdrop = kScreenBackdrop;

using Factory = std::function<QWidget *()>;

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

// The screen as the X server shows it, the window's rectangle of it.
QImage screenOf(const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// Pixels in the outer band of `width` pixels of the picture that are black.
int blackInBand(const QImage &picture, int width)
{
    int black = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool inBand = x < width || y < width || x >= picture.width() - width
                                || y >= picture.height() - width;
            if (inBand && isBlack(picture.pixel(x, y)))
                ++black;
        }
    }
    return black;
}
} // namespace

Q_DECLARE_METATYPE(Factory)

class TestWindowShadow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_backdrop;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
        QVERIFY(InitSkin());
        m_backdrop = showScreenBackdrop();
        QVERIFY(QTest::qWaitForWindowExposed(m_backdrop.get()));
    }

    void cleanup() { WindowShadow::setCompositing(WindowShadow::Compositing::AskTheScreen); }

    void cleanupTestCase() { m_backdrop.reset(); }

    // Xvfb runs no compositing manager, and the screen says so.
    void theScreenAnswers()
    {
        QVERIFY(!WindowShadow::isShown());
        WindowShadow::setCompositing(WindowShadow::Compositing::Running);
        QVERIFY(WindowShadow::isShown());
    }

    void marginOnThePlainScreen_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<bool>("compositing");
        const QList<QPair<const char *, Factory>> windows{
            {"question (base dialog, border-image shadow)",
             [] {
                 auto *box = new StdMessageBox(nullptr);
                 box->setMsgText(QStringLiteral("Your file is being matched. Exit now?"));
                 box->setDeleteBtnText(QStringLiteral("Yes"));
                 box->setCancelBtnText(QStringLiteral("Cancel"));
                 return box;
             }},
            {"delete question (drop-shadow effect)",
             [] { return new DeleteMessageBox(QStringLiteral("Delete this file?"), nullptr); }},
            {"yes/no question (drop-shadow effect)", [] { return new QuestionDialog(nullptr); }},
            {"required update offer (painted shadow)", [] { return new UpgradeForce10Dlg(nullptr); }},
        };
        for (const auto &window : windows) {
            QTest::addRow("%s, no compositing manager", window.first) << window.second << false;
            QTest::addRow("%s, compositing manager", window.first) << window.second << true;
        }
    }

    void marginOnThePlainScreen()
    {
        QFETCH(Factory, make);
        QFETCH(bool, compositing);
        if (compositing)
            WindowShadow::setCompositing(WindowShadow::Compositing::Running);
        std::unique_ptr<QWidget> window(make());
        window->move(QGuiApplication::primaryScreen()->availableGeometry().center()
                     - QPoint(window->width() / 2, window->height() / 2));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        if (compositing) {
            // The shadow stays: the whole translucent rectangle is the window.
            QVERIFY(window->mask().isEmpty());
            QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
            return;
        }
        // No margin: an opaque window that is its card, cut by no mask.
        QVERIFY(!window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->mask().isEmpty());
        const int band = 6;
        QImage shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = screenOf(window->geometry()), blackInBand(shown, band) == 0), 20000);
        // The card reaches the window's edges: no backdrop shows inside it.
        for (const QPoint &p : {QPoint(shown.width() / 2, 3), QPoint(3, shown.height() / 2),
                                QPoint(shown.width() - 4, shown.height() / 2),
                                QPoint(shown.width() / 2, shown.height() - 4)})
            QVERIFY2(shown.pixelColor(p) != kBackdrop, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        QVERIFY(!isBlack(shown.pixel(centre)));
    }
};

SONGVANE_TEST_MAIN(TestWindowShadow)
#include "tst_windowshadow.moc"
