// The Dramo setup folder: reading the three files into the property map at the versions found,
// saving them back at those versions, the defaults of missing files, and the errors.

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoSetupKeys.h"
#include "devices/dramo/DramoTracks.h"
#include "model/foundation/Exception.h"

#include "support_SetupFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QTime>

using namespace DramoSetup;
using setupfiles::dramoFixture;
using setupfiles::hexBytes;
using setupfiles::readBytes;
using setupfiles::writeBytes;

namespace {

// Drives the reading and saving of a setup folder on a temporary volume. Tests put fixture or
// hand-made bytes into its "Setup" folder, read them with parseSetupIntoProperties into a property
// map and hand such maps to saveSetup, with a bit mask that picks the files both ways. The version
// keys in the map decide the layout that a save writes, so they must travel with the settings.
// failureOf turns a thrown DataException into a message and code to compare. Each test runs on a
// new fixture object and so on its own empty volume.
class DramoSetupTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running on a folder that was never made.
    void SetUp() override { ASSERT_TRUE(m_volume.isValid()); }

    // The "Setup" folder of the stand-in volume.
    QDir setupDir() const { return QDir(m_volume.filePath(QStringLiteral("Setup"))); }
    QString setupFile(QString const& name) const { return setupDir().filePath(name); }
    // The "Setup" folder need not exist yet, as writeBytes makes it. The ASSERT ends this helper
    // and not the calling test, which runs on with the failure recorded.
    void put(QString const& name, QByteArray const& bytes) const { ASSERT_TRUE(writeBytes(setupFile(name), bytes)); }

    // Removes the folder and its contents when the fixture object is destroyed at the end of a
    // test.
    QTemporaryDir m_volume;
};

// The message and code of the DataException the call throws ("no exception" when none).
template <class F> QPair<QString, int> failureOf(F&& call)
{
    // Only DataException is caught; another exception type passes through and fails the test
    // instead of looking like an expected refusal.
    try {
        call();
    } catch (DataException const& e) {
        return {e.getMessage(), e.getCode()};
    }
    // -1 differs from the codes 0 and 3 that the tests expect, so a call that wrongly succeeds
    // cannot match.
    return {QStringLiteral("no exception"), -1};
}

// A stored file, the part of the setup it belongs to and the version its header must give.
struct FixtureCase
{
    char const* fixture;
    SetupType type;
    int version;
};

// A round trip at the file's own version: whatever the read adds to an old record, the save has to
// take away again to reach the same bytes.
TEST_F(DramoSetupTest, FixturesReadAtTheirVersionAndSaveBackByteForByte)
{
    FixtureCase const cases[] = {
        {"LocalSetup_v11.bin", SETUP_LOCAL, 11},
        {"LocalSetup_v12.bin", SETUP_LOCAL, 12},
        {"LocalSetup_v13.bin", SETUP_LOCAL, 13},
        {"LocalSetup_v14.bin", SETUP_LOCAL, 14},
        {"GlobalSetup_v11.bin", SETUP_GLOBAL, 11},
        {"GlobalSetup_v12.bin", SETUP_GLOBAL, 12},
        {"GlobalSetup_v13.bin", SETUP_GLOBAL, 13},
        {"GlobalSetup_v14.bin", SETUP_GLOBAL, 14},
        {"GlobalSetup_v15.bin", SETUP_GLOBAL, 15},
        {"GlobalSetup_v16.bin", SETUP_GLOBAL, 16},
        {"Tracks.bin", SETUP_TRACKS, 1},
    };
    // Indexed by SetupType below, so the order must follow the enum: local, global, tracks.
    QString const versionKeys[] = {LOCAL_SETUP_VERSION_PROP, GLOBAL_SETUP_VERSION_PROP, TRACKS_VERSION_PROP};
    for (FixtureCase const& c : cases) {
        SCOPED_TRACE(c.fixture);
        QByteArray const bytes = dramoFixture(QString::fromLatin1(c.fixture));
        // An empty file counts as missing and would read as defaults, so a fixture that could not
        // be loaded has to stop the test here.
        ASSERT_FALSE(bytes.isEmpty());
        put(getSetupFileName(c.type), bytes);
        // The mask bit of a part is 1 shifted by its type. Files of earlier cases stay in the
        // folder, and this bit keeps them from being read.
        unsigned const bit = 1u << unsigned(c.type);
        QMap<QString, QVariant> const properties = parseSetupIntoProperties(setupDir(), bit, {});
        EXPECT_EQ(properties.value(versionKeys[c.type]).toInt(), c.version);

        QDir const out(m_volume.filePath(QStringLiteral("Out")));
        // The "Out" folder does not exist at this point; the save makes it.
        saveSetup(out, properties, bit);
        QByteArray const saved = readBytes(out.filePath(getSetupFileName(c.type)));
        // The 100 bytes after the last whole track record are not the logger's.
        QByteArray const expected = c.type == SETUP_TRACKS ? bytes.left(HEADER_SIZE + 2 * TRACK_INFO_SIZE) : bytes;
        EXPECT_EQ(saved.toHex(' '), expected.toHex(' '));
        EXPECT_EQ(out.entryList(QDir::Files), QStringList{getSetupFileName(c.type)});
        // The next case expects its file to be alone in the folder. The copy is needed because
        // removeRecursively is not const.
        QDir(out).removeRecursively();
    }
}

