// Label elision with its tooltip, and the translucent and disabled looks of
// pictures.
#include "core/Formatting.h"
#include "lyrics/LabelIconUtils.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QWidget>

namespace {

// ARGB32 keeps colour and alpha as separate bytes, and NoFormatConversion asks Qt to take the
// image as it is. A premultiplied format would scale the colour by alpha and round it, so faint
// pixels could not be compared exactly.
QPixmap onePixel(const QColor &colour)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, colour.rgba());
    return QPixmap::fromImage(image, Qt::NoFormatConversion);
}

QRgb pixelOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
}

} // namespace

class TestLabelIconUtils : public QObject
{
    Q_OBJECT

private slots:
    // The label's width against the text's advance: equal shows it whole,
    // one pixel narrower elides it and moves the text into the tooltip.
    void elision_data()
    {
        QTest::addColumn<int>("slack");
        QTest::addColumn<bool>("elided");
        QTest::newRow("exactly as wide") << 0 << false;
        QTest::newRow("wider than needed") << 20 << false;
        QTest::newRow("one pixel short") << -1 << true;
    }
    void elision()
    {
        QFETCH(int, slack);
        QFETCH(bool, elided);
        QWidget parent;
        // The label needs a parent, because refusals() shows that an orphan is turned away. The
        // parent on the stack deletes it.
        auto *label = new QLabel(&parent);
        // A leftover tooltip shows that text which fits also clears the old tip.
        label->setToolTip(QStringLiteral("old tip"));
        const QString text = QStringLiteral("Some Artist - A Rather Long Song Title");
        // Measured with the label's own font, so slack 0 is the exact limit whatever font the
        // machine uses.
        label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(text) + slack);

        updateLabelTextWithElide(label, text);

        if (elided) {
            QVERIFY(label->text() != text);
            QVERIFY(label->text().endsWith(QChar(0x2026)));
            QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
            QCOMPARE(label->toolTip(), format_tooltip_text(text));
        } else {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->toolTip(), QString());
        }
    }

    // Each refusal is logged and leaves the label as it was.
    void refusals()
    {
        // ignoreMessage() has to come before the call. It also fails the test when the warning
        // does not appear, so each refusal is checked by its exact text.
        QTest::ignoreMessage(QtWarningMsg, "updateLabelTextWithElide: label is null");
        updateLabelTextWithElide(nullptr, QStringLiteral("x"));

        QLabel orphan(QStringLiteral("before"));
        orphan.setToolTip(QStringLiteral("tip"));
        QTest::ignoreMessage(QtWarningMsg,
                             "updateLabelTextWithElide: label has no parent widget (may have been deleted)");
        updateLabelTextWithElide(&orphan, QStringLiteral("after"));
        QCOMPARE(orphan.text(), QStringLiteral("before"));
        QCOMPARE(orphan.toolTip(), QStringLiteral("tip"));

        QWidget parent;
        auto *label = new QLabel(QStringLiteral("before"), &parent);
        QFont font = label->font();
        font.setFamily(QString());
        label->setFont(font);
        // Setting a font can fill in missing attributes from the defaults, so make sure the family
        // is still empty before relying on the refusal below.
        QVERIFY(label->font().family().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "updateLabelTextWithElide: label font invalid");
        updateLabelTextWithElide(label, QStringLiteral("after"));
        QCOMPARE(label->text(), QStringLiteral("before"));
    }

    void selfAlpha_data()
    {
        QTest::addColumn<QColor>("input");
        QTest::addColumn<QColor>("expected");
        // With 60 as the argument the boundary lies between 120 and 121: 120 is kept, 121 drops to
        // 60. The colour channels stay as they are.
        QTest::newRow("alpha 120 stays") << QColor(10, 20, 30, 120) << QColor(10, 20, 30, 120);
        QTest::newRow("alpha 121 becomes 60") << QColor(10, 20, 30, 121) << QColor(10, 20, 30, 60);
        QTest::newRow("opaque becomes 60") << QColor(200, 100, 50, 255) << QColor(200, 100, 50, 60);
        QTest::newRow("transparent stays") << QColor(0, 0, 0, 0) << QColor(0, 0, 0, 0);
    }
    void selfAlpha()
    {
        QFETCH(QColor, input);
        QFETCH(QColor, expected);
        QCOMPARE(QColor::fromRgba(pixelOf(makeSelfAlphaPixmap(onePixel(input), 60))), expected);
    }

    void disabled_data()
    {
        QTest::addColumn<QColor>("input");
        QTest::addColumn<QColor>("expected");
        // The expected values match qGray's weights, (11r + 16g + 5b) / 32, and a quarter of the
        // alpha, both cut to whole numbers. Red gives 2805 / 32 = 87 and 255 / 4 = 63; half blue
        // gives 1275 / 32 = 39 and 128 / 4 = 32.
        QTest::newRow("opaque red") << QColor(255, 0, 0) << QColor(87, 87, 87, 63);
        QTest::newRow("opaque white") << QColor(255, 255, 255) << QColor(255, 255, 255, 63);
        QTest::newRow("half blue") << QColor(0, 0, 255, 128) << QColor(39, 39, 39, 32);
        // 3 / 4 is 0, yet grey 127 is still expected under the zero alpha; a premultiplied result
        // would have lost it.
        QTest::newRow("alpha 3 rounds down") << QColor(0, 255, 0, 3) << QColor(127, 127, 127, 0);
    }
    void disabled()
    {
        QFETCH(QColor, input);
        QFETCH(QColor, expected);
        QCOMPARE(QColor::fromRgba(pixelOf(makeDisabledPixmap(onePixel(input)))), expected);
    }

    void iconModes()
    {
        const QIcon icon = createIconWithDisabled(onePixel(QColor(255, 0, 0)));
        QCOMPARE(QColor::fromRgba(pixelOf(icon.pixmap(QSize(1, 1), QIcon::Normal, QIcon::Off))),
                 QColor(255, 0, 0));
        // QIcon generates its own disabled look when none is registered. These numbers, the same
        // as for opaque red in disabled_data(), show that the prepared pixmap is used.
        QCOMPARE(QColor::fromRgba(pixelOf(icon.pixmap(QSize(1, 1), QIcon::Disabled, QIcon::Off))),
                 QColor(87, 87, 87, 63));
    }

    void nullStaysNull()
    {
        QVERIFY(makeSelfAlphaPixmap(QPixmap(), 60).isNull());
        QVERIFY(makeDisabledPixmap(QPixmap()).isNull());
    }
};

SONGVANE_TEST_MAIN(TestLabelIconUtils)
#include "tst_labeliconutils.moc"
