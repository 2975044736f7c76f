#pragma once
// Catalogue of the data columns of AutoSportLabs logger files: column header to AutoSportLabs
// channel id, and id to channel type, display names, default unit and division factor. Id 0 is no
// channel; id 40 is a column the table does not know, which the store names with the caller's text.
// Ids are written into stores: never renumber them.
//
// The table is built on first use (a function-local static), so it may be used at any time,
// including from other files' static initialisation; its units are the shared entries of the unit
// table and are never owned here.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

class Unit;

namespace AutoSportLabsChannels {

// 0 to 40, the row's position.
enum AutoSportLabsChannelId : qint32 {
    ASL_CHANNEL_NONE = 0,
    ASL_CHANNEL_UNNAMED = 40,
};

// The header is lower-cased, never trimmed, and compared with the stored (lower-case) headers as a
// whole; 0 when no row lists it.
AutoSportLabsChannelId getIdFromHeader(QString const& header);
// Outside 0 to 40: type 0, the Unknown unit (never null), NaN.
Channel::Type getChannelType(AutoSportLabsChannelId id);
Unit const* getDefaultUnit(AutoSportLabsChannelId id);
double getDivisionFactor(AutoSportLabsChannelId id);
// The names of the id's type; empty for id 40 (named by the caller), type 0 and ids outside 0 to 40.
QString getDisplayName(AutoSportLabsChannelId id);
QString getShortDisplayName(AutoSportLabsChannelId id);

} // namespace AutoSportLabsChannels
