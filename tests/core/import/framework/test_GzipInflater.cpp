#include "import/framework/GzipInflater.h"

#include "support_RecordingShapes.h"

#include "model/foundation/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace gzip_inflater_test {

namespace {

// A gzip member written by hand: deflated "Pellwick gzip test line\n" three times, with the
// header's file name field set to "../../evil.drk" (which must never be used).
QByteArray const NAMED_MEMBER = QByteArray::fromHex(
    "1f8b08080000000000032e2e2f2e2e2f6576696c2e64726b000b48cdc929cf4cce5648afca2c5028492d2e51c8c9cc4be50a2051"
    "1c00647c78ee48000000");
QByteArray const NAMED_CONTENT = QByteArray("Pellwick gzip test line\n").repeated(3);
// A second member, "second\n".
QByteArray const SECOND_MEMBER = QByteArray::fromHex("1f8b08000000000002032b4e4dcecf4be102007ec00f0607000000");

// Bytes as one gzip member, compressed by zlib.
QByteArray gzip(QByteArray const& data)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class GzipInflaterTest : public ::testing::Test
{
protected:
    QString write(QString const& name, QByteArray const& content)
    {
        QString const path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QByteArray read(QString const& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The message of the DataException the inflation throws; empty when it succeeds. `limited`
    // tells whether it was a refusal at a bound of the budget.
    QString failure(QString const& source, qint64 limit = qint64(1) << 40)
    {
        GzipInflater::Budget budget{limit, 0};
        return failure(source, budget);
    }
    QString failure(QString const& source, GzipInflater::Budget& budget, bool* limited = nullptr)
    {
        try {
            GzipInflater::inflateFile(source, m_dir.filePath("out"), budget);
        } catch (DataException const& e) {
            EXPECT_EQ(e.getCode(), 0);
            if (limited)
                *limited = dynamic_cast<GzipInflater::LimitException const*>(&e) != nullptr;
            return e.getMessage();
        }
        return QString();
    }

    QTemporaryDir m_dir;
};

TEST_F(GzipInflaterTest, InflatesMembersAndIgnoresTheHeaderName)
{
    QString const source = write("a.drk.gz", NAMED_MEMBER + SECOND_MEMBER);
    EXPECT_EQ(failure(source), QString());
    EXPECT_EQ(read(m_dir.filePath("out")), NAMED_CONTENT + "second\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).absoluteFilePath("../../evil.drk")));
}

TEST_F(GzipInflaterTest, DataLargerThanOneBlock)
{
    QByteArray data;
    for (int i = 0; data.size() < GzipInflater::BLOCK_SIZE + 3000000; ++i)
        data += QByteArray::number(qint64(i) * 7919 % 1000003) + ',';
    EXPECT_EQ(failure(write("big.gz", gzip(data))), QString());
    EXPECT_EQ(read(m_dir.filePath("out")), data);
}

TEST_F(GzipInflaterTest, DamagedFilesAreReported)
{
    QString const source = m_dir.filePath("x.gz");
    QByteArray badCrc = NAMED_MEMBER;
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 1);
    struct Case
    {
        char const* what;
        QByteArray bytes;
        char const* detail;
    };
    Case const cases[] = {
        {"empty", QByteArray(), "The file ends before the compressed data."},
        {"truncated", NAMED_MEMBER.left(40), "The file ends before the compressed data."},
        {"trailer cut off", NAMED_MEMBER.left(NAMED_MEMBER.size() - 2), "The file ends before the compressed data."},
        {"not gzip", QByteArray("plain text, not compressed"), "incorrect header check"},
        {"bad check sum", badCrc, "incorrect data check"},
    };
    for (Case const& c : cases) {
        write("x.gz", c.bytes);
        EXPECT_EQ(failure(source), QString("Could not read compressed file at '%1'. %2").arg(source, c.detail))
            << c.what;
    }
    EXPECT_EQ(failure(m_dir.filePath("missing.gz")), QString("Could not open '%1'.").arg(m_dir.filePath("missing.gz")));
}

TEST_F(GzipInflaterTest, StopsAtTheLimitBeforeWritingMore)
{
    // 64 MiB of zeros compress to about 64 KiB.
    QString const bomb = write("bomb.gz", gzip(QByteArray(64 << 20, '\0')));
    qint64 const limit = 20 << 20;
    GzipInflater::Budget budget{limit, 0};
    bool limited = false;
    EXPECT_EQ(failure(bomb, budget, &limited),
        QString(
            "Could not read compressed file at '%1'. It inflates to more than 20 MB, the most this program imports.")
            .arg(bomb));
    EXPECT_TRUE(limited);
    EXPECT_LE(QFileInfo(m_dir.filePath("out")).size(), limit);

    // Exactly at the limit passes.
    QString const exact = write("exact.gz", gzip(QByteArray(1000, 'a')));
    EXPECT_EQ(failure(exact, 1000), QString());
    EXPECT_NE(failure(exact, 999), QString());
}

// An import's limit is the least of the setting, the room on the disk (less the reserve) and 1,024
// times the bytes of the file chosen (at least 1 MiB); a refusal says which bound it met.
TEST_F(GzipInflaterTest, TheLimitIsTheLeastOfItsBoundsAndTheRefusalSaysWhich)
{
    qint64 const MiB = qint64(1) << 20;
    qint64 const GiB = qint64(1) << 30;
    using Bound = GzipInflater::Budget::Bound;
    struct Case
    {
        qint64 original, importLimit, free, limit;
        Bound bound;
    };
    Case const cases[] = {
        {MiB, 4 * GiB, -1, GiB, Bound::ORIGINAL_BYTES},
        {100, 4 * GiB, -1, MiB, Bound::ORIGINAL_BYTES},
        {10 * MiB, 4 * GiB, -1, 4 * GiB, Bound::IMPORT_LIMIT},
        {10 * MiB, 4 * GiB, GiB + GzipInflater::DISK_RESERVE, GiB, Bound::DISK_ROOM},
        {10 * MiB, 4 * GiB, 100 * MiB, 0, Bound::DISK_ROOM},
        {qint64(1) << 60, std::numeric_limits<qint64>::max(), -1, std::numeric_limits<qint64>::max(),
            Bound::IMPORT_LIMIT},
    };
    for (Case const& c : cases) {
        GzipInflater::Budget const budget = GzipInflater::budgetFor(c.original, c.importLimit, c.free);
        EXPECT_EQ(budget.limit(), c.limit) << c.original << " " << c.importLimit << " " << c.free;
        EXPECT_EQ(budget.bound(), c.bound) << c.original << " " << c.importLimit << " " << c.free;
    }

    // 4 MiB of zeros, 4 KiB compressed, stopped at each bound before writing past it.
    QString const zeros = write("zeros.gz", gzip(QByteArray(4 << 20, '\0')));
    struct Refusal
    {
        GzipInflater::Budget budget;
        char const* detail;
    };
    Refusal const refusals[] = {
        {GzipInflater::budgetFor(1000, 4 * GiB, -1),
            "It inflates to more than 1 MB, over 1024 times the size of the file imported, which no recording does."},
        {GzipInflater::budgetFor(MiB, 4 * GiB, 2 * MiB + GzipInflater::DISK_RESERVE),
            "It inflates to more than 2 MB, the room left on the disk of the data folder."},
        {GzipInflater::budgetFor(MiB, 3 * MiB, -1), "It inflates to more than 3 MB, the most this program imports."},
    };
    for (Refusal const& r : refusals) {
        GzipInflater::Budget budget = r.budget;
        bool limited = false;
        EXPECT_EQ(failure(zeros, budget, &limited),
            QString("Could not read compressed file at '%1'. %2").arg(zeros, r.detail));
        EXPECT_TRUE(limited) << r.detail;
        EXPECT_LE(QFileInfo(m_dir.filePath("out")).size(), budget.limit()) << r.detail;
    }
}

// A logger recording of a car standing (engine off) at 1 kHz compresses far more than a moving one:
// only a few accelerometers keep their noise, flickering between two counts. No ratio that such a
// file reaches refuses it.
TEST_F(GzipInflaterTest, ARecordingOfAStandingCarInflatesWhole)
{
    namespace shapes = pellwick::test::shapes;
    shapes::Recording const shape = shapes::standingThroughout(20);
    QList<QByteArray> const names = shapes::numberedNames(shape.channels());
    QString const drk = m_dir.filePath("standing.drk");
    ASSERT_TRUE(shapes::writeDrk(drk, shape, names));
    QString const packed = m_dir.filePath("standing.drk.gz");
    ASSERT_TRUE(shapes::gzipFile(drk, packed, 9));
    qint64 const size = QFileInfo(drk).size();
    qint64 const compressed = QFileInfo(packed).size();
    EXPECT_GT(size / compressed, 100);
    GzipInflater::Budget budget = GzipInflater::budgetFor(compressed, qint64(4) << 30, -1);
    EXPECT_EQ(failure(packed, budget), QString());
    EXPECT_EQ(budget.used, size);
    QFile original(drk);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(read(m_dir.filePath("out")), original.readAll());
}

// The inflation tells how far into the compressed file it is, block by block, from 0 to 1; what
// the progress throws (a cancel) ends it.
TEST_F(GzipInflaterTest, ProgressFollowsTheCompressedBytesAndCanStop)
{
    // About 3 MB compressed (three blocks read), 40 MB inflated (three blocks written).
    QByteArray data;
    quint32 random = 7;
    while (data.size() < (3 << 20)) {
        random = random * 1664525u + 1013904223u;
        data += char(random >> 24);
    }
    data += QByteArray(37 << 20, 'x');
    QString const source = write("progress.gz", gzip(data));
    QList<double> shares;
    GzipInflater::Budget budget;
    GzipInflater::inflateFile(source, m_dir.filePath("out"), budget, [&](double share) { shares.append(share); });
    EXPECT_EQ(budget.used, data.size());
    ASSERT_GE(shares.size(), 6);
    EXPECT_EQ(shares.first(), 0.0);
    EXPECT_EQ(shares.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_LT(shares.at(2), 0.9);

    int calls = 0;
    budget = GzipInflater::Budget();
    EXPECT_THROW(GzipInflater::inflateFile(source, m_dir.filePath("out"), budget,
                     [&](double) {
                         if (++calls == 3)
                             throw ParsingCancelledException();
                     }),
        ParsingCancelledException);
    EXPECT_EQ(calls, 3);
    EXPECT_LT(budget.used, data.size());
}

TEST_F(GzipInflaterTest, AnUnwritableCopyIsReported)
{
    QString const source = write("a.gz", NAMED_MEMBER);
    QString const target = m_dir.filePath("no/such/folder/out");
    try {
        GzipInflater::inflateFile(source, target, 1 << 20);
        FAIL() << "no exception";
    } catch (DataException const& e) {
        EXPECT_TRUE(e.getMessage().startsWith(QString("Could not write uncompressed file at '%1'. ").arg(target)));
    }
}

} // namespace

} // namespace gzip_inflater_test
