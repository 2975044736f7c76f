// SqliteStore: opening and creating store files and scratch stores, start-up maintenance, the
// purge of removed rows, the schema check and the scratch stores' temporary files.

#include "store/engine/SqliteStore.h"

#include "model/entities/WithDirtyFlag.h"
#include "model/entities/WithProperties.h"
#include "model/foundation/Exception.h"
#include "model/platform/LargeBuffers.h"
#include "store/schema/SchemaCheck.h"
#include "store/schema/UpgradeFunctions.h"
#include "store/schema/UpgradeSteps.h"
#include "store/engine/StoreWriteGate.h"
#include "store/engine/internal/StoreCheckpointer.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDriver>
#include <QFile>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryFile>
#include <QUuid>

#include <dlfcn.h>

namespace {

// The program's name in store messages.
QString programName()
{
    return QStringLiteral("Pellwick");
}

// The heap a scratch file's page cache takes: its pages of 64 KB up to the default cache size of
// about 2 MB, and what the schema and the statements take beside them.
constexpr std::size_t SCRATCH_PAGE_CACHE_BYTES = std::size_t(8) << 20;

QString translate(char const* text)
{
    return QCoreApplication::translate("SqliteStore", text);
}

// Full names of the temporary files of file-backed scratch stores that are still open. GUI thread.
QSet<QString>& temporaryStoreNames()
{
    static QSet<QString> names;
    return names;
}

// Closes the connection and removes its registration. No copy of it may be held any more.
void dropConnection(QString const& connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString const BASE_PURGE_TEMPLATE = QStringLiteral("DELETE FROM %1 WHERE removed = 1");
// Removed syncable rows go only once the cloud has them (their dirty flag is clean).
QString const DIRTY_FLAG_PURGE_TEMPLATE = BASE_PURGE_TEMPLATE
    + QStringLiteral(" AND id IN (SELECT objectId FROM %2 WHERE key = ") + QString::number(WithProperties::DIRTY_FLAG)
    + QStringLiteral(" AND property = ") + QString::number(WithDirtyFlag::CLEAN) + QStringLiteral(")");

void lockForThisConnection(SqliteStore& store)
{
    store.exec(QStringLiteral("PRAGMA LOCKING_MODE = EXCLUSIVE"), QStringLiteral("Couldn't set exclusive locking mode."));
}

// A store file that opened and upgraded keeps a write-ahead log: a commit appends to it and does
// not wait for the disk; a thread of the store's own copies the log into the file and waits for
// the disk (StoreCheckpointer). A killed program loses no commit; a power cut may lose the last
// fraction of a second of them, never the file's consistency (the rollback journal before lost
// none, each commit waiting twice for the disk). Where the log cannot be used, the rollback
// journal stays, with the file locked for this connection. A store that is refused on opening
// keeps its journal mode.
void useWriteAheadLog(SqliteStore& store)
{
    bool writeAheadLog = false;
    {
        SqliteStore::Query mode
            = store.exec(QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("Couldn't set the journal mode."));
        writeAheadLog = mode.next() && mode.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
    }
    if (!writeAheadLog) {
        lockForThisConnection(store);
        return;
    }
    store.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(StoreCheckpointer::AUTO_CHECKPOINT_PAGES),
        QStringLiteral("Couldn't set the log's size."));
    store.exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(qint64(StoreCheckpointer::AUTO_CHECKPOINT_PAGES) * 4096),
        QStringLiteral("Couldn't set the log's size."));
    StoreCheckpointer::attach(store.getConnection().driver(), store.getConnection().databaseName(),
        SqliteStore::openedFileName(store.getConnection()));
}

} // namespace

