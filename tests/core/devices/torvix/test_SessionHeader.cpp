// The run header of a Torvix run record, decoded from hand-written bytes: models, times, channel
// list, receivers and trigger counts (with the warnings a bad byte gives), GPS points and names.

#include "TestSupport.h"

#include "devices/torvix/SessionHeader.h"

#include <QtEndian>

#include <gtest/gtest.h>

using pellwick::test::MessageCatcher;

namespace {

// 306 bytes with the magic and the given device code; everything else as the test sets it.
struct Bytes
{
    // The tests also reach this array directly, to splice in names or to cut it short, as the set
    // functions write numbers only.
    QByteArray bytes;

    explicit Bytes(quint8 deviceCode)
        : bytes(306, '\0')
    {
        // The magic is stored low byte first, so 80 FF FE FD reads as 0xFDFEFF80.
        bytes[0] = char(0x80);
        bytes[1] = char(0xFF);
        bytes[2] = char(0xFE);
        bytes[3] = char(0xFD);
        bytes[304] = char(deviceCode);
    }
    // Returns the object itself, so calls can be chained even on a temporary, which lives until
    // the end of the whole expression. The offset must lie within the 306 bytes.
    Bytes& set(int offset, quint8 value)
    {
        bytes[offset] = char(value);
        return *this;
    }
    // Writes four bytes, least significant first: set32(14, 0x01020304) puts 04 at byte 14 and 01
    // at byte 17.
    Bytes& set32(int offset, quint32 value)
    {
        qToLittleEndian(value, bytes.data() + offset);
        return *this;
    }
    // Same order as set32: set16(175, 1200), which is 0x04B0, puts B0 at byte 175 and 04 at byte
    // 176.
    Bytes& set16(int offset, quint16 value)
    {
        qToLittleEndian(value, bytes.data() + offset);
        return *this;
    }
    // Makes a new header from the bytes as they are now. Names relies on this when it changes a
    // length byte and asks again.
    Torvix::SessionHeader header() const { return Torvix::SessionHeader(bytes); }
};

constexpr quint8 DASTIK = 6;
constexpr quint8 BRENLOW = 7;

TEST(SessionHeader, ModelsAndModules)
{
    struct Case
    {
        quint8 code;
        Torvix::DeviceType type;
    };
    for (Case const& c : {Case{6, Torvix::DEVICE_DASTIK}, Case{1, Torvix::DEVICE_CODE_1}, Case{3, Torvix::DEVICE_CODE_3},
             Case{7, Torvix::DEVICE_BRENLOW}, Case{0, Torvix::DEVICE_UNKNOWN}, Case{200, Torvix::DEVICE_UNKNOWN}})
        EXPECT_EQ(Bytes(c.code).header().getDeviceType(), c.type) << int(c.code);

    // Unlike the device codes, 0 is a module code of its own here; 24, between two known codes, is
    // the unknown one.
    QList<QPair<quint8, Torvix::ModuleType>> const modules = {{19, Torvix::MODULE_CODE_19},
        {23, Torvix::MODULE_CODE_23}, {11, Torvix::MODULE_CODE_11}, {12, Torvix::MODULE_CODE_12},
        {25, Torvix::MODULE_CODE_25}, {0, Torvix::MODULE_CODE_0}, {24, Torvix::MODULE_UNKNOWN}};
    for (auto const& module : modules)
        EXPECT_EQ(Bytes(DASTIK).set(305, module.first).header().getModuleType(), module.second) << int(module.first);
}

TEST(SessionHeader, MagicRecordEndTimeAndPeriod)
{
    Bytes bytes(BRENLOW);
    // The record end is three bytes, low byte first: 34 12 0A gives 0x0A1234.
    bytes.set(4, 0x34).set(5, 0x12).set(6, 0x0A);
    // Hour, minute, second, then day, month and a year counted from 2000. Byte 13 is the sampling
    // period in steps of 10 ms, answered in nanoseconds: 5 gives 50000000.
    bytes.set(7, 9).set(8, 41).set(9, 7).set(10, 28).set(11, 2).set(12, 24).set(13, 5);
    Torvix::SessionHeader const header = bytes.header();
    EXPECT_TRUE(header.hasValidMagic());
    EXPECT_EQ(header.getMagic(), 0xFDFEFF80u);
    EXPECT_EQ(header.getRecordEnd(), 0x0A1234u);
    EXPECT_EQ(header.getDateTime(), QDateTime(QDate(2024, 2, 28), QTime(9, 41, 7), Qt::LocalTime));
    EXPECT_EQ(header.getSamplingPeriod(), 50000000);

    // Day 0, or an hour of 24, is no date and time.
    EXPECT_FALSE(Bytes(BRENLOW).set(10, 0).set(11, 2).header().getDateTime().isValid());
    // The date is a real one, 3 February, so only the hour makes this invalid.
    EXPECT_FALSE(Bytes(BRENLOW).set(10, 3).set(11, 2).set(7, 24).header().getDateTime().isValid());

    // Fewer bytes read as zeros: no magic.
    EXPECT_FALSE(Torvix::SessionHeader(bytes.bytes.left(3)).hasValidMagic());
    // The device code sits at byte 304, far past the three bytes left, so it reads as 0, which is
    // no known model.
    EXPECT_EQ(Torvix::SessionHeader(bytes.bytes.left(3)).getDeviceType(), Torvix::DEVICE_UNKNOWN);
}

TEST(SessionHeader, ChannelsAndConfiguration)
{
    Bytes bytes(DASTIK);
    // The channel list takes 64 bytes, 22 to 85, and the two configuration words lie just before
    // it, at 14 and 18.
    bytes.set(22, 31).set(22 + 63, 171).set32(14, 0x01020304).set32(18, 0xA0B0C0D0);
    Torvix::SessionHeader const header = bytes.header();
    EXPECT_EQ(header.getChannels().size(), 64);
    EXPECT_EQ(header.getChannel(0), 31);
    EXPECT_EQ(header.getChannel(63), 171);
    // An index past the list is answered with 255 instead of reading on into the next field.
    EXPECT_EQ(header.getChannel(64), 255);
    EXPECT_EQ(header.getConfiguration(0), 0x01020304u);
    // The index picks a word by groups of 32: 0 and 31 fall into the first, 32 into the second,
    // and 64, past both, gives 0.
    EXPECT_EQ(header.getConfiguration(31), 0x01020304u);
    EXPECT_EQ(header.getConfiguration(32), 0xA0B0C0D0u);
    EXPECT_EQ(header.getConfiguration(64), 0u);
}

TEST(SessionHeader, ReceiversAndTriggerCounts)
{
    MessageCatcher catcher;
    // A Dastik has one byte for both receivers.
    Torvix::SessionHeader const dastik = Bytes(DASTIK).set(128, 3).set(129, 2).header();
    EXPECT_EQ(dastik.getTriggerType(), TrackReceiver::GPS);
    // Comes from the same byte 128 as the trigger type; byte 129 is the count.
    EXPECT_EQ(dastik.getStartFinishType(), TrackReceiver::GPS);
    EXPECT_EQ(dastik.getTriggerCount(), 2);

    // A Brenlow keeps the two receivers apart, the trigger's in byte 162 and the start/finish
    // line's in 164, with the count in 163 between them.
    Torvix::SessionHeader const brenlow = Bytes(BRENLOW).set(162, 1).set(164, 3).set(163, 4).header();
    EXPECT_EQ(brenlow.getTriggerType(), TrackReceiver::MAGNET);
    EXPECT_EQ(brenlow.getStartFinishType(), TrackReceiver::GPS);
    EXPECT_EQ(brenlow.getTriggerCount(), 4);
    EXPECT_EQ(Bytes(BRENLOW).set(162, 2).header().getTriggerType(), TrackReceiver::IR);
    // Bytes 163 and 164 were 0 in the header just above, yet no warning came: a bad byte is
    // reported by the getter that reads it, not when the header is made.
    EXPECT_TRUE(catcher.problems().isEmpty());

    EXPECT_EQ(Bytes(BRENLOW).set(162, 9).set(164, 0).header().getTriggerType(), TrackReceiver::UNKNOWN);
    EXPECT_EQ(Bytes(BRENLOW).set(164, 0).header().getStartFinishType(), TrackReceiver::UNKNOWN);
    // The count is held within 1 to 5, so 0 becomes 1 and 9 becomes 5, while the warning shows the
    // byte as it was read.
    EXPECT_EQ(Bytes(DASTIK).set(129, 0).header().getTriggerCount(), 1);
    EXPECT_EQ(Bytes(DASTIK).set(129, 9).header().getTriggerCount(), 5);
    // The list is compared in order and in full. Byte 164 was 0 in two headers but is reported
    // once, because its getter was called once.
    EXPECT_EQ(catcher.problems(), (QStringList{"Invalid trigger type read: 9", "Invalid start finish type read: 0",
                                      "Invalid number of triggers read: 0", "Invalid number of triggers read: 9"}));
}

TEST(SessionHeader, Quadrants)
{
    EXPECT_EQ(Bytes(DASTIK).set(127, 3).header().getGPSQuadrant(), 3);
    // Quadrants above 4 are not kept; 5 reads as 0.
    EXPECT_EQ(Bytes(DASTIK).set(127, 5).header().getGPSQuadrant(), 0);
    // The Brenlow's quadrant is in byte 161. Byte 127 is filled as well to show that the Dastik's
    // place is not read for it.
    EXPECT_EQ(Bytes(BRENLOW).set(161, 4).set(127, 1).header().getGPSQuadrant(), 4);
}

TEST(SessionHeader, GpsSplitPoints)
{
    // Start/finish 50.335600, 6.947500; the second split's offset (0, 0) repeats it and is dropped.
    Bytes gps(BRENLOW);
    // Coordinates are whole millionths of a degree, 50335600 for 50.3356. Each split is a 16-bit
    // offset from the start/finish point in the same unit, so 1200 adds 0.0012.
    gps.set(162, 3).set(163, 2).set32(167, 50335600).set32(171, 6947500).set16(175, 1200).set16(177, 35);
    QList<Location2D> const points = gps.header().getGPSSplitPoints();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points.at(0), Location2D(50.3356, 6.9475));
    // The sum may round differently in the last bits, so it is compared with a tolerance, not
    // exactly.
    EXPECT_DOUBLE_EQ(points.at(1).latitude, 50.3356 + 0.0012);
    EXPECT_DOUBLE_EQ(points.at(1).longitude, 6.9475 + 0.000035);

