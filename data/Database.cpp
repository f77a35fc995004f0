#include "data/Database.h"

#include "core/FileHelpers.h"
#include "core/Formatting.h"
#include "core/QAESEncryption.h"
#include "core/StoragePath.h"
#include "data/ScopedTransaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <utility>

#include <sqlite3.h>

const QByteArray Database::kLinkKey = QByteArrayLiteral("vrap7316!8042!#");

namespace {

const char *const kDriver = "QSQLITE";
const char *const kUser = "root";
const char *const kPassword = "qvmt5836";
// A queued row whose write failed for a passing reason is tried again after
// a pause that doubles from the first to the longest; while a flush waits,
// the pause is at most the flush's.
const int kFirstRetryPauseMs = 100;
const int kLongestRetryPauseMs = 10000;
const int kFlushRetryPauseMs = 100;

// SQLite's primary result codes of failures that may pass: the file busy or
// locked by another connection, out of memory, read-only, an I/O error, the
// disk full, the file not openable, a locking protocol error.
bool isPassingFailure(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric)
        return true; // no statement ran: the connection could not be used
    switch (code) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
    case 7:  // SQLITE_NOMEM
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
    case 15: // SQLITE_PROTOCOL
        return true;
    default:
        return false;
    }
}

const int kIdBatch = 100000;
const int kCurrentVersion = 14;

const char *const kKeyVersion = "dbversion";
const char *const kKeyCurrentLocation = "CurLocationId";
const char *const kKeyDownloadTip = "DownloadTipShowNum";
const char *const kKeySitesTip = "show_sites_download_tip";
const char *const kKeyRememberLogin = "member_remember_login";
const char *const kKeyNoAutoClipboard = "pasteurl_noautoclipboard";
const char *const kKeyClearWebCache = "cache/clear_web_cache_flag";

const char *const kCreateLibrary =
    "CREATE TABLE library (fileId  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,title  TEXT,"
    "filesize  INTEGER,downloadUrl  TEXT,sourceUrl  TEXT,format  TEXT,duration TEXT,"
    "meta TEXT DEFAULT '' NOT NULL,createtm TIMESTAMP default (datetime('now', 'localtime')),"
    "medialocation  INTEGER,state  INTEGER default 1 not null,"
    "locationId INTEGER default 1 not null,relativepath  TEXT)";
const char *const kCreatePlaylistCategory =
    "CREATE TABLE playlistcategory (id  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,title TEXT)";
const char *const kCreatePlaylist =
    "CREATE TABLE playlist (id  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,fileId  INTEGER,"
    "categoryId  INTEGER default 1 not null,path  TEXT,url  TEXT,duration  TEXT,title TEXT)";
const char *const kCreateLocation =
    "CREATE TABLE location ( id  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, path  TEXT NOT NULL)";
const char *const kCreateConfig =
    "CREATE TABLE config ( id  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, param  TEXT NOT NULL,"
    " value  TEXT NOT NULL)";
const char *const kCreateLoginEmails =
    "CREATE TABLE login_emails ( id  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
    " email  TEXT NOT NULL, pwd  TEXT NOT NULL,"
    "createtm TIMESTAMP default (datetime('now', 'localtime')))";
const char *const kCreateDownloadedSubtitles =
    "CREATE TABLE downloaded_subtitles (fileId INTEGER, path TEXT)";

// Columns later versions added to `library`.
const char *const kAddSnapshot = "ALTER TABLE library ADD COLUMN snapshot TEXT DEFAULT '' NOT NULL;";
const char *const kAddFavicon = "ALTER TABLE library ADD COLUMN favicon TEXT DEFAULT '' NOT NULL;";
const char *const kAddQuality = "ALTER TABLE library ADD COLUMN quality INTEGER DEFAULT 0 NOT NULL;";
const char *const kAddHasCc = "ALTER TABLE library ADD COLUMN has_cc INTEGER DEFAULT 0 NOT NULL;";
const char *const kAddShowSnapshot =
    "ALTER TABLE library ADD COLUMN show_snapshot INTEGER DEFAULT 0 NOT NULL;";
const char *const kAddIsBatch = "ALTER TABLE library ADD COLUMN is_batch INTEGER DEFAULT 0 NOT NULL;";
const char *const kAddSpecQuality =
    "ALTER TABLE library ADD COLUMN spec_quality INTEGER DEFAULT 0 NOT NULL;";
const char *const kAddMeta = "ALTER TABLE library ADD COLUMN meta TEXT DEFAULT '' NOT NULL;";
const char *const kAddPlaylistHead =
    "ALTER TABLE library ADD COLUMN playlist_head TEXT DEFAULT '' NOT NULL;";
const char *const kAddInsertTime =
    "ALTER TABLE library ADD COLUMN insert_time INTEGER DEFAULT 0 NOT NULL;";

const char *const kRepairLocationIds = "UPDATE library SET locationId=1 WHERE locationId=-1;";
// The rows that repair is for, and only them: without it the repair, which
// runs at every start on the GUI thread before the window shows, reads the
// whole table (0.2 s of CPU time at 100,000 songs with their long links).
// The index holds no row of a sound file, costs the other statements
// nothing and is of use to no other plan than the repair's. Made at the
// first open that finds it missing (which reads the table once); files of
// earlier versions keep working with it.
const char *const kIndexUnfiledRows =
    "CREATE INDEX IF NOT EXISTS library_unfiled ON library(locationId) WHERE locationId=-1;";
// Records are named by insert_time: without an index every look-up, change
// and removal of one record reads the whole table. Made at the first open
// that finds it missing; files of earlier versions keep working with it.
const char *const kIndexInsertTimes = "CREATE INDEX IF NOT EXISTS library_insert_time ON library(insert_time);";
// The play queue's entries and the subtitle files are named by their
// record too: removing many records at once reads each table once per
// group of records instead of once per record. Made like the one above.
const char *const kIndexQueuedRecords = "CREATE INDEX IF NOT EXISTS playlist_file ON playlist(fileId);";
const char *const kIndexSubtitleRecords =
    "CREATE INDEX IF NOT EXISTS downloaded_subtitles_file ON downloaded_subtitles(fileId);";
