/*
 * Holds a hand-written copy of the VBO channel table and checks the lookups of
 * RaceLogicVBOChannels against it. Lookups run in two directions: a column header gives an id, and
 * an id gives the channel type, the division factor and the long and short names. The first two
 * tests walk the whole copy, while the later ones use short case lists for shared headers, letter
 * case, near misses and ids outside the table. Where rows share a header or an id, the first row
 * in table order is the expected answer, so the order of ROWS matters.
 */
#include "import/channels/RaceLogicVBOChannels.h"

#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace race_logic_vbo_channels_test {

using namespace RaceLogicVBOChannels;
using namespace pellwick::test;

namespace {

// Expected factor of the rows 0 and 15 and of ids outside the table. NaN is unequal even to
// itself, so factors that may be NaN are compared through sameFactor and not with EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Neither ids nor headers are unique across rows: id 14 has two rows, and "rpm", "revs" and "tps"
// each stand in two rows.
struct ExpectedRow
{
    // Rows are not sorted by id: 46 comes between 17 and the second 14, and 21 comes before 20.
    int id;
    // Kept as a plain number, so that a renumbered Channel::Type value makes the tests fail.
    int type;
    char const* typeName; // long name of the type, null for type 0
    // The sign counts as well: latitude has 60 but longitude has -60.
    double factor;
    std::vector<char const*> headers;
};

// In table order, the second row of id 14 included.
ExpectedRow const ROWS[] = {
    // --- expected rows ---
    {0, 0, nullptr, NaN, {}}, {1, 0, nullptr, 1, {"time"}}, {2, 24, "Number of Satellites", 1, {"sats"}},
    {3, 14, "Latitude", 60, {"lat"}}, {4, 15, "Longitude", -60, {"long", "lon"}},
    {5, 3, "GPS Speed", 1, {"velocity", "velocity-obd"}}, {6, 17, "Heading", 1, {"heading"}},
    {7, 0, nullptr, 1, {"height"}}, {8, 0, nullptr, 1, {"vert-vel"}}, {9, 0, nullptr, 1, {"avifileindex"}},
    {10, 0, nullptr, 1, {"avitime"}}, {11, 0, nullptr, 1, {"dgps"}}, {12, 0, nullptr, 1, {"rpm"}},
    {13, 4, "RPM", 1, {"revs"}}, {14, 0, nullptr, 1, {"combog", "combo_g"}}, {15, 255, "Other", NaN, {}},
    {16, 6, "Lateral Acceleration", 1, {"calculated-lat-accel", "latacc", "x-acceleration-accelerometer"}},
    {17, 5, "Longitudinal Acceleration", 1, {"calculated-lon-accel", "longacc", "y-acceleration-accelerometer"}},
    {46, 88, "Vertical Acceleration", 1, {"z-acceleration-accelerometer"}},
    {14, 147, "Total Acceleration", 1, {"combined-acceleration"}}, {18, 16, "Altitude", 1, {"calculated-elevation"}},
    {19, 89, "Throttle Body Position", 100, {"tps", "991_throttle"}}, {21, 75, "Oil Pressure", 1000, {"p_oil"}},
    {20, 84, "Fuel Pressure", 1000, {"p_fuel"}},
    {22, 11, "Steering Angle", 1, {"steer", "steering_angle", "steeringangle", "steer_angle", "steering wheel angle"}},
    {23, 83, "Air Intake Temperature", 1, {"t_air", "intakeairtemp(f)"}},
    {25, 30, "Water Temperature", 1, {"t_water", "enginecoolanttemp(f)"}}, {24, 74, "Oil Temperature", 1, {"t_oil"}},
    {26, 91, "Transmission Oil Temperature", 1, {"t_gearbox"}},
    {27, 10, "Gear", 1, {"gear", "ge_zielgang", "current gear"}},
    {28, 73, "Front Brake Pressure", 1, {"p_brk_front", "991_brake", "brake_pressure", "brakepressure", "brake_press"}},
    {29, 81, "Rear Brake Pressure", 1, {"p_brake_rear"}}, {30, 9, "Battery Voltage", 1000, {"v_batt", "vbats"}},
    {31, 4, "RPM", 1, {"enginespeed", "enginespeed(rpm)", "engine_speed", "rpm", "revs", "rpm-obd"}},
    {32, 2, "Speed", 1, {"car_speed"}}, {34, 27, "Speed - Front Left", 1, {"whspd_fl"}},
    {33, 26, "Speed - Front Right", 1, {"whspd_fr"}}, {36, 28, "Speed - Rear Left", 1, {"whspd_rl"}},
    {35, 29, "Speed - Rear Right", 1, {"whspd_rr"}}, {37, 105, "Barometric Pressure", 1000, {"p_baro"}},
    {38, 104, "Fuel Level", 100, {"fuel_level"}},
    {39, 12, "Throttle Position", 100,
        {"pedal", "gaspedalposition", "throttleposition(%)", "tps", "throttle_pos", "throttle_position",
            "throttle-position-obd"}},
    {40, 162, "Tire Pressure - Front Left", 100, {"tire pressure front left"}},
    {42, 163, "Tire Pressure - Front Right", 100, {"tire pressure front right"}},
    {41, 164, "Tire Pressure - Rear Left", 100, {"tire pressure rear left"}},
    {43, 165, "Tire Pressure - Rear Right", 100, {"tire pressure rear right"}}, {44, 1, "Distance", 100, {"distance"}},
    {45, 107, "Yaw", 100, {"yaw"}},
    // --- end of expected rows ---
};

// Also turns numbers without a row, such as -1 and 47, into the enum type, so that the tests can
// ask for unknown ids.
RaceLogicVBOChannelId id(int n)
{
    return static_cast<RaceLogicVBOChannelId>(n);
}

// Scans in table order and stops at the first match, so 14 gives the row of type 0 and not the
// later one of type 147. The pointer leads into ROWS and is null when no row has the id.
ExpectedRow const* firstRowOf(int n)
{
    for (auto const& row : ROWS) {
        if (row.id == n)
            return &row;
    }
    return nullptr;
}

} // namespace

