/*
 * Opens SQLite connections under fresh UUID names, so that several can exist on one file at once,
 * and hands them to a store or to a scoped holder. Failures to open or execute are recorded with
 * EXPECT_TRUE and do not stop the caller; after a failed statement selectValue finds no row and
 * returns an invalid value.
 */
#include "support_StoreFixture.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace pellwick::test {

QSqlDatabase openConnection(QString const& fileName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
    db.setHostName(QStringLiteral("localhost"));
    db.setDatabaseName(fileName);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

std::unique_ptr<TestStore> makeStore(QString const& fileName)
{
    return std::make_unique<TestStore>(openConnection(fileName));
}

ScopedConnection::ScopedConnection(QString const& fileName)
    : m_db(openConnection(fileName))
{
}

ScopedConnection::~ScopedConnection()
{
    QString const name = m_db.connectionName();
    m_db.close();
    // Drops the holder's own handle, since removeDatabase expects none to be left; the name was
    // read beforehand because an empty handle no longer knows it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void ScopedConnection::run(QString const& sql)
{
    runSql(m_db, sql);
}

QVariant ScopedConnection::value(QString const& sql)
{
    return selectValue(m_db, sql);
}

void runSql(QSqlDatabase& db, QString const& sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

QVariant selectValue(QSqlDatabase const& db, QString const& sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    if (!query.next())
        return QVariant();
    return query.value(0);
}

} // namespace pellwick::test
