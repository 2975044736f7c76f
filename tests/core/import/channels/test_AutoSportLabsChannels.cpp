/*
 * Checks the channel table against an expected copy, ROWS, which ties an id to its type, type
 * name, division factor, unit and headers. The first test walks ROWS by id and then sends the
 * gathered headers back through the header lookup, so both directions are held to the same data.
 * The later tests cover letter case, stray blanks, unmatched headers and ids just outside the
 * table. One unit pointer is fetched while statics are built and compared once the tests run, so
 * the table has to answer before main as well.
 */
#include "import/channels/AutoSportLabsChannels.h"

#include "model/values/Units.h"
#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace auto_sport_labs_channels_test {

using namespace AutoSportLabsChannels;
using namespace pellwick::test;

namespace {

// Stands for a factor that is not a number. NaN is unequal even to itself, so factors are compared
// through sameFactor and not with EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct ExpectedRow
{
    int id;
    int type;
    char const* typeName; // long name of the type, null for type 0
    double factor;
    // Cast to Unit::Specific before use; the 6 of the oil pressure row, for example, must give the
    // same unit as Unit::PSI.
    int unit;
    // Written in lower case, and empty for ids 0 and 40. A header may stand in one row only.
    std::vector<char const*> headers;
};

// Ids run from 0 to 40 without a gap, so a new channel needs a row here and a new count in the
// size check. Type 255 is shared by ids 4, 14 and 20, so a type does not lead back to a single id.
ExpectedRow const ROWS[] = {
    // --- expected rows ---
    {0, 0, nullptr, NaN, 0, {}}, {1, 0, nullptr, 1, 31, {"interval"}}, {2, 0, nullptr, 1, 31, {"utc"}},
    {3, 80, "Air Fuel Ratio", 1, 25, {"afr"}}, {4, 255, "Other", 1, 25, {"fuellevel"}},
    {5, 75, "Oil Pressure", 1, 6, {"oilpress", "oilpres", "oil pressure", "oil press", "oil_pressure"}},
    {6, 9, "Battery Voltage", 1, 27, {"battery"}}, {7, 5, "Longitudinal Acceleration", 1, 40, {"accelx"}},
    {8, 6, "Lateral Acceleration", -1, 40, {"accely"}}, {9, 44, "Accelerometer Z Axis", 1, 40, {"accelz"}},
    {10, 86, "Yaw Rate", 1, 38, {"yaw"}}, {11, 87, "Pitch Rate", 1, 38, {"pitch"}},
    {12, 85, "Roll Rate", 1, 38, {"roll"}}, {13, 4, "RPM", 1, 39, {"rpm", "engine speed", "revs"}},
    {14, 255, "Other", 1, 0, {"wheel"}}, {15, 14, "Latitude", 1, 21, {"latitude"}},
    {16, 15, "Longitude", 1, 21, {"longitude"}}, {17, 3, "GPS Speed", 1, 17, {"speed", "gps speed", "gps_speed"}},
    {18, 1, "Distance", 1, 11, {"distance"}}, {19, 16, "Altitude", 1, 13, {"altitude"}},
    {20, 255, "Other", 1, 41, {"gpsqual"}}, {21, 19, "Horizontal DOP", 1, 41, {"gpsdop"}},
    {22, 24, "Number of Satellites", 1, 41, {"gpssats"}}, {23, 0, nullptr, 1, 41, {"lapcount"}},
    {24, 0, nullptr, 1, 33, {"laptime"}}, {25, 0, nullptr, 1, 41, {"sector"}}, {26, 0, nullptr, 1, 33, {"sectortime"}},
    {27, 0, nullptr, 1, 33, {"predtime"}}, {28, 0, nullptr, 1, 33, {"elapsedtime"}},
    {29, 0, nullptr, 1, 41, {"currentlap"}},
    {30, 83, "Air Intake Temperature", 1, 1, {"mat", "mass air temperature", "air intake temp", "ait"}},
    {31, 144, "Air Intake Pressure", 1, 6, {"map", "mass air pressure", "air intake pressure", "aip"}},
    {32, 30, "Water Temperature", 1, 1,
        {"engine temp", "water temp", "coolant temp", "water_temp", "enginetemp", "watertemp"}},
    {33, 32, "Exhaust Temperature", 1, 1, {"exhausttemp", "exhaust temperature", "exhaust_temp"}},
    {34, 37, "Brake Pressure", 1, 6, {"brakepressure", "brake pressure", "brake_press", "brakepsi", "brake p"}},
    {35, 73, "Front Brake Pressure", 1, 6,
        {"frontbrakepressure", "front brake pressure", "front brake_press", "frontbrakepsi", "f brake p"}},
    {36, 81, "Rear Brake Pressure", 1, 6,
        {"rearbrakepressure", "rear brake pressure", "rear brake_press", "rearbrakepsi", "r brake p"}},
    {37, 70, "Steering", 1, 21,
        {"steering", "steering angle", "steer", "steering_angle", "steeringangle", "steer ang", "steer angle"}},
    {38, 12, "Throttle Position", 100, 25,
        {"throttle", "tps", "throttleposition", "throttle_pos", "throttle_posit", "accel_pos"}},
    {39, 74, "Oil Temperature", 1, 1, {"oiltemp", "oil temperature", "oil_temp", "oil_temperature"}},
    {40, 0, nullptr, NaN, 0, {}},
    // --- end of expected rows ---
};

// Casts without a range check, which lets the tests ask for ids such as 41 and -1 that no row has.
AutoSportLabsChannelId id(int n)
{
    return static_cast<AutoSportLabsChannelId>(n);
}

// Taken while this file's statics are built, before main: the table must not depend on the order
// in which translation units are initialised.
Unit const* const UNIT_SEEN_AT_START = getDefaultUnit(static_cast<AutoSportLabsChannelId>(5));

} // namespace

