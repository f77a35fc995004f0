/*
 * Turns colours and pixel sizes into Qt style sheets for single controls. Each setter collects its
 * rules as texts in a list, filling numbered placeholders through rule(), and hands the list to
 * apply(), which joins them and sets the sheet in one call. Nothing is remembered between calls,
 * so a later call for the same control must pass all its values again. The order of the rules
 * matters where two of them match at once, as hover and pressed do.
 */
#include "core/qss_settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStringList>

namespace {

// Every rule is filled in a single pass, so a value that itself contains a
// "%N" text can never be picked up by a later substitution.
QString rule(const char *pattern, const QString &a1)
{
    // The overloads differ only in how many values they take. Values go in by placeholder number,
    // not by position in the text, and a number that occurs twice is filled in both places.
    return QString::fromLatin1(pattern).arg(a1);
}

QString rule(const char *pattern, const QString &a1, const QString &a2)
{
    return QString::fromLatin1(pattern).arg(a1, a2);
}

QString rule(const char *pattern, const QString &a1, const QString &a2, const QString &a3)
{
    return QString::fromLatin1(pattern).arg(a1, a2, a3);
}

QString rule(const char *pattern, const QString &a1, const QString &a2, const QString &a3,
             const QString &a4)
{
    return QString::fromLatin1(pattern).arg(a1, a2, a3, a4);
}

// Gives only the digits; the unit "px" stands in the patterns, so 12 becomes "12" here and "12px"
// in the rule.
QString px(int value)
{
    return QString::number(value);
}

// `widget` must not be null. The rules need no separator between them because each one closes its
// own brace.
void apply(QWidget *widget, const QStringList &rules)
{
    widget->setStyleSheet(rules.join(QString()));
}

// Shared by the radio button and the check box, which differ only in the
// selector's class name.
QStringList indicatorRules(const char *className, const QString &uncheckedColor,
                           const QString &checkedColor, int size, int radius)
{
    const QString cls = QString::fromLatin1(className);
    QStringList rules;
    // The size fills both width and height, so the indicator is square; a radius of half the size,
    // such as 8 for 16, makes it a circle.
    rules << cls + rule("::indicator{border-radius:%1px;width:%2px;height:%2px;}",
                        px(radius), px(size));
    // The gradient runs from the centre (0) to the middle of each side (1). White up to 0.6 and
    // the colour from 0.7 outwards draw a ring; the gap between the two stops softens its inner
    // edge.
    rules << cls + rule("::indicator::unchecked{background:qradialgradient(spread:pad,cx:0.5,"
                        "cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #FFFFFF,stop:0.7 %1);}",
                        uncheckedColor);
    // The same ring with a dot inside: colour up to 0.3, white from 0.4 to 0.6, colour again from
    // 0.7. One colour serves both dot and ring.
    rules << cls + rule("::indicator::checked{background:qradialgradient(spread:pad,cx:0.5,"
                        "cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0 %1,stop:0.3 %1,"
                        "stop:0.4 #FFFFFF,stop:0.6 #FFFFFF,stop:0.7 %1);}",
                        checkedColor);
    return rules;
}

} // namespace

void qss_settings::setPushButtonQss(QPushButton *button, const QString &background,
                                    const QString &textColor, const QString &hoverBackground,
                                    const QString &hoverTextColor,
                                    const QString &pressedBackground,
                                    const QString &pressedTextColor)
{
    QStringList rules;
    // The text colour is %1 and the background %2, the reverse of the parameter order; the hover
    // and pressed rules keep to this too. Padding and corners are set only here and carry over to
    // those states, which change nothing but colours.
    rules << rule("QPushButton{border-style:none;padding:10px;border-radius:5px;"
                  "color:%1;background:%2;}",
                  textColor, background);
    rules << rule("QPushButton:hover{color:%1;background:%2;}", hoverTextColor, hoverBackground);
    // Must stay after the hover rule: a button pressed with the mouse is also hovered, both rules
    // match with equal weight, and the later one wins.
    rules << rule("QPushButton:pressed{color:%1;background:%2;}", pressedTextColor,
                  pressedBackground);
    apply(button, rules);
}

