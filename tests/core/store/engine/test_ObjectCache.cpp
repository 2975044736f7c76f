// Row objects of the store: one live object per (type, id), the recently-used cache that keeps
// the last 512 alive, monitoring registrations that outlive the watched object, and the object
// factories.

#include "model/foundation/Exception.h"
#include "store/engine/internal/InsertOnlyCache.h"
#include "store/engine/SqliteStore.h"
#include "store/engine/SqliteStoreCaching.h"
#include "TestSupport.h"
#include "support_StoreFixture.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

using pellwick::test::MessageCatcher;

namespace {

// A store that, like the full store, is observable.
class ObservableStore : public SqliteStore, public virtual JyxMonitorableObject
{
public:
    explicit ObservableStore(QSqlDatabase const& connection)
        : SqliteStore(connection)
    {
    }
};

struct Counter : SimpleChangeMonitor
{
    int count = 0;
    void objectChanged(JyxReference<JyxMonitorableObject> const&) override { ++count; }
    using SimpleChangeMonitor::objectChanged;
};

// What the tests watch of the row objects.
struct RowLog
{
    int built = 0;
    QList<int> destroyed;
    // Runs in a row's destructor before the row leaves the identity map.
    std::function<void(int id)> onDestroy;
};
RowLog s_log;

// A row object of the run table as the row classes build them.
template <Store::ObjectType TYPE> class TestRow : public virtual JyxMonitorableObject, public SqliteStore::Caching
{
public:
    static constexpr Store::ObjectType s_objectType = TYPE;

    TestRow(JyxReference<SqliteStore> const& store, int id)
        : Caching(store)
        , m_id(id)
    {
        ++s_log.built;
    }
    ~TestRow() override
    {
        if (s_log.onDestroy)
            s_log.onDestroy(m_id);
        getStore().forgetObject(s_objectType, m_id, this);
        s_log.destroyed.append(m_id);
    }

    int getId() const { return m_id; }
    void monitoredObjectChanged(JyxReference<JyxMonitorableObject> const&) override { ++changes; }

    static JyxReference<TestRow> createObject(JyxReference<SqliteStore> const& store)
    {
        SqliteStore::Query query = store->exec(
            QStringLiteral("INSERT INTO runs DEFAULT VALUES"), QStringLiteral("Could not create run object."));
        return JyxReference<TestRow>(new TestRow(store, query.lastInsertId().toInt()));
    }

    int changes = 0;

private:
    int const m_id;
};

using RunRow = TestRow<Store::RUN>;
using LapRow = TestRow<Store::LAP>;

class ObjectCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_log = RowLog();
        QSqlDatabase db = pellwick::test::openConnection(SqliteStore::MEMORY_STORE_FILENAME);
        pellwick::test::runSql(db, QStringLiteral("CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT)"));
        store = JyxReference<ObservableStore>(new ObservableStore(db));
    }
    void TearDown() override
    {
        // Breaks the store <-> cached objects cycle, as closing the store does.
        if (store)
            store->close();
        s_log.onDestroy = nullptr;
    }

    InsertOnlyCache<JyxReference<JyxObject>> const& recent() const { return store->getObjectCache().getRecentlyUsed(); }

    JyxReference<ObservableStore> store;
};

} // namespace

TEST_F(ObjectCacheTest, SameObjectForTheSameIdWithoutTouchingTheDatabase)
{
    // A store on a database without tables: getting an object runs no SQL.
    JyxReference<ObservableStore> empty(
        new ObservableStore(pellwick::test::openConnection(SqliteStore::MEMORY_STORE_FILENAME)));
    JyxReference<RunRow> const first = empty->getObject<RunRow>(5);
    JyxReference<RunRow> const second = empty->getObject<RunRow>(5);
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first->getId(), 5);
    EXPECT_EQ(s_log.built, 1);
    EXPECT_EQ(empty->getObjectCache().getRecentlyUsed().getMisses(), 1u);
    EXPECT_EQ(empty->getObjectCache().getRecentlyUsed().getHits(), 1u);
    // The same id of another type is another object.
    EXPECT_NE(static_cast<JyxObject*>(empty->getObject<LapRow>(5).data()), static_cast<JyxObject*>(first.data()));
    empty->close();
}

