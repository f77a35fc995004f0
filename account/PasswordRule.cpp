/*
 * Maps a typed password to its error text by length and writes that text to a label only on
 * failure.
 */
#include "account/PasswordRule.h"

#include <QLabel>

namespace PasswordRule {

const char kEnterPassword[] = "Please enter your password.";
const char kLength[] = "Password must be 6-18 characters.";

QString message(const QString &typed)
{
    if (typed.isEmpty())
        return QLatin1String(kEnterPassword);
    // QString counts UTF-16 code units, so an emoji outside the basic plane counts as two.
    if (typed.size() < kMin || typed.size() > kMax)
        return QLatin1String(kLength);
    return QString();
}

bool check(const QString &typed, QLabel *line)
{
    const QString text = message(typed);
    if (text.isEmpty())
        return true;
    line->setText(text);
    return false;
}

} // namespace PasswordRule
