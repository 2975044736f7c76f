#pragma once
// SqliteStore: the store on one SQLite database reached through Qt SQL's "QSQLITE" driver.
//
// Built so far: the statement layer (Part 3.102: Query, exec, execWithId, makeQuery,
// makeCachedQuery, throwError), the savepoint transactions (Part 3.103, SqliteStoreSavepoints.cpp)
// and the query-cache share of clearCache(), close() and the destructor (Part 3.101). The schema
// upgrade engine is UpgradeFunctions (Part 3.105).
//
// Still to come, each with its own Parts: the base `Store` (with the JyxObject reference count, so
// that stores are handed out as JyxReference<SqliteStore>), the opening constructor
// SqliteStore(QSqlDatabase&, QProgressDialog*, bool) with getStore/closeStore, the schema and the
// temporary-file bookkeeping (Part 3.101), the row caches (Parts 3.122, 3.140) and the queries.
// The opening constructor delegates to the member-building constructor below and then runs the
// Part 3.101 steps; clearCache() gains the channel and recently-used caches.
//
// Ownership: the store owns its named connection; the destructor closes it and removes its
// registration from Qt. Stores, their connections and their queries are used on the GUI thread
// only; the query cache takes no lock.

#include "SqliteBlobCodecs.h"
#include "SqliteColumnCodecs.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

class SqliteStore : public SqliteColumnCodecs, public SqliteBlobCodecs
{
public:
    class Query;

    // The database name Qt's SQLite driver takes for a private in-memory database.
    static QString const MEMORY_STORE_FILENAME;

    SqliteStore(SqliteStore const&) = delete;
    SqliteStore& operator=(SqliteStore const&) = delete;

    // Empties the query cache, closes the connection and removes its registration from Qt.
    virtual ~SqliteStore();

    // Statement layer (Part 3.102). Every operation may throw StoreException; a closed
    // connection throws StoreClosedException.

    // A new query on the store's connection, prepared with the SQL text; a failing prepare shows
    // at the first run.
    Query makeQuery(QString const& sql) const;
    // makeQuery, set the error text, run it; returns the executed query.
    Query exec(QString const& sql, QString const& errorText) const;
    Query exec(QString const& sql) const;
    // makeQuery, bind the id (int) to the first placeholder, set the error text, run it.
    Query execWithId(QString const& sql, int id, QString const& errorText) const;
    Query execWithId(QString const& sql, int id) const;
    // A prepared query for the SQL text from the query cache; the caller binds and runs it.
    // While the cache is enabled, every caller gets a copy of one shared prepared statement. A
    // caller that asks while a copy handed out earlier is still held (re-entrant use, such as a
    // row loader that loads another row of the same kind while it reads) gets a fresh statement
    // instead, so that the outer reader's bound values and result position stay intact.
    Query makeCachedQuery(QString const& sql);
    // Throws the store's fixed apology with the given text as the detail.
    [[noreturn]] void throwError(QString const& detail) const;

    // Savepoint transactions (Part 3.103). The name must be a code constant (letters, digits,
    // '_' and ':'): it is written into SQL text. The id is the caller's current time in ms.
    void beginTransaction(QString const& name, long long id);
    void commit(QString const& name, long long id);
    void rollback(QString const& name, long long id);
    static QString makeSavepointName(QString const& name, long long id);
    // True when the name may be used as a transaction name (see above).
    static bool isValidTransactionName(QString const& name);

    // Forgets the store's caches (so far: the query cache).
    virtual void clearCache();
    // clearCache(), then disables the query cache: later queries are prepared each time and
    // never kept. The connection stays open until the store is destroyed.
    virtual void close();

    bool isQueryCacheEnabled() const { return m_queryCacheEnabled; }
    int getQueryCacheSize() const { return m_queryCache.size(); }
    QSqlDatabase const& getConnection() const { return m_connection; }

protected:
    // Builds the members on an open named connection and runs no SQL (step 1 of the
    // Part 3.101 constructor). The store takes over the connection.
    explicit SqliteStore(QSqlDatabase const& connection);

private:
    QSqlDatabase m_connection;
    bool m_queryCacheEnabled = true;
    QHash<QString, Query> m_queryCache;
};

#include "SqliteStoreQuery.h"