// Builds the expected header-to-id map from ROWS alone and then holds getIdFromHeader against it.
TEST(RaceLogicVBOChannels, EveryHeaderGivesTheFirstRowListingIt)
{
    // The ids 0 to 46 make 47 rows, and the second row of id 14 makes 48. A row lost or added
    // while editing ROWS stops the test here.
    ASSERT_EQ(std::size(ROWS), 48u);
    QHash<QString, int> firstIdOfHeader;
    for (auto const& row : ROWS) {
        for (char const* header : row.headers) {
            // QHash::insert replaces an existing value, so without this check the last row would
            // win: "rpm" would expect 31 instead of 12, and "tps" 39 instead of 19.
            if (!firstIdOfHeader.contains(QString::fromLatin1(header)))
                firstIdOfHeader.insert(QString::fromLatin1(header), row.id);
        }
    }
    expectHeadersGiveTheirFirstIds(firstIdOfHeader, getIdFromHeader);
}

TEST(RaceLogicVBOChannels, EveryIdAnswersFromItsFirstRow)
{
    // Goes one id below the table and two above it, so both ends are tested along with every id
    // that has a row.
    for (int n = -1; n <= 48; ++n) {
        SCOPED_TRACE(n);
        ExpectedRow const* row = firstRowOf(n);
        // Checks ROWS itself: each id from 0 to 46 must have a row and the ids -1, 47 and 48 must
        // have none.
        EXPECT_EQ(row != nullptr, n >= 0 && n <= 46);
        // An id without a row is expected to answer type 0, the same as a row that has no type.
        EXPECT_EQ(int(getChannelType(id(n))), row ? row->type : 0);
        EXPECT_TRUE(sameFactor(getDivisionFactor(id(n)), row ? row->factor : NaN)) << getDivisionFactor(id(n));
        // Ties the type number to its name in Channel. If the numbers of two types were swapped
        // there, the comparison of numbers above would still pass, but this one would fail.
        if (row && row->typeName) {
            EXPECT_EQ(Channel::getDisplayNameByType(static_cast<Channel::Type>(row->type), false),
                QString::fromLatin1(row->typeName));
        }
        // Type 255 is the exception to names following the type: Channel calls it "Other", yet id
        // 15 is expected to have empty names. For the other ids, both names must equal what
        // Channel gives for the type.
        int const type = row ? row->type : 0;
        QString const longName = type == 255 ? QString() : Channel::getDisplayNameByType(getChannelType(id(n)), false);
        QString const shortName = type == 255 ? QString() : Channel::getDisplayNameByType(getChannelType(id(n)), true);
        EXPECT_EQ(getDisplayName(id(n)), longName);
        EXPECT_EQ(getShortDisplayName(id(n)), shortName);
    }
}

