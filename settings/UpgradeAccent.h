#pragma once

#include <QString>

// The update windows' fixed accent colour, written into their style sheets
// instead of the brand's colour, and its hover shade.
inline QString upgradeAccent()
{
    return QStringLiteral("rgba(28, 141, 252, 1)");
}

inline QString upgradeAccentHover()
{
    return QStringLiteral("rgba(28, 141, 252, 0.7)");
}

// The style of a blue button label (StdLabel) of the update windows: the
// accent, lighter under the pointer, white 20 px text on a 48 px pill.
inline QString upgradeBlueButtonStyle(const QString &objectName)
{
    return QStringLiteral("StdLabel#%1 { background: %2; color: #FFFFFF; border-radius: 24px; font-size: 20px; }"
                          "StdLabel#%1:hover { background: %3; }")
        .arg(objectName, upgradeAccent(), upgradeAccentHover());
}
