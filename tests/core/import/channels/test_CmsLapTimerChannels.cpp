/*
 * Compares the channel table row by row with an expected copy, then checks name lookups, display
 * names and the mapping from parser type to platform. Row order carries meaning: names may repeat,
 * and the lookup has to return the first row that holds one. The lookup ignores letter case but
 * not surrounding blanks, and answers 0 for anything unmatched. The comparisons on rows, names and
 * display texts mostly go through shared helpers, which take the functions under test as
 * arguments.
 */
#include "import/channels/CmsLapTimerChannels.h"
#include "model/entities/ModelTypes.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace cms_lap_timer_channels_test {

using namespace CmsLapTimerChannels;

namespace {

using ExpectedRow = pellwick::test::TableRow;

// The documented table, in order, duplicates included.
ExpectedRow const EXPECTED_ROWS[] = {
    {0, 0, {}},
    {2, 0, {"time"}},
    {13, 0, {"gps distance"}},
    {3, 0, {"recording trigger", "flight recording trigger"}},
    {4, 14, {"gps latitude"}},
    {5, 15, {"gps longitude"}},
    {6, 16, {"gps altitude"}},
    {7, 0, {"gps seconds past midnight utc"}},
    {8, 0, {"gps fix quality"}},
    {9, 24, {"gps satellite count"}},
    {10, 19, {"gps hdop"}},
    {11, 3, {"gps vehicle speed"}},
    {34, 21, {"gps distance"}},
    {12, 0, {"gps track made good"}},
    {14, 0, {"gps beacon timestamp"}},
    {15, 0, {"gps lap time"}},
    {16, 0, {"gps segment time"}},
    {17, 0, {"gps segment count"}},
    {18, 0, {"gps road power"}},
    {19, 0, {"gps turn radius"}},
    {20, 146, {"gps latg"}},
    {21, 145, {"gps longg"}},
    {22, 0, {"gps time since last here"}},
    {15, 0, {"lap time"}},
    {23, 0, {"lap time delta"}},
    {24, 0, {"best lap time"}},
    {25, 0, {"best lap time delta"}},
    {26, 6, {"internal latg"}},
    {27, 5, {"internal longg"}},
    {28, 88, {"internal vertg"}},
    {29, 4, {"obd2 rpm"}},
    {35, 12, {"obd2 tps"}},
    {36, 225, {"obd2 maf"}},
    {37, 226, {"obd2 iat"}},
    {38, 63, {"obd2 map"}},
    {30, 2, {"obd2 vehicle speed"}},
    {31, 30, {"obd2 coolant temp"}},
    {32, 74, {"obd2 oil temp"}},
    {33, 0, {"obd2 spark advance"}},
};

using pellwick::test::NameCase;

// Every name, and its upper-case form, with the id and type of the first row holding it.
NameCase const NAME_CASES[] = {
    {"time", 2, 0},
    {"TIME", 2, 0},
    {"gps distance", 13, 0},
    {"GPS DISTANCE", 13, 0},
    {"recording trigger", 3, 0},
    {"RECORDING TRIGGER", 3, 0},
    {"flight recording trigger", 3, 0},
    {"FLIGHT RECORDING TRIGGER", 3, 0},
    {"gps latitude", 4, 14},
    {"GPS LATITUDE", 4, 14},
    {"gps longitude", 5, 15},
    {"GPS LONGITUDE", 5, 15},
    {"gps altitude", 6, 16},
    {"GPS ALTITUDE", 6, 16},
    {"gps seconds past midnight utc", 7, 0},
    {"GPS SECONDS PAST MIDNIGHT UTC", 7, 0},
    {"gps fix quality", 8, 0},
    {"GPS FIX QUALITY", 8, 0},
    {"gps satellite count", 9, 24},
    {"GPS SATELLITE COUNT", 9, 24},
    {"gps hdop", 10, 19},
    {"GPS HDOP", 10, 19},
    {"gps vehicle speed", 11, 3},
    {"GPS VEHICLE SPEED", 11, 3},
    {"gps distance", 13, 0},
    {"GPS DISTANCE", 13, 0},
    {"gps track made good", 12, 0},
    {"GPS TRACK MADE GOOD", 12, 0},
    {"gps beacon timestamp", 14, 0},
    {"GPS BEACON TIMESTAMP", 14, 0},
    {"gps lap time", 15, 0},
    {"GPS LAP TIME", 15, 0},
    {"gps segment time", 16, 0},
    {"GPS SEGMENT TIME", 16, 0},
    {"gps segment count", 17, 0},
    {"GPS SEGMENT COUNT", 17, 0},
    {"gps road power", 18, 0},
    {"GPS ROAD POWER", 18, 0},
    {"gps turn radius", 19, 0},
    {"GPS TURN RADIUS", 19, 0},
    {"gps latg", 20, 146},
    {"GPS LATG", 20, 146},
    {"gps longg", 21, 145},
    {"GPS LONGG", 21, 145},
    {"gps time since last here", 22, 0},
    {"GPS TIME SINCE LAST HERE", 22, 0},
    {"lap time", 15, 0},
    {"LAP TIME", 15, 0},
    {"lap time delta", 23, 0},
    {"LAP TIME DELTA", 23, 0},
    {"best lap time", 24, 0},
    {"BEST LAP TIME", 24, 0},
    {"best lap time delta", 25, 0},
    {"BEST LAP TIME DELTA", 25, 0},
    {"internal latg", 26, 6},
    {"INTERNAL LATG", 26, 6},
    {"internal longg", 27, 5},
    {"INTERNAL LONGG", 27, 5},
    {"internal vertg", 28, 88},
    {"INTERNAL VERTG", 28, 88},
    {"obd2 rpm", 29, 4},
    {"OBD2 RPM", 29, 4},
    {"obd2 tps", 35, 12},
    {"OBD2 TPS", 35, 12},
    {"obd2 maf", 36, 225},
    {"OBD2 MAF", 36, 225},
    {"obd2 iat", 37, 226},
    {"OBD2 IAT", 37, 226},
    {"obd2 map", 38, 63},
    {"OBD2 MAP", 38, 63},
    {"obd2 vehicle speed", 30, 2},
    {"OBD2 VEHICLE SPEED", 30, 2},
    {"obd2 coolant temp", 31, 30},
    {"OBD2 COOLANT TEMP", 31, 30},
    {"obd2 oil temp", 32, 74},
    {"OBD2 OIL TEMP", 32, 74},
    {"obd2 spark advance", 33, 0},
    {"OBD2 SPARK ADVANCE", 33, 0},
};

} // namespace

