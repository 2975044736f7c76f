#pragma once
// Helpers of the schema and opening tests: store files in a private temporary folder, bare
// connections brought to a given schema version, and statements on a store's connection.

#include "store/engine/SqliteStore.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace pellwick::test {

// Runs one statement on the store's connection and fails the test if it fails.
void runOnStore(JyxReference<SqliteStore> const& store, QString const& sql);
// The first column of the first row of a SELECT on the store's connection.
QVariant valueOnStore(JyxReference<SqliteStore> const& store, QString const& sql);
// The first column of every row of a SELECT.
QStringList columnOf(QSqlDatabase const& db, QString const& sql);

// Creates the settings table on a bare connection and upgrades it to the version through the
// store's own steps (with foreign keys on, as the store runs them).
void upgradeBare(QSqlDatabase& db, int version);

// True when a new connection can take the file's write lock: nobody keeps it locked.
bool canWriteFile(QString const& fileName);

} // namespace pellwick::test
