#include "store/engine/SqliteStore.h"

#include "model/foundation/Exception.h"
#include "model/platform/LargeBuffers.h"
#include "store/engine/internal/StoreCheckpointer.h"

#include <QSqlDriver>
#include <QThread>

QString const SqliteStore::MEMORY_STORE_FILENAME = QStringLiteral(":memory:");

namespace {
// Held by the copy in the query cache and shared with every copy handed out from it.
std::shared_ptr<void const> makeCacheLease()
{
    return std::make_shared<char const>('\0');
}
} // namespace

SqliteStore::SqliteStore(QSqlDatabase const& connection)
    : m_connection(connection)
{
    // The connection and the caches belong to this thread, and so does the destructor.
    bindToThread(QThread::currentThread());
}

SqliteStore::~SqliteStore()
{
    // The prepared queries go before the connection.
    m_queryCache.clear();
    QString const connectionName = m_connection.connectionName();
    QString const databaseName = m_connection.databaseName();
    // The log's copier goes first: the last connection to close copies the rest of the log.
    StoreCheckpointer::detach(m_connection.driver());
    m_connection.close();
    m_connection = QSqlDatabase();
    if (!connectionName.isEmpty())
        QSqlDatabase::removeDatabase(connectionName);
    // Step 3: a scratch store's temporary file goes with the store.
    bool const scratch = removeTemporaryFile(databaseName) || databaseName == MEMORY_STORE_FILENAME;
    // A scratch store held a parse or an import, hundreds of MB for a long recording: with it
    // the work is over, and the memory it freed is handed back instead of kept for the next.
    if (scratch)
        releaseFreedMemory();
}

SqliteStore::Query SqliteStore::makeQuery(QString const& sql) const
{
    Query query(m_connection);
    query.prepare(sql);
    return query;
}

SqliteStore::Query SqliteStore::exec(QString const& sql, QString const& errorText) const
{
    Query query = makeQuery(sql);
    query.setErrorText(errorText);
    query.exec();
    return query;
}

SqliteStore::Query SqliteStore::exec(QString const& sql) const
{
    return exec(sql, QString());
}

SqliteStore::Query SqliteStore::execWithId(QString const& sql, int id, QString const& errorText) const
{
    Query query = makeQuery(sql);
    query.bindValue(0, QVariant(id), QSql::In);
    query.setErrorText(errorText);
    query.exec();
    return query;
}

SqliteStore::Query SqliteStore::execWithId(QString const& sql, int id) const
{
    return execWithId(sql, id, QString());
}

SqliteStore::Query SqliteStore::makeCachedQuery(QString const& sql)
{
    if (m_queryCacheEnabled) {
        auto const found = m_queryCache.constFind(sql);
        if (found != m_queryCache.constEnd()) {
            // Only the cache holds the lease: no caller is still using the statement.
            if (found->m_cacheLease.use_count() == 1)
                return *found;
            return makeQuery(sql);
        }
    }
    Query query = makeQuery(sql);
    // A statement whose prepare failed is not kept, so that a later request prepares it again.
    if (m_queryCacheEnabled && query.m_preparation == Query::Preparation::Prepared) {
        query.m_cacheLease = makeCacheLease();
        m_queryCache.insert(sql, query);
    }
    return query;
}

SqliteStore::Query SqliteStore::execCachedWithId(QString const& sql, int id, QString const& errorText)
{
    Query query = makeCachedQuery(sql);
    query.bindValue(0, QVariant(id), QSql::In);
    query.setErrorText(errorText);
    query.exec();
    return query;
}

int SqliteStore::insertCached(QString const& sql, QString const& errorText)
{
    Query query = makeCachedQuery(sql);
    query.setErrorText(errorText);
    query.exec();
    int const id = query.lastInsertId().toInt();
    query.finish();
    return id;
}

void SqliteStore::throwError(QString const& detail) const
{
    if (m_connection.databaseName() == MEMORY_STORE_FILENAME)
        throw StoreException(QStringLiteral("I'm sorry. There was a problem accessing the store."), detail);
    throw StoreException(
        QStringLiteral("I'm sorry. There was a problem accessing the file at %1.").arg(m_connection.databaseName()),
        detail);
}

void SqliteStore::clearCache()
{
    m_queryCache.clear();
    m_channelCache.setComplete(false);
    m_channelCache.clear();
    forgetLoadedLibraryRows();
    // Last: the objects released here may hold the last handles to this store.
    m_objects.clearRecentlyUsed();
}

void SqliteStore::close()
{
    // The flag goes first, so that nothing touches the store after clearCache() has released
    // the objects that may have been keeping it alive.
    m_queryCacheEnabled = false;
    clearCache();
}
