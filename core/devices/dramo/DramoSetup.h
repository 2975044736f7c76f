#pragma once
// The setup files of a Dramo logger, in the "Setup" folder of its volume: "LocalSetup.bin"
// (magic "DLse", versions 11 to 14), "GlobalSetup.bin" ("DGse", 11 to 16) and "Tracks.bin"
// ("TRCK", 1). Each starts with the four magic bytes and a big-endian int32 version; the body
// follows and runs to the end of the file.
//
// Reading turns the files into one property map (DramoSetupKeys.h) and remembers the version
// each file had; saving builds every file at the current version and brings it down to the
// version in the map, so a logger with older firmware gets back a file it understands. A missing
// or empty file reads as the defaults.
//
// Failures are DataExceptions (a message and a code): "Invalid setup version/magic." (0) for a
// wrong magic, a version below the oldest readable one or a body shorter than its version needs;
// "Device version too recent." (3); a track list longer than MAX_TRACK_COUNT tracks (refused
// from its size, before it is read; never written either); the upgrade and downgrade messages of the version steps; the
// stream's own messages for a short read; and a file or folder that cannot be written. Every
// operation runs on the calling thread and keeps no state between calls.

#include "devices/dramo/DramoSetupRecords.h"
#include "model/foundation/JyxDataStream.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

namespace DramoSetup {

// Reads the files chosen by `mask` from the folder into `properties` (their keys inserted or
// replaced, the others kept).
QMap<QString, QVariant> parseSetupIntoProperties(QDir const& dir, unsigned mask, QMap<QString, QVariant> properties);
// Reads one file of `fileSize` bytes from a stream at its start: `setups` with that type's
// record(s) replaced (upgraded to the current version) and its version member set to the version
// found.
Setups parseSetupIntoStruct(JyxDataStream& stream, SetupType type, qint64 fileSize, Setups const& setups);
// The records of the folder's "Tracks.bin" (none when it is missing).
QVector<TrackInfo> buildTracksFromFile(QString const& folderPath);

// Writes the files chosen by `mask` from a map, each at the version the map names for it
// ("LocalSetupVersion" and "GlobalSetupVersion" of 10 or less mean 11, "TracksVersion" of 0 or
// less means 1). All three images are built first: a failure leaves every file untouched.
void saveSetup(QDir const& dir, QMap<QString, QVariant> const& properties, unsigned const& mask);
// The same from decoded records at the given versions.
void saveSetup(QDir const& dir, Setups const& setups, int localVersion, int globalVersion, int tracksVersion,
    unsigned const& mask);
// Writes complete file images to the chosen files, creating the folder when it is missing. Each
// file is replaced whole or not at all.
void saveSetup(
    QDir const& dir, QByteArray const& local, QByteArray const& global, QByteArray const& tracks, unsigned const& mask);

// Complete file images at the requested version.
QByteArray saveLocalSetup(LocalSetup const& record, int version);
QByteArray saveGlobalSetup(GlobalSetup const& record, int version);
QByteArray loadTracksIntoBuffer(QVector<TrackInfo> const& records, int version);

// The local and global keys at their default values (no track keys).
QMap<QString, QVariant> getDefaultSetup();
// A copy of the map with the local (global) keys at their defaults and version 14 (16).
QMap<QString, QVariant> setDefaultLocalSetup(QMap<QString, QVariant> const& properties);
QMap<QString, QVariant> setDefaultGlobalSetup(QMap<QString, QVariant> const& properties);

// The file name of a setup type: "LocalSetup.bin", "GlobalSetup.bin" or "Tracks.bin".
QString getSetupFileName(SetupType type);

} // namespace DramoSetup
