#pragma once
// Catalogue of the data columns of Bosch CSV files: column header to Bosch CSV channel id, and id
// to channel type, division factor and display names of its own. Id 0 is no channel; id 2 is a
// column the table does not name, which the store names with the caller's text; ids 1 and 3 to 20
// are known columns without channel data. Ids are written into stores: never renumber them.
//
// The header lookup remembers every non-empty header it was asked for (hits and misses) in a cache
// that only grows; it is not locked, so call the lookup from one thread at a time.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

namespace BoschCSVChannels {

// 0 to 54, the row's position. Compared as an unsigned number: a negative value is outside.
enum ChannelId : qint32 {
    BOSCH_CSV_CHANNEL_NONE = 0,
    BOSCH_CSV_CHANNEL_UNNAMED = 2,
};

// Exact, case-sensitive match of the whole header; 0 for an empty header or no match.
ChannelId getBoschCSVChannelId(QString const& header);
Channel::Type getChannelType(ChannelId id);
// NaN for none and outside the table.
double getDivisionFactor(ChannelId id);
// "Invalid" for ids 0 to 20, the own names for 21 to 54, "Unknown" outside the table; translated.
QString getDisplayName(ChannelId id);
QString getShortDisplayName(ChannelId id);

// Number of headers held by the header cache (for diagnostics and tests).
int headerCacheSize();

} // namespace BoschCSVChannels
