/*
 * Answers questions about a Dramo channel number from one constant table, in which the number is
 * also the row index, and decodes the fields of the logger's GPS record. Lookups that need a row
 * get it from row() and turn its null into a neutral answer. Display names first pass through
 * getChannelId, then getName picks an own name, a numbered temperature or the name of the type.
 * readDramoGPSValue takes a raw integer from the stream and scales it with getDivisionFactor,
 * which overrides the table for speed in that record.
 */
#include "import/channels/DramoChannels.h"

#include "import/channels/ChannelNameTable.h"
#include "model/foundation/JyxDataStream.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cmath>
#include <iterator>
#include <limits>

namespace DramoChannels {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The ids 0 to 75 have no enumerators, yet the cast is well defined because the enum has a fixed
// underlying type. It is constexpr so that the tables can be checked at compile time.
constexpr DramoChannelId D(int id)
{
    return static_cast<DramoChannelId>(id);
}

// Rows are filled by position, so a change in the order of these fields must be made in every row
// as well.
struct DramoChannelInfo
{
    DramoChannelId id;
    Channel::Type type; // 0: no type
    bool selectable;
    // A factor below 1 scales up: with 0.1 for id 8, a raw 95 becomes 950.
    double divisionFactor; // raw / factor = value; -1: no numeric value
    bool usedInOldParser;
    qint32 dataType;
    bool normalize;
};

// Row i holds id i. The ids are stored in stores and in logger setups as they stand, so rows keep
// their ids even where they look redundant (ids 72 and 73 share one type).
constexpr DramoChannelInfo CHANNELS[] = {
    // --- rows ---
    {D(0), Channel::TYPE_NONE, false, -1, false, 3, false}, {D(1), Channel::TYPE_DISTANCE, true, 1000, false, 3, false},
    {D(2), Channel::TYPE_BATTERY_VOLTAGE, true, 100, true, 2, false},
    {D(3), Channel::TYPE_INTERNAL_TEMPERATURE, true, 100, false, 2, false},
    {D(4), Channel::TYPE_RPM, true, 1, true, 2, false}, {D(5), Channel::TYPE_SPEED, true, 100, true, 2, false},
    {D(6), Channel::TYPE_TEMPERATURE, true, 100, true, 6, false},
    {D(7), Channel::TYPE_TEMPERATURE, true, 100, true, 6, false},
    {D(8), Channel::TYPE_PRESSURE, true, 0.1, true, 2, false},
    {D(9), Channel::TYPE_BAROMETRIC_TEMPERATURE, false, 100, false, 2, false},
    {D(10), Channel::TYPE_GEAR, true, 1, false, 1, false}, {D(11), Channel::TYPE_NONE, false, -1, false, 19, false},
    {D(12), Channel::TYPE_NONE, false, -1, false, 6, false}, {D(13), Channel::TYPE_NONE, false, -1, false, 6, false},
    {D(14), Channel::TYPE_LATITUDE, true, 1e7, false, 6, false},
    {D(15), Channel::TYPE_LONGITUDE, true, 1e7, false, 6, false},
    {D(16), Channel::TYPE_ALTITUDE, true, 1000, false, 6, false},
    {D(17), Channel::TYPE_GPS_SPEED, true, 100, false, 3, false},
    {D(18), Channel::TYPE_HEADING, true, 100000, false, 3, false},
    {D(19), Channel::TYPE_POSITIONAL_DOP, true, 100, false, 2, false},
    {D(20), Channel::TYPE_HORIZONTAL_DOP, true, 100, false, 2, false},
    {D(21), Channel::TYPE_VERTICAL_DOP, true, 100, false, 2, false},
    {D(22), Channel::TYPE_NONE, false, -1, false, 2, false}, {D(23), Channel::TYPE_NONE, false, -1, false, 3, false},
    {D(24), Channel::TYPE_SPEED_FRONT_RIGHT, true, 100, false, 2, false},
    {D(25), Channel::TYPE_SPEED_FRONT_LEFT, true, 100, false, 2, false},
    {D(26), Channel::TYPE_SPEED_REAR_LEFT, true, 100, false, 2, false},
    {D(27), Channel::TYPE_SPEED_REAR_RIGHT, true, 100, false, 2, false},
    {D(28), Channel::TYPE_WATER_TEMPERATURE, true, 100, false, 6, false},
    {D(29), Channel::TYPE_CYLINDER_TEMPERATURE, true, 100, false, 6, false},
    {D(30), Channel::TYPE_EXHAUST_TEMPERATURE, true, 100, false, 6, false},
    {D(31), Channel::TYPE_THROTTLE_POSITION, true, 1, false, 6, true},
    {D(32), Channel::TYPE_BRAKE, true, 1, false, 6, true},
    {D(33), Channel::TYPE_STEERING_ANGLE, true, 10, false, 6, false},
    {D(34), Channel::TYPE_POWER_VALVE, true, 1, false, 6, true},
    {D(35), Channel::TYPE_LAMBDA, true, 100, false, 1, false},
    {D(36), Channel::TYPE_BRAKE_PRESSURE, true, 1, false, 6, false},
    {D(37), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(38), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(39), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(40), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(41), Channel::TYPE_NONE, false, -1, false, 0, false},
    {D(42), Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE, true, 1, false, 2, false},
    {D(43), Channel::TYPE_LAMBDA_STATUS, true, 1, false, 2, false},
    {D(44), Channel::TYPE_ACCELEROMETER_X_AXIS, true, 1000, false, 5, false},
    {D(45), Channel::TYPE_ACCELEROMETER_Y_AXIS, true, 1000, false, 5, false},
    {D(46), Channel::TYPE_ACCELEROMETER_Z_AXIS, true, 1000, false, 5, false},
    {D(47), Channel::TYPE_GYROSCOPE_X_AXIS, true, 1000, false, 6, false},
    {D(48), Channel::TYPE_GYROSCOPE_Y_AXIS, true, 1000, false, 6, false},
    {D(49), Channel::TYPE_GYROSCOPE_Z_AXIS, true, 1000, false, 6, false},
    {D(50), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(51), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(52), Channel::TYPE_TEMPERATURE, true, 100, false, 6, false},
    {D(53), Channel::TYPE_TIRE_TEMPERATURE_FRONT_RIGHT, true, 100, false, 6, false},
    {D(54), Channel::TYPE_TIRE_TEMPERATURE_FRONT_LEFT, true, 100, false, 6, false},
    {D(55), Channel::TYPE_TIRE_TEMPERATURE_REAR_RIGHT, true, 100, false, 6, false},
    {D(56), Channel::TYPE_TIRE_TEMPERATURE_REAR_LEFT, true, 100, false, 6, false},
    {D(57), Channel::TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_RIGHT, true, 1, false, 39, false},
    {D(58), Channel::TYPE_TIRE_TEMPERATURE_ARRAY_FRONT_LEFT, true, 1, false, 39, false},
    {D(59), Channel::TYPE_TIRE_TEMPERATURE_ARRAY_REAR_RIGHT, true, 1, false, 39, false},
    {D(60), Channel::TYPE_TIRE_TEMPERATURE_ARRAY_REAR_LEFT, true, 1, false, 39, false},
    {D(61), Channel::TYPE_NONE, false, 1, false, 6, false}, {D(62), Channel::TYPE_NONE, false, 1, false, 6, false},
    {D(63), Channel::TYPE_POSITION, false, 1, false, 6, false},
    {D(64), Channel::TYPE_GAP_FRONT, false, 1, false, 6, false},
    {D(65), Channel::TYPE_GAP_BEHIND, false, 1, false, 6, false},
    {D(66), Channel::TYPE_NONE, false, 1, false, 6, false}, {D(67), Channel::TYPE_NONE, false, 1, false, 6, false},
    {D(68), Channel::TYPE_NONE, false, 1, false, 6, false},
    {D(69), Channel::TYPE_TIME_TO_GO, false, 1, false, 6, false},
    {D(70), Channel::TYPE_NONE, false, 1, false, 6, false}, {D(71), Channel::TYPE_NONE, false, -1, false, 0, false},
    {D(72), Channel::TYPE_AIRSPEED_PRESSURE, true, 1, false, 5, false},
    {D(73), Channel::TYPE_AIRSPEED_PRESSURE, true, 1, false, 5, false},
    {D(74), Channel::TYPE_NONE, false, 1, false, 5, false},
    {D(75), Channel::TYPE_RELATIVE_HUMIDITY, false, 1000, false, 5, false},
    // --- end of rows ---
};

constexpr int CHANNEL_COUNT = int(std::size(CHANNELS));

constexpr bool rowsHoldTheirPosition()
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        if (CHANNELS[i].id != i)
            return false;
    }
    return true;
}
// A row inserted, dropped or swapped stops the build here, before lookups by index could hand out
// a neighbour's data. A new row goes at the end with the next id, 76, and the count in the
// condition has to follow. Ids 134 to 136 are taken by the enum, so the table can't grow into
// them.
static_assert(CHANNEL_COUNT == 76 && rowsHoldTheirPosition(), "row i must hold id i");

