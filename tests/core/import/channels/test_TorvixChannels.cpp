// The Torvix channel catalogue: the ids, the two maps' invariants, types and names by model,
// names from exported text files, and the scaling of a channel's values.

#include "import/channels/TorvixChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace torvix_channels_test {

using TorvixChannels::ChannelIdUnion;

namespace {

// Port and code take the widths they have in the packed id, one byte and two bytes. A larger
// number passed by a test would be cut down before the id is built, so 256 as a port would become
// 0.
ChannelIdUnion brenlow(quint8 port, quint16 code)
{
    return ChannelIdUnion(TorvixChannels::MODEL_BRENLOW, port, code);
}

ChannelIdUnion dastik(quint8 port, quint16 code)
{
    return ChannelIdUnion(TorvixChannels::MODEL_DASTIK, port, code);
}

// The value a raw number of the channel stands for.
double scaled(ChannelIdUnion const& id, bool isDastik, double raw)
{
    // The offset is in the scaled unit, not in raw counts, so it comes off after the division.
    // Swapping the two steps would turn raw 600 with factor 10 and offset 50 into 55 instead of
    // 10.
    return raw / TorvixChannels::getDivisionFactor(id, isDastik) - TorvixChannels::getOffset(id, isDastik);
}

TEST(TorvixChannels, IdIsOneLittleEndianInt)
{
    // The lowest byte holds the model (3 for Brenlow), the next the port and the upper two the
    // code, which gives 3 + 1536 + 13107200 = 13108739.
    EXPECT_EQ(brenlow(6, 200).toInt(), 3 + 256 * 6 + 65536 * 200);
    // 16388 is 64 * 256 + 4, so its model byte is 4, which is neither Brenlow's 3 nor Dastik's 0.
    EXPECT_EQ(TorvixChannels::NOT_FOUND_ID.toInt(), 16388);
    // Code 259 needs both of its bytes (1 * 256 + 3), so the round trip would show a code cut to
    // one byte or read with its bytes swapped.
    ChannelIdUnion const back = ChannelIdUnion::fromInt(dastik(67, 259).toInt());
    EXPECT_EQ(back.deviceType, 0);
    EXPECT_EQ(back.portId, 67);
    EXPECT_EQ(back.channelCode, 259);
    // With all bits set the code reads as 65535, not -1, because the field is unsigned.
    EXPECT_EQ(ChannelIdUnion::fromInt(-1).channelCode, 0xFFFF);
    // The table key keeps an id of the model and turns another model's id into the not-found id.
    EXPECT_EQ(TorvixChannels::tableKey(brenlow(6, 200), false), brenlow(6, 200).toInt());
    EXPECT_EQ(TorvixChannels::tableKey(brenlow(6, 200), true), 16388);
}

TEST(TorvixChannels, MapsHaveUniqueRowsAndAliases)
{
    // A row added to or removed from either map needs the matching count changed here.
    EXPECT_EQ(TorvixChannels::brenlowChannelMap().size(), 84u);
    EXPECT_EQ(TorvixChannels::dastikChannelMap().size(), 98u);
    for (auto const* map : {&TorvixChannels::brenlowChannelMap(), &TorvixChannels::dastikChannelMap()}) {
        // Both sets are made anew for each map, so uniqueness is asked within one model only. The
        // two models may share a pair such as port 9, code 48.
        std::set<std::pair<quint32, quint32>> pairs;
        std::set<QString> aliases;
        for (TorvixChannels::ChannelMapEntry const& row : *map) {
            // The second member that insert returns is false when the pair was already there, so
            // the message names the repeated port and code.
            EXPECT_TRUE(pairs.insert({row.portId, row.channelCode}).second) << row.portId << "/" << row.channelCode;
            for (QString const& alias : row.aliases) {
                EXPECT_TRUE(aliases.insert(alias).second) << alias.toStdString();
                // Aliases are kept in lower case, yet a header in capitals such as GAS must still
                // find its row. An alias with a capital letter fails here.
                EXPECT_EQ(alias, alias.toLower());
            }
        }
    }
}

TEST(TorvixChannels, TypesBelongToTheirModel)
{
    struct Case
    {
        ChannelIdUnion id;
        // The model the question is asked for, set apart from the model byte inside the id so that
        // a case can make the two disagree.
        bool isDastik;
        Channel::Type type;
    };
    // TYPE_NONE covers more than a mismatched model: port 0 with code 31 is a Brenlow row that a
    // column name can find, yet it has no type. TYPE_OTHER is a type of its own, as port 16 with
    // code 203 shows.
    Case const cases[] = {
        {brenlow(6, 200), false, Channel::TYPE_LATERAL_ACCELERATION},
        {brenlow(6, 200), true, Channel::TYPE_NONE}, // a Brenlow id is no Dastik id
        {dastik(29, 111), true, Channel::TYPE_ACCELEROMETER_X_AXIS},
        {brenlow(29, 200), false, Channel::TYPE_GYROSCOPE_X_AXIS},
        {dastik(29, 200), true, Channel::TYPE_NONE},
        {brenlow(17, 48), false, Channel::TYPE_SPEED},
        {dastik(17, 48), true, Channel::TYPE_NONE},
        {dastik(16, 141), true, Channel::TYPE_RATIO},
        {brenlow(16, 141), false, Channel::TYPE_NONE},
        {brenlow(16, 203), false, Channel::TYPE_OTHER},
        {brenlow(22, 204), false, Channel::TYPE_HEADING},
        {brenlow(10, 142), false, Channel::TYPE_STEERING},
        {dastik(15, 161), true, Channel::TYPE_BRAKE},
        {brenlow(0, 31), false, Channel::TYPE_NONE},
        {dastik(26, 131), true, Channel::TYPE_NONE},
        {dastik(66, 258), true, Channel::TYPE_LATITUDE},
        {brenlow(68, 260), false, Channel::TYPE_ALTITUDE},
        {TorvixChannels::NOT_FOUND_ID, false, Channel::TYPE_NONE},
    };
    for (Case const& c : cases) {
        // All cases share one expectation, so the trace adds the packed id and the model asked for
        // to tell which one failed.
        SCOPED_TRACE(testing::Message() << c.id.toInt() << (c.isDastik ? " Dastik" : " Brenlow"));
        EXPECT_EQ(TorvixChannels::getChannelType(c.id, c.isDastik), c.type);
    }
}

TEST(TorvixChannels, NamesOfExportedColumns)
{
    EXPECT_EQ(TorvixChannels::getChannelFromName("GAS", false), brenlow(12, 161));
    EXPECT_EQ(TorvixChannels::getChannelFromName("lat.", true), dastik(66, 258));
    EXPECT_EQ(TorvixChannels::getChannelFromName("Gf. Z", true), dastik(8, 200));
    EXPECT_EQ(TorvixChannels::getChannelFromName("Time 1/100 sec", false), brenlow(0, 31));
    // A name without a row gives the not-found id rather than an error, and a null string is
    // treated the same way.
    EXPECT_EQ(TorvixChannels::getChannelFromName("Speed", true).toInt(), 16388);
    EXPECT_EQ(TorvixChannels::getChannelFromName(QString(), true).toInt(), 16388);
}

TEST(TorvixChannels, DisplayNames)
{
    struct Case
    {
        ChannelIdUnion id;
        bool isDastik;
        char const* longName;
        char const* shortName;
    };
    // The port picks the number in a name: code 48 is Speed on port 27 but Speed 2 on port 9. A
    // port without a name of its own gives an Unknown name, as Dastik port 17 does. Type and name
    // are settled separately, so Brenlow port 29 with code 200 is a gyroscope by type but is named
    // as an acceleration.
    Case const cases[] = {
        {brenlow(27, 48), false, "Speed", "Spd"},
        {brenlow(9, 48), false, "Speed 2", "Spd2"},
        {brenlow(17, 48), false, "Speed 3", "Spd3"},
        {brenlow(18, 48), false, "Speed 4", "Spd4"},
        {dastik(9, 48), true, "Speed 2", "Spd2"},
        {dastik(17, 48), true, "Unknown Speed", "Unkn Spd"},
        {brenlow(10, 142), false, "Steering", "Str"},
        {brenlow(12, 142), false, "Potentiometer 10k", "Pot 10k"},
        {dastik(2, 116), true, "Unknown Lambda", "Unkn Lmda"},
        {brenlow(21, 116), false, "Lambda", "Lmda"},
        {dastik(21, 116), true, "Unknown Lambda", "Unkn Lmda"},
        {brenlow(13, 71), false, "Temperature 3", "Temp 3"},
        {dastik(30, 111), true, "External Acceleration Y", "Ext Acc Y"},
        {brenlow(29, 200), false, "Unknown Acceleration", "Unkn Acc"}, // a gyroscope by type
        {brenlow(16, 203), false, "Other", "Oth"},
        {dastik(24, 203), true, "Valve", "Vlv"},
        {dastik(24, 257), true, "Power Valve", "Pwr Vlv"},
        {dastik(15, 161), true, "Brake", "Brk"},
        {brenlow(41, 41), false, "RPM", "RPM"},
        {dastik(66, 258), true, "Latitude", "Lat"},
        {dastik(67, 259), true, "Longitude", "Lon"},
        {dastik(68, 260), true, "Altitude", "Alt"},
        {brenlow(0, 31), false, "", ""},
        {brenlow(64, 41), false, "", ""},
        {brenlow(69, 41), false, "", ""},
        {brenlow(68, 261), false, "", ""},
        {dastik(1, 41), false, "", ""}, // a Dastik id asked as a Brenlow one
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id.toInt() << (c.isDastik ? " Dastik" : " Brenlow"));
        // Qt's == treats a null and an empty string as equal, so the cases with empty names accept
        // either.
        EXPECT_EQ(TorvixChannels::getDisplayName(c.id, c.isDastik), QString::fromLatin1(c.longName));
        EXPECT_EQ(TorvixChannels::getShortDisplayName(c.id, c.isDastik), QString::fromLatin1(c.shortName));
    }
}

