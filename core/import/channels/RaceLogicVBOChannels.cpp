#include "import/channels/RaceLogicVBOChannels.h"

#include "import/channels/ChannelNameTable.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace RaceLogicVBOChannels {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int MAX_HEADERS = 7;

constexpr RaceLogicVBOChannelId V(int id)
{
    return static_cast<RaceLogicVBOChannelId>(id);
}

struct RaceLogicVBOChannelInfo
{
    RaceLogicVBOChannelId id;
    Channel::Type type; // 0: no type
    double divisionFactor; // NaN: none
    char const* headers[MAX_HEADERS]; // lower case; unused entries are null
};

// Rows in lookup order; the first row that matches answers. Four entries resolve to the row that
// lists them first and keep doing so, since the ids they gave are stored with the store's channels:
// "rpm" gives id 12 (no type) and "revs" id 13 although id 31 (RPM) lists both too; "tps" gives id
// 19 although id 39 lists it; "combined-acceleration" gives id 14, whose first row (no type) is the
// one the id lookups read, so the second row's type is never seen. The latitude and longitude
// factors (60, -60) are likewise kept as files and stores rely on them.
constexpr RaceLogicVBOChannelInfo CHANNELS[] = {
    // --- rows ---
    {V(0), Channel::TYPE_NONE, NaN, {}}, {V(1), Channel::TYPE_NONE, 1, {"time"}},
    {V(2), Channel::TYPE_NUMBER_OF_SATELLITES, 1, {"sats"}}, {V(3), Channel::TYPE_LATITUDE, 60, {"lat"}},
    {V(4), Channel::TYPE_LONGITUDE, -60, {"long", "lon"}},
    {V(5), Channel::TYPE_GPS_SPEED, 1, {"velocity", "velocity-obd"}}, {V(6), Channel::TYPE_HEADING, 1, {"heading"}},
    {V(7), Channel::TYPE_NONE, 1, {"height"}}, {V(8), Channel::TYPE_NONE, 1, {"vert-vel"}},
    {V(9), Channel::TYPE_NONE, 1, {"avifileindex"}}, {V(10), Channel::TYPE_NONE, 1, {"avitime"}},
    {V(11), Channel::TYPE_NONE, 1, {"dgps"}}, {V(12), Channel::TYPE_NONE, 1, {"rpm"}},
    {V(13), Channel::TYPE_RPM, 1, {"revs"}}, {V(14), Channel::TYPE_NONE, 1, {"combog", "combo_g"}},
    {V(15), Channel::TYPE_OTHER, NaN, {}},
    {V(16), Channel::TYPE_LATERAL_ACCELERATION, 1, {"calculated-lat-accel", "latacc", "x-acceleration-accelerometer"}},
    {V(17), Channel::TYPE_LONGITUDINAL_ACCELERATION, 1,
        {"calculated-lon-accel", "longacc", "y-acceleration-accelerometer"}},
    {V(46), Channel::TYPE_VERTICAL_ACCELERATION, 1, {"z-acceleration-accelerometer"}},
    {V(14), Channel::TYPE_TOTAL_ACCELERATION, 1, {"combined-acceleration"}},
    {V(18), Channel::TYPE_ALTITUDE, 1, {"calculated-elevation"}},
    {V(19), Channel::TYPE_THROTTLE_BODY_POSITION, 100, {"tps", "991_throttle"}},
    {V(21), Channel::TYPE_OIL_PRESSURE, 1000, {"p_oil"}}, {V(20), Channel::TYPE_FUEL_PRESSURE, 1000, {"p_fuel"}},
    {V(22), Channel::TYPE_STEERING_ANGLE, 1,
        {"steer", "steering_angle", "steeringangle", "steer_angle", "steering wheel angle"}},
    {V(23), Channel::TYPE_AIR_INTAKE_TEMPERATURE, 1, {"t_air", "intakeairtemp(f)"}},
    {V(25), Channel::TYPE_WATER_TEMPERATURE, 1, {"t_water", "enginecoolanttemp(f)"}},
    {V(24), Channel::TYPE_OIL_TEMPERATURE, 1, {"t_oil"}},
    {V(26), Channel::TYPE_TRANSMISSION_OIL_TEMPERATURE, 1, {"t_gearbox"}},
    {V(27), Channel::TYPE_GEAR, 1, {"gear", "ge_zielgang", "current gear"}},
    {V(28), Channel::TYPE_FRONT_BRAKE_PRESSURE, 1,
        {"p_brk_front", "991_brake", "brake_pressure", "brakepressure", "brake_press"}},
    {V(29), Channel::TYPE_REAR_BRAKE_PRESSURE, 1, {"p_brake_rear"}},
    {V(30), Channel::TYPE_BATTERY_VOLTAGE, 1000, {"v_batt", "vbats"}},
    {V(31), Channel::TYPE_RPM, 1, {"enginespeed", "enginespeed(rpm)", "engine_speed", "rpm", "revs", "rpm-obd"}},
    {V(32), Channel::TYPE_SPEED, 1, {"car_speed"}}, {V(34), Channel::TYPE_SPEED_FRONT_LEFT, 1, {"whspd_fl"}},
    {V(33), Channel::TYPE_SPEED_FRONT_RIGHT, 1, {"whspd_fr"}}, {V(36), Channel::TYPE_SPEED_REAR_LEFT, 1, {"whspd_rl"}},
    {V(35), Channel::TYPE_SPEED_REAR_RIGHT, 1, {"whspd_rr"}},
    {V(37), Channel::TYPE_BAROMETRIC_PRESSURE, 1000, {"p_baro"}},
    {V(38), Channel::TYPE_FUEL_LEVEL, 100, {"fuel_level"}},
    {V(39), Channel::TYPE_THROTTLE_POSITION, 100,
        {"pedal", "gaspedalposition", "throttleposition(%)", "tps", "throttle_pos", "throttle_position",
            "throttle-position-obd"}},
    {V(40), Channel::TYPE_TIRE_PRESSURE_FRONT_LEFT, 100, {"tire pressure front left"}},
    {V(42), Channel::TYPE_TIRE_PRESSURE_FRONT_RIGHT, 100, {"tire pressure front right"}},
    {V(41), Channel::TYPE_TIRE_PRESSURE_REAR_LEFT, 100, {"tire pressure rear left"}},
    {V(43), Channel::TYPE_TIRE_PRESSURE_REAR_RIGHT, 100, {"tire pressure rear right"}},
    {V(44), Channel::TYPE_DISTANCE, 100, {"distance"}}, {V(45), Channel::TYPE_YAW, 100, {"yaw"}},
    // --- end of rows ---
};

