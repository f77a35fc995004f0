/*
 * Prepares, binds and runs one SELECT, then streams its rows to a callback one at a time instead
 * of collecting them in a list.
 */
#include "data/DatabaseRows.h"

#include "data/Database.h"

#include <QDebug>
#include <QSqlError>

bool forEachRow(Database &db, const QString &sql, const QVariantList &values,
                const std::function<void(const QSqlQuery &)> &row)
{
    QSqlQuery query(db.getConnection());
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant &value : values) {
            // A null text would be bound as NULL, which equals nothing.
            if (value.type() == QVariant::String && value.toString().isNull())
                query.addBindValue(QStringLiteral(""));
            else
                query.addBindValue(value);
        }
        ok = query.exec();
    }
    if (!ok) {
        qDebug().noquote() << query.lastError().text();
        qDebug().noquote() << "Database::exec failed" << sql;
        return false;
    }
    // The callback sees the live query, so it must copy what it needs before returning. A result
    // without rows still gives true.
    while (query.next())
        row(query);
    return true;
}
