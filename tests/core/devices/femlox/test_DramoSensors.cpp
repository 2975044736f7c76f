// The Femlox catalogue: the sensor and module tables, the searches and the names.

#include "devices/femlox/DramoSensors.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace DramoSensors;

namespace {

// The selectable sensors are gathered by asking about each row in turn and compared as one set, so
// a sensor wrongly added fails just as one wrongly left out does.
TEST(DramoSensors, Tables)
{
    QSet<int> selectable;
    for (std::size_t i = 0; i < SENSORS.size(); ++i) {
        // A row's position has to equal its id, because the tables are indexed directly with an
        // id, as SENSORS[SENSOR_AIRSPEED_PRESSURE] is further down. A row inserted or moved
        // without renumbering would hand back another sensor's data.
        EXPECT_EQ(SENSORS[i].sensorId, int(i));
        if (getSelectable(SensorId(i)))
            selectable.insert(int(i));
    }
    EXPECT_EQ(selectable, (QSet<int>{1, 2, 3, 6, 8, 10, 11, 12, 13, 37}));
    for (std::size_t i = 0; i < MODULES.size(); ++i)
        EXPECT_EQ(MODULES[i].moduleId, int(i));
    // getSelectable and getFemloxInput take either a sensor or a module id, and the enum type of
    // the argument picks the table. A plain int would lose that distinction, which is why the loop
    // above casts its index to SensorId.
    EXPECT_TRUE(getSelectable(MODULE_IR_BOX));
    EXPECT_TRUE(getSelectable(MODULE_LAMBDA));
    EXPECT_FALSE(getSelectable(MODULE_MYLAPS));
    EXPECT_FALSE(getSelectable(SENSOR_FLEX_RPM));
    EXPECT_EQ(getFemloxInput(MODULE_IR_BOX), INPUT_MODULE_BUS);
    EXPECT_EQ(getFemloxInput(MODULE_GYROSCOPE), INPUT_GYROSCOPE);
    EXPECT_EQ(getFemloxInput(MODULE_MYLAPS), INPUT_MYLAPS);

    // A few rows whole.
    EXPECT_EQ(getModule(SENSOR_FLEX_RPM), MODULE_SINGLE_SENSOR);
    EXPECT_EQ(getFemloxInput(SENSOR_FLEX_RPM), INPUT_FLEX_RPM);
    EXPECT_EQ(getType(SENSOR_FLEX_RPM), TYPE_RPM);
    EXPECT_EQ(getRequiredVoltage(SENSOR_AIRSPEED_PRESSURE), VOLTAGE_5V0);
    EXPECT_EQ(getRequiredRange(SENSOR_AIRSPEED_PRESSURE), RANGE_5V5);
    EXPECT_EQ(SENSORS[SENSOR_AIRSPEED_PRESSURE].channelType, Channel::TYPE_AIRSPEED_PRESSURE);
    EXPECT_EQ(getModule(SENSOR_ACC_X), MODULE_ACCELEROMETER);
    EXPECT_EQ(getType(SENSOR_ACC_X), TYPE_ACC_X);
    EXPECT_EQ(getRequiredVoltage(SENSOR_ACC_X), VOLTAGE_UNSET);
    EXPECT_EQ(getModule(SENSOR_GYRO_Z), MODULE_GYROSCOPE);
    EXPECT_EQ(getType(SENSOR_GYRO_Z), TYPE_GYRO_Z);
    // Sensor ids and type numbers run separately: sensor 27 has type 25. Casting one enum to the
    // other is therefore no substitute for getType.
    EXPECT_EQ(getType(SensorId(27)), FemloxSensorType(25));
    EXPECT_EQ(getType(SENSOR_MYLAPS_10), TYPE_MYLAPS_10);
    EXPECT_EQ(getModule(SensorId(30)), MODULE_MYLAPS);
    EXPECT_EQ(getFemloxInput(SENSOR_BRAKE_PRESSURE), INPUT_ANALOG_HIGH);
    EXPECT_EQ(getModule(SENSOR_LAMBDA_STATUS), MODULE_LAMBDA);
    EXPECT_EQ(getModule(SENSOR_IR_4), MODULE_IR_BOX);
    // An id inside the table can still belong to no module, so callers have to expect MODULE_NONE
    // for a real row as well.
    EXPECT_EQ(getModule(SensorId(38)), MODULE_NONE);
    EXPECT_EQ(LOGGING_FREQUENCIES.back(), 60);
}

TEST(DramoSensors, Searches)
{
    struct Case
    {
        int type;
        int input;
        SensorId sensor;
    };
    // Type 4 needs the input to decide: 4 gives the low analog sensor, 5 the high one, and 9 finds
    // nothing. Type 5 gives SENSOR_RPM with input 6 and with 9 alike, so the flex RPM row is not
    // what comes back. Type 2 finds the receiver even with input 0, while type 0 with input 2
    // finds nothing, so the type has to match first.
    Case const cases[] = {{4, 4, SENSOR_ANALOG_LOW}, {4, 5, SENSOR_ANALOG_HIGH}, {4, 9, SENSOR_NONE},
        {5, 6, SENSOR_RPM}, {5, 9, SENSOR_RPM}, {35, 4, SENSOR_NONE}, {0, 2, SENSOR_NONE}, {2, 0, SENSOR_RECEIVER},
        {36, 0, SENSOR_AIRSPEED_PRESSURE}};
    // The type and input numbers are streamed into the message because all rows share one
    // assertion line and would otherwise look the same when one fails.
    for (Case const& c : cases)
        EXPECT_EQ(getSensorIdFromTypeAndInput(FemloxSensorType(c.type), FemloxInput(c.input)), c.sensor)
            << c.type << "/" << c.input;

    // Here the type alone is enough, since no input is passed. A type that belongs to no module,
    // such as 35, gives MODULE_NONE.
    EXPECT_EQ(getModuleIdFromType(TYPE_IR_1), MODULE_IR_BOX);
    EXPECT_EQ(getModuleIdFromType(TYPE_LAMBDA), MODULE_LAMBDA);
    EXPECT_EQ(getModuleIdFromType(TYPE_GYRO_X), MODULE_GYROSCOPE);
    EXPECT_EQ(getModuleIdFromType(TYPE_ACC_X), MODULE_ACCELEROMETER);
    EXPECT_EQ(getModuleIdFromType(TYPE_MYLAPS_1), MODULE_MYLAPS);
    EXPECT_EQ(getModuleIdFromType(FemloxSensorType(35)), MODULE_NONE);
}

TEST(DramoSensors, Names)
{
    // The second argument asks for the short form: true gives "Recv" or "Temp", false the full
    // name. Both RPM sensors share one full name, so a name cannot be turned back into a sensor
    // id.
    EXPECT_EQ(getDisplayName(SENSOR_FLEX_RPM, false), QStringLiteral("RPM"));
    EXPECT_EQ(getDisplayName(SENSOR_RPM, false), getDisplayName(SENSOR_FLEX_RPM, false));
    EXPECT_EQ(getDisplayName(SENSOR_MYLAPS_1, true), QStringLiteral("ML LT"));
    EXPECT_EQ(getDisplayName(SENSOR_MYLAPS_10, false), QStringLiteral("MYLAPS - Time Since Trigger"));
    // The end marker and the none value both give an empty name. Comparing with QString() accepts
    // a null and an empty string alike, as QString's equality does not tell them apart.
    EXPECT_EQ(getDisplayName(SENSOR_COUNT, false), QString());
    EXPECT_EQ(getDisplayName(SENSOR_NONE, false), QString());
    EXPECT_EQ(getDisplayName(SENSOR_RECEIVER, true), QStringLiteral("Recv"));
    EXPECT_EQ(getDisplayName(SENSOR_ANALOG_HIGH, false), QStringLiteral("Custom Analog High"));
    EXPECT_EQ(getDisplayName(SENSOR_IR_3, true), QStringLiteral("IR 3"));
    EXPECT_EQ(getDisplayName(SENSOR_IMU, true), QStringLiteral("IMU"));
    EXPECT_EQ(getDisplayName(SENSOR_TEMPERATURE, true), QStringLiteral("Temp"));
    EXPECT_EQ(getDisplayName(SENSOR_LAMBDA_HEATING, false), QStringLiteral("Lambda Heating Element Temperature"));

    EXPECT_EQ(getModuleDisplayName(MODULE_NONE), QStringLiteral("Invalid Module"));
    EXPECT_EQ(getModuleDisplayName(MODULE_COUNT), QStringLiteral("Invalid Module"));
    // A single sensor module has an empty name, while the ids that stand for no module give
    // "Invalid Module". An empty text here is a normal answer and does not mean the id was bad.
    EXPECT_EQ(getModuleDisplayName(MODULE_SINGLE_SENSOR), QString());
    EXPECT_EQ(getModuleDisplayName(MODULE_IR_BOX), QStringLiteral("IR Box"));
    // Ports do it the other way round from modules: PORT_NONE is empty, and only a number outside
    // the known ports, such as 11, is called invalid.
    EXPECT_EQ(getPortDisplayName(PORT_NONE), QString());
    EXPECT_EQ(getPortDisplayName(FemloxPort(11)), QStringLiteral("Invalid Port"));
    EXPECT_EQ(getPortDisplayName(PORT_RECV_SPEED), QStringLiteral("Recv/Speed"));
    EXPECT_EQ(getPortDisplayName(PORT_EXP), QStringLiteral("Exp"));
}

} // namespace
