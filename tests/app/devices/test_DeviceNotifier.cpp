// Volume notifications over a mount table and mount folders the test makes.

#include "devices/DeviceNotifier.h"
#include "devices/MountTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>


namespace {

// One mountinfo line.
QByteArray mountLine(int id, QByteArray const& mountPoint, QByteArray const& type, QByteArray const& source)
{
    // For id 40, /m, vfat and /dev/sdb1 the line reads "40 1 8:40 / /m rw,nosuid,nodev shared:40 -
    // vfat /dev/sdb1 rw". The lone dash ends the optional fields, so type and source follow it.
    // The mount point goes in as given: a caller whose path has a space must write it as \040.
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + mountPoint
         + " rw,nosuid,nodev shared:" + QByteArray::number(id) + " - " + type + " " + source + " rw\n";
}

// Tests that compare reports give the notifier a table and a label folder inside one temporary
// folder. They rewrite the table and call rescan() themselves, so no result hangs on when a file
// watcher fires.
class DeviceNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_mountInfo = m_root.path() + QStringLiteral("/mountinfo");
        m_labels = m_root.path() + QStringLiteral("/by-label");
        QDir(m_root.path()).mkpath(QStringLiteral("by-label"));
        m_base = QFile::encodeName(m_root.path());
        // The table has to exist before a notifier is registered on it; for now it holds just the
        // system mounts.
        writeTable({});
    }

    QString folder(QString const& name)
    {
        // mkpath() also makes the parents, as "media/sdc1" needs. The name is joined as given, so
        // a trailing slash stays in the returned path.
        QDir(m_root.path()).mkpath(name);
        return m_root.path() + QLatin1Char('/') + name;
    }

    void writeTable(QList<QByteArray> const& lines)
    {
        // Each call replaces the whole table. The file is closed when this object goes out of
        // scope, so a rescan() after the call reads all the lines.
        QFile file(m_mountInfo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The system's own mounts come first in a real table.
        file.write(mountLine(21, "/proc", "proc", "proc"));
        // Neither of these two sources counts as a volume, so the bare table reports nothing and
        // counts in the tests start from zero.
        file.write(mountLine(22, "/", "ext4", "/dev/loop0"));
        for (QByteArray const& line : lines)
            file.write(line);
    }

    QTemporaryDir m_root;
    QString m_mountInfo;
    QString m_labels;
    QByteArray m_base;
};

TEST(MountTableTest, DecodesFieldsAndLabels)
{
    struct Case
    {
        QByteArray field;
        QString decoded;
    };
    // Each escape is a backslash and three octal digits for one byte: \040 is 32, a space, and
    // \134 a backslash. \303\251 are the two UTF-8 bytes of one letter, so bytes must be put
    // together before they are turned into text.
    for (Case const& c : {Case{"/media/MY\\040CARD", QStringLiteral("/media/MY CARD")},
                          Case{"/a\\011b\\012c\\134d", QStringLiteral("/a\tb\nc\\d")},
                          Case{"/caf\\303\\251", QStringLiteral("/caf\u00e9")},
                          Case{"/x\\04", QStringLiteral("/x\\04")}, // cut short: kept
                          Case{"/plain", QStringLiteral("/plain")}}) {
        EXPECT_EQ(MountTable::decodeField(c.field), c.decoded) << c.field.constData();
    }
    // Labels use another escape, \x and two hex digits. ZZ is not hex, so that text stays as it
    // is.
    EXPECT_EQ(MountTable::decodeLabel(QStringLiteral("MY\\x20CARD")), QStringLiteral("MY CARD"));
    EXPECT_EQ(MountTable::decodeLabel(QStringLiteral("A\\xZZ")), QStringLiteral("A\\xZZ"));
}