QList<SqliteStore::TableInfo> const SqliteStore::TABLES = {
    {QStringLiteral("shares"), QStringLiteral("shareProperties"), QStringLiteral("share"), true},
    {QStringLiteral("trackLayouts"), QStringLiteral("trackLayoutProperties"), QStringLiteral("layout"), true},
    {QStringLiteral("teams"), QStringLiteral("teamProperties"), QStringLiteral("team"), true},
    {QStringLiteral("data"), QStringLiteral("dataProperties"), QStringLiteral("data"), true},
    {QStringLiteral("laps"), QStringLiteral("lapProperties"), QStringLiteral("lap"), false},
    {QStringLiteral("videos"), QString(), QStringLiteral("video"), false},
    {QStringLiteral("runs"), QStringLiteral("runProperties"), QStringLiteral("run"), true},
    {QStringLiteral("vehicles"), QStringLiteral("vehicleProperties"), QStringLiteral("vehicle"), true},
    {QStringLiteral("tracks"), QStringLiteral("trackProperties"), QStringLiteral("track"), true},
    {QStringLiteral("drivers"), QStringLiteral("driverProperties"), QStringLiteral("driver"), true},
    {QStringLiteral("channels"), QStringLiteral("channelProperties"), QStringLiteral("channel"), false},
    {QStringLiteral("invitations"), QStringLiteral("invitationProperties"), QStringLiteral("invitation"), false},
};

QStringList const SqliteStore::PROPERTY_TABLE_NAMES
    = {QStringLiteral("runproperties"), QStringLiteral("lapproperties"), QStringLiteral("trackproperties"),
        QStringLiteral("tracklayoutproperties"), QStringLiteral("vehicleproperties"), QStringLiteral("dataproperties"),
        QStringLiteral("driverproperties"), QStringLiteral("channelproperties"), QStringLiteral("videoproperties"),
        QStringLiteral("teamproperties"), QStringLiteral("shareproperties"), QStringLiteral("invitationproperties")};

JyxReference<SqliteStore> SqliteStore::getStore(QString const& fileName, QProgressDialog* dialog, bool signedIn)
{
    QString const connectionName = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setHostName(QStringLiteral("localhost"));
        db.setDatabaseName(fileName);
        if (!db.open()) {
            QString const error = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            UpgradeFunctions::throwInitError(fileName, error);
        }
    }

    JyxReference<SqliteStore> store;
    try {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        store = new SqliteStore(db, dialog, signedIn);
    } catch (...) {
        // The half-built store is gone: close the connection so that the file is not kept locked
        // (exclusive locking mode) and no connection stays registered.
        dropConnection(connectionName);
        throw;
    }

    if (fileName != MEMORY_STORE_FILENAME && !store->m_schemaCreated) {
        // The same answer as comparing with a fresh in-memory store, without building one per open.
        // A schema built just now from the reference one needs no comparing.
        if (SchemaCheck::of(store->m_connection) != SchemaCheck::reference()) {
            store = nullptr; // the destructor closes the connection
            throw StoreException(QStringLiteral("Store at %1 is corrupt.").arg(fileName), QString());
        }
    }

    // A scratch store (every import makes one) starts empty: only a user's store file is worth the line.
    if (fileName == MEMORY_STORE_FILENAME || temporaryStoreNames().contains(fileName))
        return store;
    useWriteAheadLog(*store);
    QSqlQuery count = store->m_connection.exec(QStringLiteral("SELECT COUNT(*) FROM runs WHERE removed = 0"));
    int const runs = count.next() ? count.value(0).toInt() : 0;
    count.finish();
    qInfo().noquote() << "Loaded store with" << runs << "runs";
    return store;
}

JyxReference<SqliteStore> SqliteStore::getStore(bool inMemory, QString const& folder)
{
    // A scratch store takes a whole run and frees much of it while its import runs (long series
    // encoded, read back and dropped): that memory is reused within the import instead of being
    // handed back and touched afresh; it goes back when the store goes (see ~SqliteStore).
    keepFreedMemoryForReuse();
    QString fileName = MEMORY_STORE_FILENAME;
    if (!inMemory) {
        // Its page cache of 64 KB pages, first written while the schema is built.
        adviseHugePagesForNextBlocks(SCRATCH_PAGE_CACHE_BYTES);
        QTemporaryFile file;
        if (!folder.isEmpty())
            file.setFileTemplate(QDir(folder).filePath(QStringLiteral("scratch-XXXXXX.store")));
        file.setAutoRemove(false);
        if (file.open()) {
            fileName = file.fileName();
            temporaryStoreNames().insert(fileName);
            file.close();
        }
    }
    try {
        return getStore(fileName, nullptr, false);
    } catch (...) {
        removeTemporaryFile(fileName);
        throw;
    }
}

