// The results page's status panels: the log-in panel's pages, texts and
// brand texts, the list footer's spinner, Retry and nothing-more flag, and
// the two nothing-found panels' headlines and contact lines.
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "mainwindow/Pages.h"
#include "search/page/RequestLoginWd.h"
#include "search/page/SearchListNextWd.h"
#include "search/page/SearchNoFound.h"
#include "search/page/SearchNoFoundUrl.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/Button.h"
#include "widgets/StdLabel.h"
#include "widgets/StdLoading.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

namespace {
// A label that is not found gives a text no panel uses, so the comparison fails with a readable
// message and no null pointer is followed.
QString labelText(const QWidget &panel, const char *name)
{
    auto *label = panel.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Events posted by the language change are handled before returning, so the caller can read the
// new texts at once.
void switchLanguage(const QString &code)
{
    LinkTranslatorManage::Instance()->changeLanguage(code);
    QCoreApplication::processEvents();
}

// Runs the panel's delayed brand texts now.
bool fireBrandTimer(RequestLoginWd &panel)
{
    // The delay is checked along with the name. If the timer is renamed or its 2000 ms change,
    // this returns false and the caller's QVERIFY fails.
    auto *timer = panel.findChild<QTimer *>(QStringLiteral("normalContentTimer"));
    if (!timer || timer->interval() != 2000)
        return false;
    // QTimer::timeout is a private signal that code outside QTimer cannot emit directly, so it is
    // raised by name through the meta-object. The test gets the delayed texts without waiting two
    // seconds.
    QMetaObject::invokeMethod(timer, "timeout");
    return true;
}
} // namespace

// The tests build their own panels and share no members. What outlives a test is global: the
// language, jsInfo and the Pages instance. The tests that change the language go back to English,
// because the expected texts are English, and brandTexts puts jsInfo back.
class TestSearchStatusPanels : public QObject
{
    Q_OBJECT

private slots:
    void loginPanelPages()
    {
        RequestLoginWd panel;
        auto *stack = panel.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("loginPage"));
        QCOMPARE(labelText(panel, "label"), QStringLiteral("This content is private or unavailable"));
        QCOMPARE(labelText(panel, "label_7"), QStringLiteral("No access to this content"));

