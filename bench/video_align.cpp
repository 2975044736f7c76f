// The video alignment's three costs the user waits for, each against a baseline in the same run:
//
//   ./build-rel/bench/video_align
//   ./build-rel/bench/video_align --benchmark_repetitions=5      with the spread of the repetitions
//   ./build-rel/bench/video_align --default-allocator             with the C library's own settings
//
// Everything is measured with the allocator settings the program runs with: main calls
// keepFreedMemoryForReuse() first, as the program does once it has imported anything (freed memory
// stays in the process, blocks up to 32 MiB come from the heap). --default-allocator leaves the C
// library's own settings, where the memory of the result vectors (a few hundred KB each) goes back
// to the system when freed and is faulted in anew by the next call: the baseline below then costs
// several times as much.
//
// SeriesPreparation/wheel:0 and /wheel:1: what "Align automatically" does on the GUI thread before its
// worker starts (the speed view of the run, smoothed, in m/s, and its speed and acceleration on the
// engine's frame grid) for a 30-minute run of one-minute laps, its speed from GPS at 10 Hz
// (wheel:0) or from a wheel sensor at 100 Hz (wheel:1). Baseline: one plain getValues of the run's
// own view of that channel over the same range on the same grid. Goal: ratio <= 3. The wheel
// sensor's run is long enough to be smoothed in parts on several threads: its figure depends on
// how many processors are free (`uptime`).
//
// CloseWhileAligning/stage:0 to 3 (decode, spectrogram, prediction, search): the alignment dialog on
// that run and a 30-minute clip runs the real engine (a model file of untrained weights); when the worker is
// well into the stage, the dialog is destroyed. reports_after_close counts the progress reports
// the worker still made after the close (at most 1: the report that ended it); close_to_end_ms is
// the time from the close to the worker's end, close_to_end_reports the same in the stage's median
// time between two reports, close_to_failed_ms the time until the stage had stopped (the worker's
// failure signal). Goal: reports_after_close <= 1 and close_to_end_reports <= 1.
//
// Discovery: the chapters of a GH recording chosen in a camera folder of 2,000 files (GH chapters,
// their low-resolution and thumbnail files). Baseline: one listing of that folder. Goal: ratio <= 2.
//
// Every ratio is the median of the iterations' ratios (each iteration measures both sides one after
// the other); ratio_min and ratio_max give their spread. PELLWICK_BENCH_SMOKE=1 (the test suite's
// single run) shrinks the run and clip to 90 s and the folder to 200 files.

#include "BenchSupport.h"
#include "WidgetBenchMain.h"

#include "video/AutosyncThread.h"
#include "video/VideoManagement.h"
#include "video/VideoSyncDialog.h"

#include "autosync/network/AutosyncModelInternal.h"
#include "autosync/search/RunSeries.h"
#include "autosync/sound/AutosyncConstants.h"

#include "model/channels/Channel.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/LargeBuffers.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"
#include "model/views/DataView.h"

#include "MediaClipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

