#pragma once
// One sensor a Femlox box logs for the Dramo logger: the unit a box file stores, 244 bytes a
// record (every number big-endian):
//
//   0  uint16 channelId        Dramo channel fed (0 to 75; 135 "None"; 136 the invalid record)
//   2  uint8  loggingFrequency Hz, one of LOGGING_FREQUENCIES
//   3  uint8  dataType         the Dramo channel's data-type code, below 40
//   4  uint16 serialNumber     the box's serial number, stamped when written
//   6  uint16 bit field        port << 12 | splitter << 10 | inputType << 6 | supplyVoltage << 4
//                              | analogRange << 2 (bits 1 and 0 zero)
//   8  uint16 sensorType
//   10 uint16 0
//   12 uint32 dataLength       meaningful bytes of data, at most 228
//   16 228    data             sensor-specific settings
//
// Reading repairs values out of range (an unknown channel becomes 136, which makes the record
// invalid); writing leaves out records that are not valid or log no real channel. A plain value.

#include "devices/femlox/DramoSensors.h"

#include <QtGlobal>

#include <array>

class JyxDataStream;

namespace DramoSensors {

struct SensorConfiguration
{
    static constexpr int RECORD_SIZE = 244;
    static constexpr int DATA_SIZE = 228;

    quint16 channelId = 135;
    quint8 loggingFrequency = 10;
    quint8 dataType = 0;
    quint16 serialNumber = 0;
    FemloxPort port = PORT_NONE;
    FemloxSplitter splitter = SPLITTER_UNSET;
    FemloxInput inputType = INPUT_NONE;
    FemloxVoltage supplyVoltage = VOLTAGE_UNSET;
    FemloxRange analogRange = RANGE_UNSET;
    quint8 spareBits = 0; // the bit field's two spare bits: never set, compared or written
    FemloxSensorType sensorType = TYPE_NONE;
    quint16 reserved = 0;
    quint32 dataLength = 0;
    std::array<quint8, DATA_SIZE> data{};

    // All zero but channel 136.
    static SensorConfiguration getInvalidSensorConfiguration();
    // A new record logging the channel from the given place and input, its electrical settings
    // and sensor type set.
    static SensorConfiguration make(quint16 channelId, FemloxPort port, FemloxSplitter splitter, FemloxInput input,
        FemloxSensorType type, FemloxVoltage voltage = VOLTAGE_3V3, FemloxRange range = RANGE_2V5);

    // The catalogued sensor of the type and input, and the module of the type alone.
    SensorId getSensorId() const;
    ModuleId getModuleId() const;
    // Whether a box accepts the record: a channel other than 136, a port of 1 to 8 or 10, a
    // splitter, the input and sensor type the port takes, and for a position sensor input 4,
    // 3.3 V and a flex port.
    bool isValid() const;
    void print() const { }

    // The bit field as the stream holds it, and the fields from it (spare bits untouched).
    quint16 getStreamBits() const;
    void setStreamBits(quint16 bits);

    // Writes the record stamped with the serial number (big-endian); a record that is not valid
    // or logs a channel above 75 writes nothing. Always true.
    bool writeConfiguration(JyxDataStream& stream, unsigned short serialNumber);
    // Reads one record and repairs it. Throws the stream's DataException when it runs short.
    void readConfiguration(JyxDataStream& stream);

    // Channel, frequency, data type, the used bits of the bit field and the sensor type; the
    // serial number, the data and their length do not count.
    bool operator==(SensorConfiguration const& other) const;
    bool operator!=(SensorConfiguration const& other) const { return !(*this == other); }
};

} // namespace DramoSensors
