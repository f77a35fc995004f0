#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

class Database;

// Runs one SELECT on the calling thread's connection of `db`, with `values`
// bound to its "?" markers in order, and hands every row to `row`. False,
// with the statement logged, when it fails; the caller then has no rows.
bool forEachRow(Database &db, const QString &sql, const QVariantList &values,
                const std::function<void(const QSqlQuery &)> &row);
