#pragma once
// The tracks of a Dramo logger: the current track ("GlobalSetup.bin") and the track list
// ("Tracks.bin"). Their conversions to and from the property map, the conversion of the store's
// track layouts into logger tracks, writing tracks from layouts into a setup folder, merging new
// tracks into the map's track list, and the logger's receiver kinds.
//
// A track in the map is a QVariantMap of nine keys (DramoSetupKeys.h): "TrackName" (QString),
// "MagnetCount", "MagnetDelay", "SplitReceiver", "StartFinishReceiver", "SplitNumber" (int),
// "WheelSplits" (QVector<quint32>, 8 entries), "IrOrLoopDelay" (QTime) and "GPSSplits"
// (QVector<DramoSetup::Coordinates>, 8 entries).

#include "devices/dramo/DramoSetupRecords.h"
#include "model/entities/SplitSource.h"
#include "model/foundation/JyxReference.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class TrackLayout;

namespace DramoSetup {

// The logger's receiver kinds.
enum ReceiverType : int {
    RECEIVER_MAGNET = 0,
    RECEIVER_LOOP = 1,
    RECEIVER_IR = 2,
    RECEIVER_GPS = 3,
    RECEIVER_MYLAPS = 4,
    RECEIVER_COUNT = 5,
    RECEIVER_UNKNOWN = 6, // a system receiver kind the logger does not know
};

// Unknown and Magnet → Magnet, GPS → GPS, IR → IR, Loop → Loop; any other value → 6.
ReceiverType getReceiverType(TrackReceiver::Type type);
// Magnet, Loop, IR and GPS to the system's kinds; MYLAPS and anything else → Unknown.
TrackReceiver::Type getJyxReceiverType(ReceiverType type);
// "Magnet", "Loop", "IR", "GPS", "MYLAPS", translated; empty for any other value.
QString getReceiverTypeName(ReceiverType type);

// The current track: `properties` with the nine track keys and "GlobalSetupVersion" set.
QMap<QString, QVariant> buildDramoSetupFromSetupStruct(
    GlobalSetup const& record, QMap<QString, QVariant> properties, int version);
// The track list: `properties` with "TrackDefinitions" (one map per record, in order) and
// "TracksVersion" set.
QMap<QString, QVariant> buildDramoSetupFromSetupStruct(
    QVector<TrackInfo> const& records, QMap<QString, QVariant> properties, int version);
// The nine track keys of one record.
QVariantMap buildTrackPropertiesFromInfo(TrackInfo const& record);
// The current track of the map's track keys. The split receiver is the map's "SplitReceiver"
// when it has one, else its start/finish receiver; a 32-byte name keeps no terminating zero.
GlobalSetup buildGlobalSetupStructFromDramoSetup(QMap<QString, QVariant> const& properties);
// The records of the map's "TrackDefinitions", filled like the current track; names keep at most
// 32 bytes and a terminating zero.
QVector<TrackInfo> buildTracksFromDramoSetup(QMap<QString, QVariant> const& properties);
// The default current track: magnet count 1, everything else 0.
void writeGlobalDefaultSetup(GlobalSetup* record);

// The logger track of a layout (not null). A name longer than 32 bytes is cut when cutName is
// true, and otherwise gives the all-zero record, whose empty name marks it unusable.
TrackInfo getTrackInfoFromTrackLayout(JyxReference<TrackLayout> const& layout, bool cutName);
// One record per layout, in order, without null layouts and those whose name came out empty.
QVector<TrackInfo> getTrackInfosFromTrackLayouts(QList<JyxReference<TrackLayout>> const& layouts);
// Each point as degrees × 10^7, truncated toward zero.
QVector<Coordinates> formatGPSSplits(LocationList const& points);

// Adds the layouts to the folder's "Tracks.bin", replacing tracks of the same name, sorted by
// name. Throws DataException when the file cannot be read or written.
void saveTrackLayouts(QDir const& dir, QList<JyxReference<TrackLayout>> const& layouts);
// Makes the layout the current track of the folder's "GlobalSetup.bin", written at the version
// it had (a null layout does nothing). Throws DataException as reading and saving do.
void saveCurrentTrackLayout(QDir const& dir, JyxReference<TrackLayout> const& layout);
// The map with the new tracks merged into "TrackDefinitions": new names made unique (N, N2,
// N3, …), a new track replacing the stored one of its name in place, the others appended;
// "TracksVersion" becomes 1.
QMap<QString, QVariant> parseTracksIntoProperties(
    QVector<TrackInfo> const& newTracks, QMap<QString, QVariant> properties);

} // namespace DramoSetup
