// The logger setup window over a logger volume.
//
//   ./build-rel/bench/setup_window
//
// ReadsAlone: the baseline: what opening reads, alone: the three setup files (200 tracks) into
// the property map and the 5 Femlox box files into box configurations.
// OpenWindow: the same setup read, then the window built over it, which loads the box list (one
// row and box window per box file) and fills the track tab. Goal: within 3 times ReadsAlone.
// RefreshSync/n: the window built over a store of 2n track layouts and a logger holding n of them,
// which checks every layout against the logger's tracks. Goal: 2n within 2.2 times n.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/MemoryStore.h"
#include "setup/SetupWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace DramoSensors;

namespace {

constexpr int TRACKS = 200;
constexpr int BOXES = 5;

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

// A box with a receiver, a temperature, an IR box, RPM and IMU.
FemloxBoxConfiguration box(unsigned short serialNumber)
{
    FemloxBoxConfiguration configuration(serialNumber);
    PortConfiguration receiver = configuration.getConfiguration(PORT_RECV_SPEED);
    receiver.setConfiguration(SPLITTER_WHOLE_PORT, getRecvConfiguration(SPLITTER_WHOLE_PORT));
    configuration.setConfiguration(PORT_RECV_SPEED, receiver);
    PortConfiguration temperature = configuration.getConfiguration(PORT_TEMP_A);
    temperature.setConfiguration(SPLITTER_WHOLE_PORT,
        getSingleSensorModule(
            SensorConfiguration::make(6, PORT_TEMP_A, SPLITTER_WHOLE_PORT, INPUT_TEMPERATURE, TYPE_TEMPERATURE)));
    configuration.setConfiguration(PORT_TEMP_A, temperature);
    ModuleConfiguration ir = getIRBoxConfiguration(PORT_FLEX_A, SPLITTER_WHOLE_PORT);
    for (int i = 0; i < ir.sensors.size(); ++i)
        ir.sensors[i].channelId = quint16(53 + i);
    PortConfiguration flexA = configuration.getConfiguration(PORT_FLEX_A);
    flexA.setConfiguration(SPLITTER_WHOLE_PORT, ir);
    configuration.setConfiguration(PORT_FLEX_A, flexA);
    configuration.setRPMConnected(true);
    configuration.setIMUConnected(true);
    return configuration;
}

QString boxPath(QDir const& setup, int i)
{
    return setup.filePath(QStringLiteral("Femlox_%1.bin").arg(i + 1, 5, 10, QLatin1Char('0')));
}

// A logger volume written once for all runs.
QTemporaryDir& volume()
{
    static QTemporaryDir root;
    static bool const written = [] {
        QDir const dir(root.filePath(QStringLiteral("Setup")));
        QVector<DramoSetup::TrackInfo> tracks;
        for (int i = 0; i < TRACKS; ++i)
            tracks.append(track(i));
        QMap<QString, QVariant> properties = DramoSetup::getDefaultSetup();
        properties = DramoSetup::buildDramoSetupFromSetupStruct(tracks, properties, 1);
        DramoSetup::saveSetup(dir, properties, DramoSetup::BIT_SETUP_ALL);
        for (int i = 0; i < BOXES; ++i) {
            QFile file(boxPath(dir, i));
            file.open(QIODevice::WriteOnly);
            JyxDataStream stream(&file);
            stream.setVersion(17);
            box(quint16(i + 1)).writeConfiguration(stream);
        }
        return true;
    }();
    Q_UNUSED(written);
    return root;
}

Device logger()
{
    Device device;
    device.bsdName = QStringLiteral("sdb1");
    device.volumeName = QStringLiteral("DRAMO");
    device.mountPath = volume().path();
    return device;
}

void BM_ReadsAlone(benchmark::State& state)
{
    QDir const setup(logger().mountPath + QStringLiteral("/Setup"));
    for (auto _ : state) {
        QMap<QString, QVariant> const properties
            = DramoSetup::parseSetupIntoProperties(setup, DramoSetup::BIT_SETUP_ALL, {});
        QList<FemloxBoxConfiguration> boxes;
        for (int i = 0; i < BOXES; ++i) {
            QFile file(boxPath(setup, i));
            file.open(QIODevice::ReadOnly);
            JyxDataStream stream(&file);
            stream.setVersion(17);
            FemloxBoxConfiguration configuration;
            if (!configuration.readConfiguration(stream, quint16(i + 1)))
                state.SkipWithError("a box file was refused");
            boxes.append(configuration);
        }
        benchmark::DoNotOptimize(boxes);
        if (properties.value(QStringLiteral("TrackDefinitions")).toList().size() != TRACKS)
            state.SkipWithError("the track list was not read whole");
    }
}
BENCHMARK(BM_ReadsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenWindow(benchmark::State& state)
{
    Device const device = logger();
    QDir const setup(device.mountPath + QStringLiteral("/Setup"));
    for (auto _ : state) {
        QMap<QString, QVariant> const properties
            = DramoSetup::parseSetupIntoProperties(setup, DramoSetup::BIT_SETUP_ALL, {});
        SetupWindow window(ChannelSet(), device, JyxReference<Store>(), properties);
        benchmark::DoNotOptimize(window.formSetup());
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshSync(benchmark::State& state)
{
    int const onLogger = int(state.range(0));
    JyxReference<Store> store(new MemoryStore);
    for (int i = 0; i < 2 * onLogger; ++i)
        store->newTrack()->newTrackLayout()->setName(QStringLiteral("Bahn %1").arg(i, 5, 10, QLatin1Char('0')));
    QVector<DramoSetup::TrackInfo> tracks
        = DramoSetup::getTrackInfosFromTrackLayouts(store->getUserTrackLayouts()).mid(0, onLogger);
    QMap<QString, QVariant> const properties
        = DramoSetup::buildDramoSetupFromSetupStruct(tracks, DramoSetup::getDefaultSetup(), 1);
    Device const device = logger();
    for (auto _ : state) {
        SetupWindow window(ChannelSet(), device, store, properties);
        benchmark::DoNotOptimize(window.formSetup());
    }
    state.counters["layouts"] = 2 * onLogger;
}
BENCHMARK(BM_RefreshSync)->Arg(50)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("setup_window"));
}