// A removal looks up, before it deletes a file, which other rows name it:
// without an index each group of a Delete All would read the whole table.
// Made like the ones above.
const char *const kIndexRelativePaths = "CREATE INDEX IF NOT EXISTS library_relativepath ON library(relativepath);";
// The same look-up for the subtitle and lyric files of the records.
const char *const kIndexSubtitlePaths =
    "CREATE INDEX IF NOT EXISTS downloaded_subtitles_path ON downloaded_subtitles(path);";
// The lyric files the tag writer wrote beside songs, by song: which of them
// a later write of the song may replace. Made at the first open that finds
// it missing, as the indexes above are: it needs no rung of the version
// ladder, files of earlier versions get it at their next start, and earlier
// versions never look at it.
const char *const kCreateWrittenLyricFiles =
    "CREATE TABLE IF NOT EXISTS written_lyric_files (song_path TEXT NOT NULL, lyric_path TEXT NOT NULL, "
    "size INTEGER NOT NULL, sha256 BLOB NOT NULL, PRIMARY KEY (song_path, lyric_path));";
// The songs a lyric file was written for, asked by the file: whether the
// name a song gives its lyric file is taken by another song's.
const char *const kIndexWrittenLyricPaths =
    "CREATE INDEX IF NOT EXISTS written_lyric_files_path ON written_lyric_files(lyric_path);";
const char *const kRepairInsertTimes = "UPDATE library SET insert_time=fileId WHERE insert_time=0;";

const char *const kInsertQueuedRow =
    "INSERT INTO library(snapshot, favicon, quality, spec_quality, has_cc, title, filesize, "
    "format, medialocation, locationId, relativepath, duration, show_snapshot, downloadUrl, "
    "sourceUrl, is_batch, state, meta,playlist_head,insert_time) values( :snapshot, :favicon, "
    ":quality, :spec_quality, :has_cc, :title, :filesize, :format, :medialocation, :locationId, "
    ":relativepath, :duration, :show_snapshot, :downloadUrl, :sourceUrl, :is_batch, :state, "
    ":meta,:playlist_head,:insert_time)";
const char *const kInsertImportedRow =
    "INSERT INTO library(quality, spec_quality, title, filesize, format, medialocation, "
    "locationId, relativepath, duration, downloadUrl, sourceUrl, state, meta,insert_time) "
    "values( :quality, :spec_quality, :title, :filesize, :format, :medialocation, :locationId, "
    ":relativepath, :duration, :downloadUrl, :sourceUrl, :state, :meta,:insert_time)";

// One rung of the version ladder: entered at `version`, it runs its
// statements and then writes its settings rows (the new "dbversion" among
// them).
struct LadderStep
{
    int version;
    QList<const char *> statements;
    QList<QPair<const char *, const char *>> settings;
};

const QList<LadderStep> &ladder()
{
    static const QList<LadderStep> steps = {
        {2,
         {kAddSnapshot, kAddFavicon, kAddQuality, kAddHasCc, kAddShowSnapshot, kAddIsBatch,
          kAddSpecQuality},
         {{kKeyVersion, "3"}}},
        {3, {}, {{kKeyRememberLogin, "1"}, {kKeyVersion, "4"}}},
        {4, {kCreateLoginEmails}, {{kKeyVersion, "5"}}},
        {5, {}, {{kKeyVersion, "6"}}},
        {6, {kAddMeta}, {{kKeyVersion, "7"}}},
        {7, {kCreateDownloadedSubtitles}, {{kKeyVersion, "8"}}},
        {8, {}, {{kKeyNoAutoClipboard, "yes"}, {kKeyVersion, "9"}, {kKeyClearWebCache, "1"}}},
        {9, {kAddPlaylistHead}, {{kKeyVersion, "10"}}},
        {10, {kAddInsertTime, kRepairInsertTimes}, {{kKeyVersion, "11"}}},
        {11, {}, {{kKeyVersion, "12"}}},
        {12, {}, {{kKeyVersion, "14"}}},
    };
    return steps;
}

// Index of the rung a stored version enters at; -1 when there is nothing
// to do.
int ladderEntry(int version)
{
    if (version <= 2)
        return 0;
    if (version >= kCurrentVersion)
        return -1;
    if (version >= 12)
        return ladder().size() - 1;
    return version - 2;
}

// A rung that re-runs after an interrupted start finds its column or table
// already there; that is not a failure.
bool isAlreadyApplied(const QString &error)
{
    return error.contains(QLatin1String("duplicate column"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("already exists"), Qt::CaseInsensitive);
}

Database *s_instance = nullptr;
std::atomic<Database::Journal> s_journal{Database::Journal::WriteAheadLog};

// Prepares `sql` on the query's connection, lets `bind` fill its markers and
// runs it; false, with the driver's error text, when the connection is not
// open or the statement fails.
template <typename Bind>
bool prepareAndRun(QSqlQuery &query, const QString &sql, Bind bind, QString *error)
{
    const QSqlDriver *driver = query.driver();
    if (!driver || !driver->isOpen()) {
        *error = driver ? driver->lastError().text() : QStringLiteral("no database driver");
        return false;
    }
    if (query.prepare(sql)) {
        bind(query);
        if (query.exec())
            return true;
    }
    *error = query.lastError().text();
    return false;
}

// Qt binds a null QString as SQL NULL, which the NOT NULL text columns
// refuse and which no comparison matches; an empty text is a legal value
// everywhere.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values,
                   QString *error)
{
    return prepareAndRun(
        query, sql,
        [&values](QSqlQuery &q) {
            for (const QVariant &value : values) {
                if (value.type() == QVariant::String)
                    q.addBindValue(nonNull(value.toString()));
                else
                    q.addBindValue(value);
            }
        },
        error);
}

void logFailedStatement(const QString &error, const QString &sql)
{
    qDebug().noquote() << error;
    qDebug().noquote() << "Database::exec failed" << sql;
}

// How many pages the insert worker's connection lets the write-ahead log
// grow before its own commit copies the log into the file (SQLite's
// default). The other connections never do that: the worker copies the log
// while it is idle, so no commit of theirs waits for the disk.
const int kWorkerAutoCheckpointPages = 1000;
// The idle worker's longest sleep between two looks of its own, while some
// connection's commits go unheard (otherwise it sleeps until one comes):
// each look that finds nothing to copy into the file doubles the sleep,
// from the poll interval up to this; a row or a commit found brings it back.
const int kLongestIdleSleepMs = 30000;

