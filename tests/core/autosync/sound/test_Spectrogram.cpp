// Spectrograms against an independent transform in double precision, their normalisation, and
// their use from several threads.

#include "autosync/sound/Spectrogram.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace {

using autosync::FRAME_BINS;
using autosync::FRAME_SAMPLES;

QVector<short> randomPcm(int count, unsigned seed)
{
    // A fixed seed gives the same samples on each run, and the range of ±20000 fits a short.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    QVector<short> pcm(count);
    for (short& s : pcm)
        s = short(sample(random));
    return pcm;
}

// Bin b of the Hann-windowed frame by the definition of the transform.
std::complex<double> referenceBin(short const* frame, int b)
{
    std::complex<double> sum = 0.0;
    for (int j = 0; j < FRAME_SAMPLES; ++j) {
        // The symmetric form of the window: dividing by FRAME_SAMPLES - 1 makes the weight 0 at
        // both the first and the last sample. Dividing by FRAME_SAMPLES would give slightly
        // different values.
        double const w = (1.0 - std::cos(2.0 * M_PI * j / (FRAME_SAMPLES - 1))) * 0.5;
        // Summed term by term, slow but with no fast transform whose errors could match those of
        // the tested code.
        sum += frame[j] * w * std::polar(1.0, -2.0 * M_PI * double(j) * b / FRAME_SAMPLES);
    }
    return sum;
}

// The whole spectrogram in double precision, the quantiles found by sorting.
std::vector<double> referenceSpectrogram(QVector<short> const& pcm)
{
    // The integer division drops samples that fill no frame: 10 frames and 100 samples give 10.
    int const frames = pcm.size() / FRAME_SAMPLES;
    std::vector<double> values;
    for (int f = 0; f < frames; ++f) {
        for (int b = 0; b < FRAME_BINS; ++b) {
            std::complex<double> const x = referenceBin(pcm.constData() + f * FRAME_SAMPLES, b);
            double const m = b >= 2 ? std::abs(x) : std::abs(x.real());
            // The logarithm of 0 is minus infinity and would spoil the mean, so a zero magnitude
            // counts as 0.
            values.push_back(m == 0.0 ? 0.0 : std::log(m));
        }
    }
    double mean = 0.0;
    for (double const v : values)
        mean += v;
    mean /= double(values.size());
    std::vector<double> sorted;
    for (double& v : values) {
        v -= mean;
        sorted.push_back(v);
    }
    std::sort(sorted.begin(), sorted.end());
    // The rank of the quantiles, one per cent of the values but at least 1: 1280 values give 12,
    // 128 give 1.
    size_t const j = std::max<size_t>(1, values.size() / 100);
    // The larger magnitude of the j-th smallest and j-th largest value. Values further out than
    // this are clamped to ±1 below.
    double const scale = std::max(std::fabs(sorted[j - 1]), std::fabs(sorted[sorted.size() - j]));
    for (double& v : values)
        v = std::max(-1.0, std::min(1.0, v / scale));
    return values;
}

