// Video playback on a generated 1080p H.264 clip (25 fps, a key frame each second, B-frames, a
// detailed scene panning sideways), written once into the temporary folder and kept there.
//
//   ./build-rel/bench/video
//   PELLWICK_BENCH_VIDEO_SECONDS=60 ./build-rel/bench/video      a longer clip
//
// CursorMove/1 and /4: a cursor move (GlobalState) to the picture of that time on screen in the
// video dock with one and four players; p50 and p95 of the moves. DecodeFromKeyFrame: the
// baseline, FFmpeg alone seeking to the key frame before each of the same times and decoding up
// to its frame (no scaling, no display). ChapterStall: playing across the boundary of two
// chapters, how much longer than one frame period the last picture of the first chapter stays;
// OpenChapter: the baseline, FFmpeg alone opening that file to its first decoded picture.
// FourPlaying: four players playing 10 s in play mode on the real timers; after every play tick
// the distance of each picture, and of each player's clock, to its cursor (largest, p95, share
// beyond 0.1 s), and the pictures skipped.

#include "video/LapVideoWidget.h"
#include "video/VideoWidget.h"
#include "video/player/VideoFrameWidget.h"
#include "video/player/VideoPlayer.h"

#include "state/GlobalState.h"

#include "autosync/media/MediaFile.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"

#include "BenchSupport.h"
#include "MediaClipWriter.h"
#include "WidgetBenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

double clipSeconds()
{
    bool ok = false;
    double const seconds = qEnvironmentVariable("PELLWICK_BENCH_VIDEO_SECONDS").toDouble(&ok);
    // A smoke run plays a 3-second clip of 320 x 180, moves the cursor twice, crosses the chapters
    // once and plays half a second.
    return ok && seconds >= 10.0 ? seconds : bySize(30.0, 3.0);
}

