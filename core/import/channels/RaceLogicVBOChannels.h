#pragma once
// Catalogue of the data columns of RaceLogic VBO files: column header to VBO channel id, and id to
// channel type, display names and division factor. Id 0 is no channel; id 15 is a column the table
// does not know, which the store names with the caller's text. Ids are written into stores: never
// renumber them.
//
// Every lookup walks the rows in table order and the first match wins. The order is significant:
// a few headers are listed under two ids and resolve to the first row listing them, and id 14 has a
// second row whose type the id lookups never reach.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

namespace RaceLogicVBOChannels {

// 0 to 46.
enum RaceLogicVBOChannelId : qint32 {
    VBO_CHANNEL_NONE = 0,
    VBO_CHANNEL_UNNAMED = 15,
};

// The header is lower-cased, never trimmed, and compared with the stored (lower-case) headers as a
// whole; 0 when no row lists it.
RaceLogicVBOChannelId getIdFromHeader(QString const& header);
// 0 / NaN for an id without a row.
Channel::Type getChannelType(RaceLogicVBOChannelId id);
double getDivisionFactor(RaceLogicVBOChannelId id);
// The names of the id's type; empty for type 255 (named by the caller), type 0 and ids without a row.
QString getDisplayName(RaceLogicVBOChannelId id);
QString getShortDisplayName(RaceLogicVBOChannelId id);

} // namespace RaceLogicVBOChannels