// QT_TRANSLATE_NOOP3 expands to a braced pair of text and comment, which initialises this struct
// directly; the two members must stay in that order.
struct TranslatableText
{
    char const* source;
    char const* disambiguation;
};

struct OwnName
{
    DramoChannelId id;
    char const* longName;
    TranslatableText shortName;
};

// Ids that have names of their own instead of their type's (translated in the QObject context).
constexpr OwnName OWN_NAMES[] = {
    // --- own names ---
    {D(0), QT_TRANSLATE_NOOP("QObject", "Time"), QT_TRANSLATE_NOOP3("QObject", "Time", "")},
    {D(11), QT_TRANSLATE_NOOP("QObject", "GPS"), QT_TRANSLATE_NOOP3("QObject", "GPS", "")},
    {D(12), QT_TRANSLATE_NOOP("QObject", "GPS Time"), QT_TRANSLATE_NOOP3("QObject", "GPS Time", "")},
    {D(13), QT_TRANSLATE_NOOP("QObject", "GPS Date"), QT_TRANSLATE_NOOP3("QObject", "GPS Date", "")},
    {D(22), QT_TRANSLATE_NOOP("QObject", "GPS Information"), QT_TRANSLATE_NOOP3("QObject", "GPS Info", "")},
    {D(23), QT_TRANSLATE_NOOP("QObject", "Session Time"), QT_TRANSLATE_NOOP3("QObject", "Session Time", "")},
    {D(41), QT_TRANSLATE_NOOP("QObject", "Receiver"), QT_TRANSLATE_NOOP3("QObject", "Recv", "receiver")},
    {D(61), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Laptime"), QT_TRANSLATE_NOOP3("QObject", "ML LT", "MYLAPS laptime")},
    {D(62), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Lap"), QT_TRANSLATE_NOOP3("QObject", "ML Lap", "MYLAPS lap")},
    {D(63), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Position"),
        QT_TRANSLATE_NOOP3("QObject", "ML Pos", "MYLAPS position")},
    {D(64), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Gap Front"),
        QT_TRANSLATE_NOOP3("QObject", "ML GF", "MYLAPS gap front")},
    {D(65), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Gap Behind"),
        QT_TRANSLATE_NOOP3("QObject", "ML GB", "MYLAPS gap behind")},
    {D(66), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Gap to Leader"),
        QT_TRANSLATE_NOOP3("QObject", "ML GL", "MYLAPS gap to leader")},
    {D(67), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Last Time Difference"),
        QT_TRANSLATE_NOOP3("QObject", "ML LTD", "MYLAPS last time difference")},
    {D(68), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Personal Best Difference"),
        QT_TRANSLATE_NOOP3("QObject", "ML PBD", "MYLAPS personal best difference")},
    {D(69), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Time to Go"),
        QT_TRANSLATE_NOOP3("QObject", "ML TTG", "MYLAPS time to go")},
    {D(70), QT_TRANSLATE_NOOP("QObject", "MYLAPS - Time Since Trigger"),
        QT_TRANSLATE_NOOP3("QObject", "ML TST", "MYLAPS time since trigger")},
    {D(71), QT_TRANSLATE_NOOP("QObject", "MYLAPS Authenticator"),
        QT_TRANSLATE_NOOP3("QObject", "ML Auth", "MYLAPS authenticator")},
    {D(72), QT_TRANSLATE_NOOP("QObject", "Airspeed Pressure"),
        QT_TRANSLATE_NOOP3("QObject", "AS Press", "airspeed pressure")},
    {D(73), QT_TRANSLATE_NOOP("QObject", "Airspeed Pressure 2"),
        QT_TRANSLATE_NOOP3("QObject", "AS Press 2", "airspeed pressure 2")},
    {D(75), QT_TRANSLATE_NOOP("QObject", "Humidity"), QT_TRANSLATE_NOOP3("QObject", "Hum", "humidity")},
    // --- end of own names ---
};

// The ids of the plain temperature inputs; their names are numbered by their place in this list.
constexpr DramoChannelId TEMP_CHANNEL_IDS[] = {
    // --- temperature ids ---
    D(6), D(7), D(37), D(38), D(39), D(40), D(50), D(51), D(52),
    // --- end of temperature ids ---
};

// Gives null for an id outside the table, including 134 to 136, so each caller tests the pointer
// before reading a field.
DramoChannelInfo const* row(int id)
{
    return ChannelNameTable::rowAtIndex(CHANNELS, id);
}

// Reads an integer of the field's width in the stream's byte order; the read is checked and counted
// by the stream, and throws DataException when the stream ends inside the field.
template <typename Integer> Integer readInteger(JyxDataStream& stream)
{
    // Going through a byte buffer keeps the result independent of the host's byte order and of
    // alignment. The bytes 01 02 read as quint16 give 258 in a big-endian stream and 513 in a
    // little-endian one.
    uchar bytes[sizeof(Integer)];
    stream.readRawData(reinterpret_cast<char*>(bytes), int(sizeof(Integer)));
    return stream.byteOrder() == QDataStream::BigEndian ? qFromBigEndian<Integer>(bytes)
                                                        : qFromLittleEndian<Integer>(bytes);
}

// The tables only mark their texts for extraction; the lookup happens here on each call, so a
// newly installed translator takes effect at the next one. Context and disambiguation have to
// equal those in the macros, or translate() gives back the source text.
QString translated(char const* source, char const* disambiguation)
{
    return QCoreApplication::translate("QObject", source, disambiguation && *disambiguation ? disambiguation : nullptr);
}

// Tries the sources from the most specific to the general one: own name, numbered temperature,
// "None", then the name of the type. Id 63 therefore shows its MYLAPS name although its row has a
// type, while id 28 falls through to the name of the water temperature type.
QString getName(DramoChannelId id, bool shortName)
{
    for (auto const& own : OWN_NAMES) {
        if (own.id == id)
            return shortName ? translated(own.shortName.source, own.shortName.disambiguation)
                             : translated(own.longName, nullptr);
    }
    // The number shown is the place in the list plus one, not the id: id 50 sits at index 6 and
    // gets 7. Inserting an id before others would renumber them on screen, so new ones belong at
    // the end. CHANNELS can be indexed without a check because every id listed has a row.
    for (int i = 0; i < int(std::size(TEMP_CHANNEL_IDS)); ++i) {
        if (TEMP_CHANNEL_IDS[i] == id)
            return QStringLiteral("%1 %2").arg(
                Channel::getDisplayNameByType(CHANNELS[id].type, shortName), QString::number(i + 1));
    }
    if (id == DRAMO_CHANNEL_NONE)
        return translated(QT_TRANSLATE_NOOP("QObject", "None"), nullptr);
    DramoChannelInfo const* info = row(id);
    return Channel::getDisplayNameByType(info ? info->type : Channel::TYPE_NONE, shortName);
}

} // namespace

int getChannelCount()
{
    return CHANNEL_COUNT;
}

// Maps every int to a valid id or to the invalid one: 75 stays 75, 76 and -1 become 136, and 134
// and 135 pass although they have no row. A valid result is thus no proof that a row exists.
DramoChannelId getChannelId(int id)
{
    if ((id >= 0 && id < CHANNEL_COUNT) || id == DRAMO_CHANNEL_UNNAMED || id == DRAMO_CHANNEL_NONE)
        return D(id);
    return DRAMO_CHANNEL_INVALID;
}

Channel::Type getChannelType(int id)
{
    DramoChannelInfo const* info = row(id);
    return info ? info->type : Channel::TYPE_NONE;
}

// A type alone does not make a channel selectable: id 63 has one and is still refused.
bool channelIsSelectable(int id)
{
    DramoChannelInfo const* info = row(id);
    return info && info->selectable;
}

// The override comes before the table, and variant has no effect on other ids. For id 17 a GPS
// record raw of 10000 divided by 277.78 gives 36 km/h; with the table's factor of 100 the same
// speed is a raw 3600. The result can be -1, so test the sign before dividing.
double getDivisionFactor(int id, int variant)
{
    // The GPS record carries speed in units of 1/3.6 m/s per thousand; everywhere else id 17 is in
    // hundredths of km/h.
    if (id == 17 && variant == 1)
        return 1000.0 / 3.6;
    DramoChannelInfo const* info = row(id);
    return info ? info->divisionFactor : -1.0;
}

bool channelUsedInOldParser(int id)
{
    DramoChannelInfo const* info = row(id);
    return info && info->usedInOldParser;
}

int getChannelDataType(int id)
{
    DramoChannelInfo const* info = row(id);
    return info ? info->dataType : 0;
}

bool getNormalize(int id)
{
    DramoChannelInfo const* info = row(id);
    return info && info->normalize;
}

bool channelIsTemperature(int id)
{
    DramoChannelInfo const* info = row(id);
    return info && Channel::getTempTypes().contains(info->type);
}

bool channelIsArrayTemperature(DramoChannelId id)
{
    DramoChannelInfo const* info = row(id);
    return info && Channel::getArrayTempTypes().contains(info->type);
}

// A plain range test that does not look at the table; the six axes have to keep adjacent ids.
bool channelIsIMU(DramoChannelId id)
{
    return id >= 44 && id <= 49;
}

QString getDisplayName(int id)
{
    return getName(getChannelId(id), false);
}

QString getShortDisplayName(int id)
{
    return getName(getChannelId(id), true);
}

// Moves the stream by one field per call and never seeks, so the caller has to ask for the ids in
// the order in which the fields lie in the record. Ids 12 to 18 take four bytes each and 19 to 22
// two, which makes 36 bytes when each is read once.
double readDramoGPSValue(int id, JyxDataStream& stream)
{
    double raw = NaN;
    switch (id) {
    case 12: // GPS time
    case 13: // GPS date
        // The value is not decoded, but its bytes must be consumed or the next field would start
        // in the wrong place.
        stream.skipRawData(4);
        return NaN;
    case 14: // latitude
    case 15: // longitude
    case 16: // altitude
        // Signed, since southern latitudes, western longitudes and heights below zero are
        // negative. A raw -338500000 with factor 1e7 is -33.85 degrees.
        raw = readInteger<qint32>(stream);
        break;
    case 17: // GPS speed
    case 18: // heading
        // Unsigned, so a raw with the top bit set stays positive; a heading raw of 27000000
        // divided by 100000 is 270.
        raw = readInteger<quint32>(stream);
        break;
    case 19: // positional DOP
    case 20: // horizontal DOP
    case 21: // vertical DOP
        raw = readInteger<quint16>(stream);
        break;
    case 22: // GPS information
        stream.skipRawData(2);
        return NaN;
    default:
        return NaN;
    }
    // Variant 1 selects the record's own scale for speed. The ids that get here have positive
    // factors in the table; the test below keeps a row set to -1 from yielding a number with the
    // wrong sign.
    double const factor = getDivisionFactor(id, id == 17 ? 1 : 0);
    return factor < 0 ? NaN : raw / factor;
}

} // namespace DramoChannels
