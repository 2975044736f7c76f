/*
 * Decides whether a database has the expected tables and builds them in an empty one. The expected
 * schema isn't written down here: buildReference runs the upgrade steps on an in-memory database,
 * then takes both a snapshot for comparing and the creation statements for replay. The result is
 * kept for the life of the process, createIfNew replays the statements, and operator== compares
 * two snapshots. A change to an upgrade step can thus change both the comparison and new stores.
 */
#include "store/schema/SchemaCheck.h"

#include "model/foundation/Exception.h"
#include "store/schema/UpgradeFunctions.h"
#include "store/schema/UpgradeSteps.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QUuid>

namespace {

bool sameColumn(QSqlField const& a, QSqlField const& b)
{
    return a.name() == b.name() && a.type() == b.type() && a.requiredStatus() == b.requiredStatus()
        && a.defaultValue() == b.defaultValue() && a.isAutoValue() == b.isAutoValue();
}

bool sameRecord(QSqlRecord const& a, QSqlRecord const& b)
{
    // Equal counts make the index valid for both records. Columns are compared by position, so the
    // same columns in another order count as different.
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        if (!sameColumn(a.field(i), b.field(i)))
            return false;
    }
    return true;
}

// Builds the reference on a private in-memory database that is gone again when this returns.
SchemaCheck buildReference(QStringList& statements)
{
    // The random part keeps the name from matching an existing connection, which addDatabase would
    // replace.
    QString const connectionName = QStringLiteral("schema-reference-") + QUuid::createUuid().toString();
    SchemaCheck schema;
    {
        // The handle and its queries live in this inner block because removeDatabase needs them
        // gone; the schema is declared outside to survive it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        try {
            if (!db.open())
                throw StoreException(QStringLiteral("Could not build the store schema."), db.lastError().text());
            QSqlQuery setup(db);
            if (!setup.exec(QStringLiteral("PRAGMA foreign_keys = ON"))
                || !setup.exec(
                    QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)")))
                throw StoreException(QStringLiteral("Could not build the store schema."), setup.lastError().text());
            setup.finish();
            UpgradeFunctions::upgradeToVersion(
                db, QStringLiteral(":memory:"), UpgradeFunctions::STORE_SCHEMA_VERSION, nullptr);
            schema = SchemaCheck::of(db);
            QSqlQuery query(db);
            // The table settings is left out because createIfNew only works on a database that
            // already has it, and sqlite_ objects because SQLite makes them itself. The underscore
            // is escaped since LIKE takes it for any character.
            if (!query.exec(QStringLiteral(
                    "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "AND name != 'settings' ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END, "
                    "rowid")))
                throw StoreException(QStringLiteral("Could not build the store schema."), query.lastError().text());
            while (query.next())
                statements << query.value(0).toString();
        } catch (...) {
            db.close();
            // The handle is still in scope here, so it is emptied by hand before the connection is
            // removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return schema;
}

} // namespace

SchemaCheck SchemaCheck::of(QSqlDatabase const& connection)
{
    SchemaCheck schema;
    for (QString const& table : connection.tables(QSql::Tables))
        schema.m_tables.insert(table, connection.record(table));
    return schema;
}

SchemaCheck const& SchemaCheck::reference()
{
    // If building throws, the static stays uninitialised and the next call builds again.
    static SchemaCheck const reference = [] {
        QStringList statements;
        SchemaCheck schema = buildReference(statements);
        schema.m_statements = statements;
        return schema;
    }();
    return reference;
}

bool SchemaCheck::createIfNew(QSqlDatabase& connection)
{
    if (connection.tables(QSql::Tables) != QStringList{QStringLiteral("settings")})
        return false;
    if (UpgradeFunctions::getVersionNumber(connection) != 0)
        return false;
    // Fetched before the transaction starts, so a failure to build the reference leaves the
    // connection untouched.
    SchemaCheck const& schema = reference();
    if (!connection.transaction())
        throw StoreException(
            QStringLiteral("Could not create transaction on database."), connection.lastError().text());
    QStringList statements = schema.m_statements;
    // The version goes into the same transaction as the tables, so neither can be stored without
    // the other.
    statements << QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('version', '%1')")
                      .arg(UpgradeFunctions::STORE_SCHEMA_VERSION);
    for (QString const& statement : qAsConst(statements)) {
        QSqlQuery query(connection);
        if (!query.exec(statement)) {
            // Copied first, because finishing the query and rolling back could replace the error
            // text.
            QString const error = query.lastError().text();
            query.finish();
            connection.rollback();
            throw StoreException(QStringLiteral("Could not create the store schema."), error);
        }
    }
    if (!connection.commit()) {
        QString const error = connection.lastError().text();
        connection.rollback();
        throw StoreException(QStringLiteral("Could not commit transaction on database."), error);
    }
    return true;
}

bool SchemaCheck::operator==(SchemaCheck const& other) const
{
    // With equal key lists, every lookup in the other map below finds a record.
    if (m_tables.keys() != other.m_tables.keys())
        return false;
    for (auto it = m_tables.constBegin(); it != m_tables.constEnd(); ++it) {
        if (!sameRecord(it.value(), other.m_tables.value(it.key())))
            return false;
    }
    return true;
}
