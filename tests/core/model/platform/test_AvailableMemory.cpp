// What the system says a reader may still allocate, and the refusal built on it.

#include "model/platform/AvailableMemory.h"

#include "model/foundation/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Gives the machine's whole memory in bytes, read separately from the code under test so that the
// test has an upper bound to compare with. The result is -1 when the file can't be opened or has
// no such line, which the caller's assertion on a positive total turns into a failure.
qint64 totalMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray const& line : meminfo.read(1 << 16).split('\n')) {
        // The label's nine characters are cut off, the padding is collapsed and the first word is
        // taken as a count of kB: "MemTotal:       32768000 kB" gives 32768000 * 1024 =
        // 33554432000 bytes.
        if (line.startsWith("MemTotal:"))
            return line.mid(9).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

TEST(AvailableMemory, TheSystemIsAskedAndOverridesNest)
{
    qint64 const total = totalMemory();
    ASSERT_GT(total, 0);
    qint64 const available = availableMemoryBytes();
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    EXPECT_TRUE(memoryAvailableFor(1 << 20));
    // What is available can't exceed the total, so twice the total is refused however busy the
    // machine is.
    EXPECT_FALSE(memoryAvailableFor(2 * total));

    {
        // An override holds for its scope. The amount itself still fits, and one byte more does
        // not.
        AvailableMemoryOverride const little(1000);
        EXPECT_EQ(availableMemoryBytes(), 1000);
        EXPECT_TRUE(memoryAvailableFor(1000));
        EXPECT_FALSE(memoryAvailableFor(1001));
        {
            // A negative amount stands for "unknown", and then nothing is refused, not even 2^60
            // bytes.
            AvailableMemoryOverride const unknown(-1);
            EXPECT_TRUE(memoryAvailableFor(qint64(1) << 60));
        }
        // The end of the inner override brings back the outer one's 1000, not the system's figure.
        EXPECT_EQ(availableMemoryBytes(), 1000);
    }
    // With both overrides gone the system is asked again; any running machine has more than 1000
    // bytes to give.
    EXPECT_GT(availableMemoryBytes(), 1000);
}

TEST(AvailableMemory, WhatDoesNotFitIsRefusedWithTheReadersMessage)
{
    AvailableMemoryOverride const little(4096);
    EXPECT_NO_THROW(requireMemoryFor(4096));
    try {
        requireMemoryFor(4097);
        // Reached only if the call above returned normally. An exception of another type is not
        // caught here and fails the test as well.
        FAIL() << "no refusal";
    } catch (DataException const& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("There is not enough memory to read that file."));
    }
}

// Control-group files laid out as the kernel shows them in containers and on hosts, in a
// temporary folder that stands for "/proc" and "/sys/fs/cgroup".
namespace {

// Typed as qint64 so that products such as 64 * GiB are computed in 64 bits; int would overflow.
qint64 constexpr MiB = qint64(1) << 20;
qint64 constexpr GiB = qint64(1) << 30;
// What version 1 writes where no limit is set.
QByteArray const V1_UNLIMITED = "9223372036854771712";

struct GroupFile
{
    char const* path; // below the control groups' mount
    QByteArray contents;
};

// One layout of control groups: which group the process is in, the files found there, and the
// bytes that must be reported as available.
struct MemoryCase
{
    char const* what;
    QByteArray membership; // /proc/self/cgroup
    QList<GroupFile> files;
    qint64 expected;
};

// The newline matters inside memory.stat, where it separates this value from the key that follows
// it.
QByteArray number(qint64 value)
{
    return QByteArray::number(value) + '\n';
}

} // namespace

