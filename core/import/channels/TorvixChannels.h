#pragma once
// The catalogue of the channels a Torvix lap timer records: for each id {model, port, channel code}
// of each model the channel type of the program, a long and a short display name, the lower-case
// names by which the logger's exported text files name the channel, and the value questions of
// the channel's port (data size, scaling, min/max) with a few overrides by channel code.
//
// Every operation takes isDastik: true selects the Dastik map and port table, false the Brenlow
// ones. An id belongs to a model only when its model byte is that model's (0 Dastik, 3 Brenlow);
// the type and name lookups treat the port of another model's id as no port, so such an id finds
// nothing. The value questions look only at the port and the channel code. Ids are stored with
// channels: never renumber them. The maps are constants; any thread may read them.

#include "model/channels/Channel.h"
#include "model/channels/TorvixChannelId.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace TorvixChannels {

// The channel codes of the GPS block and of the three values expanded from it.
constexpr quint16 GPS_CODE = 171;
constexpr quint16 LATITUDE_CODE = 258;
constexpr quint16 LONGITUDE_CODE = 259;
constexpr quint16 ALTITUDE_CODE = 260;
// The channel code of the logger's 1/100 s time count (never a channel of its own).
constexpr quint16 TIME_CODE = 31;

struct ChannelMapEntry
{
    quint32 portId;
    quint32 channelCode;
    Channel::Type type; // 0: known, but no channel is made for it
    QStringList aliases; // lower-case names in exported text files
};

// 84 Brenlow rows and 98 Dastik rows; no (port, code) pair and no alias occurs twice in a map.
std::vector<ChannelMapEntry> const& brenlowChannelMap();
std::vector<ChannelMapEntry> const& dastikChannelMap();

// The type of the map row with the id's port and channel code; 0 when none matches.
Channel::Type getChannelType(ChannelIdUnion const& id, bool isDastik);
// The id of the first row one of whose aliases is the lower-cased name; NOT_FOUND_ID otherwise.
ChannelIdUnion getChannelFromName(QString const& name, bool isDastik);
// Translated long and short display names; empty when the id has none.
QString getDisplayName(ChannelIdUnion const& id, bool isDastik);
QString getShortDisplayName(ChannelIdUnion const& id, bool isDastik);

// The port's answers (Torvix::hasMinMax and Torvix::getDataSize of the id's port).
bool hasMinMax(ChannelIdUnion const& id, bool isDastik);
quint64 getDataSize(ChannelIdUnion const& id, bool isDastik);
// 1000 for the lambda codes 116 and 118 on any port; 10 for the steering channel (code 142 on
// port 10); otherwise the port's factor (NaN for unknown ports).
double getDivisionFactor(ChannelIdUnion const& id, bool isDastik);
// 50 for the steering channel; otherwise the port's offset (NaN for unknown ports).
double getOffset(ChannelIdUnion const& id, bool isDastik);

} // namespace TorvixChannels
