// The store's channel library with the importers' channel tables installed: creation and names,
// the lookups by every logger family's ids, the unit scheme, copying channels in and matching a
// channel of another store.

#include "TestSupport.h"
#include "import/channels/AIMChannels.h"
#include "import/channels/LoggerChannelTableSetup.h"
#include "model/channels/LoggerChannelTables.h"
#include "model/foundation/Exception.h"
#include "model/storage/MemoryStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the reads of the channel library, to show which lookups never touch it.
class CountingStore : public MemoryStore
{
public:
    // Counts only calls that go through the override. A call written as MemoryStore::getChannels()
    // skips it, so a test can look at the library without changing the count.
    int channelReads = 0;
    ChannelSet getChannels() override
    {
        ++channelReads;
        return MemoryStore::getChannels();
    }
};

// Googletest builds a new fixture object for each test, so every test starts with an empty store.
// The channel tables are not part of the store and are installed again in SetUp.
class StoreChannelLookups : public ::testing::Test
{
protected:
    void SetUp() override { installLoggerChannelTables(); }

    JyxReference<CountingStore> store{new CountingStore};
};

// The AiM ids of a type, in id order.
QList<int> aimIdsOfType(Channel::Type type)
{
    // Scans 2 to 67, the ids between the refused 1 and 68. Id 18 is left out because it is the
    // custom id, which takes its name from the header and not from a type.
    QList<int> ids;
    for (int id = 2; id < 68; ++id) {
        if (AIMChannels::getChannelType(AIMChannels::AIMChannelId(id)) == type && id != 18)
            ids.append(id);
    }
    return ids;
}

TEST_F(StoreChannelLookups, ChannelsOfOneTypeGetNumberedNames)
{
    // The first channel of a type gets the plain name and numbering starts with 2, in the long and
    // the short name alike.
    QStringList names;
    QStringList shortNames;
    for (int i = 0; i < 3; ++i) {
        JyxReference<Channel> const channel = store->createChannel(Channel::TYPE_SPEED);
        names << channel->getDisplayName();
        shortNames << channel->getShortDisplayName();
        EXPECT_EQ(Channel::TYPE_SPEED, channel->getType());
        EXPECT_EQ(Channel::getUnitByType(Channel::TYPE_SPEED), channel->getUnit());
    }
    EXPECT_EQ(QStringList({"Speed", "Speed 2", "Speed 3"}), names);
    EXPECT_EQ(QStringList({"Spd", "Spd 2", "Spd 3"}), shortNames);
}

TEST_F(StoreChannelLookups, TypeLookupCreatesOnceAndRefusesInvalidTypes)
{
    EXPECT_FALSE(store->getChannelByType(Channel::TYPE_NONE));
    // Both numbers stand for values that are not valid types. The lookup must answer null for
    // them, and the empty library afterwards shows that no channel was created on the way.
    int const retired = 61;
    int const unassigned = 250;
    EXPECT_FALSE(store->getChannelByType(Channel::Type(retired)));
    EXPECT_FALSE(store->getChannelByType(Channel::Type(unassigned)));
    EXPECT_TRUE(store->getChannels().isEmpty());

    JyxReference<Channel> const rpm = store->getChannelByType(Channel::TYPE_RPM);
    ASSERT_TRUE(rpm);
    // The first call created the channel, so this one must find it; a library size of 1 confirms
    // that nothing was added.
    EXPECT_EQ(rpm, store->getChannelByType(Channel::TYPE_RPM));
    EXPECT_EQ(1, store->getChannels().size());
    EXPECT_EQ(rpm, store->getChannelByName(rpm->getDisplayName()));
    EXPECT_EQ(rpm, store->getChannelById(rpm->getId()));
    EXPECT_TRUE(store->channelExists(rpm));
}

TEST_F(StoreChannelLookups, AccelerometerAxesAreSmoothed)
{
    EXPECT_EQ(300.0, store->createChannel(Channel::TYPE_ACCELEROMETER_X_AXIS)->getSmoothing());
    // The smoothing is not limited to accelerometer axes: this pressure type starts with 300 as
    // well, while RPM starts with 0.
    EXPECT_EQ(300.0, store->createChannel(Channel::TYPE_AIRSPEED_PRESSURE)->getSmoothing());
    EXPECT_EQ(0.0, store->createChannel(Channel::TYPE_RPM)->getSmoothing());
    // Device channels never get the smoothing of the type.
    EXPECT_EQ(0.0, store->createDeviceChannel(Channel::TYPE_ACCELEROMETER_X_AXIS, "Acc X", "AX")->getSmoothing());
}

