/*
 * Maps ApexPro column headers to ids, types and display names through one constant table, whose
 * rows also hold the unit each column is written in. An importer can take the id of a header once
 * and then pass it with each value to convertValue, which uses the row's unit and type to reach
 * the storage unit.
 */
#include "import/channels/ApexProChannels.h"

#include <QCoreApplication>

namespace ApexProChannels {

std::vector<ChannelRow> const& channelRows()
{
    // Id 10 precedes id 9. "gz (deg/s)" is a rotation rate but has long been stored with the
    // accelerometer's type; stored channels rely on it.
    static std::vector<ChannelRow> const rows = {
        {ApexProChannelId(0), Channel::TYPE_NONE, Unit::getSpecificUnit(Unit::Specific(0)), {}},
        {ApexProChannelId(1), Channel::TYPE_NONE, Unit::getSpecificUnit(Unit::Specific(32)),
            {QStringLiteral("time (s)")}},
        {ApexProChannelId(2), Channel::TYPE_DISTANCE, Unit::getSpecificUnit(Unit::Specific(9)),
            {QStringLiteral("distance (m)")}},
        {ApexProChannelId(3), Channel::TYPE_NONE, Unit::getSpecificUnit(Unit::Specific(41)), {QStringLiteral("lap #")}},
        {ApexProChannelId(4), Channel::TYPE_APEX_SCORE, Unit::getSpecificUnit(Unit::Specific(25)),
            {QStringLiteral("apex score"), QStringLiteral("apex (%)")}},
        {ApexProChannelId(5), Channel::TYPE_LONGITUDINAL_ACCELERATION, Unit::getSpecificUnit(Unit::Specific(40)),
            {QStringLiteral("ax (g)")}},
        {ApexProChannelId(6), Channel::TYPE_LATERAL_ACCELERATION, Unit::getSpecificUnit(Unit::Specific(40)),
            {QStringLiteral("ay (g)")}},
        {ApexProChannelId(7), Channel::TYPE_ACCELEROMETER_Z_AXIS, Unit::getSpecificUnit(Unit::Specific(0)),
            {QStringLiteral("gz (deg/s)")}},
        {ApexProChannelId(8), Channel::TYPE_NONE, Unit::getSpecificUnit(Unit::Specific(0)),
            {QStringLiteral("fixtype")}},
        {ApexProChannelId(10), Channel::TYPE_LONGITUDE, Unit::getSpecificUnit(Unit::Specific(21)),
            {QStringLiteral("lon (deg)")}},
        {ApexProChannelId(9), Channel::TYPE_LATITUDE, Unit::getSpecificUnit(Unit::Specific(21)),
            {QStringLiteral("lat (deg)")}},
        {ApexProChannelId(11), Channel::TYPE_ALTITUDE, Unit::getSpecificUnit(Unit::Specific(9)),
            {QStringLiteral("height (m)")}},
        {ApexProChannelId(12), Channel::TYPE_GPS_SPEED, Unit::getSpecificUnit(Unit::Specific(18)),
            {QStringLiteral("speed (m/s)")}},
        {ApexProChannelId(13), Channel::TYPE_HEADING, Unit::getSpecificUnit(Unit::Specific(21)),
            {QStringLiteral("heading (deg)")}},
    };
    return rows;
}

namespace {

// Names come from the type except for the time column, which has TYPE_NONE and gets the same text
// in both lengths. The nameless ids return an empty string that is not null, so test it with
// isEmpty().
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

// The unit is part of the header, so "Speed (m/s)" gives 12 but a bare "speed" gives APEXPRO_NONE.
ApexProChannelId getIdFromName(QString const& header)
{
    return ChannelNameTable::idFromName(channelRows(), header.toLower(), APEXPRO_NONE);
}

// Falls back to the unchanged value whenever a step lacks information. "time (s)" has a unit but
// no type, so its values stay in seconds; "speed (m/s)" has both and goes on to the conversion.
double convertValue(double value, ApexProChannelId const& id)
{
    ChannelRow const* row = ChannelNameTable::findById(channelRows(), id);
    if (!row || row->type == Channel::TYPE_NONE)
        return value;
    if (!row->unit || row->unit->specific == Unit::UNKNOWN || row->unit->specific == Unit::UNITLESS)
        return value;
    // The storage unit depends on the channel type alone. Units of different kinds cannot be
    // converted into each other, so a mismatch leaves the value as written.
    Unit const* storage = Channel::getUnitByType(row->type);
    if (!storage || storage->unitType != row->unit->unitType)
        return value;
    // Converts from the column's unit to the storage unit; swapping the two would invert the
    // conversion.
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
