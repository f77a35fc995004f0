#pragma once

#include <QProxyStyle>

// The style of the title bar's language menu: the base style with 12-pixel
// small icons (the menu's check marks), every other metric unchanged.
class OptionLangStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
