/*
 * Maps the columns of Assetto Corsa data to channel ids, types and display names, and unit texts
 * to the shared Unit objects. Two constant tables hold the knowledge: channel names are looked up
 * exactly as written, unit texts after lower-casing. A name leads to an id, the id to a type, and
 * the type alone to the display name. Empty names, names that no row holds and ids without a row
 * each have their own result, so the callers can tell these cases apart.
 */
#include "import/channels/AssettoCorsaChannels.h"

namespace AssettoCorsaChannels {

// Aliases keep the capitals of the data, such as "speedKmh", because getIdFromName does not change
// the case. The names mark the rear wheels with "bl" and "br", which belong to the REAR_LEFT and
// REAR_RIGHT types. Position comes from the car's coordinates: z serves as longitude and x as
// latitude. The last row collects columns that are recognised but carry no type, all under id -1;
// a column that gets a type later needs to move to a row with an id of its own.
std::vector<ChannelRow> const& channelRows()
{
    // The plug-in's names for the acceleration and rotation columns are swapped ("accG lon" is
    // the vertical acceleration, "pitch" the roll); stored channels rely on these ids and types.
    static std::vector<ChannelRow> const rows = {
        {AssettoCorsaChannelId(0), Channel::TYPE_NONE, {}},
        {AssettoCorsaChannelId(1), Channel::TYPE_RPM, {QStringLiteral("rpms")}},
        {AssettoCorsaChannelId(2), Channel::TYPE_GPS_SPEED, {QStringLiteral("speedKmh")}},
        {AssettoCorsaChannelId(3), Channel::TYPE_LATERAL_ACCELERATION, {QStringLiteral("accG lat")}},
        {AssettoCorsaChannelId(4), Channel::TYPE_LONGITUDINAL_ACCELERATION, {QStringLiteral("accG vert")}},
        {AssettoCorsaChannelId(5), Channel::TYPE_VERTICAL_ACCELERATION, {QStringLiteral("accG lon")}},
        {AssettoCorsaChannelId(6), Channel::TYPE_BRAKE, {QStringLiteral("brake")}},
        {AssettoCorsaChannelId(7), Channel::TYPE_FUEL_LEVEL, {QStringLiteral("fuel")}},
        {AssettoCorsaChannelId(8), Channel::TYPE_GEAR, {QStringLiteral("gear")}},
        {AssettoCorsaChannelId(9), Channel::TYPE_ROLL, {QStringLiteral("pitch")}},
        {AssettoCorsaChannelId(10), Channel::TYPE_PITCH, {QStringLiteral("roll")}},
        {AssettoCorsaChannelId(11), Channel::TYPE_SUSPENSION_TRAVEL_FRONT_LEFT,
            {QStringLiteral("suspensionTravel fl")}},
        {AssettoCorsaChannelId(12), Channel::TYPE_SUSPENSION_TRAVEL_FRONT_RIGHT,
            {QStringLiteral("suspensionTravel fr")}},
        {AssettoCorsaChannelId(13), Channel::TYPE_SUSPENSION_TRAVEL_REAR_LEFT, {QStringLiteral("suspensionTravel bl")}},
        {AssettoCorsaChannelId(14), Channel::TYPE_SUSPENSION_TRAVEL_REAR_RIGHT,
            {QStringLiteral("suspensionTravel br")}},
        {AssettoCorsaChannelId(15), Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT,
            {QStringLiteral("tyreCoreTemperature fl")}},
        {AssettoCorsaChannelId(16), Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT,
            {QStringLiteral("tyreCoreTemperature fr")}},
        {AssettoCorsaChannelId(17), Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT,
            {QStringLiteral("tyreCoreTemperature bl")}},
        {AssettoCorsaChannelId(18), Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT,
            {QStringLiteral("tyreCoreTemperature br")}},
        {AssettoCorsaChannelId(19), Channel::TYPE_THROTTLE_POSITION, {QStringLiteral("gas")}},
        {AssettoCorsaChannelId(20), Channel::TYPE_STEERING_ANGLE, {QStringLiteral("steerAngle")}},
        {AssettoCorsaChannelId(21), Channel::TYPE_LONGITUDE,
            {QStringLiteral("carCoordinates z"), QStringLiteral("Longitude")}},
        {AssettoCorsaChannelId(22), Channel::TYPE_LATITUDE,
            {QStringLiteral("carCoordinates x"), QStringLiteral("Latitude")}},
        {AssettoCorsaChannelId(23), Channel::TYPE_GPS_DISTANCE, {QStringLiteral("distanceTraveled")}},
        {AssettoCorsaChannelId(24), Channel::TYPE_HEADING, {QStringLiteral("heading")}},
        {AssettoCorsaChannelId(25), Channel::TYPE_LAP_NUMBER, {QStringLiteral("completedLaps")}},
        {AssettoCorsaChannelId(26), Channel::TYPE_TIME, {QStringLiteral("iCurrentTime")}},
        {AssettoCorsaChannelId(-1), Channel::TYPE_NONE,
            {QStringLiteral("numberOfTyresOut"), QStringLiteral("currentSectorIndex"), QStringLiteral("lastSectorTime"),
                QStringLiteral("numberOfLaps"), QStringLiteral("replayTimeMultiplier"), QStringLiteral("carDamage1"),
                QStringLiteral("carDamage2"), QStringLiteral("carDamage3"), QStringLiteral("carDamage4"),
                QStringLiteral("carDamage5")}},
    };
    return rows;
}

// Keys must be lower case, since getUnitFromString lower-cases the text before the search; a key
// such as "kPa" would never be found. Several spellings may share a row: "mph" and "mile/h" give
// the same unit. The text "none" has a row too, so it yields a unit object like any other key.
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

// The name depends on the type only, so a row's own aliases never appear in it. Channels without a
// type, among them those of the row with id -1, get an empty string that is not null.
QString getName(AssettoCorsaChannelId const& id, bool shortName)
{
    Channel::Type const type = getChannelType(id);
    if (type == Channel::TYPE_NONE)
        return QStringLiteral("");
    return Channel::getDisplayNameByType(type, shortName);
}

} // namespace

