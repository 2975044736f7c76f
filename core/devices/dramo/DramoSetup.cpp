/*
 * Reads and writes the logger's three setup files, each a header with magic and version followed
 * by a body. On reading, the header and size are checked, local and global bodies are upgraded to
 * the current layout, and the records become keys of a property map; a file that is absent, empty
 * or cannot be opened gives defaults instead. Saving runs the other way: records are built from
 * the map, laid out at the current version, stepped down to the requested one, and only then
 * written. Failures leave as DataException.
 */
#include "devices/dramo/DramoSetup.h"

#include "devices/dramo/DramoLocalSetup.h"
#include "devices/dramo/DramoSetupKeys.h"
#include "devices/dramo/DramoSetupVersions.h"
#include "devices/dramo/DramoTracks.h"
#include "devices/dramo/SetupFolder.h"
#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <utility>

namespace DramoSetup {
namespace {

// Returns the exception instead of throwing it, so that the throw stays visible at each place that
// rejects a file.
DataException invalidSetup()
{
    return DataException(QStringLiteral("Invalid setup version/magic."), 0);
}

// The tracks case leaves the switch for the final return, so every path returns a reference, even
// for a value outside the enum.
MagicUnion const& magicOf(SetupType type)
{
    switch (type) {
    case SETUP_LOCAL:
        return MAGIC_SETUPLOCAL;
    case SETUP_GLOBAL:
        return MAGIC_SETUPGLOBAL;
    case SETUP_TRACKS:
        break;
    }
    return MAGIC_TRACKS;
}

// Reading selects parts with this bit and saving tests the BIT_SETUP constants, so the two must
// agree for a mask to mean the same in both directions.
unsigned bitOf(SetupType type)
{
    return 1u << unsigned(type);
}

// A header at the current version followed by the body.
QByteArray currentImage(SetupType type, char const* body, int bodySize)
{
    QByteArray image(HEADER_SIZE + bodySize, '\0');
    std::memcpy(image.data(), magicOf(type).chars, 4);
    qToBigEndian<qint32>(getCurrentVersion(type), image.data() + 4);
    // The tracks image is started with a null body and size 0, and memcpy must not be given a null
    // pointer even for zero bytes.
    if (bodySize > 0)
        std::memcpy(image.data() + HEADER_SIZE, body, std::size_t(bodySize));
    return image;
}

// Replaces the file whole: the old content stays unless every byte of the new one was written.
// Neither a linked folder nor a link in the folder's file's place is written through.
void saveFile(QDir const& dir, QString const& fileName, QByteArray const& image)
{
    QString const folder = dir.absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // ends here.
    if (!QDir().mkpath(folder)) {
        throw DataException(QCoreApplication::translate("DramoSetup", "Could not create the setup folder '%1'.")
                                .arg(QDir::toNativeSeparators(folder)));
    }
    // Checked after mkpath, so that a folder just created is examined too, and before any file in
    // it is touched.
    if (!isFolderInPlace(folder)) {
        throw DataException(
            QCoreApplication::translate("DramoSetup", "The setup folder '%1' is a link or lies outside the volume.")
                .arg(QDir::toNativeSeparators(folder)));
    }
    QString const path = QStringLiteral("%1/%2").arg(folder, fileName);
    QString error;
    if (!replaceSetupFile(path, image, &error)) {
        throw DataException(QCoreApplication::translate("DramoSetup", "Could not write the setup file '%1'. %2")
                                .arg(QDir::toNativeSeparators(path), error));
    }
}

// The record's type selects the matching conversion overload. The version passed along is the one
// read from the file, not the current one, so a later save can keep the file's format.
QMap<QString, QVariant> propertiesOf(SetupType type, Setups const& setups, QMap<QString, QVariant> properties)
{
    switch (type) {
    case SETUP_LOCAL:
        return buildDramoSetupFromSetupStruct(setups.local, std::move(properties), setups.localVersion);
    case SETUP_GLOBAL:
        return buildDramoSetupFromSetupStruct(setups.global, std::move(properties), setups.globalVersion);
    case SETUP_TRACKS:
        break;
    }
    return buildDramoSetupFromSetupStruct(setups.tracks, std::move(properties), setups.tracksVersion);
}

// Sets one part's defaults and keeps the other keys. The tracks default is an empty list at
// version 1.
QMap<QString, QVariant> defaultPropertiesOf(SetupType type, QMap<QString, QVariant> properties)
{
    switch (type) {
    case SETUP_LOCAL:
        return setDefaultLocalSetup(properties);
    case SETUP_GLOBAL:
        return setDefaultGlobalSetup(properties);
    case SETUP_TRACKS:
        break;
    }
    return buildDramoSetupFromSetupStruct(QVector<TrackInfo>(), std::move(properties), 1);
}

} // namespace

QString getSetupFileName(SetupType type)
{
    switch (type) {
    case SETUP_LOCAL:
        return QStringLiteral("LocalSetup.bin");
    case SETUP_GLOBAL:
        return QStringLiteral("GlobalSetup.bin");
    case SETUP_TRACKS:
        break;
    }
    return QStringLiteral("Tracks.bin");
}

// Reads one file into a copy of the given setups and replaces only the part named by type. Since
// any failure throws before the return, the caller's setups stay unchanged.
Setups parseSetupIntoStruct(JyxDataStream& stream, SetupType type, qint64 fileSize, Setups const& setups)
{
    char header[HEADER_SIZE];
    stream.readRawData(header, HEADER_SIZE);
    qint32 const version = qFromBigEndian<qint32>(header + 4);
    // Foreign magic and a version below the oldest known share one error. A version that is too
    // new is reported separately below with code 3, so a caller can tell it apart.
    if (std::memcmp(header, magicOf(type).chars, 4) != 0 || version < getOldestVersion(type) || version < 0)
        throw invalidSetup();
    if (version > getCurrentVersion(type))
        throw DataException(QStringLiteral("Device version too recent."), 3);

    // Tested before the image is allocated, so an oversized file costs no memory.
    if (type == SETUP_TRACKS && fileSize > MAX_TRACKS_FILE_SIZE) {
        throw DataException(QCoreApplication::translate(
                                "DramoSetup", "The track list holds more than %1 tracks, more than a logger keeps.")
                                .arg(MAX_TRACK_COUNT),
            0);
    }
    // The body must hold what its version needs; bytes after it are not the logger's.
    int const bodySize = type == SETUP_TRACKS ? 0 : getBodySize(type, version);
    // Above the int limit the size could not be held by the int casts below. For tracks the
    // required body is 0, so a header alone is accepted as an empty list.
    if (fileSize < HEADER_SIZE + bodySize || fileSize > std::numeric_limits<int>::max())
        throw invalidSetup();
    // Tracks have no fixed body, so the whole file is taken. For the other types the reading stops
    // at the size that the version calls for.
    int const imageSize = type == SETUP_TRACKS ? int(fileSize) : HEADER_SIZE + bodySize;
    QByteArray image(imageSize, '\0');
    std::memcpy(image.data(), header, HEADER_SIZE);
    stream.readRawData(image.data() + HEADER_SIZE, imageSize - HEADER_SIZE);

    Setups result = setups;
    switch (type) {
    case SETUP_LOCAL:
        // upgradeSetup works on the image in place and may change its size. The size test must
        // come before the copy, which takes a fixed LOCAL_SETUP_SIZE bytes from it.
        if (!upgradeSetup(image, type) || image.size() != HEADER_SIZE + LOCAL_SETUP_SIZE)
            throw DataException(QStringLiteral("Could not upgrade old LocalSetup file."), 0);
        std::memcpy(result.local.bytes.data(), image.constData() + HEADER_SIZE, LOCAL_SETUP_SIZE);
        // The version found in the file is kept although the bytes now have the current layout;
        // saving uses it to choose the format to write.
        result.localVersion = version;
        break;
    case SETUP_GLOBAL:
        if (!upgradeSetup(image, type) || image.size() != HEADER_SIZE + GLOBAL_SETUP_SIZE)
            throw DataException(QStringLiteral("Could not upgrade old GlobalSetup file."), 0);
        result.global = decodeGlobalSetup(image.constData() + HEADER_SIZE);
        result.globalVersion = version;
        break;
    case SETUP_TRACKS: {
        // The file stores no count, so it follows from the size. The division rounds down: two
        // whole records and part of a third give 2.
        int const count = (image.size() - HEADER_SIZE) / TRACK_INFO_SIZE;
        result.tracks.clear();
        result.tracks.reserve(count);
        for (int i = 0; i < count; ++i)
            result.tracks.append(decodeTrackInfo(image.constData() + HEADER_SIZE + TRACK_INFO_SIZE * i));
        result.tracksVersion = version;
        break;
    }
    }
    return result;
}

// Handles the parts in a fixed order and leaves the keys of parts outside the mask as they came. A
// file that opens but fails its checks throws; it is not replaced by defaults.
QMap<QString, QVariant> parseSetupIntoProperties(QDir const& dir, unsigned mask, QMap<QString, QVariant> properties)
{
    Setups setups;
    for (SetupType type : {SETUP_LOCAL, SETUP_GLOBAL, SETUP_TRACKS}) {
        if (!(mask & bitOf(type)))
            continue;
        QFile file(QStringLiteral("%1/%2").arg(dir.absolutePath(), getSetupFileName(type)));
        // A file that does not exist has size 0, so it takes the same path to the defaults as an
        // empty one.
        if (file.size() > 0 && file.open(QIODevice::ReadOnly)) {
            JyxDataStream stream(&file);
            stream.setByteOrder(QDataStream::BigEndian);
            setups = parseSetupIntoStruct(stream, type, file.size(), setups);
            // Moved through, so that setting the keys copies no other entry of the map.
            properties = propertiesOf(type, setups, std::move(properties));
        } else {
            properties = defaultPropertiesOf(type, std::move(properties));
        }
    }
    return properties;
}

// Starts from an empty map and reads only the tracks part, so the other two files are not opened
// and cannot make this fail.
QVector<TrackInfo> buildTracksFromFile(QString const& folderPath)
{
    return buildTracksFromDramoSetup(parseSetupIntoProperties(QDir(folderPath), BIT_SETUP_TRACKS, {}));
}

// Builds the image at the current version first, then lets downgradeSetup rework it to the
// requested one. It only returns bytes; writing them is left to saveSetup.
QByteArray saveLocalSetup(LocalSetup const& record, int version)
{
    QByteArray image = currentImage(SETUP_LOCAL, reinterpret_cast<char const*>(record.bytes.data()), LOCAL_SETUP_SIZE);
    if (!downgradeSetup(image, SETUP_LOCAL, version))
        throw DataException(QStringLiteral("Could not downgrade local setup to %1").arg(version), 0);
    return image;
}

QByteArray saveGlobalSetup(GlobalSetup const& record, int version)
{
    // The global record is a structure that has to be encoded into file order, unlike the local
    // one, which is already held as bytes. The buffer is not cleared, so the encoder must fill all
    // of it.
    char body[GLOBAL_SETUP_SIZE];
    encodeGlobalSetup(record, body);
    QByteArray image = currentImage(SETUP_GLOBAL, body, GLOBAL_SETUP_SIZE);
    if (!downgradeSetup(image, SETUP_GLOBAL, version))
        throw DataException(QStringLiteral("Could not downgrade global setup to %1").arg(version), 0);
    return image;
}

// Tracks have one version: an older one asked for gets version 1, a newer one fails.
QByteArray loadTracksIntoBuffer(QVector<TrackInfo> const& records, int version)
{
    if (version > getCurrentVersion(SETUP_TRACKS))
        throw DataException(QStringLiteral("Could not downgrade tracks to %1").arg(version), 0);
    // Never a list that reading would refuse.
    if (records.size() > MAX_TRACK_COUNT) {
        throw DataException(
            QCoreApplication::translate("DramoSetup", "%1 tracks are more than a logger keeps (at most %2).")
                .arg(records.size())
                .arg(MAX_TRACK_COUNT),
            0);
    }
    QByteArray image = currentImage(SETUP_TRACKS, nullptr, 0);
    // The size alone tells a reader how many tracks there are, so it must be exact. The added
    // bytes are undefined until the loop encodes a record over each stretch.
    image.resize(HEADER_SIZE + TRACK_INFO_SIZE * records.size());
    for (int i = 0; i < records.size(); ++i)
        encodeTrackInfo(records[i], image.data() + HEADER_SIZE + TRACK_INFO_SIZE * i);
    return image;
}

// Takes everything from the map. All three parts are built even when the mask leaves some out, so
// a part that is not to be written can still stop the save with an exception.
void saveSetup(QDir const& dir, QMap<QString, QVariant> const& properties, unsigned const& mask)
{
    int localVersion = properties.value(LOCAL_SETUP_VERSION_PROP).toInt();
    int globalVersion = properties.value(GLOBAL_SETUP_VERSION_PROP).toInt();
    int tracksVersion = properties.value(TRACKS_VERSION_PROP).toInt();
    // A missing version key reads as 0. Local and global files are written at version 11 or later:
    // 0 and 10 both become 11, while 12 stays 12.
    if (localVersion <= 10)
        localVersion = 11;
    if (globalVersion <= 10)
        globalVersion = 11;
    if (tracksVersion <= 0)
        tracksVersion = 1;
    // Every image first, so that a part that cannot be built leaves all files as they were.
    QByteArray const local = saveLocalSetup(buildLocalSetupStructFromDramoSetup(properties), localVersion);
    QByteArray const global = saveGlobalSetup(buildGlobalSetupStructFromDramoSetup(properties), globalVersion);
    QByteArray const tracks = loadTracksIntoBuffer(buildTracksFromDramoSetup(properties), tracksVersion);
    saveSetup(dir, local, global, tracks, mask);
}

// Uses the versions passed in exactly as given, without raising old ones, and ignores the version
// members inside setups.
void saveSetup(
    QDir const& dir, Setups const& setups, int localVersion, int globalVersion, int tracksVersion, unsigned const& mask)
{
    QByteArray const local = saveLocalSetup(setups.local, localVersion);
    QByteArray const global = saveGlobalSetup(setups.global, globalVersion);
    QByteArray const tracks = loadTracksIntoBuffer(setups.tracks, tracksVersion);
    saveSetup(dir, local, global, tracks, mask);
}

// Writes ready images, one file after another. Each file is replaced on its own: if the global
// file fails, the exception leaves the local one already replaced and the tracks untouched.
void saveSetup(
    QDir const& dir, QByteArray const& local, QByteArray const& global, QByteArray const& tracks, unsigned const& mask)
{
    if (mask & BIT_SETUP_LOCAL)
        saveFile(dir, getSetupFileName(SETUP_LOCAL), local);
    if (mask & BIT_SETUP_GLOBAL)
        saveFile(dir, getSetupFileName(SETUP_GLOBAL), global);
    if (mask & BIT_SETUP_TRACKS)
        saveFile(dir, getSetupFileName(SETUP_TRACKS), tracks);
}

// Lays the default record's keys over the given map, so local values already there are lost and
// other keys stay. The version becomes the current one.
QMap<QString, QVariant> setDefaultLocalSetup(QMap<QString, QVariant> const& properties)
{
    LocalSetup record;
    writeLocalDefaultSetup(&record);
    return buildDramoSetupFromSetupStruct(record, properties, getCurrentVersion(SETUP_LOCAL));
}

QMap<QString, QVariant> setDefaultGlobalSetup(QMap<QString, QVariant> const& properties)
{
    GlobalSetup record;
    writeGlobalDefaultSetup(&record);
    return buildDramoSetupFromSetupStruct(record, properties, getCurrentVersion(SETUP_GLOBAL));
}

// Covers the local and global parts; no tracks conversion runs here. Without a tracks version in
// the map, saveSetup falls back to 1.
QMap<QString, QVariant> getDefaultSetup()
{
    return setDefaultGlobalSetup(setDefaultLocalSetup({}));
}

} // namespace DramoSetup
