#include "import/channels/AssettoCorsaChannels.h"

namespace AssettoCorsaChannels {

std::vector<ChannelRow> const& channelRows()
{
    // The plug-in's names for the acceleration and rotation columns are swapped ("accG lon" is
    // the vertical acceleration, "pitch" the roll); stored channels rely on these ids and types.
    static std::vector<ChannelRow> const rows = {
        {AssettoCorsaChannelId(0), Channel::Type(0), {}},
        {AssettoCorsaChannelId(1), Channel::Type(4), {QStringLiteral("rpms")}},
        {AssettoCorsaChannelId(2), Channel::Type(3), {QStringLiteral("speedKmh")}},
        {AssettoCorsaChannelId(3), Channel::Type(6), {QStringLiteral("accG lat")}},
        {AssettoCorsaChannelId(4), Channel::Type(5), {QStringLiteral("accG vert")}},
        {AssettoCorsaChannelId(5), Channel::Type(88), {QStringLiteral("accG lon")}},
        {AssettoCorsaChannelId(6), Channel::Type(25), {QStringLiteral("brake")}},
        {AssettoCorsaChannelId(7), Channel::Type(104), {QStringLiteral("fuel")}},
        {AssettoCorsaChannelId(8), Channel::Type(10), {QStringLiteral("gear")}},
        {AssettoCorsaChannelId(9), Channel::Type(106), {QStringLiteral("pitch")}},
        {AssettoCorsaChannelId(10), Channel::Type(108), {QStringLiteral("roll")}},
        {AssettoCorsaChannelId(11), Channel::Type(77), {QStringLiteral("suspensionTravel fl")}},
        {AssettoCorsaChannelId(12), Channel::Type(76), {QStringLiteral("suspensionTravel fr")}},
        {AssettoCorsaChannelId(13), Channel::Type(79), {QStringLiteral("suspensionTravel bl")}},
        {AssettoCorsaChannelId(14), Channel::Type(78), {QStringLiteral("suspensionTravel br")}},
        {AssettoCorsaChannelId(15), Channel::Type(39), {QStringLiteral("tyreCoreTemperature fl")}},
        {AssettoCorsaChannelId(16), Channel::Type(38), {QStringLiteral("tyreCoreTemperature fr")}},
        {AssettoCorsaChannelId(17), Channel::Type(41), {QStringLiteral("tyreCoreTemperature bl")}},
        {AssettoCorsaChannelId(18), Channel::Type(40), {QStringLiteral("tyreCoreTemperature br")}},
        {AssettoCorsaChannelId(19), Channel::Type(12), {QStringLiteral("gas")}},
        {AssettoCorsaChannelId(20), Channel::Type(11), {QStringLiteral("steerAngle")}},
        {AssettoCorsaChannelId(21), Channel::Type(15),
            {QStringLiteral("carCoordinates z"), QStringLiteral("Longitude")}},
        {AssettoCorsaChannelId(22), Channel::Type(14),
            {QStringLiteral("carCoordinates x"), QStringLiteral("Latitude")}},
        {AssettoCorsaChannelId(23), Channel::Type(21), {QStringLiteral("distanceTraveled")}},
        {AssettoCorsaChannelId(24), Channel::Type(17), {QStringLiteral("heading")}},
        {AssettoCorsaChannelId(25), Channel::Type(224), {QStringLiteral("completedLaps")}},
        {AssettoCorsaChannelId(26), Channel::Type(82), {QStringLiteral("iCurrentTime")}},
        {AssettoCorsaChannelId(-1), Channel::Type(0),
            {QStringLiteral("numberOfTyresOut"), QStringLiteral("currentSectorIndex"), QStringLiteral("lastSectorTime"),
                QStringLiteral("numberOfLaps"), QStringLiteral("replayTimeMultiplier"), QStringLiteral("carDamage1"),
                QStringLiteral("carDamage2"), QStringLiteral("carDamage3"), QStringLiteral("carDamage4"),
                QStringLiteral("carDamage5")}},
    };
    return rows;
}

std::vector<UnitNameRow> const& unitRows()
{
    // Built on first use, so the unit pointers and the degree sign are always ready.
    static std::vector<UnitNameRow> const rows = {
        {Unit::getSpecificUnit(Unit::Specific(46)), {QStringLiteral("mm")}},
        {Unit::getSpecificUnit(Unit::Specific(15)), {QStringLiteral("cm")}},
        {Unit::getSpecificUnit(Unit::Specific(9)), {QStringLiteral("m")}},
        {Unit::getSpecificUnit(Unit::Specific(10)), {QStringLiteral("km")}},
        {Unit::getSpecificUnit(Unit::Specific(12)), {QStringLiteral("in")}},
        {Unit::getSpecificUnit(Unit::Specific(13)), {QStringLiteral("ft")}},
        {Unit::getSpecificUnit(Unit::Specific(2)), {QStringLiteral("f")}},
        {Unit::getSpecificUnit(Unit::Specific(14)), {QStringLiteral("yd")}},
        {Unit::getSpecificUnit(Unit::Specific(11)), {QStringLiteral("mile")}},
        {Unit::getSpecificUnit(Unit::Specific(25)), {QStringLiteral("%")}},
        {Unit::getSpecificUnit(Unit::Specific(1)), {QStringLiteral("c")}},
        {Unit::getSpecificUnit(Unit::Specific(21)), {QStringLiteral("deg")}},
        {Unit::getSpecificUnit(Unit::Specific(38)), {QStringLiteral("deg/s"), DEGREE + QStringLiteral("/s")}},
        {Unit::getSpecificUnit(Unit::Specific(40)), {QStringLiteral("g")}},
        {Unit::getSpecificUnit(Unit::Specific(16)), {QStringLiteral("km/h")}},
        {Unit::getSpecificUnit(Unit::Specific(18)), {QStringLiteral("m/s")}},
        {Unit::getSpecificUnit(Unit::Specific(17)), {QStringLiteral("mph"), QStringLiteral("mile/h")}},
        {Unit::getSpecificUnit(Unit::Specific(31)), {QStringLiteral("ms"), QStringLiteral("msec")}},
        {Unit::getSpecificUnit(Unit::Specific(6)), {QStringLiteral("psi")}},
        {Unit::getSpecificUnit(Unit::Specific(39)), {QStringLiteral("rpm")}},
        {Unit::getSpecificUnit(Unit::Specific(32)), {QStringLiteral("s")}},
        {Unit::getSpecificUnit(Unit::Specific(27)), {QStringLiteral("v")}},
        {Unit::getSpecificUnit(Unit::Specific(26)), {QStringLiteral("la")}},
        {Unit::getSpecificUnit(Unit::Specific(33)), {QStringLiteral("min")}},
        {Unit::getSpecificUnit(Unit::Specific(52)), {QStringLiteral("kpa")}},
        {Unit::getSpecificUnit(Unit::Specific(51)), {QStringLiteral("l")}},
        {Unit::getSpecificUnit(Unit::Specific(41)), {QStringLiteral("none")}},
    };
    return rows;
}

namespace {

QString getName(AssettoCorsaChannelId const& id, bool shortName)
{
    Channel::Type const type = getChannelType(id);
    if (type == Channel::Type(0))
        return QStringLiteral("");
    return Channel::getDisplayNameByType(type, shortName);
}

} // namespace

AssettoCorsaChannelId getIdFromName(QString const& name)
{
    if (name.isEmpty())
        return AC_IGNORED;
    return ChannelNameTable::idFromName(channelRows(), name, AC_UNKNOWN);
}

Channel::Type getChannelType(AssettoCorsaChannelId const& id)
{
    if (id == AC_IGNORED || id == AC_UNKNOWN)
        return Channel::Type(0);
    ChannelRow const* row = ChannelNameTable::findById(channelRows(), id);
    return row ? row->type : Channel::Type(255);
}

QString getDisplayName(AssettoCorsaChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(AssettoCorsaChannelId const& id)
{
    return getName(id, true);
}

Unit const* getUnitFromString(QString const& text)
{
    return ChannelNameTable::unitFromText(unitRows(), text.toLower());
}

bool matchesLongitudeChannel(QString const& name)
{
    return !name.isEmpty() && getIdFromName(name) == AC_LONGITUDE;
}

bool matchesLatitudeChannel(QString const& name)
{
    return !name.isEmpty() && getIdFromName(name) == AC_LATITUDE;
}

} // namespace AssettoCorsaChannels
