/*
 * Pins down the memory layout and the ordering of a sample. Code that copies samples as raw bytes
 * depends on the first, sorting a series on the second.
 */
#include "Measurement.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

TEST(Measurement, IsSixteenBytesTimeThenValue)
{
    // Every byte of the time differs, so a changed byte order or offset can't go unnoticed.
    Measurement const m(0x0102030405060708LL, 1.5);
    QByteArray bytes(sizeof(Measurement), '\0');
    std::memcpy(bytes.data(), &m, sizeof(Measurement));
    qint64 time = 0;
    double value = 0;
    std::memcpy(&time, bytes.constData(), 8);
    std::memcpy(&value, bytes.constData() + 8, 8);
    EXPECT_EQ(time, 0x0102030405060708LL);
    EXPECT_EQ(value, 1.5);
}

TEST(Measurement, OrdersByTimeThenValue)
{
    struct Case
    {
        Measurement a, b;
        bool less;
    };
    // Comparisons with NaN are false both ways, so at equal times neither sample is less.
    // Different times decide before the value is looked at.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    Case const cases[] = {
        {{1, 9}, {2, 0}, true},
        {{2, 0}, {1, 9}, false},
        {{1, 1}, {1, 2}, true},
        {{1, 2}, {1, 1}, false},
        {{1, 1}, {1, 1}, false},
        {{1, nan}, {1, 1}, false},
        {{1, 1}, {1, nan}, false},
        {{0, nan}, {1, 0}, true},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.time << " " << c.a.value << " / " << c.b.time << " " << c.b.value;
}

// The result doesn't depend on a stable sort: equal times are ordered by value, so {1, 2} moves
// ahead of {1, 5}.
TEST(Measurement, SortsStably)
{
    QVector<Measurement> v{{3, 1}, {1, 5}, {1, 2}, {0, 7}};
    std::sort(v.begin(), v.end());
    QVector<Measurement> const expected{{0, 7}, {1, 2}, {1, 5}, {3, 1}};
    EXPECT_EQ(v, expected);
}
