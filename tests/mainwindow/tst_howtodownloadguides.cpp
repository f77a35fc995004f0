// The two how-to guides that cover the main window: where they sit, what
// they say, how they go away, and the sites guide's shrinking picture.
#include "core/InitSkin.h"
#include "mainwindow/HowToDownload10.h"
#include "mainwindow/HowToDownloadForSites10.h"
#include "mainwindow/MainWindow.h"
#include "settings/Upgrade.h"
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

const QString kStep1 = QStringLiteral("Type songs, artists, albums, or lyrics. Then, click on the Search button.");
const QString kTip1 =
    QStringLiteral("Tip 1. Click \"MP3\" or \"MP4\" button to download directly according to your Settings.");
const QString kTip2 = QStringLiteral("Tip 2. Click \"Download\" button to select formats and quality, and download.");
const QString kHelp = QStringLiteral("<html><head/><body><p>Have question? Go to <span style=\"text-decoration: "
                                     "underline;\">Help Center</span> &gt;</p></body></html>");

// The name is the label's object name and must exist in the dialog, since the result is used
// without a check.
QString labelText(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

// deleteLater() only posts an event. This delivers the posted deletions at once, so a test can
// tell a dialog that was merely hidden from one that is about to be deleted.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestHowToDownloadGuides : public QObject
{
    Q_OBJECT

private:
    // Stands in for the main window: the guides only read its place and size.
    QWidget m_window;

private slots:
    void initTestCase()
    {
        QVERIFY(InitSkin());
        // The guides find the main window through this global, so it has to be set before the
        // first guide is built.
        g_mainWindow = &m_window;
    }

    // The global must not go on pointing at m_window once this test object is gone.
    void cleanupTestCase() { g_mainWindow = nullptr; }

    // Some tests resize the shared window, so its size and place are put back before each test and
    // each row.
    void init()
    {
        m_window.resize(1260, 724);
        m_window.move(100, 50);
    }

    void guidesCoverTheMainWindowAndItsTitleBar()
    {
        HowToDownload10 howTo(&m_window);
        // The guide starts at the window's own corner and is 22 pixels higher than the window for
        // the title bar: 724 + 22 = 746.
        QCOMPARE(howTo.geometry(), QRect(100, 50, 1260, 746));
        QVERIFY(howTo.isModal());
        QVERIFY(howTo.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(howTo.findChild<QPushButton *>(QStringLiteral("closeBtn"))->pos(), QPoint(20, 20));

        HowToDownloadForSites10 sites(&m_window);
        QCOMPARE(sites.geometry(), QRect(100, 50, 1260, 746));
        QVERIFY(sites.isModal());
        QCOMPARE(sites.findChild<QPushButton *>(QStringLiteral("closeBtn"))->pos(), QPoint(20, 20));

        // A window below the forms' minimum still decides the size.
        m_window.resize(300, 200);
        HowToDownload10 small(&m_window);
        // The width is taken over unchanged and the height is 200 + 22 = 222.
        QCOMPARE(small.size(), QSize(300, 222));
    }

    void howToTextsForThisBrand()
    {
        HowToDownload10 dialog(&m_window);
        QCOMPARE(labelText(&dialog, "howtodl_label1"), kStep1);
        QCOMPARE(labelText(&dialog, "howtodl_label2"), kTip1);
        QCOMPARE(labelText(&dialog, "howtodl_label3"), kTip2);
        QCOMPARE(labelText(&dialog, "stillHaveQuestionLabel"), kHelp);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("How to download"));
        // A style sheet naming a picture that does not exist fails without a word, so the pictures
        // are also loaded one by one below.
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("HowToDownload_1"))->styleSheet(),
                 QStringLiteral("border-image:url(:/image/HowToDownload_1_songvane.png)"));
        for (const char *picture : {":/image/HowToDownload_1_songvane.png", ":/image/HowToDownload_2_songvane.png",
                                    ":/image/HowToDownload_3_songvane.png", ":/image/x.png"})
            QVERIFY2(!QImage(QLatin1String(picture)).isNull(), picture);
    }

    void languageChangeReplacesTheCallersTexts()
    {
        // Sets four texts from outside, then changes the language. The retranslation overwrites
        // captions 2 and 3 and the help text, so a caller that wants its own has to set them again
        // after a language change.
        HowToDownload10 dialog(&m_window);
        dialog.setLabel1Text(QStringLiteral("one"));
        dialog.setLabel2Text(QStringLiteral("two"));
        dialog.setLabel3Text(QStringLiteral("three"));
        dialog.setHelpText(QStringLiteral("help"));
        QCOMPARE(labelText(&dialog, "howtodl_label2"), QStringLiteral("two"));

        WidgetTestHelpers::MarkingTranslator marking("HowToDownload10");
        WidgetTestHelpers::switchLanguage(&marking);
        // This brand keeps its own caption 1; the title is not translated again.
        QCOMPARE(labelText(&dialog, "howtodl_label1"), QStringLiteral("one"));
        QCOMPARE(labelText(&dialog, "howtodl_label2"), QStringLiteral("[tr] ") + kTip1);
        QCOMPARE(labelText(&dialog, "howtodl_label3"), QStringLiteral("[tr] ") + kTip2);
        QCOMPARE(labelText(&dialog, "stillHaveQuestionLabel"), QStringLiteral("[tr] ") + kHelp);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("How to download"));
        WidgetTestHelpers::switchBack(&marking);
        // Switching back brings the built-in text and not "two": the caller's text is not
        // remembered.
        QCOMPARE(labelText(&dialog, "howtodl_label2"), kTip1);
    }

    void howToClosesByHidingOnly_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("helpSignals");
        QTest::newRow("close") << QStringLiteral("closeBtn") << 0;
        QTest::newRow("got it") << QStringLiteral("howtodownload_gotitBtn") << 0;
        QTest::newRow("help link") << QStringLiteral("stillHaveQuestionLabel") << 1;
    }

    // Each of the three controls hides the guide and leaves it alive under its parent, so whoever
    // created it has to delete it. Only the help link also sends the signal.
    void howToClosesByHidingOnly()
    {
        QFETCH(QString, control);
        QFETCH(int, helpSignals);
        QPointer<HowToDownload10> dialog = new HowToDownload10(&m_window);
        QSignalSpy help(dialog.data(), &HowToDownload10::sOpenHelpCenter);
        dialog->show();
        QWidget *target = dialog->findChild<QWidget *>(control);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QCOMPARE(help.count(), helpSignals);
        QVERIFY(!dialog->isVisible());
        // Were a deletion pending, it would happen here and the QPointer would be null in the next
        // check.
        flushDeletes();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &m_window);
        // The parent window lives as long as the test object, so without this each row would leave
        // a hidden guide behind.
        delete dialog;
    }

    void howToDimsBehindThePanel()
    {
        HowToDownload10 dialog(&m_window);
        dialog.show();
        // The format has an alpha channel and the image starts out transparent, so the
        // half-transparent layer can be read back as alpha 127 instead of mixed with a background
        // colour.
        QImage image(dialog.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        dialog.render(&image);
        // Left of the panel (the form keeps 50 pixels there): the dimming layer.
        QCOMPARE(image.pixelColor(25, dialog.height() / 2), QColor(0, 0, 0, 127));
        // Inside the panel: its light colour.
        const QWidget *panel = dialog.findChild<QWidget *>(QStringLiteral("background"));
        QCOMPARE(image.pixelColor(panel->geometry().topLeft() + QPoint(40, 80)), QColor(QStringLiteral("#F7FBFF")));
    }

    void sitesGuideHoldsBackUpdatePrompts()
    {
        // Upgrade is one shared instance. Starting from false makes sure that the true found next
        // was set by the guide's constructor.
        Upgrade::Instance()->setIsDisableUpdate(false);
        // Created with new so that it can be deleted in the middle of the test: the destructor is
        // what allows update prompts again.
        auto *dialog = new HowToDownloadForSites10(&m_window);
        QVERIFY(Upgrade::Instance()->isDisableUpdate());
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("background"))
                    ->styleSheet()
                    .contains(QStringLiteral("QWidget#background { border-radius: 8px; background-color: #F7FBFF; }")));
        // This brand has no step pictures: the six labels stay empty.
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("label_8"))->pixmap(Qt::ReturnByValue).isNull());
        delete dialog;
        QVERIFY(!Upgrade::Instance()->isDisableUpdate());
    }

    void shrinkStep_data()
    {
        QTest::addColumn<QRect>("start");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QRect>("last");
        // The last rectangle lies 10 left of the target and 7 below it. The next row shows the
        // same distances for another target: 900 - 10 = 890 and -40 + 7 = -33.
        QTest::newRow("to the corner") << QRect(11, 11, 960, 544) << QPoint(0, 0) << 21 << QRect(-10, 7, 24, 16);
        QTest::newRow("to a help button off screen")
            << QRect(11, 11, 960, 544) << QPoint(900, -40) << 21 << QRect(890, -33, 24, 16);
        // A width of 24 is where the shrinking ends, so the first call returns false and leaves
        // the rectangle as it is, whatever its height.
        QTest::newRow("already small") << QRect(5, 5, 24, 100) << QPoint(0, 0) << 0 << QRect(5, 5, 24, 100);
        // Width 0 also counts as small enough; an empty rectangle causes no step and no change.
        QTest::newRow("empty") << QRect() << QPoint(300, 300) << 0 << QRect();
    }

    void shrinkStep()
    {
        QFETCH(QRect, start);
        QFETCH(QPoint, target);
        QFETCH(int, steps);
        QFETCH(QRect, last);
        QRect rect = start;
        QList<int> widths;
        while (HowToDownloadForSites10::shrinkStep(&rect, target)) {
            widths << rect.width();
            // Ends the test if the width ever stops falling, which would otherwise loop for ever.
            QVERIFY(widths.size() <= 100);
        }
        QCOMPARE(widths.size(), steps);
        QCOMPARE(rect, last);
        // The widths fit a division by 1.2 that is rounded up: 960 / 1.2 = 800, then 666.7 becomes
        // 667, 555.8 becomes 556 and 463.3 becomes 464. Going on like this reaches 28 and then 24
        // at step 21.
        if (start.width() == 960)
            QCOMPARE(widths.mid(0, 4), (QList<int>{800, 667, 556, 464}));
    }

    void shrinkStepKeepsHeightAtOldWidthOver1_7()
    {
        // The old width 170 gives the height 170 / 1.7 = 100; the height of 10 it starts with
        // plays no part. For the top, halfway from 100 to 6 is a move of 94 / 2 = 47.
        QRect rect(0, 100, 170, 10);
        QVERIFY(HowToDownloadForSites10::shrinkStep(&rect, QPoint(0, 0)));
        QCOMPARE(rect.height(), 100);
        // The top moves halfway towards 6 below the target.
        QCOMPARE(rect.top(), 100 - 47);
    }

    void sitesGuideShrinksAwayAndDeletesItself_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("close") << QStringLiteral("closeBtn");
        QTest::newRow("got it") << QStringLiteral("howtodownloadforsites_gotitBtn");
    }

    void sitesGuideShrinksAwayAndDeletesItself()
    {
        QFETCH(QString, button);
        // The panel then lays out 960 wide.
        m_window.resize(982, 578);
        QPointer<HowToDownloadForSites10> dialog = new HowToDownloadForSites10(&m_window);
        dialog->show();
        QWidget *panel = dialog->findChild<QWidget *>(QStringLiteral("background"));
        auto *picture = dialog->findChild<QLabel *>(QStringLiteral("animLabel"));
        QVERIFY(!picture->isVisible());
        QCOMPARE(panel->width(), 960);

        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QVERIFY(picture->isVisible());
        // The picture takes the panel's exact place and size as the panel is hidden, so the
        // animation starts without a jump.
        QCOMPARE(picture->geometry(), panel->geometry());
        QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());

        // Calls the timer's slot by hand, which makes the number of steps exact and independent of
        // the clock. Deletions are flushed after each tick, so a guide that went away too early
        // would be noticed.
        for (int tick = 1; tick <= 21; ++tick) {
            dialog->onTimeout();
            flushDeletes();
            QVERIFY2(dialog && dialog->isVisible(), qPrintable(QString::number(tick)));
        }
        QCOMPARE(picture->width(), 24);
        // Call 22 finds the picture at 24, where no step is left, and ends the animation.
        dialog->onTimeout();
        // The guide is hidden but must still exist here, because its deletion is put off until the
        // events are flushed. Deleting it inside its own slot would break this line.
        QVERIFY(!dialog->isVisible());
        flushDeletes();
        QVERIFY(!dialog);
        QVERIFY(!Upgrade::Instance()->isDisableUpdate());
    }

    void sitesGuideRunsOnItsOwnTimer()
    {
        QPointer<HowToDownloadForSites10> dialog = new HowToDownloadForSites10(&m_window);
        // The button's rectangle is given in screen coordinates, hence mapToGlobal().
        dialog->setHelpBtnRect(QRect(dialog->mapToGlobal(QPoint(700, 30)), QSize(20, 20)));
        dialog->show();
        dialog->showCloseAnimation();
        // Waiting here runs the event loop, which lets the guide's timer fire and its posted
        // deletion arrive. The limit of 10 seconds only matters if the animation never ends.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    }

    void sitesGuideMapsTheHelpButtonIntoItsOwnCoordinates()
    {
        HowToDownloadForSites10 dialog(&m_window);
        // With the guide at 100, 50 the point 700, 30 becomes 800, 80 on the screen. The guide has
        // to turn it back into 700, 30, since the picture moves in the guide's own coordinates.
        dialog.setHelpBtnRect(QRect(dialog.mapToGlobal(QPoint(700, 30)), QSize(20, 20)));
        dialog.show();
        dialog.showCloseAnimation();
        auto *picture = dialog.findChild<QLabel *>(QStringLiteral("animLabel"));
        // Worked out from the start position before the slot runs, because onTimeout() moves the
        // picture itself. One step with the target 700, 30 must give the same rectangle; an
        // unconverted target would send it elsewhere.
        QRect expected = picture->geometry();
        QVERIFY(HowToDownloadForSites10::shrinkStep(&expected, QPoint(700, 30)));
        dialog.onTimeout();
        QCOMPARE(picture->geometry(), expected);
    }
};

SONGVANE_TEST_MAIN(TestHowToDownloadGuides)
#include "tst_howtodownloadguides.moc"
