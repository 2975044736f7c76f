#pragma once
// Catalogue of the channels of Harvel data loggers: for each channel number (0 to 19) its channel
// type and display names. The store reads CHANNELS directly, indexed by the id (row i holds id i).
// Ids are written into stores with their channels: never renumber them.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace HarvelChannels {

enum HarvelChannelId : qint32 {};

struct HarvelChannelInfo
{
    HarvelChannelId id;
    Channel::Type type; // 0: no type
};

extern std::array<HarvelChannelInfo, 20> const CHANNELS;

// Long and short display names; empty for a value outside 0 to 19.
QString getDisplayName(HarvelChannelId id);
QString getShortDisplayName(HarvelChannelId id);

} // namespace HarvelChannels