RaceLogicVBOChannelInfo const* findId(RaceLogicVBOChannelId id)
{
    return ChannelNameTable::findById(CHANNELS, id);
}

QString getName(RaceLogicVBOChannelId id, bool shortName)
{
    Channel::Type const type = getChannelType(id);
    if (type == Channel::TYPE_OTHER) // a column named by the caller
        return QString();
    return Channel::getDisplayNameByType(type, shortName);
}

} // namespace

RaceLogicVBOChannelId getIdFromHeader(QString const& header)
{
    QString const lower = header.toLower();
    for (auto const& info : CHANNELS) {
        for (char const* candidate : info.headers) {
            if (candidate && lower == QLatin1String(candidate))
                return info.id;
        }
    }
    return VBO_CHANNEL_NONE;
}

Channel::Type getChannelType(RaceLogicVBOChannelId id)
{
    RaceLogicVBOChannelInfo const* info = findId(id);
    return info ? info->type : Channel::TYPE_NONE;
}

double getDivisionFactor(RaceLogicVBOChannelId id)
{
    RaceLogicVBOChannelInfo const* info = findId(id);
    return info ? info->divisionFactor : NaN;
}

QString getDisplayName(RaceLogicVBOChannelId id)
{
    return getName(id, false);
}

QString getShortDisplayName(RaceLogicVBOChannelId id)
{
    return getName(id, true);
}

} // namespace RaceLogicVBOChannels