TEST_F(StoreChannelLookups, AimIdsThatNameNoChannelNeverTouchTheStore)
{
    EXPECT_FALSE(store->getChannelByAIMId(1, "Time"));
    EXPECT_FALSE(store->getChannelByAIMId(68, "x"));
    EXPECT_FALSE(store->getChannelByAIMId(1000, "x"));
    // Has to come after the three lookups and before any counted read. The next line therefore
    // calls the base class directly.
    EXPECT_EQ(0, store->channelReads);
    EXPECT_TRUE(store->MemoryStore::getChannels().isEmpty());
}

TEST_F(StoreChannelLookups, FreeChannelIsAdoptedOnceThenANewOneIsMade)
{
    // Two AiM ids of one type (speed has only one).
    QList<int> ids;
    Channel::Type type = Channel::TYPE_NONE;
    // Stops at the first type that has two ids. The condition is tested before type is assigned
    // again, so type and ids still belong together after the loop. If no type qualifies, the
    // assertion below ends the test.
    for (int t = 1; t < 255 && ids.size() < 2; ++t) {
        type = Channel::Type(t);
        ids = aimIdsOfType(type);
    }
    ASSERT_GE(ids.size(), 2);
    // Carries no id of this logger family yet, which makes it free to be adopted by the first
    // lookup.
    JyxReference<Channel> const free = store->createChannel(type);

    // The lookup changes the library: it writes the id into the free channel of the matching type
    // and returns that same channel.
    JyxReference<Channel> const first = store->getChannelByAIMId(ids.at(0), QString());
    EXPECT_EQ(free, first);
    EXPECT_EQ(ids.at(0), free->getAIMChannelId());
    // The same id again finds the channel that carries it.
    EXPECT_EQ(free, store->getChannelByAIMId(ids.at(0), QString()));

    // The only channel of the type already carries the first id, so it is not free any more and a
    // second channel has to be created.
    JyxReference<Channel> const second = store->getChannelByAIMId(ids.at(1), QString());
    ASSERT_TRUE(second);
    EXPECT_NE(free, second);
    EXPECT_EQ(ids.at(1), second->getAIMChannelId());
    EXPECT_EQ(2, store->getChannels().size());
    EXPECT_EQ(QSet<int>({ids.at(0), ids.at(1)}), store->getUsedAIMChannelIds());
}

TEST_F(StoreChannelLookups, FreeSpeedChannelIsAdoptedByTheAimSpeedId)
{
    QList<int> const speedIds = aimIdsOfType(Channel::TYPE_SPEED);
    ASSERT_FALSE(speedIds.isEmpty());
    JyxReference<Channel> const speed = store->createChannel(Channel::TYPE_SPEED);
    EXPECT_EQ(speed, store->getChannelByAIMId(speedIds.first(), QString()));
    EXPECT_EQ(speedIds.first(), speed->getAIMChannelId());
}

// With two free channels of the type, the type alone cannot decide. The header is empty, so the
// name to match comes from the channel table.
TEST_F(StoreChannelLookups, AmongSeveralChannelsOfTheTypeTheNameDecides)
{
    QList<int> const speedIds = aimIdsOfType(Channel::TYPE_SPEED);
    ASSERT_FALSE(speedIds.isEmpty());
    int const id = speedIds.first();
    QString const tableName = AIMChannels::getDisplayName(AIMChannels::AIMChannelId(id));
    // Created before the matching channel, so the test would fail if the lookup simply took the
    // first free one.
    JyxReference<Channel> const other = store->createDeviceChannel(Channel::TYPE_SPEED, "Something else", "SE");
    JyxReference<Channel> const named = store->createDeviceChannel(Channel::TYPE_SPEED, tableName, "S");
    EXPECT_EQ(named, store->getChannelByAIMId(id, QString()));
    // The channel that was passed over must stay free, so its id is still the none value 0.
    EXPECT_EQ(0, other->getAIMChannelId());
}

