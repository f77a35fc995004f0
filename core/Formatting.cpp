#include "core/Formatting.h"

#include <QFontMetrics>
#include <QWidget>

namespace {

constexpr int maxFileNameUnits = 128;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString removeAll(QString text, const QString &characters, const QString &replacement)
{
    for (const QChar c : characters)
        text.replace(c, replacement);
    return text;
}

} // namespace

QString format_size_string(long long size, bool dashWhenEmpty)
{
    constexpr long long kb = 1024;
    constexpr long long mb = kb * 1024;
    constexpr long long gb = mb * 1024;

    if (size <= 0 && dashWhenEmpty)
        return QStringLiteral("--");
    if (size < kb)
        return QStringLiteral("%1B").arg(size);
    const double value = double(size);
    if (size < mb)
        return QString::number(value / kb, 'f', 2) + QStringLiteral("KB");
    if (size < gb)
        return QString::number(value / mb, 'f', 2) + QStringLiteral("MB");
    return QString::number(value / gb, 'f', 2) + QStringLiteral("GB");
}

QString format_path_name_string(const QString &title)
{
    static const auto &forbidden = *new const QString(QStringLiteral("#_%'|><\"?*:/\\"));
    static const auto &tearsFace = *new const QString(QString::fromUcs4(U"\U0001F979"));

    QString name = removeAll(title.simplified(), forbidden, QStringLiteral(" "));
    name.replace(tearsFace, QStringLiteral(" "));
    if (name.size() > maxFileNameUnits) {
        // Cutting between the two halves of a surrogate pair would leave a
        // lone high surrogate, which no file system accepts in a name.
        int keep = maxFileNameUnits;
        if (name.at(keep - 1).isHighSurrogate() && name.at(keep).isLowSurrogate())
            --keep;
        name.truncate(keep);
    }
    return name;
}

QString format_dir_path(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!result.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    return result;
}

QString format_duration_string(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("00:00");
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    if (hours == 0)
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
}

QString format_duration_string_use_hms(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00m00s");
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    const QString minutesAndSeconds = twoDigits(minutes) + QLatin1Char('m') + twoDigits(rest) + QLatin1Char('s');
    if (hours == 0)
        return minutesAndSeconds;
    return twoDigits(hours) + QLatin1Char('h') + minutesAndSeconds;
}

QString format_sqlite_text(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QStringLiteral("''"));
    return result;
}

QString shown_text_capped(const QString &text, int most)
{
    if (text.size() <= most)
        return text;
    int end = qMax(0, most);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

namespace {

// The most characters laid out to measure or elide one text: far more than
// any row or label shows, so a text of megabytes costs no more than this.
constexpr int kMaxMeasuredCharacters = 2 * kMaxShownTextCharacters;

// `text` cut at a character's start to at most `count` characters from its
// start (fromEnd false) or its end.
QString measuredPart(const QString &text, int count, bool fromEnd)
{
    if (text.size() <= count)
        return text;
    if (!fromEnd)
        return shown_text_capped(text, count);
    int start = text.size() - count;
    if (text.at(start).isLowSurrogate())
        ++start;
    return text.mid(start);
}

// Elides a text of any length, laying out only what can be shown: a text cut
// for measuring still reads as elided where all of its measured part fits.
QString elided(const QString &text, const QFont &font, int width, Qt::TextElideMode mode)
{
    const QFontMetrics metrics(font);
    if (text.size() <= kMaxMeasuredCharacters)
        return metrics.elidedText(text, mode, width);
    const QChar ellipsis(0x2026);
    QString part;
    if (mode == Qt::ElideMiddle) {
        const int half = kMaxMeasuredCharacters / 2;
        part = measuredPart(text, half, false) + ellipsis + measuredPart(text, half, true);
    } else {
        part = measuredPart(text, kMaxMeasuredCharacters, false) + ellipsis;
    }
    return metrics.elidedText(part, mode, width);
}

} // namespace

QString format_elide_text(const QString &text, const QFont &font, int width)
{
    return elided(text, font, width, Qt::ElideRight);
}

QString format_middle_elide_text(const QString &text, const QFont &font, int width)
{
    return elided(text, font, width, Qt::ElideMiddle);
}

int format_text_width(const QString &text, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(measuredPart(text, kMaxMeasuredCharacters, false));
}

void reset_widget_width(const QString &text, int minimum, QWidget *widget, int padding)
{
    if (!widget)
        return;
    const int textWidth = format_text_width(text, widget->font());
    widget->setFixedWidth(textWidth > minimum ? textWidth + 2 * padding : minimum);
}

QString format_search_text(const QString &keyword)
{
    return removeAll(keyword.simplified(), QStringLiteral("\\*\"<>|'"), QString());
}

QString format_tooltip_text(const QString &text)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-family:'PingFangSC-Regular','Open Sans','Arial'; "
                          "font-size:12pt; color:#333333;\">")
        + text + QStringLiteral("</span></p></body></html>");
}

QString removeSpacesBeforeSlashes(const QString &text)
{
    // Blank and slash are single code units in UTF-16 as in UTF-8, so the
    // text can be handled as it is.
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/')) {
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
        }
        result.append(c);
    }
    return result;
}
