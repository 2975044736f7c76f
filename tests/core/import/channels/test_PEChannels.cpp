/*
 * Checks how PEChannels maps a column header to an id, and an id to its type, division factor,
 * unit and names. ROWS holds the expected answers for ids 0 to 42, and the main test runs every
 * lookup on each row. Unlike the names of type-based channels, a channel's own names here must
 * stay the same with a translator present. Units are compared by address, because the lookups must
 * hand out the entries of the shared unit table, even when called before main.
 */
#include "import/channels/PEChannels.h"

#include "model/values/Units.h"
#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <iterator>
#include <limits>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace pe_channels_test {

using namespace PEChannels;
using namespace pellwick::test;

namespace {

// The expected factor of rows 0 and 42 and of ids without a row. As NaN is unequal to itself,
// factors need sameFactor instead of a plain comparison.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct ExpectedRow
{
    int id;
    // The exact text looked up, including its unit in brackets. It is empty for rows 0 and 42.
    char const* header;
    int type;
    char const* typeName; // long name of the type, null for type 0
    double factor;
    // The number of a Unit::Specific value. A channel without a real unit has 0 and still gets a
    // unit object, not null.
    int unit;
    ExpectedNames names;
};

// Factor and unit belong together: "Time (sec)" and "Fuel Open Time (ms)" share unit 32 and differ
// in the factor, 1 against 1000. In the same way the percentages have 100 with unit 25, and the
// kPa columns 0.001 with unit 7. Changing one without the other would change the scale of the
// imported values.
ExpectedRow const ROWS[] = {
    // --- expected rows ---
    {0, "", 0, nullptr, NaN, 0, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {1, "Time (sec)", 0, nullptr, 1, 32, {OWN_NAMES, 0, "Time", "Time", nullptr}},
    {2, "RPM", 4, "RPM", 1, 39, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {3, "Air Temp (F)", 23, "Barometric Temperature", 1, 2, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {4, "Coolant Temp (F)", 30, "Water Temperature", 1, 2, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {5, "TPS (%)", 12, "Throttle Position", 100, 25, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {6, "TPS Rate (%/sec)", 62, "Throttle Rate", 100, 43, {OWN_NAMES, 0, "Throttle Rate", "Thrtl Rate", nullptr}},
    {7, "MAP (kPa)", 63, "Manifold Absolute Pressure", 0.001, 7,
        {OWN_NAMES, 0, "Manifold Absolute Pressure", "MAP", nullptr}},
    {8, "Barometer (kPa)", 8, "Pressure", 0.001, 7, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {9, "Battery Volt", 9, "Battery Voltage", 1, 27, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {10, "Fuel Open Time (ms)", 64, "Fuel Open Time", 1000, 32, {OWN_NAMES, 0, "Fuel Open Time", "F Open T", nullptr}},
    {11, "Accel Compensation - Fuel (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Acceleration Compensation - Fuel", "Acc Comp F", nullptr}},
    {12, "Starting Compensation - Fuel (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Starting Compensation - Fuel", "Strt Comp F", nullptr}},
    {13, "Air Temp Compensation - Fuel (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Air Temperature Compensation - Fuel", "A Tmp Comp F", nullptr}},
    {14, "Coolant Temp Compensation - Fuel (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Coolant Temperature Compensation - Fuel", "C Tmp Comp F", nullptr}},
    {15, "Barometer Compensation - Fuel (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Barometer Compensation - Fuel", "Bar Comp F", nullptr}},
    {16, "Map Compensation - Fuel (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Manifold Absolute Pressure Compensation - Fuel", "MAP Comp F", nullptr}},
    {17, "Ignition Angle (DBTDC)", 65, "Ignition Angle", 1, 21,
        {OWN_NAMES, 0, "Ignition Angle", "Igntn Angl", nullptr}},
    {18, "Coolant Temp Compensation - Ignition (deg)", 0, nullptr, 1, 21,
        {OWN_NAMES, 0, "Coolant Temperature Compensation - Ignition", "C Tmp Comp I", nullptr}},
    {19, "Injector Over Current #1", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 1", "Inj Ovr Cur 1", nullptr}},
    {20, "Injector Over Current #2", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 2", "Inj Ovr Cur 2", nullptr}},
    {21, "Injector Over Current #3", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 3", "Inj Ovr Cur 3", nullptr}},
    {22, "Injector Over Current #4", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 4", "Inj Ovr Cur 4", nullptr}},
    {23, "Injector Over Current #5", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 5", "Inj Ovr Cur 5", nullptr}},
    {24, "Injector Over Current #6", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 6", "Inj Ovr Cur 6", nullptr}},
    {25, "Injector Over Current #7", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 7", "Inj Ovr Cur 7", nullptr}},
    {26, "Injector Over Current #8", 66, "Injector Over Current", 1, 0,
        {OWN_NAMES, 0, "Injector Over Current 8", "Inj Ovr Cur 8", nullptr}},
    {27, "Coil Over Current #1", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 1", "Coil Ovr Cur 1", nullptr}},
    {28, "Coil Over Current #2", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 2", "Coil Ovr Cur 2", nullptr}},
    {29, "Coil Over Current #3", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 3", "Coil Ovr Cur 3", nullptr}},
    {30, "Coil Over Current #4", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 4", "Coil Ovr Cur 4", nullptr}},
    {31, "Coil Over Current #5", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 5", "Coil Ovr Cur 5", nullptr}},
    {32, "Coil Over Current #6", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 6", "Coil Ovr Cur 6", nullptr}},
    {33, "Coil Over Current #7", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 7", "Coil Ovr Cur 7", nullptr}},
    {34, "Coil Over Current #8", 67, "Coil Over Current", 1, 0,
        {OWN_NAMES, 0, "Coil Over Current 8", "Coil Ovr Cur 8", nullptr}},
    {35, "System Temperature (F)", 22, "Internal Temperature", 1, 2, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {36, "Open Time Clip", 68, "Open Time Clip", 1, 0, {OWN_NAMES, 0, "Open Time Clip", "Opn T Clip", nullptr}},
    {37, "Charge Time Clip", 69, "Charge Time Clip", 1, 0, {OWN_NAMES, 0, "Charge Time Clip", "Chrg T Clip", nullptr}},
    {38, "Measured Lambda #1", 34, "Lambda", 100, 25, {OWN_NAMES, 0, "Measured Lambda 1", "M Lmda 1", nullptr}},
    {39, "Target Lambda", 34, "Lambda", 100, 25, {OWN_NAMES, 0, "Target Lambda", "T Lmda", nullptr}},
    {40, "Lambda/AFR STF #1 (%)", 0, nullptr, 100, 25, {OWN_NAMES, 0, "Lambda/AFR STF 1", "Lmda/AFR STF 1", nullptr}},
    {41, "Accel Base Comp (%)", 0, nullptr, 100, 25,
        {OWN_NAMES, 0, "Acceleration Base Compensation", "Acc B Comp", nullptr}},
    {42, "", 255, "Other", NaN, 0, {EMPTY_NAMES, 0, nullptr, nullptr, nullptr}},
    // --- end of expected rows ---
};

// Also used with numbers outside the table, such as 43 and -1.
PEChannelId id(int n)
{
    return static_cast<PEChannelId>(n);
}

// Has no parameter for marked text, because the own names are expected unchanged whether or not a
// translator is present.
QString expectedName(ExpectedRow const& row, bool shortName)
{
    switch (row.names.kind) {
    case OWN_NAMES:
        return QString::fromLatin1(shortName ? row.names.shortName : row.names.longName);
    case TYPE_NAMES:
        return Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), shortName);
    // Used by row 42. Its type 255 has the shared name "Other", but the channel itself must have
    // none, so falling back to the type name would be wrong.
    default:
        return QString();
    }
}

// Taken while this file's statics are built, before main: the table must not depend on the order
// in which translation units are initialised.
Unit const* const UNIT_SEEN_AT_START = getUnit(static_cast<PEChannelId>(7));

} // namespace

TEST(PEChannels, EveryRowAnswersAsTheTableSays)
{
    // Compares the expected table with a fixed count, so a row dropped from ROWS by accident does
    // not go unnoticed.
    ASSERT_EQ(std::size(ROWS), 43u);
    // Needed because the empty header occurs in rows 0 and 42. Keeping only the first id for each
    // header makes both rows expect 0 from the lookup.
    QHash<QString, int> firstIdOfHeader;
    for (auto const& row : ROWS) {
        if (!firstIdOfHeader.contains(QString::fromLatin1(row.header)))
            firstIdOfHeader.insert(QString::fromLatin1(row.header), row.id);
    }
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(int(getIdFromHeader(QString::fromLatin1(row.header))),
            firstIdOfHeader.value(QString::fromLatin1(row.header)));
        EXPECT_EQ(int(getChannelType(id(row.id))), row.type);
        if (row.typeName) {
            EXPECT_EQ(Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), false),
                QString::fromLatin1(row.typeName));
        }
        // The value is printed on failure, since sameFactor yields only true or false.
        EXPECT_TRUE(sameFactor(getDivisionFactor(id(row.id)), row.factor)) << getDivisionFactor(id(row.id));
        // An ASSERT, because the unit is dereferenced two lines further on.
        ASSERT_NE(getUnit(id(row.id)), nullptr);
        // Compares addresses, so an equal copy of the unit would fail. The next check reads the
        // number from the object itself, in case the shared lookup returned the wrong entry to
        // both sides.
        EXPECT_EQ(getUnit(id(row.id)), Unit::getSpecificUnit(static_cast<Unit::Specific>(row.unit)));
        EXPECT_EQ(int(getUnit(id(row.id))->specific), row.unit);
        EXPECT_EQ(getDisplayName(id(row.id)), expectedName(row, false));
        EXPECT_EQ(getShortDisplayName(id(row.id)), expectedName(row, true));
    }
}

// Runs the table test's name checks again with a translator alive. An own name that was sent
// through translation would come back marked and differ from the literal.
TEST(PEChannels, OwnNamesAreNotTranslated)
{
    RecordingTranslator translator;
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(getDisplayName(id(row.id)), expectedName(row, false));
        EXPECT_EQ(getShortDisplayName(id(row.id)), expectedName(row, true));
    }
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(PEChannels, HeadersMatchExactly)
{
    struct Case
    {
        char const* header;
        int id;
    };
    // Different case, a space before or after, or a missing space inside is enough to miss. A miss
    // gives 0, the same id as the empty header.
    Case const cases[] = {
        {"RPM", 2},
        {"MAP (kPa)", 7},
        {"Injector Over Current #3", 21},
        {"rpm", 0},
        {"map (kpa)", 0},
        {"injector over current #3", 0},
        {"RPM ", 0},
        {"MAP (kPa) ", 0},
        {"Injector Over Current #3 ", 0},
        {"MAP(kPa)", 0},
        {"", 0},
        {" RPM", 0},
    };
    // Streams the header into the message, because the cases that expect 0 could not be told apart
    // by their id.
    for (auto const& c : cases)
        EXPECT_EQ(int(getIdFromHeader(QString::fromLatin1(c.header))), c.id) << c.header;
    // A null string must behave like the empty one.
    EXPECT_EQ(int(getIdFromHeader(QString())), 0);
}

TEST(PEChannels, RowsOfSelectedIds)
{
    // Ids 43 and -1 lie just outside the table and must answer as row 0 does: type 0, NaN, unit 0
    // and no names. Row 42 differs from them only in its type, 255.
    SelectedRowCase const cases[] = {
        {7, 63, 0.001, 7, "Manifold Absolute Pressure", "MAP"},
        {10, 64, 1000, 32, "Fuel Open Time", "F Open T"},
        {3, 23, 1, 2, "Barometric Temperature", "Bar Temp"},
        {35, 22, 1, 2, "Internal Temperature", "Int Temp"},
        {42, 255, NaN, 0, nullptr, nullptr},
        {0, 0, NaN, 0, nullptr, nullptr},
        {43, 0, NaN, 0, nullptr, nullptr},
        {-1, 0, NaN, 0, nullptr, nullptr},
    };
    expectSelectedRows(cases, getChannelType, getDivisionFactor, getUnit, getDisplayName, getShortDisplayName);
}

// Callers may rely on getUnit giving an entry of the shared table for any id tried here, including
// one without a row.
TEST(PEChannels, UnitsAreTheSharedEntriesOfTheUnitTable)
{
    Unit const* pascal = getUnit(id(7));
    ASSERT_NE(pascal, nullptr);
    EXPECT_EQ(pascal, Unit::getSpecificUnit(static_cast<Unit::Specific>(7)));
    EXPECT_EQ(getUnit(id(43)), Unit::getSpecificUnit(Unit::UNKNOWN));
    // Rules out that the comparison above passed because both sides were null.
    EXPECT_NE(getUnit(id(43)), nullptr);
    // The pointer was fetched while statics were being built. If the unit table had not been ready
    // then, it would be null or differ from the one obtained now.
    EXPECT_EQ(UNIT_SEEN_AT_START, pascal);
}

} // namespace pe_channels_test
