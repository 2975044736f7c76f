#include "import/channels/CmsLapTimerChannels.h"

#include <QCoreApplication>

namespace CmsLapTimerChannels {

std::vector<ChannelRow> const& channelRows()
{
    // Id 15 has two rows, one per name of its column. "gps distance" is listed for the distance
    // column (id 13) and again for id 34; the first row wins, so only a stored id reaches 34.
    // The segment count (id 17) is matched as headed, without a trailing blank.
    static std::vector<ChannelRow> const rows = {
        {CmsLapTimerChannelId(0), Channel::Type(0), {}},
        {CmsLapTimerChannelId(2), Channel::Type(0), {QStringLiteral("time")}},
        {CmsLapTimerChannelId(13), Channel::Type(0), {QStringLiteral("gps distance")}},
        {CmsLapTimerChannelId(3), Channel::Type(0),
            {QStringLiteral("recording trigger"), QStringLiteral("flight recording trigger")}},
        {CmsLapTimerChannelId(4), Channel::Type(14), {QStringLiteral("gps latitude")}},
        {CmsLapTimerChannelId(5), Channel::Type(15), {QStringLiteral("gps longitude")}},
        {CmsLapTimerChannelId(6), Channel::Type(16), {QStringLiteral("gps altitude")}},
        {CmsLapTimerChannelId(7), Channel::Type(0), {QStringLiteral("gps seconds past midnight utc")}},
        {CmsLapTimerChannelId(8), Channel::Type(0), {QStringLiteral("gps fix quality")}},
        {CmsLapTimerChannelId(9), Channel::Type(24), {QStringLiteral("gps satellite count")}},
        {CmsLapTimerChannelId(10), Channel::Type(19), {QStringLiteral("gps hdop")}},
        {CmsLapTimerChannelId(11), Channel::Type(3), {QStringLiteral("gps vehicle speed")}},
        {CmsLapTimerChannelId(34), Channel::Type(21), {QStringLiteral("gps distance")}},
        {CmsLapTimerChannelId(12), Channel::Type(0), {QStringLiteral("gps track made good")}},
        {CmsLapTimerChannelId(14), Channel::Type(0), {QStringLiteral("gps beacon timestamp")}},
        {CmsLapTimerChannelId(15), Channel::Type(0), {QStringLiteral("gps lap time")}},
        {CmsLapTimerChannelId(16), Channel::Type(0), {QStringLiteral("gps segment time")}},
        {CmsLapTimerChannelId(17), Channel::Type(0), {QStringLiteral("gps segment count")}},
        {CmsLapTimerChannelId(18), Channel::Type(0), {QStringLiteral("gps road power")}},
        {CmsLapTimerChannelId(19), Channel::Type(0), {QStringLiteral("gps turn radius")}},
        {CmsLapTimerChannelId(20), Channel::Type(146), {QStringLiteral("gps latg")}},
        {CmsLapTimerChannelId(21), Channel::Type(145), {QStringLiteral("gps longg")}},
        {CmsLapTimerChannelId(22), Channel::Type(0), {QStringLiteral("gps time since last here")}},
        {CmsLapTimerChannelId(15), Channel::Type(0), {QStringLiteral("lap time")}},
        {CmsLapTimerChannelId(23), Channel::Type(0), {QStringLiteral("lap time delta")}},
        {CmsLapTimerChannelId(24), Channel::Type(0), {QStringLiteral("best lap time")}},
        {CmsLapTimerChannelId(25), Channel::Type(0), {QStringLiteral("best lap time delta")}},
        {CmsLapTimerChannelId(26), Channel::Type(6), {QStringLiteral("internal latg")}},
        {CmsLapTimerChannelId(27), Channel::Type(5), {QStringLiteral("internal longg")}},
        {CmsLapTimerChannelId(28), Channel::Type(88), {QStringLiteral("internal vertg")}},
        {CmsLapTimerChannelId(29), Channel::Type(4), {QStringLiteral("obd2 rpm")}},
        {CmsLapTimerChannelId(35), Channel::Type(12), {QStringLiteral("obd2 tps")}},
        {CmsLapTimerChannelId(36), Channel::Type(225), {QStringLiteral("obd2 maf")}},
        {CmsLapTimerChannelId(37), Channel::Type(226), {QStringLiteral("obd2 iat")}},
        {CmsLapTimerChannelId(38), Channel::Type(63), {QStringLiteral("obd2 map")}},
        {CmsLapTimerChannelId(30), Channel::Type(2), {QStringLiteral("obd2 vehicle speed")}},
        {CmsLapTimerChannelId(31), Channel::Type(30), {QStringLiteral("obd2 coolant temp")}},
        {CmsLapTimerChannelId(32), Channel::Type(74), {QStringLiteral("obd2 oil temp")}},
        {CmsLapTimerChannelId(33), Channel::Type(0), {QStringLiteral("obd2 spark advance")}},
    };
    return rows;
}

namespace {

QString getName(CmsLapTimerChannelId const& id, bool shortName)
{
    switch (int(id)) {
    case CMS_NONE:
    case CMS_NAMED_BY_CALLER:
    case CMS_ID_END:
        return QString();
    case CMS_TIME:
        return QCoreApplication::translate("QObject", "Time");
    case CMS_DISTANCE:
        return shortName ? QCoreApplication::translate("QObject", "Dist", "distance")
                         : QCoreApplication::translate("QObject", "Distance");
    default:
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

CmsLapTimerChannelId getIdFromName(QString const& name)
{
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), CMS_NONE);
}

Channel::Type getChannelType(CmsLapTimerChannelId const& id)
{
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
