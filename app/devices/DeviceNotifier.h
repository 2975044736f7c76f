#pragma once
// DeviceNotifier: tells the rest of the program when a mountable volume (a logger's mass-storage
// volume, a memory card, any disk) comes or goes, and keeps the table of the volumes it reported.
//
// Linux layer: the kernel's mount table (/proc/self/mountinfo) is read at registration, and again
// whenever the kernel flags a change of it (the file signals an exceptional condition, watched
// with a QSocketNotifier); each reading is compared with the table. A mount of a block device
// under /dev (not a loop device) at a readable folder is a volume: its BSD name is the source
// without "/dev/", its name the file-system label (from the by-label folder of udev), else the
// last part of the mount path. The first reading happens inside registration, so the table is
// complete when registration returns and findConnectedDevices never waits.
//
// A volume is reported once, under the first mount of its device; a volume whose mount path or
// name changes is reported gone and then present again.
//
// One process-wide notifier (getNotifier), created on first use with no parent; the application
// object deregisters it and deletes it at quit, after which getNotifier creates a new one. Tests
// may construct their own with other paths, and make one of them the process-wide one. GUI thread
// only.

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class QAbstractItemModel;
class QFile;
class QSocketNotifier;
class TrackLayout;
template <class T> class JyxReference;
namespace DramoSetup {
struct TrackInfo;
}

struct Device
{
    QString bsdName;
    QString volumeName;
    QString mountPath;

    bool operator==(Device const& other) const
    {
        return bsdName == other.bsdName && volumeName == other.volumeName && mountPath == other.mountPath;
    }
    bool operator!=(Device const& other) const { return !(*this == other); }

    // Whether every one of the given tracks is already in the volume's "Setup/Tracks.bin" (true
    // for none; false when the file cannot be read). DeviceTracks.cpp.
    bool areTracksSyncedWith(QVector<DramoSetup::TrackInfo> const& tracks) const;
    // The layouts as logger tracks; long names are dropped, no owner or official filter.
    bool areTracksSyncedWith(QList<JyxReference<TrackLayout>> const& layouts) const;
    // One track per row of a track-layout list model (column 0), as edited in it.
    bool areTracksSyncedWith(QAbstractItemModel* model) const;
};
Q_DECLARE_METATYPE(Device)

class DeviceNotifier : public QObject
{
    Q_OBJECT

public:
    static QString const DEFAULT_MOUNT_INFO_PATH; // "/proc/self/mountinfo"
    static QString const DEFAULT_LABEL_FOLDER;    // "/dev/disk/by-label"

    explicit DeviceNotifier(
        QString mountInfoPath = DEFAULT_MOUNT_INFO_PATH, QString labelFolder = DEFAULT_LABEL_FOLDER);
    ~DeviceNotifier() override;

    static DeviceNotifier* getNotifier();
    // Makes `notifier` the process-wide one, not owned, until it is destroyed (tests give the
    // program's windows a notifier on a mount table of their own).
    static void setNotifier(DeviceNotifier* notifier);

    // Reads the mount table (reporting the volumes present) and starts watching it.
    void registerForUSBNotifications();
    // Returns at once: the table is complete after registration.
    void findConnectedDevices();

    void addDevice(Device const& device);
    bool removeDevice(QString const& bsdName);
    QMap<QString, Device> devices() const { return m_devices; }

    bool isRegistered() const { return m_registered; }
    QDateTime registrationTime() const { return m_registrationTime; }
    void setRegistrationTime(QDateTime const& time) { m_registrationTime = time; }

    // Reads the mount table again and reports the differences; nothing while not registered.
    void rescan();

public slots:
    void deregisterForUSBNotifications();

signals:
    void devicePluggedIn(Device device);
    void deviceUnplugged(QString deviceName);

private:
    QByteArray readMountInfo();
    QMap<QString, Device> scan(QByteArray const& text);
    QString labelOf(QString const& bsdName);

    QMap<QString, Device> m_devices;
    QString m_mountInfoPath;
    QString m_labelFolder;
    bool m_registered = false;
    QDateTime m_registrationTime;
    std::unique_ptr<QFile> m_watchedFile;
    std::unique_ptr<QSocketNotifier> m_watcher;
    // Mount paths already found readable, by device, so a rescan does not touch the disks again.
    QMap<QString, Device> m_known;

    static bool ms_initialDevicesFound;
};
