#include "autosync/foundation/ChunkedParallel.h"

#include "autosync/sound/AutosyncConstants.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// How often a loop's calling thread, waiting for chunks, looks whether it was asked to stop.
constexpr std::chrono::milliseconds STOP_POLL{1};

// What chunkStopRequested asks on this thread: the loop's stop flag and the thread that runs the
// loop (none outside a loop).
struct StopSource
{
    std::atomic<bool> const* stop = nullptr;
    QThread const* caller = nullptr;
};
thread_local StopSource t_stopSource;

// Sets this thread's stop source for as long as it lives.
class StopScope
{
public:
    StopScope(std::atomic<bool> const* stop, QThread const* caller)
        : m_previous(t_stopSource)
    {
        t_stopSource = StopSource{stop, caller};
    }
    ~StopScope() { t_stopSource = m_previous; }
    StopScope(StopScope const&) = delete;
    StopScope& operator=(StopScope const&) = delete;

private:
    StopSource m_previous;
};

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

bool chunkStopRequested()
{
    StopSource const source = t_stopSource;
    if (source.stop && source.stop->load(std::memory_order_relaxed))
        return true;
    // A worker thread asks the loop's thread (asking for its own would make Qt adopt it).
    QThread const* const thread = source.stop ? source.caller : QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

void runChunks(int chunkCount, int threads, std::function<void(int)> const& work,
               std::function<void(int)> const& finished)
{
    if (chunkCount <= 0)
        return;
    QThread const* const caller = QThread::currentThread();
    SharedState state;
    if (threads <= 1 || chunkCount == 1) {
        StopScope const scope(&state.stop, caller);
        for (int chunk = 0; chunk < chunkCount; ++chunk) {
            work(chunk);
            throwIfInterrupted();
            finished(chunk + 1);
        }
        return;
    }

    int const workerCount = std::min(threads, chunkCount);
    auto const loop = [&state, &work, chunkCount, caller] {
        StopScope const scope(&state.stop, caller);
        for (;;) {
            if (chunkStopRequested())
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
            // A chunk that saw the loop stop may have ended early: it does not count as finished.
            if (chunkStopRequested())
                break;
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
            auto const ready = [&] { return state.finished > reported || state.error || state.running == 0; };
            while (!state.changed.wait_for(lock, STOP_POLL, ready)) {
                if (caller && caller->isInterruptionRequested()) {
                    // The running chunks see the flag and end; the group waits for them.
                    state.stop = true;
                    throw interrupted();
                }
            }
            if (state.error)
                std::rethrow_exception(state.error);
            count = state.finished;
        }
        if (count > reported) {
            reported = count;
            finished(count);
        }
        if (reported == chunkCount) {
            // Chunks may have ended early, seeing the thread asked to stop.
            if (caller && caller->isInterruptionRequested())
                throw interrupted();
            return;
        }
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.running == 0 && state.finished == reported && !state.error) {
            // The workers left early, seeing the thread asked to stop.
            if (caller && caller->isInterruptionRequested())
                throw interrupted();
            return; // cannot happen otherwise: every chunk was taken and finished
        }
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
    // The thread that runs the loop.
    QThread const* caller = nullptr;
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
    StopScope const scope(&shared.failed, shared.caller);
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
        shared.caller = QThread::currentThread();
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
    // Chunks may have ended early, seeing the thread asked to stop.
    if (shared.caller && shared.caller->isInterruptionRequested())
        throw interrupted();
}

} // namespace autosync
