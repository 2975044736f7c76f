#include "import/channels/RaceLogicVBOChannels.h"

#include "import/channels/ChannelNameTable.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace RaceLogicVBOChannels {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int MAX_HEADERS = 7;

constexpr Channel::Type T(int type)
{
    return static_cast<Channel::Type>(type);
}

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
    {V(0), T(0), NaN, {}}, {V(1), T(0), 1, {"time"}}, {V(2), T(24), 1, {"sats"}}, {V(3), T(14), 60, {"lat"}},
    {V(4), T(15), -60, {"long", "lon"}}, {V(5), T(3), 1, {"velocity", "velocity-obd"}}, {V(6), T(17), 1, {"heading"}},
    {V(7), T(0), 1, {"height"}}, {V(8), T(0), 1, {"vert-vel"}}, {V(9), T(0), 1, {"avifileindex"}},
    {V(10), T(0), 1, {"avitime"}}, {V(11), T(0), 1, {"dgps"}}, {V(12), T(0), 1, {"rpm"}}, {V(13), T(4), 1, {"revs"}},
    {V(14), T(0), 1, {"combog", "combo_g"}}, {V(15), T(255), NaN, {}},
    {V(16), T(6), 1, {"calculated-lat-accel", "latacc", "x-acceleration-accelerometer"}},
    {V(17), T(5), 1, {"calculated-lon-accel", "longacc", "y-acceleration-accelerometer"}},
    {V(46), T(88), 1, {"z-acceleration-accelerometer"}}, {V(14), T(147), 1, {"combined-acceleration"}},
    {V(18), T(16), 1, {"calculated-elevation"}}, {V(19), T(89), 100, {"tps", "991_throttle"}},
    {V(21), T(75), 1000, {"p_oil"}}, {V(20), T(84), 1000, {"p_fuel"}},
    {V(22), T(11), 1, {"steer", "steering_angle", "steeringangle", "steer_angle", "steering wheel angle"}},
    {V(23), T(83), 1, {"t_air", "intakeairtemp(f)"}}, {V(25), T(30), 1, {"t_water", "enginecoolanttemp(f)"}},
    {V(24), T(74), 1, {"t_oil"}}, {V(26), T(91), 1, {"t_gearbox"}},
    {V(27), T(10), 1, {"gear", "ge_zielgang", "current gear"}},
    {V(28), T(73), 1, {"p_brk_front", "991_brake", "brake_pressure", "brakepressure", "brake_press"}},
    {V(29), T(81), 1, {"p_brake_rear"}}, {V(30), T(9), 1000, {"v_batt", "vbats"}},
    {V(31), T(4), 1, {"enginespeed", "enginespeed(rpm)", "engine_speed", "rpm", "revs", "rpm-obd"}},
    {V(32), T(2), 1, {"car_speed"}}, {V(34), T(27), 1, {"whspd_fl"}}, {V(33), T(26), 1, {"whspd_fr"}},
    {V(36), T(28), 1, {"whspd_rl"}}, {V(35), T(29), 1, {"whspd_rr"}}, {V(37), T(105), 1000, {"p_baro"}},
    {V(38), T(104), 100, {"fuel_level"}},
    {V(39), T(12), 100,
        {"pedal", "gaspedalposition", "throttleposition(%)", "tps", "throttle_pos", "throttle_position",
            "throttle-position-obd"}},
    {V(40), T(162), 100, {"tire pressure front left"}}, {V(42), T(163), 100, {"tire pressure front right"}},
    {V(41), T(164), 100, {"tire pressure rear left"}}, {V(43), T(165), 100, {"tire pressure rear right"}},
    {V(44), T(1), 100, {"distance"}}, {V(45), T(107), 100, {"yaw"}},
    // --- end of rows ---
};

RaceLogicVBOChannelInfo const* findId(RaceLogicVBOChannelId id)
{
    return ChannelNameTable::findById(CHANNELS, id);
}

QString getName(RaceLogicVBOChannelId id, bool shortName)
{
    Channel::Type const type = getChannelType(id);
    if (type == T(255)) // a column named by the caller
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
    return info ? info->type : T(0);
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