TEST(RaceLogicVBOChannels, DuplicateRowsKeepTheIdsTheFirstRowGives)
{
    // Headers that two rows list resolve to the first of them.
    struct Case
    {
        char const* header;
        int id;
        int type;
    };
    // "rpm", "revs" and "tps" stand in two rows and must give the earlier one. "engine_speed" and
    // "throttle_pos" stand only in the later rows 31 and 39, which shows that those rows can still
    // be reached. "combined-acceleration" stands only in the second row of id 14, so it gives 14,
    // but the type then comes from the first row and is 0, not 147.
    Case const cases[] = {
        {"rpm", 12, 0},
        {"RPM", 12, 0},
        {"revs", 13, 4},
        {"tps", 19, 89},
        {"combined-acceleration", 14, 0},
        {"engine_speed", 31, 4},
        {"throttle_pos", 39, 12},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.header);
        // The id found here is passed on to getChannelType, as an importer going from a column
        // header to a type would do.
        RaceLogicVBOChannelId const found = getIdFromHeader(QString::fromLatin1(c.header));
        EXPECT_EQ(int(found), c.id);
        EXPECT_EQ(int(getChannelType(found)), c.type);
    }
    // The id lookups answer from the first row of id 14; its second row's type is never seen.
    EXPECT_EQ(int(getChannelType(id(14))), 0);
    EXPECT_EQ(getDivisionFactor(id(14)), 1.0);
    EXPECT_TRUE(getDisplayName(id(14)).isEmpty());
    EXPECT_TRUE(getShortDisplayName(id(14)).isEmpty());
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(RaceLogicVBOChannels, HeaderLookups)
{
    struct Case
    {
        char const* header;
        int id;
        double factor; // of the id found
    };
    // Letter case is ignored, but otherwise the whole header must match: a leading space or an
    // added " kmh" gives id 0. The empty header and an unknown one give 0 too, and the factor of
    // id 0 is NaN.
    Case const cases[] = {
        {"velocity", 5, 1},
        {"VELOCITY", 5, 1},
        {"VeLoCiTy", 5, 1},
        {" velocity", 0, NaN},
        {"velocity kmh", 0, NaN},
        {"long", 4, -60},
        {"lon", 4, -60},
        {"lat", 3, 60},
        {"steering wheel angle", 22, 1},
        {"tire pressure front left", 40, 100},
        {"Tire Pressure Front Left", 40, 100},
        {"enginespeed(rpm)", 31, 1},
        {"rpm-obd", 31, 1},
        {"p_oil", 21, 1000},
        {"p_fuel", 20, 1000},
        {"v_batt", 30, 1000},
        {"", 0, NaN},
        {"no such column", 0, NaN},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.header);
        RaceLogicVBOChannelId const found = getIdFromHeader(QString::fromLatin1(c.header));
        EXPECT_EQ(int(found), c.id);
        // Shows that an unmatched header ends in NaN, while a matched one gives the factor of its
        // row, such as -60 for "lon".
        EXPECT_TRUE(sameFactor(getDivisionFactor(found), c.factor));
    }
    EXPECT_EQ(int(getChannelType(id(5))), 3);
    EXPECT_EQ(int(getChannelType(id(31))), 4);
}

TEST(RaceLogicVBOChannels, RowsOfSelectedIds)
{
    struct Case
    {
        int id;
        int type;
        double factor;
        char const* longName; // null: empty
        char const* shortName;
    };
    // Id 15 has a type but no names, id 1 has a factor of 1 but neither type nor names, and id 0
    // answers just like the ids 47 and -1, which have no row.
    Case const cases[] = {
        {15, 255, NaN, nullptr, nullptr},
        {2, 24, 1, "Number of Satellites", "Num Sat"},
        {1, 0, 1, nullptr, nullptr},
        {0, 0, NaN, nullptr, nullptr},
        {47, 0, NaN, nullptr, nullptr},
        {-1, 0, NaN, nullptr, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(int(getChannelType(id(c.id))), c.type);
        EXPECT_TRUE(sameFactor(getDivisionFactor(id(c.id)), c.factor));
        // In Qt a null QString equals an empty one, so the null entries accept either form.
        EXPECT_EQ(getDisplayName(id(c.id)), c.longName ? QString::fromLatin1(c.longName) : QString());
        EXPECT_EQ(getShortDisplayName(id(c.id)), c.shortName ? QString::fromLatin1(c.shortName) : QString());
    }
    EXPECT_EQ(int(getIdFromHeader(QStringLiteral("time"))), 1);
}

} // namespace race_logic_vbo_channels_test
