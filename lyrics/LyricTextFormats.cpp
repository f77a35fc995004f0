#include "lyrics/LyricTextFormats.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <algorithm>

namespace {

const qint64 kLastCueLengthMs = 4000;
const qint64 kDayMs = 24 * 3600 * 1000;

struct TimedLine
{
    qint64 startMs = 0;
    QString text;
};

// "HH:mm:ss,zzz" of a time from midnight; a day or more wraps around.
QString srtClock(qint64 ms)
{
    const QTime time = QTime(0, 0).addMSecs(int(ms % kDayMs));
    return time.toString(QStringLiteral("HH:mm:ss.zzz")).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A fraction of a second as written after the dot: hundredths below 100,
// milliseconds from 100 on ("5" and "05" are 50 ms, "50" and "500" 500 ms).
qint64 fractionMs(const QString &digits)
{
    if (digits.isEmpty())
        return 0;
    const qint64 value = digits.toLongLong();
    return value < 100 ? value * 10 : value;
}

} // namespace

bool isSrtLyrics(const QString &text)
{
    static const QRegularExpression cueNumber(QStringLiteral("^\\d+$"));
    static const QRegularExpression timeLine(
        QStringLiteral("^\\d{2}:\\d{2}:\\d{2},\\d{3} --> \\d{2}:\\d{2}:\\d{2},\\d{3}$"));

    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int cues = 0;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!cueNumber.match(lines[i].trimmed()).hasMatch())
            continue;
        if (timeLine.match(lines[i + 1].trimmed()).hasMatch()) {
            ++cues;
            ++i;
        }
    }
    return cues > 1;
}

bool isSyncedLyrics(const QString &text)
{
    static const QRegularExpression stamp(QStringLiteral("\\[\\d{1,2}:\\d{2}(?:\\.\\d{2,3})?\\]"));
    return stamp.match(text).hasMatch();
}

QString removeLrcTimestamp(const QString &text)
{
    static const QRegularExpression leadingStamp(QStringLiteral("^\\[\\d{2}:\\d{2}\\.\\d{2}\\](.*)$"));

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = leadingStamp.match(line);
        line = match.hasMatch() ? match.captured(1).trimmed() : line.trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

QString convertSyncedLrcToSrt(const QString &lrc)
{
    static const QRegularExpression stamp(QStringLiteral("\\[(\\d+):(\\d+)(?:\\.(\\d+))?\\]\\s*(.*)"));

    QVector<TimedLine> entries;
    const QStringList lines = lrc.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
        if (!match.hasMatch())
            continue;
        TimedLine entry;
        entry.text = match.captured(4).trimmed();
        if (entry.text.isEmpty())
            continue;
        entry.startMs = match.captured(1).toLongLong() * 60000 + match.captured(2).toLongLong() * 1000
            + fractionMs(match.captured(3));
        entries.append(entry);
    }
    // Lines with equal stamps keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimedLine &a, const TimedLine &b) { return a.startMs < b.startMs; });

    QString srt;
    for (int i = 0; i < entries.size(); ++i) {
        const qint64 start = entries[i].startMs;
        const bool nextIsLater = i + 1 < entries.size() && entries[i + 1].startMs > start;
        const qint64 end = nextIsLater ? entries[i + 1].startMs : start + kLastCueLengthMs;
        srt += QString::number(i + 1) + QLatin1Char('\n') + srtClock(start) + QStringLiteral(" --> ")
            + srtClock(end) + QLatin1Char('\n') + entries[i].text + QStringLiteral("\n\n");
    }
    return srt;
}
