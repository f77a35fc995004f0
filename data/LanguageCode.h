#pragma once

#include <QLocale>
#include <QString>

// The subtitle languages offered in the drop-downs, in the order they show
// there (a drop-down index is a row index). Each row holds, in this order:
// the English display name, the language code stored in the settings and
// carried by downloads ("none" in row 0 means no subtitles), and the
// decimal QLocale::Language number the system language is matched by ("0"
// where a row takes no part in that match).
//
// Written once during static initialisation and only read afterwards, so it
// needs no lock.
constexpr int kLanguageCodeRows = 185;
enum LanguageCodeColumn { LanguageCodeName = 0, LanguageCodeCode = 1, LanguageCodeQtLanguage = 2 };

extern const QString LanguageCode[kLanguageCodeRows][3];

// The subtitle language that fits the system's language: the code of the
// first row whose language number is not 0 and equals the locale's
// language, logged as "[SystemLocaleLanguage]" with the code; "en" when no
// row matches. Pass a locale to ask about another system.
QString systemLocaleLanguage(const QLocale &locale = QLocale());