TEST_F(ObjectCacheTest, KeepsThe512MostRecentlyUsedObjects)
{
    for (int id = 0; id < 512; ++id)
        store->getObject<RunRow>(id);
    EXPECT_TRUE(s_log.destroyed.isEmpty());
    store->getObject<RunRow>(512);
    EXPECT_EQ(s_log.destroyed, QList<int>{0});
    EXPECT_EQ(recent().size(), 512);
    EXPECT_EQ(store->getObjectCache().countEntries(Store::RUN), 512);

    // Fetching id 0 again builds a new object; it evicts id 1.
    store->getObject<RunRow>(0);
    EXPECT_EQ(s_log.built, 514);
    EXPECT_EQ(s_log.destroyed, (QList<int>{0, 1}));

    // A hit moves id 2 to the front, so the next eviction takes id 3.
    store->getObject<RunRow>(2);
    EXPECT_EQ(recent().front(), JyxReference<JyxObject>(store->getObject<RunRow>(2)));
    store->getObject<RunRow>(1000);
    EXPECT_EQ(s_log.destroyed, (QList<int>{0, 1, 3}));
}

TEST_F(ObjectCacheTest, HeldObjectsOutliveEviction)
{
    JyxReference<RunRow> const held = store->getObject<RunRow>(0);
    for (int id = 1; id <= 600; ++id)
        store->getObject<RunRow>(id);
    EXPECT_FALSE(s_log.destroyed.contains(0));
    EXPECT_EQ(store->getObject<RunRow>(0).data(), held.data());
}

TEST_F(ObjectCacheTest, AfterCloseNothingIsCached)
{
    JyxReference<RunRow> held = store->getObject<RunRow>(1);
    store->getObject<RunRow>(2);
    store->close();
    EXPECT_EQ(recent().size(), 0);
    EXPECT_EQ(s_log.destroyed, QList<int>{2});

    // Objects still work through the identity map but live only while held.
    EXPECT_EQ(store->getObject<RunRow>(1).data(), held.data());
    store->getObject<RunRow>(3);
    EXPECT_EQ(s_log.destroyed, (QList<int>{2, 3}));
    held.clear();
    EXPECT_EQ(s_log.destroyed, (QList<int>{2, 3, 1}));
    EXPECT_EQ(recent().size(), 0);
    EXPECT_EQ(store->getObjectCache().countEntries(Store::RUN), 0);
}

TEST_F(ObjectCacheTest, ObjectsKeepTheirStoreAlive)
{
    JyxReference<RunRow> row = store->getObject<RunRow>(1);
    SqliteStore* const raw = store.data();
    store.clear();
    // The row and the cache keep each other and the store alive until the store is closed.
    EXPECT_EQ(&row->getStore(), raw);
    row->getStore().close();
    EXPECT_TRUE(s_log.destroyed.isEmpty());
    // The last row lets the store go (the address sanitizer reports a leak otherwise).
    row.clear();
    EXPECT_EQ(s_log.destroyed, QList<int>{1});
}

TEST_F(ObjectCacheTest, RegisteredMonitorsAttachWhenTheObjectIsBuilt)
{
    JyxReference<LapRow> const watcher = store->getObject<LapRow>(1);
    store->startMonitoring(watcher.data(), Store::RUN, 7);
    EXPECT_EQ(s_log.built, 1);

    JyxReference<RunRow> run = store->getObject<RunRow>(7);
    run->callMonitors(QVariant(3));
    EXPECT_EQ(watcher->changes, 1);

    // The registration outlives the object: a rebuilt object is watched again.
    run.clear();
    store->clearCache();
    EXPECT_EQ(s_log.destroyed, QList<int>{7});
    run = store->getObject<RunRow>(7);
    run->callMonitors(QVariant(4));
    EXPECT_EQ(watcher->changes, 2);

    // A live object is attached at once.
    JyxReference<RunRow> const other = store->getObject<RunRow>(8);
    store->startMonitoring(watcher.data(), Store::RUN, 8);
    other->callMonitors(QVariant());
    EXPECT_EQ(watcher->changes, 3);

    store->stopMonitoring(watcher.data(), Store::RUN, QList<int>{7, 8});
    run->callMonitors(QVariant());
    other->callMonitors(QVariant());
    EXPECT_EQ(watcher->changes, 3);
    EXPECT_EQ(store->getObjectCache().countRegistrations(), 0);
}

TEST_F(ObjectCacheTest, StoppingAnUnknownRegistrationChangesNothing)
{
    JyxReference<LapRow> const watcher = store->getObject<LapRow>(1);
    JyxReference<RunRow> const run = store->getObject<RunRow>(7);
    store->startMonitoring(watcher.data(), Store::RUN, 7);
    store->stopMonitoring(watcher.data(), Store::RUN, 8);
    store->stopMonitoring(watcher.data(), Store::LAP, 7);
    EXPECT_EQ(store->getObjectCache().getRegistrations(watcher.data()),
        QList<ObjectCache::Key>{ObjectCache::Key(Store::RUN, 7)});
    EXPECT_EQ(store->getObjectCache().getMonitors(Store::RUN, 7), QList<ChangeMonitor*>{watcher.data()});
    run->callMonitors(QVariant());
    EXPECT_EQ(watcher->changes, 1);
}

