// The logger's tracks: track layouts turned into track records, the track list merged and
// written, the current track written from a layout, track equality and the receiver kinds.

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoSetupKeys.h"
#include "devices/dramo/DramoTracks.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include "support_SetupFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTime>

using namespace DramoSetup;
using setupfiles::dramoFixture;
using setupfiles::readBytes;
using setupfiles::writeBytes;

namespace {

// Reading stops at the first zero byte, so the name must be terminated within its array.
QString nameOf(TrackInfo const& record)
{
    return QString::fromLatin1(record.name.data());
}

// At most 32 Latin-1 bytes are copied. The name array is longer than that and starts out as zeros,
// so even a full-length name stays terminated.
TrackInfo named(QString const& name)
{
    TrackInfo record;
    QByteArray const text = name.toLatin1();
    std::copy_n(text.constData(), std::min(text.size(), TRACK_NAME_SIZE), record.name.begin());
    return record;
}

// GoogleTest builds a new fixture object for each test, so no test sees the tracks or files of
// another. The temporary directory stands for the logger's volume and is removed with the fixture.
class DramoTracksTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a usable directory.
    void SetUp() override { ASSERT_TRUE(m_volume.isValid()); }

    // Each call makes a new track for its layout, so layouts in one test share nothing but the
    // store.
    JyxReference<TrackLayout> layout(QString const& name)
    {
        JyxReference<TrackLayout> const made = m_store->newTrack()->newTrackLayout();
        made->setName(name);
        return made;
    }
    QDir setupDir() const { return QDir(m_volume.filePath(QStringLiteral("Setup"))); }

    JyxReference<Store> m_store{new MemoryStore};
    QTemporaryDir m_volume;
};

TEST_F(DramoTracksTest, LayoutBecomesRecord)
{
    JyxReference<TrackLayout> const oval = layout(QStringLiteral("  Oval Park  "));
    oval->setMagnetCount(0);
    // Values below the allowed range are raised: a magnet count of 0 becomes 1 and a delay of -5
    // becomes 0.
    oval->setMagnetDelay(-5);
    oval->setStartFinishReceiver(TrackReceiver::IR);
    // The GPS split receiver set here does not reach the record, which takes the start/finish
    // receiver for both fields.
    oval->setSplitReceiver(TrackReceiver::GPS);
    // The record holds whole seconds, so 2900 ms is cut to 2, not rounded to 3.
    oval->setIrDelayTime(2900 * TD_ONE_MSECOND);
    QList<double> distances;
    // Ten distances and nine points overfill the eight slots of a record; the surplus is dropped
    // and the split number stays at 8.
    for (int i = 1; i <= 10; ++i)
        distances.append(0.2505 * i);
    oval->setDistanceSplitPoints(distances);
    LocationList points;
    for (int i = 0; i < 9; ++i)
        points.append(Location2D(51.12345678 + i, -0.98765432));
    oval->setSplitPoints(points);

    TrackInfo const record = getTrackInfoFromTrackLayout(oval, false);
    EXPECT_EQ(nameOf(record), QStringLiteral("Oval Park"));
    EXPECT_EQ(record.magnetCount, 1);
    EXPECT_EQ(record.magnetDelay, 0);
    EXPECT_EQ(record.splitReceiver, RECEIVER_IR);
    EXPECT_EQ(record.startFinishReceiver, RECEIVER_IR);
    EXPECT_EQ(record.splitNumber, 8);
    EXPECT_EQ(record.wheelSplits[0], 250u); // 0.2505 × 1000, truncated
    EXPECT_EQ(record.irOrLoopDelay, 2);
    // Coordinates are scaled by 10,000,000 and cut towards zero: 51.12345678 gives 511234567 and
    // -0.98765432 gives -9876543.
    EXPECT_EQ(record.gpsSplits[0], (Coordinates{511234567, -9876543}));
    EXPECT_EQ(record.gpsSplits[7].latitude, 581234567);

    // Loop: its own delay, and Loop in both receiver fields whatever the split receiver.
    oval->setMagnetCount(5);
    oval->setMagnetDelay(3);
    oval->setStartFinishReceiver(TrackReceiver::LOOP);
    // The IR delay is still set on the layout, so reading 7 shows that the receiver decides which
    // delay is used.
    oval->setLoopDelayTime(7 * TD_ONE_SECOND);
    TrackInfo const loop = getTrackInfoFromTrackLayout(oval, false);
    EXPECT_EQ(loop.magnetCount, 5);
    EXPECT_EQ(loop.magnetDelay, 3);
    EXPECT_EQ(loop.splitReceiver, RECEIVER_LOOP);
    EXPECT_EQ(loop.startFinishReceiver, RECEIVER_LOOP);
    EXPECT_EQ(loop.irOrLoopDelay, 7);
    // Any other receiver: one second.
    oval->setStartFinishReceiver(TrackReceiver::GPS);
    EXPECT_EQ(getTrackInfoFromTrackLayout(oval, false).irOrLoopDelay, 1);
    EXPECT_EQ(getTrackInfoFromTrackLayout(oval, false).startFinishReceiver, RECEIVER_GPS);
}