void SqliteStore::closeStore(QString const& fileName)
{
    StoreCheckpointer::detachFile(fileName);
    for (QString const& name : QSqlDatabase::connectionNames()) {
        // The copier's and a worker's connections belong to their threads, which close them.
        if (StoreCheckpointer::isCopierConnection(name) || StoreWriteGate::isWriterConnection(name))
            continue;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.databaseName() == fileName)
            db.close();
    }
}

bool SqliteStore::compareSchema(JyxReference<SqliteStore> const& other) const
{
    if (!other)
        return false;
    return SchemaCheck::of(m_connection) == SchemaCheck::of(other->m_connection);
}

SqliteStore::SqliteStore(QSqlDatabase& connection, QProgressDialog* dialog, bool signedIn)
    : m_connection(connection)
{
    // The connection and the caches belong to this thread, and so does the destructor.
    bindToThread(QThread::currentThread());
    static char const* const SETTINGS[][2] = {
        {"PRAGMA foreign_keys = ON", "Could not turn on foreign keys."},
        {"PRAGMA SYNCHRONOUS = NORMAL", "Couldn't set synchronous to normal."},
        {"PRAGMA JOURNAL_MODE = PERSIST", "Couldn't set persistent journal mode."},
    };
    // A parser's scratch file takes long series in few writes: with pages of 64 KB a series of
    // 100 MB is written in 1,600 writes instead of 25,000. The size applies to a new file only.
    bool const scratchFile = temporaryStoreNames().contains(m_connection.databaseName());
    if (scratchFile)
        exec(QStringLiteral("PRAGMA page_size = 65536"), QStringLiteral("Couldn't set the page size."));
    for (auto const& setting : SETTINGS)
        exec(QString::fromLatin1(setting[0]), QString::fromLatin1(setting[1]));
    // A user's store file is locked once it is open and upgraded (getStore); a scratch store at once.
    if (scratchFile || m_connection.databaseName() == MEMORY_STORE_FILENAME)
        lockForThisConnection(*this);
    // A scratch file is thrown away after its import and after a crash: its writes, the new
    // schema's first, need not wait for the disk, and its rollback journal can stay in memory.
    if (scratchFile) {
        exec(QStringLiteral("PRAGMA synchronous = OFF"), QStringLiteral("Couldn't turn off synchronous writes."));
        exec(QStringLiteral("PRAGMA journal_mode = MEMORY"), QStringLiteral("Couldn't keep the journal in memory."));
    }
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"),
        QStringLiteral("Could not create settings table."));

    UpgradeFunctions::registerScripts();
    // A brand-new database gets the schema that the full chain of steps builds, in one go.
    m_schemaCreated = SchemaCheck::createIfNew(m_connection);
    UpgradeFunctions::upgradeToVersion(
        m_connection, m_connection.databaseName(), UpgradeFunctions::STORE_SCHEMA_VERSION, dialog);

    {
        Query foreignKeys
            = exec(QStringLiteral("PRAGMA foreign_keys"), QStringLiteral("Could not verify that foeign keys are on."));
        if (!foreignKeys.next() || foreignKeys.value(0).toInt() != 1) {
            throw StoreException(QStringLiteral("Unfortunately, %1 upgrade has failed.").arg(programName()),
                QStringLiteral("After upgrading, foreign keys are turned off."));
        }
    }

    // A brand-new store (a parser's scratch store above all) has no rows to mend or purge.
    if (!m_schemaCreated) {
        UpgradeFunctions::runScript(QStringLiteral(":/startup_maintenance.sql"), m_connection);
        purgeRemovedRows(dialog, signedIn);
    }
}

