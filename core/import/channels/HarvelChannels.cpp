/*
 * Gives the display names for the Harvel channel ids and defines the table of their types. getName
 * looks for an own name first and otherwise uses the type in the id's row, so a channel can be
 * named apart from its type. Both public name functions only choose between the long and the short
 * form.
 */
#include "import/channels/HarvelChannels.h"

#include <QCoreApplication>

#include <iterator>

namespace HarvelChannels {
namespace {

constexpr HarvelChannelId H(int id)
{
    return static_cast<HarvelChannelId>(id);
}

// Filled by the braced pair of text and comment that QT_TRANSLATE_NOOP3 expands to, so the order
// of the members matters.
struct TranslatableText
{
    char const* source;
    char const* disambiguation;
};

struct OwnName
{
    HarvelChannelId id;
    char const* longName;
    TranslatableText shortName;
};

// Ids that have names of their own instead of their type's (translated in the QObject context).
constexpr OwnName OWN_NAMES[] = {
    // --- own names ---
    {H(4), QT_TRANSLATE_NOOP("QObject", "Temperature 1"), QT_TRANSLATE_NOOP3("QObject", "Temp 1", "temperature")},
    {H(5), QT_TRANSLATE_NOOP("QObject", "Temperature 2"), QT_TRANSLATE_NOOP3("QObject", "Temp 2", "temperature")},
    {H(6), QT_TRANSLATE_NOOP("QObject", "Temperature 3"), QT_TRANSLATE_NOOP3("QObject", "Temp 3", "temperature")},
    {H(7), QT_TRANSLATE_NOOP("QObject", "Temperature 4"), QT_TRANSLATE_NOOP3("QObject", "Temp 4", "temperature")},
    {H(8), QT_TRANSLATE_NOOP("QObject", "Temperature 5"), QT_TRANSLATE_NOOP3("QObject", "Temp 5", "temperature")},
    {H(9), QT_TRANSLATE_NOOP("QObject", "Temperature 6"), QT_TRANSLATE_NOOP3("QObject", "Temp 6", "temperature")},
    {H(10), QT_TRANSLATE_NOOP("QObject", "Temperature 7"), QT_TRANSLATE_NOOP3("QObject", "Temp 7", "temperature")},
    {H(11), QT_TRANSLATE_NOOP("QObject", "Temperature Environment"),
        QT_TRANSLATE_NOOP3("QObject", "Temp Env", "temperature environment")},
    {H(12), QT_TRANSLATE_NOOP("QObject", "Temperature Input"),
        QT_TRANSLATE_NOOP3("QObject", "Temp In", "temperature input")},
    {H(13), QT_TRANSLATE_NOOP("QObject", "Battery"), QT_TRANSLATE_NOOP3("QObject", "Batt", "battery")},
    // --- end of own names ---
};

// Translates at the time of the call, so the names follow the translator installed then. Without a
// matching entry for context, text and disambiguation the source text comes back.
QString translated(char const* source, char const* disambiguation)
{
    return QCoreApplication::translate("QObject", source, disambiguation && *disambiguation ? disambiguation : nullptr);
}

// Id 10 finds "Temperature 7" among the own names, and id 13 "Battery" instead of the name of its
// voltage type; id 14 has no entry and gets the name of the brake type.
QString getName(HarvelChannelId id, bool shortName)
{
    for (auto const& own : OWN_NAMES) {
        if (own.id == id)
            return shortName ? translated(own.shortName.source, own.shortName.disambiguation)
                             : translated(own.longName, nullptr);
    }
    // The enum can hold any qint32, so both ends are checked before CHANNELS is indexed; 20 and -1
    // give a null string.
    if (id < 0 || id >= int(CHANNELS.size()))
        return QString();
    return Channel::getDisplayNameByType(CHANNELS[id].type, shortName);
}

} // namespace

// Row i holds id i; the store reads the rows by index.
std::array<HarvelChannelInfo, 20> const CHANNELS = {{
    // --- rows ---
    {H(0), Channel::TYPE_NONE}, {H(1), Channel::TYPE_DISTANCE}, {H(2), Channel::TYPE_RPM}, {H(3), Channel::TYPE_SPEED},
    {H(4), Channel::TYPE_TEMPERATURE}, {H(5), Channel::TYPE_TEMPERATURE}, {H(6), Channel::TYPE_TEMPERATURE},
    {H(7), Channel::TYPE_TEMPERATURE}, {H(8), Channel::TYPE_TEMPERATURE}, {H(9), Channel::TYPE_TEMPERATURE},
    {H(10), Channel::TYPE_TEMPERATURE}, {H(11), Channel::TYPE_TEMPERATURE}, {H(12), Channel::TYPE_TEMPERATURE},
    {H(13), Channel::TYPE_BATTERY_VOLTAGE}, {H(14), Channel::TYPE_BRAKE}, {H(15), Channel::TYPE_PRESSURE},
    {H(16), Channel::TYPE_STEERING_ANGLE}, {H(17), Channel::TYPE_THROTTLE_POSITION},
    {H(18), Channel::TYPE_LATERAL_ACCELERATION}, {H(19), Channel::TYPE_LONGITUDINAL_ACCELERATION},
    // --- end of rows ---
}};

QString getDisplayName(HarvelChannelId id)
{
    return getName(id, false);
}

QString getShortDisplayName(HarvelChannelId id)
{
    return getName(id, true);
}

} // namespace HarvelChannels
