/*
 * Turns AiM channel names and the numeric ids of older stores into AIMChannelId values, and those
 * ids into channel types and display names. Everything rests on one constant table: a name is
 * lower-cased and searched among its aliases, while an id is looked up there for its type. Display
 * names come from a switch that covers the ids whose type gives no name or too broad a one; the
 * rest take the name of their type. The two numeric conversions work without the table, one
 * through an index array and one through a range check.
 */
#include "import/channels/AIMChannels.h"

#include <QCoreApplication>

#include <array>

namespace AIMChannels {

// Each row ties one id to a type and to the names that lead to it. Ids are stored, so a new
// channel needs an unused id and an existing one must keep its number. Rows do not stand in id
// order: id 52 comes right after id 9, so an id must never be used as a position in the vector. No
// alias appears in two rows, which keeps the result of a name unambiguous. Similar spellings can
// belong to different ids: "throttle_posit" gives 9 but "throttle_pos" gives 52.
std::vector<ChannelRow> const& channelRows()
{
    // Aliases are lower case; several were cut off at 14 characters by the loggers and are
    // matched letter for letter as they are.
    static std::vector<ChannelRow> const rows = {
        {AIMChannelId(0), Channel::TYPE_NONE, {}},
        {AIMChannelId(1), Channel::TYPE_NONE, {QStringLiteral("time")}},
        {AIMChannelId(2), Channel::TYPE_BATTERY_VOLTAGE,
            {QStringLiteral("internal batte"), QStringLiteral("int batt voltage"), QStringLiteral("ff_v_batt"),
                QStringLiteral("internal battery")}},
        {AIMChannelId(3), Channel::TYPE_BATTERY_VOLTAGE,
            {QStringLiteral("battery"), QStringLiteral("external voltage"), QStringLiteral("external batte"),
                QStringLiteral("toyo_battery")}},
        {AIMChannelId(4), Channel::TYPE_RPM,
            {QStringLiteral("engine"), QStringLiteral("rpm"), QStringLiteral("toyo_rpm"), QStringLiteral("rpm_eng"),
                QStringLiteral("mx5_rpm"), QStringLiteral("p997_rpm"), QStringLiteral("z4m_rpm"),
                QStringLiteral("cu_rpm"), QStringLiteral("ff_rpm"), QStringLiteral("enginespeed")}},
        {AIMChannelId(5), Channel::TYPE_SPEED,
            {QStringLiteral("speed"), QStringLiteral("toyo_speed_veh"), QStringLiteral("speed1"),
                QStringLiteral("speed_1"), QStringLiteral("cu_speed"), QStringLiteral("gps speed")}},
        {AIMChannelId(6), Channel::TYPE_GEAR,
            {QStringLiteral("gear"), QStringLiteral("calculated_gear"), QStringLiteral("toyo_gear"),
                QStringLiteral("calculated_gea"), QStringLiteral("gearindicator"), QStringLiteral("gear_pos_dem")}},
        {AIMChannelId(7), Channel::TYPE_NUMBER_OF_SATELLITES,
            {QStringLiteral("gps_nsat"), QStringLiteral("gps nsat"), QStringLiteral("n satellites")}},
        {AIMChannelId(8), Channel::TYPE_GPS_SPEED, {QStringLiteral("gps_speed")}},
        {AIMChannelId(9), Channel::TYPE_THROTTLE_POSITION,
            {QStringLiteral("throttle"), QStringLiteral("tps"), QStringLiteral("toyo_throttle"),
                QStringLiteral("throttle_posit"), QStringLiteral("mx5_tps"), QStringLiteral("ff_throttle"),
                QStringLiteral("accel_pos")}},
        {AIMChannelId(52), Channel::TYPE_THROTTLE_BODY_POSITION,
            {QStringLiteral("obd2_tps"), QStringLiteral("toyo_tps1"), QStringLiteral("throttle_pos")}},
        {AIMChannelId(10), Channel::TYPE_TEMPERATURE, {QStringLiteral("temperature")}},
        {AIMChannelId(11), Channel::TYPE_INTERNAL_TEMPERATURE,
            {QStringLiteral("loggertmp"), QStringLiteral("logger temperature"), QStringLiteral("datalogger_tem")}},
        {AIMChannelId(12), Channel::TYPE_LATERAL_ACCELERATION,
            {QStringLiteral("lateral_acc"), QStringLiteral("latacc"), QStringLiteral("acc_laterale"),
                QStringLiteral("latg"), QStringLiteral("lateralacc")}},
        {AIMChannelId(13), Channel::TYPE_LONGITUDINAL_ACCELERATION,
            {QStringLiteral("longitudinal_a"), QStringLiteral("acc_longitudin"), QStringLiteral("long_g"),
                QStringLiteral("lonacc"), QStringLiteral("longg"), QStringLiteral("inlineacc")}},
        {AIMChannelId(53), Channel::TYPE_GPS_LATERAL_ACCELERATION,
            {QStringLiteral("gps_latacc"), QStringLiteral("gps latacc")}},
        {AIMChannelId(54), Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION,
            {QStringLiteral("gps_lonacc"), QStringLiteral("gps_longacc"), QStringLiteral("gps lonacc")}},
        {AIMChannelId(14), Channel::TYPE_HEADING, {QStringLiteral("gps_heading"), QStringLiteral("gps heading")}},
        {AIMChannelId(15), Channel::TYPE_LATITUDE, {QStringLiteral("gps_latitude"), QStringLiteral("gps latitude")}},
        {AIMChannelId(16), Channel::TYPE_LONGITUDE, {QStringLiteral("gps_longitude"), QStringLiteral("gps longitude")}},
        {AIMChannelId(17), Channel::TYPE_ALTITUDE,
            {QStringLiteral("gps_elevation"), QStringLiteral("gps_altitude"), QStringLiteral("gps altitude")}},
        {AIMChannelId(47), Channel::TYPE_NONE, {QStringLiteral("ecef position_x")}},
        {AIMChannelId(48), Channel::TYPE_NONE, {QStringLiteral("ecef position_y")}},
        {AIMChannelId(49), Channel::TYPE_NONE, {QStringLiteral("ecef position_z")}},
        {AIMChannelId(57), Channel::TYPE_NONE, {QStringLiteral("ecef velocity_x")}},
        {AIMChannelId(58), Channel::TYPE_NONE, {QStringLiteral("ecef velocity_y")}},
        {AIMChannelId(59), Channel::TYPE_NONE, {QStringLiteral("ecef velocity_z")}},
        {AIMChannelId(18), Channel::TYPE_NONE, {}},
        {AIMChannelId(19), Channel::TYPE_NONE, {QStringLiteral("distance")}},
        {AIMChannelId(20), Channel::TYPE_WATER_TEMPERATURE,
            {QStringLiteral("water temp"), QStringLiteral("t_eng_water"), QStringLiteral("water_temp"),
                QStringLiteral("coolant_temp"), QStringLiteral("mx5_water_temp"), QStringLiteral("z4m_water_temp"),
                QStringLiteral("cu_engt"), QStringLiteral("toyo_ect"), QStringLiteral("ff_water_temp"),
                QStringLiteral("watertemp"), QStringLiteral("coolant_temp_01")}},
        {AIMChannelId(21), Channel::TYPE_BRAKE_PRESSURE,
            {QStringLiteral("brake p"), QStringLiteral("toyo_brake_pre"), QStringLiteral("brake_pressure"),
                QStringLiteral("brkpsi"), QStringLiteral("mx5_brake_pres"), QStringLiteral("z4m_brake_pr"),
                QStringLiteral("brakepressure"), QStringLiteral("brake_press")}},
        {AIMChannelId(22), Channel::TYPE_ACCELEROMETER_X_AXIS, {QStringLiteral("accelerometerx")}},
        {AIMChannelId(23), Channel::TYPE_ACCELEROMETER_Y_AXIS, {QStringLiteral("accelerometery")}},
        {AIMChannelId(24), Channel::TYPE_ACCELEROMETER_Z_AXIS, {QStringLiteral("accelerometerz")}},
        {AIMChannelId(25), Channel::TYPE_GYROSCOPE_X_AXIS, {QStringLiteral("gyrox")}},
        {AIMChannelId(26), Channel::TYPE_GYROSCOPE_Y_AXIS, {QStringLiteral("gyroy")}},
        {AIMChannelId(27), Channel::TYPE_GYROSCOPE_Z_AXIS, {QStringLiteral("gyroz")}},
        {AIMChannelId(28), Channel::TYPE_STEERING_ANGLE,
            {QStringLiteral("steering"), QStringLiteral("toyo_steer_ang"), QStringLiteral("a_ste"),
                QStringLiteral("steering_posit"), QStringLiteral("p997_steer_ang"), QStringLiteral("z4m_steer_ang"),
                QStringLiteral("steer_angle"), QStringLiteral("steeringangle"), QStringLiteral("steerang"),
                QStringLiteral("steeringwheelang")}},
        {AIMChannelId(29), Channel::TYPE_OIL_PRESSURE,
            {QStringLiteral("oil pressure"), QStringLiteral("oil_press"), QStringLiteral("oil_pressure"),
                QStringLiteral("ff_oil_pr"), QStringLiteral("oilpressure"), QStringLiteral("oilp"),
                QStringLiteral("oil_pres")}},
        {AIMChannelId(30), Channel::TYPE_SUSPENSION_TRAVEL_FRONT_LEFT, {QStringLiteral("lf t")}},
        {AIMChannelId(31), Channel::TYPE_SUSPENSION_TRAVEL_FRONT_RIGHT, {QStringLiteral("rf t")}},
        {AIMChannelId(32), Channel::TYPE_SUSPENSION_TRAVEL_REAR_LEFT, {QStringLiteral("lr t")}},
        {AIMChannelId(33), Channel::TYPE_SUSPENSION_TRAVEL_REAR_RIGHT, {QStringLiteral("rr t")}},
        {AIMChannelId(34), Channel::TYPE_LAMBDA,
            {QStringLiteral("lcc0_lambda"), QStringLiteral("toyo_lambda"), QStringLiteral("lambda"),
                QStringLiteral("lc_lambda"), QStringLiteral("mx5_lambda")}},
        {AIMChannelId(35), Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE,
            {QStringLiteral("lcc0_lmdtmp"), QStringLiteral("lambda_temp"), QStringLiteral("lc_lamtmp")}},
        {AIMChannelId(36), Channel::TYPE_LAMBDA_STATUS, {QStringLiteral("lcc0_diagn")}},
        {AIMChannelId(37), Channel::TYPE_AIR_FUEL_RATIO,
            {QStringLiteral("afr"), QStringLiteral("lc_afr"), QStringLiteral("lcc0_afr")}},
        {AIMChannelId(38), Channel::TYPE_OIL_TEMPERATURE,
            {QStringLiteral("toyo_oil_t"), QStringLiteral("t_eng_oil"), QStringLiteral("oil_temp"),
                QStringLiteral("z4m_oil_temp"), QStringLiteral("ff_oil_temp"), QStringLiteral("engine_oil_temp"),
                QStringLiteral("oilt"), QStringLiteral("oil_temperature")}},
        {AIMChannelId(39), Channel::TYPE_PRESSURE, {QStringLiteral("toyo_baro"), QStringLiteral("baro_pres")}},
        {AIMChannelId(40), Channel::TYPE_SPEED_FRONT_LEFT,
            {QStringLiteral("toyo_whe_fl"), QStringLiteral("v_whl_fl"), QStringLiteral("fl_wheelspeed"),
                QStringLiteral("mx5_spd_fl"), QStringLiteral("p997_speedfl"), QStringLiteral("z4m_wh_fl"),
                QStringLiteral("toyo_speed_fl"), QStringLiteral("wheel_sp_fl"), QStringLiteral("speedfl"),
                QStringLiteral("wheelspeed_fl")}},
        {AIMChannelId(41), Channel::TYPE_SPEED_FRONT_RIGHT,
            {QStringLiteral("toyo_whe_fr"), QStringLiteral("v_whl_fr"), QStringLiteral("fr_wheelspeed"),
                QStringLiteral("mx5_spd_fr"), QStringLiteral("p997_speedfr"), QStringLiteral("z4m_wh_fr"),
                QStringLiteral("toyo_speed_fr"), QStringLiteral("wheel_sp_fr"), QStringLiteral("speedfr"),
                QStringLiteral("wheelspeed_fr")}},
        {AIMChannelId(42), Channel::TYPE_SPEED_REAR_LEFT,
            {QStringLiteral("toyo_whe_rl"), QStringLiteral("v_whl_rl"), QStringLiteral("rl_wheelspeed"),
                QStringLiteral("mx5_spd_rl"), QStringLiteral("p997_speedrl"), QStringLiteral("z4m_wh_rl"),
                QStringLiteral("toyo_speed_rl"), QStringLiteral("wheel_sp_rl"), QStringLiteral("speedrl"),
                QStringLiteral("wheelspeed_rl")}},
        {AIMChannelId(43), Channel::TYPE_SPEED_REAR_RIGHT,
            {QStringLiteral("toyo_whe_rr"), QStringLiteral("v_whl_rr"), QStringLiteral("rr_wheelspeed"),
                QStringLiteral("mx5_spd_rr"), QStringLiteral("p997_speedrr"), QStringLiteral("z4m_wh_rr"),
                QStringLiteral("toyo_speed_rr"), QStringLiteral("wheel_sp_rr"), QStringLiteral("speedrr"),
                QStringLiteral("wheelspeed_rr")}},
        {AIMChannelId(44), Channel::TYPE_FRONT_BRAKE_PRESSURE,
            {QStringLiteral("front_brake_pr"), QStringLiteral("p_brk_front")}},
        {AIMChannelId(45), Channel::TYPE_REAR_BRAKE_PRESSURE,
            {QStringLiteral("rear_brake_pre"), QStringLiteral("p_brk_rear")}},
        {AIMChannelId(46), Channel::TYPE_EXHAUST_TEMPERATURE, {QStringLiteral("exhaust temp")}},
        {AIMChannelId(50), Channel::TYPE_AIR_INTAKE_TEMPERATURE,
            {QStringLiteral("airbox_temp"), QStringLiteral("mx5_intake_air"), QStringLiteral("toyo_iat"),
                QStringLiteral("z4m_air_temp"), QStringLiteral("obd2_iat"), QStringLiteral("ff_in_air_temp"),
                QStringLiteral("intk_air_temp"), QStringLiteral("iat")}},
        {AIMChannelId(55), Channel::TYPE_VERTICAL_ACCELERATION,
            {QStringLiteral("vertical_acc"), QStringLiteral("verticalacc")}},
        {AIMChannelId(51), Channel::TYPE_FUEL_PRESSURE,
            {QStringLiteral("fuel_pressure"), QStringLiteral("ff_fuel_pr"), QStringLiteral("fuelpressure")}},
        {AIMChannelId(56), Channel::TYPE_AIR_INTAKE_PRESSURE,
            {QStringLiteral("ff_airbox_pr"), QStringLiteral("manifold_press")}},
        {AIMChannelId(64), Channel::TYPE_YAW_RATE, {QStringLiteral("yawrate")}},
        {AIMChannelId(63), Channel::TYPE_ROLL_RATE, {QStringLiteral("rollrate")}},
        {AIMChannelId(62), Channel::TYPE_PITCH_RATE, {QStringLiteral("pitchrate")}},
        {AIMChannelId(60), Channel::TYPE_VACUUM_BOOST, {QStringLiteral("boost")}},
        {AIMChannelId(65), Channel::TYPE_MASS_AIR_FLOW, {QStringLiteral("mass_air_flow")}},
        {AIMChannelId(66), Channel::TYPE_STEERING_RATE, {QStringLiteral("steeringwheelspd")}},
        {AIMChannelId(67), Channel::TYPE_CLUTCH_PEDAL_POSITION, {QStringLiteral("clutch_pos")}},
    };
    // The function-local static is built once, even when several threads make the first call
    // together, and lives until the program ends. Callers may therefore keep the reference, but
    // nobody may change the rows.
    return rows;
}

namespace {

// AiM channel ids by XRK channel index; index 0 is never read.
constexpr std::array<int, 53> XRK_INDEXED_IDS
    = {0, 8, 7, 12, 13, 0, 14, 0, 17, 0, 0, 0, 0, 0, 11, 3, 4, 29, 9, 20, 38, 0, 21, 30, 31, 32, 33, 22, 23, 24, 25, 26,
        27, 0, 34, 37, 35, 36, 28, 46, 2, 6, 44, 45, 40, 41, 42, 43, 15, 16, 47, 48, 49};

// Shared by the long and the short display name. The texts are translated on each call and not
// cached, so a language change shows up the next time a name is asked for. The context "QObject"
// is part of the key under which translations are found, so it has to stay the same here and in
// the translation files; without a translation, Qt returns the English source text.
QString getName(AIMChannelId const& id, bool shortName)
{
    // The cast to int lets plain numbers stand as case labels beside the few named enumerators.
    // The enum has a fixed underlying type, so a number without an enumerator, such as 21, is
    // still a valid value.
    switch (int(id)) {
    // These three ids have no name to show. They return a null string, so a caller can tell "no
    // name" with isNull(); id 18 in particular leaves the naming to the store.
    case AIM_UNKNOWN:
    case AIM_NAMED_BY_CALLER:
    case AIM_ID_END:
        return QString();
    // Id 1 has no channel type, so its name must be given here; the default branch would have only
    // TYPE_NONE to work from. The same holds for ids 19, 47 to 49 and 57 to 59.
    case 1:
        // Both forms use the same source text without a disambiguation, so one translation serves
        // the two.
        return shortName ? QCoreApplication::translate("QObject", "Time")
                         : QCoreApplication::translate("QObject", "Time");
    // Ids 2 and 3 share TYPE_BATTERY_VOLTAGE. Named by type they would look alike in a list, so
    // each gets its own text here, and a logger with both voltages shows two distinct channels.
    case 2:
        // The third argument is Qt's disambiguation: it tells translators what the abbreviation
        // stands for and is part of the lookup key. Changing it, or the short text, separates the
        // string from its existing translation.
        return shortName ? QCoreApplication::translate("QObject", "Int Batt", "internal battery")
                         : QCoreApplication::translate("QObject", "Internal Battery");
    case 3:
        return shortName ? QCoreApplication::translate("QObject", "Batt", "battery")
                         : QCoreApplication::translate("QObject", "Battery");
    // This id does have a type, TYPE_INTERNAL_TEMPERATURE, but the text given here takes
    // precedence over the type's name and says that the temperature is the logger's own.
    case 11:
        return shortName ? QCoreApplication::translate("QObject", "Log Temp", "logger temperature")
                         : QCoreApplication::translate("QObject", "Logger Temperature");
    // Another id without a type: the distance row holds TYPE_NONE, so this text is the only source
    // of its name.
    case 19:
        return shortName ? QCoreApplication::translate("QObject", "Dist", "distance")
                         : QCoreApplication::translate("QObject", "Distance");
    // Overrides the name of TYPE_BRAKE_PRESSURE. The separate front and rear brake pressures, ids
    // 44 and 45, have types of their own and go through the default branch.
    case 21:
        return shortName ? QCoreApplication::translate("QObject", "Brk P", "brake pressure")
                         : QCoreApplication::translate("QObject", "Brake Pressure");
    // The row's type is the general TYPE_PRESSURE, which does not say what is measured; the name
    // given here does.
    case 39:
        return shortName ? QCoreApplication::translate("QObject", "Baro P", "barometric pressure")
                         : QCoreApplication::translate("QObject", "Barometric Pressure");
    // The position and speed axes are untyped, so each of the six ids needs its own case. A
    // further untyped channel with aliases would need one too, or it would reach the default
    // branch with TYPE_NONE.
    case 47:
        return shortName ? QCoreApplication::translate("QObject", "ECEF X", "earth-center earth-fixed X")
                         : QCoreApplication::translate("QObject", "Earth-Center Earth-Fixed X");
    case 48:
        return shortName ? QCoreApplication::translate("QObject", "ECEF Y", "earth-center earth-fixed Y")
                         : QCoreApplication::translate("QObject", "Earth-Center Earth-Fixed Y");
    case 49:
        return shortName ? QCoreApplication::translate("QObject", "ECEF Z", "earth-center earth-fixed Z")
                         : QCoreApplication::translate("QObject", "Earth-Center Earth-Fixed Z");
    // The speed axes have ids 57 to 59, not adjacent to the position axes 47 to 49, so one cannot
    // be derived from the other by adding 3.
    case 57:
        return shortName ? QCoreApplication::translate("QObject", "ECEF speed X", "earth-center earth-fixed X speed")
                         : QCoreApplication::translate("QObject", "Earth-Center Earth-Fixed X speed");
    case 58:
        return shortName ? QCoreApplication::translate("QObject", "ECEF speed Y", "earth-center earth-fixed Y speed")
                         : QCoreApplication::translate("QObject", "Earth-Center Earth-Fixed Y speed");
    case 59:
        return shortName ? QCoreApplication::translate("QObject", "ECEF speed Z", "earth-center earth-fixed Z speed")
                         : QCoreApplication::translate("QObject", "Earth-Center Earth-Fixed Z speed");
    // Typed channels normally end up here: id 4 becomes TYPE_RPM and takes that type's name in the
    // requested length. A number without a row, such as 61, also arrives here, and getChannelType
    // then yields type 0.
    default:
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

// Lower-casing the input is what makes the match independent of case, so an alias entered in the
// table with a capital letter could never be found. "GPS_LatAcc" becomes "gps_latacc" and gives
// 53. Blanks and underscores count: "GPS_Speed" gives 8, "GPS Speed" gives 5. Nothing is trimmed
// or shortened either, so "RPM " with a trailing blank and the full "longitudinal_acc" both give
// AIM_UNKNOWN, although "longitudinal_a" gives 13.
AIMChannelId getIdFromName(QString const& name)
{
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), AIM_UNKNOWN);
}

// The way back from a type is not unique, since ids 2 and 3 have the same one. A result of
// TYPE_NONE does not prove that the id is unknown: id 47 has a row and a name but no type.
Channel::Type getChannelType(AIMChannelId const& id)
{
    return ChannelNameTable::typeOfId(channelRows(), id);
}

// Long form; for id 3 this is "Battery" before translation.
QString getDisplayName(AIMChannelId const& id)
{
    return getName(id, false);
}

// Short form; for id 3 this is "Batt" before translation. Both forms go through the same switch,
// so an id that is nameless in one is nameless in the other.
QString getShortDisplayName(AIMChannelId const& id)
{
    return getName(id, true);
}

// The position in XRK_INDEXED_IDS is the old index and the value found there is the AiM id: index
// 16 gives 4 (engine speed) and index 52, the last, gives 49. Entries that hold 0, such as index
// 5, come out as AIM_UNKNOWN. The order of the array is therefore the mapping itself; inserting or
// removing an element would shift the meaning of all indexes after it.
AIMChannelId getIdFromXRKChannelId(int index)
{
    // The range has to be checked first, because operator[] of std::array does not check it and a
    // negative index would turn into a huge std::size_t. The upper bound follows the array's size,
    // so it stays right if entries are appended.
    if (index < 1 || index >= int(XRK_INDEXED_IDS.size()))
        return AIM_UNKNOWN;
    return AIMChannelId(XRK_INDEXED_IDS[std::size_t(index)]);
}

// Unlike the XRK indexes, these numbers need no table, as they agree with the AiM ids up to 46: 20
// stays 20. From 47 on the result is AIM_UNKNOWN, even though 47 is itself an AiM id, so this must
// not be used to check an id that is already converted.
AIMChannelId getIdFromCSVChannelId(int csvId)
{
    return csvId >= 1 && csvId <= 46 ? AIMChannelId(csvId) : AIM_UNKNOWN;
}

} // namespace AIMChannels
