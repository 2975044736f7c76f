#pragma once
// Large sample buffers are filled once, front to back, and then read many times. On Linux the
// first write to each 4 KB page of fresh memory costs a page fault; asking the kernel for
// transparent huge pages before the first write turns some 500 faults per megabyte into one
// per 2 MB. Only advice: where the kernel declines, everything works as before.

#include <QVector>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Buffers smaller than this are left to the allocator as they are.
constexpr std::size_t LARGE_BUFFER_BYTES = std::size_t(4) << 20;

// Asks for huge pages on the whole 2 MB pages inside [begin, begin + bytes). Does nothing for
// ranges under LARGE_BUFFER_BYTES. Call it before the buffer is first written.
void adviseHugePages(void const* begin, std::size_t bytes);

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

// Work on whole runs (an import's scratch store, hundreds of MB for a long recording) frees much
// of its memory while it runs and asks for it again. Left to itself, the C library hands such
// memory back to the system at once, and the work then touches every page anew: where the first
// touch of a page is dear (a virtual machine whose host backs memory lazily) that costs many times
// the work itself, and unevenly, as whether the memory went back depends on where the last blocks
// lay. After this call up to KEPT_FREE_BYTES of freed memory stay in the process for reuse, and
// blocks up to HEAP_BLOCK_BYTES (the largest the library's own adaptive rule would take from the
// heap) are taken from it, larger ones mapped and returned at once. Only where the C library has
// these settings (glibc); elsewhere nothing changes.
constexpr std::size_t KEPT_FREE_BYTES = std::size_t(512) << 20;
constexpr std::size_t HEAP_BLOCK_BYTES = std::size_t(32) << 20;
void keepFreedMemoryForReuse();
// The same with at most `keptBytes` of freed memory kept, for work that frees and takes again
// blocks of a few MB only.
void keepFreedMemoryForReuse(std::size_t keptBytes);

// Takes `bytes` from the calling thread's heap and has a thread of the process's pool write to
// every page of them and free them. While freed memory is kept (keepFreedMemoryForReuse), the
// calling thread's next blocks, up to that much together, come from memory that is already
// backed: the first-touch faults were the pool thread's. For a thread that stores large rows
// one after another (the GUI thread during a download), whose first few rows would otherwise
// each fault in fresh pages for the database's page cache and the row it builds. Only where the
// C library's heap works so (glibc, no sanitizer); elsewhere it does nothing.
void warmHeapInBackground(std::size_t bytes);

// Asks for huge pages on the heap memory that the calling thread's next blocks, up to `bytes`
// together, will take when the heap has no free room for them inside: a block of that size is
// taken, advised (adviseHugePages) and freed again untouched, back to the top of the heap, where
// the next blocks are carved from. For work that is about to take large blocks it does not
// allocate itself (the database's page cache, the row it builds of a long series), whose first
// writes would otherwise fault in 4 KB pages one by one. Only while freed memory is kept
// (keepFreedMemoryForReuse: the freed block stays in the heap), with the C library's heap
// (glibc, no sanitizer), and for `bytes` of at least LARGE_BUFFER_BYTES; elsewhere nothing
// happens. Nothing is written: the resident size grows only as the blocks are used.
void adviseHugePagesForNextBlocks(std::size_t bytes);

// Gives the memory that the process has freed back to the system: the kept large blocks (see
// LargeBlock) and the free pages of the C library's heaps (or of the sanitizer's allocator, in a
// sanitizer build, once the process grew by TRIM_WORTHWHILE_BYTES since they last went back);
// from then on the library trims its heap as it does by default. Called when an import, an
// export or a download is over, so that the process
// holds no more memory after such work than before it. Safe to call from any thread, at any
// time; costs a few milliseconds for each hundred MB given back.
void releaseFreedMemory();
// The same for the GUI thread, which goes on at once: the memory goes back on a thread of the
// process's pool, and the free pages of the C library's heaps only when the heaps hold at least
// TRIM_WORTHWHILE_BYTES free. Giving pages back costs little on a quiet machine, but on a busy
// virtual machine it takes tens of milliseconds (each free range is unmapped by itself, and every
// unmapping waits for all the processors the program ran on), and the threads that use a heap
// wait for it meanwhile, the GUI thread too. Less free memory than that stays for the process's
// next work. The settings change at once, as with releaseFreedMemory().
constexpr std::size_t TRIM_WORTHWHILE_BYTES = std::size_t(64) << 20;
void releaseFreedMemoryInBackground();
// How often freed memory has been given back in this process (for tests).
int freedMemoryReleases();

