// The lap trace widget of the set splits dialog on long GPS runs:
//
//   ./build-rel/bench/lap_trace
//
// CursorMove/<points>/<minutes>: the speed plot's cursor moved to one of 32 places along the
// middle trace of an oval run recorded at 20 Hz (60 minutes: about 72,000 fixes; 120 minutes: twice that),
// with 1 or 8 split points placed. Each move averages the cursor's place over every pass of the
// run and checks it against every point. Goals: 8 points at most 2 x 1 point on the 60-minute
// run; the 120-minute run at most 2.2 x the 60-minute one with the same points.
// GpsQualities/<runs>: the baseline, getGPSQuality() of each of 50 runs of a layout (5 laps of
// the oval each, GPS quality below the kart minimum, so that every run is looked at).
// SetTrackLayout/<runs>: LapTraceWidget::setTrackLayout over the same layout: the same 50 quality
// figures, the best run chosen and shown. Goal: at most 1.2 x GpsQualities.
//
// Runs offscreen, on settings in a temporary folder, in kart mode, without the satellite image.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"
#include "support_OvalRun.h"

#include "windows/tracks/LapTraceWidget.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"
#include "store/engine/SqliteStore.h"

#include "model/entities/Track.h"
#include "model/values/Units.h"

#include <benchmark/benchmark.h>

#include <QMap>

using pellwick::test::OvalRun;

namespace {

int const PLACES = 32;
// A smoke run lays out 2 runs, and drives a thirtieth of each cursor run.
int const LAYOUT_RUNS = bySize(50, 2);

JyxReference<Store> const& store()
{
    static JyxReference<Store> opened;
    if (!opened) {
        installLoggerChannelTables();
        JyxSettings::setMode(Jyx::MODE_KART);
        JyxUserSettings::setGpsImageVisibility(false);
        opened = SqliteStore::getStore(true);
    }
    return opened;
}

OvalRun ovalOf(int minutes)
{
    OvalRun oval;
    oval.laps = int(bySize(minutes, minutes / 30) * 60 / oval.lapTime());
    return oval;
}

// A layout with `points` split points spread over the oval's lap, the first on its line.
JyxReference<TrackLayout> layoutWith(OvalRun const& oval, int points)
{
    LocationList locations;
    for (int i = 0; i < points; ++i)
        locations.append(oval.pointAt(i * oval.length() / points));
    JyxReference<TrackLayout> const layout = store()->newTrack()->newTrackLayout();
    layout->setType(TrackLayout::KART);
    layout->setSplitPoints(locations);
    return layout;
}

// The widget showing a run of `minutes` with `points` split points, one per combination.
LapTraceWidget& widgetFor(int points, int minutes)
{
    static QMap<QPair<int, int>, LapTraceWidget*> made;
    LapTraceWidget*& widget = made[qMakePair(points, minutes)];
    if (!widget) {
        OvalRun const oval = ovalOf(minutes);
        JyxReference<TrackLayout> const layout = layoutWith(oval, points);
        oval.makeRun(store(), layout);
        widget = new LapTraceWidget;
        widget->resize(900, 700);
        widget->setStore(store());
        if (!widget->setTrackLayout(layout, nullptr))
            qFatal("the oval run has no trace");
    }
    return *widget;
}

void CursorMove(benchmark::State& state)
{
    LapTraceWidget& widget = widgetFor(int(state.range(0)), int(state.range(1)));
    JyxReference<DataView> const view = widget.getSpeedView();
    Unit const* const unit = view->getDisplayXUnit();
    double const length = view->getMaxX() - view->getMinX();
    QVector<double> places;
    // Between the points, where a new one could go.
    for (int i = 0; i < PLACES; ++i) {
        double const metres = (i + 0.5) * length / PLACES;
        places.append(unit ? Unit::getSpecificUnit(Unit::METERS)->convertTo(unit, metres) : metres);
    }
    int next = 0;
    for (auto _ : state) {
        widget.handleCursorAt(places.at(next));
        next = (next + 1) % PLACES;
    }
    if (std::isnan(widget.getCursorPosition().distance))
        state.SkipWithError("the cursor found no place");
}
BENCHMARK(CursorMove)->Args({1, 60})->Args({8, 60})->Args({1, 120})->Args({8, 120})->Unit(benchmark::kMicrosecond);

// The layout of 50 five-lap runs whose GPS is below the kart minimum.
JyxReference<TrackLayout> const& poorLayout()
{
    static JyxReference<TrackLayout> layout;
    if (!layout) {
        OvalRun oval;
        oval.laps = 5;
        oval.pdop = 4.0;
        layout = layoutWith(oval, 3);
        for (int i = 0; i < LAYOUT_RUNS; ++i)
            oval.makeRun(store(), layout);
        if (store()->getRuns(layout).first()->getGPSQuality() >= Run::getMinimumViableGPSQuality(Jyx::MODE_KART))
            qFatal("the runs' GPS is good enough");
    }
    return layout;
}

void GpsQualities(benchmark::State& state)
{
    RunList const runs = store()->getRuns(poorLayout());
    for (auto _ : state) {
        double sum = 0;
        for (RunRef const& run : runs)
            sum += run->getGPSQuality();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(GpsQualities)->Arg(LAYOUT_RUNS)->Unit(benchmark::kMillisecond);

void SetTrackLayout(benchmark::State& state)
{
    JyxReference<TrackLayout> const& layout = poorLayout();
    LapTraceWidget widget;
    widget.resize(900, 700);
    widget.setStore(store());
    for (auto _ : state) {
        if (!widget.setTrackLayout(layout, nullptr))
            state.SkipWithError("no run chosen");
    }
}
BENCHMARK(SetTrackLayout)->Arg(LAYOUT_RUNS)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickLapTraceBench"));
}
