// The vehicle row's named setups (all-or-nothing replacement, replacing one by name, lookups)
// and its numbered unique names.

#include "model/foundation/ChangeMonitor.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteVehicle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

using ItemMap = QMap<QString, QString>;
using NamedSetups = QMap<QString, ItemMap>;

// Keeps the integer form of every change value in arrival order, so one list comparison checks how
// many notifications came, which ones and in what order. An empty value would be recorded as 0.
struct VehicleRecorder : ChangeMonitor
{
    QList<int> values;
    void objectChanged(JyxReference<JyxMonitorableObject> const&, QVariant const& value) override
    {
        values.append(value.toInt());
    }
};

class SqliteVehicleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = SqliteStore::getStore(true);
        vehicle = JyxReference<SqliteVehicle>(store->newVehicle());
        vehicle->addMonitor(&recorder);
    }
    void TearDown() override
    {
        // The vehicle was given the bare address of a fixture member, so the recorder is detached
        // while the vehicle reference is still set. The reference is then dropped before its store
        // closes.
        vehicle->removeMonitor(&recorder);
        vehicle.clear();
        store->close();
        store.clear();
    }
    // Counts the setups of all vehicles together, straight from the table, so a leftover row shows
    // even if the getters would hide it. A query without a result row gives -1, which no real
    // count can equal.
    int setupRows()
    {
        SqliteStore::Query query = store->exec(QStringLiteral("SELECT COUNT(*) FROM setups"));
        return query.next() ? query.value(0).toInt() : -1;
    }

    JyxReference<SqliteStore> store;
    JyxReference<SqliteVehicle> vehicle;
    VehicleRecorder recorder;
    ItemMap const wet{{QStringLiteral("tyres"), QStringLiteral("wet")}, {QStringLiteral("pressure"), QStringLiteral("0.9")}};
    ItemMap const dry{{QStringLiteral("tyres"), QStringLiteral("slick")}};
};

TEST_F(SqliteVehicleTest, SetSetupsLeavesExactlyTheGivenOnes)
{
    // A second vehicle with its own setup shows that replacing or emptying the first one's setups
    // stays limited to that vehicle.
    JyxReference<Vehicle> const other = store->newVehicle();
    other->addSetup(QStringLiteral("theirs"), dry);

    vehicle->addSetup(QStringLiteral("old"), dry);
    // addSetup notifies too, so its values must go before the replacement is measured.
    recorder.values.clear();
    vehicle->setSetups(NamedSetups{{QStringLiteral("rain"), wet}, {QStringLiteral("sun"), dry}});
    EXPECT_EQ(vehicle->getSetups(), (NamedSetups{{QStringLiteral("rain"), wet}, {QStringLiteral("sun"), dry}}));
    // Two setups go in and one goes out, yet there is a single 1, 9 pair for the whole
    // replacement, not one per setup.
    EXPECT_EQ(recorder.values, (QList<int>{1, 9}));
    EXPECT_TRUE(vehicle->hasSetup(QStringLiteral("rain")));
    EXPECT_FALSE(vehicle->hasSetup(QStringLiteral("old")));

    // An empty map deletes every setup of this vehicle, and still notifies.
    recorder.values.clear();
    vehicle->setSetups({});
    EXPECT_TRUE(vehicle->getSetups().isEmpty());
    EXPECT_EQ(recorder.values, (QList<int>{1, 9}));
    EXPECT_EQ(other->getSetups().size(), 1);
}

TEST_F(SqliteVehicleTest, FailingInsertKeepsTheOldSetups)
{
    vehicle->setSetups(NamedSetups{{QStringLiteral("rain"), wet}});
    // A known old time stamp makes any touch by the failed call visible below.
    store->exec(QStringLiteral("UPDATE vehicles SET updatedOn = 1000"));
    // Only the name 'bad' is refused. QMap iterates in key order, so "a good one" comes before it,
    // and an insert loop in that order fails with one new row already written.
    store->exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON setups WHEN NEW.name = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    recorder.values.clear();
    {
        MessageCatcher catcher;
        EXPECT_THROW(vehicle->setSetups(NamedSetups{{QStringLiteral("a good one"), dry}, {QStringLiteral("bad"), dry}}),
            StoreException);
    }
    EXPECT_EQ(vehicle->getSetups(), (NamedSetups{{QStringLiteral("rain"), wet}}));
    EXPECT_TRUE(recorder.values.isEmpty());
    EXPECT_EQ(vehicle->getUpdatedOn().toMSecsSinceEpoch(), 1000);
}

TEST_F(SqliteVehicleTest, AddSetupReplacesOnlyTheSameName)
{
    vehicle->setSetups(NamedSetups{{QStringLiteral("rain"), wet}, {QStringLiteral("sun"), dry}});
    recorder.values.clear();
    vehicle->addSetup(QStringLiteral("rain"), dry);
    EXPECT_EQ(vehicle->getSetups(), (NamedSetups{{QStringLiteral("rain"), dry}, {QStringLiteral("sun"), dry}}));
    // Replacing "rain" keeps two rows; adding a second "rain" row would make three.
    EXPECT_EQ(setupRows(), 2);
    EXPECT_EQ(recorder.values, (QList<int>{1, 9}));

    EXPECT_EQ(vehicle->getSetup(QStringLiteral("sun")), dry);
    // An unknown name gives an empty map rather than an error, so hasSetup is what tells a missing
    // setup from one without items.
    EXPECT_TRUE(vehicle->getSetup(QStringLiteral("snow")).isEmpty());
    EXPECT_FALSE(vehicle->hasSetup(QStringLiteral("snow")));
}

TEST_F(SqliteVehicleTest, FindUniqueNameCountsEveryRowRemovedOnesToo)
{
    QString const pattern = QStringLiteral("Kart %1");
    EXPECT_EQ(vehicle->findUniqueName(QStringLiteral("Kart"), pattern), QStringLiteral("Kart"));
    JyxReference<Vehicle> const removed = store->newVehicle();
    removed->setName(QStringLiteral("KART")); // case does not matter
    removed->remove();                        // nor does removal
    // The bare name is taken, so the pattern is filled in starting from 2; once "Kart 2" is taken
    // as well, the next result is "Kart 3".
    EXPECT_EQ(vehicle->findUniqueName(QStringLiteral("Kart"), pattern), QStringLiteral("Kart 2"));
    vehicle->setName(QStringLiteral("Kart 2"));
    EXPECT_EQ(vehicle->findUniqueName(QStringLiteral("Kart"), pattern), QStringLiteral("Kart 3"));

    // A name of quotes and pattern characters is matched as itself.
    EXPECT_EQ(vehicle->findUniqueName(QStringLiteral("O'Kart %1"), QStringLiteral("O'Kart %1 #%1")),
        QStringLiteral("O'Kart %1"));
}

} // namespace