// Calls releaseFreedMemory() when it goes, on every way out of the work it is placed at the top of.
class FreedMemoryRelease
{
public:
    FreedMemoryRelease() = default;
    ~FreedMemoryRelease() { releaseFreedMemory(); }
    FreedMemoryRelease(FreedMemoryRelease const&) = delete;
    FreedMemoryRelease& operator=(FreedMemoryRelease const&) = delete;
};

// The memory of a large buffer that lives for one piece of work (an import's samples, hundreds of
// MB): a mapping of its own with huge pages advised before its first write. When the block is
// destroyed its mapping is kept (up to KEPT_BLOCKS of them, together at most KEPT_FREE_BYTES)
// and handed to the next block that fits in it, so that the next such work writes to memory the
// process already holds instead of first-touching fresh pages: a mapping of its own would go
// back to the system at once, and one from the heap would not get huge pages. The contents of a
// new block are unspecified. Blocks under MAPPED_BYTES (one huge page) come from the heap. Where
// memory runs out, the constructor throws std::bad_alloc. Safe to use from any thread.
class LargeBlock
{
public:
    static constexpr std::size_t MAPPED_BYTES = std::size_t(2) << 20;
    static constexpr std::size_t KEPT_BLOCKS = 8;

    LargeBlock() = default;
    explicit LargeBlock(std::size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(LargeBlock const&) = delete;
    LargeBlock& operator=(LargeBlock const&) = delete;

    void* data() const { return m_data; }
    // At least the bytes asked for.
    std::size_t size() const { return m_size; }

    // Gives every kept mapping back to the system, as in a process that has not yet used any.
    static void releaseKept();
    // The bytes kept for reuse now.
    static std::size_t keptBytes();

private:
    void reset();

    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};

// A growing array of plain values in a LargeBlock, for the per-row arrays of an import: like a
// std::vector of them, but its memory comes back to the next import. Doubles its room when full.
template <typename T>
class LargeArray
{
    static_assert(std::is_trivially_copyable<T>::value, "the values are moved as bytes");

public:
    LargeArray() = default;
    LargeArray(LargeArray&& other) noexcept
        : m_block(std::move(other.m_block))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    LargeArray& operator=(LargeArray&& other) noexcept
    {
        m_block = std::move(other.m_block);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_block.size() / sizeof(T); }
    T* data() { return static_cast<T*>(m_block.data()); }
    T const* data() const { return static_cast<T const*>(m_block.data()); }
    T& operator[](std::size_t index) { return data()[index]; }
    T const& operator[](std::size_t index) const { return data()[index]; }
    T& back() { return data()[m_size - 1]; }
    T const& back() const { return data()[m_size - 1]; }
    T const& front() const { return data()[0]; }

    void reserve(std::size_t count)
    {
        if (count > capacity())
            regrow(count);
    }
    // `count` values; those past the former size are unspecified until written.
    void resize(std::size_t count)
    {
        reserve(count);
        m_size = count;
    }
    void push_back(T const& value)
    {
        if (m_size == capacity())
            regrow(std::max<std::size_t>(16, capacity() * 2));
        data()[m_size++] = value;
    }

private:
    void regrow(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        LargeBlock block(count * sizeof(T));
        if (m_size > 0)
            std::memcpy(block.data(), m_block.data(), m_size * sizeof(T));
        m_block = std::move(block);
    }

    LargeBlock m_block;
    std::size_t m_size = 0;
};

// A vector of `count` copies of `value`, advised before it is filled.
template <typename T>
QVector<T> makeLargeBuffer(int count, T const& value = T())
{
    QVector<T> buffer;
    reserveLargeBuffer(buffer, count);
    buffer.insert(buffer.end(), count, value);
    return buffer;
}
