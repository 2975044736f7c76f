#pragma once
// The AiM channel vocabulary: channel names of AiM logger files and AiM CSV headers map to
// persistent AiM channel ids, and an id to a channel type and display names. The ids are stored
// with the channels and never change meaning; the XRK channel indexes and AiM CSV channel ids of
// older stores and packages convert into them. All lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace AIMChannels {

// 0 to 68; only the special ids are named, the others are used by number.
enum AIMChannelId : qint32 {
    AIM_UNKNOWN = 0, // no known AiM channel: the result of every failed lookup
    AIM_TIME = 1, // the time column of an AiM CSV export
    AIM_NAMED_BY_CALLER = 18, // no type and no names: the store names such a channel itself
    AIM_DISTANCE = 19, // the distance column of an AiM CSV export
    AIM_ID_END = 68, // one past the last id; no row
};

using ChannelRow = ChannelNameRow<AIMChannelId>;

// The id of a channel name (lower-cased, not trimmed, matched whole); 0 when no row holds it.
AIMChannelId getIdFromName(QString const& name);
// The channel type of an id; 0 when the id has no row.
Channel::Type getChannelType(AIMChannelId const& id);
// Translated long and short display names; a null string where the id has no name.
QString getDisplayName(AIMChannelId const& id);
QString getShortDisplayName(AIMChannelId const& id);
// The id of an XRK channel index of older stores; 0 outside 1 to 52 and for unused indexes.
AIMChannelId getIdFromXRKChannelId(int index);
// The id of an AiM CSV channel id of older stores: the same number for 1 to 46, else 0.
AIMChannelId getIdFromCSVChannelId(int csvId);

// The rows in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();

} // namespace AIMChannels
