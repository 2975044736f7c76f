// Femlox sensor records (stream form, repairs, validity), modules, ports and the default modules.

#include "devices/femlox/FemloxSerialNumbers.h"
#include "devices/femlox/PortConfiguration.h"
#include "model/foundation/JyxDataStream.h"

#include "support_SetupFiles.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace DramoSensors;

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace femlox_configurations_test {

using setupfiles::hexBytes;
using Sensor = SensorConfiguration;

namespace {

// A record from its stream bytes.
SensorConfiguration readRecord(QByteArray const& bytes)
{
    // Errors of the stream are not caught here, so a test can expect the exception of a record
    // that is cut short.
    JyxDataStream stream(bytes);
    SensorConfiguration record;
    record.readConfiguration(stream);
    return record;
}

// The stream bytes of a record (empty when it writes nothing).
QByteArray writeRecord(SensorConfiguration record, unsigned short serialNumber)
{
    // The record is passed by value, so whatever writing does to it stays out of the caller's
    // copy. Refusing to write is not an error: the call returns true and the bytes stay empty.
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    EXPECT_TRUE(record.writeConfiguration(stream, serialNumber));
    return bytes;
}

// 244 bytes: the given head, zeros after it.
QByteArray recordBytes(char const* head)
{
    // The head can be at most RECORD_SIZE bytes long, since the number of zeros added is what is
    // left of it.
    QByteArray bytes = hexBytes(head);
    bytes.append(QByteArray(SensorConfiguration::RECORD_SIZE - bytes.size(), '\0'));
    return bytes;
}

TEST(FemloxConfigurations, BitFieldsBothWays)
{
    struct Case
    {
        quint16 word;
        SensorConfiguration record;
    };
    // From the top, the word holds the port in 4 bits, the splitter in 2, the input in 4, the
    // voltage in 2 and the range in 2, with the lowest 2 bits zero in these rows. 0x4514 is port
    // 4, splitter 1, input 4, voltage 1 and range 1. The last two come from the defaults of make;
    // 0xAE80 has both at 0 because its row passes the unset values.
    Case const cases[] = {
        {0x4514, Sensor::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_ANALOG)},
        {0x1C94, Sensor::make(41, PORT_RECV_SPEED, SPLITTER_WHOLE_PORT, INPUT_RECEIVER, TYPE_RECEIVER)},
        {0x1894, Sensor::make(41, PORT_RECV_SPEED, SPLITTER_2, INPUT_RECEIVER, TYPE_RECEIVER)},
        {0x8E54, Sensor::make(4, PORT_RPM, SPLITTER_WHOLE_PORT, INPUT_RPM, TYPE_RPM)},
        {0xAE80,
            Sensor::make(
                44, PORT_INTERNAL, SPLITTER_WHOLE_PORT, INPUT_ACCELEROMETER, TYPE_ACC_X, VOLTAGE_UNSET, RANGE_UNSET)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.word);
        QByteArray bytes = recordBytes("0000 00 00 0000");
        // The word sits at byte 6, after channel, frequency, data type and serial number, high
        // byte first.
        qToBigEndian<quint16>(c.word, bytes.data() + 6);
        SensorConfiguration const read = readRecord(bytes);
        EXPECT_EQ(read.port, c.record.port);
        EXPECT_EQ(read.splitter, c.record.splitter);
        EXPECT_EQ(read.inputType, c.record.inputType);
        EXPECT_EQ(read.supplyVoltage, c.record.supplyVoltage);
        EXPECT_EQ(read.analogRange, c.record.analogRange);
        // The record written is the one from the table, not the one just read. A mistake made
        // alike in reading and writing would cancel out in a round trip, but not against the fixed
        // word.
        QByteArray const written = writeRecord(c.record, 1);
        ASSERT_EQ(written.size(), SensorConfiguration::RECORD_SIZE);
        EXPECT_EQ(qFromBigEndian<quint16>(written.constData() + 6), c.word);
    }
    EXPECT_EQ(getRecvConfiguration(SPLITTER_2).sensors.size(), 1);
    EXPECT_EQ(getRecvConfiguration(SPLITTER_2).sensors.first().getStreamBits(), 0x1894);
}

TEST(FemloxConfigurations, RecordReadWriteAndRepairs)
{
    // The RPM port's record of box 123: channel 4, 30 Hz, data type 2.
    QByteArray const rpm = recordBytes("0004 1E 02 007B 8E54 0005 0000 00000000");
    SensorConfiguration record = readRecord(rpm);
    EXPECT_EQ(record.channelId, 4);
    EXPECT_EQ(record.loggingFrequency, 30);
    EXPECT_EQ(record.dataType, 2);
    EXPECT_EQ(record.serialNumber, 123);
    EXPECT_EQ(record.sensorType, TYPE_RPM);
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(record, getRPMConfiguration().sensors.first());
    // Reading and writing with the same serial number has to give back the very same 244 bytes.
    EXPECT_EQ(writeRecord(record, 123).toHex(), rpm.toHex());
    // The serial number of the writer, data past its length cleared.
    record.dataLength = 1;
    // With a length of 1 only data[0] counts, so the 7 put in data[5] lies beyond what the record
    // holds.
    record.data[0] = 1;
    record.data[5] = 7;
    QByteArray const stamped = writeRecord(record, 65534);
    EXPECT_EQ(stamped.mid(4, 2).toHex(), QByteArray("fffe"));
    // Bytes 12 to 15 are the data length, 1, and the data starts at byte 16 with the 1 that was
    // set.
    EXPECT_EQ(stamped.mid(12, 6).toHex(' '), QByteArray("00 00 00 01 01 00"));
    // The record here still has number 123 while the one read back carries 65534, so equality does
    // not look at the serial number.
    EXPECT_EQ(readRecord(stamped), record);

    // Values out of range are repaired.
    SensorConfiguration const repaired = readRecord(recordBytes("00C8 07 28 0001 FFFF 0025 1234 0000012C"));
    // Channel 00C8 is 200, above the range, and becomes 136, the channel of the invalid record. It
    // is not 135, which means that no channel is chosen yet and still allows a valid record.
    EXPECT_EQ(repaired.channelId, 136);
    // The 7 Hz in the bytes is no rate the record accepts; it falls back to 0 and is not rounded
    // to a neighbour. Data type 28, which is 40, goes to 0 in the same way.
    EXPECT_EQ(repaired.loggingFrequency, 0);
    EXPECT_EQ(repaired.dataType, 0);
    EXPECT_EQ(repaired.port, PORT_NONE); // 15
    // The splitter bits are 3 here as well, but that is the whole port, a real value, so nothing
    // is repaired.
    EXPECT_EQ(repaired.splitter, SPLITTER_WHOLE_PORT);
    EXPECT_EQ(repaired.inputType, INPUT_NONE); // 15
    EXPECT_EQ(repaired.supplyVoltage, VOLTAGE_UNSET); // 3
    EXPECT_EQ(repaired.analogRange, RANGE_UNSET); // 3
    EXPECT_EQ(repaired.sensorType, TYPE_NONE); // 37
    // The stored length is 300, but 244 bytes less the 16 before the data leave room for 228. The
    // length is cut to that, so it cannot point past the end of the data.
    EXPECT_EQ(repaired.dataLength, 228u);
    // Repairing makes the fields hold known values but does not make the record usable: without a
    // port and with channel 136 it stays invalid.
    EXPECT_FALSE(repaired.isValid());

    // A record cut short throws the stream's error.
    EXPECT_THROW(readRecord(rpm.left(100)), DataException);

    // Valid, but no channel chosen yet: not written. Port 9 is never valid.
    SensorConfiguration none = getIRBoxConfiguration(PORT_FLEX_A, SPLITTER_WHOLE_PORT).sensors.first();
    EXPECT_TRUE(none.isValid());
    // Being valid and being written are separate questions. A sensor waiting for its channel is
    // fine in a setup, but it leaves no bytes in a file.
    EXPECT_TRUE(writeRecord(none, 1).isEmpty());
    EXPECT_FALSE(Sensor::make(20, PORT_EXP, SPLITTER_WHOLE_PORT, INPUT_ANALOG_LOW, TYPE_ANALOG).isValid());
    EXPECT_TRUE(
        writeRecord(Sensor::make(20, PORT_EXP, SPLITTER_WHOLE_PORT, INPUT_ANALOG_LOW, TYPE_ANALOG), 1).isEmpty());
}

TEST(FemloxConfigurations, RecordRules)
{
    struct Case
    {
        SensorConfiguration record;
        bool valid;
    };
    // Many neighbouring rows differ in one field, which shows the rule. On flex A, splitter 2
    // takes the high analog input but not the low one. The power valve row fails once its port is
    // RPM. The lambda passes on splitter 2 of flex C but not of flex D, where MYLAPS is allowed.
    // Speed fails with 5V0 or with the receiver's type. On the internal port, an unset splitter or
    // channel 136 is enough to make a record invalid.
    Case const cases[] = {
        {Sensor::make(20, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_LOW, TYPE_ANALOG), false},
        {Sensor::make(20, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_HIGH, TYPE_ANALOG), true},
        {Sensor::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_POWER_VALVE), true},
        {Sensor::make(20, PORT_RPM, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_POWER_VALVE), false},
        {Sensor::make(20, PORT_FLEX_B, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_BRAKE, VOLTAGE_5V0), false},
        {Sensor::make(20, PORT_FLEX_B, SPLITTER_WHOLE_PORT, INPUT_ANALOG_HIGH, TYPE_THROTTLE_POSITION), false},
        {Sensor::make(20, PORT_FLEX_C, SPLITTER_WHOLE_PORT, INPUT_MYLAPS, TYPE_MYLAPS_1), false},
        {Sensor::make(20, PORT_FLEX_D, SPLITTER_2, INPUT_MYLAPS, TYPE_MYLAPS_1), true},
        {Sensor::make(20, PORT_FLEX_D, SPLITTER_2, INPUT_MODULE_BUS, TYPE_LAMBDA), false},
        {Sensor::make(20, PORT_FLEX_C, SPLITTER_2, INPUT_MODULE_BUS, TYPE_LAMBDA), true},
        {Sensor::make(20, PORT_RECV_SPEED, SPLITTER_1, INPUT_SPEED, TYPE_SPEED), true},
        {Sensor::make(20, PORT_RECV_SPEED, SPLITTER_1, INPUT_SPEED, TYPE_SPEED, VOLTAGE_5V0), false},
        {Sensor::make(20, PORT_RECV_SPEED, SPLITTER_1, INPUT_SPEED, TYPE_RECEIVER), false},
        {Sensor::make(20, PORT_TEMP_B, SPLITTER_WHOLE_PORT, INPUT_TEMPERATURE, TYPE_TEMPERATURE, VOLTAGE_UNSET), true},
        {Sensor::make(20, PORT_TEMP_B, SPLITTER_WHOLE_PORT, INPUT_ANALOG_LOW, TYPE_TEMPERATURE), false},
        {Sensor::make(20, PORT_INTERNAL, SPLITTER_WHOLE_PORT, INPUT_NONE, TYPE_NONE), true},
        {Sensor::make(20, PORT_INTERNAL, SPLITTER_UNSET, INPUT_NONE, TYPE_NONE), false},
        {Sensor::make(136, PORT_INTERNAL, SPLITTER_WHOLE_PORT, INPUT_NONE, TYPE_NONE), false},
        {Sensor::make(20, PORT_NONE, SPLITTER_WHOLE_PORT, INPUT_NONE, TYPE_NONE), false},
    };
    // The index is printed because all the rows share this one assertion.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].record.isValid(), cases[i].valid) << "case " << i;
    EXPECT_FALSE(SensorConfiguration::getInvalidSensorConfiguration().isValid());
    EXPECT_EQ(SensorConfiguration::getInvalidSensorConfiguration().channelId, 136);
}

