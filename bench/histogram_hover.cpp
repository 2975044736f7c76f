// The histogram plot with a stack of 20 laps over 22 containers.
//
//   ./build/bench/histogram_hover
//
// HoverMove: one mouse move over a new container: hit test through the stack, readout, the bar
// labels of every lap, dimming, and the one replot with its paint on screen.
// Rebuild: all bars and both value axes made again.
//
// Runs offscreen, on settings in a temporary folder, never the user's.

#include "WidgetBenchMain.h"

#include "plots/histogram/HistogramWidget.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int LAPS = 20;
constexpr int CONTAINERS = 22;

class LapHistogram : public HistogramView
{
public:
    explicit LapHistogram(int lap)
        : lap(lap)
    {
        for (int i = 0; i < CONTAINERS; ++i)
            values.append(1 + std::abs(std::sin(0.3 * i + lap)) * 4);
    }

    double getContainerStart() override { return 2750; }
    double getContainerEnd() override { return 2750 + 500.0 * CONTAINERS; }
    double getContainerWidth() override { return 500; }
    double getMinValue() override { return 0; }
    double getMaxValue() override { return 5; }
    QString getXLabel() override { return QStringLiteral("RPM"); }
    QString getYLabel() override { return QStringLiteral("Time"); }
    Unit const* getXUnit() override { return nullptr; }
    Unit const* getDisplayXUnit() override { return nullptr; }
    Unit const* getYUnit() override { return nullptr; }
    Unit const* getDisplayYUnit() override { return nullptr; }
    double getValue(int i) override { return values.value(i); }
    QVector<double> getValues(double, double, int) override { return values; }
    QVector<double> getValues() override { return values; }
    QColor getColor() override { return QColor::fromHsv((lap * 37) % 360, 200, 220); }

private:
    int lap;
    QVector<double> values;
};

std::unique_ptr<HistogramWidget> makePlot()
{
    auto plot = std::make_unique<HistogramWidget>(true);
    plot->resize(1200, 700);
    plot->show();
    QList<JyxReference<HistogramView>> views;
    for (int lap = 0; lap < LAPS; ++lap)
        views.append(JyxReference<HistogramView>(new LapHistogram(lap)));
    plot->addViews(views, true);
    QCoreApplication::processEvents();
    return plot;
}

void HoverMove(benchmark::State& state)
{
    auto plot = makePlot();
    int container = 0;
    for (auto _ : state) {
        double const key = 3000 + 500.0 * container;
        QPointF const position(plot->xAxis->coordToPixel(key), plot->yAxis->coordToPixel(1));
        QMouseEvent move(QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot.get(), &move);
        // The paint the replot asked for.
        plot->repaint();
        container = (container + 1) % CONTAINERS;
    }
}
BENCHMARK(HoverMove)->Unit(benchmark::kMillisecond);

void Rebuild(benchmark::State& state)
{
    auto plot = makePlot();
    for (auto _ : state) {
        plot->rebuildGraph();
        benchmark::DoNotOptimize(plot->plottableCount());
    }
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickHistogramBench"));
}
