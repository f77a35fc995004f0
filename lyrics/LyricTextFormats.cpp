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
qint64 fractionMs(const QStringRef &digits)
{
    if (digits.isEmpty())
        return 0;
    const qint64 value = digits.toLongLong();
    return value < 100 ? value * 10 : value;
}

// An LRC time stamp, "[mm:ss]" or "[mm:ss.xx]", with digit runs of any
// length; stampMs tells whether they make a time.
const QString kStampPattern = QStringLiteral("\\[(\\d+):(\\d+)(?:\\.(\\d+))?\\]");

// The time of a stamp matched by kStampPattern, in milliseconds; -1 when a
// field has more digits than a time has (minutes four, seconds two, the
// fraction three), which no song's time needs and which would overflow.
qint64 stampMs(const QRegularExpressionMatch &stamp)
{
    const QStringRef minutes = stamp.capturedRef(1);
    const QStringRef seconds = stamp.capturedRef(2);
    const QStringRef fraction = stamp.capturedRef(3);
    if (minutes.size() > 4 || seconds.size() > 2 || fraction.size() > 3)
        return -1;
    return minutes.toLongLong() * 60000 + seconds.toLongLong() * 1000 + fractionMs(fraction);
}

// The sung text of a line without the word stamps of enhanced LRC
// ("<00:12.50>"); a stamp between two blanks leaves one blank. Other text in
// angle brackets stays.
QString withoutWordStamps(QString text)
{
    static const auto &spaced =
        *new const QRegularExpression(QStringLiteral("(?<=\\s)<\\d{1,4}:\\d{1,2}(?:\\.\\d{1,3})?>\\s+"));
    static const auto &stamp = *new const QRegularExpression(QStringLiteral("<\\d{1,4}:\\d{1,2}(?:\\.\\d{1,3})?>"));
    if (!text.contains(QLatin1Char('<')))
        return text;
    return text.remove(spaced).remove(stamp);
}

} // namespace

namespace {
const QRegularExpression &srtCueNumber()
{
    static const auto &pattern = *new const QRegularExpression(QStringLiteral("^\\d+$"));
    return pattern;
}

const QRegularExpression &srtTimeLine()
{
    static const auto &pattern = *new const QRegularExpression(
        QStringLiteral("^\\d{2}:\\d{2}:\\d{2},\\d{3} --> \\d{2}:\\d{2}:\\d{2},\\d{3}$"));
    return pattern;
}

// A cue's time line as the conversions read it: a comma or a dot before
// either time's milliseconds, as SubRip readers take both. Whether a text is
// SubRip at all is still told by srtTimeLine alone.
const QRegularExpression &srtCueTimeLine()
{
    static const auto &pattern = *new const QRegularExpression(
        QStringLiteral("^\\d{2}:\\d{2}:\\d{2}[,.]\\d{3} --> \\d{2}:\\d{2}:\\d{2}[,.]\\d{3}$"));
    return pattern;
}
} // namespace

QString removeSrtTiming(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        line.remove(QChar(0xFEFF));
        if (line.isEmpty() || srtCueTimeLine().match(line).hasMatch())
            continue;
        if (srtCueNumber().match(line).hasMatch() && i + 1 < lines.size()
            && srtCueTimeLine().match(lines[i + 1].trimmed()).hasMatch()) {
            ++i;
            continue;
        }
        kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

QString convertSrtToSyncedLrc(const QString &srt)
{
    const QStringList lines = srt.split(QLatin1Char('\n'));
    QStringList kept;
    QString stamp; // the start of the cue the lines belong to; none before the first
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        line.remove(QChar(0xFEFF));
        if (line.isEmpty())
            continue;
        if (srtCueTimeLine().match(line).hasMatch()) {
            // "HH:MM:SS,mmm --> ..." (or a dot before the milliseconds): the start, as the pattern holds it.
            const qint64 ms = line.midRef(0, 2).toLongLong() * 3600000 + line.midRef(3, 2).toLongLong() * 60000
                + line.midRef(6, 2).toLongLong() * 1000 + line.midRef(9, 3).toLongLong();
            const qint64 hundredths = (ms + 5) / 10;
            stamp = QStringLiteral("[%1:%2.%3]")
                        .arg(hundredths / 6000, 2, 10, QLatin1Char('0'))
                        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
                        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
            continue;
        }
        // A cue's number: the line before its time line.
        if (srtCueNumber().match(line).hasMatch() && i + 1 < lines.size()
            && srtCueTimeLine().match(lines[i + 1].trimmed()).hasMatch())
            continue;
        kept << stamp + line;
    }
    return kept.join(QLatin1Char('\n'));
}

