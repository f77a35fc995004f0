// The settings dialog's page switching and closing.
#include "settings/SettingDialog.h"
#include "tests/support/TestEnvironment.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

class TestSettingDialog : public QObject
{
    Q_OBJECT

private:
    static QString currentPage(SettingDialog &dialog)
    {
        return dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName();
    }

    static QPushButton *button(SettingDialog &dialog, const QString &name)
    {
        return dialog.findChild<QPushButton *>(name);
    }

private slots:
    void downloadPage()
    {
        SettingDialog dialog(nullptr);
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
        dialog.toOneClickDownloadPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
        QVERIFY(button(dialog, QStringLiteral("settingsNavDownloadBtn"))->isChecked());

        button(dialog, QStringLiteral("settingsNotificationBtn"))->click();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackNotificationPage"));
        QVERIFY(!button(dialog, QStringLiteral("settingsNavDownloadBtn"))->isChecked());
        dialog.toOneClickDownloadPage();
        QCOMPARE(currentPage(dialog), QStringLiteral("stackDownloadPage"));
    }

    // The close button ends a modal run.
    void closeButtonEndsRun()
    {
        SettingDialog dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&dialog]() { button(dialog, QStringLiteral("closeBtn"))->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
};

SONGVANE_TEST_MAIN(TestSettingDialog)
#include "tst_settingdialog.moc"
