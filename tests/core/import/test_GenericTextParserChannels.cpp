/*
 * Pins down the channel table of the generic text parser and the lookups built on it, by comparing
 * them with literal tables of plain integers. One test compares the rows themselves; the others go
 * from a column name to an id, and from an id to a channel type and two display names. Id 0 with
 * type 0 is the result for a name the table does not hold. Where rows share a name or an id, the
 * expected result is that of the earliest row.
 */
#include "GenericTextParserChannels.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

using namespace GenericTextParserChannels;

namespace {

// Ids may repeat between rows: 8 stands in two, first with type 0 and later with type 1. The row
// of id 0 has no names, so no column name can match it.
struct ExpectedRow
{
    int id;
    int type;
    std::vector<char const*> names;
};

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

struct NameCase
{
    char const* name;
    int id;
    int type;
};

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

// Holds a QString rather than a character pointer so that a null string and an empty one can be
// separate cases.
struct LookupCase
{
    QString name;
    int id;
    int type;
};

struct DisplayCase
{
    int id;
    int type;
    QString longName; // null: a null string
    QString shortName;
};

// The type is looked up from the id just returned, not from the name, so both steps must settle on
// the same row: "distance" gives 8, and 8 then gives type 0.
void expectLookups(std::vector<LookupCase> const& cases)
{
    for (LookupCase const& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        GenericTextParserChannelId const id = getIdFromName(c.name);
        EXPECT_EQ(int(id), c.id);
        EXPECT_EQ(int(getChannelType(id)), c.type);
    }
}

void expectDisplayNames(std::vector<DisplayCase> const& cases)
{
    for (DisplayCase const& c : cases) {
        SCOPED_TRACE(c.id);
        GenericTextParserChannelId const id = GenericTextParserChannelId(c.id);
        EXPECT_EQ(int(getChannelType(id)), c.type);
        EXPECT_EQ(getDisplayName(id), c.longName);
        EXPECT_EQ(getShortDisplayName(id), c.shortName);
        // QString's == treats null and empty as equal, so the comparisons above would accept an
        // empty name where a null one is expected.
        EXPECT_EQ(getDisplayName(id).isNull(), c.longName.isNull());
        EXPECT_EQ(getShortDisplayName(id).isNull(), c.shortName.isNull());
    }
}

} // namespace

TEST(GenericTextParserChannels, TableHoldsTheDocumentedRowsInOrder)
{
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);
}

TEST(GenericTextParserChannels, EveryNameInAnyCaseGivesTheFirstRowHoldingIt)
{
    for (NameCase const& c : NAME_CASES) {
        SCOPED_TRACE(c.name);
        GenericTextParserChannelId const id = getIdFromName(QString::fromLatin1(c.name));
        EXPECT_EQ(int(id), c.id);
        EXPECT_EQ(int(getChannelType(id)), c.type);
    }
}

TEST(GenericTextParserChannels, NameLookupEdgeCases)
{
    // A name must match whole: "speed" is only the start of "speed kph", and "water temp" goes
    // beyond "water", so both give 0.
    expectLookups({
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
    });
}

TEST(GenericTextParserChannels, TypeAndDisplayNameEdgeCases)
{
    // Ids 13, 14 and 16 share type 24 and therefore the same names, whatever their columns are
    // called. Type 0 does not settle the names: id 2 gives "Time" while id 8 gives null strings.
    // Ids in no row, such as 1, 15 and -1, give type 0 and null names.
    expectDisplayNames({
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
    });
}
