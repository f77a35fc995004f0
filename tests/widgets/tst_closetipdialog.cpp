// The exit reminder on a real settings database: what each way out stores,
// which analytics event it queues, and what the caller reads afterwards.
#include "core/Config.h"
#include "core/GAnalytics.h"
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/CloseTipDialog.h"
#include "widgets/ModalAnswer.h"

#include <QCheckBox>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace {

// The raw keys are used so that a test can seed and read the stored text itself, past any setter
// or getter that would normalise it.
const QString kTrayKey = QStringLiteral("settings_use_system_tray_when_close");
const QString kHideKey = QStringLiteral("settings_hide_close_tip_dialog");
// A stored text that reads as "off" but that no setter ever writes: still
// there afterwards means nothing was stored.
const QString kUntouched = QStringLiteral("untouched");
const QString kTrayEvent = QStringLiteral("set_notification_minisize application");

// Counts queued events by name. The queue is reached through the stream operator: the instance is
// written to a byte array and read back as a flat list of strings. This works only while that
// operator writes exactly what a QList<QString> reads.
int queuedEvents(const QString &name)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << *GAnalytics::instance();
    }
    QDataStream in(bytes);
    QList<QString> queue;
    in >> queue;
    int count = 0;
    // Document and time, in turn.
    for (int i = 0; i < queue.size(); i += 2) {
        // Only the first entry of a document's "events" array is looked at. Text that is not JSON,
        // or lacks the array, gives an empty object whose name is an empty string, so it is passed
        // over without an error.
        const QJsonObject event =
            QJsonDocument::fromJson(queue.at(i).toUtf8()).object().value(QStringLiteral("events")).toArray().at(0).toObject();
        if (event.value(QStringLiteral("name")).toString() == name)
            ++count;
    }
    return count;
}

// Gives null when no check box has that name, and the callers use the result at once, so a renamed
// widget crashes the test rather than failing a check.
QCheckBox *checkBox(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QCheckBox *>(name);
}

} // namespace

class TestCloseTipDialog : public QObject
{
    Q_OBJECT

private slots:
    // A failure here keeps QtTest from running any of the test functions, so no dialog is built
    // without its skin.
    void initTestCase() { QVERIFY(InitSkin()); }

    // Runs after a failed row too. The answerer holds references to locals of the finished test
    // function, so it must not outlive it.
    void cleanup() { ModalAnswer::setAnswerer({}); }

    // The two "stored" columns are raw texts put in the database before the dialog is built, and
    // the two "after" columns are what must be there once it is answered. Between them come the
    // boxes to click in order, the button that ends the dialog, its result and the final m_bTray.
    void answers_data()
    {
        QTest::addColumn<QString>("trayStored");
        QTest::addColumn<QString>("hideStored");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("trayAfter");
        QTest::addColumn<QString>("hideAfter");
        QTest::addColumn<int>("events");

        const QString ok = QStringLiteral("okBtn");
        const QString close = QStringLiteral("closeBtn");
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        QTest::newRow("tray kept") << "1" << kUntouched << QStringList() << ok << accepted << true << "1"
                                   << kUntouched << 0;
        // The stored text reads as off and the choice stays off, so OK has nothing to write. A
        // write of "0" would replace the marker and fail the row.
        QTest::newRow("quit kept") << kUntouched << kUntouched << QStringList() << ok << accepted << false
                                   << kUntouched << kUntouched << 0;
        // Going from tray to quit is stored but queues no tray event; only the change towards the
        // tray counts as one.
        QTest::newRow("to quit") << "1" << kUntouched << QStringList{"exitCheckBtn"} << ok << accepted << false
                                 << "0" << kUntouched << 0;
        QTest::newRow("to tray") << kUntouched << kUntouched << QStringList{"trayCheckBtn"} << ok << accepted
                                 << true << "1" << kUntouched << 1;
        // What counts is the final choice against the one at the start, not the number of clicks:
        // off, on, off ends where it began, so there is no write and no event.
        QTest::newRow("to tray and back") << kUntouched << kUntouched << QStringList{"trayCheckBtn", "exitCheckBtn"}
                                          << ok << accepted << false << kUntouched << kUntouched << 0;
        // m_bTray follows the click even when the dialog is rejected: it ends false while the
        // database still holds "1". A caller therefore has to look at the result before using it.
        QTest::newRow("changed, closed") << "1" << kUntouched << QStringList{"exitCheckBtn"} << close << rejected
                                         << false << "1" << kUntouched << 0;
        QTest::newRow("never show, closed") << kUntouched << kUntouched << QStringList{"neverShowThisBtn"} << close
                                            << rejected << false << kUntouched << kUntouched << 0;
        QTest::newRow("never show, OK") << kUntouched << kUntouched << QStringList{"neverShowThisBtn"} << ok
                                        << accepted << false << kUntouched << "1" << 0;
        QTest::newRow("never show unchecked, OK")
            << kUntouched << kUntouched << QStringList{"neverShowThisBtn", "neverShowThisBtn"} << ok << accepted
            << false << kUntouched << kUntouched << 0;
        // A later showing starts unchecked; unchecking there never clears it.
        QTest::newRow("later showing, unchecked again")
            << kUntouched << "1" << QStringList{"neverShowThisBtn", "neverShowThisBtn"} << ok << accepted << false
            << kUntouched << "1" << 0;
        QTest::newRow("tray and never show") << kUntouched << kUntouched
                                             << QStringList{"trayCheckBtn", "neverShowThisBtn"} << ok << accepted
                                             << true << "1" << "1" << 1;
    }

