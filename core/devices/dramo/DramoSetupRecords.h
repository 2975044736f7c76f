#pragma once
// The records of a Dramo logger's setup files ("LocalSetup.bin", "GlobalSetup.bin", "Tracks.bin"
// in the "Setup" folder of the logger's volume) and the values of the setup property map.
//
// The local setup stays a 420-byte image with its numbers big-endian, exactly as the logger
// writes it: the property conversions (DramoLocalSetup.h) read and write it field by field. The
// global setup and the track records hold their numbers as plain values; they are converted from
// and to the big-endian file order once, when a file image is decoded or built.
//
// All records are plain values, copied freely; nothing here keeps a file open.

#include "model/values/Location2D.h"

#include <QList>
#include <QMetaType>
#include <QVector>
#include <QtGlobal>

#include <array>

namespace DramoSetup {

// The four magic bytes of a setup file, compared as raw bytes.
union MagicUnion {
    char chars[4];
    quint32 word;
};

extern MagicUnion const MAGIC_SETUPLOCAL; // "DLse"
extern MagicUnion const MAGIC_SETUPGLOBAL; // "DGse"
extern MagicUnion const MAGIC_TRACKS; // "TRCK"

enum SetupType : int {
    SETUP_LOCAL = 0,
    SETUP_GLOBAL = 1,
    SETUP_TRACKS = 2,
};

// Which files a read or a save takes: any combination of these bits.
enum SetupBits : unsigned {
    BIT_SETUP_LOCAL = 1,
    BIT_SETUP_GLOBAL = 2,
    BIT_SETUP_TRACKS = 4,
    BIT_SETUP_ALL = 7,
};

constexpr int HEADER_SIZE = 8; // magic and big-endian int32 version
constexpr int LOCAL_SETUP_SIZE = 420; // body of "LocalSetup.bin" version 14
constexpr int GLOBAL_SETUP_SIZE = 204; // body of "GlobalSetup.bin" version 16
constexpr int TRACK_INFO_SIZE = 204; // one record of "Tracks.bin"
constexpr int TRACK_NAME_SIZE = 32; // the most bytes of text a track name holds
constexpr int SPLIT_SLOTS = 8; // wheel splits and GPS split points per track
// The most tracks "Tracks.bin" may hold. The file has no count field; the logger keeps its
// tracks as one list the driver picks from, and the program writes there only the user's own
// track layouts. Far above any such list, the bound keeps a damaged or foreign file on the
// volume from being read whole (up to 2 GiB) at every track check.
constexpr int MAX_TRACK_COUNT = 4096;
constexpr qint64 MAX_TRACKS_FILE_SIZE = HEADER_SIZE + qint64(TRACK_INFO_SIZE) * MAX_TRACK_COUNT;

// The current (newest) and the oldest readable version of a file type.
int getCurrentVersion(SetupType type);
int getOldestVersion(SetupType type);

// One rule of the logger's warning LEDs: a Dramo channel id (135 for none), three further numbers
// and one byte, all carried unchanged (3 reserved zero bytes follow in the record).
struct WarningLEDInformation
{
    quint32 channel = 135;
    quint32 value1 = 0;
    quint32 value2 = 0;
    quint32 value3 = 0;
    quint8 flag = 1;

    bool operator==(WarningLEDInformation const& other) const
    {
        return channel == other.channel && value1 == other.value1 && value2 == other.value2 && value3 == other.value3
            && flag == other.flag;
    }
    bool operator!=(WarningLEDInformation const& other) const { return !(*this == other); }
};

// {135, 0, 0, 0} with the byte 1.
extern WarningLEDInformation const EMPTY_WARNING_LED;

// A GPS split point: degrees × 10^7 as signed 64-bit numbers. Both 0 marks an empty slot.
struct Coordinates
{
    qint64 latitude = 0;
    qint64 longitude = 0;

