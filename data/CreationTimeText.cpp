#include "data/CreationTimeText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

QString createTimeText(const QVariant &value)
{
    // The column holds SQLite's "yyyy-MM-dd hh:mm:ss", a local time: shown
    // with its own digits, without a trip through the time zone for each
    // row. Anything else goes through QDateTime.
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        if (text.size() == 19 && text.at(10) == QLatin1Char(' ')) {
            const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
            const QTime time = QTime::fromString(text.mid(11), Qt::ISODate);
            // Only what reads back as written ("24:00:00" is the next day's
            // midnight to QDateTime); then its digits are those of the shown
            // form, copied rather than formatted again.
            if (date.isValid() && time.isValid() && date.toString(Qt::ISODate) == text.leftRef(10)
                && time.toString(Qt::ISODate) == text.midRef(11)) {
                QString shown = text.left(16);
                shown[4] = QLatin1Char('/');
                shown[7] = QLatin1Char('/');
                return shown;
            }
        }
    }
    return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
}
