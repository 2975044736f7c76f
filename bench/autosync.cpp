// The auto-sync engine on a generated half-hour clip (AAC 44.1 kHz stereo in MP4 beside an MPEG-4
// video track; the sound an engine whose revolutions follow one-minute laps) and a run of the
// same laps, with random weights.
//
//   ./build-rel/bench/autosync                          all of it, on the threads the process may use
//   taskset -c 0,1 ./build-rel/bench/autosync ...       on two cores
//   PELLWICK_BENCH_CLIP_MINUTES=5 ./build-rel/bench/autosync   a shorter clip
//
// Whole: decoding, spectrogram, prediction and search one after the other, with each stage's
// share, the real-time factor and the peak memory above the start as a multiple of the decoded
// sound's buffer. Cancel: how many progress reports a stage makes after it is asked to stop.
// Prediction: the library's forward pass against the direct one on the same windows. Search: the
// lag search on one thread against all. Training: one epoch on 2 and on 8 threads, each repetition
// in a fresh process, with its peak memory per sample.

#include "BenchSupport.h"

#include "autosync/AutoSync.h"
#include "autosync/foundation/ChunkedParallel.h"
#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/network/NetworkLayout.h"
#include "autosync/search/OffsetSearch.h"

#include "MediaClipWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

namespace {

double clipSeconds()
{
    static double const seconds = [] {
        bool ok = false;
        double const minutes = qEnvironmentVariable("PELLWICK_BENCH_CLIP_MINUTES").toDouble(&ok);
        // A smoke run keeps the search its minimum overlap of 60 s of predictions (and the 25
        // frames of the first window).
        return ok && minutes > 0.0 ? minutes * 60.0 : bySize(1800.0, 64.0);
    }();
    return seconds;
}

// Revolutions of one-minute laps: 8000 +- 4000 per minute; two pulses per revolution.
double engine(double t)
{
    double const lap = 60.0;
    double const base = 2.0 * 8000.0 / 60.0;
    double const swing = 2.0 * 4000.0 / 60.0;
    // The phase of a frequency base + swing * sin(2 pi t / lap), integrated.
    double const phase = 2.0 * M_PI * (base * t - swing * lap / (2.0 * M_PI) * std::cos(2.0 * M_PI * t / lap));
    double value = 0.0;
    for (int h = 1; h <= 8; ++h)
        value += std::sin(h * phase) / (h + 1);
    // Wind and tyres: a cheap deterministic noise.
    double const noise = std::sin(t * 12345.678 + std::sin(t * 987.65) * 100.0);
    return 0.18 * value + 0.03 * noise;
}

QString const& clipPath()
{
    static QTemporaryDir folder;
    static QString const path = [] {
        QString const file = folder.filePath(QStringLiteral("half-hour.mp4"));
        pellwick::test::ClipSpec spec;
        spec.seconds = clipSeconds();
        spec.signal = engine;
        QElapsedTimer timer;
        timer.start();
        QString const error = pellwick::test::writeClip(file, spec);
        if (!error.isEmpty())
            qFatal("Cannot write the clip: %s", qPrintable(error));
        std::fprintf(stderr, "Wrote a %.0f s clip in %.1f s (%lld bytes)\n", spec.seconds, timer.elapsed() / 1000.0,
                     QFile(file).size());
        return file;
    }();
    return path;
}

// The run of the same laps on the frame grid: speed 25 +- 10 m/s, its derivative clamped and scaled.
struct RunSide
{
    QVector<double> speed;
    QVector<double> acceleration;
};

RunSide const& runSide()
{
    static RunSide const run = [] {
        RunSide r;
        int const n = int(clipSeconds() / autosync::FRAME_PERIOD);
        for (int i = 0; i < n; ++i) {
            double const t = i * autosync::FRAME_PERIOD + 3.0; // the video starts 3 s into the run
            r.speed.append(25.0 + 10.0 * std::sin(2.0 * M_PI * t / 60.0));
            r.acceleration.append(
                autosync::clampAndScaleAcceleration(10.0 * 2.0 * M_PI / 60.0 * std::cos(2.0 * M_PI * t / 60.0)));
        }
        return r;
    }();
    return run;
}

JyxReference<AutosyncModelInternal> randomModel()
{
    JyxReference<AutosyncModelInternal> model(new AutosyncModelInternal);
    std::mt19937 random(5);
    QVector<float> parameters = model->parameters();
    std::uniform_real_distribution<float> value(-0.06f, 0.06f);
    for (float& p : parameters)
        p = value(random);
    model->setParameters(parameters);
    return model;
}

// A size of /proc/self/status in bytes: "VmHWM:" the peak resident memory since the last reset,
// "VmRSS:" the present one.
qint64 statusBytes(QByteArray const& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// Resets the peak to the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double seconds(QElapsedTimer const& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

void BM_Whole(benchmark::State& state)
{
    QString const path = clipPath();
    RunSide const& run = runSide();
    JyxReference<AutosyncModelInternal> const model = randomModel();
    double decode = 0, spectrogram = 0, prediction = 0, search = 0, memory = 0;
    for (auto _ : state) {
        resetPeak();
        qint64 const before = statusBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        QVector<short> pcm = getRawPcmFromVideo(path, autosync::SAMPLE_RATE, nullProgressReceiver);
        decode += seconds(timer);
        timer.restart();
        QVector<float> const frames = getSpectrogramFromRawPcm(pcm, nullProgressReceiver);
        spectrogram += seconds(timer);
        double const pcmBytes = double(pcm.size()) * sizeof(short);
        pcm = QVector<short>();
        timer.restart();
        QVector<Measurement> const predicted = model->extractAcceleration(frames, nullProgressReceiver);
        prediction += seconds(timer);
        timer.restart();
        QVector<double> values;
        for (Measurement const& m : predicted)
            values.append(m.value);
        autosync::LagChoice const choice
            = autosync::searchBestLag(values, run.speed, run.acceleration, nullProgressReceiver, autosync::availableThreads());
        search += seconds(timer);
        benchmark::DoNotOptimize(choice);
        memory = std::max(memory, double(statusBytes("VmHWM:") - before) / pcmBytes);
    }
    double const n = double(state.iterations());
    double const total = (decode + spectrogram + prediction + search) / n;
    state.counters["threads"] = autosync::availableThreads();
    state.counters["clip_s"] = clipSeconds();
    state.counters["realtime_x"] = clipSeconds() / total;
    state.counters["decode_s"] = decode / n;
    state.counters["spectrogram_s"] = spectrogram / n;
    state.counters["prediction_s"] = prediction / n;
    state.counters["search_s"] = search / n;
    state.counters["decode_%"] = 100.0 * decode / n / total;
    state.counters["spectrogram_%"] = 100.0 * spectrogram / n / total;
    state.counters["prediction_%"] = 100.0 * prediction / n / total;
    state.counters["search_%"] = 100.0 * search / n / total;
    state.counters["peak_per_pcm"] = memory;
}
BENCHMARK(BM_Whole)->Unit(benchmark::kSecond)->Iterations(bySize(3, 1))->UseRealTime();

// Each stage asked to stop a while after it started: the progress reports it still makes after the
// request (1: the report that throws) and how long that took.
void BM_Cancel(benchmark::State& state)
{
    QString const path = clipPath();
    RunSide const& run = runSide();
    JyxReference<AutosyncModelInternal> const model = randomModel();
    QVector<short> const pcm = getRawPcmFromVideo(path, autosync::SAMPLE_RATE, nullProgressReceiver);
    QVector<float> const frames = getSpectrogramFromRawPcm(pcm, nullProgressReceiver);
    int worstReports = 0;
    double worstMs = 0.0;
    for (auto _ : state) {
        int stage = 0;
        for (std::function<void(ProgressReceiver const&)> const& work :
             std::initializer_list<std::function<void(ProgressReceiver const&)>>{
                 [&](ProgressReceiver const& p) { getRawPcmFromVideo(path, autosync::SAMPLE_RATE, p); },
                 [&](ProgressReceiver const& p) { getSpectrogramFromRawPcm(pcm, p); },
                 [&](ProgressReceiver const& p) {
                     model->getOffset(frames, run.speed, run.acceleration, 0.0, p);
                 }}) {
            std::atomic<bool> asked{false};
            std::atomic<qint64> askedAt{0};
            QElapsedTimer clock;
            clock.start();
            int after = 0;
            std::thread asker([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(stage == 0 ? 300 : 60));
                askedAt = clock.nsecsElapsed();
                asked = true;
            });
            try {
                work([&](double) {
                    if (asked) {
                        ++after;
                        throw Exception(QStringLiteral("Thread was interrupted."));
                    }
                });
            } catch (Exception const&) {
            }
            qint64 const caught = clock.nsecsElapsed();
            asker.join();
            worstReports = std::max(worstReports, after);
            if (after > 0)
                worstMs = std::max(worstMs, (caught - askedAt) / 1e6);
            ++stage;
        }
    }
    state.counters["reports_after_request"] = worstReports;
    state.counters["worst_ms_to_stop"] = worstMs;
}
BENCHMARK(BM_Cancel)->Unit(benchmark::kMillisecond)->Iterations(bySize(3, 1))->UseRealTime();

// Two minutes of windows through the library's forward pass and the direct one.
void BM_Prediction(benchmark::State& state)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    QVector<float> spectrogram(int(bySize(120.0, 3.0) / autosync::FRAME_PERIOD) * autosync::FRAME_BINS);
    for (float& v : spectrogram)
        v = value(random);
    JyxReference<AutosyncModelInternal> const model = randomModel();
    double library = 0, direct = 0, difference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        model->setPrediction(AutosyncModelInternal::Prediction::Library);
        timer.start();
        QVector<Measurement> const slow = model->extractAcceleration(spectrogram, nullProgressReceiver);
        library += seconds(timer);
        model->setPrediction(AutosyncModelInternal::Prediction::Direct);
        timer.restart();
        QVector<Measurement> const fast = model->extractAcceleration(spectrogram, nullProgressReceiver);
        direct += seconds(timer);
        for (int i = 0; i < slow.size(); ++i)
            difference = std::max(difference, std::fabs(slow[i].value - fast[i].value));
    }
    double const n = double(state.iterations());
    state.counters["threads"] = autosync::availableThreads();
    state.counters["library_s"] = library / n;
    state.counters["direct_s"] = direct / n;
    state.counters["speedup"] = library / direct;
    state.counters["max_difference"] = difference;
}
BENCHMARK(BM_Prediction)->Unit(benchmark::kSecond)->Iterations(bySize(3, 1))->UseRealTime();

