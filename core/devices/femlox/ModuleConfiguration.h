#pragma once
// A module on a port or sub-port of a Femlox box: its sensor records in the order they were added,
// and its port. The module's splitter, input, voltage and range are those of its first record,
// its kind (ModuleId) follows from the first record's sensor type; an empty module has 0 for all.
// Operations that change records change every record of the module. A plain value.
//
// The builders at the end make the modules the box and its windows start from.

#include "devices/femlox/SensorConfiguration.h"

#include <QList>

class JyxDataStream;

namespace DramoSensors {

struct ModuleConfiguration
{
    QList<SensorConfiguration> sensors;
    FemloxPort port = PORT_NONE;

    bool isConfigured() const { return !sensors.isEmpty(); }
    // A single sensor, an IR box or a lambda module: the kinds with a settings dialog.
    bool isConfigurable() const;
    ModuleId getModuleId() const;
    void addSensor(SensorConfiguration const& sensor) { sensors.append(sensor); }
    void clear() { sensors.clear(); }
    void stopLoggingChannel(unsigned short channelId);

    FemloxSplitter getSplitter() const;
    FemloxInput getInputType() const;
    FemloxRange getAnalogRange() const;
    FemloxVoltage getSupplyVoltage() const;
    void setInputType(FemloxInput input);
    void setAnalogRange(FemloxRange range);
    void setSupplyVoltage(FemloxVoltage voltage);
    void setSplitOnSensors(FemloxSplitter splitter);
    QList<SensorId> getSensorIds() const;

    // Sets the module's and every record's port; the Recv/Speed port also sets every record's
    // supply voltage to 3.3 V.
    void setPort(FemloxPort newPort);
    FemloxPort getPort() const { return port; }

    bool hasReceiverSensor() const;
    // One record of a power valve, throttle position or brake sensor.
    bool isPositionSensor() const;
    // The first record logging the channel; the invalid record when none does.
    SensorConfiguration getConfigurationForChannel(unsigned short channelId) const;

    // Writes every record (copies, stamped with the serial number). Always true.
    bool writeConfiguration(JyxDataStream& stream, unsigned short serialNumber) const;
    // A port and only valid records (an empty module with a port is valid).
    bool isValid() const;
};

// A module of one copy of the record, on the record's port.
ModuleConfiguration getSingleSensorModule(SensorConfiguration const& sensor);
// The RPM port's engine speed: channel 4 at 30 Hz.
ModuleConfiguration getRPMConfiguration();
// A lap receiver on the Recv/Speed port: channel 41 at 0 Hz.
ModuleConfiguration getRecvConfiguration(FemloxSplitter splitter);
// Lambda (channel 35), heating element (42) and status (43).
ModuleConfiguration getLambdaConfiguration(FemloxPort port, FemloxSplitter splitter);
// Four infrared sensors without channels yet (135).
ModuleConfiguration getIRBoxConfiguration(FemloxPort port, FemloxSplitter splitter);
// The box's accelerometer and gyroscope axes on the internal port: channels 44 to 49 at 30 Hz.
ModuleConfiguration getIMUConfiguration();
// The ten MYLAPS values: channels 61 to 70 at 1 Hz.
ModuleConfiguration getMyLapsConfiguration(FemloxPort port, FemloxSplitter splitter);

} // namespace DramoSensors
