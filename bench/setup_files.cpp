// The "Setup" folder of a Dramo logger's volume, as the setup window reads it when it opens and
// writes it on OK: the local setup, the current track, a list of 200 tracks and 5 Femlox box files.
//
//   ./build-rel/bench/setup_files
//
// ReadAndSave: the three setup files into the property map and the five box files into box
// configurations, then all eight written back (the setup files at the versions found, each
// replaced whole; the box files as the box list writes them).
// PlainCopy: the baseline: the same eight files read whole with QFile and written back unchanged.
// Goal: ReadAndSave within 3 times PlainCopy.

#include "DramoVolume.h"

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/foundation/JyxDataStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace DramoSensors;
using DramoVolume::boxPath;

namespace {

constexpr int TRACKS = 200;
constexpr int BOXES = 5;

// A setup folder written once for all runs.
QDir const& setupFolder()
{
    static QTemporaryDir volume;
    static QDir const setup = [] {
        QDir const dir(volume.filePath(QStringLiteral("Setup")));
        DramoVolume::writeSetup(dir, TRACKS, BOXES, {{QStringLiteral("GlobalSetupVersion"), 15}});
        return dir;
    }();
    return setup;
}

QStringList allFiles(QDir const& setup)
{
    QStringList files;
    for (QString const& name : setup.entryList(QDir::Files, QDir::Name))
        files.append(setup.filePath(name));
    return files;
}

void BM_PlainCopy(benchmark::State& state)
{
    QStringList const files = allFiles(setupFolder());
    qint64 bytes = 0;
    for (auto _ : state) {
        QList<QByteArray> contents;
        for (QString const& path : files) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            contents.append(file.readAll());
        }
        for (int i = 0; i < files.size(); ++i) {
            QFile file(files[i]);
            file.open(QIODevice::WriteOnly);
            file.write(contents[i]);
            bytes += contents[i].size();
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadAndSave(benchmark::State& state)
{
    QDir const& setup = setupFolder();
    int tracks = 0;
    for (auto _ : state) {
        QMap<QString, QVariant> const properties
            = DramoSetup::parseSetupIntoProperties(setup, DramoSetup::BIT_SETUP_ALL, {});
        QList<FemloxBoxConfiguration> boxes;
        for (int i = 0; i < BOXES; ++i) {
            QFile file(boxPath(setup, i));
            file.open(QIODevice::ReadOnly);
            JyxDataStream stream(&file);
            FemloxBoxConfiguration configuration;
            if (!configuration.readConfiguration(stream, quint16(i + 1)))
                state.SkipWithError("a box file was refused");
            boxes.append(configuration);
        }
        DramoSetup::saveSetup(setup, properties, DramoSetup::BIT_SETUP_ALL);
        for (int i = 0; i < BOXES; ++i) {
            QFile file(boxPath(setup, i));
            file.open(QIODevice::WriteOnly);
            JyxDataStream stream(&file);
            boxes[i].writeConfiguration(stream);
        }
        tracks = properties.value(QStringLiteral("TrackDefinitions")).toList().size();
    }
    if (tracks != TRACKS)
        state.SkipWithError("the track list was not read whole");
}
BENCHMARK(BM_ReadAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