// The databases alive, for the commit hooks: a connection may outlive the
// database that hooked it (a copy of its handle kept past its removal).
// Kept for the whole process, since a connection may commit while the
// process ends.
QMutex &liveDatabasesMutex()
{
    static QMutex *mutex = new QMutex;
    return *mutex;
}

QSet<const void *> &liveDatabases()
{
    static QSet<const void *> *databases = new QSet<const void *>;
    return *databases;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

// The connections of the threads that ran statements. Shared with the
// hooks on the threads, which may fire while the database is going away.
//
// A thread's connection goes when the thread finishes, or, when it was
// opened after that (by an object deleted as its thread ends), when the
// thread object is destroyed; a thread made later at the same address must
// not be handed a connection that belongs to a thread that is gone.
struct Database::ConnectionPool
{
    QMutex mutex;
    int counter = 0;
    QHash<QThread *, QString> names;
    QMultiHash<QThread *, QMetaObject::Connection> hooks;

    // Runs on the finishing thread, which owns the connection, or on the
    // thread that destroys the finished thread object.
    void dropThread(QThread *thread)
    {
        QMutexLocker locker(&mutex);
        const QString name = names.take(thread);
        for (const QMetaObject::Connection &hook : hooks.values(thread))
            QObject::disconnect(hook);
        hooks.remove(thread);
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }
};

Database::Database()
    : m_pool(std::make_shared<ConnectionPool>())
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    QMutexLocker locker(&liveDatabasesMutex());
    liveDatabases().insert(this);
}

Database::~Database()
{
    {
        QMutexLocker locker(&liveDatabasesMutex());
        liveDatabases().remove(this);
    }
    stopWorker();

    {
        QMutexLocker locker(&m_pool->mutex);
        for (const QMetaObject::Connection &hook : qAsConst(m_pool->hooks))
            QObject::disconnect(hook);
        for (const QString &name : qAsConst(m_pool->names))
            QSqlDatabase::removeDatabase(name);
        m_pool->hooks.clear();
        m_pool->names.clear();
    }
    if (!m_mainConnectionName.isEmpty()) {
        {
            // The last connection: the log goes into the file before it
            // closes.
            QSqlDatabase main = QSqlDatabase::database(m_mainConnectionName, false);
            if (main.isOpen()) {
                QSqlQuery query(main);
                if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                    qWarning().noquote() << "[Database] checkpoint at close failed:" << query.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(m_mainConnectionName);
    }
    if (s_instance == this)
        s_instance = nullptr;
}

Database *Database::Instance()
{
    if (!s_instance) {
        // Stored before init, which reaches StoragePath and may come back here.
        s_instance = new Database;
        s_instance->init(StoragePath::defaultDBPathName());
        // The object outlives the application object, its worker does not:
        // nothing may run statements while the process tears itself down.
        // The application object's end stops it; an exit() that never
        // reaches that end stops it in the exit handler, which runs before
        // the static objects the connections use (Qt's registry of named
        // connections, made by init above) are destroyed.
        const auto stopInstanceWorker = [] {
            if (s_instance)
                s_instance->stopWorker();
        };
        qAddPostRoutine(stopInstanceWorker);
        std::atexit(stopInstanceWorker);
    }
    return s_instance;
}

void Database::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

void Database::setWorkerTimings(int idlePollMs, int rowPauseMs)
{
    QMutexLocker locker(&m_insertMutex);
    m_idlePollMs = idlePollMs;
    m_rowPauseMs = rowPauseMs;
}

void Database::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
}

void Database::setJournal(Journal journal)
{
    s_journal = journal;
}

QString Database::connectOptions() const
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs);
}

