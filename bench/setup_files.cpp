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

namespace {

constexpr int TRACKS = 200;
constexpr int BOXES = 5;

// A track with wheel splits and GPS split points in use.
DramoSetup::TrackInfo track(int i)
{
    DramoSetup::TrackInfo record;
    QByteArray const name = QStringLiteral("Kartbahn %1 Nord").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
    std::copy(name.begin(), name.end(), record.name.begin());
    record.magnetCount = 2;
    record.splitReceiver = DramoSetup::RECEIVER_GPS;
    record.startFinishReceiver = DramoSetup::RECEIVER_GPS;
    record.splitNumber = 3;
    for (int s = 0; s < DramoSetup::SPLIT_SLOTS; ++s) {
        record.wheelSplits[std::size_t(s)] = quint32(300000 + 250000 * s);
        record.gpsSplits[std::size_t(s)] = {qint64(512345678) + 1000 * i + s, qint64(-12345678) - 1000 * i - s};
    }
    record.irOrLoopDelay = 1;
    return record;
}

// A box with a receiver, two temperatures, an IR box, a lambda module, RPM and IMU.
FemloxBoxConfiguration box(unsigned short serialNumber)
{
    FemloxBoxConfiguration configuration(serialNumber);
    PortConfiguration receiver = configuration.getConfiguration(PORT_RECV_SPEED);
    receiver.setConfiguration(SPLITTER_WHOLE_PORT, getRecvConfiguration(SPLITTER_WHOLE_PORT));
    configuration.setConfiguration(PORT_RECV_SPEED, receiver);
    for (FemloxPort port : {PORT_TEMP_A, PORT_TEMP_B}) {
        SensorConfiguration const temperature = SensorConfiguration::make(
            quint16(port == PORT_TEMP_A ? 6 : 7), port, SPLITTER_WHOLE_PORT, INPUT_TEMPERATURE, TYPE_TEMPERATURE);
        PortConfiguration configured = configuration.getConfiguration(port);
        configured.setConfiguration(SPLITTER_WHOLE_PORT, getSingleSensorModule(temperature));
        configuration.setConfiguration(port, configured);
    }
    ModuleConfiguration ir = getIRBoxConfiguration(PORT_FLEX_A, SPLITTER_WHOLE_PORT);
    for (int i = 0; i < ir.sensors.size(); ++i)
        ir.sensors[i].channelId = quint16(50 + i);
    PortConfiguration flexA = configuration.getConfiguration(PORT_FLEX_A);
    flexA.setConfiguration(SPLITTER_WHOLE_PORT, ir);
    configuration.setConfiguration(PORT_FLEX_A, flexA);
    PortConfiguration flexB = configuration.getConfiguration(PORT_FLEX_B);
    flexB.setConfiguration(SPLITTER_WHOLE_PORT, getLambdaConfiguration(PORT_FLEX_B, SPLITTER_WHOLE_PORT));
    configuration.setConfiguration(PORT_FLEX_B, flexB);
    configuration.setRPMConnected(true);
    configuration.setIMUConnected(true);
    return configuration;
}

QString boxPath(QDir const& setup, int i)
{
    return setup.filePath(QStringLiteral("Femlox_%1.bin").arg(i + 1, 5, 10, QLatin1Char('0')));
}

// A setup folder written once for all runs.
QDir const& setupFolder()
{
    static QTemporaryDir volume;
    static QDir const setup = [] {
        QDir const dir(volume.filePath(QStringLiteral("Setup")));
        QVector<DramoSetup::TrackInfo> tracks;
        for (int i = 0; i < TRACKS; ++i)
            tracks.append(track(i));
        QMap<QString, QVariant> properties = DramoSetup::getDefaultSetup();
        properties = DramoSetup::buildDramoSetupFromSetupStruct(tracks, properties, 1);
        properties.insert(QStringLiteral("GlobalSetupVersion"), 15);
        DramoSetup::saveSetup(dir, properties, DramoSetup::BIT_SETUP_ALL);
        for (int i = 0; i < BOXES; ++i) {
            QFile file(boxPath(dir, i));
            file.open(QIODevice::WriteOnly);
            JyxDataStream stream(&file);
            box(quint16(i + 1)).writeConfiguration(stream);
        }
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
