#include "model/platform/LargeBuffers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps.
QString vmFlagsAt(void const* address)
{
    auto const wanted = reinterpret_cast<std::uintptr_t>(address);
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&smaps);
    bool inside = false;
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        int const dash = line.indexOf('-');
        int const space = line.indexOf(' ');
        if (dash > 0 && space > dash && line[space - 1] != ':') {
            bool okFrom = false, okTo = false;
            auto const from = line.left(dash).toULongLong(&okFrom, 16);
            auto const to = line.mid(dash + 1, space - dash - 1).toULongLong(&okTo, 16);
            inside = okFrom && okTo && wanted >= from && wanted < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed();
        }
    }
    return {};
}

bool kernelTakesHugePageAdvice()
{
    std::size_t const size = std::size_t(4) << 20;
    void* probe = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    bool const taken = madvise(probe, size, MADV_HUGEPAGE) == 0;
    munmap(probe, size);
    return taken;
}

} // namespace

TEST(LargeBuffers, KeepContentsAndCapacityLikeAPlainReserve)
{
    QVector<double> filled = makeLargeBuffer<double>(3'000'000, 2.5);
    ASSERT_EQ(filled.size(), 3'000'000);
    EXPECT_EQ(filled.first(), 2.5);
    EXPECT_EQ(filled.last(), 2.5);

    QVector<int> grown{1, 2, 3};
    reserveLargeBuffer(grown, 2'000'000);
    EXPECT_EQ(grown, (QVector<int>{1, 2, 3}));
    EXPECT_GE(grown.capacity(), 2'000'000);
    reserveLargeBuffer(grown, 10); // never shrinks
    EXPECT_GE(grown.capacity(), 2'000'000);

    std::vector<qint64> times{7};
    reserveLargeBuffer(times, 1'000'000);
    EXPECT_EQ(times, std::vector<qint64>{7});
    EXPECT_GE(times.capacity(), 1'000'000u);

    QVector<char> none = makeLargeBuffer<char>(0);
    EXPECT_TRUE(none.isEmpty());
    adviseHugePages(nullptr, std::size_t(64) << 20); // no range, no harm
}

TEST(LargeBuffers, AdviseHugePagesOnlyForLargeBuffers)
{
    if (!kernelTakesHugePageAdvice())
        GTEST_SKIP() << "this kernel has no transparent huge pages";

    QVector<double> large;
    reserveLargeBuffer(large, 4 << 20); // 32 MB
    EXPECT_TRUE(vmFlagsAt(large.constData() + (2 << 20)).split(' ').contains("hg"));

    QVector<double> small;
    reserveLargeBuffer(small, 1000);
    EXPECT_FALSE(vmFlagsAt(small.constData()).split(' ').contains("hg"));
}

TEST(LargeBuffers, ReleasedPagesReadAsZerosAndTheRestStays)
{
    // A range that starts and ends inside pages: only the whole pages within it are released.
    std::vector<unsigned char> buffer(std::size_t(16) << 20, 7);
    std::size_t const page = std::size_t(sysconf(_SC_PAGESIZE));
    std::size_t const from = 3 * page + 100;
    std::size_t const to = from + (std::size_t(8) << 20);
    releaseBufferPages(buffer.data() + from, to - from);
    std::size_t const base = reinterpret_cast<std::uintptr_t>(buffer.data()) % page;
    std::size_t const firstReleased = (from + base + page - 1) / page * page - base;
    std::size_t const lastReleased = (to + base) / page * page - base;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        bool const released = i >= firstReleased && i < lastReleased;
        if (buffer[i] != (released ? 0 : 7)) {
            ADD_FAILURE() << "byte " << i << " reads " << int(buffer[i]);
            break;
        }
        zeros += released ? 1 : 0;
    }
    EXPECT_GT(zeros, std::size_t(8) << 19);
    releaseBufferPages(nullptr, std::size_t(1) << 20); // no range, no harm
    releaseBufferPages(buffer.data() + 1, page - 2); // no whole page, nothing released
    EXPECT_EQ(buffer[1], 7);
}

TEST(LargeBuffers, FreedMemoryStaysInTheProcessForReuse)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the C library's own allocator has these settings (the sanitizers bring theirs)";
#else
    keepFreedMemoryForReuse();
    keepFreedMemoryForReuse(); // once is enough, twice no harm

    // A block under HEAP_BLOCK_BYTES comes from the heap, where it is reused, not from a mapping
    // of its own that is returned when it is freed.
    std::size_t const mapped = mallinfo2().hblks;
    void* volatile block = std::malloc(HEAP_BLOCK_BYTES / 2);
    EXPECT_EQ(mallinfo2().hblks, mapped);
    std::free(block);

    // A store's worth of pages (96 MB in blocks of 64 KB), freed at once: by default the library
    // would give all but some 128 KB at the top of the heap back to the system.
    std::vector<void*> pages(1536);
    for (void*& page : pages)
        page = std::malloc(std::size_t(64) << 10);
    for (void* page : pages)
        std::free(page);
    EXPECT_GE(mallinfo2().keepcost, std::size_t(64) << 20);
#endif
}
