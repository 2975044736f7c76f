#include "import/channels/RaceTechnologyChannels.h"

#include <QCoreApplication>

namespace RaceTechnologyChannels {

std::vector<ChannelRow> const& channelRows()
{
    static std::vector<ChannelRow> const rows = {
        {RaceTechnologyChannelId(0), Channel::Type(0), {}},
        {RaceTechnologyChannelId(2), Channel::Type(0), {QStringLiteral("time")}},
        {RaceTechnologyChannelId(3), Channel::Type(0), {QStringLiteral("distance")}},
        {RaceTechnologyChannelId(27), Channel::Type(14), {QStringLiteral("gps lat")}},
        {RaceTechnologyChannelId(28), Channel::Type(15), {QStringLiteral("gps long")}},
        {RaceTechnologyChannelId(4), Channel::Type(6), {QStringLiteral("lat accel")}},
        {RaceTechnologyChannelId(5), Channel::Type(5), {QStringLiteral("long accel")}},
        {RaceTechnologyChannelId(6), Channel::Type(88), {QStringLiteral("vert accel")}},
        {RaceTechnologyChannelId(7), Channel::Type(4), {QStringLiteral("rpm")}},
        {RaceTechnologyChannelId(8), Channel::Type(3), {QStringLiteral("speed")}},
        {RaceTechnologyChannelId(10), Channel::Type(10), {QStringLiteral("gear")}},
        {RaceTechnologyChannelId(17), Channel::Type(86), {QStringLiteral("yaw rate")}},
        {RaceTechnologyChannelId(19), Channel::Type(16), {QStringLiteral("gps altitude")}},
        {RaceTechnologyChannelId(20), Channel::Type(17), {QStringLiteral("gps heading")}},
        {RaceTechnologyChannelId(29), Channel::Type(30), {QStringLiteral("water temp")}},
        {RaceTechnologyChannelId(30), Channel::Type(12), {QStringLiteral("throttle position")}},
        {RaceTechnologyChannelId(31), Channel::Type(75), {QStringLiteral("oil pressure")}},
    };
    return rows;
}

namespace {

QString getName(RaceTechnologyChannelId const& id, bool shortName)
{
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
