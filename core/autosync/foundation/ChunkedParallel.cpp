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

struct WorkerTeam::Shared
{
    std::mutex mutex;
    std::condition_variable started;
    std::condition_variable finished;
    // A loop's number; a worker joins each loop at most once, and only while it is open: one
    // that wakes after the caller ran out of chunks does not hold the loop up.
    quint64 loop = 0;
    bool open = false;
    bool closing = false;
    // Workers other than the caller that joined the present loop and have not left it.
    int active = 0;
    std::function<void(int, int)> const* work = nullptr;
    int chunkCount = 0;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
};

WorkerTeam::WorkerTeam(int threads)
    : m_shared(new Shared)
{
    try {
        for (int worker = 1; worker < threads; ++worker) {
            m_threads.emplace_back([this, worker] {
                quint64 seen = 0;
                for (;;) {
                    {
                        std::unique_lock<std::mutex> lock(m_shared->mutex);
                        m_shared->started.wait(
                            lock, [&] { return m_shared->closing || (m_shared->open && m_shared->loop != seen); });
                        if (m_shared->closing)
                            return;
                        seen = m_shared->loop;
                        ++m_shared->active;
                    }
                    workOn(worker);
                    std::lock_guard<std::mutex> lock(m_shared->mutex);
                    if (--m_shared->active == 0)
                        m_shared->finished.notify_one();
                }
            });
        }
    } catch (...) {
        close();
        throw;
    }
}

WorkerTeam::~WorkerTeam()
{
    close();
}

void WorkerTeam::close()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->closing = true;
    }
    m_shared->started.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void WorkerTeam::workOn(int worker)
{
    Shared& shared = *m_shared;
    while (!shared.failed) {
        int const chunk = shared.next++;
        if (chunk >= shared.chunkCount)
            return;
        try {
            (*shared.work)(worker, chunk);
        } catch (...) {
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (!shared.error)
                shared.error = std::current_exception();
            shared.failed = true;
        }
    }
}

void WorkerTeam::run(int chunkCount, std::function<void(int worker, int chunk)> const& work)
{
    if (chunkCount <= 0)
        return;
    Shared& shared = *m_shared;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.work = &work;
        shared.chunkCount = chunkCount;
        shared.next = 0;
        shared.failed = false;
        shared.error = nullptr;
        ++shared.loop;
        shared.open = true;
    }
    shared.started.notify_all();
    workOn(0);
    // Every chunk is taken: the workers that joined finish theirs.
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.open = false;
        shared.finished.wait(lock, [&] { return shared.active == 0; });
        error = shared.error;
        shared.work = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace autosync
