// The one-click download tip over the search page: its live text, how it
// follows the settings and the language, and its two ways out.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "mainwindow/HowToDownloadForSearch.h"
#include "tests/support/TestEnvironment.h"
#include "tests/widgets/WidgetTestHelpers.h"
#include "widgets/StdLabel.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Read as a raw config value, next to the typed getter, to check what is really stored: "1" while
// the tip is still due, "0" once it was dismissed.
const QString kTipKey = QStringLiteral("first_time_show_search_how_to_download_tooltip");

QString tipText(QWidget *tip)
{
    return tip->findChild<QLabel *>(QStringLiteral("tipLabel"))->text();
}

// %1 stands twice in the text and arg() fills in both places. Passing both values in one call
// keeps a percent sign in the first from being taken for a place marker.
QString expectedTip(const QString &format, const QString &quality)
{
    return QStringLiteral("<html><head/><body><p><span style=\"font-size:12pt;\">Click \"%1<span "
                          "style=\"font-size:12pt;\">\" to download with just one-click. Your current format and "
                          "quality are %1 and %2.</span></p></body></html>")
        .arg(format, quality);
}

} // namespace

class TestHowToDownloadForSearch : public QObject
{
    Q_OBJECT

private:
    // The search page's stand-in.
    QWidget *m_page = nullptr;

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // Config is one shared instance, so each row starts again from mp3, 320 and a tip that is
    // still due. The page is larger than the tip's minimum of 1024 by 640, which lets the tip take
    // the page's exact size.
    void init()
    {
        m_page = new QWidget;
        m_page->resize(1100, 700);
        m_page->show();
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp3"));
        Config::Instance()->setSettingDownloadQuality(320);
        Config::Instance()->setFirstShowSearchHowtoDownloadTooltip(true);
    }

