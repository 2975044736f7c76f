// A rescan of the mount table after the kernel flagged a change: read, parse and compare a
// 200-line table whose volumes are all known already (the common case: some other mount changed).
//
//   ./build/bench/volumes

#include "devices/DeviceNotifier.h"
#include "devices/MountTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_RescanMountTable(benchmark::State& state)
{
    QTemporaryDir root;
    QString const table = root.path() + QStringLiteral("/mountinfo");
    QFile file(table);
    file.open(QIODevice::WriteOnly);
    QByteArray const base = QFile::encodeName(root.path());
    for (int i = 0; i < 200; ++i) {
        QByteArray line = QByteArray::number(i + 20) + " 1 0:" + QByteArray::number(i) + " / ";
        if (i % 20 == 0) {
            // Ten volumes on folders that exist.
            QByteArray const name = "card\\040" + QByteArray::number(i);
            QDir(root.path()).mkpath(QStringLiteral("card %1").arg(i));
            line += base + "/" + name + " rw,nosuid,nodev,relatime shared:" + QByteArray::number(i)
                  + " - vfat /dev/sd" + char('a' + i / 20) + "1 rw,fmask=0022\n";
        } else {
            line += "/run/user/1000/doc/mount" + QByteArray::number(i)
                  + " rw,nosuid,nodev,relatime shared:" + QByteArray::number(i) + " - tmpfs tmpfs rw,size=1024k\n";
        }
        file.write(line);
    }
    file.close();

    DeviceNotifier notifier(table, root.path() + QStringLiteral("/by-label"));
    notifier.registerForUSBNotifications();
    if (notifier.devices().size() != 10)
        state.SkipWithError("the table's volumes were not found");
    for (auto _ : state)
        notifier.rescan();
    notifier.deregisterForUSBNotifications();
}
BENCHMARK(BM_RescanMountTable)->Unit(benchmark::kMicrosecond);

// The parsing part alone, over the same kind of table.
void BM_ParseMountTable(benchmark::State& state)
{
    QByteArray text;
    for (int i = 0; i < 200; ++i) {
        text += QByteArray::number(i + 20) + " 1 0:" + QByteArray::number(i) + " / ";
        if (i % 20 == 0)
            text += "/media/card\\040" + QByteArray::number(i) + " rw,relatime shared:1 - vfat /dev/sd" + char('a' + i / 20)
                  + "1 rw\n";
        else
            text += "/run/user/1000/doc/mount" + QByteArray::number(i) + " rw,relatime shared:1 - tmpfs tmpfs rw\n";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MountTable::parse(text, MountTable::VOLUMES));
}
BENCHMARK(BM_ParseMountTable)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
