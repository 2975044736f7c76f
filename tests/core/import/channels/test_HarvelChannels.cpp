/*
 * Checks the HarvelChannels table and the long and short names derived from it, against rows
 * written out here for ids 0 to 19. A name comes either from the row itself or from the shared
 * name of its type, and expectedName applies the same choice to the expected rows. One test
 * compares plain text; another repeats the names with a RecordingTranslator alive to check context
 * and disambiguation. The remaining tests use literal names and ids outside the table.
 */
#include "import/channels/HarvelChannels.h"

#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <iterator>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace harvel_channels_test {

using namespace HarvelChannels;
using namespace pellwick::test;

namespace {

// Type numbers are written as ints, so that a renumbered enumerator is noticed.
struct ExpectedRow
{
    int id;
    int type;
    char const* typeName; // long name of the type, null for type 0
    ExpectedNames names;
};

// The position of a row is also its id, as CHANNELS is indexed by id. Own names override the
// type's: row 13 has type 9, "Battery Voltage", but is called "Battery". The numbered temperatures
// are separate texts here, and rows 4 to 10 share the disambiguation "temperature".
ExpectedRow const ROWS[] = {
    // --- expected rows ---
    {0, 0, nullptr, {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {1, 1, "Distance", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {2, 4, "RPM", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {3, 2, "Speed", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {4, 7, "Temperature", {OWN_NAMES, 0, "Temperature 1", "Temp 1", "temperature"}},
    {5, 7, "Temperature", {OWN_NAMES, 0, "Temperature 2", "Temp 2", "temperature"}},
    {6, 7, "Temperature", {OWN_NAMES, 0, "Temperature 3", "Temp 3", "temperature"}},
    {7, 7, "Temperature", {OWN_NAMES, 0, "Temperature 4", "Temp 4", "temperature"}},
    {8, 7, "Temperature", {OWN_NAMES, 0, "Temperature 5", "Temp 5", "temperature"}},
    {9, 7, "Temperature", {OWN_NAMES, 0, "Temperature 6", "Temp 6", "temperature"}},
    {10, 7, "Temperature", {OWN_NAMES, 0, "Temperature 7", "Temp 7", "temperature"}},
    {11, 7, "Temperature", {OWN_NAMES, 0, "Temperature Environment", "Temp Env", "temperature environment"}},
    {12, 7, "Temperature", {OWN_NAMES, 0, "Temperature Input", "Temp In", "temperature input"}},
    {13, 9, "Battery Voltage", {OWN_NAMES, 0, "Battery", "Batt", "battery"}},
    {14, 25, "Brake", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {15, 8, "Pressure", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {16, 11, "Steering Angle", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {17, 12, "Throttle Position", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {18, 6, "Lateral Acceleration", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    {19, 5, "Longitudinal Acceleration", {TYPE_NAMES, 0, nullptr, nullptr, nullptr}},
    // --- end of expected rows ---
};

// Allows numbers that have no enumerator in the tables, such as 20, to be passed as ids.
HarvelChannelId id(int n)
{
    return static_cast<HarvelChannelId>(n);
}

// With marked set, an own name is expected as the recording translator returns it. Only the short
// name carries the disambiguation; the long one is expected without.
QString expectedName(ExpectedRow const& row, bool shortName, bool marked)
{
    switch (row.names.kind) {
    case OWN_NAMES:
        if (!marked)
            return QString::fromLatin1(shortName ? row.names.shortName : row.names.longName);
        return shortName ? RecordingTranslator::marked("QObject", row.names.shortName, row.names.disambiguation)
                         : RecordingTranslator::marked("QObject", row.names.longName, nullptr);
    case TYPE_NAMES:
        return Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), shortName);
    default:
        return QString();
    }
}

} // namespace

TEST(HarvelChannels, EveryRowAnswersAsTheTableSays)
{
    // Must stop the test on a mismatch: the loop indexes CHANNELS by row id, and a shorter table
    // would be read past its end.
    ASSERT_EQ(CHANNELS.size(), std::size(ROWS));
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        // Shows that the index and the stored id agree; a row inserted out of order fails here.
        EXPECT_EQ(int(CHANNELS[row.id].id), row.id);
        EXPECT_EQ(int(CHANNELS[row.id].type), row.type);
        if (row.typeName) {
            EXPECT_EQ(Channel::getDisplayNameByType(CHANNELS[row.id].type, false), QString::fromLatin1(row.typeName));
        }
        EXPECT_EQ(getDisplayName(id(row.id)), expectedName(row, false, false));
        EXPECT_EQ(getShortDisplayName(id(row.id)), expectedName(row, true, false));
    }
}

TEST(HarvelChannels, OwnNamesAreTranslatedInTheObjectContextWithTheirDisambiguation)
{
    // Kept alive through the loop. Names fixed before it existed would lack the mark, so they have
    // to be translated on each request.
    RecordingTranslator translator;
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(getDisplayName(id(row.id)), expectedName(row, false, true));
        EXPECT_EQ(getShortDisplayName(id(row.id)), expectedName(row, true, true));
    }
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(HarvelChannels, NamesOfSelectedIds)
{
    struct Case
    {
        int id;
        int type;
        char const* longName; // null: empty
        char const* shortName;
    };
    Case const cases[] = {
        {4, 7, "Temperature 1", "Temp 1"},
        {10, 7, "Temperature 7", "Temp 7"},
        {11, 7, "Temperature Environment", "Temp Env"},
        {13, 9, "Battery", "Batt"},
        {2, 4, "RPM", "RPM"},
        {18, 6, "Lateral Acceleration", "Lat Acc"},
        {0, 0, nullptr, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(int(CHANNELS[c.id].type), c.type);
        // A null literal stands for an empty name. Id 0 is such a case: it takes the name of type
        // 0, which is empty.
        EXPECT_EQ(getDisplayName(id(c.id)), c.longName ? QString::fromLatin1(c.longName) : QString());
        EXPECT_EQ(getShortDisplayName(id(c.id)), c.shortName ? QString::fromLatin1(c.shortName) : QString());
        EXPECT_EQ(getDisplayName(id(c.id)).isEmpty(), c.longName == nullptr);
    }
}

TEST(HarvelChannels, ValuesOutsideTheTableHaveEmptyNames)
{
    // -1 and 20 are the nearest values on either side of the table, and 136 is far beyond it. They
    // must give empty names and not index the table.
    for (int n : {-1, 20, 136}) {
        EXPECT_TRUE(getDisplayName(id(n)).isEmpty());
        EXPECT_TRUE(getShortDisplayName(id(n)).isEmpty());
    }
}

} // namespace harvel_channels_test
