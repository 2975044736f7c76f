#pragma once
// How much memory the computer can still give this process, asked of the system before a reader
// allocates what a file announces. Linux overcommits: an allocation larger than the memory there
// is succeeds, and the process is killed later, when the pages are first written; waiting for
// std::bad_alloc does not help. So whatever is about to hold a series that came from outside (a
// logger file, a package, a download) asks here first and refuses the file when it does not fit.
//
// Thread-safe. The override is for tests and lives in one scope on one thread at a time.

#include <QString>
#include <QtGlobal>

// The bytes this process may still take: the system's MemAvailable (/proc/meminfo), lowered to
// what its control groups still allow where they set a limit: the least room of its group and
// every group above it (version 2: memory.max less memory.current; version 1:
// memory.limit_in_bytes, or the hierarchical_memory_limit of memory.stat when less, less
// memory.usage_in_bytes), the inactive file pages of memory.stat (inactive_file,
// total_inactive_file) not counted as used: the kernel takes that page cache back before it
// would fail the process. -1 when the system does not say. The override below wins.
qint64 availableMemoryBytes();

// Where the system says it: the process information ("/proc": self/cgroup, meminfo) and the
// control groups' mount ("/sys/fs/cgroup"; version 1's memory controller in its "memory").
struct SystemMemoryFolders
{
    QString proc = QStringLiteral("/proc");
    QString controlGroups = QStringLiteral("/sys/fs/cgroup");
};

// availableMemoryBytes() as the files under `folders` say it, the override aside.
qint64 systemAvailableMemoryBytes(SystemMemoryFolders const& folders);

// Whether `bytes` more fit in the memory available; true when the system does not say.
bool memoryAvailableFor(qint64 bytes);

// The readers' message for a file whose contents would not fit: "There is not enough memory to
// read that file."
QString notEnoughMemoryMessage();

// Throws DataException(notEnoughMemoryMessage()) unless `bytes` more fit.
void requireMemoryFor(qint64 bytes);

// Makes availableMemoryBytes() report `bytes` while it lives (negative: "the system does not
// say"); restores what was reported before when it goes.
class AvailableMemoryOverride
{
public:
    explicit AvailableMemoryOverride(qint64 bytes);
    ~AvailableMemoryOverride();
    AvailableMemoryOverride(AvailableMemoryOverride const&) = delete;
    AvailableMemoryOverride& operator=(AvailableMemoryOverride const&) = delete;

private:
    bool m_hadOverride;
    qint64 m_previous;
};