TEST_F(DramoTracksTest, LongAndEmptyNames)
{
    QString const forty = QStringLiteral("Autodromo Internazionale del Mugello GP");
    ASSERT_EQ(forty.size(), 39);
    // The added X makes 40 characters, beyond the 32 a record can hold.
    JyxReference<TrackLayout> const longName = layout(forty + QLatin1Char('X'));
    longName->setMagnetCount(4);
    // With false, a name that is too long gives an empty record instead of a shortened one, so the
    // 4 magnets are not taken over either.
    TrackInfo const unusable = getTrackInfoFromTrackLayout(longName, false);
    EXPECT_EQ(unusable, TrackInfo());
    EXPECT_EQ(unusable.magnetCount, 0);
    TrackInfo const cut = getTrackInfoFromTrackLayout(longName, true);
    EXPECT_EQ(nameOf(cut), forty.left(32));
    EXPECT_EQ(cut.name[32], '\0');
    EXPECT_EQ(cut.magnetCount, 4);

    // Names that are too long or blank are left out of the list, and the others keep the order
    // they came in. Of the four layouts, the first and the last remain.
    QVector<TrackInfo> const records = getTrackInfosFromTrackLayouts({layout(QStringLiteral("Zandvoort")), longName,
        layout(QStringLiteral("   ")), layout(QStringLiteral("\u00cele"))});
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(nameOf(records[0]), QStringLiteral("Zandvoort"));
    // The accented letter must be one byte; UTF-8 would take two. The cast makes the comparison
    // independent of whether char is signed.
    EXPECT_EQ(records[1].name[0], char(0xCE)); // Latin-1
}

// A new record replaces the stored one of the same name where it stands; other records are
// appended in their order. Names repeated among the new records get a number, so the second N
// becomes N2 and the third N3.
TEST_F(DramoTracksTest, MergeKeepsPlacesAndMakesNamesUnique)
{
    QMap<QString, QVariant> properties = buildDramoSetupFromSetupStruct(
        QVector<TrackInfo>{named(QStringLiteral("Alpha")), named(QStringLiteral("Oval")), named(QStringLiteral("Zed"))},
        {}, 1);
    TrackInfo newOval = named(QStringLiteral("Oval"));
    newOval.magnetCount = 9;
    // This name has exactly 32 characters, leaving no room for a number: the duplicate gives up
    // its last character for the 2.
    QString const full = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    QVector<TrackInfo> const added{named(QStringLiteral("N")), newOval, named(QStringLiteral("N")),
        named(QStringLiteral("Beta")), named(QStringLiteral("N")), named(full), named(full)};
    // A wrong version is put in on purpose, as the merge must set it to 1 whatever was there.
    properties.insert(TRACKS_VERSION_PROP, 7);
    QMap<QString, QVariant> const merged = parseTracksIntoProperties(added, properties);
    EXPECT_EQ(merged.value(TRACKS_VERSION_PROP).toInt(), 1);

    QStringList names;
    for (TrackInfo const& record : buildTracksFromDramoSetup(merged))
        names.append(nameOf(record));
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("Alpha"), QStringLiteral("Oval"), QStringLiteral("Zed"), QStringLiteral("N"),
            QStringLiteral("N2"), QStringLiteral("Beta"), QStringLiteral("N3"), full,
            full.left(31) + QLatin1Char('2')}));
    EXPECT_EQ(buildTracksFromDramoSetup(merged)[1].magnetCount, 9); // the new Oval, in the old one's place
}

