#include "import/channels/TraqmateChannels.h"

#include <QCoreApplication>

namespace TraqmateChannels {

std::vector<ChannelRow> const& channelRows()
{
    // Altitude is written in feet and speed in miles per hour; the divisors turn them into metres
    // and kilometres per hour. Ids 17 to 21 have no header but keep their types and names.
    static std::vector<ChannelRow> const rows = {
        {TraqmateChannelId(0), Channel::Type(0), 1.0, {}},
        {TraqmateChannelId(2), Channel::Type(0), 1.0, {QStringLiteral("elapsed time")}},
        {TraqmateChannelId(3), Channel::Type(4), 1.0, {QStringLiteral("rpms")}},
        {TraqmateChannelId(4), Channel::Type(17), 1.0, {QStringLiteral("heading(deg)")}},
        {TraqmateChannelId(5), Channel::Type(14), 1.0, {QStringLiteral("lat (degrees)")}},
        {TraqmateChannelId(6), Channel::Type(15), 1.0, {QStringLiteral("lon (degrees)")}},
        {TraqmateChannelId(7), Channel::Type(16), 3.281, {QStringLiteral("altitude (feet)")}},
        {TraqmateChannelId(8), Channel::Type(7), 1.0, {QStringLiteral("temperature (degrees f)")}},
        {TraqmateChannelId(9), Channel::Type(3), 0.621, {QStringLiteral("velocity (mph)")}},
        {TraqmateChannelId(10), Channel::Type(42), 1.0, {QStringLiteral("xgs")}},
        {TraqmateChannelId(11), Channel::Type(43), 1.0, {QStringLiteral("ygs")}},
        {TraqmateChannelId(12), Channel::Type(10), 1.0, {QStringLiteral("gear")}},
        {TraqmateChannelId(13), Channel::Type(90), 100.0, {QStringLiteral("brake bias")}},
        {TraqmateChannelId(14), Channel::Type(37), 1.0, {QStringLiteral("brake press")}},
        {TraqmateChannelId(15), Channel::Type(12), 100.0, {QStringLiteral("throttle")}},
        {TraqmateChannelId(16), Channel::Type(11), 1.0, {QStringLiteral("steering")}},
        {TraqmateChannelId(17), Channel::Type(6), 1.0, {}},
        {TraqmateChannelId(18), Channel::Type(5), 1.0, {}},
        {TraqmateChannelId(19), Channel::Type(21), 1.0, {}},
        {TraqmateChannelId(20), Channel::Type(80), 1.0, {}},
        {TraqmateChannelId(21), Channel::Type(9), 1.0, {}},
    };
    return rows;
}

namespace {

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

TraqmateChannelId getIdFromName(QString const& header)
{
    return ChannelNameTable::idFromName(channelRows(), header.toLower(), TRAQMATE_NONE);
}

double convertValue(double value, TraqmateChannelId const& id)
{
    if (id == TRAQMATE_TEMPERATURE_F)
        return Unit::getSpecificUnit(Unit::FAHRENHEIT)->convertTo(Unit::getSpecificUnit(Unit::CELSIUS), value);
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
