/*
 * Checks the style sheet text that the qss_settings functions put on widgets. Each test makes a
 * bare widget, passes distinct colours and sizes to one setter and reads the text back with
 * styleSheet(), so nothing is shown or painted. Nearly all comparisons are on the whole string, so
 * a change of spacing, rule order or rounding in a setter fails here even if the widget would look
 * the same. The tests share no state and can run in any order.
 */
#include "core/qss_settings.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

class TestQssSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // for each row. The column names and types must match its QFETCH lines.
    void sliderSizesFollowGrooveThickness_data()
    {
        QTest::addColumn<int>("thickness");
        QTest::addColumn<QString>("expected");

        // Ends the handle rule for both orientations, closing brace included, which is why the
        // handle literals below stop after their border-radius. The third colour passed to the
        // setter, #00F, appears only here.
        const QString gradient = QStringLiteral(
            "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,"
            "stop:0.6 #FFFFFF,stop:0.8 #00F);}");
        // The groove radius is 10 / 2 = 5 and the handle radius 17 / 2 = 8, rounded down. The
        // margin of 4 on each side is not half the difference between handle and groove, as (17 -
        // 10) / 2 would round down to 3.
        QTest::newRow("10: handle 17")
            << 10
            << QStringLiteral(
                   "QSlider::groove:horizontal{height:10px;border-radius:5px;background:#111;}"
                   "QSlider::add-page:horizontal{height:10px;border-radius:5px;background:#111;}"
                   "QSlider::sub-page:horizontal{height:10px;border-radius:5px;background:#222;}"
                   "QSlider::handle:horizontal{width:17px;margin-top:-4px;margin-bottom:-4px;"
                   "border-radius:8px;")
                   + gradient
                   + QStringLiteral(
                       "QSlider::groove:vertical{width:10px;border-radius:5px;background:#111;}"
                       "QSlider::add-page:vertical{width:10px;border-radius:5px;background:#111;}"
                       "QSlider::sub-page:vertical{width:10px;border-radius:5px;background:#222;}"
                       "QSlider::handle:vertical{height:17px;margin-left:-4px;margin-right:-4px;"
                       "border-radius:8px;")
                   + gradient;
        // Both radii are 1 / 2 = 0 and the handle is no larger than the groove. The minus sign
        // stands in the text even before a zero, so a setter that formatted a negated integer
        // would give "0px" and fail this row.
        QTest::newRow("1: everything rounds down")
            << 1
            << QStringLiteral(
                   "QSlider::groove:horizontal{height:1px;border-radius:0px;background:#111;}"
                   "QSlider::add-page:horizontal{height:1px;border-radius:0px;background:#111;}"
                   "QSlider::sub-page:horizontal{height:1px;border-radius:0px;background:#222;}"
                   "QSlider::handle:horizontal{width:1px;margin-top:-0px;margin-bottom:-0px;"
                   "border-radius:0px;")
                   + gradient
                   + QStringLiteral(
                       "QSlider::groove:vertical{width:1px;border-radius:0px;background:#111;}"
                       "QSlider::add-page:vertical{width:1px;border-radius:0px;background:#111;}"
                       "QSlider::sub-page:vertical{width:1px;border-radius:0px;background:#222;}"
                       "QSlider::handle:vertical{height:1px;margin-left:-0px;margin-right:-0px;"
                       "border-radius:0px;")
                   + gradient;
    }

    void sliderSizesFollowGrooveThickness()
    {
        QFETCH(int, thickness);
        QFETCH(QString, expected);
        QSlider slider;
        // The first colour goes to the groove and add-page, the second to the sub-page, the third
        // to the handle.
        qss_settings::setSliderQss(&slider, QStringLiteral("#111"), QStringLiteral("#222"),
                                   QStringLiteral("#00F"), thickness);
        QCOMPARE(slider.styleSheet(), expected);
    }

    void scrollBarGetsBothOrientations()
    {
        // The two halves are not mirror images: the vertical add-page and sub-page carry a
        // border-radius, the horizontal ones do not. Swapping the words of one half does not give
        // the other.
        const QString expected = QStringLiteral(
            "QScrollBar:horizontal{background:#101010;padding:0px 0px 0px 0px;"
            "border-radius: 4px;height:8px;}"
            "QScrollBar::handle:horizontal{background:#202020;min-width:30px;border-radius: 4px;}"
            "QScrollBar::handle:horizontal:hover{background:#303030;}"
            "QScrollBar::handle:horizontal:pressed{background:#404040;}"
            "QScrollBar::add-page:horizontal{background:#101010;}"
            "QScrollBar::sub-page:horizontal{background:#101010;}"
            "QScrollBar::add-line:horizontal{background:none;}"
            "QScrollBar::sub-line:horizontal{background:none;}"
            "QScrollBar:vertical{background:#101010;padding:0px 0px 0px 0px;"
            "border-radius: 4px;width:8px;}"
            "QScrollBar::handle:vertical{background:#202020;min-height:30px;border-radius: 4px;}"
            "QScrollBar::handle:vertical:hover{background:#303030;}"
            "QScrollBar::handle:vertical:pressed{background:#404040;}"
            "QScrollBar::add-page:vertical{background:#101010;border-radius: 4px;}"
            "QScrollBar::sub-page:vertical{background:#101010;border-radius: 4px;}"
            "QScrollBar::add-line:vertical{background:none;}"
            "QScrollBar::sub-line:vertical{background:none;}");
        // The same text is expected on either bar, so the sheet must not depend on the widget's
        // own orientation.
        for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            QScrollBar bar(orientation);
            // The 30 becomes the handle's minimum length, 4 the radius and 8 the bar's thickness.
            qss_settings::setScrollBarQss(&bar, QStringLiteral("#101010"),
                                          QStringLiteral("#202020"), QStringLiteral("#303030"),
                                          QStringLiteral("#404040"), 30, 4, 8);
            QCOMPARE(bar.styleSheet(), expected);
        }
    }

    void progressBarUsesHeightForRadius()
    {
        QProgressBar bar;
        // The 6 has to appear as the maximum height and as both radii. As 99 differs from it, a
        // radius taken from the last argument would not match.
        qss_settings::setProgressBarQss(&bar, QStringLiteral("#EEE"), QStringLiteral("#0A0"), 6, 99);
        QCOMPARE(bar.styleSheet(),
                 QStringLiteral("QProgressBar{font:9pt;max-height:6px;background:#EEE;"
                                "border-radius:6px;text-align:center;border:1px solid #EEE;}"
                                "QProgressBar:chunk{border-radius:6px;background-color:#0A0;}"));
    }

    void checkBoxAndRadioButtonShareTheirRules()
    {
        QRadioButton radio;
        QCheckBox box;
        qss_settings::setRadioButtonQss(&radio, QStringLiteral("#CCC"), QStringLiteral("#09F"), 16, 8);
        qss_settings::setCheckBoxQss(&box, QStringLiteral("#CCC"), QStringLiteral("#09F"), 16, 8);
        // Only the start and end of the radio button's sheet are spelled out. The middle is held
        // just by the comparison with the check box below, so a change made to both setters there
        // passes.
        QVERIFY(radio.styleSheet().startsWith(
            QStringLiteral("QRadioButton::indicator{border-radius:8px;width:16px;height:16px;}")));
        QVERIFY(radio.styleSheet().endsWith(
            QStringLiteral("stop:0 #09F,stop:0.3 #09F,stop:0.4 #FFFFFF,stop:0.6 #FFFFFF,"
                           "stop:0.7 #09F);}")));
        QString asCheckBox = radio.styleSheet();
        // Every selector is renamed, so the sheets may differ in the widget's class name and
        // nowhere else.
        asCheckBox.replace(QStringLiteral("QRadioButton"), QStringLiteral("QCheckBox"));
        QCOMPARE(box.styleSheet(), asCheckBox);
    }

    // Colours are put in as given, and a second call replaces the first sheet.
    void coloursAsGivenAndSecondCallReplaces()
    {
        QPushButton button;
        // None of these six colours occurs in the expected text, so a sheet that was appended to
        // instead of replaced would fail.
        qss_settings::setPushButtonQss(&button, QStringLiteral("#000"), QStringLiteral("#111"),
                                       QStringLiteral("#222"), QStringLiteral("#333"),
                                       QStringLiteral("#444"), QStringLiteral("#555"));
        // The colours go in pairs, background before text: normal, hover, pressed. A function,
        // names and short hex forms must all come through unchanged.
        qss_settings::setPushButtonQss(&button, QStringLiteral("rgba(0,0,0,50%)"),
                                       QStringLiteral("white"), QStringLiteral("#CDE"),
                                       QStringLiteral("#ABC"), QStringLiteral("red"),
                                       QStringLiteral("#DEF"));
        QCOMPARE(button.styleSheet(),
                 QStringLiteral("QPushButton{border-style:none;padding:10px;border-radius:5px;"
                                "color:white;background:rgba(0,0,0,50%);}"
                                "QPushButton:hover{color:#ABC;background:#CDE;}"
                                "QPushButton:pressed{color:#DEF;background:red;}"));

        QLineEdit edit;
        qss_settings::setLineEditQss(&edit, QStringLiteral("transparent"), QStringLiteral("#3A8"));
        // The border shorthand has to follow border-style:none, since the later declaration wins.
        // Both states use 2px, so focus changes only the colour.
        QCOMPARE(edit.styleSheet(),
                 QStringLiteral("QLineEdit{border-style:none;padding:3px;border-radius:5px;"
                                "border:2px solid transparent;}"
                                "QLineEdit:focus{border:2px solid #3A8;}"));
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output is included after it.
SONGVANE_TEST_MAIN(TestQssSettings)
#include "tst_qss_settings.moc"
