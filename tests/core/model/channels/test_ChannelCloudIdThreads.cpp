// The cloud category maps are built on first use; here the first use happens on eight threads at
// once (this program makes no other lookup), and every thread must see complete maps.
#include "model/channels/Channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
#include "ChannelCloudIdRows.inc"
} // namespace

TEST(ChannelCloudIdThreads, FirstUseFromManyThreadsSeesCompleteMaps)
{
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&go, &wrong, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < int(std::size(kCloudIdRows)); ++i) {
                    CloudIdRow const& row = kCloudIdRows[(i + t * 31) % std::size(kCloudIdRows)];
                    if (Channel::getQuorvaneIdByType(static_cast<Channel::Type>(row.type)) != row.id)
                        ++wrong;
                    if (row.id != kSharedCloudId && Channel::getTypeByQuorvaneId(row.id) != row.type)
                        ++wrong;
                }
                if (Channel::getTypeByQuorvaneId(kSharedCloudId) != 249)
                    ++wrong;
            }
        });
    }
    go.store(true);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