// Order is part of the check because it decides repeated names. The row of id 13 comes before that
// of id 34, and both hold "gps distance"; swapping them would change the id that the name gives.
TEST(CmsLapTimerChannels, TableHoldsTheDocumentedRowsInOrder)
{
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);
}

// The cases are written out as pairs, lower case then upper case, so a name added to the table
// needs two more entries. Two names may share an id: "gps lap time" and "lap time" stand in
// separate rows, and both must give 15.
TEST(CmsLapTimerChannels, EveryNameInAnyCaseGivesTheFirstRowHoldingIt)
{
    pellwick::test::expectNameLookups(NAME_CASES, getIdFromName, getChannelType);
}

TEST(CmsLapTimerChannels, NameLookupEdgeCases)
{
    // Each case gives a name, the id expected for it and the type expected for that id. Mixed case
    // such as "Obd2 Rpm" must still give 29, but the bare "rpm" gives 0, because a part of a name
    // is no match. A null string and an empty one are both unmatched.
    pellwick::test::LookupCase const cases[] = {
        {QStringLiteral("obd2 rpm"), 29, 4},
        {QStringLiteral("OBD2 RPM"), 29, 4},
        {QStringLiteral("Obd2 Rpm"), 29, 4},
        {QStringLiteral(" obd2 rpm"), 0, 0},
        {QStringLiteral("obd2 rpm "), 0, 0},
        {QStringLiteral("rpm"), 0, 0},
        {QStringLiteral("Recording Trigger"), 3, 0},
        {QStringLiteral("FLIGHT RECORDING TRIGGER"), 3, 0},
        {QStringLiteral("gps lap time"), 15, 0},
        {QStringLiteral("GPS Lap Time"), 15, 0},
        {QStringLiteral("lap time"), 15, 0},
        {QStringLiteral("LAP TIME"), 15, 0},
        {QStringLiteral("Time"), 2, 0},
        {QStringLiteral("gps latg"), 20, 146},
        {QStringLiteral("GPS LatG"), 20, 146},
        {QString(), 0, 0},
        {QStringLiteral(""), 0, 0},
        // The distance column keeps "gps distance"; the row of id 34 that repeats it is never reached.
        {QStringLiteral("GPS Distance"), 13, 0},
        // Stored with a trailing blank that no header carries; matched without it.
        {QStringLiteral("gps segment count"), 17, 0},
        {QStringLiteral("gps segment count "), 0, 0},
    };
    pellwick::test::expectNameLookups(cases, getIdFromName, getChannelType);
}

