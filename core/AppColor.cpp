/*
 * Looks up brand colours in colorInfo at the moment of each call and keeps no copy, so a change to
 * the table shows at the next call. The text getters pass their own name to colorText() as the
 * key; the RGBA getters go through components(), which reads one integer entry per channel. The
 * text and the channels of a colour are separate entries: changing "appTheme" leaves "appThemeR"
 * as it was, so both have to be edited together.
 */
#include "core/AppColor.h"

#include "core/InitSkin.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

namespace {
// The key must match the table entry exactly; a misspelt one gives an empty text and no error.
QString colorText(const char *key)
{
    return colorInfo.value(QLatin1String(key)).toString();
}

// A null pointer skips the channel, so callers can ask for just the ones they need. Otherwise the
// target is overwritten, with 0 if the entry is missing.
void component(const QString &key, int *out)
{
    if (out)
        *out = colorInfo.value(key).toInt();
}

void components(const char *name, int *r, int *g, int *b, int *a)
{
    // For "appTheme" the four lookups are "appThemeR", "appThemeG", "appThemeB" and "appThemeA".
    const QString base = QLatin1String(name);
    component(base + QLatin1Char('R'), r);
    component(base + QLatin1Char('G'), g);
    component(base + QLatin1Char('B'), b);
    component(base + QLatin1Char('A'), a);
}
} // namespace

AppColor *AppColor::Instance()
{
    // Check and creation run without a lock, which is why the first call has to come before any
    // worker starts.
    static AppColor *instance = nullptr;
    if (!instance)
        instance = new AppColor;
    return instance;
}

QString AppColor::appTheme() const { return colorText("appTheme"); }
QString AppColor::appButton() const { return colorText("appButton"); }
QString AppColor::appButtonHover() const { return colorText("appButtonHover"); }
QString AppColor::appGradientButtonBegin() const { return colorText("appGradientButtonBegin"); }
QString AppColor::appGradientButtonEnd() const { return colorText("appGradientButtonEnd"); }
QString AppColor::appGradientButtonHoverBegin() const { return colorText("appGradientButtonHoverBegin"); }
QString AppColor::appGradientButtonHoverEnd() const { return colorText("appGradientButtonHoverEnd"); }
QString AppColor::appButtonShadow() const { return colorText("appButtonShadow"); }
QString AppColor::appButtonText() const { return colorText("appButtonText"); }
QString AppColor::appButtonLight() const { return colorText("appButtonLight"); }
QString AppColor::sliderHandle() const { return colorText("sliderHandle"); }
QString AppColor::appMenuActive() const { return colorText("appMenuActive"); }
QString AppColor::appSubmenuActive() const { return colorText("appSubmenuActive"); }
QString AppColor::menuHelpTranslate() const { return colorText("menuHelpTranslate"); }
QString AppColor::menuHelpTranslateHover() const { return colorText("menuHelpTranslateHover"); }
QString AppColor::navGradientBegin() const { return colorText("navGradientBegin"); }
QString AppColor::navGradientEnd() const { return colorText("navGradientEnd"); }
QString AppColor::navSearchEditBack() const { return colorText("navSearchEditBack"); }
QString AppColor::navSearchEditText() const { return colorText("navSearchEditText"); }
QString AppColor::navPasteButton() const { return colorText("navPasteButton"); }
QString AppColor::navPasteButtonHover() const { return colorText("navPasteButtonHover"); }
QString AppColor::navPasteButtonText() const { return colorText("navPasteButtonText"); }
QString AppColor::badge() const { return colorText("badge"); }
QString AppColor::howToDownloadBack() const { return colorText("howToDownloadBack"); }

void AppColor::appThemeRGBA(int *r, int *g, int *b, int *a) const
{
    components("appTheme", r, g, b, a);
}

void AppColor::appButtonShadowRGBA(int *r, int *g, int *b, int *a) const
{
    components("appButtonShadow", r, g, b, a);
}

// Builds a new effect per call because Qt lets an effect belong to one widget at a time, and a
// widget deletes its old effect when it gets another.
QGraphicsDropShadowEffect *AppColor::newAppButtonDropShadow() const
{
    int r = 0, g = 0, b = 0, a = 0;
    // If the table has no "appButtonShadowA", alpha arrives as 0 and the shadow is fully
    // transparent.
    appButtonShadowRGBA(&r, &g, &b, &a);
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(16);
    // A component outside 0-255 leaves the colour invalid, as QColor does.
    effect->setColor(QColor(r, g, b, a));
    effect->setOffset(4, 4);
    // Replaces only the horizontal part of the offset set just before, so the shadow ends up at
    // (2, 4).
    effect->setXOffset(2);
    return effect;
}
