#pragma once
// Helpers of the track-map tests: lap-like latitude/longitude series over a circuit, a shown
// map plot of a fixed size, and runs with GPS data in a memory store.

#include "support_PlotFixtures.h"

#include "plots/map/MapPlot.h"

#include "model/foundation/TimeConstants.h"
#include "model/values/Location2D.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace pellwick::test {

// A circuit: an ellipse around a centre, one lap every `lapSeconds`.
struct Circuit
{
    Location2D centre{47.25, 8.5};
    double latitudeRadius = 0.001; // degrees
    double longitudeRadius = 0.0015; // degrees
    double lapSeconds = 60;

    double latitudeAt(double x) const { return centre.latitude + latitudeRadius * std::sin(2 * M_PI * x / lapSeconds); }
    double longitudeAt(double x) const
    {
        return centre.longitude + longitudeRadius * std::cos(2 * M_PI * x / lapSeconds);
    }
    JyxReference<SeriesView> latitude(double duration, QColor color = QColor(200, 40, 40)) const
    {
        Circuit const c = *this;
        return JyxReference<SeriesView>(new SeriesView([c](double x) { return c.latitudeAt(x); }, 0, duration, color));
    }
    JyxReference<SeriesView> longitude(double duration, QColor color = QColor(200, 40, 40)) const
    {
        Circuit const c = *this;
        return JyxReference<SeriesView>(new SeriesView([c](double x) { return c.longitudeAt(x); }, 0, duration, color));
    }
};

// A plot of 400 x 300 pixels, shown offscreen.
inline std::unique_ptr<MapPlot> shownPlot(int width = 400, int height = 300)
{
    auto plot = std::make_unique<MapPlot>();
    plot->resize(width, height);
    plot->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
    QCoreApplication::processEvents();
    return plot;
}

// Adds the circuits' traces as the dock does and zooms to all of them.
inline void addCircuits(MapPlot& plot, QList<Circuit> const& circuits, double duration = 60, bool image = false)
{
    plot.clear();
    plot.beginAddingTraces();
    plot.projectionCenter = circuits.first().centre;
    for (Circuit const& c : circuits)
        plot.addTrace(c.latitude(duration), c.longitude(duration));
    plot.enableGpsImage(image);
    plot.endAddingTraces(true);
    QCoreApplication::processEvents();
}

} // namespace pellwick::test
