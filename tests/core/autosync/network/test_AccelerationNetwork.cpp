// The acceleration network: its layout, how a window's input is laid out, the windows predicted,
// and the direct forward pass against the library's.

#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/network/DirectPrediction.h"

#include "network/support_Networks.h"

#include <QThread>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using autosync::FRAME_BINS;
using Prediction = AutosyncModelInternal::Prediction;

// Both ways of predicting, so that a test can put the same demands on each.
constexpr Prediction BOTH[] = {Prediction::Library, Prediction::Direct};

TEST(AccelerationNetwork, FixedLayout)
{
    AutosyncModelInternal model;
    // 25 frames of 128 bins make 3200 inputs. The parameters are 10000 convolution weights, 16
    // biases, 26624 hidden weights, 16 biases, 16 output weights and 1 bias: 36673. One value
    // fewer must be refused.
    EXPECT_EQ(model.inputCount(), 3200);
    EXPECT_EQ(model.outputCount(), 1);
    EXPECT_EQ(model.parameters().size(), 36673);
    EXPECT_FALSE(model.setParameters(QVector<float>(36672)));
    QVector<float> const parameters = autosynctest::randomParameters(1);
    ASSERT_TRUE(model.setParameters(parameters));
    EXPECT_EQ(model.parameters(), parameters);
}

// Weights that pass one input value through: convolution map 0 takes only frame t of the window
// at bin offset 0, hidden unit 0 only position h of map 0, the output only hidden unit 0. The
// spectrogram holds 0.5 at one frame and bin of a 25-frame window.
TEST(AccelerationNetwork, InputOfBinBAndFrameTAtBTimes25PlusT)
{
    using namespace autosync;
    struct Case
    {
        // t runs from 0 to 24. h runs from 0 to 103, since a 25-bin kernel fits 128 bins at 104
        // positions.
        int t, h;     // what the weights select
        int frame, bin; // where the value stands
        bool seen;
    };
    // The second case swaps frame and bin, which a transposed input would let through. The next
    // two miss by one bin or one frame. In the last, bin 127 is still under the kernel at position
    // 103, but at bin offset 24, whose weight is 0.
    QList<Case> const cases = {
        {3, 7, 3, 7, true},
        {3, 7, 7, 3, false},
        {3, 7, 3, 8, false},
        {3, 7, 4, 7, false},
        {0, 0, 0, 0, true},
        {24, 103, 24, 103, true},
        {24, 103, 24, 127, false},
    };
    // The value passes one tanh in each of the three layers, and the output is scaled by 0.25: 0.5
    // becomes about 0.462, 0.432, 0.407 and at last 0.102. An unseen value leaves 0 all the way,
    // as every bias is 0.
    float const expected = float(std::tanh(std::tanh(std::tanh(0.5f))) * 0.25f);
    for (Case const& c : cases) {
        QVector<float> parameters(PARAMETER_COUNT, 0.0f);
        // Kernel weights are ordered by map, then bin offset, then frame.
        parameters[0 * KERNEL_SIZE * KERNEL_SIZE + 0 * KERNEL_SIZE + c.t] = 1.0f;
        // Hidden weights are grouped by convolution output, with 16 units for each. For h = 7 the
        // index is 10016 + 7 * 16 = 10128.
        parameters[CONV_WEIGHTS + CONV_MAPS + (0 * CONV_POSITIONS + c.h) * HIDDEN_UNITS + 0] = 1.0f;
        // Index 36656, the first output weight. The output bias is the very last parameter, at
        // 36672.
        parameters[CONV_WEIGHTS + CONV_MAPS + HIDDEN_WEIGHTS + HIDDEN_UNITS + 0] = 1.0f;
        QVector<float> spectrogram(WINDOW_FRAMES * FRAME_BINS, 0.0f);
        // The spectrogram is stored frame by frame: frame 3, bin 7 is value 391, while the network
        // takes it as input 7 * 25 + 3 = 178.
        spectrogram[c.frame * FRAME_BINS + c.bin] = 0.5f;
        for (Prediction const prediction : BOTH) {
            SCOPED_TRACE(testing::Message() << "t " << c.t << " h " << c.h << " frame " << c.frame << " bin " << c.bin
                                            << (prediction == Prediction::Direct ? " direct" : " library"));
            AutosyncModelInternal model;
            ASSERT_TRUE(model.setParameters(parameters));
            model.setPrediction(prediction);
            QVector<Measurement> const result = model.extractAcceleration(spectrogram, nullProgressReceiver);
            ASSERT_EQ(result.size(), 1);
            EXPECT_NEAR(result[0].value, c.seen ? expected : 0.0f, 1e-7);
        }
    }
}

