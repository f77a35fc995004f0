// The About box: what it shows, its ways out and the answer they leave, the
// product-page link with and without the partner's site page, and a language
// switch while it is open.
#include "core/AppInfo.h"
#include "core/InitSkin.h"
#include "mainwindow/Pages.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/AboutDialog.h"
#include "widgets/StdLabel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// Drives real About boxes, finding their labels and buttons by object name, and checks texts,
// positions and what each click leads to. Links meant for the system browser stay in the process:
// initTestCase registers a handler for http and https, recordUrl collects the addresses in
// m_opened, and init empties that list before each test. Links for the application's own browser
// are seen as a signal of Pages. The client configuration, urlInfo and jsInfo are shared by all
// tests, so a test that changes one puts it back.
const QString kProductPage = QStringLiteral("http://127.0.0.1:9/lyric-finder/");
const QString kPartnerPage = QStringLiteral("http://127.0.0.1:9/partner/product/");

// Runs `act` on the box as soon as it runs modally.
void whenModal(QObject *context, std::function<void(AboutDialog *)> act)
{
    // exec blocks its caller, so the action has to be queued beforehand; the zero timer fires in
    // the event loop that exec starts. The lambda keeps its own copy of `act`, because whenModal
    // has returned by then.
    QTimer::singleShot(0, context, [act]() {
        auto *box = qobject_cast<AboutDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        act(box);
    });
}

// Gives null when no descendant has both this name and this type. The callers use the result
// unchecked, so the names passed here must match the object names in the dialog.
template <typename T>
T *child(QWidget *box, const char *name)
{
    return box->findChild<T *>(QLatin1String(name));
}

void clickLabel(StdLabel *label)
{
    // A full press and release at the centre goes through the label's own mouse handling, as a
    // user's click does.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
}

// The partner-page members of the brand's URL table, restored on leaving.
class PartnerPage
{
public:
    // m_saved is filled before the constructor's body runs, so it holds the table as it was before
    // the three inserts.
    PartnerPage(bool useOem, bool systemBrowser)
        : m_saved(urlInfo)
    {
        urlInfo.insert(QStringLiteral("useOemSitePage"), useOem);
        urlInfo.insert(QStringLiteral("useSysBrowseOemSitePage"), systemBrowser);
        // The address is set whatever the flags say. The rows with useOem off therefore show that
        // the flag decides, not a missing address.
        urlInfo.insert(QStringLiteral("oemProductPage"), kPartnerPage);
    }
    // Runs as well when a failed check returns early from the test, so the next test finds the old
    // table.
    ~PartnerPage() { urlInfo = m_saved; }

private:
    QJsonObject m_saved;
};

} // namespace

class TestAboutDialog : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls its handler by name through the meta-object system, so this has to
    // stay a slot taking one QUrl, and its name must match the string given to setUrlHandler.
    void recordUrl(const QUrl &url) { m_opened << url; }

