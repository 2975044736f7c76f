#include "store/engine/SqliteStore.h"

#include "model/foundation/Exception.h"
#include "model/foundation/LocalLog.h"
#include "store/engine/StoreWriteGate.h"
#include "store/engine/internal/StoreCheckpointer.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>

SqliteStore::Query::Query() = default;

SqliteStore::Query::Query(QSqlDatabase const& connection)
    : QSqlQuery(connection)
    , m_databaseName(connection.databaseName())
{
}

namespace {
// A statement that ran and returns no rows may have changed the store: its log copier hears of it.
void noteChange(QSqlQuery const& query)
{
    if (!query.isSelect())
        StoreCheckpointer::changed(query.driver());
}

// SQLite's result code of an interrupted statement (SQLITE_INTERRUPT), as the driver tells it.
constexpr char const* SQLITE_INTERRUPT_CODE = "9";

// A statement of a store that a worker also writes into waits while the worker writes, and
// lets the worker in again once the connection holds no transaction (StoreWriteGate.h).
class GatedStatement
{
public:
    explicit GatedStatement(QSqlQuery const& query)
        : m_driver(query.driver())
    {
        StoreWriteGate::beforeStatement(m_driver);
    }
    ~GatedStatement() { StoreWriteGate::afterStatement(m_driver); }
    GatedStatement(GatedStatement const&) = delete;
    GatedStatement& operator=(GatedStatement const&) = delete;

private:
    QSqlDriver const* const m_driver;
};
} // namespace

bool SqliteStore::Query::prepare(QString const& sql)
{
    m_preparedSql = sql;
    QSqlDriver const* const connectionDriver = driver();
    if (!connectionDriver || !connectionDriver->isOpen()) {
        // Qt would warn "database not open"; the first run throws StoreClosedException instead.
        m_preparation = Preparation::Deferred;
        return false;
    }
    bool const prepared = QSqlQuery::prepare(sql);
    m_preparation = prepared ? Preparation::Prepared : Preparation::Failed;
    return prepared;
}

void SqliteStore::Query::checkConnection() const
{
    QSqlDriver const* const connectionDriver = driver();
    if (!connectionDriver || !connectionDriver->isOpen())
        throw StoreClosedException();
}

bool SqliteStore::Query::ensurePrepared()
{
    switch (m_preparation) {
    case Preparation::Prepared:
    case Preparation::NotAsked: // Qt runs (or refuses) what it holds: nothing, or the last direct SQL.
        return true;
    case Preparation::Failed:
        // The query's last error is still the one of the prepare.
        return false;
    case Preparation::Deferred:
        return prepare(m_preparedSql);
    }
    return false;
}

bool SqliteStore::Query::exec(QString const& sql, QString const& errorText)
{
    checkConnection();
    m_errorText = errorText;
    // From here on the query holds this statement; exec() runs it again.
    m_preparation = Preparation::NotAsked;
    m_preparedSql = sql;
    bool succeeded = false;
    try {
        GatedStatement const gated(*this);
        succeeded = QSqlQuery::exec(sql);
    } catch (...) {
        succeeded = false;
    }
    if (!succeeded)
        throwException();
    noteChange(*this);
    return true;
}

bool SqliteStore::Query::exec(QString const& sql)
{
    return exec(sql, QString());
}

bool SqliteStore::Query::exec()
{
    checkConnection();
    bool succeeded = false;
    try {
        GatedStatement const gated(*this);
        succeeded = ensurePrepared() && QSqlQuery::exec();
    } catch (...) {
        succeeded = false;
    }
    if (!succeeded)
        throwException();
    noteChange(*this);
    return true;
}

bool SqliteStore::Query::execBatch(QSqlQuery::BatchExecutionMode mode)
{
    checkConnection();
    bool succeeded = false;
    try {
        GatedStatement const gated(*this);
        succeeded = ensurePrepared() && QSqlQuery::execBatch(mode);
    } catch (...) {
        succeeded = false;
    }
    if (!succeeded)
        throwException();
    noteChange(*this);
    return true;
}

void SqliteStore::Query::throwException() const
{
    QString const driverText = lastError().text();
    // A statement stopped on request (StatementInterrupt: the user cancelled the work it was part
    // of) is no fault to log.
    if (lastError().nativeErrorCode() != QLatin1String(SQLITE_INTERRUPT_CODE)) {
        qWarning().noquote() << "SqliteStore::Query error:" << driverText;
        QString const sql = lastQuery().isEmpty() ? m_preparedSql : lastQuery();
        // The values (names the user typed, imported texts) stay on this machine: the warning,
        // which the remote log receives, names the placeholders only.
        {
            QDebug line = qWarning();
            line.noquote() << sql + QLatin1Char(':');
            line.quote() << boundValues().keys();
        }
        if (!m_boundValuesPrivate && !boundValues().isEmpty())
            qCWarning(localOnlyLog) << "Bound values:" << boundValues();
    }

    if (!m_errorText.isEmpty())
        throw StoreException(m_errorText, QString());
    if (m_databaseName == MEMORY_STORE_FILENAME)
        throw StoreException(QStringLiteral("I'm sorry. There was a problem accessing the store."), driverText);
    throw StoreException(
        QStringLiteral("I'm sorry. There was a problem accessing the file at %1.").arg(m_databaseName), driverText);
}