TEST(FemloxConfigurations, Modules)
{
    ModuleConfiguration module = getSingleSensorModule(
        Sensor::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_ANALOG, VOLTAGE_5V0, RANGE_5V5));
    EXPECT_EQ(module.getPort(), PORT_FLEX_A);
    EXPECT_EQ(module.getSupplyVoltage(), VOLTAGE_5V0);
    EXPECT_TRUE(module.isConfigurable());
    // Moving the module rewrites the port in its sensors and also brings the supply down from 5V0
    // to 3V3, in line with the rule above that a speed sensor with 5V0 is not valid on this port.
    module.setPort(PORT_RECV_SPEED);
    EXPECT_EQ(module.getSupplyVoltage(), VOLTAGE_3V3);
    EXPECT_EQ(module.sensors.first().port, PORT_RECV_SPEED);

    ModuleConfiguration const flexRpm
        = getSingleSensorModule(Sensor::make(4, PORT_FLEX_B, SPLITTER_1, INPUT_FLEX_RPM, TYPE_RPM));
    // The ids are looked up from type and input, and an RPM type on the flex input also ends at
    // SENSOR_RPM, so SENSOR_FLEX_RPM is not to be expected here.
    EXPECT_EQ(flexRpm.getSensorIds(), QList<SensorId>{SENSOR_RPM});

    ModuleConfiguration lambda = getLambdaConfiguration(PORT_RECV_SPEED, SPLITTER_2);
    EXPECT_EQ(lambda.getSensorIds(), (QList<SensorId>{SENSOR_LAMBDA, SENSOR_LAMBDA_HEATING, SENSOR_LAMBDA_STATUS}));
    EXPECT_EQ(lambda.getSupplyVoltage(), VOLTAGE_3V3);
    EXPECT_EQ(lambda.getSplitter(), SPLITTER_2);
    EXPECT_EQ(lambda.getConfigurationForChannel(42).sensorType, TYPE_LAMBDA_HEATING);
    // A channel the module does not have gives an invalid record, so a caller has to test isValid
    // before using the result.
    EXPECT_FALSE(lambda.getConfigurationForChannel(4).isValid());
    // Stopping a channel removes its record and does not just set the rate to 0: three sensors
    // become two.
    lambda.stopLoggingChannel(42);
    EXPECT_EQ(lambda.sensors.size(), 2);
    EXPECT_FALSE(lambda.isPositionSensor());
    EXPECT_TRUE(getSingleSensorModule(Sensor::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_BRAKE))
                    .isPositionSensor());

    ModuleConfiguration const imu = getIMUConfiguration();
    ASSERT_EQ(imu.sensors.size(), 6);
    EXPECT_EQ(imu.getSensorIds(),
        (QList<SensorId>{SENSOR_ACC_X, SENSOR_ACC_Y, SENSOR_ACC_Z, SENSOR_GYRO_X, SENSOR_GYRO_Y, SENSOR_GYRO_Z}));
    QList<int> dataTypes;
    QList<int> channels;
    for (SensorConfiguration const& record : imu.sensors) {
        dataTypes.append(record.dataType);
        channels.append(record.channelId);
        // The default modules carry the Any number; the number of a real box is put in when the
        // records are written.
        EXPECT_EQ(record.serialNumber, SERIAL_ANY);
        EXPECT_TRUE(record.isValid());
    }
    EXPECT_EQ(dataTypes, (QList<int>{5, 5, 5, 6, 6, 6}));
    // The IMU channels are fixed, unlike those of the IR box, which wait to be chosen, so these
    // records can be written as they are.
    EXPECT_EQ(channels, (QList<int>{44, 45, 46, 47, 48, 49}));

    ModuleConfiguration const mylaps = getMyLapsConfiguration(PORT_FLEX_D, SPLITTER_2);
    ASSERT_EQ(mylaps.sensors.size(), 10);
    EXPECT_EQ(mylaps.sensors.last().channelId, 70);
    EXPECT_EQ(mylaps.sensors.last().sensorType, TYPE_MYLAPS_10);
    EXPECT_TRUE(mylaps.isValid());
    EXPECT_FALSE(ModuleConfiguration().isValid()); // no port
    EXPECT_FALSE(ModuleConfiguration().isConfigurable());
}

