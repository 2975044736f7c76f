/*
 * Checks the table and the lookups of RaceTechnologyChannels against written-out expectations. The
 * rows are compared first, then names are resolved to ids and types, and last ids are resolved to
 * types and to long and short names. The comparing is done by shared helpers in pellwick::test,
 * which receive the lookup functions as arguments, so the code here is mostly data. An unknown
 * name or id is expected to give 0 and empty names, not an error.
 */
#include "import/channels/RaceTechnologyChannels.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace race_technology_channels_test {

using namespace RaceTechnologyChannels;

namespace {

using ExpectedRow = pellwick::test::TableRow;

// The documented table, in order, duplicates included.
ExpectedRow const EXPECTED_ROWS[] = {
    {0, 0, {}},
    {2, 0, {"time"}},
    {3, 0, {"distance"}},
    {27, 14, {"gps lat"}},
    {28, 15, {"gps long"}},
    {4, 6, {"lat accel"}},
    {5, 5, {"long accel"}},
    {6, 88, {"vert accel"}},
    {7, 4, {"rpm"}},
    {8, 3, {"speed"}},
    {10, 10, {"gear"}},
    {17, 86, {"yaw rate"}},
    {19, 16, {"gps altitude"}},
    {20, 17, {"gps heading"}},
    {29, 30, {"water temp"}},
    {30, 12, {"throttle position"}},
    {31, 75, {"oil pressure"}},
};

using pellwick::test::NameCase;

// Every name, and its upper-case form, with the id and type of the first row holding it.
NameCase const NAME_CASES[] = {
    {"time", 2, 0},
    {"TIME", 2, 0},
    {"distance", 3, 0},
    {"DISTANCE", 3, 0},
    {"gps lat", 27, 14},
    {"GPS LAT", 27, 14},
    {"gps long", 28, 15},
    {"GPS LONG", 28, 15},
    {"lat accel", 4, 6},
    {"LAT ACCEL", 4, 6},
    {"long accel", 5, 5},
    {"LONG ACCEL", 5, 5},
    {"vert accel", 6, 88},
    {"VERT ACCEL", 6, 88},
    {"rpm", 7, 4},
    {"RPM", 7, 4},
    {"speed", 8, 3},
    {"SPEED", 8, 3},
    {"gear", 10, 10},
    {"GEAR", 10, 10},
    {"yaw rate", 17, 86},
    {"YAW RATE", 17, 86},
    {"gps altitude", 19, 16},
    {"GPS ALTITUDE", 19, 16},
    {"gps heading", 20, 17},
    {"GPS HEADING", 20, 17},
    {"water temp", 29, 30},
    {"WATER TEMP", 29, 30},
    {"throttle position", 30, 12},
    {"THROTTLE POSITION", 30, 12},
    {"oil pressure", 31, 75},
    {"OIL PRESSURE", 31, 75},
};

} // namespace

// Ids in the table do not ascend: 27 and 28 stand between 3 and 4. A row that is added has to go
// into EXPECTED_ROWS at the same place.
TEST(RaceTechnologyChannels, TableHoldsTheDocumentedRowsInOrder)
{
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);
}

// A new name in the table needs two entries in NAME_CASES, one in lower and one in upper case,
// because that list is not derived from EXPECTED_ROWS.
TEST(RaceTechnologyChannels, EveryNameInAnyCaseGivesTheFirstRowHoldingIt)
{
    pellwick::test::expectNameLookups(NAME_CASES, getIdFromName, getChannelType);
}

TEST(RaceTechnologyChannels, NameLookupEdgeCases)
{
    // Names match as a whole, apart from letter case. "gps latitude" does not match "gps lat", and
    // "lat accel " with its trailing space gives 0 where "lat accel" gives 4. The null string and
    // the empty string are both listed, and both give 0.
    pellwick::test::LookupCase const cases[] = {
        {QStringLiteral("Speed"), 8, 3},
        {QStringLiteral("GPS LAT"), 27, 14},
        {QStringLiteral("gps latitude"), 0, 0},
        {QStringLiteral("lat accel"), 4, 6},
        {QStringLiteral("long accel"), 5, 5},
        {QStringLiteral("lat accel "), 0, 0},
        {QStringLiteral("long accel "), 0, 0},
        {QStringLiteral("time"), 2, 0},
        {QStringLiteral("distance"), 3, 0},
        {QStringLiteral("water temp"), 29, 30},
        {QStringLiteral("water temperature"), 0, 0},
        {QString(), 0, 0},
        {QStringLiteral(""), 0, 0},
    };
    pellwick::test::expectNameLookups(cases, getIdFromName, getChannelType);
}

TEST(RaceTechnologyChannels, TypeAndDisplayNameEdgeCases)
{
    // Display names do not simply repeat the table's name: id 8 is "speed" in the table but shows
    // "GPS Speed", the name of type 3. Ids 2 and 3 both have type 0, yet only 2 has a name,
    // "Time". The ids 1, 9, 15, 34, 35, 36 and -1 have no row and give type 0 with empty names,
    // just like id 0.
    pellwick::test::DisplayCase const cases[] = {
        {8, 3, QStringLiteral("GPS Speed"), QStringLiteral("GPS Spd")},
        {2, 0, QStringLiteral("Time"), QStringLiteral("Time")},
        {3, 0, QString(), QString()},
        {0, 0, QString(), QString()},
        {1, 0, QString(), QString()},
        {9, 0, QString(), QString()},
        {15, 0, QString(), QString()},
        {34, 0, QString(), QString()},
        {35, 0, QString(), QString()},
        {36, 0, QString(), QString()},
        {-1, 0, QString(), QString()},
    };
    pellwick::test::expectDisplayNames(cases, getChannelType, getDisplayName, getShortDisplayName);
}

} // namespace race_technology_channels_test