    bool isEmpty() const { return latitude == 0 && longitude == 0; }
    bool operator==(Coordinates const& other) const
    {
        return latitude == other.latitude && longitude == other.longitude;
    }
    bool operator!=(Coordinates const& other) const { return !(*this == other); }
};

// The body of "LocalSetup.bin" at version 14, its numbers big-endian.
struct LocalSetup
{
    std::array<quint8, LOCAL_SETUP_SIZE> bytes{};
};

// The current track: the body of "GlobalSetup.bin" at version 16, numbers as values.
struct GlobalSetup
{
    quint8 magnetCount = 0;
    quint8 magnetDelay = 0;
    quint8 splitReceiver = 0; // ReceiverType
    quint8 startFinishReceiver = 0; // ReceiverType
    quint8 splitNumber = 0; // wheel splits in use, 0 to 8
    std::array<char, TRACK_NAME_SIZE> name{}; // Latin-1, zero-padded; 32 bytes need no zero
    std::array<quint8, 3> reserved{};
    std::array<quint32, SPLIT_SLOTS> wheelSplits{}; // distances × 1000
    quint16 irOrLoopDelay = 0; // whole seconds
    std::array<quint8, 2> reserved2{};
    std::array<Coordinates, SPLIT_SLOTS> gpsSplits{};
};

// One record of "Tracks.bin", numbers as values.
struct TrackInfo
{
    std::array<char, TRACK_NAME_SIZE + 1> name{}; // Latin-1, at most 32 bytes and a zero
    quint8 magnetCount = 0;
    quint8 magnetDelay = 0;
    quint8 splitReceiver = 0; // ReceiverType
    quint8 startFinishReceiver = 0; // ReceiverType
    quint8 splitNumber = 0; // wheel splits in use, 0 to 8
    std::array<quint8, 2> reserved{};
    std::array<quint32, SPLIT_SLOTS> wheelSplits{}; // distances × 1000
    quint16 irOrLoopDelay = 0; // whole seconds
    std::array<quint8, 2> reserved2{};
    std::array<Coordinates, SPLIT_SLOTS> gpsSplits{};
};

// Equal names (text up to the first zero byte), magnets, receivers, split number, the wheel
// splits in use, delay and all eight GPS slots; wheel splits past splitNumber and reserved bytes
// do not count.
bool operator==(TrackInfo const& a, TrackInfo const& b);
bool operator!=(TrackInfo const& a, TrackInfo const& b);

// The decoded content of one setup folder. The versions are those found on the device (before
// any upgrade); the records are at the current versions.
struct Setups
{
    LocalSetup local;
    int localVersion = 0;
    GlobalSetup global;
    int globalVersion = 0;
    QVector<TrackInfo> tracks;
    int tracksVersion = 0;

    // The current track's GPS split points in degrees, empty slots left out.
    LocationList getGPSSplits() const;
    // The current track's wheel splits in use, in the layout's units (stored value / 1000).
    QList<double> getWheelSplits() const;
};

// The file forms of the global setup and of a track record: `bytes` holds (respectively receives)
// the 204 bytes of one body or record, numbers big-endian.
GlobalSetup decodeGlobalSetup(char const* bytes);
void encodeGlobalSetup(GlobalSetup const& record, char* bytes);
TrackInfo decodeTrackInfo(char const* bytes);
void encodeTrackInfo(TrackInfo const& record, char* bytes);

// Registers the map's value types with Qt's meta-type system under the names the map uses
// ("QVector<quint8>", "QVector<quint32>", "QVector<qint32>", "QVector<WarningLEDInformation>",
// "QVector<DramoSetup::Coordinates>"), with equality, so that maps compare value by value.
// Called by the conversions; safe to call again.
void registerSetupTypes();

} // namespace DramoSetup

Q_DECLARE_TYPEINFO(DramoSetup::WarningLEDInformation, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(DramoSetup::Coordinates, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(DramoSetup::WarningLEDInformation)
Q_DECLARE_METATYPE(DramoSetup::Coordinates)
