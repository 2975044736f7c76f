#pragma once
// The engine's parallel loops: a count of independent chunks of work spread over worker threads,
// while the calling thread reports progress. The progress receivers must run on the calling thread
// (the interruptible one asks that thread whether it was told to stop), so workers never call
// them: they only count finished chunks.

#include <functional>

namespace autosync {

// The threads the engine's loops use: the processors this process may run on, at least 1.
int availableThreads();

// Calls work(chunk) once for every chunk from 0 to chunkCount - 1, on up to `threads` worker
// threads, in no fixed order. On the calling thread, calls finished(count) each time the number
// of finished chunks has grown (not necessarily for every count; the last call has chunkCount).
// When finished throws, or a chunk throws, no further chunk starts, the running ones end, and the
// exception leaves (the first one thrown). With threads <= 1 everything runs on the calling thread
// in chunk order, finished after each chunk.
void runChunks(int chunkCount, int threads, std::function<void(int chunk)> const& work,
               std::function<void(int finishedCount)> const& finished);

} // namespace autosync
