/*
 * Checks the channel table of RacepakChannels, which can be asked by row position or by channel
 * id. The expected ids are stored as a compact text of hexadecimal runs, which expandedIds turns
 * into the full list, while TYPED_ROWS names the few rows that have a type. From these two the
 * tests derive what every position and id must answer, including gaps between runs and values past
 * the end. The last test walks the positions in order and relies on later rows replacing earlier
 * ones.
 */
#include "import/channels/RacepakChannels.h"

#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <vector>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace racepak_channels_test {

using namespace RacepakChannels;

namespace {

// One row that has a type; rows not listed in TYPED_ROWS are expected to have type 0 and empty
// names.
struct TypedRow
{
    // Zero-based index into the expanded ids. For 0x80 it is 22, because 30-31 gives 2 ids, 40-42
    // gives 3, 44-52 gives 15, and 61 and 60 give one each. Ids inserted into an earlier run shift
    // all later positions.
    std::size_t position;
    int id;
    int type;
    char const* typeName;
};

// The ids of the rows in table order, as runs of consecutive hexadecimal values ("a-b" is every
// value from a to b); the last row, 2^28, follows them.
// --- expected rows ---
char const ID_RUNS[] = "30-31, 40-42, 44-52, 61, 60, 80-84, 87, 89, 180-19B, 1A3-1AC, 1B0-1F1, 200-20B, 20D-20E, 210, "
                       "220-231, 250-25B, 270-277, 280-292, 300, 302-32C, 32E-338, 33A-33D, 340-34E, 350-354, 380-38F, "
                       "391-392, 394-39A, 3A0-3AD, 3B0-3BE, 3C0-3DD, 3E0-3E7, 3F0-3F3, 400-40B, 420-42E, 440-445, "
                       "500-513, 520-53D, 540-542, 550-558, 57, 570-57F, 58, 580-587, 59, 5E0-5ED, 5F0-5FD, 601-60E, "
                       "610-612, 620-62C, 62E, 630-632, 681-68C, 700-709, 710, 750-76F, 7A0, 7B0-7B5, 7C0-7EE, 7F0-7F7";

TypedRow const TYPED_ROWS[] = {
    {22, 0x80, 14, "Latitude"},
    {23, 0x81, 15, "Longitude"},
    {24, 0x82, 16, "Altitude"},
    {26, 0x84, 17, "Heading"},
    {27, 0x87, 24, "Number of Satellites"},
    {28, 0x89, 3, "GPS Speed"},
    {133, 0x200, 4, "RPM"},
    {134, 0x201, 4, "RPM"},
    {309, 0x3A0, 5, "Longitudinal Acceleration"},
    {310, 0x3A1, 6, "Lateral Acceleration"},
    {327, 0x3B4, 27, "Speed - Front Left"},
    {328, 0x3B5, 26, "Speed - Front Right"},
    {329, 0x3B6, 28, "Speed - Rear Left"},
    {330, 0x3B7, 29, "Speed - Rear Right"},
    {331, 0x3B8, 2, "Speed"},
    {335, 0x3BC, 2, "Speed"},
    {407, 0x440, 9, "Battery Voltage"},
    {681, 0x10000000, 19, "Horizontal DOP"},
};
// --- end of expected rows ---

std::vector<int> expandedIds()
{
    // Keeps the order of the text and does not sort, since the order is part of what is tested: 61
    // comes before 60, and 57 comes after 558.
    std::vector<int> ids;
    for (QString const& token : QString::fromLatin1(ID_RUNS).split(QStringLiteral(", "))) {
        // A token without a dash splits into a list of one, so first and last are the same element
        // and the loop below adds a single id. "30-31" gives 0x30 and 0x31.
        QStringList const ends = token.split(QLatin1Char('-'));
        bool okFirst = false;
        bool okLast = false;
        int const first = ends.first().toInt(&okFirst, 16);
        int const last = ends.last().toInt(&okLast, 16);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a vector.
        EXPECT_TRUE(okFirst && okLast && ends.size() <= 2) << token.toStdString();
        for (int id = first; id <= last; ++id)
            ids.push_back(id);
    }
    // This is 0x10000000, which lands at position 681, directly after 0x7F7.
    ids.push_back(1 << 28);
    return ids;
}

// getChannelType can be called with a position or with an id, and the argument's type decides
// which is meant. Without this cast a plain number would be taken as a position.
RacepakChannelId id(int n)
{
    return static_cast<RacepakChannelId>(n);
}

} // namespace

TEST(RacepakChannels, RowsHoldTheExpandedIdRunsInOrder)
{
    std::vector<int> const ids = expandedIds();
    // Must hold before the loop below, which uses ids.size() as the range of positions: 681 ids
    // from the runs and the one added after them.
    ASSERT_EQ(ids.size(), 682u);
    ASSERT_EQ(getChannelCount(), 682);
    // Holds only the typed positions; the loop reads a missing one as 0.
    QMap<std::size_t, int> types;
    for (auto const& typed : TYPED_ROWS)
        types.insert(typed.position, typed.type);
    for (std::size_t position = 0; position < ids.size(); ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(int(getChannelId(position)), ids[position]);
        EXPECT_EQ(int(getChannelType(position)), types.value(position, 0));
    }
}

