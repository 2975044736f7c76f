#pragma once
// The MoTeC channel vocabulary: MoTeC channel names and hardware channel ids map to persistent
// MoTeC channel ids, an id to a channel type and display names, and a MoTeC unit text to a
// unit. The ids are stored with the channels and never change meaning; the hardware ids of older
// stores and packages convert into them. All lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace MotecChannels {

// -1 to 244; only the special ids are named, the others are used by number.
enum MotecChannelId : qint32 {
    MOTEC_NONE = -1, // no MoTeC channel: empty name, unknown hardware id
    MOTEC_UNKNOWN = 0, // a MoTeC channel the system does not recognise; named by the caller
};

using ChannelRow = ChannelNameRow<MotecChannelId>;

struct HardwareIdPair
{
    int hardwareId;
    int motecId;
};

// The id of a channel name (lower-cased, not trimmed, matched whole): -1 for an empty name, 0
// when no row holds it.
MotecChannelId getIdFromName(QString const& name);
// The channel type of an id; 0 for -1, 0 and every id without a row.
Channel::Type getChannelType(MotecChannelId const& id);
// Translated long and short display names; a null string where the id has no name.
QString getDisplayName(MotecChannelId const& id);
QString getShortDisplayName(MotecChannelId const& id);
// The unit of a MoTeC unit text (lower-cased, matched whole), or null.
Unit const* getUnitFromString(QString const& unit);
// The id of a MoTeC hardware channel id of older stores; -1 when there is none.
MotecChannelId getIdFromHardwareId(int const& hardwareId);

// The tables in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();
std::vector<UnitNameRow> const& unitRows();
std::vector<HardwareIdPair> const& hardwareIdPairs();

} // namespace MotecChannels