TEST_F(DramoTracksTest, EqualityIgnoresUnusedSlotsAndReservedBytes)
{
    TrackInfo a = named(QStringLiteral("Oval"));
    // With two splits in use, wheel slots 0 and 1 count and slot 2 does not, so 300 against 999
    // makes no difference while 200 against 201 does.
    a.splitNumber = 2;
    a.wheelSplits = {100, 200, 300};
    TrackInfo b = a;
    b.wheelSplits[2] = 999;
    b.reserved = {1, 2};
    b.reserved2 = {3, 4};
    b.name[10] = 'x'; // after the terminating zero
    EXPECT_EQ(a, b);
    b.wheelSplits[1] = 201;
    EXPECT_NE(a, b);
    TrackInfo c = a;
    // GPS slots are compared in full, unlike the wheel slots: a change in the last one counts even
    // with a split number of 2.
    c.gpsSplits[7].longitude = 1;
    EXPECT_NE(a, c);
    TrackInfo d = a;
    d.splitReceiver = 3;
    EXPECT_NE(a, d);
}

TEST_F(DramoTracksTest, MapKeepsAStoredSplitReceiver)
{
    QVariantMap keys = buildTrackPropertiesFromInfo(named(QStringLiteral("Kart Arena")));
    keys.insert(SPLIT_RECEIVER, int(RECEIVER_GPS));
    keys.insert(START_FINISH_RECEIVER, int(RECEIVER_IR));
    QVariantMap withoutSplit = keys;
    // Without a stored split receiver the start/finish one stands in for it, which is why the
    // second record gives IR.
    withoutSplit.remove(SPLIT_RECEIVER);
    QMap<QString, QVariant> properties;
    properties.insert(TRACK_DEFINITIONS, QVariantList{keys, withoutSplit});
    QVector<TrackInfo> const records = buildTracksFromDramoSetup(properties);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].splitReceiver, RECEIVER_GPS);
    EXPECT_EQ(records[1].splitReceiver, RECEIVER_IR);

    QMap<QString, QVariant> current(keys);
    // The 36 characters must be cut to 32 on both ways out of the map, into the global setup and
    // into a track record.
    current.insert(TRACK_NAME, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    GlobalSetup const global = buildGlobalSetupStructFromDramoSetup(current);
    EXPECT_EQ(global.splitReceiver, RECEIVER_GPS);
    EXPECT_EQ(global.startFinishReceiver, RECEIVER_IR);
    EXPECT_EQ(QByteArray(global.name.data(), TRACK_NAME_SIZE), QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
    // The list takes its copy of the map before the insertion, so the map does not end up
    // containing itself.
    current.insert(TRACK_DEFINITIONS, QVariantList{current});
    EXPECT_EQ(nameOf(buildTracksFromDramoSetup(current)[0]), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
}

// The stored list and the layouts are merged, then sorted by name without regard to case:
// ahvenisto comes before Alpha Ring, where a plain byte order would put it last. The layout whose
// name is too long is not written.
TEST_F(DramoTracksTest, SaveTrackLayoutsReplacesAndSorts)
{
    ASSERT_TRUE(
        writeBytes(setupDir().filePath(QStringLiteral("Tracks.bin")), dramoFixture(QStringLiteral("Tracks.bin"))));
    JyxReference<TrackLayout> const berg = layout(QStringLiteral("Bergring"));
    berg->setMagnetCount(5);
    saveTrackLayouts(setupDir(),
        {layout(QStringLiteral("Cadwell")), berg, layout(QStringLiteral("ahvenisto")),
            layout(QStringLiteral("Autodromo Internazionale del Mugello GPX"))});
    QVector<TrackInfo> const records = buildTracksFromFile(setupDir().absolutePath());
    QStringList names;
    for (TrackInfo const& record : records)
        names.append(nameOf(record));
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("ahvenisto"), QStringLiteral("Alpha Ring"), QStringLiteral("Bergring"),
            QStringLiteral("Cadwell")}));
    // Bergring appears once, with the magnet count of the layout.
    EXPECT_EQ(records[2].magnetCount, 5);
    EXPECT_EQ(records[1].splitReceiver, RECEIVER_GPS); // the stored track as it was
    // The size shows that the file holds exactly four records and no leftover bytes.
    EXPECT_EQ(readBytes(setupDir().filePath(QStringLiteral("Tracks.bin"))).size(), HEADER_SIZE + 4 * TRACK_INFO_SIZE);
    // Saving must leave no temporary or backup file beside the list.
    EXPECT_EQ(setupDir().entryList(QDir::Files), QStringList{QStringLiteral("Tracks.bin")});
}

