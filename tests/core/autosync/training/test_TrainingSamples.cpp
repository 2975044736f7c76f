// The samples of the training: which frames give one, their inputs and targets, and the fixed
// shuffle.

#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/network/NetworkLayout.h"
#include "autosync/sound/Spectrogram.h"
#include "autosync/training/ModelTraining.h"

#include "training/support_SpeedRuns.h"

#include <gtest/gtest.h>

#include <cmath>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace training_samples_test {

namespace {

using namespace autosynctest;
using autosync::FRAME_BINS;
using autosync::HALF_WINDOW;
using autosync::WINDOW_FRAMES;

// The centre frame of a sample built from a tagged spectrogram.
int centreOf(AutosyncModelInternal::Samples const& samples, int sample)
{
    return int(samples.input(sample, HALF_WINDOW));
}

// The data time of the start of frame i (the training's own sum).
double frameStart(QVector<float> const& spectrogram, int i, double offset)
{
    return i * spectrogramLengthInSeconds(spectrogram) / (spectrogram.size() / FRAME_BINS) - offset;
}

class TrainingSamples : public ::testing::Test
{
protected:
    SpeedRuns runs;
    // 10 s at 20 m/s and more, speeding up by 0.1 m/s per second (clamped and scaled: 0.4).
    JyxReference<DataView> steady = runs.speedView(0.0, 10.0, [](double x) { return 20.0 + 0.1 * x; });