// One row per logger family: its lookup, ids that name no channel, its custom id (named from
// the header) and its none value.
struct FamilyCase
{
    char const* name;
    Channel::LoggerFamily family;
    // Gives all families one signature. Families whose lookup takes no header ignore the third
    // argument.
    std::function<JyxReference<Channel>(Store&, int, QString const&)> lookUp;
    std::function<JyxReference<Channel>(Store&, int, QString const&)> create;
    // Ids for which the lookup must give null without adding a channel. The family's none value is
    // tested apart from these.
    QList<int> invalidIds;
    int customId; // -100: the family has none
    bool otherWhenHeaderEmpty;
};

// Each row wraps the differently named store methods of one family in lambdas, so that a single
// test can run over all rows. A row added here is picked up by that test without further changes.
// The store is passed in as an argument and not captured, so each run can use its own.
QList<FamilyCase> familyCases()
{
    return {
        {"AIM", Channel::LOGGER_AIM, [](Store& s, int id, QString const& h) { return s.getChannelByAIMId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createAIMChannel(id, h); }, {1, 68, 500}, 18, false},
        {"IRacing", Channel::LOGGER_IRACING,
            [](Store& s, int id, QString const&) { return s.getChannelByIRacingId(id); },
            [](Store& s, int id, QString const&) { return s.createIRacingChannel(id); }, {2, 127, 900}, -100, false},
        {"Motec", Channel::LOGGER_MOTEC,
            [](Store& s, int id, QString const& h) { return s.getChannelByMotecId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createMotecChannel(id, h); }, {-1}, 0, false},
        {"AssettoCorsa", Channel::LOGGER_ASSETTO_CORSA,
            [](Store& s, int id, QString const& h) { return s.getChannelByAssettoCorsaId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createAssettoCorsaChannel(id, h); }, {-1}, 0, false},
        {"Dramo", Channel::LOGGER_DRAMO,
            [](Store& s, int id, QString const&) {
                // This lookup takes the enum type and not an int, so the number has to be cast.
                // 136 among the invalid ids is also the family's none value.
                return s.getChannelByDramoChannelId(static_cast<DramoChannels::DramoChannelId>(id));
            },
            [](Store& s, int id, QString const&) { return s.createDramoChannel(id); }, {0, 11, 136}, -100, false},
        {"Harvel", Channel::LOGGER_HARVEL,
            [](Store& s, int id, QString const&) { return s.getChannelByHarvelChannelId(id); },
            [](Store& s, int id, QString const&) { return s.createHarvelChannel(id); }, {-1, 20, 1 << 30}, -100, false},
        {"PE", Channel::LOGGER_PE, [](Store& s, int id, QString const& h) { return s.getChannelByPEId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createPEChannel(id, h); }, {1, 43}, 42, false},
        {"BoschCSV", Channel::LOGGER_BOSCH_CSV,
            [](Store& s, int id, QString const& h) { return s.getChannelByBoschCSVChannelId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createBoschCSVChannel(id, h); }, {0, 3, 15, 20, 55}, 2,
            false},
        {"RaceLogicVBO", Channel::LOGGER_RACELOGIC_VBO,
            [](Store& s, int id, QString const& h) { return s.getChannelByRaceLogicVBOId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createRaceLogicVBOChannel(id, h); }, {1, 47}, 15, false},
        {"ASLabs", Channel::LOGGER_ASLABS,
            [](Store& s, int id, QString const& h) { return s.getChannelByASLabsId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createASLabsChannel(id, h); }, {41, 0}, 40, false},
        {"Traqmate", Channel::LOGGER_TRAQMATE,
            [](Store& s, int id, QString const& h) { return s.getChannelByTraqmateId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createTraqmateChannel(id, h); }, {22, 0}, 1, true},
        {"ApexPro", Channel::LOGGER_APEXPRO,
            [](Store& s, int id, QString const& h) { return s.getChannelByApexProId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createApexProChannel(id, h); }, {15, 0}, 14, true},
        {"CmsLapTimer", Channel::LOGGER_CMS_LAP_TIMER,
            [](Store& s, int id, QString const& h) { return s.getChannelByCmsLapTimerId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createCmsLapTimerChannel(id, h); }, {39, 0}, 1, true},
        {"RaceTechnology", Channel::LOGGER_RACE_TECHNOLOGY,
            [](Store& s, int id, QString const& h) { return s.getChannelByRaceTechnologyId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createRaceTechnologyChannel(id, h); }, {35, 0}, 1, true},
        {"GenericTextParser", Channel::LOGGER_GENERIC_TEXT_PARSER,
            [](Store& s, int id, QString const& h) { return s.getChannelByGenericTextParserId(id, h); },
            [](Store& s, int id, QString const& h) { return s.createGenericTextParserChannel(id, h); }, {17, 0}, 1,
            true},
    };
}

