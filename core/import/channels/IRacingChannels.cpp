/*
 * Translates the headings and unit texts of iRacing data into the program's own channel ids,
 * channel types and units. A heading goes through getIdFromName to an id, the id through
 * getChannelType to a type, and the display name follows from that type alone. Two tables carry
 * the knowledge, one for channels and one for units; both are built on first use and then only
 * read. Units take a separate path: getUnitFromString tries the table of spellings first and falls
 * back to the short names of the shared units.
 */
#include "import/channels/IRacingChannels.h"

namespace IRacingChannels {

// Each row ties an id to a type and to the headings that lead to it. The id is written out in the
// row and does not follow from the position: id 41 stands between 13 and 14, and 0, 4, 15 and 112
// have no row. Rows can therefore be regrouped without changing an id, as long as no id or heading
// is listed twice. Several ids may share a type; 5 and 49 are both GPS speed, which keeps "speed"
// and "ground speed" apart as channels.
std::vector<ChannelRow> const& channelRows()
{
    // Headings have to be entered in lower case, because getIdFromName folds its argument before
    // the search. Where a row other than that of id 1 lists more than one, they are alternative
    // spellings of one channel: "lataccel" and "g force lat" both give id 10. The row for id 1
    // gathers headings that are known but have no channel type, so "lap" yields id 1, TYPE_NONE
    // and no display name. Giving one of them a type means taking it out of that list and adding a
    // row with an id of its own.
    static std::vector<ChannelRow> const rows = {
        {IRacingChannelId(2), Channel::TYPE_NONE, {QStringLiteral("sessiontime")}},
        {IRacingChannelId(5), Channel::TYPE_GPS_SPEED, {QStringLiteral("speed")}},
        {IRacingChannelId(6), Channel::TYPE_LATITUDE, {QStringLiteral("lat")}},
        {IRacingChannelId(7), Channel::TYPE_LONGITUDE, {QStringLiteral("lon")}},
        {IRacingChannelId(8), Channel::TYPE_ALTITUDE, {QStringLiteral("alt"), QStringLiteral("gps altitude")}},
        {IRacingChannelId(9), Channel::TYPE_VERTICAL_ACCELERATION,
            {QStringLiteral("vertaccel"), QStringLiteral("g force vert")}},
        {IRacingChannelId(10), Channel::TYPE_LATERAL_ACCELERATION,
            {QStringLiteral("lataccel"), QStringLiteral("g force lat")}},
        {IRacingChannelId(11), Channel::TYPE_LONGITUDINAL_ACCELERATION,
            {QStringLiteral("longaccel"), QStringLiteral("g force long")}},
        {IRacingChannelId(3), Channel::TYPE_RPM, {QStringLiteral("rpm")}},
        {IRacingChannelId(12), Channel::TYPE_STEERING_ANGLE,
            {QStringLiteral("steeringwheelangle"), QStringLiteral("steering wheel angle")}},
        {IRacingChannelId(13), Channel::TYPE_THROTTLE_POSITION, {QStringLiteral("throttle")}},
        {IRacingChannelId(41), Channel::TYPE_THROTTLE_BODY_POSITION,
            {QStringLiteral("throttle pos"), QStringLiteral("throttle position")}},
        {IRacingChannelId(14), Channel::TYPE_BRAKE, {QStringLiteral("brake")}},
        {IRacingChannelId(16), Channel::TYPE_GEAR, {QStringLiteral("gear")}},
        {IRacingChannelId(20), Channel::TYPE_YAW, {QStringLiteral("yaw"), QStringLiteral("gyro yaw angle")}},
        {IRacingChannelId(21), Channel::TYPE_PITCH, {QStringLiteral("pitch"), QStringLiteral("gyro pitch angle")}},
        {IRacingChannelId(22), Channel::TYPE_ROLL, {QStringLiteral("roll"), QStringLiteral("gyro roll angle")}},
        {IRacingChannelId(17), Channel::TYPE_BAROMETRIC_TEMPERATURE, {QStringLiteral("airtemp")}},
        {IRacingChannelId(18), Channel::TYPE_AIR_DENSITY, {QStringLiteral("airdensity")}},
        {IRacingChannelId(19), Channel::TYPE_BAROMETRIC_PRESSURE, {QStringLiteral("airpressure")}},
        {IRacingChannelId(23), Channel::TYPE_FUEL_LEVEL, {QStringLiteral("fuellevel"), QStringLiteral("fuel level")}},
        {IRacingChannelId(24), Channel::TYPE_YAW_RATE,
            {QStringLiteral("yawrate"), QStringLiteral("gyro - yaw velocity")}},
        {IRacingChannelId(25), Channel::TYPE_PITCH_RATE,
            {QStringLiteral("pitchrate"), QStringLiteral("gyro - pitch velocity")}},
        {IRacingChannelId(26), Channel::TYPE_ROLL_RATE,
            {QStringLiteral("rollrate"), QStringLiteral("gyro - roll velocity")}},
        {IRacingChannelId(27), Channel::TYPE_WATER_TEMPERATURE,
            {QStringLiteral("watertemp"), QStringLiteral("coolant temperature")}},
        {IRacingChannelId(28), Channel::TYPE_FUEL_PRESSURE, {QStringLiteral("fuelpress"), QStringLiteral("fuel pres")}},
        {IRacingChannelId(29), Channel::TYPE_OIL_TEMPERATURE,
            {QStringLiteral("oiltemp"), QStringLiteral("eng oil temp")}},
        {IRacingChannelId(30), Channel::TYPE_OIL_PRESSURE,
            {QStringLiteral("oilpress"), QStringLiteral("eng oil press")}},
        {IRacingChannelId(31), Channel::TYPE_BATTERY_VOLTAGE, {QStringLiteral("voltage")}},
        {IRacingChannelId(32), Channel::TYPE_MANIFOLD_ABSOLUTE_PRESSURE,
            {QStringLiteral("manifoldpress"), QStringLiteral("manifold pres")}},
        {IRacingChannelId(33), Channel::TYPE_SPEED_FRONT_RIGHT, {QStringLiteral("rfspeed")}},
        {IRacingChannelId(34), Channel::TYPE_SPEED_FRONT_LEFT, {QStringLiteral("lfspeed")}},
        {IRacingChannelId(35), Channel::TYPE_SPEED_REAR_RIGHT, {QStringLiteral("rrspeed")}},
        {IRacingChannelId(36), Channel::TYPE_SPEED_REAR_LEFT, {QStringLiteral("lrspeed")}},
        {IRacingChannelId(37), Channel::TYPE_RIDE_HEIGHT_FRONT_LEFT, {QStringLiteral("lfrideheight")}},
        {IRacingChannelId(38), Channel::TYPE_RIDE_HEIGHT_FRONT_RIGHT, {QStringLiteral("rfrideheight")}},
        {IRacingChannelId(39), Channel::TYPE_RIDE_HEIGHT_REAR_LEFT, {QStringLiteral("lrrideheight")}},
        {IRacingChannelId(40), Channel::TYPE_RIDE_HEIGHT_REAR_RIGHT, {QStringLiteral("rrrideheight")}},
        {IRacingChannelId(42), Channel::TYPE_BRAKE,
            {QStringLiteral("brake pedal position"), QStringLiteral("brake pedal pos")}},
        {IRacingChannelId(43), Channel::TYPE_CENTER_FRONT_SPLITTER_HEIGHT, {QStringLiteral("cfsrrideheight")}},
        {IRacingChannelId(44), Channel::TYPE_CLUTCH_PEDAL_POSITION, {QStringLiteral("clutch pedal position")}},
        {IRacingChannelId(45), Channel::TYPE_ENGINE_COOLANT_LEVEL,
            {QStringLiteral("eng coolant level"), QStringLiteral("waterlevel")}},
        {IRacingChannelId(46), Channel::TYPE_WATER_TEMPERATURE, {QStringLiteral("engine temp")}},
        {IRacingChannelId(47), Channel::TYPE_FUEL_LEVEL, {QStringLiteral("fuel remaining")}},
        {IRacingChannelId(48), Channel::TYPE_FUEL_USAGE_PER_HOUR, {QStringLiteral("fueluseperhour")}},
        {IRacingChannelId(49), Channel::TYPE_GPS_SPEED, {QStringLiteral("ground speed")}},
        {IRacingChannelId(50), Channel::TYPE_IS_DRIVER_ON_TRACK, {QStringLiteral("isontrack")}},
        {IRacingChannelId(51), Channel::TYPE_IS_CAR_ON_TRACK, {QStringLiteral("isontrackcar")}},
        {IRacingChannelId(52), Channel::TYPE_HAND_BRAKE_POSITION, {QStringLiteral("handbrakeraw")}},
        {IRacingChannelId(53), Channel::TYPE_OIL_LEVEL, {QStringLiteral("oillevel")}},
        {IRacingChannelId(54), Channel::TYPE_ON_PIT_ROAD, {QStringLiteral("onpitroad")}},
        {IRacingChannelId(55), Channel::TYPE_PUSH_TO_PASS_PRESSED, {QStringLiteral("pushtopass")}},
        {IRacingChannelId(56), Channel::TYPE_BRAKE_PRESSURE_FRONT_LEFT,
            {QStringLiteral("brake pres fl"), QStringLiteral("lfbrakelinepress")}},
        {IRacingChannelId(57), Channel::TYPE_BRAKE_PRESSURE_FRONT_RIGHT,
            {QStringLiteral("brake pres fr"), QStringLiteral("rfbrakelinepress")}},
        {IRacingChannelId(58), Channel::TYPE_BRAKE_PRESSURE_REAR_LEFT,
            {QStringLiteral("brake pres rl"), QStringLiteral("lrbrakelinepress")}},
        {IRacingChannelId(59), Channel::TYPE_BRAKE_PRESSURE_REAR_RIGHT,
            {QStringLiteral("brake pres rr"), QStringLiteral("rrbrakelinepress")}},
        {IRacingChannelId(60), Channel::TYPE_COLD_TIRE_PRESSURE_FRONT_LEFT, {QStringLiteral("lfcoldpressure")}},
        {IRacingChannelId(61), Channel::TYPE_COLD_TIRE_PRESSURE_FRONT_RIGHT, {QStringLiteral("rfcoldpressure")}},
        {IRacingChannelId(62), Channel::TYPE_COLD_TIRE_PRESSURE_REAR_LEFT, {QStringLiteral("lrcoldpressure")}},
        {IRacingChannelId(63), Channel::TYPE_COLD_TIRE_PRESSURE_REAR_RIGHT, {QStringLiteral("rrcoldpressure")}},
        {IRacingChannelId(64), Channel::TYPE_TIRE_PRESSURE_FRONT_LEFT, {QStringLiteral("lfpressure")}},
        {IRacingChannelId(65), Channel::TYPE_TIRE_PRESSURE_FRONT_RIGHT, {QStringLiteral("rfpressure")}},
        {IRacingChannelId(66), Channel::TYPE_TIRE_PRESSURE_REAR_LEFT, {QStringLiteral("lrpressure")}},
        {IRacingChannelId(67), Channel::TYPE_TIRE_PRESSURE_REAR_RIGHT, {QStringLiteral("rrpressure")}},
        {IRacingChannelId(68), Channel::TYPE_SHOCK_DEFLECTION_FRONT_LEFT, {QStringLiteral("lfshockdefl")}},
        {IRacingChannelId(69), Channel::TYPE_SHOCK_DEFLECTION_FRONT_RIGHT, {QStringLiteral("rfshockdefl")}},
        {IRacingChannelId(70), Channel::TYPE_SHOCK_DEFLECTION_REAR_LEFT, {QStringLiteral("lrshockdefl")}},
        {IRacingChannelId(71), Channel::TYPE_SHOCK_DEFLECTION_REAR_RIGHT, {QStringLiteral("rrshockdefl")}},
        {IRacingChannelId(72), Channel::TYPE_SHOCK_VELOCITY_FRONT_LEFT, {QStringLiteral("lfshockvel")}},
        {IRacingChannelId(73), Channel::TYPE_SHOCK_VELOCITY_FRONT_RIGHT, {QStringLiteral("rfshockvel")}},
        {IRacingChannelId(74), Channel::TYPE_SHOCK_VELOCITY_REAR_LEFT, {QStringLiteral("lrshockvel")}},
        {IRacingChannelId(75), Channel::TYPE_SHOCK_VELOCITY_REAR_RIGHT, {QStringLiteral("rrshockvel")}},
        {IRacingChannelId(76), Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT_LEFT, {QStringLiteral("lftempl")}},
        {IRacingChannelId(77), Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT_MIDDLE, {QStringLiteral("lftempm")}},
        {IRacingChannelId(78), Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT_RIGHT, {QStringLiteral("lftempr")}},
        {IRacingChannelId(79), Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT_LEFT, {QStringLiteral("rftempl")}},
        {IRacingChannelId(80), Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT_MIDDLE, {QStringLiteral("rftempm")}},
        {IRacingChannelId(81), Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT_RIGHT, {QStringLiteral("rftempr")}},
        {IRacingChannelId(82), Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT_LEFT, {QStringLiteral("lrtempl")}},
        {IRacingChannelId(83), Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT_MIDDLE, {QStringLiteral("lrtempm")}},
        {IRacingChannelId(84), Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT_RIGHT, {QStringLiteral("lrtempr")}},
        {IRacingChannelId(85), Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT_LEFT, {QStringLiteral("rrtempl")}},
        {IRacingChannelId(86), Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT_MIDDLE, {QStringLiteral("rrtempm")}},
        {IRacingChannelId(87), Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT_RIGHT, {QStringLiteral("rrtempr")}},
        {IRacingChannelId(88), Channel::TYPE_TIRE_WEAR_FRONT_LEFT_LEFT, {QStringLiteral("lfwearl")}},
        {IRacingChannelId(89), Channel::TYPE_TIRE_WEAR_FRONT_LEFT_MIDDLE, {QStringLiteral("lfwearm")}},
        {IRacingChannelId(90), Channel::TYPE_TIRE_WEAR_FRONT_LEFT_RIGHT, {QStringLiteral("lfwearr")}},
        {IRacingChannelId(91), Channel::TYPE_TIRE_WEAR_FRONT_RIGHT_LEFT, {QStringLiteral("rfwearl")}},
        {IRacingChannelId(92), Channel::TYPE_TIRE_WEAR_FRONT_RIGHT_MIDDLE, {QStringLiteral("rfwearm")}},
        {IRacingChannelId(93), Channel::TYPE_TIRE_WEAR_FRONT_RIGHT_RIGHT, {QStringLiteral("rfwearr")}},
        {IRacingChannelId(94), Channel::TYPE_TIRE_WEAR_REAR_LEFT_LEFT, {QStringLiteral("lrwearl")}},
        {IRacingChannelId(95), Channel::TYPE_TIRE_WEAR_REAR_LEFT_MIDDLE, {QStringLiteral("lrwearm")}},
        {IRacingChannelId(96), Channel::TYPE_TIRE_WEAR_REAR_LEFT_RIGHT, {QStringLiteral("lrwearr")}},
        {IRacingChannelId(97), Channel::TYPE_TIRE_WEAR_REAR_RIGHT_LEFT, {QStringLiteral("rrwearl")}},
        {IRacingChannelId(98), Channel::TYPE_TIRE_WEAR_REAR_RIGHT_MIDDLE, {QStringLiteral("rrwearm")}},
        {IRacingChannelId(99), Channel::TYPE_TIRE_WEAR_REAR_RIGHT_RIGHT, {QStringLiteral("rrwearr")}},
        {IRacingChannelId(100), Channel::TYPE_RELATIVE_HUMIDITY, {QStringLiteral("relativehumidity")}},
        {IRacingChannelId(101), Channel::TYPE_STEERING_WHEEL_TORQUE,
            {QStringLiteral("steeringwheeltorque"), QStringLiteral("steering wheel torque")}},
        {IRacingChannelId(102), Channel::TYPE_DAMPER_POSITION_FRONT_LEFT,
            {QStringLiteral("damper pos fl"), QStringLiteral("susp pos fl")}},
        {IRacingChannelId(103), Channel::TYPE_DAMPER_POSITION_FRONT_RIGHT,
            {QStringLiteral("damper pos fr"), QStringLiteral("susp pos fr")}},
        {IRacingChannelId(104), Channel::TYPE_DAMPER_POSITION_REAR_LEFT,
            {QStringLiteral("damper pos rl"), QStringLiteral("susp pos rl")}},
        {IRacingChannelId(105), Channel::TYPE_DAMPER_POSITION_REAR_RIGHT,
            {QStringLiteral("damper pos rr"), QStringLiteral("susp pos rr")}},
        {IRacingChannelId(106), Channel::TYPE_TRACK_TEMPERATURE, {QStringLiteral("tracktemp")}},
        {IRacingChannelId(107), Channel::TYPE_ABS_SETTING, {QStringLiteral("dcabs")}},
        {IRacingChannelId(108), Channel::TYPE_BRAKE_BIAS_SETTING, {QStringLiteral("dcbrakebias")}},
        {IRacingChannelId(109), Channel::TYPE_FUEL_MIXTURE_SETTING, {QStringLiteral("dcfuelmixture")}},
        {IRacingChannelId(110), Channel::TYPE_HEADLIGHTS_FLASHING, {QStringLiteral("dcheadlightflash")}},
        {IRacingChannelId(111), Channel::TYPE_TRACTION_CONTROL_SETTING, {QStringLiteral("dctractioncontrol")}},
        {IRacingChannelId(113), Channel::TYPE_WIND_DIRECTION, {QStringLiteral("winddir")}},
        {IRacingChannelId(114), Channel::TYPE_WIND_VELOCITY, {QStringLiteral("windvel")}},
        {IRacingChannelId(115), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_FRONT_LEFT_LEFT, {QStringLiteral("lftempcl")}},
        {IRacingChannelId(116), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_FRONT_LEFT_MIDDLE, {QStringLiteral("lftempcm")}},
        {IRacingChannelId(117), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_FRONT_LEFT_RIGHT, {QStringLiteral("lftempcr")}},
        {IRacingChannelId(118), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_REAR_LEFT_LEFT, {QStringLiteral("lrtempcl")}},
        {IRacingChannelId(119), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_REAR_LEFT_MIDDLE, {QStringLiteral("lrtempcm")}},
        {IRacingChannelId(120), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_REAR_LEFT_RIGHT, {QStringLiteral("lrtempcr")}},
        {IRacingChannelId(121), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_FRONT_RIGHT_LEFT, {QStringLiteral("rftempcl")}},
        {IRacingChannelId(122), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_FRONT_RIGHT_MIDDLE,
            {QStringLiteral("rftempcm")}},
        {IRacingChannelId(123), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_FRONT_RIGHT_RIGHT, {QStringLiteral("rftempcr")}},
        {IRacingChannelId(124), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_REAR_RIGHT_LEFT, {QStringLiteral("rrtempcl")}},
        {IRacingChannelId(125), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_REAR_RIGHT_MIDDLE, {QStringLiteral("rrtempcm")}},
        {IRacingChannelId(126), Channel::TYPE_TIRE_CARCASS_TEMPERATURE_REAR_RIGHT_RIGHT, {QStringLiteral("rrtempcr")}},
        {IRacingChannelId(1), Channel::TYPE_NONE,
            {QStringLiteral("cpuusagebg"), QStringLiteral("drivermarker"), QStringLiteral("enginewarnings"),
                QStringLiteral("enterexitreset"), QStringLiteral("foglevel"), QStringLiteral("framerate"),
                QStringLiteral("lap"), QStringLiteral("lapcompleted"), QStringLiteral("lapdist"),
                QStringLiteral("lapdistpct"), QStringLiteral("lapbestlap"), QStringLiteral("lapbestlaptime"),
                QStringLiteral("laplastlaptime"), QStringLiteral("lapcurrentlaptime"), QStringLiteral("laplasnlapseq"),
                QStringLiteral("laplastnlaptime"), QStringLiteral("lapbestnlaplap"), QStringLiteral("lapbestnlaptime"),
                QStringLiteral("lapdeltatobestlap"), QStringLiteral("lapdeltatobestlap_dd"),
                QStringLiteral("lapdeltatobestlap_ok"), QStringLiteral("lapdeltatooptimallap"),
                QStringLiteral("lapdeltatooptimallap_dd"), QStringLiteral("lapdeltatooptimallap_ok"),
                QStringLiteral("lapdeltatosessionbestlap"), QStringLiteral("lapdeltatosessionbestlap_dd"),
                QStringLiteral("lapdeltatosessionbestlap_ok"), QStringLiteral("lapdeltatosessionoptimallap"),
                QStringLiteral("lapdeltatosessionoptimallap_dd"), QStringLiteral("lapdeltatosessionoptimallap_ok"),
                QStringLiteral("lapdeltatosessionlastllap"), QStringLiteral("lapdeltatosessionlastllap_dd"),
                QStringLiteral("lapdeltatosessionlastllap_ok"), QStringLiteral("fuellevelpct"),
                QStringLiteral("pitsvflags"), QStringLiteral("pitsvlfp"), QStringLiteral("pitsvrfp"),
                QStringLiteral("pitsvlrp"), QStringLiteral("pitsvrrp"), QStringLiteral("pitsvfuel"),
                QStringLiteral("pitoptrepairleft"), QStringLiteral("pitrepairleft"),
                QStringLiteral("tirelf_rumblepitch"), QStringLiteral("tirerf_rumblepitch"),
                QStringLiteral("tirelr_rumblepitch"), QStringLiteral("tirerr_rumblepitch"),
                QStringLiteral("playercarposition"), QStringLiteral("playercarclassposition"),
                QStringLiteral("playertracksurface"), QStringLiteral("playertracksurfacematerial"),
                QStringLiteral("manualboost"), QStringLiteral("manualnoboost"), QStringLiteral("playercaridx"),
                QStringLiteral("playercarteamincidentcount"), QStringLiteral("playercarmyincidentcount"),
                QStringLiteral("playercardriverincidentcount"), QStringLiteral("playercarweightpenalty"),
                QStringLiteral("playercartowtime"), QStringLiteral("shiftgrindrpm"),
                QStringLiteral("shiftindicatorpct"), QStringLiteral("shiftpowerpct"), QStringLiteral("skies"),
                QStringLiteral("sessiontick"), QStringLiteral("throttleraw"), QStringLiteral("brakeraw"),
                QStringLiteral("clutch"), QStringLiteral("sessionnum"), QStringLiteral("sessionstate"),
                QStringLiteral("sessionuniqueid"), QStringLiteral("sessiontimeremain"),
                QStringLiteral("sessionlapsremain"), QStringLiteral("sessionlapsremainex"),
                QStringLiteral("tracktempcrew"), QStringLiteral("velocityx"), QStringLiteral("velocityy"),
                QStringLiteral("velocityz"), QStringLiteral("weathertype"), QStringLiteral("yawnorth"),
                QStringLiteral("steeringwheelpcttorque"), QStringLiteral("steeringwheelpcttorquesign"),
                QStringLiteral("steeringwheelpcttorquesignstops"), QStringLiteral("steeringwheelpctdamper"),
                QStringLiteral("steeringwheelanglemax")}},
    };
    // The static is initialised once, even when several threads make the first call together, and
    // later calls return the same object. Returning a reference spares each lookup a copy of the
    // whole table.
    return rows;
}

// Holds the spellings of units that getUnitFromString accepts besides the short names of the units
// themselves. Each row pairs one unit with its spellings; "mile" leads to Specific 11 and "mile/h"
// to Specific 17, and the two do not get in each other's way since whole texts are compared. Rows
// are searched before the short names, so an entry here takes precedence over a unit that happens
// to have the same short name. A further spelling for a unit goes into the list of its row.
std::vector<UnitNameRow> const& unitRows()
{
    // Compared without regard to case; "irsdk_EngineWarnings" keeps the capitals iRacing writes.
    static std::vector<UnitNameRow> const rows = {
        {Unit::getSpecificUnit(Unit::Specific(2)), {QStringLiteral("f")}},
        {Unit::getSpecificUnit(Unit::Specific(11)), {QStringLiteral("mile")}},
        {Unit::getSpecificUnit(Unit::Specific(1)), {QStringLiteral("c")}},
        {Unit::getSpecificUnit(Unit::Specific(21)), {QStringLiteral("deg")}},
        {Unit::getSpecificUnit(Unit::Specific(38)), {QStringLiteral("deg/s")}},
        {Unit::getSpecificUnit(Unit::Specific(17)), {QStringLiteral("mile/h")}},
        {Unit::getSpecificUnit(Unit::Specific(31)), {QStringLiteral("msec")}},
        {Unit::getSpecificUnit(Unit::Specific(6)), {QStringLiteral("psi")}},
        {Unit::getSpecificUnit(Unit::Specific(39)), {QStringLiteral("revs/min")}},
        {Unit::getSpecificUnit(Unit::Specific(27)), {QStringLiteral("v")}},
        {Unit::getSpecificUnit(Unit::Specific(26)), {QStringLiteral("la")}},
        {Unit::getSpecificUnit(Unit::Specific(44)), {QStringLiteral("kg/m^3")}},
        {Unit::getSpecificUnit(Unit::Specific(49)), {QStringLiteral("m/s^2")}},
        {Unit::getSpecificUnit(Unit::Specific(41)), {QStringLiteral("irsdk_EngineWarnings")}},
        {Unit::getSpecificUnit(Unit::Specific(52)), {QStringLiteral("kpa")}},
        {Unit::getSpecificUnit(Unit::Specific(51)), {QStringLiteral("l")}},
    };
    // The rows keep the pointers that getSpecificUnit gave on the first call and do not ask again,
    // so those units have to stay in place until the last lookup is done.
    return rows;
}

namespace {

// Derives the name from the type and from nothing else, so two ids with one type look alike to the
// user: 27 from "watertemp" and 46 from "engine temp" both show the name of the water temperature
// type. The heading in the file plays no part. A channel that should read differently needs a type
// of its own or a case here. The session time, id 2, has no type and gets no name, unlike the time
// column of the generic text files.
QString getName(IRacingChannelId const& id, bool shortName)
{
    Channel::Type const type = getChannelType(id);
    // Without a type there is nothing to name. The null string covers the session time, the
    // headings gathered under id 1 and ids that have no row, such as 112.
    if (type == Channel::TYPE_NONE)
        return QString();
    return Channel::getDisplayNameByType(type, shortName);
}

} // namespace

// Folds the heading to lower case and looks for it as a whole among the rows, so capitals in the
// file do not matter: "RPM" gives 3 and "SteeringWheelAngle" gives 12. Spaces do matter and are
// not trimmed; "steering wheel angle" is found because that spelling has its own entry, while
// "rpm" with a trailing space is not. A heading that no row lists is not an error and gives
// IRACING_UNKNOWN.
IRacingChannelId getIdFromName(QString const& name)
{
    // No row lists an empty heading, so the answer is known without a search.
    if (name.isEmpty())
        return IRACING_UNKNOWN;
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), IRACING_UNKNOWN);
}

