#pragma once
// The engine's parallel loops: a count of independent chunks of work spread over worker threads,
// while the calling thread reports progress. The progress receivers must run on the calling thread
// (the interruptible one asks that thread whether it was told to stop), so workers never call
// them: they only count finished chunks.

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace autosync {

// The threads the engine's loops use: the processors this process may run on, at least 1.
int availableThreads();

// Calls work(chunk) once for every chunk from 0 to chunkCount - 1, on up to `threads` worker
// threads, in no fixed order. On the calling thread, calls finished(count) each time the number
// of finished chunks has grown (not necessarily for every count; the last call has chunkCount).
// When finished throws, or a chunk throws, no further chunk starts, the running ones end, and the
// exception leaves (the first one thrown). When the calling thread is asked to stop
// (QThread::requestInterruption), the loop stops within a few milliseconds, without waiting for a
// chunk to finish, and Exception "Thread was interrupted." leaves. With threads <= 1 everything
// runs on the calling thread in chunk order, finished after each chunk.
void runChunks(int chunkCount, int threads, std::function<void(int chunk)> const& work,
               std::function<void(int finishedCount)> const& finished);

// Inside a chunk of runChunks or WorkerTeam::run: true once the loop is stopping (a chunk or the
// progress threw, or the thread that runs the loop was asked to stop), when nothing the chunk
// still works out is wanted. A long chunk asks in its inner loop and returns early. Outside a
// loop: whether the current thread was asked to stop.
bool chunkStopRequested();

// Threads kept for a series of short parallel loops (a training's batches): started once, they
// wait between loops instead of being started for each one. The thread that calls run() is
// worker 0 and works too; the others are workers 1 to size() - 1. One thread at a time calls run().
class WorkerTeam
{
public:
    // A team of `threads` workers (at least 1: the caller alone).
    explicit WorkerTeam(int threads);
    ~WorkerTeam();
    WorkerTeam(WorkerTeam const&) = delete;
    WorkerTeam& operator=(WorkerTeam const&) = delete;

    int size() const { return int(m_threads.size()) + 1; }

    // Calls work(worker, chunk) once for every chunk from 0 to chunkCount - 1, each worker taking
    // the next chunk when it is free; returns when every chunk has finished. When a chunk throws, no
    // further chunk starts, the running ones end (chunkStopRequested turns true), and the first
    // exception leaves.
    void run(int chunkCount, std::function<void(int worker, int chunk)> const& work);

private:
    struct Shared;
    void workOn(int worker);
    // Tells the workers to leave and waits for them.
    void close();

    std::unique_ptr<Shared> m_shared;
    std::vector<std::thread> m_threads;
};

} // namespace autosync