double runSeconds()
{
    return bySize(1800.0, 90.0);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void reportRatios(benchmark::State& state, std::vector<double> const& ratios)
{
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
}

double elapsedMs(QElapsedTimer const& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

QTemporaryDir& scratchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// ---- the run --------------------------------------------------------------------------------------

// Speed over one-minute laps: 25 +- 10 m/s with a short braking dip, in the channel's unit.
double lapSpeed(double t)
{
    double const phase = std::fmod(t, 60.0) / 60.0;
    double const metresPerSecond
        = 25.0 + 10.0 * std::sin(2.0 * M_PI * phase) - 8.0 * std::exp(-std::pow((phase - 0.7) * 20, 2));
    return metresPerSecond * 3.6; // km/h
}

struct Recording
{
    JyxReference<MemoryStore> store{new MemoryStore};
    JyxReference<Run> run;
    JyxReference<Channel> speed;

    // A run of runSeconds() with its speed channel of that type at that rate, beside an RPM channel
    // and the GPS position at 10 Hz (what a kart logger records).
    Recording(Channel::Type speedType, int hertz)
    {
        run = store->newRun();
        speed = addChannel(speedType, hertz, lapSpeed);
        addChannel(Channel::TYPE_RPM, 20, [](double t) { return 9000 + 3000 * std::sin(2 * M_PI * t / 60); });
        addChannel(Channel::TYPE_LATITUDE, 10, [](double t) { return 48.0 + std::sin(2 * M_PI * t / 60) / 1000; });
        addChannel(Channel::TYPE_LONGITUDE, 10, [](double t) { return 11.0 + std::cos(2 * M_PI * t / 60) / 1000; });
    }

    JyxReference<Channel> addChannel(Channel::Type type, int hertz, std::function<double(double)> const& value)
    {
        JyxReference<Channel> const channel = store->newChannel();
        channel->setType(type);
        channel->setUnit(Channel::getUnitByType(type));
        channel->setDisplayUnit(Channel::getUnitByType(type));
        channel->setInterpolationMethod(Channel::getInterpolationMethodByType(type));
        int const samples = int(runSeconds() * hertz);
        QVector<Measurement> values;
        values.reserve(samples + 1);
        for (int i = 0; i <= samples; ++i)
            values.append(Measurement(qint64(i) * TD_ONE_SECOND / hertz, value(double(i) / hertz)));
        run->newData(channel, false)->setRawValues(values);
        return channel;
    }
};

Recording& gpsRecording()
{
    static Recording recording(Channel::TYPE_GPS_SPEED, 10);
    return recording;
}

Recording& wheelRecording()
{
    static Recording recording(Channel::TYPE_SPEED, 100);
    return recording;
}

// ---- series preparation -----------------------------------------------------------------------------

void BM_SeriesPreparation(benchmark::State& state)
{
    Recording& recording = state.range(0) == 0 ? gpsRecording() : wheelRecording();
    std::vector<double> ratios;
    double preparationMs = 0, plainMs = 0;
    int samples = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        JyxReference<DataView> const view = getSpeedDataViewForAutosync(recording.run);
        QPair<QVector<double>, QVector<double>> const series = getSpeedAndAccelerationForAutosync(view, true);
        double const preparation = elapsedMs(timer);
        benchmark::DoNotOptimize(series.first.constData());

        timer.restart();
        JyxReference<DataView> const plain = recording.run->getDataView(recording.speed, QColor(), true, true, true);
        QVector<double> const values = plain->getValues(plain->getMinX(), plain->getMaxX(), autosync::FRAME_PERIOD);
        double const baseline = elapsedMs(timer);
        benchmark::DoNotOptimize(values.constData());

        preparationMs += preparation;
        plainMs += baseline;
        samples = series.first.size();
        ratios.push_back(preparation / baseline);
    }
    reportRatios(state, ratios);
    state.counters["preparation_ms"] = preparationMs / double(state.iterations());
    state.counters["getValues_ms"] = plainMs / double(state.iterations());
    state.counters["samples"] = samples;
}
BENCHMARK(BM_SeriesPreparation)
    ->ArgName("wheel")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(20, 1));

// ---- closing while aligning ---------------------------------------------------------------------------

QString const& clipPath()
{
    static QString const path = [] {
        av_log_set_level(AV_LOG_ERROR);
        QString const file = scratchFolder().filePath(QStringLiteral("GH010001.MP4"));
        pellwick::test::ClipSpec spec;
        spec.seconds = runSeconds();
        QElapsedTimer timer;
        timer.start();
        QString const error = pellwick::test::writeClip(file, spec);
        if (!error.isEmpty())
            qFatal("Cannot write the clip: %s", qPrintable(error));
        std::fprintf(stderr, "Wrote a %.0f s clip in %.1f s\n", spec.seconds, timer.elapsed() / 1000.0);
        return file;
    }();
    return path;
}

QString const& modelPath()
{
    static QString const path = [] {
        QString const file = scratchFolder().filePath(QStringLiteral("autosyncmodel.bin"));
        AutosyncModelInternal().save(file);
        return file;
    }();
    return path;
}

