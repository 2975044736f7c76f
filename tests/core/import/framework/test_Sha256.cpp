/*
 * Compares Sha256 with published digests and with Qt's QCryptographicHash. The digest helper feeds
 * the data in chosen pieces, with acceleration allowed or switched off, and the tests vary length
 * and chunking around it.
 */
#include "import/framework/Sha256.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QString reference(QByteArray const& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString digest(QByteArray const& data, QList<int> const& chunks = {}, bool accelerated = true)
{
    Sha256 hash(accelerated);
    int offset = 0;
    for (int chunk : chunks) {
        // Clamped to what is left, so chunks that add up to more than the data end in calls of
        // length 0.
        hash.addData(data.constData() + offset, std::min(chunk, data.size() - offset));
        offset = std::min(offset + chunk, data.size());
    }
    hash.addData(data.constData() + offset, data.size() - offset);
    return hash.hexResult();
}

TEST(Sha256, KnownDigests)
{
    // Which implementation these tests checked.
    RecordProperty("accelerated", Sha256::accelerated() ? "yes" : "no");
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, EveryLengthAroundTheBlockAndPaddingEdges)
{
    QByteArray data;
    for (int i = 0; i < 300; ++i)
        data.append(char(i * 37 + 11));
    // Lengths 0 to 300 cross the 64-byte block edge four times, and each time the point where the
    // padding needs another block.
    for (int length = 0; length <= data.size(); ++length)
        ASSERT_EQ(digest(data.left(length)), reference(data.left(length))) << length;
}

TEST(Sha256, AnyChunkingGivesOneDigest)
{
    // The fixed seed gives the same data and chunks in every run.
    QRandomGenerator random(7);
    QByteArray data(3 << 20, '\0');
    for (char& c : data)
        c = char(random.bounded(256));
    QString const expected = reference(data);
    for (int round = 0; round < 5; ++round) {
        QList<int> chunks;
        // Round 0 stays below 64 bytes a chunk, so no chunk fills a block alone.
        for (int i = 0; i < 200; ++i)
            chunks.append(random.bounded(1, round == 0 ? 64 : 70000));
        EXPECT_EQ(digest(data, chunks), expected) << round;
        EXPECT_EQ(digest(data, chunks, false), expected) << round;
    }
}

} // namespace
