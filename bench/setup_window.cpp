// The logger setup window over a logger volume.
//
//   ./build-rel/bench/setup_window
//
// ReadsAlone: the baseline: what opening reads, alone: the three setup files (200 tracks) into
// the property map and the 5 Femlox box files into box configurations.
// OpenWindow: the same setup read, then the window built over it, which loads the box list (one
// row and box window per box file) and fills the track tab (the other tabs are built when first
// shown). Goal: within 3 times ReadsAlone.
// OpenWindowThenReadForm: OpenWindow, then what the form would save read from it, which builds
// and loads the tabs not shown yet (as OK does): the cost a first OK adds.
// EmptyTabDialog: the floor any such window pays: a bare dialog with the window's tab widget and
// its five tabs, empty, and its button box; no setup is read.
// FormAlone: the window's controls alone (every tab's rows built, nothing read or loaded): what
// a window that builds its whole form at opening cannot go below.
// FormOpening: the controls built at opening (the Track tab, empty pages for the others).
// RefreshSync/n: the window built over a store of 2n track layouts and a logger holding n of them,
// which checks every layout against the logger's tracks. Goal: 2n within 2.2 times n.

#include "BenchSupport.h"
#include "DramoVolume.h"
#include "WidgetBenchMain.h"

#include "devices/dramo/DramoSetup.h"
#include "devices/dramo/DramoTracks.h"
#include "devices/femlox/FemloxBoxConfiguration.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/MemoryStore.h"
#include "setup/SetupWindow.h"
#include "setup/SetupWindowForm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace DramoSensors;
using DramoVolume::boxPath;

namespace {

constexpr int TRACKS = 200;
constexpr int BOXES = 5;

// A logger volume written once for all runs.
QTemporaryDir& volume()
{
    static QTemporaryDir root;
    static bool const written = [] {
        DramoVolume::writeSetup(QDir(root.filePath(QStringLiteral("Setup"))), TRACKS, BOXES);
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

// The setup read and the window opened over it, then, if asked, what its form would save.
void openWindow(benchmark::State& state, bool readForm)
{
    Device const device = logger();
    QDir const setup(device.mountPath + QStringLiteral("/Setup"));
    for (auto _ : state) {
        QMap<QString, QVariant> const properties
            = DramoSetup::parseSetupIntoProperties(setup, DramoSetup::BIT_SETUP_ALL, {});
        SetupWindow window(ChannelSet(), device, JyxReference<Store>(), properties);
        if (readForm)
            benchmark::DoNotOptimize(window.formSetup());
        else
            benchmark::DoNotOptimize(window.wheelSizeMillimetres());
    }
}

void BM_OpenWindow(benchmark::State& state)
{
    openWindow(state, false);
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenWindowThenReadForm(benchmark::State& state)
{
    openWindow(state, true);
}
BENCHMARK(BM_OpenWindowThenReadForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyTabDialog(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* tabs = new QTabWidget(&dialog);
        for (char const* name : {"Track", "Kart", "Engine", "Dramo", "Driver"})
            tabs->addTab(new QWidget, QString::fromLatin1(name));
        layout->addWidget(tabs);
        layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog));
        benchmark::DoNotOptimize(tabs->count());
    }
}
BENCHMARK(BM_EmptyTabDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormAlone(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog dialog;
        Ui_SetupWindow form;
        form.setupUi(&dialog);
        form.buildAllTabs();
        benchmark::DoNotOptimize(form.tabWidget->count());
    }
}
BENCHMARK(BM_FormAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormOpening(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog dialog;
        Ui_SetupWindow form;
        form.setupUi(&dialog);
        benchmark::DoNotOptimize(form.tabWidget->count());
    }
}
BENCHMARK(BM_FormOpening)->Unit(benchmark::kMillisecond)->UseRealTime();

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
