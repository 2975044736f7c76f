/*
 * Checks how JyxDataStream reads raw bytes, byte arrays and strings, and how it turns stream
 * failures into DataException. Most tests wrap a short hand-made byte sequence, read from it and
 * compare the value, the message and code of the exception, and getBytesRead. That count grows
 * with raw reads, skips and byte array payloads, but not with ordinary operators or failed reads.
 * Strings are compared with what a plain QDataStream of the same version and byte order makes of
 * the same bytes.
 */
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

#include <functional>

namespace {

// Runs the read and returns the DataException it threw; fails the test when none was thrown.
DataException expectDataException(std::function<void()> const& read)
{
    try {
        read();
    } catch (DataException const& e) {
        return e;
    }
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs,
    // since FAIL returns without one. The code -1 matches none of the codes the callers expect, so
    // their checks fail as well.
    ADD_FAILURE() << "no DataException";
    return DataException(QString(), -1);
}

// Takes int values so that bytes above 127, such as 0xFF, can be written in the list without a
// cast.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

// setErrorString is protected in QIODevice, so a subclass is needed to give the device an error
// text without a real failure.
class FailingBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;
    void fail(QString const& text) { setErrorString(text); }
};

} // namespace

TEST(JyxDataStream, FixesVersionAndKeepsBigEndianInEveryConstructor)
{
    QByteArray data = bytes({0, 0, 0, 1});
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    JyxDataStream onDevice(&buffer);
    JyxDataStream onArray(&data, QIODevice::ReadOnly);
    // The cast to a const reference selects the constructor that takes the array itself instead of
    // a pointer and an open mode.
    JyxDataStream onConstArray(static_cast<QByteArray const&>(data));
    for (JyxDataStream* stream : {&onDevice, &onArray, &onConstArray}) {
        EXPECT_EQ(stream->version(), 17);
        EXPECT_EQ(stream->byteOrder(), QDataStream::BigEndian);
        qint32 value = 0;
        *stream >> value;
        // Read in the other byte order, the same four bytes would give 16777216.
        EXPECT_EQ(value, 1);
        // Ordinary operators are not counted.
        EXPECT_EQ(stream->getBytesRead(), 0);
    }
}

