#include "data/LibraryData.h"

#include "data/VanishedFileCheck.h"

#include "core/StoragePath.h"
#include "data/Database.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char *const kConnectionName = "libraryDataSqlite3";

} // namespace

LibraryData::LibraryData()
    : m_receiverThread(QThread::currentThread())
{
    qRegisterMetaType<LibraryAtStart>("LibraryAtStart");
}

LibraryData::~LibraryData()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    // The connection can only go once no handle to it is left.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
}

void LibraryData::setDatabasePath(const QString &path)
{
    m_path = path;
}

void LibraryData::doInit()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_db.isValid())
        return;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnectionName));
    m_db.setDatabaseName(m_path.isEmpty() ? StoragePath::defaultDBPathName() : m_path);
    m_db.setUserName(QStringLiteral("root"));
    m_db.setPassword(QStringLiteral("qvmt5836"));
    // Writers hold the file briefly; wait for them rather than fail.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open())
        qDebug() << "LibraryData: cannot open" << m_db.databaseName();
}

void LibraryData::doLibraryGet(QString sql)
{
    const QVector<LibraryItemPtr> items = itemsForReceiver(sql);
    // Done before the answer goes: the receiver owns the records then.
    LibraryAtStart checked = LibraryAtStart::split(items);
    if (!checked.complete)
        return;
    // The All view's periodic check for vanished files starts from what
    // this look found, over the very list the view will hold, instead of
    // looking at every file once more.
    checked.filesSeen = std::make_shared<VanishedFileCheck>();
    checked.filesSeen->trustPresent(checked.all, checked.lookedAtMs);
    emit sLibraryGet(items, checked);
}

void LibraryData::doDownloadedGet(QString sql)
{
    emit sDownloadedGet(itemsForReceiver(sql));
}

QVector<LibraryItemPtr> LibraryData::itemsForReceiver(QString const &sql)
{
    const QVector<LibraryItemPtr> items = librarysGet(sql);
    // Records made here belong to this thread; the receiver owns them from
    // now on, so they must live in its thread (their deferred deletion and
    // events are delivered there).
    QThread *receiver = m_receiverThread.data();
    if (receiver && receiver != QThread::currentThread()) {
        for (const LibraryItemPtr &item : items)
            item->moveToThread(receiver);
    }
    return items;
}

QVector<LibraryItemPtr> LibraryData::librarysGet(QString sql)
{
    return Database::selectLibraryItems(m_db, sql, {}, Database::RowRules::Reader);
}

LibraryItemPtr LibraryData::queryToLibraryItemPtr(LibraryItemPtr item, QSqlQuery const &query)
{
    return recordToItem(item, query.record());
}

LibraryItemPtr LibraryData::recordToItem(LibraryItemPtr item, QSqlRecord const &row) const
{
    Database::recordToLibraryItemPtr(item, row);
    item->playlist_head = row.value(QStringLiteral("playlist_head")).toString();
    // The database's mapper hands the column's text over as it is.
    item->setStoredDownloadUrl(item->downloadUrl());
    item->meta.clear();
    return item;
}

void LibraryData::exec(QString const &sql)
{
    if (!m_db.isOpen())
        return;
    QSqlQuery query(m_db);
    if (query.prepare(sql))
        query.exec();
}
