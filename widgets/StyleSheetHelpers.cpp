#include "widgets/StyleSheetHelpers.h"

QString withDefaultSheet(const QString &defaultSheet, const QString &sheet)
{
    if (sheet.contains(defaultSheet))
        return sheet;
    return defaultSheet + sheet;
}

QString withoutFormerRules(QString sheet, const QString &former, const QString &current)
{
    if (!former.isEmpty() && former != current)
        sheet.remove(former);
    return sheet;
}
