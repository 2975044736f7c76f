#include "import/channels/GenericTextParserChannels.h"

#include <QCoreApplication>

namespace GenericTextParserChannels {

std::vector<ChannelRow> const& channelRows()
{
    // The last row repeats the distance column with a type; the first row wins, so the distance
    // column keeps no type and no names, as channels stored from it always had.
    static std::vector<ChannelRow> const rows = {
        {GenericTextParserChannelId(0), Channel::Type(0), {}},
        {GenericTextParserChannelId(2), Channel::Type(0), {QStringLiteral("time")}},
        {GenericTextParserChannelId(8), Channel::Type(0), {QStringLiteral("distance")}},
        {GenericTextParserChannelId(14), Channel::Type(24), {QStringLiteral("average db")}},
        {GenericTextParserChannelId(16), Channel::Type(24), {QStringLiteral("ehpe")}},
        {GenericTextParserChannelId(3), Channel::Type(3), {QStringLiteral("speed kph")}},
        {GenericTextParserChannelId(9), Channel::Type(14), {QStringLiteral("latitude")}},
        {GenericTextParserChannelId(10), Channel::Type(15), {QStringLiteral("longitude")}},
        {GenericTextParserChannelId(11), Channel::Type(16), {QStringLiteral("altitude")}},
        {GenericTextParserChannelId(12), Channel::Type(17), {QStringLiteral("course")}},
        {GenericTextParserChannelId(13), Channel::Type(24), {QStringLiteral("number of satellites")}},
        {GenericTextParserChannelId(4), Channel::Type(4), {QStringLiteral("rpm")}},
        {GenericTextParserChannelId(5), Channel::Type(30), {QStringLiteral("water")}},
        {GenericTextParserChannelId(6), Channel::Type(6), {QStringLiteral("acceleration latitude")}},
        {GenericTextParserChannelId(7), Channel::Type(5), {QStringLiteral("acceleration longitude")}},
        {GenericTextParserChannelId(8), Channel::Type(1), {QStringLiteral("distance")}},
    };
    return rows;
}

namespace {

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