void SqliteStore::purgeRemovedRows(QProgressDialog* dialog, bool signedIn)
{
    if (dialog) {
        dialog->setMinimum(0);
        dialog->setMaximum(TABLES.size());
        dialog->setValue(0);
    }
    for (TableInfo const& info : TABLES) {
        QString const statement = (info.syncable && signedIn)
            ? DIRTY_FLAG_PURGE_TEMPLATE.arg(info.table, info.propertyTable)
            : BASE_PURGE_TEMPLATE.arg(info.table);
        {
            QSqlQuery query = m_connection.exec(statement);
            if (query.lastError().isValid())
                qCritical().noquote() << "Error with" << statement << "-" << query.lastError().text();
        }
        if (dialog) {
            dialog->setValue(dialog->value() + 1);
            if (dialog->wasCanceled()) {
                throw StoreException(translate("Upgrade aborted"),
                    translate("Unfortunately, %1 cannot continue without performing the upgrade.").arg(programName()));
            }
        }
    }
}

bool SqliteStore::removeTemporaryFile(QString const& fileName)
{
    if (!temporaryStoreNames().remove(fileName))
        return false;
    QFile::remove(fileName);
    // The persistent rollback journal stays beside the database once written.
    QFile::remove(fileName + QStringLiteral("-journal"));
    return true;
}

void* SqliteStore::sqliteHandle(QSqlDatabase const& connection)
{
    QSqlDriver const* const driver = connection.driver();
    if (!driver)
        return nullptr;
    QVariant const handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void* const*>(handle.constData());
}

void* SqliteStore::sqliteFunction(char const* name)
{
    void* const library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return library ? dlsym(library, name) : nullptr;
}

QString SqliteStore::openedFileName(QSqlDatabase const& connection)
{
    using DbFilename = char const* (*)(void*, char const*);
    static DbFilename const dbFilename = reinterpret_cast<DbFilename>(sqliteFunction("sqlite3_db_filename"));
    void* const handle = sqliteHandle(connection);
    char const* const opened = dbFilename && handle ? dbFilename(handle, "main") : nullptr;
    return opened && *opened ? QString::fromUtf8(opened) : connection.databaseName();
}

int SqliteStore::lengthLimit(int newLimit) const
{
    // sqlite3_limit of the library the driver uses; SQLITE_LIMIT_LENGTH is 0.
    using LimitFunction = int (*)(void*, int, int);
    static LimitFunction const limit = reinterpret_cast<LimitFunction>(sqliteFunction("sqlite3_limit"));
    int const SQLITE_DEFAULT_LENGTH = 1000000000;
    void* const handle = sqliteHandle(m_connection);
    return limit && handle ? limit(handle, 0, newLimit) : SQLITE_DEFAULT_LENGTH;
}

bool SqliteStore::hasUnfinishedStatement() const
{
    using NextStatement = void* (*)(void*, void*);
    using StatementBusy = int (*)(void*);
    static NextStatement const next = reinterpret_cast<NextStatement>(sqliteFunction("sqlite3_next_stmt"));
    static StatementBusy const busy = reinterpret_cast<StatementBusy>(sqliteFunction("sqlite3_stmt_busy"));
    void* const handle = sqliteHandle(m_connection);
    if (!next || !busy || !handle)
        return false;
    for (void* statement = next(handle, nullptr); statement; statement = next(handle, statement)) {
        if (busy(statement))
            return true;
    }
    return false;
}

bool SqliteStore::isInTransaction() const
{
    using Autocommit = int (*)(void*);
    static Autocommit const autocommit = reinterpret_cast<Autocommit>(sqliteFunction("sqlite3_get_autocommit"));
    void* const handle = sqliteHandle(m_connection);
    return autocommit && handle && autocommit(handle) == 0;
}
