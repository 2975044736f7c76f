#pragma once
// The catalogue of the Femlox sensor boxes that feed a Dramo logger: ports and sub-ports,
// electrical inputs, sensor types, voltages and ranges, the 7 module kinds and the 38 catalogued
// sensors, the logging frequencies, and their display names.
//
// A box has ports; a splitter cable divides a port into two sub-ports. On a port or sub-port sits
// a module: one sensor, or a multi-sensor module (IR box, lambda, MYLAPS link, and the box's
// own accelerometer and gyroscope). Every value the logger records from the box is one sensor.
// The numbers of every enumeration are stored in box files and fixed.
//
// Constant data and pure functions. The lookups by SensorId are defined for 0 to 37, those by
// ModuleId for 0 to 6; other ids give 0, false or an empty name.

#include "model/channels/Channel.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace DramoSensors {

enum FemloxPort : int {
    PORT_NONE = 0,
    PORT_RECV_SPEED = 1,
    PORT_TEMP_A = 2,
    PORT_TEMP_B = 3,
    PORT_FLEX_A = 4,
    PORT_FLEX_B = 5,
    PORT_FLEX_C = 6,
    PORT_FLEX_D = 7,
    PORT_RPM = 8,
    PORT_EXP = 9,
    PORT_INTERNAL = 10,
};

// Which part of a port a sensor sits on. Splitter 1 and the whole port address a port's first
// module slot, splitter 2 its second.
enum FemloxSplitter : int {
    SPLITTER_UNSET = 0, // a record with it is never valid
    SPLITTER_1 = 1,
    SPLITTER_2 = 2,
    SPLITTER_WHOLE_PORT = 3,
};

// The kind of electrical input a sensor uses (12 to 15 do not exist).
enum FemloxInput : int {
    INPUT_NONE = 0,
    INPUT_SPEED = 1,
    INPUT_RECEIVER = 2,
    INPUT_TEMPERATURE = 3,
    INPUT_ANALOG_LOW = 4,
    INPUT_ANALOG_HIGH = 5,
    INPUT_FLEX_RPM = 6,
    INPUT_MODULE_BUS = 7,
    INPUT_MYLAPS = 8,
    INPUT_RPM = 9,
    INPUT_ACCELEROMETER = 10,
    INPUT_GYROSCOPE = 11,
};

// The physical sensor a record stands for, 0 to 36. 35 is a valid code without a sensor.
enum FemloxSensorType : int {
    TYPE_NONE = 0,
    TYPE_SPEED = 1,
    TYPE_RECEIVER = 2,
    TYPE_TEMPERATURE = 3,
    TYPE_ANALOG = 4, // two sensors, told apart by their input
    TYPE_RPM = 5,
    TYPE_POWER_VALVE = 6,
    TYPE_LAMBDA = 7,
    TYPE_STEERING_ANGLE = 8,
    TYPE_THROTTLE_POSITION = 9,
    TYPE_BRAKE_PRESSURE = 10,
    TYPE_IMU = 11,
    TYPE_BRAKE = 12,
    TYPE_LAMBDA_HEATING = 13,
    TYPE_LAMBDA_STATUS = 14,
    TYPE_IR_1 = 15,
    TYPE_IR_2 = 16,
    TYPE_IR_3 = 17,
    TYPE_IR_4 = 18,
    TYPE_ACC_X = 19,
    TYPE_ACC_Y = 20,
    TYPE_ACC_Z = 21,
    TYPE_GYRO_X = 22,
    TYPE_GYRO_Y = 23,
    TYPE_GYRO_Z = 24,
    TYPE_MYLAPS_1 = 25,
    TYPE_MYLAPS_10 = 34,
    TYPE_AIRSPEED_PRESSURE = 36,
};
constexpr int SENSOR_TYPE_MAX = 36;

// The supply voltage and the analog range a sensor needs (code 3 does not exist).
enum FemloxVoltage : int {
    VOLTAGE_UNSET = 0,
    VOLTAGE_3V3 = 1,
    VOLTAGE_5V0 = 2,
};
enum FemloxRange : int {
    RANGE_UNSET = 0,
    RANGE_2V5 = 1,
    RANGE_5V5 = 2,
};

