// The download-complete toast and the download warning bar: the toast's
// link to the downloaded list, its self-closing, its place and form; the
// bar's height per language and width, and its close button.
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "mainwindow/MainMidWidget.h"
#include "mainwindow/MainWindow.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/DownloadCompleteTips.h"
#include "widgets/DownloadWarningWd.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The toast deletes itself, so callers get a guarded pointer that turns null when that happens.
// Deletion on close is deferred to the event loop, which is why the tests wait with QTRY_VERIFY
// instead of checking once.
QPointer<DownloadCompleteTips> showToast()
{
    // As the middle area shows it: parentless, freed when it closes.
    auto *toast = new DownloadCompleteTips;
    toast->setAttribute(Qt::WA_DeleteOnClose);
    toast->show();
    return toast;
}

QPushButton *checkLink(QWidget *toast)
{
    return toast->findChild<QPushButton *>(QStringLiteral("downloadcompletetips_checkBtn"));
}

QLabel *warningLabel(QWidget *bar)
{
    return bar->findChild<QLabel *>(QStringLiteral("label"));
}

} // namespace

class TestDownloadNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // The language is set on a shared instance, so a test that switches it would change the texts
    // and heights expected by the next one.
    void cleanup() { LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("en")); }

    void checkBringsUpTheDownloadedList_data()
    {
        QTest::addColumn<QString>("windowState");
        QTest::addColumn<bool>("withMiddleArea");
        QTest::newRow("minimised") << "minimised" << true;
        // This state matches neither branch in the test, so the main window is simply never shown.
        QTest::newRow("hidden in the tray") << "hidden" << true;
        QTest::newRow("shown") << "shown" << true;
        QTest::newRow("no middle area") << "minimised" << false;
    }

    void checkBringsUpTheDownloadedList()
    {
        QFETCH(QString, windowState);
        QFETCH(bool, withMiddleArea);
        MainWindow window;
        // Declared after the window and therefore destroyed first. The middle area leaves its
        // parent's child list as it goes, so the window does not delete it a second time.
        std::unique_ptr<MainMidWidget> middle(withMiddleArea ? new MainMidWidget(&window) : nullptr);
        if (windowState == QLatin1String("minimised"))
            window.showMinimized();
        else if (windowState == QLatin1String("shown"))
            window.show();
        QCOMPARE(window.isMinimized(), windowState == QLatin1String("minimised"));

        QPointer<DownloadCompleteTips> toast = showToast();
        checkLink(toast)->click();
        // Still reachable through the pointer: closing hides the toast at once, while its deletion
        // waits for the event loop.
        QVERIFY(!toast->isVisible());   // closed at once
        QTRY_VERIFY(!toast);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        if (middle) {
            QCOMPARE(middle->currentPageId(), 0x1000);
            // The history must hold this page alone, so the link may not pass through another page
            // or add the same one twice.
            QCOMPARE(middle->pageHistory(), QVector<int>{0x1000});
        }
    }

    void checkWithoutMainWindow()
    {
        QVERIFY(!g_mainWindow);
        // Without a parent or a main window the middle area must still react to the link, so the
        // page change does not depend on the window.
        MainMidWidget middle;
        QPointer<DownloadCompleteTips> toast = showToast();
        checkLink(toast)->click();
        QTRY_VERIFY(!toast);
        QCOMPARE(middle.currentPageId(), 0x1000);
    }

    void closesItselfAfterFiveSeconds_data()
    {
        QTest::addColumn<bool>("windowInTray");
        QTest::newRow("window shown") << false;
        QTest::newRow("window in the tray") << true;
    }

    void closesItselfAfterFiveSeconds()
    {
        QFETCH(bool, windowInTray);
        MainWindow window;
        if (!windowInTray)
            window.show();
        QPointer<DownloadCompleteTips> toast = showToast();
        auto *timer = toast->findChild<QTimer *>(QStringLiteral("closeTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        // Checked before the restart below, because start(0) replaces the interval.
        QCOMPARE(timer->interval(), 5000);
        // Restarts the same timer with no delay, so the real timeout path runs without a wait of
        // five seconds.
        timer->start(0);
        QTRY_VERIFY(!toast);
        // Unlike the link, the timeout must leave the main window as it was: one in the tray stays
        // hidden.
        QCOMPARE(window.isVisible(), !windowInTray);
    }

    void closeButtonCloses()
    {
        QPointer<DownloadCompleteTips> toast = showToast();
        toast->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
        QTRY_VERIFY(!toast);
    }

    void placeAndForm()
    {
        DownloadCompleteTips toast;
        // The complete value is compared, so an extra flag fails as much as a missing one.
        QCOMPARE(int(toast.windowFlags()), 0x4080B);
        QCOMPARE(toast.size(), QSize(338, 94));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is left + width - 1. On an area 1920 wide starting at 0 it is 1919, so
        // the toast is placed at x = 1919 - 338 = 1581 and its last column is 1918.
        QCOMPARE(toast.pos(), QPoint(available.right() - toast.width(), available.top()));
        QVERIFY(toast.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(toast.windowTitle(), QStringLiteral("Download complete"));
        QCOMPARE(toast.findChild<QLabel *>(QStringLiteral("complete"))->text(),
                 QStringLiteral("File download completed."));
        QCOMPARE(checkLink(&toast)->text(), QStringLiteral("Click to check >"));
        QVERIFY(!toast.findChild<QLabel *>(QStringLiteral("icon"))->pixmap(Qt::ReturnByValue).isNull());
    }

    void warningHeight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fixedHeight");   // 0: follows the label
        // These languages have a fixed height of 78 at both widths, while those in the next loop
        // follow the label.
        for (const char *code : {"fr", "de", "pt", "pl"}) {
            QTest::newRow(code) << code << 998 << 78;
            QTest::newRow(qPrintable(QStringLiteral("%1, narrow").arg(QLatin1String(code)))) << code << 320 << 78;
        }
        for (const char *code : {"en", "es", "it", "nl", "zh-cn"}) {
            QTest::newRow(code) << code << 998 << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1, narrow").arg(QLatin1String(code)))) << code << 320 << 0;
        }
    }

    void warningHeight()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(int, fixedHeight);
        LinkTranslatorManage::Instance()->changeLanguage(language);
        // Makes sure the switch took effect; otherwise the row would measure the bar in another
        // language.
        QCOMPARE(LinkTranslatorManage::Instance()->currentLanguage(), language);

        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new DownloadWarningWd(&page);
        layout->addWidget(bar);
        // Takes up the spare height of the page, so that the bar's height is its own and not what
        // the layout had left over.
        layout->addStretch();
        page.resize(width, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Lets pending resize and layout events run, since the label's height depends on the width
        // the bar finally gets.
        QCoreApplication::processEvents();

        const int labelHeight = warningLabel(bar)->height();
        if (fixedHeight) {
            QCOMPARE(bar->height(), fixedHeight);
        } else {
            // The label counts for at least 44, plus 22 around it: a label 30 high gives 66, one
            // 60 high gives 82.
            QCOMPARE(bar->height(), qMax(labelHeight, 44) + 22);
            QVERIFY(bar->height() >= 66);
        }
        // Equal limits mean a fixed height, so the layout cannot stretch or squeeze the bar.
        QCOMPARE(bar->minimumHeight(), bar->maximumHeight());
        // Settled: setting the text again changes nothing.
        const int settled = bar->height();
        bar->setText();
        QCoreApplication::processEvents();
        QCOMPARE(bar->height(), settled);
        if (width < 400 && !fixedHeight)
            QVERIFY(settled > 66);   // the narrow bar wraps its text onto more lines
    }

    void warningCloseHidesForGood()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *bar = new DownloadWarningWd(&page);
        layout->addWidget(bar);
        page.resize(998, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(bar->isVisible());
        QVERIFY(warningLabel(bar)->text().startsWith(QStringLiteral("For YouTube download:")));

        bar->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
        // isHidden() reports an explicit hide of the bar itself, whatever the state of the page
        // around it.
        QVERIFY(bar->isHidden());
        // New text, a new width and another language each touch the bar's content or size; none of
        // them may bring it back.
        bar->setText();
        page.resize(600, 300);
        LinkTranslatorManage::Instance()->changeLanguage(QStringLiteral("de"));
        QCoreApplication::processEvents();
        QVERIFY(bar->isHidden());
        // The hidden bar still follows the language change and takes the fixed height for German.
        QCOMPARE(bar->height(), 78);
    }
};

SONGVANE_TEST_MAIN(TestDownloadNotices)
#include "tst_downloadnotices.moc"
