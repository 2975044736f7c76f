#pragma once
// The iRacing telemetry variables the system recognises: variable names map to iRacing channel
// ids, an id to a channel type and display names, and an iRacing unit text to a unit. All
// lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace IRacingChannels {

// 0 to 126 (4, 15 and 112 unassigned); only the ids with a role of their own are named.
enum IRacingChannelId : qint32 {
    IRACING_UNKNOWN = 0, // no row accepts the name: offered to the user as unmapped data
    IRACING_NOT_IMPORTED = 1, // recognised and deliberately not imported
    IRACING_SESSION_TIME = 2, // the time base of a telemetry file
    IRACING_LAST_ID = 126, // the store treats larger ids as invalid
};

using ChannelRow = ChannelNameRow<IRacingChannelId>;

// The id of a variable name (lower-cased, not trimmed, matched whole); 0 when no row holds it.
IRacingChannelId getIdFromName(QString const& name);
// The channel type of an id; 0 for an id without a row.
Channel::Type getChannelType(IRacingChannelId const& id);
// Display names after the channel type; a null string for 0, ids without a row and ids 1 and 2.
QString getDisplayName(IRacingChannelId const& id);
QString getShortDisplayName(IRacingChannelId const& id);
// The unit of an iRacing unit text: the table's unit texts ignoring case, then a unit whose
// short name equals the text exactly; null when neither matches.
Unit const* getUnitFromString(QString const& unit);

// The tables in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();
std::vector<UnitNameRow> const& unitRows();

} // namespace IRacingChannels
