#include "model/platform/LargeBuffers.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's call (not every compiler ships the header that declares it): drains
// the quarantine of freed blocks and returns the allocator's free pages to the system.
extern "C" void __sanitizer_purge_allocator();
#endif

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Gives the memory advice to the whole pages of `page` bytes (a power of two) inside
// [begin, begin + bytes). Advice only: a kernel that declines it changes nothing.
void adviseWholePages(void const* begin, std::size_t bytes, std::uintptr_t page, int advice)
{
    if (!begin || page == 0)
        return;
    auto const start = reinterpret_cast<std::uintptr_t>(begin);
    std::uintptr_t const first = (start + page - 1) & ~(page - 1);
    std::uintptr_t const end = (start + bytes) & ~(page - 1);
    if (end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, advice);
}

} // namespace
#endif

void adviseHugePages(void const* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A kernel without transparent huge pages answers EINVAL.
    if (bytes >= LARGE_BUFFER_BYTES)
        adviseWholePages(begin, bytes, std::uintptr_t(2) << 20, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void keepFreedMemoryForReuse()
{
    keepFreedMemoryForReuse(KEPT_FREE_BYTES);
}

namespace {

// Whether freed memory stays in the process now (keepFreedMemoryForReuse), until the heap is
// trimmed by default again.
std::atomic<bool> s_keepingFreed{false};

} // namespace

void keepFreedMemoryForReuse(std::size_t keptBytes)
{
    s_keepingFreed.store(true, std::memory_order_relaxed);
#if defined(__GLIBC__)
    // Either setting also ends the library's adaptive thresholds: both are set.
    mallopt(M_MMAP_THRESHOLD, int(HEAP_BLOCK_BYTES));
    mallopt(M_TRIM_THRESHOLD, int(keptBytes));
#else
    (void)keptBytes;
#endif
}

namespace {

std::atomic<int> s_releases{0};

// From now on the library trims its heap as it does by default: the free top of the heap beyond
// 128 KiB goes back as it is freed.
void trimHeapByDefault()
{
    s_keepingFreed.store(false, std::memory_order_relaxed);
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

#if defined(__SANITIZE_ADDRESS__)
// The resident size of the process, in bytes (0 when unknown).
std::size_t residentBytes()
{
    FILE* const statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    int const read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// The resident size right after the sanitizer's allocator last gave its free pages back.
std::atomic<std::size_t> s_residentAfterPurge{0};

// The sanitizer's allocator holds freed blocks back (its quarantine, 32 MiB in the tests) and
// keeps their pages: both go back when the process grew by TRIM_WORTHWHILE_BYTES since they
// last went back. Giving them back after every small piece of work (each closed scratch store)
// made every next block a fresh page to fault in: more than half of a store test's time.
void purgeSanitizerAllocatorIfWorthwhile()
{
    std::size_t const resident = residentBytes();
    std::size_t const before = s_residentAfterPurge.load(std::memory_order_relaxed);
    if (resident != 0 && before != 0 && resident < before + TRIM_WORTHWHILE_BYTES)
        return;
    __sanitizer_purge_allocator();
    s_residentAfterPurge.store(residentBytes(), std::memory_order_relaxed);
}
#endif

// Gives back what is free now: the kept blocks and the free pages of every heap.
void giveFreedMemoryBack()
{
    LargeBlock::releaseKept();
#if defined(__SANITIZE_ADDRESS__)
    purgeSanitizerAllocatorIfWorthwhile();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    s_releases.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void releaseFreedMemory()
{
    trimHeapByDefault();
    giveFreedMemoryBack();
}

void releaseFreedMemoryInBackground()
{
    // The setting at once, so that work that asks to keep its memory after this call keeps it.
    trimHeapByDefault();
    QThreadPool::globalInstance()->start([] {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        if (mallinfo2().fordblks < TRIM_WORTHWHILE_BYTES) {
            LargeBlock::releaseKept();
            s_releases.fetch_add(1, std::memory_order_relaxed);
            return;
        }
#endif
        giveFreedMemoryBack();
    });
}

void warmHeapInBackground(std::size_t bytes)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && defined(__linux__)
    // Taken here, so that it comes from this thread's heap; written and freed by the pool thread:
    // a block goes back to the heap it came from, whichever thread frees it.
    auto* const block = static_cast<char*>(std::malloc(bytes));
    if (!block)
        return;
    QThreadPool::globalInstance()->start([block, bytes] {
        std::size_t const page = std::size_t(sysconf(_SC_PAGESIZE));
        for (std::size_t offset = 0; offset < bytes; offset += page)
            static_cast<volatile char*>(block)[offset] = 0;
        std::free(block);
    });
#else
    (void)bytes;
#endif
}

void adviseHugePagesForNextBlocks(std::size_t bytes)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && defined(__linux__)
    // A block freed while the heap is trimmed by default goes back to the system, and the
    // advice with it.
    if (bytes < LARGE_BUFFER_BYTES || !s_keepingFreed.load(std::memory_order_relaxed))
        return;
    void* const block = std::malloc(bytes);
    if (!block)
        return;
    adviseHugePages(block, bytes);
    std::free(block);
#else
    (void)bytes;
#endif
}

int freedMemoryReleases()
{
    return s_releases.load(std::memory_order_relaxed);
}

namespace {

constexpr std::size_t HUGE_PAGE = LargeBlock::MAPPED_BYTES;

// The mappings kept for reuse, each a whole number of huge pages.
struct KeptBlock
{
    void* data;
    std::size_t size;
};

std::mutex& keptMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<KeptBlock>& keptBlocks()
{
    static std::vector<KeptBlock> blocks;
    return blocks;
}

#if defined(__linux__)
// A mapping of `size` bytes (a multiple of HUGE_PAGE) that starts on a huge page, with huge pages
// advised; null when the system has no memory for it.
void* mapBlock(std::size_t size)
{
    // One huge page more than asked for, the unaligned ends cut off again.
    std::size_t const span = size + HUGE_PAGE;
    void* const raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto const start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t const aligned = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    std::uintptr_t const end = start + span;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
#if defined(MADV_HUGEPAGE)
    // A kernel without transparent huge pages answers EINVAL: the block works as well without.
    (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void unmapBlock(void* data, std::size_t size)
{
    munmap(data, size);
}
#else
void* mapBlock(std::size_t size)
{
    return std::malloc(size);
}

void unmapBlock(void* data, std::size_t)
{
    std::free(data);
}
#endif

} // namespace

LargeBlock::LargeBlock(std::size_t bytes)
{
    if (bytes < MAPPED_BYTES) {
        m_data = std::malloc(std::max<std::size_t>(bytes, 1));
        if (!m_data)
            throw std::bad_alloc();
        m_size = bytes;
        return;
    }
    std::size_t const size = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    {
        // The smallest kept mapping that holds the block.
        std::lock_guard<std::mutex> lock(keptMutex());
        std::vector<KeptBlock>& kept = keptBlocks();
        auto best = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->size >= size && (best == kept.end() || it->size < best->size))
                best = it;
        }
        if (best != kept.end()) {
            m_data = best->data;
            m_size = best->size;
            m_mapped = true;
            kept.erase(best);
            return;
        }
    }
    m_data = mapBlock(size);
    if (!m_data) {
        // Kept mappings too small for this block are given back first.
        releaseKept();
        m_data = mapBlock(size);
        if (!m_data)
            throw std::bad_alloc();
    }
    m_size = size;
    m_mapped = true;
}

LargeBlock::~LargeBlock()
{
    reset();
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : m_data(other.m_data)
    , m_size(other.m_size)
    , m_mapped(other.m_mapped)
{
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_mapped = false;
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    if (this != &other) {
        reset();
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_mapped, other.m_mapped);
    }
    return *this;
}

void LargeBlock::reset()
{
    void* const data = m_data;
    std::size_t const size = m_size;
    bool const mapped = m_mapped;
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
    if (!data)
        return;
    if (!mapped) {
        std::free(data);
        return;
    }
    std::vector<KeptBlock> dropped;
    {
        // Kept with the largest others that fit in the bounds; what does not fit is given back.
        std::lock_guard<std::mutex> lock(keptMutex());
        std::vector<KeptBlock>& kept = keptBlocks();
        kept.push_back({data, size});
        std::sort(kept.begin(), kept.end(), [](KeptBlock const& a, KeptBlock const& b) { return a.size > b.size; });
        std::size_t total = 0;
        std::vector<KeptBlock> stay;
        for (KeptBlock const& block : kept) {
            if (stay.size() < KEPT_BLOCKS && total + block.size <= KEPT_FREE_BYTES) {
                stay.push_back(block);
                total += block.size;
            } else {
                dropped.push_back(block);
            }
        }
        kept.swap(stay);
    }
    for (KeptBlock const& block : dropped)
        unmapBlock(block.data, block.size);
}

void LargeBlock::releaseKept()
{
    std::vector<KeptBlock> dropped;
    {
        std::lock_guard<std::mutex> lock(keptMutex());
        dropped.swap(keptBlocks());
    }
    for (KeptBlock const& block : dropped)
        unmapBlock(block.data, block.size);
}

std::size_t LargeBlock::keptBytes()
{
    std::lock_guard<std::mutex> lock(keptMutex());
    std::size_t total = 0;
    for (KeptBlock const& block : keptBlocks())
        total += block.size;
    return total;
}
