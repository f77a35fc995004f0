#pragma once

#include <QString>

// A control's own default sheet in front of a caller's sheet, unless the
// caller's sheet already holds it (then the caller's sheet as it is), so that
// re-applying a control's current sheet never repeats the default.
QString withDefaultSheet(const QString &defaultSheet, const QString &sheet);

// Controls that size their rules from their height re-apply their current
// sheet after a resize. The rules they generated for the former height are
// taken out first (when the current ones differ): left in, they would stay in
// the text and, coming later, override the current ones.
QString withoutFormerRules(QString sheet, const QString &former, const QString &current);

// The sheet of the dialogs' round check boxes: text of `fontPx` pixels in
// black, 18-pixel indicators drawn from the checked and unchecked pictures.
QString roundCheckBoxSheet(int fontPx);
