#pragma once
// This process's memory as the kernel reports it, for the import tests that measure what an
// import holds at its peak.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pellwick::test::memory {

// A figure of /proc/self/status in MiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline double statusMiB(char const* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Resets the kernel's peak resident size of this process to the present one; false when the
// kernel does not allow it.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace pellwick::test::memory
