/*
 * Runs SQL on a store's connection or on a bare one, brings a bare database to a chosen schema
 * version and probes a file for a lock. A statement that fails is reported through EXPECT_TRUE,
 * here or in the runSql and selectValue helpers, so the test is marked as failed but the caller
 * carries on.
 */
#include "support_SchemaFixture.h"

#include "support_StoreFixture.h"

#include "store/schema/UpgradeSteps.h"

#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

namespace pellwick::test {

void runOnStore(JyxReference<SqliteStore> const& store, QString const& sql)
{
    QSqlDatabase db = store->getConnection();
    runSql(db, sql);
}

QVariant valueOnStore(JyxReference<SqliteStore> const& store, QString const& sql)
{
    return selectValue(store->getConnection(), sql);
}

QStringList columnOf(QSqlDatabase const& db, QString const& sql)
{
    QStringList values;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    while (query.next())
        values << query.value(0).toString();
    return values;
}

void upgradeBare(QSqlDatabase& db, int version)
{
    runSql(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)"));
    UpgradeFunctions::upgradeToVersion(db, db.databaseName(), version, nullptr);
}

bool canWriteFile(QString const& fileName)
{
    QString const name = QUuid::createUuid().toString();
    bool locked = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        // Without a busy timeout a held lock makes BEGIN EXCLUSIVE fail at once instead of after
        // Qt's default wait.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery query(db);
            locked = query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            if (locked)
                query.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return locked;
}

} // namespace pellwick::test
