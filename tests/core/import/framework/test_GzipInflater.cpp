#include "import/framework/GzipInflater.h"

#include "model/foundation/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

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
    // The message of the DataException the inflation throws; empty when it succeeds.
    QString failure(QString const& source, qint64 limit = qint64(1) << 40)
    {
        GzipInflater::Budget budget{limit, 0};
        return failure(source, budget);
    }
    QString failure(QString const& source, GzipInflater::Budget& budget)
    {
        try {
            GzipInflater::inflateFile(source, m_dir.filePath("out"), budget);
        } catch (DataException const& e) {
            EXPECT_EQ(e.getCode(), 0);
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
    EXPECT_EQ(failure(bomb, limit),
        QString(
            "Could not read compressed file at '%1'. It inflates to more than 20 MB, the most this program imports.")
            .arg(bomb));
    EXPECT_LE(QFileInfo(m_dir.filePath("out")).size(), limit);

    // Exactly at the limit passes.
    QString const exact = write("exact.gz", gzip(QByteArray(1000, 'a')));
    EXPECT_EQ(failure(exact, 1000), QString());
    EXPECT_NE(failure(exact, 999), QString());
}

TEST_F(GzipInflaterTest, EachFileInflatesToNoMoreThanItsRatioAllows)
{
    // What a file may inflate to: the rest of the budget's limit, and no more than its ratio
    // times its size, or 1 MiB for any file.
    qint64 const MiB = qint64(1) << 20;
    struct Case
    {
        qint64 limit, used, ratio, compressed, allowance;
    };
    Case const cases[] = {
        {qint64(1) << 40, 0, 64, 100, MiB},
        {qint64(1) << 40, 0, 64, MiB, 64 * MiB},
        {qint64(1) << 40, 5, 64, MiB, 64 * MiB},
        {10 * MiB, 4 * MiB, 64, MiB, 6 * MiB},
        {qint64(1) << 40, 0, 0, 100, qint64(1) << 40},
        {qint64(1) << 62, 0, 64, qint64(1) << 60, qint64(1) << 62},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(GzipInflater::allowanceFor({c.limit, c.used, c.ratio}, c.compressed), c.allowance)
            << c.limit << " " << c.used << " " << c.ratio << " " << c.compressed;
    }

    // Zeros inflate about a thousand times: 4 MiB of them, 4 KiB compressed, stop at 1 MiB.
    QString const zeros = write("zeros.gz", gzip(QByteArray(4 << 20, '\0')));
    GzipInflater::Budget budget{qint64(1) << 40, 0, GzipInflater::LOGGER_FILE_RATIO};
    EXPECT_EQ(failure(zeros, budget),
        QString("Could not read compressed file at '%1'. It inflates to more than 64 times its size, which no "
                "logger file does.")
            .arg(zeros));
    EXPECT_LE(QFileInfo(m_dir.filePath("out")).size(), MiB);

    // The most compressible export of a logger: 100 Hz channels that change ten times a second,
    // written at 1 kHz (each row ten times, the time running on), inflates whole.
    QByteArray text;
    quint32 random = 99;
    QVector<int> values(20, 0);
    for (int row = 0; text.size() < 2 * MiB; ++row) {
        if (row % 100 == 0) {
            for (int& value : values) {
                random = random * 1664525u + 1013904223u;
                value += int(random >> 28) - 8;
            }
        }
        text += QByteArray::number(row / 1000.0, 'f', 3);
        for (int const value : qAsConst(values))
            text += ',' + QByteArray::number(value / 10.0, 'f', 1);
        text += '\n';
    }
    QByteArray const packed = gzip(text);
    EXPECT_GT(text.size() / packed.size(), 30);
    budget = GzipInflater::Budget{qint64(1) << 40, 0, GzipInflater::LOGGER_FILE_RATIO};
    EXPECT_EQ(failure(write("export.csv.gz", packed), budget), QString());
    EXPECT_EQ(budget.used, text.size());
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
