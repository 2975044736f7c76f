#pragma once
// A synthetic GPS trace for the tests and benchmarks of GPS timing: a vehicle lapping an
// elliptic circuit at a constant angular rate, sampled at a fixed rate, with optional noise,
// dropouts and stray fixes. The start/finish point is the eastern end of the ellipse; a
// position on the circuit is named by its fraction of the lap from there, in driving order
// (anticlockwise).

#include "model/values/Location2D.h"
#include "model/values/Measurement.h"
#include "model/entities/Run.h"
#include "model/storage/Store.h"

#include <QList>
#include <QPair>
#include <QVector>

namespace pellwick::test {

struct SyntheticTrace
{
    Location2D centre{46.5, 7.5};
    double semiMajor = 150.0; // m, east-west
    double semiMinor = 80.0; // m, north-south
    double rate = 10.0; // samples per second
    double lapTime = 40.0; // s
    int laps = 3; // complete laps after the lead-in
    double leadIn = 10.0; // s from the start of the run to the first start/finish pass
    double tail = 5.0; // s after the last complete lap
    double noise = 0.0; // m, standard deviation in each direction
    unsigned seed = 1;
    QList<QPair<double, double>> dropouts; // [from, to) in s without any fix
    QList<QPair<double, Location2D>> strayFixes; // the fix nearest the time (s) replaced

    double duration() const { return leadIn + laps * lapTime + tail; }
    // The position at a fraction of the lap, moved `offset` metres outwards (square to the track).
    Location2D pointAt(double fraction, double offset = 0.0) const;
    // The true position at a time (s).
    Location2D positionAt(double seconds) const;
    // The times (s) at which the vehicle passes a fraction of the lap.
    QList<double> passTimes(double fraction) const;

    struct Samples
    {
        QVector<Measurement> latitude;
        QVector<Measurement> longitude;
        // Metres along the true path at every sample time, also within dropouts.
        QVector<Measurement> distance;
    };
    Samples sample() const;

    // A new run of the store with the trace as recorded latitude and longitude (and GPS
    // distance) series.
    JyxReference<Run> makeRun(JyxReference<Store> const& store, bool withDistance = true,
        JyxReference<TrackLayout> const& layout = JyxReference<TrackLayout>()) const;
};

// A recorded series of the channel type in the run.
void addSeries(JyxReference<Run> const& run, Channel::Type type, QVector<Measurement> const& samples);
// A series of `count` samples `step` seconds apart with one value.
QVector<Measurement> constantSeries(double value, int count, double step);

} // namespace pellwick::test
