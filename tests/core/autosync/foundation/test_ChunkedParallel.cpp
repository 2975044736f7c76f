// The engine's parallel loops: every chunk once, progress on the calling thread, and stopping; a
// team of threads kept over many loops.

#include "autosync/foundation/ChunkedParallel.h"

#include "model/foundation/Exception.h"

#include "QStringPrinter.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ChunkedParallel, EveryChunkOnceAndProgressOnTheCaller)
{
    EXPECT_GE(autosync::availableThreads(), 1);
    for (int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(100);
        std::vector<int> reports;
        std::thread::id const caller = std::this_thread::get_id();
        bool callerOnly = true;
        autosync::runChunks(
            100, threads, [&](int chunk) { ++runs[size_t(chunk)]; },
            [&](int finished) {
                callerOnly = callerOnly && std::this_thread::get_id() == caller;
                reports.push_back(finished);
            });
        for (auto const& count : runs)
            EXPECT_EQ(count, 1);
        EXPECT_TRUE(callerOnly);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), 100);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        if (threads == 1) {
            EXPECT_EQ(reports.size(), 100u);
        }
    }
    autosync::runChunks(0, 4, [](int) { FAIL(); }, [](int) { FAIL(); });
}

// A chunk held until its loop stops (or for a minute, when a fault keeps the loop going).
// True when it saw the stop.
bool holdUntilTheLoopStops()
{
    auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (autosync::chunkStopRequested())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

// The chunks after the first few are held until the loop stops, so each worker has at most one in
// flight when the throw comes; released, none may take another.
TEST(ChunkedParallel, AThrowStopsFurtherChunks)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        // The progress throws once three chunks finished.
        std::atomic<int> started{0};
        EXPECT_THROW(autosync::runChunks(
                         1000, threads,
                         [&](int chunk) {
                             ++started;
                             if (chunk >= 3)
                                 holdUntilTheLoopStops();
                         },
                         [](int finished) {
                             if (finished >= 3)
                                 throw std::runtime_error("stop");
                         }),
                     std::runtime_error);
        EXPECT_GE(started, 3);
        EXPECT_LE(started, threads == 1 ? 3 : 3 + threads);

        // The first chunk to start throws; the others in flight end with the loop.
        started = 0;
        EXPECT_THROW(autosync::runChunks(
                         1000, threads,
                         [&](int) {
                             if (++started == 1)
                                 throw std::logic_error("chunk");
                             holdUntilTheLoopStops();
                         },
                         [](int) {}),
                     std::logic_error);
        EXPECT_GE(started, 1);
        EXPECT_LE(started, threads);
    }
}

// Chunks that would run for a minute unless told to stop. A chunk that throws stops the others at
// once; so does the thread that runs the loop being asked to stop, which then ends the loop with
// "Thread was interrupted." without waiting for a chunk to finish, with or without workers.
TEST(ChunkedParallel, RunningChunksStopWhenTheLoopStops)
{
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    auto const untilStopped = [&] {
        ++started;
        if (holdUntilTheLoopStops())
            ++stopped;
    };
    EXPECT_THROW(autosync::runChunks(
                     4, 4,
                     [&](int chunk) {
                         if (chunk == 3) {
                             while (started < 3)
                                 std::this_thread::yield();
                             throw std::logic_error("chunk");
                         }
                         untilStopped();
                     },
                     [](int) {}),
                 std::logic_error);
    EXPECT_EQ(stopped, 3);
    EXPECT_FALSE(autosync::chunkStopRequested()); // outside a loop, on a thread nobody stopped

    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        started = 0;
        stopped = 0;
        QString message;
        int reports = 0;
        QThread* const thread = QThread::create([&] {
            try {
                autosync::runChunks(
                    8, threads, [&](int) { untilStopped(); }, [&](int) { ++reports; });
            } catch (Exception const& e) {
                message = e.getMessage();
            }
        });
        thread->start();
        while (started < 1)
            std::this_thread::yield();
        thread->requestInterruption();
        thread->wait();
        delete thread;
        EXPECT_EQ(message, QStringLiteral("Thread was interrupted."));
        EXPECT_LE(started, threads);
        EXPECT_EQ(stopped, started);
        EXPECT_EQ(reports, 0);
    }
}

// Many short loops in a row (a lost wake-up would hang one): every chunk of each runs once, on a
// worker of the team, and no worker number is on two threads at once (a worker's replica is its
// own). The caller is worker 0; a team of one runs everything on it, in order.
TEST(WorkerTeam, EveryChunkOnceOnOneWorkerAtATime)
{
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        autosync::WorkerTeam team(threads);
        ASSERT_EQ(team.size(), threads);
        std::vector<std::atomic<int>> inUse(static_cast<size_t>(threads));
        std::atomic<bool> overlapped{false};
        std::atomic<bool> callerIsZero{true};
        std::thread::id const caller = std::this_thread::get_id();
        for (int loop = 0; loop < 300; ++loop) {
            int const count = loop % 37;
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            std::vector<int> order;
            team.run(count, [&](int worker, int chunk) {
                if (inUse[size_t(worker)]++ != 0)
                    overlapped = true;
                if ((worker == 0) != (std::this_thread::get_id() == caller))
                    callerIsZero = false;
                // The other workers' chunks end after the caller runs out of chunks.
                if (worker != 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++runs[size_t(chunk)];
                if (threads == 1)
                    order.push_back(chunk);
                --inUse[size_t(worker)];
            });
            for (auto const& r : runs)
                ASSERT_EQ(r, 1) << "loop " << loop;
            if (threads == 1) {
                ASSERT_EQ(int(order.size()), count);
                EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
            }
        }
        EXPECT_FALSE(overlapped);
        EXPECT_TRUE(callerIsZero);
    }
}

TEST(WorkerTeam, AThrowStopsFurtherChunksAndTheTeamGoesOn)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        autosync::WorkerTeam team(threads);
        std::atomic<int> started{0};
        std::atomic<int> sawTheStop{0};
        EXPECT_THROW(team.run(1000,
                              [&](int, int) {
                                  if (++started == 1)
                                      throw std::logic_error("chunk");
                                  if (holdUntilTheLoopStops())
                                      ++sawTheStop;
                              }),
                     std::logic_error);
        EXPECT_GE(started, 1);
        EXPECT_LE(started, threads);
        EXPECT_EQ(sawTheStop, started - 1);
        std::atomic<int> after{0};
        team.run(50, [&](int, int) { ++after; });
        EXPECT_EQ(after, 50);
    }
}

} // namespace