void Database::prepareConnection(QSqlDatabase &db) const
{
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    if (m_journal == Journal::RollbackFullSync) {
        query.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        query.finish();
        query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        return;
    }
    // Switches a file in the older rollback mode over (the mode is kept in
    // the file); a no-op on a file that has the log already.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        qWarning().noquote() << "[Database] write-ahead log not set:" << query.lastError().text();
    else if (query.next() && query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qWarning().noquote() << "[Database] the file stays in journal mode" << query.value(0).toString();
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        qWarning().noquote() << "[Database] synchronous=NORMAL not set:" << query.lastError().text();
    if (!query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")))
        qWarning().noquote() << "[Database] automatic checkpoints not turned off:" << query.lastError().text();
}

// ---------------------------------------------------------------------------
// Start-up

void Database::init(QString path)
{
    if (m_initialised) {
        qWarning() << "Database::init called twice; ignored for" << path;
        return;
    }
    m_initialised = true;
    m_path = path;
    m_journal = s_journal;
    m_seed = int(m_clock());
    // A link at the database's name is the user's own (the data folder is
    // theirs alone): one who moved the file to another disk and linked it
    // back finds their library through it. SQLite follows the link and keeps
    // its logs beside the file it leads to.
    const bool existed = QFileInfo::exists(path);
    QDir().mkpath(QFileInfo(path).path());

    QSqlDatabase main = QSqlDatabase::addDatabase(QLatin1String(kDriver));
    main.setDatabaseName(path);
    main.setUserName(QLatin1String(kUser));
    main.setPassword(QLatin1String(kPassword));
    main.setConnectOptions(connectOptions());
    main.open();
    // The file holds the account's token and remembered password: private
    // to the user before the log files appear (they take the file's mode).
    const QString real = QFileInfo(path).canonicalFilePath();
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = (real.isEmpty() ? path : real) + QLatin1String(suffix);
        if (QFileInfo::exists(file))
            make_private(file);
    }
    prepareConnection(main);
    if (main.isOpen())
        hearCommits(main);
    m_mainConnectionName = main.connectionName();

    // A file without any table is what an interrupted first run leaves
    // behind (the schema is created in one transaction): start it afresh.
    if (!existed || hasNoTables()) {
        createNewSchema();
    } else {
        restoreCurrentLocation();
        migrate();
    }
    exec(QLatin1String(kIndexUnfiledRows));
    exec(QLatin1String(kRepairLocationIds));
    exec(QLatin1String(kIndexInsertTimes));
    exec(QLatin1String(kIndexQueuedRecords));
    exec(QLatin1String(kIndexSubtitleRecords));
    exec(QLatin1String(kIndexRelativePaths));
    exec(QLatin1String(kIndexSubtitlePaths));
    exec(QLatin1String(kCreateWrittenLyricFiles));
    exec(QLatin1String(kIndexWrittenLyricPaths));

    seedRowIds();
    m_thread.setCallback(this);
    m_thread.start(QThread::InheritPriority);
}

bool Database::hasNoTables()
{
    bool found = false;
    const QVariant count =
        selectFirst(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table'"),
                    {}, QStringLiteral("n"), &found);
    return found && count.toInt() == 0;
}

void Database::createNewSchema()
{
    ScopedTransaction transaction(getConnection());
    const char *const statements[] = {
        kCreateLibrary, kCreatePlaylistCategory, kCreatePlaylist, kCreateLocation,
        kCreateConfig, kCreateLoginEmails, kAddSnapshot, kAddFavicon, kAddQuality, kAddHasCc,
        kAddShowSnapshot, kAddIsBatch, kAddSpecQuality, kAddPlaylistHead, kAddInsertTime,
        kCreateDownloadedSubtitles,
    };
    for (const char *statement : statements)
        exec(QLatin1String(statement));

    // A new file is stamped 13, so its next start runs the last rung.
    upsertConfig(QLatin1String(kKeyVersion), QStringLiteral("13"));
    upsertConfig(QLatin1String(kKeyDownloadTip), QStringLiteral("0"));
    upsertConfig(QLatin1String(kKeySitesTip), QStringLiteral("1"));
    upsertConfig(QLatin1String(kKeyRememberLogin), QStringLiteral("1"));
    upsertConfig(QLatin1String(kKeyNoAutoClipboard), QStringLiteral("yes"));
    insertPlaylistcategory(QStringLiteral("default"));
    insertAndUseDefaultLocation();
    upsertConfig(QLatin1String(kKeyClearWebCache), QStringLiteral("0"));
    if (!transaction.commit()) {
        qDebug() << "Database: creating the schema of" << m_path << "failed";
        forgetConfig();
    }
}

void Database::restoreCurrentLocation()
{
    bool restored = false;
    {
        QSqlQuery query(QSqlDatabase::database(m_mainConnectionName, false));
        QString error;
        if (prepareAndRun(query,
                          QStringLiteral("select id, path from location where id in (select "
                                         "value from config where param = 'CurLocationId');"),
                          QVariantList(), &error)
            && query.next()) {
            StoragePath::Instance()->setIdAndPath(
                query.value(QStringLiteral("id")).toInt(),
                format_dir_path(query.value(QStringLiteral("path")).toString()));
            restored = true;
        }
    }
    if (!restored)
        insertAndUseDefaultLocation();
}

void Database::migrate()
{
    const int version = getDbVersion();
    if (version == kCurrentVersion)
        return;
    upsertConfig(QLatin1String(kKeyClearWebCache), QStringLiteral("0"));
    if (version == 0)
        return;

    const QList<LadderStep> &steps = ladder();
    for (int i = ladderEntry(version); i >= 0 && i < steps.size(); ++i) {
        const LadderStep &step = steps.at(i);
        // Each rung is all or nothing: a rung that fails leaves the stored
        // version where it was, so the next start tries it again.
        ScopedTransaction transaction(getConnection());
        bool ok = true;
        for (const char *statement : step.statements) {
            QString error;
            if (!runStatement(QLatin1String(statement), {}, &error) && !isAlreadyApplied(error)) {
                ok = false;
                break;
            }
        }
        for (int s = 0; ok && s < step.settings.size(); ++s)
            ok = storeConfig(QLatin1String(step.settings.at(s).first),
                             QLatin1String(step.settings.at(s).second));
        if (!ok || !transaction.commit()) {
            forgetConfig();
            qDebug() << "Database: upgrade from version" << version << "stopped at step"
                     << step.version << "; it is retried at the next start";
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Statements

QSqlDatabase Database::getConnection()
{
    QThread *thread = QThread::currentThread();
    QMutexLocker locker(&m_pool->mutex);
    const auto known = m_pool->names.constFind(thread);
    if (known != m_pool->names.constEnd()) {
        QSqlDatabase db = QSqlDatabase::database(known.value(), false);
        // A file that could not be opened before may be reachable now.
        if (!db.isOpen()) {
            if (db.open()) {
                prepareConnection(db);
                if (thread != &m_thread)
                    hearCommits(db);
            } else {
                qDebug() << "Error: connection with database failed";
            }
        }
        return db;
    }

    const QString name = QStringLiteral("Connection_") + QString::number(++m_pool->counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db.setDatabaseName(m_path);
    db.setUserName(QLatin1String(kUser));
    db.setPassword(QLatin1String(kPassword));
    db.setConnectOptions(connectOptions());
    if (db.open()) {
        prepareConnection(db);
        // The worker's own commits are its own to copy into the file.
        if (thread != &m_thread)
            hearCommits(db);
    } else {
        qDebug() << "Error: connection with database failed";
    }
    m_pool->names.insert(thread, name);
    std::weak_ptr<ConnectionPool> pool = m_pool;
    const auto drop = [pool, thread] {
        if (auto alive = pool.lock())
            alive->dropThread(thread);
    };
    m_pool->hooks.insert(thread, QObject::connect(thread, &QThread::finished, drop));
    m_pool->hooks.insert(thread, QObject::connect(thread, &QObject::destroyed, drop));
    return db;
}

void Database::releaseConnection(QSqlDatabase db)
{
    Q_UNUSED(db)
}

bool Database::runStatement(const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery query(getConnection());
    if (prepareAndRun(query, sql, values, error))
        return true;
    logFailedStatement(*error, sql);
    return false;
}

bool Database::exec(const QString &sql)
{
    return exec(sql, {});
}

bool Database::exec(const QString &sql, const QVariantList &values)
{
    QString error;
    const bool ran = runStatement(sql, values, &error);
    forgetConfigIfNamed(sql);
    return ran;
}

QVector<QSqlRecord> Database::selectRows(QSqlDatabase db, QString const &sql,
                                         QVariantList const &values, int limit)
{
    QVector<QSqlRecord> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString error;
    if (!prepareAndRun(query, sql, values, &error))
        return rows;
    while ((limit < 0 || rows.size() < limit) && query.next())
        rows.append(query.record());
    // Ends the read at once, so writers on other connections need not wait
    // for the caller to build its records.
    query.finish();
    return rows;
}

QVector<LibraryItemPtr> Database::selectLibraryItems(QSqlDatabase db, QString const &sql,
                                                    QVariantList const &values, RowRules rules)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString error;
    if (!prepareAndRun(query, sql, values, &error)) {
        logFailedStatement(error, sql);
        return {};
    }
    QVector<LibraryItemPtr> items = libraryItemsOf(query, rules);
    query.finish();
    return items;
}

QVariant Database::selectFirst(const QString &sql, const QVariantList &values,
                               const QString &column, bool *found)
{
    *found = false;
    QSqlQuery query(getConnection());
    QString error;
    if (!prepareAndRun(query, sql, values, &error)) {
        logFailedStatement(error, sql);
        return QVariant();
    }
    if (!query.next())
        return QVariant();
    *found = true;
    return query.value(column);
}

int Database::sqlInsertAndGetLastId(const QString &sql)
{
    return sqlInsertAndGetLastId(sql, {});
}

int Database::sqlInsertAndGetLastId(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(getConnection());
    QString error;
    const bool ran = prepareAndRun(query, sql, values, &error);
    forgetConfigIfNamed(sql);
    if (!ran) {
        qDebug().noquote() << "Database::sqlInsertAndGetLastId SQL exec Error:" << sql;
        qDebug().noquote() << error;
        return 0;
    }
    return query.lastInsertId().toInt();
}

// On the calling thread's connection: a connection serves only the thread
// that opened it, and the statements the caller runs in between go through
// that same connection, so the transaction covers them.
bool Database::transaction()
{
    return getConnection().transaction();
}

bool Database::commit()
{
    if (getConnection().commit())
        return true;
    // Settings stored in the transaction may not have reached the file.
    forgetConfig();
    return false;
}

// ---------------------------------------------------------------------------
// Settings rows

bool Database::storeConfig(const QString &param, const QString &value)
{
    // Two threads storing a new key at once must not leave two rows (reads
    // take the first one, so the later write would be lost): the insert is
    // one statement that adds the row only when none exists, and the update
    // that follows sets the value on whatever row there is, so the last
    // writer wins.
    {
        QMutexLocker locker(&m_config.mutex);
        if (++m_config.activeWriters > 1)
            m_config.overlapping = true;
    }
    QString error;
    const bool stored =
        runStatement(QStringLiteral("INSERT INTO config(param, value) SELECT ?, ? WHERE NOT EXISTS "
                                    "(SELECT 1 FROM config WHERE param = ?)"),
                     {param, value, param}, &error)
        && runStatement(QStringLiteral("UPDATE config SET value = ? WHERE param = ?"), {value, param}, &error);

    QMutexLocker locker(&m_config.mutex);
    ++m_config.generation;
    if (!stored || m_config.overlapping) {
        // Which of the two statements reached the file is not known; or
        // another thread stored at the same time, and which of the two
        // values the file kept is not known either.
        m_config.loaded = false;
        m_config.values.clear();
    } else if (m_config.loaded) {
        m_config.values.insert(param, nonNull(value));
    }
    if (--m_config.activeWriters == 0)
        m_config.overlapping = false;
    return stored;
}

bool Database::upsertConfig(const QString &param, const QString &value)
{
    return storeConfig(param, value);
}

bool Database::lookUpConfig(const QString &param, QString *value)
{
    quint64 generation = 0;
    {
        QMutexLocker locker(&m_config.mutex);
        if (m_config.loaded) {
            const auto found = m_config.values.constFind(param);
            if (found == m_config.values.constEnd())
                return false;
            *value = found.value();
            return true;
        }
        generation = m_config.generation;
    }

    // Every row at once: the first row of a key holds its value.
    const QString sql = QStringLiteral("SELECT param, value FROM config ORDER BY id");
    QHash<QString, QString> values;
    {
        QSqlQuery query(getConnection());
        query.setForwardOnly(true);
        QString error;
        if (!prepareAndRun(query, sql, QVariantList(), &error)) {
            logFailedStatement(error, sql);
            return false;
        }
        while (query.next()) {
            const QString key = query.value(0).toString();
            if (!values.contains(key))
                values.insert(key, query.value(1).toString());
        }
    }
    const auto found = values.constFind(param);
    const bool exists = found != values.constEnd();
    if (exists)
        *value = found.value();

    QMutexLocker locker(&m_config.mutex);
    // A write since the read began may be missing from what was read.
    if (!m_config.loaded && m_config.generation == generation) {
        m_config.values = std::move(values);
        m_config.loaded = true;
    }
    return exists;
}

QString Database::configValue(const QString &param)
{
    QString value;
    lookUpConfig(param, &value);
    return value;
}

bool Database::hasConfig(const QString &param)
{
    QString value;
    return lookUpConfig(param, &value);
}

void Database::reloadConfig()
{
    forgetConfig();
}

void Database::forgetConfig()
{
    QMutexLocker locker(&m_config.mutex);
    ++m_config.generation;
    m_config.loaded = false;
    m_config.values.clear();
}

void Database::forgetConfigIfNamed(const QString &sql)
{
    if (sql.contains(QLatin1String("config"), Qt::CaseInsensitive))
        forgetConfig();
}

int Database::getDbVersion()
{
    return configValue(QLatin1String(kKeyVersion)).toInt();
}

int Database::getParseBtnDownloadTipNumber()
{
    return configValue(QLatin1String(kKeyDownloadTip)).toInt();
}

void Database::setParseBtnDownloadTipNumber(int n)
{
    upsertConfig(QLatin1String(kKeyDownloadTip), QString::number(n));
}

int Database::getShowSitesDownloadTip()
{
    return configValue(QLatin1String(kKeySitesTip)).toInt();
}

void Database::setShowSitesDownloadTip(int v)
{
    upsertConfig(QLatin1String(kKeySitesTip), QString::number(v));
}

// ---------------------------------------------------------------------------
// Save folders

int Database::useLocationAndGetId(const QString &path)
{
    int id = locationGetId(path);
    if (id < 0)
        id = insertLocation(path);
    upsertConfig(QLatin1String(kKeyCurrentLocation), QString::number(id));
    return id;
}

int Database::locationGetId(const QString &path)
{
    bool found = false;
    const QVariant id = selectFirst(QStringLiteral("SELECT id FROM location WHERE path = ?"),
                                    {path}, QStringLiteral("id"), &found);
    return found ? id.toInt() : -1;
}

int Database::insertLocation(const QString &path)
{
    return sqlInsertAndGetLastId(QStringLiteral("INSERT INTO location(path) values(?)"), {path});
}

QString Database::getLocation(int id)
{
    bool found = false;
    return selectFirst(QStringLiteral("SELECT path from location where id = ?;"), {id},
                       QStringLiteral("path"), &found)
        .toString();
}

int Database::insertPlaylistcategory(const QString &title)
{
    return sqlInsertAndGetLastId(QStringLiteral("INSERT INTO playlistcategory(title ) VALUES(?)"),
                                 {title});
}

int Database::insertAndUseDefaultLocation()
{
    int id;
    QString path;
    // Row 1 may already be there when "CurLocationId" was lost or points at
    // a removed row; it is the default save folder, so it is made current
    // again rather than inserted a second time.
    const QString stored = getLocation(1);
    if (!stored.isEmpty()) {
        id = 1;
        path = format_dir_path(stored);
    } else {
        path = StoragePath::defaultDownloadedPath();
        id = sqlInsertAndGetLastId(QStringLiteral("INSERT INTO location(id, path) values(1, ?)"),
                                   {path});
    }
    upsertConfig(QLatin1String(kKeyCurrentLocation), QString::number(id));
    StoragePath::Instance()->setIdAndPath(id, path);
    return id;
}

// ---------------------------------------------------------------------------
// Row ids

int Database::getLastInsertTime()
{
    // The highest id ever handed out, wherever its row stands in the table:
    // rows are not always written in id order (imports, older versions).
    bool found = false;
    const QVariant last =
        selectFirst(QStringLiteral("SELECT MAX(insert_time) AS insert_time FROM library"), {},
                    QStringLiteral("insert_time"), &found);
    return last.toInt();
}

void Database::seedRowIds()
{
    const int last = getLastInsertTime();
    if (last >= m_seed) {
        m_seed = last + 1;
        qDebug() << "getLastInsertTime" << m_seed;
    }
    initIndexFromQueue();
}

void Database::appendIds(int count)
{
    m_idQueue.reserve(m_idQueue.size() + count);
    for (int i = 0; i < count; ++i)
        m_idQueue.enqueue(++m_seed);
}

void Database::initIndexFromQueue()
{
    QElapsedTimer timer;
    timer.start();
    {
        QMutexLocker locker(&m_idMutex);
        appendIds(kIdBatch);
    }
    qDebug() << "initIndexFromQueue" << timer.elapsed() << "ms"
             << "this" << static_cast<const void *>(this);
}

void Database::createIndex()
{
    initIndexFromQueue();
}

void Database::addIndex()
{
    QMutexLocker locker(&m_idMutex);
    appendIds(1);
}

int Database::getIndexFromQueue()
{
    QMutexLocker locker(&m_idMutex);
    if (m_idQueue.isEmpty()) {
        qDebug() << "Database: row ids used up, queueing" << kIdBatch << "more";
        appendIds(kIdBatch);
    }
    return m_idQueue.dequeue();
}

// ---------------------------------------------------------------------------
// Library rows

int Database::libraryWithSnapshotInsert(const QString &snapshot, const QString &favicon,
                                        int quality, int has_cc, int hide_snapshot,
                                        const QString &title, qint64 filesize,
                                        const QString &format, const QString &meta,
                                        int medialocation, int locationId,
                                        const QString &relativepath, const QString &duration,
                                        const QString &downloadUrl, const QString &sourceUrl,
                                        int is_batch, int state, QString playlist_head)
{
    const int id = getIndexFromQueue();
    LibraryInfoStruct record;
    record.snapshot = snapshot.isEmpty() ? QStringLiteral(" ") : snapshot;
    record.favicon = favicon;
    record.quality = quality;
    record.has_cc = has_cc;
    record.hide_snapshot = hide_snapshot;
    record.title = title;
    record.filesize = filesize;
    record.format = format;
    record.meta = meta.isEmpty() ? QStringLiteral(" ") : meta;
    record.medialocation = medialocation;
    record.locationId = locationId;
    record.relativepath = relativepath;
    record.duration = duration;
    record.downloadUrl = downloadUrl;
    record.sourceUrl = sourceUrl;
    record.is_batch = is_batch;
    record.state = state;
    record.playlist_head = playlist_head;
    record.insert_time = id;
    libraryEnqueue(record);
    return id;
}

bool Database::libraryEnqueue(LibraryInfoStruct &record)
{
    if (record.insert_time <= 0) {
        qWarning().noquote() << "[Database] library row" << record.title << "not queued: it has no row id";
        return false;
    }
    QMutexLocker locker(&m_insertMutex);
    m_insertQueue.enqueue(record);
    m_workerWake.wakeAll();
    return true;
}

LibraryInfoStruct Database::libraryDequeue()
{
    QMutexLocker locker(&m_insertMutex);
    return m_insertQueue.isEmpty() ? LibraryInfoStruct() : m_insertQueue.dequeue();
}

void Database::libraryClean()
{
    QMutexLocker locker(&m_insertMutex);
    m_insertQueue.clear();
    ++m_cleanGeneration;
    m_drained.wakeAll();
    m_rowDone.wakeAll();
}

void Database::libraryCleanRows(const QSet<int> &rowIds)
{
    if (rowIds.isEmpty())
        return;
    QMutexLocker locker(&m_insertMutex);
    for (auto it = m_insertQueue.begin(); it != m_insertQueue.end();) {
        if (rowIds.contains(it->insert_time))
            it = m_insertQueue.erase(it);
        else
            ++it;
    }
    // A failed write of one of them must not bring it back, and a change
    // made to the stored rows after this call must find a row written now.
    if (m_writing && rowIds.contains(m_writingRowId)) {
        ++m_cleanGeneration;
        // The worker wakes this as it is done with the row.
        while (m_writing && rowIds.contains(m_writingRowId))
            m_rowDone.wait(&m_insertMutex);
    }
    if (m_insertQueue.isEmpty())
        m_drained.wakeAll();
    m_rowDone.wakeAll();
}

int Database::libraryInsert(const QString &title, qint64 filesize, const QString &format,
                            const QString &meta, int medialocation, int locationId,
                            const QString &relativepath, const QString &duration, int quality,
                            const QString &downloadUrl, const QString &sourceUrl, int state)
{
    // Every row is named by its insert_time, imported ones too.
    const int rowId = getIndexFromQueue();
    const auto bind = [&](QSqlQuery &q) {
        q.bindValue(QStringLiteral(":quality"), quality);
        q.bindValue(QStringLiteral(":spec_quality"), quality);
        q.bindValue(QStringLiteral(":title"), title);
        q.bindValue(QStringLiteral(":filesize"), filesize);
        q.bindValue(QStringLiteral(":format"), format);
        q.bindValue(QStringLiteral(":medialocation"), medialocation);
        q.bindValue(QStringLiteral(":locationId"), locationId);
        q.bindValue(QStringLiteral(":relativepath"), relativepath);
        q.bindValue(QStringLiteral(":duration"), duration);
        q.bindValue(QStringLiteral(":downloadUrl"), aes_encoder(downloadUrl, kLinkKey));
        q.bindValue(QStringLiteral(":sourceUrl"), sourceUrl);
        q.bindValue(QStringLiteral(":state"), state);
        q.bindValue(QStringLiteral(":meta"), meta.isEmpty() ? QStringLiteral(" ") : meta);
        q.bindValue(QStringLiteral(":insert_time"), rowId);
    };
    QSqlQuery query(getConnection());
    QString error;
    if (!prepareAndRun(query, QLatin1String(kInsertImportedRow), bind, &error)) {
        qDebug().noquote() << query.lastQuery();
        qDebug().noquote() << "Database::libraryInsert SQL exec Error:" << error;
        return 0;
    }
    // The application names rows by insert_time, never by the table's own
    // counter.
    return rowId;
}

bool Database::writeQueuedRecord(const LibraryInfoStruct &record, bool *passingFailure)
{
    *passingFailure = false;
    const auto bind = [&record](QSqlQuery &q) {
        // The NOT NULL text columns take an empty text, never NULL.
        q.bindValue(QStringLiteral(":snapshot"), nonNull(record.snapshot));
        q.bindValue(QStringLiteral(":favicon"), nonNull(record.favicon));
        q.bindValue(QStringLiteral(":quality"), record.quality);
        q.bindValue(QStringLiteral(":spec_quality"), record.quality);
        q.bindValue(QStringLiteral(":has_cc"), record.has_cc);
        q.bindValue(QStringLiteral(":title"), record.title);
        q.bindValue(QStringLiteral(":filesize"), record.filesize);
        q.bindValue(QStringLiteral(":format"), record.format);
        q.bindValue(QStringLiteral(":medialocation"), record.medialocation);
        q.bindValue(QStringLiteral(":locationId"), record.locationId);
        q.bindValue(QStringLiteral(":relativepath"), record.relativepath);
        q.bindValue(QStringLiteral(":duration"), record.duration);
        q.bindValue(QStringLiteral(":show_snapshot"), record.hide_snapshot == 0 ? 1 : 0);
        q.bindValue(QStringLiteral(":downloadUrl"), aes_encoder(record.downloadUrl, kLinkKey));
        // A download asked for by its media link alone has no source link:
        // stored as an empty text like the other texts.
        q.bindValue(QStringLiteral(":sourceUrl"), nonNull(record.sourceUrl));
        q.bindValue(QStringLiteral(":is_batch"), record.is_batch);
        q.bindValue(QStringLiteral(":state"), record.state);
        q.bindValue(QStringLiteral(":meta"), nonNull(record.meta));
        q.bindValue(QStringLiteral(":playlist_head"), nonNull(record.playlist_head));
        q.bindValue(QStringLiteral(":insert_time"), record.insert_time);
    };
    QSqlQuery query(getConnection());
    QString error;
    if (!prepareAndRun(query, QLatin1String(kInsertQueuedRow), bind, &error)) {
        qDebug().noquote() << query.lastQuery();
        qDebug().noquote() << "Database::libraryWithSnapshotInsert SQL exec Error:" << error;
        const QSqlDriver *driver = query.driver();
        *passingFailure = !driver || !driver->isOpen() || isPassingFailure(query.lastError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Insert worker

LibraryInfoStruct Database::waitForRecord()
{
    QMutexLocker locker(&m_insertMutex);
    if (m_insertQueue.isEmpty()) {
        m_drained.wakeAll();
        // The stop may have come between the loop's own check and this lock;
        // its wake is gone then, and the wait would last a whole interval.
        if (m_stopping)
            return LibraryInfoStruct();
        // Woken at once by an enqueue, a flush or the stop.
        if (m_resting) {
            // Nothing to copy into the file until another connection commits.
            while (m_resting && m_insertQueue.isEmpty() && !m_draining && !m_stopping)
                m_workerWake.wait(&m_insertMutex);
            m_resting = false;
            // A commit woke it: the ones following it closely go into the
            // file with it.
            if (m_insertQueue.isEmpty() && !m_draining && !m_stopping)
                m_workerWake.wait(&m_insertMutex, m_idlePollMs);
        } else {
            m_workerWake.wait(&m_insertMutex, m_idleSleepMs > 0 ? m_idleSleepMs : m_idlePollMs);
        }
        if (m_insertQueue.isEmpty() || m_stopping) {
            m_drained.wakeAll();
            return LibraryInfoStruct();
        }
    }
    m_writing = true;
    m_writingGeneration = m_cleanGeneration;
    m_writingRowId = m_insertQueue.head().insert_time;
    return m_insertQueue.dequeue();
}

void Database::finishRecord()
{
    QMutexLocker locker(&m_insertMutex);
    m_writing = false;
    if (m_insertQueue.isEmpty())
        m_drained.wakeAll();
    m_rowDone.wakeAll();
}

void Database::retryRecordLater(const LibraryInfoStruct &record, int pauseMs)
{
    QMutexLocker locker(&m_insertMutex);
    m_writing = false;
    // Back at the head, so rows keep their order; unless the queue was
    // emptied on purpose meanwhile.
    if (m_writingGeneration == m_cleanGeneration)
        m_insertQueue.prepend(record);
    else if (m_insertQueue.isEmpty())
        m_drained.wakeAll();
    m_rowDone.wakeAll();
    QDeadlineTimer deadline(pauseMs);
    while (!m_stopping && !deadline.hasExpired()) {
        if ((m_draining || m_rowWaiters > 0) && deadline.remainingTime() > kFlushRetryPauseMs)
            deadline.setRemainingTime(kFlushRetryPauseMs);
        m_workerWake.wait(&m_insertMutex, deadline);
    }
}

void Database::pauseAfterRow()
{
    QMutexLocker locker(&m_insertMutex);
    QDeadlineTimer deadline(m_rowPauseMs);
    while (!m_draining && m_rowWaiters == 0 && !m_stopping && !deadline.hasExpired())
        m_workerWake.wait(&m_insertMutex, deadline);
}

void Database::threadCallbackFunc()
{
    {
        // This connection alone copies the log into the file when it has
        // grown during a burst of rows; the others leave that to it.
        QSqlQuery query(getConnection());
        query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kWorkerAutoCheckpointPages));
    }
    int retryPauseMs = 0;
    for (;;) {
        {
            QMutexLocker locker(&m_insertMutex);
            if (m_stopping)
                break;
        }
        if (m_thread.isStopRequested())
            break;
        const LibraryInfoStruct record = waitForRecord();
        if (record.isEmpty()) {
            // Idle: the commits of every connection since the last time go
            // into the file here, off the threads that made them.
            checkpointWhenIdle();
            continue;
        }
        bool passingFailure = false;
        if (writeQueuedRecord(record, &passingFailure)) {
            retryPauseMs = 0;
            m_rowsSinceCheckpoint = true;
        } else if (passingFailure) {
            // The caller already holds the row id: the row must not be lost
            // to a locked or full disk.
            retryPauseMs = retryPauseMs == 0 ? kFirstRetryPauseMs
                                             : qMin(retryPauseMs * 2, kLongestRetryPauseMs);
            qDebug() << "Database: row" << record.insert_time << "not written; next try in"
                     << retryPauseMs << "ms";
            retryRecordLater(record, retryPauseMs);
            continue;
        } else {
            // A row the file refuses for good is dropped; the next flush
            // reports it.
            qWarning() << "Database: row" << record.insert_time << "refused; dropped";
            QMutexLocker locker(&m_insertMutex);
            ++m_droppedRows;
        }
        finishRecord();
        pauseAfterRow();
    }
}

void Database::threadStop()
{
}

void Database::checkpointWhenIdle()
{
    {
        QMutexLocker locker(&m_insertMutex);
        if (m_stopping)
            return;
        m_commitHeard = false;
    }
    // A quiet database is looked at less and less often, or, while every
    // commit is heard, not until the next one: a wake-up costs more than
    // the look.
    const int slept = m_idleSleepMs > 0 ? m_idleSleepMs : m_idlePollMs;
    m_idleSleepMs = qMin(qMax(slept, 1) * 2, qMax(kLongestIdleSleepMs, m_idlePollMs));
    QSqlQuery query(getConnection());
    // Changes when another connection has committed since the last look.
    qint64 dataVersion = -1;
    if (query.exec(QStringLiteral("PRAGMA data_version")) && query.next())
        dataVersion = query.value(0).toLongLong();
    query.finish();
    if (dataVersion == m_checkpointedDataVersion && !m_rowsSinceCheckpoint) {
        QMutexLocker locker(&m_insertMutex);
        // A commit during the look is copied at the next one.
        if (m_everyCommitHeard && !m_commitHeard)
            m_resting = true;
        return;
    }
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))) {
        qDebug().noquote() << "[Database] checkpoint failed:" << query.lastError().text();
        return;
    }
    m_checkpointedDataVersion = dataVersion;
    m_rowsSinceCheckpoint = false;
    m_idleSleepMs = m_idlePollMs;
}

void Database::hearCommits(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        // This connection's commits go unheard: the idle worker keeps
        // looking now and then.
        m_everyCommitHeard = false;
        return;
    }
    // Replaces the hook of automatic checkpoints, which are off on these
    // connections (and have nothing to do without a log).
    sqlite3_wal_hook(handle, &Database::onCommit, this);
}

int Database::onCommit(void *database, sqlite3 *, const char *, int)
{
    QMutexLocker locker(&liveDatabasesMutex());
    if (liveDatabases().contains(database))
        static_cast<Database *>(database)->commitHeard();
    return SQLITE_OK;
}

void Database::commitHeard()
{
    QMutexLocker locker(&m_insertMutex);
    m_commitHeard = true;
    if (m_resting) {
        m_resting = false;
        m_workerWake.wakeAll();
    }
}

void Database::stopWorker()
{
    {
        QMutexLocker locker(&m_insertMutex);
        m_stopping = true;
        m_workerWake.wakeAll();
    }
    m_thread.wait();
}

bool Database::checkpoint()
{
    QSqlQuery query(getConnection());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
        qWarning().noquote() << "[Database] checkpoint failed:" << query.lastError().text();
        return false;
    }
    // One row: busy (1 when another connection kept it from finishing),
    // frames in the log, frames copied.
    return query.next() && query.value(0).toInt() == 0;
}