private:
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        WidgetTestHelpers::setClientConfig(QJsonObject{{"productPage", kProductPage}});
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "recordUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "recordUrl");
    }

    void cleanupTestCase()
    {
        // The handlers refer to this object, so they are removed before it goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init() { m_opened.clear(); }

    void showsNameVersionAndDate()
    {
        AboutDialog box;
        QCOMPARE(child<QLabel>(&box, "label_2")->text(), AppInfo::Instance()->appName());
        // The comparison above only ties the label to AppInfo; this one pins the name itself.
        QCOMPARE(child<QLabel>(&box, "label_2")->text(), QStringLiteral("Songvane"));
        QCOMPARE(child<QLabel>(&box, "labelVersion")->text(), QStringLiteral("3.2.1"));
        QCOMPARE(child<QLabel>(&box, "labelDate")->text(), QStringLiteral("2025/07/01"));
        QCOMPARE(child<QLabel>(&box, "label_3")->text(), QStringLiteral("Version:"));
        QCOMPARE(child<QLabel>(&box, "label_4")->text(), QStringLiteral("Updated: "));
        QCOMPARE(child<QPushButton>(&box, "checkUpdateBtn")->text(), QStringLiteral("Check for Updates >"));
        QVERIFY(child<QPushButton>(&box, "checkUpdateBtn")->styleSheet().contains(QStringLiteral("rgba(28, 141, 252, 1)")));
        QVERIFY(!child<QLabel>(&box, "label")->pixmap(Qt::ReturnByValue).isNull());
        const QString link = child<QLabel>(&box, "learnMoreLabel")->text();
        QVERIFY(link.contains(QStringLiteral("Songvane official website: ")));
        QVERIFY(link.contains(QStringLiteral("color:rgba(28, 141, 252, 1);")));
        QVERIFY(link.contains(QStringLiteral("Learn More &gt;")));
        QVERIFY(!box.m_bCheckUpdate);
        // The 387 x 460 form in its 20-pixel shadow, 80 pixels shorter.
        QCOMPARE(box.size(), QSize(427, 420));
        // The size checked above is 387 + 2 * 20 = 427 wide and 460 + 2 * 20 - 80 = 420 high. The
        // button sits at the inner corner of the 20-pixel margin and must stay there after the
        // resize below.
        QCOMPARE(child<QPushButton>(&box, "closeBtn")->pos(), QPoint(20, 20));
        box.resize(500, 520);
        box.show();
        QCOMPARE(child<QPushButton>(&box, "closeBtn")->pos(), QPoint(20, 20));
    }

    void brandWithoutUserFeatures()
    {
        const QJsonObject saved = jsInfo;
        jsInfo.insert(QStringLiteral("hideUser"), true);
        AboutDialog box;
        // The flag is set only while the box is constructed, so the text checked below must have
        // been chosen in the constructor. Restoring it before the first check keeps a failure from
        // leaking the flag into later tests.
        jsInfo = saved;
        const QString link = child<QLabel>(&box, "learnMoreLabel")->text();
        QVERIFY(link.contains(QStringLiteral("Songvane is available on Windows, macOS. ")));
        QVERIFY(link.contains(QStringLiteral("color: rgb(81,177,243); ")));
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("checkUpdate");
        QTest::newRow("check for updates") << "checkUpdateBtn" << true;
        QTest::newRow("close button") << "closeBtn" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("learn more") << "learnMoreLabel" << false;
    }

    void waysOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, checkUpdate);
        AboutDialog box;
        // Capturing by reference is sound here because exec does not return until the box closes,
        // so the locals are still alive when the action runs.
        whenModal(this, [&](AboutDialog *shown) {
            if (way == QLatin1String("escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else if (way == QLatin1String("learnMoreLabel"))
                clickLabel(child<StdLabel>(shown, "learnMoreLabel"));
            else
                child<QPushButton>(shown, qPrintable(way))->click();
        });
        // Every way out gives Rejected, the update button included, so the result of exec cannot
        // tell them apart; a caller has to read m_bCheckUpdate.
        QCOMPARE(box.exec(), int(QDialog::Rejected));
        QVERIFY(!box.isVisible());
        QCOMPARE(box.m_bCheckUpdate, checkUpdate);
    }

    void learnMore_data()
    {
        QTest::addColumn<bool>("useOem");
        QTest::addColumn<bool>("systemBrowser");
        QTest::addColumn<QString>("opened");    // in the system browser
        QTest::addColumn<QString>("browsed");   // in the application's site browser
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("product page") << false << false << kProductPage << QString() << false;
        // The system browser flag counts only together with useOem; alone it still leads to the
        // product page and closes the box.
        QTest::newRow("product page, browser flag alone") << false << true << kProductPage << QString() << false;
        QTest::newRow("partner page, system browser") << true << true << kPartnerPage << QString() << true;
        QTest::newRow("partner page, site browser") << true << false << QString() << kPartnerPage << true;
    }

    void learnMore()
    {
        QFETCH(bool, useOem);
        QFETCH(bool, systemBrowser);
        QFETCH(QString, opened);
        QFETCH(QString, browsed);
        QFETCH(bool, staysOpen);
        // Declared before the box, so the partner's table is in place when the box is constructed
        // and is restored only after the box is destroyed.
        PartnerPage partner(useOem, systemBrowser);
        QSignalSpy browse(Pages::Instance(), &Pages::sBrowseUrl);

        AboutDialog box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        clickLabel(child<StdLabel>(&box, "learnMoreLabel"));

        // The count is checked before first() is called: a mismatch returns from the test, so
        // first() does not meet an empty list.
        QCOMPARE(m_opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(m_opened.first(), QUrl(opened));
        QCOMPARE(browse.size(), browsed.isEmpty() ? 0 : 1);
        if (!browsed.isEmpty()) {
            QCOMPARE(browse.first().at(0).toString(), browsed);
            QCOMPARE(browse.first().at(1).toBool(), false);
        }
        QCOMPARE(box.isVisible(), staysOpen);
        QVERIFY(!box.m_bCheckUpdate);
    }

    // A configuration without a product page opens nothing and still closes.
    void emptyProductPage()
    {
        // setClientConfig resets the configuration before parsing, so an empty object removes the
        // product page instead of leaving the earlier one.
        WidgetTestHelpers::setClientConfig(QJsonObject{});
        AboutDialog box;
        box.show();
        clickLabel(child<StdLabel>(&box, "learnMoreLabel"));
        // Restored after the click but before the checks, since a failed check returns at once and
        // would leave later tests without a product page.
        WidgetTestHelpers::setClientConfig(QJsonObject{{"productPage", kProductPage}});
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!box.isVisible());
    }

    void languageSwitch()
    {
        AboutDialog box;
        box.show();
        WidgetTestHelpers::MarkingTranslator language("AboutDialog");
        WidgetTestHelpers::switchLanguage(&language);
        // The texts are copied while the translator is installed; switchBack delivers its language
        // change at once, and the labels then show the source texts again.
        const QString name = child<QLabel>(&box, "label_2")->text();
        const QString link = child<QLabel>(&box, "learnMoreLabel")->text();
        const QStringList captions = {child<QLabel>(&box, "label_3")->text(), child<QLabel>(&box, "label_4")->text(),
                                      child<QPushButton>(&box, "checkUpdateBtn")->text()};
        const QString version = child<QLabel>(&box, "labelVersion")->text();
        const QString date = child<QLabel>(&box, "labelDate")->text();
        WidgetTestHelpers::switchBack(&language);

        // The name carries no mark, so it does not pass through the translation of the
        // "AboutDialog" context.
        QCOMPARE(name, QStringLiteral("Songvane"));
        // The mark stands before the opening tag because the whole HTML string is translated as
        // one text, markup included.
        QVERIFY(link.startsWith(QStringLiteral("[tr] <html>")));
        QVERIFY(link.contains(QStringLiteral("color:rgba(28, 141, 252, 1);")));
        QCOMPARE(captions, (QStringList{"[tr] Version:", "[tr] Updated: ", "[tr] Check for Updates >"}));
        QCOMPARE(version, QStringLiteral("3.2.1"));
        QCOMPARE(date, QStringLiteral("2025/07/01"));
        // The same open box must return to its source texts, so the change has to work in both
        // directions.
        QCOMPARE(child<QLabel>(&box, "label_3")->text(), QStringLiteral("Version:"));
        QVERIFY(child<QLabel>(&box, "learnMoreLabel")->text().startsWith(QStringLiteral("<html>")));
    }
};

SONGVANE_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