// The stages the dialog is closed in: the engine's stage and where in it (its own progress).
struct Moment
{
    char const* name;
    int stage;
    double from;
};
// Decoding is closed after its 3000th packet (its progress is packets / (packets + 200)).
Moment const moments[] = {
    {"decode", 0, 3000.0 / 3200.0}, {"spectrogram", 1, 0.3}, {"prediction", 2, 0.2}, {"search", 2, 0.71}};

// What the worker's progress receivers saw, written on the worker thread.
struct Watch
{
    QElapsedTimer clock;
    Moment moment{};
    std::atomic<bool> due{false};
    std::atomic<qint64> closedAt{-1};
    std::atomic<int> afterClose{0};
    std::atomic<qint64> endedAt{-1};
    std::atomic<qint64> failedAt{-1};
    QMutex mutex;
    std::vector<qint64> stageTimes;

    void reported(int stage, double p)
    {
        qint64 const now = clock.nsecsElapsed();
        if (closedAt.load() >= 0) {
            ++afterClose;
            return;
        }
        if (stage != moment.stage)
            return;
        QMutexLocker const lock(&mutex);
        stageTimes.push_back(now);
        if (p >= moment.from)
            due = true;
    }

    double medianIntervalMs()
    {
        QMutexLocker const lock(&mutex);
        std::vector<double> intervals;
        for (size_t i = 1; i < stageTimes.size(); ++i)
            intervals.push_back((stageTimes[i] - stageTimes[i - 1]) / 1e6);
        return median(intervals);
    }
};

// The real engine, its progress receivers watched.
AutosyncThread::Engine watchedEngine(std::shared_ptr<Watch> const& watch)
{
    AutosyncThread::Engine const real = AutosyncThread::realEngine();
    auto const watched = [watch](int stage, ProgressReceiver const& progress) -> ProgressReceiver {
        return [watch, stage, progress](double p) {
            watch->reported(stage, p);
            progress(p);
        };
    };
    AutosyncThread::Engine engine = real;
    engine.decode = [real, watched](QString const& file, ProgressReceiver const& progress) {
        return real.decode(file, watched(0, progress));
    };
    engine.spectrogram = [real, watched](QVector<short> const& pcm, ProgressReceiver const& progress) {
        return real.spectrogram(pcm, watched(1, progress));
    };
    engine.search = [real, watched](QVector<float> const& spectrogram, QVector<double> const& speed,
                        QVector<double> const& acceleration, double firstX, ProgressReceiver const& progress) {
        return real.search(spectrogram, speed, acceleration, firstX, watched(2, progress));
    };
    return engine;
}

