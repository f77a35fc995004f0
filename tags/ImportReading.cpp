#include "tags/ImportReading.h"

#include "core/ByteOrder.h"

#include <QStringList>

#include <asfattribute.h>
#include <id3v1genres.h>

namespace {

// The highest ID3v1 genre number the import gives a name.
constexpr int kLastGenre = 191;

// A number as C's "%d" conversion reads it at `at`: blanks, a sign, digits.
// `known` is false where the reading depends on more than this looks at (a
// number too long to be read without overflowing).
struct ScannedNumber
{
    bool read = false;
    bool known = true;
    qint64 value = 0;
};

bool isCBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\v')
        || c == QLatin1Char('\f') || c == QLatin1Char('\r');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

ScannedNumber scanNumber(const QString &text, int at)
{
    ScannedNumber number;
    while (at < text.size() && isCBlank(text.at(at)))
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    int digits = 0;
    while (at < text.size() && isAsciiDigit(text.at(at))) {
        if (++digits > 9) {
            number.known = false;
            return number;
        }
        number.value = number.value * 10 + (text.at(at).unicode() - '0');
        ++at;
    }
    number.read = digits > 0;
    // The number lands in an unsigned variable: a negative one other than
    // -0 is far past the genres.
    if (negative && number.value != 0)
        number.value = kLastGenre + 1;
    return number;
}

bool isFourDigits(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// The first data atom's kind and payload of an MP4 item atom (a 32-bit size, the
// item's type, then its children), as the import finds it: the atom right
// behind the item's header, named "data", at least 16 bytes and within the
// item. False where the item holds no such atom.
bool firstDataPayload(const QByteArray &item, QByteArray *payload, quint32 *kind = nullptr)
{
    const qint64 size = item.size();
    if (size < 8 || bigEndianAt(item, 0, 4) != quint64(size))
        return false;
    if (size - 8 < 8 || item.mid(12, 4) != "data")
        return false;
    const qint64 dataSize = bigEndianAt(item, 8, 4);
    if (dataSize < 16 || dataSize > size - 8)
        return false;
    *payload = item.mid(8 + 16, int(dataSize - 16));
    if (kind)
        *kind = bigEndianAt(item, 16, 4);
    return true;
}

} // namespace

QString ImportReading::genreName(int number)
{
    if (number < 0 || number > kLastGenre)
        return QString();
    // TagLib's names, but where the import spells them otherwise.
    switch (number) {
    case 29:
        return QStringLiteral("Jazz+Funk");
    case 40:
        return QStringLiteral("AlternRock");
    case 81:
        return QStringLiteral("Folk-Rock");
    case 90:
        return QStringLiteral("Avantgarde");
    case 125:
        return QStringLiteral("Dance Hall");
    case 132:
        return QStringLiteral("BritPop");
    case 133:
        return QString(); // not taken over here: a write spells it out
    default:
        break;
    }
    const QString name = QString::fromStdWString(TagLib::ID3v1::genre(number).toWString());
    return name.isEmpty() ? QString() : name;
}

QString ImportReading::id3Genre(const QString &text)
{
    ScannedNumber number;
    if (text.startsWith(QLatin1Char('(')))
        number = scanNumber(text, 1);
    if (number.known && !number.read)
        number = scanNumber(text, 0);
    if (!number.known)
        return QString();
    if (number.read && number.value <= kLastGenre)
        return genreName(int(number.value));
    return text.isNull() ? QStringLiteral("") : text;
}

QString ImportReading::id3Date(const QString &year, const QString &dayMonth, const QString &time,
                               const QString &recordingTime)
{
    if (!isFourDigits(year))
        return recordingTime;
    QString date = year;
    if (!isFourDigits(dayMonth))
        return date;
    date += QLatin1Char('-') + dayMonth.mid(2, 2) + QLatin1Char('-') + dayMonth.left(2);
    if (isFourDigits(time))
        date += QLatin1Char(' ') + time.left(2) + QLatin1Char(':') + time.mid(2, 2);
    return date;
}

bool ImportReading::id3FirstText(const QByteArray &body, QString *text)
{
    if (body.isEmpty())
        return false;
    const int encoding = quint8(body.at(0));
    const QByteArray bytes = body.mid(1);
    if (encoding == 0 || encoding == 3) {
        const int end = bytes.indexOf('\0');
        const QByteArray first = end < 0 ? bytes : bytes.left(end);
        *text = encoding == 0 ? QString::fromLatin1(first) : QString::fromUtf8(first);
        return true;
    }
    if (encoding != 1 && encoding != 2)
        return false;
    int at = 0;
    bool bigEndian = encoding == 2;
    if (encoding == 1) {
        if (bytes.size() < 2)
            return false;
        const quint32 mark = bigEndianAt(bytes, 0, 2);
        if (mark != 0xFEFF && mark != 0xFFFE)
            return false;
        bigEndian = mark == 0xFEFF;
        at = 2;
    }
    QString first;
    for (; at + 1 < bytes.size(); at += 2) {
        const quint32 unit = bigEndian ? bigEndianAt(bytes, at, 2) : littleEndianAt(bytes, at, 2);
        if (unit == 0) {
            *text = first;
            return true;
        }
        first.append(QChar(ushort(unit)));
    }
    if (at != bytes.size())
        return false;
    *text = first;
    return true;
}

bool ImportReading::trackReadsAs(const QString &stored, const QString &trackMin, const QString &trackMax)
{
    const QStringList parts = stored.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return parts.at(0) == trackMin && (parts.size() >= 2 ? parts.at(1) : QString()) == trackMax;
}

QString ImportReading::mp4Genre(const QByteArray &item)
{
    QByteArray payload;
    if (item.mid(4, 4) != "gnre" || !firstDataPayload(item, &payload) || payload.size() < 2)
        return QString();
    // The number's low byte alone.
    const int number = quint8(payload.at(1));
    return number >= 1 && number <= kLastGenre ? genreName(number - 1) : QString();
}

QString ImportReading::mp4Text(const QByteArray &item)
{
    QByteArray payload;
    quint32 kind = 0;
    if (!firstDataPayload(item, &payload, &kind))
        return QString();
    const int end = payload.indexOf('\0');
    const QByteArray text = end < 0 ? payload : payload.left(end);
    if (kind == 1)
        return QString::fromUtf8(text);
    // The older kinds are read as Mac Roman, which is ASCII up to 0x7F.
    if (kind != 0 && kind != 3)
        return QString();
    for (const char c : text) {
        if (quint8(c) >= 0x80)
            return QString();
    }
    return QString::fromLatin1(text);
}

QString ImportReading::mp4Track(const QByteArray &item)
{
    QByteArray payload;
    if (item.mid(4, 4) != "trkn" || !firstDataPayload(item, &payload) || payload.size() < 4)
        return QString();
    // Signed 16-bit numbers behind two bytes it skips; the total only where
    // the payload has room for it.
    const qint16 current = qint16(bigEndianAt(payload, 2, 2));
    const qint16 total = payload.size() >= 6 ? qint16(bigEndianAt(payload, 4, 2)) : qint16(0);
    return total == 0 ? QString::number(current) : QString::number(current) + QLatin1Char('/') + QString::number(total);
}

QString ImportReading::asfValue(const TagLib::ASF::Attribute &value)
{
    switch (value.type()) {
    case TagLib::ASF::Attribute::UnicodeType:
        return QString::fromStdWString(value.toString().toWString());
    case TagLib::ASF::Attribute::DWordType:
        return QString::number(value.toUInt());
    case TagLib::ASF::Attribute::QWordType:
        return QString::number(value.toULongLong());
    case TagLib::ASF::Attribute::WordType:
        return QString::number(value.toUShort());
    default:
        // A flag reads as the number stored, which TagLib does not keep.
        return QString();
    }
}
