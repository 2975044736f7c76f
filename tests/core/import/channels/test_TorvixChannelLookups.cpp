// The store's lookup of channels by Torvix id, on the in-memory store and on a SQLite store (which
// asks its cache of logger ids first): ids that name no channel, stored ids, adoption of a free
// channel of the type, names among several, and new channels named from the catalogue.

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/channels/TorvixChannels.h"
#include "model/storage/MemoryStore.h"
#include "store/engine/SqliteStore.h"

#include <gtest/gtest.h>

#include <functional>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace torvix_channel_lookups_test {

using TorvixChannels::ChannelIdUnion;

namespace {

ChannelIdUnion brenlow(quint8 port, quint16 code)
{
    return ChannelIdUnion(TorvixChannels::MODEL_BRENLOW, port, code);
}

ChannelIdUnion dastik(quint8 port, quint16 code)
{
    return ChannelIdUnion(TorvixChannels::MODEL_DASTIK, port, code);
}

struct StoreKind
{
    char const* name;
    std::function<JyxReference<Store>()> make;
};

class TorvixChannelLookups : public ::testing::TestWithParam<StoreKind>
{
protected:
    void SetUp() override
    {
        installLoggerChannelTables();
        store = GetParam().make();
    }
    void TearDown() override { store->close(); }

    JyxReference<Store> store;
};

TEST_P(TorvixChannelLookups, IdsThatNameNoChannel)
{
    // Port 0 is the time count; code 131 is known but has no type.
    EXPECT_FALSE(store->getChannelByTorvixId(brenlow(0, 41), false));
    EXPECT_FALSE(store->getChannelByTorvixId(dastik(0, 31), true));
    EXPECT_FALSE(store->getChannelByTorvixId(dastik(26, 131), true));
    // A Brenlow id asked as a Dastik one has no type there.
    EXPECT_FALSE(store->getChannelByTorvixId(brenlow(6, 200), true));
    EXPECT_TRUE(store->getChannels().isEmpty());
}

TEST_P(TorvixChannelLookups, StoredIdIsFoundAgain)
{
    JyxReference<Channel> const rpm = store->getChannelByTorvixId(brenlow(1, 41), false);
    ASSERT_TRUE(rpm);
    EXPECT_EQ(rpm->getType(), Channel::TYPE_RPM);
    EXPECT_EQ(rpm->getDisplayName(), "RPM");
    EXPECT_EQ(rpm->getTorvixChannelId(), brenlow(1, 41).toInt());
    EXPECT_EQ(store->getChannelByTorvixId(brenlow(1, 41), false), rpm);
    EXPECT_EQ(store->getChannels().size(), 1);

    // A channel the user gave the id by hand, even of another type.
    JyxReference<Channel> const mine = store->createChannel(Channel::TYPE_BRAKE);
    mine->setTorvixChannelId(dastik(12, 161).toInt());
    EXPECT_EQ(store->getChannelByTorvixId(dastik(12, 161), true), mine);
}

TEST_P(TorvixChannelLookups, LoneChannelOfTheTypeIsAdoptedWhenFree)
{
    JyxReference<Channel> const speed = store->createChannel(Channel::TYPE_GPS_SPEED);
    EXPECT_EQ(store->getChannelByTorvixId(dastik(2, 46), true), speed);
    EXPECT_EQ(speed->getTorvixChannelId(), dastik(2, 46).toInt());

    // The lone temperature channel carries another id: a new channel.
    JyxReference<Channel> const water = store->createChannel(Channel::TYPE_TEMPERATURE);
    water->setTorvixChannelId(brenlow(3, 51).toInt());
    JyxReference<Channel> const second = store->getChannelByTorvixId(brenlow(4, 51), false);
    ASSERT_TRUE(second);
    EXPECT_NE(second, water);
    EXPECT_EQ(second->getDisplayName(), "Temperature 2");
    EXPECT_EQ(second->getShortDisplayName(), "Temp 2");
    EXPECT_EQ(second->getTorvixChannelId(), brenlow(4, 51).toInt());
    EXPECT_EQ(water->getTorvixChannelId(), brenlow(3, 51).toInt());
}

TEST_P(TorvixChannelLookups, AmongSeveralTheFreeOneOfTheNameIsTaken)
{
    JyxReference<Channel> const first = store->createDeviceChannel(Channel::TYPE_RATIO, "Analog 5.0V", "A5");
    JyxReference<Channel> const other = store->createDeviceChannel(Channel::TYPE_RATIO, "Throttle body", "TB");
    EXPECT_EQ(store->getChannelByTorvixId(brenlow(10, 162), false), first);
    EXPECT_EQ(first->getTorvixChannelId(), brenlow(10, 162).toInt());
    EXPECT_EQ(other->getTorvixChannelId(), 0);

    // No free channel of that name: a new one, its name made unique.
    JyxReference<Channel> const made = store->getChannelByTorvixId(brenlow(12, 162), false);
    ASSERT_TRUE(made);
    EXPECT_NE(made, first);
    EXPECT_EQ(made->getDisplayName(), "Analog 5.0V 2");
    EXPECT_EQ(first->getTorvixChannelId(), brenlow(10, 162).toInt());
}

TEST_P(TorvixChannelLookups, PortsOfOneNameNeverShareAChannel)
{
    // Code 141 has the same name on every port; a channel that carries one port's id is not
    // taken over by the next port's.
    QList<JyxReference<Channel>> channels;
    for (quint8 port : {12, 15, 19, 20})
        channels.append(store->getChannelByTorvixId(brenlow(port, 141), false));
    for (int i = 0; i < channels.size(); ++i) {
        ASSERT_TRUE(channels.at(i));
        for (int j = 0; j < i; ++j)
            EXPECT_NE(channels.at(i), channels.at(j));
    }
    EXPECT_EQ(store->getChannelByTorvixId(brenlow(12, 141), false), channels.at(0));
    EXPECT_EQ(channels.at(0)->getTorvixChannelId(), brenlow(12, 141).toInt());
}

TEST_P(TorvixChannelLookups, CreateUsesTheCatalogue)
{
    JyxReference<Channel> const channel = store->createTorvixChannel(brenlow(17, 48), false);
    EXPECT_EQ(channel->getType(), Channel::TYPE_SPEED);
    EXPECT_EQ(channel->getDisplayName(), "Speed 3");
    EXPECT_EQ(channel->getShortDisplayName(), "Spd3");
    EXPECT_EQ(channel->getTorvixChannelId(), brenlow(17, 48).toInt());
    EXPECT_EQ(store->getUsedTorvixChannelIds(), QSet<int>{brenlow(17, 48).toInt()});
}

INSTANTIATE_TEST_SUITE_P(Stores, TorvixChannelLookups,
    ::testing::Values(StoreKind{"Memory", [] { return JyxReference<Store>(new MemoryStore); }},
        StoreKind{"Sqlite", [] { return JyxReference<Store>(SqliteStore::getStore(true)); }}),
    [](::testing::TestParamInfo<StoreKind> const& info) { return std::string(info.param.name); });

} // namespace

} // namespace torvix_channel_lookups_test
