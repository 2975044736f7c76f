// What the system says a reader may still allocate, and the refusal built on it.

#include "model/platform/AvailableMemory.h"

#include "model/foundation/Exception.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

qint64 totalMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray const& line : meminfo.read(1 << 16).split('\n')) {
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
    EXPECT_FALSE(memoryAvailableFor(2 * total));

    {
        AvailableMemoryOverride const little(1000);
        EXPECT_EQ(availableMemoryBytes(), 1000);
        EXPECT_TRUE(memoryAvailableFor(1000));
        EXPECT_FALSE(memoryAvailableFor(1001));
        {
            AvailableMemoryOverride const unknown(-1);
            EXPECT_TRUE(memoryAvailableFor(qint64(1) << 60));
        }
        EXPECT_EQ(availableMemoryBytes(), 1000);
    }
    EXPECT_GT(availableMemoryBytes(), 1000);
}

TEST(AvailableMemory, WhatDoesNotFitIsRefusedWithTheReadersMessage)
{
    AvailableMemoryOverride const little(4096);
    EXPECT_NO_THROW(requireMemoryFor(4096));
    try {
        requireMemoryFor(4097);
        FAIL() << "no refusal";
    } catch (DataException const& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("There is not enough memory to read that file."));
    }
}
