#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;

// Builds a complete style sheet for one standard control from a few colours
// and sizes and sets it on that control, replacing whatever sheet it had.
// Colours are style-sheet colour texts ("#FFFFFF", "rgba(0,0,0,40)", "red")
// and go in as given; sizes are pixels.
class qss_settings
{
public:
    static void setPushButtonQss(QPushButton *button,
                                 const QString &background, const QString &textColor,
                                 const QString &hoverBackground, const QString &hoverTextColor,
                                 const QString &pressedBackground, const QString &pressedTextColor);

    static void setLineEditQss(QLineEdit *edit, const QString &borderColor,
                               const QString &focusBorderColor);

    // `height` sets the bar's maximum height and the corner radius of the bar
    // and its chunk. `radius` is accepted for symmetry with the other
    // builders and not used.
    static void setProgressBarQss(QProgressBar *bar, const QString &barColor,
                                  const QString &chunkColor, int height, int radius);

    // `thickness` is the groove's thickness; the handle is sized from it.
    static void setSliderQss(QSlider *slider, const QString &grooveColor,
                             const QString &subPageColor, const QString &handleColor,
                             int thickness);

    static void setRadioButtonQss(QRadioButton *button, const QString &uncheckedColor,
                                  const QString &checkedColor, int indicatorSize,
                                  int indicatorRadius);

    static void setCheckBoxQss(QCheckBox *box, const QString &uncheckedColor,
                               const QString &checkedColor, int indicatorSize,
                               int indicatorRadius);

    // Writes the rules of both orientations, whatever the bar's own.
    static void setScrollBarQss(QScrollBar *bar, const QString &background,
                                const QString &handleColor, const QString &handleHoverColor,
                                const QString &handlePressedColor, int handleMinLength,
                                int radius, int thickness);
};