    AutosyncModelInternal::Samples samplesOf(QList<TrainingData> const& examples)
    {
        AutosyncModelInternal::Samples samples;
        autosync::appendTrainingSamples(examples, samples);
        return samples;
    }
};

TEST_F(TrainingSamples, TwentyFiveFramesGiveOneSampleCentredOnFrameTwelve)
{
    QVector<float> const spectrogram = taggedSpectrogram(25);
    ASSERT_EQ(spectrogram.size(), 3200);
    AutosyncModelInternal::Samples const samples = samplesOf({example(spectrogram, steady, 0.0)});
    ASSERT_EQ(samples.size(), 1);
    // Bin b of the window's frame t at b * 25 + t.
    for (int b = 0; b < FRAME_BINS; ++b) {
        for (int t = 0; t < WINDOW_FRAMES; ++t)
            ASSERT_EQ(samples.input(0, b * WINDOW_FRAMES + t), spectrogram[t * FRAME_BINS + b]) << b << ' ' << t;
    }
    EXPECT_EQ(centreOf(samples, 0), 12);

    QVector<float> const short_ = spectrogram.mid(0, 3199);
    EXPECT_EQ(samplesOf({example(short_, steady, 0.0)}).size(), 0);
}

TEST_F(TrainingSamples, PositionOnAValueTakesThatAcceleration)
{
    QVector<float> const spectrogram = taggedSpectrogram(40);
    // Frame 12 starts exactly at the run's first x: position 0, no interpolation.
    double const offset = frameStart(spectrogram, 12, 0.0);
    ASSERT_EQ(frameStart(spectrogram, 12, offset), 0.0);
    AutosyncModelInternal::Samples const samples = samplesOf({example(spectrogram, steady, offset)});
    ASSERT_GT(samples.size(), 2);
    QVector<double> const acceleration = getSpeedAndAccelerationForAutosync(steady, true).second;
    ASSERT_EQ(centreOf(samples, 0), 12);
    EXPECT_EQ(samples.target(0), float(acceleration[0]));
    // Frame 13 lies between the first two values.
    double const p = frameStart(spectrogram, 13, offset) * acceleration.size() / 10.0;
    ASSERT_TRUE(p > 0.0 && p < 1.0) << p;
    EXPECT_FLOAT_EQ(samples.target(1), float((1.0 - p) * acceleration[0] + p * acceleration[1]));
}

TEST_F(TrainingSamples, SlowNeighbourMakesTheTargetZero)
{
    // Crossing 10 m/s upwards at 2 s, hard on the throttle all the while.
    JyxReference<DataView> const crossing = runs.speedView(0.0, 6.0, [](double x) { return 6.0 + 2.0 * x; });
    QPair<QVector<double>, QVector<double>> const series = getSpeedAndAccelerationForAutosync(crossing, true);
    QVector<float> const spectrogram = taggedSpectrogram(150);
    AutosyncModelInternal::Samples const samples = samplesOf({example(spectrogram, crossing, 0.0)});
    int const n = series.second.size();
    int slow = 0;
    int oneSlow = 0;
    int fast = 0;
    for (int k = 0; k < samples.size(); ++k) {
        double const p = frameStart(spectrogram, centreOf(samples, k), 0.0) * n / 6.0;
        double const low = series.first[int(std::floor(p))];
        double const high = series.first[int(std::ceil(p))];
        if (low < 10.0 || high < 10.0) {
            EXPECT_EQ(samples.target(k), 0.0f) << k;
            ++slow;
            oneSlow += (low < 10.0) != (high < 10.0);
        } else {
            EXPECT_NEAR(samples.target(k), 1.0f, 1e-6) << k;
            ++fast;
        }
    }
    EXPECT_GT(slow, 10);
    EXPECT_EQ(oneSlow, 1);
    EXPECT_GT(fast, 10);
}

TEST_F(TrainingSamples, FramesOutsideTheRunGiveNone)
{
    JyxReference<DataView> const middle = runs.speedView(2.0, 4.0, [](double) { return 25.0; });
    double const minX = middle->getMinX();
    double const maxX = middle->getMaxX();
    QVector<float> const spectrogram = taggedSpectrogram(200);
    AutosyncModelInternal::Samples const samples = samplesOf({example(spectrogram, middle, 0.0)});
    int const n = getSpeedAndAccelerationForAutosync(middle, true).second.size();
    QList<int> expected;
    for (int i = HALF_WINDOW; i < 200 - HALF_WINDOW; ++i) {
        double const t = frameStart(spectrogram, i, 0.0);
        if (t >= minX && t <= maxX && std::ceil((t - minX) * n / (maxX - minX)) < n)
            expected.append(i);
    }
    ASSERT_GT(expected.size(), 40);
    ASSERT_LT(expected.size(), 150);
    ASSERT_EQ(samples.size(), expected.size());
    for (int k = 0; k < samples.size(); ++k)
        EXPECT_EQ(centreOf(samples, k), expected[k]);
    // The video starts 1 s before the run: its first second gives none.
    AutosyncModelInternal::Samples const shifted = samplesOf({example(spectrogram, middle, 1.0)});
    ASSERT_GT(shifted.size(), 40);
    EXPECT_GE(frameStart(spectrogram, centreOf(shifted, 0), 1.0), minX);
    EXPECT_LT(frameStart(spectrogram, centreOf(shifted, 0) - 1, 1.0), minX);
}

TEST_F(TrainingSamples, ShuffleIsTheSameEveryTimeAndKeepsPairs)
{
    auto const shuffled = [](int count) {
        auto samples = std::make_unique<AutosyncModelInternal::Samples>();
        for (int k = 0; k < count; ++k) {
            QVector<float> input(autosync::INPUT_SIZE, 0.0f);
            input[0] = float(k);
            samples->append(input, float(k));
        }
        samples->shuffle(autosync::trainingShuffleEngine());
        return samples;
    };
    auto const first = shuffled(100);
    auto const second = shuffled(100);
    int moved = 0;
    QSet<int> seen;
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(first->input(k, 0), first->target(k)) << k;
        EXPECT_EQ(first->input(k, 0), second->input(k, 0)) << k;
        moved += first->target(k) != float(k);
        seen.insert(int(first->target(k)));
    }
    EXPECT_EQ(seen.size(), 100);
    EXPECT_GT(moved, 90);
    EXPECT_EQ(shuffled(1)->target(0), 0.0f);
}

} // namespace

} // namespace training_samples_test
