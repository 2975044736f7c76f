#include "devices/dramo/DramoTracks.h"

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoSetupKeys.h"
#include "devices/dramo/DramoValues.h"
#include "model/entities/SortPredicates.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/TimeConstants.h"

#include <QCoreApplication>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace DramoSetup {
namespace {

// The logger's kind of each system kind 0 to 4, and the system's kind of each logger kind 0 to 6.
ReceiverType const DRAMO_TYPES[] = {RECEIVER_MAGNET, RECEIVER_MAGNET, RECEIVER_GPS, RECEIVER_IR, RECEIVER_LOOP};
TrackReceiver::Type const JYX_TYPES[] = {TrackReceiver::MAGNET, TrackReceiver::LOOP, TrackReceiver::IR,
    TrackReceiver::GPS, TrackReceiver::UNKNOWN, TrackReceiver::UNKNOWN, TrackReceiver::UNKNOWN};

template <std::size_t N> QString nameText(std::array<char, N> const& name)
{
    auto const end = std::find(name.begin(), name.end(), '\0');
    return QString::fromLatin1(name.data(), int(end - name.begin()));
}

// The text as Latin-1 in the field: at most `limit` bytes, the rest of the field zero.
template <std::size_t N> void setName(std::array<char, N>& name, QByteArray const& text, int limit)
{
    name.fill('\0');
    std::memcpy(name.data(), text.constData(), std::size_t(std::min(text.size(), limit)));
}

// The value of a key without copying it (an empty value when the key is missing): values of
// registered types are copied through the type registry, which the track lists would pay 200
// times a read and a save.
QVariant const& valueOf(QVariantMap const& keys, QString const& key)
{
    static QVariant const missing;
    auto const found = keys.constFind(key);
    return found == keys.constEnd() ? missing : found.value();
}

// A whole number as the value converts, cut to a byte (0 when it does not convert).
quint8 byteOf(QVariant const& value)
{
    return quint8(value.toLongLong());
}

// The first slots of a record's array from a vector value of the map; the others stay zero.
template <class T, std::size_t N> void copySlots(QVariant const& value, std::array<T, N>& fields)
{
    if (value.userType() != qMetaTypeId<QVector<T>>()) {
        QVector<T> const converted = value.value<QVector<T>>();
        std::copy_n(converted.constBegin(), std::min(std::size_t(converted.size()), N), fields.begin());
        return;
    }
    QVector<T> const& vector = *static_cast<QVector<T> const*>(value.constData());
    std::copy_n(vector.constBegin(), std::min(std::size_t(vector.size()), N), fields.begin());
}

// Fills the fields a current track and a track record share from a track's keys.
template <class Record> void fillTrack(Record& record, QVariantMap const& keys, int nameLimit)
{
    record.magnetCount = byteOf(valueOf(keys, MAGNET_COUNT));
    record.magnetDelay = byteOf(valueOf(keys, MAGNET_DELAY));
    record.splitNumber = byteOf(valueOf(keys, SPLIT_NUMBER));
    record.startFinishReceiver = byteOf(valueOf(keys, START_FINISH_RECEIVER));
    // A stored track keeps its own split receiver; a track without one takes the start/finish
    // receiver for both.
    record.splitReceiver
        = keys.contains(SPLIT_RECEIVER) ? byteOf(valueOf(keys, SPLIT_RECEIVER)) : record.startFinishReceiver;
    record.irOrLoopDelay = quint16(secondsOf(valueOf(keys, IR_OR_LOOP_DELAY)));
    setName(record.name, valueOf(keys, TRACK_NAME).toString().toLatin1(), nameLimit);
    copySlots(valueOf(keys, WHEEL_SPLITS), record.wheelSplits);
    copySlots(valueOf(keys, GPS_SPLITS), record.gpsSplits);
}

// Sets the value of a key the map already holds without copying the value a second time.
void put(QVariantMap& keys, QString const& key, QVariant value)
{
    keys.find(key).value().swap(value);
}

template <class Record> QVariantMap trackKeys(Record const& record)
{
    registerSetupTypes();
    // Every track map has the same nine keys: copying a map that holds them spares the
    // rebalancing of nine insertions for each of the hundreds of tracks of a list.
    static QVariantMap const allKeys = [] {
        QVariantMap keys;
        for (QString const* key : {&TRACK_NAME, &MAGNET_COUNT, &MAGNET_DELAY, &SPLIT_RECEIVER, &START_FINISH_RECEIVER,
                 &SPLIT_NUMBER, &WHEEL_SPLITS, &IR_OR_LOOP_DELAY, &GPS_SPLITS})
            keys.insert(*key, QVariant());
        return keys;
    }();
    QVariantMap keys = allKeys;
    put(keys, TRACK_NAME, nameText(record.name));
    put(keys, MAGNET_COUNT, int(record.magnetCount));
    put(keys, MAGNET_DELAY, int(record.magnetDelay));
    put(keys, SPLIT_RECEIVER, int(record.splitReceiver));
    put(keys, START_FINISH_RECEIVER, int(record.startFinishReceiver));
    put(keys, SPLIT_NUMBER, int(record.splitNumber));
    put(keys, WHEEL_SPLITS, QVariant::fromValue(QVector<quint32>(record.wheelSplits.begin(), record.wheelSplits.end())));
    put(keys, IR_OR_LOOP_DELAY, QTime(0, 0).addSecs(record.irOrLoopDelay));
    put(keys, GPS_SPLITS, QVariant::fromValue(QVector<Coordinates>(record.gpsSplits.begin(), record.gpsSplits.end())));
    return keys;
}

// The name followed by the number, cut at the end of the name to 32 characters.
QString numberedName(QString const& name, int number)
{
    QString const suffix = QString::number(number);
    QString candidate = name + suffix;
    if (candidate.size() > TRACK_NAME_SIZE)
        candidate = name.left(TRACK_NAME_SIZE - suffix.size()) + suffix;
    return candidate;
}

} // namespace

