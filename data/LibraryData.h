#pragma once

#include "data/LibraryAtStart.h"
#include "data/LibraryItem.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QVector>

class QSqlQuery;
class QSqlRecord;

// Reads many library rows at once away from the GUI thread. Lives on a
// thread of its own with a SQLite connection of its own
// ("libraryDataSqlite3"), apart from the database's per-thread connections,
// and answers each statement with a vector of records whose links come out
// deciphered (each at its first read: LibraryItem::setStoredDownloadUrl).
//
// The object is created without parent on the thread that will receive its
// answers, then moved to its own thread; requests arrive there queued and
// are served one at a time in arrival order, so a request sent right after
// the init request waits for it. The records of an answer are handed to the
// creating thread before they are emitted; the reader keeps no pointer.
class LibraryData : public QObject
{
    Q_OBJECT

public:
    LibraryData();
    ~LibraryData() override;

    // Test seam: the database file to open instead of
    // StoragePath::defaultDBPathName(). Set before doInit runs.
    void setDatabasePath(const QString &path);

    // Runs a complete statement on the reader's connection and builds one
    // record per row, in row order. A failed statement or a closed
    // connection gives an empty vector. Reader thread.
    QVector<LibraryItemPtr> librarysGet(QString sql);
    // The row mapper: the database's, but the link comes back deciphered
    // (a stored link starting with "http" is plain already; the others are
    // deciphered when first read), playlist_head is read and meta is not.
    LibraryItemPtr queryToLibraryItemPtr(LibraryItemPtr item, QSqlQuery const &query);
    // Runs one statement and ignores its result.
    void exec(QString const &sql);

signals:
    // The records and, sorted here by their files, the same records as the
    // download views take them at start (incomplete when the thread was
    // asked to end meanwhile).
    void sLibraryGet(QVector<LibraryItemPtr> vec, LibraryAtStart checked);
    void sDownloadedGet(QVector<LibraryItemPtr> vec);

public slots:
    // Opens the connection; runs once, on the reader's thread.
    void doInit();
    void doLibraryGet(QString sql);
    void doDownloadedGet(QString sql);

private:
    LibraryItemPtr recordToItem(LibraryItemPtr item, QSqlRecord const &row) const;
    QVector<LibraryItemPtr> itemsForReceiver(QString const &sql);

    QSqlDatabase m_db;
    QString m_path;
    // Where the answers are received: the thread that created the reader.
    QPointer<QThread> m_receiverThread;
};
