#pragma once
// The columns of the Assetto Corsa telemetry CSV files that the simulator plug-in writes: column
// names map to Assetto Corsa channel ids, an id to a channel type and display names, and a unit
// alias to a unit. Column names are matched exactly as written, capitals included. All lookups
// are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace AssettoCorsaChannels {

// -1 to 26; only the ids with a role of their own are named.
enum AssettoCorsaChannelId : qint32 {
    AC_IGNORED = -1, // a column that is skipped; also the answer for an empty name
    AC_UNKNOWN = 0, // not a catalogued column
    AC_LONGITUDE = 21,
    AC_LATITUDE = 22,
    AC_DISTANCE = 23, // the distance column
    AC_TIME = 26, // the time column
};

using ChannelRow = ChannelNameRow<AssettoCorsaChannelId>;

// The id of a column name (exact, not trimmed): -1 for an empty name, 0 when no row holds it.
AssettoCorsaChannelId getIdFromName(QString const& name);
// The channel type of an id: 0 for -1 and 0, 255 (Other) for an id without a row.
Channel::Type getChannelType(AssettoCorsaChannelId const& id);
// Display names after the channel type; the empty (not null) string for type 0.
QString getDisplayName(AssettoCorsaChannelId const& id);
QString getShortDisplayName(AssettoCorsaChannelId const& id);
// The unit of a unit alias (lower-cased, not trimmed), or null.
Unit const* getUnitFromString(QString const& text);
// Whether a column holds the car's longitude (id 21) or latitude (id 22) coordinate.
bool matchesLongitudeChannel(QString const& name);
bool matchesLatitudeChannel(QString const& name);

// The tables in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();
std::vector<UnitNameRow> const& unitRows();

} // namespace AssettoCorsaChannels
