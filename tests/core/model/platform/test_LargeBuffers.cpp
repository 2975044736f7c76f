#include "model/platform/LargeBuffers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QTextStream>
#include <QThreadPool>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>
#include <sys/resource.h>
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

    // Once the work is over, the memory goes back, and memory freed afterwards is not kept.
    releaseFreedMemory();
    EXPECT_LT(mallinfo2().keepcost, std::size_t(1) << 20);
    for (void*& page : pages)
        page = std::malloc(std::size_t(64) << 10);
    for (void* page : pages)
        std::free(page);
    EXPECT_LT(mallinfo2().keepcost, std::size_t(1) << 20);
#endif
}

TEST(LargeBuffers, ReleasingFreedMemoryGivesTheKeptBlocksBack)
{
    // Blocks an earlier test left kept would be handed to these, or counted with them.
    LargeBlock::releaseKept();
    {
        LargeBlock const a(std::size_t(8) << 20);
        LargeBlock const b(std::size_t(4) << 20);
    }
    ASSERT_EQ(LargeBlock::keptBytes(), std::size_t(12) << 20);
    int const releases = freedMemoryReleases();
    {
        FreedMemoryRelease const release;
        EXPECT_EQ(freedMemoryReleases(), releases);
    }
    EXPECT_EQ(freedMemoryReleases(), releases + 1);
    EXPECT_EQ(LargeBlock::keptBytes(), 0u);
}

TEST(LargeBuffers, ReleasingInTheBackgroundLeavesTheCallerAtOnce)
{
    // Blocks an earlier test left kept would be handed to these, or counted with them.
    LargeBlock::releaseKept();
    {
        LargeBlock const a(std::size_t(8) << 20);
        LargeBlock const b(std::size_t(4) << 20);
    }
    ASSERT_EQ(LargeBlock::keptBytes(), std::size_t(12) << 20);
    // The pool's only thread is busy until the test lets it go: nothing the call hands to the
    // pool can run before that.
    QThreadPool* const pool = QThreadPool::globalInstance();
    int const threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore go;
    pool->start([&] {
        started.release();
        go.acquire();
    });
    started.acquire();
    int const releases = freedMemoryReleases();

    releaseFreedMemoryInBackground();
    EXPECT_EQ(freedMemoryReleases(), releases);
    EXPECT_EQ(LargeBlock::keptBytes(), std::size_t(12) << 20);

    go.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(freedMemoryReleases(), releases + 1);
    EXPECT_EQ(LargeBlock::keptBytes(), 0u);
}

// The page faults this thread has taken so far.
long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Blocks this thread takes after its heap was warmed come from pages the pool thread touched:
// writing them faults in almost none here, where fresh memory faults once per page.
TEST(LargeBuffers, WarmedHeapSpareTheCallerItsFirstTouch)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library's heap is not glibc's";
#else
    keepFreedMemoryForReuse();
    std::size_t const warmed = std::size_t(8) << 20;
    std::size_t const used = std::size_t(4) << 20;
    long const pages = long(used / std::size_t(sysconf(_SC_PAGESIZE)));
    auto const faultsWriting = [&] {
        // Several blocks, as a database's page cache takes them.
        std::vector<char*> blocks;
        long const before = threadPageFaults();
        for (std::size_t taken = 0; taken < used; taken += 64 * 1024) {
            blocks.push_back(static_cast<char*>(std::malloc(64 * 1024)));
            std::memset(blocks.back(), 1, 64 * 1024);
        }
        long const faults = threadPageFaults() - before;
        for (char* block : blocks)
            std::free(block);
        return faults;
    };
    // Free memory of earlier tests would hide the faults: given back first.
    malloc_trim(0);
    long const cold = faultsWriting();
    malloc_trim(0);
    warmHeapInBackground(warmed);
    QThreadPool::globalInstance()->waitForDone();
    long const warm = faultsWriting();
    releaseFreedMemory();
    EXPECT_GT(cold, pages / 2) << "warm: " << warm;
    EXPECT_LT(warm, pages / 4) << "cold: " << cold;
#endif
}

