/*
 * Checks the driver and vehicle list models against a MemoryStore that the fixture makes the
 * shared state's store. The tests change entities directly and through the models, and look at the
 * opposite side after each step. An entity made outside a model reaches it once callMonitors() has
 * run. A QAbstractItemModelTester reports broken row announcements as warnings, which the
 * fixture's message catcher turns into test failures.
 */
#include "windows/browser/AddUnknownProxyModel.h"
#include "windows/models/DriverModel.h"
#include "windows/models/SimpleVehicleModel.h"

#include "state/GlobalState.h"

#include "model/entities/Driver.h"
#include "model/entities/Vehicle.h"
#include "model/storage/MemoryStore.h"

#include "support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

class LibraryModelsTest : public ::testing::Test
{
protected:
    void SetUp() override { GlobalState::instance()->setStore(store); }
    void TearDown() override { GlobalState::instance()->closeStore(); }

    JyxReference<MemoryStore> store{new MemoryStore};
    // Destroyed after TearDown(), so a warning given while the store closes still fails the test.
    pellwick::test::OffscreenMessages messages;
};

} // namespace

TEST_F(LibraryModelsTest, DriverModelFollowsTheStoreAndItsDrivers)
{
    DriverRef const ann = store->newDriver();
    ann->setName(QStringLiteral("Ann"));
    ann->setIcon(QStringLiteral("People/nobody"));
    DriverModel model(store, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(model.rowCount(), 1);
    QModelIndex const row = model.index(0);
    EXPECT_EQ(row.data().toString(), QStringLiteral("Ann"));
    EXPECT_EQ(row.data(DriverModel::DriverRole).value<DriverRef>(), ann);
    EXPECT_EQ(row.data(DriverModel::IconNameRole).toString(), QStringLiteral("People/nobody"));
    // With one row, index(5) is invalid; the model answers it with the text of its unknown entry.
    EXPECT_EQ(model.data(model.index(5), Qt::DisplayRole).toString(), QStringLiteral("Unknown"));

    EXPECT_TRUE(model.setData(row, QStringLiteral("Anna"), Qt::EditRole));
    EXPECT_EQ(ann->getName(), QStringLiteral("Anna"));
    EXPECT_FALSE(model.setData(row, 1, Qt::ToolTipRole));

    // A driver made elsewhere is appended; one made through the model appears once.
    DriverRef const bob = store->newDriver();
    store->callMonitors(QVariant()); // the store's announcement of a new entity
    EXPECT_EQ(model.rowOf(bob), 1);
    EXPECT_TRUE(model.insertRows(0, 1));
    // Ann, Bob and the inserted driver: a driver entered both by the insertion and by an
    // announcement would make 4.
    EXPECT_EQ(model.rowCount(), 3);

    // The spy starts after the insertions, so it counts the signals of Bob's renaming alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    bob->setName(QStringLiteral("Bob"));
    EXPECT_GE(changed.count(), 1);
    // Removing a row removes the driver itself, not just its entry in the list.
    EXPECT_TRUE(model.removeRows(model.rowOf(ann), 1));
    EXPECT_TRUE(ann->isRemoved());
    EXPECT_EQ(model.rowOf(ann), -1);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(LibraryModelsTest, VehicleModelUnderAnUnknownRowStandsForNone)
{
    VehicleRef const kart = store->newVehicle();
    kart->setName(QStringLiteral("Kart 7"));
    SimpleVehicleModel model(store, nullptr);
    AddUnknownProxyModel withUnknown(&model);
    QAbstractItemModelTester tester(&withUnknown, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(withUnknown.rowCount(), 2);
    EXPECT_EQ(withUnknown.index(0, 0).data(SimpleVehicleModel::VehicleRole).value<VehicleRef>(), kart);
    // One vehicle fills row 0, so the proxy's extra row is row 1. It has no vehicle to give, hence
    // the null reference below.
    QModelIndex const unknown = withUnknown.index(1, 0);
    EXPECT_EQ(unknown.data().toString(), QStringLiteral("Unknown"));
    EXPECT_TRUE(unknown.data(AddUnknownProxyModel::UnknownRole).toBool());
    EXPECT_FALSE(unknown.data(SimpleVehicleModel::VehicleRole).value<VehicleRef>());

    // The extra row stays last while vehicles come and go.
    VehicleRef const car = store->newVehicle();
    store->callMonitors(QVariant());
    EXPECT_EQ(withUnknown.rowCount(), 3);
    EXPECT_TRUE(withUnknown.index(2, 0).data(AddUnknownProxyModel::UnknownRole).toBool());
    // The removal goes through the source model; the proxy has to pass it on, leaving the car and
    // the unknown row.
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_TRUE(kart->isRemoved());
    EXPECT_EQ(withUnknown.rowCount(), 2);
    EXPECT_EQ(withUnknown.index(0, 0).data(SimpleVehicleModel::VehicleRole).value<VehicleRef>(), car);
}
