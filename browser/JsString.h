#pragma once

#include <QString>

// Texts handed to the application's web pages as arguments of a script.
// Every text goes through here, so that no text becomes script code: it is
// written as a JSON string literal (double quotes; quotes, backslashes,
// control characters, U+2028 and U+2029 escaped), which every script engine
// reads back as exactly the text given. Any thread.
class JsString
{
public:
    // The text as a string literal, quotes included.
    static QString quote(const QString &text);
    // The same literal between single quotes, for the scripts written with
    // them: the same escaping, and "'" escaped as well. A plain text keeps
    // the form it had pasted between the quotes ("'de'").
    static QString singleQuote(const QString &text);
    // A server answer that is meant to reach the page as data: the text
    // itself when it is a JSON object or array (with U+2028 and U+2029
    // escaped), otherwise the text as a string literal.
    static QString jsonOrQuote(const QString &text);
};
