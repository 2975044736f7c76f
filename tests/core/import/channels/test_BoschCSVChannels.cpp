/*
 * Checks the channel table by id and by header against ROWS, where a channel has names of its own
 * besides those of its type. Names are compared twice, once as plain source text and once under a
 * recording translator that exposes the context and disambiguation used. The header lookup matches
 * exactly and keeps a cache that outlives a single test, so the cache test measures growth and not
 * absolute sizes. The remaining tests cover ids outside the table and the one channel that no
 * header may reach.
 */
#include "import/channels/BoschCSVChannels.h"

#include "support_TranslatedNames.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <iterator>
#include <limits>

// The tests of this file live in a namespace of their own, so that the table names they open
// stay here when the test files are compiled together.
namespace bosch_csv_channels_test {

using namespace BoschCSVChannels;
using namespace pellwick::test;

namespace {

// Used for rows without a numeric factor. NaN compares unequal to itself, hence sameFactor in the
// loops below.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct ExpectedRow
{
    int id;
    // Must match the column header letter for letter. It is empty for ids 0 and 2, which therefore
    // cannot be told apart by header.
    char const* header;
    double factor;
    int type;
    // Checks that the number in type means the intended type. It may differ from the channel's own
    // name: id 52 has the type name "Gyroscope X Axis" but is itself called "Yaw".
    char const* typeName; // long name of the type, null for type 0
    // Holds the kind, a number, the long name, the short name and the disambiguation that goes
    // with the short name. The disambiguation is null where the short name is translated without
    // one, as for "Gear" and "RPM".
    ExpectedNames names;
};

// Ids run from 0 to 54 without a gap, so 55 is the first id outside the table. Several channels
// may share a type, as ids 26 and 27 share type 12, so their own names are what keeps the banks
// apart.
ExpectedRow const ROWS[] = {
    // --- expected rows ---
    {0, "", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {1, "xtime", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {2, "", 1, 255, "Other", {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {3, "gpsTime", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {4, "Laptrigger_outcnt_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {5, "Laptrigger_laptimeold_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {6, "Laptrigger_lapctr_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {7, "Laptrigger_lapcurr_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {8, "Laptrigger_laptime_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {9, "Laptrigger_laptimeseg_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {10, "Laptrigger_laptimevalid_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {11, "Laptrigger_maintrig_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {12, "Laptrigger_signal_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {13, "Laptrigger_lapsegctr_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {14, "Laptrigger_maintrigsig_dls", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {15, "time_year", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {16, "time_mon", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {17, "time_day", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {18, "time_hour", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {19, "time_min", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {20, "time_sec", NaN, 0, nullptr, {OWN_NAMES, 0, "Invalid", "Inv", "invalid"}},
    {21, "xdist", 1, 1, "Distance", {OWN_NAMES, 0, "Distance", "Dist", "distance"}},
    {22, "lapdist", NaN, 0, nullptr, {OWN_NAMES, 0, "Lap Distance", "Lap Dist", "lap distance"}},
    {23, "accv", 1, 5, "Longitudinal Acceleration",
        {OWN_NAMES, 0, "Longitudinal Acceleration (Calculated)", "Lon Acc Calc",
            "longitudinal acceleration calculated"}},
    {24, "accx", 1, 5, "Longitudinal Acceleration",
        {OWN_NAMES, 0, "Longitudinal Acceleration", "Lon Acc", "longitudinal acceleration"}},
    {25, "accy", 1, 6, "Lateral Acceleration",
        {OWN_NAMES, 0, "Lateral Acceleration", "Lat Acc", "lateral acceleration"}},
    {26, "ath", 100, 12, "Throttle Position", {OWN_NAMES, 0, "Throttle", "Thrtl", "throttle"}},
    {27, "ath2", 100, 12, "Throttle Position", {OWN_NAMES, 0, "Throttle Bank 2", "Thrtl 2", "throttle 2"}},
    {28, "gpsAltitude", 1, 16, "Altitude", {OWN_NAMES, 0, "Altitude", "Alt", "altitude"}},
    {29, "gpsLatitude", 1, 14, "Latitude", {OWN_NAMES, 0, "Latitude", "Lat", "latitude"}},
    {30, "gpsLongitude", 1, 15, "Longitude", {OWN_NAMES, 0, "Longitude", "Lon", "longitude"}},
    {31, "gpsSpeed", 1, 3, "GPS Speed", {OWN_NAMES, 0, "GPS Speed", "GPS Spd", "gps speed"}},
    {32, "gear", 1, 10, "Gear", {OWN_NAMES, 0, "Gear", "Gear", nullptr}},
    {33, "lambda", 100, 34, "Lambda", {OWN_NAMES, 0, "Lambda", "Lmda", "lambda"}},
    {34, "lambda2", 100, 34, "Lambda", {OWN_NAMES, 0, "Lambda Bank 2", "Lmda 2", "lambda 2"}},
    {35, "lsuh_out", 1, 35, "Lambda Heating Element Temperature",
        {OWN_NAMES, 0, "Lambda Heating Element", "Lmda H", "lambda heating element"}},
    {36, "lsuh_out2", 1, 35, "Lambda Heating Element Temperature",
        {OWN_NAMES, 0, "Lambda Heating Element Bank 2", "Lmda H 2", "lambda heating element 2"}},
    {37, "nmot", 1, 4, "RPM", {OWN_NAMES, 0, "RPM", "RPM", nullptr}},
    {38, "speed", 1, 2, "Speed", {OWN_NAMES, 0, "Speed", "Spd", "speed"}},
    {39, "steer", 1, 11, "Steering Angle", {OWN_NAMES, 0, "Steering", "Str", "steering"}},
    {40, "t_tyre_fl", 1, 39, "Tire Temperature - Front Left",
        {OWN_NAMES, 0, "Tire Temperature Front Left", "TTemp FL", "tire temperature front left"}},
    {41, "t_tyre_fr", 1, 38, "Tire Temperature - Front Right",
        {OWN_NAMES, 0, "Tire Temperature Front Right", "TTemp FR", "tire temperature front right"}},
    {42, "t_tyre_rl", 1, 41, "Tire Temperature - Rear Left",
        {OWN_NAMES, 0, "Tire Temperature Rear Left", "TTemp RL", "tire temperature rear left"}},
    {43, "t_tyre_rr", 1, 40, "Tire Temperature - Rear Right",
        {OWN_NAMES, 0, "Tire Temperature Rear Right", "TTemp RR", "tire temperature rear right"}},
    {44, "t_water", 1, 30, "Water Temperature", {OWN_NAMES, 0, "Water Temperature", "H2O Temp", nullptr}},
    {45, "texh", 1, 32, "Exhaust Temperature",
        {OWN_NAMES, 0, "Exhaust Temperature", "Exh Temp", "exhaust temperature"}},
    {46, "texh2", 1, 32, "Exhaust Temperature",
        {OWN_NAMES, 0, "Exhaust Temperature Bank 2", "Exh Temp 2", "exhaust temperature 2"}},
    {47, "ub", 1, 9, "Battery Voltage", {OWN_NAMES, 0, "Battery Voltage", "Volt", "voltage"}},
    {48, "vwheel_fl", 1, 27, "Speed - Front Left", {OWN_NAMES, 0, "Speed Front Left", "Spd FL", "speed front left"}},
    {49, "vwheel_fr", 1, 26, "Speed - Front Right", {OWN_NAMES, 0, "Speed Front Right", "Spd FR", "speed front right"}},
    {50, "vwheel_rl", 1, 28, "Speed - Rear Left", {OWN_NAMES, 0, "Speed Rear Left", "Spd RL", "speed rear left"}},
    {51, "vwheel_rr", 1, 29, "Speed - Rear Right", {OWN_NAMES, 0, "Speed Rear Right", "Spd RR", "speed rear right"}},
    {52, "yaw", 1, 45, "Gyroscope X Axis", {OWN_NAMES, 0, "Yaw", "Yaw", nullptr}},
    {53, "pbrake_f", 1, 73, "Front Brake Pressure",
        {OWN_NAMES, 0, "Front Brake Pressure", "F Brk Prs", "front brake pressure"}},
    {54, "toil", 1, 74, "Oil Temperature", {OWN_NAMES, 0, "Oil Temperature", "Oil Temp", nullptr}},
    // --- end of expected rows ---
};

// Does no range check, so that 55 and -1 can be passed on purpose.
ChannelId id(int n)
{
    return static_cast<ChannelId>(n);
}

} // namespace

TEST(BoschCSVChannels, EveryRowAnswersAsTheTableSays)
{
    ASSERT_EQ(std::size(ROWS), 55u);
    // Filled in a pass of its own, before any lookup is checked, and keeps the first id should a
    // header occur twice.
    QHash<QString, int> firstIdOfHeader;
    for (auto const& row : ROWS) {
        QString const header = QString::fromLatin1(row.header);
        // Empty headers stay out of the map, so the value call in the next loop falls back to 0
        // for them. Row 2 therefore expects its empty header to give 0 and not its own id.
        if (!header.isEmpty() && !firstIdOfHeader.contains(header))
            firstIdOfHeader.insert(header, row.id);
    }
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        QString const header = QString::fromLatin1(row.header);
        EXPECT_EQ(int(getBoschCSVChannelId(header)), firstIdOfHeader.value(header, 0));
        EXPECT_EQ(int(getChannelType(id(row.id))), row.type);
        if (row.typeName) {
            EXPECT_EQ(Channel::getDisplayNameByType(static_cast<Channel::Type>(row.type), false),
                QString::fromLatin1(row.typeName));
        }
        EXPECT_TRUE(sameFactor(getDivisionFactor(id(row.id)), row.factor)) << getDivisionFactor(id(row.id));
        // The name checks below read the row's own long and short names, so a row of another kind
        // must stop the test here.
        ASSERT_EQ(row.names.kind, OWN_NAMES);
        // With no translator set up in this test, the names are expected to come back as their
        // source text.
        EXPECT_EQ(getDisplayName(id(row.id)), QString::fromLatin1(row.names.longName));
        EXPECT_EQ(getShortDisplayName(id(row.id)), QString::fromLatin1(row.names.shortName));
    }
}

TEST(BoschCSVChannels, NamesAreTranslatedInTheObjectContextWithTheirDisambiguation)
{
    // Has to exist before the names are fetched. The names must also be translated at the time of
    // the call, because text kept from an earlier test would lack the marks.
    RecordingTranslator translator;
    for (auto const& row : ROWS) {
        SCOPED_TRACE(row.id);
        // Long names are looked up with no disambiguation, and short names with the one from the
        // row. Changing the context, the text or the disambiguation in the table would detach
        // existing translations, and this comparison shows it.
        EXPECT_EQ(getDisplayName(id(row.id)), RecordingTranslator::marked("QObject", row.names.longName, nullptr));
        EXPECT_EQ(getShortDisplayName(id(row.id)),
            RecordingTranslator::marked("QObject", row.names.shortName, row.names.disambiguation));
    }
    // Id 55 has no row, but its fallback names must go through translation too, the short one with
    // "unknown" as its disambiguation.
    EXPECT_EQ(getDisplayName(id(55)), RecordingTranslator::marked("QObject", "Unknown", nullptr));
    EXPECT_EQ(getShortDisplayName(id(55)), RecordingTranslator::marked("QObject", "Unkn", "unknown"));
}

// --- Edge cases -----------------------------------------------------------------------------

TEST(BoschCSVChannels, HeadersMatchExactly)
{
    struct Case
    {
        char const* header;
        int id;
    };
    // Neither letter case nor blanks are forgiven: "gpsTime" gives 3 but "gpstime" gives 0, and
    // "nmot " with its trailing blank gives 0 although "nmot" gives 37.
    Case const cases[] = {
        {"nmot", 37},
        {"ath", 26},
        {"t_tyre_fl", 40},
        {"NMOT", 0},
        {"nmot ", 0},
        {"gpsTime", 3},
        {"gpstime", 0},
        {"xtime", 1},
        {"", 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(int(getBoschCSVChannelId(QString::fromLatin1(c.header))), c.id) << c.header;
    EXPECT_EQ(int(getChannelType(id(37))), 4);
    // These factors are ordinary numbers, so EXPECT_EQ is enough here.
    EXPECT_EQ(getDivisionFactor(id(37)), 1.0);
    EXPECT_EQ(getDivisionFactor(id(26)), 100.0);
    EXPECT_EQ(int(getChannelType(id(40))), 39);
}

TEST(BoschCSVChannels, TheCacheRemembersHitsAndMissesButNotTheEmptyHeader)
{
    // The growth check below needs a header that the cache has not seen, so the address of the
    // test object is worked into the text instead of using a fixed one.
    QString const unmatched = QStringLiteral("no such column %1").arg(quintptr(this));
    // Other tests in the same process may already have filled the cache, so later sizes are
    // compared with this one.
    int const before = headerCacheSize();
    // A null string and an empty one are both tried; both must give 0 and leave the cache as it
    // was.
    EXPECT_EQ(int(getBoschCSVChannelId(QString())), 0);
    EXPECT_EQ(int(getBoschCSVChannelId(QStringLiteral(""))), 0);
    EXPECT_EQ(headerCacheSize(), before);

    EXPECT_EQ(int(getBoschCSVChannelId(unmatched)), 0);
    // A miss is stored as well, which spares a search when the same unknown column turns up again.
    // The second lookup must then find that entry and add nothing.
    EXPECT_EQ(headerCacheSize(), before + 1);
    EXPECT_EQ(int(getBoschCSVChannelId(unmatched)), 0);
    EXPECT_EQ(headerCacheSize(), before + 1);

    QString const hit = QStringLiteral("lsuh_out2");
    // This local hides the id() helper for the rest of the test.
    int const id = getBoschCSVChannelId(hit);
    EXPECT_EQ(id, 36);
    // Measured after the first lookup and not expected to be before + 2, because the test that
    // walks all rows may have cached this header already. What must hold is that the repeated
    // lookup adds nothing.
    int const afterHit = headerCacheSize();
    EXPECT_EQ(int(getBoschCSVChannelId(hit)), 36);
    EXPECT_EQ(headerCacheSize(), afterHit);
}

TEST(BoschCSVChannels, RowsOfSelectedIds)
{
    struct Case
    {
        int id;
        int type;
        double factor;
        char const* longName;
        char const* shortName;
    };
    // Ids 1 and 2 share the names "Invalid" and "Inv", but 2 has type 255 and factor 1 where 1 has
    // type 0 and NaN. Id 22 is the reverse case, with a proper name but no type. Ids 55 and -1,
    // just outside the table, must give "Unknown" and not "Invalid".
    Case const cases[] = {
        {1, 0, NaN, "Invalid", "Inv"},
        {2, 255, 1, "Invalid", "Inv"},
        {22, 0, NaN, "Lap Distance", "Lap Dist"},
        {23, 5, 1, "Longitudinal Acceleration (Calculated)", "Lon Acc Calc"},
        {52, 45, 1, "Yaw", "Yaw"},
        {55, 0, NaN, "Unknown", "Unkn"},
        {-1, 0, NaN, "Unknown", "Unkn"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(int(getChannelType(id(c.id))), c.type);
        EXPECT_TRUE(sameFactor(getDivisionFactor(id(c.id)), c.factor));
        EXPECT_EQ(getDisplayName(id(c.id)), QString::fromLatin1(c.longName));
        EXPECT_EQ(getShortDisplayName(id(c.id)), QString::fromLatin1(c.shortName));
    }
}

// Id 2 has a type and a factor but an empty header, so it can be asked for by id only. A lookup
// that returned it would turn an unmatched column into a channel of type 255.
TEST(BoschCSVChannels, NoHeaderGivesTheUnnamedChannel)
{
    for (auto const& row : ROWS) {
        // Skips ids 0 and 2, whose headers are empty strings.
        if (*row.header) {
            EXPECT_NE(int(getBoschCSVChannelId(QString::fromLatin1(row.header))), 2) << row.header;
        }
    }
}

} // namespace bosch_csv_channels_test