ReceiverType getReceiverType(TrackReceiver::Type type)
{
    return type >= 0 && type < int(std::size(DRAMO_TYPES)) ? DRAMO_TYPES[type] : RECEIVER_UNKNOWN;
}

TrackReceiver::Type getJyxReceiverType(ReceiverType type)
{
    return type >= 0 && type < int(std::size(JYX_TYPES)) ? JYX_TYPES[type] : TrackReceiver::UNKNOWN;
}

QString getReceiverTypeName(ReceiverType type)
{
    switch (type) {
    case RECEIVER_MAGNET:
        return QCoreApplication::translate("QObject", "Magnet");
    case RECEIVER_LOOP:
        return QCoreApplication::translate("QObject", "Loop");
    case RECEIVER_IR:
        return QCoreApplication::translate("QObject", "IR", "infrared");
    case RECEIVER_GPS:
        return QCoreApplication::translate("QObject", "GPS");
    case RECEIVER_MYLAPS:
        return QCoreApplication::translate("QObject", "MYLAPS");
    default:
        break;
    }
    return QString();
}

QMap<QString, QVariant> buildDramoSetupFromSetupStruct(
    GlobalSetup const& record, QMap<QString, QVariant> properties, int version)
{
    QVariantMap const keys = trackKeys(record);
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        properties.insert(it.key(), it.value());
    properties.insert(GLOBAL_SETUP_VERSION_PROP, version);
    return properties;
}

QMap<QString, QVariant> buildDramoSetupFromSetupStruct(
    QVector<TrackInfo> const& records, QMap<QString, QVariant> properties, int version)
{
    QVariantList definitions;
    definitions.reserve(records.size());
    for (TrackInfo const& record : records)
        definitions.append(buildTrackPropertiesFromInfo(record));
    properties.insert(TRACK_DEFINITIONS, definitions);
    properties.insert(TRACKS_VERSION_PROP, version);
    return properties;
}

QVariantMap buildTrackPropertiesFromInfo(TrackInfo const& record)
{
    return trackKeys(record);
}

GlobalSetup buildGlobalSetupStructFromDramoSetup(QMap<QString, QVariant> const& properties)
{
    registerSetupTypes();
    GlobalSetup record;
    fillTrack(record, properties, TRACK_NAME_SIZE);
    return record;
}

QVector<TrackInfo> buildTracksFromDramoSetup(QMap<QString, QVariant> const& properties)
{
    registerSetupTypes();
    QVariantList const definitions = properties.value(TRACK_DEFINITIONS).toList();
    QVector<TrackInfo> records;
    records.reserve(definitions.size());
    for (QVariant const& definition : definitions) {
        TrackInfo record;
        fillTrack(record, definition.toMap(), TRACK_NAME_SIZE);
        records.append(record);
    }
    return records;
}

void writeGlobalDefaultSetup(GlobalSetup* record)
{
    *record = GlobalSetup();
    record->magnetCount = 1;
}

TrackInfo getTrackInfoFromTrackLayout(JyxReference<TrackLayout> const& layout, bool cutName)
{
    TrackInfo record;
    QByteArray name = layout->getName().trimmed().toLatin1();
    int const zero = name.indexOf('\0');
    if (zero >= 0)
        name.truncate(zero);
    if (name.size() > TRACK_NAME_SIZE && !cutName)
        return record;
    setName(record.name, name, TRACK_NAME_SIZE);

    int const magnetCount = layout->getMagnetCount();
    int const magnetDelay = layout->getMagnetDelay();
    record.magnetCount = quint8(magnetCount < 2 ? 1 : magnetCount);
    record.magnetDelay = quint8(magnetDelay < 1 ? 0 : magnetDelay);
    TrackReceiver::Type const receiver = layout->getStartFinishReceiver();
    record.splitReceiver = quint8(getReceiverType(receiver));
    record.startFinishReceiver = record.splitReceiver;

    QList<double> const distances = layout->getDistanceSplitPoints();
    record.splitNumber = quint8(std::min(distances.size(), SPLIT_SLOTS));
    for (int i = 0; i < record.splitNumber; ++i)
        record.wheelSplits[std::size_t(i)] = quint32(truncatedToInteger(distances[i] * 1000.0));

    qint64 delay = TD_ONE_SECOND;
    if (receiver == TrackReceiver::IR)
        delay = layout->getIrDelayTime();
    else if (receiver == TrackReceiver::LOOP)
        delay = layout->getLoopDelayTime();
    record.irOrLoopDelay = quint16(delay / TD_ONE_SECOND);

    QVector<Coordinates> const gps = formatGPSSplits(layout->getSplitPoints());
    std::copy_n(gps.constBegin(), std::min(gps.size(), SPLIT_SLOTS), record.gpsSplits.begin());
    return record;
}