TEST(FemloxConfigurations, Ports)
{
    PortConfiguration port;
    EXPECT_FALSE(port.isValid()); // a new one has no port
    port.setPort(PORT_FLEX_B);
    EXPECT_TRUE(port.isValid());
    port.split();
    port.setConfiguration(SPLITTER_1,
        getSingleSensorModule(
            Sensor::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_ANALOG, VOLTAGE_3V3, RANGE_2V5)));
    port.setConfiguration(SPLITTER_2,
        getSingleSensorModule(
            Sensor::make(21, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_HIGH, TYPE_ANALOG, VOLTAGE_3V3, RANGE_5V5)));
    // Both modules were made for flex A. Setting them on the port rewrites their sensors to flex
    // B, so a module may come from elsewhere.
    EXPECT_EQ(port.getConfiguration(SPLITTER_2).sensors.first().port, PORT_FLEX_B);
    EXPECT_EQ(port.getConfigurationForChannel(21).getSplitter(), SPLITTER_2);
    // An unknown channel gives an empty module, recognised by its PORT_NONE.
    EXPECT_EQ(port.getConfigurationForChannel(22).getPort(), PORT_NONE);
    EXPECT_FALSE(port.isValid()); // ranges 1 and 2 on one flex port
    // The clash of ranges is resolved on a copy, and the module is a copy again, so it has to be
    // set back to take effect. An unset range agrees with the 2V5 one of the other half.
    PortConfiguration anyRange = port;
    ModuleConfiguration second = anyRange.getConfiguration(SPLITTER_2);
    second.setAnalogRange(RANGE_UNSET);
    anyRange.setConfiguration(SPLITTER_2, second);
    EXPECT_TRUE(anyRange.isValid());

    // Joining the halves keeps the module of splitter 1, now marked as whole port, and drops that
    // of splitter 2. Splitting again moves the survivor back to splitter 1 and leaves the other
    // half empty, so the two calls do not undo each other.
    port.unsplit();
    EXPECT_FALSE(port.isConfigured(SPLITTER_2));
    EXPECT_EQ(port.getSensorConfigurations().size(), 1);
    EXPECT_EQ(port.getSensorConfigurations().first().splitter, SPLITTER_WHOLE_PORT);
    port.split();
    EXPECT_FALSE(port.isConfigured(SPLITTER_2));
    EXPECT_EQ(port.getSensorConfigurations().first().splitter, SPLITTER_1);
    // The unset splitter names no half, and asking for it gives an empty answer instead of a
    // failure.
    EXPECT_EQ(port.getModuleId(SPLITTER_UNSET), MODULE_NONE);
    EXPECT_TRUE(port.getSensorIds(SPLITTER_UNSET).isEmpty());

    PortConfiguration receivers;
    receivers.setPort(PORT_RECV_SPEED);
    receivers.split();
    receivers.setConfiguration(SPLITTER_1, getRecvConfiguration(SPLITTER_1));
    EXPECT_TRUE(receivers.isValid());
    EXPECT_TRUE(receivers.hasReceiverSensor());
    receivers.setConfiguration(SPLITTER_2, getRecvConfiguration(SPLITTER_2));
    // Each receiver is accepted on its half, but the port allows only one. Setting the second
    // still succeeds, so the conflict shows only when isValid is asked, and disconnecting either
    // half is a way out, as splitter 1 shows.
    EXPECT_FALSE(receivers.isValid());
    receivers.disconnect(SPLITTER_1);
    EXPECT_TRUE(receivers.isValid());
}

} // namespace

} // namespace femlox_configurations_test
