// The store's channel queries: listing with the channel cache, sorting, lookup by name, the
// device-id maps with the per-logger lookups, and the manual channel mappings.

#include "TestSupport.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/foundation/Exception.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteChannel.h"

#include <gtest/gtest.h>

using namespace pellwick::test;

namespace {

// Gives each test a new store without channels, which is why the tests can compare absolute sizes.
// insertRow writes past the channel cache, and the difference between that and newChannel shows
// whether a listing came from the cache or from the table.
class SqliteStoreChannelsTest : public ::testing::Test
{
protected:
    void SetUp() override { store = SqliteStore::getStore(true); }
    // Closes the store before dropping the handle. One test closes the store itself, so close has
    // to bear a second call.
    void TearDown() override
    {
        store->close();
        store.clear();
    }

    // Makes two changes, the new row and its name. Both empty the channel cache, so the next
    // listing after this helper reads the table.
    JyxReference<Channel> newChannel(QString const& name)
    {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setDisplayName(name);
        return channel;
    }
    // Adds a channel row behind the store's back, so that only a new SELECT can list it.
    int insertRow(QString const& name)
    {
        SqliteStore::Query query = store->makeQuery(QStringLiteral("INSERT INTO channels (displayName) VALUES (?)"));
        query.addBindValue(name);
        query.exec();
        return query.lastInsertId().toInt();
    }
    // A set promises no order, so the names are sorted to make the comparison stable. The sort
    // goes by character code, which puts upper case before lower case.
    static QStringList names(ChannelSet const& channels)
    {
        QStringList result;
        for (JyxReference<Channel> const& channel : channels)
            result.append(channel->getDisplayName());
        result.sort();
        return result;
    }
    // The list overload keeps the order it was given, so the sorting tests really check the
    // store's order.
    static QStringList names(ChannelList const& channels) { return channels.getDisplayNames(); }

    JyxReference<SqliteStore> store;
};

// Tracks when the cache answers and when the table does. The table grows from two rows to five,
// and the listing sees a row added by insertRow only after something has emptied the cache.
TEST_F(SqliteStoreChannelsTest, ListingIsCachedUntilAListedChannelChanges)
{
    JyxReference<Channel> const speed = newChannel(QStringLiteral("Speed"));
    newChannel(QStringLiteral("RPM"));
    EXPECT_EQ(names(store->getChannels()), (QStringList{QStringLiteral("RPM"), QStringLiteral("Speed")}));
    EXPECT_TRUE(store->getChannelCache().isComplete());

    // No SELECT for the second listing: a row added behind the store's back is not seen.
    insertRow(QStringLiteral("Hidden"));
    // The table holds three rows by now, but the complete cache answers with the two it knows.
    EXPECT_EQ(store->getChannels().size(), 2);

    // A change of a listed channel empties the cache; the next listing reads the table.
    speed->setDisplayName(QStringLiteral("Speed 2"));
    // This has to be checked before the next getChannels call, because that call fills the cache
    // again.
    EXPECT_FALSE(store->getChannelCache().isComplete());
    EXPECT_EQ(names(store->getChannels()),
        (QStringList{QStringLiteral("Hidden"), QStringLiteral("RPM"), QStringLiteral("Speed 2")}));

    // newChannel and clearCache empty it too.
    JyxReference<Channel> const created = store->newChannel();
    // The new channel has no name yet, so it is looked for by its handle and not through names().
    EXPECT_TRUE(store->getChannels().contains(created));
    insertRow(QStringLiteral("Later"));
    store->clearCache();
    // The five are Speed 2, RPM, Hidden, the unnamed new channel and Later. Without clearCache the
    // last one would be missing and the size would be 4.
    EXPECT_EQ(store->getChannels().size(), 5);
}

// A closed store still answers listings but keeps no complete cache. The second listing therefore
// sees the row added in between, without any call to clearCache.
TEST_F(SqliteStoreChannelsTest, AfterCloseEveryListingReadsTheTable)
{
    newChannel(QStringLiteral("Speed"));
    store->close();
    EXPECT_EQ(store->getChannels().size(), 1);
    EXPECT_FALSE(store->getChannelCache().isComplete());
    insertRow(QStringLiteral("Later"));
    EXPECT_EQ(store->getChannels().size(), 2);
}

// Removal must take a channel out of an already cached listing, and restoring it must bring it
// back.
TEST_F(SqliteStoreChannelsTest, RemovedChannelLeavesAndComesBack)
{
    JyxReference<Channel> const oil = newChannel(QStringLiteral("Oil"));
    newChannel(QStringLiteral("Water"));
    EXPECT_EQ(store->getChannels().size(), 2);
    oil->remove();
    EXPECT_EQ(names(store->getChannels()), QStringList{QStringLiteral("Water")});
    // The cache still watches the removed channel, so its restoration empties it again.
    oil->setRemoved(false);
    EXPECT_EQ(names(store->getChannels()), (QStringList{QStringLiteral("Oil"), QStringLiteral("Water")}));
}

TEST_F(SqliteStoreChannelsTest, SortedByNameAndByNameLookup)
{
    newChannel(QStringLiteral("b"));
    newChannel(QStringLiteral("a"));
    // The removed channel must be absent from both sort orders below and must not be found by its
    // name.
    newChannel(QStringLiteral("c"))->remove();
    // A name with an apostrophe would end an SQL string early if it were pasted into the query, so
    // it is both listed and looked up.
    newChannel(QStringLiteral("it's"));
    EXPECT_EQ(names(store->getChannelsSortedByName(Qt::AscendingOrder)),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("it's")}));
    EXPECT_EQ(names(store->getChannelsSortedByName(Qt::DescendingOrder)),
        (QStringList{QStringLiteral("it's"), QStringLiteral("b"), QStringLiteral("a")}));

    EXPECT_EQ(store->getChannelByName(QStringLiteral("it's"))->getDisplayName(), QStringLiteral("it's"));
    EXPECT_TRUE(store->getChannelByName(QStringLiteral("c")).isNull()); // only a removed channel has it
    EXPECT_TRUE(store->getChannelByName(QStringLiteral("A")).isNull()); // exact comparison
}

