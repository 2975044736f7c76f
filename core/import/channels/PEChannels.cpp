/*
 * Describes the columns of a PE log: an exact header text leads to a channel id, and the id leads
 * to a type, a division factor, a unit and display names. One constant table, built on the first
 * lookup, holds all but the names; a second list holds names that replace those of the channel
 * type. An importer would resolve a header to an id first and then ask for the rest by id. Lookups
 * by id use the row position while the header lookup returns the stored id, so the two must agree
 * in every row.
 */
#include "import/channels/PEChannels.h"

#include "import/channels/ChannelNameTable.h"
#include "model/values/Units.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace PEChannels {
namespace {

// Marks a factor that does not exist. It spreads through any arithmetic and compares unequal even
// to itself, so a caller has to test for it with std::isnan, not with ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Keeps the table rows short. The cast checks no range, and constexpr lets OWN_NAMES be a
// compile-time constant.
constexpr PEChannelId P(int id)
{
    return static_cast<PEChannelId>(id);
}

// Looks up the shared unit entry for a number in the rows. The number is cast unchecked, so a
// wrong one compiles and shows up as a wrong unit at run time.
Unit const* unit(int specific)
{
    return Unit::getSpecificUnit(static_cast<Unit::Specific>(specific));
}

// What is known about one column. Header, factor and unit belong together: the header text names
// the unit the file uses, so changing one of them usually means changing the others.
struct PEChannelInfo
{
    // Must equal the row's position, counted from 0. If a row were inserted in the middle, headers
    // would still give the stored ids, but type, factor and unit would come from shifted rows.
    PEChannelId id;
    Channel::Type type; // 0: no type
    QString header; // matched exactly
    double divisionFactor;
    Unit const* unit; // shared entry of the unit table, not owned
};

// Built on first use, so that the unit table is complete whatever the order of static
// initialisation. Row i holds id i. The intake-air column ("Air Temp (F)") carries the barometric
// temperature type; channels already hold that type under this id, so the row stays as it is.
std::vector<PEChannelInfo> const& channels()
{
    // The static local is initialised once, even when several threads make the first call
    // together. New rows belong at the end with the next number, because ids already stored with
    // channels must keep their meaning. As a divisor, the factor turns 50 in "TPS (%)" into 50 /
    // 100 = 0.5, and 100 in "MAP (kPa)" into 100 / 0.001 = 100000.
    static std::vector<PEChannelInfo> const CHANNELS = {
        // --- rows ---
        {P(0), Channel::TYPE_NONE, "", NaN, unit(0)}, {P(1), Channel::TYPE_NONE, "Time (sec)", 1, unit(32)},
        {P(2), Channel::TYPE_RPM, "RPM", 1, unit(39)},
        {P(3), Channel::TYPE_BAROMETRIC_TEMPERATURE, "Air Temp (F)", 1, unit(2)},
        {P(4), Channel::TYPE_WATER_TEMPERATURE, "Coolant Temp (F)", 1, unit(2)},
        {P(5), Channel::TYPE_THROTTLE_POSITION, "TPS (%)", 100, unit(25)},
        {P(6), Channel::TYPE_THROTTLE_RATE, "TPS Rate (%/sec)", 100, unit(43)},
        {P(7), Channel::TYPE_MANIFOLD_ABSOLUTE_PRESSURE, "MAP (kPa)", 0.001, unit(7)},
        {P(8), Channel::TYPE_PRESSURE, "Barometer (kPa)", 0.001, unit(7)},
        {P(9), Channel::TYPE_BATTERY_VOLTAGE, "Battery Volt", 1, unit(27)},
        {P(10), Channel::TYPE_FUEL_OPEN_TIME, "Fuel Open Time (ms)", 1000, unit(32)},
        {P(11), Channel::TYPE_NONE, "Accel Compensation - Fuel (%)", 100, unit(25)},
        {P(12), Channel::TYPE_NONE, "Starting Compensation - Fuel (%)", 100, unit(25)},
        {P(13), Channel::TYPE_NONE, "Air Temp Compensation - Fuel (%)", 100, unit(25)},
        {P(14), Channel::TYPE_NONE, "Coolant Temp Compensation - Fuel (%)", 100, unit(25)},
        {P(15), Channel::TYPE_NONE, "Barometer Compensation - Fuel (%)", 100, unit(25)},
        {P(16), Channel::TYPE_NONE, "Map Compensation - Fuel (%)", 100, unit(25)},
        {P(17), Channel::TYPE_IGNITION_ANGLE, "Ignition Angle (DBTDC)", 1, unit(21)},
        {P(18), Channel::TYPE_NONE, "Coolant Temp Compensation - Ignition (deg)", 1, unit(21)},
        {P(19), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #1", 1, unit(0)},
        {P(20), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #2", 1, unit(0)},
        {P(21), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #3", 1, unit(0)},
        {P(22), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #4", 1, unit(0)},
        {P(23), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #5", 1, unit(0)},
        {P(24), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #6", 1, unit(0)},
        {P(25), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #7", 1, unit(0)},
        {P(26), Channel::TYPE_INJECTOR_OVER_CURRENT, "Injector Over Current #8", 1, unit(0)},
        {P(27), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #1", 1, unit(0)},
        {P(28), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #2", 1, unit(0)},
        {P(29), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #3", 1, unit(0)},
        {P(30), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #4", 1, unit(0)},
        {P(31), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #5", 1, unit(0)},
        {P(32), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #6", 1, unit(0)},
        {P(33), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #7", 1, unit(0)},
        {P(34), Channel::TYPE_COIL_OVER_CURRENT, "Coil Over Current #8", 1, unit(0)},
        {P(35), Channel::TYPE_INTERNAL_TEMPERATURE, "System Temperature (F)", 1, unit(2)},
        {P(36), Channel::TYPE_OPEN_TIME_CLIP, "Open Time Clip", 1, unit(0)},
        {P(37), Channel::TYPE_CHARGE_TIME_CLIP, "Charge Time Clip", 1, unit(0)},
        {P(38), Channel::TYPE_LAMBDA, "Measured Lambda #1", 100, unit(25)},
        {P(39), Channel::TYPE_LAMBDA, "Target Lambda", 100, unit(25)},
        {P(40), Channel::TYPE_NONE, "Lambda/AFR STF #1 (%)", 100, unit(25)},
        {P(41), Channel::TYPE_NONE, "Accel Base Comp (%)", 100, unit(25)},
        {P(42), Channel::TYPE_OTHER, "", NaN, unit(0)},
        // --- end of rows ---
    };
    // The vector is constant and never resized, so pointers to its rows stay valid between calls.
    return CHANNELS;
}

// Needed where the type's name would not do: ids 19 to 26 share one type and differ by injector
// number, and id 11 has no type at all.
struct OwnName
{
    // Entries are found by comparing this id, not by position, so the list may have gaps such as
    // ids 2 to 5.
    PEChannelId id;
    char const* longName;
    char const* shortName;
};

// Ids that have names of their own instead of their type's. Plain texts: these are not translated.
constexpr OwnName OWN_NAMES[] = {
    // --- own names ---
    {P(1), "Time", "Time"}, {P(6), "Throttle Rate", "Thrtl Rate"}, {P(7), "Manifold Absolute Pressure", "MAP"},
    {P(10), "Fuel Open Time", "F Open T"}, {P(11), "Acceleration Compensation - Fuel", "Acc Comp F"},
    {P(12), "Starting Compensation - Fuel", "Strt Comp F"},
    {P(13), "Air Temperature Compensation - Fuel", "A Tmp Comp F"},
    {P(14), "Coolant Temperature Compensation - Fuel", "C Tmp Comp F"},
    {P(15), "Barometer Compensation - Fuel", "Bar Comp F"},
    {P(16), "Manifold Absolute Pressure Compensation - Fuel", "MAP Comp F"}, {P(17), "Ignition Angle", "Igntn Angl"},
    {P(18), "Coolant Temperature Compensation - Ignition", "C Tmp Comp I"},
    {P(19), "Injector Over Current 1", "Inj Ovr Cur 1"}, {P(20), "Injector Over Current 2", "Inj Ovr Cur 2"},
    {P(21), "Injector Over Current 3", "Inj Ovr Cur 3"}, {P(22), "Injector Over Current 4", "Inj Ovr Cur 4"},
    {P(23), "Injector Over Current 5", "Inj Ovr Cur 5"}, {P(24), "Injector Over Current 6", "Inj Ovr Cur 6"},
    {P(25), "Injector Over Current 7", "Inj Ovr Cur 7"}, {P(26), "Injector Over Current 8", "Inj Ovr Cur 8"},
    {P(27), "Coil Over Current 1", "Coil Ovr Cur 1"}, {P(28), "Coil Over Current 2", "Coil Ovr Cur 2"},
    {P(29), "Coil Over Current 3", "Coil Ovr Cur 3"}, {P(30), "Coil Over Current 4", "Coil Ovr Cur 4"},
    {P(31), "Coil Over Current 5", "Coil Ovr Cur 5"}, {P(32), "Coil Over Current 6", "Coil Ovr Cur 6"},
    {P(33), "Coil Over Current 7", "Coil Ovr Cur 7"}, {P(34), "Coil Over Current 8", "Coil Ovr Cur 8"},
    {P(36), "Open Time Clip", "Opn T Clip"}, {P(37), "Charge Time Clip", "Chrg T Clip"},
    {P(38), "Measured Lambda 1", "M Lmda 1"}, {P(39), "Target Lambda", "T Lmda"},
    {P(40), "Lambda/AFR STF 1", "Lmda/AFR STF 1"}, {P(41), "Acceleration Base Compensation", "Acc B Comp"},
    // --- end of own names ---
};

// Fetches by position, without comparing the stored id. The callers test the result for null,
// which stands for an id without a row.
PEChannelInfo const* row(PEChannelId id)
{
    return ChannelNameTable::rowAtIndex(channels(), id);
}

// Tries the own names first, then the unnamed id, then the name of the channel type. Id 6 gives
// "Throttle Rate" or "Thrtl Rate" from the list; id 2 is not listed and gets the name of TYPE_RPM.
QString getName(PEChannelId id, bool shortName)
{
    // A linear search is enough for a few dozen entries. If an id were listed twice, the first
    // entry would win.
    for (auto const& own : OWN_NAMES) {
        if (own.id == id)
            return QString::fromLatin1(shortName ? own.shortName : own.longName);
    }
    // Stops before the type lookup, so this id gets a null string and not the name of its type.
    if (id == PE_CHANNEL_UNNAMED)
        return QString();
    PEChannelInfo const* info = row(id);
    // An id without a row is named as TYPE_NONE, so this path never dereferences a null row.
    return Channel::getDisplayNameByType(info ? info->type : Channel::TYPE_NONE, shortName);
}

} // namespace

// Compares the whole text, including case, spaces and the unit in brackets. "TPS (%)" gives id 5,
// while "tps (%)" or "TPS" matches no row. This strictness keeps the factor and unit right, since
// a column in another unit has another header.
PEChannelId getIdFromHeader(QString const& header)
{
    for (auto const& info : channels()) {
        if (info.header == header)
            return info.id;
    }
    // Tells the caller that the column is not in the table.
    return PE_CHANNEL_NONE;
}

// TYPE_NONE has two meanings here: the id has no row, or the row has no type, as with id 1, the
// time column.
Channel::Type getChannelType(PEChannelId id)
{
    PEChannelInfo const* info = row(id);
    return info ? info->type : Channel::TYPE_NONE;
}

// Gives NaN for an id without a row, and also for rows that hold NaN themselves, such as id 42. A
// caller must check before dividing, or the whole column becomes NaN.
double getDivisionFactor(PEChannelId id)
{
    PEChannelInfo const* info = row(id);
    return info ? info->divisionFactor : NaN;
}

// An id without a row gets the entry for Unit::UNKNOWN. The entry belongs to the unit table, so
// the caller must not delete it.
Unit const* getUnit(PEChannelId id)
{
    PEChannelInfo const* info = row(id);
    return info ? info->unit : unit(Unit::UNKNOWN);
}

// Long and short names share getName, so both follow the same order of sources and an id cannot
// have one from the list and the other from its type.
QString getDisplayName(PEChannelId id)
{
    return getName(id, false);
}

QString getShortDisplayName(PEChannelId id)
{
    return getName(id, true);
}

} // namespace PEChannels
