// A worker writing into a user's store beside the store's thread: the two never meet each
// other's lock. A statement of the store's thread that has begun reading would fail at once
// ("database is locked") if the worker committed or held the lock meanwhile; the gate keeps the
// worker out until the store's thread holds nothing.

#include "store/engine/Savepoint.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/StoreWriteGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Turns the event loop until the condition holds (false after 20 s).
template <class Condition> bool waitFor(Condition const& condition)
{
    QElapsedTimer patience;
    patience.start();
    while (!condition() && patience.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

class StoreWriteGateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = SqliteStore::getStore(QDir(folder.path()).filePath(QStringLiteral("user.jyxdb")), nullptr, true);
        store->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('a', '1'), ('b', '2')"));
        gate = StoreWriteGate::open(store->getConnection());
        ASSERT_TRUE(gate);
    }

    void TearDown() override
    {
        gate.reset();
        store->close();
        store.clear();
    }

    int settings(QString const& key)
    {
        SqliteStore::Query query = store->makeQuery(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = ?"));
        query.bindValue(0, key);
        query.exec();
        int const count = query.next() ? query.value(0).toInt() : -1;
        query.finish();
        return count;
    }

    QTemporaryDir folder;
    JyxReference<SqliteStore> store;
    std::shared_ptr<StoreWriteGate> gate;
};

// One transaction of a worker on a connection of its own; the result says whether it committed
// (or, with `entered` false, that the gate was closed before it got in).
struct Writer
{
    explicit Writer(StoreWriteGate& gate)
        : thread([this, &gate] {
            QString const name = StoreWriteGate::newWriterConnectionName();
            {
                QSqlDatabase db = gate.openWriterConnection(name);
                entered = gate.enterWriter();
                if (entered) {
                    QSqlQuery query(db);
                    committed = query.exec(QStringLiteral("BEGIN IMMEDIATE"))
                        && query.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('worker', 'w')"))
                        && query.exec(QStringLiteral("COMMIT"));
                    gate.leaveWriter(committed);
                }
                done = true;
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        })
    {
    }
    ~Writer() { thread.join(); }

    std::atomic<bool> entered{false};
    std::atomic<bool> committed{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

} // namespace

TEST_F(StoreWriteGateTest, TheWorkerWaitsUntilTheStoresReadEndsAndWritesInsideItSucceed)
{
    // A caller reads rows and writes while it still reads, across the worker's attempt.
    SqliteStore::Query reading = store->exec(QStringLiteral("SELECT key FROM settings ORDER BY key"));
    ASSERT_TRUE(reading.next());
    Writer writer(*gate);
    ASSERT_TRUE(waitFor([&] { return gate->isWriterWaiting(); }));
    EXPECT_NO_THROW(store->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('store', 's')")));
    EXPECT_NO_THROW(inSavepoint(*store, QStringLiteral("GateTest"),
        [&] { store->exec(QStringLiteral("UPDATE settings SET value = 'x' WHERE key = 'a'")); }));
    EXPECT_FALSE(writer.done);
    ASSERT_TRUE(reading.next());
    reading.finish();

    // The next turn of the event loop finds the store's connection idle and lets the worker in.
    ASSERT_TRUE(waitFor([&] { return writer.done.load(); }));
    EXPECT_TRUE(writer.committed);
    EXPECT_EQ(settings(QStringLiteral("worker")), 1);
    EXPECT_EQ(settings(QStringLiteral("store")), 1);
}

TEST_F(StoreWriteGateTest, AClosedGateSendsTheWaitingWorkerAway)
{
    SqliteStore::Query reading = store->exec(QStringLiteral("SELECT key FROM settings"));
    ASSERT_TRUE(reading.next());
    {
        Writer writer(*gate);
        ASSERT_TRUE(waitFor([&] { return gate->isWriterWaiting(); }));
        gate->close();
        ASSERT_TRUE(waitFor([&] { return writer.done.load(); }));
        EXPECT_FALSE(writer.entered);
    }
    reading.finish();
    EXPECT_EQ(settings(QStringLiteral("worker")), 0);
}

TEST_F(StoreWriteGateTest, OneWorkerPerStoreAndNoneForAMemoryStore)
{
    EXPECT_FALSE(StoreWriteGate::open(store->getConnection()));
    JyxReference<SqliteStore> const scratch = SqliteStore::getStore(true);
    EXPECT_FALSE(StoreWriteGate::open(scratch->getConnection()));
    // The store's own closing leaves a worker's connection to its thread.
    EXPECT_TRUE(StoreWriteGate::isWriterConnection(StoreWriteGate::newWriterConnectionName()));
}

TEST_F(StoreWriteGateTest, TheWorkerWritesIntoTheStoresFileAfterTheCurrentFolderChanged)
{
    // A user's store is opened by a bare name in the data folder; the current folder may have
    // changed by the time the worker opens its connection.
    QString const before = QDir::currentPath();
    auto const back = qScopeGuard([&before] { QDir::setCurrent(before); });
    QDir const top(folder.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("data")) && top.mkpath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QDir::setCurrent(top.filePath(QStringLiteral("data"))));
    JyxReference<SqliteStore> const named = SqliteStore::getStore(QStringLiteral("user.jyxdb"), nullptr, true);
    ASSERT_TRUE(QDir::setCurrent(top.filePath(QStringLiteral("elsewhere"))));
    {
        std::shared_ptr<StoreWriteGate> const namedGate = StoreWriteGate::open(named->getConnection());
        ASSERT_TRUE(namedGate);
        Writer writer(*namedGate);
        ASSERT_TRUE(waitFor([&] { return writer.done.load(); }));
        EXPECT_TRUE(writer.committed);
    }
    SqliteStore::Query query = named->exec(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'worker'"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 1);
    query.finish();
    EXPECT_FALSE(QFileInfo::exists(top.filePath(QStringLiteral("elsewhere/user.jyxdb"))));
    named->close();
}
