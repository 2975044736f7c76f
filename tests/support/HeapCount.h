#pragma once
// The bytes a test process holds on the heap, and the most it held at once since the last
// reset, counted by the address sanitizer's allocator hooks. Only in a sanitizer build
// (PELLWICK_COUNTS_HEAP is defined there); the hooks are installed on the first start().

#include <QtGlobal>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PELLWICK_COUNTS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLWICK_COUNTS_HEAP 1
#endif
#endif

#ifdef PELLWICK_COUNTS_HEAP
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(
    void (*onMalloc)(void const volatile*, size_t), void (*onFree)(void const volatile*));
size_t __sanitizer_get_allocated_size(void const volatile* pointer);
}

namespace pellwick::test::heap {

inline std::atomic<qint64> s_held{0};
inline std::atomic<qint64> s_peak{0};

inline void countMalloc(void const volatile*, size_t size)
{
    qint64 const held = s_held += qint64(size);
    qint64 peak = s_peak.load();
    while (held > peak && !s_peak.compare_exchange_weak(peak, held)) {
    }
}

inline void countFree(void const volatile* pointer)
{
    if (pointer)
        s_held -= qint64(__sanitizer_get_allocated_size(pointer));
}

// Counts from here on: false when the hooks could not be installed. The peak starts at what is
// held now.
inline bool start()
{
    static bool const counting = __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree) != 0;
    s_peak = s_held.load();
    return counting;
}

inline qint64 held()
{
    return s_held.load();
}

inline qint64 peak()
{
    return s_peak.load();
}

} // namespace pellwick::test::heap
#endif