TEST(MountTableTest, ParsesOptionalFieldsAndSkipsBrokenLines)
{
    // The first line has two optional fields and the last has none, so the dash has to be searched
    // for, not expected at a fixed place. The second line lacks the dash and is dropped. The last
    // line has no newline and must still be read.
    QByteArray const text = "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 propagate_from:2 - ext3 /dev/sdc1 rw\n"
                            "37 35 98:0 /mnt2 /mnt/no-separator rw ext3 /dev/sdc2 rw\n"
                            "garbage\n"
                            "\n"
                            "38 35 98:0 / /mnt/none rw - vfat /dev/sdc3 rw";
    QList<MountEntry> const entries = MountTable::parse(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].source, QStringLiteral("/dev/sdc1"));
    EXPECT_EQ(entries[0].mountPoint, QStringLiteral("/mnt/parent"));
    EXPECT_EQ(entries[0].fileSystemType, QStringLiteral("ext3"));
    EXPECT_EQ(entries[1].source, QStringLiteral("/dev/sdc3"));

    QByteArray const mixed = mountLine(1, "/proc", "proc", "proc") + mountLine(2, "/snap/a", "squashfs", "/dev/loop1")
                           + mountLine(3, "/media/x\\040y", "vfat", "/dev/sdb1") + mountLine(4, "/run", "tmpfs", "tmpfs");
    EXPECT_EQ(MountTable::parse(mixed).size(), 4);
    // Of the four entries the filter leaves /dev/sdb1: proc and tmpfs are no device paths, and
    // /dev/loop1 is a loop device.
    QList<MountEntry> const volumes = MountTable::parse(mixed, MountTable::VOLUMES);
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_EQ(volumes[0].mountPoint, QStringLiteral("/media/x y"));

    struct Case
    {
        QString source;
        bool volume;
    };
    // A volume source needs a name after /dev/, and that name may not be a loop device. A network
    // export has no /dev/ in front.
    for (Case const& c : {Case{QStringLiteral("/dev/sdb1"), true}, Case{QStringLiteral("/dev/mmcblk0p1"), true},
                          Case{QStringLiteral("/dev/loop3"), false}, Case{QStringLiteral("tmpfs"), false},
                          Case{QStringLiteral("/dev/"), false}, Case{QStringLiteral("server:/export"), false}}) {
        EXPECT_EQ(MountTable::isVolumeSource(c.source), c.volume) << qPrintable(c.source);
    }
}

TEST_F(DeviceNotifierTest, ReportsAVolumeOnceAndItsRemovalOnce)
{
    QString const card = folder(QStringLiteral("MY CARD"));
    DeviceNotifier notifier(m_mountInfo, m_labels);
    QSignalSpy plugged(&notifier, &DeviceNotifier::devicePluggedIn);
    QSignalSpy unplugged(&notifier, &DeviceNotifier::deviceUnplugged);
    notifier.registerForUSBNotifications();
    notifier.findConnectedDevices();
    EXPECT_EQ(plugged.count(), 0);

    // The folder on disk has a real space and the table has \040. The volume is found if the mount
    // point is decoded before the folder is looked up.
    writeTable({mountLine(40, m_base + "/MY\\040CARD", "vfat", "/dev/sdb1")});
    notifier.rescan();
    ASSERT_EQ(plugged.count(), 1);
    Device const device = plugged.at(0).at(0).value<Device>();
    // The id is the source without /dev/. No label link exists here, so the name comes from the
    // last part of the mount folder.
    EXPECT_EQ(device, (Device{QStringLiteral("sdb1"), QStringLiteral("MY CARD"), card}));
    EXPECT_EQ(notifier.devices().value(QStringLiteral("sdb1")), device);

    // Unchanged table: nothing new.
    notifier.rescan();
    EXPECT_EQ(plugged.count(), 1);

    // With its line gone from the table the volume counts as removed, although its folder is still
    // on disk.
    writeTable({});
    notifier.rescan();
    ASSERT_EQ(unplugged.count(), 1);
    EXPECT_EQ(unplugged.at(0).at(0).toString(), QStringLiteral("sdb1"));
    EXPECT_TRUE(notifier.devices().isEmpty());
    // The removed volume has been forgotten, so a further scan has nothing to take away.
    notifier.rescan();
    EXPECT_EQ(unplugged.count(), 1);
}

TEST_F(DeviceNotifierTest, VolumesPresentAtRegistrationAreKnownAtOnce)
{
    QString const disk = folder(QStringLiteral("data/"));
    writeTable({mountLine(41, m_base + "/data/", "ext4", "/dev/nvme0n1p2")});
    DeviceNotifier notifier(m_mountInfo, m_labels);
    QSignalSpy plugged(&notifier, &DeviceNotifier::devicePluggedIn);
    notifier.registerForUSBNotifications();
    notifier.findConnectedDevices();
    // Registration and findConnectedDevices() together give one signal, so a volume found by both
    // is not reported twice.
    ASSERT_EQ(plugged.count(), 1);
    // Without a trailing slash; the name is the folder's without a label.
    EXPECT_EQ(notifier.devices().value(QStringLiteral("nvme0n1p2")),
              (Device{QStringLiteral("nvme0n1p2"), QStringLiteral("data"), QDir::cleanPath(disk)}));
}

