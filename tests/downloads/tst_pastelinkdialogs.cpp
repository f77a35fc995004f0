// The paste-link dialog's open flag, link box and automatic-clipboard box,
// and the playlist question's answers, on a real settings database.
#include "core/Config.h"
#include "core/InitSkin.h"
#include "downloads/PasteUrlDialog.h"
#include "downloads/PlaylistBox.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ModalAnswer.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

class TestPasteLinkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void openFlagSpansTheDialogsLife()
    {
        QVERIFY(!PasteUrlDialog::_bOpen);
        {
            PasteUrlDialog first;
            QVERIFY(PasteUrlDialog::_bOpen);
            first.setUrls(QStringLiteral("see https://a.example/x\nhttps://b.example/y"));
            QCOMPARE(first.findChild<QTextEdit *>(QStringLiteral("parseUrlTextEdit"))->toPlainText(),
                     QStringLiteral("see https://a.example/x\nhttps://b.example/y"));
            first.setAnimationStartPos(QPoint(50, 15));
            QCOMPARE(first.animationStartPos(), QPoint(50, 15));
        }
        QVERIFY(!PasteUrlDialog::_bOpen);

        // Closing does not clear it: only the end of the dialog does.
        auto *dialog = new PasteUrlDialog;
        ModalAnswer::setAnswerer([](QDialog *shown) { QVERIFY(ModalAnswer::pressButton(shown, "closeBtn")); });
        QCOMPARE(ModalAnswer::exec(dialog), int(QDialog::Rejected));
        ModalAnswer::setAnswerer({});
        QVERIFY(PasteUrlDialog::_bOpen);
        delete dialog;
        QVERIFY(!PasteUrlDialog::_bOpen);
    }

    void autoClipboardBoxStoresTheOpposite_data()
    {
        QTest::addColumn<bool>("storedNoAuto");
        QTest::newRow("pop-up off") << true;
        QTest::newRow("pop-up on") << false;
    }

    void autoClipboardBoxStoresTheOpposite()
    {
        QFETCH(bool, storedNoAuto);
        Config::Instance()->setPasteUrlNoAutoClipboard(storedNoAuto);
        PasteUrlDialog dialog;
        auto *box = dialog.findChild<QPushButton *>(QStringLiteral("parseAutoCheck"));
        QCOMPARE(box->isChecked(), !storedNoAuto);
        // Opening wrote nothing.
        QCOMPARE(Config::Instance()->getPasteUrlNoAutoClipboard(), storedNoAuto);
        box->click();
        QCOMPARE(Config::Instance()->getPasteUrlNoAutoClipboard(), !storedNoAuto);
        box->click();
        QCOMPARE(Config::Instance()->getPasteUrlNoAutoClipboard(), storedNoAuto);
    }

    void playlistAnswers_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("result");
        QTest::newRow("whole playlist") << "showPlaylistBtn" << 1;
        QTest::newRow("clip") << "showClipBtn" << 0;
    }

    // Callers run the question with exec() itself.
    void playlistAnswers()
    {
        QFETCH(QString, pressed);
        QFETCH(int, result);
        PlaylistBox box;
        box.setUrl(QStringLiteral("https://www.corvantis.example/watch?v=a&list=b"));
        QTimer::singleShot(0, &box, [&box, pressed]() {
            box.findChild<QPushButton *>(pressed)->click();
        });
        QCOMPARE(box.exec(), result);
    }

    void playlistQuestionForOneOrSeveralLinks()
    {
        PlaylistBox box;
        auto *link = box.findChild<QLabel *>(QStringLiteral("urlText"));
        auto *message = box.findChild<QLabel *>(QStringLiteral("msgText"));
        const QString oneLinkQuestion = message->text();
        const QString longLink = QStringLiteral("https://www.corvantis.example/watch?v=") + QString(300, QLatin1Char('a'))
            + QStringLiteral("&list=end");
        box.setUrl(longLink);
        QCOMPARE(box.url(), longLink);
        QVERIFY(!link->isHidden());
        QVERIFY(link->text().startsWith(QStringLiteral("https://")));
        QVERIFY(link->text().endsWith(QStringLiteral("list=end")));
        QVERIFY(link->text().contains(QChar(0x2026)));
        QCOMPARE(message->text(), oneLinkQuestion);

        box.setUrl(QString());
        QVERIFY(link->isHidden());
        QVERIFY(message->text().startsWith(QStringLiteral("Some links are individual videos")));
        QCOMPARE(box.url(), longLink);
    }
};

SONGVANE_TEST_MAIN(TestPasteLinkDialogs)
#include "tst_pastelinkdialogs.moc"
