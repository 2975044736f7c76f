/*
 * Turns readings of the mount table into plug and unplug signals. Registration opens the table
 * file, watches it and reads it once; each later wake of the watcher calls rescan, which builds
 * the set of present volumes with scan and compares it with m_devices. Volumes that went or
 * changed are removed and reported before new ones are added and reported. The table outlives
 * deregistration, so registering again reports only the differences.
 */
#include "devices/DeviceNotifier.h"

#include "devices/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

QString const DeviceNotifier::DEFAULT_MOUNT_INFO_PATH = QStringLiteral("/proc/self/mountinfo");
QString const DeviceNotifier::DEFAULT_LABEL_FOLDER = QStringLiteral("/dev/disk/by-label");

bool DeviceNotifier::ms_initialDevicesFound = false;

namespace {
// Clears itself when the notifier is destroyed, so getNotifier sees null and makes a new one
// instead of returning a dangling pointer.
QPointer<DeviceNotifier> s_notifier;

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

DeviceNotifier::DeviceNotifier(QString mountInfoPath, QString labelFolder)
    : QObject(nullptr)
    , m_mountInfoPath(std::move(mountInfoPath))
    , m_labelFolder(std::move(labelFolder))
{
    qRegisterMetaType<Device>("Device");
}

// Defined here because the unique_ptr members need the complete QFile and QSocketNotifier types,
// which the header only declares.
DeviceNotifier::~DeviceNotifier() = default;

DeviceNotifier* DeviceNotifier::getNotifier()
{
    if (!s_notifier)
        s_notifier = new DeviceNotifier;
    return s_notifier;
}

void DeviceNotifier::setNotifier(DeviceNotifier* notifier)
{
    s_notifier = notifier;
}

void DeviceNotifier::registerForUSBNotifications()
{
    if (m_registered)
        deregisterForUSBNotifications();
    // Must be set before the rescan at the end, which does nothing while unregistered.
    m_registered = true;
    m_watchedFile = std::make_unique<QFile>(m_mountInfoPath);
    if (m_watchedFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_watcher = std::make_unique<QSocketNotifier>(m_watchedFile->handle(), QSocketNotifier::Exception);
        connect(m_watcher.get(), &QSocketNotifier::activated, this, &DeviceNotifier::rescan);
    } else {
        m_watchedFile.reset();
    }
    rescan();
}

void DeviceNotifier::deregisterForUSBNotifications()
{
    if (!m_registered)
        return;
    // The watcher goes first, as it uses the descriptor that the file closes.
    m_watcher.reset();
    m_watchedFile.reset();
    m_registered = false;
}

void DeviceNotifier::findConnectedDevices()
{
    ms_initialDevicesFound = true;
}

void DeviceNotifier::addDevice(Device const& device)
{
    m_devices.insert(device.bsdName, device);
}

bool DeviceNotifier::removeDevice(QString const& bsdName)
{
    return m_devices.remove(bsdName) == 1;
}

QByteArray DeviceNotifier::readMountInfo()
{
    // Reading the watched file through its own handle also acknowledges the kernel's change flag.
    if (m_watchedFile && m_watchedFile->seek(0))
        return m_watchedFile->readAll();
    QFile file(m_mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString DeviceNotifier::labelOf(QString const& bsdName)
{
    QDir const labels(m_labelFolder);
    if (m_labelFolder.isEmpty() || !labels.exists())
        return QString();
    QFileInfoList const entries = labels.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (QFileInfo const& entry : entries) {
        if (!entry.isSymLink())
            continue;
        if (QFileInfo(entry.symLinkTarget()).fileName() == QFileInfo(bsdName).fileName())
            return MountTable::decodeLabel(entry.fileName());
    }
    return QString();
}

QMap<QString, Device> DeviceNotifier::scan(QByteArray const& text)
{
    QMap<QString, Device> volumes;
    QMap<QString, Device> known;
    for (MountEntry const& mount : MountTable::parse(text, MountTable::VOLUMES)) {
        if (!MountTable::isVolumeSource(mount.source))
            continue;
        QString const bsdName = mount.source.mid(5);
        // The first mount that passes every check wins; an unreadable one is not stored, so a
        // later mount of the same device can still be taken.
        if (volumes.contains(bsdName))
            continue;
        QString const path = withoutTrailingSlash(mount.mountPoint);
        if (path.isEmpty())
            continue;
        auto const previous = m_known.constFind(bsdName);
        if (previous != m_known.constEnd() && previous->mountPath == path) {
            // Same device at the same path: the earlier entry is reused, label included, without
            // the folder checks or the label lookup.
            volumes.insert(bsdName, *previous);
            known.insert(bsdName, *previous);
            continue;
        }
        QFileInfo const folder(path);
        if (!folder.isDir() || !folder.isReadable() || !QDir(path).isReadable())
            continue;
        QString name = labelOf(bsdName);
        if (name.isEmpty())
            name = path == QLatin1String("/") ? path : folder.fileName();
        if (name.isEmpty())
            continue;
        Device const device{bsdName, name, path};
        volumes.insert(bsdName, device);
        known.insert(bsdName, device);
    }
    // Holds just this reading's volumes, so a device that goes away is checked afresh when it
    // returns.
    m_known = known;
    return volumes;
}

void DeviceNotifier::rescan()
{
    if (!m_registered)
        return;
    QMap<QString, Device> const volumes = scan(readMountInfo());
    // Gone, or changed: reported gone first.
    QStringList gone;
    // Keys are collected first, since removing entries here would upset the iteration. A device
    // that moved from /media/a to /media/b is listed as gone and comes back as new in the second
    // loop.
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        auto const now = volumes.constFind(it.key());
        if (now == volumes.cend() || *now != it.value())
            gone.append(it.key());
    }
    for (QString const& bsdName : gone) {
        if (removeDevice(bsdName) && !bsdName.isEmpty())
            emit deviceUnplugged(bsdName);
        // A slot may have deregistered the notifier, which ends the reporting at once.
        if (!m_registered)
            return;
    }
    for (Device const& device : volumes) {
        if (m_devices.contains(device.bsdName))
            continue;
        addDevice(device);
        emit devicePluggedIn(device);
        if (!m_registered)
            return;
    }
}
