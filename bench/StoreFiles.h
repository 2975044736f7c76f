#pragma once
// Store files for the benchmarks that need a large store: made with the full schema, then filled
// with plain SQL (much faster than through the row objects).

#include "store/engine/SqliteStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

// Creates the store file at `path` and hands `fill` a connection to it inside one transaction.
template <class Fill> QString makeFilledStoreFile(QString const& path, Fill&& fill)
{
    SqliteStore::getStore(path, nullptr, false);
    QString const connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        fill(db);
        query.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return path;
}
