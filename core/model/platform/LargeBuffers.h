#pragma once
// Large sample buffers are filled once, front to back, and then read many times. On Linux the
// first write to each 4 KB page of fresh memory costs a page fault; asking the kernel for
// transparent huge pages before the first write turns some 500 faults per megabyte into one
// per 2 MB. Only advice: where the kernel declines, everything works as before.

#include <QVector>

#include <cstddef>
#include <vector>

// Buffers smaller than this are left to the allocator as they are.
constexpr std::size_t LARGE_BUFFER_BYTES = std::size_t(4) << 20;

// Asks for huge pages on the whole 2 MB pages inside [begin, begin + bytes). Does nothing for
// ranges under LARGE_BUFFER_BYTES. Call it before the buffer is first written.
void adviseHugePages(void const* begin, std::size_t bytes);

// Hands the whole pages inside [begin, begin + bytes) back to the system, for a part of a buffer
// whose contents are no longer needed: the memory stays allocated and reads as zeros when next
// touched. Does nothing where the system has no such call.
void releaseBufferPages(void const* begin, std::size_t bytes);

// Reserves room for `count` elements, with huge pages advised while the room is untouched.
template <typename T>
void reserveLargeBuffer(QVector<T>& buffer, int count)
{
    if (count <= buffer.capacity())
        return;
    bool const untouched = buffer.isEmpty();
    buffer.reserve(count);
    if (untouched)
        adviseHugePages(buffer.constData(), std::size_t(count) * sizeof(T));
}

template <typename T>
void reserveLargeBuffer(std::vector<T>& buffer, std::size_t count)
{
    if (count <= buffer.capacity())
        return;
    bool const untouched = buffer.empty();
    buffer.reserve(count);
    if (untouched)
        adviseHugePages(buffer.data(), count * sizeof(T));
}

// Work on whole runs (an import's scratch store, hundreds of MB for a long recording) frees its
// memory at once when it is done. Left to itself, the C library hands such memory back to the
// system and asks for it again for the next such work, which then touches every page anew: where
// the first touch of a page is dear (a virtual machine whose host backs memory lazily) that costs
// many times the work itself, and unevenly, as whether the memory went back depends on where
// the last blocks lay. After this call (once per process; later calls do nothing) up to
// KEPT_FREE_BYTES of freed memory stay in the process for reuse, and blocks up to
// HEAP_BLOCK_BYTES (the largest the library's own adaptive rule would take from the heap) are
// taken from it, larger ones mapped and returned at once. Only where the C library has these
// settings (glibc); elsewhere nothing changes.
constexpr std::size_t KEPT_FREE_BYTES = std::size_t(512) << 20;
constexpr std::size_t HEAP_BLOCK_BYTES = std::size_t(32) << 20;
void keepFreedMemoryForReuse();

// A vector of `count` copies of `value`, advised before it is filled.
template <typename T>
QVector<T> makeLargeBuffer(int count, T const& value = T())
{
    QVector<T> buffer;
    reserveLargeBuffer(buffer, count);
    buffer.insert(buffer.end(), count, value);
    return buffer;
}
