// The site browser's tabs without a web engine: the first tab, loads into a
// blank tab or a new one, the cap of 30 tabs; and the web board's page.
#include "browser/LinkWebBrowser.h"
#include "browser/MulLinkWebBrowser.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>

class TestMulLinkWebBrowser : public QObject
{
    Q_OBJECT

private slots:
    void tabsOpenAsAsked()
    {
        MulLinkWebBrowser browser;
        QCOMPARE(browser.tabCount(), 1);
        LinkWebBrowser *first = browser.currentWebWd();
        QVERIFY(first && first->isBlank());
        QCOMPARE(browser.currentParseFloatPageId(), -1);

        // A blank current tab takes the link; later links get new tabs.
        browser.loadUrl(QStringLiteral("https://example.org/1"), false);
        QCOMPARE(browser.tabCount(), 1);
        QCOMPARE(first->url(), QStringLiteral("https://example.org/1"));
        browser.loadUrl(QStringLiteral("https://example.org/2"), false);
        QCOMPARE(browser.tabCount(), 2);
        QCOMPARE(browser.currentWebWd()->url(), QStringLiteral("https://example.org/2"));

        // At 30 tabs the last one is reused.
        for (int i = 3; i <= 40; ++i)
            browser.loadUrl(QStringLiteral("https://example.org/%1").arg(i), true);
        QCOMPARE(browser.tabCount(), MulLinkWebBrowser::kMaxTabs);
        QCOMPARE(browser.currentWebWd()->url(), QStringLiteral("https://example.org/40"));

        browser.parseShowFullScreen(true);
        QVERIFY(browser.currentWebWd()->isParseFullScreen());
        browser.currentWebWd()->showParseFloatWd(true);
        browser.deleteLaters();
        QVERIFY(!browser.currentWebWd()->isParseFloatShown());
        QCOMPARE(browser.tabCount(), MulLinkWebBrowser::kMaxTabs);
    }

    void helpButtonIsRelayed()
    {
        MulLinkWebBrowser browser;
        browser.resize(800, 600);
        browser.show();
        QSignalSpy help(&browser, &MulLinkWebBrowser::showHelp);
        LinkWebBrowser *tab = browser.currentWebWd();
        QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("link_helpbtn")), Qt::LeftButton);
        QCOMPARE(help.count(), 1);
        QVERIFY(tab->getHelpBtnRect().isValid());
    }
};

SONGVANE_TEST_MAIN(TestMulLinkWebBrowser)
#include "tst_mullinkwebbrowser.moc"
