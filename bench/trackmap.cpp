// The track map with 20 laps of 5000 s each (50000 points per path, the most a path holds).
//
//   ./build/bench/trackmap
//
// BuildTraces: the 20 traces projected and added in one batch, then fitted (image off).
// CursorUpdate: the 20 cursor bars moved to a new x (location and heading looked up per lap).
// WheelZoom: one wheel notch in or out with the grid rebuilt.
//
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "plots/map/MapPlot.h"

#include "model/foundation/TimeConstants.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A smoke run draws 4 laps of 500 s.
int const LAPS = bySize(20, 4);
double const LAP_SECONDS = bySize(5000.0, 500.0);

// A lap's coordinate as a function of seconds: a circuit of 90 s laps around 47.25 N, 8.5 E.
class CircuitView : public DataView
{
public:
    CircuitView(bool latitude, int lap)
        : latitude(latitude)
        , offset(lap * 0.00001)
    {
    }

    double value(double x) const
    {
        double const angle = 2 * M_PI * x / 90;
        return latitude ? 47.25 + offset + 0.002 * std::sin(angle) : 8.5 + offset + 0.003 * std::cos(angle);
    }

    double getMinX() const override { return 0; }
    double getMaxX() override { return LAP_SECONDS; }
    double getMinY(double, double, bool) override { return latitude ? 47.248 + offset : 8.497 + offset; }
    double getAvgY(double, double) override { return latitude ? 47.25 + offset : 8.5 + offset; }
    double getMaxY(double, double, bool) override { return latitude ? 47.252 + offset : 8.503 + offset; }
    QString getXLabel() override { return QStringLiteral("Time"); }
    QString getYLabel() override { return QStringLiteral("Position"); }
    Unit const* getXUnit() override { return nullptr; }
    Unit const* getDisplayXUnit() override { return nullptr; }
    Unit const* getYUnit() override { return nullptr; }
    Unit const* getDisplayYUnit() override { return nullptr; }
    JyxReference<ValueFormatter> getFormatter() override { return {}; }
    qint64 getTimeForX(double x) const override { return qint64(x * TD_ONE_SECOND); }
    double getXForTime(qint64 t) const override { return double(t) / TD_ONE_SECOND; }
    QVector<double> getValues(QVector<double> xs) override
    {
        QVector<double> result(xs.size());
        for (int i = 0; i < xs.size(); ++i)
            result[i] = value(xs[i]);
        return result;
    }
    QColor getColor() override { return QColor(200, 40, 40); }
    QList<XSegment> getXSegments(bool) override
    {
        return {{0, 0.4 * LAP_SECONDS, "Split 1", "S1"}, {0.4 * LAP_SECONDS, 0.8 * LAP_SECONDS, "Split 2", "S2"},
                {0.8 * LAP_SECONDS, LAP_SECONDS, "Split 3", "S3"}};
    }

private:
    bool latitude;
    double offset;
};

std::unique_ptr<MapPlot> makePlot()
{
    auto plot = std::make_unique<MapPlot>();
    plot->resize(800, 600);
    plot->show();
    plot->enableGpsImage(false);
    QCoreApplication::processEvents();
    return plot;
}

void addLaps(MapPlot& plot)
{
    plot.clear();
    plot.beginAddingTraces();
    plot.projectionCenter = Location2D(47.25, 8.5);
    for (int lap = 0; lap < LAPS; ++lap)
        plot.addTrace(JyxReference<DataView>(new CircuitView(true, lap)),
                      JyxReference<DataView>(new CircuitView(false, lap)));
    plot.endAddingTraces(true);
}

void BuildTraces(benchmark::State& state)
{
    auto plot = makePlot();
    for (auto _ : state) {
        addLaps(*plot);
        benchmark::DoNotOptimize(plot->getTraceCount());
    }
}
BENCHMARK(BuildTraces)->Unit(benchmark::kMillisecond);

void CursorUpdate(benchmark::State& state)
{
    auto plot = makePlot();
    addLaps(*plot);
    double x = 10;
    for (auto _ : state) {
        for (int lap = 0; lap < LAPS; ++lap)
            plot->setCursorPosition(lap, x + lap);
        x = x > 4000 ? 10 : x + 7.3;
    }
}
BENCHMARK(CursorUpdate)->Unit(benchmark::kMillisecond);

void WheelZoom(benchmark::State& state)
{
    auto plot = makePlot();
    addLaps(*plot);
    plot->refreshGridLines(true);
    int notch = 0;
    for (auto _ : state) {
        int const angle = (notch++ / 8) % 2 ? -120 : 120;
        QPointF const centre(400, 300);
        QWheelEvent event(centre, centre, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(plot->viewport(), &event);
        benchmark::DoNotOptimize(plot->getGridItem());
    }
}
BENCHMARK(WheelZoom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickTrackMapBench"));
}