bool spinUntil(std::function<bool()> const& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

void BM_CloseWhileAligning(benchmark::State& state)
{
    Moment const moment = moments[state.range(0)];
    state.SetLabel(moment.name);
    Recording& recording = gpsRecording();
    WorkingVideoMultiMap const videos = VideoManagement::chaptersOf(clipPath(), recording.run->getParserType());
    std::vector<double> inReports;
    double worstMs = 0, intervals = 0;
    int worstAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto watch = std::make_shared<Watch>();
        watch->moment = moment;
        auto* dialog = new VideoSyncDialog(recording.store, recording.run, videos);
        dialog->setAutosyncModelFile(modelPath());
        dialog->setAutosyncEngine(watchedEngine(watch));
        QCoreApplication::processEvents();
        watch->clock.start();
        dialog->on_buttonAutosync_clicked();
        AutosyncThread* const thread = dialog->getAutosyncThread();
        if (!thread) {
            state.SkipWithError("The alignment did not start");
            delete dialog;
            return;
        }
        QObject::connect(thread, &QThread::finished, [watch] { watch->endedAt = watch->clock.nsecsElapsed(); });
        QObject::connect(
            thread, &AutosyncThread::autosyncFailed, thread,
            [watch] { watch->failedAt = watch->clock.nsecsElapsed(); }, Qt::DirectConnection);
        state.ResumeTiming();
        if (!spinUntil([&] { return watch->due.load() || watch->endedAt.load() >= 0; }, 600000)
            || watch->endedAt.load() >= 0) {
            delete dialog;
            // The smoke run's short clip may leave a stage too few reports to close in.
            if (smokeRun())
                continue;
            state.SkipWithError("The worker ended before the stage was reached");
            return;
        }
        watch->closedAt = watch->clock.nsecsElapsed();
        delete dialog;
        qint64 const gone = watch->clock.nsecsElapsed();
        state.PauseTiming();
        // The thread deletes itself once its finished signal has been handled.
        spinUntil([&] { return watch->endedAt.load() >= 0; }, 10000);
        QCoreApplication::processEvents();
        double const interval = watch->medianIntervalMs();
        double const closeToEnd = (std::max(watch->endedAt.load(), qint64(0)) - watch->closedAt.load()) / 1e6;
        worstMs = std::max(worstMs, closeToEnd);
        worstAfter = std::max(worstAfter, watch->afterClose.load());
        intervals += interval;
        inReports.push_back(interval > 0 ? closeToEnd / interval : 0.0);
        state.counters["close_return_ms"] = (gone - watch->closedAt.load()) / 1e6;
        state.counters["close_to_failed_ms"] = (watch->failedAt.load() - watch->closedAt.load()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["reports_after_close"] = worstAfter;
    state.counters["close_to_end_ms"] = worstMs;
    state.counters["report_interval_ms"] = intervals / double(state.iterations());
    state.counters["close_to_end_reports"] = median(inReports);
    state.counters["close_to_end_reports_max"]
        = inReports.empty() ? 0.0 : *std::max_element(inReports.begin(), inReports.end());
}
BENCHMARK(BM_CloseWhileAligning)
    ->ArgName("stage")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bySize(3, 1));

// ---- chapter discovery ---------------------------------------------------------------------------------

// A camera folder: recordings of four chapters, each chapter as GH<ch><rec>.MP4 with its
// low-resolution GL<ch><rec>.LRV and thumbnail GH<ch><rec>.THM, empty files.
QString const& cameraFolder()
{
    static QString const path = [] {
        QString const folder = scratchFolder().filePath(QStringLiteral("DCIM/100GOPRO"));
        QDir().mkpath(folder);
        int const files = bySize(2000, 200);
        int written = 0;
        for (int recording = 1; written < files; ++recording) {
            for (int chapter = 1; chapter <= 4 && written < files; ++chapter) {
                QString const stem = QStringLiteral("%1%2")
                                         .arg(chapter, 2, 10, QLatin1Char('0'))
                                         .arg(recording, 4, 10, QLatin1Char('0'));
                for (QString const& name :
                    {QStringLiteral("GH%1.MP4"), QStringLiteral("GL%1.LRV"), QStringLiteral("GH%1.THM")}) {
                    if (written == files)
                        break;
                    QFile file(QDir(folder).filePath(name.arg(stem)));
                    if (!file.open(QIODevice::WriteOnly))
                        qFatal("Cannot write %s", qPrintable(file.fileName()));
                    ++written;
                }
            }
        }
        return folder;
    }();
    return path;
}

void BM_Discovery(benchmark::State& state)
{
    QString const folder = cameraFolder();
    // The second chapter of a recording in the middle of the folder.
    int const recording = bySize(2000, 200) / 24;
    QString const chosen = QDir(folder).filePath(QStringLiteral("GH02%1.MP4").arg(recording, 4, 10, QLatin1Char('0')));
    std::vector<double> ratios;
    int chapters = 0, entries = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QStringList const found = VideoManagement::getSimilarVideos(chosen);
        double const discovery = elapsedMs(timer);

        timer.restart();
        QStringList const listed
            = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        double const listing = elapsedMs(timer);

        chapters = found.size();
        entries = listed.size();
        ratios.push_back(discovery / listing);
    }
    if (chapters != 4)
        state.SkipWithError("The recording's four chapters were not found");
    reportRatios(state, ratios);
    state.counters["chapters"] = chapters;
    state.counters["entries"] = entries;
}
BENCHMARK(BM_Discovery)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(bySize(200, 1));

} // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    bool defaultAllocator = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--default-allocator") == 0)
            defaultAllocator = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (!defaultAllocator)
        keepFreedMemoryForReuse();
    benchmark::AddCustomContext("allocator", defaultAllocator ? "default" : "keepFreedMemoryForReuse");
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickVideoAlignBench"));
}
