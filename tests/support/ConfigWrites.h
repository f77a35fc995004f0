#pragma once

#include "data/Database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Counts the writes of settings rows as they reach the SQLite file: a
// trigger logs every update of the `config` table into a table of its own,
// which count() reads. Each store of a setting ends with exactly one update
// of its row (a new key is inserted first, then updated), so one write
// counts once. Install once per test process, after the database exists.
namespace ConfigWrites {

inline bool install()
{
    Database *db = Database::Instance();
    return db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS test_config_writes (param TEXT)"))
        && db->exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_config_updated AFTER UPDATE ON config "
                                   "BEGIN INSERT INTO test_config_writes VALUES (NEW.param); END"));
}

// The writes of `param` since the process installed the triggers.
inline int count(const QString &param)
{
    QSqlQuery query(Database::Instance()->getConnection());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM test_config_writes WHERE param = ?"));
    query.addBindValue(param);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace ConfigWrites
