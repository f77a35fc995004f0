#include "core/cjson.h"

#include <QByteArray>
#include <QJsonDocument>

namespace {

QJsonDocument parse(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QJsonDocument::fromJson(text.toUtf8());
}

// A C string view of the bytes: everything from the first NUL on is dropped.
QByteArray untilFirstNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

QJsonObject cjson::string_to_json(const QString &text)
{
    // object() is empty for a null document and for a top-level array.
    return parse(text).object();
}

QJsonArray cjson::string_to_arry(const QString &text)
{
    return parse(text).array();
}

QString cjson::json_to_string(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString cjson::arry_to_string(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString cjson::json_format_output(const QString &text)
{
    const QJsonObject object = string_to_json(text);
    if (object.isEmpty())
        return {};
    return json_format_output(object);
}

QString cjson::json_format_output(const QJsonObject &object)
{
    // Qt writes control characters inside string values as \u escapes, so
    // the text holds no NUL character to end at.
    return json_to_string(object);
}

QString cjson::qstring_to_base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString cjson::base64_to_qstring(const QString &text)
{
    const QByteArray decoded = QByteArray::fromBase64(untilFirstNul(text.toUtf8()));
    return QString::fromUtf8(untilFirstNul(decoded));
}