// The clip and a copy under another name (the second chapter), written once per machine.
QString clipPath(int copy = 0)
{
    static QString const folder = [] {
        QString const path = QDir::tempPath() + QStringLiteral("/pellwick-bench-video");
        QDir().mkpath(path);
        return path;
    }();
    QString const name = QStringLiteral("%1/scene1080p_%2s_%3.mp4").arg(folder).arg(clipSeconds()).arg(copy);
    if (QFileInfo::exists(name))
        return name;
    QString const first = QStringLiteral("%1/scene1080p_%2s_0.mp4").arg(folder).arg(clipSeconds());
    if (copy > 0) {
        QFile::copy(clipPath(0), name);
        return name;
    }
    pellwick::test::ClipSpec spec;
    spec.codec = pellwick::test::ClipSpec::Codec::H264;
    spec.picture = pellwick::test::ClipSpec::Picture::Scene;
    spec.width = bySize(1920, 320);
    spec.height = bySize(1080, 180);
    spec.framesPerSecond = 25;
    spec.keyFrameInterval = 25;
    spec.seconds = clipSeconds();
    spec.sound = false;
    QElapsedTimer timer;
    timer.start();
    QString const error = pellwick::test::writeClip(first, spec);
    if (!error.isEmpty())
        qFatal("Cannot write the clip: %s", qPrintable(error));
    std::fprintf(stderr, "Wrote a %.0f s %dx%d clip in %.1f s (%.1f Mbit/s)\n", spec.seconds, spec.width, spec.height,
                 timer.elapsed() / 1000.0, QFile(first).size() * 8.0 / spec.seconds / 1e6);
    return first;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    std::size_t const index = std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

void report(benchmark::State& state, std::vector<double> const& milliseconds)
{
    state.counters["p50_ms"] = percentile(milliseconds, 0.5);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["max_ms"] = percentile(milliseconds, 1.0);
}

bool waitFor(std::function<bool()> const& condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The cursor times of the moves: spread over the clip, away from its last second, the same for
// every benchmark.
std::vector<double> const& moveTimes()
{
    static std::vector<double> const times = [] {
        std::mt19937 random(71);
        std::uniform_real_distribution<double> position(0.0, clipSeconds() - 1.0);
        std::vector<double> result;
        for (int i = 0; i < 64; ++i)
            result.push_back(std::floor(position(random) * 25.0) / 25.0 + 0.01);
        return result;
    }();
    return times;
}

// A store with `laps` runs of one 60-second lap, each with the clip as its chain from offset 0
// (chapters: one or two), the laps selected, and the dock showing them.
struct Scene
{
    JyxReference<MemoryStore> store{new MemoryStore};
    GlobalState* state = GlobalState::instance();
    std::unique_ptr<VideoWidget> dock;
    QList<LapRef> laps;

    Scene(int players, int chapters, QSize const& size)
    {
        state->setStore(store);
        RunSet runs;
        for (int i = 0; i < players; ++i) {
            RunRef const run = store->newRun();
            LapRef const lap = run->newLaps(1).first();
            lap->setSplitTimes({qint64(2 * clipSeconds() * TD_ONE_SECOND)});
            qint64 offset = 0;
            for (int c = 0; c < chapters; ++c) {
                JyxReference<Video> const video = run->newVideo();
                video->setSpecifier(Video::DEFAULT_SPECIFIER);
                video->setPath(QFileInfo(clipPath(c)));
                video->setDuration(qint64(clipSeconds() * TD_ONE_SECOND));
                video->setOffset(offset);
                offset += qint64(clipSeconds() * TD_ONE_SECOND);
            }
            runs.insert(run);
            laps.append(lap);
        }
        state->selectRuns(runs);
        state->selectLaps(LapSet(laps.begin(), laps.end()));
        dock = std::make_unique<VideoWidget>(store, nullptr);
        dock->resize(size);
        dock->show();
        waitFor([this, players] {
            if (dock->players().size() != players)
                return false;
            for (LapVideoWidget* player : dock->players()) {
                if (player->player()->isSeeking() || player->player()->shownPosition() < 0)
                    return false;
            }
            return true;
        });
    }

    ~Scene()
    {
        dock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state->clearLapSelection();
        for (RunRef const& run : state->getSelectedRunSet().values())
            state->deselectRun(run);
        state->closeStore();
    }

    // Moves every lap's cursor and waits until every player shows the frame of that time.
    double move(double seconds)
    {
        QElapsedTimer timer;
        timer.start();
        for (LapRef const& lap : laps)
            state->setLapCursorPosition(lap, DataPosition(seconds, std::numeric_limits<double>::quiet_NaN()));
        qint64 const frame = qint64(std::floor(seconds * 25.0)) * 40;
        bool const shown = waitFor([this, frame] {
            for (LapVideoWidget* player : dock->players()) {
                if (player->player()->isSeeking() || player->player()->shownPosition() != frame)
                    return false;
            }
            return true;
        });
        if (!shown)
            qFatal("The picture of %.3f s never came", seconds);
        return timer.nsecsElapsed() / 1e6;
    }
};

void BM_CursorMove(benchmark::State& state)
{
    int const players = int(state.range(0));
    Scene scene(players, 1, players == 1 ? QSize(960, 560) : QSize(1920, 1100));
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        double const ms = scene.move(moveTimes()[next++ % moveTimes().size()]);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    report(state, times);
}
BENCHMARK(BM_CursorMove)->Arg(1)->Arg(4)->Iterations(bySize(64, 2))->UseManualTime()->Unit(benchmark::kMillisecond);

struct FFmpegReader
{
    media::FormatContextPtr format;
    media::CodecContextPtr codec;
    int stream = -1;
    media::PacketPtr packet{av_packet_alloc()};
    media::FramePtr frame{av_frame_alloc()};

    explicit FFmpegReader(QString const& path)
    {
        format = media::openMediaFile(path);
        stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        codec = media::openDecoder(format.get(), stream, 0);
    }

    // Decodes until a frame at or after `pts`.
    void decodeTo(qint64 pts)
    {
        for (;;) {
            int result = avcodec_receive_frame(codec.get(), frame.get());
            if (result == 0) {
                qint64 const at = frame->best_effort_timestamp;
                av_frame_unref(frame.get());
                if (at >= pts)
                    return;
                continue;
            }
            if (result != AVERROR(EAGAIN))
                return;
            if (av_read_frame(format.get(), packet.get()) < 0) {
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }
};

void BM_DecodeFromKeyFrame(benchmark::State& state)
{
    FFmpegReader reader(clipPath());
    AVRational const base = reader.format->streams[reader.stream]->time_base;
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        double const seconds = moveTimes()[next++ % moveTimes().size()];
        qint64 const pts = av_rescale_q(qint64(std::floor(seconds * 25.0)) * 40, AVRational{1, 1000}, base);
        QElapsedTimer timer;
        timer.start();
        av_seek_frame(reader.format.get(), reader.stream, pts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(reader.codec.get());
        reader.decodeTo(pts);
        double const ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    report(state, times);
}
BENCHMARK(BM_DecodeFromKeyFrame)->Iterations(bySize(64, 2))->UseManualTime()->Unit(benchmark::kMillisecond);

// Plays across the boundary of two chapters (each iteration from 0.5 s before it): the time
// between the last picture of the first chapter and the first of the second, less the 40 ms one
// picture stays anyway.
void BM_ChapterStall(benchmark::State& state)
{
    Scene scene(1, 2, QSize(960, 560));
    VideoPlayer* video = scene.dock->players().first()->player();
    QString const second = QFileInfo(clipPath(1)).absoluteFilePath();
    std::vector<double> stalls;
    for (auto _ : state) {
        scene.state->setPlayMode(false);
        scene.move(clipSeconds() - 0.5);
        QElapsedTimer clock;
        clock.start();
        qint64 lastOfFirst = -1;
        qint64 firstOfSecond = -1;
        QMetaObject::Connection const connection
            = QObject::connect(video, &VideoPlayer::pictureShown, [&](qint64) {
                  if (video->file() != second)
                      lastOfFirst = clock.nsecsElapsed();
                  else if (firstOfSecond < 0)
                      firstOfSecond = clock.nsecsElapsed();
              });
        scene.state->setPlayMode(true);
        if (!waitFor([&] { return firstOfSecond >= 0; }))
            qFatal("The second chapter never showed");
        QObject::disconnect(connection);
        double const ms = (firstOfSecond - lastOfFirst) / 1e6 - 40.0;
        state.SetIterationTime(std::max(ms, 0.0) / 1000.0);
        stalls.push_back(ms);
    }
    scene.state->setPlayMode(false);
    report(state, stalls);
}
BENCHMARK(BM_ChapterStall)->Iterations(bySize(12, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenChapter(benchmark::State& state)
{
    QString const path = clipPath(1);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FFmpegReader reader(path);
        reader.decodeTo(0);
        double const ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    report(state, times);
}
BENCHMARK(BM_OpenChapter)->Iterations(bySize(12, 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// Four players playing 10 s on the real play timer (80 ms ticks) and the players' own clocks.
void BM_FourPlaying(benchmark::State& state)
{
    Scene scene(4, 1, QSize(1920, 1100));
    std::vector<double> gaps;
    std::vector<double> clockGaps;
    int beyond = 0;
    int clockBeyond = 0;
    int ticks = 0;
    int skipped = 0;
    int shown = 0;
    for (auto _ : state) {
        scene.move(2.0);
        std::vector<int> before;
        for (LapVideoWidget* player : scene.dock->players())
            before.push_back(player->player()->droppedFrames());
        int pictures = 0;
        QList<QMetaObject::Connection> connections;
        for (LapVideoWidget* player : scene.dock->players())
            connections.append(QObject::connect(player->player(), &VideoPlayer::pictureShown, [&pictures] { ++pictures; }));
        // After each tick (connected last, so the players have had it): picture against cursor.
        connections.append(QObject::connect(scene.state, &GlobalState::playTimerTick, [&] {
            ++ticks;
            for (LapVideoWidget* player : scene.dock->players()) {
                double const cursor = scene.state->getCursorPosition().lapPositions.value(player->lap()).time;
                double const picture = player->player()->shownPosition() / 1000.0;
                double const gap = std::fabs(picture - cursor);
                gaps.push_back(gap * 1000.0);
                if (gap > 0.1)
                    ++beyond;
                double const clockGap = std::fabs(player->videoTimeToLapTime() - cursor);
                clockGaps.push_back(clockGap * 1000.0);
                if (clockGap > 0.1)
                    ++clockBeyond;
            }
        }));
        QElapsedTimer timer;
        timer.start();
        scene.state->setPlayMode(true);
        int const playMs = bySize(10000, 500);
        waitFor([&timer, playMs] { return timer.elapsed() >= playMs; }, playMs + 1000);
        scene.state->setPlayMode(false);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        for (QMetaObject::Connection const& connection : connections)
            QObject::disconnect(connection);
        int index = 0;
        for (LapVideoWidget* player : scene.dock->players())
            skipped += player->player()->droppedFrames() - before[std::size_t(index++)];
        shown += pictures;
    }
    // Picture against cursor, and the players' clocks against cursor (the 0.1 s they keep).
    state.counters["picture_max_ms"] = percentile(gaps, 1.0);
    state.counters["picture_p95_ms"] = percentile(gaps, 0.95);
    state.counters["picture_over_100ms_pct"] = gaps.empty() ? 0.0 : 100.0 * beyond / double(gaps.size());
    state.counters["clock_max_ms"] = percentile(clockGaps, 1.0);
    state.counters["clock_over_100ms_pct"]
        = clockGaps.empty() ? 0.0 : 100.0 * clockBeyond / double(clockGaps.size());
    state.counters["pictures_shown"] = shown;
    state.counters["pictures_skipped"] = skipped;
    state.counters["skipped_pct"] = shown + skipped > 0 ? 100.0 * skipped / double(shown + skipped) : 0.0;
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_FourPlaying)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    return runWidgetBenchmarks(argc, argv, QStringLiteral("PellwickVideoBench"));
}