void qss_settings::setLineEditQss(QLineEdit *edit, const QString &borderColor,
                                  const QString &focusBorderColor)
{
    QStringList rules;
    // The later `border` overrides `border-style:none`, so the frame is drawn.
    rules << rule("QLineEdit{border-style:none;padding:3px;border-radius:5px;"
                  "border:2px solid %1;}",
                  borderColor);
    // The frame is 2px wide here as well, so the text does not shift when the field gains focus.
    rules << rule("QLineEdit:focus{border:2px solid %1;}", focusBorderColor);
    apply(edit, rules);
}

void qss_settings::setProgressBarQss(QProgressBar *bar, const QString &barColor,
                                     const QString &chunkColor, int height, int /*radius*/)
{
    QStringList rules;
    // The border has the same colour as the background, so it does not show as a line of its own.
    // %2 and %3 both receive the height: one as the maximum height, the other as the corner
    // radius.
    rules << rule("QProgressBar{font:9pt;max-height:%2px;background:%1;border-radius:%3px;"
                  "text-align:center;border:1px solid %1;}",
                  barColor, px(height), px(height));
    rules << rule("QProgressBar:chunk{border-radius:%2px;background-color:%1;}", chunkColor,
                  px(height));
    apply(bar, rules);
}

void qss_settings::setSliderQss(QSlider *slider, const QString &grooveColor,
                                const QString &subPageColor, const QString &handleColor,
                                int thickness)
{
    const int n = thickness;
    // All of this is integer division. A thickness of 10 gives a handle of 15 + 2 = 17, a margin
    // of 17 / 4 = 4, a handle radius of 8 and a groove radius of 5; a thickness of 4 gives 6, 1, 3
    // and 2, since 4 / 5 adds nothing.
    const int handle = (3 * n) / 2 + n / 5;
    const QString grooveSize = px(n);
    const QString grooveRadius = px(n / 2);
    const QString handleSize = px(handle);
    const QString handleMargin = px(handle / 4);
    const QString handleRadius = px(handle / 2);

    QStringList rules;
    rules << rule("QSlider::groove:horizontal{height:%2px;border-radius:%3px;background:%1;}",
                  grooveColor, grooveSize, grooveRadius);
    // Same look as the groove, so only the sub-page stands out as the coloured part of the track.
    rules << rule("QSlider::add-page:horizontal{height:%2px;border-radius:%3px;background:%1;}",
                  grooveColor, grooveSize, grooveRadius);
    rules << rule("QSlider::sub-page:horizontal{height:%2px;border-radius:%3px;background:%1;}",
                  subPageColor, grooveSize, grooveRadius);
    // The negative margins let the handle reach beyond the groove on both sides. Its height is not
    // set but follows from them: for a thickness of 10 it is 10 + 4 + 4 = 18, beside a width of
    // 17.
    rules << rule("QSlider::handle:horizontal{width:%2px;margin-top:-%3px;margin-bottom:-%3px;"
                  "border-radius:%4px;background:qradialgradient(spread:pad,cx:0.5,cy:0.5,"
                  "radius:0.5,fx:0.5,fy:0.5,stop:0.6 #FFFFFF,stop:0.8 %1);}",
                  handleColor, handleSize, handleMargin, handleRadius);
    // The vertical rules mirror the horizontal ones, with width in place of height and left and
    // right margins in place of top and bottom. A change to one set usually needs the same change
    // in the other.
    rules << rule("QSlider::groove:vertical{width:%2px;border-radius:%3px;background:%1;}",
                  grooveColor, grooveSize, grooveRadius);
    rules << rule("QSlider::add-page:vertical{width:%2px;border-radius:%3px;background:%1;}",
                  grooveColor, grooveSize, grooveRadius);
    rules << rule("QSlider::sub-page:vertical{width:%2px;border-radius:%3px;background:%1;}",
                  subPageColor, grooveSize, grooveRadius);
    rules << rule("QSlider::handle:vertical{height:%2px;margin-left:-%3px;margin-right:-%3px;"
                  "border-radius:%4px;background:qradialgradient(spread:pad,cx:0.5,cy:0.5,"
                  "radius:0.5,fx:0.5,fy:0.5,stop:0.6 #FFFFFF,stop:0.8 %1);}",
                  handleColor, handleSize, handleMargin, handleRadius);
    apply(slider, rules);
}