QVector<TrackInfo> getTrackInfosFromTrackLayouts(QList<JyxReference<TrackLayout>> const& layouts)
{
    QVector<TrackInfo> records;
    records.reserve(layouts.size()); // one allocation: a store's layouts can take hundreds of kilobytes
    for (JyxReference<TrackLayout> const& layout : layouts) {
        if (!layout)
            continue;
        TrackInfo const record = getTrackInfoFromTrackLayout(layout, false);
        if (record.name[0] != '\0')
            records.append(record);
    }
    return records;
}

QVector<Coordinates> formatGPSSplits(LocationList const& points)
{
    QVector<Coordinates> coordinates;
    coordinates.reserve(points.size());
    for (Location2D const& point : points)
        coordinates.append({truncatedToInteger(point.latitude * 1e7), truncatedToInteger(point.longitude * 1e7)});
    return coordinates;
}

void saveTrackLayouts(QDir const& dir, QList<JyxReference<TrackLayout>> const& layouts)
{
    QVector<TrackInfo> const added = getTrackInfosFromTrackLayouts(layouts);
    QMap<QString, TrackInfo> byName;
    for (TrackInfo const& record : buildTracksFromFile(dir.absolutePath()))
        byName.insert(nameText(record.name), record);
    for (TrackInfo const& record : added)
        byName.insert(nameText(record.name), record);
    QVector<TrackInfo> records;
    records.reserve(byName.size());
    for (TrackInfo const& record : byName)
        records.append(record);
    std::stable_sort(records.begin(), records.end(), trackInfosLessThanByName);
    saveSetup(dir, QByteArray(), QByteArray(), loadTracksIntoBuffer(records, 1), BIT_SETUP_TRACKS);
}

void saveCurrentTrackLayout(QDir const& dir, JyxReference<TrackLayout> const& layout)
{
    if (!layout)
        return;
    QVariantMap const keys = buildTrackPropertiesFromInfo(getTrackInfoFromTrackLayout(layout, true));
    QMap<QString, QVariant> properties = parseSetupIntoProperties(dir, BIT_SETUP_GLOBAL, {});
    // Every key of the track, the number of wheel splits in use with the splits.
    for (QString const* key : {&TRACK_NAME, &MAGNET_COUNT, &MAGNET_DELAY, &SPLIT_RECEIVER, &START_FINISH_RECEIVER,
             &IR_OR_LOOP_DELAY, &GPS_SPLITS, &WHEEL_SPLITS, &SPLIT_NUMBER})
        properties.insert(*key, keys.value(*key));
    saveSetup(dir, properties, BIT_SETUP_GLOBAL);
}

QMap<QString, QVariant> parseTracksIntoProperties(
    QVector<TrackInfo> const& newTracks, QMap<QString, QVariant> properties)
{
    // Unique names among the new tracks, in order.
    QVector<TrackInfo> added = newTracks;
    QSet<QString> taken;
    for (TrackInfo& record : added) {
        QString name = nameText(record.name);
        if (taken.contains(name)) {
            QString const base = name;
            for (int number = 2; taken.contains(name); ++number)
                name = numberedName(base, number);
            setName(record.name, name.toLatin1(), TRACK_NAME_SIZE);
        }
        taken.insert(name);
    }

    // A new track takes the place of the stored one of its name; the others follow the list.
    QVector<TrackInfo> merged;
    for (TrackInfo const& existing : buildTracksFromDramoSetup(properties)) {
        QString const name = nameText(existing.name);
        auto const same = [&name](TrackInfo const& record) { return nameText(record.name) == name; };
        auto const first = std::find_if(added.begin(), added.end(), same);
        if (first == added.end()) {
            merged.append(existing);
            continue;
        }
        merged.append(*first);
        added.erase(std::remove_if(added.begin(), added.end(), same), added.end());
    }
    merged += added;
    return buildDramoSetupFromSetupStruct(merged, properties, 1);
}

} // namespace DramoSetup

bool trackInfosLessThanByName(DramoSetup::TrackInfo const& a, DramoSetup::TrackInfo const& b)
{
    return trackInfoNamesLessThan(a.name.data(), int(a.name.size()), b.name.data(), int(b.name.size()));
}
