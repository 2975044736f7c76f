// Device::areTracksSyncedWith over a volume folder holding "Setup/Tracks.bin".

#include "devices/DeviceNotifier.h"
#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "model/entities/SplitSource.h"
#include "model/foundation/TimeConstants.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace {

// The two records of tests/data/dramo/Tracks.bin, field by field as make_setup_files.py writes them.
DramoSetup::TrackInfo alphaRing()
{
    // Fields not assigned below keep the defaults that TrackInfo gives them.
    DramoSetup::TrackInfo info;
    // strncpy fills the rest of the name field with zeros, so after the ten characters of "Alpha
    // Ring" no stray bytes remain up to TRACK_NAME_SIZE.
    std::strncpy(info.name.data(), "Alpha Ring", DramoSetup::TRACK_NAME_SIZE);
    info.magnetCount = 2;
    info.magnetDelay = 1;
    info.splitReceiver = DramoSetup::RECEIVER_GPS;
    info.startFinishReceiver = DramoSetup::RECEIVER_IR;
    // Two splits are in use, so wheelSplits[0] and [1] take part in the comparison and
    // wheelSplits[2] does not.
    info.splitNumber = 2;
    info.wheelSplits[0] = 250000;
    info.wheelSplits[1] = 1200500;
    info.irOrLoopDelay = 2;
    info.gpsSplits[0] = {500000000, 60000000};
    info.gpsSplits[1] = {500010000, 60010000};
    return info;
}

DramoSetup::TrackInfo bergring()
{
    // The delay, the split number and both split tables stay at their defaults here. The model row
    // test relies on this, since its row gives no splits either.
    DramoSetup::TrackInfo info;
    std::strncpy(info.name.data(), "Bergring", DramoSetup::TRACK_NAME_SIZE);
    info.magnetCount = 1;
    info.splitReceiver = DramoSetup::RECEIVER_MAGNET;
    info.startFinishReceiver = DramoSetup::RECEIVER_MAGNET;
    info.irOrLoopDelay = 1;
    return info;
}

// Gives each test its own temporary folder that plays the mounted volume. No track file exists
// until a test calls putTrackFile.
class DeviceTracksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // QFile::copy does not create folders, so "Setup" has to exist before putTrackFile runs.
        QDir(m_root.path()).mkpath(QStringLiteral("Setup"));
        m_device.bsdName = QStringLiteral("sdb1");
        m_device.mountPath = m_root.path();
    }

    // The logger's track file: the hand-made one.
    void putTrackFile()
    {
        // QFile::copy refuses to overwrite, so a second call within one test would fail here.
        ASSERT_TRUE(QFile::copy(pellwick::test::testDataPath(QStringLiteral("dramo/Tracks.bin")),
                                m_root.path() + QStringLiteral("/Setup/Tracks.bin")));
    }

    QTemporaryDir m_root;
    Device m_device;
};

TEST_F(DeviceTracksTest, ComparesWithTheTrackFile)
{
    // Without a track file an empty list counts as synced, and a list with a track does not.
    EXPECT_TRUE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>()));
    EXPECT_FALSE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{bergring()}));
    putTrackFile();
    EXPECT_TRUE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{bergring(), alphaRing()}));

    // Each field that counts, changed, makes a track the logger does not hold.
    std::function<void(DramoSetup::TrackInfo&)> const changes[] = {
        [](DramoSetup::TrackInfo& t) { t.name[0] = 'a'; },
        [](DramoSetup::TrackInfo& t) { t.magnetCount = 3; },
        [](DramoSetup::TrackInfo& t) { t.magnetDelay = 0; },
        [](DramoSetup::TrackInfo& t) { t.splitReceiver = DramoSetup::RECEIVER_IR; },
        [](DramoSetup::TrackInfo& t) { t.startFinishReceiver = DramoSetup::RECEIVER_LOOP; },
        [](DramoSetup::TrackInfo& t) { t.splitNumber = 1; },
        [](DramoSetup::TrackInfo& t) { t.wheelSplits[1] = 1200501; },
        [](DramoSetup::TrackInfo& t) { t.irOrLoopDelay = 3; },
        [](DramoSetup::TrackInfo& t) { t.gpsSplits[1].longitude = 60010001; },
        [](DramoSetup::TrackInfo& t) { t.gpsSplits[7] = {1, 1}; },
    };
    int index = 0;
    for (auto const& change : changes) {
        // Starting from a fresh copy leaves exactly one field different, so a false result can
        // only come from that change.
        DramoSetup::TrackInfo track = alphaRing();
        change(track);
        EXPECT_FALSE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{track})) << index++;
    }
    // A wheel split past the split number and the reserved bytes do not count.
    DramoSetup::TrackInfo track = alphaRing();
    track.wheelSplits[2] = 99;
    track.reserved[0] = 1;
    // A single track is enough although the file holds two records: the question is whether the
    // given tracks are on the logger, not whether both lists are equal.
    EXPECT_TRUE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{track}));
}

TEST_F(DeviceTracksTest, ModelRowsTakeTheEditedValues)
{
    putTrackFile();
    QStandardItemModel model;
    // The row equals bergring() only after clean-up: the blanks around the name go, 0 magnets
    // become 1 and a delay of -2 becomes 0.
    auto* item = new QStandardItem(QStringLiteral("  Bergring "));
    item->setData(int(TrackReceiver::MAGNET), Qt::UserRole + 23); // start/finish
    item->setData(int(TrackReceiver::MAGNET), Qt::UserRole + 24); // splits
    item->setData(0, Qt::UserRole + 25);                           // magnets: raised to 1
    item->setData(-2, Qt::UserRole + 26);                          // delay: raised to 0
    // The model takes ownership of the item. The pointer stays good for the edits below as long as
    // the model lives.
    model.appendRow(item);
    EXPECT_TRUE(m_device.areTracksSyncedWith(&model));

    // An IR line two and a half seconds: another track than the logger's.
    item->setData(int(TrackReceiver::IR), Qt::UserRole + 23);
    // Role 27 was unset in the first comparison, which matched all the same with a magnet
    // start/finish line.
    item->setData(qint64(2.5 * TD_ONE_SECOND), Qt::UserRole + 27);
    EXPECT_FALSE(m_device.areTracksSyncedWith(&model));

    item->setText(QString(33, QLatin1Char('x'))); // too long: no record, nothing to compare
    EXPECT_TRUE(m_device.areTracksSyncedWith(&model));
}

} // namespace
