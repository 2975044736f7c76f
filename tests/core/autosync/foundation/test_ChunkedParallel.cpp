// The engine's parallel loops: every chunk once, progress on the calling thread, and stopping.

#include "autosync/foundation/ChunkedParallel.h"

#include "QStringPrinter.h"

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

TEST(ChunkedParallel, AThrowStopsFurtherChunks)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::atomic<int> started{0};
        EXPECT_THROW(autosync::runChunks(
                         1000, threads,
                         [&](int) {
                             ++started;
                             std::this_thread::sleep_for(std::chrono::microseconds(200));
                         },
                         [](int finished) {
                             if (finished >= 3)
                                 throw std::runtime_error("stop");
                         }),
                     std::runtime_error);
        EXPECT_LT(started, 100);

        started = 0;
        EXPECT_THROW(autosync::runChunks(
                         1000, threads,
                         [&](int chunk) {
                             ++started;
                             std::this_thread::sleep_for(std::chrono::microseconds(200));
                             if (chunk == 5)
                                 throw std::logic_error("chunk");
                         },
                         [](int) {}),
                     std::logic_error);
        EXPECT_LT(started, 100);
    }
}

} // namespace
