#pragma once
// Catalogue of the Racepak channel numbers the program recognises, with their channel types (most
// have none). The row order matters: the schema upgrade that records Racepak ids on existing
// channels walks the rows by position, and for a type that several rows carry the last one wins.
// Lookups by id take the first row that holds the id. Ids are written into stores: never renumber.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace RacepakChannels {

// Racepak channel numbers, 0x30 to 2^28; no row holds 0, which stands for no id.
enum RacepakChannelId : qint32 {};

struct RacepakChannelInfo
{
    RacepakChannelId id;
    Channel::Type type; // 0: no type
};

// Number of rows: 682.
int getChannelCount();
// By row position; 0 for a position past the last row.
RacepakChannelId getChannelId(std::size_t position);
Channel::Type getChannelType(std::size_t position);
// By id; 0 when no row holds it.
Channel::Type getChannelType(RacepakChannelId id);
bool isValidChannelId(int id);
// The names of the id's type; empty for an id without a row or of type 0.
QString getName(RacepakChannelId id, bool shortName);
QString getDisplayName(RacepakChannelId id);
QString getShortDisplayName(RacepakChannelId id);

} // namespace RacepakChannels
