#include "autosync/foundation/ChunkedParallel.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace autosync {

int availableThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

struct SharedState
{
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
    int running = 0;
    std::exception_ptr error;
};

// Stops the workers and waits for them, on every way out of runChunks.
class WorkerGroup
{
public:
    explicit WorkerGroup(SharedState& state)
        : m_state(state)
    {
    }
    ~WorkerGroup()
    {
        m_state.stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    WorkerGroup(WorkerGroup const&) = delete;
    WorkerGroup& operator=(WorkerGroup const&) = delete;

    void add(std::thread&& thread) { m_threads.push_back(std::move(thread)); }

private:
    SharedState& m_state;
    std::vector<std::thread> m_threads;
};

} // namespace

void runChunks(int chunkCount, int threads, std::function<void(int)> const& work,
               std::function<void(int)> const& finished)
{
    if (chunkCount <= 0)
        return;
    if (threads <= 1 || chunkCount == 1) {
        for (int chunk = 0; chunk < chunkCount; ++chunk) {
            work(chunk);
            finished(chunk + 1);
        }
        return;
    }

    SharedState state;
    int const workerCount = std::min(threads, chunkCount);
    auto const loop = [&state, &work, chunkCount] {
        for (;;) {
            if (state.stop)
                break;
            int const chunk = state.next++;
            if (chunk >= chunkCount)
                break;
            try {
                work(chunk);
            } catch (...) {
                std::lock_guard<std::mutex> lock(state.mutex);
                if (!state.error)
                    state.error = std::current_exception();
                state.stop = true;
                break;
            }
            std::lock_guard<std::mutex> lock(state.mutex);
            ++state.finished;
            state.changed.notify_one();
        }
        std::lock_guard<std::mutex> lock(state.mutex);
        --state.running;
        state.changed.notify_one();
    };

    WorkerGroup group(state);
    for (int i = 0; i < workerCount; ++i) {
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            ++state.running;
        }
        try {
            group.add(std::thread(loop));
        } catch (...) {
            std::lock_guard<std::mutex> lock(state.mutex);
            --state.running;
            throw;
        }
    }

    int reported = 0;
    for (;;) {
        int count = 0;
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            state.changed.wait(lock, [&] { return state.finished > reported || state.error || state.running == 0; });
            if (state.error)
                std::rethrow_exception(state.error);
            count = state.finished;
        }
        if (count > reported) {
            reported = count;
            finished(count);
        }
        if (reported == chunkCount)
            return;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.running == 0 && state.finished == reported && !state.error)
            return; // cannot happen without an error: every chunk was taken and finished
    }
}

} // namespace autosync