TEST_F(DramoTracksTest, SaveCurrentTrackLayoutKeepsTheFileVersion)
{
    QString const path = setupDir().filePath(QStringLiteral("GlobalSetup.bin"));
    ASSERT_TRUE(writeBytes(path, dramoFixture(QStringLiteral("GlobalSetup_v15.bin"))));
    // A null layout is allowed and leaves the file untouched.
    saveCurrentTrackLayout(setupDir(), JyxReference<TrackLayout>());
    EXPECT_EQ(readBytes(path), dramoFixture(QStringLiteral("GlobalSetup_v15.bin")));

    JyxReference<TrackLayout> const lydden = layout(QStringLiteral("Lydden Hill"));
    lydden->setStartFinishReceiver(TrackReceiver::MAGNET);
    lydden->setMagnetCount(3);
    // Distances are stored times 1000, so 0.4 is read back as 400.
    lydden->setDistanceSplitPoints({0.4, 0.9, 1.3});
    saveCurrentTrackLayout(setupDir(), lydden);
    QByteArray const written = readBytes(path);
    // The 184-byte body and version 15 (0x0f) show that the setup goes back in the version it was
    // read in, not the newest one.
    ASSERT_EQ(written.size(), HEADER_SIZE + 184);
    EXPECT_EQ(written.mid(4, 4).toHex(), QByteArray("0000000f"));

    QMap<QString, QVariant> const p = parseSetupIntoProperties(setupDir(), BIT_SETUP_GLOBAL, {});
    EXPECT_EQ(p.value(TRACK_NAME).toString(), QStringLiteral("Lydden Hill"));
    EXPECT_EQ(p.value(MAGNET_COUNT).toInt(), 3);
    EXPECT_EQ(p.value(START_FINISH_RECEIVER).toInt(), int(RECEIVER_MAGNET));
    // The file had 2 splits in use: the layout's 3 come with their number.
    EXPECT_EQ(p.value(SPLIT_NUMBER).toInt(), 3);
    // The fourth slot must be zero, so no old split is left behind the three new ones.
    EXPECT_EQ(p.value(WHEEL_SPLITS).value<QVector<quint32>>().mid(0, 4), (QVector<quint32>{400, 900, 1300, 0}));
    // A magnet has no delay time of its own, so the record falls back to one second.
    EXPECT_EQ(p.value(IR_OR_LOOP_DELAY).toTime(), QTime(0, 0, 1));
}

// The two mappings are not inverses: an unknown layout receiver becomes Magnet for the logger,
// while logger kinds without a counterpart come back as unknown.
TEST_F(DramoTracksTest, ReceiverKinds)
{
    EXPECT_EQ(getReceiverType(TrackReceiver::UNKNOWN), RECEIVER_MAGNET);
    EXPECT_EQ(getReceiverType(TrackReceiver::GPS), RECEIVER_GPS);
    EXPECT_EQ(getReceiverType(TrackReceiver::IR), RECEIVER_IR);
    // A value outside the enumeration gives the unknown kind, not the Magnet that UNKNOWN itself
    // gives.
    EXPECT_EQ(getReceiverType(TrackReceiver::Type(7)), RECEIVER_UNKNOWN);
    EXPECT_EQ(getJyxReceiverType(RECEIVER_LOOP), TrackReceiver::LOOP);
    EXPECT_EQ(getJyxReceiverType(RECEIVER_MYLAPS), TrackReceiver::UNKNOWN);
    EXPECT_EQ(getJyxReceiverType(ReceiverType(9)), TrackReceiver::UNKNOWN);
    EXPECT_EQ(getReceiverTypeName(RECEIVER_MYLAPS), QStringLiteral("MYLAPS"));
    EXPECT_EQ(getReceiverTypeName(RECEIVER_IR), QStringLiteral("IR"));
    // A number without a name gives an empty string.
    EXPECT_EQ(getReceiverTypeName(ReceiverType(5)), QString());
}

} // namespace
