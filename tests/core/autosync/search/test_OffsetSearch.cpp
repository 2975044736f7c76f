// The lag search: its range, the pairs that count, ties, failures, and threads.

#include "autosync/search/OffsetSearch.h"

#include "search/support_FakeModel.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace offset_search_test {

namespace {

using autosynctest::FakeModel;
using autosync::FRAME_PERIOD;

QVector<double> randomSeries(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    QVector<double> series(n);
    for (double& v : series)
        v = value(random);
    return series;
}

// A run whose acceleration is the prediction seen at `lag` (run sample j = predicted k - lag),
// random elsewhere, at 20 m/s.
struct Planted
{
    QVector<double> predicted;
    QVector<double> speed;
    QVector<double> acceleration;

    Planted(int v, int r, int lag, unsigned seed = 1)
        : predicted(randomSeries(v, seed))
        , speed(r, 20.0)
        , acceleration(randomSeries(r, seed + 100))
    {
        for (int j = 0; j < r; ++j) {
            int const k = j + lag;
            if (k >= 0 && k < v)
                acceleration[j] = predicted[k];
        }
    }

    double offset(int threads = 1) const
    {
        return autosync::offsetOfLag(
            autosync::searchBestLag(predicted, speed, acceleration, nullProgressReceiver, threads).lag, 0.0);
    }
};

int codeOf(QVector<double> const& predicted, QVector<double> const& speed, QVector<double> const& acceleration)
{
    try {
        JyxReference<AutosyncModel> const model(new FakeModel(predicted));
        model->getOffset(QVector<float>(), speed, acceleration, 0.0, nullProgressReceiver);
    } catch (AutosyncException const& e) {
        return e.getCode();
    }
    return 0;
}

TEST(OffsetSearch, MinimumOverlapAndLagRange)
{
    EXPECT_EQ(autosync::minimumOverlap(2000, 2000), 1407);
    EXPECT_EQ(autosync::minimumOverlap(5000, 5000), 2000);
    EXPECT_EQ(autosync::minimumOverlap(5000, 9000), 2000);
    EXPECT_EQ(autosync::lagRange(2000, 2000).first, -593);
    EXPECT_EQ(autosync::lagRange(2000, 2000).last, 592);
    EXPECT_EQ(autosync::lagRange(1407, 1407).count(), 0);

    // Both ends of the range are searched, nothing beyond.
    for (int lag : {-593, 592, 0, 123}) {
        SCOPED_TRACE(lag);
        EXPECT_DOUBLE_EQ(Planted(2000, 2000, lag).offset(), (lag + 12) * FRAME_PERIOD);
    }
    for (int lag : {-594, 593})
        EXPECT_NE(Planted(2000, 2000, lag).offset(), (lag + 12) * FRAME_PERIOD);
    EXPECT_DOUBLE_EQ(Planted(5000, 5000, -3000).offset(), (-3000 + 12) * FRAME_PERIOD);
}

TEST(OffsetSearch, Failures)
{
    QVector<double> const fast(5000, 20.0);
    QVector<double> const zeros(5000, 0.0);
    struct Case
    {
        char const* name;
        int v, r, code;
    };
    QList<Case> const cases = {
        {"one predicted value", 1, 5000, 3},
        {"run shorter than the overlap", 5000, 1406, 4},
        {"both short: the run is told", 100, 100, 4},
        {"prediction shorter than the overlap", 1406, 5000, 3},
        {"no lag at all", 1407, 1407, 3},
        {"one lag", 1408, 1407, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(zeros.mid(0, c.v), fast.mid(0, c.r), zeros.mid(0, c.r)), c.code);
    }
    // Nothing fast enough anywhere: no lag has a pair that counts.
    EXPECT_EQ(codeOf(zeros.mid(0, 2000), QVector<double>(2000, 9.99), zeros.mid(0, 2000)), 4);
    EXPECT_EQ(codeOf(zeros.mid(0, 2000), QVector<double>(2000, std::numeric_limits<double>::quiet_NaN()),
                     zeros.mid(0, 2000)),
              4);
}

TEST(OffsetSearch, EqualErrorsGiveTheSmallerLag)
{
    for (int threads : {1, 4}) {
        autosync::LagChoice const choice = autosync::searchBestLag(
            QVector<double>(2000, 0.5), QVector<double>(2000, 20.0), QVector<double>(2000, 0.5), nullProgressReceiver,
            threads);
        EXPECT_EQ(choice.lag, -593);
        EXPECT_EQ(choice.error, 0.0);
    }
}

TEST(OffsetSearch, SlowAndMissingSpeedNeverCounts)
{
    // Planted at lag 592, whose overlap (run samples 0 to 1407) lies wholly in slow driving, and
    // badly matched everywhere else but for lag -100 (samples 100 to 1999), where the error is
    // small but not zero.
    double const slowSpeeds[] = {5.0, std::numeric_limits<double>::quiet_NaN()};
    for (double const slow : slowSpeeds) {
        Planted run(2000, 2000, 592);
        for (int j = 0; j < 2000; ++j) {
            if (j <= 1407)
                run.speed[j] = slow;
            if (j >= 1408)
                run.acceleration[j] = run.predicted[j - 100] + 0.01;
        }
        EXPECT_DOUBLE_EQ(run.offset(), (-100 + 12) * FRAME_PERIOD);
    }
}

TEST(OffsetSearch, ThreadsGiveTheSameLag)
{
    Planted run(3000, 3500, 217, 5);
    for (int j = 0; j < run.acceleration.size(); ++j)
        run.acceleration[j] += 0.3 * std::sin(j * 0.01); // no perfect match
    autosync::LagChoice const serial
        = autosync::searchBestLag(run.predicted, run.speed, run.acceleration, nullProgressReceiver, 1);
    autosync::LagChoice const parallel
        = autosync::searchBestLag(run.predicted, run.speed, run.acceleration, nullProgressReceiver, 5);
    EXPECT_EQ(parallel.lag, serial.lag);
    EXPECT_EQ(parallel.error, serial.error);
    EXPECT_EQ(serial.lag, 217);
    // The error as the plain sum over the overlap in ascending order (the search takes four lags
    // at a time).
    double sum = 0.0;
    int pairs = 0;
    for (int k = 217; k < 3000 && k - 217 < 3500; ++k) {
        double const d = run.predicted[k] - run.acceleration[k - 217];
        sum += d * d;
        ++pairs;
    }
    EXPECT_EQ(serial.error, sum / pairs);
}

TEST(OffsetSearch, ProgressOfPredictionAndSearch)
{
    Planted const run(2000, 2000, 40);
    JyxReference<AutosyncModel> const model(new FakeModel(run.predicted));
    QList<double> progress;
    double const offset = model->getOffset(QVector<float>(), run.speed, run.acceleration, 2.5,
                                           [&](double x) { progress.append(x); });
    // The window's centre lies 12 frames into the video; the run's series starts at 2.5 s.
    EXPECT_DOUBLE_EQ(offset, (40 + 12) * FRAME_PERIOD - 2.5);
    EXPECT_EQ(progress.first(), 0.0);
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(progress.contains(0.7));

    // A receiver that stops the search: no report after it.
    int after = 0;
    bool stopped = false;
    try {
        model->getOffset(QVector<float>(), run.speed, run.acceleration, 0.0, [&](double x) {
            if (stopped)
                ++after;
            if (x > 0.8) {
                stopped = true;
                throw Exception(QStringLiteral("Thread was interrupted."));
            }
        });
        ADD_FAILURE() << "no exception";
    } catch (Exception const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Thread was interrupted."));
    }
    EXPECT_EQ(after, 0);
}

} // namespace

} // namespace offset_search_test
