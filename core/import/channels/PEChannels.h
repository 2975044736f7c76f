#pragma once
// Catalogue of the data columns of PE engine-controller log files: column header to PE channel id,
// and id to channel type, display names, division factor and unit. Id 0 is no channel; id 42 is a
// column the table does not name, which the store names with the caller's text. Ids are written into
// stores with their channels: never renumber them.
//
// The table is built on first use (a function-local static), so it may be used at any time,
// including from other files' static initialisation; the units it holds are the shared entries of
// the unit table and are never owned here.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

class Unit;

namespace PEChannels {

// 0 to 42, the row's position. Compared as an unsigned number: a negative value is outside.
enum PEChannelId : qint32 {
    PE_CHANNEL_NONE = 0,
    PE_CHANNEL_UNNAMED = 42,
};

// Exact, case-sensitive match of the whole header; 0 when no row matches (an empty header too).
PEChannelId getIdFromHeader(QString const& header);
Channel::Type getChannelType(PEChannelId id);
// NaN for none and outside the table.
double getDivisionFactor(PEChannelId id);
// Never null: outside the table the Unknown unit.
Unit const* getUnit(PEChannelId id);
// Own names are plain texts, not translated; the names of a type are.
QString getDisplayName(PEChannelId id);
QString getShortDisplayName(PEChannelId id);

} // namespace PEChannels
