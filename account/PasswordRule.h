#pragma once

#include <QString>

class QLabel;

// The length rule every password field of the account dialogs shares, read
// on the text as typed (what is sent is cleaned separately). Its messages
// are shown as written, in English.
namespace PasswordRule {

constexpr int kMin = 6;
constexpr int kMax = 18;
extern const char kEnterPassword[];
extern const char kLength[];

// kEnterPassword for an empty text, kLength outside 6-18 characters, else
// an empty text.
QString message(const QString &typed);

// Shows message(typed) in `line` when the text fails; true when it passes
// (the line is left as it was).
bool check(const QString &typed, QLabel *line);

} // namespace PasswordRule