// The lag search of the half hour on one thread and on all.
void BM_Search(benchmark::State& state)
{
    RunSide const& run = runSide();
    std::mt19937 random(4);
    std::uniform_real_distribution<double> value(-0.25, 0.25);
    QVector<double> predicted(run.speed.size() - 24);
    for (double& v : predicted)
        v = value(random);
    double serial = 0, parallel = 0;
    bool same = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        autosync::LagChoice const one
            = autosync::searchBestLag(predicted, run.speed, run.acceleration, nullProgressReceiver, 1);
        serial += seconds(timer);
        timer.restart();
        autosync::LagChoice const all = autosync::searchBestLag(predicted, run.speed, run.acceleration,
                                                                nullProgressReceiver, autosync::availableThreads());
        parallel += seconds(timer);
        same = same && one.lag == all.lag && one.error == all.error;
    }
    double const n = double(state.iterations());
    state.counters["threads"] = autosync::availableThreads();
    state.counters["serial_s"] = serial / n;
    state.counters["parallel_s"] = parallel / n;
    state.counters["speedup"] = serial / parallel;
    state.counters["same_lag"] = same;
}
BENCHMARK(BM_Search)->Unit(benchmark::kSecond)->Iterations(bySize(3, 1))->UseRealTime();

// One epoch of training on 2,000 samples (the training's own loop and its loss over all samples),
// on the given number of threads, and the memory the samples and the training take per sample:
// the peak resident memory above the one before the samples were built. Every repetition runs in
// a fresh copy of this program (PELLWICK_BENCH_TRAINING_THREADS set), so that its peak is its
// own, not one that an earlier repetition already reached; the copy prints its seconds and bytes.
// A smoke run trains one batch, once per thread count (an epoch of 2,000 took 40 s of CPU in the
// sanitizer build); the copy inherits PELLWICK_BENCH_SMOKE, so it trains as many as this counts.
int trainingSamples()
{
    return bySize(2000, 32);
}

