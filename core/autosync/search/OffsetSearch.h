#pragma once
// The lag search: the predicted acceleration (V values) slid along the run's (R values), both on
// the frame grid. A lag L pairs predicted value k with run sample j = k - L. The error of a lag is
// the mean squared difference over the pairs it overlaps whose run speed is a number of at least
// 10 m/s (and whose run acceleration is a number); the lag with the smallest error wins, the
// smaller lag on equal errors.
//
// Every lag overlaps at least F = max(1407, 40 % of the shorter series) pairs: lags run from
// F - R to V - F - 1.
//
// The lags are spread over worker threads in blocks; each lag's error is computed the same way on
// any thread, so the result does not depend on the number of threads. Progress and the stop come
// from the calling thread once per finished block.

#include "autosync/sound/AutosyncConstants.h"

#include <QVector>

namespace autosync {

// The least overlap, in samples (1407 samples are 60.032 s).
constexpr int MIN_OVERLAP = 1407;
// Run samples slower than this (m/s) do not count.
constexpr double SPEED_THRESHOLD = 10.0;
// Seconds added to the best lag's time to give the offset.
constexpr double OFFSET_CORRECTION = 0.26;

int minimumOverlap(int predictedCount, int runCount);

// First and last lag, inclusive; empty when last < first.
struct LagRange
{
    int first = 0;
    int last = -1;
    int count() const { return last < first ? 0 : last - first + 1; }
};
LagRange lagRange(int predictedCount, int runCount);

struct LagChoice
{
    int lag = 0;
    double error = 0.0;
};

// The best lag. Throws AutosyncException 3 "Not enough data in the video" for fewer than 2
// predicted values, AutosyncException 4 "Not enough data in the run" when R < F, then 3 when
// V < F or no lag exists (V = R = F), and 4 when no lag has a pair that counts. Progress 0 to 1.
LagChoice searchBestLag(QVector<double> const& predicted, QVector<double> const& speed,
                        QVector<double> const& acceleration, ProgressReceiver const& progress, int threads);

// The offset in seconds of a lag: lag * 2048 / 48000 + 0.26.
double offsetOfLag(int lag);

} // namespace autosync