// An id of the family with a real, specific type (no custom id, no "other" type).
int typicalId(FamilyCase const& c)
{
    // The result is used without a null check, so the tables must be installed before this is
    // called; the fixture does that in SetUp.
    LoggerChannelTable const* table = findLoggerChannelTable(c.family);
    int const none = Channel::getLoggerIdInfo(c.family).noneValue;
    // Returns the lowest id that qualifies. In the VBO table, for example, ids 0 and 1 have type
    // 0, so the answer is 2 with type 24.
    for (int id = 0; id < 200; ++id) {
        if (id == c.customId || id == none || c.invalidIds.contains(id))
            continue;
        Channel::Type const type = table->channelType(id);
        // Type none gives the adoption test nothing to match a free channel by, and "other" is no
        // specific type, so ids with either are passed over.
        if (type != Channel::TYPE_NONE && type != Channel::TYPE_OTHER && Channel::isValidType(type))
            return id;
    }
    // The same marker that customId uses for "none"; here it means that no id below 200 qualified,
    // and the caller checks for it.
    return -100;
}

TEST_F(StoreChannelLookups, EveryFamilyRefusesItsInvalidIdsNamesItsCustomIdAndAdoptsFreeChannels)
{
    for (FamilyCase const& c : familyCases()) {
        SCOPED_TRACE(c.name);
        // A new store for each family, so channels made for an earlier one cannot be found or
        // adopted by the next.
        JyxReference<MemoryStore> const s(new MemoryStore);
        int const none = Channel::getLoggerIdInfo(c.family).noneValue;
        for (int id : c.invalidIds)
            EXPECT_FALSE(c.lookUp(*s, id, "Header")) << id;
        EXPECT_FALSE(c.lookUp(*s, none, "Header"));
        // Must be checked before the free channel is created below; it proves that none of the
        // refused lookups left a channel behind.
        EXPECT_TRUE(s->getChannels().isEmpty());

        // A channel whose id of the family is the none value is free: it is adopted.
        int const id = typicalId(c);
        // ASSERT leaves the whole test, so the families after a failing one are not run.
        ASSERT_NE(-100, id);
        Channel::Type const type = findLoggerChannelTable(c.family)->channelType(id);
        JyxReference<Channel> const free = s->createChannel(type);
        // Sets the none value explicitly, because it differs between families: it can be 0, -1 or
        // 136.
        free->setChannelId(c.family, none);
        EXPECT_EQ(free, c.lookUp(*s, id, QString()));
        EXPECT_EQ(id, free->getChannelId(c.family));
        // Still one channel, so the lookup adopted the free one and did not create a second beside
        // it.
        EXPECT_EQ(1, s->getChannels().size());

        if (c.customId != -100) {
            // For the custom id the header is the only source of a name, so it becomes both the
            // long and the short name.
            JyxReference<Channel> const custom = c.create(*s, c.customId, "Oil Cooler In");
            ASSERT_TRUE(custom);
            EXPECT_EQ("Oil Cooler In", custom->getDisplayName());
            EXPECT_EQ("Oil Cooler In", custom->getShortDisplayName());
            EXPECT_EQ(c.customId, custom->getChannelId(c.family));
        }
    }
}

TEST_F(StoreChannelLookups, UsedIdsLeaveOutTheNoneValues)
{
    JyxReference<Channel> const a = store->newChannel();
    JyxReference<Channel> const b = store->newChannel();
    a->setRacepakChannelId(3);
    b->setRacepakChannelId(0);
    a->setMotecChannelId(0); // a real MoTeC id: its none value is -1
    EXPECT_EQ(QSet<int>({3}), store->getUsedRacepakChannelIds());
    // Only the 0 set on the first channel is reported. The second channel still has the none value
    // -1, which must not show up in the set.
    EXPECT_EQ(QSet<int>({0}), store->getUsedMotecChannelIds());
    // Neither channel was given an id of this family, so both hold its none value and the set
    // stays empty.
    EXPECT_TRUE(store->getUsedDramoChannelIds().isEmpty());
}