int trainOneEpoch(int threads)
{
    std::mt19937 random(6);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    QVector<float> spectrogram((trainingSamples() + 2 * autosync::HALF_WINDOW) * autosync::FRAME_BINS);
    for (float& v : spectrogram)
        v = value(random);
    JyxReference<AutosyncModelInternal> const model(new AutosyncModelInternal);
    model->initialiseWeights(1);
    resetPeak();
    qint64 const before = statusBytes("VmRSS:");
    double trained = 0.0;
    {
        AutosyncModelInternal::Samples samples;
        samples.reserve(trainingSamples());
        for (int i = 0; i < trainingSamples(); ++i)
            samples.appendWindow(spectrogram.constData(), i + autosync::HALF_WINDOW, value(random));
        QElapsedTimer timer;
        timer.start();
        model->train(samples, 32, 1, threads, [] {}, [&](int) { model->squaredError(samples, threads); });
        trained = seconds(timer);
    }
    std::printf("%.6f %lld\n", trained, statusBytes("VmHWM:") - before);
    return 0;
}

void BM_Training(benchmark::State& state)
{
    int const threads = int(state.range(0));
    double trained = 0.0, worstBytes = 0.0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELLWICK_BENCH_TRAINING_THREADS"), QString::number(threads));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the training copy failed");
            return;
        }
        QList<QByteArray> const figures = child.readAllStandardOutput().trimmed().split(' ');
        double const epochSeconds = figures.value(0).toDouble();
        state.SetIterationTime(epochSeconds);
        trained += epochSeconds;
        worstBytes = std::max(worstBytes, figures.value(1).toDouble() / trainingSamples());
    }
    double const n = double(state.iterations());
    state.counters["threads"] = threads;
    state.counters["samples_per_s"] = trainingSamples() * n / trained;
    state.counters["bytes_per_sample"] = worstBytes;
}
BENCHMARK(BM_Training)->Arg(2)->Arg(8)->Unit(benchmark::kSecond)->Iterations(bySize(3, 1))->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    bool isTrainingCopy = false;
    int const trainingThreads = qEnvironmentVariableIntValue("PELLWICK_BENCH_TRAINING_THREADS", &isTrainingCopy);
    if (isTrainingCopy)
        return trainOneEpoch(trainingThreads);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