TEST(JyxDataStream, RawReadsAndSkipsAreCountedAndNeverPartial)
{
    JyxDataStream stream(bytes({1, 2, 3, 4, 5, 6}));
    char buffer[10] = {};
    EXPECT_EQ(stream.readRawData(buffer, 2), 2);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(stream.getBytesRead(), 2);

    // Four bytes are left and ten are asked for. The read throws instead of returning a short
    // count, and the total stays at 2.
    DataException const tooLong = expectDataException([&] { stream.readRawData(buffer, 10); });
    EXPECT_EQ(tooLong.getMessage(), QStringLiteral("Error reading data"));
    EXPECT_EQ(tooLong.getCode(), 0);
    EXPECT_EQ(stream.getBytesRead(), 2);
    EXPECT_NE(stream.status(), QDataStream::Ok);

    // A new stream is needed because the failed read left the first one with a bad status.
    JyxDataStream skipping(bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(skipping.skipRawData(4), 4);
    EXPECT_EQ(skipping.readRawData(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(skipping.getBytesRead(), 5);
    // Four bytes skipped and one read leave a single byte, so skipping two goes too far.
    DataException const tooFar = expectDataException([&] { skipping.skipRawData(2); });
    EXPECT_EQ(tooFar.getMessage(), QStringLiteral("Error skipping data"));
    EXPECT_EQ(tooFar.getCode(), 0);
    EXPECT_EQ(skipping.getBytesRead(), 5);
}

TEST(JyxDataStream, ReadingTenBytesFromSixThrowsAndCountsNothing)
{
    JyxDataStream stream(bytes({1, 2, 3, 4, 5, 6}));
    char buffer[10];
    DataException const e = expectDataException([&] { stream.readRawData(buffer, 10); });
    EXPECT_EQ(e.getMessage(), QStringLiteral("Error reading data"));
    EXPECT_EQ(e.getCode(), 0);
    EXPECT_EQ(stream.getBytesRead(), 0);
}

TEST(JyxDataStream, NegativeLengthsAreRefused)
{
    JyxDataStream stream(bytes({1, 2}));
    char buffer[2];
    EXPECT_EQ(expectDataException([&] { stream.readRawData(buffer, -1); }).getMessage(),
        QStringLiteral("Error reading data"));
    // The refused read may affect the state of the first stream, so the skip gets a fresh one.
    JyxDataStream skipping(bytes({1, 2}));
    EXPECT_EQ(
        expectDataException([&] { skipping.skipRawData(-5); }).getMessage(), QStringLiteral("Error skipping data"));
}

TEST(JyxDataStream, ByteArraysCountOnlyTheirPayload)
{
    struct Case
    {
        char const* name;
        QByteArray data;
        QDataStream::ByteOrder order;
        QByteArray expected;
        // Equality does not tell a null array from an empty one, so this is checked on its own: a
        // length of 0 must give a null array.
        bool expectNull;
    };
    Case const cases[] = {
        {"three bytes", bytes({0, 0, 0, 3, 'a', 'b', 'c', 'z'}), QDataStream::BigEndian, "abc", false},
        {"little-endian length", bytes({2, 0, 0, 0, 'x', 'y'}), QDataStream::LittleEndian, "xy", false},
        {"empty", bytes({0, 0, 0, 0, 'z'}), QDataStream::BigEndian, QByteArray(), true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        JyxDataStream stream(c.data);
        // The byte order applies to the length in front of the payload: 2, 0, 0, 0 means 2 only
        // when read as little-endian.
        stream.setByteOrder(c.order);
        QByteArray array("previous contents");
        stream >> array;
        EXPECT_EQ(array, c.expected);
        EXPECT_EQ(array.isNull(), c.expectNull);
        // The four length bytes are read but not counted. In the first case seven bytes are
        // consumed and the count is 3.
        EXPECT_EQ(stream.getBytesRead(), c.expected.size());
    }
}

TEST(JyxDataStream, ByteArrayLongerThanTheDataThrowsReadPastEnd)
{
    struct Case
    {
        char const* name;
        QByteArray data;
    };
    // 0xFFFFFFFF is a length here like any other, not the null marker of plain QDataStream.
    Case const cases[] = {
        {"all ones", bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'})},
        {"five of four", bytes({0, 0, 0, 5, 'a', 'b', 'c', 'd'})},
        {"length cut short", bytes({0, 0})},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        JyxDataStream stream(c.data);
        QByteArray array("kept");
        DataException const e = expectDataException([&] { stream >> array; });
        EXPECT_EQ(e.getMessage(), QStringLiteral("Read past the end of the stream"));
        EXPECT_EQ(e.getCode(), 1);
        EXPECT_EQ(stream.getBytesRead(), 0);
        EXPECT_EQ(array, QByteArray("kept"));
        // The failed read leaves nothing behind it: even the bytes that were there are no longer
        // available to a later read.
        EXPECT_TRUE(stream.atEnd());
    }
}

TEST(JyxDataStream, LargeByteArraysAreReadWhole)
{
    // The size is five blocks of 512 KiB plus 3 bytes, so a reader that works in blocks of such a
    // size has to handle a short last one.
    QByteArray payload(5 * 512 * 1024 + 3, Qt::Uninitialized);
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    QByteArray data;
    QDataStream writer(&data, QIODevice::WriteOnly);
    // QDataStream writes a four-byte big-endian length and then the bytes, which is the layout
    // read back below.
    writer << payload;
    JyxDataStream stream(data);
    QByteArray array;
    stream >> array;
    EXPECT_EQ(array, payload);
    EXPECT_EQ(stream.getBytesRead(), payload.size());

    // The same length in front of only part of the payload.
    JyxDataStream cut(data.left(data.size() - 10));
    QByteArray untouched("kept");
    EXPECT_EQ(expectDataException([&] { cut >> untouched; }).getCode(), 1);
    EXPECT_EQ(untouched, QByteArray("kept"));
    EXPECT_EQ(cut.getBytesRead(), 0);
}

TEST(JyxDataStream, CheckStatusNamesTheStatusAndTheDeviceError)
{
    JyxDataStream fine(bytes({1}));
    EXPECT_NO_THROW(fine.checkStatus());

    JyxDataStream shortRead(bytes({1}));
    qint32 value;
    // Four bytes are wanted and one is there. The operator itself does not throw; the failure
    // stays in the status until checkStatus turns it into an exception.
    shortRead >> value;
    DataException const pastEnd = expectDataException([&] { shortRead.checkStatus(); });
    EXPECT_EQ(pastEnd.getMessage(), QStringLiteral("Read past the end of the stream"));
    EXPECT_EQ(pastEnd.getCode(), 1);

    QByteArray data = bytes({1, 2});
    FailingBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.fail(QStringLiteral("cable pulled"));
    JyxDataStream corrupt(&buffer);
    // ReadCorruptData has the value 2, the number that shows up in the message. The status is set
    // by hand because the two bytes in the buffer are not at fault.
    corrupt.setStatus(QDataStream::ReadCorruptData);
    DataException const invalid = expectDataException([&] { corrupt.checkStatus(); });
    EXPECT_EQ(invalid.getMessage(), QStringLiteral("Invalid stream status: 2. Device error: cable pulled"));
    EXPECT_EQ(invalid.getCode(), 0);

    // A bad status also stops the raw reads, before anything is counted.
    char byte;
    EXPECT_EQ(expectDataException([&] { corrupt.readRawData(&byte, 1); }).getCode(), 0);
    EXPECT_EQ(corrupt.getBytesRead(), 0);
}

TEST(JyxDataStream, StringsReadAsQtReadsThemWithoutReservingForLengthsPastTheData)
{
    struct Case
    {
        char const* name;
        QByteArray data;
        QDataStream::ByteOrder order;
    };
    // The length counts bytes, two for each UTF-16 unit, so 4 stands for two characters and 3
    // cannot be a valid string. The case with the large claim promises 2147483646 bytes and holds
    // two; the little-endian one past the data promises 1048576.
    Case const cases[] = {
        {"two characters", bytes({0, 0, 0, 4, 0, 'h', 0, 'i', 'z'}), QDataStream::BigEndian},
        {"little-endian", bytes({4, 0, 0, 0, 'h', 0, 'i', 0}), QDataStream::LittleEndian},
        {"null marker", bytes({0xFF, 0xFF, 0xFF, 0xFF, 'z'}), QDataStream::BigEndian},
        {"empty", bytes({0, 0, 0, 0}), QDataStream::BigEndian},
        {"exactly the data left", bytes({0, 0, 0, 2, 0, 'a'}), QDataStream::BigEndian},
        {"one character past the data", bytes({0, 0, 0, 4, 0, 'a'}), QDataStream::BigEndian},
        {"gigabytes claimed", bytes({0x7F, 0xFF, 0xFF, 0xFE, 0, 'a'}), QDataStream::BigEndian},
        {"little-endian past the data", bytes({0, 0, 0x10, 0, 'a', 0}), QDataStream::LittleEndian},
        {"odd length", bytes({0, 0, 0, 3, 0, 'a', 'b'}), QDataStream::BigEndian},
        {"length cut short", bytes({0, 0}), QDataStream::BigEndian},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        QDataStream qt(c.data);
        qt.setVersion(17);
        qt.setByteOrder(c.order);
        // The targets start with text in them, so a reader that leaves its target alone gives a
        // different result from one that clears it.
        QString expected(QStringLiteral("previous"));
        qt >> expected;

        // On a plain QDataStream (record readers get one) and through JyxDataStream's operator.
        QDataStream plain(c.data);
        plain.setVersion(17);
        plain.setByteOrder(c.order);
        JyxDataStream jyx(c.data);
        jyx.setByteOrder(c.order);
        QString viaPlain(QStringLiteral("previous"));
        QString viaJyx(QStringLiteral("previous"));
        // The static function takes any QDataStream, so code without a JyxDataStream can read
        // strings the same way.
        JyxDataStream::readString(plain, viaPlain);
        jyx >> viaJyx;
        for (auto const& [stream, text] : {std::pair<QDataStream*, QString*>{&plain, &viaPlain}, {&jyx, &viaJyx}}) {
            EXPECT_EQ(*text, expected);
            EXPECT_EQ(text->isNull(), expected.isNull());
            EXPECT_EQ(stream->status(), qt.status());
            // The position has to match after failed reads too, since whatever is read next starts
            // from there.
            EXPECT_EQ(stream->device()->pos(), qt.device()->pos());
        }
    }
}
