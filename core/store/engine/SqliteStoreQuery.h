#pragma once
// SqliteStore::Query: the statement class through which every statement of the store runs at
// ordinary run time.
//
// A Query is Qt's QSqlQuery plus the file name of its connection and the error text to throw
// when it fails. It is a value type: copies share Qt's prepared statement, its bound values and
// its result position. Running it never returns false: a closed connection throws
// StoreClosedException (and logs nothing), any other failure logs two warning lines (the driver's
// text; the statement with its placeholders) and throws StoreException. The bound values follow
// in a third warning of the local-only category (model/foundation/LocalLog.h), which never
// reaches the remote log, unless they are private.
//
// Include SqliteStore.h, which includes this header after declaring the class.

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>

class SqliteStore::Query : public QSqlQuery
{
public:
    // An empty query on Qt's default connection, which the program never registers; it is not
    // run. It exists so that queries can be held as values in containers.
    Query();
    // A query on the given connection; the database name is taken from it, the error text is empty.
    explicit Query(QSqlDatabase const& connection);

    // Prepares the statement. On a closed connection nothing is prepared (and nothing logged):
    // the first run throws StoreClosedException. A failing prepare is reported at the first run,
    // with the driver's text of the prepare.
    bool prepare(QString const& sql);

    // Runs the SQL text directly (not prepared) after storing the error text (also when empty).
    bool exec(QString const& sql, QString const& errorText);
    // The same with an empty error text.
    bool exec(QString const& sql);
    // Runs the prepared statement with its bound values; keeps the error text set earlier.
    bool exec();
    // Runs QSqlQuery::execBatch on the prepared statement.
    bool execBatch(QSqlQuery::BatchExecutionMode mode = QSqlQuery::ValuesAsRows);

    // Logs the failure (as above) and throws StoreException; never returns.
    [[noreturn]] void throwException() const;

    QString const& getDatabaseName() const { return m_databaseName; }
    QString const& getErrorText() const { return m_errorText; }
    void setErrorText(QString const& errorText) { m_errorText = errorText; }
    // Bound values that are personal (messages, other people's identifiers): a failure then logs
    // the placeholders only, not even locally.
    void setBoundValuesPrivate(bool isPrivate) { m_boundValuesPrivate = isPrivate; }

private:
    friend class SqliteStore;

    // NotAsked: not prepared through prepare() (empty, or after a direct exec(sql)); Deferred: asked
    // while the connection was closed.
    enum class Preparation { NotAsked, Prepared, Failed, Deferred };

    // Throws StoreClosedException when the connection's driver is gone or closed.
    void checkConnection() const;
    // Prepares a statement whose preparation was deferred because the connection was closed;
    // false when a prepare failed (its error is then the query's last error).
    bool ensurePrepared();

    QString m_databaseName;
    QString m_errorText;
    QString m_preparedSql;
    Preparation m_preparation = Preparation::NotAsked;
    bool m_boundValuesPrivate = false;
    // Shared by the copies of a query held in the store's query cache, so that the cache can
    // tell whether a copy it handed out is still held by a caller.
    std::shared_ptr<void const> m_cacheLease;
};
