#include "autosync/sound/Spectrogram.h"

#include "autosync/foundation/BackgroundRelease.h"
#include "autosync/foundation/ChunkedParallel.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <queue>
#include <vector>

namespace autosync {

namespace {

// Frames per parallel chunk.
constexpr int CHUNK_FRAMES = 256;
// Values between two looks whether the thread was asked to stop, in a pass without progress.
constexpr int INTERRUPTION_CHECK = 1 << 16;

struct FftwDeleter
{
    void operator()(void* p) const { fftwf_free(p); }
};

// The process's one plan of the 2048-point real forward transform. Executed with the new-array
// interface on buffers allocated like the plan's (fftwf_malloc), which may run on any thread.
fftwf_plan forwardPlan()
{
    static std::mutex mutex;
    static fftwf_plan plan = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!plan) {
        std::unique_ptr<float, FftwDeleter> in(fftwf_alloc_real(FRAME_SAMPLES));
        std::unique_ptr<fftwf_complex, FftwDeleter> out(fftwf_alloc_complex(FRAME_SAMPLES / 2 + 1));
        if (!in || !out)
            throw std::bad_alloc();
        plan = fftwf_plan_dft_r2c_1d(FRAME_SAMPLES, in.get(), out.get(), FFTW_ESTIMATE);
        if (!plan)
            throw std::bad_alloc();
    }
    return plan;
}

// w[i] = (1 - cos(2 pi i / 2047)) / 2, computed in double precision.
std::vector<float> hannWindow()
{
    std::vector<float> window(FRAME_SAMPLES);
    for (int i = 0; i < FRAME_SAMPLES; ++i)
        window[i] = float((1.0 - std::cos(2.0 * M_PI * i / double(FRAME_SAMPLES - 1))) * 0.5);
    return window;
}

// Log magnitudes of bins 0 to 127 of frames [first, end) into out (frame-major).
void transformFrames(short const* samples, int first, int end, std::vector<float> const& window, fftwf_plan plan,
                     float* out)
{
    std::unique_ptr<float, FftwDeleter> in(fftwf_alloc_real(FRAME_SAMPLES));
    std::unique_ptr<fftwf_complex, FftwDeleter> spectrum(fftwf_alloc_complex(FRAME_SAMPLES / 2 + 1));
    if (!in || !spectrum)
        throw std::bad_alloc();
    for (int f = first; f < end && !chunkStopRequested(); ++f) {
        short const* frame = samples + qint64(f) * FRAME_SAMPLES;
        for (int j = 0; j < FRAME_SAMPLES; ++j)
            in.get()[j] = float(frame[j]) * window[j];
        fftwf_execute_dft_r2c(plan, in.get(), spectrum.get());
        float* row = out + qint64(f) * FRAME_BINS;
        for (int b = 0; b < FRAME_BINS; ++b) {
            float const re = spectrum.get()[b][0];
            float const im = b >= 2 ? spectrum.get()[b][1] : 0.0f;
            float const magnitude = std::sqrt(re * re + im * im);
            row[b] = magnitude == 0.0f ? 0.0f : float(std::log(double(magnitude)));
        }
    }
}

// The j-th smallest and the j-th largest value (ranks from 1), each kept in a bounded heap of j
// values while the data pass once.
std::pair<float, float> quantiles(QVector<float> const& values, int j)
{
    std::priority_queue<float> smallest; // its top is the largest of the j smallest
    std::priority_queue<float, std::vector<float>, std::greater<float>> largest;
    int untilCheck = INTERRUPTION_CHECK;
    for (float const v : values) {
        // A long pass on the calling thread, without progress: it stops when that thread is asked to.
        if (--untilCheck == 0) {
            untilCheck = INTERRUPTION_CHECK;
            throwIfInterrupted();
        }
        if (int(smallest.size()) < j)
            smallest.push(v);
        else if (v < smallest.top()) {
            smallest.pop();
            smallest.push(v);
        }
        if (int(largest.size()) < j)
            largest.push(v);
        else if (v > largest.top()) {
            largest.pop();
            largest.push(v);
        }
    }
    return {smallest.top(), largest.top()};
}

} // namespace

QVector<float> logMagnitudes(QVector<short> const& pcm, ProgressReceiver const& progress, int threads)
{
    int const frames = pcm.size() / FRAME_SAMPLES;
    QVector<float> result(frames * FRAME_BINS);
    if (result.isEmpty())
        return result;
    std::vector<float> const window = hannWindow();
    fftwf_plan const plan = forwardPlan();
    short const* samples = pcm.constData();
    float* out = result.data();
    int const chunks = (frames + CHUNK_FRAMES - 1) / CHUNK_FRAMES;
    try {
        runChunks(
            chunks, threads,
            [&](int chunk) {
                int const first = chunk * CHUNK_FRAMES;
                transformFrames(samples, first, std::min(frames, first + CHUNK_FRAMES), window, plan, out);
            },
            [&](int finished) {
                if (finished < chunks)
                    progress(double(finished * CHUNK_FRAMES) / frames);
            });
    } catch (...) {
        // Not wanted any more: freed without holding the caller up.
        releaseInBackground(result);
        throw;
    }
    return result;
}

void normaliseSpectrogram(QVector<float>& values)
{
    int const n = values.size();
    if (n == 0)
        return;
    double sum = 0.0;
    for (float const v : values)
        sum += v;
    float const mean = float(sum / n);
    for (float& v : values)
        v -= mean;

    auto const [low, high] = quantiles(values, std::max(1, n / 100));
    float const scale = std::max(std::fabs(low), std::fabs(high));
    for (float& v : values) {
        v = v / scale;
        if (v > 1.0f)
            v = 1.0f;
        if (!(v > -1.0f))
            v = -1.0f;
    }
}

QVector<float> spectrogramFromPcm(QVector<short> const& pcm, ProgressReceiver const& progress, int threads)
{
    progress(0.0);
    QVector<float> result = logMagnitudes(pcm, progress, threads);
    if (result.isEmpty())
        return result;
    normaliseSpectrogram(result);
    progress(1.0);
    return result;
}

} // namespace autosync

QVector<float> getSpectrogramFromRawPcm(QVector<short> const& pcm, ProgressReceiver progress)
{
    return autosync::spectrogramFromPcm(pcm, progress, autosync::availableThreads());
}

double spectrogramLengthInSeconds(QVector<float> const& spectrogram)
{
    return spectrogram.size() * 2048.0 * 0.0078125 / 48000.0;
}
