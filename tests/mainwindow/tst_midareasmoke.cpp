// The middle area with the real web engine (SONGVANE_TEST_NEEDS_DISPLAY): it
// is built, shown, gets its web boards loaded, and goes through the
// shutdown the main window's close sequence uses, without a crash.
#include "browser/LinkWebBoard.h"
#include "browser/WebBridge.h"
#include "core/InitSkin.h"
#include "engine/Search.h"
#include "mainwindow/MainMidWidget.h"
#include "tests/engine/FakeLibraryModel.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestEnvironment.h"

#include <QPointer>
#include <QTimer>

class TestMidAreaSmoke : public QObject
{
    Q_OBJECT

private:
    FakeLibraryModel m_world;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        m_world.startWrapper();
        WebBridge::initWebBridge(nullptr);
        MainMidWidget::setStartDelays(0, 0);
    }

    void cleanupTestCase() { QVERIFY(m_world.stopWrapper()); }

    void buildShowAndShutDown()
    {
        // The thumbnail loader runs, as it does once pictures were asked for.
        Search::Instance()->downloadThumbnail(QString());
        QPointer<MainMidWidget> mid = new MainMidWidget;
        mid->resize(1100, 700);
        mid->show();
        QVERIFY(QTest::qWaitForWindowExposed(mid));
        // The delayed loads of the products board and the home page's
        // sites page, now: the products board is not shown, so its page
        // waits for the board's first show.
        for (QTimer *timer : mid->findChildren<QTimer *>()) {
            if (timer->objectName() == QLatin1String("midProductsPageTimer")
                || timer->objectName() == QLatin1String("homeSitesPageTimer"))
                timer->start(0);
        }
        auto *products = mid->findChild<LinkWebBoard *>(QStringLiteral("mid_products_page_wd"));
        QTRY_VERIFY(WebBridge::Instance()->isWaitingForFirstUse(0x2000));
        QCOMPARE(products->currentPageId(), -1);
        mid->onSwitchToPage(MainMidWidget::Products, true);
        QCOMPARE(products->currentPageId(), 0x2000);
        for (int page : {MainMidWidget::Sites, MainMidWidget::Downloading, MainMidWidget::Downloaded,
                         MainMidWidget::Products, MainMidWidget::Search, MainMidWidget::Home})
            mid->onSwitchToPage(page, true);
        QTest::qWait(300);

        mid->deleteLaters();
        QTRY_VERIFY(mid.isNull());
        QVERIFY(Search::Instance()->isFinished());
        QTest::qWait(300);
        DataManage::DeleteInstance();
    }
};

SONGVANE_TEST_MAIN(TestMidAreaSmoke)
#include "tst_midareasmoke.moc"
