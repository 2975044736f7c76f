/*
 * Checks the Traqmate channel table and the functions that read it against literal tables of
 * expected results. The channel id links the steps: a column header gives an id, and the id then
 * gives the type, the display names and the conversion of a value. The test bodies mostly hand
 * their cases and the functions under test to shared helpers in pellwick::test. The tables are
 * constant and no test leaves state behind, so the tests can run in any order.
 */
#include "import/channels/TraqmateChannels.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace traqmate_channels_test {

using namespace TraqmateChannels;

namespace {

struct ExpectedRow
{
    int id;
    int type;
    // A raw value is divided by this, so 1.0 leaves it unchanged.
    double divisor;
    // Headers in lower case; the list is empty for a row that no header leads to.
    std::vector<char const*> names;
};

// The documented table, in order (the Fahrenheit row converts instead of dividing).
ExpectedRow const EXPECTED_ROWS[] = {
    {0, 0, 1.0, {}},
    {2, 0, 1.0, {"elapsed time"}},
    {3, 4, 1.0, {"rpms"}},
    {4, 17, 1.0, {"heading(deg)"}},
    {5, 14, 1.0, {"lat (degrees)"}},
    {6, 15, 1.0, {"lon (degrees)"}},
    {7, 16, 3.281, {"altitude (feet)"}},
    {8, 7, 1.0, {"temperature (degrees f)"}},
    {9, 3, 0.621, {"velocity (mph)"}},
    {10, 42, 1.0, {"xgs"}},
    {11, 43, 1.0, {"ygs"}},
    {12, 10, 1.0, {"gear"}},
    {13, 90, 100.0, {"brake bias"}},
    {14, 37, 1.0, {"brake press"}},
    {15, 12, 100.0, {"throttle"}},
    {16, 11, 1.0, {"steering"}},
    {17, 6, 1.0, {}},
    {18, 5, 1.0, {}},
    {19, 21, 1.0, {}},
    {20, 80, 1.0, {}},
    {21, 9, 1.0, {}},
};

using pellwick::test::NameCase;

// Each row gives the header, then the id, then the type, so rpms has id 3 and type 4. Ids 0 and 17
// to 21 have no header and are absent.
NameCase const NAME_CASES[] = {
    {"elapsed time", 2, 0},
    {"ELAPSED TIME", 2, 0},
    {"rpms", 3, 4},
    {"RPMS", 3, 4},
    {"heading(deg)", 4, 17},
    {"HEADING(DEG)", 4, 17},
    {"lat (degrees)", 5, 14},
    {"LAT (DEGREES)", 5, 14},
    {"lon (degrees)", 6, 15},
    {"LON (DEGREES)", 6, 15},
    {"altitude (feet)", 7, 16},
    {"ALTITUDE (FEET)", 7, 16},
    {"temperature (degrees f)", 8, 7},
    {"TEMPERATURE (DEGREES F)", 8, 7},
    {"velocity (mph)", 9, 3},
    {"VELOCITY (MPH)", 9, 3},
    {"xgs", 10, 42},
    {"XGS", 10, 42},
    {"ygs", 11, 43},
    {"YGS", 11, 43},
    {"gear", 12, 10},
    {"GEAR", 12, 10},
    {"brake bias", 13, 90},
    {"BRAKE BIAS", 13, 90},
    {"brake press", 14, 37},
    {"BRAKE PRESS", 14, 37},
    {"throttle", 15, 12},
    {"THROTTLE", 15, 12},
    {"steering", 16, 11},
    {"STEERING", 16, 11},
};

} // namespace

TEST(TraqmateChannels, TableHoldsTheDocumentedRowsInOrder)
{
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);
    // Rows are matched by position, not by id: there is no id 1, so index 1 holds id 2.
    for (std::size_t i = 0; i < std::size(EXPECTED_ROWS); ++i)
        EXPECT_EQ(channelRows()[i].divisor, EXPECTED_ROWS[i].divisor) << i;
}

TEST(TraqmateChannels, EveryHeaderInAnyCaseGivesItsRow)
{
    pellwick::test::expectNameLookups(NAME_CASES, getIdFromName, getChannelType);
}

TEST(TraqmateChannels, NameLookupEdgeCases)
{
    // Only case is ignored. A leading space or an added inner one, as in "heading (deg)", gives 0,
    // which is also the id of the table's first row.
    pellwick::test::HeaderCase const cases[] = {
        {QStringLiteral("RPMS"), 3},
        {QStringLiteral("velocity (mph)"), 9},
        {QStringLiteral("Velocity (MPH)"), 9},
        {QStringLiteral("VeLoCiTy (mPh)"), 9},
        {QStringLiteral(" rpms"), 0},
        {QStringLiteral("heading(deg)"), 4},
        {QStringLiteral("heading (deg)"), 0},
        {QString(), 0},
        {QStringLiteral(""), 0},
    };
    pellwick::test::expectHeaderIds(cases, getIdFromName);
}

TEST(TraqmateChannels, ConvertValueIsExact)
{
    // Each case holds the raw value, the id and the result. Id 8 turns Fahrenheit into Celsius,
    // (212 - 32) * 5 / 9 = 100, and id 7 divides, 328.1 / 3.281 = 100. Ids 1 and 22 have no row
    // and return the value unchanged.
    pellwick::test::ConversionCase const cases[] = {
        {212, 8, 100},
        {50, 8, 10},
        {328.1, 7, 100},
        {62.1, 9, 100},
        {50, 13, 0.5},
        {75, 15, 0.75},
        {42, 3, 42},
        {42, 1, 42},
        {42, 22, 42},
    };
    pellwick::test::expectConvertedValues(cases, convertValue);
}

TEST(TraqmateChannels, TypeAndDisplayNameEdgeCases)
{
    // A name cannot be worked out from the type alone: ids 0 and 2 both have type 0, but only id 2
    // is called Time. Ids outside the table, -1 included, give type 0 and no name.
    pellwick::test::DisplayCase const cases[] = {
        {17, 6, QStringLiteral("Lateral Acceleration"), QStringLiteral("Lat Acc")},
        {0, 0, QStringLiteral(""), QStringLiteral("")},
        {1, 0, QStringLiteral(""), QStringLiteral("")},
        {22, 0, QStringLiteral(""), QStringLiteral("")},
        {2, 0, QStringLiteral("Time"), QStringLiteral("Time")},
        {3, 4, QStringLiteral("RPM"), QStringLiteral("RPM")},
        {9, 3, QStringLiteral("GPS Speed"), QStringLiteral("GPS Spd")},
        {23, 0, QString(), QString()},
        {-1, 0, QString(), QString()},
    };
    pellwick::test::expectDisplayNames(cases, getChannelType, getDisplayName, getShortDisplayName);
}

} // namespace traqmate_channels_test
