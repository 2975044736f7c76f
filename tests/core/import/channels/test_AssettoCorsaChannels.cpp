/*
 * Holds the column table and the unit table to literal copies and checks the lookups over them.
 * Column names match only in their exact letter case, while unit names match in any case. A column
 * lookup has three outcomes: the id of a row, -1 for columns listed as ignored and for null or
 * empty text, and 0 for a name that no row holds. One unit is also looked up while statics are
 * built, which makes the unit table's readiness before main part of what is tested.
 */
#include "import/channels/AssettoCorsaChannels.h"
#include "support_ChannelTables.h"

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace assetto_corsa_channels_test {

using namespace AssettoCorsaChannels;

namespace {

using ExpectedRow = pellwick::test::TableRow;

// The documented table, in order.
ExpectedRow const EXPECTED_ROWS[] = {
    {0, 0, {}},
    {1, 4, {"rpms"}},
    {2, 3, {"speedKmh"}},
    {3, 6, {"accG lat"}},
    {4, 5, {"accG vert"}},
    {5, 88, {"accG lon"}},
    {6, 25, {"brake"}},
    {7, 104, {"fuel"}},
    {8, 10, {"gear"}},
    {9, 106, {"pitch"}},
    {10, 108, {"roll"}},
    {11, 77, {"suspensionTravel fl"}},
    {12, 76, {"suspensionTravel fr"}},
    {13, 79, {"suspensionTravel bl"}},
    {14, 78, {"suspensionTravel br"}},
    {15, 39, {"tyreCoreTemperature fl"}},
    {16, 38, {"tyreCoreTemperature fr"}},
    {17, 41, {"tyreCoreTemperature bl"}},
    {18, 40, {"tyreCoreTemperature br"}},
    {19, 12, {"gas"}},
    {20, 11, {"steerAngle"}},
    {21, 15, {"carCoordinates z", "Longitude"}},
    {22, 14, {"carCoordinates x", "Latitude"}},
    {23, 21, {"distanceTraveled"}},
    {24, 17, {"heading"}},
    {25, 224, {"completedLaps"}},
    {26, 82, {"iCurrentTime"}},
    {-1, 0,
        {"numberOfTyresOut", "currentSectorIndex", "lastSectorTime", "numberOfLaps", "replayTimeMultiplier",
            "carDamage1", "carDamage2", "carDamage3", "carDamage4", "carDamage5"}},
};

using pellwick::test::NameCase;

// Every column name as written, and its upper-case form, which no row holds.
NameCase const NAME_CASES[] = {
    {"rpms", 1, 4},
    {"RPMS", 0, 0},
    {"speedKmh", 2, 3},
    {"SPEEDKMH", 0, 0},
    {"accG lat", 3, 6},
    {"ACCG LAT", 0, 0},
    {"accG vert", 4, 5},
    {"ACCG VERT", 0, 0},
    {"accG lon", 5, 88},
    {"ACCG LON", 0, 0},
    {"brake", 6, 25},
    {"BRAKE", 0, 0},
    {"fuel", 7, 104},
    {"FUEL", 0, 0},
    {"gear", 8, 10},
    {"GEAR", 0, 0},
    {"pitch", 9, 106},
    {"PITCH", 0, 0},
    {"roll", 10, 108},
    {"ROLL", 0, 0},
    {"suspensionTravel fl", 11, 77},
    {"SUSPENSIONTRAVEL FL", 0, 0},
    {"suspensionTravel fr", 12, 76},
    {"SUSPENSIONTRAVEL FR", 0, 0},
    {"suspensionTravel bl", 13, 79},
    {"SUSPENSIONTRAVEL BL", 0, 0},
    {"suspensionTravel br", 14, 78},
    {"SUSPENSIONTRAVEL BR", 0, 0},
    {"tyreCoreTemperature fl", 15, 39},
    {"TYRECORETEMPERATURE FL", 0, 0},
    {"tyreCoreTemperature fr", 16, 38},
    {"TYRECORETEMPERATURE FR", 0, 0},
    {"tyreCoreTemperature bl", 17, 41},
    {"TYRECORETEMPERATURE BL", 0, 0},
    {"tyreCoreTemperature br", 18, 40},
    {"TYRECORETEMPERATURE BR", 0, 0},
    {"gas", 19, 12},
    {"GAS", 0, 0},
    {"steerAngle", 20, 11},
    {"STEERANGLE", 0, 0},
    {"carCoordinates z", 21, 15},
    {"CARCOORDINATES Z", 0, 0},
    {"Longitude", 21, 15},
    {"LONGITUDE", 0, 0},
    {"carCoordinates x", 22, 14},
    {"CARCOORDINATES X", 0, 0},
    {"Latitude", 22, 14},
    {"LATITUDE", 0, 0},
    {"distanceTraveled", 23, 21},
    {"DISTANCETRAVELED", 0, 0},
    {"heading", 24, 17},
    {"HEADING", 0, 0},
    {"completedLaps", 25, 224},
    {"COMPLETEDLAPS", 0, 0},
    {"iCurrentTime", 26, 82},
    {"ICURRENTTIME", 0, 0},
    {"numberOfTyresOut", -1, 0},
    {"NUMBEROFTYRESOUT", 0, 0},
    {"currentSectorIndex", -1, 0},
    {"CURRENTSECTORINDEX", 0, 0},
    {"lastSectorTime", -1, 0},
    {"LASTSECTORTIME", 0, 0},
    {"numberOfLaps", -1, 0},
    {"NUMBEROFLAPS", 0, 0},
    {"replayTimeMultiplier", -1, 0},
    {"REPLAYTIMEMULTIPLIER", 0, 0},
    {"carDamage1", -1, 0},
    {"CARDAMAGE1", 0, 0},
    {"carDamage2", -1, 0},
    {"CARDAMAGE2", 0, 0},
    {"carDamage3", -1, 0},
    {"CARDAMAGE3", 0, 0},
    {"carDamage4", -1, 0},
    {"CARDAMAGE4", 0, 0},
    {"carDamage5", -1, 0},
    {"CARDAMAGE5", 0, 0},
};

// One expected row of the unit table: a unit and the texts that select it.
struct ExpectedUnitRow
{
    // The numeric value of the unit, as in Unit's own constants.
    int unit;
    // Written in lower case here; UnitEdgeCases shows that "MPH" and "Mile/H" find their rows too.
    std::vector<char const*> names;
    bool degreesPerSecond; // the row also holds the degree sign followed by "/s"
};

// The rows stand in table order. Some units have two spellings, such as "mph" and "mile/h" for 17;
// the deg/s row gets its second one through the flag instead of the list.
ExpectedUnitRow const EXPECTED_UNITS[] = {
    {46, {"mm"}, false},
    {15, {"cm"}, false},
    {9, {"m"}, false},
    {10, {"km"}, false},
    {12, {"in"}, false},
    {13, {"ft"}, false},
    {2, {"f"}, false},
    {14, {"yd"}, false},
    {11, {"mile"}, false},
    {25, {"%"}, false},
    {1, {"c"}, false},
    {21, {"deg"}, false},
    {38, {"deg/s"}, true},
    {40, {"g"}, false},
    {16, {"km/h"}, false},
    {18, {"m/s"}, false},
    {17, {"mph", "mile/h"}, false},
    {31, {"ms", "msec"}, false},
    {6, {"psi"}, false},
    {39, {"rpm"}, false},
    {32, {"s"}, false},
    {27, {"v"}, false},
    {26, {"la"}, false},
    {33, {"min"}, false},
    {52, {"kpa"}, false},
    {51, {"l"}, false},
    {41, {"none"}, false},
};

// Looked up while this program's statics are built, before main.
Unit const* const DEGREES_PER_SECOND_AT_START = getUnitFromString(QStringLiteral("\u00b0/s"));

} // namespace

// C++ leaves open the order in which statics of different source files are built. A unit table
// that was an ordinary global elsewhere could still be empty when DEGREES_PER_SECOND_AT_START
// calls the lookup, so the table has to be ready on first use. The test itself runs after main has
// begun and only inspects the pointer kept from that early call.
TEST(AssettoCorsaChannels, UnitsAreReadyDuringStaticInitialisation)
{
    // Checked apart from the next comparison, which would also hold if both pointers were null.
    EXPECT_NE(DEGREES_PER_SECOND_AT_START, nullptr);
    // Compares addresses, not contents: the early lookup must give the same Unit object that
    // getSpecificUnit returns later.
    EXPECT_EQ(DEGREES_PER_SECOND_AT_START, Unit::getSpecificUnit(Unit::DEG_PER_SECOND));
}

TEST(AssettoCorsaChannels, TablesHoldTheDocumentedRowsInOrder)
{
    // The row of id 0 comes first and has no names; the row of id -1 comes last and gathers the
    // ignored columns under one id.
    pellwick::test::expectSameRows(channelRows(), EXPECTED_ROWS);

    pellwick::test::expectSameUnitRows(unitRows(), EXPECTED_UNITS);
}

TEST(AssettoCorsaChannels, EveryColumnNameMatchesOnlyAsWritten)
{
    // "carDamage1" gives -1 but "CARDAMAGE1" gives 0. Both have type 0, so only the id tells an
    // ignored column from an unknown one.
    pellwick::test::expectNameLookups(NAME_CASES, getIdFromName, getChannelType);
}

TEST(AssettoCorsaChannels, NameLookupEdgeCases)
{
    // Null and empty names give -1, as an ignored column does, not the 0 of an unknown name. A
    // leading space or a changed first letter is enough to miss: " rpms", "Rpms" and "longitude"
    // all give 0.
    pellwick::test::LookupCase const cases[] = {
        {QString(), -1, 0},
        {QStringLiteral(""), -1, 0},
        {QStringLiteral("rpms"), 1, 4},
        {QStringLiteral("Rpms"), 0, 0},
        {QStringLiteral(" rpms"), 0, 0},
        {QStringLiteral("Longitude"), 21, 15},
        {QStringLiteral("longitude"), 0, 0},
        {QStringLiteral("completedLaps"), 25, 224},
        {QStringLiteral("carDamage3"), -1, 0},
        {QStringLiteral("numberOfLaps"), -1, 0},
        {QStringLiteral("accG lon"), 5, 88},
        {QStringLiteral("accG vert"), 4, 5},
        {QStringLiteral("pitch"), 9, 106},
        {QStringLiteral("roll"), 10, 108},
    };
    pellwick::test::expectNameLookups(cases, getIdFromName, getChannelType);
}

TEST(AssettoCorsaChannels, TypeAndDisplayNameEdgeCases)
{
    // Carries both display names as QString, so that a case can tell a null string from an empty
    // one.
    struct Case
    {
        int id;
        int type;
        QString longName; // null: a null string; "": the empty, non-null string
        QString shortName;
    };
    // The table's ids run from -1 to 26. The cases 27 and -2 lie just outside at either end and
    // must fall back to type 255 and "Other", while -1 and 0 are rows of their own with type 0 and
    // empty names.
    Case const cases[] = {
        {-1, 0, QStringLiteral(""), QStringLiteral("")},
        {0, 0, QStringLiteral(""), QStringLiteral("")},
        {1, 4, QStringLiteral("RPM"), QStringLiteral("RPM")},
        {3, 6, QStringLiteral("Lateral Acceleration"), QStringLiteral("Lat Acc")},
        {26, 82, QStringLiteral("Time"), QStringLiteral("Time")},
        {27, 255, QStringLiteral("Other"), QStringLiteral("Other")},
        {-2, 255, QStringLiteral("Other"), QStringLiteral("Other")},
    };
    for (Case const& c : cases) {
        // Adds the id to any failure message, since the cases share the same checks.
        SCOPED_TRACE(c.id);
        // The cast lets the loop pass numbers that have no row, such as 27 and -2, to functions
        // that take the enum.
        AssettoCorsaChannelId const id = AssettoCorsaChannelId(c.id);
        EXPECT_EQ(int(getChannelType(id)), c.type);
        EXPECT_EQ(getDisplayName(id), c.longName);
        EXPECT_EQ(getShortDisplayName(id), c.shortName);
        // QString's == treats a null string and an empty one as equal, so the comparisons above
        // would pass for a null name at ids -1 and 0. These two checks demand the empty, non-null
        // string.
        EXPECT_FALSE(getDisplayName(id).isNull());
        EXPECT_FALSE(getShortDisplayName(id).isNull());
    }
}

TEST(AssettoCorsaChannels, UnitEdgeCases)
{
    // An expected -1 means that no unit matches: null, empty and unknown text, and "km/h " because
    // the trailing space isn't trimmed. The degree sign is U+00B0, the bytes C2 B0 in UTF-8 and
    // the single byte B0 in Latin-1, so each spelling decodes to the same character before the
    // lookup. The "/S" case also shows that letter case is ignored beside a non-ASCII character.
    pellwick::test::UnitCase const cases[] = {
        {QStringLiteral("MPH"), Unit::MILES_PER_HOUR},
        {QStringLiteral("Mile/H"), Unit::MILES_PER_HOUR},
        {QStringLiteral("la"), Unit::FRACTION},
        {QStringLiteral("none"), Unit::UNITLESS},
        {QStringLiteral("deg/s"), Unit::DEG_PER_SECOND},
        // The degree sign written three ways: escaped, as UTF-8 source text and as raw bytes.
        {QStringLiteral("\u00b0/s"), Unit::DEG_PER_SECOND},
        {QString::fromUtf8(u8"°/s"), Unit::DEG_PER_SECOND},
        {QString::fromUtf8("\xC2\xB0/S"), Unit::DEG_PER_SECOND},
        {DEGREE + QLatin1String("/s"), Unit::DEG_PER_SECOND},
        {QString::fromLatin1("\xB0/s"), Unit::DEG_PER_SECOND},
        {QStringLiteral("km/h "), -1},
        {QString(), -1},
        {QStringLiteral(""), -1},
        {QStringLiteral("furlong"), -1},
    };
    pellwick::test::expectUnitLookups(cases, getUnitFromString);
}

// The z coordinate stands for longitude and the x coordinate for latitude, in line with ids 21 and
// 22 of the table. Each predicate accepts both names of its own axis.
TEST(AssettoCorsaChannels, CoordinateColumns)
{
    EXPECT_TRUE(matchesLongitudeChannel(QStringLiteral("carCoordinates z")));
    EXPECT_TRUE(matchesLongitudeChannel(QStringLiteral("Longitude")));
    EXPECT_FALSE(matchesLongitudeChannel(QStringLiteral("Latitude")));
    // Null text has to be refused here although getIdFromName gives it an id, -1, that belongs to
    // a row.
    EXPECT_FALSE(matchesLongitudeChannel(QString()));
    EXPECT_FALSE(matchesLongitudeChannel(QStringLiteral("")));
    EXPECT_TRUE(matchesLatitudeChannel(QStringLiteral("carCoordinates x")));
    EXPECT_TRUE(matchesLatitudeChannel(QStringLiteral("Latitude")));
    EXPECT_FALSE(matchesLatitudeChannel(QStringLiteral("Longitude")));
    EXPECT_FALSE(matchesLatitudeChannel(QString()));
}

} // namespace assetto_corsa_channels_test
