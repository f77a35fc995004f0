/*
 * Answers 12 for the small-icon metric and leaves the rest to the proxied style.
 */
#include "mainwindow/OptionLangStyle.h"

int OptionLangStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == QStyle::PM_SmallIconSize)
        return 12;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
