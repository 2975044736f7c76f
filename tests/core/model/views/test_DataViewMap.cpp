/*
 * Fills a DataViewMap keyed by lap and channel and checks lookup, replacement and the listing of
 * its keys. Null references take part on purpose: a null lap is a valid key, and a lookup that
 * finds nothing returns a null view.
 */
#include "model/foundation/TimeConstants.h"

#include "model/channels/Channel.h"
#include "model/views/DataViewMap.h"
#include "model/storage/MemoryStore.h"
#include "model/entities/Run.h"

#include "support_DataViewFixtures.h"
#include "support_TestChannel.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

TEST(DataViewMap, EmptyMapHasNothing)
{
    DataViewMap map;
    EXPECT_TRUE(map.getChannels().isEmpty());
    EXPECT_TRUE(map.getLaps().isEmpty());
    EXPECT_TRUE(map.getView(JyxReference<Lap>(), JyxReference<Channel>()).isNull());
}

TEST(DataViewMap, ViewsByLapAndChannel)
{
    MemoryStore store;
    LapList const laps = store.newRun()->newLaps(2);
    JyxReference<Lap> const a = laps[0];
    JyxReference<Lap> const b = laps[1];
    JyxReference<Channel> const x(new TestChannel(QStringLiteral("X")));
    JyxReference<Channel> const y(new TestChannel(QStringLiteral("Y")));
    // Each view is constant, so the value read back tells which insert it came from.
    auto view = [](double v) { return JyxReference<DataView>(functionView([v](double) { return v; })); };

    DataViewMap map;
    JyxReference<DataView> const ay = view(2);
    map.insert(b, y, view(4));
    map.insert(a, x, view(1));
    map.insert(a, y, view(0));
    map.insert(a, y, ay); // replaces
    map.insert(b, x, view(3));
    map.insert(JyxReference<Lap>(), x, view(5));
    map.insert(JyxReference<Lap>(), y, view(6));

    EXPECT_EQ(map.getView(a, y), ay);
    EXPECT_EQ(map.getView(b, x)->getValue(0, 0), 3);
    // A null channel is no wildcard, though b has two views.
    EXPECT_TRUE(map.getView(b, JyxReference<Channel>()).isNull());
    EXPECT_EQ(map.getChannels(), (QSet<JyxReference<Channel>>{x, y}));

    // Each lap once, null first, then in handle order.
    QList<JyxReference<Lap>> expected{a, b};
    // Handle order is not known beforehand, so the expectation is sorted with the laps' own
    // operator before the null lap goes in front.
    if (b < a)
        std::swap(expected[0], expected[1]);
    expected.prepend(JyxReference<Lap>());
    EXPECT_EQ(map.getLaps(), expected);
}
