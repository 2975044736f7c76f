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

// Bytes as one gzip member, compressed by zlib at that level (0: stored).
QByteArray gzip(QByteArray const& data, int level = 6)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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

// A file copied off a memory card or a device in whole blocks ends in zero bytes after its last
// member: they are passed over, with a warning under the file's path that says how many. Anything
// else after them, or after a member, is refused.
TEST_F(GzipInflaterTest, ZeroBytesAfterTheLastMemberArePassedOverWithAWarning)
{
    // A member of incompressible bytes, stored, exactly as long as the inflater's blocks of input
    // (1 MiB): zero bytes after it start a block.
    QByteArray const noise = [] {
        QByteArray bytes;
        quint32 random = 11;
        while (bytes.size() < (1 << 20) + (1 << 16)) {
            random = random * 1664525u + 1013904223u;
            bytes += char(random >> 24);
        }
        return bytes;
    }();
    QByteArray blockContent = noise.left(1 << 20);
    QByteArray blockMember = gzip(blockContent, 0);
    for (int i = 0; i < 8 && blockMember.size() != (1 << 20); ++i) {
        blockContent = noise.left(blockContent.size() - (blockMember.size() - (1 << 20)));
        blockMember = gzip(blockContent, 0);
    }
    ASSERT_EQ(blockMember.size(), 1 << 20);

    QByteArray const zeros(3 << 20, '\0');
    struct Case
    {
        char const* what;
        QByteArray bytes;
        QByteArray content;
        char const* problem; // the warning, or with `refused` the refusal's detail
        bool refused;
    };
    Case const cases[] = {
        {"a sector's padding", NAMED_MEMBER + zeros.left(512), NAMED_CONTENT,
            "It ends in 512 zero bytes after its compressed data, which were passed over.", false},
        {"after two members", NAMED_MEMBER + SECOND_MEMBER + zeros.left(1), NAMED_CONTENT + "second\n",
            "It ends in a zero byte after its compressed data, which was passed over.", false},
        {"over several blocks of input", NAMED_MEMBER + zeros, NAMED_CONTENT,
            "It ends in 3145728 zero bytes after its compressed data, which were passed over.", false},
        {"from the start of a block", blockMember + zeros.left(4096), blockContent,
            "It ends in 4096 zero bytes after its compressed data, which were passed over.", false},
        {"a member after them", NAMED_MEMBER + zeros.left(512) + SECOND_MEMBER, QByteArray(),
            "Other data follow the zero bytes after its compressed data.", true},
        {"other data after them, in a later block", NAMED_MEMBER + zeros + "x", QByteArray(),
            "Other data follow the zero bytes after its compressed data.", true},
        {"other data after the member", NAMED_MEMBER + "plain text", QByteArray(), "incorrect header check", true},
        {"zero bytes alone", zeros.left(512), QByteArray(), "incorrect header check", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const source = write("padded.gz", c.bytes);
        GzipInflater::Budget budget{qint64(1) << 40, 0};
        QString const failed = failure(source, budget);
        if (c.refused) {
            EXPECT_EQ(failed, QString("Could not read compressed file at '%1'. %2").arg(source, c.problem));
            continue;
        }
        EXPECT_EQ(failed, QString());
        QByteArray const out = read(m_dir.filePath("out"));
        EXPECT_EQ(out.size(), c.content.size());
        EXPECT_TRUE(out == c.content);
        EXPECT_EQ(budget.used, c.content.size());
        EXPECT_EQ(budget.warnings, (QMap<QString, QStringList>{{source, {c.problem}}}));
    }
    // Without padding, no warning.
    GzipInflater::Budget budget{qint64(1) << 40, 0};
    EXPECT_EQ(failure(write("plain.gz", NAMED_MEMBER), budget), QString());
    EXPECT_TRUE(budget.warnings.isEmpty());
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

// An import's limit is the least of the setting, the room on the disk and 1,024 times the bytes of
// the file chosen (at least 1 MiB); a refusal says which bound it met. The room on the disk is what
// is free less the reserve, and on a nearly full disk (less than twice the reserve free) half of
// what is free: never nothing while anything is free.
TEST_F(GzipInflaterTest, TheLimitIsTheLeastOfItsBoundsAndTheRefusalSaysWhich)
{
    qint64 const MiB = qint64(1) << 20;
    qint64 const GiB = qint64(1) << 30;
    qint64 const RESERVE = GzipInflater::DISK_RESERVE;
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
        {10 * MiB, 4 * GiB, GiB + RESERVE, GiB, Bound::DISK_ROOM},
        {10 * MiB, 4 * GiB, 2 * RESERVE, RESERVE, Bound::DISK_ROOM},
        {10 * MiB, 4 * GiB, 2 * RESERVE - 2, RESERVE - 1, Bound::DISK_ROOM},
        {10 * MiB, 4 * GiB, 100 * MiB, 50 * MiB, Bound::DISK_ROOM},
        {100, 4 * GiB, 100 * MiB, MiB, Bound::ORIGINAL_BYTES},
        {10 * MiB, 4 * GiB, 3, 1, Bound::DISK_ROOM},
        {10 * MiB, 4 * GiB, 0, 0, Bound::DISK_ROOM},
        {qint64(1) << 60, std::numeric_limits<qint64>::max(), -1, std::numeric_limits<qint64>::max(),
            Bound::IMPORT_LIMIT},
    };
    for (Case const& c : cases) {
        GzipInflater::Budget const budget = GzipInflater::budgetFor(c.original, c.importLimit, c.free);
        EXPECT_EQ(budget.limit(), c.limit) << c.original << " " << c.importLimit << " " << c.free;
        EXPECT_EQ(budget.bound(), c.bound) << c.original << " " << c.importLimit << " " << c.free;
    }
    // Whatever is free, what an import may write leaves free at least as much again, up to the
    // reserve; and more free room never allows less.
    qint64 before = 0;
    for (qint64 free = 0; free <= 3 * RESERVE; free += RESERVE / 64 + 12345) {
        qint64 const room = GzipInflater::budgetFor(GiB, 4 * GiB, free).diskRoom();
        EXPECT_GE(free - room, std::min(room, RESERVE)) << free;
        EXPECT_GE(room, before) << free;
        EXPECT_GT(room, free > 1 ? 0 : -1) << free;
        before = room;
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
        {GzipInflater::budgetFor(MiB, 4 * GiB, 6 * MiB),
            "It inflates to more than 3 MB, the most the disk of the data folder can take: it is nearly full, with "
            "6 MB free."},
        {GzipInflater::budgetFor(MiB, 4 * GiB, 300 * 1024),
            "It inflates to more than 150 KB, the most the disk of the data folder can take: it is nearly full, with "
            "300 KB free."},
        {GzipInflater::budgetFor(MiB, 4 * GiB, 0),
            "It inflates to more than 0 bytes, the most the disk of the data folder can take: it is nearly full, with "
            "0 bytes free."},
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