AssettoCorsaChannelId getIdFromName(QString const& name)
{
    // An empty name is sorted out before the search, so that a column without a header counts as
    // ignored and not as an unknown channel.
    if (name.isEmpty())
        return AC_IGNORED;
    // The name goes in unchanged: "rpms" gives 1, while "RPMS" gives AC_UNKNOWN.
    return ChannelNameTable::idFromName(channelRows(), name, AC_UNKNOWN);
}

Channel::Type getChannelType(AssettoCorsaChannelId const& id)
{
    // The two special ids are answered first. Without this test, one that had no row would fall
    // through to TYPE_OTHER below and gain a display name.
    if (id == AC_IGNORED || id == AC_UNKNOWN)
        return Channel::TYPE_NONE;
    ChannelRow const* row = ChannelNameTable::findById(channelRows(), id);
    // Any other id without a row becomes TYPE_OTHER, not TYPE_NONE, so it still counts as a typed
    // channel and getName asks for that type's name.
    return row ? row->type : Channel::TYPE_OTHER;
}

QString getDisplayName(AssettoCorsaChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(AssettoCorsaChannelId const& id)
{
    return getName(id, true);
}

// Case is dropped here, unlike for channel names: "KM/H" and "km/h" find the same row. Blanks are
// not removed, so " km/h" is a different text.
Unit const* getUnitFromString(QString const& text)
{
    return ChannelNameTable::unitFromText(unitRows(), text.toLower());
}

// Compares ids and not texts, so an alias added to the longitude row is recognised here without
// further change. Case counts as in getIdFromName: "Longitude" is in the table, "longitude" is
// not.
bool matchesLongitudeChannel(QString const& name)
{
    return !name.isEmpty() && getIdFromName(name) == AC_LONGITUDE;
}

// Counterpart for the latitude row; an empty name gives false without a search.
bool matchesLatitudeChannel(QString const& name)
{
    return !name.isEmpty() && getIdFromName(name) == AC_LATITUDE;
}

} // namespace AssettoCorsaChannels
