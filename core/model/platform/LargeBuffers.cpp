#include "model/platform/LargeBuffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void adviseHugePages(void const* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!begin || bytes < LARGE_BUFFER_BYTES)
        return;
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
    auto const start = reinterpret_cast<std::uintptr_t>(begin);
    std::uintptr_t const first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    std::uintptr_t const end = (start + bytes) & ~(HUGE_PAGE - 1);
    if (end <= first)
        return;
    // Advice only: a kernel without transparent huge pages answers EINVAL, which changes nothing.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void releaseBufferPages(void const* begin, std::size_t bytes)
{
#if defined(__linux__)
    static std::uintptr_t const PAGE = std::uintptr_t(sysconf(_SC_PAGESIZE));
    if (!begin || PAGE == 0)
        return;
    auto const start = reinterpret_cast<std::uintptr_t>(begin);
    std::uintptr_t const first = (start + PAGE - 1) & ~(PAGE - 1);
    std::uintptr_t const end = (start + bytes) & ~(PAGE - 1);
    if (end <= first)
        return;
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)begin;
    (void)bytes;
#endif
}
