/*
 * Keeps exactly one current copy of a control's generated rules in its sheet, by plain text
 * comparison.
 */
#include "widgets/StyleSheetHelpers.h"

QString withDefaultSheet(const QString &defaultSheet, const QString &sheet)
{
    if (sheet.contains(defaultSheet))
        return sheet;
    return defaultSheet + sheet;
}

QString withoutFormerRules(QString sheet, const QString &former, const QString &current)
{
    // Equal texts stay in place, so that withDefaultSheet() finds them and adds nothing. Otherwise
    // each occurrence of the former text goes.
    if (!former.isEmpty() && former != current)
        sheet.remove(former);
    return sheet;
}

QString roundCheckBoxSheet(int fontPx)
{
    return QStringLiteral("QCheckBox { font-size: %1px;  color: #000000; }"
                          "QCheckBox::indicator{ width:18px; height:18px; } "
                          "QCheckBox::indicator:unchecked{ image: url(:/image/checkbox_unchecked.png); } "
                          "QCheckBox::indicator:checked{ image: url(:/image/checkbox_checked.png); } ")
        .arg(fontPx);
}
