/*
 * Maps the column names of a lap timer's data to ids and describes those ids through one list of
 * rows. Both directions are searches in list order: getIdFromName compares the lower-cased name,
 * getChannelType compares the id, and ChannelNameTable does the walking. For display names, time
 * and distance have fixed texts here, a few special ids get none, and the rest are named after
 * their channel type. The list is built on first use and not changed afterwards, so calls need no
 * order.
 */
#include "import/channels/CmsLapTimerChannels.h"

#include <QCoreApplication>

namespace CmsLapTimerChannels {

// Rows are not in id order (id 13 is third, id 34 follows 11) and id 1 has none, so a row must be
// found by comparing ids, never by position.
std::vector<ChannelRow> const& channelRows()
{
    // Id 15 has two rows, one per name of its column. "gps distance" is listed for the distance
    // column (id 13) and again for id 34; the first row wins, so only a stored id reaches 34.
    // The segment count (id 17) is matched as headed, without a trailing blank.
    static std::vector<ChannelRow> const rows = {
        {CmsLapTimerChannelId(0), Channel::TYPE_NONE, {}},
        {CmsLapTimerChannelId(2), Channel::TYPE_NONE, {QStringLiteral("time")}},
        {CmsLapTimerChannelId(13), Channel::TYPE_NONE, {QStringLiteral("gps distance")}},
        {CmsLapTimerChannelId(3), Channel::TYPE_NONE,
            {QStringLiteral("recording trigger"), QStringLiteral("flight recording trigger")}},
        {CmsLapTimerChannelId(4), Channel::TYPE_LATITUDE, {QStringLiteral("gps latitude")}},
        {CmsLapTimerChannelId(5), Channel::TYPE_LONGITUDE, {QStringLiteral("gps longitude")}},
        {CmsLapTimerChannelId(6), Channel::TYPE_ALTITUDE, {QStringLiteral("gps altitude")}},
        {CmsLapTimerChannelId(7), Channel::TYPE_NONE, {QStringLiteral("gps seconds past midnight utc")}},
        {CmsLapTimerChannelId(8), Channel::TYPE_NONE, {QStringLiteral("gps fix quality")}},
        {CmsLapTimerChannelId(9), Channel::TYPE_NUMBER_OF_SATELLITES, {QStringLiteral("gps satellite count")}},
        {CmsLapTimerChannelId(10), Channel::TYPE_HORIZONTAL_DOP, {QStringLiteral("gps hdop")}},
        {CmsLapTimerChannelId(11), Channel::TYPE_GPS_SPEED, {QStringLiteral("gps vehicle speed")}},
        {CmsLapTimerChannelId(34), Channel::TYPE_GPS_DISTANCE, {QStringLiteral("gps distance")}},
        {CmsLapTimerChannelId(12), Channel::TYPE_NONE, {QStringLiteral("gps track made good")}},
        {CmsLapTimerChannelId(14), Channel::TYPE_NONE, {QStringLiteral("gps beacon timestamp")}},
        {CmsLapTimerChannelId(15), Channel::TYPE_NONE, {QStringLiteral("gps lap time")}},
        {CmsLapTimerChannelId(16), Channel::TYPE_NONE, {QStringLiteral("gps segment time")}},
        {CmsLapTimerChannelId(17), Channel::TYPE_NONE, {QStringLiteral("gps segment count")}},
        {CmsLapTimerChannelId(18), Channel::TYPE_NONE, {QStringLiteral("gps road power")}},
        {CmsLapTimerChannelId(19), Channel::TYPE_NONE, {QStringLiteral("gps turn radius")}},
        {CmsLapTimerChannelId(20), Channel::TYPE_GPS_LATERAL_ACCELERATION, {QStringLiteral("gps latg")}},
        {CmsLapTimerChannelId(21), Channel::TYPE_GPS_LONGITUDINAL_ACCELERATION, {QStringLiteral("gps longg")}},
        {CmsLapTimerChannelId(22), Channel::TYPE_NONE, {QStringLiteral("gps time since last here")}},
        {CmsLapTimerChannelId(15), Channel::TYPE_NONE, {QStringLiteral("lap time")}},
        {CmsLapTimerChannelId(23), Channel::TYPE_NONE, {QStringLiteral("lap time delta")}},
        {CmsLapTimerChannelId(24), Channel::TYPE_NONE, {QStringLiteral("best lap time")}},
        {CmsLapTimerChannelId(25), Channel::TYPE_NONE, {QStringLiteral("best lap time delta")}},
        {CmsLapTimerChannelId(26), Channel::TYPE_LATERAL_ACCELERATION, {QStringLiteral("internal latg")}},
        {CmsLapTimerChannelId(27), Channel::TYPE_LONGITUDINAL_ACCELERATION, {QStringLiteral("internal longg")}},
        {CmsLapTimerChannelId(28), Channel::TYPE_VERTICAL_ACCELERATION, {QStringLiteral("internal vertg")}},
        {CmsLapTimerChannelId(29), Channel::TYPE_RPM, {QStringLiteral("obd2 rpm")}},
        {CmsLapTimerChannelId(35), Channel::TYPE_THROTTLE_POSITION, {QStringLiteral("obd2 tps")}},
        {CmsLapTimerChannelId(36), Channel::TYPE_MASS_AIR_FLOW, {QStringLiteral("obd2 maf")}},
        {CmsLapTimerChannelId(37), Channel::TYPE_INTAKE_AIR_TEMPERATURE, {QStringLiteral("obd2 iat")}},
        {CmsLapTimerChannelId(38), Channel::TYPE_MANIFOLD_ABSOLUTE_PRESSURE, {QStringLiteral("obd2 map")}},
        {CmsLapTimerChannelId(30), Channel::TYPE_SPEED, {QStringLiteral("obd2 vehicle speed")}},
        {CmsLapTimerChannelId(31), Channel::TYPE_WATER_TEMPERATURE, {QStringLiteral("obd2 coolant temp")}},
        {CmsLapTimerChannelId(32), Channel::TYPE_OIL_TEMPERATURE, {QStringLiteral("obd2 oil temp")}},
        {CmsLapTimerChannelId(33), Channel::TYPE_NONE, {QStringLiteral("obd2 spark advance")}},
    };
    return rows;
}

namespace {

QString getName(CmsLapTimerChannelId const& id, bool shortName)
{
    switch (int(id)) {
    // Answered with a null string before any row is searched.
    case CMS_NONE:
    case CMS_NAMED_BY_CALLER:
    case CMS_ID_END:
        return QString();
    // The rows of the time and distance columns carry TYPE_NONE, so a name taken from the type
    // could not describe them. Time uses one text for both the long and the short name.
    case CMS_TIME:
        return QCoreApplication::translate("QObject", "Time");
    case CMS_DISTANCE:
        // Only the short text has a disambiguation. It is part of the key by which Qt finds a
        // translation, so changing either string loses the existing one.
        return shortName ? QCoreApplication::translate("QObject", "Dist", "distance")
                         : QCoreApplication::translate("QObject", "Distance");
    default:
        // Id 34 shares its column name with the distance column, but comes this way and is named
        // after TYPE_GPS_DISTANCE.
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

CmsLapTimerChannelId getIdFromName(QString const& name)
{
    // The rows hold lower-case names and are compared case-sensitively, so "GPS LatG" becomes "gps
    // latg" and gives id 20; a row added with a capital letter could never match. Blanks are kept,
    // so "time" with a trailing blank gives CMS_NONE, as does an empty name, which no row lists.
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), CMS_NONE);
}

Channel::Type getChannelType(CmsLapTimerChannelId const& id)
{
    // The first row with the id decides: for id 15 that is "gps lap time", so a type set only on
    // its "lap time" row would have no effect. An id without a row, such as 1, gives TYPE_NONE.
    return ChannelNameTable::typeOfId(channelRows(), id);
}

QString getDisplayName(CmsLapTimerChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(CmsLapTimerChannelId const& id)
{
    return getName(id, true);
}

} // namespace CmsLapTimerChannels
