#include "model/platform/LargeBuffers.h"

#include <cstdint>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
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

void releaseBufferPages(void const* begin, std::size_t bytes)
{
#if defined(__linux__)
    static std::uintptr_t const PAGE = std::uintptr_t(sysconf(_SC_PAGESIZE));
    adviseWholePages(begin, bytes, PAGE, MADV_DONTNEED);
#else
    (void)begin;
    (void)bytes;
#endif
}

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // Either setting also ends the library's adaptive thresholds: both are set.
        mallopt(M_MMAP_THRESHOLD, int(HEAP_BLOCK_BYTES));
        mallopt(M_TRIM_THRESHOLD, int(KEPT_FREE_BYTES));
    });
#endif
}
