#pragma once
// Catalogue of the channels a Dramo data logger records. The logger names each channel by a
// small number; for every number the catalogue gives the channel type, display names, the divisor
// of the logger's raw integers, the logger's data-type code and three flags.
//
// The ids are written into stores with their channels: never renumber them. All lookups are
// read-only and never fail; an id outside the table gives a neutral answer (0, false, -1, empty
// names). Only readDramoGPSValue can throw, passing on the stream's DataException.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

class JyxDataStream;

namespace DramoChannels {

// 0 to 75 are the rows of the table (row i holds id i); the values below have no row.
enum DramoChannelId : qint32 {
    DRAMO_CHANNEL_UNNAMED = 134, // valid, without a row; empty names
    DRAMO_CHANNEL_NONE = 135, // no channel ("None")
    DRAMO_CHANNEL_INVALID = 136, // what getChannelId gives for a value that is not valid
};

// Number of rows: 76.
int getChannelCount();
// The id itself when valid (0 to 75, 134, 135), else DRAMO_CHANNEL_INVALID.
DramoChannelId getChannelId(int id);
Channel::Type getChannelType(int id);
// Whether the user may pick the id as the Dramo channel of a store channel.
bool channelIsSelectable(int id);
// Raw value / factor = value; -1 for an id without a numeric value or outside the table. Variant 1
// of id 17 (GPS speed in the GPS record) gives 1000/3.6.
double getDivisionFactor(int id, int variant);
bool channelUsedInOldParser(int id);
// The logger's data-type code of the channel, carried as it is.
int getChannelDataType(int id);
bool getNormalize(int id);
// The row's type is one of Channel::getTempTypes() / Channel::getArrayTempTypes().
bool channelIsTemperature(int id);
bool channelIsArrayTemperature(DramoChannelId id);
// The three accelerometer and three gyroscope axes, ids 44 to 49.
bool channelIsIMU(DramoChannelId id);
QString getDisplayName(int id);
QString getShortDisplayName(int id);
// Reads one field (ids 12 to 22) of the logger's GPS record in the stream's byte order and returns
// its value; NaN for the skipped fields and any other id (which reads nothing). Throws
// DataException when the stream ends inside the field.
double readDramoGPSValue(int id, JyxDataStream& stream);

} // namespace DramoChannels
