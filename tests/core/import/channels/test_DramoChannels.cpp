/*
 * Checks the channel lookups of DramoChannels against a literal table, then the reading of single
 * GPS fields from a byte stream. The table tests walk ROWS and compare every lookup with the
 * numbers and names written there; expectedName turns a row's naming rule into the string to
 * expect. The same rows are walked a second time with a RecordingTranslator alive, to show which
 * names are translated and in what context. Smaller tests then cover ids without a row, limits of
 * ranges and short input. No test depends on another having run before it.
 */
#include "import/channels/DramoChannels.h"

#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>

#include <cmath>
#include <iterator>
#include <limits>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace dramo_channels_test {

using namespace DramoChannels;
using namespace pellwick::test;

namespace {

// The expected answers for one channel id. Ids, types and data types are plain numbers rather than
// enumerators, so renumbering an enumerator makes a test fail instead of silently moving the
// expectation along with it.
struct ExpectedRow
{
    int id;
    int type;
    char const* typeName; // long name of the type, null for type 0
    bool selectable;
    // Compared exactly, with variant 0. Ids 0, 11 to 13, 22, 23, 41 and 71 expect -1, which is
    // also the answer for an id without a row, such as 76.
    double factor;
    bool usedInOldParser;
    int dataType;
    // True for ids 31, 32 and 34 alone.
    bool normalize;
    // Says how the names are made: kind, number for numbered temperatures, long name, short name,
    // and the disambiguation given to the translator with the short name. Fields that a kind does
    // not use are 0 or null.
    ExpectedNames names;
};

// Marks a GPS case whose result must be NaN. It cannot be compared with ==, because NaN is unequal
// to itself, so the test has to look for it with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One row for each id from 0 to 75, in id order. The number of rows must equal getChannelCount(),
// so a new channel needs a new row here. A type does not settle the name: row 63 has type 48,
// "Position", but is called "MYLAPS - Position", and rows 72 and 73 share type 57 under different
// names.
ExpectedRow const ROWS[] = {
    // --- expected rows ---
    {0, 0, nullptr, false, -1, false, 3, false, {OWN_NAMES, 0, "Time", "Time", nullptr}},
    {1, 1, "Distance", true, 1000, false, 3, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {2, 9, "Battery Voltage", true, 100, true, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {3, 22, "Internal Temperature", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {4, 4, "RPM", true, 1, true, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {5, 2, "Speed", true, 100, true, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {6, 7, "Temperature", true, 100, true, 6, false, {TEMPERATURE_NAMES, 1, nullptr, nullptr, nullptr}},
    {7, 7, "Temperature", true, 100, true, 6, false, {TEMPERATURE_NAMES, 2, nullptr, nullptr, nullptr}},
    {8, 8, "Pressure", true, 0.1, true, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {9, 23, "Barometric Temperature", false, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {10, 10, "Gear", true, 1, false, 1, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {11, 0, nullptr, false, -1, false, 19, false, {OWN_NAMES, 0, "GPS", "GPS", nullptr}},
    {12, 0, nullptr, false, -1, false, 6, false, {OWN_NAMES, 0, "GPS Time", "GPS Time", nullptr}},
    {13, 0, nullptr, false, -1, false, 6, false, {OWN_NAMES, 0, "GPS Date", "GPS Date", nullptr}},
    {14, 14, "Latitude", true, 1e7, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {15, 15, "Longitude", true, 1e7, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {16, 16, "Altitude", true, 1000, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {17, 3, "GPS Speed", true, 100, false, 3, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {18, 17, "Heading", true, 100000, false, 3, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {19, 18, "Positional DOP", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {20, 19, "Horizontal DOP", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {21, 20, "Vertical DOP", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {22, 0, nullptr, false, -1, false, 2, false, {OWN_NAMES, 0, "GPS Information", "GPS Info", nullptr}},
    {23, 0, nullptr, false, -1, false, 3, false, {OWN_NAMES, 0, "Session Time", "Session Time", nullptr}},
    {24, 26, "Speed - Front Right", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {25, 27, "Speed - Front Left", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {26, 28, "Speed - Rear Left", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {27, 29, "Speed - Rear Right", true, 100, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {28, 30, "Water Temperature", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {29, 31, "Cylinder Temperature", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {30, 32, "Exhaust Temperature", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {31, 12, "Throttle Position", true, 1, false, 6, true, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {32, 25, "Brake", true, 1, false, 6, true, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {33, 11, "Steering Angle", true, 10, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {34, 33, "Power Valve", true, 1, false, 6, true, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {35, 34, "Lambda", true, 100, false, 1, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {36, 37, "Brake Pressure", true, 1, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {37, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 3, nullptr, nullptr, nullptr}},
    {38, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 4, nullptr, nullptr, nullptr}},
    {39, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 5, nullptr, nullptr, nullptr}},
    {40, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 6, nullptr, nullptr, nullptr}},
    {41, 0, nullptr, false, -1, false, 0, false, {OWN_NAMES, 0, "Receiver", "Recv", "receiver"}},
    {42, 35, "Lambda Heating Element Temperature", true, 1, false, 2, false,
        {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {43, 36, "Lambda Status", true, 1, false, 2, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {44, 42, "Accelerometer X Axis", true, 1000, false, 5, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {45, 43, "Accelerometer Y Axis", true, 1000, false, 5, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {46, 44, "Accelerometer Z Axis", true, 1000, false, 5, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {47, 45, "Gyroscope X Axis", true, 1000, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {48, 46, "Gyroscope Y Axis", true, 1000, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {49, 47, "Gyroscope Z Axis", true, 1000, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {50, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 7, nullptr, nullptr, nullptr}},
    {51, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 8, nullptr, nullptr, nullptr}},
    {52, 7, "Temperature", true, 100, false, 6, false, {TEMPERATURE_NAMES, 9, nullptr, nullptr, nullptr}},
    {53, 38, "Tire Temperature - Front Right", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {54, 39, "Tire Temperature - Front Left", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {55, 40, "Tire Temperature - Rear Right", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {56, 41, "Tire Temperature - Rear Left", true, 100, false, 6, false, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {57, 53, "Tire Temperature Array - Front Right", true, 1, false, 39, false,
        {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {58, 54, "Tire Temperature Array - Front Left", true, 1, false, 39, false,
        {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {59, 55, "Tire Temperature Array - Rear Right", true, 1, false, 39, false,
        {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {60, 56, "Tire Temperature Array - Rear Left", true, 1, false, 39, false,
        {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {61, 0, nullptr, false, 1, false, 6, false, {OWN_NAMES, 0, "MYLAPS - Laptime", "ML LT", "MYLAPS laptime"}},
    {62, 0, nullptr, false, 1, false, 6, false, {OWN_NAMES, 0, "MYLAPS - Lap", "ML Lap", "MYLAPS lap"}},
    {63, 48, "Position", false, 1, false, 6, false, {OWN_NAMES, 0, "MYLAPS - Position", "ML Pos", "MYLAPS position"}},
    {64, 49, "Gap Front", false, 1, false, 6, false, {OWN_NAMES, 0, "MYLAPS - Gap Front", "ML GF", "MYLAPS gap front"}},
    {65, 50, "Gap Behind", false, 1, false, 6, false,
        {OWN_NAMES, 0, "MYLAPS - Gap Behind", "ML GB", "MYLAPS gap behind"}},
    {66, 0, nullptr, false, 1, false, 6, false,
        {OWN_NAMES, 0, "MYLAPS - Gap to Leader", "ML GL", "MYLAPS gap to leader"}},
    {67, 0, nullptr, false, 1, false, 6, false,
        {OWN_NAMES, 0, "MYLAPS - Last Time Difference", "ML LTD", "MYLAPS last time difference"}},
    {68, 0, nullptr, false, 1, false, 6, false,
        {OWN_NAMES, 0, "MYLAPS - Personal Best Difference", "ML PBD", "MYLAPS personal best difference"}},
    {69, 52, "Time to Go", false, 1, false, 6, false,
        {OWN_NAMES, 0, "MYLAPS - Time to Go", "ML TTG", "MYLAPS time to go"}},
    {70, 0, nullptr, false, 1, false, 6, false,
        {OWN_NAMES, 0, "MYLAPS - Time Since Trigger", "ML TST", "MYLAPS time since trigger"}},
    {71, 0, nullptr, false, -1, false, 0, false,
        {OWN_NAMES, 0, "MYLAPS Authenticator", "ML Auth", "MYLAPS authenticator"}},
    {72, 57, "Airspeed Pressure", true, 1, false, 5, false,
        {OWN_NAMES, 0, "Airspeed Pressure", "AS Press", "airspeed pressure"}},
    {73, 57, "Airspeed Pressure", true, 1, false, 5, false,
        {OWN_NAMES, 0, "Airspeed Pressure 2", "AS Press 2", "airspeed pressure 2"}},
    {74, 0, nullptr, false, 1, false, 5, false, {EMPTY_NAMES, 0, nullptr, nullptr, nullptr}},
    {75, 201, "Relative Humidity", false, 1000, false, 5, false, {OWN_NAMES, 0, "Humidity", "Hum", "humidity"}},
    // --- end of expected rows ---
};

// --- expected sets ---
int const TEMPERATURE_IDS[] = {3, 6, 7, 9, 28, 29, 30, 37, 38, 39, 40, 50, 51, 52, 53, 54, 55, 56};
// These ids are absent from TEMPERATURE_IDS on purpose of the check: an array temperature must
// answer false to channelIsTemperature and true to channelIsArrayTemperature.
int const ARRAY_TEMPERATURE_IDS[] = {57, 58, 59, 60};
// The order matters, because the position in this list is the number in the name: 37 stands third
// and is "Temperature 3", 50 stands seventh and is "Temperature 7".
int const TEMP_CHANNEL_IDS[] = {6, 7, 37, 38, 39, 40, 50, 51, 52};
// --- end of expected sets ---

Channel::Type type(int n)
{
    // Lets the table keep plain numbers while calling functions that take the enumeration.
    return static_cast<Channel::Type>(n);
}

// Takes the name from the shared type table, so rows named after their type follow that table.
// Only the long names are also held as literals, in ExpectedRow::typeName; a short type name is
// compared with what this returns.
QString typeName(int t, bool shortName)
{
    return Channel::getDisplayNameByType(type(t), shortName);
}

// The names a row should have, given how its names are made.
QString expectedName(ExpectedRow const& row, bool shortName, bool marked)
{
    // The kind alone selects the rule. The type number is used only by the first two kinds, so for
    // a row with its own names a wrong type shows up in the type check and not here.
    switch (row.names.kind) {
    case TYPE_NAMES:
        return typeName(row.type, shortName);
    case TEMPERATURE_NAMES:
        // Row 37 has type 7 and number 3, which gives "Temperature 3", or "Temp 3" as the short
        // name.
        return typeName(row.type, shortName) + QLatin1Char(' ') + QString::number(row.names.number);
    case OWN_NAMES:
        // Without a translator Qt hands back the source text, so the plain literal is expected.
        // With the recording translator the expected string also carries the context and the
        // disambiguation.
        if (!marked)
            return QString::fromLatin1(shortName ? row.names.shortName : row.names.longName);
        // Only the short name is looked up with a disambiguation; the long name is expected to
        // have none, even in rows that hold one. Row 41 expects "Recv" with "receiver", but
        // "Receiver" with null.
        return shortName ? RecordingTranslator::marked("QObject", row.names.shortName, row.names.disambiguation)
                         : RecordingTranslator::marked("QObject", row.names.longName, nullptr);
    // A null QString equals an empty one, so this matches either form of an empty name.
    case EMPTY_NAMES:
        return QString();
    }
    // Reached only if a row has a kind that the switch does not handle; such a row then expects an
    // empty name.
    return QString();
}

} // namespace

// Asks every lookup about every row with no translator of its own, so the row's own names are
// expected as plain source text.
TEST(DramoChannels, EveryRowAnswersAsTheTableSays)
{
    // The loop below visits only ids listed in ROWS, so without this check an added channel would
    // go untested. ASSERT ends the test at once, since rows that do not match the table would only
    // add noise.
    ASSERT_EQ(getChannelCount(), int(std::size(ROWS)));
    for (auto const& row : ROWS) {
        // Adds the id to each failure message in this pass; otherwise a failure in the loop would
        // not say which row it belongs to.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(getChannelId(row.id), row.id);
        EXPECT_EQ(int(getChannelType(row.id)), row.type);
        // Type 0 has no long name to compare. For the other types this ties the shared type name
        // to a literal, which the name checks below cannot do, as they get both sides from the
        // same function.
        if (row.typeName) {
            EXPECT_EQ(typeName(row.type, false), QString::fromLatin1(row.typeName));
        }
        EXPECT_EQ(channelIsSelectable(row.id), row.selectable);
        // Exact equality works because both sides come from the same literal, even for 0.1 in row
        // 8, which has no exact binary form.
        EXPECT_EQ(getDivisionFactor(row.id, 0), row.factor);
        EXPECT_EQ(channelUsedInOldParser(row.id), row.usedInOldParser);
        EXPECT_EQ(getChannelDataType(row.id), row.dataType);
        EXPECT_EQ(getNormalize(row.id), row.normalize);
        EXPECT_EQ(getDisplayName(row.id), expectedName(row, false, false));
        EXPECT_EQ(getShortDisplayName(row.id), expectedName(row, true, false));
        // Guards against both sides being empty. If a type lost its shared name, the two
        // comparisons above would still agree, while this one fails for every row but 74, the one
        // row that expects no name.
        EXPECT_EQ(getDisplayName(row.id).isEmpty(), row.names.kind == EMPTY_NAMES);
    }
}

// Repeats the name checks with marked strings, which reveal the context and disambiguation that
// the plain text hides.
TEST(DramoChannels, OwnNamesAreTranslatedInTheObjectContextWithTheirDisambiguation)
{
    // Has to stay alive for the whole loop, as the marked strings are expected only while it is
    // there. The names must therefore be translated when they are asked for; text translated while
    // the table was built would come back unmarked.
    RecordingTranslator translator;
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        // For rows named after their type, both sides pass through the shared type table under the
        // same translator, so only the rows with own names are compared with an explicit mark.
        EXPECT_EQ(getDisplayName(row.id), expectedName(row, false, true));
        EXPECT_EQ(getShortDisplayName(row.id), expectedName(row, true, true));
    }
    // Id 135 has no row in ROWS, yet it has a name of its own: "None" in both lengths, translated
    // without a disambiguation.
    EXPECT_EQ(getDisplayName(135), RecordingTranslator::marked("QObject", "None", nullptr));
    EXPECT_EQ(getShortDisplayName(135), RecordingTranslator::marked("QObject", "None", nullptr));
}

// Compares the three yes-or-no tests with explicit sets, so that a change to a shared type set
// that adds or drops a channel is noticed.
TEST(DramoChannels, TemperatureTestsFollowTheSharedTypeSets)
{
    QSet<int> temperature(std::begin(TEMPERATURE_IDS), std::end(TEMPERATURE_IDS));
    QSet<int> array(std::begin(ARRAY_TEMPERATURE_IDS), std::end(ARRAY_TEMPERATURE_IDS));
    // Runs past both ends of the table: negative ids, the rows, the unused ids from 76 on, the
    // special ids 134 to 136 and a few above them. Whatever is in no set must answer false.
    for (int id = -2; id <= 140; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(channelIsTemperature(id), temperature.contains(id));
        EXPECT_EQ(channelIsArrayTemperature(static_cast<DramoChannelId>(id)), array.contains(id));
        // The accelerometer and gyroscope rows are contiguous, 44 to 49, so a range is enough here
        // and no set is needed.
        EXPECT_EQ(channelIsIMU(static_cast<DramoChannelId>(id)), id >= 44 && id <= 49);
    }
    // The numbered temperature inputs are the rows of type 7, in this order.
    int number = 0;
    for (int id : TEMP_CHANNEL_IDS) {
        // Counted up before use, so the names start at 1 and not at 0.
        ++number;
        EXPECT_EQ(int(getChannelType(id)), 7);
        EXPECT_EQ(getDisplayName(id), QStringLiteral("Temperature %1").arg(number));
    }
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(DramoChannels, ChannelIdKeepsValidValuesAndMapsTheRestToInvalid)
{
    // An input number and the id it must become.
    struct Case
    {
        int value;
        int id;
    };
    // Ids 0 to 75, 134 and 135 are kept. The samples 76 and 133 are the two ends of the gap
    // between them, and like -1 and 137 they become 136, which is also what 136 itself gives.
    Case const cases[]
        = {{0, 0}, {75, 75}, {134, 134}, {135, 135}, {76, 136}, {133, 136}, {136, 136}, {137, 136}, {-1, 136}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(int(getChannelId(c.value)), c.id);
    }
}

TEST(DramoChannels, NamesOfSpecialAndNamedIds)
{
    // Literal names, independent of expectedName and of the shared type table, so an error common
    // to both sides of the table test still shows up here.
    struct Case
    {
        int id;
        char const* longName; // null: empty
        char const* shortName;
    };
    // Covers each way to get a name and each way to get none. Id 134 is a valid id that has no
    // name, 74 is a row without one, and 76 and -5 have no row at all.
    Case const cases[] = {
        {135, "None", "None"},
        {134, nullptr, nullptr},
        {76, nullptr, nullptr},
        {-5, nullptr, nullptr},
        {6, "Temperature 1", "Temp 1"},
        {52, "Temperature 9", "Temp 9"},
        {28, "Water Temperature", "H2O Temp"},
        {22, "GPS Information", "GPS Info"},
        {11, "GPS", "GPS"},
        {74, nullptr, nullptr},
        {75, "Humidity", "Hum"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        // A null long name means that both names must be empty; the short name is not looked at in
        // that case.
        if (c.longName) {
            EXPECT_EQ(getDisplayName(c.id), QString::fromLatin1(c.longName));
            EXPECT_EQ(getShortDisplayName(c.id), QString::fromLatin1(c.shortName));
        } else {
            EXPECT_TRUE(getDisplayName(c.id).isEmpty());
            EXPECT_TRUE(getShortDisplayName(c.id).isEmpty());
        }
    }
}

// Row 74 has neither type nor name but still has a factor of 1 and a data type, so it must not be
// treated like an id without a row, whose factor is -1.
TEST(DramoChannels, RowsOfIds74And75)
{
    EXPECT_EQ(int(getChannelType(74)), 0);
    EXPECT_EQ(getDivisionFactor(74, 0), 1.0);
    EXPECT_EQ(getChannelDataType(74), 5);
    EXPECT_EQ(int(getChannelType(75)), 201);
}

// The second argument selects a variant of the factor. The cases show it for id 17: 100 with
// variant 0 and 1000 / 3.6 with variant 1.
TEST(DramoChannels, DivisionFactors)
{
    struct Case
    {
        int id;
        int variant;
        double factor;
    };
    // Id 76 has no row and gives -1 with variant 1 too, so the variant must not be applied before
    // the id is known to be valid.
    Case const cases[] = {{17, 1, 1000.0 / 3.6}, {17, 0, 100}, {0, 0, -1}, {76, 1, -1}, {14, 0, 1e7}, {8, 0, 0.1}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(getDivisionFactor(c.id, c.variant), c.factor);
    }
    // States the quotient as a plain number, apart from the expression used in the case above. The
    // literal is cut off after seven decimals, hence the tolerance.
    EXPECT_NEAR(getDivisionFactor(17, 1), 277.7777777, 1e-6);
}

// Takes both ends of the inertial range and the ids just outside, 43 and 50. Id 42 is the telling
// one for temperature: its name contains the word, but its type is not in the set.
TEST(DramoChannels, InertialAndTemperatureTests)
{
    EXPECT_TRUE(channelIsIMU(static_cast<DramoChannelId>(44)));
    EXPECT_TRUE(channelIsIMU(static_cast<DramoChannelId>(49)));
    EXPECT_FALSE(channelIsIMU(static_cast<DramoChannelId>(43)));
    EXPECT_FALSE(channelIsIMU(static_cast<DramoChannelId>(50)));
    EXPECT_TRUE(channelIsTemperature(3));
    EXPECT_FALSE(channelIsTemperature(42));
    EXPECT_TRUE(channelIsArrayTemperature(static_cast<DramoChannelId>(57)));
    EXPECT_FALSE(channelIsTemperature(76));
}

// --- The GPS record's fields ------------------------------------------------------------------

namespace {

// One field as it stands in the stream, with the value and the number of bytes its reading must
// give.
struct GPSCase
{
    char const* what;
    int id;
    QByteArray bytes; // the field followed by a marker byte that must stay unread
    QDataStream::ByteOrder order;
    double value; // NaN: NaN expected
    // Counts the field without the marker: "PDOP 65535" supplies three bytes and must use two. It
    // is 0 for ids that read nothing.
    int consumed;
};

// Takes ints because values such as 0xFF may not fit a char, and braces do not allow a narrowing
// conversion. The cast keeps the low eight bits, so 0xFF becomes the byte FF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// A field must give the right value and also leave the stream exactly at its end, because a wrong
// length would shift whatever is read next.
TEST(DramoChannels, ReadsTheFieldsOfTheGPSRecord)
{
    // The raw integer is divided by the channel's factor. FF FF FA 24 is -1500 as a signed number,
    // and -1500 / 1000 gives -1.5. Speed uses the variant 1 factor: 1000 / (1000 / 3.6) gives 3.6.
    // All bits set tells signed from unsigned: -1 for latitude, 4294967295 for speed, 65535 for
    // PDOP. Time, date and information give NaN but still use up their bytes.
    GPSCase const cases[] = {
        {"latitude -1", 14, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7E}), QDataStream::BigEndian, -1e-7, 4},
        {"longitude", 15, bytes({0x01, 0x31, 0x2D, 0x00, 0x7E}), QDataStream::BigEndian, 2.0, 4},
        {"altitude -1500", 16, bytes({0xFF, 0xFF, 0xFA, 0x24, 0x7E}), QDataStream::BigEndian, -1.5, 4},
        {"speed 1000", 17, bytes({0x00, 0x00, 0x03, 0xE8, 0x7E}), QDataStream::BigEndian, 3.6, 4},
        {"speed little-endian", 17, bytes({0xE8, 0x03, 0x00, 0x00, 0x7E}), QDataStream::LittleEndian, 3.6, 4},
        {"speed unsigned", 17, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7E}), QDataStream::BigEndian, 4294967295.0 * 0.0036, 4},
        {"heading", 18, bytes({0x00, 0x89, 0x54, 0x40, 0x7E}), QDataStream::BigEndian, 90.0, 4},
        {"PDOP 65535", 19, bytes({0xFF, 0xFF, 0x7E}), QDataStream::BigEndian, 655.35, 2},
        {"HDOP", 20, bytes({0x00, 0x96, 0x7E}), QDataStream::BigEndian, 1.5, 2},
        {"VDOP little-endian", 21, bytes({0x96, 0x00, 0x7E}), QDataStream::LittleEndian, 1.5, 2},
        {"GPS time", 12, bytes({0x01, 0x02, 0x03, 0x04, 0x7E}), QDataStream::BigEndian, NaN, 4},
        {"GPS date", 13, bytes({0x01, 0x02, 0x03, 0x04, 0x7E}), QDataStream::BigEndian, NaN, 4},
        {"GPS information", 22, bytes({0x01, 0x02, 0x7E}), QDataStream::BigEndian, NaN, 2},
        {"session time", 23, bytes({0x01, 0x02, 0x7E}), QDataStream::BigEndian, NaN, 0},
        {"time", 0, bytes({0x7E}), QDataStream::BigEndian, NaN, 0},
        {"GPS", 11, bytes({0x7E}), QDataStream::BigEndian, NaN, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        JyxDataStream stream(c.bytes);
        // Must be set before the read; the little-endian cases hold the same numbers as big-endian
        // ones with the bytes reversed.
        stream.setByteOrder(c.order);
        double const value = readDramoGPSValue(c.id, stream);
        // EXPECT_DOUBLE_EQ would fail for NaN against NaN, so these cases take a branch of their
        // own.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value)) << value;
        } else
            EXPECT_DOUBLE_EQ(value, c.value);
        // The stream's own byte count and the position of its device are checked separately, since
        // one could be right while the other is not.
        EXPECT_EQ(stream.getBytesRead(), c.consumed);
        EXPECT_EQ(stream.device()->pos(), c.consumed);
        EXPECT_EQ(stream.status(), QDataStream::Ok);
    }
}

// A field cut short must throw and not return a value made from part of its bytes.
TEST(DramoChannels, AShortGPSFieldThrows)
{
    struct Case
    {
        int id;
        QByteArray bytes;
    };
    // Both field widths are cut, four bytes to three, one or none and two bytes to one. Ids 12 and
    // 22 are included because their bytes are only skipped, and a skip that runs out of data has
    // to throw as well.
    Case const cases[] = {
        {16, bytes({0x00, 0x00, 0x01})},
        {14, QByteArray()},
        {17, bytes({0x00})},
        {19, bytes({0x00})},
        {12, bytes({0x01, 0x02, 0x03})},
        {22, bytes({0x01})},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        // A new stream for each case, so that the state left by a failed read cannot cause the
        // next throw.
        JyxDataStream stream(c.bytes);
        EXPECT_THROW(readDramoGPSValue(c.id, stream), DataException);
    }
}

} // namespace dramo_channels_test
