/*
 * Drives ChannelModel the way a view would, through roles, flags and row changes, and checks what
 * reaches the channels and which signals come back. The fixture installs a counting store as the
 * global store before each test and closes it afterwards; the channels under test come from that
 * store. A model is built either on a fixed channel list, with an optional set of disabled
 * channels, or on a store, where it picks up new channels when the store's monitors are called.
 */
#include "windows/models/ChannelModel.h"

#include "state/GlobalState.h"

#include "store/codecs/SqliteBlobCodecs.h"

#include "model/storage/MemoryStore.h"
#include "model/values/Units.h"

#include "support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <cmath>

namespace {

// A store that counts how often the unit scheme is asked for.
class CountingStore : public MemoryStore
{
public:
    // Nothing resets this count, so a test saves it before a step and compares it afterwards.
    int asked = 0;
    UnitScheme getCurrentUnitScheme() override
    {
        ++asked;
        return UNIT_SCHEME_METRIC;
    }
};

// A store that makes no channels.
class BarrenStore : public MemoryStore
{
public:
    // The null reference makes channel creation fail, which gives the insertion test its failure
    // path.
    JyxReference<Channel> newChannel() override { return {}; }
};

class ChannelModelTest : public ::testing::Test
{
protected:
    // The short name is the first three characters, so "Speed" gives "Spe", while a shorter name
    // such as "A" is kept whole.
    ChannelRef makeChannel(QString const& name, Channel::Type type = Channel::TYPE_SPEED)
    {
        ChannelRef const channel = store->newChannel();
        channel->setType(type);
        channel->setDisplayName(name);
        channel->setShortDisplayName(name.left(3));
        return channel;
    }

    void SetUp() override { GlobalState::instance()->setStore(store); }
    // The global state outlives a single test, so the store is closed here to keep it from
    // reaching the next one.
    void TearDown() override { GlobalState::instance()->closeStore(); }

    JyxReference<CountingStore> store{new CountingStore};
    pellwick::test::OffscreenMessages messages;
};

} // namespace

TEST_F(ChannelModelTest, ReadsAndWritesTheChannelThroughItsRoles)
{
    ChannelRef const channel = makeChannel(QStringLiteral("Speed"));
    ChannelModel model(ChannelList{channel}, {}, nullptr);
    QModelIndex const row = model.index(0);

    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QStringLiteral("Speed"));
    EXPECT_EQ(row.data(ChannelModel::ChannelRole).value<ChannelRef>(), channel);
    EXPECT_EQ(row.data(ChannelModel::ShortNameRole).toString(), QStringLiteral("Spe"));

    // Empty names change nothing but report success.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(ChannelModel::ShortNameRole)})
        EXPECT_TRUE(model.setData(row, QString(), role));
    EXPECT_EQ(channel->getDisplayName(), QStringLiteral("Speed"));
    EXPECT_EQ(channel->getShortDisplayName(), QStringLiteral("Spe"));

    EXPECT_TRUE(model.setData(row, QStringLiteral("Velocity"), Qt::EditRole));
    EXPECT_EQ(channel->getDisplayName(), QStringLiteral("Velocity"));
    EXPECT_TRUE(model.setData(row, QColor(Qt::magenta), ChannelModel::ColorRole));
    EXPECT_EQ(row.data(ChannelModel::ColorRole).value<QColor>(), QColor(Qt::magenta));
    EXPECT_TRUE(model.setData(row, 250.0, ChannelModel::SmoothingRole));
    EXPECT_EQ(row.data(ChannelModel::SmoothingRole).toDouble(), 250.0);

    // Bounds travel through the role in their encoded form, so reading them from the channel
    // checks the decoding too.
    EXPECT_TRUE(model.setData(row, SqliteBlobCodecs::formatPairOfDoubles({0.0, 1.0}), ChannelModel::DisplayBoundsRole));
    EXPECT_EQ(channel->getDisplayBounds(), qMakePair(0.0, 1.0));
    double const nan = std::nan("");
    model.setData(row, SqliteBlobCodecs::formatPairOfDoubles({nan, nan}), ChannelModel::DisplayBoundsRole);
    // NaN is unequal even to itself, so a comparison with an expected pair would fail here.
    EXPECT_TRUE(std::isnan(channel->getDisplayBounds().first));

    // No display unit reads 0; a written unit reads back as its number.
    channel->setDisplayUnit(nullptr);
    EXPECT_EQ(row.data(ChannelModel::DisplayUnitRole).toInt(), 0);
    // Takes the channel's own unit when it has one and unit number 1 otherwise, so the checks
    // below hold for whichever unit this turns out to be.
    Unit const* const kmh = Unit::getSpecificUnit(Unit::Specific(channel->getUnit() ? channel->getUnit()->specific : 1));
    ASSERT_NE(kmh, nullptr);
    // Saved before the plain unit is written: that write must leave the count alone, and the
    // display unit write after it must raise it.
    int const asked = store->asked;
    EXPECT_TRUE(model.setData(row, int(kmh->specific), ChannelModel::UnitRole));
    EXPECT_EQ(store->asked, asked);
    EXPECT_TRUE(model.setData(row, int(kmh->specific), ChannelModel::DisplayUnitRole));
    EXPECT_EQ(channel->getDisplayUnit(), kmh);
    EXPECT_EQ(row.data(ChannelModel::DisplayUnitRole).toInt(), int(kmh->specific));
    // Each display unit write reads the unit scheme again.
    EXPECT_GT(store->asked, asked);
    // Saved after the read above, so only the repeated write can raise the count, even though the
    // unit stays the same.
    int const again = store->asked;
    model.setData(row, int(kmh->specific), ChannelModel::DisplayUnitRole);
    EXPECT_GT(store->asked, again);

    // A channel without a Dramo mapping reports the "no channel" id.
    EXPECT_EQ(row.data(ChannelModel::DramoChannelIdRole).toInt(), 136);

    EXPECT_FALSE(model.setData(row, QVariant::fromValue(channel), ChannelModel::ChannelRole));
    EXPECT_FALSE(model.setData(row, 1, Qt::ToolTipRole));
    EXPECT_FALSE(model.data(row, Qt::ToolTipRole).isValid());
    // The model has one row, so row 3 is out of range and the write must be refused.
    EXPECT_FALSE(model.setData(model.index(3), QStringLiteral("x")));
}

