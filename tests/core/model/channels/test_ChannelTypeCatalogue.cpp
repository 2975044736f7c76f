/*
 * Compares the channel type catalogue with expected values: names, units, colours, formatters,
 * interpolation methods, type groups and cloud ids. Types and units are written as plain numbers
 * and turned into enum values or unit objects by two small helpers. A table covers whole entries,
 * and further tests pick out edge cases, the type sets and the valid range. The cloud tests look
 * up ids in both directions, using the rows and constants of the included .inc file, and treat the
 * one id shared by several types separately.
 */
#include "model/channels/Channel.h"

#include <gtest/gtest.h>

namespace {

#include "ChannelCloudIdRows.inc"

// Takes any number on purpose: the tests also ask about 61, 300 and -1, which are not valid types.
Channel::Type T(int type)
{
    return static_cast<Channel::Type>(type);
}

// The results are compared as pointers, so the checks rely on getSpecificUnit returning the same
// object for the same number each time.
Unit const* U(int specific)
{
    return Unit::getSpecificUnit(static_cast<Unit::Specific>(specific));
}

// Expected catalogue entries, written by hand from the published catalogue.
struct Entry
{
    int type;
    char const* longName; // nullptr: null string
    char const* shortName;
    int unitType;
    // The unit values are stored in; the next two are the units shown under a scheme. They can
    // differ: type 113 is stored in unit 32 and shown in 33 under every scheme.
    int storageUnit; // Specific
    int metricUnit;
    int imperialUnit;
    // An invalid QColor means that the type must have no colour.
    QColor colour;
    int formatterKind; // 0 none, 1 precision, 2 temperature
    // Read only when formatterKind is not 0.
    int decimals;
    InterpolationMethod const* method;
    char const* dashWare;
};

// Keeps a missing name apart from an empty one by turning nullptr into a null string.
QString text(char const* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

TEST(ChannelTypeCatalogue, TableOfEntries)
{
    QColor const invalid;
    auto const averaging = InterpolationMethod::s_averagingMethod;
    // Types 0, 61, 256 and 300 have no names, colour or formatter. Type 256 still has unit 37
    // under the schemes, while its stored unit is 0, so a missing name does not mean that the
    // units fall back together.
    Entry const entries[] = {
        {0, nullptr, nullptr, 10, 0, 0, 0, invalid, 0, 0, nullptr, nullptr},
        {4, "RPM", "RPM", 11, 39, 39, 39, QColor(255, 0, 0), 1, 0, nullptr, "RPM"},
        {9, "Battery Voltage", "Voltage", 7, 27, 27, 27, QColor(255, 255, 0), 1, 1, nullptr, "Battery Voltage"},
        {17, "Heading", "Head", 4, 21, 21, 21, QColor(255, 255, 0), 0, 0, averaging, "Heading"},
        {61, nullptr, nullptr, 10, 0, 0, 0, invalid, 0, 0, nullptr, nullptr},
        {82, "Time", "Time", 8, 32, 32, 32, QColor(0, 0, 255), 1, 3, nullptr, "Time"},
        {113, "Fuel Time Remaining", "F Time Rem", 8, 32, 33, 33, QColor(205, 133, 63), 1, 2, nullptr,
            "Fuel Time Remaining"},
        {170, "Shock Velocity - Front Left", "Shock Vel FL", 3, 16, 18, 18, QColor(165, 42, 42), 1, 2, nullptr,
            "Shock Velocity - Front Left"},
        {210, "Tire Carcass Temperature - Front Left Middle", "TCT FLM", 0, 1, 1, 2, QColor(128, 0, 0), 2, 0, nullptr,
            "Tire Carcass Temperature - Front Left - Middle"},
        {255, "Other", "Other", 10, 0, 0, 0, QColor(255, 0, 0), 1, 2, nullptr, "Other"},
        {256, nullptr, nullptr, 10, 0, 37, 37, invalid, 0, 0, nullptr, nullptr},
        {300, nullptr, nullptr, 10, 0, 0, 0, invalid, 0, 0, nullptr, nullptr},
    };
    for (Entry const& e : entries) {
        SCOPED_TRACE(e.type);
        Channel::Type const type = T(e.type);
        QString const longName = Channel::getDisplayNameByType(type, false);
        QString const shortName = Channel::getDisplayNameByType(type, true);
        EXPECT_EQ(longName, text(e.longName));
        // QString treats null and empty as equal, so the comparison above cannot tell them apart
        // and the null state is checked by itself.
        EXPECT_EQ(longName.isNull(), e.longName == nullptr);
        EXPECT_EQ(shortName, text(e.shortName));
        EXPECT_EQ(shortName.isNull(), e.shortName == nullptr);
        EXPECT_EQ(Channel::getShortDisplayNameByType(type), shortName);
        EXPECT_EQ(int(Channel::getUnitTypeByChannelType(type)), e.unitType);
        EXPECT_EQ(Channel::getUnitByType(type), U(e.storageUnit));
        // Schemes 1 and 3 use the metric column, 0 and 2 the imperial one. For type 210 that means
        // unit 1 here and unit 2 in the loop below.
        for (int scheme : {1, 3})
            EXPECT_EQ(Channel::getUnitBySchemeAndChannelType(UnitScheme(scheme), type), U(e.metricUnit)) << scheme;
        for (int scheme : {0, 2})
            EXPECT_EQ(Channel::getUnitBySchemeAndChannelType(UnitScheme(scheme), type), U(e.imperialUnit)) << scheme;
        QColor const colour = Channel::getColorByType(type);
        // An invalid QColor still yields an rgba value, so validity has to be compared before the
        // channels.
        EXPECT_EQ(colour.isValid(), e.colour.isValid());
        if (e.colour.isValid()) {
            // QColor's own == also compares the colour model, so equal colours built in different
            // ways could differ; rgba compares only the resulting channels.
            EXPECT_EQ(colour.rgba(), e.colour.rgba());
        }
        JyxReference<ValueFormatter> const formatter = Channel::getNewFormatterByType(type);
        switch (e.formatterKind) {
        case 0:
            EXPECT_FALSE(formatter);
            break;
        case 1:
            // A fatal check, because the next line calls through the reference.
            ASSERT_TRUE(formatter);
            // The serialized form shows both the kind and the decimals: type 9 must give
            // "prec(1)", and type 210 in the next case "temp(0)".
            EXPECT_EQ(formatter->serialize(), QStringLiteral("prec(%1)").arg(e.decimals));
            break;
        case 2:
            ASSERT_TRUE(formatter);
            EXPECT_EQ(formatter->serialize(), QStringLiteral("temp(%1)").arg(e.decimals));
            break;
        }
        EXPECT_EQ(Channel::getInterpolationMethodByType(type), e.method);
        QString const dashWare = Channel::getDashWareNameByType(type);
        EXPECT_EQ(dashWare, text(e.dashWare));
        EXPECT_EQ(dashWare.isNull(), e.dashWare == nullptr);
    }
}

TEST(ChannelTypeCatalogue, EdgeCases)
{
    EXPECT_TRUE(Channel::getDisplayNameByType(T(61), false).isNull());
    EXPECT_TRUE(Channel::getDisplayNameByType(T(256), true).isNull());
    EXPECT_TRUE(Channel::getDisplayNameByType(T(300), false).isNull());
    EXPECT_TRUE(Channel::getDisplayNameByType(T(-1), false).isNull());
    EXPECT_EQ(Channel::getDisplayNameByType(T(255), false), QStringLiteral("Other"));
    EXPECT_EQ(Channel::getUnitByType(T(24)), U(37)); // Count
    EXPECT_EQ(Channel::getUnitByType(T(19)), U(41)); // Unitless
    EXPECT_EQ(Channel::getUnitByType(T(7)), U(1)); // Celsius
    EXPECT_EQ(Channel::getUnitByType(T(113)), U(32)); // Seconds
    EXPECT_EQ(Channel::getUnitBySchemeAndChannelType(UnitScheme(2), T(1)), U(14)); // Yards
    EXPECT_EQ(Channel::getUnitBySchemeAndChannelType(UnitScheme(3), T(1)), U(9)); // Meters
    // Type 8 is stored in unit 4 but shown in unit 7 under this scheme, so the two lookups must
    // not be swapped.
    EXPECT_EQ(Channel::getUnitBySchemeAndChannelType(UnitScheme(1), T(8)), U(7)); // Pascal
    EXPECT_EQ(Channel::getUnitByType(T(8)), U(4)); // stored in bar
    EXPECT_TRUE(Channel::isTypeSchemed(T(7)));
    // Type 4 has unit 39 in every column of the table above, so a scheme makes no difference to
    // it.
    EXPECT_FALSE(Channel::isTypeSchemed(T(4)));
    EXPECT_TRUE(Channel::isTypeSchemed(T(72)));
    EXPECT_FALSE(Channel::isTypeSchemed(T(300)));
    EXPECT_EQ(Channel::getInterpolationMethodByType(T(14)), InterpolationMethod::s_averagingMethod);
    EXPECT_EQ(Channel::getInterpolationMethodByType(T(15)), InterpolationMethod::s_averagingMethod);
    EXPECT_EQ(Channel::getInterpolationMethodByType(T(36)), InterpolationMethod::s_noMethod);
    // DashWare has its own wording: type 210 in the table ends in "Front Left Middle" as a display
    // name but in "Front Left - Middle" here.
    EXPECT_EQ(Channel::getDashWareNameByType(T(5)), QStringLiteral("Acceleration"));
    EXPECT_EQ(Channel::getDashWareNameByType(T(63)), QStringLiteral("MAP"));
    EXPECT_EQ(Channel::getDashWareNameByType(T(175)), QStringLiteral("Tire Temperature Middle - Front Left"));
    EXPECT_EQ(Channel::getDashWareNameByType(T(197)), QStringLiteral("Tire Wear Right - Rear Right"));
    EXPECT_EQ(Channel::getDashWareNameByType(T(212)), QStringLiteral("Tire Carcass Temperature - Rear Left - Left"));
    // Two formatter objects, never shared.
    EXPECT_NE(Channel::getNewFormatterByType(T(82)), Channel::getNewFormatterByType(T(82)));
    // Colours made darker and lighter from Qt's predefined colours.
    EXPECT_EQ(Channel::getColorByType(T(2)), QColor(Qt::blue).darker(200));
    EXPECT_EQ(Channel::getColorByType(T(8)), QColor(Qt::yellow).darker(200));
    EXPECT_EQ(Channel::getColorByType(T(57)), QColor(Qt::blue).lighter(150));
    EXPECT_EQ(Channel::getColorByType(T(18)).rgba(), QColor(Qt::black).rgba());
    EXPECT_EQ(Channel::getColorByType(T(31)), QColor(Qt::gray));
}

TEST(ChannelTypeCatalogue, TypeSets)
{
    using S = QSet<Channel::Type>;
    EXPECT_EQ(Channel::getDistanceTypes(), S({T(1), T(21)}));
    EXPECT_EQ(Channel::getSpeedTypes(), S({T(2), T(3), T(26), T(27), T(28), T(29), T(131), T(132)}));
    // The groups overlap: 3 is also a speed type and 21 also a distance type.
    EXPECT_EQ(Channel::getGPSTypes(), S({T(3), T(14), T(15), T(16), T(17), T(18), T(19), T(20), T(21)}));
    EXPECT_TRUE(Channel::getSpeedTypes().contains(T(131)));
    // Type 170 is a shock velocity, which does not belong to the speed types.
    EXPECT_FALSE(Channel::getSpeedTypes().contains(T(170)));
    S temp{T(7), T(22), T(23), T(30), T(31), T(32), T(38), T(39), T(40), T(41), T(83), T(91), T(92), T(93), T(94),
        T(95), T(124), T(125), T(126), T(127), T(137)};
    for (int type = 233; type <= 248; ++type)
        temp.insert(T(type));
    // The 21 numbers listed and the 16 from the loop make 37. A set drops duplicates, so a number
    // entered twice would show here.
    EXPECT_EQ(temp.size(), 37);
    EXPECT_EQ(Channel::getTempTypes(), temp);
    // These four are kept out of getTempTypes, so code that wants both groups has to ask for both.
    EXPECT_EQ(Channel::getArrayTempTypes(), S({T(53), T(54), T(55), T(56)}));
    EXPECT_EQ(Channel::getDeprecatedTypes(), S({T(61)}));
}

TEST(ChannelTypeCatalogue, ValidTypes)
{
    // Runs past both ends of the range. Valid are 1 to 255 without 61 and without 249 to 254,
    // which leaves 248 types.
    for (int type = -2; type <= 300; ++type) {
        bool const expected = type >= 1 && type <= 255 && type != 61 && !(type >= 249 && type <= 254);
        EXPECT_EQ(Channel::isValidType(type), expected) << type;
    }
}

// Every row of the published cloud category table.
TEST(ChannelTypeCatalogue, EveryCloudRowOfThePart)
{
    EXPECT_EQ(std::size(kCloudIdRows), 249u);
    for (CloudIdRow const& row : kCloudIdRows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(Channel::getQuorvaneIdByType(T(row.type)), row.id);
        // Several types share this id, so the way back cannot return each of them; it is checked
        // once after the loop.
        if (row.id != kSharedCloudId) {
            EXPECT_EQ(int(Channel::getTypeByQuorvaneId(row.id)), row.type);
        }
    }
    // The shared id gives the type of its last row.
    EXPECT_EQ(int(Channel::getTypeByQuorvaneId(2000)), 249);
    EXPECT_EQ(int(Channel::getTypeByQuorvaneId(2114)), 255);
    // An id that belongs to no type gives type 0.
    EXPECT_EQ(int(Channel::getTypeByQuorvaneId(1999)), 0);
    EXPECT_EQ(Channel::getQuorvaneIdByType(T(250)), 2000);
    // A type beyond the catalogue gets the shared id rather than an error.
    EXPECT_EQ(Channel::getQuorvaneIdByType(T(300)), 2000);
}

// The published table has no row for four valid types, so their data would never come back from
// the cloud; they get rows of their own, and every valid type keeps its type through a round trip,
// except Time (82), whose published id is the shared 2000 that the encoder never uploads.
TEST(ChannelTypeCatalogue, EveryValidTypeSurvivesACloudRoundTrip)
{
    QSet<int> publishedIds;
    for (CloudIdRow const& row : kCloudIdRows)
        publishedIds.insert(row.id);
    for (int type : kTypesWithoutCloudRow) {
        // The list also holds types that are not valid; these need no id of their own.
        if (!Channel::isValidType(type))
            continue;
        int const id = Channel::getQuorvaneIdByType(T(type));
        EXPECT_NE(id, kSharedCloudId) << type;
        // An id already in the published rows would lead back to the wrong type.
        EXPECT_FALSE(publishedIds.contains(id)) << type;
    }
    int notUploaded = 0;
    for (int type = 0; type < Channel::TYPE_COUNT; ++type) {
        if (!Channel::isValidType(type))
            continue;
        int const id = Channel::getQuorvaneIdByType(T(type));
        if (id == kSharedCloudId) {
            EXPECT_EQ(type, 82);
            ++notUploaded;
            // The way back from the shared id gives 249, so the round trip below would fail for
            // type 82.
            continue;
        }
        EXPECT_EQ(int(Channel::getTypeByQuorvaneId(id)), type) << "id " << id;
    }
    // Makes sure that type 82 really took the branch above. If it had an id of its own, the check
    // inside that branch would never run.
    EXPECT_EQ(notUploaded, 1);
}