    // Magnet splits: the start/finish point alone.
    EXPECT_EQ(Bytes(BRENLOW).set(162, 1).set(163, 3).set32(167, 1000000).header().getGPSSplitPoints(),
        (QList<Location2D>{Location2D(1.0, 0.0)}));
    // A Dastik has none, whatever its trigger.
    EXPECT_TRUE(Bytes(DASTIK).set(128, 3).set(129, 3).header().getGPSSplitPoints().isEmpty());

    // South of the equator and west of Greenwich the coordinates are negative.
    Bytes south(BRENLOW);
    // The casts keep the two's complement bits: -33800000 is stored as 4261167296 and must be read
    // back as a signed number.
    south.set(162, 1).set(163, 1).set32(167, quint32(qint32(-33800000))).set32(171, quint32(qint32(-70500000)));
    EXPECT_EQ(south.header().getGPSSplitPoints(), (QList<Location2D>{Location2D(-33.8, -70.5)}));
}

TEST(SessionHeader, Names)
{
    QByteArray const name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Bytes brenlow(BRENLOW);
    brenlow.bytes.replace(288, 15, name.left(15));
    // The length byte claims 20, but the Brenlow's field ends after 15 characters, just before
    // this byte, and the name is cut there.
    brenlow.set(303, 20);
    EXPECT_EQ(brenlow.header().getDriverName(), "ABCDEFGHIJKLMNO");
    Bytes dastik(DASTIK);
    // The Dastik's field is shorter, ten bytes from 293, with its length in the same byte 303.
    dastik.bytes.replace(293, 10, name.left(10));
    dastik.set(303, 20);
    EXPECT_EQ(dastik.header().getDriverName(), "ABCDEFGHIJ");

    // Bytes 0 to 9 are digits; the length byte decides.
    Bytes layout(DASTIK);
    // The explicit size 6 is needed because the last byte is a zero, which would otherwise end the
    // literal early.
    layout.bytes.replace(108, 6, QByteArray("Kart\x07\x00", 6));
    layout.set(119, 6);
    EXPECT_EQ(layout.header().getLayoutName(), "Kart70");
    layout.set(119, 4);
    EXPECT_EQ(layout.header().getLayoutName(), "Kart");

    Bytes long_(BRENLOW);
    long_.bytes.replace(108, 26, name);
    long_.set(158, 26);
    EXPECT_EQ(long_.header().getLayoutName(), QString::fromLatin1(name));
    // The field runs from 108 to 157, so a length of 60 is cut to 50. The 24 zero bytes after the
    // alphabet count too, as they read as digits.
    long_.set(158, 60);
    EXPECT_EQ(long_.header().getLayoutName().size(), 50);

    // Bytes 1 and 9 become the digits, and E9 is taken as Latin-1, the e with an acute accent,
    // written here as its UTF-8 bytes C3 A9.
    EXPECT_EQ(parseString(QByteArray("\x01\x09\xE9", 3), 3), QString::fromUtf8("19\xC3\xA9"));
}

} // namespace
