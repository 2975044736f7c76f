#pragma once
// The columns of ApexPro data files: column headers map to ApexPro channel ids, an id to a
// channel type and display names; each column records the unit it is written in, and its values
// convert into the unit in which the system keeps the channel type. All lookups are read-only
// and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace ApexProChannels {

// 0 to 15; only the ids with a role of their own are named.
enum ApexProChannelId : qint32 {
    APEXPRO_NONE = 0,
    APEXPRO_TIME = 1,
    APEXPRO_NAMED_BY_CALLER = 14, // no row: the store names such a channel itself
    APEXPRO_ID_END = 15, // one past the last id; no row
};

struct ChannelRow
{
    ApexProChannelId id;
    Channel::Type type;
    Unit const* unit; // the unit the column is written in; a pointer into the shared unit table
    QStringList names;
};

// The id of a column header (lower-cased, not trimmed); 0 when no row holds it.
ApexProChannelId getIdFromName(QString const& header);
// A column's value converted from its written unit into its channel type's storage unit, when
// both are known and of one kind; otherwise unchanged.
double convertValue(double value, ApexProChannelId const& id);
// The channel type of an id; 0 for an id without a row.
Channel::Type getChannelType(ApexProChannelId const& id);
// Translated display names; the empty (not null) string for ids 0, 14 and 15.
QString getDisplayName(ApexProChannelId const& id);
QString getShortDisplayName(ApexProChannelId const& id);

// The rows in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();

} // namespace ApexProChannels
