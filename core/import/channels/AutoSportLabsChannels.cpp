/*
 * Turns a logger's column header into a numeric id, and an id into the properties held in one
 * constant table. getIdFromHeader scans the header lists in id order; the id it returns is the
 * table position that the type, unit and factor getters index directly. Display names take one
 * step more: the id gives a type, and Channel supplies the text for that type. The table is the
 * only state, so calls need no particular order.
 */
#include "import/channels/AutoSportLabsChannels.h"

#include "import/channels/ChannelNameTable.h"
#include "model/values/Units.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace AutoSportLabsChannels {
namespace {

// Stands for "no factor". NaN compares unequal even to itself, so a caller has to test for it with
// std::isnan, not with ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Set by the longest list, the seven steering headers of id 37. An eighth header in a row does not
// compile until this is raised.
constexpr int MAX_HEADERS = 7;

Unit const* unit(int specific)
{
    return Unit::getSpecificUnit(static_cast<Unit::Specific>(specific));
}

struct AutoSportLabsChannelInfo
{
    Channel::Type type; // 0: no type
    double divisionFactor; // NaN: none
    Unit const* defaultUnit; // shared entry of the unit table, not owned
    // A shorter list leaves the remaining entries null, and {} leaves all seven null, so ids 0 and
    // 40 can never be found by header.
    char const* headers[MAX_HEADERS]; // lower case; unused entries are null
};

// Row i is the row of id i. Built on first use, so that the unit table is complete whatever the
// order of static initialisation. Id 8 (lateral acceleration) has the factor -1: the logger's sign
// convention, kept as files rely on it.
std::vector<AutoSportLabsChannelInfo> const& channels()
{
    // A row's position is its id, so no row may be inserted between existing ones: one put before
    // "rpm" would move it from 13 to 14 and shift all later ids too.
    static std::vector<AutoSportLabsChannelInfo> const CHANNELS = {
        // --- rows ---
        {Channel::TYPE_NONE, NaN, unit(0), {}}, // 0
        {Channel::TYPE_NONE, 1, unit(31), {"interval"}}, // 1
        {Channel::TYPE_NONE, 1, unit(31), {"utc"}}, // 2
        {Channel::TYPE_AIR_FUEL_RATIO, 1, unit(25), {"afr"}}, // 3
        {Channel::TYPE_OTHER, 1, unit(25), {"fuellevel"}}, // 4
        {Channel::TYPE_OIL_PRESSURE, 1, unit(6),
            {"oilpress", "oilpres", "oil pressure", "oil press", "oil_pressure"}}, // 5
        {Channel::TYPE_BATTERY_VOLTAGE, 1, unit(27), {"battery"}}, // 6
        {Channel::TYPE_LONGITUDINAL_ACCELERATION, 1, unit(40), {"accelx"}}, // 7
        {Channel::TYPE_LATERAL_ACCELERATION, -1, unit(40), {"accely"}}, // 8
        {Channel::TYPE_ACCELEROMETER_Z_AXIS, 1, unit(40), {"accelz"}}, // 9
        {Channel::TYPE_YAW_RATE, 1, unit(38), {"yaw"}}, // 10
        {Channel::TYPE_PITCH_RATE, 1, unit(38), {"pitch"}}, // 11
        {Channel::TYPE_ROLL_RATE, 1, unit(38), {"roll"}}, // 12
        {Channel::TYPE_RPM, 1, unit(39), {"rpm", "engine speed", "revs"}}, // 13
        {Channel::TYPE_OTHER, 1, unit(0), {"wheel"}}, // 14
        {Channel::TYPE_LATITUDE, 1, unit(21), {"latitude"}}, // 15
        {Channel::TYPE_LONGITUDE, 1, unit(21), {"longitude"}}, // 16
        {Channel::TYPE_GPS_SPEED, 1, unit(17), {"speed", "gps speed", "gps_speed"}}, // 17
        {Channel::TYPE_DISTANCE, 1, unit(11), {"distance"}}, // 18
        {Channel::TYPE_ALTITUDE, 1, unit(13), {"altitude"}}, // 19
        {Channel::TYPE_OTHER, 1, unit(41), {"gpsqual"}}, // 20
        {Channel::TYPE_HORIZONTAL_DOP, 1, unit(41), {"gpsdop"}}, // 21
        {Channel::TYPE_NUMBER_OF_SATELLITES, 1, unit(41), {"gpssats"}}, // 22
        {Channel::TYPE_NONE, 1, unit(41), {"lapcount"}}, // 23
        {Channel::TYPE_NONE, 1, unit(33), {"laptime"}}, // 24
        {Channel::TYPE_NONE, 1, unit(41), {"sector"}}, // 25
        {Channel::TYPE_NONE, 1, unit(33), {"sectortime"}}, // 26
        {Channel::TYPE_NONE, 1, unit(33), {"predtime"}}, // 27
        {Channel::TYPE_NONE, 1, unit(33), {"elapsedtime"}}, // 28
        {Channel::TYPE_NONE, 1, unit(41), {"currentlap"}}, // 29
        {Channel::TYPE_AIR_INTAKE_TEMPERATURE, 1, unit(1),
            {"mat", "mass air temperature", "air intake temp", "ait"}}, // 30
        {Channel::TYPE_AIR_INTAKE_PRESSURE, 1, unit(6),
            {"map", "mass air pressure", "air intake pressure", "aip"}}, // 31
        {Channel::TYPE_WATER_TEMPERATURE, 1, unit(1),
            {"engine temp", "water temp", "coolant temp", "water_temp", "enginetemp", "watertemp"}}, // 32
        {Channel::TYPE_EXHAUST_TEMPERATURE, 1, unit(1), {"exhausttemp", "exhaust temperature", "exhaust_temp"}}, // 33
        {Channel::TYPE_BRAKE_PRESSURE, 1, unit(6),
            {"brakepressure", "brake pressure", "brake_press", "brakepsi", "brake p"}}, // 34
        {Channel::TYPE_FRONT_BRAKE_PRESSURE, 1, unit(6),
            {"frontbrakepressure", "front brake pressure", "front brake_press", "frontbrakepsi", "f brake p"}}, // 35
        {Channel::TYPE_REAR_BRAKE_PRESSURE, 1, unit(6),
            {"rearbrakepressure", "rear brake pressure", "rear brake_press", "rearbrakepsi", "r brake p"}}, // 36
        {Channel::TYPE_STEERING, 1, unit(21),
            {"steering", "steering angle", "steer", "steering_angle", "steeringangle", "steer ang",
                "steer angle"}}, // 37
        {Channel::TYPE_THROTTLE_POSITION, 100, unit(25),
            {"throttle", "tps", "throttleposition", "throttle_pos", "throttle_posit", "accel_pos"}}, // 38
        {Channel::TYPE_OIL_TEMPERATURE, 1, unit(1),
            {"oiltemp", "oil temperature", "oil_temp", "oil_temperature"}}, // 39
        {Channel::TYPE_NONE, NaN, unit(0), {}}, // 40
        // --- end of rows ---
    };
    return CHANNELS;
}

// Points into the static table, so the result stays valid after the call; null for a negative id
// or one above 40, which each getter below has to handle.
AutoSportLabsChannelInfo const* row(AutoSportLabsChannelId id)
{
    return ChannelNameTable::rowAtIndex(channels(), id);
}

QString getName(AutoSportLabsChannelId id, bool shortName)
{
    if (id == ASL_CHANNEL_UNNAMED) // a column named by the caller
        return QString();
    // Names follow the type, not the column: ids 4 and 14 are both TYPE_OTHER and so get the same
    // name.
    return Channel::getDisplayNameByType(getChannelType(id), shortName);
}

} // namespace