TEST_F(StoreChannelLookups, EmptyHeadersOfCustomIdsAreNamedOtherWhereTheFamilyFallsBack)
{
    // Id 14 is this family's custom id. Without a header there is nothing to name the channel
    // after, so both names become "Other"; a header that is not empty is used as it is.
    JyxReference<Channel> const apex = store->createApexProChannel(14, QString());
    EXPECT_EQ("Other", apex->getDisplayName());
    EXPECT_EQ("Other", apex->getShortDisplayName());
    EXPECT_EQ("Lap Beacon", store->createApexProChannel(14, "Lap Beacon")->getDisplayName());
    // AiM has no fallback: the empty header is taken as it is.
    EXPECT_EQ(QString(), store->createAIMChannel(18, QString())->getDisplayName());
}

TEST_F(StoreChannelLookups, HarvelIdsOutsideTheLoggerListGiveNull)
{
    // Lookup and creation both answer null for numbers the logger does not list, from negative
    // ones up to the largest 32-bit int, and neither leaves a channel in the store.
    EXPECT_FALSE(store->getChannelByHarvelChannelId(-5));
    EXPECT_FALSE(store->getChannelByHarvelChannelId(20));
    EXPECT_FALSE(store->getChannelByHarvelChannelId(2147483647));
    EXPECT_FALSE(store->createHarvelChannel(20));
    EXPECT_FALSE(store->createHarvelChannel(-1));
    EXPECT_TRUE(store->MemoryStore::getChannels().isEmpty());
}

TEST_F(StoreChannelLookups, AFamilyWithoutInstalledTableThrows)
{
    // Passing null takes away the table of this one family. Tables are shared beyond the store, so
    // the test has to put them back itself.
    installLoggerChannelTable(Channel::LOGGER_PE, nullptr);
    // Id 5 could name a channel, so the lookup needs the table to learn its type and throws
    // without it. Id 1 is refused by its number alone and gives null even now.
    EXPECT_THROW(store->getChannelByPEId(5, QString()), StoreException);
    // Ids that never name a channel are refused before the table is needed.
    EXPECT_FALSE(store->getChannelByPEId(1, QString()));
    // The checks above are EXPECTs, which do not end the test when they fail, so a failed one does
    // not keep the tables from being restored.
    installLoggerChannelTables();
    EXPECT_NO_THROW(store->getChannelByPEId(5, QString()));
}

TEST_F(StoreChannelLookups, UnitSchemeOfTheLibrary)
{
    // An empty library counts as metric, and the first channel created in it gets a metric display
    // unit.
    EXPECT_EQ(UNIT_SCHEME_METRIC, store->getCurrentUnitScheme());
    JyxReference<Channel> const speed = store->createChannel(Channel::TYPE_SPEED);
    EXPECT_EQ(UNIT_SCHEME_METRIC, speed->getDisplayUnit()->scheme);
    EXPECT_EQ(UNIT_SCHEME_METRIC, store->getUnitSchemeForChannelType(Channel::TYPE_SPEED));
    // Gear has no unit that belongs to a scheme, so the answer is NONE and not the library's
    // scheme.
    EXPECT_EQ(UNIT_SCHEME_NONE, store->getUnitSchemeForChannelType(Channel::TYPE_GEAR));

    // The library's scheme is worked out from the display units of its channels: changing the only
    // speed channel to imperial turns the whole library imperial.
    speed->setDisplayUnit(Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_IMPERIAL, Channel::TYPE_SPEED));
    EXPECT_EQ(UNIT_SCHEME_IMPERIAL, store->getCurrentUnitScheme());
    // New channels follow the library's scheme.
    EXPECT_EQ(UNIT_SCHEME_IMPERIAL, store->createChannel(Channel::TYPE_SPEED)->getDisplayUnit()->scheme);

    JyxReference<Channel> const distance = store->createChannel(Channel::TYPE_DISTANCE);
    // The speed channels are imperial and this one is now metric. Mixed schemes make the library's
    // scheme CUSTOM.
    distance->setDisplayUnit(Channel::getUnitBySchemeAndChannelType(UNIT_SCHEME_METRIC, Channel::TYPE_DISTANCE));
    EXPECT_EQ(UNIT_SCHEME_CUSTOM, store->getCurrentUnitScheme());
}

