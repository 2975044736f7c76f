/*
 * Answers questions about logger sensors, modules and ports from two constant tables, and gives
 * their translated names. A sensor or module id is also the index of its row, so a lookup by id
 * reads one row directly. A lookup by sensor type scans the sensor table from the top and takes
 * the first match, which makes the row order matter twice. Ids and types the tables do not have
 * lead to the "none" values, and names for them come out empty or as an "Invalid" text.
 */
#include "devices/femlox/DramoSensors.h"

#include "import/channels/DramoChannels.h"

#include <QCoreApplication>
#include <QMap>

namespace DramoSensors {

// The getters index this table by ModuleId and do not compare the id in the row, so each row must
// stand at the position of its id. MODULE_SINGLE_SENSOR has no input of its own because each of
// its sensors brings one in SENSORS.
std::array<ModuleDefinition, MODULE_COUNT> const MODULES = {{
    {MODULE_NONE, INPUT_NONE, 0},
    {MODULE_SINGLE_SENSOR, INPUT_NONE, 0},
    {MODULE_IR_BOX, INPUT_MODULE_BUS, 1},
    {MODULE_LAMBDA, INPUT_MODULE_BUS, 1},
    {MODULE_ACCELEROMETER, INPUT_ACCELEROMETER, 0},
    {MODULE_GYROSCOPE, INPUT_GYROSCOPE, 0},
    {MODULE_MYLAPS, INPUT_MYLAPS, 0},
}};

namespace {
constexpr ModuleId SINGLE = MODULE_SINGLE_SENSOR;
constexpr FemloxVoltage V0 = VOLTAGE_UNSET;
constexpr FemloxVoltage V33 = VOLTAGE_3V3;
constexpr FemloxVoltage V50 = VOLTAGE_5V0;
constexpr FemloxRange R0 = RANGE_UNSET;
constexpr FemloxRange R25 = RANGE_2V5;
constexpr FemloxRange R55 = RANGE_5V5;

// The MYLAPS sensors 27 to 36 report the sensor types 25 to 34.
constexpr SensorDefinition mylaps(int sensor)
{
    // Sensor 27 gets type 25 and sensor 36 gets type 34, so the two runs of ids must stay in the
    // same order. TYPE_OTHER says nothing about the single sensor, which is why getDisplayName
    // takes these names from a channel mapping.
    return {sensor, MODULE_MYLAPS, INPUT_MYLAPS, 0, static_cast<FemloxSensorType>(sensor - 2), V33, R25,
        Channel::TYPE_OTHER};
}
} // namespace

// Row n must describe sensor id n, since sensorRow uses the id as the index: mylaps(27) has to be
// the 28th row. A row inserted in the middle would shift every later sensor. Where two rows share
// a type, the upper one wins in the lookups by type.
std::array<SensorDefinition, SENSOR_COUNT> const SENSORS = {{
    {SENSOR_NONE, MODULE_NONE, INPUT_NONE, 0, TYPE_NONE, V0, R0, Channel::TYPE_NONE},
    {SENSOR_SPEED, SINGLE, INPUT_SPEED, 1, TYPE_SPEED, V33, R25, Channel::TYPE_SPEED},
    {SENSOR_RECEIVER, SINGLE, INPUT_RECEIVER, 1, TYPE_RECEIVER, V33, R25, Channel::TYPE_NONE},
    {SENSOR_TEMPERATURE, SINGLE, INPUT_TEMPERATURE, 1, TYPE_TEMPERATURE, V33, R25, Channel::TYPE_TEMPERATURE},
    {SENSOR_ANALOG_LOW, SINGLE, INPUT_ANALOG_LOW, 0, TYPE_ANALOG, V0, R0, Channel::TYPE_OTHER},
    {SENSOR_ANALOG_HIGH, SINGLE, INPUT_ANALOG_HIGH, 0, TYPE_ANALOG, V0, R0, Channel::TYPE_OTHER},
    {SENSOR_RPM, SINGLE, INPUT_RPM, 1, TYPE_RPM, V33, R25, Channel::TYPE_RPM},
    {SENSOR_FLEX_RPM, SINGLE, INPUT_FLEX_RPM, 0, TYPE_RPM, V33, R25, Channel::TYPE_RPM},
    {SENSOR_POWER_VALVE, SINGLE, INPUT_ANALOG_LOW, 1, TYPE_POWER_VALVE, V33, R25, Channel::TYPE_POWER_VALVE},
    {SENSOR_LAMBDA, MODULE_LAMBDA, INPUT_MODULE_BUS, 0, TYPE_LAMBDA, V33, R25, Channel::TYPE_LAMBDA},
    {SENSOR_STEERING_ANGLE, SINGLE, INPUT_ANALOG_LOW, 1, TYPE_STEERING_ANGLE, V33, R25, Channel::TYPE_STEERING_ANGLE},
    {SENSOR_THROTTLE_POSITION, SINGLE, INPUT_ANALOG_LOW, 1, TYPE_THROTTLE_POSITION, V33, R25,
        Channel::TYPE_THROTTLE_POSITION},
    {SENSOR_BRAKE, SINGLE, INPUT_ANALOG_LOW, 1, TYPE_BRAKE, V33, R25, Channel::TYPE_BRAKE},
    {SENSOR_BRAKE_PRESSURE, SINGLE, INPUT_ANALOG_HIGH, 1, TYPE_BRAKE_PRESSURE, V33, R25, Channel::TYPE_BRAKE_PRESSURE},
    {SENSOR_IMU, SINGLE, INPUT_MODULE_BUS, 0, TYPE_IMU, V0, R0, Channel::TYPE_NONE},
    {SENSOR_LAMBDA_HEATING, MODULE_LAMBDA, INPUT_MODULE_BUS, 0, TYPE_LAMBDA_HEATING, V33, R25,
        Channel::TYPE_LAMBDA_HEATING_ELEMENT_TEMPERATURE},
    {SENSOR_LAMBDA_STATUS, MODULE_LAMBDA, INPUT_MODULE_BUS, 0, TYPE_LAMBDA_STATUS, V33, R25,
        Channel::TYPE_LAMBDA_STATUS},
    {SENSOR_GYRO_X, MODULE_GYROSCOPE, INPUT_GYROSCOPE, 0, TYPE_GYRO_X, V0, R0, Channel::TYPE_GYROSCOPE_X_AXIS},
    {SENSOR_GYRO_Y, MODULE_GYROSCOPE, INPUT_GYROSCOPE, 0, TYPE_GYRO_Y, V0, R0, Channel::TYPE_GYROSCOPE_Y_AXIS},
    {SENSOR_GYRO_Z, MODULE_GYROSCOPE, INPUT_GYROSCOPE, 0, TYPE_GYRO_Z, V0, R0, Channel::TYPE_GYROSCOPE_Z_AXIS},
    {SENSOR_ACC_X, MODULE_ACCELEROMETER, INPUT_ACCELEROMETER, 0, TYPE_ACC_X, V0, R0,
        Channel::TYPE_ACCELEROMETER_X_AXIS},
    {SENSOR_ACC_Y, MODULE_ACCELEROMETER, INPUT_ACCELEROMETER, 0, TYPE_ACC_Y, V0, R0,
        Channel::TYPE_ACCELEROMETER_Y_AXIS},
    {SENSOR_ACC_Z, MODULE_ACCELEROMETER, INPUT_ACCELEROMETER, 0, TYPE_ACC_Z, V0, R0,
        Channel::TYPE_ACCELEROMETER_Z_AXIS},
    {SENSOR_IR_1, MODULE_IR_BOX, INPUT_MODULE_BUS, 0, TYPE_IR_1, V33, R25, Channel::TYPE_OTHER},
    {SENSOR_IR_2, MODULE_IR_BOX, INPUT_MODULE_BUS, 0, TYPE_IR_2, V33, R25, Channel::TYPE_OTHER},
    {SENSOR_IR_3, MODULE_IR_BOX, INPUT_MODULE_BUS, 0, TYPE_IR_3, V33, R25, Channel::TYPE_OTHER},
    {SENSOR_IR_4, MODULE_IR_BOX, INPUT_MODULE_BUS, 0, TYPE_IR_4, V33, R25, Channel::TYPE_OTHER},
    mylaps(27),
    mylaps(28),
    mylaps(29),
    mylaps(30),
    mylaps(31),
    mylaps(32),
    mylaps(33),
    mylaps(34),
    mylaps(35),
    mylaps(36),
    {SENSOR_AIRSPEED_PRESSURE, SINGLE, INPUT_ANALOG_LOW, 1, TYPE_AIRSPEED_PRESSURE, V50, R55,
        Channel::TYPE_AIRSPEED_PRESSURE},
}};

// Zero followed by the twelve divisors of 60, ascending. The length is part of the type: with
// fewer values than 13 the array would end in extra zeros, with more it would not compile.
std::array<qint32, 13> const LOGGING_FREQUENCIES = {{0, 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60}};

namespace {

// The sensor's row; row 0 (no sensor: every column 0) for an id outside the table.
SensorDefinition const& sensorRow(SensorId id)
{
    // Both bounds are checked because operator[] does not check: an id of -1 would turn into a
    // huge index in the cast.
    return id >= 0 && id < SENSOR_COUNT ? SENSORS[std::size_t(id)] : SENSORS[SENSOR_NONE];
}

// The Dramo channels the MYLAPS sensors are named after: 27 → 61 to 36 → 70.
QMap<SensorId, DramoChannels::DramoChannelId> const& getMyLapsDefaultChannelMapping()
{
    // Built once, on the first call, and shared by later calls.
    static QMap<SensorId, DramoChannels::DramoChannelId> const mapping = [] {
        QMap<SensorId, DramoChannels::DramoChannelId> ids;
        for (int sensor = SENSOR_MYLAPS_1; sensor <= SENSOR_MYLAPS_10; ++sensor)
            ids.insert(SensorId(sensor), DramoChannels::DramoChannelId(61 + sensor - SENSOR_MYLAPS_1));
        return ids;
    }();
    return mapping;
}

} // namespace

ModuleId getModule(SensorId id)
{
    return sensorRow(id).module;
}

FemloxInput getFemloxInput(SensorId id)
{
    return sensorRow(id).input;
}

FemloxSensorType getType(SensorId id)
{
    return sensorRow(id).type;
}

// VOLTAGE_UNSET for the two custom analog sensors, the IMU, the gyroscope and accelerometer axes
// and SENSOR_NONE, and so also for an id outside the table. The same rows have RANGE_UNSET in
// getRequiredRange.
FemloxVoltage getRequiredVoltage(SensorId id)
{
    return sensorRow(id).voltage;
}

FemloxRange getRequiredRange(SensorId id)
{
    return sensorRow(id).range;
}

// The lambda and IR box sensors give false here although their modules give true in the overload
// for modules: there the flag sits on the module, not on its sensors. An id outside the table
// gives false through row 0.
bool getSelectable(SensorId id)
{
    return sensorRow(id).selectable == 1;
}

// Answers for the module as a whole; for MODULE_SINGLE_SENSOR that is INPUT_NONE, and the input
// has to be asked for by sensor id.
FemloxInput getFemloxInput(ModuleId id)
{
    return id >= 0 && id < MODULE_COUNT ? MODULES[std::size_t(id)].input : INPUT_NONE;
}

bool getSelectable(ModuleId id)
{
    return id >= 0 && id < MODULE_COUNT && MODULES[std::size_t(id)].selectable == 1;
}

// The way back from a type to a sensor. The input counts only for TYPE_ANALOG, which the low and
// the high analog sensor share: with INPUT_ANALOG_HIGH the low row is passed over and
// SENSOR_ANALOG_HIGH is returned.
SensorId getSensorIdFromTypeAndInput(FemloxSensorType type, FemloxInput input)
{
    for (SensorDefinition const& row : SENSORS) {
        if (row.type == type && (type != TYPE_ANALOG || row.input == input))
            return SensorId(row.sensorId);
    }
    // Also reached by TYPE_ANALOG with an input that is neither of the two analog ones.
    return SENSOR_NONE;
}

// Needs no input, unlike getSensorIdFromTypeAndInput: the rows that share a type, analog and RPM,
// have the same module, so the first match is enough.
ModuleId getModuleIdFromType(FemloxSensorType type)
{
    for (SensorDefinition const& row : SENSORS) {
        if (row.type == type)
            return row.module;
    }
    return MODULE_NONE;
}

QString getDisplayName(SensorId id, bool shortName)
{
    // Must come before the row is used: sensorRow would quietly hand out row 0 for a bad id, and
    // the name would then be that of Channel::TYPE_NONE.
    if (id <= SENSOR_NONE || id >= SENSOR_COUNT)
        return QString();
    SensorDefinition const& row = sensorRow(id);
    // The sensors named here have the channel type TYPE_NONE or TYPE_OTHER in their rows, so the
    // channel type could not tell them apart. A new sensor with such a type needs its own case.
    switch (id) {
    case SENSOR_RECEIVER:
        return shortName ? QCoreApplication::translate("QObject", "Recv", "receiver")
                         : QCoreApplication::translate("QObject", "Receiver", "receiver");
    case SENSOR_ANALOG_LOW:
        return shortName ? QCoreApplication::translate("QObject", "Anlg Lo", "Analog Low")
                         : QCoreApplication::translate("QObject", "Custom Analog Low", "Analog Low");
    case SENSOR_ANALOG_HIGH:
        return shortName ? QCoreApplication::translate("QObject", "Anlg Hi", "Analog High")
                         : QCoreApplication::translate("QObject", "Custom Analog High", "Analog High");
    case SENSOR_IMU:
        return QCoreApplication::translate("QObject", "IMU", "inertial measurement unit");
    case SENSOR_IR_1:
        return shortName ? QCoreApplication::translate("QObject", "IR 1")
                         : QCoreApplication::translate("QObject", "IR Box 1");
    case SENSOR_IR_2:
        return shortName ? QCoreApplication::translate("QObject", "IR 2")
                         : QCoreApplication::translate("QObject", "IR Box 2");
    case SENSOR_IR_3:
        return shortName ? QCoreApplication::translate("QObject", "IR 3")
                         : QCoreApplication::translate("QObject", "IR Box 3");
    case SENSOR_IR_4:
        return shortName ? QCoreApplication::translate("QObject", "IR 4")
                         : QCoreApplication::translate("QObject", "IR Box 4");
    default:
        break;
    }
    if (row.module == MODULE_MYLAPS) {
        DramoChannels::DramoChannelId const channel
            = getMyLapsDefaultChannelMapping().value(id, DramoChannels::DRAMO_CHANNEL_INVALID);
        // The mapping and the MYLAPS rows cover the same ids, 27 to 36. A MYLAPS row added without
        // extending the mapping would end up here with an empty name.
        if (channel == DramoChannels::DRAMO_CHANNEL_INVALID)
            return QString();
        return shortName ? DramoChannels::getShortDisplayName(channel) : DramoChannels::getDisplayName(channel);
    }
    // The remaining sensors are named after their channel type, so SENSOR_RPM and SENSOR_FLEX_RPM,
    // both TYPE_RPM, get the same name.
    return Channel::getDisplayNameByType(row.channelType, shortName);
}

QString getModuleDisplayName(ModuleId id)
{
    switch (id) {
    // An empty name, not an invalid one: the module is valid but has no name of its own.
    // MODULE_NONE, by contrast, falls to the default and gives "Invalid Module".
    case MODULE_SINGLE_SENSOR:
        return QString();
    case MODULE_IR_BOX:
        return QCoreApplication::translate("QObject", "IR Box");
    case MODULE_LAMBDA:
        return QCoreApplication::translate("QObject", "Lambda");
    case MODULE_ACCELEROMETER:
        return QCoreApplication::translate("QObject", "Accelerometer");
    case MODULE_GYROSCOPE:
        return QCoreApplication::translate("QObject", "Gyroscope");
    case MODULE_MYLAPS:
        return QCoreApplication::translate("QObject", "MYLAPS");
    default:
        break;
    }
    return QCoreApplication::translate("QObject", "Invalid Module");
}

QString getPortDisplayName(FemloxPort port)
{
    // Without a default label, compilers that check switches over enums can warn when a new port
    // has no name here.
    switch (port) {
    case PORT_NONE:
        return QString();
    case PORT_RECV_SPEED:
        return QCoreApplication::translate("QObject", "Recv/Speed", "receiver/speed");
    case PORT_TEMP_A:
        return QCoreApplication::translate("QObject", "Temp A");
    case PORT_TEMP_B:
        return QCoreApplication::translate("QObject", "Temp B");
    case PORT_FLEX_A:
        return QCoreApplication::translate("QObject", "Flex A");
    case PORT_FLEX_B:
        return QCoreApplication::translate("QObject", "Flex B");
    case PORT_FLEX_C:
        return QCoreApplication::translate("QObject", "Flex C");
    case PORT_FLEX_D:
        return QCoreApplication::translate("QObject", "Flex D");
    case PORT_RPM:
        return QCoreApplication::translate("QObject", "RPM");
    case PORT_EXP:
        return QCoreApplication::translate("QObject", "Exp", "Expansion port");
    case PORT_INTERNAL:
        return QCoreApplication::translate("QObject", "Internal");
    }
    // Reached only by a number cast to FemloxPort that matches no case; PORT_NONE has already
    // returned an empty name.
    return QCoreApplication::translate("QObject", "Invalid Port");
}

} // namespace DramoSensors