// Each group with a limit leaves room of limit - (usage - inactive page cache), and the smallest
// room among the process's group, its parents and the system is expected. In the parent slice case
// that is 1024 - 900 = 124 MiB, although the group itself has no limit. When the cache exceeds the
// usage, the usage counts as zero: 2 GiB are expected, not 2 GiB + 1 MiB.
TEST(AvailableMemory, ControlGroupsCountTheirPageCacheAsFreeAndTheirParentsLimits)
{
    // Written to meminfo for each case, and so the answer wherever the groups set no limit or
    // leave more room, as with 64 - 1 = 63 GiB.
    qint64 const systemFree = 16 * GiB;
    QList<MemoryCase> const cases = {
        // A 3 GiB container after copying files: 2.3 GiB of what it uses is page cache that the
        // kernel drops first. The hour DRK (about 460 MiB to read) fits.
        {"v2 container at its limit, mostly page cache", "0::/\n",
            {{"memory.max", number(3 * GiB)}, {"memory.current", number(3 * GiB - 221 * MiB)},
                {"memory.stat",
                    "anon 500000000\nfile 2600000000\nactive_anon 0\ninactive_anon 500000000\nactive_file "
                    "130000000\ninactive_file "
                        + QByteArray::number(2300 * MiB) + "\nunevictable 0\n"}},
            3 * GiB - (3 * GiB - 221 * MiB - 2300 * MiB)},
        {"v2 limit on the parent slice", "0::/user.slice/app.scope\n",
            {{"user.slice/memory.max", number(GiB)}, {"user.slice/memory.current", number(900 * MiB)},
                {"user.slice/memory.stat", "inactive_file 0\n"}, {"user.slice/app.scope/memory.max", "max\n"},
                {"user.slice/app.scope/memory.current", number(100 * MiB)},
                {"user.slice/app.scope/memory.stat", "inactive_file 0\n"}},
            124 * MiB},
        {"v2 own limit below the parent's", "0::/user.slice/app.scope\n",
            {{"user.slice/memory.max", number(8 * GiB)}, {"user.slice/memory.current", number(GiB)},
                {"user.slice/app.scope/memory.max", number(2 * GiB)},
                {"user.slice/app.scope/memory.current", number(GiB)},
                {"user.slice/app.scope/memory.stat", "active_file 100\ninactive_file " + number(256 * MiB)}},
            GiB + 256 * MiB},
        {"v2 no limit anywhere: the system's", "0::/user.slice\n",
            {{"user.slice/memory.max", "max\n"}, {"user.slice/memory.current", number(GiB)}}, systemFree},
        {"v2 room above the system's: the system's", "0::/\n",
            {{"memory.max", number(64 * GiB)}, {"memory.current", number(GiB)}}, systemFree},
        {"v2 more page cache than use reported", "0::/\n",
            {{"memory.max", number(2 * GiB)}, {"memory.current", number(GiB)},
                {"memory.stat", "inactive_file " + number(GiB + MiB)}},
            2 * GiB},
        // Version 1 in a container: the group's own folder is the mount's root, and the limit the
        // runtime set on a parent shows only as hierarchical_memory_limit.
        {"v1 container, limit set above it", "12:memory:/docker/5e2f\n0::/\n",
            {{"memory/memory.limit_in_bytes", V1_UNLIMITED + '\n'},
                {"memory/memory.usage_in_bytes", number(1536 * MiB)},
                {"memory/memory.stat",
                    "cache 1073741824\ninactive_file 1073741824\nhierarchical_memory_limit " + number(2 * GiB)
                        + "total_inactive_file " + number(GiB)}},
            2 * GiB - 512 * MiB},
        {"v1 own limit, page cache of its children", "7:memory:/app\n",
            {{"memory/memory.limit_in_bytes", V1_UNLIMITED + '\n'},
                {"memory/app/memory.limit_in_bytes", number(3 * GiB)},
                {"memory/app/memory.usage_in_bytes", number(3 * GiB - 100 * MiB)},
                {"memory/app/memory.stat",
                    "inactive_file 0\nhierarchical_memory_limit " + number(3 * GiB) + "total_inactive_file "
                        + number(2 * GiB)}},
            2 * GiB + 100 * MiB},
        {"v1 limit on the parent group", "4:cpu,memory:/batch/job\n",
            {{"memory/batch/memory.limit_in_bytes", number(GiB)},
                {"memory/batch/memory.usage_in_bytes", number(GiB - 10 * MiB)},
                {"memory/batch/job/memory.limit_in_bytes", V1_UNLIMITED + '\n'},
                {"memory/batch/job/memory.usage_in_bytes", number(200 * MiB)}},
            10 * MiB},
    };

    for (MemoryCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that no group file of an earlier case is found by a later
        // one.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        SystemMemoryFolders const folders{root.filePath("proc"), root.filePath("sys/fs/cgroup")};
        // The assertions return from the lambda only: a failed write is recorded, but the case
        // still runs on to its comparison. The file is closed, and so flushed, when the lambda
        // ends, before anything reads it.
        auto const write = [](QString const& path, QByteArray const& contents) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        };
        write(folders.proc + "/self/cgroup", c.membership);
        // MemAvailable is in kB, 16 GiB / 1024 = 16777216. MemFree is set much lower, so a reader
        // that took the wrong line would miss the expected values.
        write(folders.proc + "/meminfo",
            "MemTotal:       32768000 kB\nMemFree:         1000000 kB\nMemAvailable:   "
                + QByteArray::number(systemFree / 1024) + " kB\n");
        for (GroupFile const& file : c.files)
            write(folders.controlGroups + "/" + file.path, file.contents);
        EXPECT_EQ(systemAvailableMemoryBytes(folders), c.expected);
    }
}
