/*
 * Answers questions about the channels of two logger models from one constant table per model and
 * a switch on the channel code. buildMap expands compact tables of codes and ports into flat rows,
 * once per model on first use; the type lookup and the alias lookup scan those rows and take the
 * first match. Display names come from getName instead of the rows, so a new channel has to be
 * entered in both places. Size, scaling, offset and min/max are passed on to the port functions of
 * Torvix, with overrides for lambda and steering.
 */
#include "import/channels/TorvixChannels.h"

#include "devices/torvix/TorvixPorts.h"

#include <QCoreApplication>

#include <initializer_list>

namespace TorvixChannels {
namespace {

// The table in buildMap spells this code and port as the literals 142 and 10, so a change here has
// to be made there too.
constexpr quint16 STEERING_CODE = 142;
constexpr quint32 STEERING_PORT = 10;
constexpr quint16 SPEED_CODE = 48;
// Equal to ALTITUDE_CODE. getName rejects anything higher before its switch, so a case for a code
// above 260 has no effect until this is raised.
constexpr quint16 HIGHEST_CODE = 260;

// One line of the map: codes and ports that share a type; the ports of one model only are listed
// apart.
struct MapGroup
{
    // Each code is combined with each port: {51, 58, 71, 79} with {3, 4, 13, 14} gives 16 rows.
    // The lists only refer to arrays that live as long as the table in buildMap, so a group must
    // not be kept beyond that function.
    std::initializer_list<int> codes;
    std::initializer_list<int> ports; // both models
    std::initializer_list<int> brenlowPorts; // Brenlow only
    std::initializer_list<int> dastikPorts; // Dastik only
    Channel::Type type;
    // Attached to every row the group yields. The groups with aliases have one code and one port,
    // so that a name leads to a single id.
    std::initializer_list<char const*> aliases;
};

// Produces the rows of one model: group by group and code by code, the shared ports before the
// model's own, then the axis rows. If a pair of port and code were entered twice, the later row
// would never be found.
std::vector<ChannelMapEntry> buildMap(bool isDastik)
{
    // The accelerometer and gyroscope rows have one type per port.
    struct AxisRow
    {
        int code;
        int port;
        Channel::Type type;
        // Compared with isDastik in the last loop, so a row goes to exactly one model; an axis
        // present on both would need two rows.
        bool dastik;
    };
    // Codes 142, 161, 200, 203 and 257 are spread over several groups because their type depends
    // on the port: 161 is the throttle on port 12, the brake on 15 and a plain ratio on 10. Within
    // one model a port may stand in only one group of its code.
    MapGroup const groups[] = {
        {{31}, {0}, {}, {}, Channel::TYPE_NONE, {"time 1/100 sec"}},
        {{41}, {1}, {}, {}, Channel::TYPE_RPM, {"rpm"}},
        {{42}, {1}, {}, {}, Channel::TYPE_RPM, {}},
        {{46}, {2}, {}, {}, Channel::TYPE_GPS_SPEED, {"speed gps"}},
        {{47}, {28}, {}, {}, Channel::TYPE_SPEED, {}},
        {{48}, {9, 27}, {17, 18}, {}, Channel::TYPE_SPEED, {}},
        {{51, 58, 71, 79}, {3, 4, 13, 14}, {}, {}, Channel::TYPE_TEMPERATURE, {}},
        {{91, 92, 93, 101, 102, 103}, {5, 11}, {}, {}, Channel::TYPE_PRESSURE, {}},
        {{116}, {4, 14}, {21}, {}, Channel::TYPE_LAMBDA, {}},
        {{118}, {4, 14}, {}, {}, Channel::TYPE_LAMBDA, {}},
        {{131, 132}, {26}, {}, {}, Channel::TYPE_NONE, {}},
        {{141}, {10, 12, 15, 19, 20}, {}, {16, 17, 18, 21, 22}, Channel::TYPE_RATIO, {}},
        {{142}, {10}, {}, {}, Channel::TYPE_STEERING, {"steering wheel"}},
        {{142}, {12, 15, 19, 20}, {}, {16, 17, 18, 21, 22}, Channel::TYPE_RATIO, {}},
        {{161}, {12}, {}, {}, Channel::TYPE_THROTTLE_POSITION, {"gas"}},
        {{161}, {15}, {}, {}, Channel::TYPE_BRAKE, {"brake"}},
        {{161}, {10, 19, 20}, {}, {16, 17, 18, 21, 22}, Channel::TYPE_RATIO, {}},
        {{162}, {10, 12, 15, 19, 20}, {}, {16, 17, 18, 21, 22}, Channel::TYPE_RATIO, {}},
        {{200}, {6}, {}, {}, Channel::TYPE_LATERAL_ACCELERATION, {"gf. x"}},
        {{200}, {7}, {}, {}, Channel::TYPE_LONGITUDINAL_ACCELERATION, {"gf. y"}},
        {{200}, {8}, {}, {}, Channel::TYPE_VERTICAL_ACCELERATION, {"gf. z"}},
        {{201}, {23}, {}, {}, Channel::TYPE_GEAR, {}},
        {{203}, {24}, {}, {}, Channel::TYPE_POWER_VALVE, {}},
        {{203}, {}, {16}, {}, Channel::TYPE_OTHER, {}},
        {{204}, {}, {22}, {}, Channel::TYPE_HEADING, {}},
        {{210, 211, 212, 213, 214}, {62}, {}, {}, Channel::TYPE_NONE, {}},
        {{257}, {25}, {}, {}, Channel::TYPE_LONGITUDINAL_ACCELERATION, {}},
        {{257}, {}, {16}, {}, Channel::TYPE_NONE, {}},
        {{LATITUDE_CODE}, {Torvix::LATITUDE_PORT}, {}, {}, Channel::TYPE_LATITUDE, {"lat", "lat."}},
        {{LONGITUDE_CODE}, {Torvix::LONGITUDE_PORT}, {}, {}, Channel::TYPE_LONGITUDE, {"lon", "lon."}},
        {{ALTITUDE_CODE}, {Torvix::ALTITUDE_PORT}, {}, {}, Channel::TYPE_ALTITUDE, {"altitude"}},
    };
    // Ports 29 to 31 occur on both models with different meanings: port 30 is accelerometer Y
    // under code 111 on Dastik and gyroscope Y under code 200 on Brenlow.
    AxisRow const axes[] = {
        {111, 29, Channel::TYPE_ACCELEROMETER_X_AXIS, true},
        {111, 30, Channel::TYPE_ACCELEROMETER_Y_AXIS, true},
        {111, 31, Channel::TYPE_ACCELEROMETER_Z_AXIS, true},
        {200, 29, Channel::TYPE_GYROSCOPE_X_AXIS, false},
        {200, 30, Channel::TYPE_GYROSCOPE_Y_AXIS, false},
        {200, 31, Channel::TYPE_GYROSCOPE_Z_AXIS, false},
    };

    std::vector<ChannelMapEntry> rows;
    // Adds one row per port, so an empty port list adds nothing.
    auto add = [&rows](int code, std::initializer_list<int> ports, Channel::Type type, QStringList const& aliases) {
        for (int port : ports)
            rows.push_back(ChannelMapEntry{quint32(port), quint32(code), type, aliases});
    };
    for (MapGroup const& group : groups) {
        QStringList aliases;
        for (char const* alias : group.aliases)
            aliases.append(QString::fromLatin1(alias));
        for (int code : group.codes) {
            add(code, group.ports, group.type, aliases);
            // For code 141 this adds five more rows on Dastik, ten in all, and none on Brenlow.
            add(code, isDastik ? group.dastikPorts : group.brenlowPorts, group.type, aliases);
        }
    }
    for (AxisRow const& axis : axes) {
        if (axis.dastik == isDastik)
            add(axis.code, {axis.port}, axis.type, {});
    }
    return rows;
}

std::vector<ChannelMapEntry> const& channelMap(bool isDastik)
{
    return isDastik ? dastikChannelMap() : brenlowChannelMap();
}

// Goes into the ids that getChannelFromName builds, so that they belong to the model that was
// asked for.
quint8 modelValue(bool isDastik)
{
    return isDastik ? MODEL_DASTIK : MODEL_BRENLOW;
}

// The context has to be the one in the QT_TRANSLATE_NOOP markers, because Qt looks texts up by
// context; with another one the source text would come back untranslated.
QString translated(char const* text, char const* disambiguation = nullptr)
{
    return QCoreApplication::translate("QObject", text, disambiguation);
}

// A long name and a short one with the disambiguation it is translated with.
struct Names
{
    char const* longName;
    // QT_TRANSLATE_NOOP3 expands to a braced pair of text and disambiguation that initialises this
    // struct directly, so the order of the two members must stay.
    struct
    {
        char const* source;
        char const* disambiguation;
    } shortName;
};

// Names holds only untranslated literals, which is why tables of it can be static; the translation
// happens here, on each call.
QString pick(Names const& names, bool shortName)
{
    return shortName ? translated(names.shortName.source, names.shortName.disambiguation) : translated(names.longName);
}

// The number shown after a numbered speed channel; 0 for a port without one.
int speedChannelNumber(quint8 port, bool isDastik)
{
    // Number 1 is displayed without a digit, and a port that is not listed for the model ends up
    // as an unknown speed.
    static constexpr struct
    {
        bool dastik;
        quint8 port;
        int number;
    } speedChannelNumbers[] = {
        {true, 27, 1},
        {true, 9, 2},
        {false, 27, 1},
        {false, 9, 2},
        {false, 17, 3},
        {false, 18, 4},
    };
    for (auto const& row : speedChannelNumbers) {
        if (row.dastik == isDastik && row.port == port)
            return row.number;
    }
    return 0;
}

// Port 27 gives "Speed" and port 9 "Speed 2", or "Spd2" when short. Port 17 gives "Speed 3" on
// Brenlow but "Unknown Speed" on Dastik.
QString speedName(quint8 port, bool isDastik, bool shortName)
{
    // These two texts carry no marker here; they are marked for translation under code 47 in
    // getName, with the same disambiguation, and the two places have to stay alike.
    static QString const longResult = translated("Speed");
    static QString const shortResult = translated("Spd", "speed");
    int const number = speedChannelNumber(port, isDastik);
    if (number == 1)
        return shortName ? shortResult : longResult;
    if (number > 1) {
        return shortName ? QStringLiteral("%1%2").arg(shortResult).arg(number)
                         : QStringLiteral("%1 %2").arg(longResult).arg(number);
    }
    return pick({QT_TRANSLATE_NOOP("QObject", "Unknown Speed"), QT_TRANSLATE_NOOP3("QObject", "Unkn Spd", "unknown speed")},
        shortName);
}

// Selects by code first and looks at the port only where the name depends on it. Apart from
// steering it does not consult the map: code 141 is "Potentiometer 5k" on any accepted port,
// whether or not a row exists.
QString getName(ChannelIdUnion const& id, bool shortName, bool isDastik)
{
    // Ids of the other model have to stop here, since the same port and code can mean something
    // else there, as code 48 on port 17 does.
    if (!id.belongsTo(isDastik) || id.portId == NO_PORT || id.portId > Torvix::MAX_PORT_ID
        || id.channelCode > HIGHEST_CODE)
        return QString();
    quint8 const port = id.portId;
    switch (id.channelCode) {
    case 41:
    case 42:
        // The short text has no disambiguation, so it shares the translation of the long one,
        // which carries the marker.
        return pick({QT_TRANSLATE_NOOP("QObject", "RPM"), {"RPM", nullptr}}, shortName);
    case 46:
        return pick({QT_TRANSLATE_NOOP("QObject", "GPS Speed"), QT_TRANSLATE_NOOP3("QObject", "GPS Spd", "gps speed")},
            shortName);
    case 47:
        return pick({QT_TRANSLATE_NOOP("QObject", "Speed"), QT_TRANSLATE_NOOP3("QObject", "Spd", "speed")},
            shortName);
    case SPEED_CODE:
        return speedName(port, isDastik, shortName);
    case 51:
    case 58:
    case 71:
    case 79: {
        static Names const temperatures[] = {
            {QT_TRANSLATE_NOOP("QObject", "Temperature 1"), QT_TRANSLATE_NOOP3("QObject", "Temp 1", "temperature")},
            {QT_TRANSLATE_NOOP("QObject", "Temperature 2"), QT_TRANSLATE_NOOP3("QObject", "Temp 2", "temperature")},
            {QT_TRANSLATE_NOOP("QObject", "Temperature 3"), QT_TRANSLATE_NOOP3("QObject", "Temp 3", "temperature")},
            {QT_TRANSLATE_NOOP("QObject", "Temperature 4"), QT_TRANSLATE_NOOP3("QObject", "Temp 4", "temperature")},
        };
        // The numbering depends on the port alone and is the same for all four codes: port 13
        // gives index 2, "Temperature 3".
        int const index = port == 3 ? 0 : port == 4 ? 1 : port == 13 ? 2 : port == 14 ? 3 : -1;
        if (index >= 0)
            return pick(temperatures[index], shortName);
        return pick({QT_TRANSLATE_NOOP("QObject", "Unknown Temperature"),
                        QT_TRANSLATE_NOOP3("QObject", "Unkn Temp", "unknown temperature")},
            shortName);
    }
    case 91:
    case 92:
    case 93:
    case 101:
    case 102:
    case 103:
        // Both ports get the same unnumbered name, so a display name does not identify a channel.
        if (port == 5 || port == 11) {
            return pick(
                {QT_TRANSLATE_NOOP("QObject", "Pressure"), QT_TRANSLATE_NOOP3("QObject", "Pres", "pressure")},
                shortName);
        }
        return pick({QT_TRANSLATE_NOOP("QObject", "Unknown Pressure"),
                        QT_TRANSLATE_NOOP3("QObject", "Unkn Pres", "unknown pressure")},
            shortName);
    case 111: {
        static Names const axes[] = {
            {QT_TRANSLATE_NOOP("QObject", "External Acceleration X"),
                QT_TRANSLATE_NOOP3("QObject", "Ext Acc X", "external acceleration")},
            {QT_TRANSLATE_NOOP("QObject", "External Acceleration Y"),
                QT_TRANSLATE_NOOP3("QObject", "Ext Acc Y", "external acceleration")},
            {QT_TRANSLATE_NOOP("QObject", "External Acceleration Z"),
                QT_TRANSLATE_NOOP3("QObject", "Ext Acc Z", "external acceleration")},
        };
        // The range test keeps the index within the three entries: port 30 gives 1, the Y axis. On
        // Brenlow code 111 gets the unknown name on any port.
        if (isDastik && port >= 29 && port <= 31)
            return pick(axes[port - 29], shortName);
        return pick({QT_TRANSLATE_NOOP("QObject", "Unknown External Acceleration"),
                        QT_TRANSLATE_NOOP3("QObject", "Unkn Ext Acc", "unknown external acceleration")},
            shortName);
    }
    case 116:
    case 118:
        if (port == 4 || port == 14 || (!isDastik && port == 21)) {
            return pick(
                {QT_TRANSLATE_NOOP("QObject", "Lambda"), QT_TRANSLATE_NOOP3("QObject", "Lmda", "lambda")},
                shortName);
        }
        return pick({QT_TRANSLATE_NOOP("QObject", "Unknown Lambda"),
                        QT_TRANSLATE_NOOP3("QObject", "Unkn Lmda", "unknown lambda")},
            shortName);
    case 141:
        return pick({QT_TRANSLATE_NOOP("QObject", "Potentiometer 5k"),
                        QT_TRANSLATE_NOOP3("QObject", "Pot 5k", "potentiometer 5k")},
            shortName);
    case STEERING_CODE:
        if (port == STEERING_PORT) {
            // The model was checked above and the map has a row for this pair, so the type is
            // TYPE_STEERING and the name is the one the program uses for that type.
            Channel::Type const type = getChannelType(id, isDastik);
            return Channel::getDisplayNameByType(type, shortName);
        }
        return pick({QT_TRANSLATE_NOOP("QObject", "Potentiometer 10k"),
                        QT_TRANSLATE_NOOP3("QObject", "Pot 10k", "potentiometer 10k")},
            shortName);
    case 161:
        if (port == 15)
            return pick({QT_TRANSLATE_NOOP("QObject", "Brake"), QT_TRANSLATE_NOOP3("QObject", "Brk", "brake")},
                shortName);
        if (port == 12) {
            return pick(
                {QT_TRANSLATE_NOOP("QObject", "Throttle"), QT_TRANSLATE_NOOP3("QObject", "Thrtl", "throttle")},
                shortName);
        }
        return pick({QT_TRANSLATE_NOOP("QObject", "Analog 3.3V"),
                        QT_TRANSLATE_NOOP3("QObject", "Anlg 3.3V", "analog 3.3 volts")},
            shortName);
    case 162:
        return pick({QT_TRANSLATE_NOOP("QObject", "Analog 5.0V"),
                        QT_TRANSLATE_NOOP3("QObject", "Anlg 5.0V", "analog 5.0 volts")},
            shortName);
    case 200:
        if (port == 8) {
            return pick({QT_TRANSLATE_NOOP("QObject", "Vertical Acceleration"),
                            QT_TRANSLATE_NOOP3("QObject", "Vert Acc", "vertical acceleration")},
                shortName);
        }
        if (port == 7) {
            return pick({QT_TRANSLATE_NOOP("QObject", "Longitudinal Acceleration"),
                            QT_TRANSLATE_NOOP3("QObject", "Lon Acc", "longitudinal acceleration")},
                shortName);
        }
        if (port == 6) {
            return pick({QT_TRANSLATE_NOOP("QObject", "Lateral Acceleration"),
                            QT_TRANSLATE_NOOP3("QObject", "Lat Acc", "lateral acceleration")},
                shortName);
        }
        return pick({QT_TRANSLATE_NOOP("QObject", "Unknown Acceleration"),
                        QT_TRANSLATE_NOOP3("QObject", "Unkn Acc", "unknown acceleration")},
            shortName);
    case 201:
        return pick({QT_TRANSLATE_NOOP("QObject", "Gear"), {"Gear", nullptr}}, shortName);
    case 203:
        // Only Brenlow has a row for this port under code 203, of type TYPE_OTHER.
        if (!isDastik && port == 16)
            return pick({QT_TRANSLATE_NOOP("QObject", "Other"), QT_TRANSLATE_NOOP3("QObject", "Oth", "other")},
                shortName);
        return pick({QT_TRANSLATE_NOOP("QObject", "Valve"), QT_TRANSLATE_NOOP3("QObject", "Vlv", "valve")},
            shortName);
    case 204:
        return pick(
            {QT_TRANSLATE_NOOP("QObject", "Heading"), QT_TRANSLATE_NOOP3("QObject", "Head", "heading")},
            shortName);
    case 257:
        // The same name as code 200 on port 7; only the id tells the two apart.
        if (port == 25) {
            return pick({QT_TRANSLATE_NOOP("QObject", "Longitudinal Acceleration"),
                            QT_TRANSLATE_NOOP3("QObject", "Lon Acc", "longitudinal acceleration")},
                shortName);
        }
        if (port == 24) {
            return pick({QT_TRANSLATE_NOOP("QObject", "Power Valve"),
                            QT_TRANSLATE_NOOP3("QObject", "Pwr Vlv", "power valve")},
                shortName);
        }
        return pick({QT_TRANSLATE_NOOP("QObject", "Unknown"), QT_TRANSLATE_NOOP3("QObject", "Unkn", "unknown")},
            shortName);
    case LATITUDE_CODE:
        return pick(
            {QT_TRANSLATE_NOOP("QObject", "Latitude"), QT_TRANSLATE_NOOP3("QObject", "Lat", "latitude")},
            shortName);
    case LONGITUDE_CODE:
        return pick(
            {QT_TRANSLATE_NOOP("QObject", "Longitude"), QT_TRANSLATE_NOOP3("QObject", "Lon", "longitude")},
            shortName);
    case ALTITUDE_CODE:
        return pick(
            {QT_TRANSLATE_NOOP("QObject", "Altitude"), QT_TRANSLATE_NOOP3("QObject", "Alt", "altitude")},
            shortName);
    // The mapped codes 31, 131, 132 and 210 to 214 end here; their rows all have TYPE_NONE.
    default:
        return QString();
    }
}

// Ignores the model byte, so the factor and offset overrides apply to ids of either model.
bool isSteering(ChannelIdUnion const& id)
{
    return id.channelCode == STEERING_CODE && id.portId == STEERING_PORT;
}

} // namespace

std::vector<ChannelMapEntry> const& brenlowChannelMap()
{
    // Built on the first call only; C++ makes concurrent first callers wait until it is complete.
    // Callers may keep the reference, as the vector is never changed afterwards.
    static std::vector<ChannelMapEntry> const s_BrenlowChannelMap = buildMap(false);
    return s_BrenlowChannelMap;
}

std::vector<ChannelMapEntry> const& dastikChannelMap()
{
    static std::vector<ChannelMapEntry> const s_dastikChannelMap = buildMap(true);
    return s_dastikChannelMap;
}

// TYPE_NONE can mean that no row matches or that the matching row has no type, as with code 31 on
// port 0; callers cannot tell the two apart.
Channel::Type getChannelType(ChannelIdUnion const& id, bool isDastik)
{
    quint32 const port = id.belongsTo(isDastik) ? id.portId : NO_PORT;
    for (ChannelMapEntry const& row : channelMap(isDastik)) {
        if (row.portId == port && row.channelCode == id.channelCode)
            return row.type;
    }
    return Channel::TYPE_NONE;
}

ChannelIdUnion getChannelFromName(QString const& name, bool isDastik)
{
    QString const lower = name.toLower();
    for (ChannelMapEntry const& row : channelMap(isDastik)) {
        // The whole name has to match, with no trimming: "GF. X" finds port 6 with code 200, while
        // "gf. x " with a trailing space finds nothing.
        if (row.aliases.contains(lower, Qt::CaseInsensitive))
            return ChannelIdUnion(modelValue(isDastik), quint8(row.portId), quint16(row.channelCode));
    }
    return NOT_FOUND_ID;
}

QString getDisplayName(ChannelIdUnion const& id, bool isDastik)
{
    return getName(id, false, isDastik);
}

QString getShortDisplayName(ChannelIdUnion const& id, bool isDastik)
{
    return getName(id, true, isDastik);
}

bool hasMinMax(ChannelIdUnion const& id, bool isDastik)
{
    return Torvix::hasMinMax(id.portId, isDastik);
}

quint64 getDataSize(ChannelIdUnion const& id, bool isDastik)
{
    return Torvix::getDataSize(id.portId, isDastik);
}

double getDivisionFactor(ChannelIdUnion const& id, bool isDastik)
{
    // Ports 4 and 14 carry temperatures as well as lambda, so the code has to be tested before
    // falling back on the port, which cannot tell them apart.
    if (id.channelCode == 116 || id.channelCode == 118)
        return 1000;
    if (isSteering(id))
        return 10;
    return Torvix::getDivisionFactor(id.portId, isDastik);
}

double getOffset(ChannelIdUnion const& id, bool isDastik)
{
    // Uses the same test as the factor of 10 in getDivisionFactor, so the steering channel never
    // combines its own factor with the port's offset.
    if (isSteering(id))
        return 50;
    return Torvix::getOffset(id.portId, isDastik);
}

} // namespace TorvixChannels
