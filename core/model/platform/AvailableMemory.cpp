#include "model/platform/AvailableMemory.h"

#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QFile>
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

// What a control group still allows: its limit less its use; -1 where no limit is set (the
// kernel writes "max", or a number near 2^63) or the files are not there.
qint64 roomIn(QString const& folder, QString const& limitFile, QString const& usageFile)
{
    qint64 const limit = numberIn(readKernelFile(folder + limitFile));
    if (limit < 0 || limit >= (qint64(1) << 60))
        return -1;
    qint64 const used = numberIn(readKernelFile(folder + usageFile));
    return std::max<qint64>(0, limit - std::max<qint64>(0, used));
}

// What this process's control group still allows, version 2 ("0::<path>", files memory.max and
// memory.current) or version 1 ("<n>:memory:<path>", under the memory controller's mount); -1
// where no limit is set or the group is not found. Inside a container the group's own folder is
// the mount's root, whatever path /proc/self/cgroup names.
qint64 controlGroupRoom()
{
    QByteArray const membership = readKernelFile(QStringLiteral("/proc/self/cgroup"));
    for (QByteArray const& line : membership.split('\n')) {
        QList<QByteArray> const fields = line.split(':');
        if (fields.size() < 3)
            continue;
        QString const group = QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2)).trimmed();
        QString mount;
        QString limitFile;
        QString usageFile;
        if (fields[0] == "0" && fields[1].isEmpty()) {
            mount = QStringLiteral("/sys/fs/cgroup");
            limitFile = QStringLiteral("/memory.max");
            usageFile = QStringLiteral("/memory.current");
        } else if (fields[1].split(',').contains("memory")) {
            mount = QStringLiteral("/sys/fs/cgroup/memory");
            limitFile = QStringLiteral("/memory.limit_in_bytes");
            usageFile = QStringLiteral("/memory.usage_in_bytes");
        } else {
            continue;
        }
        QString folder = mount + (group == QLatin1String("/") ? QString() : group);
        if (!QFile::exists(folder + limitFile))
            folder = mount;
        qint64 const room = roomIn(folder, limitFile, usageFile);
        if (room >= 0)
            return room;
    }
    return -1;
}

qint64 systemAvailableBytes()
{
    qint64 available = meminfoBytes(readKernelFile(QStringLiteral("/proc/meminfo")), "MemAvailable:");
    qint64 const groupRoom = controlGroupRoom();
    if (groupRoom >= 0)
        available = available < 0 ? groupRoom : std::min(available, groupRoom);
    return available;
}

} // namespace

qint64 availableMemoryBytes()
{
    {
        QMutexLocker const lock(&s_overrideMutex);
        if (s_overridden)
            return s_overrideBytes;
    }
    return systemAvailableBytes();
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
