#include "autosync/search/OffsetSearch.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "model/foundation/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace autosync {

namespace {

// Lags per parallel block.
constexpr int BLOCK_LAGS = 64;

AutosyncException notEnoughVideo()
{
    return AutosyncException(QStringLiteral("Not enough data in the video"), 3);
}

AutosyncException notEnoughRun()
{
    return AutosyncException(QStringLiteral("Not enough data in the run"), 4);
}

// The run's side prepared once: per sample whether it counts, the acceleration of those that do
// (0 for the others), and how many count before each sample.
struct RunSide
{
    std::vector<double> acceleration;
    std::vector<unsigned char> counts;
    std::vector<int> countedBefore;

    RunSide(QVector<double> const& speed, QVector<double> const& runAcceleration, int n)
        : acceleration(size_t(n))
        , counts(size_t(n))
        , countedBefore(size_t(n) + 1)
    {
        for (int j = 0; j < n; ++j) {
            bool const counted = speed[j] >= SPEED_THRESHOLD && !std::isnan(runAcceleration[j]);
            counts[size_t(j)] = counted;
            acceleration[size_t(j)] = counted ? runAcceleration[j] : 0.0;
            countedBefore[size_t(j) + 1] = countedBefore[size_t(j)] + (counted ? 1 : 0);
        }
    }
};

// The error of one lag and the number of pairs behind it (0: no error).
struct LagError
{
    double error = 0.0;
    int pairs = 0;
};

LagError errorOfLag(int lag, double const* predicted, int v, RunSide const& run, int r)
{
    int const k0 = std::max(lag, 0);
    int const j0 = k0 - lag;
    int const n = std::min(r - j0, v - k0);
    if (n <= 0)
        return {};
    int const pairs = run.countedBefore[size_t(j0 + n)] - run.countedBefore[size_t(j0)];
    if (pairs == 0)
        return {};
    double const* p = predicted + k0;
    double const* a = run.acceleration.data() + j0;
    unsigned char const* c = run.counts.data() + j0;
    // Four running sums, added up in a fixed order.
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            double const d = p[i + lane] - a[i + lane];
            sums[lane] += c[i + lane] ? d * d : 0.0;
        }
    }
    for (; i < n; ++i) {
        double const d = p[i] - a[i];
        sums[0] += c[i] ? d * d : 0.0;
    }
    return {((sums[0] + sums[1]) + (sums[2] + sums[3])) / pairs, pairs};
}

// Whether a lag with `error` beats the best so far (of a smaller lag): it has pairs and a strictly
// smaller error (one that is not a number never has).
bool better(LagError const& error, LagError const& best)
{
    return error.pairs > 0 && (best.pairs == 0 || error.error < best.error);
}

} // namespace

int minimumOverlap(int predictedCount, int runCount)
{
    return std::max(MIN_OVERLAP, int(qint64(std::min(predictedCount, runCount)) * 40 / 100));
}

LagRange lagRange(int predictedCount, int runCount)
{
    int const f = minimumOverlap(predictedCount, runCount);
    LagRange range;
    range.first = f - runCount;
    range.last = predictedCount - f - 1;
    return range;
}

LagChoice searchBestLag(QVector<double> const& predicted, QVector<double> const& speed,
                        QVector<double> const& acceleration, ProgressReceiver const& progress, int threads)
{
    progress(0.0);
    int const v = predicted.size();
    if (v < 2)
        throw notEnoughVideo();
    int const r = std::min(speed.size(), acceleration.size());
    int const f = minimumOverlap(v, r);
    if (r < f)
        throw notEnoughRun();
    LagRange const lags = lagRange(v, r);
    if (v < f || lags.count() == 0)
        throw notEnoughVideo();

    RunSide const run(speed, acceleration, r);
    int const blocks = (lags.count() + BLOCK_LAGS - 1) / BLOCK_LAGS;
    // Each block's best: lags in increasing order, so a later lag wins only when strictly better.
    std::vector<LagError> blockBest(static_cast<size_t>(blocks));
    std::vector<int> blockLag(static_cast<size_t>(blocks));
    runChunks(
        blocks, threads,
        [&](int block) {
            LagError best;
            int bestLag = 0;
            int const first = lags.first + block * BLOCK_LAGS;
            int const end = std::min(lags.last + 1, first + BLOCK_LAGS);
            for (int lag = first; lag < end; ++lag) {
                LagError const error = errorOfLag(lag, predicted.constData(), v, run, r);
                if (better(error, best)) {
                    best = error;
                    bestLag = lag;
                }
            }
            blockBest[size_t(block)] = best;
            blockLag[size_t(block)] = bestLag;
        },
        [&](int finished) {
            if (finished < blocks)
                progress(double(finished) / blocks);
        });

    LagError best;
    int bestLag = 0;
    for (int block = 0; block < blocks; ++block) {
        if (better(blockBest[size_t(block)], best)) {
            best = blockBest[size_t(block)];
            bestLag = blockLag[size_t(block)];
        }
    }
    if (best.pairs == 0)
        throw notEnoughRun();
    progress(1.0);
    return {bestLag, best.error};
}

double offsetOfLag(int lag)
{
    return lag * FRAME_PERIOD + OFFSET_CORRECTION;
}

} // namespace autosync