// Works from ids and not from names, so it also reaches id 34, which the name lookup does not
// return.
TEST(CmsLapTimerChannels, TypeAndDisplayNameEdgeCases)
{
    // Type 0 does not settle the name: ids 2 and 13 have names of their own, while 3 and 15 have
    // none. Id 34 still answers with type 21 and its own names although its header leads to 13.
    // Ids 1, 39, 40 and -1 have no row and must give type 0 and empty names.
    pellwick::test::DisplayCase const cases[] = {
        {3, 0, QString(), QString()},
        {15, 0, QString(), QString()},
        {2, 0, QStringLiteral("Time"), QStringLiteral("Time")},
        {20, 146, QStringLiteral("GPS Lateral Acceleration"), QStringLiteral("GPS Lat Acc")},
        {13, 0, QStringLiteral("Distance"), QStringLiteral("Dist")},
        {34, 21, QStringLiteral("GPS Distance"), QStringLiteral("GPS Dst")},
        {4, 14, QStringLiteral("Latitude"), QStringLiteral("Lat")},
        {0, 0, QString(), QString()},
        {1, 0, QString(), QString()},
        {39, 0, QString(), QString()},
        {40, 0, QString(), QString()},
        {-1, 0, QString(), QString()},
    };
    pellwick::test::expectDisplayNames(cases, getChannelType, getDisplayName, getShortDisplayName);
    // Ids 35 to 38 are named after their types.
    int const typesOf35To38[] = {12, 225, 226, 63};
    // The array index is the id less 35, so the types must stay in id order: i = 3 gives id 38 and
    // type 63.
    for (int i = 0; i < 4; ++i) {
        CmsLapTimerChannelId const id = CmsLapTimerChannelId(35 + i);
        Channel::Type const type = Channel::Type(typesOf35To38[i]);
        EXPECT_EQ(getChannelType(id), type);
        // The expected text is fetched by type and not written out, so these four names follow any
        // change to the names of their types.
        EXPECT_EQ(getDisplayName(id), Channel::getDisplayNameByType(type, false));
        EXPECT_EQ(getShortDisplayName(id), Channel::getDisplayNameByType(type, true));
        // Without this check, a type that had no name would let two empty strings pass as equal.
        EXPECT_FALSE(getDisplayName(id).isEmpty());
    }
}

// Parser types 25 and 26 map to platform 1 and type 30 to platform 2.
TEST(CmsLapTimerChannels, SimulatorPlatformOfParserTypes)
{
    struct Case
    {
        int parserType;
        int platform;
    };
    // The values next to the mapped ones, 24, 27, 29 and 31, are included so that a range check
    // that is too wide shows up; they must give 0, as must the other types listed.
    Case const cases[]
        = {{25, 1}, {26, 1}, {30, 2}, {0, 0}, {1, 0}, {24, 0}, {27, 0}, {28, 0}, {29, 0}, {31, 0}, {32, 0}};
    // The parser type is added to the message because the failed comparison alone would show just
    // the two platform numbers.
    for (Case const& c : cases)
        EXPECT_EQ(int(getSimulatorPlatformFromParserType(ParserType(c.parserType))), c.platform) << c.parserType;
}

} // namespace cms_lap_timer_channels_test