void qss_settings::setRadioButtonQss(QRadioButton *button, const QString &uncheckedColor,
                                     const QString &checkedColor, int indicatorSize,
                                     int indicatorRadius)
{
    apply(button, indicatorRules("QRadioButton", uncheckedColor, checkedColor, indicatorSize,
                                 indicatorRadius));
}

void qss_settings::setCheckBoxQss(QCheckBox *box, const QString &uncheckedColor,
                                  const QString &checkedColor, int indicatorSize,
                                  int indicatorRadius)
{
    apply(box, indicatorRules("QCheckBox", uncheckedColor, checkedColor, indicatorSize,
                              indicatorRadius));
}

void qss_settings::setScrollBarQss(QScrollBar *bar, const QString &background,
                                   const QString &handleColor, const QString &handleHoverColor,
                                   const QString &handlePressedColor, int handleMinLength,
                                   int radius, int thickness)
{
    const QString minLength = px(handleMinLength);
    const QString corner = px(radius);
    const QString size = px(thickness);

    QStringList rules;
    // The thickness is the height of a horizontal bar and, further down, the width of a vertical
    // one.
    rules << rule("QScrollBar:horizontal{background:%1;padding:0px 0px 0px 0px;"
                  "border-radius: %2px;height:%3px;}",
                  background, corner, size);
    // The minimum length keeps the handle large enough to grab when the content is long and the
    // handle would otherwise shrink.
    rules << rule("QScrollBar::handle:horizontal{background:%1;min-width:%2px;"
                  "border-radius: %3px;}",
                  handleColor, minLength, corner);
    rules << rule("QScrollBar::handle:horizontal:hover{background:%1;}", handleHoverColor);
    // Follows the hover rule so that it wins while the handle is held, as for the push button; the
    // vertical pair keeps the same order.
    rules << rule("QScrollBar::handle:horizontal:pressed{background:%1;}", handlePressedColor);
    rules << rule("QScrollBar::add-page:horizontal{background:%1;}", background);
    rules << rule("QScrollBar::sub-page:horizontal{background:%1;}", background);
    // The rules for the arrow buttons at the ends hold no placeholders, so they skip rule(), whose
    // arg() call expects one to fill.
    rules << QStringLiteral("QScrollBar::add-line:horizontal{background:none;}");
    rules << QStringLiteral("QScrollBar::sub-line:horizontal{background:none;}");
    rules << rule("QScrollBar:vertical{background:%1;padding:0px 0px 0px 0px;"
                  "border-radius: %2px;width:%3px;}",
                  background, corner, size);
    rules << rule("QScrollBar::handle:vertical{background:%1;min-height:%2px;"
                  "border-radius: %3px;}",
                  handleColor, minLength, corner);
    rules << rule("QScrollBar::handle:vertical:hover{background:%1;}", handleHoverColor);
    rules << rule("QScrollBar::handle:vertical:pressed{background:%1;}", handlePressedColor);
    rules << rule("QScrollBar::add-page:vertical{background:%1;border-radius: %2px;}",
                  background, corner);
    rules << rule("QScrollBar::sub-page:vertical{background:%1;border-radius: %2px;}",
                  background, corner);
    rules << QStringLiteral("QScrollBar::add-line:vertical{background:none;}");
    rules << QStringLiteral("QScrollBar::sub-line:vertical{background:none;}");
    apply(bar, rules);
}
