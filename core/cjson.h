#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Conversions between JSON text and Qt's JSON values, plus two Base64 text
// helpers. Bad input is never reported: text that is not JSON, or whose
// top-level value has the wrong type, gives an empty object or array, so
// callers test the members they need. Reentrant; any thread.
class cjson
{
public:
    cjson() = delete;

    static QJsonObject string_to_json(const QString &text);
    static QJsonArray string_to_arry(const QString &text);

    // Indented form: one member per line, four-space indentation, ends with a
    // line feed ("{\n}\n" for an empty object).
    static QString json_to_string(const QJsonObject &object);
    // Compact form, no blanks or line feeds.
    static QString arry_to_string(const QJsonArray &array);

    // The object in `text` re-written in the indented form; empty when the
    // text is empty, not JSON, not an object, or the object has no members.
    static QString json_format_output(const QString &text);
    static QString json_format_output(const QJsonObject &object);

    // Standard Base64 (RFC 4648, padded) of the text's UTF-8 bytes.
    static QString qstring_to_base64(const QString &text);
    // Decodes standard Base64, skipping characters outside the alphabet; the
    // input and the decoded text both end at their first NUL.
    static QString base64_to_qstring(const QString &text);
};
