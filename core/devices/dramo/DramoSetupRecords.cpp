/*
 * Converts the 204-byte bodies of the global setup and the track records between big-endian file
 * order and plain structs, and supplies their comparison, unit conversions and meta-type
 * registration. Each decode and encode function handles its own first 40 bytes and leaves offsets
 * 40 to 203 to one shared pair of templates. Reserved bytes travel along, so decoding and then
 * encoding a body gives the same bytes. The raw pointers carry no length, so the caller must make
 * sure that 204 bytes are there.
 */
#include "devices/dramo/DramoSetupRecords.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace DramoSetup {

// Kept as characters, so the bytes in memory match the file whatever the byte order of the host.
MagicUnion const MAGIC_SETUPLOCAL = {{'D', 'L', 's', 'e'}};
MagicUnion const MAGIC_SETUPGLOBAL = {{'D', 'G', 's', 'e'}};
MagicUnion const MAGIC_TRACKS = {{'T', 'R', 'C', 'K'}};

WarningLEDInformation const EMPTY_WARNING_LED{};

// upgradeSetup aims at this number, so raising it for a file type also needs a new step in that
// type's tables and a new body size.
int getCurrentVersion(SetupType type)
{
    switch (type) {
    case SETUP_LOCAL:
        return 14;
    case SETUP_GLOBAL:
        return 16;
    case SETUP_TRACKS:
        break;
    }
    return 1;
}

int getOldestVersion(SetupType type)
{
    return type == SETUP_TRACKS ? 1 : 11;
}

namespace {

// Both records share the layout from offset 40 on: wheel splits, delay, reserved, GPS slots.
constexpr int WHEEL_SPLITS_AT = 40;
constexpr int DELAY_AT = 72;
constexpr int RESERVED2_AT = 74;
constexpr int GPS_SPLITS_AT = 76;
constexpr int COORDINATES_SIZE = 16;

// Slot 1, for example, has its wheel split at 40 + 4 = 44 and its GPS point at 76 + 16 = 92. The
// eighth point ends at 76 + 128 = 204, the end of the body.
template <class Record> void decodeSplits(char const* bytes, Record& record)
{
    for (int i = 0; i < SPLIT_SLOTS; ++i) {
        record.wheelSplits[i] = qFromBigEndian<quint32>(bytes + WHEEL_SPLITS_AT + 4 * i);
        char const* slot = bytes + GPS_SPLITS_AT + COORDINATES_SIZE * i;
        record.gpsSplits[i].latitude = qFromBigEndian<qint64>(slot);
        record.gpsSplits[i].longitude = qFromBigEndian<qint64>(slot + 8);
    }
    record.irOrLoopDelay = qFromBigEndian<quint16>(bytes + DELAY_AT);
    std::memcpy(record.reserved2.data(), bytes + RESERVED2_AT, record.reserved2.size());
}

template <class Record> void encodeSplits(Record const& record, char* bytes)
{
    for (int i = 0; i < SPLIT_SLOTS; ++i) {
        qToBigEndian<quint32>(record.wheelSplits[i], bytes + WHEEL_SPLITS_AT + 4 * i);
        char* slot = bytes + GPS_SPLITS_AT + COORDINATES_SIZE * i;
        qToBigEndian<qint64>(record.gpsSplits[i].latitude, slot);
        qToBigEndian<qint64>(record.gpsSplits[i].longitude, slot + 8);
    }
    qToBigEndian<quint16>(record.irOrLoopDelay, bytes + DELAY_AT);
    std::memcpy(bytes + RESERVED2_AT, record.reserved2.data(), record.reserved2.size());
}

// The search stops at `size`, so a name that fills its array without a zero byte is not read past
// its end.
QString nameText(char const* name, std::size_t size)
{
    std::size_t const length = std::find(name, name + size, '\0') - name;
    return QString::fromLatin1(name, int(length));
}

} // namespace

GlobalSetup decodeGlobalSetup(char const* bytes)
{
    GlobalSetup record;
    record.magnetCount = quint8(bytes[0]);
    record.magnetDelay = quint8(bytes[1]);
    record.splitReceiver = quint8(bytes[2]);
    record.startFinishReceiver = quint8(bytes[3]);
    record.splitNumber = quint8(bytes[4]);
    // The name covers offsets 5 to 36; three reserved bytes then fill the gap up to the shared
    // part at 40.
    std::memcpy(record.name.data(), bytes + 5, record.name.size());
    std::memcpy(record.reserved.data(), bytes + 37, record.reserved.size());
    decodeSplits(bytes, record);
    return record;
}