TEST(TorvixChannels, ScalingOverridesOfSomeCodes)
{
    // Steering: raw / 10 - 50 instead of the port's / 1000.
    EXPECT_EQ(scaled(brenlow(10, 142), false, 600), 10.0);
    // The steering override needs port 10 as well as code 142. On port 12 the same code keeps
    // factor 1000 and offset 0, so raw 600 becomes 0.6.
    EXPECT_EQ(TorvixChannels::getDivisionFactor(brenlow(12, 142), false), 1000.0);
    EXPECT_EQ(TorvixChannels::getOffset(brenlow(12, 142), false), 0.0);
    // Lambda divides by 1000 on any port.
    EXPECT_EQ(TorvixChannels::getDivisionFactor(dastik(2, 116), true), 1000.0);
    EXPECT_EQ(TorvixChannels::getDivisionFactor(brenlow(2, 46), false), 10.0);
    // The value questions look at the port only, not at the model byte.
    EXPECT_EQ(TorvixChannels::getDataSize(dastik(66, 258), false), 4u);
    // The flag chooses the model whose port data answers. The same id has a minimum and maximum
    // when asked as Brenlow and none when asked as Dastik.
    EXPECT_TRUE(TorvixChannels::hasMinMax(dastik(40, 44), false));
    EXPECT_FALSE(TorvixChannels::hasMinMax(dastik(40, 44), true));
    // This is the largest 32-bit unsigned number, the same bits as -1, so a caller must not use it
    // as a byte count.
    EXPECT_EQ(TorvixChannels::getDataSize(dastik(40, 44), true), 4294967295u);
    // NaN is unequal even to itself, so EXPECT_EQ could not check it. A value divided by this
    // factor becomes NaN too.
    EXPECT_TRUE(std::isnan(TorvixChannels::getDivisionFactor(dastik(64, 41), true)));
}

} // namespace

} // namespace torvix_channels_test