AutoSportLabsChannelId getIdFromHeader(QString const& header)
{
    // The stored headers are lower case and the comparison is case-sensitive, so without this
    // "RPM" would miss id 13.
    QString const lower = header.toLower();
    auto const& table = channels();
    // The first match in id order wins. "Speed" gives 17, but the same word with a leading blank
    // finds nothing.
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (char const* candidate : table[i].headers) {
            if (candidate && lower == QLatin1String(candidate))
                return static_cast<AutoSportLabsChannelId>(i);
        }
    }
    // An empty header ends here too, since unused entries are skipped. Id 40 is never returned, so
    // a caller who wants it for an unknown column must choose it itself.
    return ASL_CHANNEL_NONE;
}

Channel::Type getChannelType(AutoSportLabsChannelId id)
{
    AutoSportLabsChannelInfo const* info = row(id);
    return info ? info->type : Channel::TYPE_NONE;
}

Unit const* getDefaultUnit(AutoSportLabsChannelId id)
{
    AutoSportLabsChannelInfo const* info = row(id);
    return info ? info->defaultUnit : unit(Unit::UNKNOWN);
}

double getDivisionFactor(AutoSportLabsChannelId id)
{
    AutoSportLabsChannelInfo const* info = row(id);
    // Only hands the number out; no value is scaled here. The rows of ids 0 and 40 hold NaN as
    // well, so NaN does not prove that an id is out of range.
    return info ? info->divisionFactor : NaN;
}

QString getDisplayName(AutoSportLabsChannelId id)
{
    return getName(id, false);
}

QString getShortDisplayName(AutoSportLabsChannelId id)
{
    return getName(id, true);
}

} // namespace AutoSportLabsChannels
