#pragma once

#include <QString>

class QGraphicsDropShadowEffect;

// The brand colours of the table colorInfo, as style-sheet colour texts
// ("rgb(81,177,243)", "rgba(81,177,243,0.8)"). A colour the table lacks reads
// as "", a missing component as 0.
class AppColor
{
public:
    // Created on the first call (GUI thread, before any worker), never freed.
    static AppColor *Instance();

    QString appTheme() const;
    QString appButton() const;
    QString appButtonHover() const;
    QString appGradientButtonBegin() const;
    QString appGradientButtonEnd() const;
    QString appGradientButtonHoverBegin() const;
    QString appGradientButtonHoverEnd() const;
    QString appButtonShadow() const;
    QString appButtonText() const;
    QString appButtonLight() const;
    QString sliderHandle() const;
    QString appMenuActive() const;
    QString appSubmenuActive() const;
    QString menuHelpTranslate() const;
    QString menuHelpTranslateHover() const;
    QString navGradientBegin() const;
    QString navGradientEnd() const;
    QString navSearchEditBack() const;
    QString navSearchEditText() const;
    QString navPasteButton() const;
    QString navPasteButtonHover() const;
    QString navPasteButtonText() const;
    QString badge() const;
    QString howToDownloadBack() const;

    // The integer components "<name>R", "<name>G", "<name>B", "<name>A".
    void appThemeRGBA(int *r, int *g, int *b, int *a) const;
    void appButtonShadowRGBA(int *r, int *g, int *b, int *a) const;

    // A drop shadow for brand buttons in the button-shadow colour; the caller
    // owns it (normally through QWidget::setGraphicsEffect).
    QGraphicsDropShadowEffect *newAppButtonDropShadow() const;

private:
    AppColor() = default;
};
