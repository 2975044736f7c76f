#include "model/platform/AvailableMemory.h"

#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

namespace {

QMutex s_overrideMutex;
bool s_overridden = false;
qint64 s_overrideBytes = -1;

// The first number on the line of /proc/meminfo that starts with `key`, in bytes; -1 if none.
qint64 meminfoBytes(QByteArray const& contents, QByteArray const& key)
{
    for (QByteArray const& line : contents.split('\n')) {
        if (!line.startsWith(key))
            continue;
        QList<QByteArray> const fields = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        qint64 const kibibytes = fields.value(0).toLongLong(&ok);
        if (!ok || kibibytes < 0 || kibibytes > std::numeric_limits<qint64>::max() / 1024)
            return -1;
        return kibibytes * 1024;
    }
    return -1;
}

// A small file of the kernel's, read whole (those under /proc and /sys report no size).
QByteArray readKernelFile(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(64 * 1024);
}

qint64 numberIn(QByteArray const& text)
{
    bool ok = false;
    qint64 const value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

// The value of `key` in a "key value" file of the kernel (memory.stat); -1 when it is not there.
qint64 statValue(QByteArray const& contents, QByteArray const& key)
{
    for (QByteArray const& line : contents.split('\n')) {
        int const blank = line.indexOf(' ');
        if (blank == key.size() && line.startsWith(key))
            return numberIn(line.mid(blank + 1));
    }
    return -1;
}

// A limit the kernel writes when none is set: "max" (version 2; no number) or a number near 2^63
// (version 1).
bool isLimit(qint64 value)
{
    return value >= 0 && value < (qint64(1) << 60);
}

// How one version of the control groups names its files.
struct ControlGroupFiles
{
    QString limit; // the group's limit
    QString usage; // what the group uses, page cache included
    QByteArray reclaimable; // the key in memory.stat of the file pages the kernel takes back first
    QByteArray inheritedLimit; // the key in memory.stat of the least limit above it; empty: none
};

ControlGroupFiles const VERSION_2_FILES{
    QStringLiteral("memory.max"), QStringLiteral("memory.current"), "inactive_file", QByteArray()};
ControlGroupFiles const VERSION_1_FILES{QStringLiteral("memory.limit_in_bytes"),
    QStringLiteral("memory.usage_in_bytes"), "total_inactive_file", "hierarchical_memory_limit"};

// What one group still allows: its limit (or the least one above it that its files name) less
// what it uses, the inactive file pages not counted (the page cache of files just read or
// copied, which the kernel drops before it reclaims anything else); -1 where no limit is set.
qint64 roomInGroup(QDir const& group, ControlGroupFiles const& files)
{
    QByteArray const stat = readKernelFile(group.filePath(QStringLiteral("memory.stat")));
    qint64 limit = numberIn(readKernelFile(group.filePath(files.limit)));
    if (!files.inheritedLimit.isEmpty()) {
        qint64 const inherited = statValue(stat, files.inheritedLimit);
        if (isLimit(inherited) && (!isLimit(limit) || inherited < limit))
            limit = inherited;
    }
    if (!isLimit(limit))
        return -1;
    qint64 const usage = std::max<qint64>(0, numberIn(readKernelFile(group.filePath(files.usage))));
    qint64 const reclaimable = std::max<qint64>(0, statValue(stat, files.reclaimable));
    return std::max<qint64>(0, limit - std::max<qint64>(0, usage - reclaimable));
}

// The least room of the process's group and every group above it up to the mount's root (a
// limit may be set on a parent: a slice, a container runtime); -1 where none sets a limit.
// Inside a container the mount's root is the container's own group, whatever path the
// membership names; a path not found under the mount is taken as that.
qint64 roomInHierarchy(QString const& mount, QString const& path, ControlGroupFiles const& files)
{
    QString const root = QDir::cleanPath(mount);
    QString const relative = QDir::cleanPath(QStringLiteral("./") + path);
    QString folder = root;
    if (relative != QLatin1String(".") && !relative.startsWith(QLatin1String(".."))
        && QFileInfo(root + QLatin1Char('/') + relative).isDir())
        folder = root + QLatin1Char('/') + relative;
    qint64 least = -1;
    for (;;) {
        qint64 const room = roomInGroup(QDir(folder), files);
        if (room >= 0 && (least < 0 || room < least))
            least = room;
        if (folder.size() <= root.size())
            return least;
        folder = QFileInfo(folder).path();
    }
}

// What this process's control groups still allow, version 2 ("0::<path>" under the mount) and
// version 1 ("<n>:memory:<path>" under the memory controller's mount "memory"), the least of
// them; -1 where no limit is set or no group is found.
qint64 controlGroupRoom(SystemMemoryFolders const& folders)
{
    QByteArray const membership = readKernelFile(folders.proc + QStringLiteral("/self/cgroup"));
    qint64 least = -1;
    for (QByteArray const& line : membership.split('\n')) {
        QList<QByteArray> const fields = line.split(':');
        if (fields.size() < 3)
            continue;
        QString const path = QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2)).trimmed();
        qint64 room = -1;
        if (fields[0] == "0" && fields[1].isEmpty())
            room = roomInHierarchy(folders.controlGroups, path, VERSION_2_FILES);
        else if (fields[1].split(',').contains("memory"))
            room = roomInHierarchy(folders.controlGroups + QStringLiteral("/memory"), path, VERSION_1_FILES);
        if (room >= 0 && (least < 0 || room < least))
            least = room;
    }
    return least;
}

} // namespace

qint64 availableMemoryBytes()
{
    {
        QMutexLocker const lock(&s_overrideMutex);
        if (s_overridden)
            return s_overrideBytes;
    }
    return systemAvailableMemoryBytes(SystemMemoryFolders());
}

qint64 systemAvailableMemoryBytes(SystemMemoryFolders const& folders)
{
    qint64 available = meminfoBytes(readKernelFile(folders.proc + QStringLiteral("/meminfo")), "MemAvailable:");
    qint64 const groupRoom = controlGroupRoom(folders);
    if (groupRoom >= 0)
        available = available < 0 ? groupRoom : std::min(available, groupRoom);
    return available;
}

bool memoryAvailableFor(qint64 bytes)
{
    if (bytes <= 0)
        return true;
    qint64 const available = availableMemoryBytes();
    return available < 0 || bytes <= available;
}

QString notEnoughMemoryMessage()
{
    return QCoreApplication::translate("QObject", "There is not enough memory to read that file.");
}

void requireMemoryFor(qint64 bytes)
{
    if (!memoryAvailableFor(bytes))
        throw DataException(notEnoughMemoryMessage(), 0);
}

AvailableMemoryOverride::AvailableMemoryOverride(qint64 bytes)
{
    QMutexLocker const lock(&s_overrideMutex);
    m_hadOverride = s_overridden;
    m_previous = s_overrideBytes;
    s_overridden = true;
    s_overrideBytes = bytes;
}

AvailableMemoryOverride::~AvailableMemoryOverride()
{
    QMutexLocker const lock(&s_overrideMutex);
    s_overridden = m_hadOverride;
    s_overrideBytes = m_previous;
}
