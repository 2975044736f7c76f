/*
 * Maps the column names of Race Technology logs to stored channel ids, and those ids to channel
 * types and display names. One constant row table serves both directions: a name search yields an
 * id, and an id search yields the type from which the display name is taken. The time column alone
 * has its name written here instead of coming from a type.
 */
#include "import/channels/RaceTechnologyChannels.h"

#include <QCoreApplication>

namespace RaceTechnologyChannels {

std::vector<ChannelRow> const& channelRows()
{
    // Built once, on the first call, then shared by reference. Names must be entered in lower
    // case, because the searched text is lowered and the rows are not.
    static std::vector<ChannelRow> const rows = {
        {RaceTechnologyChannelId(0), Channel::TYPE_NONE, {}},
        {RaceTechnologyChannelId(2), Channel::TYPE_NONE, {QStringLiteral("time")}},
        {RaceTechnologyChannelId(3), Channel::TYPE_NONE, {QStringLiteral("distance")}},
        {RaceTechnologyChannelId(27), Channel::TYPE_LATITUDE, {QStringLiteral("gps lat")}},
        {RaceTechnologyChannelId(28), Channel::TYPE_LONGITUDE, {QStringLiteral("gps long")}},
        {RaceTechnologyChannelId(4), Channel::TYPE_LATERAL_ACCELERATION, {QStringLiteral("lat accel")}},
        {RaceTechnologyChannelId(5), Channel::TYPE_LONGITUDINAL_ACCELERATION, {QStringLiteral("long accel")}},
        {RaceTechnologyChannelId(6), Channel::TYPE_VERTICAL_ACCELERATION, {QStringLiteral("vert accel")}},
        {RaceTechnologyChannelId(7), Channel::TYPE_RPM, {QStringLiteral("rpm")}},
        {RaceTechnologyChannelId(8), Channel::TYPE_GPS_SPEED, {QStringLiteral("speed")}},
        {RaceTechnologyChannelId(10), Channel::TYPE_GEAR, {QStringLiteral("gear")}},
        {RaceTechnologyChannelId(17), Channel::TYPE_YAW_RATE, {QStringLiteral("yaw rate")}},
        {RaceTechnologyChannelId(19), Channel::TYPE_ALTITUDE, {QStringLiteral("gps altitude")}},
        {RaceTechnologyChannelId(20), Channel::TYPE_HEADING, {QStringLiteral("gps heading")}},
        {RaceTechnologyChannelId(29), Channel::TYPE_WATER_TEMPERATURE, {QStringLiteral("water temp")}},
        {RaceTechnologyChannelId(30), Channel::TYPE_THROTTLE_POSITION, {QStringLiteral("throttle position")}},
        {RaceTechnologyChannelId(31), Channel::TYPE_OIL_PRESSURE, {QStringLiteral("oil pressure")}},
    };
    return rows;
}

namespace {

QString getName(RaceTechnologyChannelId const& id, bool shortName)
{
    // Time has no type, so its text is given here, the same for both lengths.
    switch (int(id)) {
    case RACETECH_NONE:
    case RACETECH_NAMED_BY_CALLER:
    case RACETECH_ID_END:
        return QString();
    case RACETECH_TIME:
        return QCoreApplication::translate("QObject", "Time");
    default:
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

RaceTechnologyChannelId getIdFromName(QString const& name)
{
    // "GPS Lat" becomes "gps lat" and gives id 27; with a leading space it gives 0.
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), RACETECH_NONE);
}

Channel::Type getChannelType(RaceTechnologyChannelId const& id)
{
    return ChannelNameTable::typeOfId(channelRows(), id);
}

QString getDisplayName(RaceTechnologyChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(RaceTechnologyChannelId const& id)
{
    return getName(id, true);
}

} // namespace RaceTechnologyChannels
