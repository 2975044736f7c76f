// The local setup record: the conversions of single fields, the default image and the tables of
// languages, shift-light modes and RPM factors.

#include "devices/dramo/DramoLocalSetup.h"
#include "devices/dramo/DramoSetupKeys.h"

#include "support_SetupFiles.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <QTime>
#include <QtEndian>

using namespace DramoSetup;

namespace {

// Checks the bytes of the local setup record, a fixed image of 420 bytes, and what is read back
// from them. recordOf turns a property map into a record, bytesOf cuts out a slice at an absolute
// offset, and buildDramoSetupFromSetupStruct makes a map again for the round trip. defaultImage
// builds the expected default by hand from its own offsets, so a layout mistake cannot cancel
// itself out. The last test queries the lookup tables with known and out-of-range values.
QByteArray bytesOf(LocalSetup const& record, int offset, int length)
{
    return QByteArray(reinterpret_cast<char const*>(record.bytes.data()) + offset, length);
}

// Settings that a test does not name get the conversion's own fallback, which need not be zero: a
// missing time is stored as -3661.
LocalSetup recordOf(QMap<QString, QVariant> const& properties)
{
    return buildLocalSetupStructFromDramoSetup(properties);
}

// Checks the raw big-endian bytes before reading back, since a round trip alone would hide a scale
// that is wrong in both directions.
TEST(DramoLocalSetup, ScaledSignedAndTimeFields)
{
    // Several values test the edges of their fields: -1.5 and -3 need the sign, 4294967295 fills
    // 32 bits, and 70000 does not fit 16 bits (70000 - 65536 = 4464, hex 1170).
    LocalSetup const record = recordOf({{BATTERY_WARNING, 12.56}, {RUN_IN_TEMP, 55.0}, {TEMP_BAR_MIN, -1.5},
        {RTC_CORRECTION, -3}, {LCD_CONTRAST, -2}, {SCREEN_SAVER_TIME, QTime(1, 2, 3)}, {WHEEL_SIZE, 70000},
        {AUTO_CLEAR_TRANSF_SESSIONS, true}, {TOTAL_LAPS, 4294967295u}});
    EXPECT_EQ(bytesOf(record, 94, 2).toHex(' '), QByteArray("00 7d")); // 12.56 × 10 truncated: 125
    EXPECT_EQ(bytesOf(record, 100, 2).toHex(' '), QByteArray("1b 80")); // 55 × 128 = 7040
    EXPECT_EQ(bytesOf(record, 112, 2).toHex(' '), QByteArray("ff 40")); // -192
    EXPECT_EQ(bytesOf(record, 122, 2).toHex(' '), QByteArray("ff fd"));
    EXPECT_EQ(bytesOf(record, 174, 1).toHex(), QByteArray("fe"));
    EXPECT_EQ(bytesOf(record, 88, 2).toHex(' '), QByteArray("0e 8b")); // 3723 s
    EXPECT_EQ(bytesOf(record, 92, 2).toHex(' '), QByteArray("11 70")); // cut to 16 bits
    EXPECT_EQ(bytesOf(record, 146, 1).toHex(), QByteArray("01"));
    EXPECT_EQ(bytesOf(record, 0, 4).toHex(), QByteArray("ffffffff"));

    // The 12 becomes the version key and takes no settings away.
    QMap<QString, QVariant> const back = buildDramoSetupFromSetupStruct(record, {}, 12);
    EXPECT_DOUBLE_EQ(back.value(BATTERY_WARNING).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(back.value(RUN_IN_TEMP).toDouble(), 55.0);
    EXPECT_EQ(back.value(RTC_CORRECTION).toInt(), -3);
    EXPECT_EQ(back.value(LCD_CONTRAST).toInt(), -2);
    EXPECT_EQ(back.value(SCREEN_SAVER_TIME).toTime(), QTime(1, 2, 3));
    EXPECT_EQ(back.value(TOTAL_LAPS).toUInt(), 4294967295u);
    EXPECT_EQ(back.value(LOCAL_SETUP_VERSION_PROP).toInt(), 12);
    EXPECT_EQ(back.size(), 65);
    // The stored names of the 64 settings, in record order, and the version key.
    QStringList const names = QStringLiteral(
        "TotalLaps TotalTime PacmanScore TireWearCounter EngineTimer VerMajor VerMinor VerBuild GearRatio "
        "ScreenSaverTime PowerOffTime WheelSize BatteryWarning BacklightOffTime RunInTime RunInTemp RunInRPM "
        "RPMShift RPMDelta RPMBarMin RPMBarMax TempBarMin TempBarMax SoundFileDate SoundFileTime Password "
        "RTCCorrection AudioVolume WheelMagnets SplitDisp Gears TempType DistanceType LastLapData FreezeTime "
        "BacklightBrightness pBacklightBrightness DispRunMode EngineTimerNumberInUse AnaChannel AnaZoom "
        "AnaFromZero TireWearNumberInUse ClockType DateType AmPm MainMenuSel SetupMenuSel LEDBrightness "
        "AutoClearTransfSessions RPMFactor ShiftType AnalyseMenuSel RunInTempChannel DispValues LanguageInUse "
        "LCDContrast KartNameType DriverName LastLapFile WarningLEDs AnalyzeChannels DispAnalyseMode "
        "AutoTrackSelect LocalSetupVersion")
                                  .split(QLatin1Char(' '));
    ASSERT_EQ(names.size(), 65);
    // With the size check this makes the key set exact: 65 entries holding these 65 names leave no
    // room for another.
    for (QString const& name : names)
        EXPECT_TRUE(back.contains(name)) << name.toStdString();
}

TEST(DramoLocalSetup, VectorsAndTextsFillTheirSlots)
{
    // The gear field has six 32-bit slots, bytes 64 to 87: two values leave four zero slots, eight
    // are cut to the first six.
    QVector<qint32> const two{-7, 9};
    QVector<qint32> const eight{1, 2, 3, 4, 5, 6, 7, 8};
    LocalSetup const shortGears = recordOf({{GEAR_RATIO, QVariant::fromValue(two)}});
    EXPECT_EQ(bytesOf(shortGears, 64, 24).toHex(' '),
        QByteArray("ff ff ff f9 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    LocalSetup const longGears = recordOf({{GEAR_RATIO, QVariant::fromValue(eight)}});
    EXPECT_EQ(
        buildDramoSetupFromSetupStruct(longGears, {}, 14).value(GEAR_RATIO).value<QVector<qint32>>(), eight.mid(0, 6));
    // These bytes follow the gears, so surplus gears did not run over. An invalid QTime gives -1
    // for hour, minute and second: -3600 - 60 - 1 = -3661.
    EXPECT_EQ(bytesOf(longGears, 88, 2).toHex(), QByteArray("f1b3")); // the missing time: -3661

    // A name filling its field keeps no terminating zero and reads back whole.
    QString const kart = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    LocalSetup const texts = recordOf({{KART_NAME_TYPE, kart}, {DRIVER_NAME, QStringLiteral("Jos\u00e9")},
        {LANGUAGE_IN_USE, QStringLiteral("fran\u00e7ais")}, {LAST_LAP_FILE, QString(70, QLatin1Char('x'))}});
    EXPECT_EQ(bytesOf(texts, 175, 32), kart.toLatin1());
    EXPECT_EQ(bytesOf(texts, 207, 5).toHex(' '), QByteArray("4a 6f 73 e9 00"));
    EXPECT_EQ(bytesOf(texts, 171, 3), QByteArray("fra"));
    // The field starts at 239, after the 32 bytes of the driver name at 207, so its 64th byte is
    // 302.
    EXPECT_EQ(bytesOf(texts, 302, 2).toHex(' '), QByteArray("78 00")); // 64 bytes, then the reserved byte
    QMap<QString, QVariant> const back = buildDramoSetupFromSetupStruct(texts, {}, 14);
    EXPECT_EQ(back.value(KART_NAME_TYPE).toString(), kart);
    EXPECT_EQ(back.value(DRIVER_NAME).toString(), QStringLiteral("Jos\u00e9"));
    EXPECT_EQ(back.value(LAST_LAP_FILE).toString(), QString(64, QLatin1Char('x')));
}

// The Default column, written field by field.
QByteArray defaultImage()
{
    // Fields with a zero default are not written below but are still compared.
    QByteArray image(420, '\0');
    auto u16 = [&image](int offset, quint16 value) { qToBigEndian<quint16>(value, image.data() + offset); };
    auto u32 = [&image](int offset, quint32 value) { qToBigEndian<quint32>(value, image.data() + offset); };
    // Values are in stored units: 600 is ten minutes in seconds, and further down 50 is 5.0 in
    // tenths and 7040 is 55 × 128.
    u16(88, 600);
    u16(90, 1800);
    u16(92, 820);
    u16(94, 50);
    u16(98, 840);
    u16(100, 7040);
    u16(102, 15000);
    u16(104, 18000);
    u16(106, 300);
    u16(108, 6000);
    u16(110, 16000);
    u16(112, 6400);
    u16(114, 7680);
    u16(122, 4);
    char const bytes124[] = {30, 6, 0, 1, 0, 0, 3, 5, 10, 0, 0, 0, 4, 1, 0, 0, 1, 0, 2, 0, 0, 50, 0, 1, 1, 0, 6};
    std::copy(std::begin(bytes124), std::end(bytes124), image.begin() + 124);
    // Fills twelve of the twenty display slots; 163 to 170 stay zero up to the language code at
    // 171.
    unsigned char const display[] = {5, 6, 4, 7, 6, 5, 135, 135, 6, 5, 135, 135};
    std::copy(std::begin(display), std::end(display), image.begin() + 151);
    image.replace(171, 3, "eng");
    // Five warning rules of 20 bytes, 304 to 403; the last starts at 384 and has its 1 at 400.
    for (int rule = 0; rule < 5; ++rule) {
        u32(304 + 20 * rule, 135);
        image[304 + 20 * rule + 16] = 1;
    }
    u32(404, 4);
    u32(408, 5);
    u32(412, 6);
    image[417] = 1;
    return image;
}

// Comparing the whole image also catches a stray write between the known fields.
TEST(DramoLocalSetup, DefaultImage)
{
    LocalSetup record;
    writeLocalDefaultSetup(&record);
    EXPECT_EQ(bytesOf(record, 0, 420).toHex(' '), defaultImage().toHex(' '));
}

// Language codes match by case, so ENG is unknown while cze is found. Values outside a table, such
// as LAN_COUNT or ShiftType(3), give an empty string.
TEST(DramoLocalSetup, LanguageShiftAndFactorTables)
{
    EXPECT_EQ(getLanguageFromCode(QStringLiteral("ENG")), LAN_UNKNOWN);
    EXPECT_EQ(getLanguageFromCode(QStringLiteral("cze")), LAN_CZECH);
    EXPECT_EQ(getLanguageFromCode(QStringLiteral("esn")), LAN_SPANISH);
    EXPECT_EQ(getLanguageCode(LAN_SWEDISH), QStringLiteral("sve"));
    EXPECT_EQ(getLanguageCode(LAN_COUNT), QString());
    EXPECT_EQ(getLanguageName(LAN_NORWEGIAN), QStringLiteral("Norwegian"));
    EXPECT_EQ(getLanguageName(LAN_UNKNOWN), QString());
    EXPECT_TRUE(getLanguageIcon(LAN_UNKNOWN).isNull());
    EXPECT_EQ(getShiftTypeName(SHIFT_ALL_LEDS), QStringLiteral("All LEDs"));
    EXPECT_EQ(getShiftTypeName(ShiftType(3)), QString());
    EXPECT_EQ(getRPMFactorTypeName(SPEED_DIV4), QStringLiteral("Speed / 4"));
    EXPECT_EQ(getRPMFactorTypeName(RPM_X2), QStringLiteral("RPM x 2"));
    EXPECT_EQ(getRPMFactorTypeName(RPMFactorType(10)), QString());
}

} // namespace
