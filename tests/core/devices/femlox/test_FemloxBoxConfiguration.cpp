// Femlox box files: the header, the records of ports and switches, what reading refuses, and the
// serial numbers that name the files.

#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/foundation/JyxDataStream.h"

#include "support_SetupFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace DramoSensors;

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace femlox_box_configuration_test {

using setupfiles::hexBytes;

namespace {

// A failed write is recorded as a test failure without stopping the test, and whatever bytes were
// written are still returned, so the comparison that follows shows how far the writer got.
QByteArray fileOf(FemloxBoxConfiguration const& box)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    EXPECT_TRUE(box.writeConfiguration(stream));
    return bytes;
}

// The serial number is handed in beside the bytes because the box takes its number from the
// caller, who knows the file name, and not from the numbers stored in the records.
bool readInto(FemloxBoxConfiguration& box, QByteArray const& bytes, unsigned short serialNumber)
{
    JyxDataStream stream(bytes);
    return box.readConfiguration(stream, serialNumber);
}

// The stream form of a record: channel, frequency, data type, serial, bit field, sensor type.
QByteArray record(quint16 channel, quint8 frequency, quint16 bits, quint16 type)
{
    // The record starts as all zeros, so the data type in byte 3, the serial number in bytes 4 and
    // 5 and everything from byte 10 on stay 0. Numbers are stored high byte first: channel 20
    // becomes 00 14.
    QByteArray bytes(SensorConfiguration::RECORD_SIZE, '\0');
    bytes[0] = char(channel >> 8);
    bytes[1] = char(channel);
    bytes[2] = char(frequency);
    bytes[6] = char(bits >> 8);
    bytes[7] = char(bits);
    bytes[8] = char(type >> 8);
    bytes[9] = char(type);
    return bytes;
}

// The 12 byte header is a four byte signature, a 32 bit version and a 32 bit active flag. The
// sizes and offsets below that start with 12 count from its end.
QByteArray const ACTIVE_EMPTY = hexBytes("464D6366 00000001 00000001");

TEST(FemloxBoxConfiguration, HeaderAndActiveFlag)
{
    FemloxBoxConfiguration box(7);
    EXPECT_EQ(fileOf(box), ACTIVE_EMPTY);
    box.setActive(false);
    EXPECT_EQ(fileOf(box).toHex(' '), QByteArray("46 4d 63 66 00 00 00 01 00 00 00 00"));

    struct Case
    {
        char const* hex;
        bool read;
        bool active;
    };
    // Only a flag of exactly 1 means active; 2 reads without error but as inactive. Version 2 is
    // refused although FFFFFFFF is accepted, so a reader that compared the version as unsigned and
    // refused everything above 1 would fail that row. The last row has 10 of the 12 bytes.
    Case const cases[] = {
        {"464D6366 00000001 00000001", true, true},
        {"464D6366 00000001 00000000", true, false},
        {"464D6366 00000001 00000002", true, false},
        {"464D6366 00000000 00000001", true, true},
        {"464D6366 FFFFFFFF 00000001", true, true},
        {"464D6366 00000002 00000001", false, false},
        {"464D6364 00000001 00000001", false, false},
        {"464D6366 00000001 0000", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.hex);
        FemloxBoxConfiguration read(123);
        // The box starts inactive with RPM on, the reverse of what an active file without records
        // says. A refused file must therefore leave the box inactive, and a good one has to set
        // the flag itself.
        read.setActive(false);
        read.setRPMConnected(true);
        EXPECT_EQ(readInto(read, hexBytes(c.hex), 123), c.read);
        EXPECT_EQ(read.isActive(), c.active);
        EXPECT_TRUE(read.isRPMConnected()); // reading only turns the switches on
        // The one record is the RPM sensor switched on above; the header alone adds none.
        EXPECT_EQ(read.getSensorConfigurations().size(), 1);
    }
}

TEST(FemloxBoxConfiguration, RpmAndImuRecords)
{
    FemloxBoxConfiguration box(123);
    box.setRPMConnected(true);
    QByteArray const file = fileOf(box);
    // The record reads channel 4, 30 Hz, data type 2, serial 007B, which is 123, then the bit
    // field and sensor type 5. These 10 bytes and 234 zeros make up the 244 of a record.
    EXPECT_EQ(file.toHex(), (ACTIVE_EMPTY + hexBytes("0004 1E 02 007B 8E54 0005") + QByteArray(234, '\0')).toHex());

    FemloxBoxConfiguration read(99);
    ASSERT_TRUE(readInto(read, file, 456));
    EXPECT_TRUE(read.isRPMConnected());
    EXPECT_FALSE(read.isIMUConnected());
    EXPECT_EQ(read.getSerialNumber(), 456); // the file name's number, not the records'
    // The RPM record comes back as the box's switch and must not also turn up as a configured
    // sensor on one of the ports.
    for (int port = PORT_RECV_SPEED; port <= PORT_FLEX_D; ++port)
        EXPECT_FALSE(read.getConfiguration(FemloxPort(port)).isConfigured(SPLITTER_WHOLE_PORT));

    box.setIMUConnected(true);
    QList<SensorConfiguration> const records = box.getSensorConfigurations();
    ASSERT_EQ(records.size(), 7);
    QList<int> channels;
    for (SensorConfiguration const& sensor : records)
        channels.append(sensor.channelId);
    // The RPM record comes first and the six IMU records follow, so the order of the channels also
    // fixes the order of the records in the file.
    EXPECT_EQ(channels, (QList<int>{4, 44, 45, 46, 47, 48, 49}));
    FemloxBoxConfiguration imu(SERIAL_ANY);
    QByteArray const anyFile = fileOf(box);
    ASSERT_EQ(anyFile.size(), 12 + 7 * SensorConfiguration::RECORD_SIZE);
    ASSERT_TRUE(readInto(imu, anyFile, SERIAL_ANY));
    EXPECT_TRUE(imu.isRPMConnected());
    EXPECT_TRUE(imu.isIMUConnected());
    EXPECT_EQ(imu.getSerialNumber(), SERIAL_ANY);
    // Written again, every record carries the Any number.
    QByteArray expected = anyFile;
    // The serial number sits 4 bytes into each record, so the replaced bytes are at 16, 260 and so
    // on up to 1480. FF FE is 65534, the Any number. The explicit length of 2 makes the array hold
    // exactly those two bytes.
    for (int i = 0; i < 7; ++i)
        expected.replace(12 + SensorConfiguration::RECORD_SIZE * i + 4, 2, QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(fileOf(imu).toHex(), expected.toHex());
}

TEST(FemloxBoxConfiguration, RefusedFilesChangeNothing)
{
    QByteArray const wholeRpm = record(4, 30, 0x8E54, 5);
    struct Case
    {
        char const* what;
        QByteArray bytes;
    };
    // The second case is port 10, whole port, input 4. In the third, both receivers are on port 1,
    // one with splitter bits 0x400 and the other with 0x800; the two together make the port
    // invalid. These files are refused whole, unlike those whose bad records are merely dropped.
    // The version 2 file carries a good RPM record, which must not switch RPM on.
    Case const cases[] = {
        {"a record cut short (112 bytes)", ACTIVE_EMPTY + wholeRpm.left(100)},
        {"a single sensor on the internal port", ACTIVE_EMPTY + record(20, 10, 0xA000 | 0xC00 | 4 << 6, 4)},
        {"two receivers on the split receiver port",
            ACTIVE_EMPTY + record(41, 0, 0x1000 | 0x400 | 0x94, 2) + record(41, 0, 0x1000 | 0x800 | 0x94, 2)},
        {"version 2", hexBytes("464D6366 00000002 00000001") + wholeRpm},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FemloxBoxConfiguration box(12);
        // The box is inactive and numbered 12, while every file says active and is read as 34. A
        // reader that stored the header before it had checked the records would show up in either
        // value.
        box.setActive(false);
        EXPECT_FALSE(readInto(box, c.bytes, 34));
        EXPECT_FALSE(box.isActive());
        EXPECT_FALSE(box.isRPMConnected());
        EXPECT_EQ(box.getSerialNumber(), 12);
        EXPECT_TRUE(box.getSensorConfigurations().isEmpty());
    }
}

// A box file holds at most MAX_RECORD_COUNT records: so many are read, one more is refused with a
// message, and a large file before anything of it is read.
TEST(FemloxBoxConfiguration, FilesLargerThanABoxCanHoldAreRefused)
{
    // The bits are port 2, whole port, input 3, and 0x14 for voltage 1 and range 1.
    QByteArray const temperature = record(30, 10, 0x2C00 | 3 << 6 | 0x14, 3);
    QByteArray fullest = ACTIVE_EMPTY;
    // The same record is repeated, so each one takes the place of the one before and the port ends
    // up with a single sensor. The limit counts records in the file, not sensors kept: 12 + 147 *
    // 244 gives 35880 bytes.
    for (int i = 0; i < FemloxBoxConfiguration::MAX_RECORD_COUNT; ++i)
        fullest += temperature;
    ASSERT_EQ(fullest.size(), FemloxBoxConfiguration::MAX_FILE_SIZE);
    FemloxBoxConfiguration read;
    EXPECT_TRUE(readInto(read, fullest, 9));
    EXPECT_EQ(read.getConfiguration(PORT_TEMP_A).getSensorConfigurations().size(), 1);

    pellwick::test::MessageCatcher messages;
    FemloxBoxConfiguration box(12);
    EXPECT_FALSE(readInto(box, fullest + temperature, 34));
    EXPECT_EQ(messages.texts(QtWarningMsg),
        QStringList{
            QStringLiteral("Femlox box file refused: it holds more than the 147 sensor records a box can have.")});
    EXPECT_EQ(box.getSerialNumber(), 12);

    // 1 GiB on disk (sparse): refused from its size.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("Femlox_00034.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file begins with a good header and a good record, so nothing at its start gives a reason
    // to refuse it.
    file.write(ACTIVE_EMPTY + temperature);
    ASSERT_TRUE(file.resize(qint64(1) << 30));
    // Writing left the position behind the record. The stream has to start at 0, and the position
    // still being 0 afterwards shows that nothing was read.
    ASSERT_TRUE(file.seek(0));
    JyxDataStream stream(&file);
    // The earlier refusal left its message in the catcher; without clearing it the count of one
    // below would be wrong.
    messages.clear();
    EXPECT_FALSE(box.readConfiguration(stream, 34));
    EXPECT_EQ(file.pos(), 0);
    EXPECT_EQ(messages.texts(QtWarningMsg).size(), 1);
}

TEST(FemloxBoxConfiguration, RecordsThatAreNotValidAreDropped)
{
    // Channel 135 (none chosen), a channel above 75, port 9, and a temperature sensor kept.
    QByteArray const file = ACTIVE_EMPTY + record(135, 10, 0x2C00 | 3 << 6 | 0x14, 3)
        + record(80, 10, 0x2C00 | 3 << 6, 3) + record(20, 10, 0x9C00 | 4 << 6, 4)
        + record(30, 10, 0x2C00 | 3 << 6 | 0x14, 3);
    FemloxBoxConfiguration box;
    // Reading succeeds although three of the four records are dropped. The first differs from the
    // last only in its channel, 135 against 30, so the channel alone decides it. SERIAL_NONE is
    // accepted as the number too.
    ASSERT_TRUE(readInto(box, file, SERIAL_NONE));
    QList<SensorConfiguration> const records = box.getSensorConfigurations();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().channelId, 30);
    EXPECT_EQ(records.first().port, PORT_TEMP_A);
    EXPECT_EQ(box.getSerialNumber(), SERIAL_NONE);
}

TEST(FemloxBoxConfiguration, TwoIRBoxesStayOnTheirPorts)
{
    FemloxBoxConfiguration box(321);
    for (FemloxPort port : {PORT_FLEX_A, PORT_FLEX_B}) {
        ModuleConfiguration irBox = getIRBoxConfiguration(port, SPLITTER_WHOLE_PORT);
        // The IR box comes without channels, and a record without a channel is not written, so
        // each sensor needs one here. Flex A is port 4 and gets 10 to 13, flex B is port 5 and
        // gets 20 to 23.
        for (int i = 0; i < irBox.sensors.size(); ++i)
            irBox.sensors[i].channelId = quint16((port - 3) * 10 + i);
        // This is a copy, so the change reaches the box only through setConfiguration below.
        PortConfiguration configuration = box.getConfiguration(port);
        configuration.setConfiguration(SPLITTER_WHOLE_PORT, irBox);
        box.setConfiguration(port, configuration);
    }
    box.setConfiguration(PORT_RECV_SPEED, [] {
        PortConfiguration receiver;
        receiver.setPort(PORT_RECV_SPEED);
        receiver.setConfiguration(SPLITTER_WHOLE_PORT, getRecvConfiguration(SPLITTER_WHOLE_PORT));
        return receiver;
    }());
    QByteArray const file = fileOf(box);
    // Four sensors for each IR box and one receiver make nine records.
    ASSERT_EQ(file.size(), 12 + 9 * SensorConfiguration::RECORD_SIZE);

    FemloxBoxConfiguration read;
    ASSERT_TRUE(readInto(read, file, 321));
    EXPECT_EQ(read.getConfiguration(PORT_FLEX_A).getSensorConfigurations().size(), 4);
    EXPECT_EQ(read.getConfiguration(PORT_FLEX_B).getSensorConfigurations().size(), 4);
    EXPECT_EQ(read.getConfiguration(PORT_FLEX_B).getModuleId(SPLITTER_WHOLE_PORT), MODULE_IR_BOX);
    EXPECT_EQ(read.getConfiguration(PORT_FLEX_B).getSensorConfigurations().first().channelId, 20);
    EXPECT_EQ(read.getSensorCount(), 9);
    EXPECT_EQ(fileOf(read).toHex(), file.toHex());
}

TEST(FemloxBoxConfiguration, LaterModuleOnTheWholePortUnsplitsIt)
{
    // The first record puts input 5 on splitter 2 of port 4, the second puts input 4 on the whole
    // of the same port. The later one wins: the port is no longer split and channel 20 is gone,
    // without the file being refused.
    QByteArray const file = ACTIVE_EMPTY + record(20, 10, 0x4000 | 0x800 | 5 << 6 | 0x14, 4)
        + record(21, 0, 0x4000 | 0xC00 | 4 << 6 | 0x14, 4);
    FemloxBoxConfiguration box;
    ASSERT_TRUE(readInto(box, file, 5));
    PortConfiguration const flexA = box.getConfiguration(PORT_FLEX_A);
    EXPECT_FALSE(flexA.isSplit());
    ASSERT_EQ(flexA.getSensorConfigurations().size(), 1);
    EXPECT_EQ(flexA.getSensorConfigurations().first().channelId, 21);
    EXPECT_EQ(box.getSensorCount(), 0); // 0 Hz and not the receiver
}

TEST(FemloxBoxConfiguration, SerialNumbers)
{
    EXPECT_EQ(parseSerialText(QStringLiteral("00042")), 42);
    EXPECT_EQ(parseSerialText(QStringLiteral("42")), 42);
    // 65534 is refused because it is the Any number. 65536 and 70000 would turn into 0 and 4464 if
    // they were cut to 16 bits, so the range has to be checked before the value is narrowed.
    for (char const* text : {"", "0", "65534", "65536", "70000", "12a", "-5"})
        EXPECT_EQ(parseSerialText(QString::fromLatin1(text)), SERIAL_NONE) << text;
    EXPECT_EQ(formatSerialNumber(7), QStringLiteral("00007"));
    // The test asks for a null string, since a comparison with QString() would let an empty one
    // pass as well.
    EXPECT_TRUE(formatSerialNumber(SERIAL_NONE).isNull());
    EXPECT_EQ(formatSerialNumber(SERIAL_ANY), QStringLiteral("Any"));
    EXPECT_EQ(getConfigurationFilename(123), QStringLiteral("Setup/Femlox_00123.bin"));
    EXPECT_EQ(getConfigurationFilename(SERIAL_ANY), QStringLiteral("Setup/Femlox_Default.bin"));
    // Without a number the name is still built, with nothing after the underscore, so a caller has
    // to check the number before using the path.
    EXPECT_EQ(getConfigurationFilename(SERIAL_NONE), QStringLiteral("Setup/Femlox_.bin"));
    // 65533 is the highest number a box can have, just below the Any number, and 0 is not one.
    EXPECT_TRUE(isSerialNumberValid(65533));
    EXPECT_FALSE(isSerialNumberValid(0));
}

} // namespace

} // namespace femlox_box_configuration_test