// Membership depends on the store a channel belongs to, not on its id or its removed flag. The
// foreign and the own channel are each the first row of their store, so comparing ids alone could
// take one for the other.
TEST_F(SqliteStoreChannelsTest, ChannelExistsOnlyForRowsOfThisStore)
{
    JyxReference<SqliteStore> const scratch = SqliteStore::getStore(true);
    JyxReference<Channel> const foreign = scratch->newChannel();
    JyxReference<Channel> const own = store->newChannel();
    // A removed channel keeps its row and so still exists as far as channelExists is concerned.
    own->remove();
    EXPECT_TRUE(store->channelExists(own));
    EXPECT_FALSE(store->channelExists(foreign));
    EXPECT_FALSE(store->channelExists(JyxReference<Channel>::null));
    scratch->close();
}

// When two channels carry the same device id, the map keeps one of them. With 7 on both, the
// lookup gives second; once second moves to 8, 7 gives first and 8 gives second.
TEST_F(SqliteStoreChannelsTest, DeviceIdMapLastCarrierWinsAndReloadsAfterASet)
{
    JyxReference<Channel> const first = newChannel(QStringLiteral("First"));
    JyxReference<Channel> const second = newChannel(QStringLiteral("Second"));
    first->setAIMChannelId(7);
    second->setAIMChannelId(7);
    EXPECT_EQ(store->getChannelByAIMId(7, QString()), second);

    // The map was loaded by the lookup just before. If the set didn't make it reload, id 7 would
    // still lead to second.
    second->setAIMChannelId(8);
    EXPECT_EQ(store->getChannelByAIMId(7, QString()), first);
    EXPECT_EQ(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 8), second);
    // Other keys are not touched by the AiM map.
    EXPECT_TRUE(store->getChannelByDeviceChannelId(WithProperties::MOTEC_CHANNEL_ID, 7).isNull());

    // Each kind of device id has its own key, and the lookup named after a logger must read the
    // matching one. The ids 3, 40 and 5 differ so that a mix-up between the keys shows.
    first->setMotecChannelId(3);
    second->setDramoChannelId(40);
    first->setIRacingChannelId(5);
    EXPECT_EQ(store->getChannelByMotecId(3, QString()), first);
    EXPECT_EQ(store->getChannelByDramoChannelId(DramoChannels::DramoChannelId(40)), second);
    EXPECT_EQ(store->getChannelByIRacingId(5), first);
}