// Takes an id to the type in its row. TYPE_NONE has more than one cause here: the unknown id, an
// id without a row, and a row that carries no type, as for 1 and 2. Code that must know whether a
// heading was recognised has to look at the id and not at the type.
Channel::Type getChannelType(IRacingChannelId const& id)
{
    // The unknown id is answered before the table is searched, so its type stays TYPE_NONE
    // whatever rows are added later.
    if (id == IRACING_UNKNOWN)
        return Channel::TYPE_NONE;
    return ChannelNameTable::typeOfId(channelRows(), id);
}

// Callers have to expect a null string for an id without a type, and the short form behaves alike
// because both go through getName.
QString getDisplayName(IRacingChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(IRacingChannelId const& id)
{
    return getName(id, true);
}

// Works in two passes. The first goes through the spellings in unitRows without regard to case, so
// "PSI" and "psi" both give the unit of Specific 6. The second compares with the short names of
// the shared units and needs the exact text, capitals included. The text is not trimmed in either
// pass. The result points to a shared unit that the caller must not delete, and it is null when
// neither pass finds anything, so it has to be tested before use.
Unit const* getUnitFromString(QString const& unit)
{
    for (UnitNameRow const& row : unitRows()) {
        // Two rows must not hold spellings that differ in capitals alone, because the first would
        // answer for both: "C" and "c" are the same text here. On a match the short names are not
        // consulted.
        if (row.names.contains(unit, Qt::CaseInsensitive))
            return row.unit;
    }
    // Any unit of the shared table whose short name is exactly the text, in Specific order.
    for (int specific = 0; specific < Unit::UNIT_COUNT; ++specific) {
        Unit const* candidate = Unit::getSpecificUnit(Unit::Specific(specific));
        // The exact comparison keeps apart short names that differ in case alone, as mW and MW do
        // among physical units. When two units share a short name, the one with the lower Specific
        // value is returned. A null candidate is passed over, so a gap in the Specific values does
        // not end the search.
        if (candidate && candidate->getShortName() == unit)
            return candidate;
    }
    // Null tells the caller that the text was not recognised; a default unit in its place could
    // not be told from a real match.
    return nullptr;
}

} // namespace IRacingChannels