    // Also deletes the tips that tests created with new and left to the page as their parent.
    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
    }

    void tipNamesFormatAndQuality_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("shownFormat");
        QTest::addColumn<QString>("shownQuality");
        QTest::newRow("mp3 320") << "mp3" << 320 << "MP3" << "320k";
        QTest::newRow("m4a 256") << "m4a" << 256 << "M4A" << "256k";
        QTest::newRow("mp4 720") << "mp4" << 720 << "MP4" << "720p";
        // The limit lies between this row and the next: 8639 is still shown as a number, 8640 and
        // above as "Best".
        QTest::newRow("mp4 just below best") << "mp4" << 8639 << "MP4" << "8639p";
        QTest::newRow("mp4 best") << "mp4" << 8640 << "MP4" << "Best";
        QTest::newRow("mp4 above best") << "mp4" << 20000 << "MP4" << "Best";
        // Zero counts as best for mp4 only; the row with the empty format shows "0k". Negative
        // numbers are shown as they are in both cases.
        QTest::newRow("mp4 unset quality") << "mp4" << 0 << "MP4" << "Best";
        QTest::newRow("negative quality") << "mp3" << -5 << "MP3" << "-5k";
        QTest::newRow("mp4 negative quality") << "mp4" << -1 << "MP4" << "-1p";
        QTest::newRow("empty format") << "" << 0 << "LRC" << "0k";
    }

    void tipNamesFormatAndQuality()
    {
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(QString, shownFormat);
        QFETCH(QString, shownQuality);
        Config::Instance()->setSettingDownloadQuality(quality);
        Config::Instance()->setSettingDownloadFormat(format);
        HowToDownloadForSearch tip(m_page);
        QCOMPARE(tipText(&tip), expectedTip(shownFormat, shownQuality));
    }

    void followsTheDownloadFormatWhileOpen()
    {
        auto *tip = new HowToDownloadForSearch(m_page);
        tip->show();
        // The quality goes first: the text is expected to be right after the format change, which
        // must then bring in both new values.
        Config::Instance()->setSettingDownloadQuality(1080);
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp4"));
        QCOMPARE(tipText(tip), expectedTip(QStringLiteral("MP4"), QStringLiteral("1080p")));
    }

    void languageChangeRetranslatesAndRefreshes()
    {
        // Built before the translator is installed, so the marked texts can only come from the
        // language change and not from the constructor.
        HowToDownloadForSearch tip(m_page);
        WidgetTestHelpers::MarkingTranslator marking("HowToDownloadForSearch");
        WidgetTestHelpers::switchLanguage(&marking);
        QCOMPARE(tipText(&tip), QStringLiteral("[tr] ") + expectedTip(QStringLiteral("MP3"), QStringLiteral("320k")));
        QCOMPARE(tip.findChild<QLabel *>(QStringLiteral("close"))->text(), QStringLiteral("[tr] OK, I see."));
        QCOMPARE(tip.findChild<QPushButton *>(QStringLiteral("gotoSettings"))->text(), QStringLiteral("[tr] Settings"));
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp4"));
        Config::Instance()->setSettingDownloadQuality(9000);
        // Sets the same format once more after the quality, so that the text is fetched anew with
        // 9000, which is above the limit and reads "Best".
        Config::Instance()->setSettingDownloadFormat(QStringLiteral("mp4"));
        // "Best" carries a mark of its own because it is translated apart from the sentence it is
        // put into.
        QVERIFY(tipText(&tip).contains(QStringLiteral("MP4 and [tr] Best.")));
        WidgetTestHelpers::switchBack(&marking);
        QCOMPARE(tipText(&tip), expectedTip(QStringLiteral("MP4"), QStringLiteral("Best")));
    }

    void keysDoNotCloseIt()
    {
        auto *tip = new HowToDownloadForSearch(m_page);
        tip->show();
        tip->setFocus();
        // In a plain QDialog Escape would reject the dialog, so this key has to be tried; the tip
        // must neither go away nor be remembered as seen.
        QTest::keyClick(tip, Qt::Key_Escape);
        QTest::keyClick(tip, Qt::Key_Return);
        QVERIFY(tip->isVisible());
        QCOMPARE(Config::Instance()->getConfigValue(kTipKey), QStringLiteral("1"));
    }

    void buttonsCloseAndRemember_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("settingsSignals");
        QTest::newRow("OK, I see.") << QStringLiteral("close") << 0;
        QTest::newRow("Settings") << QStringLiteral("gotoSettings") << 1;
    }

    void buttonsCloseAndRemember()
    {
        QFETCH(QString, control);
        QFETCH(int, settingsSignals);
        // A QPointer turns null when its object is deleted. That makes the last check of this test
        // meaningful: the click hides the tip but does not delete it on the spot.
        QPointer<HowToDownloadForSearch> tip = new HowToDownloadForSearch(m_page);
        QSignalSpy settings(tip.data(), &HowToDownloadForSearch::sOpenSettings);
        tip->show();
        QWidget *target = tip->findChild<QWidget *>(control);
        // The control is looked up as a plain QWidget because "close" is a label and not a button;
        // a real click at its centre works for both.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QVERIFY(!tip->isVisible());
        QCOMPARE(settings.count(), settingsSignals);
        QCOMPARE(Config::Instance()->getConfigValue(kTipKey), QStringLiteral("0"));
        QVERIFY(!Config::Instance()->isFirstShowSearchHowtoDownloadTooltip());
        QVERIFY(tip);
    }

    void coversItsParentAndPlacesThePanel()
    {
        auto *tip = new HowToDownloadForSearch(m_page);
        QVERIFY(!tip->isWindow());
        QVERIFY(tip->testAttribute(Qt::WA_TranslucentBackground));
        tip->show();
        QCOMPARE(tip->geometry(), QRect(0, 0, 1100, 700));
        // The form follows, so the tip panel is not cut off at the form's size.
        QWidget *background = tip->findChild<QWidget *>(QStringLiteral("background"));
        // A margin of 11 on each side: 1100 - 22 = 1078 and 700 - 22 = 678.
        QCOMPARE(background->geometry(), QRect(11, 11, 1078, 678));
        m_page->resize(1300, 900);
        // The size asked for does not matter. The resize makes the tip take the page's present
        // size, here 1300 by 900.
        tip->resize(10, 10);
        QCOMPARE(tip->geometry(), QRect(0, 0, 1300, 900));
        QCOMPARE(background->geometry(), QRect(11, 11, 1278, 878));
        // A page below the form's minimum: the minimum holds.
        m_page->resize(600, 400);
        tip->resize(10, 10);
        QCOMPARE(tip->geometry(), QRect(0, 0, 1024, 640));

        QWidget *panel = tip->findChild<QWidget *>(QStringLiteral("widget"));
        QCOMPARE(panel->size(), QSize(344, 187));
        tip->moved(QPoint(400, 250));
        QCOMPARE(panel->pos(), QPoint(400, 250));
        // The point is used as it is, without being held inside the page.
        tip->moved(QPoint(-50, 5000));
        QCOMPARE(panel->pos(), QPoint(-50, 5000));
    }

    void picturesAreThere()
    {
        // A missing resource raises no error and merely gives a null image, so each picture is
        // loaded here by itself.
        for (const char *picture : {":/image/fast_download_tip.png", ":/image/fast_download_tip_icon.png"})
            QVERIFY2(!QImage(QLatin1String(picture)).isNull(), picture);
    }
};

SONGVANE_TEST_MAIN(TestHowToDownloadForSearch)
#include "tst_howtodownloadforsearch.moc"
