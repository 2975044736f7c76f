#pragma once
// SchemaCheck: the tables of a store database and their columns, as Qt's SQLite driver reports
// them (name, value type, NOT NULL, default, auto value of an INTEGER PRIMARY KEY), for telling
// whether a store file has exactly the schema of a freshly built store. Indexes and triggers are
// not part of the comparison.
//
// The reference (the schema every store at version 95 must have) is built once per process on a
// private in-memory database through every upgrade step, and kept; its creation statements let a
// brand-new database get the same schema in one transaction. Built and used on the GUI thread.

#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

class SchemaCheck
{
public:
    // The tables (QSql::Tables, sorted by name) and their records of an open connection.
    static SchemaCheck of(QSqlDatabase const& connection);

    // The schema of a freshly built store. Throws StoreException when it cannot be built.
    static SchemaCheck const& reference();

    // Gives a brand-new database (no tables but settings, no version) the reference schema and
    // version in one transaction; returns false and changes nothing for any other database.
    // Throws StoreException when a statement fails (the transaction is rolled back).
    static bool createIfNew(QSqlDatabase& connection);

    // Same tables with the same columns in the same order.
    bool operator==(SchemaCheck const& other) const;
    bool operator!=(SchemaCheck const& other) const { return !(*this == other); }

    QStringList getTableNames() const { return m_tables.keys(); }

private:
    QMap<QString, QSqlRecord> m_tables;
    // Creation statements of tables, then indexes, then triggers (the reference only).
    QStringList m_statements;
};
