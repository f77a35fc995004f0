// The remembered log-in e-mails of the account dialogs (`login_emails`).
#include "data/Database.h"

#include <QDateTime>
#include <QSqlRecord>

namespace {

// The newest first; among rows of the same second, the one stored last.
const char *const kNewestFirst = " ORDER BY createtm DESC, id DESC";

QStringList emailsOf(Database &db, const QString &sql, const QVariantList &values)
{
    QStringList emails;
    for (const QSqlRecord &row : Database::selectRows(db.getConnection(), sql, values))
        emails << row.value(QStringLiteral("email")).toString();
    return emails;
}

} // namespace

void Database::insertLoginEmail(const QString &email, const QString &pwd)
{
    // Local time in the form SQLite's datetime('now', 'localtime') writes.
    const QString now =
        QDateTime::fromSecsSinceEpoch(m_clock()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A failed look-up counts as not found: the address is inserted.
    const bool known = !selectRows(getConnection(),
                                   QStringLiteral("SELECT id FROM login_emails WHERE email = ?"),
                                   {email}, 1)
                            .isEmpty();
    if (known)
        exec(QStringLiteral("UPDATE login_emails SET pwd = ?, createtm = ? WHERE email = ?"),
             {pwd, now, email});
    else
        exec(QStringLiteral("INSERT INTO login_emails (email, pwd, createtm) VALUES (?, ?, ?)"),
             {email, pwd, now});
}

QVector<QString> Database::loginEmailList(const QString &text)
{
    // `text` stays a LIKE pattern of its own: "%" and "_" in it are wildcards.
    return emailsOf(*this,
                    QStringLiteral("SELECT id, email FROM login_emails WHERE email LIKE "
                                   "'%' || ? || '%'")
                        + QLatin1String(kNewestFirst) + QStringLiteral(" LIMIT 6"),
                    {text})
        .toVector();
}

QStringList Database::allLoginEmailList()
{
    return emailsOf(*this, QStringLiteral("SELECT id, email FROM login_emails")
                               + QLatin1String(kNewestFirst),
                    {});
}

void Database::deleteLoginEmail(const QString &email)
{
    exec(QStringLiteral("DELETE FROM login_emails WHERE email = ?"), {email});
}
