// A store and its rows belong to the store's thread. Importers run on workers and drop handles
// there: the last handle of a row or of the store dropped on a worker must leave the destructor,
// which touches the store's connection and caches, to the store's thread.

#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A channel row that records where it was destroyed.
class ProbeChannel : public SqliteChannel
{
public:
    ProbeChannel(JyxReference<SqliteStore> const& store, int id, QThread** destroyedOn, int* destructions)
        : SqliteChannel(store, id)
        , m_destroyedOn(destroyedOn)
        , m_destructions(destructions)
    {
    }
    ~ProbeChannel() override
    {
        *m_destroyedOn = QThread::currentThread();
        ++*m_destructions;
    }

private:
    QThread** m_destroyedOn;
    int* m_destructions;
};

template <class T> void dropOnWorker(JyxReference<T>& handle)
{
    std::thread([held = std::move(handle)]() mutable { held.clear(); }).join();
}

} // namespace

TEST(StoreThreads, ARowsLastHandleDroppedOnAWorkerIsReleasedOnTheStoresThread)
{
    JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
    int const id = store->newChannel()->getId();
    QThread* destroyedOn = nullptr;
    int destructions = 0;
    JyxReference<SqliteChannel> row(new ProbeChannel(store, id, &destroyedOn, &destructions));
    row->setDisplayName(QStringLiteral("Oil Temp"));
    int const storeHandles = store->getReferenceCount();

    dropOnWorker(row);
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(store->getReferenceCount(), storeHandles) << "the row let its store go on the worker";

    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(destroyedOn, QThread::currentThread());
    EXPECT_EQ(store->getReferenceCount(), storeHandles - 1);
    // The row's writes are in the file, whichever thread let it go.
    EXPECT_EQ(store->getChannelById(id)->getDisplayName(), QStringLiteral("Oil Temp"));
}

TEST(StoreThreads, RowCopiesDroppedOnManyWorkersDestroyTheRowOnceOnTheStoresThread)
{
    JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
    int const id = store->newChannel()->getId();
    QThread* destroyedOn = nullptr;
    int destructions = 0;
    JyxReference<SqliteChannel> row(new ProbeChannel(store, id, &destroyedOn, &destructions));
    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i) {
        workers.emplace_back([copy = row]() mutable {
            for (int k = 0; k < 1000; ++k)
                JyxReference<Channel> const another(copy);
            copy.clear();
        });
    }
    row.clear();
    for (std::thread& worker : workers)
        worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(destroyedOn, QThread::currentThread());
}

TEST(StoreThreads, TheStoresLastHandleDroppedOnAWorkerClosesItOnItsThread)
{
    JyxReference<SqliteStore> store = SqliteStore::getStore(true);
    QString const connection = store->getConnection().connectionName();
    ASSERT_TRUE(QSqlDatabase::contains(connection));
    dropOnWorker(store);
    EXPECT_TRUE(QSqlDatabase::contains(connection));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(QSqlDatabase::contains(connection));
}
