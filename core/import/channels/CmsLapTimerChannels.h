#pragma once
// The columns of CMS lap-timer files: column names map to CMS channel ids, and an id to a channel
// type and display names. The ids are stored with the channels and never change meaning. All
// lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace CmsLapTimerChannels {

// 0 to 38; only the ids with a role of their own are named.
enum CmsLapTimerChannelId : qint32 {
    CMS_NONE = 0, // no channel: no row lists the name
    CMS_NAMED_BY_CALLER = 1, // no row: the store names such a channel itself
    CMS_TIME = 2, // the time column
    CMS_DISTANCE = 13, // the distance column; no type, names of its own
    CMS_ID_END = 39, // one past the last id; no row
};

using ChannelRow = ChannelNameRow<CmsLapTimerChannelId>;

// The id of a column name (lower-cased, not trimmed, matched whole); 0 when no row lists it.
CmsLapTimerChannelId getIdFromName(QString const& name);
// The channel type of the first row with the id; 0 for an id without a row.
Channel::Type getChannelType(CmsLapTimerChannelId const& id);
// Translated display names; a null string where there is none.
QString getDisplayName(CmsLapTimerChannelId const& id);
QString getShortDisplayName(CmsLapTimerChannelId const& id);

// The rows in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();

} // namespace CmsLapTimerChannels
