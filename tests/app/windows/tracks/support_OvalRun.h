#pragma once
// A run lapping an oval of known length, as a GPS logger records it at 20 Hz: two straights joined
// by two half circles, driven anticlockwise at one speed on the straights and a lower one in the
// curves. The start/finish line is the middle of the southern straight; a place on the oval is
// named by its distance along the lap from there. The run starts part of a lap before the line and
// ends part of a lap after its last pass, so `laps` complete laps make laps + 1 passes.
//
// Recorded: latitude, longitude, GPS speed (km/h), GPS distance (m) and positional DOP (one value
// throughout: the run's GPS quality is about the metres driven divided by it). Used by the tests
// of the split-point windows and by their benchmark.

#include "model/entities/Run.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/Store.h"
#include "model/values/Data.h"
#include "model/values/Location2D.h"
#include "model/values/Measurement.h"

#include <QDateTime>
#include <QVector>

#include <cmath>

namespace pellwick::test {

struct OvalRun
{
    Location2D centre{50.8, 5.9};
    double straight = 400.0; // m, each
    double radius = 60.0; // m
    double straightSpeed = 20.0; // m/s
    double curveSpeed = 12.0; // m/s
    double rate = 20.0; // samples per second
    int laps = 3; // complete laps between the first and the last pass
    double leadIn = 0.4; // part of a lap driven before the first pass
    double tail = 0.3; // part of a lap driven after the last pass
    double pdop = 1.0;

    double length() const { return 2 * straight + 2 * M_PI * radius; }
    double lapTime() const { return timeAt(length()); }

    // The seconds a lap takes from the line to `metres` along it.
    double timeAt(double metres) const
    {
        double time = 0;
        double done = 0;
        for (Piece const& piece : pieces()) {
            double const part = std::min(metres - done, piece.length);
            if (part <= 0)
                break;
            time += part / piece.speed;
            done += piece.length;
        }
        return time;
    }

    // The metres along a lap driven `seconds` after the line (0 <= seconds <= lapTime()).
    double distanceAt(double seconds) const
    {
        double done = 0;
        double left = seconds;
        for (Piece const& piece : pieces()) {
            double const time = piece.length / piece.speed;
            if (left <= time)
                return done + left * piece.speed;
            left -= time;
            done += piece.length;
        }
        return length();
    }

    // The position `metres` along a lap from the line.
    Location2D pointAt(double metres) const
    {
        double const half = straight / 2;
        double s = std::fmod(metres, length());
        if (s < 0)
            s += length();
        double east = 0;
        double north = 0;
        if (s < half) {
            east = s;
            north = -radius;
        } else if ((s -= half) < M_PI * radius) {
            double const angle = -M_PI / 2 + s / radius;
            east = half + radius * std::cos(angle);
            north = radius * std::sin(angle);
        } else if ((s -= M_PI * radius) < straight) {
            east = half - s;
            north = radius;
        } else if ((s -= straight) < M_PI * radius) {
            double const angle = M_PI / 2 + s / radius;
            east = -half + radius * std::cos(angle);
            north = radius * std::sin(angle);
        } else {
            east = -half + (s - M_PI * radius);
            north = -radius;
        }
        double const perDegree = Location2D::METRES_PER_DEGREE;
        return Location2D(centre.latitude + north / perDegree,
                          centre.longitude + east / (perDegree * std::cos(centre.latitude * M_PI / 180.0)));
    }

    double speedAt(double metres) const
    {
        double s = std::fmod(metres, length());
        if (s < 0)
            s += length();
        double done = 0;
        for (Piece const& piece : pieces()) {
            if (s < done + piece.length)
                return piece.speed;
            done += piece.length;
        }
        return straightSpeed;
    }

    // Seconds from the start of the run to its first pass of the line.
    double firstPass() const { return lapTime() - timeAt((1.0 - leadIn) * length()); }
    double duration() const { return firstPass() + laps * lapTime() + timeAt(tail * length()); }

    // A new run of the store, started at `start`, with the trace recorded.
    JyxReference<Run> makeRun(JyxReference<Store> const& store, JyxReference<TrackLayout> const& layout = {},
                              QDateTime const& start = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)) const
    {
        JyxReference<Run> const run = store->newRun();
        run->setTrackLayout(layout);
        run->setStartTime(start);
        run->setPreferGPSDistance(true);
        QVector<Measurement> latitude, longitude, speed, distance, dop;
        double const lap = lapTime();
        double const first = firstPass();
        int const count = int(duration() * rate) + 1;
        for (int i = 0; i < count; ++i) {
            double const t = i / rate;
            double const sinceFirst = t - first;
            double const lapsDone = std::floor(sinceFirst / lap);
            double const along = distanceAt(sinceFirst - lapsDone * lap);
            double const driven = lapsDone * length() + along + leadIn * length();
            qint64 const time = qint64(std::llround(t * double(TD_ONE_SECOND)));
            Location2D const position = pointAt(along);
            latitude.append(Measurement(time, position.latitude));
            longitude.append(Measurement(time, position.longitude));
            speed.append(Measurement(time, speedAt(along) * 3.6));
            distance.append(Measurement(time, driven));
            dop.append(Measurement(time, pdop));
        }
        record(run, Channel::TYPE_LATITUDE, latitude);
        record(run, Channel::TYPE_LONGITUDE, longitude);
        record(run, Channel::TYPE_GPS_SPEED, speed);
        record(run, Channel::TYPE_GPS_DISTANCE, distance);
        record(run, Channel::TYPE_POSITIONAL_DOP, dop);
        run->newFirstLap()->addSplitTime(qint64(std::llround(duration() * double(TD_ONE_SECOND))));
        return run;
    }

private:
    struct Piece
    {
        double length;
        double speed;
    };

    // From the line: half the southern straight, the eastern curve, the northern straight, the
    // western curve, the other half of the southern straight.
    QVector<Piece> pieces() const
    {
        return {{straight / 2, straightSpeed}, {M_PI * radius, curveSpeed}, {straight, straightSpeed},
                {M_PI * radius, curveSpeed}, {straight / 2, straightSpeed}};
    }

    static void record(JyxReference<Run> const& run, Channel::Type type, QVector<Measurement> const& samples)
    {
        JyxReference<Data> const data = run->newData(run->getStore()->getChannelByType(type), false);
        data->setRawValues(samples);
    }
};

} // namespace pellwick::test
