// The settings dialog's page switching and closing, and the download page
// in its place.
#include "core/InitSkin.h"
#include "settings/DownloadSetting.h"
#include "settings/SettingDialog.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    void initTestCase() { QVERIFY(InitSkin()); }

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

    // stackDownloadPage > scrollArea > downloadPage, the page filling its
    // area with every control of the shown variant whole inside it.
    void downloadPageInPlace()
    {
        SettingDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *stackPage = dialog.findChild<QWidget *>(QStringLiteral("stackDownloadPage"));
        auto *scroll = stackPage->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QVERIFY(scroll);
        auto *page = qobject_cast<DownloadSetting *>(scroll->widget());
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("downloadPage"));
        QVERIFY(page->isVisible());
        QCOMPARE(page->width(), scroll->viewport()->width());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());

        const QRect area = page->rect();
        for (const char *name : {"label", "downloadEdit", "changeBtn", "label_2", "lycFormat", "saveLrcLocalBox",
                                 "saveLrcTagBox"}) {
            auto *control = page->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(control && control->isVisible(), name);
            const QRect placed(control->mapTo(page, QPoint(0, 0)), control->size());
            QVERIFY2(area.contains(placed), name);
            // Texts are not cut.
            if (qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control))
                QVERIFY2(control->width() >= control->sizeHint().width(), name);
        }
        auto *edit = page->findChild<QLineEdit *>(QStringLiteral("downloadEdit"));
        auto *change = page->findChild<QPushButton *>(QStringLiteral("changeBtn"));
        QCOMPARE(change->size(), QSize(79, 28));
        QCOMPARE(change->x() - (edit->x() + edit->width()), 12);
        QVERIFY(edit->width() >= 317);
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
