#include "import/channels/ApexProChannels.h"

#include <QCoreApplication>

namespace ApexProChannels {

std::vector<ChannelRow> const& channelRows()
{
    // Id 10 precedes id 9. "gz (deg/s)" is a rotation rate but has long been stored with the
    // accelerometer's type; stored channels rely on it.
    static std::vector<ChannelRow> const rows = {
        {ApexProChannelId(0), Channel::Type(0), Unit::getSpecificUnit(Unit::Specific(0)), {}},
        {ApexProChannelId(1), Channel::Type(0), Unit::getSpecificUnit(Unit::Specific(32)),
            {QStringLiteral("time (s)")}},
        {ApexProChannelId(2), Channel::Type(1), Unit::getSpecificUnit(Unit::Specific(9)),
            {QStringLiteral("distance (m)")}},
        {ApexProChannelId(3), Channel::Type(0), Unit::getSpecificUnit(Unit::Specific(41)), {QStringLiteral("lap #")}},
        {ApexProChannelId(4), Channel::Type(148), Unit::getSpecificUnit(Unit::Specific(25)),
            {QStringLiteral("apex score"), QStringLiteral("apex (%)")}},
        {ApexProChannelId(5), Channel::Type(5), Unit::getSpecificUnit(Unit::Specific(40)), {QStringLiteral("ax (g)")}},
        {ApexProChannelId(6), Channel::Type(6), Unit::getSpecificUnit(Unit::Specific(40)), {QStringLiteral("ay (g)")}},
        {ApexProChannelId(7), Channel::Type(44), Unit::getSpecificUnit(Unit::Specific(0)),
            {QStringLiteral("gz (deg/s)")}},
        {ApexProChannelId(8), Channel::Type(0), Unit::getSpecificUnit(Unit::Specific(0)), {QStringLiteral("fixtype")}},
        {ApexProChannelId(10), Channel::Type(15), Unit::getSpecificUnit(Unit::Specific(21)),
            {QStringLiteral("lon (deg)")}},
        {ApexProChannelId(9), Channel::Type(14), Unit::getSpecificUnit(Unit::Specific(21)),
            {QStringLiteral("lat (deg)")}},
        {ApexProChannelId(11), Channel::Type(16), Unit::getSpecificUnit(Unit::Specific(9)),
            {QStringLiteral("height (m)")}},
        {ApexProChannelId(12), Channel::Type(3), Unit::getSpecificUnit(Unit::Specific(18)),
            {QStringLiteral("speed (m/s)")}},
        {ApexProChannelId(13), Channel::Type(17), Unit::getSpecificUnit(Unit::Specific(21)),
            {QStringLiteral("heading (deg)")}},
    };
    return rows;
}

namespace {

QString getName(ApexProChannelId const& id, bool shortName)
{
    switch (int(id)) {
    case APEXPRO_NONE:
    case APEXPRO_NAMED_BY_CALLER:
    case APEXPRO_ID_END:
        return QStringLiteral("");
    case APEXPRO_TIME:
        return QCoreApplication::translate("QObject", "Time");
    default:
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

ApexProChannelId getIdFromName(QString const& header)
{
    return ChannelNameTable::idFromName(channelRows(), header.toLower(), APEXPRO_NONE);
}

double convertValue(double value, ApexProChannelId const& id)
{
    ChannelRow const* row = ChannelNameTable::findById(channelRows(), id);
    if (!row || row->type == Channel::Type(0))
        return value;
    if (!row->unit || row->unit->specific == Unit::UNKNOWN || row->unit->specific == Unit::UNITLESS)
        return value;
    Unit const* storage = Channel::getUnitByType(row->type);
    if (!storage || storage->unitType != row->unit->unitType)
        return value;
    return row->unit->convertTo(storage, value);
}

Channel::Type getChannelType(ApexProChannelId const& id)
{
    return ChannelNameTable::typeOfId(channelRows(), id);
}

QString getDisplayName(ApexProChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(ApexProChannelId const& id)
{
    return getName(id, true);
}

} // namespace ApexProChannels
