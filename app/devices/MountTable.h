#pragma once
// MountTable: reads the kernel's table of mounts in the form of /proc/<pid>/mountinfo, one mount
// per line:
//   36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue
// (mount id, parent id, device, root, mount point, options, optional fields up to "-", file
// system type, source, super options). Paths escape space, tab, line feed and backslash as
// three-digit octal ("\040").
//
// Lines that do not have this shape are skipped; nothing here throws.

#include <QByteArray>
#include <QList>
#include <QString>

struct MountEntry
{
    QString source;
    QString mountPoint;
    QString fileSystemType;
};

namespace MountTable {

enum Filter {
    ALL,
    VOLUMES, // only mounts whose source passes isVolumeSource (checked before anything is decoded)
};

// The mounts of a mountinfo text, in file order.
QList<MountEntry> parse(QByteArray const& text, Filter filter = ALL);

// Undoes the octal escapes ("\040" -> space) of a mountinfo field; other bytes stay as they are.
QString decodeField(QByteArray const& field);

// Undoes the "\xHH" escapes of udev's /dev/disk/by-label names ("MY\x20CARD" -> "MY CARD").
QString decodeLabel(QString const& name);

// True for a mount of a block device that is a volume: a source "/dev/<name>" other than a loop
// device.
bool isVolumeSource(QString const& source);

} // namespace MountTable
