/*
 * Turns a spectrogram into scaled acceleration measurements, one per window centre. The
 * constructor reorders the flat parameter list so that the 16 weights sharing one input lie side
 * by side, which the vector loops rely on. extractAcceleration cuts the windows into batches, and
 * predict takes each window through convolution, bias and tanh, the hidden layer and the single
 * output. The two inner loops are compiled once for AVX2 and once plainly, and predict picks a
 * version at run time.
 */
#include "autosync/network/DirectPrediction.h"

#include "autosync/foundation/ChunkedParallel.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace autosync {

namespace {

// Eight floats; the compiler maps them onto the widest vector registers the function is built for.
typedef float Lanes __attribute__((vector_size(32)));
static_assert(CONV_MAPS == 16 && HIDDEN_UNITS == 16, "two lane groups per row of maps or units");
// Kernel positions computed together (they share every kernel load).
constexpr int ROWS = 4;
// A remainder would make the last block read past the frame's 128 bins and write into the next
// map's positions.
static_assert(CONV_POSITIONS % ROWS == 0, "whole blocks of positions");

// conv[map * 104 + position] of the window whose first frame starts at `window` (frame-major
// spectrogram rows of 128 bins), before bias and activation.
inline __attribute__((always_inline)) void convolveWindow(float const* window, float const* kernel, float* conv)
{
    for (int h = 0; h < CONV_POSITIONS; h += ROWS) {
        Lanes sum[ROWS][2] = {};
        for (int t = 0; t < KERNEL_SIZE; ++t) {
            // The highest bin read is 100 + 24 + 3 = 127, the last one of the frame.
            float const* row = window + t * FRAME_BINS + h;
            float const* w = kernel + t * KERNEL_SIZE * CONV_MAPS;
            for (int k = 0; k < KERNEL_SIZE; ++k, w += CONV_MAPS) {
                Lanes low;
                Lanes high;
                // memcpy loads the lanes because a float pointer need not have the 32-byte
                // alignment of Lanes.
                std::memcpy(&low, w, sizeof low);
                std::memcpy(&high, w + 8, sizeof high);
                for (int r = 0; r < ROWS; ++r) {
                    float const s = row[k + r];
                    sum[r][0] += s * low;
                    sum[r][1] += s * high;
                }
            }
        }
        for (int r = 0; r < ROWS; ++r) {
            float maps[CONV_MAPS];
            std::memcpy(maps, &sum[r][0], sizeof sum[r][0]);
            std::memcpy(maps + 8, &sum[r][1], sizeof sum[r][1]);
            // The sums hold 16 maps per position, but the hidden weights expect all positions of
            // one map together: map 2 at position 9 goes to 2 * 104 + 9 = 217.
            for (int m = 0; m < CONV_MAPS; ++m)
                conv[m * CONV_POSITIONS + h + r] = maps[m];
        }
    }
}

// hidden[unit] += sum over inputs of conv[input] * weights[input][unit].
inline __attribute__((always_inline)) void hiddenLayer(float const* conv, float const* weights, float* hidden)
{
    // The sums start at zero and overwrite hidden at the end, so the caller need not clear it.
    Lanes low = {};
    Lanes high = {};
    for (int i = 0; i < CONV_OUTPUTS; ++i, weights += HIDDEN_UNITS) {
        Lanes w0;
        Lanes w1;
        std::memcpy(&w0, weights, sizeof w0);
        std::memcpy(&w1, weights + 8, sizeof w1);
        low += conv[i] * w0;
        high += conv[i] * w1;
    }
    std::memcpy(hidden, &low, sizeof low);
    std::memcpy(hidden + 8, &high, sizeof high);
}

// The forced inlining compiles the shared body for this function's target. Call it only when
// hasAvx2() is true, as other processors stop on an illegal instruction.
__attribute__((target("avx2"))) void convolveWindowAvx2(float const* window, float const* kernel, float* conv)
{
    convolveWindow(window, kernel, conv);
}

__attribute__((target("avx2"))) void hiddenLayerAvx2(float const* conv, float const* weights, float* hidden)
{
    hiddenLayer(conv, weights, hidden);
}

void convolveWindowPlain(float const* window, float const* kernel, float* conv)
{
    convolveWindow(window, kernel, conv);
}

void hiddenLayerPlain(float const* conv, float const* weights, float* hidden)
{
    hiddenLayer(conv, weights, hidden);
}

bool hasAvx2()
{
    static bool const has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace

DirectNetwork::DirectNetwork(QVector<float> const& parameters)
    : m_kernel(CONV_WEIGHTS)
    , m_convBias(CONV_MAPS)
    , m_hidden(HIDDEN_WEIGHTS)
    , m_hiddenBias(HIDDEN_UNITS)
    , m_output(HIDDEN_UNITS)
{
    // Release builds drop this check; a shorter list would then be read past its end.
    Q_ASSERT(parameters.size() == PARAMETER_COUNT);
    float const* p = parameters.constData();
    // The library's kernel of map m: 25 rows (bin offsets k) of 25 frames t.
    for (int m = 0; m < CONV_MAPS; ++m) {
        for (int k = 0; k < KERNEL_SIZE; ++k) {
            // For map 3, k = 2, t = 1 the value at 3 * 625 + 2 * 25 + 1 = 1926 moves to (1 * 25 +
            // 2) * 16 + 3 = 435.
            for (int t = 0; t < KERNEL_SIZE; ++t)
                m_kernel[(t * KERNEL_SIZE + k) * CONV_MAPS + m] = *p++;
        }
    }
    std::copy(p, p + CONV_MAPS, m_convBias.begin());
    p += CONV_MAPS;
    std::copy(p, p + HIDDEN_WEIGHTS, m_hidden.begin());
    p += HIDDEN_WEIGHTS;
    std::copy(p, p + HIDDEN_UNITS, m_hiddenBias.begin());
    p += HIDDEN_UNITS;
    std::copy(p, p + HIDDEN_UNITS, m_output.begin());
    p += HIDDEN_UNITS;
    m_outputBias = *p;
}

void DirectNetwork::predict(float const* spectrogram, int first, int count, float* outputs) const
{
    bool const avx2 = hasAvx2();
    float conv[CONV_OUTPUTS];
    float hidden[HIDDEN_UNITS];
    // After a stop request the remaining outputs keep their old values.
    for (int i = 0; i < count && !chunkStopRequested(); ++i) {
        // The window starts 12 frames before its centre, so the caller must ensure 12 frames on
        // either side. The 64-bit product keeps long spectrograms from overflowing int.
        float const* window = spectrogram + qint64(first + i - HALF_WINDOW) * FRAME_BINS;
        if (avx2)
            convolveWindowAvx2(window, m_kernel.data(), conv);
        else
            convolveWindowPlain(window, m_kernel.data(), conv);
        for (int m = 0; m < CONV_MAPS; ++m) {
            for (int h = 0; h < CONV_POSITIONS; ++h) {
                float& value = conv[m * CONV_POSITIONS + h];
                value = std::tanh(value + m_convBias[m]);
            }
        }
        if (avx2)
            hiddenLayerAvx2(conv, m_hidden.data(), hidden);
        else
            hiddenLayerPlain(conv, m_hidden.data(), hidden);
        float sum = 0.0f;
        for (int u = 0; u < HIDDEN_UNITS; ++u)
            sum += m_output[u] * std::tanh(hidden[u] + m_hiddenBias[u]);
        outputs[i] = std::tanh(sum + m_outputBias);
    }
}

QVector<Measurement> DirectNetwork::extractAcceleration(QVector<float> const& spectrogram,
                                                        ProgressReceiver const& progress, int threads) const
{
    int const frames = spectrogram.size() / FRAME_BINS;
    int const windows = frames - 2 * HALF_WINDOW;
    // Fewer than 24 frames give a negative count, which would become a huge size_t without the
    // max.
    std::vector<float> outputs(size_t(std::max(windows, 0)));
    // Rounds up: 300 windows make 3 batches, the last with 44.
    int const batches = (windows + BATCH_WINDOWS - 1) / BATCH_WINDOWS;
    progress(0.0);
    throwIfInterrupted();
    runChunks(
        batches, threads,
        [&](int batch) {
            int const first = batch * BATCH_WINDOWS;
            // Each batch writes only its own slice of outputs, so the threads need no lock.
            predict(spectrogram.constData(), HALF_WINDOW + first, std::min(BATCH_WINDOWS, windows - first),
                    outputs.data() + first);
        },
        [&](int finished) {
            // Skipping the last batch keeps the fraction below 1, as 3 * 128 of 300 windows would
            // exceed it.
            if (finished < batches) {
                progress(double(finished * BATCH_WINDOWS) / windows);
                throwIfInterrupted();
            }
        });
    QVector<Measurement> result;
    result.reserve(windows);
    // Appending after all batches keeps the measurements in time order, whichever batch finished
    // first.
    for (int i = 0; i < windows; ++i)
        result.append(windowMeasurement(HALF_WINDOW + i, outputs[size_t(i)]));
    progress(1.0);
    return result;
}

} // namespace autosync