    void answers()
    {
        QFETCH(QString, trayStored);
        QFETCH(QString, hideStored);
        QFETCH(QStringList, clicks);
        QFETCH(QString, finish);
        QFETCH(int, result);
        QFETCH(bool, tray);
        QFETCH(QString, trayAfter);
        QFETCH(QString, hideAfter);
        QFETCH(int, events);

        Config *config = Config::Instance();
        // Both texts have to be in place before the dialog is constructed, because its boxes are
        // already compared with them before it is shown.
        config->setConfigKeyValue(kTrayKey, trayStored);
        config->setConfigKeyValue(kHideKey, hideStored);
        // The queue belongs to a shared instance and may still hold events of earlier rows, so
        // only the difference from this count is compared at the end.
        const int eventsBefore = queuedEvents(kTrayEvent);

        CloseTipDialog dialog(nullptr);
        // Just the exact text "1" means on; the marker text counts as off.
        const bool trayOn = trayStored == QLatin1String("1");
        QCOMPARE(dialog.m_bTray, trayOn);
        QCOMPARE(checkBox(&dialog, QStringLiteral("trayCheckBtn"))->isChecked(), trayOn);
        QCOMPARE(checkBox(&dialog, QStringLiteral("exitCheckBtn"))->isChecked(), !trayOn);
        // Checked for the row with "1" stored under the hide key as well: the box does not mirror
        // the setting.
        QVERIFY(!checkBox(&dialog, QStringLiteral("neverShowThisBtn"))->isChecked());

        // Runs while ModalAnswer::exec is showing the dialog. A check that fails in here leaves
        // only the lambda, before the button is pressed; the test is still marked as failed.
        ModalAnswer::setAnswerer([&](QDialog *shown) {
            for (const QString &name : clicks)
                checkBox(shown, name)->click();
            // Nothing is stored before the dialog is answered.
            QCOMPARE(config->getConfigValue(kTrayKey), trayStored);
            QCOMPARE(config->getConfigValue(kHideKey), hideStored);
            QVERIFY(ModalAnswer::pressButton(shown, finish));
        });
        QCOMPARE(ModalAnswer::exec(&dialog), result);
        QCOMPARE(dialog.m_bTray, tray);
        QCOMPARE(config->getConfigValue(kTrayKey), trayAfter);
        QCOMPARE(config->getConfigValue(kHideKey), hideAfter);
        QCOMPARE(queuedEvents(kTrayEvent) - eventsBefore, events);
    }

    void choicesExcludeEachOther()
    {
        // Starting from quit makes the first click on the tray box a real change, so the exit box
        // has to give up its check mark.
        Config::Instance()->setSettingUseSystemTrayWhenClose(false);
        CloseTipDialog dialog(nullptr);
        QCheckBox *trayBox = checkBox(&dialog, QStringLiteral("trayCheckBtn"));
        QCheckBox *exitBox = checkBox(&dialog, QStringLiteral("exitCheckBtn"));
        trayBox->click();
        QVERIFY(trayBox->isChecked());
        QVERIFY(!exitBox->isChecked());
        // Clicking the checked choice again keeps it.
        trayBox->click();
        QVERIFY(trayBox->isChecked());
        QVERIFY(dialog.m_bTray);
    }

    void form()
    {
        CloseTipDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Exit Reminder"));
        QCOMPARE(dialog.size(), QSize(552 + 40, 197 + 40));
        // The mask removes the hint bits and leaves the window type. Qt::Tool is made of several
        // bits shared with other types, hence the comparison of the whole value instead of a
        // single flag test.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"))->pos(), QPoint(15, 15));
        QCOMPARE(checkBox(&dialog, QStringLiteral("trayCheckBtn"))->text(), QStringLiteral("Minimize to system tray"));
        QCOMPARE(checkBox(&dialog, QStringLiteral("exitCheckBtn"))->text(), QStringLiteral("Close application"));
        QCOMPARE(checkBox(&dialog, QStringLiteral("neverShowThisBtn"))->text(), QStringLiteral("Don't show this again"));
    }
};

SONGVANE_TEST_MAIN(TestCloseTipDialog)
#include "tst_closetipdialog.moc"
