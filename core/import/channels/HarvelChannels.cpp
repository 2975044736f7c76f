#include "import/channels/HarvelChannels.h"

#include <QCoreApplication>

#include <iterator>

namespace HarvelChannels {
namespace {

constexpr Channel::Type T(int type)
{
    return static_cast<Channel::Type>(type);
}

constexpr HarvelChannelId H(int id)
{
    return static_cast<HarvelChannelId>(id);
}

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

QString translated(char const* source, char const* disambiguation)
{
    return QCoreApplication::translate("QObject", source, disambiguation && *disambiguation ? disambiguation : nullptr);
}

QString getName(HarvelChannelId id, bool shortName)
{
    for (auto const& own : OWN_NAMES) {
        if (own.id == id)
            return shortName ? translated(own.shortName.source, own.shortName.disambiguation)
                             : translated(own.longName, nullptr);
    }
    if (id < 0 || id >= int(CHANNELS.size()))
        return QString();
    return Channel::getDisplayNameByType(CHANNELS[id].type, shortName);
}

} // namespace

// Row i holds id i; the store reads the rows by index.
std::array<HarvelChannelInfo, 20> const CHANNELS = {{
    // --- rows ---
    {H(0), T(0)}, {H(1), T(1)}, {H(2), T(4)}, {H(3), T(2)}, {H(4), T(7)}, {H(5), T(7)}, {H(6), T(7)}, {H(7), T(7)},
    {H(8), T(7)}, {H(9), T(7)}, {H(10), T(7)}, {H(11), T(7)}, {H(12), T(7)}, {H(13), T(9)}, {H(14), T(25)},
    {H(15), T(8)}, {H(16), T(11)}, {H(17), T(12)}, {H(18), T(6)}, {H(19), T(5)},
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
