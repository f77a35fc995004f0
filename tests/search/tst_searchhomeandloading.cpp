// The search start page's brand tips and their place per language, and the
// loading overlay's veil and spinner size.
#include "core/InitSkin.h"
#include "core/LinkTranslatorManage.h"
#include "search/page/SearchHome.h"
#include "search/page/SearchLoadingWd.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/StdLoading.h"

#include <QJsonObject>
#include <QLabel>

namespace {
void switchLanguage(const QString &code)
{
    // Events posted by the change are handled before this returns, so callers can read the labels
    // right away.
    LinkTranslatorManage::Instance()->changeLanguage(code);
    QCoreApplication::processEvents();
}
} // namespace

class TestSearchHomeAndLoading : public QObject
{
    Q_OBJECT

private slots:
    void tips_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("tip1");
        QTest::addColumn<QString>("tip2");
        // An empty brand means jsInfo stays as the build has it.
        QTest::newRow("this build") << QString() << "Search for any content you want to download."
                                    << "Copy a music or video link, and click \"+ Paste URL\" to download.";
        QTest::newRow("Nuvotta")
            << "Nuvotta" << "Search by username, hashtag, or any term related to the topic you are interested in."
            << "Copy a TikTok URL, and click \"+ Paste\" to download.";
        QTest::newRow("Zorvik") << "Zorvik" << "Search for any video you want to download."
                                << "Copy a video or music link, and click \"+ Paste URL\" to download.";
        QTest::newRow("Birrasol") << "Birrasol" << "Search by song, artist, album, and lyrics."
                                  << "Copy a video or music link, and click \"+ Paste URL\" to download.";
    }

    void tips()
    {
        QFETCH(QString, brand);
        QFETCH(QString, tip1);
        QFETCH(QString, tip2);
        // jsInfo is global. The brand stays in it through both language changes and is taken out
        // before the last check, so a failure there can't carry it into the next data row.
        const QJsonObject saved = jsInfo;
        if (!brand.isEmpty())
            jsInfo.insert(QStringLiteral("appName"), brand);
        SearchHome home;
        QCOMPARE(home.findChild<QLabel *>(QStringLiteral("label_tip1"))->text(), tip1);
        QCOMPARE(home.findChild<QLabel *>(QStringLiteral("label_tip2"))->text(), tip2);
        // A language change puts the brand's tips back, not the form's own.
        switchLanguage(QStringLiteral("de"));
        // The expected texts are English, so the test goes through German and back; both changes
        // rewrite the labels before the final comparison.
        switchLanguage(QStringLiteral("en"));
        jsInfo = saved;
        QCOMPARE(home.findChild<QLabel *>(QStringLiteral("label_tip1"))->text(), tip1);
    }

    // Chinese puts the second tip 5 pixels lower, from y 210 to 215. The return to English must
    // bring it back up, so the place has to be set on each change and not just once.
    void secondTipPlace()
    {
        SearchHome home;
        auto *tip2 = home.findChild<QLabel *>(QStringLiteral("label_tip2"));
        QCOMPARE(tip2->pos(), QPoint(450, 210));
        switchLanguage(QStringLiteral("zh-cn"));
        QCOMPARE(tip2->pos(), QPoint(450, 215));
        switchLanguage(QStringLiteral("en"));
        QCOMPARE(tip2->pos(), QPoint(450, 210));
        QVERIFY(!home.findChild<QLabel *>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).isNull());
    }

    void overlay()
    {
        QWidget owner;
        // The owner on the stack is the overlay's parent and deletes it at the end of the test.
        // Neither is shown; style and sizes must be right without that.
        auto *overlay = new SearchLoadingWd(&owner);
        overlay->hide();
        QCOMPARE(overlay->styleSheet(), QStringLiteral("background: rgba(255,255,255,0.2);"));
        QCOMPARE(overlay->size(), QSize(421, 371));
        auto *spinner = overlay->findChild<StdLoading *>(QStringLiteral("gif"));
        QVERIFY(spinner);
        QCOMPARE(spinner->size(), QSize(48, 48));
    }
};

SONGVANE_TEST_MAIN(TestSearchHomeAndLoading)
#include "tst_searchhomeandloading.moc"
