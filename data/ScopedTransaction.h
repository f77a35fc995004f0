#pragma once

#include <QSqlDatabase>

#include <utility>

// A transaction on one connection that is rolled back unless committed.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_active(m_db.isOpen() && m_db.transaction())
    {
    }
    ~ScopedTransaction()
    {
        if (m_active)
            m_db.rollback();
    }
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;

    // False when the transaction never began (closed connection, or one
    // already open on it).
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
    QSqlDatabase m_db;
    bool m_active;
};
