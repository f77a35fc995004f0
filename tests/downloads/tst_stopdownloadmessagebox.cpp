// The live-stream stop question: its answer and what it stores, on a real
// settings database.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "downloads/StopDownloadMessageBox.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdWidget.h"

#include <QLabel>

class TestStopDownloadMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void cleanup() { ModalAnswer::setAnswerer({}); }

    void answers_data()
    {
        QTest::addColumn<QString>("before"); // the stored text, "" for no row
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("after");
        QTest::newRow("first use, confirm") << "" << 0 << "stopDlMsgBox_confirmBtn" << true << "0";
        QTest::newRow("tick and confirm") << "" << 1 << "stopDlMsgBox_confirmBtn" << true << "1";
        QTest::newRow("tick twice") << "" << 2 << "stopDlMsgBox_confirmBtn" << true << "0";
        QTest::newRow("tick and cancel") << "" << 1 << "cancelBtn" << false << "";
        QTest::newRow("ticked before, untick") << "1" << 1 << "stopDlMsgBox_confirmBtn" << true << "0";
        QTest::newRow("not a number") << "x" << 0 << "cancelBtn" << false << "x";
    }

    void answers()
    {
        QFETCH(QString, before);
        QFETCH(int, ticks);
        QFETCH(QString, pressed);
        QFETCH(bool, confirmed);
        QFETCH(QString, after);
        Config::Instance()->setConfigKeyValue(QStringLiteral("stop_download_m3u8_dont_remind_me_again"), before);
        bool tickedAtStart = false;
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            auto *box = qobject_cast<StopDownloadMessageBox *>(shown);
            QVERIFY(box);
            tickedAtStart = box->dontRemind();
            auto *row = box->findChild<StdWidget *>(QStringLiteral("dontRemindMeAgain"));
            for (int i = 0; i < ticks; ++i)
                QTest::mouseClick(row, Qt::LeftButton);
            QVERIFY(ModalAnswer::pressButton(shown, pressed));
        });
        QWidget parent;
        QCOMPARE(StopDownloadMessageBox::show(&parent), confirmed);
        QCOMPARE(tickedAtStart, before == QLatin1String("1"));
        QCOMPARE(Config::Instance()->getConfigValue(QStringLiteral("stop_download_m3u8_dont_remind_me_again")), after);
        // Freed before show() returns.
        QVERIFY(parent.findChildren<StopDownloadMessageBox *>().isEmpty());
    }

    void tickPictureFollowsTheBox()
    {
        Config::Instance()->setStopDownloadM3u8DontRemindMeAgain(0);
        StopDownloadMessageBox box;
        auto *tick = box.findChild<QLabel *>(QStringLiteral("dontRemindCheck"));
        const QImage empty = tick->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!empty.isNull());
        box.onDontRemindMeAgain();
        const QImage ticked = tick->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!ticked.isNull());
        QVERIFY(ticked != empty);
    }
};

SONGVANE_TEST_MAIN(TestStopDownloadMessageBox)
#include "tst_stopdownloadmessagebox.moc"
