/*
 * Checks the channel table of GenericTextParserChannels and the lookups built on it: from a column
 * name to an id, and from an id to a type and display names. The expected rows and cases are plain
 * data, and the shared helpers in pellwick::test do the comparing, with the functions under test
 * passed in. What matters most is the order of the rows: id 8 and the name "distance" occur twice,
 * with type 0 first and type 1 last, and lookups must settle on the first.
 */
#include "import/channels/GenericTextParserChannels.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace generic_text_parser_channels_test {

using namespace GenericTextParserChannels;

namespace {

using ExpectedRow = pellwick::test::TableRow;

// The documented table, in order, duplicates included.
ExpectedRow const EXPECTED_ROWS[] = {
    {0, 0, {}},
    {2, 0, {"time"}},
    {8, 0, {"distance"}},
    {14, 24, {"average db"}},
    {16, 24, {"ehpe"}},
    {3, 3, {"speed kph"}},
    {9, 14, {"latitude"}},
    {10, 15, {"longitude"}},
    {11, 16, {"altitude"}},
    {12, 17, {"course"}},
    {13, 24, {"number of satellites"}},
    {4, 4, {"rpm"}},
    {5, 30, {"water"}},
    {6, 6, {"acceleration latitude"}},
    {7, 5, {"acceleration longitude"}},
    {8, 1, {"distance"}},
};

using pellwick::test::NameCase;

// Every name, and its upper-case form, with the id and type of the first row holding it.
NameCase const NAME_CASES[] = {
    {"time", 2, 0},
    {"TIME", 2, 0},
    {"distance", 8, 0},
    {"DISTANCE", 8, 0},
    {"average db", 14, 24},
    {"AVERAGE DB", 14, 24},
    {"ehpe", 16, 24},
    {"EHPE", 16, 24},
    {"speed kph", 3, 3},
    {"SPEED KPH", 3, 3},
    {"latitude", 9, 14},
    {"LATITUDE", 9, 14},
    {"longitude", 10, 15},
    {"LONGITUDE", 10, 15},
    {"altitude", 11, 16},
    {"ALTITUDE", 11, 16},
    {"course", 12, 17},
    {"COURSE", 12, 17},
    {"number of satellites", 13, 24},
    {"NUMBER OF SATELLITES", 13, 24},
    {"rpm", 4, 4},
    {"RPM", 4, 4},
    {"water", 5, 30},
    {"WATER", 5, 30},
    {"acceleration latitude", 6, 6},
    {"ACCELERATION LATITUDE", 6, 6},
    {"acceleration longitude", 7, 5},
    {"ACCELERATION LONGITUDE", 7, 5},
    {"distance", 8, 0},
    {"DISTANCE", 8, 0},
};

} // namespace

// Compares the rows themselves, since no lookup by name or id can reach the second distance row.
TEST(GenericTextParserChannels, TableHoldsTheDocumentedRowsInOrder)
{
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);
}

TEST(GenericTextParserChannels, EveryNameInAnyCaseGivesTheFirstRowHoldingIt)
{
    // The type is asked for by id, so id 8 must give type 0 here, although the last row pairs it
    // with type 1.
    pellwick::test::expectNameLookups(NAME_CASES, getIdFromName, getChannelType);
}

TEST(GenericTextParserChannels, NameLookupEdgeCases)
{
    // A name must match as a whole: "speed" does not find "speed kph", and "water temp" does not
    // find "water". Null and empty text give id 0, as does a name that is not found, so 0 cannot
    // tell these apart.
    pellwick::test::LookupCase const cases[] = {
        {QStringLiteral("SPEED KPH"), 3, 3},
        {QStringLiteral("speed"), 0, 0},
        {QStringLiteral("course"), 12, 17},
        {QStringLiteral("average db"), 14, 24},
        {QStringLiteral("ehpe"), 16, 24},
        {QStringLiteral("number of satellites"), 13, 24},
        {QStringLiteral("water"), 5, 30},
        {QStringLiteral("water temp"), 0, 0},
        {QStringLiteral("acceleration latitude"), 6, 6},
        {QStringLiteral("acceleration longitude"), 7, 5},
        {QStringLiteral("Time"), 2, 0},
        // The first of the two distance rows wins: no type.
        {QStringLiteral("distance"), 8, 0},
        {QString(), 0, 0},
        {QStringLiteral(""), 0, 0},
    };
    pellwick::test::expectNameLookups(cases, getIdFromName, getChannelType);
}

// Display names mostly follow the type, so ids 13, 14 and 16, all of type 24, share one name
// although their column names differ.
TEST(GenericTextParserChannels, TypeAndDisplayNameEdgeCases)
{
    // Id 2 is the exception: it has type 0 but is called "Time", while ids 0 and 8 with the same
    // type have no name. Ids 1 and 15 are gaps between the rows, and 17, 18 and -1 lie outside
    // them; these give type 0 and empty names.
    pellwick::test::DisplayCase const cases[] = {
        {3, 3, QStringLiteral("GPS Speed"), QStringLiteral("GPS Spd")},
        {12, 17, QStringLiteral("Heading"), QStringLiteral("Head")},
        {14, 24, QStringLiteral("Number of Satellites"), QStringLiteral("Num Sat")},
        {16, 24, QStringLiteral("Number of Satellites"), QStringLiteral("Num Sat")},
        {13, 24, QStringLiteral("Number of Satellites"), QStringLiteral("Num Sat")},
        {5, 30, QStringLiteral("Water Temperature"), QStringLiteral("H2O Temp")},
        {2, 0, QStringLiteral("Time"), QStringLiteral("Time")},
        {8, 0, QString(), QString()},
        {0, 0, QString(), QString()},
        {1, 0, QString(), QString()},
        {15, 0, QString(), QString()},
        {17, 0, QString(), QString()},
        {18, 0, QString(), QString()},
        {-1, 0, QString(), QString()},
    };
    pellwick::test::expectDisplayNames(cases, getChannelType, getDisplayName, getShortDisplayName);
}

} // namespace generic_text_parser_channels_test
