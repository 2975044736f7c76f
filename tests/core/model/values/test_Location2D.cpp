/*
 * Fixes three behaviours of Location2D with worked numbers: the distance in metres, the printed
 * text and the QDataStream byte layout, the last one checked for writing and reading separately.
 */
#include "model/values/Location2D.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>

TEST(Location2D, DistanceUsesFlatDegreesScaledByMeanLatitude)
{
    struct Case
    {
        Location2D a, b;
        double metres;
    };
    // The first coordinate is the latitude. One degree counts 111111 m, and a longitude step
    // shrinks by the cosine of the mean latitude: at 60 degrees that is 111111 * 0.5 = 55555.5.
    Case const cases[] = {
        {{0, 0}, {0, 1}, 111111.0},
        {{60, 0}, {60, 1}, 55555.5},
        {{0, 0}, {1, 0}, 111111.0},
        {{50.5, 5.5}, {50.5, 5.5}, 0.0},
    };
    for (auto const& c : cases) {
        EXPECT_NEAR(c.a.distanceTo(c.b), c.metres, 1e-6);
        EXPECT_NEAR(c.b.distanceTo(c.a), c.metres, 1e-6);
    }
}

TEST(Location2D, FormatsNineDecimals)
{
    EXPECT_EQ(Location2D(50.2468, 5.1357).format(), QStringLiteral("(50.246800000, 5.135700000)"));
    EXPECT_EQ(Location2D().format(), QStringLiteral("(0.000000000, 0.000000000)"));
}

TEST(Location2D, StreamsTwentyBigEndianBytes)
{
    QByteArray bytes;
    {
        // The inner block ends the stream's life before the buffer it writes to is compared.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << Location2D(1.0, -2.0);
    }
    // 4141 = 0x102D; 1.0 = 3FF0..., -2.0 = C000...
    QByteArray const expected = QByteArray::fromHex("102D0001"
                                                    "3FF0000000000000"
                                                    "C000000000000000");
    EXPECT_EQ(bytes, expected);
}

TEST(Location2D, ReaderIgnoresMagicAndVersion)
{
    // The first four bytes differ from the 102D 0001 the writer emits, yet both doubles must still
    // load.
    QByteArray const bytes = QByteArray::fromHex("FFFF0007"
                                                 "4049000000000000" // 50.0
                                                 "4014000000000000"); // 5.0
    QDataStream in(bytes);
    Location2D location;
    in >> location;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(location, Location2D(50.0, 5.0));
}
