/*
 * Builds the same form twice: once to check that properties and style sheets set in it reach the
 * custom control classes, once to resize its controls to extremes while rendering. initTestCase()
 * has to succeed first, because QtTest skips the test functions when it fails. Both tests keep the
 * form on the stack, and the controls are freed with it as its children.
 */
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "ui_PromotedControls.h"

// Forms place the controls by class name; a form that styles a drop-down
// keeps the drop-down's own sheet in front of its rules.
class TestPromotedControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    void formBuildsTheControls()
    {
        QWidget form;
        Ui::PromotedControls ui;
        ui.setupUi(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(ui.mid_homebtn->objectName(), QStringLiteral("mid_homebtn"));
        QVERIFY(ui.mid_homebtn->isCheckable());
        QCOMPARE(ui.positionSlider->orientation(), Qt::Horizontal);
        QCOMPARE(ui.linkLabel->text(), QStringLiteral("Forgot password?"));

        // The form's rule comes last, so at equal specificity its colour wins over the drop-down's
        // own; the palette check shows that it also took effect.
        const QString sheet = ui.subtitlesCombo->styleSheet();
        QVERIFY(sheet.startsWith(QStringLiteral("IconDropdown{background:#FFF;")));
        QVERIFY(sheet.endsWith(QStringLiteral("IconDropdown{color:#123456;}")));
        QCOMPARE(ui.subtitlesCombo->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
        QVERIFY(ui.parallelCombo->styleSheet().startsWith(QStringLiteral("StdIconDropdownGray{")));
        QVERIFY(!form.grab().isNull());
    }

    // Every control survives being squeezed to nothing and grown again.
    void controlsWithoutSize()
    {
        QWidget form;
        Ui::PromotedControls ui;
        ui.setupUi(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Direct children only: the inner parts of compound controls would otherwise be counted
        // and resized too.
        const QList<QWidget *> controls = form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 18);
        for (QWidget *control : controls)
            control->setFixedSize(0, 0);
        // grab() renders at once, so this size is used before the next one replaces it.
        form.grab();
        for (QWidget *control : controls)
            control->setFixedSize(1, 1);
        form.grab();
        for (QWidget *control : controls)
            control->setFixedSize(120, 30);
        QVERIFY(!form.grab().isNull());
    }
};

SONGVANE_TEST_MAIN(TestPromotedControls)
#include "tst_promotedcontrols.moc"
