#include "import/channels/IRacingChannels.h"

namespace IRacingChannels {

std::vector<ChannelRow> const& channelRows()
{
    static std::vector<ChannelRow> const rows = {
        {IRacingChannelId(2), Channel::Type(0), {QStringLiteral("sessiontime")}},
        {IRacingChannelId(5), Channel::Type(3), {QStringLiteral("speed")}},
        {IRacingChannelId(6), Channel::Type(14), {QStringLiteral("lat")}},
        {IRacingChannelId(7), Channel::Type(15), {QStringLiteral("lon")}},
        {IRacingChannelId(8), Channel::Type(16), {QStringLiteral("alt"), QStringLiteral("gps altitude")}},
        {IRacingChannelId(9), Channel::Type(88), {QStringLiteral("vertaccel"), QStringLiteral("g force vert")}},
        {IRacingChannelId(10), Channel::Type(6), {QStringLiteral("lataccel"), QStringLiteral("g force lat")}},
        {IRacingChannelId(11), Channel::Type(5), {QStringLiteral("longaccel"), QStringLiteral("g force long")}},
        {IRacingChannelId(3), Channel::Type(4), {QStringLiteral("rpm")}},
        {IRacingChannelId(12), Channel::Type(11),
            {QStringLiteral("steeringwheelangle"), QStringLiteral("steering wheel angle")}},
        {IRacingChannelId(13), Channel::Type(12), {QStringLiteral("throttle")}},
        {IRacingChannelId(41), Channel::Type(89),
            {QStringLiteral("throttle pos"), QStringLiteral("throttle position")}},
        {IRacingChannelId(14), Channel::Type(25), {QStringLiteral("brake")}},
        {IRacingChannelId(16), Channel::Type(10), {QStringLiteral("gear")}},
        {IRacingChannelId(20), Channel::Type(107), {QStringLiteral("yaw"), QStringLiteral("gyro yaw angle")}},
        {IRacingChannelId(21), Channel::Type(108), {QStringLiteral("pitch"), QStringLiteral("gyro pitch angle")}},
        {IRacingChannelId(22), Channel::Type(106), {QStringLiteral("roll"), QStringLiteral("gyro roll angle")}},
        {IRacingChannelId(17), Channel::Type(23), {QStringLiteral("airtemp")}},
        {IRacingChannelId(18), Channel::Type(72), {QStringLiteral("airdensity")}},
        {IRacingChannelId(19), Channel::Type(105), {QStringLiteral("airpressure")}},
        {IRacingChannelId(23), Channel::Type(104), {QStringLiteral("fuellevel"), QStringLiteral("fuel level")}},
        {IRacingChannelId(24), Channel::Type(86), {QStringLiteral("yawrate"), QStringLiteral("gyro - yaw velocity")}},
        {IRacingChannelId(25), Channel::Type(87),
            {QStringLiteral("pitchrate"), QStringLiteral("gyro - pitch velocity")}},
        {IRacingChannelId(26), Channel::Type(85), {QStringLiteral("rollrate"), QStringLiteral("gyro - roll velocity")}},
        {IRacingChannelId(27), Channel::Type(30), {QStringLiteral("watertemp"), QStringLiteral("coolant temperature")}},
        {IRacingChannelId(28), Channel::Type(84), {QStringLiteral("fuelpress"), QStringLiteral("fuel pres")}},
        {IRacingChannelId(29), Channel::Type(74), {QStringLiteral("oiltemp"), QStringLiteral("eng oil temp")}},
        {IRacingChannelId(30), Channel::Type(75), {QStringLiteral("oilpress"), QStringLiteral("eng oil press")}},
        {IRacingChannelId(31), Channel::Type(9), {QStringLiteral("voltage")}},
        {IRacingChannelId(32), Channel::Type(63), {QStringLiteral("manifoldpress"), QStringLiteral("manifold pres")}},
        {IRacingChannelId(33), Channel::Type(26), {QStringLiteral("rfspeed")}},
        {IRacingChannelId(34), Channel::Type(27), {QStringLiteral("lfspeed")}},
        {IRacingChannelId(35), Channel::Type(29), {QStringLiteral("rrspeed")}},
        {IRacingChannelId(36), Channel::Type(28), {QStringLiteral("lrspeed")}},
        {IRacingChannelId(37), Channel::Type(100), {QStringLiteral("lfrideheight")}},
        {IRacingChannelId(38), Channel::Type(101), {QStringLiteral("rfrideheight")}},
        {IRacingChannelId(39), Channel::Type(102), {QStringLiteral("lrrideheight")}},
        {IRacingChannelId(40), Channel::Type(103), {QStringLiteral("rrrideheight")}},
        {IRacingChannelId(42), Channel::Type(25),
            {QStringLiteral("brake pedal position"), QStringLiteral("brake pedal pos")}},
        {IRacingChannelId(43), Channel::Type(149), {QStringLiteral("cfsrrideheight")}},
        {IRacingChannelId(44), Channel::Type(150), {QStringLiteral("clutch pedal position")}},
        {IRacingChannelId(45), Channel::Type(151), {QStringLiteral("eng coolant level"), QStringLiteral("waterlevel")}},
        {IRacingChannelId(46), Channel::Type(30), {QStringLiteral("engine temp")}},
        {IRacingChannelId(47), Channel::Type(104), {QStringLiteral("fuel remaining")}},
        {IRacingChannelId(48), Channel::Type(154), {QStringLiteral("fueluseperhour")}},
        {IRacingChannelId(49), Channel::Type(3), {QStringLiteral("ground speed")}},
        {IRacingChannelId(50), Channel::Type(156), {QStringLiteral("isontrack")}},
        {IRacingChannelId(51), Channel::Type(157), {QStringLiteral("isontrackcar")}},
        {IRacingChannelId(52), Channel::Type(155), {QStringLiteral("handbrakeraw")}},
        {IRacingChannelId(53), Channel::Type(198), {QStringLiteral("oillevel")}},
        {IRacingChannelId(54), Channel::Type(199), {QStringLiteral("onpitroad")}},
        {IRacingChannelId(55), Channel::Type(200), {QStringLiteral("pushtopass")}},
        {IRacingChannelId(56), Channel::Type(139),
            {QStringLiteral("brake pres fl"), QStringLiteral("lfbrakelinepress")}},
        {IRacingChannelId(57), Channel::Type(140),
            {QStringLiteral("brake pres fr"), QStringLiteral("rfbrakelinepress")}},
        {IRacingChannelId(58), Channel::Type(141),
            {QStringLiteral("brake pres rl"), QStringLiteral("lrbrakelinepress")}},
        {IRacingChannelId(59), Channel::Type(142),
            {QStringLiteral("brake pres rr"), QStringLiteral("rrbrakelinepress")}},
        {IRacingChannelId(60), Channel::Type(158), {QStringLiteral("lfcoldpressure")}},
        {IRacingChannelId(61), Channel::Type(159), {QStringLiteral("rfcoldpressure")}},
        {IRacingChannelId(62), Channel::Type(160), {QStringLiteral("lrcoldpressure")}},
        {IRacingChannelId(63), Channel::Type(161), {QStringLiteral("rrcoldpressure")}},
        {IRacingChannelId(64), Channel::Type(162), {QStringLiteral("lfpressure")}},
        {IRacingChannelId(65), Channel::Type(163), {QStringLiteral("rfpressure")}},
        {IRacingChannelId(66), Channel::Type(164), {QStringLiteral("lrpressure")}},
        {IRacingChannelId(67), Channel::Type(165), {QStringLiteral("rrpressure")}},
        {IRacingChannelId(68), Channel::Type(166), {QStringLiteral("lfshockdefl")}},
        {IRacingChannelId(69), Channel::Type(167), {QStringLiteral("rfshockdefl")}},
        {IRacingChannelId(70), Channel::Type(168), {QStringLiteral("lrshockdefl")}},
        {IRacingChannelId(71), Channel::Type(169), {QStringLiteral("rrshockdefl")}},
        {IRacingChannelId(72), Channel::Type(170), {QStringLiteral("lfshockvel")}},
        {IRacingChannelId(73), Channel::Type(171), {QStringLiteral("rfshockvel")}},
        {IRacingChannelId(74), Channel::Type(172), {QStringLiteral("lrshockvel")}},
        {IRacingChannelId(75), Channel::Type(173), {QStringLiteral("rrshockvel")}},
        {IRacingChannelId(76), Channel::Type(174), {QStringLiteral("lftempl")}},
        {IRacingChannelId(77), Channel::Type(175), {QStringLiteral("lftempm")}},
        {IRacingChannelId(78), Channel::Type(176), {QStringLiteral("lftempr")}},
        {IRacingChannelId(79), Channel::Type(177), {QStringLiteral("rftempl")}},
        {IRacingChannelId(80), Channel::Type(178), {QStringLiteral("rftempm")}},
        {IRacingChannelId(81), Channel::Type(179), {QStringLiteral("rftempr")}},
        {IRacingChannelId(82), Channel::Type(180), {QStringLiteral("lrtempl")}},
        {IRacingChannelId(83), Channel::Type(181), {QStringLiteral("lrtempm")}},
        {IRacingChannelId(84), Channel::Type(182), {QStringLiteral("lrtempr")}},
        {IRacingChannelId(85), Channel::Type(183), {QStringLiteral("rrtempl")}},
        {IRacingChannelId(86), Channel::Type(184), {QStringLiteral("rrtempm")}},
        {IRacingChannelId(87), Channel::Type(185), {QStringLiteral("rrtempr")}},
        {IRacingChannelId(88), Channel::Type(186), {QStringLiteral("lfwearl")}},
        {IRacingChannelId(89), Channel::Type(187), {QStringLiteral("lfwearm")}},
        {IRacingChannelId(90), Channel::Type(188), {QStringLiteral("lfwearr")}},
        {IRacingChannelId(91), Channel::Type(189), {QStringLiteral("rfwearl")}},
        {IRacingChannelId(92), Channel::Type(190), {QStringLiteral("rfwearm")}},
        {IRacingChannelId(93), Channel::Type(191), {QStringLiteral("rfwearr")}},
        {IRacingChannelId(94), Channel::Type(192), {QStringLiteral("lrwearl")}},
        {IRacingChannelId(95), Channel::Type(193), {QStringLiteral("lrwearm")}},
        {IRacingChannelId(96), Channel::Type(194), {QStringLiteral("lrwearr")}},
        {IRacingChannelId(97), Channel::Type(195), {QStringLiteral("rrwearl")}},
        {IRacingChannelId(98), Channel::Type(196), {QStringLiteral("rrwearm")}},
        {IRacingChannelId(99), Channel::Type(197), {QStringLiteral("rrwearr")}},
        {IRacingChannelId(100), Channel::Type(201), {QStringLiteral("relativehumidity")}},
        {IRacingChannelId(101), Channel::Type(202),
            {QStringLiteral("steeringwheeltorque"), QStringLiteral("steering wheel torque")}},
        {IRacingChannelId(102), Channel::Type(116), {QStringLiteral("damper pos fl"), QStringLiteral("susp pos fl")}},
        {IRacingChannelId(103), Channel::Type(117), {QStringLiteral("damper pos fr"), QStringLiteral("susp pos fr")}},
        {IRacingChannelId(104), Channel::Type(118), {QStringLiteral("damper pos rl"), QStringLiteral("susp pos rl")}},
        {IRacingChannelId(105), Channel::Type(119), {QStringLiteral("damper pos rr"), QStringLiteral("susp pos rr")}},
        {IRacingChannelId(106), Channel::Type(152), {QStringLiteral("tracktemp")}},
        {IRacingChannelId(107), Channel::Type(203), {QStringLiteral("dcabs")}},
        {IRacingChannelId(108), Channel::Type(90), {QStringLiteral("dcbrakebias")}},
        {IRacingChannelId(109), Channel::Type(204), {QStringLiteral("dcfuelmixture")}},
        {IRacingChannelId(110), Channel::Type(205), {QStringLiteral("dcheadlightflash")}},
        {IRacingChannelId(111), Channel::Type(206), {QStringLiteral("dctractioncontrol")}},
        {IRacingChannelId(113), Channel::Type(207), {QStringLiteral("winddir")}},
        {IRacingChannelId(114), Channel::Type(208), {QStringLiteral("windvel")}},
        {IRacingChannelId(115), Channel::Type(209), {QStringLiteral("lftempcl")}},
        {IRacingChannelId(116), Channel::Type(210), {QStringLiteral("lftempcm")}},
        {IRacingChannelId(117), Channel::Type(211), {QStringLiteral("lftempcr")}},
        {IRacingChannelId(118), Channel::Type(212), {QStringLiteral("lrtempcl")}},
        {IRacingChannelId(119), Channel::Type(213), {QStringLiteral("lrtempcm")}},
        {IRacingChannelId(120), Channel::Type(214), {QStringLiteral("lrtempcr")}},
        {IRacingChannelId(121), Channel::Type(215), {QStringLiteral("rftempcl")}},
        {IRacingChannelId(122), Channel::Type(216), {QStringLiteral("rftempcm")}},
        {IRacingChannelId(123), Channel::Type(217), {QStringLiteral("rftempcr")}},
        {IRacingChannelId(124), Channel::Type(218), {QStringLiteral("rrtempcl")}},
        {IRacingChannelId(125), Channel::Type(219), {QStringLiteral("rrtempcm")}},
        {IRacingChannelId(126), Channel::Type(220), {QStringLiteral("rrtempcr")}},
        {IRacingChannelId(1), Channel::Type(0),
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
    return rows;
}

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
    return rows;
}

namespace {

QString getName(IRacingChannelId const& id, bool shortName)
{
    Channel::Type const type = getChannelType(id);
    if (type == Channel::Type(0))
        return QString();
    return Channel::getDisplayNameByType(type, shortName);
}

} // namespace

IRacingChannelId getIdFromName(QString const& name)
{
    if (name.isEmpty())
        return IRACING_UNKNOWN;
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), IRACING_UNKNOWN);
}

Channel::Type getChannelType(IRacingChannelId const& id)
{
    if (id == IRACING_UNKNOWN)
        return Channel::Type(0);
    return ChannelNameTable::typeOfId(channelRows(), id);
}

QString getDisplayName(IRacingChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(IRacingChannelId const& id)
{
    return getName(id, true);
}

Unit const* getUnitFromString(QString const& unit)
{
    for (UnitNameRow const& row : unitRows()) {
        if (row.names.contains(unit, Qt::CaseInsensitive))
            return row.unit;
    }
    // Any unit of the shared table whose short name is exactly the text, in Specific order.
    for (int specific = 0; specific < Unit::UNIT_COUNT; ++specific) {
        Unit const* candidate = Unit::getSpecificUnit(Unit::Specific(specific));
        if (candidate && candidate->getShortName() == unit)
            return candidate;
    }
    return nullptr;
}

} // namespace IRacingChannels