// A removed channel must not be found by its device id, even when the map still points to it. The
// steps go from a removal through the object to one the store isn't told about.
TEST_F(SqliteStoreChannelsTest, DeviceIdLookupSkipsRemovedChannels)
{
    JyxReference<Channel> const kept = newChannel(QStringLiteral("Kept"));
    JyxReference<Channel> const dropped = newChannel(QStringLiteral("Dropped"));
    kept->setAIMChannelId(9);
    dropped->setAIMChannelId(9);
    EXPECT_EQ(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 9), dropped);

    // Removed after the map was loaded: the other carrier is found.
    dropped->remove();
    EXPECT_EQ(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 9), kept);

    // Removed behind the store's back: the lookup notices and loads the map again.
    kept->setRemoved(true);
    // Both carriers of id 9 are removed now, so there is no channel left to fall back on.
    EXPECT_TRUE(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 9).isNull());
    kept->setRemoved(false);
    // This call is made only for its effect: it loads the map while kept is live, so that the map
    // holds a channel that is then removed by plain SQL.
    store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 9);
    store->exec(QStringLiteral("UPDATE channels SET removed = 1 WHERE id = %1").arg(kept->getId()));
    // The raw UPDATE tells no object, and kept may still hold the old row values. Forgetting them
    // makes the next look at its removed flag go to the table.
    JyxReference<SqliteChannel>(kept)->forgetData();
    EXPECT_TRUE(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 9).isNull());
}

TEST_F(SqliteStoreChannelsTest, UnknownDeviceIdFallsThroughToTheGenericLookup)
{
    // No channel carries AiM id 12: the generic lookup finds or creates one and gives it the id,
    // after which the map finds it.
    installLoggerChannelTables();
    // The name is given along with the id because the map has no entry for 12, and the generic
    // lookup needs something else to go by.
    JyxReference<Channel> const created = store->getChannelByAIMId(12, QStringLiteral("Lambda"));
    ASSERT_FALSE(created.isNull());
    EXPECT_EQ(created->getAIMChannelId(), 12);
    EXPECT_EQ(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 12), created);
    // Asking again must give the same channel; a second one for the same id would mean the id was
    // not stored or the map not reloaded.
    EXPECT_EQ(store->getChannelByAIMId(12, QStringLiteral("Lambda")), created);
    // The plain device-id lookup only searches. For an unknown id it returns null and creates
    // nothing, unlike getChannelByAIMId.
    EXPECT_TRUE(store->getChannelByDeviceChannelId(WithProperties::AIM_CHANNEL_ID, 13).isNull());
}

// ---- Manual channel mappings ------------------------------------------------------------

Store::ManualChannelMapping mapping(
    JyxReference<Channel> const& channel, int parserType, QString const& header, Unit::Specific unit = Unit::CELSIUS)
{
    // Builds a mapping from a numeric parser type, where 6 is read back as PARSER_TYPE_AIM_CSV and
    // 14 as PARSER_TYPE_AIM_XRK. The ignored flag is left at its default, since the store works it
    // out from the null channel when reading.
    Store::ManualChannelMapping result;
    result.channel = channel;
    result.parserType = ParserType(parserType);
    result.header = header;
    result.parserUnit = Unit::getSpecificUnit(unit);
    return result;
}

// A mapping is keyed by parser type and exact header, including case. Of the four calls the second
// has the key of the first and replaces it, which leaves three: 6 with "Oil T", 14 with "Oil T"
// and 6 with "oil t".
TEST_F(SqliteStoreChannelsTest, MappingsReplaceAndKeepTheirKeysApart)
{
    JyxReference<Channel> const oil = newChannel(QStringLiteral("Oil"));
    JyxReference<Channel> const water = newChannel(QStringLiteral("Water"));
    store->setChannelMapping(mapping(oil, 6, QStringLiteral("Oil T")));
    store->setChannelMapping(mapping(water, 6, QStringLiteral("Oil T"), Unit::FAHRENHEIT));
    store->setChannelMapping(mapping(oil, 14, QStringLiteral("Oil T")));
    store->setChannelMapping(mapping(oil, 6, QStringLiteral("oil t")));

    Store::ManualChannelMapping const replaced = store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("Oil T"));
    EXPECT_EQ(replaced.channel, water);
    // The unit is replaced along with the channel. Keeping the old one would pair the new channel
    // with Celsius values.
    EXPECT_EQ(replaced.parserUnit, Unit::getSpecificUnit(Unit::FAHRENHEIT));
    EXPECT_FALSE(replaced.ignored);
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_XRK, QStringLiteral("Oil T")).channel, oil);
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("oil t")).channel, oil);

    // PARSER_TYPE_NONE acts as no filter and returns all three mappings; the two parser types then
    // split them into 2 and 1.
    EXPECT_EQ(store->getAllStoredChannelMappings(PARSER_TYPE_NONE).size(), 3);
    EXPECT_EQ(store->getAllStoredChannelMappings(PARSER_TYPE_AIM_CSV).size(), 2);
    EXPECT_EQ(store->getAllStoredChannelMappings(PARSER_TYPE_AIM_XRK).size(), 1);
}

