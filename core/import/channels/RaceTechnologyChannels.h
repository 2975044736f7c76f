#pragma once
// The columns of Race Technology logger files: column names map to Race Technology channel ids,
// and an id to a channel type and display names. The ids are stored with the channels and never
// change meaning. All lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace RaceTechnologyChannels {

// 0 to 34; only the ids with a role of their own are named.
enum RaceTechnologyChannelId : qint32 {
    RACETECH_NONE = 0, // no channel: no row lists the name
    RACETECH_NAMED_BY_CALLER = 1, // no row: the store names such a channel itself
    RACETECH_TIME = 2, // the time column
    RACETECH_DISTANCE = 3, // the distance column; no type and no names
    RACETECH_ID_END = 35, // one past the last id; no row
};

using ChannelRow = ChannelNameRow<RaceTechnologyChannelId>;

// The id of a column name (lower-cased, not trimmed, matched whole); 0 when no row lists it.
RaceTechnologyChannelId getIdFromName(QString const& name);
// The channel type of the first row with the id; 0 for an id without a row.
Channel::Type getChannelType(RaceTechnologyChannelId const& id);
// Translated display names; a null string where there is none.
QString getDisplayName(RaceTechnologyChannelId const& id);
QString getShortDisplayName(RaceTechnologyChannelId const& id);

// The rows in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();

} // namespace RaceTechnologyChannels
