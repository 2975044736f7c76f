#pragma once
// The columns of Traqmate data files: column headers map to Traqmate channel ids, an id to a
// channel type and display names, and a column's values convert into the unit in which the
// system keeps the channel type. All lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace TraqmateChannels {

// 0 to 22; only the ids with a role of their own are named.
enum TraqmateChannelId : qint32 {
    TRAQMATE_NONE = 0,
    TRAQMATE_NAMED_BY_CALLER = 1, // no row: the store names such a channel itself
    TRAQMATE_TIME = 2,
    TRAQMATE_TEMPERATURE_F = 8, // written in degrees Fahrenheit
    TRAQMATE_ID_END = 22, // one past the last id; no row
};

struct ChannelRow
{
    TraqmateChannelId id;
    Channel::Type type;
    double divisor; // convertValue divides the column's values by it
    QStringList names;
};

// The id of a column header (lower-cased, not trimmed); 0 when no row holds it.
TraqmateChannelId getIdFromName(QString const& header);
// A column's value in the unit in which the system keeps its channel type.
double convertValue(double value, TraqmateChannelId const& id);
// The channel type of an id; 0 for an id without a row.
Channel::Type getChannelType(TraqmateChannelId const& id);
// Translated display names; the empty (not null) string for ids 0, 1 and 22.
QString getDisplayName(TraqmateChannelId const& id);
QString getShortDisplayName(TraqmateChannelId const& id);

// The rows in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();

} // namespace TraqmateChannels