enum ModuleId : int {
    MODULE_NONE = 0,
    MODULE_SINGLE_SENSOR = 1,
    MODULE_IR_BOX = 2,
    MODULE_LAMBDA = 3,
    MODULE_ACCELEROMETER = 4,
    MODULE_GYROSCOPE = 5,
    MODULE_MYLAPS = 6,
    MODULE_COUNT = 7,
};

enum SensorId : int {
    SENSOR_NONE = 0,
    SENSOR_SPEED = 1,
    SENSOR_RECEIVER = 2,
    SENSOR_TEMPERATURE = 3,
    SENSOR_ANALOG_LOW = 4,
    SENSOR_ANALOG_HIGH = 5,
    SENSOR_RPM = 6,
    SENSOR_FLEX_RPM = 7,
    SENSOR_POWER_VALVE = 8,
    SENSOR_LAMBDA = 9,
    SENSOR_STEERING_ANGLE = 10,
    SENSOR_THROTTLE_POSITION = 11,
    SENSOR_BRAKE = 12,
    SENSOR_BRAKE_PRESSURE = 13,
    SENSOR_IMU = 14,
    SENSOR_LAMBDA_HEATING = 15,
    SENSOR_LAMBDA_STATUS = 16,
    SENSOR_GYRO_X = 17,
    SENSOR_GYRO_Y = 18,
    SENSOR_GYRO_Z = 19,
    SENSOR_ACC_X = 20,
    SENSOR_ACC_Y = 21,
    SENSOR_ACC_Z = 22,
    SENSOR_IR_1 = 23,
    SENSOR_IR_2 = 24,
    SENSOR_IR_3 = 25,
    SENSOR_IR_4 = 26,
    SENSOR_MYLAPS_1 = 27,
    SENSOR_MYLAPS_10 = 36,
    SENSOR_AIRSPEED_PRESSURE = 37,
    SENSOR_COUNT = 38,
};

struct ModuleDefinition
{
    qint32 moduleId;
    FemloxInput input;
    qint32 selectable; // 1: the user may choose the module in a port's menu
};

struct SensorDefinition
{
    qint32 sensorId; // the row number
    ModuleId module;
    FemloxInput input;
    qint32 selectable; // 1: the user may choose the sensor by itself in a port's menu
    FemloxSensorType type;
    FemloxVoltage voltage; // required supply voltage
    FemloxRange range; // required analog range
    Channel::Type channelType; // names the sensor
};

extern std::array<ModuleDefinition, MODULE_COUNT> const MODULES;
extern std::array<SensorDefinition, SENSOR_COUNT> const SENSORS;
// The logging rates in Hz a record may use.
extern std::array<qint32, 13> const LOGGING_FREQUENCIES;

ModuleId getModule(SensorId id);
FemloxInput getFemloxInput(SensorId id);
FemloxSensorType getType(SensorId id);
FemloxVoltage getRequiredVoltage(SensorId id);
FemloxRange getRequiredRange(SensorId id);
bool getSelectable(SensorId id);
FemloxInput getFemloxInput(ModuleId id);
bool getSelectable(ModuleId id);

// The first catalogued sensor of the type; for TYPE_ANALOG also of the input. 0 when none is.
SensorId getSensorIdFromTypeAndInput(FemloxSensorType type, FemloxInput input);
// The module of the first catalogued sensor of the type; 0 when none is.
ModuleId getModuleIdFromType(FemloxSensorType type);

// Translated names: a sensor's long or short name, empty for 0 and for ids outside the table;
// "Invalid Module" for a module outside 2 to 6 (1, a single sensor, has no name of its own);
// "Invalid Port" for a port outside 0 to 10 (0 has no name).
QString getDisplayName(SensorId id, bool shortName);
QString getModuleDisplayName(ModuleId id);
QString getPortDisplayName(FemloxPort port);

} // namespace DramoSensors