TEST(AccelerationNetwork, OneValuePerWindowWithTwelveFramesEitherSide)
{
    AutosyncModelInternal model;
    model.setParameters(autosynctest::randomParameters(2));
    for (Prediction const prediction : BOTH) {
        model.setPrediction(prediction);
        // 25 frames and a few values that fill no frame.
        QVector<float> spectrogram = autosynctest::randomSpectrogram(25, 3);
        // 100 values are fewer than the 128 bins of a frame, so they must add no window and change
        // no result.
        spectrogram.append(QVector<float>(100, 0.9f));
        QVector<Measurement> const one = model.extractAcceleration(spectrogram, nullProgressReceiver);
        ASSERT_EQ(one.size(), 1);
        // The time is that of the window's centre, in nanoseconds: 12 frames of 0.0426667 s are
        // 0.512 s.
        EXPECT_EQ(one[0].time, 512000000);

        try {
            // 24 frames are one too few for a window, which is an error and not an empty result.
            model.extractAcceleration(autosynctest::randomSpectrogram(24, 3), nullProgressReceiver);
            ADD_FAILURE() << "no exception";
        } catch (AutosyncException const& e) {
            EXPECT_EQ(e.getCode(), 2);
            EXPECT_EQ(e.getMessage(), QStringLiteral("Not enough data in the video"));
        }
    }
}

TEST(AccelerationNetwork, EveryWindowAsIfPredictedAlone)
{
    AutosyncModelInternal model;
    model.setParameters(autosynctest::randomParameters(4));
    QVector<float> const spectrogram = autosynctest::randomSpectrogram(153, 5);
    QVector<Measurement> results[2];
    for (Prediction const prediction : BOTH) {
        model.setPrediction(prediction);
        QList<double> progress;
        QVector<Measurement> const result
            = model.extractAcceleration(spectrogram, [&](double x) { progress.append(x); });
        // A window needs 12 frames on either side of its centre, so 153 frames give 153 - 24 = 129
        // windows.
        ASSERT_EQ(result.size(), 129);
        EXPECT_EQ(progress.first(), 0.0);
        EXPECT_EQ(progress.last(), 1.0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        double smallest = 1.0;
        double largest = -1.0;
        for (int i = 0; i < result.size(); ++i) {
            int const centre = 12 + i;
            // Frames i to i + 24, cut out so that the model sees nothing of the neighbouring
            // windows.
            QVector<float> const window = spectrogram.mid((centre - 12) * FRAME_BINS, 25 * FRAME_BINS);
            QVector<Measurement> const alone = model.extractAcceleration(window, nullProgressReceiver);
            ASSERT_EQ(alone.size(), 1);
            // Compared exactly: within one way of predicting, a value must not depend on which
            // windows are computed along with it.
            EXPECT_EQ(result[i].value, alone[0].value) << "window " << i;
            EXPECT_EQ(result[i].time, qint64(centre * 0.042666666666666665 * 1e9));
            EXPECT_LE(std::fabs(result[i].value), 0.25);
            smallest = std::min(smallest, result[i].value);
            largest = std::max(largest, result[i].value);
        }
        // The weights make the outputs vary.
        EXPECT_GT(largest - smallest, 0.05);
        // Library results go to index 0, direct ones to index 1.
        results[prediction == Prediction::Direct] = result;
    }
    // The two ways may round differently, so they are compared with a tolerance, unlike the
    // windows above.
    for (int i = 0; i < 129; ++i)
        EXPECT_NEAR(results[0][i].value, results[1][i].value, 1e-5) << "window " << i;
}

TEST(AccelerationNetwork, DirectPredictionSpreadOverThreads)
{
    AutosyncModelInternal model;
    model.setParameters(autosynctest::randomParameters(6));
    // 413 frames give 389 windows, a number that three threads cannot share evenly.
    QVector<float> const spectrogram = autosynctest::randomSpectrogram(24 + 3 * 128 + 5, 7);
    model.setThreads(1);
    QVector<Measurement> const serial = model.extractAcceleration(spectrogram, nullProgressReceiver);
    model.setThreads(3);
    // Times and values must match exactly, so the number of threads may not affect the rounding.
    EXPECT_EQ(model.extractAcceleration(spectrogram, nullProgressReceiver), serial);

    // Asked to stop: no further batch.
    int calls = 0;
    // The first report is 0.0 and returns normally. The second is the first above 0 and throws, so
    // a count of 2 shows that the exception came through and no report followed it.
    try {
        model.extractAcceleration(spectrogram, [&](double x) {
            ++calls;
            if (x > 0.0)
                throw Exception(QStringLiteral("Thread was interrupted."));
        });
        ADD_FAILURE() << "no exception";
    } catch (Exception const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Thread was interrupted."));
    }
    EXPECT_EQ(calls, 2);
}

} // namespace
