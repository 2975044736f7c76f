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

// A vector of `count` copies of `value`, advised before it is filled.
template <typename T>
QVector<T> makeLargeBuffer(int count, T const& value = T())
{
    QVector<T> buffer;
    reserveLargeBuffer(buffer, count);
    buffer.insert(buffer.end(), count, value);
    return buffer;
}
