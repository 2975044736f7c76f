/*
 * Handles the records of one module as a unit and builds the ready-made modules. Kind, splitter,
 * input, range and voltage have no fields of their own: the getters read them from the first
 * record and the setters write them to every record, so an answer holds for the whole module only
 * while its records agree. The order of the records therefore matters. Most builders make their
 * records through record, directly or by way of catalogued and busRecord, and collect them with
 * moduleOf; getSingleSensorModule takes a finished record and goes through setPort, which applies
 * the voltage rule.
 */
#include "devices/femlox/ModuleConfiguration.h"

#include "devices/femlox/FemloxSerialNumbers.h"
#include "import/channels/DramoChannels.h"

#include <algorithm>

namespace DramoSensors {

bool ModuleConfiguration::isConfigurable() const
{
    ModuleId const module = getModuleId();
    return module == MODULE_SINGLE_SENSOR || module == MODULE_IR_BOX || module == MODULE_LAMBDA;
}

ModuleId ModuleConfiguration::getModuleId() const
{
    return sensors.isEmpty() ? MODULE_NONE : sensors.first().getModuleId();
}

void ModuleConfiguration::stopLoggingChannel(unsigned short channelId)
{
    // Every record with the channel goes, not just the first. If the module's first record is
    // among them, the getters then report the values of the next one left, or 0 when the module is
    // empty.
    sensors.erase(std::remove_if(sensors.begin(), sensors.end(),
                      [channelId](SensorConfiguration const& sensor) { return sensor.channelId == channelId; }),
        sensors.end());
}

FemloxSplitter ModuleConfiguration::getSplitter() const
{
    return sensors.isEmpty() ? SPLITTER_UNSET : sensors.first().splitter;
}

FemloxInput ModuleConfiguration::getInputType() const
{
    return sensors.isEmpty() ? INPUT_NONE : sensors.first().inputType;
}

FemloxRange ModuleConfiguration::getAnalogRange() const
{
    return sensors.isEmpty() ? RANGE_UNSET : sensors.first().analogRange;
}

FemloxVoltage ModuleConfiguration::getSupplyVoltage() const
{
    return sensors.isEmpty() ? VOLTAGE_UNSET : sensors.first().supplyVoltage;
}

void ModuleConfiguration::setInputType(FemloxInput input)
{
    for (SensorConfiguration& sensor : sensors)
        sensor.inputType = input;
}

void ModuleConfiguration::setAnalogRange(FemloxRange range)
{
    for (SensorConfiguration& sensor : sensors)
        sensor.analogRange = range;
}

void ModuleConfiguration::setSupplyVoltage(FemloxVoltage voltage)
{
    for (SensorConfiguration& sensor : sensors)
        sensor.supplyVoltage = voltage;
}

void ModuleConfiguration::setSplitOnSensors(FemloxSplitter splitter)
{
    for (SensorConfiguration& sensor : sensors)
        sensor.splitter = splitter;
}

QList<SensorId> ModuleConfiguration::getSensorIds() const
{
    QList<SensorId> ids;
    for (SensorConfiguration const& sensor : sensors)
        ids.append(sensor.getSensorId());
    return ids;
}

void ModuleConfiguration::setPort(FemloxPort newPort)
{
    port = newPort;
    for (SensorConfiguration& sensor : sensors) {
        sensor.port = newPort;
        // The rule works one way: a record later moved to another port keeps 3.3 V, as its earlier
        // voltage is not remembered.
        if (newPort == PORT_RECV_SPEED)
            sensor.supplyVoltage = VOLTAGE_3V3;
    }
}

bool ModuleConfiguration::hasReceiverSensor() const
{
    return std::any_of(sensors.begin(), sensors.end(),
        [](SensorConfiguration const& sensor) { return sensor.inputType == INPUT_RECEIVER; });
}

bool ModuleConfiguration::isPositionSensor() const
{
    if (sensors.size() != 1)
        return false;
    FemloxSensorType const type = sensors.first().sensorType;
    return type == TYPE_POWER_VALVE || type == TYPE_THROTTLE_POSITION || type == TYPE_BRAKE;
}

SensorConfiguration ModuleConfiguration::getConfigurationForChannel(unsigned short channelId) const
{
    for (SensorConfiguration const& sensor : sensors) {
        if (sensor.channelId == channelId)
            return sensor;
    }
    // PortConfiguration tells a miss from a hit by calling isValid on the result.
    return SensorConfiguration::getInvalidSensorConfiguration();
}

bool ModuleConfiguration::writeConfiguration(JyxDataStream& stream, unsigned short serialNumber) const
{
    // Taken by value, so that the serial number is stamped on a copy and the stored record keeps
    // its own.
    for (SensorConfiguration sensor : sensors)
        sensor.writeConfiguration(stream, serialNumber);
    return true;
}

bool ModuleConfiguration::isValid() const
{
    // all_of is true for an empty list, so the port alone decides for an empty module.
    // PortConfiguration::isValid relies on this when a port has nothing in its second slot.
    return port != PORT_NONE && std::all_of(sensors.begin(), sensors.end(), [](SensorConfiguration const& sensor) {
        return sensor.isValid();
    });
}

namespace {

// A record of the given place, electrical settings and rate.
SensorConfiguration record(quint16 channel, quint8 frequency, quint8 dataType, FemloxPort port, FemloxSplitter splitter,
    FemloxInput input, FemloxVoltage voltage, FemloxRange range, FemloxSensorType type)
{
    SensorConfiguration sensor = SensorConfiguration::make(channel, port, splitter, input, type, voltage, range);
    sensor.loggingFrequency = frequency;
    sensor.dataType = dataType;
    return sensor;
}

// A record of a catalogued sensor: input, voltage, range and type from its row; for any box.
SensorConfiguration catalogued(
    SensorId id, quint16 channel, quint8 frequency, quint8 dataType, FemloxPort port, FemloxSplitter splitter)
{
    SensorConfiguration sensor = record(channel, frequency, dataType, port, splitter, getFemloxInput(id),
        getRequiredVoltage(id), getRequiredRange(id), getType(id));
    sensor.serialNumber = SERIAL_ANY;
    return sensor;
}

// A module on the port whose records carry the port themselves (no voltage rule).
ModuleConfiguration moduleOf(FemloxPort port, QList<SensorConfiguration> const& sensors)
{
    ModuleConfiguration module;
    module.port = port;
    module.sensors = sensors;
    return module;
}

// A record on the module bus for any box.
SensorConfiguration busRecord(
    quint16 channel, quint8 frequency, quint8 dataType, FemloxPort port, FemloxSplitter splitter, FemloxSensorType type)
{
    SensorConfiguration sensor
        = record(channel, frequency, dataType, port, splitter, INPUT_MODULE_BUS, VOLTAGE_3V3, RANGE_2V5, type);
    sensor.serialNumber = SERIAL_ANY;
    return sensor;
}

} // namespace

ModuleConfiguration getSingleSensorModule(SensorConfiguration const& sensor)
{
    ModuleConfiguration module;
    // The record goes in first, because setPort reaches only records already in the list. A record
    // on the Recv/Speed port thus ends up with 3.3 V, whatever it held before.
    module.addSensor(sensor);
    module.setPort(sensor.port);
    return module;
}

ModuleConfiguration getRPMConfiguration()
{
    return moduleOf(
        PORT_RPM, {record(4, 30, 2, PORT_RPM, SPLITTER_WHOLE_PORT, INPUT_RPM, VOLTAGE_3V3, RANGE_2V5, TYPE_RPM)});
}

ModuleConfiguration getRecvConfiguration(FemloxSplitter splitter)
{
    return moduleOf(PORT_RECV_SPEED,
        {record(41, 0, 0, PORT_RECV_SPEED, splitter, INPUT_RECEIVER, VOLTAGE_3V3, RANGE_2V5, TYPE_RECEIVER)});
}

ModuleConfiguration getLambdaConfiguration(FemloxPort port, FemloxSplitter splitter)
{
    // The lambda value comes first, so the module's kind follows from it. It is logged at 5 Hz,
    // the other two at 1 Hz.
    return moduleOf(port,
        {busRecord(35, 5, 1, port, splitter, TYPE_LAMBDA), busRecord(42, 1, 2, port, splitter, TYPE_LAMBDA_HEATING),
            busRecord(43, 1, 2, port, splitter, TYPE_LAMBDA_STATUS)});
}

ModuleConfiguration getIRBoxConfiguration(FemloxPort port, FemloxSplitter splitter)
{
    QList<SensorConfiguration> sensors;
    // The four records share the no-channel value, so a search by channel cannot tell them apart
    // until they have channels of their own: stopLoggingChannel with 135 would remove all four.
    for (FemloxSensorType type : {TYPE_IR_1, TYPE_IR_2, TYPE_IR_3, TYPE_IR_4})
        sensors.append(busRecord(DramoChannels::DRAMO_CHANNEL_NONE, 5, 0, port, splitter, type));
    return moduleOf(port, sensors);
}

ModuleConfiguration getIMUConfiguration()
{
    static SensorId const SENSORS[]
        = {SENSOR_ACC_X, SENSOR_ACC_Y, SENSOR_ACC_Z, SENSOR_GYRO_X, SENSOR_GYRO_Y, SENSOR_GYRO_Z};
    // Paired by index with the local SENSORS, which hides the catalogue table of the same name:
    // SENSOR_ACC_X gets 44 and SENSOR_GYRO_Z gets 49. Both arrays must keep the same order, and
    // their length must match the loop's bound of 6.
    static quint16 const CHANNELS[] = {44, 45, 46, 47, 48, 49};
    QList<SensorConfiguration> sensors;
    for (int i = 0; i < 6; ++i) {
        sensors.append(catalogued(SENSORS[i], CHANNELS[i], 30, quint8(DramoChannels::getChannelDataType(CHANNELS[i])),
            PORT_INTERNAL, SPLITTER_WHOLE_PORT));
    }
    return moduleOf(PORT_INTERNAL, sensors);
}

ModuleConfiguration getMyLapsConfiguration(FemloxPort port, FemloxSplitter splitter)
{
    QList<SensorConfiguration> sensors;
    // Ids and channels run in step: i = 0 gives id 27 and channel 61, i = 9 gives id 36 and
    // channel 70. This needs the ten MYLAPS ids to stay consecutive.
    for (int i = 0; i < 10; ++i)
        sensors.append(catalogued(SensorId(SENSOR_MYLAPS_1 + i), quint16(61 + i), 1, 6, port, splitter));
    return moduleOf(port, sensors);
}

} // namespace DramoSensors