        panel.switchLoginPage(false);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("noAccessPage"));
        panel.switchLoginPage(true);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("loginPage"));
        QCOMPARE(labelText(panel, "label_2"),
                 QStringLiteral("Please authorize to unlock downloads of age-restricted"));

        auto *line6 = panel.findChild<QLabel *>(QStringLiteral("label_6"));
        // Hidden beforehand so that the check after setPrivateContent proves that the call shows
        // the line again, as a panel of another brand may have hidden it.
        line6->hide();
        panel.setPrivateContent(QStringLiteral("one"), QStringLiteral("two"));
        QCOMPARE(labelText(panel, "label_5"), QStringLiteral("one"));
        QCOMPARE(labelText(panel, "label_6"), QStringLiteral("two"));
        // isHidden() reads the label's own flag. isVisible() would be false here in any case,
        // because the panel itself is not shown.
        QVERIFY(!line6->isHidden());

        panel.showMixcloudLab(false);
        QVERIFY(panel.findChild<QLabel *>(QStringLiteral("mixcloudLab"))->isHidden());

        QSignalSpy login(&panel, &RequestLoginWd::sLogin);
        panel.findChild<QPushButton *>(QStringLiteral("loginBtn"))->click();
        QCOMPARE(login.count(), 1);
    }

    void loginTitleReplacedOnLanguageChange()
    {
        RequestLoginWd panel;
        // A title set this way lasts until the next language change, which puts the panel's
        // default text back. Callers that need their own title have to set it again afterwards.
        panel.setLoginWdTitle(QStringLiteral("Log in to continue"));
        QCOMPARE(labelText(panel, "label"), QStringLiteral("Log in to continue"));
        // Going to German and back produces real language changes and ends with the English text
        // the comparison expects.
        switchLanguage(QStringLiteral("de"));
        switchLanguage(QStringLiteral("en"));
        QCOMPARE(labelText(panel, "label"), QStringLiteral("This content is private or unavailable"));
    }

    void brandTexts_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<QString>("line5");
        QTest::addColumn<bool>("line6Hidden");
        // An empty brand leaves jsInfo untouched, so this row checks the application's own texts
        // after the timer has fired.
        QTest::newRow("this build") << QString() << "Please authorize to unlock downloads of age-restricted"
                                    << "Please kindly ask the uploader to grant you access, and" << false;
        QTest::newRow("Nuvotta") << "Nuvotta" << "Authorize TikTok to enable in-app search and unlock downloads"
                                 << "You can only download your own Favorites." << true;
    }

    void brandTexts()
    {
        QFETCH(QString, brand);
        QFETCH(QString, line2);
        QFETCH(QString, line5);
        QFETCH(bool, line6Hidden);
        // A copy of the whole object: QJsonObject shares its data only until one side is written,
        // so the insert below does not reach it.
        const QJsonObject saved = jsInfo;
        if (!brand.isEmpty())
            jsInfo.insert(QStringLiteral("appName"), brand);
        RequestLoginWd panel;
        // The brand is already set, yet a new panel starts with the default line. The brand's text
        // arrives with the timer.
        QCOMPARE(labelText(panel, "label_2"),
                 QStringLiteral("Please authorize to unlock downloads of age-restricted"));
        QVERIFY(fireBrandTimer(panel));
        // Put back before the comparisons, because a QCOMPARE that fails leaves the function at
        // once and the changed name would then stay for later tests. The panel's texts are already
        // set by now.
        jsInfo = saved;
        QCOMPARE(labelText(panel, "label_2"), line2);
        QCOMPARE(labelText(panel, "label_5"), line5);
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("label_6"))->isHidden(), line6Hidden);
    }

    void brandTimerDiesWithPanel()
    {
        // The QPointer outlives the inner block. The timer is active when the panel is destroyed
        // there, so it has to go with the panel, or its timeout could still arrive afterwards.
        QPointer<QTimer> timer;
        {
            RequestLoginWd panel;
            timer = panel.findChild<QTimer *>(QStringLiteral("normalContentTimer"));
            QVERIFY(timer);
            QVERIFY(timer->isActive());
        }
        QVERIFY(timer.isNull());
    }

    void footerLoadingAndRetry()
    {
        SearchListNextWd footer;
        auto *spinner = footer.findChild<StdLoading *>(QStringLiteral("loadingLabel"));
        auto *retry = footer.findChild<Button *>(QStringLiteral("retryBtn"));
        QVERIFY(!spinner->isHidden());
        QVERIFY(retry->isHidden());
        QVERIFY(!footer.isNothing());
        // Started with the footer, it ticks only once the footer shows.
        QVERIFY(spinner->isRunning());
        // isRunning() and isAnimating() differ here: the first is true from the start, the second
        // becomes true once the footer is on screen.
        QVERIFY(!spinner->isAnimating());
        footer.show();
        QVERIFY(spinner->isAnimating());

        footer.startLoading();
        // Started twice on purpose. The single stopLoading() below has to end it, so starts are
        // not counted.
        footer.startLoading();
        QVERIFY(!spinner->isHidden());
        QVERIFY(retry->isHidden());
        footer.stopLoading();
        QVERIFY(spinner->isHidden());
        QVERIFY(!spinner->isAnimating());
        QVERIFY(!retry->isHidden());

        QSignalSpy retried(&footer, &SearchListNextWd::sRetry);
        retry->click();
        QCOMPARE(retried.count(), 1);

        auto *title = footer.findChild<QLabel *>(QStringLiteral("retryBtnTitle"));
        auto *icon = footer.findChild<QLabel *>(QStringLiteral("retryBtnIcon"));
        QCOMPARE(title->text(), QStringLiteral("Retry"));
        // Emitting the button's signal replaces a real mouse pointer. Title colour and icon have
        // to follow it, blue on entering and grey on leaving.
        emit retry->sEnter();
        QVERIFY(title->styleSheet().contains(QStringLiteral("rgba(28, 141, 252, 1)")));
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
        emit retry->sLeave();
        QVERIFY(title->styleSheet().contains(QStringLiteral("#9C9C9C")));
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    }

    void footerNothing()
    {
        SearchListNextWd footer;
        footer.show();
        footer.setNothing(true);
        QVERIFY(footer.isHidden());
        QVERIFY(footer.isNothing());
        // Clearing the flag does not bring the footer back: setNothing(true) hid it, and whoever
        // clears the flag has to show it again.
        footer.setNothing(false);
        QVERIFY(footer.isHidden());
        QVERIFY(!footer.isNothing());
    }

    void noFoundUrlTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("contactShown");
        const QString channel = QStringLiteral("This channel has no videos.");
        // The three channel types share one headline and hide the contact line, as does the
        // account's videos type. The liked and favorites types keep it.
        QTest::newRow("yt videos") << "yt_channel_videos" << channel << false;
        QTest::newRow("yt shorts") << "yt_channel_shorts" << channel << false;
        QTest::newRow("yt streams") << "yt_channel_streams" << channel << false;
        QTest::newRow("account videos") << "tiktok_account_videos" << "This user has not published any videos."
                                        << false;
        QTest::newRow("account liked") << "tiktok_account_liked" << "This user's liked videos are private or empty."
                                       << true;
        QTest::newRow("account favorites") << "tiktok_account_favorites" << "This user's favorites are empty."
                                           << true;
        // Types are matched with regard to case, so this spelling counts as unknown and gets the
        // general headline with the contact line, just like the empty type.
        QTest::newRow("unknown") << "Yt_Channel_Videos" << "No results found" << true;
        QTest::newRow("empty") << "" << "No results found" << true;
    }

    void noFoundUrlTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, headline);
        QFETCH(bool, contactShown);
        SearchNoFoundUrl panel;
        QCOMPARE(labelText(panel, "label_2"), QStringLiteral("No results found"));
        // Shown first, so that a hidden line afterwards is the work of setType and not the panel's
        // starting state.
        panel.showLabelContact(true);
        panel.setType(type);
        QCOMPARE(panel.type(), type);
        QCOMPARE(labelText(panel, "label_2"), headline);
        QCOMPARE(!panel.findChild<StdLabel *>(QStringLiteral("label_contact"))->isHidden(), contactShown);

        // A language change keeps the stored type's headline.
        switchLanguage(QStringLiteral("de"));
        switchLanguage(QStringLiteral("en"));
        QCOMPARE(labelText(panel, "label_2"), headline);
    }

    void contactLinesOpenHelp()
    {
        SearchNoFound keyword;
        SearchNoFoundUrl link;
        QCOMPARE(labelText(keyword, "label_2"), QStringLiteral("No results found"));
        // Only parts of the text are compared, because the label's text also carries style markup
        // around the words.
        QVERIFY(labelText(keyword, "label_contact").contains(QStringLiteral("Please try different keywords or")));
        QVERIFY(labelText(link, "label_contact").contains(QStringLiteral("invalid URL")));
        QVERIFY(labelText(link, "label_contact").contains(QStringLiteral("color: rgba(28, 141, 252, 1);")));

        QSignalSpy help(Pages::Instance(), &Pages::sGotoHelp);
        // The headline is clicked first as a counter-check: it must not open the help, so the
        // later counts come from the contact lines.
        QTest::mouseClick(keyword.findChild<QLabel *>(QStringLiteral("label_2")), Qt::LeftButton);
        QCOMPARE(help.count(), 0);
        QTest::mouseClick(keyword.findChild<StdLabel *>(QStringLiteral("label_contact")), Qt::LeftButton);
        QCOMPARE(help.count(), 1);
        // Both panels report through the one Pages instance, so the same spy goes on counting from
        // 1 to 2.
        QTest::mouseClick(link.findChild<StdLabel *>(QStringLiteral("label_contact")), Qt::LeftButton);
        QCOMPARE(help.count(), 2);
    }
};

SONGVANE_TEST_MAIN(TestSearchStatusPanels)
#include "tst_searchstatuspanels.moc"
