/*
 * Drives the import of Traqmate columns from one static table that ties each channel id to a
 * channel type, a divisor and its header texts. A header is first turned into an id; that id then
 * selects the type, the display name and the conversion of the column's values. Temperature
 * bypasses the divisor, and ids without a row pass through unconverted. The only shared state is
 * the table, which is constant once built.
 */
#include "import/channels/TraqmateChannels.h"

#include <QCoreApplication>

namespace TraqmateChannels {

// The table is a function-local static, so the first call builds it and the returned reference
// stays valid afterwards. Ids 1 and 22 have no row, and a row with an empty name list can be found
// by id but not by header.
std::vector<ChannelRow> const& channelRows()
{
    // Altitude is written in feet and speed in miles per hour; the divisors turn them into metres
    // and kilometres per hour. Ids 17 to 21 have no header but keep their types and names.
    static std::vector<ChannelRow> const rows = {
        {TraqmateChannelId(0), Channel::TYPE_NONE, 1.0, {}},
        {TraqmateChannelId(2), Channel::TYPE_NONE, 1.0, {QStringLiteral("elapsed time")}},
        {TraqmateChannelId(3), Channel::TYPE_RPM, 1.0, {QStringLiteral("rpms")}},
        {TraqmateChannelId(4), Channel::TYPE_HEADING, 1.0, {QStringLiteral("heading(deg)")}},
        {TraqmateChannelId(5), Channel::TYPE_LATITUDE, 1.0, {QStringLiteral("lat (degrees)")}},
        {TraqmateChannelId(6), Channel::TYPE_LONGITUDE, 1.0, {QStringLiteral("lon (degrees)")}},
        {TraqmateChannelId(7), Channel::TYPE_ALTITUDE, 3.281, {QStringLiteral("altitude (feet)")}},
        {TraqmateChannelId(8), Channel::TYPE_TEMPERATURE, 1.0, {QStringLiteral("temperature (degrees f)")}},
        {TraqmateChannelId(9), Channel::TYPE_GPS_SPEED, 0.621, {QStringLiteral("velocity (mph)")}},
        {TraqmateChannelId(10), Channel::TYPE_ACCELEROMETER_X_AXIS, 1.0, {QStringLiteral("xgs")}},
        {TraqmateChannelId(11), Channel::TYPE_ACCELEROMETER_Y_AXIS, 1.0, {QStringLiteral("ygs")}},
        {TraqmateChannelId(12), Channel::TYPE_GEAR, 1.0, {QStringLiteral("gear")}},
        {TraqmateChannelId(13), Channel::TYPE_BRAKE_BIAS_SETTING, 100.0, {QStringLiteral("brake bias")}},
        {TraqmateChannelId(14), Channel::TYPE_BRAKE_PRESSURE, 1.0, {QStringLiteral("brake press")}},
        {TraqmateChannelId(15), Channel::TYPE_THROTTLE_POSITION, 100.0, {QStringLiteral("throttle")}},
        {TraqmateChannelId(16), Channel::TYPE_STEERING_ANGLE, 1.0, {QStringLiteral("steering")}},
        {TraqmateChannelId(17), Channel::TYPE_LATERAL_ACCELERATION, 1.0, {}},
        {TraqmateChannelId(18), Channel::TYPE_LONGITUDINAL_ACCELERATION, 1.0, {}},
        {TraqmateChannelId(19), Channel::TYPE_GPS_DISTANCE, 1.0, {}},
        {TraqmateChannelId(20), Channel::TYPE_AIR_FUEL_RATIO, 1.0, {}},
        {TraqmateChannelId(21), Channel::TYPE_BATTERY_VOLTAGE, 1.0, {}},
    };
    return rows;
}

namespace {

// Time needs its own case because its row carries TYPE_NONE, so a name taken from the type could
// not say what it is. The ids not listed here get the name of their channel type.
QString getName(TraqmateChannelId const& id, bool shortName)
{
    switch (int(id)) {
    case TRAQMATE_NONE:
    case TRAQMATE_NAMED_BY_CALLER:
    case TRAQMATE_ID_END:
        return QStringLiteral("");
    case TRAQMATE_TIME:
        return QCoreApplication::translate("QObject", "Time");
    default:
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

// Because the header is lower-cased before the lookup, names in the rows have to be written in
// lower case as well.
TraqmateChannelId getIdFromName(QString const& header)
{
    return ChannelNameTable::idFromName(channelRows(), header.toLower(), TRAQMATE_NONE);
}

// Divides by the row's divisor: 3281 feet / 3.281 gives 1000 metres, 62.1 mph / 0.621 gives 100
// km/h, and a throttle of 75 / 100 gives 0.75.
double convertValue(double value, TraqmateChannelId const& id)
{
    // Fahrenheit has an offset as well as a factor, which a divisor cannot express: 212 has to
    // become 100. This test must stay ahead of the table lookup, since the row's divisor of 1.0
    // would leave the value in Fahrenheit.
    if (id == TRAQMATE_TEMPERATURE_F)
        return Unit::getSpecificUnit(Unit::FAHRENHEIT)->convertTo(Unit::getSpecificUnit(Unit::CELSIUS), value);
    // An id without a row yields null here, and the value is then returned unchanged.
    ChannelRow const* row = ChannelNameTable::findById(channelRows(), id);
    return row ? value / row->divisor : value;
}

Channel::Type getChannelType(TraqmateChannelId const& id)
{
    return ChannelNameTable::typeOfId(channelRows(), id);
}

QString getDisplayName(TraqmateChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(TraqmateChannelId const& id)
{
    return getName(id, true);
}

} // namespace TraqmateChannels