TEST_F(StoreChannelLookups, ImportedChannelsTakeOverTheLoggerIds)
{
    JyxReference<Channel> const mine = store->createChannel(Channel::TYPE_RPM);
    // Gives the existing channel ids of four families. The import below brings only an id of this
    // first family, which shows what happens to the others.
    mine->setAIMChannelId(12);
    mine->setMotecChannelId(7);
    mine->setDramoChannelId(3);
    mine->setTraqmateChannelId(4);

    JyxReference<MemoryStore> const scratch(new MemoryStore);
    JyxReference<Channel> const source = scratch->createChannel(Channel::TYPE_RPM);
    source->setAIMChannelId(12);
    // The source channel lives in another store, and the import makes a copy of it here instead of
    // merging it into the existing channel of the same type.
    store->importChannels({source});

    // The existing channel gives up its ids and goes back to each family's own none value: 0, -1
    // and 136. The second and third are cleared although the imported channel brought no id for
    // them.
    EXPECT_EQ(0, mine->getAIMChannelId());
    EXPECT_EQ(-1, mine->getMotecChannelId());
    EXPECT_EQ(136, mine->getDramoChannelId());
    EXPECT_EQ(4, mine->getTraqmateChannelId()); // not among the cleared families
    EXPECT_EQ(2, store->getChannels().size());
    // Id 12 now belongs to the imported copy, so this lookup must find that one and not the older
    // RPM channel.
    JyxReference<Channel> const copy = store->getChannelByAIMId(12, QString());
    ASSERT_TRUE(copy);
    EXPECT_NE(mine, copy);
    EXPECT_EQ(source->getDisplayName(), copy->getDisplayName());
}

TEST_F(StoreChannelLookups, MostSimilarChannel)
{
    JyxReference<MemoryStore> const other(new MemoryStore);
    // The two speed channels are named "Speed" and "Speed 2" by the numbering of createChannel;
    // the name matches below depend on this order.
    JyxReference<Channel> const speedA = store->createChannel(Channel::TYPE_SPEED);
    JyxReference<Channel> const speedB = store->createChannel(Channel::TYPE_SPEED);
    JyxReference<Channel> const rpm = store->createChannel(Channel::TYPE_RPM);

    EXPECT_FALSE(store->getMostSimilarChannel(JyxReference<Channel>::null, {}));
    // A channel that belongs to this store is its own best match.
    EXPECT_EQ(rpm, store->getMostSimilarChannel(rpm, {}));
    // Same names, type and unit: the match.
    JyxReference<Channel> const foreignB = other->createDeviceChannel(Channel::TYPE_SPEED, "Speed 2", "Spd 2");
    // The name decides here, since both speed channels share the type. With "Speed 2" excluded,
    // the next call falls back to the one speed channel that remains, although its name differs.
    EXPECT_EQ(speedB, store->getMostSimilarChannel(foreignB, {}));
    // The only channel of the type left after the exclusions.
    EXPECT_EQ(speedA, store->getMostSimilarChannel(foreignB, {speedB}));
    // Nothing left.
    EXPECT_FALSE(store->getMostSimilarChannel(foreignB, store->getChannels()));
    // Two of the type and no name matches: no answer by type.
    JyxReference<Channel> const foreignOdd = other->createDeviceChannel(Channel::TYPE_SPEED, "Wheel", "W");
    // The fallback by type needs exactly one candidate. Two speed channels are left and "Wheel"
    // matches neither, so the answer is null.
    EXPECT_FALSE(store->getMostSimilarChannel(foreignOdd, {}));
}

TEST_F(StoreChannelLookups, FirstAmongEqualsIsTheLowestId)
{
    // Many same-named channels: the answer must not depend on the hash order of the set.
    QList<JyxReference<Channel>> made;
    // Uses newChannel and sets type and name by hand, because createChannel would number the names
    // and they would no longer be equal. With 40 channels it is unlikely that the hash order
    // happens to put the right one first.
    for (int i = 0; i < 40; ++i) {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setType(Channel::TYPE_TEMPERATURE);
        channel->setDisplayName("Temp");
        made.append(channel);
    }
    EXPECT_EQ(made.first(), store->getChannelByName("Temp"));
    JyxReference<MemoryStore> const other(new MemoryStore);
    JyxReference<Channel> const foreign = other->createDeviceChannel(Channel::TYPE_TEMPERATURE, "Temp", "T");
    EXPECT_EQ(made.first(), store->getMostSimilarChannel(foreign, {}));
    // With the first channel excluded the next one created must follow, so the order holds beyond
    // the first place.
    EXPECT_EQ(made.at(1), store->getMostSimilarChannel(foreign, {made.first()}));
}

} // namespace
