#include "autosync/search/OffsetSearch.h"

#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/network/NetworkLayout.h"
#include "model/foundation/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
// (0 for the others), both also in reverse order (for four lags at a time), and how many count
// before each sample.
struct RunSide
{
    int n;
    std::vector<double> acceleration;
    std::vector<unsigned char> counts;
    std::vector<double> reversedAcceleration;
    std::vector<long long> reversedCounts;
    std::vector<int> countedBefore;

    RunSide(QVector<double> const& speed, QVector<double> const& runAcceleration, int size)
        : n(size)
        , acceleration(size_t(size))
        , counts(size_t(size))
        , reversedAcceleration(size_t(size))
        , reversedCounts(size_t(size))
        , countedBefore(size_t(size) + 1)
    {
        for (int j = 0; j < n; ++j) {
            bool const counted = speed[j] >= SPEED_THRESHOLD && !std::isnan(runAcceleration[j]);
            counts[size_t(j)] = counted;
            acceleration[size_t(j)] = counted ? runAcceleration[j] : 0.0;
            reversedCounts[size_t(n - 1 - j)] = counted;
            reversedAcceleration[size_t(n - 1 - j)] = acceleration[size_t(j)];
            countedBefore[size_t(j) + 1] = countedBefore[size_t(j)] + (counted ? 1 : 0);
        }
    }

    // The pairs of a lag that count.
    int pairs(int lag, int v) const
    {
        int const k0 = std::max(lag, 0);
        int const k1 = std::min(n + lag, v);
        return k1 <= k0 ? 0 : countedBefore[size_t(k1 - lag)] - countedBefore[size_t(k0 - lag)];
    }

    // Adds the squared differences of a lag's counted pairs with k in [from, to) to sum, in
    // ascending k.
    void addPairs(int lag, double const* predicted, int from, int to, double& sum) const
    {
        for (int k = from; k < to; ++k) {
            int const j = k - lag;
            if (counts[size_t(j)]) {
                double const d = predicted[k] - acceleration[size_t(j)];
                sum += d * d;
            }
        }
    }
};

// The error of one lag and the number of pairs behind it (0: no error). Every error is the sum of
// its pairs' squares added in ascending k, whichever way it is computed.
struct LagError
{
    double error = 0.0;
    int pairs = 0;
};

LagError errorOfLag(int lag, double const* predicted, int v, RunSide const& run)
{
    int const pairs = run.pairs(lag, v);
    if (pairs == 0)
        return {};
    double sum = 0.0;
    run.addPairs(lag, predicted, std::max(lag, 0), std::min(run.n + lag, v), sum);
    return {sum / pairs, pairs};
}

// Four lags, lag to lag + 3, in one pass over their common pairs: lane d of the sums belongs to
// lag + d, whose run sample for k is j - d (j = k - lag), found at reversed index R - 1 - j + d.
typedef double Sums __attribute__((vector_size(32)));
typedef long long Counts __attribute__((vector_size(32)));

inline __attribute__((always_inline)) void addCommonPairs(int lag, double const* predicted, int from, int to,
                                                          RunSide const& run, double* sums)
{
    Sums lanes;
    std::memcpy(&lanes, sums, sizeof lanes);
    Sums const zero = {0.0, 0.0, 0.0, 0.0};
    for (int k = from; k < to; ++k) {
        size_t const at = size_t(run.n - 1 + lag - k);
        Sums a;
        Counts c;
        std::memcpy(&a, run.reversedAcceleration.data() + at, sizeof a);
        std::memcpy(&c, run.reversedCounts.data() + at, sizeof c);
        Sums const d = predicted[k] - a;
        lanes += c != 0 ? d * d : zero;
    }
    std::memcpy(sums, &lanes, sizeof lanes);
}

__attribute__((target("avx2"))) void addCommonPairsAvx2(int lag, double const* predicted, int from, int to,
                                                        RunSide const& run, double* sums)
{
    addCommonPairs(lag, predicted, from, to, run, sums);
}

void addCommonPairsPlain(int lag, double const* predicted, int from, int to, RunSide const& run, double* sums)
{
    addCommonPairs(lag, predicted, from, to, run, sums);
}

// The errors of lags lag to lag + 3.
void errorsOfFourLags(int lag, double const* predicted, int v, RunSide const& run, LagError* errors)
{
    static bool const avx2 = __builtin_cpu_supports("avx2");
    // Pairs all four lags have: k from the last lag's first to the first lag's end.
    int const from = std::max(lag + 3, 0);
    int const to = std::min(run.n + lag, v);
    if (to - from < 1) {
        for (int d = 0; d < 4; ++d)
            errors[d] = errorOfLag(lag + d, predicted, v, run);
        return;
    }
    double sums[4];
    for (int d = 0; d < 4; ++d) {
        sums[d] = 0.0;
        run.addPairs(lag + d, predicted, std::max(lag + d, 0), from, sums[d]);
    }
    if (avx2)
        addCommonPairsAvx2(lag, predicted, from, to, run, sums);
    else
        addCommonPairsPlain(lag, predicted, from, to, run, sums);
    for (int d = 0; d < 4; ++d) {
        run.addPairs(lag + d, predicted, to, std::min(run.n + lag + d, v), sums[d]);
        int const pairs = run.pairs(lag + d, v);
        errors[d] = pairs == 0 ? LagError() : LagError{sums[d] / pairs, pairs};
    }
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
            for (int lag = first; lag < end && !chunkStopRequested(); lag += 4) {
                LagError errors[4];
                if (lag + 4 <= end)
                    errorsOfFourLags(lag, predicted.constData(), v, run, errors);
                for (int d = 0; d < 4 && lag + d < end; ++d) {
                    if (lag + 4 > end)
                        errors[d] = errorOfLag(lag + d, predicted.constData(), v, run);
                    if (better(errors[d], best)) {
                        best = errors[d];
                        bestLag = lag + d;
                    }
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

double offsetOfLag(int lag, double firstX)
{
    return (lag + HALF_WINDOW) * FRAME_PERIOD - firstX;
}

} // namespace autosync