// Both cases come back with a null channel, so a caller has to look at the ignored flag to know
// whether the user decided to skip the column or hasn't been asked yet.
TEST_F(SqliteStoreChannelsTest, IgnoredAndNeverMappedDiffer)
{
    store->setChannelMapping(mapping(JyxReference<Channel>::null, 6, QStringLiteral("Junk")));
    Store::ManualChannelMapping const ignored = store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("Junk"));
    EXPECT_TRUE(ignored.channel.isNull());
    EXPECT_TRUE(ignored.ignored);
    EXPECT_EQ(ignored.parserUnit, Unit::getSpecificUnit(Unit::CELSIUS));

    // For a header without a mapping the store still returns a filled-in answer: parser type and
    // header are those of the request, while the null unit shows that nothing is stored.
    Store::ManualChannelMapping const never = store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("New"));
    EXPECT_TRUE(never.channel.isNull());
    EXPECT_FALSE(never.ignored);
    EXPECT_EQ(never.parserUnit, nullptr);
    EXPECT_EQ(never.header, QStringLiteral("New"));
    EXPECT_EQ(int(never.parserType), 6);
}

// A third way to get a null channel: the mapping is stored, but its channel is removed. It must
// not read as ignored, since nobody chose to skip that header.
TEST_F(SqliteStoreChannelsTest, MappingToARemovedChannelReadsWithoutChannel)
{
    JyxReference<Channel> const oil = newChannel(QStringLiteral("Oil"));
    store->setChannelMapping(mapping(oil, 6, QStringLiteral("Oil T")));
    oil->remove();
    Store::ManualChannelMapping const read = store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("Oil T"));
    EXPECT_TRUE(read.channel.isNull());
    EXPECT_FALSE(read.ignored);
}

// A parsed channel can live in another store, so its handle can't be stored here. The store looks
// for a matching channel of its own and refuses the mapping if there is none.
TEST_F(SqliteStoreChannelsTest, MappingOfAnotherStoresChannelIsMatchedOrRefused)
{
    JyxReference<SqliteStore> const scratch = SqliteStore::getStore(true);
    JyxReference<Channel> const parsed = scratch->newChannel();
    parsed->setDisplayName(QStringLiteral("Oil"));

    // No channel here matches: refused, nothing stored.
    try {
        // The try block is used in place of EXPECT_THROW because the message is checked too.
        // ADD_FAILURE reports the case where nothing is thrown.
        store->setChannelMapping(mapping(parsed, 6, QStringLiteral("Oil T")));
        ADD_FAILURE() << "nothing thrown";
    } catch (StoreException const& e) {
        EXPECT_TRUE(e.getMessage().contains(QStringLiteral("no channel of this store")))
            << e.getMessage().toStdString();
    }
    EXPECT_TRUE(store->getAllStoredChannelMappings(PARSER_TYPE_NONE).isEmpty());

    JyxReference<Channel> const oil = newChannel(QStringLiteral("Oil"));
    // The same mapping is accepted now that this store has a channel named "Oil" as well, and it
    // is stored with that one.
    store->setChannelMapping(mapping(parsed, 6, QStringLiteral("Oil T")));
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("Oil T")).channel, oil);
    scratch->close();
}

// A null unit is what a lookup returns for a header never mapped, so a stored mapping has to have
// one. The refusal must also leave no row behind.
TEST_F(SqliteStoreChannelsTest, MappingWithoutUnitIsRefused)
{
    Store::ManualChannelMapping noUnit = mapping(newChannel(QStringLiteral("Oil")), 6, QStringLiteral("Oil T"));
    noUnit.parserUnit = nullptr;
    EXPECT_THROW(store->setChannelMapping(noUnit), StoreException);
    EXPECT_TRUE(store->getAllStoredChannelMappings(PARSER_TYPE_NONE).isEmpty());
}

TEST_F(SqliteStoreChannelsTest, SyncSetsThenClears)
{
    JyxReference<Channel> const oil = newChannel(QStringLiteral("Oil"));
    Store::ManualChannelMapping const a = mapping(oil, 6, QStringLiteral("A"));
    Store::ManualChannelMapping const b = mapping(oil, 6, QStringLiteral("B"));
    // A is in both lists, so the result shows the order: it is set and then cleared, and ends up
    // not stored. Clearing first would leave it in place.
    store->syncChannelMappings({a, b}, {a});
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("A")).parserUnit, nullptr);
    EXPECT_EQ(store->getChannelMapping(PARSER_TYPE_AIM_CSV, QStringLiteral("B")).channel, oil);
    // Clearing what is not stored is no error.
    store->clearChannelMapping(a);
}

} // namespace
