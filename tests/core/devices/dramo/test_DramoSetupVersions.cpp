// The version steps of the setup files, on the hand-written fixtures of every version.

#include "devices/dramo/DramoSetupVersions.h"

#include "support_SetupFiles.h"

#include <gtest/gtest.h>

using namespace DramoSetup;
using setupfiles::dramoFixture;
using setupfiles::hexBytes;

namespace {

// The offset counts from the start of the body, behind the header. QByteArray::mid returns fewer
// bytes when the image ends early, so a short image fails the comparison instead of being read
// past its end.
QByteArray body(QByteArray const& image, int offset, int length)
{
    return image.mid(HEADER_SIZE + offset, length);
}

TEST(DramoSetupVersions, LocalSteps)
{
    QByteArray image = dramoFixture(QStringLiteral("LocalSetup_v11.bin"));
    ASSERT_EQ(image.size(), 412);
    ASSERT_TRUE(upgradeSetup(image, SETUP_LOCAL));
    ASSERT_EQ(image.size(), 428);
    EXPECT_EQ(readImageVersion(image, MAGIC_SETUPLOCAL), 14);
    // Version 11 ends at body byte 404, so these 16 bytes come from the steps alone: the
    // big-endian words 4, 5, 6 and 0.
    EXPECT_EQ(body(image, 404, 16).toHex(' '), QByteArray("00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 00"));
    // The comparison skips the 8 header bytes because the version in them has changed; the 404 old
    // body bytes must stay as they were.
    EXPECT_EQ(image.left(412).mid(8), dramoFixture(QStringLiteral("LocalSetup_v11.bin")).mid(8));

    // Version 13 kept something else in byte 417.
    QByteArray v13 = dramoFixture(QStringLiteral("LocalSetup_v13.bin"));
    v13[HEADER_SIZE + 417] = 9;
    // Byte 416 is the neighbour that must survive: 7 stays while the 9 behind it is cleared.
    v13[HEADER_SIZE + 416] = 7;
    ASSERT_TRUE(upgradeSetup(v13, SETUP_LOCAL));
    EXPECT_EQ(body(v13, 416, 4).toHex(' '), QByteArray("07 00 00 00"));

    QByteArray v14 = dramoFixture(QStringLiteral("LocalSetup_v14.bin"));
    // The way down drops the 16 added bytes again and must give the version 11 file byte for byte,
    // header included.
    ASSERT_TRUE(downgradeSetup(v14, SETUP_LOCAL, 11));
    EXPECT_EQ(v14.toHex(), dramoFixture(QStringLiteral("LocalSetup_v11.bin")).toHex());
}

TEST(DramoSetupVersions, GlobalUpgradesMeetAtVersion16)
{
    QByteArray v15 = dramoFixture(QStringLiteral("GlobalSetup_v15.bin"));
    ASSERT_TRUE(upgradeSetup(v15, SETUP_GLOBAL));
    // The body grows from 184 to 204 bytes: 16 for eight wheel splits going from 2 to 4 bytes, and
    // 4 more reserved bytes.
    ASSERT_EQ(v15.size(), HEADER_SIZE + GLOBAL_SETUP_SIZE);
    EXPECT_EQ(v15.left(8).toHex(' '), QByteArray("44 47 73 65 00 00 00 10"));
    // The single receiver (Loop) becomes both; the 16-bit wheel split 300 a 32-bit one.
    EXPECT_EQ(body(v15, 0, 5).toHex(' '), QByteArray("03 02 01 01 02"));
    EXPECT_EQ(body(v15, 5, 10), QByteArray("Kart Arena"));
    EXPECT_EQ(body(v15, 37, 11).toHex(' '), QByteArray("00 00 00 00 00 01 2c 00 00 05 dc"));
    EXPECT_EQ(body(v15, 72, 4).toHex(' '), QByteArray("00 04 00 00"));
    // A GPS point is two big-endian 64-bit numbers in degrees times 10,000,000: here 483000000 and
    // 110000000, so 48.3 and 11.0.
    EXPECT_EQ(body(v15, 76, 16).toHex(' '), QByteArray("00 00 00 00 1c c9 fe c0 00 00 00 00 06 8e 77 80"));

    // Versions 12 to 14 carry the same track (13 with 12 bytes more); 11 has no GPS points.
    for (char const* name : {"GlobalSetup_v12.bin", "GlobalSetup_v13.bin", "GlobalSetup_v14.bin"}) {
        SCOPED_TRACE(name);
        QByteArray image = dramoFixture(QString::fromLatin1(name));
        ASSERT_TRUE(upgradeSetup(image, SETUP_GLOBAL));
        // Whole images are compared, so every chain must end in the same header and body as the
        // one from version 15.
        EXPECT_EQ(image.toHex(), v15.toHex());
    }
    QByteArray v11 = dramoFixture(QStringLiteral("GlobalSetup_v11.bin"));
    ASSERT_TRUE(upgradeSetup(v11, SETUP_GLOBAL));
    EXPECT_EQ(v11.left(HEADER_SIZE + 76), v15.left(HEADER_SIZE + 76));
    // Eight points of 16 bytes each make the 128 zero bytes.
    EXPECT_EQ(v11.mid(HEADER_SIZE + 76), QByteArray(128, '\0'));
}

TEST(DramoSetupVersions, GlobalDowngradeAndBack)
{
    QByteArray original = dramoFixture(QStringLiteral("GlobalSetup_v16.bin"));
    // Reserved bytes set, and a split receiver (IR) other than the start/finish one (Magnet).
    original[HEADER_SIZE + 37] = 1;
    original[HEADER_SIZE + 39] = 3;
    // Bytes 37, 39, 74 and 75 have no place in version 15, so they show whether the way back fills
    // the reserved bytes with zeros.
    original[HEADER_SIZE + 74] = 4;
    original[HEADER_SIZE + 75] = 5;
    QByteArray image = original;
    ASSERT_TRUE(downgradeSetup(image, SETUP_GLOBAL, 15));
    ASSERT_EQ(image.size(), HEADER_SIZE + 184);
    EXPECT_EQ(body(image, 0, 5).toHex(' '), QByteArray("03 02 00 00 03"));
    EXPECT_EQ(body(image, 38, 6).toHex(' '), QByteArray("d0 90 a1 20 11 70")); // low 16 bits: 70000 → 4464
    ASSERT_TRUE(upgradeSetup(image, SETUP_GLOBAL));

    QByteArray expected = original;
    // Version 15 holds one receiver, the start/finish one, and the upgrade copies it into both
    // fields.
    expected[HEADER_SIZE + 2] = expected[HEADER_SIZE + 3];
    expected.replace(HEADER_SIZE + 37, 3, QByteArray(3, '\0'));
    expected.replace(HEADER_SIZE + 74, 2, QByteArray(2, '\0'));
    // The wheel splits lost their high bits on the way.
    expected.replace(HEADER_SIZE + 40, 12, hexBytes("0000d090 0000a120 00001170"));
    // Apart from the losses written into the expected image, the round trip must keep everything,
    // including version 16 in the header.
    EXPECT_EQ(image.toHex(' '), expected.toHex(' '));

    QByteArray down = original;
    ASSERT_TRUE(downgradeSetup(down, SETUP_GLOBAL, 11));
    // Version 11 has no GPS points, so 128 of the 184 bytes go and 56 remain.
    EXPECT_EQ(down.size(), HEADER_SIZE + 56);
    EXPECT_EQ(readImageVersion(down, MAGIC_SETUPGLOBAL), 11);
}

TEST(DramoSetupVersions, ChainsStopWhereNoStepLeads)
{
    QByteArray const v16 = dramoFixture(QStringLiteral("GlobalSetup_v16.bin"));
    QByteArray same = v16;
    // Asking for the version the image already has takes no step and counts as success.
    EXPECT_TRUE(downgradeSetup(same, SETUP_GLOBAL, 16));
    EXPECT_EQ(same, v16);
    // 17 lies above the image's own version, while 10 and -1 lie below 11, where the chain ends.
    for (int target : {17, 10, -1}) {
        QByteArray image = v16;
        EXPECT_FALSE(downgradeSetup(image, SETUP_GLOBAL, target)) << target;
    }
    QByteArray local = dramoFixture(QStringLiteral("LocalSetup_v14.bin"));
    EXPECT_FALSE(downgradeSetup(local, SETUP_GLOBAL, 13)); // the wrong magic for the table

    // The step from 16 needs the whole body.
    QByteArray shortImage = v16.left(200);
    EXPECT_FALSE(downgradeSetup(shortImage, SETUP_GLOBAL, 15));

    // Header version 17 is newer than the last known one, though the body has the size of version
    // 16.
    QByteArray newer = hexBytes("44477365 00000011") + QByteArray(204, '\0');
    EXPECT_FALSE(upgradeSetup(newer, SETUP_GLOBAL));
    // The magic is right, but version 10 is below the oldest supported one, so it reads as -1.
    QByteArray older = hexBytes("444C7365 0000000A") + QByteArray(404, '\0');
    EXPECT_EQ(readImageVersion(older, MAGIC_SETUPLOCAL), -1);
    EXPECT_FALSE(upgradeSetup(older, SETUP_LOCAL));

    // A step that leaves the version as it was ends the chain instead of looping.
    SetupStep const stuck[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, [](QByteArray&) { return true; }};
    QByteArray twelve = hexBytes("444C7365 0000000C") + QByteArray(416, '\0');
    EXPECT_FALSE(downgradeSetup(twelve, 11, MAGIC_SETUPLOCAL, stuck, 13));
}

TEST(DramoSetupVersions, BodySizes)
{
    EXPECT_EQ(getBodySize(SETUP_LOCAL, 11), 404);
    EXPECT_EQ(getBodySize(SETUP_LOCAL, 13), 420);
    // -1 means no known size: local files end at version 14, and track lists have no entry here.
    EXPECT_EQ(getBodySize(SETUP_LOCAL, 15), -1);
    EXPECT_EQ(getBodySize(SETUP_GLOBAL, 11), 56);
    EXPECT_EQ(getBodySize(SETUP_GLOBAL, 13), 196);
    EXPECT_EQ(getBodySize(SETUP_GLOBAL, 16), 204);
    EXPECT_EQ(getBodySize(SETUP_TRACKS, 1), -1);
}

} // namespace
