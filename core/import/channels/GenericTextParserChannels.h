#pragma once
// The columns of generic text files of GPS and engine data: column names map to generic
// text-file channel ids, and an id to a channel type and display names. The ids are stored with
// the channels and never change meaning. All lookups are read-only and never fail.

#include "import/channels/ChannelNameTable.h"

#include <QString>

#include <vector>

namespace GenericTextParserChannels {

// 0 to 16; only the ids with a role of their own are named.
enum GenericTextParserChannelId : qint32 {
    GENERICTEXT_NONE = 0, // no channel: no row lists the name
    GENERICTEXT_NAMED_BY_CALLER = 1, // no row: the store names such a channel itself
    GENERICTEXT_TIME = 2, // the time column
    GENERICTEXT_DISTANCE = 8, // the distance column; no type and no names
    GENERICTEXT_ID_END = 17, // one past the last id; no row
};

using ChannelRow = ChannelNameRow<GenericTextParserChannelId>;

// The id of a column name (lower-cased, not trimmed, matched whole); 0 when no row lists it.
GenericTextParserChannelId getIdFromName(QString const& name);
// The channel type of the first row with the id; 0 for an id without a row.
Channel::Type getChannelType(GenericTextParserChannelId const& id);
// Translated display names; a null string where there is none.
QString getDisplayName(GenericTextParserChannelId const& id);
QString getShortDisplayName(GenericTextParserChannelId const& id);

// The rows in lookup order (built on first use, constant afterwards).
std::vector<ChannelRow> const& channelRows();

} // namespace GenericTextParserChannels
