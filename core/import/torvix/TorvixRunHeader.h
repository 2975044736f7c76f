#pragma once
// The decoding of the run header at the start of a Torvix container's data block: it creates the
// run in the scratch store and sets up what the header decides (split source, the layout's
// receivers, track, layout and driver), and returns the channel list of a sample record with the
// sampling period, start date-time, GPS quadrant and device type for the record loop.
//
// A header of a device other than the Brenlow and the Dastik is read as a Dastik one throughout
// (channel ids, port tables, value sizes), with a warning for the file: so its channels still
// resolve and its values are sized as the channel ids say.

#include "devices/torvix/TorvixPorts.h"
#include "model/channels/TorvixChannelId.h"
#include "model/entities/Run.h"
#include "model/foundation/JyxReference.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class JyxDataStream;
class Store;

struct HeaderInfo
{
    JyxReference<Run> run;
    qint64 samplingPeriod = 0; // ns
    // The channels of a sample record, in record order.
    QList<TorvixChannels::ChannelIdUnion> channels;
    // May be invalid.
    QDateTime startDateTime;
    // Header bytes 14-17 and 18-21, kept for completeness.
    quint32 configurationWords[2] = {0, 0};
    qint32 gpsQuadrant = 0;
    qint32 deviceType = Torvix::DEVICE_UNKNOWN;
    qint32 moduleType = Torvix::MODULE_UNKNOWN;

    // Every device but the Brenlow is read with the Dastik tables.
    bool isDastik() const { return deviceType != Torvix::DEVICE_BRENLOW; }
    // The model byte of the run's channel ids.
    quint8 modelValue() const { return isDastik() ? TorvixChannels::MODEL_DASTIK : TorvixChannels::MODEL_BRENLOW; }

    // The first id of `channels` on the port (an id of the other model counts as port 64); the
    // not-found id when none is.
    TorvixChannels::ChannelIdUnion getDastikPortConfiguration(Torvix::DastikPortId port) const;
    TorvixChannels::ChannelIdUnion getBrenlowPortConfiguration(Torvix::BrenlowPortId port) const;
};

// Reads the 306-byte run header at the stream's position and fills `info`, creating the run in
// the store. Throws DataException: "Unable to read session header" (code 0) for fewer than 306
// bytes, "Unexpected magic" (code 4) for another magic, and a sampling period of 0 (code 0); in
// those cases no run is created. An unsupported device appends its warning to `warnings` (the
// file's own list).
void parseRunHeader(JyxReference<Store> const& store, QStringList& warnings, JyxDataStream& data, HeaderInfo* info);
