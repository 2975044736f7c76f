/*
 * Holds the channel table to a literal copy of its rows and checks the functions that read it:
 * header to id, id to type and display names, and value conversion. Each test hands expected data
 * and the functions under test to the shared checks of support_ChannelTables.h. Headers match in
 * any letter case but otherwise exactly. The tests share only constant data, so they can run in
 * any order.
 */
#include "import/channels/ApexProChannels.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace apex_pro_channels_test {

using namespace ApexProChannels;

namespace {

struct ExpectedRow
{
    int id;
    int type;
    // Compared with the row's unit->specific as a number. A row with 0 here still has to point to
    // a unit object.
    int unit;
    std::vector<char const*> names;
};

// The documented table, in order (id 10 before id 9).
ExpectedRow const EXPECTED_ROWS[] = {
    {0, 0, 0, {}},
    {1, 0, 32, {"time (s)"}},
    {2, 1, 9, {"distance (m)"}},
    {3, 0, 41, {"lap #"}},
    {4, 148, 25, {"apex score", "apex (%)"}},
    {5, 5, 40, {"ax (g)"}},
    {6, 6, 40, {"ay (g)"}},
    {7, 44, 0, {"gz (deg/s)"}},
    {8, 0, 0, {"fixtype"}},
    {10, 15, 21, {"lon (deg)"}},
    {9, 14, 21, {"lat (deg)"}},
    {11, 16, 9, {"height (m)"}},
    {12, 3, 18, {"speed (m/s)"}},
    {13, 17, 21, {"heading (deg)"}},
};

using pellwick::test::NameCase;

// Each header stands here as written and in upper case, and both must give the same id and type.
// The types repeat those of EXPECTED_ROWS, so a change of type has to be made in both.
NameCase const NAME_CASES[] = {
    {"time (s)", 1, 0},
    {"TIME (S)", 1, 0},
    {"distance (m)", 2, 1},
    {"DISTANCE (M)", 2, 1},
    {"lap #", 3, 0},
    {"LAP #", 3, 0},
    {"apex score", 4, 148},
    {"APEX SCORE", 4, 148},
    {"apex (%)", 4, 148},
    {"APEX (%)", 4, 148},
    {"ax (g)", 5, 5},
    {"AX (G)", 5, 5},
    {"ay (g)", 6, 6},
    {"AY (G)", 6, 6},
    {"gz (deg/s)", 7, 44},
    {"GZ (DEG/S)", 7, 44},
    {"fixtype", 8, 0},
    {"FIXTYPE", 8, 0},
    {"lon (deg)", 10, 15},
    {"LON (DEG)", 10, 15},
    {"lat (deg)", 9, 14},
    {"LAT (DEG)", 9, 14},
    {"height (m)", 11, 16},
    {"HEIGHT (M)", 11, 16},
    {"speed (m/s)", 12, 3},
    {"SPEED (M/S)", 12, 3},
    {"heading (deg)", 13, 17},
    {"HEADING (DEG)", 13, 17},
};

} // namespace

TEST(ApexProChannels, TableHoldsTheDocumentedRowsInOrder)
{
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);
    // Rows are paired by position, not by id: index 9 is id 10 and index 10 is id 9.
    for (std::size_t i = 0; i < std::size(EXPECTED_ROWS); ++i) {
        ASSERT_NE(channelRows()[i].unit, nullptr) << i;
        EXPECT_EQ(int(channelRows()[i].unit->specific), EXPECTED_ROWS[i].unit) << i;
    }
}

TEST(ApexProChannels, EveryHeaderInAnyCaseGivesItsRow)
{
    pellwick::test::expectNameLookups(NAME_CASES, getIdFromName, getChannelType);
}

TEST(ApexProChannels, NameLookupEdgeCases)
{
    // The trailing space in "time (s) " makes it unknown, so the lookup doesn't trim. Unknown,
    // null and empty headers all give 0.
    pellwick::test::HeaderCase const cases[] = {
        {QStringLiteral("apex (%)"), 4},
        {QStringLiteral("Apex (%)"), 4},
        {QStringLiteral("apex score"), 4},
        {QStringLiteral("APEX Score"), 4},
        {QStringLiteral("lat (deg)"), 9},
        {QStringLiteral("lon (deg)"), 10},
        {QStringLiteral("time (s) "), 0},
        {QString(), 0},
        {QStringLiteral(""), 0},
    };
    pellwick::test::expectHeaderIds(cases, getIdFromName);
}

TEST(ApexProChannels, ConvertValueOnlyChangesKnownUnitsOfTheStorageKind)
{
    // Only id 12, the speed in m/s, changes: 10 * 3.6 = 36 km/h. The ids without a row (14, 15,
    // -1) must hand the value back as it came.
    pellwick::test::ConversionCase const cases[] = {
        {10, 12, 36},
        {1.5, 5, 1.5},
        {42, 7, 42},
        {42, 1, 42},
        {42, 14, 42},
        {42, 15, 42},
        {42, 2, 42},
        {42, 3, 42},
        {42, 4, 42},
        {42, 10, 42},
        {42, 11, 42},
        {42, 13, 42},
        {42, -1, 42},
    };
    pellwick::test::expectConvertedValues(cases, convertValue);
}

TEST(ApexProChannels, TypeAndDisplayNameEdgeCases)
{
    pellwick::test::DisplayCase const cases[] = {
        {7, 44, QStringLiteral("Accelerometer Z Axis"), QStringLiteral("Acc Z")},
        {14, 0, QStringLiteral(""), QStringLiteral("")},
        {15, 0, QStringLiteral(""), QStringLiteral("")},
        {0, 0, QStringLiteral(""), QStringLiteral("")},
        {1, 0, QStringLiteral("Time"), QStringLiteral("Time")},
        {12, 3, QStringLiteral("GPS Speed"), QStringLiteral("GPS Spd")},
        {3, 0, QString(), QString()},
        {8, 0, QString(), QString()},
        {16, 0, QString(), QString()},
    };
    pellwick::test::expectDisplayNames(cases, getChannelType, getDisplayName, getShortDisplayName);
}

} // namespace apex_pro_channels_test
