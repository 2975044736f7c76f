// Device::areTracksSyncedWith over a volume folder holding "Setup/Tracks.bin".

#include "devices/DeviceNotifier.h"
#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "model/foundation/TimeConstants.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstring>

namespace {

DramoSetup::TrackInfo track(char const* name, quint8 receiver, quint16 delay)
{
    DramoSetup::TrackInfo info;
    std::strncpy(info.name.data(), name, DramoSetup::TRACK_NAME_SIZE);
    info.magnetCount = 1;
    info.startFinishReceiver = receiver;
    info.splitReceiver = receiver;
    info.irOrLoopDelay = delay;
    return info;
}

class DeviceTracksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("Setup"));
        m_device.bsdName = QStringLiteral("sdb1");
        m_device.mountPath = m_root.path();
    }

    void writeTracks(QVector<DramoSetup::TrackInfo> const& tracks)
    {
        QFile file(m_root.path() + QStringLiteral("/Setup/Tracks.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DramoSetup::loadTracksIntoBuffer(tracks, 1));
    }

    QTemporaryDir m_root;
    Device m_device;
};

TEST_F(DeviceTracksTest, ComparesWithTheTrackFile)
{
    EXPECT_TRUE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>()));
    EXPECT_FALSE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{track("Norte", 0, 1)}));
    writeTracks({track("Norte", 0, 1), track("Este", DramoSetup::RECEIVER_IR, 2)});
    EXPECT_TRUE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{track("Este", DramoSetup::RECEIVER_IR, 2)}));
    EXPECT_FALSE(m_device.areTracksSyncedWith(QVector<DramoSetup::TrackInfo>{track("Este", DramoSetup::RECEIVER_IR, 3)}));
}

TEST_F(DeviceTracksTest, ModelRowsTakeTheEditedValues)
{
    writeTracks({track("Este", DramoSetup::RECEIVER_IR, 2)});
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("  Este "));
    item->setData(3, Qt::UserRole + 23);                      // IR start/finish
    item->setData(3, Qt::UserRole + 24);                      // IR splits
    item->setData(0, Qt::UserRole + 25);                      // magnets: raised to 1
    item->setData(-2, Qt::UserRole + 26);                     // delay: raised to 0
    item->setData(qint64(2.5 * TD_ONE_SECOND), Qt::UserRole + 27); // two and a half seconds
    model.appendRow(item);
    EXPECT_TRUE(m_device.areTracksSyncedWith(&model));

    item->setText(QString(33, QLatin1Char('x'))); // too long: no record, nothing to compare
    EXPECT_TRUE(m_device.areTracksSyncedWith(&model));
}

} // namespace