TEST_F(ChannelModelTest, DisabledChannelsAreListedButOnlySelectable)
{
    ChannelRef const a = makeChannel(QStringLiteral("A"));
    ChannelRef const b = makeChannel(QStringLiteral("B"));
    ChannelModel model(ChannelList{a, b}, ChannelSet{b}, nullptr);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.flags(model.index(0)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // Channel B is in the disabled set: it keeps its row but loses the editable and enabled flags.
    EXPECT_EQ(model.flags(model.index(1)), Qt::ItemIsSelectable);
}

TEST_F(ChannelModelTest, FollowsTheChannelsItLists)
{
    ChannelRef const a = makeChannel(QStringLiteral("A"));
    ChannelRef const b = makeChannel(QStringLiteral("B"));
    ChannelModel model(ChannelList{a, b}, {}, nullptr);
    // In warning mode the tester logs a broken model rule instead of failing the test itself.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The colour is set on the channel, not through the model, so the signal shows that the model
    // listens to its channels; B is in row 1.
    b->setColor(Qt::cyan);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);

    EXPECT_TRUE(model.removeRows(0, 1));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(ChannelModel::ChannelRole).value<ChannelRef>(), b);
    // Removing zero rows counts as success.
    EXPECT_TRUE(model.removeRows(0, 0));
}

TEST_F(ChannelModelTest, AStoreWideModelAppendsNewChannelsOnce)
{
    ChannelModel model(StoreRef(store), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 0);
    ChannelRef const a = makeChannel(QStringLiteral("A"));
    // The new channel gets its row by this call; the second call below finds it already listed and
    // must not add it again.
    store->callMonitors(QVariant());
    ASSERT_EQ(model.rowCount(), 1);
    store->callMonitors(QVariant());
    EXPECT_EQ(model.rowCount(), 1);

    // This store does not announce new channels: the model announces their rows itself.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    EXPECT_TRUE(model.insertRows(1, 2));
    EXPECT_EQ(model.rowCount(), 3);
    // Two rows inserted at row 1 arrive as two signals, whose first-row arguments are 1 and 2, and
    // channel A stays in row 0.
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 2);
    EXPECT_EQ(model.index(0).data(ChannelModel::ChannelRole).value<ChannelRef>(), a);

    JyxReference<BarrenStore> const barren(new BarrenStore);
    ChannelModel empty(StoreRef(barren), nullptr);
    EXPECT_FALSE(empty.insertRows(0, 1));
    // With zero rows no channel has to be made, so even this store reports success.
    EXPECT_TRUE(empty.insertRows(0, 0));
}
