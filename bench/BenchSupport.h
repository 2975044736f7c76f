#pragma once
// Helpers shared by the benchmark programs.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>

// Peak resident memory of this process so far, in MiB.
inline double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Reads the whole file once, so that the timed runs find it in the page cache.
inline void readOnce(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) {
    }
}