QString withoutLrcStamps(const QString &text)
{
    static const auto &stamp = *new const QRegularExpression(QStringLiteral("\\[\\d{2}:\\d{2}(?:\\.\\d{2,3})?\\]"));
    return QString(text).remove(stamp).trimmed();
}

bool isSrtLyrics(const QString &text)
{
    const QRegularExpression &cueNumber = srtCueNumber();
    const QRegularExpression &timeLine = srtTimeLine();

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
    static const auto &stamp =
        *new const QRegularExpression(QStringLiteral("\\[\\d{1,2}:\\d{2}(?:\\.\\d{2,3})?\\]"));
    return stamp.match(text).hasMatch();
}

QString removeLrcTimestamp(const QString &text)
{
    static const auto &leadingStamp =
        *new const QRegularExpression(QStringLiteral("^\\[\\d{2}:\\d{2}\\.\\d{2}\\](.*)$"));

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = leadingStamp.match(line);
        line = match.hasMatch() ? match.captured(1).trimmed() : line.trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

QString convertSyncedLrcToSrt(const QString &lrc, bool *ok)
{
    static const auto &firstStamp = *new const QRegularExpression(kStampPattern);
    static const auto &nextStamp = *new const QRegularExpression(QStringLiteral("\\s*") + kStampPattern);
    // The cue's number, its time line and the blank line after it, at most.
    const qint64 kCueFrameLength = 48;

    if (ok)
        *ok = false;
    QVector<TimedLine> entries;
    // What the cues will take, counted as they are found, so that a text
    // too large is given up before any of it is written.
    qint64 length = 0;
    const QStringList lines = lrc.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // The first stamp of the line and the stamps right behind it: the
        // line is sung at each of those times ("[00:12.00][01:15.30]Chorus").
        QRegularExpressionMatch stamp = firstStamp.match(line);
        if (!stamp.hasMatch())
            continue;
        QVector<qint64> starts;
        int textStart = 0;
        bool isTime = true;
        do {
            const qint64 start = stampMs(stamp);
            isTime = isTime && start >= 0;
            if (starts.size() < kMaxStampsPerLine)
                starts.append(start);
            textStart = stamp.capturedEnd(0);
            stamp = nextStamp.match(line, textStart, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchoredMatchOption);
        } while (stamp.hasMatch());
        const QString text = withoutWordStamps(line.mid(textStart)).trimmed();
        if (!isTime || text.isEmpty())
            continue;
        for (const qint64 start : qAsConst(starts)) {
            length += kCueFrameLength + text.size();
            if (length > kMaxSrtLength)
                return QString();
            entries.append(TimedLine{start, text});
        }
    }
    // Lines with equal stamps keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimedLine &a, const TimedLine &b) { return a.startMs < b.startMs; });

    QString srt;
    srt.reserve(int(length));
    for (int i = 0; i < entries.size(); ++i) {
        const qint64 start = entries[i].startMs;
        const bool nextIsLater = i + 1 < entries.size() && entries[i + 1].startMs > start;
        const qint64 end = nextIsLater ? entries[i + 1].startMs : start + kLastCueLengthMs;
        srt += QString::number(i + 1) + QLatin1Char('\n') + srtClock(start) + QStringLiteral(" --> ")
            + srtClock(end) + QLatin1Char('\n') + entries[i].text + QStringLiteral("\n\n");
    }
    if (ok)
        *ok = true;
    return srt;
}