TEST(AutoSportLabsChannels, EveryRowAnswersAsTheTableSays)
{
    ASSERT_EQ(std::size(ROWS), 41u);
    QHash<QString, int> firstIdOfHeader;
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(int(getChannelType(id(row.id))), row.type);
        if (row.typeName) {
            EXPECT_EQ(Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), false),
                QString::fromLatin1(row.typeName));
        }
        EXPECT_TRUE(sameFactor(getDivisionFactor(id(row.id)), row.factor)) << getDivisionFactor(id(row.id));
        // The unit is dereferenced two checks further on, so a null pointer must end the test
        // here.
        ASSERT_NE(getDefaultUnit(id(row.id)), nullptr);
        // Compares addresses: the table has to hand out the very object that getSpecificUnit
        // returns, not an equal copy.
        EXPECT_EQ(getDefaultUnit(id(row.id)), Unit::getSpecificUnit(static_cast<Unit::Specific>(row.unit)));
        EXPECT_EQ(int(getDefaultUnit(id(row.id))->specific), row.unit);
        // Id 40 is expected to have no name at all, while the other rows take the long or short
        // name of their type.
        bool const named = row.id != 40;
        EXPECT_EQ(getDisplayName(id(row.id)),
            named ? Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), false) : QString());
        EXPECT_EQ(getShortDisplayName(id(row.id)),
            named ? Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), true) : QString());
        for (char const* header : row.headers) {
            // A header listed under two ids would make its expected id ambiguous, and the insert
            // below would overwrite the earlier one, so a repeat is reported first.
            EXPECT_FALSE(firstIdOfHeader.contains(QString::fromLatin1(header))) << header;
            firstIdOfHeader.insert(QString::fromLatin1(header), row.id);
        }
    }
    // Runs after the loop because it needs the headers of all rows together.
    expectHeadersGiveTheirFirstIds(firstIdOfHeader, getIdFromHeader);
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(AutoSportLabsChannels, HeaderLookups)
{
    struct Case
    {
        char const* header;
        int id;
        int type;
        int unit;
        double factor;
    };
    // The oil pressure cases show that letter case is ignored but blanks are not trimmed: "OIL
    // pRESSURE" gives 5, while a leading or trailing blank gives 0. The three "brake p" cases show
    // that the whole header counts, since "f brake p" gives 35 and not the 34 of "brake p".
    Case const cases[] = {
        {"oil pressure", 5, 75, 6, 1},
        {"Oil Pressure", 5, 75, 6, 1},
        {"OIL pRESSURE", 5, 75, 6, 1},
        {" oil pressure", 0, 0, 0, NaN},
        {"oil pressure ", 0, 0, 0, NaN},
        {"accely", 8, 6, 40, -1},
        {"gps speed", 17, 3, 17, 1},
        {"speed", 17, 3, 17, 1},
        {"distance", 18, 1, 11, 1},
        {"altitude", 19, 16, 13, 1},
        {"brake p", 34, 37, 6, 1},
        {"f brake p", 35, 73, 6, 1},
        {"r brake p", 36, 81, 6, 1},
        {"mat", 30, 83, 1, 1},
        {"map", 31, 144, 6, 1},
        {"throttle", 38, 12, 25, 100},
        {"tps", 38, 12, 25, 100},
        {"laptime", 24, 0, 33, 1},
        {"", 0, 0, 0, NaN},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.header);
        // The id found here feeds the three checks below, so "tps" must lead to 38 and from there
        // to type 12, unit 25 and factor 100. An unmatched header goes on as id 0, which must
        // still have a unit to dereference.
        AutoSportLabsChannelId const found = getIdFromHeader(QString::fromLatin1(c.header));
        EXPECT_EQ(int(found), c.id);
        EXPECT_EQ(int(getChannelType(found)), c.type);
        EXPECT_EQ(int(getDefaultUnit(found)->specific), c.unit);
        EXPECT_TRUE(sameFactor(getDivisionFactor(found), c.factor));
    }
    // Id 24 is a real channel, reached by "laptime", yet its type 0 leaves it without a name.
    EXPECT_TRUE(getDisplayName(id(24)).isEmpty());
    EXPECT_TRUE(getShortDisplayName(id(24)).isEmpty());
}

TEST(AutoSportLabsChannels, RowsOfSelectedIds)
{
    // Ids 41 and -1 lie just past either end of the table and must answer like id 0: type 0,
    // factor NaN, unit 0 and no names.
    SelectedRowCase const cases[] = {
        {4, 255, 1, 25, "Other", "Other"},
        {40, 0, NaN, 0, nullptr, nullptr},
        {0, 0, NaN, 0, nullptr, nullptr},
        {41, 0, NaN, 0, nullptr, nullptr},
        {-1, 0, NaN, 0, nullptr, nullptr},
    };
    expectSelectedRows(cases, getChannelType, getDivisionFactor, getDefaultUnit, getDisplayName, getShortDisplayName);
    EXPECT_EQ(getDefaultUnit(id(41)), Unit::getSpecificUnit(Unit::UNKNOWN));
    // The pointer taken before main must equal the one fetched now, which fails if the table was
    // still empty then or if the unit objects were rebuilt later.
    EXPECT_EQ(UNIT_SEEN_AT_START, Unit::getSpecificUnit(Unit::PSI));
}

} // namespace auto_sport_labs_channels_test