TEST(Spectrogram, MatchesTheTransformByDefinition)
{
    // Ten frames and a few samples that fill no frame.
    QVector<short> const pcm = randomPcm(10 * FRAME_SAMPLES + 100, 7);
    QList<double> progress;
    QVector<float> const spectrogram = getSpectrogramFromRawPcm(pcm, [&](double x) { progress.append(x); });
    std::vector<double> const expected = referenceSpectrogram(pcm);
    ASSERT_EQ(spectrogram.size(), int(expected.size()));
    for (int i = 0; i < spectrogram.size(); ++i)
        ASSERT_NEAR(spectrogram[i], expected[size_t(i)], 1e-4) << "value " << i;
    EXPECT_EQ(progress.first(), 0.0);
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(Spectrogram, BinsZeroAndOneByTheirRealPartOnly)
{
    // A sine that falls into bin 1: its transform there is nearly all imaginary.
    QVector<short> pcm(FRAME_SAMPLES);
    // The phase of 0.3 keeps a real part to measure: it is about sin(0.3) = 0.296 of the
    // magnitude. With no phase it would nearly vanish, and its logarithm would hang on rounding.
    for (int j = 0; j < FRAME_SAMPLES; ++j)
        pcm[j] = short(std::lround(10000.0 * std::sin(2.0 * M_PI * j / FRAME_SAMPLES + 0.3)));
    // Taken before centring and scaling, which would hide the absolute level compared here.
    QVector<float> const raw = autosync::logMagnitudes(pcm, nullProgressReceiver, 1);
    ASSERT_EQ(raw.size(), FRAME_BINS);
    for (int b : {0, 1, 2, 3}) {
        std::complex<double> const x = referenceBin(pcm.constData(), b);
        double const expected = std::log(b >= 2 ? std::abs(x) : std::abs(x.real()));
        EXPECT_NEAR(raw[b], expected, 1e-3) << "bin " << b;
    }
    std::complex<double> const bin1 = referenceBin(pcm.constData(), 1);
    // The logarithm of 0.296 is about -1.2, so a bin 1 taken by its full magnitude would miss this
    // bound clearly.
    EXPECT_LT(raw[1], std::log(std::abs(bin1)) - 0.5);
}

TEST(Spectrogram, ShortAndSilentSounds)
{
    struct Case
    {
        int samples;
        int values;
    };
    // The sample counts lie on both sides of the frame limits: 2047 is one short of a frame, and
    // 4095 one short of two.
    for (Case const c : {Case{0, 0}, Case{2047, 0}, Case{2048, 128}, Case{4095, 128}, Case{4096, 256}}) {
        SCOPED_TRACE(c.samples);
        QList<double> progress;
        QVector<float> const spectrogram
            = getSpectrogramFromRawPcm(randomPcm(c.samples, 3), [&](double x) { progress.append(x); });
        EXPECT_EQ(spectrogram.size(), c.values);
        if (c.values == 0) {
            // Without a frame the progress stops at 0.0 and no final 1.0 follows. The `continue`
            // also keeps the code below from dereferencing the end of an empty vector.
            EXPECT_EQ(progress, QList<double>({0.0}));
            continue;
        }
        EXPECT_EQ(progress.last(), 1.0);
        auto const [low, high] = std::minmax_element(spectrogram.begin(), spectrogram.end());
        EXPECT_GE(*low, -1.0f);
        EXPECT_LE(*high, 1.0f);
        if (c.values == 128) { // one value per quantile: the extreme one reaches the bound
            EXPECT_TRUE(*low == -1.0f || *high == 1.0f);
        }
    }

    // Silence has the same value in each bin, so centring leaves zeros and the scale is 0. Values
    // at the mean then become -1, as the next test shows with mixed values.
    QVector<float> const silent = getSpectrogramFromRawPcm(QVector<short>(3 * FRAME_SAMPLES, 0), nullProgressReceiver);
    ASSERT_EQ(silent.size(), 3 * FRAME_BINS);
    for (float const v : silent)
        ASSERT_EQ(v, -1.0f);
}

TEST(Spectrogram, ScaleOfZeroSplitsAtTheMean)
{
    // 200 values: J = 2, and the 2nd smallest and 2nd largest are the mean.
    QVector<float> values(200, 3.0f);
    // 8 and -2 lie equally far from 3, so the mean stays (198 * 3 + 8 - 2) / 200 = 3, exact in
    // floating point. Centred, they are 5 and -5 among zeros.
    values[10] = 8.0f;
    values[20] = -2.0f;
    autosync::normaliseSpectrogram(values);
    EXPECT_EQ(values[10], 1.0f);
    EXPECT_EQ(values[20], -1.0f);
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1.0f), 1);

    // An ordinary scale: the quantiles by rank.
    QVector<float> ramp(300);
    for (int i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i - 150);
    autosync::normaliseSpectrogram(ramp);
    // Mean -0.5; J = 3: the 3rd smallest is -147.5 after centring, the 3rd largest 147.5.
    EXPECT_EQ(ramp[0], -1.0f);
    // ramp[150] was 0 and is 0.5 after centring. ramp[297] was 147, becomes 147.5 and so lands
    // exactly on 1, while ramp[296] stays just below.
    EXPECT_FLOAT_EQ(ramp[150], 0.5f / 147.5f);
    EXPECT_EQ(ramp[297], 1.0f);
    EXPECT_FLOAT_EQ(ramp[296], 146.5f / 147.5f);
}

TEST(Spectrogram, LengthInSeconds)
{
    // 375 frames of 2048 samples are 768000 samples, 16 s at 48 kHz, without a remainder, so the
    // comparison can be exact.
    EXPECT_EQ(spectrogramLengthInSeconds(QVector<float>(375 * FRAME_BINS)), 16.0);
    EXPECT_EQ(spectrogramLengthInSeconds(QVector<float>()), 0.0);
}

TEST(Spectrogram, ThreadsChangeNothing)
{
    // Different seeds and lengths, so that anything mixed up between two simultaneous calls would
    // show in the results.
    QVector<short> const first = randomPcm(700 * FRAME_SAMPLES, 11);
    QVector<short> const second = randomPcm(650 * FRAME_SAMPLES, 12);
    QVector<float> const firstSerial = autosync::spectrogramFromPcm(first, nullProgressReceiver, 1);
    QVector<float> const secondSerial = autosync::spectrogramFromPcm(second, nullProgressReceiver, 1);
    EXPECT_EQ(autosync::spectrogramFromPcm(first, nullProgressReceiver, 4), firstSerial);

    // Two at the same time, each spread over threads.
    QVector<float> firstParallel;
    QVector<float> secondParallel;
    // The other thread writes secondParallel, which may be read only after the join. The results
    // must equal the serial ones bit for bit, with no tolerance for a different order of work.
    std::thread other([&] { secondParallel = getSpectrogramFromRawPcm(second, nullProgressReceiver); });
    firstParallel = getSpectrogramFromRawPcm(first, nullProgressReceiver);
    other.join();
    EXPECT_EQ(firstParallel, firstSerial);
    EXPECT_EQ(secondParallel, secondSerial);
}

} // namespace