TEST(RacepakChannels, TypedRowsAnswerByPositionAndById)
{
    // Guards the hand-written list, so that a typed row cannot drop out of this test unnoticed.
    EXPECT_EQ(std::size(TYPED_ROWS), 18u);
    for (auto const& typed : TYPED_ROWS) {
        SCOPED_TRACE(typed.position);
        EXPECT_EQ(int(getChannelId(typed.position)), typed.id);
        EXPECT_EQ(int(getChannelType(typed.position)), typed.type);
        // The line above asks by position and this one by id; both must reach the same row.
        EXPECT_EQ(int(getChannelType(id(typed.id))), typed.type);
        EXPECT_TRUE(isValidChannelId(typed.id));
        EXPECT_EQ(Channel::getDisplayNameByType(static_cast<Channel::Type>(typed.type), false),
            QString::fromLatin1(typed.typeName));
        EXPECT_EQ(getDisplayName(id(typed.id)), QString::fromLatin1(typed.typeName));
        EXPECT_EQ(getShortDisplayName(id(typed.id)),
            Channel::getDisplayNameByType(static_cast<Channel::Type>(typed.type), true));
        // The flag of getName selects the form: false is the long name and true the short one.
        EXPECT_EQ(getName(id(typed.id), false), getDisplayName(id(typed.id)));
        EXPECT_EQ(getName(id(typed.id), true), getShortDisplayName(id(typed.id)));
    }
}

TEST(RacepakChannels, EveryIdIsValidOnceAndUntypedOnesHaveNoName)
{
    std::vector<int> const ids = expandedIds();
    // Collects the ids while checking for duplicates, and then serves as the expected answer for
    // the range check at the end.
    QSet<int> seen;
    for (int n : ids) {
        EXPECT_FALSE(seen.contains(n)) << n;
        seen.insert(n);
        EXPECT_TRUE(isValidChannelId(n)) << n;
        if (getChannelType(id(n)) == Channel::TYPE_NONE) {
            EXPECT_TRUE(getDisplayName(id(n)).isEmpty()) << n;
            EXPECT_TRUE(getShortDisplayName(id(n)).isEmpty()) << n;
        }
    }
    // Runs from -1 to 0x800, so it covers the gaps between runs, such as 0x43, and the values just
    // past the last run. The id 2^28 lies outside this range and is checked in the loop above.
    for (int n = -1; n < 0x801; ++n)
        EXPECT_EQ(isValidChannelId(n), seen.contains(n)) << n;
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(RacepakChannels, LookupsByPosition)
{
    EXPECT_EQ(int(getChannelId(0)), 0x30);
    EXPECT_EQ(int(getChannelId(681)), 268435456);
    // One past the last position gives id 0 and, below, type 0, so reading beyond the end is
    // answered and not refused.
    EXPECT_EQ(int(getChannelId(682)), 0);
    EXPECT_EQ(int(getChannelType(681)), 19);
    EXPECT_EQ(int(getChannelType(std::size_t(682))), 0);
    EXPECT_EQ(int(getChannelId(680)), 0x7F7);
}

TEST(RacepakChannels, LookupsById)
{
    struct TypeCase
    {
        int id;
        int type;
    };
    // Type 0 does not tell whether an id exists: 0x30 has a row without a type, while 0x43 lies in
    // the gap between 42 and 44.
    TypeCase const types[] = {{0x200, 4}, {0x201, 4}, {0x3BC, 2}, {0x30, 0}, {0x43, 0}, {0, 0}};
    for (auto const& c : types)
        EXPECT_EQ(int(getChannelType(id(c.id))), c.type) << c.id;

    struct ValidCase
    {
        int id;
        bool valid;
    };
    // 0x7F7 ends the last run, so 0x7F8 is the first value after it that must be refused.
    ValidCase const valid[] = {{0x57, true}, {0x7F7, true}, {0, false}, {0x43, false}, {0x800, false}, {0x7F8, false}};
    for (auto const& c : valid)
        EXPECT_EQ(isValidChannelId(c.id), c.valid) << c.id;
}

TEST(RacepakChannels, Names)
{
    struct Case
    {
        int id;
        char const* longName; // null: empty
        char const* shortName;
    };
    // 0x180 has a row but no type and 0x43 has no row; both give empty names.
    Case const cases[] = {
        {0x80, "Latitude", "Lat"},
        {0x3A1, "Lateral Acceleration", "Lat Acc"},
        {0x180, nullptr, nullptr},
        {0x43, nullptr, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(getDisplayName(id(c.id)), c.longName ? QString::fromLatin1(c.longName) : QString());
        EXPECT_EQ(getShortDisplayName(id(c.id)), c.shortName ? QString::fromLatin1(c.shortName) : QString());
    }
}

TEST(RacepakChannels, WalkingThePositionsTheLastIdOfEachTypeStays)
{
    // As the schema upgrade does: every row in order, each writing its id onto the first channel
    // of its type, so the last row of a type wins.
    QMap<int, int> lastIdOfType;
    for (std::size_t position = 0; position < std::size_t(getChannelCount()); ++position) {
        int const n = getChannelId(position);
        // 0 is the answer for a position outside the table and not a row's id, so it must not be
        // recorded.
        if (n == 0)
            continue;
        // QMap::insert replaces the earlier value, which is what makes the last row win. For type
        // 4 it stores 0x200 at position 133 and then 0x201 at 134.
        lastIdOfType.insert(int(getChannelType(position)), n);
    }
    EXPECT_EQ(lastIdOfType.value(4), 0x201);
    EXPECT_EQ(lastIdOfType.value(2), 0x3BC);
    // The last row in the table has type 19, so the last one without a type is the row before it,
    // 0x7F7.
    EXPECT_EQ(lastIdOfType.value(0), 0x7F7);
    EXPECT_EQ(lastIdOfType.value(19), 1 << 28);
}

} // namespace racepak_channels_test