QString Database::journalMode()
{
    bool found = false;
    return selectFirst(QStringLiteral("PRAGMA journal_mode"), {}, QStringLiteral("journal_mode"), &found)
        .toString();
}

bool Database::rowWaiting(int rowId) const
{
    if (m_writing && m_writingRowId == rowId)
        return true;
    for (const LibraryInfoStruct &record : m_insertQueue) {
        if (record.insert_time == rowId)
            return true;
    }
    return false;
}

bool Database::waitForRow(int rowId, int timeoutMs)
{
    QMutexLocker locker(&m_insertMutex);
    if (!rowWaiting(rowId))
        return true;
    if (!m_thread.isRunning())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    ++m_rowWaiters;
    // Cuts the worker's pause between rows short.
    m_workerWake.wakeAll();
    while (rowWaiting(rowId)) {
        if (!m_rowDone.wait(&m_insertMutex, deadline))
            break;
    }
    --m_rowWaiters;
    return !rowWaiting(rowId);
}

bool Database::flush(int timeoutMs)
{
    QMutexLocker locker(&m_insertMutex);
    if (!m_thread.isRunning()) {
        const bool done = m_insertQueue.isEmpty() && m_droppedRows == 0;
        m_droppedRows = 0;
        return done;
    }
    QDeadlineTimer deadline(timeoutMs);
    m_draining = true;
    m_workerWake.wakeAll();
    while (!m_insertQueue.isEmpty() || m_writing) {
        if (!m_drained.wait(&m_insertMutex, deadline))
            break;
    }
    m_draining = false;
    const bool done = m_insertQueue.isEmpty() && !m_writing && m_droppedRows == 0;
    if (!done)
        qDebug() << "Database: rows still queued:" << m_insertQueue.size()
                 << "rows dropped:" << m_droppedRows;
    m_droppedRows = 0;
    return done;
}