void encodeGlobalSetup(GlobalSetup const& record, char* bytes)
{
    bytes[0] = char(record.magnetCount);
    bytes[1] = char(record.magnetDelay);
    bytes[2] = char(record.splitReceiver);
    bytes[3] = char(record.startFinishReceiver);
    bytes[4] = char(record.splitNumber);
    std::memcpy(bytes + 5, record.name.data(), record.name.size());
    std::memcpy(bytes + 37, record.reserved.data(), record.reserved.size());
    encodeSplits(record, bytes);
}

TrackInfo decodeTrackInfo(char const* bytes)
{
    TrackInfo record;
    // The name takes 33 bytes here, one more than in the global setup, so the single-byte numbers
    // start at 33 and two reserved bytes remain before offset 40.
    std::memcpy(record.name.data(), bytes, record.name.size());
    record.magnetCount = quint8(bytes[33]);
    record.magnetDelay = quint8(bytes[34]);
    record.splitReceiver = quint8(bytes[35]);
    record.startFinishReceiver = quint8(bytes[36]);
    record.splitNumber = quint8(bytes[37]);
    std::memcpy(record.reserved.data(), bytes + 38, record.reserved.size());
    decodeSplits(bytes, record);
    return record;
}

void encodeTrackInfo(TrackInfo const& record, char* bytes)
{
    std::memcpy(bytes, record.name.data(), record.name.size());
    bytes[33] = char(record.magnetCount);
    bytes[34] = char(record.magnetDelay);
    bytes[35] = char(record.splitReceiver);
    bytes[36] = char(record.startFinishReceiver);
    bytes[37] = char(record.splitNumber);
    std::memcpy(bytes + 38, record.reserved.data(), record.reserved.size());
    encodeSplits(record, bytes);
}

bool operator==(TrackInfo const& a, TrackInfo const& b)
{
    // Compared as text, because bytes after the first zero may differ between equal names.
    if (nameText(a.name.data(), a.name.size()) != nameText(b.name.data(), b.name.size()))
        return false;
    if (a.magnetCount != b.magnetCount || a.magnetDelay != b.magnetDelay || a.splitReceiver != b.splitReceiver
        || a.startFinishReceiver != b.startFinishReceiver || a.splitNumber != b.splitNumber
        || a.irOrLoopDelay != b.irOrLoopDelay)
        return false;
    // The byte can hold up to 255, so the cap keeps the range inside the eight slots. With
    // splitNumber 2, only slots 0 and 1 are compared.
    int const used = std::min<int>(a.splitNumber, SPLIT_SLOTS);
    return std::equal(a.wheelSplits.begin(), a.wheelSplits.begin() + used, b.wheelSplits.begin())
        && a.gpsSplits == b.gpsSplits;
}

bool operator!=(TrackInfo const& a, TrackInfo const& b)
{
    return !(a == b);
}

LocationList Setups::getGPSSplits() const
{
    LocationList points;
    for (Coordinates const& slot : global.gpsSplits) {
        // Latitude 520000000 with longitude 0 is kept, as 52.0 and 0.0. Skipped slots leave no
        // gap, so a list position need not equal the slot number.
        if (!slot.isEmpty())
            points.append(Location2D(double(slot.latitude) / 1e7, double(slot.longitude) / 1e7));
    }
    return points;
}

QList<double> Setups::getWheelSplits() const
{
    QList<double> splits;
    // Capped like the comparison above; a stored 12500 comes out as 12.5.
    int const used = std::min<int>(global.splitNumber, SPLIT_SLOTS);
    for (int i = 0; i < used; ++i)
        splits.append(global.wheelSplits[std::size_t(i)] / 1000.0);
    return splits;
}

void registerSetupTypes()
{
    // A static local is initialised once, even when several threads call, so later calls register
    // nothing again.
    static bool const registered = [] {
        qRegisterMetaType<WarningLEDInformation>("WarningLEDInformation");
        qRegisterMetaType<Coordinates>("DramoSetup::Coordinates");
        qRegisterMetaType<QVector<quint8>>("QVector<quint8>");
        qRegisterMetaType<QVector<quint32>>("QVector<quint32>");
        qRegisterMetaType<QVector<qint32>>("QVector<qint32>");
        qRegisterMetaType<QVector<WarningLEDInformation>>("QVector<WarningLEDInformation>");
        qRegisterMetaType<QVector<Coordinates>>("QVector<DramoSetup::Coordinates>");
        // Without a comparator, QVariant would not compare such vectors by their contents, and
        // maps with equal values could count as different.
        QMetaType::registerEqualsComparator<QVector<quint8>>();
        QMetaType::registerEqualsComparator<QVector<quint32>>();
        QMetaType::registerEqualsComparator<QVector<qint32>>();
        QMetaType::registerEqualsComparator<QVector<WarningLEDInformation>>();
        QMetaType::registerEqualsComparator<QVector<Coordinates>>();
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace DramoSetup
