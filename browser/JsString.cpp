#include "browser/JsString.h"

#include <QJsonDocument>

namespace {

// The two line separators are white space in JSON strings but end a line in
// older script engines.
void escapeLineSeparators(QString &text)
{
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
}

// The literal between `quote`. A double quote is escaped in both forms, a
// single quote only between single quotes: the double-quoted form stays a
// JSON string, which knows no "\\'".
QString quoted(const QString &text, QChar quote)
{
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\'':
            if (quote == QLatin1Char('\''))
                out += QLatin1String("\\'");
            else
                out += c;
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case 0x2028:
            out += QLatin1String("\\u2028");
            break;
        case 0x2029:
            out += QLatin1String("\\u2029");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += quote;
    return out;
}

} // namespace

QString JsString::quote(const QString &text)
{
    return quoted(text, QLatin1Char('"'));
}

QString JsString::singleQuote(const QString &text)
{
    return quoted(text, QLatin1Char('\''));
}

QString JsString::jsonOrQuote(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject() || document.isArray()) {
        QString raw = text;
        escapeLineSeparators(raw);
        return raw;
    }
    return quote(text);
}
