#pragma once
// The configuration of one Femlox box as its box file stores it ("Setup/Femlox_00123.bin", or
// "Setup/Femlox_Default.bin" for any box without a file of its own): whether it is active, the
// box's serial number, the seven ports Recv/Speed, Temp A, Temp B and Flex A to D, and the RPM and
// IMU switches (the box's RPM port, and its internal accelerometer and gyroscope).
//
// The file (every number big-endian): "FMcf", int32 version 1, int32 active flag (1 active), then
// 244-byte sensor records to the end of the file: the ports' records in port order, the RPM
// record when the RPM switch is on, the six IMU records when the IMU switch is on. Every record
// carries the serial number; records that are not valid or log no real channel are left out.
//
// The box window wraps one of these values; callers open and close the files. A plain value.

#include "devices/femlox/FemloxSerialNumbers.h"
#include "devices/femlox/PortConfiguration.h"
#include "devices/femlox/SensorConfiguration.h"

#include <QList>

#include <array>

class JyxDataStream;

namespace DramoSensors {

class FemloxBoxConfiguration
{
public:
    static constexpr int FILE_VERSION = 1;
    static constexpr int PORT_COUNT = 7; // the ports 1 to 7 a box file holds
    // The most records a box file holds: two modules on each port, each at most the largest
    // module (the MYLAPS link's ten sensors), then the RPM record and the six IMU records.
    static constexpr int LARGEST_MODULE = 10;
    static constexpr int MAX_RECORD_COUNT = PORT_COUNT * 2 * LARGEST_MODULE + 1 + 6;
    static constexpr qint64 HEADER_SIZE = 12;
    static constexpr qint64 MAX_FILE_SIZE = HEADER_SIZE + qint64(SensorConfiguration::RECORD_SIZE) * MAX_RECORD_COUNT;

    // Active, every port empty (on its port), both switches off.
    explicit FemloxBoxConfiguration(unsigned short serialNumber = SERIAL_NONE);

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // 65534 for any box, 65535 for none.
    unsigned short getSerialNumber() const { return m_serialNumber; }
    void setSerialNumber(unsigned short serialNumber) { m_serialNumber = serialNumber; }
    bool isRPMConnected() const { return m_rpmConnected; }
    void setRPMConnected(bool connected) { m_rpmConnected = connected; }
    bool isIMUConnected() const { return m_imuConnected; }
    void setIMUConnected(bool connected) { m_imuConnected = connected; }

    // One of the ports 1 to 7; an empty configuration for any other port (which nothing stores).
    PortConfiguration getConfiguration(FemloxPort port) const;
    void setConfiguration(FemloxPort port, PortConfiguration const& configuration);

    // The ports' records in port order, then the RPM record and the IMU records when switched on;
    // without the serial number stamped.
    QList<SensorConfiguration> getSensorConfigurations() const;
    // Those of the records that log: a frequency other than 0, or the receiver's channel 41.
    int getSensorCount() const;

    // Writes the box file. Always true.
    bool writeConfiguration(JyxDataStream& stream) const;
    // Reads a box file (the serial number is the one of the file's name; the records' own are not
    // used). False, leaving this configuration as it was, for a wrong magic, a version above 1, a
    // file that ends inside the header or a record, a file with more records than a box holds
    // (MAX_RECORD_COUNT; refused from the device's size before it is read, logged), and records
    // that make no valid port on one of the seven ports. Otherwise sets the active flag, turns the
    // RPM and IMU switches on when the file has their records, replaces the ports the file names
    // and takes a valid serial number.
    // Records that are not valid are dropped; the records of a multi-sensor module are kept
    // together per port and sub-port.
    bool readConfiguration(JyxDataStream& stream, unsigned short serialNumber);

private:
    bool m_active = true;
    unsigned short m_serialNumber = SERIAL_NONE;
    std::array<PortConfiguration, PORT_COUNT> m_ports;
    bool m_rpmConnected = false;
    bool m_imuConnected = false;
};

} // namespace DramoSensors