// The resident size of this process, in KiB.
long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The blocks the heap hands out next (the page cache and rows of a store, allocated where this
// code cannot advise them) lie on memory advised for huge pages, and the advice writes nothing.
TEST(LargeBuffers, AdviceForTheNextHeapBlocksWritesNothing)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library's heap is not glibc's";
#else
    if (!kernelTakesHugePageAdvice())
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    keepFreedMemoryForReuse();
    // Free memory of earlier tests (some of it advised) would take the blocks: given back first.
    LargeBlock::releaseKept();
    malloc_trim(0);
    std::size_t const advised = std::size_t(16) << 20;
    long const before = residentKiB();
    adviseHugePagesForNextBlocks(advised);
    EXPECT_LT(residentKiB() - before, 1024);

    std::vector<char*> blocks;
    for (std::size_t taken = 0; taken < advised / 2; taken += 64 * 1024)
        blocks.push_back(static_cast<char*>(std::malloc(64 * 1024)));
    char* const row = static_cast<char*>(std::malloc(std::size_t(6) << 20));
    EXPECT_TRUE(vmFlagsAt(blocks[blocks.size() / 2]).split(' ').contains("hg"));
    EXPECT_TRUE(vmFlagsAt(row + (std::size_t(3) << 20)).split(' ').contains("hg"));
    std::free(row);
    for (char* block : blocks)
        std::free(block);

    // Small amounts are left alone.
    malloc_trim(0);
    adviseHugePagesForNextBlocks(std::size_t(1) << 20);
    char* const small = static_cast<char*>(std::malloc(std::size_t(512) << 10));
    EXPECT_FALSE(vmFlagsAt(small).split(' ').contains("hg"));
    std::free(small);
    releaseFreedMemory();
#endif
}

TEST(LargeBuffers, LargeBlocksAreKeptForTheNextBlockThatFits)
{
    LargeBlock::releaseKept();
    std::size_t const big = std::size_t(24) << 20;
    void* first = nullptr;
    {
        LargeBlock block(big - 100);
        ASSERT_NE(block.data(), nullptr);
        EXPECT_GE(block.size(), big - 100);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % (std::uintptr_t(2) << 20), 0u);
        std::memset(block.data(), 5, block.size());
        first = block.data();
        if (kernelTakesHugePageAdvice()) {
            EXPECT_TRUE(vmFlagsAt(block.data()).split(' ').contains("hg"));
        }
    }
    EXPECT_EQ(LargeBlock::keptBytes(), big);

    // The smallest kept block that holds the new one is handed out; a block too large for every
    // kept one gets a mapping of its own.
    {
        LargeBlock small(LargeBlock::MAPPED_BYTES);
        EXPECT_EQ(small.data(), first);
        EXPECT_EQ(LargeBlock::keptBytes(), 0u);
        LargeBlock larger(big * 2);
        EXPECT_NE(larger.data(), first);
        // Moved, a block still goes back once.
        LargeBlock moved(std::move(larger));
        larger = std::move(moved);
    }
    EXPECT_EQ(LargeBlock::keptBytes(), big * 3);

    // Small blocks come from the heap and are not kept; nor are blocks beyond the bounds.
    {
        LargeBlock tiny(100);
        ASSERT_NE(tiny.data(), nullptr);
        std::memset(tiny.data(), 1, 100);
    }
    EXPECT_EQ(LargeBlock::keptBytes(), big * 3);
    {
        std::vector<LargeBlock> many;
        for (std::size_t i = 0; i < LargeBlock::KEPT_BLOCKS + 2; ++i)
            many.emplace_back(LargeBlock::MAPPED_BYTES);
    }
    EXPECT_LE(LargeBlock::keptBytes(), KEPT_FREE_BYTES);
    {
        LargeBlock const huge(KEPT_FREE_BYTES + 1);
    }
    EXPECT_LE(LargeBlock::keptBytes(), KEPT_FREE_BYTES);

    LargeBlock::releaseKept();
    EXPECT_EQ(LargeBlock::keptBytes(), 0u);
}

TEST(LargeBuffers, LargeArraysGrowKeepingTheirValues)
{
    LargeArray<qint64> values;
    EXPECT_TRUE(values.empty());
    // Past the first room, and across the size where blocks are mapped of their own.
    std::size_t const count = LargeBlock::MAPPED_BYTES / sizeof(qint64) + 1000;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(qint64(i) * 3);
    ASSERT_EQ(values.size(), count);
    EXPECT_GE(values.capacity(), count);
    bool same = true;
    for (std::size_t i = 0; i < count; ++i)
        same = same && values[i] == qint64(i) * 3;
    EXPECT_TRUE(same);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), qint64(count - 1) * 3);

    LargeArray<qint64> moved(std::move(values));
    EXPECT_EQ(moved.size(), count);
    EXPECT_EQ(values.size(), 0u);
    moved.reserve(10); // never shrinks
    EXPECT_EQ(moved[count - 1], qint64(count - 1) * 3);
    values = std::move(moved);
    EXPECT_EQ(values.size(), count);
    EXPECT_TRUE(moved.empty());
    values = LargeArray<qint64>();
    LargeBlock::releaseKept();
}