TEST_F(ObjectCacheTest, DestroyedWatchersLeaveNoRegistrations)
{
    JyxReference<RunRow> const run = store->getObject<RunRow>(7);
    {
        JyxReference<LapRow> watcher = store->getObject<LapRow>(1);
        store->startMonitoring(watcher.data(), Store::RUN, 7);
        store->startMonitoring(watcher.data(), Store::RUN, 9);
        EXPECT_EQ(store->getObjectCache().countRegistrations(), 2);
    }
    store->clearCache();
    EXPECT_EQ(store->getObjectCache().countRegistrations(), 0);
    EXPECT_TRUE(run->getMonitors().isEmpty());
    run->callMonitors(QVariant());
}

TEST_F(ObjectCacheTest, EvictedDestructorsMayUseTheCache)
{
    // The destructor of an evicted object asks the store for another object, which inserts into
    // the recently-used cache (and so evicts the next one): it must neither deadlock nor disturb
    // the running insert.
    s_log.onDestroy = [this](int id) {
        if (id == 0)
            store->getObject<LapRow>(99);
    };
    for (int id = 0; id <= 512; ++id)
        store->getObject<RunRow>(id);
    EXPECT_EQ(s_log.destroyed, (QList<int>{1, 0}));
    EXPECT_EQ(recent().size(), 512);
    EXPECT_TRUE(recent().contains(JyxReference<JyxObject>(store->getObject<LapRow>(99))));
}

TEST_F(ObjectCacheTest, NeverHandsOutAnObjectBeingDestroyed)
{
    store->close();
    JyxReference<RunRow> rebuilt;
    RunRow* dying = nullptr;
    s_log.onDestroy = [&](int id) {
        if (id == 4 && rebuilt.isNull())
            rebuilt = store->getObject<RunRow>(4);
    };
    {
        JyxReference<RunRow> const first = store->getObject<RunRow>(4);
        dying = first.data();
    }
    ASSERT_FALSE(rebuilt.isNull());
    EXPECT_NE(rebuilt.data(), dying);
    EXPECT_EQ(s_log.built, 2);
    // The dying object left the map without taking the new object's entry with it.
    EXPECT_EQ(store->getObject<RunRow>(4).data(), rebuilt.data());
    EXPECT_EQ(store->getObjectCache().countEntries(Store::RUN), 1);
    s_log.onDestroy = nullptr;
}

TEST_F(ObjectCacheTest, FactoriesEnterNewRowsAndTellTheStoresObservers)
{
    Counter observer;
    store->addMonitor(&observer);

    JyxReference<RunRow> const made = store->newObject<RunRow>();
    EXPECT_EQ(made->getId(), 1);
    EXPECT_EQ(observer.count, 1);
    EXPECT_EQ(store->getObject<RunRow>(1).data(), made.data());
    EXPECT_TRUE(recent().contains(JyxReference<JyxObject>(made)));

    // A factory of a row with a parent may leave the observers alone.
    JyxReference<LapRow> const lap = store->enterNewObject(JyxReference<LapRow>(new LapRow(store, 3)), false);
    EXPECT_EQ(observer.count, 1);
    EXPECT_EQ(store->getObject<LapRow>(3).data(), lap.data());

    // A failing INSERT enters nothing and tells nobody.
    pellwick::test::runSql(const_cast<QSqlDatabase&>(store->getConnection()), QStringLiteral("DROP TABLE runs"));
    {
        MessageCatcher catcher;
        pellwick::test::expectThrows<StoreException>([&] { store->newObject<RunRow>(); });
        EXPECT_FALSE(catcher.problems().isEmpty());
    }
    EXPECT_EQ(observer.count, 1);
    EXPECT_EQ(store->getObjectCache().countEntries(Store::RUN), 1);
    store->removeMonitor(&observer);
}

TEST(InsertOnlyCacheTest, StatisticsLineAtTheTenThousandthInsert)
{
    struct Plain : JyxObject
    {
    };
    InsertOnlyCache<JyxReference<JyxObject>> cache(4);
    JyxReference<JyxObject> const a(new Plain);
    MessageCatcher catcher;
    cache.insert(JyxReference<JyxObject>(new Plain));
    for (int i = 1; i < 9999; ++i)
        cache.insert(a);
    EXPECT_TRUE(catcher.texts(QtInfoMsg).isEmpty());
    cache.insert(a);
    QStringList const lines = catcher.texts(QtInfoMsg);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^IOC 0x[0-9a-f]+ Hits: 9998 \\(99\\.98%\\)$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    cache.insert(a);
    EXPECT_EQ(catcher.texts(QtInfoMsg).size(), 1);
    EXPECT_EQ(cache.getHits() + cache.getMisses(), 10001u);
}