TEST_F(DeviceNotifierTest, LabelNamesTheVolume)
{
    QString const mount = folder(QStringLiteral("media/sdc1"));
    // The link's target does not exist, so the match rests on the last part of the target, sdc1,
    // not on opening a device. The mount folder is also called sdc1: the name "LOGGER SD" can have
    // come from the label alone.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../sdc1"), m_labels + QStringLiteral("/LOGGER\\x20SD")));
    writeTable({mountLine(42, QFile::encodeName(mount), "vfat", "/dev/sdc1")});
    DeviceNotifier notifier(m_mountInfo, m_labels);
    notifier.registerForUSBNotifications();
    EXPECT_EQ(notifier.devices().value(QStringLiteral("sdc1")).volumeName, QStringLiteral("LOGGER SD"));
}

TEST_F(DeviceNotifierTest, MountsThatAreNoVolumesAreNeverReported)
{
    QString const shm = folder(QStringLiteral("shm"));
    QString const locked = folder(QStringLiteral("locked"));
    // Without read permission the folder cannot be listed, which makes its mount useless as a
    // volume.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    bool const lockHolds = !QDir(locked).isReadable(); // not when the tests run as root
    QString const image = folder(QStringLiteral("image"));

    DeviceNotifier notifier(m_mountInfo, m_labels);
    QSignalSpy plugged(&notifier, &DeviceNotifier::devicePluggedIn);
    QSignalSpy unplugged(&notifier, &DeviceNotifier::deviceUnplugged);
    notifier.registerForUSBNotifications();

    // One reason each for being passed over: a source that is no device, a loop device, and a
    // mount folder that was not created.
    QList<QByteArray> lines = {
        mountLine(50, QFile::encodeName(shm), "tmpfs", "tmpfs"),
        mountLine(51, QFile::encodeName(image), "squashfs", "/dev/loop7"),
        mountLine(52, m_base + "/missing", "vfat", "/dev/sdd1"),
    };
    // Where permissions do not bind the user, the locked folder would be an ordinary volume and
    // break the count of zero.
    if (lockHolds)
        lines.append(mountLine(53, QFile::encodeName(locked), "vfat", "/dev/sde1"));
    writeTable(lines);
    notifier.rescan();
    // ... and their going away reports nothing either.
    writeTable({});
    notifier.rescan();
    EXPECT_EQ(plugged.count(), 0);
    EXPECT_EQ(unplugged.count(), 0);
    // Access is given back so that QTemporaryDir can go through the folder when it removes the
    // tree.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(DeviceNotifierTest, NothingIsReportedAfterDeregistration)
{
    folder(QStringLiteral("card"));
    DeviceNotifier notifier(m_mountInfo, m_labels);
    QSignalSpy plugged(&notifier, &DeviceNotifier::devicePluggedIn);
    notifier.registerForUSBNotifications();
    notifier.deregisterForUSBNotifications();
    writeTable({mountLine(60, m_base + "/card", "vfat", "/dev/sdf1")});
    // The scan is called directly, so this checks that rescan() itself stays silent after
    // deregistration, not just that the watching has ended.
    notifier.rescan();
    EXPECT_EQ(plugged.count(), 0);
}

TEST_F(DeviceNotifierTest, TheProcessMountTableCanBeWatched)
{
    // The real table: registration reads it and watches it without complaint.
    DeviceNotifier notifier;
    notifier.registerForUSBNotifications();
    EXPECT_TRUE(notifier.isRegistered());
    notifier.deregisterForUSBNotifications();
    EXPECT_FALSE(notifier.isRegistered());
}

TEST(DeviceNotifierSingletonTest, ANewNotifierAfterTheOldOneWasDeleted)
{
    DeviceNotifier* first = DeviceNotifier::getNotifier();
    EXPECT_EQ(DeviceNotifier::getNotifier(), first);
    // Deleting the notifier must also clear the pointer that getNotifier() keeps. Otherwise the
    // next call would return the deleted object and the second delete would free it twice. The
    // addresses are not compared, since the new object may get the old one's memory.
    delete first;
    DeviceNotifier* second = DeviceNotifier::getNotifier();
    ASSERT_NE(second, nullptr);
    delete second;
}

} // namespace