// The round trip above would also pass if two fields were swapped in both directions; named values
// from a known file rule that out.
TEST_F(DramoSetupTest, LocalFixtureValues)
{
    put(QStringLiteral("LocalSetup.bin"), dramoFixture(QStringLiteral("LocalSetup_v14.bin")));
    QMap<QString, QVariant> const p = parseSetupIntoProperties(setupDir(), BIT_SETUP_LOCAL, {});
    EXPECT_EQ(p.value(TOTAL_LAPS), QVariant(74565u));
    EXPECT_EQ(p.value(ENGINE_TIMER).value<QVector<quint32>>(), (QVector<quint32>{10, 20, 30, 40, 50}));
    EXPECT_EQ(p.value(GEAR_RATIO).value<QVector<qint32>>(), (QVector<qint32>{-1, 2, -300, 4, 5, 6}));
    // QTime(0, 10) is ten minutes, held in the record as 600 seconds.
    EXPECT_EQ(p.value(SCREEN_SAVER_TIME).toTime(), QTime(0, 10));
    EXPECT_EQ(p.value(POWER_OFF_TIME).toTime(), QTime(0, 30));
    EXPECT_DOUBLE_EQ(p.value(BATTERY_WARNING).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(p.value(RUN_IN_TEMP).toDouble(), 55.0);
    EXPECT_DOUBLE_EQ(p.value(TEMP_BAR_MAX).toDouble(), 60.0);
    EXPECT_EQ(p.value(RTC_CORRECTION).toInt(), -3);
    EXPECT_EQ(p.value(RPM_SHIFT).toInt(), 18000);
    EXPECT_EQ(p.value(AUTO_CLEAR_TRANSF_SESSIONS), QVariant(true));
    EXPECT_EQ(p.value(RUN_IN_TEMP_CHANNEL).toInt(), 6);
    // Slots 10 and 11 are the last with a non-zero default; the 1 and 2 after them show that the
    // later slots are read from the file as well.
    EXPECT_EQ(p.value(DISP_VALUES).value<QVector<quint8>>().mid(10, 4), (QVector<quint8>{135, 135, 1, 2}));
    // The language's three bytes are followed by a non-zero contrast byte.
    EXPECT_EQ(p.value(LANGUAGE_IN_USE).toString(), QStringLiteral("deu"));
    EXPECT_EQ(p.value(LCD_CONTRAST).toInt(), -2);
    // A name filling its field stops at the field's end, not at the driver name after it.
    EXPECT_EQ(p.value(KART_NAME_TYPE).toString(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
    EXPECT_EQ(p.value(DRIVER_NAME).toString(), QStringLiteral("Zo\u00eb \u00c6r\u00f8"));
    EXPECT_EQ(p.value(LAST_LAP_FILE).toString(), QStringLiteral("S0042.dat"));
    QVector<WarningLEDInformation> const leds = p.value(WARNING_LEDS).value<QVector<WarningLEDInformation>>();
    ASSERT_EQ(leds.size(), 5);
    EXPECT_EQ(leds[0], (WarningLEDInformation{4, 12000, 15000, 1, 2}));
    EXPECT_EQ(leds[4], EMPTY_WARNING_LED);
    // These differ from the defaults 4, 5 and 6 that the version 11 file gives below, so the two
    // sources cannot be confused.
    EXPECT_EQ(p.value(ANALYZE_CHANNELS).value<QVector<quint32>>(), (QVector<quint32>{7, 8, 9}));
    EXPECT_EQ(p.value(AUTO_TRACK_SELECT).toInt(), 1);

    // Version 11 has no analyze channels: the upgrade gives the defaults.
    put(QStringLiteral("LocalSetup.bin"), dramoFixture(QStringLiteral("LocalSetup_v11.bin")));
    QMap<QString, QVariant> const old = parseSetupIntoProperties(setupDir(), BIT_SETUP_LOCAL, {});
    EXPECT_EQ(old.value(ANALYZE_CHANNELS).value<QVector<quint32>>(), (QVector<quint32>{4, 5, 6}));
    // The version 11 body ends after 404 bytes, before this field. The upgrade gives 0, not the 1
    // of the default setup.
    EXPECT_EQ(old.value(AUTO_TRACK_SELECT).toInt(), 0);
    EXPECT_EQ(old.value(KART_NAME_TYPE), p.value(KART_NAME_TYPE));
}

// TRACK_NAME, the receivers and the wheel splits are used twice: at the top level for the current
// track, and inside the map of a listed track. The checks keep the two uses apart.
TEST_F(DramoSetupTest, GlobalAndTrackFixtureValues)
{
    put(QStringLiteral("GlobalSetup.bin"), dramoFixture(QStringLiteral("GlobalSetup_v16.bin")));
    put(QStringLiteral("Tracks.bin"), dramoFixture(QStringLiteral("Tracks.bin")));
    QMap<QString, QVariant> const p
        = parseSetupIntoProperties(setupDir(), BIT_SETUP_GLOBAL | BIT_SETUP_TRACKS, {{QStringLiteral("Other"), 1}});
    EXPECT_EQ(p.value(QStringLiteral("Other")).toInt(), 1); // keys of others are kept
    EXPECT_FALSE(p.contains(TOTAL_LAPS)); // the local part was not read
    EXPECT_EQ(p.value(TRACK_NAME).toString(), QStringLiteral("Circuit de l'\u00cele"));
    EXPECT_EQ(p.value(MAGNET_COUNT).toInt(), 3);
    EXPECT_EQ(p.value(SPLIT_RECEIVER).toInt(), int(RECEIVER_IR));
    EXPECT_EQ(p.value(START_FINISH_RECEIVER).toInt(), int(RECEIVER_MAGNET));
    // 70000 is above 65535, so it needs the 32-bit wheel splits of version 16.
    EXPECT_EQ(
        p.value(WHEEL_SPLITS).value<QVector<quint32>>(), (QVector<quint32>{250000, 500000, 70000, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.value(IR_OR_LOOP_DELAY).toTime(), QTime(0, 0, 5));
    QVector<Coordinates> const gps = p.value(GPS_SPLITS).value<QVector<Coordinates>>();
    ASSERT_EQ(gps.size(), 8);
    // Coordinates are stored as degrees times ten million: 515000000 is 51.5.
    EXPECT_EQ(gps[0], (Coordinates{515000000, -1234567}));
    EXPECT_TRUE(gps[1].isEmpty());

    QVariantList const tracks = p.value(TRACK_DEFINITIONS).toList();
    // The fixture has 100 bytes after its second record, too few for a third, and they add no
    // track.
    ASSERT_EQ(tracks.size(), 2);
    QVariantMap const alpha = tracks[0].toMap();
    EXPECT_EQ(alpha.value(TRACK_NAME).toString(), QStringLiteral("Alpha Ring"));
    EXPECT_EQ(alpha.value(SPLIT_RECEIVER).toInt(), int(RECEIVER_GPS));
    EXPECT_EQ(alpha.value(START_FINISH_RECEIVER).toInt(), int(RECEIVER_IR));
    EXPECT_EQ(alpha.value(WHEEL_SPLITS).value<QVector<quint32>>().first(), 250000u);
    EXPECT_EQ(tracks[1].toMap().value(TRACK_NAME).toString(), QStringLiteral("Bergring"));
    // Takes the folder and not the file, and must find as many tracks as the map holds.
    EXPECT_EQ(buildTracksFromFile(setupDir().absolutePath()).size(), 2);

    // Versions 12 to 15 have one receiver for both and 16-bit wheel splits.
    put(QStringLiteral("GlobalSetup.bin"), dramoFixture(QStringLiteral("GlobalSetup_v15.bin")));
    QMap<QString, QVariant> const v15 = parseSetupIntoProperties(setupDir(), BIT_SETUP_GLOBAL, {});
    // The one stored receiver is given to both keys, so code that uses the map needs no case for
    // old versions.
    EXPECT_EQ(v15.value(SPLIT_RECEIVER).toInt(), int(RECEIVER_LOOP));
    EXPECT_EQ(v15.value(START_FINISH_RECEIVER).toInt(), int(RECEIVER_LOOP));
    EXPECT_EQ(v15.value(WHEEL_SPLITS).value<QVector<quint32>>().mid(0, 3), (QVector<quint32>{300, 1500, 0}));
}

// Reads one file from a stream, without a setup folder, to test the views that Setups computes
// from its raw records.
TEST_F(DramoSetupTest, CurrentTrackViews)
{
    QFile file(pellwick::test::testDataPath(QStringLiteral("dramo/GlobalSetup_v16.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    JyxDataStream stream(&file);
    // The last argument supplies the parts that this call does not read; here it is a new Setups,
    // whose local version is 0.
    Setups const setups = parseSetupIntoStruct(stream, SETUP_GLOBAL, file.size(), Setups());
    EXPECT_EQ(setups.globalVersion, 16);
    EXPECT_EQ(setups.localVersion, 0); // only the global part was replaced
    // Slot 1 is empty and left out.
    LocationList const gps = setups.getGPSSplits();
    // The second entry comes from a slot after the empty one, so a position in this list is not a
    // slot number.
    ASSERT_EQ(gps.size(), 2);
    EXPECT_DOUBLE_EQ(gps[0].latitude, 51.5);
    EXPECT_DOUBLE_EQ(gps[0].longitude, -0.1234567);
    EXPECT_DOUBLE_EQ(gps[1].latitude, 51.5001);
    // The raw values are divided by 1000, so 250000 gives 250.0, and the five zero slots are left
    // out.
    EXPECT_EQ(setups.getWheelSplits(), (QList<double>{250.0, 500.0, 70.0}));
}

// Missing files are no error: the read fills in defaults at the newest versions, 14, 16 and 1, and
// a save of this map would use those layouts.
TEST_F(DramoSetupTest, MissingOrEmptyFilesReadAsDefaults)
{
    put(QStringLiteral("LocalSetup.bin"), QByteArray()); // an empty file counts as missing
    QMap<QString, QVariant> const p = parseSetupIntoProperties(setupDir(), BIT_SETUP_ALL, {});
    EXPECT_EQ(p.value(LOCAL_SETUP_VERSION_PROP).toInt(), 14);
    EXPECT_EQ(p.value(GLOBAL_SETUP_VERSION_PROP).toInt(), 16);
    EXPECT_EQ(p.value(TRACKS_VERSION_PROP).toInt(), 1);
    EXPECT_TRUE(p.value(TRACK_DEFINITIONS).toList().isEmpty());
    EXPECT_EQ(p.value(SCREEN_SAVER_TIME).toTime(), QTime(0, 10));
    QVector<WarningLEDInformation> const leds = p.value(WARNING_LEDS).value<QVector<WarningLEDInformation>>();
    EXPECT_EQ(leds, QVector<WarningLEDInformation>(5, WarningLEDInformation{135, 0, 0, 0, 1}));
    EXPECT_EQ(p.value(ANALYZE_CHANNELS).value<QVector<quint32>>(), (QVector<quint32>{4, 5, 6}));
    EXPECT_EQ(p.value(LANGUAGE_IN_USE).toString(), QStringLiteral("eng"));
    EXPECT_EQ(p.value(MAGNET_COUNT).toInt(), 1);
    EXPECT_EQ(p.value(TRACK_NAME).toString(), QString());
    // 65 local keys (64 settings and the version), 10 global ones (9 settings and the version) and
    // the two of the track list.
    EXPECT_EQ(p.size(), 77);

    // Every scalar key of the logger's default settings, by its stored name, with its default.
    struct Default
    {
        // Given as literal text and not through the key constants, so a change to a constant's
        // text fails here.
        char const* key;
        QVariant value;
    };
    for (Default const& d : {Default{"TotalLaps", 0u}, Default{"TotalTime", 0u}, Default{"PacmanScore", 0u},
             Default{"VerMajor", 0u}, Default{"VerMinor", 0u}, Default{"VerBuild", 0u},
             Default{"ScreenSaverTime", QTime(0, 10)}, Default{"PowerOffTime", QTime(0, 30)},
             Default{"WheelSize", 820}, Default{"BatteryWarning", 5.0}, Default{"BacklightOffTime", 0},
             Default{"RunInTime", QTime(0, 14)}, Default{"RunInTemp", 55.0}, Default{"RunInRPM", 15000},
             Default{"RPMShift", 18000}, Default{"RPMDelta", 300}, Default{"RPMBarMin", 6000},
             Default{"RPMBarMax", 16000}, Default{"TempBarMin", 50.0}, Default{"TempBarMax", 60.0},
             Default{"SoundFileDate", 0}, Default{"SoundFileTime", 0}, Default{"Password", 0},
             Default{"RTCCorrection", 4}, Default{"AudioVolume", 30}, Default{"WheelMagnets", 6},
             Default{"SplitDisp", 0}, Default{"Gears", 1}, Default{"TempType", 0}, Default{"DistanceType", 0},
             Default{"LastLapData", 3}, Default{"FreezeTime", 5}, Default{"BacklightBrightness", 10},
             Default{"pBacklightBrightness", 0}, Default{"DispRunMode", 0}, Default{"EngineTimerNumberInUse", 0},
             Default{"AnaChannel", 4}, Default{"AnaZoom", 1}, Default{"AnaFromZero", 0},
             Default{"TireWearNumberInUse", 0}, Default{"ClockType", 1}, Default{"DateType", 0},
             Default{"AmPm", 2}, Default{"MainMenuSel", 0}, Default{"SetupMenuSel", 0},
             Default{"LEDBrightness", 50}, Default{"AutoClearTransfSessions", false}, Default{"RPMFactor", 1},
             Default{"ShiftType", 1}, Default{"AnalyseMenuSel", 0}, Default{"RunInTempChannel", 6},
             Default{"LanguageInUse", QStringLiteral("eng")}, Default{"LCDContrast", 0},
             Default{"KartNameType", QString()}, Default{"DriverName", QString()}, Default{"LastLapFile", QString()},
             Default{"DispAnalyseMode", 0}, Default{"AutoTrackSelect", 1}, Default{"TrackName", QString()},
             Default{"MagnetCount", 1}, Default{"MagnetDelay", 0}, Default{"SplitReceiver", 0},
             Default{"StartFinishReceiver", 0}, Default{"SplitNumber", 0}, Default{"IrOrLoopDelay", QTime(0, 0)}}) {
        QString const key = QString::fromLatin1(d.key);
        // Needed before the comparison: an absent key gives an empty string, which would match
        // empty defaults such as DriverName.
        ASSERT_TRUE(p.contains(key)) << d.key;
        // Compared as text, so the integer types need not agree, such as int against unsigned. The
        // vectors do not convert to a string this way and get typed checks after the loop.
        EXPECT_EQ(p.value(key).toString(), d.value.toString()) << d.key;
    }
    EXPECT_EQ(p.value(QStringLiteral("DispValues")).value<QVector<quint8>>(),
        (QVector<quint8>{5, 6, 4, 7, 6, 5, 135, 135, 6, 5, 135, 135, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.value(QStringLiteral("TireWearCounter")).value<QVector<quint32>>(), QVector<quint32>(5, 0));
    EXPECT_EQ(p.value(QStringLiteral("EngineTimer")).value<QVector<quint32>>(), QVector<quint32>(5, 0));
    EXPECT_EQ(p.value(QStringLiteral("GearRatio")).value<QVector<qint32>>(), QVector<qint32>(6, 0));
    EXPECT_EQ(p.value(QStringLiteral("WheelSplits")).value<QVector<quint32>>(), QVector<quint32>(8, 0));
    EXPECT_EQ(p.value(QStringLiteral("GPSSplits")).value<QVector<Coordinates>>(), QVector<Coordinates>(8));
    // The defaults compare value by value with a second read.
    QMap<QString, QVariant> defaults = getDefaultSetup();
    // The track keys are set by hand to what a volume without "Tracks.bin" gives: version 1 and an
    // empty list.
    defaults.insert(TRACKS_VERSION_PROP, 1);
    defaults.insert(TRACK_DEFINITIONS, QVariantList());
    EXPECT_EQ(p, defaults);
}

// One broken file, header included, with the mask that reads it and the error it must give.
struct BadFile
{
    char const* name;
    QByteArray bytes;
    unsigned mask;
    char const* message;
    int code;
};

// A header is a four-byte magic and a four-byte big-endian version. A version above the newest
// gives code 3; the other refusals here give code 0.
TEST_F(DramoSetupTest, BadHeadersAndShortBodiesAreRefused)
{
    char const* const invalid = "Invalid setup version/magic.";
    // Local version 0F is 15, one above the newest, and 0A is 10, one below the oldest. FFFFFFFF
    // must be refused as invalid, not taken for a very recent version. The 427 bytes are 8 of
    // header and 419 of body, one short of version 14.
    BadFile const cases[] = {
        {"LocalSetup.bin", hexBytes("444C7365 0000000F") + QByteArray(420, '\0'), BIT_SETUP_LOCAL,
            "Device version too recent.", 3},
        {"LocalSetup.bin", hexBytes("444C7365 0000000A") + QByteArray(404, '\0'), BIT_SETUP_LOCAL, invalid, 0},
        {"LocalSetup.bin", hexBytes("444C7365 FFFFFFFF") + QByteArray(404, '\0'), BIT_SETUP_LOCAL, invalid, 0},
        // A global file where the local one belongs.
        {"LocalSetup.bin", dramoFixture(QStringLiteral("GlobalSetup_v16.bin")), BIT_SETUP_LOCAL, invalid, 0},
        // Bodies shorter than their versions need.
        {"GlobalSetup.bin", hexBytes("44477365 0000000F") + QByteArray(12, '\x01'), BIT_SETUP_GLOBAL, invalid, 0},
        {"LocalSetup.bin", dramoFixture(QStringLiteral("LocalSetup_v14.bin")).left(427), BIT_SETUP_LOCAL, invalid, 0},
        {"GlobalSetup.bin", dramoFixture(QStringLiteral("GlobalSetup_v11.bin")).left(63), BIT_SETUP_GLOBAL, invalid, 0},
        {"Tracks.bin", hexBytes("5452434B 00000002"), BIT_SETUP_TRACKS, "Device version too recent.", 3},
        {"Tracks.bin", hexBytes("5452434B 00000000"), BIT_SETUP_TRACKS, invalid, 0},
        // A file that ends inside its header.
        {"Tracks.bin", hexBytes("5452434B 0000"), BIT_SETUP_TRACKS, "Error reading data", 0},
    };
    for (BadFile const& c : cases) {
        // Several cases share a file name, so the trace adds the first eight bytes to tell them
        // apart.
        SCOPED_TRACE((QByteArray(c.name) + " " + c.bytes.left(8).toHex(' ')).toStdString());
        // Clears the previous case's file, so that what is read comes from this case alone.
        setupDir().removeRecursively();
        put(QString::fromLatin1(c.name), c.bytes);
        auto const failure = failureOf([&] { parseSetupIntoProperties(setupDir(), c.mask, {}); });
        EXPECT_EQ(failure.first, QString::fromLatin1(c.message));
        EXPECT_EQ(failure.second, c.code);
    }
}

// saveSetup has to build the three images before it writes the first file, so that a failed build
// leaves the folder as it was.
TEST_F(DramoSetupTest, SavesThatCannotBeBuiltTouchNoFile)
{
    QByteArray const local = dramoFixture(QStringLiteral("LocalSetup_v14.bin"));
    put(QStringLiteral("LocalSetup.bin"), local);
    QMap<QString, QVariant> properties = parseSetupIntoProperties(setupDir(), BIT_SETUP_ALL, {});
    // Makes an unwanted write visible: the local file would go from version 14 to 12 and no longer
    // equal its first bytes.
    properties.insert(LOCAL_SETUP_VERSION_PROP, 12);

    QMap<QString, QVariant> newerTracks = properties;
    newerTracks.insert(TRACKS_VERSION_PROP, 2);
    // The mask names the local file, yet the tracks version fails: images outside the mask are
    // built too.
    auto failure = failureOf([&] { saveSetup(setupDir(), newerTracks, BIT_SETUP_LOCAL); });
    EXPECT_EQ(failure.first, QStringLiteral("Could not downgrade tracks to 2"));
    EXPECT_EQ(failure.second, 0);

    QMap<QString, QVariant> newerLocal = properties;
    newerLocal.insert(LOCAL_SETUP_VERSION_PROP, 15);
    failure = failureOf([&] { saveSetup(setupDir(), newerLocal, BIT_SETUP_GLOBAL); });
    EXPECT_EQ(failure.first, QStringLiteral("Could not downgrade local setup to 15"));

    QMap<QString, QVariant> newerGlobal = properties;
    newerGlobal.insert(GLOBAL_SETUP_VERSION_PROP, 17);
    failure = failureOf([&] { saveSetup(setupDir(), newerGlobal, BIT_SETUP_ALL); });
    EXPECT_EQ(failure.first, QStringLiteral("Could not downgrade global setup to 17"));

    // From records, a version below the oldest cannot be reached either.
    failure = failureOf([&] { saveSetup(setupDir(), Setups(), 10, 16, 1, BIT_SETUP_ALL); });
    EXPECT_EQ(failure.first, QStringLiteral("Could not downgrade local setup to 10"));

    EXPECT_EQ(readBytes(setupFile(QStringLiteral("LocalSetup.bin"))), local);
    EXPECT_EQ(setupDir().entryList(QDir::Files), QStringList{QStringLiteral("LocalSetup.bin")});
}

// A map whose version is missing or too low is saved in the oldest layout, so a caller that drops
// the version key also loses the newer fields.
TEST_F(DramoSetupTest, MaskChoosesTheFilesAndMissingVersionsMeanTheOldest)
{
    // Only the global keys: the other images are built (local at version 11) and dropped.
    QMap<QString, QVariant> const global = setDefaultGlobalSetup({});
    saveSetup(setupDir(), global, BIT_SETUP_GLOBAL);
    EXPECT_EQ(setupDir().entryList(QDir::Files), QStringList{QStringLiteral("GlobalSetup.bin")});
    QByteArray const written = readBytes(setupFile(QStringLiteral("GlobalSetup.bin")));
    ASSERT_EQ(written.size(), HEADER_SIZE + GLOBAL_SETUP_SIZE);
    // Hex 10 is version 16; the ninth byte is the first of the body.
    EXPECT_EQ(written.left(9).toHex(' '), QByteArray("44 47 73 65 00 00 00 10 01")); // magnet count 1

    // 5 lies below the oldest version, and an invalid QVariant converts to 0, so the last two
    // cases must behave alike.
    for (QVariant const& version : {QVariant(5), QVariant(0), QVariant()}) {
        QMap<QString, QVariant> local = setDefaultLocalSetup({});
        local.insert(LOCAL_SETUP_VERSION_PROP, version);
        saveSetup(setupDir(), local, BIT_SETUP_LOCAL | BIT_SETUP_TRACKS);
        QByteArray const bytes = readBytes(setupFile(QStringLiteral("LocalSetup.bin")));
        // 16 bytes less than version 14: the fields from offset 404 on are dropped.
        EXPECT_EQ(bytes.size(), HEADER_SIZE + 404);
        EXPECT_EQ(bytes.mid(4, 4).toHex(), QByteArray("0000000b"));
        // The map has no track keys, which gives a bare header at version 1 with no records.
        EXPECT_EQ(readBytes(setupFile(QStringLiteral("Tracks.bin"))).toHex(' '), QByteArray("54 52 43 4b 00 00 00 01"));
    }
}

// The paths are blocked by entries of the wrong kind, which also fails for a user whom file
// permissions would not stop.
TEST_F(DramoSetupTest, WriteFailuresAreReported)
{
    QMap<QString, QVariant> const properties = getDefaultSetup();
    // The file's place is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(setupFile(QStringLiteral("LocalSetup.bin"))));
    auto failure = failureOf([&] { saveSetup(setupDir(), properties, BIT_SETUP_ALL); });
    EXPECT_TRUE(failure.first.startsWith(QStringLiteral("Could not write the setup file")))
        << failure.first.toStdString();
    // The local file comes first, and its failure ends the save before the global file is made.
    EXPECT_FALSE(QFileInfo::exists(setupFile(QStringLiteral("GlobalSetup.bin"))));

    // The folder's place is taken by a file.
    QDir const blocked(m_volume.filePath(QStringLiteral("Blocked/Setup")));
    // No folder can be made below a plain file, so making "Blocked/Setup" has to fail.
    ASSERT_TRUE(writeBytes(m_volume.filePath(QStringLiteral("Blocked")), "x"));
    failure = failureOf([&] { saveSetup(blocked, properties, BIT_SETUP_GLOBAL); });
    EXPECT_TRUE(failure.first.startsWith(QStringLiteral("Could not create the setup folder")))
        << failure.first.toStdString();
}

} // namespace

// The volume is outside input: links on it lead nowhere a save writes.
TEST_F(DramoSetupTest, LinksOnTheVolumeAreNotWrittenThrough)
{
    // A folder outside the volume: anything that changes or appears in it came through a link.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QString const target = elsewhere.filePath(QStringLiteral("target.bin"));
    ASSERT_TRUE(writeBytes(target, "keep"));
    // mkpath(".") makes the "Setup" folder itself, which must exist before links can be placed in
    // it.
    ASSERT_TRUE(setupDir().mkpath(QStringLiteral(".")));
    // A link to a file, and one to a file that does not exist yet.
    ASSERT_TRUE(QFile::link(target, setupFile(QStringLiteral("LocalSetup.bin"))));
    // Opening a dangling link for writing would create its target, so "new.bin" must not appear in
    // the listing below.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("new.bin")), setupFile(QStringLiteral("Tracks.bin"))));

    QMap<QString, QVariant> const properties = getDefaultSetup();
    saveSetup(setupDir(), properties, BIT_SETUP_ALL);
    EXPECT_EQ(readBytes(target), QByteArray("keep"));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("target.bin")});
    // The links must have been replaced by plain files. Looking at the targets alone would also
    // pass if the save had skipped these two names.
    for (char const* name : {"LocalSetup.bin", "Tracks.bin"}) {
        QFileInfo const written(setupFile(QString::fromLatin1(name)));
        EXPECT_FALSE(written.isSymLink()) << name;
        EXPECT_TRUE(written.isFile()) << name;
    }
    EXPECT_EQ(readBytes(setupFile(QStringLiteral("LocalSetup.bin"))).left(4), QByteArray("DLse"));

    // A "Setup" folder that is a link to a folder elsewhere is refused whole.
    QString const volume = m_volume.filePath(QStringLiteral("Linked"));
    ASSERT_TRUE(QDir().mkpath(volume));
    ASSERT_TRUE(QFile::link(elsewhere.path(), volume + QStringLiteral("/Setup")));
    QDir const linked(volume + QStringLiteral("/Setup"));
    // A linked file can be replaced in place, but files written inside a linked folder would land
    // elsewhere, so this save must stop before its first write.
    auto const failure = failureOf([&] { saveSetup(linked, properties, BIT_SETUP_ALL); });
    EXPECT_TRUE(failure.first.startsWith(QStringLiteral("The setup folder"))) << failure.first.toStdString();
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("target.bin")});
    EXPECT_EQ(readBytes(target), QByteArray("keep"));
}

// "Tracks.bin" holds at most MAX_TRACK_COUNT tracks: a longer file is refused from its size before
// it is read (also a sparse file of 1.5 GiB), and no longer list is written.
TEST_F(DramoSetupTest, TrackListsLongerThanALoggerKeepsAreRefused)
{
    QByteArray const header = hexBytes("5452434B 00000001");
    // Exactly 4096 records are still accepted; the next file has one more and is refused.
    put(QStringLiteral("Tracks.bin"), header + QByteArray(TRACK_INFO_SIZE * MAX_TRACK_COUNT, '\0'));
    EXPECT_EQ(buildTracksFromFile(setupDir().path()).size(), MAX_TRACK_COUNT);

    QString const refused = QStringLiteral("The track list holds more than 4096 tracks, more than a logger keeps.");
    put(QStringLiteral("Tracks.bin"), header + QByteArray(TRACK_INFO_SIZE * (MAX_TRACK_COUNT + 1), '\0'));
    EXPECT_EQ(failureOf([&] { buildTracksFromFile(setupDir().path()); }).first, refused);

    QFile sparse(setupFile(QStringLiteral("Tracks.bin")));
    ASSERT_TRUE(sparse.open(QIODevice::ReadWrite));
    // 3 × 2^29 bytes are 1.5 GiB. resize sets the length without writing data, so the test stays
    // quick as long as the size is checked before the read.
    ASSERT_TRUE(sparse.resize(qint64(3) << 29));
    sparse.close();
    // The other two files are missing and read as defaults, so this error can come from
    // "Tracks.bin" alone.
    EXPECT_EQ(failureOf([&] { parseSetupIntoProperties(setupDir(), BIT_SETUP_ALL, {}); }).first, refused);

    // The writing side has its own check and message, so a list that is too long fails before it
    // becomes file contents.
    QVector<TrackInfo> const tooMany(MAX_TRACK_COUNT + 1);
    EXPECT_EQ(failureOf([&] { loadTracksIntoBuffer(tooMany, 1); }).first,
        QStringLiteral("4097 tracks are more than a logger keeps (at most 4096)."));
}
