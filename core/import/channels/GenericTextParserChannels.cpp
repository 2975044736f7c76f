/*
 * Turns the column headings of a text file into channel ids, and ids into a type and display
 * names, from one table searched in order. getIdFromName lower-cases the heading and scans the
 * rows. getChannelType takes the first row with the id, and the name functions build on that type
 * except for the ids that getName handles itself.
 */
#include "import/channels/GenericTextParserChannels.h"

#include <QCoreApplication>

namespace GenericTextParserChannels {

std::vector<ChannelRow> const& channelRows()
{
    // The last row repeats the distance column with a type; the first row wins, so the distance
    // column keeps no type and no names, as channels stored from it always had.
    static std::vector<ChannelRow> const rows = {
        {GenericTextParserChannelId(0), Channel::TYPE_NONE, {}},
        {GenericTextParserChannelId(2), Channel::TYPE_NONE, {QStringLiteral("time")}},
        {GenericTextParserChannelId(8), Channel::TYPE_NONE, {QStringLiteral("distance")}},
        {GenericTextParserChannelId(14), Channel::TYPE_NUMBER_OF_SATELLITES, {QStringLiteral("average db")}},
        {GenericTextParserChannelId(16), Channel::TYPE_NUMBER_OF_SATELLITES, {QStringLiteral("ehpe")}},
        {GenericTextParserChannelId(3), Channel::TYPE_GPS_SPEED, {QStringLiteral("speed kph")}},
        {GenericTextParserChannelId(9), Channel::TYPE_LATITUDE, {QStringLiteral("latitude")}},
        {GenericTextParserChannelId(10), Channel::TYPE_LONGITUDE, {QStringLiteral("longitude")}},
        {GenericTextParserChannelId(11), Channel::TYPE_ALTITUDE, {QStringLiteral("altitude")}},
        {GenericTextParserChannelId(12), Channel::TYPE_HEADING, {QStringLiteral("course")}},
        {GenericTextParserChannelId(13), Channel::TYPE_NUMBER_OF_SATELLITES, {QStringLiteral("number of satellites")}},
        {GenericTextParserChannelId(4), Channel::TYPE_RPM, {QStringLiteral("rpm")}},
        {GenericTextParserChannelId(5), Channel::TYPE_WATER_TEMPERATURE, {QStringLiteral("water")}},
        {GenericTextParserChannelId(6), Channel::TYPE_LATERAL_ACCELERATION, {QStringLiteral("acceleration latitude")}},
        {GenericTextParserChannelId(7), Channel::TYPE_LONGITUDINAL_ACCELERATION,
            {QStringLiteral("acceleration longitude")}},
        {GenericTextParserChannelId(8), Channel::TYPE_DISTANCE, {QStringLiteral("distance")}},
    };
    return rows;
}

namespace {

// The distance id 8 takes the default branch: its first row has no type, so the name asked for is
// that of TYPE_NONE. An id such as 4 gets the name of TYPE_RPM. The time id has no type either and
// is named here, with the same text for long and short.
QString getName(GenericTextParserChannelId const& id, bool shortName)
{
    switch (int(id)) {
    case GENERICTEXT_NONE:
    case GENERICTEXT_NAMED_BY_CALLER:
    case GENERICTEXT_ID_END:
        return QString();
    case GENERICTEXT_TIME:
        return QCoreApplication::translate("QObject", "Time");
    default:
        return Channel::getDisplayNameByType(getChannelType(id), shortName);
    }
}

} // namespace

GenericTextParserChannelId getIdFromName(QString const& name)
{
    // The names in the rows must be lower case, because only the heading is folded: "RPM" becomes
    // "rpm" and gives 4.
    return ChannelNameTable::idFromName(channelRows(), name.toLower(), GENERICTEXT_NONE);
}

Channel::Type getChannelType(GenericTextParserChannelId const& id)
{
    return ChannelNameTable::typeOfId(channelRows(), id);
}

QString getDisplayName(GenericTextParserChannelId const& id)
{
    return getName(id, false);
}

QString getShortDisplayName(GenericTextParserChannelId const& id)
{
    return getName(id, true);
}

} // namespace GenericTextParserChannels
