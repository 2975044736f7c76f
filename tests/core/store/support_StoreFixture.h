#pragma once
// Helpers of the store tests: stores and bare connections on private SQLite databases
// (":memory:" or a file in a temporary folder), never on the user's folders.

#include "store/engine/SqliteStore.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <typeinfo>

namespace pellwick::test {

// A store on a connection of its own, built with the member-building constructor: no schema,
// no connection settings (those belong to the opening constructor).
class TestStore : public SqliteStore
{
public:
    explicit TestStore(QSqlDatabase const& connection)
        : SqliteStore(connection)
    {
    }
};

// Opens a new connection named by a fresh UUID on the file name.
QSqlDatabase openConnection(QString const& fileName);

// A store on a new connection to the file name; the store owns the connection.
std::unique_ptr<TestStore> makeStore(QString const& fileName = SqliteStore::MEMORY_STORE_FILENAME);

// A connection that is closed and unregistered when the holder goes.
class ScopedConnection
{
public:
    explicit ScopedConnection(QString const& fileName = SqliteStore::MEMORY_STORE_FILENAME);
    ~ScopedConnection();
    ScopedConnection(ScopedConnection const&) = delete;
    ScopedConnection& operator=(ScopedConnection const&) = delete;

    QSqlDatabase& db() { return m_db; }
    // Runs one statement and fails the test if it fails.
    void run(QString const& sql);
    // The first column of the first row of a SELECT (invalid when there is no row).
    QVariant value(QString const& sql);

private:
    QSqlDatabase m_db;
};

// Runs one statement on a connection and fails the test if it fails.
void runSql(QSqlDatabase& db, QString const& sql);
// The first column of the first row of a SELECT (invalid when there is no row).
QVariant selectValue(QSqlDatabase const& db, QString const& sql);

// What a caught store exception said.
struct Thrown
{
    QString message;
    QString detail;
    QString getMessage() const { return message; }
    QString getDetail() const { return detail; }
};

// Runs the callable and expects it to throw exactly the exception type E.
template <class E, class F> Thrown expectThrows(F&& f)
{
    try {
        f();
    } catch (E const& e) {
        EXPECT_EQ(typeid(e), typeid(E)) << typeid(e).name();
        return {e.getMessage(), e.getDetail()};
    } catch (std::exception const& e) {
        ADD_FAILURE() << "unexpected exception type " << typeid(e).name();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

} // namespace pellwick::test
