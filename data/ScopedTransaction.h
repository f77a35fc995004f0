#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <utility>

// A write transaction on one connection that is rolled back unless
// committed.
//
// It takes SQLite's write lock when it begins (waiting out the connection's
// busy time-out if another connection holds it). A transaction begun the
// plain way takes that lock only at its first write, and when it has read
// before that while another connection writes, SQLite fails the write at
// once instead of waiting, since waiting could deadlock the two.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_active(begin(m_db))
    {
    }
    ~ScopedTransaction()
    {
        if (m_active)
            m_db.rollback();
    }
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;

    // False when the transaction never began (closed connection, one
    // already open on it, or the write lock not had in time).
    bool isActive() const { return m_active; }

    bool commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        if (m_db.commit())
            return true;
        m_db.rollback();
        return false;
    }

private:
    static bool begin(QSqlDatabase &db)
    {
        if (!db.isOpen())
            return false;
        QSqlQuery query(db);
        return query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }

    QSqlDatabase m_db;
    bool m_active;
};
